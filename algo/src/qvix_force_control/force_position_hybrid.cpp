// Hybrid force-position control: per-axis mixing of the planned pose with
// floating, spring and force-tracking admittance controllers, and the
// pose-adaptive tilt of the tool.
#include <math.h>
#include <string.h>

#include "force_position_hybrid.h"
#include "libalgo_interface.h"
#include "qvix_mathfuncs.h"

namespace {

const uint8_t kWindow = 5;
const FORCE_POSITION_HYBRID_CONTROL_PARAM force_position_hybrid_control_init_param = {2.0f, 100.0f, 10.0f,
                                                                                      0.1f, 1.0f,   1.0f};
const float pose_adaptive_PID[3] = {0.04f, 0.001f, 0.0f};
const float pose_adaptive_target_direction[3] = {0.0f, 0.0f, 1.0f};
const float kDegToRad = 0.0174532925199433f;

FORCE_CONTROL_STATE fcObj;
IMPEDANCE_AXIS force_tracking_impedanceObj[6];
IMPEDANCE_AXIS floating_impedanceObj[6];
IMPEDANCE_AXIS spring_impedanceObj[6];
FREEDRIVE_AXIS freedriveObj[6];
POSE_ADAPTIVE_STATE poseAdaptiveObj;
FORCE_POSITION_HYBRID_CONTROL_PARAM force_position_hybrid_control_param = force_position_hybrid_control_init_param;
uint8_t first_flag = 1;

bool valid_frame(int32_t f)
{
    return f == WORK_MODE || f == TOOL_MODE;
}

void set_axis(IMPEDANCE_AXIS& a, float deadband, float counterforce, float rest, int32_t deadband_enable, float M,
              float B, float K, int32_t adaptive)
{
    a.deadband = deadband;
    a.motion_counterforce = counterforce;
    a.rest_velocity = rest;
    a.deadband_enable = deadband_enable;
    a.M = M;
    a.B = B;
    a.K = K;
    a.adaptive_enable = adaptive;
    // Must stay 0 here: this module keeps target positions in channels 0 to 2 of
    // fcObj.velocity_window, see smoothed, and a controller pushing speeds into the same channels
    // would spoil the average.
    a.velocity_smoothing_enable = 0;
}

void clear_motion(IMPEDANCE_AXIS& a)
{
    a.x = a.v = a.a = 0.0f;
    a.x_prev = a.v_prev = a.a_prev = 0.0f;
    a.adaptive_B = a.adaptive_B_prev = 0.0f;
}

// Runs each period and touches the tuning alone, so a set stored by the setter acts in the next
// period without disturbing the motion. Only force tracking uses the adjustable set; floating and
// spring axes have fixed values.
void write_parameters()
{
    const FORCE_POSITION_HYBRID_CONTROL_PARAM& p = force_position_hybrid_control_param;
    for (int i = 0; i < 3; ++i) {
        set_axis(force_tracking_impedanceObj[i], 0.196f, 0.392f, 0.001f, 0, p.force_M, p.force_B, p.force_K, 1);
        set_axis(force_tracking_impedanceObj[i + 3], 0.00098f, 0.0098f, 0.001f, 0, p.torque_M, p.torque_B,
                 p.torque_K, 1);
        set_axis(floating_impedanceObj[i], 2.0f, 1.5f, 0.003f, 1, 2.0f, 100.0f, 0.0f, 0);
        set_axis(floating_impedanceObj[i + 3], 0.05f, 0.03f, 0.01f, 1, 0.1f, 1.0f, 0.0f, 0);
        set_axis(spring_impedanceObj[i], 2.0f, 1.5f, 0.003f, 1, 2.0f, 100.0f, 300.0f, 0);
        set_axis(spring_impedanceObj[i + 3], 0.05f, 0.03f, 0.01f, 1, 0.1f, 1.0f, 1.5f, 0);
    }
    // Neither the force limit nor the singularity wall acts here.
    for (int i = 0; i < 6; ++i) {
        FREEDRIVE_AXIS& l = freedriveObj[i];
        l.force_limit = i < 3 ? 30.0f : 1.5f;
        l.force_limit_enable = 0;
        l.shoulder_scale = l.elbow_wrist_scale = l.joint_limit_scale = 1.0f;
        l.shoulder_flag = l.elbow_flag = l.wrist_flag = l.joint_limit_flag = 0;
    }
    POSE_ADAPTIVE_STATE& pa = poseAdaptiveObj;
    memcpy(pa.pid, pose_adaptive_PID, sizeof(pa.pid));
    memcpy(pa.target_direction, pose_adaptive_target_direction, sizeof(pa.target_direction));
    pa.gain = 0.008f;
    pa.target_angle = 1.5707964f;
    pa.direction_scale = 0.13f;
    pa.force_threshold = 4.0f;
}

void reset_angle_filter(LPF3_double& f)
{
    set_LPF3_double(&f);
    // The coefficients belong together: the a values and the b values both add up to about
    // 3.8156e-06, so a steady input passes with gain 1. Changing one number alone would leave a
    // lasting error in the angle.
    f.a[0] = 1.0;
    f.a[1] = -2.968584396980212;
    f.a[2] = 2.937660326488761;
    f.a[3] = -0.9690721138941737;
    f.b[0] = f.b[3] = 4.769517968940739e-07;
    f.b[1] = f.b[2] = 1.4308553906822216e-06;
}

// Needs fcObj.force already filled: force tracking starts with a = F / M, so 4 on a mass of 2
// gives 2, while the floating and spring controllers start at rest.
void seed_first_period()
{
    const FORCE_POSITION_HYBRID_CONTROL_PARAM& p = force_position_hybrid_control_param;
    for (int i = 0; i < 6; ++i) {
        clear_motion(floating_impedanceObj[i]);
        clear_motion(spring_impedanceObj[i]);
        IMPEDANCE_AXIS& t = force_tracking_impedanceObj[i];
        clear_motion(t);
        // Start from the acceleration the present wrench would give.
        float a = fcObj.force[i] / (i < 3 ? p.force_M : p.torque_M);
        // The negated comparison is also true for a value that is not a number, which a plain
        // less-than would let through.
        if (!(fabsf(a) >= 1e-6f) || !isfinite(a))
            a = 0.0f;
        t.a = t.a_prev = a;
        fcObj.offset[i] = 0.0f;
        fcObj.velocity[i] = 0.0f;
    }
    // Built from the cached flange pose, which the wrench calculation in
    // force_position_hybrid_control refreshes. A caller that goes straight to force_position has
    // to set that pose first.
    fcObj.target = libalgo_get_matrix_work_to_tool();
    fcObj.adaptive_rotation = unit_matrix(3);
    memset(&fcObj.velocity_window, 0, sizeof(fcObj.velocity_window));

    POSE_ADAPTIVE_STATE& pa = poseAdaptiveObj;
    memset(pa.rotation_axis, 0, sizeof(pa.rotation_axis));
    for (int k = 0; k < 3; ++k)
        pa.reference_position[k] = fcObj.target.data[k][3];
    memset(&pa.displacement_window, 0, sizeof(pa.displacement_window));
    reset_angle_filter(pa.angle_filter);
    pa.angle_error = 0.0f;
    pa.angle_integral = 0.0f;
    pa.active = 0;
    pa.active_count = 0;
}

float smoothed(int channel, float v)
{
    return get_sliding_window_avg_double(static_cast<uint8_t>(channel), kWindow, &fcObj.velocity_window, v);
}

bool adaptive_pose(const FORCE_CONTROL_STATE* s)
{
    return s->pose_adaptive_enable == 1 && s->frame == TOOL_MODE &&
           s->axis_mode[2] == FORCE_TRACKING_POSE_ADAPTIVE_MODE;
}

float norm3(const float v[3])
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

bool positive_finite(float v)
{
    return isfinite(v) && v > 0.0f;
}

bool non_negative_finite(float v)
{
    return isfinite(v) && v >= 0.0f;
}

// Offset and velocity of an axis that does not move this period.
void hold_axis(FORCE_CONTROL_STATE& s, int i)
{
    s.offset[i] = 0.0f;
    s.velocity[i] = 0.0f;
}

// A value that is not a number would stay in the controller's integrators
// for good: the axis restarts from rest instead.
bool axis_inputs_finite(const FORCE_CONTROL_STATE& s, int i)
{
    return isfinite(s.force[i]) && isfinite(s.desired_force[i]) && isfinite(s.limit_velocity[i]);
}

void restart_axis(int i)
{
    clear_motion(force_tracking_impedanceObj[i]);
    clear_motion(floating_impedanceObj[i]);
    clear_motion(spring_impedanceObj[i]);
    hold_axis(fcObj, i);
}

}  // namespace

