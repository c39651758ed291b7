/*
 * Detects collisions from motor current: the torque derived from each joint's measured current is
 * compared with the torque predicted from link dynamics, rotor inertia and friction. The cyclic
 * entry point at the end converts the feedback, derives an extra allowance from the reference
 * acceleration and picks the arm variant, whose wrapper runs the shared check. That check keeps
 * sample histories in the state it is given and passes unconditionally while they fill. A
 * collision is reported once all stored flags are zero; the state is then cleared and warm-up
 * starts again. The state lives in file-scope variables, so calls must not overlap.
 */
#include "qvix_dynamics_old.h"

#include <math.h>
#include <string.h>

#include "dyn_data.h"
#include "dyn_internal.h"
#include "dyn_model.h"
#include "libalgo_interface.h"
#include "utils_filter.h"

namespace {

constexpr int kJ = DYN_COLLISION_JOINTS;
// filter_history reads h[0] to h[9], so a history needs at least ten samples. The newest one sits
// at index kH - 1.
constexpr int kH = DYN_COLLISION_HISTORY;
// Calls with a counter of 0 to 99 only fill the histories, 100 makes the first real check, and
// from then on the counter stays at kRunning.
constexpr int kWarmUp = 99;
constexpr int kRunning = 101;
constexpr float kSmallCurrent = 100.0f; // mA

const float kRotorInertia[kJ] = {0.001161919f, 0.001132358f, 3.83681e-4f, 1.58361e-4f,
                                 1.58361e-4f,  1.58361e-4f,  1.58361e-4f};
const float kFrictionRange[kJ] = {20, 20, 15, 15, 10, 10, 10};
const float kFvSix[6] = {3.68214f, 4.83444f, 3.69287f, 2.88962f, 2.42942f, 2.0931f};
const float kFcSix[6] = {1.67079f, 11.155f, 8.18641f, 1.82793f, 1.6443f, 1.00369f};
const float kFvSeven[kJ] = {4.15244f, 3.49429f, 4.4434f, 6.35863f, 2.24985f, 2.07332f, 2.15575f};
const float kFcSeven[kJ] = {5.18415f, 12.8018f, 2.81439f, 7.93838f, 0.981208f, 1.43344f, 1.12271f};
const float kAllowanceGain[kJ] = {2, 2, 1.2f, 1.2f, 1, 1, 1};

enum Arm { ARM_65, ARM_63, ARM_75 };

// D scales the motor torque on the measured side, S scales that same torque to replace the model
// at small currents, and G scales the model's link torque. Six-joint arms pad the last slot with
// zeros, which the loops up to joints do not reach.
struct Variant {
    int joints;
    int ratio[kJ];
    float k[kJ]; // Nm per mA
    float D[kJ];
    float S[kJ];
    float G[kJ];
};

const Variant kVariant65 = {6,
                            {100, 100, 100, 80, 80, 80, 0},
                            {6.2e-05f, 6.2e-05f, 6.67e-05f, 6.67e-05f, 6.67e-05f, 6.67e-05f, 0},
                            {1, 2, 1, 1, 1, 1, 0},
                            {1, 2, 2, 1, 2, 1, 0},
                            {1, 2, 2, 1, 2, 1, 0}};
const Variant kVariant63 = {6,
                            {100, 100, 80, 80, 80, 80, 0},
                            {6.2e-05f, 6.2e-05f, 6.67e-05f, 6.67e-05f, 6.67e-05f, 6.67e-05f, 0},
                            {1, 2, 1, 1, 1, 1, 0},
                            {1, 2, 2, 1, 2, 1, 0},
                            {1, 2, 2, 1, 2, 1, 0}};
const Variant kVariant75 = {7,
                            {100, 100, 80, 80, 80, 80, 80},
                            {6.2e-05f, 6.2e-05f, 6.67e-05f, 6.67e-05f, 6.67e-05f, 6.67e-05f, 6.67e-05f},
                            {1, 2, 1, 1, 1, 1, 1},
                            {1, 2, 1, 1, 1, 1, 1},
                            {1, 2, 2, 1, 1, 1, 1}};

// A counter of zero in this state also makes current_collision_detection restart the reference
// filters and last_ref values below.
DynCollisionModelState theta_dd;
SlidingWindowFilter buf_dqd[kJ];
SlidingWindowFilter buf_ddqd[kJ];
float last_ref_q[kJ];
float last_ref_dq[kJ];

void shift_in(float* h, float x)
{
    memmove(h, h + 1, sizeof(float) * (kH - 1));
    h[kH - 1] = x;
}

float filter_history(int n, const float* h)
{
    return filter(n, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9]);
}

