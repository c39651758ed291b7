/*
 * Builds the full torque model of the arm and uses it for current feedforward, drag teaching,
 * collision detection, impedance control and estimates of outside torque and force.
 * libalgo_dyn_calc_total_dynamics reads the motion state, runs the model for the robot type, adds
 * friction and leaves the result in total_state. The control and estimation functions run it
 * themselves, except where the current-based collision check takes over, while the feedforward and
 * the state getter use what the latest run left. Since these runs share one filter history,
 * calling two such functions in a cycle advances it twice.
 */
#include "qvix_dynamics.h"

#include <math.h>
#include <string.h>

#include "dyn_friction.h"
#include "dyn_internal.h"
#include "dyn_model.h"
#include "dyn_universal_model.h"
#include "libalgo_interface.h"
#include "qvix_matrix.h"
#include "qvix_universal_kin.h"
#include "utils_filter.h"

namespace {

constexpr int kJoints = ALGO_MAX_JOINTS;
constexpr int kMaxDof = 7;

DynMotionState total_state;

// Drag teaching.
SlidingWindowFilter buf_tau_f[kJoints];
float last_wall_error[kJoints];
int drag_first_run = 1;
constexpr int kFrictionMean = 20;
constexpr float kWallK1[kMaxDof] = {20, 22, 20, 12, 12, 12, 12};
constexpr float kWallK2[kMaxDof] = {20, 22, 20, 12, 12, 12, 12};
constexpr float kWallKd[kMaxDof] = {10, 10, 10, 2, 2, 1, 1};
constexpr float kHardWall = 0.05235988f; // 3 degrees
constexpr float kSoftZone = 0.2617994f;  // 15 degrees
constexpr float kDirectionBand = 0.001f;

// Collision check and torque estimation.
SlidingWindowFilter buf_tau_ext[kJoints];
int ext_first_run = 1;
dyn::Debounce debounce_state;
// Joint 7 (DI75 with the identified model, RAV72) is a wrist joint like
// joints 4 to 6 and takes their low band.
constexpr float kLowBand[kMaxDof] = {0.02f, 0.02f, 0.02f, 0.01f, 0.01f, 0.01f, 0.01f};
constexpr float kMiddleBand = 0.15f;
constexpr float kAccGainLight[kMaxDof] = {2, 2, 1, 1, 1, 1, 1};
constexpr float kAccGainHeavy[kMaxDof] = {6, 6, 2, 2, 1, 1, 1};
constexpr float kAccFloor = 1.75f;

int dof_joints()
{
    const int n = libalgo_get_rbt_dof();
    return n < 0 ? 0 : (n > kMaxDof ? kMaxDof : n);
}

float finite_or_zero(float v)
{
    return isfinite(v) ? v : 0.0f;
}

bool has_current_model(int type)
{
    return type == VO65 || type == DI75 || type == ZUZ63OD;
}

float sensitivity_factor(int level)
{
    // Higher levels give smaller factors and so tighter limits, from 5.0 at level 1 to 0.6 at
    // level 8. Other levels give zero, which the collision check takes as switched off.
    static const float c[9] = {0.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.2f, 1.0f, 0.8f, 0.6f};
    return (level >= 1 && level <= 8) ? c[level] : 0.0f;
}

void clear_filters(SlidingWindowFilter* f, int n)
{
    for (int i = 0; i < n; ++i)
        utils_sliding_window_filter_clear(&f[i]);
}

} // namespace

namespace dyn {

int debounce_step(Debounce* d, int h)
{
    // From zeroed counters under steady hits, the first call goes 1 - 2 = -1 and is reset to 0,
    // the next eleven raise the count to 11, and the twelfth call reports.
    if (h == 1)
        d->collision_num += 1;
    if (h == d->last_collision_flag) {
        // Counts repeats of the same flag, hits as well as quiet checks. The thirteenth clears
        // both counters, so hits have to collect within that span.
        d->without_collision_num += 1;
        if (d->without_collision_num > 12) {
            d->collision_num = 0;
            d->without_collision_num = 0;
            return 0;
        }
    } else {
        // A change of flag costs two, more than one hit earns, so an alternating signal does not
        // build up to a report.
        d->collision_num -= 2;
        if (d->collision_num < 0) {
            d->collision_num = 0;
            d->last_collision_flag = h;
            return 0;
        }
    }
    d->last_collision_flag = h;
    if (d->collision_num > 10) {
        d->last_collision_flag = 0;
        d->collision_num = 0;
        return -1;
    }
    return 0;
}

void fixed_current_conversion(int type, int dof, const float* torque, const float* direction, float* current)
{
    static const float c1[kMaxDof] = {0.01f, 0.01f, 0.0125f, 0.0125f, 0.0125f, 0.0125f, 0.0125f};
    static const float c2[kMaxDof] = {16129, 16129, 15000, 15000, 15000, 15000, 15000};
    for (int i = 0; i < dof && i < kMaxDof; ++i) {
        // A torque of 10 on the third joint with direction 1 gives 10 * 0.0125 * 15000 * 0.001 =
        // 1.875, or 1.5 for VO65. The first two joints enter with half their torque.
        const float t = i < 2 ? 0.5f * torque[i] : torque[i];
        const float k1 = (i == 2 && type == VO65) ? 0.01f : c1[i];
        current[i] = finite_or_zero(t * k1 * c2[i] * direction[i] * 0.001f);
    }
}

} // namespace dyn

