// Inverse kinematics front end and the per-period over-speed test.
#include "qvix_ikine.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "ikine_six_axis_common.h"
#include "libalgo_interface.h"
#include "qvix_mathfuncs.h"

namespace {

constexpr float kTwoPi = 6.283185f;
constexpr float kTwoPiAndTwoDegrees = 6.318092f;
constexpr int kNoSolver = -4;

// A reference just past a whole turn on the last joint is taken as the turn
// itself, so that the solver does not count one more turn into the result.
float clamp_last_joint(float v)
{
    if (v > kTwoPi && v < kTwoPiAndTwoDegrees)
        return kTwoPi;
    if (v < -kTwoPi && v > -kTwoPiAndTwoDegrees)
        return -kTwoPi;
    return v;
}

// A target with a value that is not a number, or whose rotation is read
// from a quaternion too short to be one, names no pose.
bool usable_pose(const Pose& p, int euler_flag)
{
    if (!isfinite(p.position.x) || !isfinite(p.position.y) || !isfinite(p.position.z))
        return false;
    if (euler_flag == 1)
        return isfinite(p.euler.rx) && isfinite(p.euler.ry) && isfinite(p.euler.rz);
    const Quat& q = p.quaternion;
    const float n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    return isfinite(n) && n > 1e-6f;
}

Mat flange_target(const Matrix& base_target)
{
    Matrix I, T;
    libalgo_get_robot_install_angle_matrix(&I);
    libalgo_get_tool_cs_matrix(&T);
    const Matrix mounted = matrix_m(matrix_inv_coordinate_system(I), base_target);
    return matrix_to_mat(matrix_m(mounted, matrix_inv_coordinate_system(T)));
}

} // namespace

extern "C" {

Matrix calc_Tbase2tool_from_Pose(Pose pose, int euler_flag)
{
    if (euler_flag == 1)
        pose.quaternion = euler_to_quat(pose.euler.rx, pose.euler.ry, pose.euler.rz);
    const Matrix P = pose_quat_to_transformation_matrix(pose);
    Matrix W;
    libalgo_get_work_cs_to_base_matrix(&W);
    return matrix_m(matrix_inv_coordinate_system(W), P);
}

int inverse_kinematics(const float* ref, const Pose* pose, float* out, int euler_flag)
{
    if (ref == nullptr || pose == nullptr || out == nullptr)
        return -1;
    if (!usable_pose(*pose, euler_flag))
        return -1;
    const Matrix target = calc_Tbase2tool_from_Pose(*pose, euler_flag);

    int n = libalgo_get_rbt_dof();
    if (n < 0)
        n = 0;
    if (n > ALGO_MAX_JOINTS)
        n = ALGO_MAX_JOINTS;
    float r[ALGO_MAX_JOINTS] = {0};
    memcpy(r, ref, sizeof(float) * static_cast<size_t>(n));
    if (!ikine::usable_reference(r, n))
        return -1;

    const uint8_t type = static_cast<uint8_t>(libalgo_get_robot_type());
    const int last = type == DI75 ? 6 : 5;
    r[last] = clamp_last_joint(r[last]);

    switch (type) {
    case VO65:
        return inverse_kinematics_qv6(target, r, out);
    case ZUZ63OD:
    case DOD63UV:
        return inverse_kinematics_dud63_2(target, r, out);
    case DAZ63IVI:
        return inverse_kinematics_dud63_3(target, r, out);
    case ZOD65:
    case RIV62:
    case ZAD63:
        return inverse_kinematics_tav6(target, r, out);
    case DI75:
        return inverse_kinematics_qv_75(flange_target(target), r, out);
    case RAV72:
        return inverse_kinematics_plx7(flange_target(target), ref, out);
    default:
        return kNoSolver;
    }
}

int joint_overspeed_judgment(const float* q_from, const float* q_to, float ratio)
{
    if (q_from == nullptr || q_to == nullptr)
        return -1; // non-zero: nothing may move on a missing vector
    float vel[ALGO_MAX_JOINTS];
    libalgo_get_joint_vel_maxlim(vel);
    const float period = libalgo_get_control_loop_period();
    // Not "ratio < 0": a ratio that is not a number must not let every step pass.
    const float r = ratio >= 0.0f ? ratio : 0.0f;
    int n = libalgo_get_rbt_dof();
    if (n > ALGO_MAX_JOINTS)
        n = ALGO_MAX_JOINTS;
    for (int i = 0; i < n; ++i) {
        const float step = fabsf(q_to[i] - q_from[i]);
        // A step that is not a number is never an allowed step.
        if (!(step <= vel[i] * period * r))
            return i + 1;
    }
    return 0;
}

} // extern "C"