// Multiplier for the user thresholds: a threshold of 10 becomes 50 at level 1 and 6 at level 8.
// Level 0 makes the band so wide that ordinary deviations disappear in it. A level outside 0 to 8
// gives 0, which leaves only the allowance as the band.
float sensitivity(int level)
{
    static const float E[9] = {10000.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.2f, 1.0f, 0.8f, 0.6f};
    return (level >= 0 && level <= 8) ? E[level] : 0.0f;
}

// Viscous plus Coulomb friction. With the six-joint defaults, joint 1 at 0.5 rad/s gives 3.68214 *
// 0.5 + 1.67079 = 3.51.
void identified_friction(int joints, const float* fv_default, const float* fc_default, const float* velocity,
                         float* friction)
{
    Dynamics_Parameter rec[ALGO_MAX_JOINTS];
    const bool have = dyn_get_robot_identification_data(libalgo_get_robot_type(), nullptr, nullptr, rec) == 0;
    const int dof = libalgo_get_rbt_dof();
    for (int j = 0; j < joints; ++j) {
        // Coefficients outside the plausible range fall back to the defaults.
        const bool known = have && j < dof;
        const float fc0 = known ? rec[j].fc : fc_default[j];
        const float fv0 = known ? rec[j].fv : fv_default[j];
        // The bounds are exclusive, and a NaN fails the comparisons, so it falls back too. For
        // joint 1 an identified value of 25 exceeds 20 and is replaced.
        const float fc = (fc0 > -5.0f && fc0 < kFrictionRange[j]) ? fc0 : fc_default[j];
        const float fv = (fv0 > -5.0f && fv0 < kFrictionRange[j]) ? fv0 : fv_default[j];
        friction[j] = fv * velocity[j] + static_cast<float>(sign_private(velocity[j])) * fc;
    }
}

void copy_thresholds(int joints, float threshold[][3])
{
    // The library gets a full seven-row buffer because the caller's array may have only as many
    // rows as joints.
    float all[7][3];
    libalgo_get_user_collision_threshold(all);
    for (int j = 0; j < joints; ++j)
        for (int k = 0; k < 3; ++k)
            threshold[j][k] = all[j][k];
}

