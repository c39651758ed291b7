// Singularity wall: scales the drag controllers' speeds down while the arm
// approaches the shoulder, elbow or wrist singularity or a joint limit.
#include <math.h>
#include <string.h>

#include "force_sensor_drag.h"
#include "libalgo_interface.h"
#include "qvix_kinematics.h"
#include "utils_filter.h"

namespace {

const int16_t kTrendWindow = 80;
const double kPi = 3.141592653589793;
// The elbow numbers fit together: 24 degrees slow start plus 6 degrees span is the 30 degree band,
// so the scale runs from 1 at the edge to 0 at 24 degrees and stays 0 inside.
const float kElbowBand = 0.5235988f;
const float kElbowSlowStart = 0.41887903f;
const float kElbowSlowSpan = 0.10471976f;
const float kLimitZone = 0.0872664600610733f;  // 5 degrees
const float kLimitStop = 0.01745329238474369f; // 1 degree
const float kLimitSpan = 0.06981316953897476f; // 4 degrees

// Turns off the three singularity checks only; the joint limit slowdown stays active.
int32_t enable_drag_wall = 1;
uint8_t first_flag = 1;
SlidingWindowFilter buf_vr;
SlidingWindowFilter buf_dq[8];
float last_r;

struct WallThresholds {
    float shoulder_mm;
    float wrist_rad;
};

WallThresholds thresholds(int robot)
{
    switch (robot) {
    case VO65:
    case DI75:
    case RAV72: return {100.0f, 0.5235988f};
    case ZOD65:
    case RIV62:
    case ZAD63: return {100.0f, 0.2617994f};
    default: return {150.0f, 0.5235988f};
    }
}

float lower_bound80(float v) // 0.8 * v in double, rounded to float
{
    return static_cast<float>(0.8 * static_cast<double>(v));
}

}  // namespace