extern "C" {

int libalgo_dyn_calc_total_dynamics(int mode, float dt)
{
    const int n = dof_joints();
    // A refused sample ends the run here, with the torques of the previous run still in
    // total_state.
    if (dyn_get_motion_state(&total_state, dt) != 0)
        return -1;
    // Mode 1 doubles the velocity before the model and friction see it, and it stays doubled in
    // total_state for whoever reads it next. The filter history keeps the plain value.
    if (mode == 1)
        for (int i = 0; i < n; ++i)
            total_state.fb_dq[i] *= 2.0f;

    const int type = libalgo_get_robot_type();
    float links[70];
    dyn_get_robot_link_dynamics_params(links);
    float load_factor[kJoints] = {0};
    float torque_constant[kJoints] = {0};
    Dynamics_Parameter friction[kJoints];
    if (dyn_get_robot_identification_data(type, load_factor, torque_constant, friction) != 0)
        return -1;

    switch (type) {
    case VO65:
        libalgo_dyn_calc_link_dynamics_vo65(&total_state, links);
        break;
    case DI75:
        libalgo_dyn_calc_link_dynamics_di75(&total_state, links);
        break;
    case ZUZ63OD:
    case DOD63UV:
        libalgo_dyn_calc_link_dynamics_qv63II(&total_state, links);
        break;
    case DAZ63IVI:
        libalgo_dyn_calc_link_dynamics_qv63III(&total_state, links);
        break;
    case ZOD65:
    case RIV62:
    case ZAD63:
        libalgo_dyn_calc_link_dynamics_tav6(&total_state, links);
        break;
    case RAV72:
        libalgo_dyn_calc_link_dynamics_rav72(&total_state, links);
        break;
    case UNIVERSAL: {
        float g[3];
        libalgo_get_robot_gravity_acc(g);
        libalgo_dyn_calculate_dynamics_universal_model(total_state.fb_q, total_state.fb_dq, total_state.fb_ddq,
                                                       total_state.tau_link, total_state.tau_load, g, links);
        break;
    }
    default:
        return -1;
    }
    if (n <= 0)
        return 0;

    const int model_type = libalgo_get_dynamics_model_type();
    Dynamics_Parameter temperature[kJoints];
    dyn_get_robot_friction_temperature_params(0, temperature);
    for (int i = 0; i < n; ++i) {
        const float v = total_state.fb_dq[i];
        // Needs tau_link from the model above, since the load part of friction scales with it. A
        // result that is not a number counts as no friction.
        const float f = finite_or_zero(dyn_calc_friction(&friction[i], &temperature[i], model_type, v,
                                                         total_state.fb_temp[i], total_state.tau_link[i]));
        total_state.tau_friction[i] = f;
        // The friction call sees only the link torque, so the payload's share is added here:
        // tau_load -4, factor 0.1 and positive velocity give +0.4. It enters tau_total but not
        // tau_friction.
        float load_term = 0.0f;
        if (model_type == 2)
            load_term = finite_or_zero(fabsf(total_state.tau_load[i]) * load_factor[i] * private_sign(v));
        total_state.tau_total[i] = total_state.tau_link[i] + total_state.tau_load[i] + f + load_term;
    }
    return 0;
}

int libalgo_get_dynamics_feedforward(float current[])
{
    // Converts the torque of the latest run, so libalgo_dyn_calc_total_dynamics has to come first.
    // Returns the joint count, or -1 on failure.
    return dyn_Nm_to_A(total_state.tau_total, current);
}

void libalgo_dyn_get_total_state(DynMotionState* out)
{
    if (out != nullptr)
        *out = total_state;
}

int libalgo_dyn_drag_teaching(float current[], float dt)
{
    if (current == nullptr)
        return -1;
    const int n = dof_joints();
    if (drag_first_run) {
        clear_filters(buf_tau_f, n);
        drag_first_run = 0;
    }
    DynParam p;
    libalgo_get_dynamics_params(&p);
    // Without a model there is no torque to float the arm on.
    if (libalgo_dyn_calc_total_dynamics(0, dt) != 0)
        return -1;
    float max[kJoints], min[kJoints];
    libalgo_get_modeling_jointlim_max(max);
    libalgo_get_modeling_jointlim_min(min);

    float torque[kJoints] = {0};
    for (int i = 0; i < n; ++i) {
        const float q = total_state.fb_q[i];
        // Mode 0 left the velocity plain, so the doubling that mode 1 applies is done here, for
        // the wall damping and the direction test only.
        const float s = 2.0f * total_state.fb_dq[i];
        const float F = utils_sliding_window_filter(kFrictionMean, &buf_tau_f[i], total_state.tau_friction[i]);
        float hard_hi, hard_lo, soft_hi, soft_lo;
        // The walls lie inside the limits: with limits of +-3 the hard walls are at about +-2.948
        // and the soft zones start at about +-2.738. A range narrower than the soft zone would
        // make them cross, so they move outside, and within the limits such a joint takes the free
        // branch.
        if (max[i] - min[i] >= kSoftZone) {
            hard_hi = max[i] - kHardWall;
            hard_lo = min[i] + kHardWall;
            soft_hi = max[i] - kSoftZone;
            soft_lo = min[i] + kSoftZone;
        } else {
            hard_hi = max[i] + kHardWall;
            hard_lo = min[i] - kHardWall;
            soft_hi = max[i] + kSoftZone;
            soft_lo = min[i] - kSoftZone;
        }
        const float T = (total_state.tau_link[i] + total_state.tau_load[i]) * p.k_g[i];
        if (q > hard_hi || q < hard_lo) {
            const float wall = q > hard_hi ? hard_hi : hard_lo;
            // With the first joint 0.01 past the upper wall and at rest, e is 20 * -0.01 = -0.2.
            // The torque is then T - 4 - 2 on the first cycle and T - 4 after it. The difference
            // is per call and not divided by dt, so kWallKd is tied to the call rate.
            const float e = kWallK1[i] * (wall - q) - s;
            torque[i] = T + kWallK2[i] * e + kWallKd[i] * (e - last_wall_error[i]);
            last_wall_error[i] = e;
        } else if (q > soft_hi && q < hard_hi) {
            // F has the sign of the motion, so subtracting it resists a move towards the limit.
            // Moving away, or standing still, the joint only has its weight carried.
            last_wall_error[i] = 0.0f;
            torque[i] = s > kDirectionBand ? T - F : T;
        } else if (q > hard_lo && q < soft_lo) {
            last_wall_error[i] = 0.0f;
            torque[i] = s < -kDirectionBand ? T - F : T;
        } else {
            // In the free range friction is helped along by k_f. Clearing the error lets the next
            // wall contact start its difference from zero.
            last_wall_error[i] = 0.0f;
            torque[i] = T + p.k_f[i] * F;
        }
        // Past the real limit the whole call fails. current is written only after the loop, so it
        // keeps its old values.
        if (q > max[i] || q < min[i])
            return -1;
        // Drag factors or a model that give no number move no joint.
        if (!isfinite(torque[i]))
            return -1;
    }

    const int type = libalgo_get_robot_type();
    if (libalgo_get_dynamics_model_type() == 2 || !has_current_model(type)) {
        // dyn_Nm_to_A writes zeros when it fails; the scratch array keeps them out of the caller's
        // current.
        float c[kJoints] = {0};
        if (dyn_Nm_to_A(torque, c) < 0)
            return -1;
        memcpy(current, c, sizeof(float) * n);
    } else {
        float direction[kJoints];
        dyn_get_torque_direction(direction);
        dyn::fixed_current_conversion(type, n, torque, direction, current);
    }
    return 0;
}

int libalgo_dyn_collision_detection(float dt)
{
    const int type = libalgo_get_robot_type();
    if (libalgo_get_dynamics_model_type() != 2 && has_current_model(type))
        return dyn::current_collision_detection(dt);

    const int n = dof_joints();
    if (ext_first_run) {
        clear_filters(buf_tau_ext, n);
        ext_first_run = 0;
    }
    // A refused feedback sample is no check: neither hit nor quiet.
    RobotState fb;
    libalgo_get_robot_feedback_data(&fb);
    if (!dyn::feedback_finite(fb, n))
        return 0;
    // Runs ahead of the level test, so the filters and last values keep moving while the check is
    // switched off.
    libalgo_dyn_calc_total_dynamics(1, dt);
    const float c = sensitivity_factor(libalgo_get_safety_level());
    if (c == 0.0f)
        return 0;
    const bool light = type == VO65 || type == DI75 || type == ZOD65 || type == RIV62;
    const float* gain = light ? kAccGainLight : kAccGainHeavy;
    float threshold[7][3];
    libalgo_get_user_collision_threshold(threshold);
    int h = 0;
    for (int j = 0; j < n; ++j) {
        // The margin grows with the reference acceleration but never drops below the floor: a
        // light type's first joint has at least 2 * 1.75 = 3.5.
        const float add = gain[j] * fmaxf(fabsf(total_state.ref_ddq[j]), kAccFloor);
        const float v = fabsf(total_state.fb_dq[j]);
        // fb_dq was doubled by mode 1, so the upper band starts at a smoothed speed of 0.075, not
        // 0.15.
        const float thr = v < kLowBand[j] ? threshold[j][0] : (v >= kMiddleBand ? threshold[j][2] : threshold[j][1]);
        // At level 4 with a threshold of 10 and a margin of 3.5, the limit is 2 * 10 + 3.5 = 23.5.
        const float limit = c * thr + add;
        // One joint over its limit makes the whole check a hit; whether it is reported is up to
        // the debounce.
        if (fabsf(total_state.fb_tau[j] - total_state.tau_total[j]) > limit) {
            h = 1;
            break;
        }
    }
    return dyn::debounce_step(&debounce_state, h);
}

int libalgo_dyn_joint_impedance_control(const float q_target[], float current[], float dt)
{
    static const float kp[kMaxDof] = {20, 20, 20, 10, 10, 10, 10};
    static const float kd = 5.0f;
    if (q_target == nullptr || current == nullptr)
        return 0;
    libalgo_dyn_calc_total_dynamics(1, dt);
    const int n = dof_joints();
    const bool identified = libalgo_get_dynamics_model_type() == 2;
    float torque[kJoints] = {0};
    for (int i = 0; i < n; ++i) {
        // Spring and damper around the target on top of the model torque. An error of 0.1 on the
        // first joint at a smoothed speed of 0.05, doubled by mode 1, gives 20 * 0.1 - 5 * 0.1 =
        // 1.5 before the model terms.
        torque[i] = kp[i] * (q_target[i] - total_state.fb_q[i]) - kd * total_state.fb_dq[i] + total_state.tau_link[i] +
                    total_state.tau_load[i];
        if (identified)
            torque[i] += total_state.tau_friction[i];
    }
    dyn_Nm_to_A(torque, current);
    return 0;
}

int libalgo_dyn_external_torque_estimation(float tau_ext[], float dt)
{
    const int n = dof_joints();
    if (ext_first_run) {
        clear_filters(buf_tau_ext, n);
        ext_first_run = 0;
    }
    libalgo_dyn_calc_total_dynamics(1, dt);
    // A null array only skips the output; the run above has already refreshed total_state and the
    // filters.
    if (tau_ext != nullptr)
        for (int i = 0; i < n; ++i)
            tau_ext[i] = total_state.fb_tau[i] - total_state.tau_total[i];
    return 0;
}

int libalgo_dyn_external_force_estimation(int frame, float wrench[6], float dt)
{
    float tau[kJoints] = {0};
    // Also supplies the posture in total_state.fb_q that the Jacobian below is built from, so it
    // must come first.
    libalgo_dyn_external_torque_estimation(tau, dt);
    const int n = dof_joints();
    if (wrench == nullptr || n <= 0)
        return -1;
    Mat t = mat_zeros(n, 1);
    for (int i = 0; i < n; ++i)
        t.data[i][0] = tau[i];
    const MatrixDim7 Jd = frame != 0 ? kin_calc_jacobe_Jn(total_state.fb_q, "modeling")
                                     : kin_calc_jacobe_J0(total_state.fb_q, "modeling");
    const Mat J = matrix_more_to_mat(Jd);
    // Joint torque is the transposed Jacobian times the outside wrench, so the wrench follows from
    // solving A * w = t.
    const Mat A = mat_T(J);
    // Six wrench components need rank 6; fewer joints or a singular posture end here with wrench
    // untouched.
    if (mat_rank(A, 1, 0.02f) < 6)
        return -1;
    Mat M;
    if (A.rows == A.cols) {
        if (mat_inv(A, &M) != 1)
            return -1;
    } else {
        Mat JJt_inv;
        // With more than six joints A is not square, and the least-squares solution (J * A)^-1 * J
        // takes the place of the inverse.
        if (mat_inv(mat_mult(J, A), &JJt_inv) != 1)
            return -1;
        M = mat_mult(JJt_inv, J);
    }
    const Mat w = mat_mult(M, t);
    if (w.rows < 6)
        return -1;
    for (int k = 0; k < 6; ++k)
        wrench[k] = w.data[k][0];
    return 0;
}

} // extern "C"
