// Test hook: the force samples handed to the stand-in force adapter.
#pragma once

#include <vector>

struct ForceCall {
    float joints[10];
    float force[6];
};

std::vector<ForceCall> qv_algorithm_force_calls();
void qv_algorithm_calls_clear();