extern "C" {

// Leaves the adjustable parameter set as it is. With MOTION_MODE on the six axes and the identity
// as target the state is neutral until the first force_position call fills it.
void initialize_force_position(void)
{
    memset(fcObj.force, 0, sizeof(fcObj.force));
    memset(fcObj.desired_force, 0, sizeof(fcObj.desired_force));
    memset(fcObj.offset, 0, sizeof(fcObj.offset));
    memset(fcObj.velocity, 0, sizeof(fcObj.velocity));
    memset(fcObj.limit_velocity, 0, sizeof(fcObj.limit_velocity));
    memset(&fcObj.velocity_window, 0, sizeof(fcObj.velocity_window));
    fcObj.period = 0.0f;
    fcObj.frame = WORK_MODE;
    for (int i = 0; i < 6; ++i)
        fcObj.axis_mode[i] = MOTION_MODE;
    fcObj.target = unit_matrix(4);
    fcObj.adaptive_rotation = unit_matrix(3);
    fcObj.pose_adaptive_enable = 0;
    memset(&poseAdaptiveObj, 0, sizeof(poseAdaptiveObj));
    set_LPF3_double(&poseAdaptiveObj.angle_filter);
    memset(force_tracking_impedanceObj, 0, sizeof(force_tracking_impedanceObj));
    memset(floating_impedanceObj, 0, sizeof(floating_impedanceObj));
    memset(spring_impedanceObj, 0, sizeof(spring_impedanceObj));
    memset(freedriveObj, 0, sizeof(freedriveObj));
    initialize_drag_singular_wall();
    first_flag = 1;
}

// Takes speed and acceleration out but keeps x_prev, the adaptive damping and the target, so after
// a pause the axes start from rest while a spring keeps its stretch. first_flag stays too, so no
// new seeding follows.
void initialize_force_position_pause(void)
{
    for (int i = 0; i < 6; ++i) {
        force_tracking_impedanceObj[i].v_prev = 0.0f;
        force_tracking_impedanceObj[i].a_prev = 0.0f;
        floating_impedanceObj[i].v_prev = 0.0f;
        floating_impedanceObj[i].a_prev = 0.0f;
        spring_impedanceObj[i].v_prev = 0.0f;
        spring_impedanceObj[i].a_prev = 0.0f;
    }
}

int libalgo_set_force_position_hybrid_control_param(FORCE_POSITION_HYBRID_CONTROL_PARAM p)
{
    // The masses divide the controller law and the dampings the adaptive
    // term; a zero damping leaves that term out, and a zero stiffness is
    // pure damping.
    if (!positive_finite(p.force_M) || !non_negative_finite(p.force_B) || !non_negative_finite(p.force_K) ||
        !positive_finite(p.torque_M) || !non_negative_finite(p.torque_B) || !non_negative_finite(p.torque_K))
        return -1;
    force_position_hybrid_control_param = p;
    return 0;
}

FORCE_POSITION_HYBRID_CONTROL_PARAM libalgo_get_force_position_hybrid_control_param(void)
{
    return force_position_hybrid_control_param;
}

// The pointer is to the live set, not to a copy.
FORCE_POSITION_HYBRID_CONTROL_PARAM* libalgo_init_force_position_hybrid_control_param(void)
{
    force_position_hybrid_control_param = force_position_hybrid_control_init_param;
    return &force_position_hybrid_control_param;
}

Pose force_position_hybrid_control(const float q[7], int32_t frame, const int32_t modes[6], const float desired[6],
                                   const float limit[6], Pose plan)
{
    const FORCE_DATA_PURE wrench = force_data_takeoff_extra_force_choose_coordinate_system(q);
    return force_position(frame, modes, desired, limit, &wrench, plan);
}

// One control period: inputs into fcObj, tuning, one controller per axis by its mode, then the
// transform that mixes offsets and plan. The target and the windows advance with each call, so
// call it once per period.
Pose force_position(int32_t frame, const int32_t modes[6], const float desired[6], const float limit[6],
                    const FORCE_DATA_PURE* wrench, Pose plan)
{
    // A frame without axes to act along gets no force correction at all.
    if (!valid_frame(frame))
        return plan;
    fcObj.frame = frame;
    memcpy(fcObj.axis_mode, modes, sizeof(fcObj.axis_mode));
    memcpy(fcObj.desired_force, desired, sizeof(fcObj.desired_force));
    memcpy(fcObj.limit_velocity, limit, sizeof(fcObj.limit_velocity));
    memcpy(fcObj.force, frame == WORK_MODE ? wrench->f_work : wrench->f_tool, sizeof(fcObj.force));
    fcObj.period = libalgo_get_control_loop_period();
    fcObj.pose_adaptive_enable = 1;

    write_parameters();

    // The first period computes no offsets, yet still passes through the transform, so planned
    // axes follow the plan at once and the rest hold the current pose.
    if (first_flag == 1) {
        seed_first_period();
    } else {
        for (int i = 0; i < 6; ++i) {
            if (!axis_inputs_finite(fcObj, i)) {
                restart_axis(i);
                continue;
            }
            switch (modes[i]) {
            case FLOATING_MODE:
            case FLOATING_MOTION_MODE:
                freedrive_impedance_controller(&floating_impedanceObj[i], &freedriveObj[i], &fcObj, i);
                break;
            case SPRING_MODE:
            case SPRING_MOTION_MODE:
                freedrive_impedance_controller(&spring_impedanceObj[i], &freedriveObj[i], &fcObj, i);
                break;
            case FORCE_TRACKING_MODE:
            case FORCE_TRACKING_MOTION_MODE: impedance_controller(&force_tracking_impedanceObj[i], &fcObj, i); break;
            default:
                fcObj.offset[i] = 0.0f;
                fcObj.velocity[i] = 0.0f;
                break;
            }
        }
        // Has to follow the loop, whose default branch has just zeroed offset[2] for this mode;
        // run earlier, the controller's step would be lost. The tilt works on the target of the
        // last period.
        if (adaptive_pose(&fcObj) && axis_inputs_finite(fcObj, 2)) {
            impedance_controller(&force_tracking_impedanceObj[2], &fcObj, 2);
            pose_adaptive_controller(&poseAdaptiveObj, &fcObj);
        }
    }
    first_flag = (first_flag + 1 < 7) ? static_cast<uint8_t>(first_flag + 1) : 6;
    return force_position_hybrid_control_transform(&fcObj, plan);
}

// Force tracking for one axis. Measured and desired force add up to zero in balance: desired 5
// meets a reaction of -5. Speed and step come from the previous acceleration, and the new one is
// kept for the next period: from rest, an error of 4 on M 2 gives a = 2, then with T 0.002 a speed
// of 0.004 and a step of 0.000004.
void impedance_controller(IMPEDANCE_AXIS* axis, FORCE_CONTROL_STATE* state, int i)
{
    const float T = state->period;
    const float e = state->force[i] + state->desired_force[i];
    float c = 0.0f;
    if (axis->deadband_enable == 1) {
        if (fabsf(axis->v_prev) < axis->rest_velocity)
            c = -static_cast<float>(getSign(e)) * fminf(axis->deadband, fabsf(e));
        else
            c = -axis->motion_counterforce * static_cast<float>(getSign(axis->v_prev));
    }
    const float ep = e + c;
    // The extra damping sums 0.001 ep / B over the periods, so an error of 5 at B 100 adds 0.00005
    // each time. Losing contact, a force under 1e-6, sets it back to 0 so that the next contact
    // starts without the old sum. A zero B also gives 0 and avoids the division.
    if (axis->adaptive_enable == 1)
        axis->adaptive_B = fabsf(state->force[i]) < 1e-6f || !(axis->B > 0.0f)
                               ? 0.0f
                               : 0.001f * ep / axis->B + axis->adaptive_B_prev;

    float v = axis->v_prev + axis->a_prev * T;
    // A limit's sign carries no direction.
    const float lim = fabsf(i < 3 ? state->limit_velocity[i] : state->limit_velocity[i] * kDegToRad);
    // Rotational limits come in degrees per second: 10 has become 0.1745 radians per second.
    if (fabsf(v) > lim)
        v = static_cast<float>(getSign(v)) * lim;
    // The acceleration term would carry the step past the speed limit: the
    // displacement of one period is bounded by the limit as well.
    float x = axis->v_prev * T + 0.5f * axis->a_prev * T * T;
    const float step = lim * T;
    if (fabsf(x) > step)
        x = static_cast<float>(getSign(x)) * step;
    const float a = (ep - axis->K * x - (axis->B + axis->adaptive_B) * v) / axis->M;
    // Tested before the history is stored, so one bad value costs a restart of this axis and
    // cannot reach the target.
    if (!isfinite(e) || !isfinite(lim) || !isfinite(x) || !isfinite(v) || !isfinite(a) ||
        !isfinite(axis->adaptive_B)) {
        clear_motion(*axis);
        hold_axis(*state, i);
        return;
    }

    axis->x = axis->x_prev = x;
    axis->v = axis->v_prev = v;
    axis->a = axis->a_prev = a;
    axis->adaptive_B_prev = axis->adaptive_B;
    state->offset[i] = x;
    state->velocity[i] = v;
}

// Turns the tool so that its axis stands at a right angle to the direction in which the target
// travels. It compares the tool axis with the smoothed displacement, filters the angle error, and
// makes a proportional and integral output into a small rotation that the transform applies. It
// reads state->target before the transform moves it, so it sees the pose of the last period.
void pose_adaptive_controller(POSE_ADAPTIVE_STATE* pa, FORCE_CONTROL_STATE* state)
{
    const float T = state->period;
    const Matrix& Tg = state->target;
    const float p[3] = {Tg.data[0][3], Tg.data[1][3], Tg.data[2][3]};

    // Only axes that track force count: 3 on each of two such axes gives 4.24, above the threshold
    // of 4, while 3 on one is not enough.
    float F2 = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (state->axis_mode[i] == FORCE_TRACKING_MODE || state->axis_mode[i] == FORCE_TRACKING_POSE_ADAPTIVE_MODE)
            F2 += state->force[i] * state->force[i];
    pa->active = sqrtf(F2) > pa->force_threshold ? 1 : 0;
    if (!pa->active)
        pa->active_count = 0;

    float d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = get_sliding_window_avg_double(static_cast<uint8_t>(k), kWindow, &pa->displacement_window,
                                             p[k] - pa->reference_position[k]);

    if (pa->active) {
        // Wraps from 31767 to 1001 and not to 0, so a long contact does not fall back under the
        // 1000 that the rotation below waits for.
        pa->active_count = pa->active_count + 1 > 31767 ? 1001 : pa->active_count + 1;
        float z[3];
        // The target direction in work coordinates; with (0, 0, 1) this is the third column of the
        // target's rotation. The scale drops out when z is normalised.
        for (int r = 0; r < 3; ++r)
            z[r] = (Tg.data[r][0] * pa->target_direction[0] + Tg.data[r][1] * pa->target_direction[1] +
                    Tg.data[r][2] * pa->target_direction[2]) *
                   pa->direction_scale;
        const float nd = norm3(d);
        const float nz = norm3(z);
        // Below this displacement the direction of travel means little: axis and angle error keep
        // their last values.
        if (nd > 1e-5f && nz > 0.0f) {
            const float uz[3] = {z[0] / nz, z[1] / nz, z[2] / nz};
            const float ud[3] = {d[0] / nd, d[1] / nd, d[2] / nd};
            const float ax[3] = {uz[1] * ud[2] - uz[2] * ud[1], uz[2] * ud[0] - uz[0] * ud[2],
                                 uz[0] * ud[1] - uz[1] * ud[0]};
            const float na = norm3(ax);
            // Motion along the tool axis leaves the tilt axis undefined: keep
            // the last one.
            if (na > 1e-9f)
                for (int k = 0; k < 3; ++k)
                    pa->rotation_axis[k] = ax[k] / na;
            float c = uz[0] * ud[0] + uz[1] * ud[1] + uz[2] * ud[2];
            // Rounding can push c just past 1, for which acosf returns NaN, and the filter and the
            // integral would keep that.
            if (fabsf(c) > 1.0f)
                c = static_cast<float>(getSign(c));
            // Travel at 80 degrees to the tool axis gives an error of -0.1745, and the
            // proportional part becomes 0.008 * 0.04 * -0.1745 = -0.000056. A positive u turns the
            // tool axis toward the travel, which closes an angle above 90 degrees.
            pa->angle_error = dataFilt_f_LPF3_double(&pa->angle_filter, acosf(c) - pa->target_angle);
        }
        pa->angle_integral += T * pa->angle_error;
        float u = pa->gain * pa->pid[0] * pa->angle_error + pa->gain * pa->pid[1] * pa->angle_integral;
        u = fmaxf(-0.002f, fminf(0.002f, u));
        if (fabsf(u) < 1e-6f)
            u = 0.0f;
        const float w[3] = {pa->rotation_axis[0] * u, pa->rotation_axis[1] * u, pa->rotation_axis[2] * u};
        MAT3X3 dR;
        roMatrixExp3(w, dR);
        Matrix R = unit_matrix(3);
        // The tilt starts with the 1001st active period in a row; until then R is the identity
        // while filter and integral already run.
        if (pa->active_count > 1000)
            for (int r = 0; r < 3; ++r)
                for (int c2 = 0; c2 < 3; ++c2)
                    R.data[r][c2] = dR[r][c2];
        state->adaptive_rotation = R;
    } else {
        state->adaptive_rotation = unit_matrix(3);
    }
    // The reference moves along in each period, so d is the travel of one period, averaged.
    for (int k = 0; k < 3; ++k)
        pa->reference_position[k] = p[k];
}

// Mixes plan and controller offsets axis by axis into a new pose and stores it as the next target.
// Modes without motion build on the last target, those with motion on the plan, and an unknown
// mode holds. An invalid frame returns the plan and leaves the target alone.
Pose force_position_hybrid_control_transform(FORCE_CONTROL_STATE* state, Pose plan)
{
    if (!valid_frame(state->frame))
        return plan;
    // A reference, not a copy: state->target may be overwritten only after the last use of Tc.
    const Matrix& Tc = state->target;
    const float* o = state->offset;
    const int32_t* m = state->axis_mode;
    const float P[3] = {plan.position.x, plan.position.y, plan.position.z};
    float pos[3];

    if (state->frame == WORK_MODE) {
        for (int i = 0; i < 3; ++i) {
            const float c = Tc.data[i][3];
            switch (m[i]) {
            case MOTION_MODE: pos[i] = P[i]; break;
            case FLOATING_MODE:
            case SPRING_MODE:
            case FORCE_TRACKING_MODE: pos[i] = smoothed(i, c + o[i]); break;
            case FLOATING_MOTION_MODE:
            case SPRING_MOTION_MODE:
            case FORCE_TRACKING_MOTION_MODE: pos[i] = smoothed(i, P[i] + o[i]); break;
            default: pos[i] = c; break;
            }
        }
    } else {
        // The modes refer to tool axes, so the plan is brought into the target's frame and Pt is
        // the way left to go: target (0.5, 0, 0.3) without rotation and plan (0.5, 0, 0.31) give
        // (0, 0, 0.01).
        const Matrix Ti = matrix_inv(Tc);
        float Pt[3];
        for (int r = 0; r < 3; ++r)
            Pt[r] = Ti.data[r][0] * P[0] + Ti.data[r][1] * P[1] + Ti.data[r][2] * P[2] + Ti.data[r][3];
        float v[3];
        for (int i = 0; i < 3; ++i) {
            switch (m[i]) {
            case FLOATING_MODE:
            case SPRING_MODE:
            case FORCE_TRACKING_MODE: v[i] = o[i]; break;
            case MOTION_MODE: v[i] = Pt[i]; break;
            case FLOATING_MOTION_MODE:
            case SPRING_MOTION_MODE:
            case FORCE_TRACKING_MOTION_MODE: v[i] = Pt[i] + o[i]; break;
            case FORCE_TRACKING_POSE_ADAPTIVE_MODE: v[i] = i == 2 ? o[2] : 0.0f; break;
            default: v[i] = 0.0f; break;
            }
        }
        // Back to work coordinates. One tool axis can feed all three of them, so all three are
        // smoothed, planned axes included.
        for (int r = 0; r < 3; ++r)
            pos[r] = smoothed(r, Tc.data[r][0] * v[0] + Tc.data[r][1] * v[1] + Tc.data[r][2] * v[2] + Tc.data[r][3]);
    }

    Pose out;
    out.position = Pos{pos[0], pos[1], pos[2]};
    // Fully planned rotation is passed on exactly, without the low-pass. This test comes first, so
    // the adaptive tilt acts only when a rotation axis has another mode.
    if (m[3] == MOTION_MODE && m[4] == MOTION_MODE && m[5] == MOTION_MODE) {
        out.quaternion = plan.quaternion;
        out.euler = plan.euler;
    } else {
        const Matrix Rc = matrix_T2R(Tc);
        Matrix R_new;
        if (adaptive_pose(state)) {
            // Multiplies from the left because the tilt axis was worked out in work coordinates.
            R_new = matrix_m(state->adaptive_rotation, Rc);
        } else {
            const Matrix Rp = quat_to_matrix(plan.quaternion.w, plan.quaternion.x, plan.quaternion.y,
                                             plan.quaternion.z);
            const Matrix Rci = matrix_t(Rc);
            // Rotation still missing between target and plan, on the side on which dR is applied
            // below: taken over on all three axes it gives Rp again, since in the work frame (Rp
            // Rci) Rc = Rp. The transpose serves as the inverse because Rc is a rotation.
            const Euler E = state->frame == WORK_MODE ? matrix_to_euler(matrix_m(Rp, Rci))
                                                      : matrix_to_euler(matrix_m(Rci, Rp));
            const float Ek[3] = {E.rx, E.ry, E.rz};
            float delta[3];
            for (int k = 0; k < 3; ++k) {
                const int j = k + 3;
                switch (m[j]) {
                case FLOATING_MODE:
                case SPRING_MODE:
                case FORCE_TRACKING_MODE: delta[k] = o[j]; break;
                case MOTION_MODE: delta[k] = Ek[k]; break;
                case FLOATING_MOTION_MODE:
                case SPRING_MOTION_MODE:
                case FORCE_TRACKING_MOTION_MODE: delta[k] = o[j] + Ek[k]; break;
                default: delta[k] = 0.0f; break;
                }
            }
            const Matrix dR = euler_to_matrix(delta[0], delta[1], delta[2]);
            R_new = state->frame == WORK_MODE ? matrix_m(dR, Rc) : matrix_m(Rc, dR);
        }
        const Quat q = quaternion_lowpass_filter(matrix_to_quat(Rc), matrix_to_quat(R_new), 0.4f, 0.4f);
        out.quaternion = q;
        out.euler = quat_to_euler(q.w, q.x, q.y, q.z);
    }
    // What was sent out, smoothed and filtered, becomes the start of the next period; the arm's
    // own pose enters only when seeding.
    state->target = pose_quat_to_transformation_matrix(out);
    return out;
}

}  // extern "C"
