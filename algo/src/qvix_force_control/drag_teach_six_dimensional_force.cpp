// Force-sensor drag teaching: per-axis admittance on the compensated wrench,
// integrated into a target pose of the tool.
#include <math.h>
#include <string.h>

#include "force_sensor.h"
#include "force_sensor_drag.h"
#include "libalgo_interface.h"
#include "qvix_mathfuncs.h"
#include "qvix_static_matrix.h"
#include "qvix_virtualWall.h"
#include "utils_extra_filter.h"

namespace {

const uint8_t kWindow = 5;
const FT_SENSOR_DRAG_CONTROL_PARAM kDragDefaults = {2.0f, 2.0f, 12.0f, 0.0f, 0.1f, 0.07f, 0.6f, 0.0f};

FORCE_CONTROL_STATE fcObj;
IMPEDANCE_AXIS floating_impedanceObj[6];
IMPEDANCE_AXIS spring_impedanceObj[6];
FREEDRIVE_AXIS freedriveObj[6];
// Read again in each freedrive_control call, so a new set acts from the next period, and on the
// floating axes alone; the spring axes have fixed values.
FT_SENSOR_DRAG_CONTROL_PARAM drag_control_param = kDragDefaults;
// Is 1 in the first period after initialize_drag_teaching, then counts 2, 3, 4, 5 and rests at 6.
uint8_t first_flag = 1;

bool is_floating(int32_t m)
{
    return m == FLOATING_MODE || m == FLOATING_MOTION_MODE;
}

bool is_spring(int32_t m)
{
    return m == SPRING_MODE || m == SPRING_MOTION_MODE;
}

bool valid_frame(int32_t f)
{
    return f == WORK_MODE || f == TOOL_MODE;
}

void set_axis(IMPEDANCE_AXIS& a, float deadband, float counterforce, float rest, float M, float B, float K)
{
    a.deadband = deadband;
    a.motion_counterforce = counterforce;
    a.rest_velocity = rest;
    a.deadband_enable = 1;
    a.M = M;
    a.B = B;
    a.K = K;
    a.adaptive_enable = 0;
    a.velocity_smoothing_enable = 1;
}

void clear_motion(IMPEDANCE_AXIS& a)
{
    a.x = a.v = a.a = 0.0f;
    a.x_prev = a.v_prev = a.a_prev = 0.0f;
    a.adaptive_B = a.adaptive_B_prev = 0.0f;
}

}  // namespace

