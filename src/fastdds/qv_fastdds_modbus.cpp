#include "qv_fastdds_modbus.h"

#include <string>
#include <vector>

#include "qvBase.h"
#include "qv_ending.h"
#include "qv_fastdds.h"
#include "qv_joint_regsiters.h"
#include "qv_log.h"

namespace {

// The tool board's write area: 16 registers. Frames are written with one
// zero word more when their length is even, so 31 bytes at most.
constexpr int kWriteAreaWords = 16;
constexpr int kMaxFrame = 2 * kWriteAreaWords - 1;
// Value positions of the request.
constexpr size_t kSource = 0, kDevice = 1, kOperation = 2, kStart = 3, kQuantity = 4;

struct RtuFrame {
    uint8_t b[2 * kWriteAreaWords] = {};
    int len = 0;
    void put8(uint32_t v) { b[len++] = (uint8_t)v; }
    void put16(uint32_t v)
    {
        put8(v >> 8);
        put8(v);
    }
};

int32_t value_at(const std::vector<ParameterConfig::SetValueData>& v, size_t i)
{
    return v[i].m_int_value;
}

// Checksum low byte first, then the frame as little-endian words, then its
// length, on which the tool board sends it.
void send_frame(RtuFrame& f)
{
    uint16_t crc = CRC_Compute(f.b, (uint16_t)f.len);
    f.put8(crc >> 8);
    f.put8(crc & 0xFF);
    for (int k = 0; k <= f.len / 2; k++)
        ending_write_reg((uint8_t)(ENDING_REG_MODBUS_WRITE + k), (uint16_t)(f.b[2 * k] | f.b[2 * k + 1] << 8));
    ending_write_reg(ENDING_REG_MODBUS_WRITE_LEN, (uint16_t)f.len);
}

} // namespace

void modbus_tool_rtu_send(const ParameterConfig::ParamSetValueData& d)
{
    const std::vector<ParameterConfig::SetValueData>& v = d.m_value;
    if (v.size() <= kQuantity) {
        QV_LOG(ELOG_LVL_ERROR, "modbus_tool_rtu_send param.m_value.size is error %d", (int)v.size());
        return;
    }
    const std::string& op = v[kOperation].m_string_value;
    const bool multiple = v.size() > kQuantity + 1;
    const size_t count = v.size() - kQuantity;
    // Frames of the multiple writes grow with the count; refuse what the
    // write area cannot hold before anything changes.
    int need = 0;
    if (multiple && op == "write_modbus_rtu_coils")
        need = 9 + (int)((count + 7) / 8);
    else if (multiple && op == "write_modbus_rtu_registers")
        need = 9 + 2 * (int)count;
    if (need > kMaxFrame) {
        QV_LOG(ELOG_LVL_ERROR, "modbus_tool_rtu_send %s count %d frame %d is over %d", op.c_str(), (int)count,
               need, kMaxFrame);
        return;
    }

    ModbusInfo& req = QvBaseData::modbus_receive_info_pub;
    req.source_id = (uint32_t)value_at(v, kSource);
    req.device_num = (uint32_t)value_at(v, kDevice);
    req.address_num = (uint32_t)value_at(v, kStart);
    QvBaseData::modbus_back_info_pub.data_num = (uint32_t)value_at(v, kQuantity);

    RtuFrame f;
    f.put8((uint32_t)value_at(v, kDevice));
    const uint32_t start = (uint32_t)value_at(v, kStart);
    const uint32_t quantity = (uint32_t)value_at(v, kQuantity);
    uint8_t code = 0;
    if (op == "read_modbus_rtu_coils" || op == "read_modbus_rtu_input_status") {
        code = op == "read_modbus_rtu_coils" ? 1 : 2;
        QV_LOG(ELOG_LVL_INFO, "modbus_value num %d", (int)quantity);
    } else if (op == "read_modbus_rtu_holding_registers") {
        code = 3;
    } else if (op == "read_modbus_rtu_input_registers") {
        code = 4;
    } else if (op == "write_modbus_rtu_coils") {
        code = multiple ? 15 : 5;
        if (!multiple)
            QV_LOG(ELOG_LVL_INFO, "modbus_value data %d", (int)quantity);
    } else if (op == "write_modbus_rtu_registers") {
        code = multiple ? 16 : 6;
    } else {
        // No frame; the pending request is already the new one.
        ending_write_reg(ENDING_REG_MODBUS_WRITE, 0);
        ending_write_reg(ENDING_REG_MODBUS_WRITE_LEN, 0);
        return;
    }
    req.cmd_num = code;
    f.put8(code);
    f.put16(start);
    if (code == 15) {
        f.put16((uint32_t)count);
        const int bytes = (int)((count + 7) / 8);
        f.put8((uint32_t)bytes);
        for (size_t k = 0; k < count; k++) {
            if (value_at(v, kQuantity + k) == 1)
                f.b[f.len + k / 8] |= (uint8_t)(1u << (k % 8));
        }
        f.len += bytes;
    } else if (code == 16) {
        f.put16((uint32_t)count);
        f.put8((uint32_t)(2 * count));
        for (size_t k = 0; k < count; k++)
            f.put16((uint32_t)value_at(v, kQuantity + k));
    } else {
        f.put16(quantity);
    }
    send_frame(f);
}
