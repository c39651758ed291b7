// Test hook: the force samples and joint limits handed to the adapters.
#pragma once

#include <vector>

struct ForceCall {
    float joints[10];
    float force[6];
};

enum LimitKind { LIMIT_POS_MAX, LIMIT_POS_MIN, LIMIT_VEL_MAX, LIMIT_ACC_MAX };

struct LimitCall {
    LimitKind kind;
    float values[10]; // degrees, degrees per second or per second squared
};

std::vector<ForceCall> qv_algorithm_force_calls();
std::vector<LimitCall> qv_algorithm_limit_calls();
void qv_algorithm_calls_clear();

// Called by the adapters.
void qv_algorithm_keep_force(const float* joints, const float* force);
void qv_algorithm_keep_limit(LimitKind kind, const float* values);