extern "C" {

// Makes the next freedrive_control call a first period, which takes the current pose as its
// target. drag_control_param is left alone, so parameters set before a session stay in force.
void initialize_drag_teaching(void)
{
    initialize_force_data();
    memset(fcObj.force, 0, sizeof(fcObj.force));
    memset(fcObj.desired_force, 0, sizeof(fcObj.desired_force));
    memset(fcObj.offset, 0, sizeof(fcObj.offset));
    memset(fcObj.velocity, 0, sizeof(fcObj.velocity));
    memset(fcObj.limit_velocity, 0, sizeof(fcObj.limit_velocity));
    memset(&fcObj.velocity_window, 0, sizeof(fcObj.velocity_window));
    fcObj.frame = 0;
    memset(fcObj.axis_mode, 0, sizeof(fcObj.axis_mode));
    fcObj.target = unit_matrix(4);
    fcObj.period = 0.0f;
    memset(floating_impedanceObj, 0, sizeof(floating_impedanceObj));
    memset(spring_impedanceObj, 0, sizeof(spring_impedanceObj));
    memset(freedriveObj, 0, sizeof(freedriveObj));
    initialize_drag_singular_wall();
    first_flag = 1;
}

Pose libalgo_force_sensor_drag_teaching(const float q[7], int32_t frame, const int32_t modes[6],
                                        uint8_t virtual_wall_enable)
{
    const float desired[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const float limit[6] = {0.1f, 0.1f, 0.1f, 10.0f, 10.0f, 10.0f};
    // Must come before freedrive_control: besides the wrench it stores the flange pose for q, from
    // which libalgo_get_matrix_work_to_tool builds the starting target. A null q gives a zero
    // wrench and leaves the stored pose as it was.
    FORCE_DATA_PURE wrench = force_data_takeoff_extra_force_choose_coordinate_system(q);
    if (virtual_wall_enable != 0)
        libalgo_set_virtual_wall_force_ft_sensor_drag(&wrench);
    return freedrive_control(frame, modes, desired, limit, &wrench);
}

// One control period: copy the inputs into fcObj, read the singularity wall, write the tuning, run
// one admittance controller per axis, then move the target by the resulting offsets. The smoothing
// windows and the integration advance with each call, so it belongs in the loop once per period.
Pose freedrive_control(int32_t frame, const int32_t modes[6], const float desired[6], const float limit[6],
                       const FORCE_DATA_PURE* wrench)
{
    fcObj.frame = frame;
    memcpy(fcObj.axis_mode, modes, sizeof(fcObj.axis_mode));
    memcpy(fcObj.desired_force, desired, sizeof(fcObj.desired_force));
    memcpy(fcObj.limit_velocity, limit, sizeof(fcObj.limit_velocity));
    if (frame == WORK_MODE)
        memcpy(fcObj.force, wrench->f_work, sizeof(fcObj.force));
    else if (frame == TOOL_MODE)
        memcpy(fcObj.force, wrench->f_tool, sizeof(fcObj.force));
    fcObj.period = libalgo_get_control_loop_period();

    int32_t sf = 0, ef = 0, wf = 0, jf = 0;
    float ss = 1.0f, ews = 1.0f, js = 1.0f;
    calculate_drag_singular_wall(&sf, &ef, &wf, &jf, &ss, &ews, &js);
    for (int i = 0; i < 6; ++i) {
        FREEDRIVE_AXIS& l = freedriveObj[i];
        l.force_limit = i < 3 ? 30.0f : 1.5f;
        l.force_limit_enable = 1;
        l.shoulder_scale = ss;
        l.elbow_wrist_scale = ews;
        l.joint_limit_scale = js;
        l.shoulder_flag = sf;
        l.elbow_flag = ef;
        l.wrist_flag = wf;
        l.joint_limit_flag = jf;
    }

    const FT_SENSOR_DRAG_CONTROL_PARAM& p = drag_control_param;
    for (int i = 0; i < 3; ++i) {
        set_axis(floating_impedanceObj[i], 2.0f, 6.0f, 0.003f, p.force_M, p.force_B, p.force_K);
        set_axis(floating_impedanceObj[i + 3], 0.1f, 0.15f, 0.01f, p.torque_M, p.torque_B, p.torque_K);
        set_axis(spring_impedanceObj[i], 2.0f, 6.0f, 0.003f, 2.0f, 100.0f, 300.0f);
        set_axis(spring_impedanceObj[i + 3], 0.1f, 0.15f, 0.01f, 0.1f, 1.0f, 1.5f);
    }

    // The first period moves nothing: with zero offsets the transform gives back the current pose,
    // so starting to drag causes no jump. The controllers begin in the second period.
    if (first_flag == 1) {
        for (int i = 0; i < 6; ++i) {
            clear_motion(floating_impedanceObj[i]);
            clear_motion(spring_impedanceObj[i]);
            fcObj.offset[i] = 0.0f;
            fcObj.velocity[i] = 0.0f;
        }
        fcObj.target = libalgo_get_matrix_work_to_tool();
        memset(&fcObj.velocity_window, 0, sizeof(fcObj.velocity_window));
    } else {
        for (int i = 0; i < 6; ++i) {
            // Without a defined frame the wrench has no axes: hold still.
            if (valid_frame(frame) && is_floating(modes[i]))
                freedrive_impedance_controller(&floating_impedanceObj[i], &freedriveObj[i], &fcObj, i);
            else if (valid_frame(frame) && is_spring(modes[i]))
                freedrive_impedance_controller(&spring_impedanceObj[i], &freedriveObj[i], &fcObj, i);
            else {
                // A zero offset keeps the target where it is along this axis; without the write
                // the last step would be repeated each period.
                fcObj.offset[i] = 0.0f;
                fcObj.velocity[i] = 0.0f;
            }
        }
    }
    first_flag = (first_flag + 1 < 7) ? static_cast<uint8_t>(first_flag + 1) : 6;
    return force_control_transform(&fcObj);
}

// Solves M a + B v + K x = Fe step by step: speed from the previous acceleration, displacement
// from the previous speed, then a new acceleration for the next period. Example for a
// translational spring axis at rest with M 2, B 100, K 300 and F 10: the deadband takes 2, Fe is
// 8, a is 4, and with T 0.002 the next raw speed is 0.008.
void freedrive_impedance_controller(IMPEDANCE_AXIS* axis, const FREEDRIVE_AXIS* limits, FORCE_CONTROL_STATE* state,
                                    int i)
{
    const float T = state->period;
    const int32_t mode = state->axis_mode[i];
    const float F = state->force[i];
    float c = 0.0f;
    // A moving floating axis gets a constant force against its motion: at 6, a push of 5 leaves -1
    // and brakes it. At rest, and on spring axes, the force shrinks by at most the deadband and
    // cannot change sign: with a deadband of 2, 5 becomes 3 and 1.5 becomes 0.
    if (axis->deadband_enable == 1) {
        if (is_floating(mode) && fabsf(axis->v_prev) >= axis->rest_velocity)
            c = -axis->motion_counterforce * static_cast<float>(getSign(axis->v_prev));
        else
            c = -static_cast<float>(getSign(F)) * fminf(axis->deadband, fabsf(F));
    }
    float Fe = F + c;
    if (limits->force_limit_enable == 1 && fabsf(Fe) > limits->force_limit)
        Fe = static_cast<float>(getSign(Fe)) * limits->force_limit;

    float v = axis->v_prev + axis->a_prev * T;
    if (axis->velocity_smoothing_enable == 1)
        v = get_sliding_window_avg_double(static_cast<uint8_t>(i), kWindow, &state->velocity_window, v);
    if (limits->elbow_flag || limits->wrist_flag)
        v *= limits->elbow_wrist_scale;
    // Motion along the third work axis keeps its speed near the shoulder singularity; in the tool
    // frame that axis gets no such exception.
    if (limits->shoulder_flag && !(i == 2 && state->frame == WORK_MODE))
        v *= limits->shoulder_scale;
    if (limits->joint_limit_flag)
        v *= limits->joint_limit_scale;
    if (fabsf(v) < 0.001f)
        v = 0.0f;

    // For a floating axis x is the step of one period; for a spring axis it is the whole stretch
    // since the last clear_motion, so K x pulls back to where the session began.
    float x = axis->v_prev * T;
    if (is_spring(mode))
        x += axis->x_prev;
    float a = (Fe - axis->K * x - axis->B * v) / axis->M;
    if (fabsf(a) < 1e-6f)
        a = 0.0f;

    axis->x = axis->x_prev = x;
    axis->v = axis->v_prev = v;
    axis->a = axis->a_prev = a;
    axis->adaptive_B_prev = axis->adaptive_B;
    // The transform adds the offsets to the target each period, so a spring axis hands over only
    // its step T v; its accumulated x would be added again and again.
    state->offset[i] = is_spring(mode) ? T * v : x;
    state->velocity[i] = v;
}

// Tool offsets run along the target's own axes, so they are rotated by it and dR multiplies from
// the right; work offsets add directly and dR multiplies from the left. With a target turned 90
// degrees about z, a tool offset of 0.001 in x moves the pose by 0.001 in work y.
Pose force_control_transform(FORCE_CONTROL_STATE* state)
{
    const Matrix R = matrix_T2R(state->target);
    const Quat q_old = matrix_to_quat(R);
    const float* o = state->offset;
    const bool tool = state->frame == TOOL_MODE;
    Pos p;
    if (tool) {
        const Matrix& T = state->target;
        p.x = T.data[0][0] * o[0] + T.data[0][1] * o[1] + T.data[0][2] * o[2] + T.data[0][3];
        p.y = T.data[1][0] * o[0] + T.data[1][1] * o[1] + T.data[1][2] * o[2] + T.data[1][3];
        p.z = T.data[2][0] * o[0] + T.data[2][1] * o[1] + T.data[2][2] * o[2] + T.data[2][3];
    } else {
        p.x = state->target.data[0][3] + o[0];
        p.y = state->target.data[1][3] + o[1];
        p.z = state->target.data[2][3] + o[2];
    }
    const Matrix dR = euler_to_matrix(o[3], o[4], o[5]);
    const Matrix R_new = tool ? matrix_m(R, dR) : matrix_m(dR, R);
    const Quat q = quaternion_lowpass_filter(q_old, matrix_to_quat(R_new), 0.4f, 0.4f);

    Pose out;
    out.position = p;
    out.quaternion = q;
    out.euler = quat_to_euler(q.w, q.x, q.y, q.z);
    // The filtered pose, not the raw R_new, is the base for the next period. The arm's own pose is
    // read only in the first period.
    state->target = pose_quat_to_transformation_matrix(out);
    return out;
}

// All or nothing: one refused value returns -1 and the working set stays whole. The spare fields
// must be finite too.
int libalgo_set_ft_sensor_drag_control_param(FT_SENSOR_DRAG_CONTROL_PARAM p)
{
    const float all[8] = {p.force_spare, p.force_M, p.force_B, p.force_K,
                          p.torque_spare, p.torque_M, p.torque_B, p.torque_K};
    for (float v : all)
        if (!isfinite(v))
            return -1;
    // The mass divides the admittance law; negative damping or stiffness
    // would make the hand-guided arm run away.
    if (p.force_M <= 0.0f || p.torque_M <= 0.0f || p.force_B < 0.0f || p.torque_B < 0.0f || p.force_K < 0.0f ||
        p.torque_K < 0.0f)
        return -1;
    drag_control_param = p;
    return 0;
}

FT_SENSOR_DRAG_CONTROL_PARAM libalgo_get_ft_sensor_drag_control_param(void)
{
    return drag_control_param;
}

// Hands out the address of the live set, so later changes by the setter show through the pointer.
FT_SENSOR_DRAG_CONTROL_PARAM* libalgo_init_ft_sensor_drag_control_param(void)
{
    drag_control_param = kDragDefaults;
    return &drag_control_param;
}

FT_SENSOR_DRAG_CONTROL_PARAM* libalgo_init_ft_sensor_drag_virtual_wall_mode_control_param(void)
{
    drag_control_param = kDragDefaults;
    return &drag_control_param;
}

}  // extern "C"
