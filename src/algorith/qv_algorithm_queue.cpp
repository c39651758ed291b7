// Adapters of the planner's input ring and of the quick stop.
#include <cmath>
#include <cstring>

#include "qvBase.h"
#include "qv_algorithm.h"
#include "qv_algorithm_units.h"
#include "qvix_mathfuncs.h"
#include "qvix_kinematics.h"
#include "stop_joint.h"

using namespace qv_units;

namespace {

// Forward kinematics of radian joints with the Euler part recomputed.
Pose fk_rad(const float* q)
{
    Pose p = forward_kinematics(q);
    p.euler = quat_to_euler(p.quaternion.w, p.quaternion.x, p.quaternion.y, p.quaternion.z);
    return p;
}

} // namespace

int invoke_initialize_trajectory() { return initialize_trajectory(); }

int invoke_libalgo_add_queue_point(PLAN_INPUT_POINT point, float* joint_cmd)
{
    if (libalgo_get_trajectory_end_point_number() == 0) {
        PLAN_INPUT_POINT start;
        std::memset(&start, 0, sizeof(start));
        joints_to_rad(joint_cmd, start.joint, 7);
        start.pose_ahead[0] = fk_rad(start.joint);
        start.input_condition = Joint_Mode;
        start.loop = point.loop;
        start.ratio_v = point.ratio_v;
        start.ratio_a = point.ratio_a;
        libalgo_add_queue_point(&start);
    }
    switch (point.input_condition) {
    case Circle_Mode:
        for (int k = 0; k < 2; k++) {
            const Euler& e = point.pose_ahead[k].euler;
            point.pose_ahead[k].quaternion = euler_to_quat(e.rx, e.ry, e.rz);
        }
        break;
    case Line_Mode:
    case Nurbs_Mode: {
        const Euler& e = point.pose_ahead[0].euler;
        point.pose_ahead[0].quaternion = euler_to_quat(e.rx, e.ry, e.rz);
        break;
    }
    default:
        break;
    }
    float q[7];
    joints_to_rad(point.joint, q, 7);
    std::memcpy(point.joint, q, sizeof(q));
    if (point.input_condition != Circle_Mode && point.input_condition != Line_Mode &&
        point.input_condition != Nurbs_Mode)
        point.pose_ahead[0] = fk_rad(point.joint);
    point.ratio_v = std::fmin(point.ratio_v, 1.0f);
    point.ratio_a = std::fmin(point.ratio_a, 1.0f);
    point.Blend_r = std::fmin(point.Blend_r, 1.0f);
    return libalgo_add_queue_point(&point);
}

void invoke_libalgo_clear_input_point() { libalgo_clear_queue_point(); }

TRAJECTORY_OUT invoke_stop_joint(const float* speeds, const float* angles)
{
    float v[7];
    float q[7];
    float dec[7];
    for (int i = 0; i < 7; i++) {
        v[i] = rad(speeds[i]);
        q[i] = rad(angles[i]);
        dec[i] = 10.471975f;
    }
    TRAJECTORY_OUT out = stop_joint(v, q, dec);
    for (int i = 0; i < 7; i++) {
        out.joint_cmd[i] = deg(out.joint_cmd[i]);
        out.joint_velocity[i] = deg(out.joint_velocity[i]);
    }
    return out;
}
