// Shared by the bus tests: the simulated devices, a clean shared state and
// a look at the log.
#ifndef BUS_TEST_UTIL_H
#define BUS_TEST_UTIL_H

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "elog.h"
#include "test_log.h"
#include "qvBase.h"
#include "qv_algorithm_calls.h"
#include "qv_fastdds_pub_calls.h"
#include "qv_key_calls.h"

namespace bustest {

// Chosen before main: the device backend is fixed at its first use.
inline const std::string kLogPath = testkit::sim_log_path("bus", 64 * 1024 * 1024);

// Counts log lines written after its construction.
struct LogWatch : testkit::LogWatch {
    // Ties the shared watcher to kLogPath, so a test declares one without arguments and counts
    // from that point on.
    LogWatch() : testkit::LogWatch(kLogPath) {}
};

using testkit::drain;

// Takes no lock, so BusThread calls idle() before the reset in its TearDown. A test that sets a
// direction, a mode or a tool request must do so after this has run, or the setting is lost.
inline void reset_bus_state()
{
    QvBaseData::queue_canfd0_cmd.clear();
    QvBaseData::queue_canfd1_cmd.clear();
    QvBaseData::queue_ending_cmd.clear();
    QvBaseData::queue_joint_cmd.clear();
    QvBaseData::queue_joint_canfd1_cmd.clear();
    std::memset(QvBaseData::joint_info, 0, sizeof(QvBaseData::joint_info));
    std::memset(QvBaseData::fdcan2_info, 0, sizeof(QvBaseData::fdcan2_info));
    std::memset(QvBaseData::joints_current, 0, sizeof(QvBaseData::joints_current));
    std::memset((void*)&QvBaseData::ending_status, 0, sizeof(QvBaseData::ending_status));
    std::memset(QvBaseData::force, 0, sizeof(QvBaseData::force));
    QvBaseData::modbus_back_info_pub = ModbusBack{0, 0, 0, 0, {}, false};
    QvBaseData::modbus_receive_info_pub = ModbusInfo{};
    QvBaseData::gripper_reach_info_pub = MoveInfo{};
    QvBaseData::custom_arm_info = CustomArmInfo{};
    QvBaseData::emergency_stop = EmergencyStopInfo{false, false, false};
    QvBaseData::toolDevice = 0;
    QvBaseData::sener_type = "B";
    QvBaseData::dof = 6;
    QvBaseData::fdcan1_fifo = 0;
    QvBaseData::fdcan2_fifo = 0;
    qv_pub_calls_clear();
    qv_key_calls_clear();
    qv_algorithm_calls_clear();
}

// A receive half written from the layout, byte by byte.
class RxHalf {
public:
    // Bytes 0, 1, 998 and 999 are the frame marks, and the parser ignores a half in which one of
    // them differs. Between them lie the record count at 2, the bus levels at 3 and 4, the
    // 100-byte records from 10, the power words from 910 and the lost-frame flags from 918.
    RxHalf() : buf_(1000, 0)
    {
        buf_[0] = 0xAA;
        buf_[1] = 0x55;
        buf_[998] = 0xAA;
        buf_[999] = 0xAA;
    }
    // Appends one record. Nine fit, because 10 + 9 x 100 = 910 is where the power words begin, so
    // callers must stop there.
    RxHalf& record(uint32_t can_id, uint8_t com, const std::vector<uint8_t>& payload, int len = -1)
    {
        // Byte 2 is both the announced count and the write position: with two records present, the
        // third starts at 10 + 200 = 210.
        size_t at = 10 + 100 * (size_t)buf_[2];
        buf_[at] = 0x55;
        buf_[at + 1] = 0xAA;
        buf_[at + 2] = (uint8_t)(len < 0 ? payload.size() : (size_t)len);
        for (int k = 0; k < 4; k++)
            buf_[at + 3 + k] = (uint8_t)(can_id >> (8 * k));
        buf_[at + 7] = com;
        buf_[at + 8] = 1;
        // At most 64 bytes are copied because the end marks of the record follow at 9 + 64 = 73.
        std::memcpy(&buf_[at + 9], payload.data(), payload.size() < 64 ? payload.size() : 64);
        buf_[at + 73] = 0x0D;
        buf_[at + 74] = 0x0A;
        buf_[2]++;
        return *this;
    }
    RxHalf& fifo(uint8_t first, uint8_t second)
    {
        buf_[3] = first;
        buf_[4] = second;
        return *this;
    }
    // Stored low byte first: an arm_voltage of 2107 (0x083B) puts 0x3B at 916 and 0x08 at 917.
    RxHalf& power(uint16_t vout, uint16_t temp, uint16_t arm_current, uint16_t arm_voltage)
    {
        const uint16_t v[4] = {vout, temp, arm_current, arm_voltage};
        for (int k = 0; k < 4; k++) {
            buf_[910 + 2 * k] = (uint8_t)(v[k] & 0xFF);
            buf_[911 + 2 * k] = (uint8_t)(v[k] >> 8);
        }
        return *this;
    }
    RxHalf& lost(int joint, uint8_t flag)
    {
        buf_[918 + joint] = flag;
        return *this;
    }
    uint8_t* data() { return buf_.data(); }
    std::vector<uint8_t>& bytes() { return buf_; }

private:
    std::vector<uint8_t> buf_;
};

// A radio status payload (23 bytes) in the drive's units.
inline std::vector<uint8_t> joint_status(int32_t current, int32_t speed, int32_t pos, uint16_t err,
                                         uint16_t voltage, uint16_t temp, uint8_t enable)
{
    std::vector<uint8_t> p(23, 0);
    auto put32 = [&](int at, int32_t v) {
        // The cast to unsigned makes the shifts yield two's complement bytes, so -5 becomes FB FF
        // FF FF.
        for (int k = 0; k < 4; k++)
            p[at + k] = (uint8_t)((uint32_t)v >> (8 * k));
    };
    put32(0, current);
    put32(4, speed);
    put32(8, pos);
    p[12] = (uint8_t)(err & 0xFF);
    p[13] = (uint8_t)(err >> 8);
    p[14] = (uint8_t)(voltage & 0xFF);
    p[15] = (uint8_t)(voltage >> 8);
    p[16] = (uint8_t)(temp & 0xFF);
    p[17] = (uint8_t)(temp >> 8);
    // Bit 0 reports enabled and bit 7 the brake, so 0x81 sets both. Bytes 19 to 22 stay zero.
    p[18] = enable;
    return p;
}

inline std::vector<uint8_t> bytes_of(const CanFdDataCmd& r, int from, int n)
{
    return std::vector<uint8_t>(r.data + from, r.data + from + n);
}

} // namespace bustest

#endif
