/*
 * Records the force samples and joint limits passed to the algorithm observer, so that tests can
 * look at them afterwards. A static recorder installs itself as the observer at program start, and
 * its callbacks append copies to two bounded lists. One mutex guards both lists, and readers get
 * copies.
 */
#include "qv_algorithm_calls.h"

#include <cstring>
#include <mutex>

namespace {
std::mutex g_mtx;
std::vector<ForceCall> g_force_calls;
std::vector<LimitCall> g_limit_calls;
// The force sensor is polled every idle slot; keep the record bounded.
constexpr size_t kMaxCalls = 4096;

template <typename T>
void keep(std::vector<T>& v, const T& c)
{
    std::lock_guard<std::mutex> lock(g_mtx);
    // At 4096 entries the oldest 2048 go, so the newest stay in order but earlier indexes shift.
    if (v.size() >= kMaxCalls)
        v.erase(v.begin(), v.begin() + kMaxCalls / 2);
    v.push_back(c);
}
} // namespace

namespace {

class Recorder : public AlgorithmObserver {
public:
    Recorder() { g_algorithm_observer.store(this, std::memory_order_release); }
    ~Recorder() override { g_algorithm_observer.store(nullptr, std::memory_order_release); }

    void force(const float* joints, const float* force) override
    {
        ForceCall c = {};
        // A null pointer is recorded as zeros; otherwise ten joint values must be readable.
        if (joints != nullptr)
            std::memcpy(c.joints, joints, sizeof(c.joints));
        if (force != nullptr)
            std::memcpy(c.force, force, sizeof(c.force));
        keep(g_force_calls, c);
    }
    void limit(LimitKind kind, const float* values) override
    {
        LimitCall c = {kind, {}};
        if (values != nullptr)
            std::memcpy(c.values, values, sizeof(c.values));
        keep(g_limit_calls, c);
    }
};

// Defined after the mutex and the lists, so it is destroyed before them.
Recorder g_recorder;

} // namespace

std::vector<ForceCall> qv_algorithm_force_calls()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    return g_force_calls;
}

std::vector<LimitCall> qv_algorithm_limit_calls()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    return g_limit_calls;
}

void qv_algorithm_calls_clear()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    g_force_calls.clear();
    g_limit_calls.clear();
}
