// Every frame the controller sends on the buses and to the bridge.
#include <cmath>
#include <cstring>

#include "qv_ending.h"
#include "qv_fdcan_data.h"
#include "qv_joint_regsiters.h"
#include "qv_log.h"

namespace {

bool known_bus(uint32_t com)
{
    if (com == ARM_DEVICE1 || com == ARM_DEVICE2)
        return true;
    QV_LOG(ELOG_LVL_ERROR, "cmd.com is error %d", (int)com);
    return false;
}

// Queue by bus; the caller has checked the bus with known_bus.
void push(const CanFdDataCmd& r)
{
    if (r.com == ARM_DEVICE2)
        QvBaseData::queue_canfd1_cmd.enqueue(r);
    else
        QvBaseData::queue_canfd0_cmd.enqueue(r);
}

// Truncation toward zero, saturated: an out-of-range set-point must not wrap
// into a wild one of the other sign.
int32_t trunc_i32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return (int32_t)v;
}

int16_t sat_i16(int64_t v)
{
    if (v > INT16_MAX)
        return INT16_MAX;
    if (v < INT16_MIN)
        return INT16_MIN;
    return (int16_t)v;
}

const uint8_t kEmptyPosSlot[8] = {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF};

void empty_pos_slot(PosForamat* slot) { std::memcpy(slot, kEmptyPosSlot, sizeof(*slot)); }

// Register frame slots: which joints a register access addresses.
uint8_t register_slots(uint8_t* payload, uint8_t id, const uint8_t slot[RADIO_REGISTER_SLOT_SIZE])
{
    if (id == 255) {
        for (int i = 0; i < RADIO_JOINT_SLOTS; i++)
            std::memcpy(payload + RADIO_REGISTER_SLOT_SIZE * i, slot, RADIO_REGISTER_SLOT_SIZE);
        return RADIO_SEL_ALL;
    }
    if (id == 254)
        return RADIO_SEL_TARGET_254;
    if (id < RADIO_JOINT_SLOTS) {
        std::memset(payload, 0xFF, RADIO_REGISTER_SLOT_SIZE * RADIO_JOINT_SLOTS);
        std::memcpy(payload + RADIO_REGISTER_SLOT_SIZE * id, slot, RADIO_REGISTER_SLOT_SIZE);
        return (uint8_t)(RADIO_SEL_ONE_JOINT + id);
    }
    return 0;
}

int radio_register(ARM_DEVICE device, uint8_t id, const uint8_t slot[RADIO_REGISTER_SLOT_SIZE],
                   bool tool_area)
{
    // Checked first: a refused frame must not swallow a tool-board request.
    if (!known_bus(device))
        return 0;
    CanFdDataCmd r = qv_fdcan_record(CANID_RADIO_REGISTER, RADIO_REGISTER_LEN, (uint8_t)device, 2, nullptr);
    uint8_t sel = register_slots(r.data, id, slot);
    r.data[RADIO_REGISTER_LEN - 1] = sel;
    if (tool_area && device == ARM_DEVICE1)
        ending_data_handle(CANID_RADIO_REGISTER, sel, r.data + RADIO_REGISTER_TOOL_AREA);
    push(r);
    return 0;
}

uint32_t general_can_id(uint32_t node) { return node == ENDING_NODE_ID ? ENDING_NODE_ID : node + 1; }

int general_frame(uint8_t com, uint32_t can_id, const uint8_t* data, uint8_t len)
{
    if (!known_bus(com))
        return 0;
    CanFdDataCmd r = qv_fdcan_record(can_id, len, com, 2, nullptr);
    if (len > 0)
        std::memcpy(r.data, data, len);
    push(r);
    return 0;
}

bool g_joint_cfg_toggle = true;
bool g_status_read_toggle = true;

} // namespace

int funcRadioStatusRead()
{
    CanFdDataCmd r = qv_fdcan_record(CANID_RADIO_STATUS_READ, RADIO_STATUS_READ_LEN, ARM_DEVICE1, 1, nullptr);
    uint8_t sel = g_status_read_toggle ? 1 : 2;
    g_status_read_toggle = !g_status_read_toggle;
    r.data[RADIO_STATUS_READ_LEN - 1] = sel;
    ending_data_handle(CANID_RADIO_STATUS_READ, sel, r.data);
    push(r);
    return 0;
}

