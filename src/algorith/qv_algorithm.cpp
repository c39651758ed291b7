// Stand-ins until the adapters reach the algorithm library: they only
// remember the force samples.
#include "qv_algorithm.h"

#include <cstring>
#include <mutex>

#include "qv_algorithm_calls.h"

namespace {
std::mutex g_mtx;
std::vector<ForceCall> g_force_calls;
// The force sensor is polled every idle slot; keep the record bounded.
constexpr size_t kMaxCalls = 4096;
} // namespace

void invoke_libalgo_set_jointlim_max(const float*) {}
void invoke_libalgo_set_jointlim_min(const float*) {}
void invoke_libalgo_set_joint_vel_maxlim(const float*) {}
void invoke_libalgo_set_joint_acc_maxlim(const float*) {}

int invoke_force_data_takeoff_extra_force_choose_coordinate_system(float* joints, float* force,
                                                                    float*, float*, float*)
{
    ForceCall c = {};
    if (joints != nullptr)
        std::memcpy(c.joints, joints, sizeof(c.joints));
    if (force != nullptr)
        std::memcpy(c.force, force, sizeof(c.force));
    std::lock_guard<std::mutex> lock(g_mtx);
    if (g_force_calls.size() >= kMaxCalls)
        g_force_calls.erase(g_force_calls.begin(), g_force_calls.begin() + kMaxCalls / 2);
    g_force_calls.push_back(c);
    return 0;
}

std::vector<ForceCall> qv_algorithm_force_calls()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    return g_force_calls;
}

void qv_algorithm_calls_clear()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    g_force_calls.clear();
}
