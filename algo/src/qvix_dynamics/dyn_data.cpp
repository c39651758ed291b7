/*
 * Turns raw joint feedback and stored identification values into the signed, smoothed quantities
 * the dynamics work with, and turns torques back into currents. The identification query picks the
 * direction and torque constant per joint and leaves them in file-wide tables. The motion state
 * and the torque conversion read those tables, so their results depend on the query that ran last.
 * The motion state also keeps sliding windows and last values between calls and therefore belongs
 * once in a cycle: a second call would push another sample and restart the differences from the
 * same feedback.
 */
#include "dyn_data.h"

#include <math.h>
#include <string.h>

#include "dyn_internal.h"
#include "libalgo_interface.h"
#include "utils_filter.h"

namespace {

constexpr int kJoints = ALGO_MAX_JOINTS;
constexpr int kMean = 10;

// Tables of the most recent identification query; zero before the first.
float trq_direction[kJoints];
float vel_direction[kJoints];
float trq_constant[kJoints];

SlidingWindowFilter buf_q[kJoints];
SlidingWindowFilter buf_dq[kJoints];
SlidingWindowFilter buf_tau_fb[kJoints];
SlidingWindowFilter buf_temp[kJoints];
SlidingWindowFilter buf_ref_dq[kJoints];
SlidingWindowFilter buf_ddq[kJoints];
// Reference position, reference velocity and feedback velocity of the previous call, in that
// order; the motion state subtracts them to form its differences.
float last_qd[kJoints];
float last_dqd[kJoints];
float last_dq[kJoints];
int is_first_run = 1;

// direction holds 1 or -1 per joint and constant an unsigned magnitude; their product is the
// fallback torque constant. The zero eighth entry goes with dof_joints(), which stops at seven.
struct TypeData {
    float direction[kJoints];
    float constant[kJoints];
};

const TypeData kQv = {{1, 1, 1, 1, 1, 1, 1, 0}, {7, 7, 3, 3, 3, 3, 3, 0}};
const TypeData kQvl = {{1, -1, 1, 1, 1, 1, 1, 0}, {7, 7, 3, 3, 3, 3, 3, 0}};
const TypeData kTav = {{1, -1, 1, -1, 1, 1, 1, 0}, {7, 7, 3, 3, 3, 3, 3, 0}};
const TypeData kRiv = {{1, -1, 1, -1, 1, 1, 1, 0},
                       {3.7712f, 3.7712f, 3.7712f, 4.0659f, 4.0659f, 4.0659f, 4.0659f, 0}};
const TypeData kRav = {{-1, 1, -1, 1, -1, 1, -1, 0}, {4.3f, 4.3f, 4.3f, 4.3f, 7.5f, 7.5f, 7.5f, 0}};

const TypeData* type_data(int type)
{
    switch (type) {
    case VO65:
    case DI75:
        return &kQv;
    case ZUZ63OD:
    case DAZ63IVI:
    case DOD63UV:
        return &kQvl;
    case ZOD65:
    case ZAD63:
        return &kTav;
    case RIV62:
        return &kRiv;
    case RAV72:
        return &kRav;
    default:
        return nullptr;
    }
}

int dof_joints()
{
    const int n = libalgo_get_rbt_dof();
    // The eighth entry carries no identification data.
    return n < 0 ? 0 : (n > kJoints - 1 ? kJoints - 1 : n);
}

const Dynamics_Parameter kDefaultFriction = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

} // namespace

namespace dyn {

bool feedback_finite(const RobotState& fb, int n)
{
    for (int i = 0; i < n && i < kJoints; ++i)
        if (!isfinite(fb.ref_position[i]) || !isfinite(fb.fb_position[i]) || !isfinite(fb.fb_velocity[i]) ||
            !isfinite(fb.fb_current[i]) || !isfinite(fb.fb_temperature[i]))
            return false;
    return true;
}

} // namespace dyn

