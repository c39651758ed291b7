// The force samples and joint limits handed to the adapters, kept for the
// tests through the algorithm observer.
#pragma once

#include <vector>

#include "qv_algorithm_observer.h"

struct ForceCall {
    float joints[10];
    float force[6];
};

struct LimitCall {
    LimitKind kind;
    float values[10]; // degrees, degrees per second or per second squared
};

std::vector<ForceCall> qv_algorithm_force_calls();
std::vector<LimitCall> qv_algorithm_limit_calls();
void qv_algorithm_calls_clear();