void run_check(Arm arm, const float speed[], const float position[], DynCollisionModelState* st,
               const float current[], const float allowance[], float dt)
{
    if (speed == nullptr || position == nullptr || st == nullptr || current == nullptr || allowance == nullptr)
        return;
    const Variant& V = arm == ARM_65 ? kVariant65 : (arm == ARM_63 ? kVariant63 : kVariant75);
    const int J = V.joints;
    const bool six = J == 6;
    const int n = st->n;
    const bool step_ok = dt > 0.0f && isfinite(dt);
    float acc_f[kJ] = {0}, cur_f[kJ] = {0};
    for (int j = 0; j < J; ++j) {
        // From rpm to rad/s, one rpm being 6 degrees per second: 10 rpm gives about 1.047.
        const float v = speed[j] * 0.0174532925199433f * 6.0f;
        // After a reset, the call with n = 0 differentiates against an empty history and stores v
        // / dt as acceleration. The next call overwrites the newest slots here, which removes that
        // spike and makes its own acceleration zero.
        if (n == 1) {
            st->ddq[j][kH - 1] = 0.0f;
            st->dq[j][kH - 1] = v;
            st->current[j][kH - 1] = current[j];
        }
        // Must be read before shift_in replaces the newest slot, or the difference would be zero.
        const float prev_v = st->dq[j][kH - 1];
        shift_in(st->dq[j], v);
        st->dq_filtered[j] = filter_history(n, st->dq[j]);
        shift_in(st->ddq[j], step_ok ? (v - prev_v) / dt : 0.0f);
        acc_f[j] = filter_history(n, st->ddq[j]);
        shift_in(st->current[j], current[j]);
        cur_f[j] = filter_history(n, st->current[j]);
        // Opens a slot holding a copy of the newest value; a running check overwrites it once
        // friction has been computed.
        if (six)
            shift_in(st->friction[j], st->friction[j][kH - 1]);
        // Runs once per joint, so a call moves the flags J places and fills up with copies of the
        // previous flag. How many failed checks in a row bring flag_sum to zero depends on this.
        memmove(st->flags, st->flags + 1, sizeof(int32_t) * (kH - 1));
    }
    auto store_flag = [st](int32_t flag) {
        st->flags[kH - 1] = flag;
        int32_t sum = 0;
        for (int i = 0; i < kH; ++i)
            sum += st->flags[i];
        st->flag_sum = sum;
    };
    // A flag of 1 means passed. Storing it here keeps flag_sum above zero, so part-filled
    // histories cannot report a collision.
    if (n <= kWarmUp) {
        st->n = n + 1;
        store_flag(1);
        return;
    }
    // Pinning the counter keeps filter in its trimmed-mean branch and stops the count from
    // growing.
    st->n = kRunning;

    float links[70];
    dyn_get_robot_link_dynamics_params(links);
    DynMotionState ms;
    // The link model receives only position and filtered velocity; all other fields stay zero.
    // Acceleration enters separately through joint_dynamic.
    memset(&ms, 0, sizeof(ms));
    for (int j = 0; j < J; ++j) {
        ms.fb_q[j] = position[j];
        ms.fb_dq[j] = st->dq_filtered[j];
    }
    if (arm == ARM_65)
        libalgo_dyn_calc_link_dynamics_vo65(&ms, links);
    else if (arm == ARM_63)
        libalgo_dyn_calc_link_dynamics_qv63II(&ms, links);
    else
        libalgo_dyn_calc_link_dynamics_di75(&ms, links);
    if (arm == ARM_63) {
        ms.tau_link[1] = -ms.tau_link[1];
        ms.tau_load[1] = -ms.tau_load[1];
    }

    float inertia[kJ] = {0}, F[kJ] = {0};
    joint_dynamic(acc_f, inertia);
    // Six-joint arms smooth the friction over its own history and use half of it; the seven-joint
    // arm uses the computed value directly.
    if (six) {
        float fr[kJ] = {0};
        f_dynamic_six(st->dq_filtered, fr);
        for (int j = 0; j < J; ++j) {
            st->friction[j][kH - 1] = fr[j];
            F[j] = 0.5f * filter_history(kRunning, st->friction[j]);
        }
    } else {
        f_dynamic_seven(st->dq_filtered, F);
    }
    for (int j = 0; j < J; ++j)
        st->friction_filtered[j] = F[j];

    float thr[kJ][3];
    if (six)
        parameter_collision_six(thr);
    else
        parameter_collision_seven(thr);
    const float E = sensitivity(libalgo_get_safety_level());
    int32_t flag = 1;
    for (int j = 0; j < J; ++j) {
        // Motor torque at the joint: 1000 mA * 100 * 6.2e-5 gives 6.2 Nm.
        const float T = cur_f[j] * static_cast<float>(V.ratio[j]) * V.k[j];
        const float m = V.D[j] * T;
        // Below 100 mA the model is bypassed and both sides come from T. Where S equals D they are
        // identical and any positive band passes; elsewhere they differ by T, which is then under
        // 0.67 Nm.
        const float e = fabsf(cur_f[j]) < kSmallCurrent
                            ? V.S[j] * T
                            : V.G[j] * ms.tau_link[j] + ms.tau_load[j] + inertia[j] * V.ratio[j] + F[j];
        // Joints 2 and 3 share the speed of joint 2.
        const float v = fabsf(st->dq_filtered[(j == 1 || j == 2) ? 1 : j]);
        const float low = (j == 1 || j == 2) ? 0.02f : 0.01f;
        const float band_thr = v < low ? thr[j][0] : (v < 0.15f ? thr[j][1] : thr[j][2]);
        // With factor 1, a threshold of 10 and an allowance of 2, the band is 12, so a prediction
        // of 30 accepts measured values between 18 and 42.
        const float b = E * band_thr + allowance[j];
        // The negated form makes a NaN on either side count as a failed check. One failing joint
        // fails the whole arm.
        if (!(e - b < m && m < e + b)) {
            flag = 0;
            break;
        }
    }
    store_flag(flag);
}

} // namespace