int funcRadioJointCfg()
{
    JointPosServoCmd cmd;
    if (!QvBaseData::queue_joint_cmd.try_dequeue(cmd))
        return funcRadioStatusRead();

    CanFdDataCmd r = qv_fdcan_record(0, 0, 0, cmd.servo_cycle, nullptr);
    uint8_t sel = g_joint_cfg_toggle ? 1 : 2;
    if (cmd.mode == ENUM_POS_SERVO_MODE) {
        FDcanSendForamat2F f;
        std::memset(&f, 0, sizeof(f));
        for (int i = 0; i < RADIO_JOINT_SLOTS; i++) {
            if (cmd.id[i] != 1) {
                empty_pos_slot(&f.joint[i]);
                continue;
            }
            int64_t pos = trunc_i32((double)cmd.pos[i] * 10000.0);
            int64_t speed = trunc_i32((double)cmd.speed_feed_forward[i] * 83.0);
            if (QvBaseData::joint_info[i].direction != 0) {
                pos = -pos;
                speed = -speed;
            }
            f.joint[i].pos = pos > INT32_MAX ? INT32_MAX : (int32_t)pos;
            f.joint[i].foreward_speed = sat_i16(speed);
            f.joint[i].foreward_current = sat_i16(cmd.current_feed_forward[i]);
        }
        if (cmd.speed_feed_forward_flag)
            sel += RADIO_SEL_SPEED_FF;
        if (cmd.current_feed_forward_flag)
            sel += RADIO_SEL_CURRENT_FF;
        f.flag = sel;
        ending_data_handle(CANID_RADIO_POS, sel, f.end_data);
        r.can_id = CANID_RADIO_POS;
        r.len = RADIO_POS_LEN;
        r.com = ARM_DEVICE1;
        std::memcpy(r.data, &f, sizeof(f));
    } else if (cmd.mode == ENUM_CURRENT_SERVO_MODE) {
        FDcanSendForamat4F f;
        std::memset(&f, 0, sizeof(f));
        for (int i = 0; i < RADIO_JOINT_SLOTS; i++)
            f.current[i] = cmd.current_feed_forward[i];
        f.flag = sel;
        ending_data_handle(CANID_RADIO_CURRENT, sel, f.end_data);
        r.can_id = CANID_RADIO_CURRENT;
        r.len = RADIO_CURRENT_LEN;
        r.com = ARM_DEVICE1;
        std::memcpy(r.data, &f, sizeof(f));
    } else {
        QV_LOG(ELOG_LVL_ERROR, "error mode %d", (int)cmd.mode);
    }
    g_joint_cfg_toggle = !g_joint_cfg_toggle;
    QvBaseData::queue_canfd0_cmd.enqueue(r);
    return 0;
}

int funcRadioFdcan2StatusRead(int joint_id)
{
    CanFdDataCmd r = qv_fdcan_record(CANID_RADIO_STATUS_READ, RADIO_STATUS_READ_LEN, ARM_DEVICE2, 2, nullptr);
    uint8_t sel = joint_id == 255 ? RADIO_SEL_ALL : (uint8_t)(joint_id + RADIO_SEL_ONE_JOINT);
    r.data[RADIO_STATUS_READ_LEN - 1] = sel;
    // No tool board on the second bus: its tool area stays empty, and a pending
    // tool-board request waits for a first-bus frame.
    push(r);
    return 0;
}

int funcRadioFdcan2JointPos(int joint_id, float pos, int servo_cycle, uint8_t speed_feed_enable,
                            float speed_feed_forward)
{
    if (joint_id < 0 || joint_id >= RADIO_JOINT_SLOTS) {
        QV_LOG(ELOG_LVL_ERROR, "funcRadioFdcan2JointPos joint id %d is out of range", joint_id);
        return -1;
    }
    CanFdDataCmd r = qv_fdcan_record(CANID_RADIO_POS, RADIO_POS_LEN, ARM_DEVICE2, (uint8_t)servo_cycle, nullptr);
    FDcanSendForamat2F f;
    std::memset(&f, 0, sizeof(f));
    for (int i = 0; i < RADIO_JOINT_SLOTS; i++)
        empty_pos_slot(&f.joint[i]);
    f.joint[joint_id].pos = trunc_i32((double)pos * 10000.0);
    f.joint[joint_id].foreward_speed =
        speed_feed_enable ? sat_i16(trunc_i32((double)speed_feed_forward)) : 0;
    f.joint[joint_id].foreward_current = 0;
    f.flag = (uint8_t)(joint_id + RADIO_SEL_ONE_JOINT + (speed_feed_enable ? RADIO_SEL_SPEED_FF : 0));
    std::memcpy(r.data, &f, sizeof(f));
    push(r);
    return 0;
}

int funcRadioRegisterWrite(ARM_DEVICE device, uint8_t id, uint8_t reg, uint16_t value)
{
    const uint8_t slot[RADIO_REGISTER_SLOT_SIZE] = {0x04, 0x02, reg, (uint8_t)(value & 0xFF),
                                                   (uint8_t)(value >> 8), 0, 0};
    return radio_register(device, id, slot, false);
}

int funcRadioRegisterWriteInt(ARM_DEVICE device, uint8_t id, uint8_t reg, int value)
{
    uint32_t v = (uint32_t)value;
    const uint8_t slot[RADIO_REGISTER_SLOT_SIZE] = {0x06,
                                                   0x02,
                                                   reg,
                                                   (uint8_t)(v & 0xFF),
                                                   (uint8_t)((v >> 8) & 0xFF),
                                                   (uint8_t)((v >> 16) & 0xFF),
                                                   (uint8_t)(v >> 24)};
    return radio_register(device, id, slot, true);
}

