#include "qv_ending.h"

#include <cstring>

#include "qvBase.h"
#include "qv_algorithm.h"
#include "qv_fastdds_pub.h"
#include "qv_joint_regsiters.h"
#include "qv_key.h"
#include "qv_log.h"
#include "qv_main.h"

namespace {

// Paces the idle polls of gripper, hand and force sensor.
int gripper_read_count = 0;

constexpr int kStatusFrameLen = 64;
constexpr int kSlotWriteBytes = 4;

uint16_t word_at(const uint8_t* d, int at) { return (uint16_t)(d[at] | (d[at + 1] << 8)); }

void put_read(uint8_t* slot, uint8_t reg, uint8_t count)
{
    slot[0] = 1;
    slot[1] = reg;
    slot[2] = count;
}

// A finished gripper or hand action: report it once, then clear the board's
// finished registers.
void finish_action()
{
    MoveInfo& reach = QvBaseData::gripper_reach_info_pub;
    if (reach.move_id != 0) {
        pub_move_reach(reach);
        reach.move_id = 0;
    }
    const uint16_t zero = 0;
    ending_write_data(ENDING_REG_GRIPPER_OVER_STATE, 1, &zero);
    ending_write_data(ENDING_REG_HAND_STATUS, 1, &zero);
}

void idle_slot(uint8_t* slot)
{
    sram_con_data_t& m = QvBaseData::ending_status;
    if (m.gripper_over_state == 1 || m.hand_status == 1) {
        m.gripper_over_state = 0;
        m.hand_status = 0;
        finish_action();
    }
    if (m.gripper_info.enable != 0 && gripper_read_count > 20) {
        put_read(slot, ENDING_REG_GRIPPER_STATE, 8);
        gripper_read_count = 1;
    } else if (QvBaseData::toolDevice == 2 && gripper_read_count > 10) {
        put_read(slot, ENDING_REG_HAND_DEXTER_INFO, 27);
        gripper_read_count = 1;
    } else if (QvBaseData::sener_type != "B") {
        put_read(slot, ENDING_REG_FORCE, 12);
        gripper_read_count++;
    } else {
        gripper_read_count++;
    }
}

void read_reply(const uint8_t* d)
{
    sram_con_data_t& m = QvBaseData::ending_status;
    switch (d[6]) {
    case ENDING_REG_HARD_VERSION:
        m.hardware_version = word_at(d, 8);
        QV_LOG(ELOG_LVL_INFO, "ending hard version 0x%x", (unsigned)m.hardware_version);
        break;
    case ENDING_REG_SOFT_VERSION:
        m.software_version = (uint16_t)((d[8] << 8) | d[9]);
        QV_LOG(ELOG_LVL_INFO, "ending soft version 0x%x", (unsigned)m.software_version);
        break;
    case ENDING_REG_FORCE_MANU:
        m.six_force_manu = word_at(d, 8);
        QV_LOG(ELOG_LVL_INFO, "ending six_force_manu 0x%x", (unsigned)m.six_force_manu);
        break;
    case ENDING_REG_FORCE_VERSION:
        m.six_force_version = 0;
        QV_LOG(ELOG_LVL_INFO, "ending six_force_version 0x%x", (unsigned)m.six_force_version);
        break;
    case ENDING_REG_FORCE:
        for (int i = 0; i < 6; i++)
            QvBaseData::force[i] = (float)(uint8_to_int(d + 8 + 4 * i) / 1000.0);
        invoke_force_data_takeoff_extra_force_choose_coordinate_system(
            QvBaseData::joints_current, QvBaseData::force, QvBaseData::force_zero,
            QvBaseData::force_work, QvBaseData::force_tool);
        break;
    case ENDING_REG_GRIPPER_STATE: {
        gripper_info_s& g = m.gripper_info;
        g.id = word_at(d, 10);
        g.status = word_at(d, 12);
        bool valid = g.status == 1;
        g.enable = valid ? word_at(d, 8) : 0;
        g.error = valid ? word_at(d, 14) : 0;
        g.run_mode = valid ? word_at(d, 16) : 0;
        g.current_force = valid ? (int16_t)word_at(d, 18) : 0;
        g.temperature = valid ? word_at(d, 20) : 0;
        g.actpos = valid ? (int16_t)word_at(d, 22) : 0;
        break;
    }
    case ENDING_REG_HAND_DEXTER_INFO:
        m.dexter_info.cmd = d[8];
        m.dexter_info.error_code = d[9];
        std::memcpy(m.dexter_info.regist, d + 10, sizeof(m.dexter_info.regist));
        break;
    case ENDING_REG_MODBUS_READ: {
        ModbusBack& back = QvBaseData::modbus_back_info_pub;
        uint32_t n = back.data_count;
        if (n > (uint32_t)ENDING_MODBUS_READ_MAX)
            n = ENDING_MODBUS_READ_MAX;
        for (uint32_t i = 0; i < n; i++) {
            back.data[i] = d[8 + i];
            m.modbus_read_area[i] = d[8 + i];
        }
        back.cmd_num = m.modbus_read_area[1];
        back.source_id = QvBaseData::modbus_receive_info_pub.source_id;
        pub_modbus_back(back);
        back.data_count = 0;
        back.read_flage = false;
        break;
    }
    default:
        break;
    }
}

} // namespace