extern "C" {

// Averages the newest n samples, s10 being the newest, while fewer than ten are available. From
// ten on it drops the highest and lowest and averages the other eight, so a single spike of 80
// among nine zeros yields 0. A count below 1 yields 0.
float filter(int n, float s1, float s2, float s3, float s4, float s5, float s6, float s7, float s8, float s9,
             float s10)
{
    static const float w[10] = {0.0f, 1.0f, 0.5f, 0.333f, 0.25f, 0.2f, 0.167f, 0.143f, 0.125f, 0.11f};
    const float s[10] = {s1, s2, s3, s4, s5, s6, s7, s8, s9, s10};
    if (n >= 1 && n <= 9) {
        float sum = 0.0f;
        for (int i = 10 - n; i < 10; ++i)
            sum += s[i];
        return sum * w[n];
    }
    if (n >= 10) {
        float sum = 0.0f, hi = s[0], lo = s[0];
        for (float x : s) {
            sum += x;
            hi = fmaxf(hi, x);
            lo = fminf(lo, x);
        }
        return (sum - hi - lo) * 0.125f;
    }
    return 0.0f;
}

// The dead zone of 0.001 removes the Coulomb term near standstill, where noise would otherwise
// flip its sign.
int sign_private(float x)
{
    if (x > 0.001f)
        return 1;
    if (x < -0.001f)
        return -1;
    return 0;
}

// The joint count follows the connected robot, not the variant being checked, so both arrays need
// seven entries when it reports seven or more. run_check applies the gear ratio afterwards.
void joint_dynamic(const float acceleration[], float torque[])
{
    if (acceleration == nullptr || torque == nullptr)
        return;
    const int n = libalgo_get_rbt_dof() >= kJ ? kJ : 6;
    for (int j = 0; j < n; ++j)
        torque[j] = kRotorInertia[j] * acceleration[j];
}

void f_dynamic_six(const float velocity[], float friction[])
{
    if (velocity != nullptr && friction != nullptr)
        identified_friction(6, kFvSix, kFcSix, velocity, friction);
}

void f_dynamic_seven(const float velocity[], float friction[])
{
    if (velocity != nullptr && friction != nullptr)
        identified_friction(7, kFvSeven, kFcSeven, velocity, friction);
}

void parameter_collision_six(float threshold[][3])
{
    if (threshold != nullptr)
        copy_thresholds(6, threshold);
}

void parameter_collision_seven(float threshold[][3])
{
    if (threshold != nullptr)
        copy_thresholds(7, threshold);
}

void dynamic_complete_65(const float speed[], const float position[], DynCollisionModelState* state,
                         const float current[], const float allowance[], float dt)
{
    run_check(ARM_65, speed, position, state, current, allowance, dt);
}

void dynamic_complete_63(const float speed[], const float position[], DynCollisionModelState* state,
                         const float current[], const float allowance[], float dt)
{
    run_check(ARM_63, speed, position, state, current, allowance, dt);
}

void dynamic_complete_75(const float speed[], const float position[], DynCollisionModelState* state,
                         const float current[], const float allowance[], float dt)
{
    run_check(ARM_75, speed, position, state, current, allowance, dt);
}

} // extern "C"

namespace dyn {

// Returns -1 for a collision and 0 otherwise, including when the feedback was refused. Call it
// once per cycle with the elapsed time dt, since velocities and accelerations are differences
// divided by it.
int current_collision_detection(float dt)
{
    RobotState fb;
    libalgo_get_robot_feedback_data(&fb);
    const int type = libalgo_get_robot_type();
    int n = libalgo_get_rbt_dof();
    // Keeps the loops inside the kJ-sized arrays; unused joints stay zero.
    n = n < 0 ? 0 : (n > kJ ? kJ : n);
    // A refused feedback sample is no check and leaves the histories alone.
    if (!feedback_finite(fb, n))
        return 0;
    const bool step_ok = dt > 0.0f && isfinite(dt);
    float speed[kJ] = {0}, position[kJ] = {0}, current[kJ] = {0}, allowance[kJ] = {0};
    for (int j = 0; j < n; ++j) {
        speed[j] = fb.fb_velocity[j] * 57.2957795130823f / 6.0f;
        position[j] = fb.fb_position[j];
        current[j] = fb.fb_current[j] * 1000.0f;
        const float ref = fb.ref_position[j];
        // Starting from the current reference makes the first difference zero instead of a jump
        // from a stale position.
        if (theta_dd.n == 0) {
            last_ref_q[j] = ref;
            last_ref_dq[j] = 0.0f;
            utils_sliding_window_filter_clear(&buf_dqd[j]);
            utils_sliding_window_filter_clear(&buf_ddqd[j]);
        }
        const float ref_dq = utils_sliding_window_filter(10, &buf_dqd[j], step_ok ? (ref - last_ref_q[j]) / dt : 0.0f);
        const float a = fabsf(
            utils_sliding_window_filter(10, &buf_ddqd[j], step_ok ? (ref_dq - last_ref_dq[j]) / dt : 0.0f));
        // Fast reference motion widens the band: for joint 1 an acceleration of 6 allows 12, while
        // 5 or less allows the fixed 2.
        allowance[j] = a > 5.0f ? kAllowanceGain[j] * a : kAllowanceGain[j];
        last_ref_q[j] = ref;
        last_ref_dq[j] = ref_dq;
    }
    if (type == DI75)
        dynamic_complete_75(speed, position, &theta_dd, current, allowance, dt);
    else if (type == ZUZ63OD)
        dynamic_complete_63(speed, position, &theta_dd, current, allowance, dt);
    else
        dynamic_complete_65(speed, position, &theta_dd, current, allowance, dt);
    // Clearing the state sets the counter to zero, so a collision is reported once and the next
    // 100 accepted calls are warm-up without detection.
    if (theta_dd.flag_sum == 0) {
        memset(&theta_dd, 0, sizeof(theta_dd));
        return -1;
    }
    return 0;
}

} // namespace dyn
