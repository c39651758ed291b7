// Adapters of pre-planning, per-period planning, pause and slow stop.
#include "pause.h"
#include "qvBase.h"
#include "qv_algorithm.h"
#include "qv_algorithm_units.h"
#include "qv_log.h"

using namespace qv_units;

uint8_t invoke_trajectory_Pre_Planning()
{
    PRE_PLANNING_OUT out = Trajectory_Pre_Planning();
    if (out.error == CIRCLE_ERROR)
        QvBaseData::sys_err = ENUM_CICULAR_ERROR;
    else if (out.error == BLEND_ERROR)
        QvBaseData::sys_err = ENUM_INTERSECTION_ERROR;
    else if (out.error != NO_ERROR)
        QvBaseData::sys_err = ENUM_ALGO_ERROR;
    return out.error;
}

TRAJECTORY_OUT invoke_trajectory_Planning(const float* joint_cmd)
{
    float q[8];
    joints_to_rad(joint_cmd, q, 8);
    TRAJECTORY_OUT out = Trajectory_Planning(q);
    trajectory_out_to_deg(&out);
    return out;
}

TRAJECTORY_OUT invoke_pause_joint(const float* joint_cmd)
{
    float q[8];
    joints_to_rad(joint_cmd, q, 8);
    TRAJECTORY_OUT out = algo_pause(q);
    trajectory_out_to_deg(&out);
    return out;
}

TRAJECTORY_OUT invoke_slow_stop(const float* joint_cmd)
{
    float q[8];
    joints_to_rad(joint_cmd, q, 8);
    TRAJECTORY_OUT out = algo_slow_stop(q);
    trajectory_out_to_deg(&out);
    return out;
}

void invoke_initialize_pause() { initialize_pause(); }
