// Stand-ins until the command interface publishes: they only remember the call.
#include "qv_fastdds_pub.h"

#include <mutex>

#include "qv_fastdds_pub_calls.h"

namespace {

// Each function here that touches g_calls holds this lock, so a copy taken by qv_pub_calls cannot
// catch a record half changed.
std::mutex g_mtx;
PubCalls g_calls;
// A long run reports on and on; keep the record bounded.
constexpr size_t kMaxCalls = 4096;

// The caller must hold g_mtx, and calls this before its push_back. At 4096 entries the oldest 2048
// go and the push makes 2049, so the costly shift of the vector comes once in 2048 pushes, not at
// each one.
template <typename V>
void keep(V& v)
{
    if (v.size() >= kMaxCalls)
        v.erase(v.begin(), v.begin() + kMaxCalls / 2);
}

void report(int cmd, uint8_t com, int id, float value)
{
    std::lock_guard<std::mutex> lock(g_mtx);
    keep(g_calls.joint_reports);
    g_calls.joint_reports.push_back({cmd, com, id, value});
}

} // namespace

void update_joint_speed(uint8_t com, int id, float value) { report(UPDATE_JOINT_HARD_MAX_SPEED, com, id, value); }
void update_joint_acc(uint8_t com, int id, float value) { report(UPDATE_JOINT_HARD_MAX_ACC, com, id, value); }
void update_joint_pos_min(uint8_t com, int id, float value) { report(UPDATE_JOINT_HARD_MIN_POS, com, id, value); }
void update_joint_pos_max(uint8_t com, int id, float value) { report(UPDATE_JOINT_HARD_MAX_POS, com, id, value); }
// The version shares the float field of the other reports; whole numbers up to 16777216 pass
// through it exactly.
void update_joint_version(uint8_t com, int id, int value) { report(UPDATE_JOINT_HARD_VERSION, com, id, (float)value); }

void pub_move_reach(MoveInfo move_info)
{
    std::lock_guard<std::mutex> lock(g_mtx);
    keep(g_calls.move_reach);
    g_calls.move_reach.push_back(move_info);
}

void pub_modbus_back(ModbusBack modbus_back)
{
    std::lock_guard<std::mutex> lock(g_mtx);
    keep(g_calls.modbus_back);
    g_calls.modbus_back.push_back(modbus_back);
}

void pub_update_state()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    // This count is not trimmed as update_rates is: after 4097 calls it reads 4097 while
    // update_rates holds the newest 2049.
    g_calls.update_state++;
    keep(g_calls.update_rates);
    g_calls.update_rates.push_back(QvBaseData::updateManage.rate);
}

PubCalls qv_pub_calls()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    // The copy is made before the lock is released, so the caller can read it without locking.
    return g_calls;
}

void qv_pub_calls_clear()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    g_calls = PubCalls();
}