int ending_write_data(uint8_t addr, uint8_t len, const uint16_t* data)
{
    if (len > 2) {
        QV_LOG(ELOG_LVL_ERROR, "len is over %d", len);
        return -1;
    }
    if (data == nullptr && len > 0) {
        QV_LOG(ELOG_LVL_ERROR, "ending_write_data no data for reg %d", addr);
        return -1;
    }
    CanFdEndingCmd cmd;
    std::memset(&cmd, 0, sizeof(cmd));
    cmd.addr = addr;
    cmd.len = len;
    cmd.WR = 2;
    cmd.com = ARM_DEVICE1;
    for (int i = 0; i < len; i++) {
        cmd.data[2 * i] = (uint8_t)(data[i] & 0xFF);
        cmd.data[2 * i + 1] = (uint8_t)(data[i] >> 8);
    }
    QvBaseData::queue_ending_cmd.enqueue(cmd);
    return 0;
}

int ending_write_reg(uint8_t addr, uint16_t value)
{
    return ending_write_data(addr, 1, &value);
}

int ending_read_data(uint8_t addr, uint8_t len)
{
    CanFdEndingCmd cmd;
    std::memset(&cmd, 0, sizeof(cmd));
    cmd.addr = addr;
    cmd.len = len;
    cmd.WR = 1;
    cmd.com = ARM_DEVICE1;
    QvBaseData::queue_ending_cmd.enqueue(cmd);
    return 0;
}

void ending_data_handle(uint32_t /*can_id*/, uint8_t ack, uint8_t* data)
{
    if (data == nullptr)
        return;
    uint8_t s = ack & 0x0F;
    if (s != 2 && s != 15)
        return;
    CanFdEndingCmd cmd;
    if (QvBaseData::queue_ending_cmd.try_dequeue(cmd)) {
        data[0] = cmd.WR;
        data[1] = cmd.addr;
        data[2] = cmd.len;
        if (cmd.WR == 2) {
            int n = cmd.len * 2;
            std::memcpy(data + 3, cmd.data, (size_t)(n < kSlotWriteBytes ? n : kSlotWriteBytes));
        }
        return;
    }
    if (s == 2)
        idle_slot(data);
}

void endding_recive_data_handle(uint8_t* data, int len)
{
    if (data == nullptr || len <= 2)
        return;
    // A short frame reads as zeros beyond its end.
    uint8_t d[kStatusFrameLen] = {};
    std::memcpy(d, data, (size_t)(len < kStatusFrameLen ? len : kStatusFrameLen));

    sram_con_data_t& m = QvBaseData::ending_status;
    const uint8_t bits = d[1];
    m.modbus_read_len = d[3];
    m.di_state_1 = bits & 0x01;
    m.hand_status = (bits >> 1) & 1;
    m.gripper_over_state = (bits >> 2) & 1;
    m.di_state_0 = (bits >> 3) & 1;
    m.io_model2 = (bits >> 6) & 1;
    m.io_mode11 = (bits >> 7) & 1;

    if (checkMotionEnable()) {
        qv_key_handle(end_key_handle_teach_id, (bits >> 5) & 1);
        qv_key_handle(end_key_handle_trajectory_id, (bits >> 4) & 1);
    }

    if (m.gripper_over_state == 1 || m.hand_status == 1) {
        m.gripper_over_state = 0;
        finish_action();
    }

    ModbusBack& back = QvBaseData::modbus_back_info_pub;
    uint32_t n = d[3];
    if (n != 0 && !back.read_flage) {
        if (n > (uint32_t)ENDING_MODBUS_READ_MAX) {
            QV_LOG(ELOG_LVL_ERROR, "modbus reply len %u is over %d, cut", (unsigned)n,
                   ENDING_MODBUS_READ_MAX);
            n = ENDING_MODBUS_READ_MAX;
        }
        back.data_count = n;
        ending_read_data(ENDING_REG_MODBUS_READ, (uint8_t)n);
        back.read_flage = true;
        const uint16_t zero = 0;
        ending_write_data(ENDING_REG_MODBUS_READ_LEN, 1, &zero);
    } else if (n == 0) {
        back.read_flage = false;
    }

    if (d[5] != 1)
        return;
    read_reply(d);
}

float uint8_to_float(const uint8_t* data)
{
    float_uint8 u;
    std::memcpy(u.b, data, 4);
    return u.f;
}

int uint8_to_int(const uint8_t* data)
{
    int_uint8 u;
    std::memcpy(u.b, data, 4);
    return u.i;
}

void float_to_uint8(float value, uint8_t* data)
{
    float_uint8 u;
    u.f = value;
    std::memcpy(data, u.b, 4);
}

void int_to_uint8(int value, uint8_t* data)
{
    int_uint8 u;
    u.i = value;
    std::memcpy(data, u.b, 4);
}
