// What the bridge hands back after an exchange: its own status, the joints'
// status and register replies, the tool board's frames and boot replies.
#include <chrono>
#include <cstring>
#include <thread>

#include "qv_ending.h"
#include "qv_fastdds_pub.h"
#include "qv_fdcan_data.h"
#include "qv_joint_regsiters.h"
#include "qv_log.h"

namespace {

constexpr auto kBootPause = std::chrono::milliseconds(100);

// A drive reports its speed in 0.06 degree per second, the unit of its speed
// limit register, in the radio status and the general status alike.
float drive_speed(int32_t raw) { return (float)raw / 100.0f * 6.0f; }
constexpr int kFifoLogLevel = 28;

// Copying bytes avoids an unaligned read, since register values start at byte 2 of a reply. The
// bytes are taken in host order, so the result is little-endian only on a little-endian CPU.
template <typename T>
T get_le(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Picks the joint table by bus. The index n is not checked here, so callers must pass one inside
// the table, and they must handle the null returned for any other com.
JointInfo* bus_record(uint8_t com, int n)
{
    if (com == ARM_DEVICE1)
        return &QvBaseData::joint_info[n];
    if (com == ARM_DEVICE2)
        return &QvBaseData::fdcan2_info[n];
    QV_LOG(ELOG_LVL_ERROR, "cmd.com is error %d", com);
    return nullptr;
}

// Tells the MCU about one joint. Callers pass the joint index when a drive becomes enabled or its
// brake bit rises, and 0xFF after a firmware version reply.
void send_mcu_joint(uint8_t n)
{
    uint8_t d[4] = {0x01, FDCAN_MCU_REG_JOINT_ONLINE, 0x01, n};
    funcWriteToMcu(d, 4);
}

// Scales raw readings at fixed offsets in the exchange. A raw current of 100 is stored as 1071.6,
// and a raw temperature of 2048 as 1.65, because it is taken as a fraction of 4096 times 3.3.
void power_readings(const uint8_t* rx)
{
    QvBaseData::vout_current = get_le<uint16_t>(rx + FDCAN_RX_VOUT_CURRENT_OFFSET) * 10.716f;
    QvBaseData::temperature = (float)(get_le<uint16_t>(rx + FDCAN_RX_TEMPERATURE_OFFSET) * 3.3 / 4096);
    QvBaseData::arm_current = (float)(get_le<uint16_t>(rx + FDCAN_RX_ARM_CURRENT_OFFSET) * 10.716);
    QvBaseData::arm_voltage = (float)(get_le<uint16_t>(rx + FDCAN_RX_ARM_VOLTAGE_OFFSET) * 0.022778);
}

// Acts on changes only, so a joint that stays lost is logged once. It must run before the records
// are dispatched: once the flag clears, err_flag returns to 0 and a status record in the same
// exchange can store the drive's own error.
void lost_flags(const uint8_t* rx)
{
    for (int j = 0; j < FDCAN_LOST_FLAG_NUM; j++) {
        uint8_t flag = rx[FDCAN_RX_LOST_FLAG_OFFSET + j];
        JointInfo& J = QvBaseData::joint_info[j];
        // Frame loss replaces whatever error the drive last reported, and radio_status leaves it
        // in place until the bridge drops the flag.
        if (flag != 0 && J.err_flag != JOINT_ERR_FRAME_LOST) {
            J.err_flag = JOINT_ERR_FRAME_LOST;
            QV_LOG(ELOG_LVL_ERROR, "frame_lost_flag[%d] is %d", j, flag);
        } else if (flag == 0 && J.err_flag == JOINT_ERR_FRAME_LOST) {
            J.err_flag = 0;
            QV_LOG(ELOG_LVL_ERROR, "frame_lost_flag[%d] is %d recovery", j, flag);
        }
    }
}

void radio_status(uint8_t com, int n, const uint8_t* payload)
{
    JointInfo* J = bus_record(com, n);
    if (J == nullptr)
        return;
    FDcanJointFormat s;
    // Copies the fixed status layout out of the payload, which must hold at least sizeof(s) bytes;
    // dispatch passes a 64-byte buffer.
    std::memcpy(&s, payload, sizeof(s));
    // One byte carries two states: bit 0 is enable and bit 7 is the brake. For example, 0x81 means
    // both are 1.
    int en = s.enable & 0x01;
    int brake = (s.enable >> 7) & 0x01;
    // The comparison needs the old record, so en_flag and brake are stored only after both checks.
    // The MCU is told on a change to 1, not on a change to 0.
    if (en != J->en_flag) {
        QV_LOG(ELOG_LVL_INFO, "joint %d en_flag %d to %d ", n, J->en_flag, en);
        if (en == 1)
            send_mcu_joint((uint8_t)n);
    }
    if (brake != J->brake) {
        QV_LOG(ELOG_LVL_INFO, "joint %d brake %d to %d ", n, J->brake, brake);
        if (brake == 1)
            send_mcu_joint((uint8_t)n);
    }
    J->en_flag = en;
    J->brake = brake;
    J->current = (float)s.current;
    // A frame-lost mark wins over the drive's error code here; only lost_flags removes it. The
    // position logged below is still the previous one, since pos is updated further down.
    if (J->err_flag != JOINT_ERR_FRAME_LOST && J->err_flag != s.err) {
        QV_LOG(ELOG_LVL_ERROR, "joint[%d]err_flag 0x%x to 0x%x ", n, J->err_flag, s.err);
        QV_LOG(ELOG_LVL_ERROR, "joint[%d] current %f  cmd %f ", n, J->pos, QvBaseData::joints_cmd[n]);
        J->err_flag = s.err;
    }
    J->online = true;
    // A non-zero direction mirrors the joint, flipping position and speed but not current. A raw
    // position of 123456 becomes 12.3456, or -12.3456 when mirrored, and a raw speed of 500
    // becomes 30 degrees per second.
    float sign = J->direction != 0 ? -1.0f : 1.0f;
    J->pos = sign * (float)s.pos / 10000.0f;
    J->speed = sign * drive_speed(s.speed);
    J->voltage = s.voltage / 100.0f;
    J->temperature = s.temperature / 10.0f;
    // Despite its name, joints_current receives positions, and only from the first bus.
    if (com == ARM_DEVICE1)
        QvBaseData::joints_current[n] = J->pos;
}

// Returns true when the node asks to be released again.
bool general_reply_boot_check(uint8_t com, int n, const uint8_t* payload)
{
    // Only a reply that starts with 0x02 and the boot register is handled; for anything else no
    // record is touched.
    if (payload[0] != 0x02 || payload[1] != JOINT_CMD_BOOT)
        return false;
    bool again = false;
    // A value of 5 is answered at once with a write of 0 to the same register. Returning true
    // makes the caller pause after the whole exchange has been processed.
    if (payload[2] == 5) {
        uint8_t release[3] = {0x02, JOINT_CMD_BOOT, 0x00};
        funcGeneralFrameWR(com, (uint32_t)n, release, 3);
        again = true;
    }
    JointInfo* J = nullptr;
    if (com == ARM_DEVICE1) {
        J = &QvBaseData::joint_info[n];
    } else if (com == ARM_DEVICE2) {
        J = &QvBaseData::fdcan2_info[n];
        CustomArmInfo& custom = QvBaseData::custom_arm_info;
        // In the lift and joint modes, the node that answers on the second bus becomes the
        // expansion axis. Its index is remembered and the configured speed and acceleration limits
        // are copied into its record.
        if (custom.mode == CUSTOM_EXPAND_MODE_LIFT || custom.mode == CUSTOM_EXPAND_MODE_JOINT) {
            if (custom.mode == CUSTOM_EXPAND_MODE_LIFT) {
                custom.lift_id = (uint8_t)n;
                QV_LOG(ELOG_LVL_INFO, "QvBaseData::custom_arm_info.lift_id %d", n);
            } else {
                custom.expand_id = (uint8_t)n;
            }
            J->software_speed_max = custom.speed_max;
            J->software_acc_max = custom.acc_max;
            custom.online = true;
        }
    } else {
        QV_LOG(ELOG_LVL_ERROR, "cmd.com is error %d", com);
        // The release may already have been sent on this path, so the pause request is still
        // passed on.
        return again;
    }
    J->id = n;
    if (!J->online)
        QV_LOG(ELOG_LVL_INFO, "joint online com %d joint_id %d", com, n);
    J->online = true;
    QV_LOG(ELOG_LVL_INFO, "joint online com %d joint_id %d online %d", com, n, (int)J->online);
    return again;
}

// Handles position replies from the second bus. Unlike radio_status it applies no direction sign
// and overwrites err_flag directly. The old values are compared first so that changes get logged.
void general_pos_reply(int n, const uint8_t* payload)
{
    JointInfo& J = QvBaseData::fdcan2_info[n];
    FDcanJointGeneralFormat_CANID500 s;
    std::memcpy(&s, payload, sizeof(s));
    if (s.enable != J.en_flag)
        QV_LOG(ELOG_LVL_INFO, "joint->enable is %d", s.enable);
    if (s.err != J.err_flag)
        QV_LOG(ELOG_LVL_INFO, "joint->err is 0x%x", s.err);
    J.id = n;
    J.en_flag = s.enable;
    J.current = (float)s.current;
    J.err_flag = s.err;
    J.online = true;
    J.speed = drive_speed(s.speed);
    J.pos = (float)s.pos / 10000.0f;
}

// Adds brake, voltage and temperature to what the position reply carries, but sets neither speed
// nor online.
void general_state_reply(int n, const uint8_t* payload)
{
    JointInfo& J = QvBaseData::fdcan2_info[n];
    FDcanJointGeneralFormat_CANID700 s;
    std::memcpy(&s, payload, sizeof(s));
    if (s.enable != J.en_flag)
        QV_LOG(ELOG_LVL_INFO, "joint->enable is %d", s.enable);
    if (s.brake != J.brake)
        QV_LOG(ELOG_LVL_INFO, "joint->brake is %d", s.brake);
    if (s.err != J.err_flag)
        QV_LOG(ELOG_LVL_INFO, "joint->err is 0x%x", s.err);
    J.id = n;
    J.en_flag = s.enable;
    J.brake = s.brake;
    J.err_flag = s.err;
    J.current = (float)s.current;
    J.voltage = s.voltage / 100.0f;
    J.pos = (float)s.pos / 10000.0f;
    J.temperature = s.temperature / 10.0f;
}

// Index of a radio reply id with the joint-5 exception; -1 when not one.
int radio_index(uint32_t can_id, uint32_t base, uint32_t j5)
{
    // The joint-5 id is tested first because it lies outside the regular numbering. Otherwise base
    // + 4 gives 4, base + 6 gives 6, and base + 5 gives -1 unless it equals j5.
    if (can_id == j5)
        return 5;
    if (can_id >= base && can_id <= base + 4)
        return (int)(can_id - base);
    if (can_id == base + 6)
        return 6;
    return -1;
}

// Dispatches one received record; returns true when a boot pause is due.
bool dispatch(const CanFdDataCmd& rec)
{
    const uint8_t com = rec.com;
    uint8_t payload[64];
    // All 64 bytes are copied whatever the record's length, so handlers can read fixed offsets.
    // Bytes past rec.len may carry no data; the register handler gets the capped length to check
    // against.
    std::memcpy(payload, rec.data, sizeof(payload));
    const int len = rec.len > 64 ? 64 : rec.len;
    const uint32_t id = rec.can_id;

    if (id == CANID_ENDING_STATUS || id == CANID_ENDING_REGISTER) {
        endding_recive_data_handle(payload, 64);
        return false;
    }
    // Tests run in order and the first match ends the dispatch. An id that matches none is dropped
    // without a log.
    int n = radio_index(id, CANID_RADIO_STATUS_BASE, CANID_RADIO_STATUS_J5);
    if (n >= 0) {
        radio_status(com, n, payload);
        return false;
    }
    n = radio_index(id, CANID_RADIO_REGISTER_BASE, CANID_RADIO_REGISTER_J5);
    if (n >= 0) {
        JointInfo* J = bus_record(com, n);
        if (J != nullptr) {
            J->id = n;
            J->online = true;
        }
        funcJointRegisterDataHandle(com, (uint8_t)n, payload, len);
        return false;
    }
    if (id >= CANID_GENERAL_REPLY_BASE && id <= CANID_GENERAL_REPLY_BASE + 6) {
        n = (int)(id - CANID_GENERAL_REPLY_BASE);
        // Both handlers see the same reply but decode different kinds: the boot check wants 0x02
        // in the first byte, while the register handler stores values only for 0x01.
        bool again = general_reply_boot_check(com, n, payload);
        funcJointRegisterDataHandle(com, (uint8_t)n, payload, len);
        return again;
    }
    if (id == CANID_ENDING_GENERAL_REPLY) {
        // The tool board has its own boot reply, which must also have zero in byte 4. It gets a
        // four-byte release and requests the same pause as a joint.
        if (payload[0] == 0x02 && payload[1] == ENDING_REG_BOOT && payload[2] == 0x05 &&
            payload[4] == 0x00) {
            uint8_t release[4] = {0x02, ENDING_REG_BOOT, 0x00, 0x00};
            funcGeneralFrameWR(com, ENDING_NODE_ID, release);
            return true;
        }
        return false;
    }
    // The bus is part of the test because this handler, like the state handler below, writes
    // straight into the second-bus table.
    if (com == ARM_DEVICE2 && id >= CANID_GENERAL_POS_REPLY_BASE && id <= CANID_GENERAL_POS_REPLY_BASE + 6) {
        general_pos_reply((int)(id - CANID_GENERAL_POS_REPLY_BASE), payload);
        return false;
    }
    if (com == ARM_DEVICE2 && id >= CANID_GENERAL_STATE_REPLY_BASE &&
        id <= CANID_GENERAL_STATE_REPLY_BASE + 6) {
        general_state_reply((int)(id - CANID_GENERAL_STATE_REPLY_BASE), payload);
        return false;
    }
    return false;
}

} // namespace

// Decodes one full exchange buffer. Returns -1 for a null or short buffer, and 0 otherwise, even
// when the head or tail bytes do not match and nothing was decoded.
int funcPortocolFdcanReciveData(uint8_t* data_rx, int size, int* mcu_can0_send_buf_size,
                                int* mcu_can1_send_buf_size)
{
    if (data_rx == nullptr || size < (int)FDCAN_EXCHANGE_SIZE) {
        QV_LOG(ELOG_LVL_ERROR, "funcPortocolFdcanReciveData error");
        return -1;
    }
    int spare0 = 0, spare1 = 0;
    // Either output pointer may be null. When the framing does not match, the outputs keep the
    // caller's values, and these are still compared with the log level below, so callers should
    // initialise them.
    int* fifo0 = mcu_can0_send_buf_size != nullptr ? mcu_can0_send_buf_size : &spare0;
    int* fifo1 = mcu_can1_send_buf_size != nullptr ? mcu_can1_send_buf_size : &spare1;

    bool framed = data_rx[FDCAN_HEAD_OFFSET] == FDCAN_RX_HEAD_1 &&
                  data_rx[FDCAN_HEAD_OFFSET + 1] == FDCAN_RX_HEAD_2 &&
                  data_rx[FDCAN_TAIL_OFFSET] == FDCAN_RX_TAIL_1 &&
                  data_rx[FDCAN_TAIL_OFFSET + 1] == FDCAN_RX_TAIL_2;
    bool boot_pause = false;
    if (framed) {
        // Must stay declared before the lock guard: locals are destroyed in reverse order, so the
        // mutex is released first and this object ends afterwards.
        JointReportsHeld reports; // published once the lock is released
        std::lock_guard<std::mutex> lock(QvBaseData::force_mtx_);
        *fifo0 = data_rx[FDCAN_RX_FIFO1_OFFSET];
        *fifo1 = data_rx[FDCAN_RX_FIFO2_OFFSET];
        power_readings(data_rx);
        lost_flags(data_rx);
        int count = data_rx[FDCAN_COUNT_OFFSET];
        // The count comes from the buffer itself, so it is capped to keep the loop within the
        // record area.
        if (count > FDCAN_RX_MAX_RECORDS) {
            QV_LOG(ELOG_LVL_ERROR, "can_pack_size is %d", count);
            count = FDCAN_RX_MAX_RECORDS;
        }
        for (int i = 0; i < count; i++) {
            CanFdDataCmd rec;
            std::memcpy(&rec, data_rx + FDCAN_RECORD_OFFSET + FDCAN_RECORD_STRIDE * i, sizeof(rec));
            // Several rebooted nodes in one exchange still lead to a single pause.
            if (dispatch(rec))
                boot_pause = true;
        }
    }
    if (*fifo0 > kFifoLogLevel || *fifo1 > kFifoLogLevel)
        QV_LOG(ELOG_LVL_ERROR, "mcu_can0_send_buf_size %d mcu_can1_send_buf_size %d", *fifo0, *fifo1);
    // A node that rebooted gets its release first; the pause waits until the
    // control tick can have the force mutex again.
    if (boot_pause)
        std::this_thread::sleep_for(kBootPause);
    return 0;
}

// Stores one register reply in the joint's record. Returns -1 for null data or an index above 9,
// and 0 in all other cases, including an unknown bus, a cut reply or an unhandled register.
int funcJointRegisterDataHandle(uint8_t com, uint8_t joint_id, uint8_t* data_rx, int size)
{
    if (data_rx == nullptr || joint_id > 9)
        return -1;
    JointInfo* J = bus_record(com, joint_id);
    if (J == nullptr)
        return 0;
    // Any reply proves the joint is present, so it is marked online before the layout is checked:
    // 0x01, then the register, then the value from byte 2.
    J->online = true;
    if (size < 2 || data_rx[0] != 0x01)
        return 0;
    const int n = joint_id;
    const uint8_t reg = data_rx[1];
    // The value must lie inside the reply.
    auto has = [size](int bytes) { return 2 + bytes <= size; };
    // A value cut off by the length leaves the record unchanged; a four-byte limit, for instance,
    // needs a size of at least 6.
    switch (reg) {
    case JOINT_CMD_SYS_ID:
        if (!has(1))
            break;
        J->id = data_rx[2];
        QV_LOG(ELOG_LVL_INFO, "com %d pJointId %d online", com, J->id);
        break;
    case JOINT_CMD_FW_VERSION: {
        if (!has(2))
            break;
        // The version has its high byte first, unlike the limits below: bytes 0x12 and 0x34 give
        // 0x1234.
        J->hard_version = (uint16_t)(data_rx[2] * 256 + data_rx[3]);
        QV_LOG(ELOG_LVL_INFO, "com %d JOINT_CMD_FW_VERSION joint %d is 0x%x", com, n, J->hard_version);
        update_joint_version(com, n, J->hard_version);
        send_mcu_joint(0xFF);
        break;
    }
    case JOINT_CMD_MAX_SPEED:
        if (!has(2))
            break;
        // The raw unit is 0.06 degree per second, so 3000 is stored as 180.
        J->speed_max = get_le<uint16_t>(data_rx + 2) * 0.06f;
        QV_LOG(ELOG_LVL_INFO, "com %d speed_max Joint%d is %f", com, n, J->speed_max);
        update_joint_speed(com, n, J->speed_max);
        break;
    case JOINT_CMD_MAX_ACC:
        if (!has(2))
            break;
        // Eight raw steps make one unit, so 800 is stored as 100.
        J->acc_max = get_le<uint16_t>(data_rx + 2) / 8.0f;
        QV_LOG(ELOG_LVL_INFO, "com %d acc_max Joint%d is %f", com, n, J->acc_max);
        update_joint_acc(com, n, J->acc_max);
        break;
    case JOINT_CMD_MIN_POSITION:
        if (!has(4))
            break;
        // Position limits are signed 32-bit values in 0.0001 degree: -1780000 is stored as -178.
        J->pos_min = get_le<int32_t>(data_rx + 2) * 0.0001f;
        update_joint_pos_min(com, n, J->pos_min);
        break;
    case JOINT_CMD_MAX_POSITION:
        if (!has(4))
            break;
        J->pos_max = get_le<int32_t>(data_rx + 2) * 0.0001f;
        update_joint_pos_max(com, n, J->pos_max);
        break;
    default:
        break;
    }
    return 0;
}