extern "C" {

// Call before a new session: old trends would otherwise decide the first flags, and first_flag
// makes the next call take its own distance as the reference.
void initialize_drag_singular_wall(void)
{
    utils_sliding_window_filter_init(&buf_vr);
    for (int i = 0; i < 8; ++i)
        utils_sliding_window_filter_init(&buf_dq[i]);
    first_flag = 1;
}

void libalgo_enable_drag_singular_wall(int32_t on)
{
    enable_drag_wall = on;
}

// Advances the trend windows, so it belongs in the loop once per period. A singularity flag says
// the arm is inside a band and, by the averaged trend, not moving away; the scale then falls from
// 1 to 0 with depth, while moving out of the band runs at full speed.
void calculate_drag_singular_wall(int32_t* shoulder_flag, int32_t* elbow_flag, int32_t* wrist_flag,
                                  int32_t* joint_limit_flag, float* shoulder_scale, float* elbow_wrist_scale,
                                  float* joint_limit_scale)
{
    RobotState fb;
    memset(&fb, 0, sizeof(fb));
    libalgo_get_robot_feedback_data(&fb);
    const int robot = libalgo_get_robot_type();
    int dof = libalgo_get_rbt_dof();
    if (dof > 7)
        dof = 7;
    const float T = libalgo_get_control_loop_period();
    float dir[8] = {0.0f};
    libalgo_get_joint_direction(dir);

    float q[8] = {0.0f}, dq_f[8] = {0.0f};
    for (int i = 0; i < 7; ++i)
        q[i] = fb.fb_position[i];
    for (int i = 0; i < dof; ++i) {
        // Only the sign of the average is used below, so the factor 2 does not shift a threshold.
        const float in = static_cast<float>(2.0 * static_cast<double>(dir[i]) * static_cast<double>(fb.fb_velocity[i]));
        dq_f[i] = utils_sliding_window_filter(kTrendWindow, &buf_dq[i], in);
    }

    *shoulder_flag = 0;
    *elbow_flag = 0;
    *wrist_flag = 0;
    *shoulder_scale = 1.0f;
    *elbow_wrist_scale = 1.0f;

    if (enable_drag_wall != 0) {
        const WallThresholds th = thresholds(robot);
        float dist = 0.0f;
        kin_robot_singularity_analyse(q, "modeling", &dist);
        const float r = dist * 1000.0f;
        // Without this seed a last_r of zero would make the first rate r / T, a false fast
        // retreat.
        if (first_flag) {
            last_r = r;
            first_flag = 0;
        }
        // A zero period gives no rate: the trend then counts as standing.
        const float rate = T > 0.0f ? (r - last_r) / T : 0.0f;
        const float vr = utils_sliding_window_filter(kTrendWindow, &buf_vr, rate);
        last_r = r;
        *shoulder_flag = (vr <= 0.0f && r < th.shoulder_mm) ? 1 : 0;

        DH dh;
        libalgo_get_dh_value(&dh);
        float e, w, de, dw;
        if (dof == 7) {
            // e and w are joint angles measured from the model offset; the bands below are centred
            // on their zero.
            e = q[3] - dh.offset[3];
            if (robot == RAV72)
                e += 0.21429152555986383f;
            w = q[5] - dh.offset[5];
            de = dq_f[3];
            dw = dq_f[5];
        } else {
            e = q[2] - dh.offset[2];
            if (robot == ZUZ63OD || robot == DOD63UV)
                e += 0.1690176847631309f;
            w = q[4] - dh.offset[4];
            de = dq_f[2];
            dw = dq_f[4];
        }

        // Flags only while the angle moves toward its singular value.
        if (e >= 0.0f && e < kElbowBand && de <= 0.0f)
            *elbow_flag = 1;
        else if (e > -kElbowBand && e <= 0.0f)
            *elbow_flag = de >= 0.0f ? 1 : 0;

        const double A = th.wrist_rad, wd = w;
        if ((wd >= 0.0 && wd < A && dw <= 0.0f) || (wd > -A && wd <= 0.0 && dw >= 0.0f) ||
            (wd >= kPi - A && wd < kPi && dw >= 0.0f) || (wd > -kPi && wd <= A - kPi && dw <= 0.0f)) {
            *wrist_flag = 1;
            // Folds angles near plus or minus pi onto those near 0, so one formula serves both:
            // 2.7 becomes about -0.44. With a wrist threshold of 0.5235988 the scale reaches 0 at
            // 0.4188790, so here it is about 0.22.
            float wf = w;
            if (wf > 1.0f)
                wf = static_cast<float>(wf - kPi);
            else if (wf < -1.0f)
                wf = static_cast<float>(wf + kPi);
            const float x = fabsf(wf) - lower_bound80(th.wrist_rad);
            const float span = th.wrist_rad - lower_bound80(th.wrist_rad);
            *elbow_wrist_scale = span < x ? 1.0f : fmaxf(x / span, 0.0f);
        }

        // At 27 degrees the scale is (27 - 24) / 6 = 0.5.
        if (*elbow_flag && fabsf(e) - kElbowSlowStart <= kElbowSlowSpan)
            *elbow_wrist_scale = fmaxf((fabsf(e) - kElbowSlowStart) / kElbowSlowSpan, 0.0f);

        if (*shoulder_flag) {
            // A threshold of 100 mm gives zero speed at 80 mm and below; at 90 mm the scale is 10
            // / 20 = 0.5.
            const float x = r - lower_bound80(th.shoulder_mm);
            const float span = th.shoulder_mm - lower_bound80(th.shoulder_mm);
            if (x <= span)
                *shoulder_scale = fmaxf(x / span, 0.0f);
        }
    }

    float qmax[8] = {0.0f}, qmin[8] = {0.0f};
    libalgo_get_modeling_jointlim_max(qmax);
    libalgo_get_modeling_jointlim_min(qmin);
    *joint_limit_flag = 0;
    *joint_limit_scale = 1.0f;
    // A joint slows from 5 degrees before its limit and stops at 1 degree: 3 degrees away leaves x
    // at 2 degrees and a scale of 0.5. A joint that stands or moves back is passed over, so it can
    // leave the zone freely.
    for (int i = 0; i < dof; ++i) {
        float x;
        if (q[i] >= qmax[i] - kLimitZone && dq_f[i] > 0.0f)
            x = (qmax[i] - kLimitStop) - q[i];
        else if (q[i] <= qmin[i] + kLimitZone && dq_f[i] < 0.0f)
            x = q[i] - (qmin[i] + kLimitStop);
        else
            continue;
        *joint_limit_flag = 1;
        *joint_limit_scale = x > kLimitSpan ? 1.0f : fmaxf(x / kLimitSpan, 0.0f);
        break;
    }
}

}  // extern "C"
