// Stand-ins until the adapters reach the algorithm library: they only
// remember what they were handed.
#include "qv_algorithm.h"

#include "qv_algorithm_calls.h"

void invoke_libalgo_set_jointlim_max(const float* v) { qv_algorithm_keep_limit(LIMIT_POS_MAX, v); }
void invoke_libalgo_set_jointlim_min(const float* v) { qv_algorithm_keep_limit(LIMIT_POS_MIN, v); }
void invoke_libalgo_set_joint_vel_maxlim(const float* v) { qv_algorithm_keep_limit(LIMIT_VEL_MAX, v); }
void invoke_libalgo_set_joint_acc_maxlim(const float* v) { qv_algorithm_keep_limit(LIMIT_ACC_MAX, v); }

int invoke_force_data_takeoff_extra_force_choose_coordinate_system(float* joints, float* force,
                                                                    float*, float*, float*)
{
    qv_algorithm_keep_force(joints, force);
    return 0;
}