int funcRadioRegisterRead(ARM_DEVICE device, uint8_t id, uint8_t reg, uint8_t len)
{
    const uint8_t slot[RADIO_REGISTER_SLOT_SIZE] = {0x04, 0x01, reg, len, 0, 0, 0};
    return radio_register(device, id, slot, true);
}

int funcGeneralFrameWR(uint8_t com, uint32_t id, uint8_t* data, uint8_t len)
{
    if (len > 64 || (data == nullptr && len > 0)) {
        QV_LOG(ELOG_LVL_ERROR, "funcGeneralFrameWR error com %d id %x len %d", com, id, len);
        return -1;
    }
    return general_frame(com, general_can_id(id), data, len);
}

int funcGeneralFrameWR(uint8_t com, uint32_t id, uint8_t* data) { return funcGeneralFrameWR(com, id, data, 4); }

int funcGeneralJointregistRead(ARM_DEVICE device, uint32_t id, uint8_t addr, uint8_t len)
{
    const uint8_t d[4] = {0x01, addr, len, 0x00};
    return general_frame((uint8_t)device, general_can_id(id), d, 4);
}

int funcGeneralJointregistWrite(ARM_DEVICE device, uint32_t id, uint8_t addr, uint16_t value)
{
    const uint8_t d[4] = {0x02, addr, (uint8_t)(value & 0xFF), (uint8_t)(value >> 8)};
    return general_frame((uint8_t)device, general_can_id(id), d, 4);
}

int funcGeneralJointregistWriteInt(ARM_DEVICE device, uint32_t id, uint8_t addr, int value)
{
    uint32_t v = (uint32_t)value;
    const uint8_t d[6] = {0x02, addr, (uint8_t)(v & 0xFF), (uint8_t)((v >> 8) & 0xFF),
                          (uint8_t)((v >> 16) & 0xFF), (uint8_t)(v >> 24)};
    return general_frame((uint8_t)device, general_can_id(id), d, 6);
}

int funcGeneralJointPos(uint8_t com, int id, float pos)
{
    uint32_t v = (uint32_t)trunc_i32((double)pos * 10000.0);
    const uint8_t d[4] = {(uint8_t)(v & 0xFF), (uint8_t)((v >> 8) & 0xFF), (uint8_t)((v >> 16) & 0xFF),
                          (uint8_t)(v >> 24)};
    return general_frame(com, CANID_GENERAL_POS_BASE + (uint32_t)id, d, 4);
}

int funcGeneralJointReadState(uint8_t com, int id)
{
    return general_frame(com, CANID_GENERAL_STATE_BASE + (uint32_t)id, nullptr, 0);
}

int funcGeneralJointReadInfo(ARM_DEVICE device, uint8_t joint_id)
{
    const uint8_t reads[6][2] = {{JOINT_CMD_SYS_ID, 1},       {JOINT_CMD_FW_VERSION, 1},
                                 {JOINT_CMD_MAX_ACC, 1},      {JOINT_CMD_MAX_SPEED, 1},
                                 {JOINT_CMD_MIN_POSITION, 2}, {JOINT_CMD_MAX_POSITION, 2}};
    for (const auto& rd : reads) {
        uint8_t d[4] = {0x01, rd[0], rd[1], 0x00};
        funcGeneralFrameWR((uint8_t)device, joint_id, d);
    }
    return 0;
}

int funcWriteToMcu(uint8_t* data, int len)
{
    if (len > 64) {
        QV_LOG(ELOG_LVL_ERROR, "data is too long %d", len);
        return -1;
    }
    if (len < 0 || (data == nullptr && len > 0)) {
        QV_LOG(ELOG_LVL_ERROR, "funcWriteToMcu bad data len %d", len);
        return -1;
    }
    CanFdDataCmd r = qv_fdcan_record(0, 64, ARM_MCU, 0, nullptr);
    if (len > 0)
        std::memcpy(r.data, data, (size_t)len);
    QvBaseData::queue_canfd0_cmd.enqueue(r);
    return 0;
}

int funcWriteToMcuValue(uint8_t addr, uint8_t value1, uint8_t value2)
{
    uint8_t d[4] = {0x01, addr, value1, value2};
    return funcWriteToMcu(d, 4);
}

int funcMcuRegisterRead(uint8_t addr, uint8_t len)
{
    CanFdDataCmd r = qv_fdcan_record(addr, len, 0, 0, nullptr);
    r.head_2 = 0x99;
    QvBaseData::queue_canfd0_cmd.enqueue(r);
    return 0;
}

int funcMcuRegisterRead(uint8_t addr, uint8_t len, uint8_t* data)
{
    if (len > 64 || (data == nullptr && len > 0)) {
        QV_LOG(ELOG_LVL_ERROR, "data is too long %d", len);
        return -1;
    }
    CanFdDataCmd r = qv_fdcan_record(addr, len, 0, 0, nullptr);
    r.head_2 = 0x99;
    if (len > 0)
        std::memcpy(r.data, data, len);
    QvBaseData::queue_canfd0_cmd.enqueue(r);
    return 0;
}
