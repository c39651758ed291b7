/*
 * Keeps what the publishers were asked to send, for tests to read back. A static recorder
 * registers itself as the publish observer, and each callback appends to one shared record under a
 * mutex. Tests take a copy of the whole record, or clear it between steps.
 */
#include "qv_fastdds_pub_calls.h"

#include <mutex>

namespace {

std::mutex g_mtx;
PubCalls g_calls;
// A long run reports on and on; keep the record bounded.
constexpr size_t kMaxCalls = 4096;

// Makes room before a push by dropping the oldest half of a full list. The caller must already
// hold g_mtx, which cannot be locked twice by one thread.
template <typename V>
void keep(V& v)
{
    if (v.size() >= kMaxCalls)
        v.erase(v.begin(), v.begin() + kMaxCalls / 2);
}

class Recorder : public PubObserver {
public:
    Recorder() { g_pub_observer.store(this, std::memory_order_release); }
    ~Recorder() override { g_pub_observer.store(nullptr, std::memory_order_release); }

    void joint_report(int cmd, uint8_t com, int id, float value) override
    {
        std::lock_guard<std::mutex> lock(g_mtx);
        keep(g_calls.joint_reports);
        g_calls.joint_reports.push_back({cmd, com, id, value});
    }
    void move_reach(const MoveInfo& info) override
    {
        std::lock_guard<std::mutex> lock(g_mtx);
        keep(g_calls.move_reach);
        g_calls.move_reach.push_back(info);
    }
    void modbus_back(const ModbusBack& back) override
    {
        std::lock_guard<std::mutex> lock(g_mtx);
        keep(g_calls.modbus_back);
        g_calls.modbus_back.push_back(back);
    }
    void update_state(int en_able, int rate) override
    {
        std::lock_guard<std::mutex> lock(g_mtx);
        // This counter is not trimmed, so in a long run it exceeds the size of the two lists
        // below, which stay in step with each other.
        g_calls.update_state++;
        keep(g_calls.update_rates);
        g_calls.update_rates.push_back(rate);
        keep(g_calls.update_enables);
        g_calls.update_enables.push_back(en_able);
    }
    void drag_finish(int num) override
    {
        std::lock_guard<std::mutex> lock(g_mtx);
        keep(g_calls.drag_finish);
        g_calls.drag_finish.push_back(num);
    }
    void six_cfg(const FORCE_SET_POSE& pose, int state) override
    {
        std::lock_guard<std::mutex> lock(g_mtx);
        keep(g_calls.six_cfg);
        g_calls.six_cfg.emplace_back(pose, state);
    }
};

Recorder g_recorder;

} // namespace

PubCalls qv_pub_calls()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    return g_calls;
}

void qv_pub_calls_clear()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    // Assigning a fresh record also resets the update_state counter.
    g_calls = PubCalls();
}
