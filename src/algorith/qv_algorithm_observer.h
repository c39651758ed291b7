// The seam through which a test watches the force samples and joint limits
// handed to the algorithm adapters. The program installs no observer.
#pragma once

#include <atomic>

enum LimitKind { LIMIT_POS_MAX, LIMIT_POS_MIN, LIMIT_VEL_MAX, LIMIT_ACC_MAX };

class AlgorithmObserver {
public:
    virtual ~AlgorithmObserver() = default;
    // joints: ten values; force: six.
    virtual void force(const float* joints, const float* force) = 0;
    // values: ten, in degrees, degrees per second or per second squared.
    virtual void limit(LimitKind kind, const float* values) = 0;
};

inline std::atomic<AlgorithmObserver*> g_algorithm_observer{nullptr};

// Called by the adapters.
inline void qv_algorithm_keep_force(const float* joints, const float* force)
{
    if (AlgorithmObserver* o = g_algorithm_observer.load(std::memory_order_acquire))
        o->force(joints, force);
}
inline void qv_algorithm_keep_limit(LimitKind kind, const float* values)
{
    if (AlgorithmObserver* o = g_algorithm_observer.load(std::memory_order_acquire))
        o->limit(kind, values);
}