extern "C" {

int dyn_get_robot_identification_data(int type, float load_factor[], float torque_constant[],
                                      Dynamics_Parameter friction[])
{
    // An unknown type leaves before a table is written, so the tables of the previous query stay
    // in force.
    const TypeData* t = type_data(type);
    if (t == nullptr)
        return -1;
    DynParam p;
    libalgo_get_dynamics_params(&p);
    const int model_type = libalgo_get_dynamics_model_type();
    memcpy(trq_direction, t->direction, sizeof(trq_direction));
    memcpy(vel_direction, t->direction, sizeof(vel_direction));
    const int n = dof_joints();
    for (int i = 0; i < n; ++i) {
        const float ki = fabsf(p.k_i[i]);
        float lf, tc;
        // The stored constant counts only with a magnitude from 1 to 10, and then keeps its sign;
        // NaN fails both comparisons. Otherwise the type table steps in and the load factor drops
        // to zero: with kQvl and a stored 0 for the second joint, the constant is 7 * -1 = -7.
        if (ki >= 1.0f && ki <= 10.0f) {
            lf = p.k_l[i];
            tc = p.k_i[i];
        } else {
            lf = 0.0f;
            tc = t->constant[i] * t->direction[i];
        }
        // Stored even when the caller passes null arrays, which is how dyn_Nm_to_A refreshes the
        // table.
        trq_constant[i] = tc;
        if (load_factor != nullptr)
            load_factor[i] = lf;
        if (torque_constant != nullptr)
            torque_constant[i] = tc;
        if (friction != nullptr) {
            const float* r = p.joint_param[i];
            // A record whose first two coefficients are both near zero counts as not identified.
            // Under model type 1 a non-zero third coefficient rejects the record as well.
            const bool empty = fabsf(r[0]) < 0.0001f && fabsf(r[1]) < 0.0001f;
            const bool basic_with_scale = model_type == 1 && fabsf(r[2]) > 0.0001f;
            if (empty || basic_with_scale)
                friction[i] = kDefaultFriction;
            else
                friction[i] = Dynamics_Parameter{r[0], r[1], r[2], r[3], r[4]};
        }
    }
    return 0;
}

int dyn_get_robot_link_dynamics_params(float out[])
{
    if (out == nullptr)
        return 0;
    DynParam p;
    libalgo_get_dynamics_params(&p);
    // Seven links of ten values each; out needs room for all 70, whatever the joint count.
    memcpy(out, p.link_dyn_param, sizeof(float) * 70);
    return 0;
}

int dyn_get_robot_friction_temperature_params(int ignored, Dynamics_Parameter out[])
{
    (void)ignored;
    if (out != nullptr)
        for (int i = 0; i < kJoints; ++i)
            out[i] = Dynamics_Parameter{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    return 0;
}

void dyn_get_torque_direction(float out[ALGO_MAX_JOINTS])
{
    if (out != nullptr)
        memcpy(out, trq_direction, sizeof(trq_direction));
}

int dyn_get_motion_state(DynMotionState* state, float dt)
{
    if (state == nullptr)
        return -1;
    const int n = dof_joints();
    RobotState fb;
    libalgo_get_robot_feedback_data(&fb);
    // Refused before a filter or last value changes, so a bad sample leaves the history as it was
    // and a pending first run stays pending.
    if (!dyn::feedback_finite(fb, n))
        return -1;
    const bool first = is_first_run != 0;
    // A step without a usable duration yields no differences.
    const bool step_ok = dt > 0.0f && isfinite(dt);
    if (first) {
        for (int i = 0; i < n; ++i) {
            utils_sliding_window_filter_clear(&buf_q[i]);
            utils_sliding_window_filter_clear(&buf_dq[i]);
            utils_sliding_window_filter_clear(&buf_ddq[i]);
            utils_sliding_window_filter_clear(&buf_temp[i]);
            utils_sliding_window_filter_clear(&buf_ref_dq[i]);
        }
    }
    for (int i = 0; i < n; ++i) {
        state->ref_q[i] = fb.ref_position[i];
        state->fb_q[i] = fb.fb_position[i];
        // Velocity needs the direction sign, while current is scaled by a torque constant that
        // already carries its sign.
        state->fb_dq[i] = utils_sliding_window_filter(kMean, &buf_dq[i], fb.fb_velocity[i] * vel_direction[i]);
        state->fb_tau[i] = utils_sliding_window_filter(kMean, &buf_tau_fb[i], fb.fb_current[i] * trq_constant[i]);
        state->fb_temp[i] = utils_sliding_window_filter(kMean, &buf_temp[i], fb.fb_temperature[i]);
        float raw_ref_dq = 0.0f;
        if (first) {
            // The first call has no earlier sample, so it seeds the history and reports zero
            // differences instead of a jump from zero to the present position.
            last_qd[i] = state->ref_q[i];
            last_dq[i] = state->fb_dq[i];
            last_dqd[i] = 0.0f;
            state->fb_ddq[i] = 0.0f;
        } else if (step_ok) {
            // The acceleration is the difference of the already smoothed velocity and is not
            // smoothed again. The reference velocity is smoothed after the difference: with dt
            // 0.01, a move from 0.50 to 0.52 puts a raw 2.0 into the window.
            state->fb_ddq[i] = (state->fb_dq[i] - last_dq[i]) / dt;
            raw_ref_dq = (state->ref_q[i] - last_qd[i]) / dt;
        } else {
            state->fb_ddq[i] = 0.0f;
        }
        state->ref_dq[i] = utils_sliding_window_filter(kMean, &buf_ref_dq[i], raw_ref_dq);
        const float raw_ref_ddq = step_ok ? (state->ref_dq[i] - last_dqd[i]) / dt : 0.0f;
        state->ref_ddq[i] = utils_sliding_window_filter(kMean, &buf_ddq[i], raw_ref_ddq);
        // Updated even when dt was unusable, so the next valid step spans one interval and not
        // two.
        last_dqd[i] = state->ref_dq[i];
        last_qd[i] = state->ref_q[i];
        last_dq[i] = state->fb_dq[i];
    }
    is_first_run = 0;
    return 0;
}

int dyn_Nm_to_A(const float torque[], float current[])
{
    if (torque == nullptr || current == nullptr)
        return -1;
    const int n = dof_joints();
    const int r = dyn_get_robot_identification_data(libalgo_get_robot_type(), nullptr, nullptr, nullptr);
    for (int i = 0; i < n; ++i) {
        // Without identification data there is no constant to divide by.
        const float k = trq_constant[i];
        // A torque of 14 with a constant of -7 gives a current of -2. On failure the joints below
        // n still receive zeros, so a caller that must keep its old currents has to pass a scratch
        // array.
        const float c = (r == 0 && k != 0.0f) ? torque[i] / k : 0.0f;
        current[i] = isfinite(c) ? c : 0.0f;
    }
    return r == 0 ? n : -1;
}

} // extern "C"
