// Quick stop: each joint brakes at a constant deceleration, refitted so that
// the stop lasts whole control periods.
#include "stop_joint.h"

#include <math.h>
#include <string.h>

#include "libalgo_interface.h"

namespace {

STOP_JOINT_RECORD Trajectory[TRAJECTORY_JOINTS];
STOP_JOINT_RECORD Trajectory_single;
// Some joint of the running quick stop had inputs it cannot brake from.
bool stop_refused = false;

// A stop longer than this is no stop; it also keeps the count inside an int.
constexpr double kMaxCycles = 1e8;

int joint_count()
{
    int dof = libalgo_get_rbt_dof();
    if (dof < 0)
        return 0;
    return dof > TRAJECTORY_JOINTS ? TRAJECTORY_JOINTS : dof;
}

// Returns false when the inputs allow no braking ramp (a broken speed,
// angle, deceleration or period); the joint is then held at its angle, or
// at 0 when even that is broken, so that nothing non-finite is commanded.
bool start_record(STOP_JOINT_RECORD* r, float speed, float angle, float dec, bool tolerant)
{
    memset(r, 0, sizeof(*r));
    const double T = libalgo_get_control_loop_period();
    const double vs = speed;
    double a = fabs(static_cast<double>(dec));
    if (vs < 0.0)
        a = -a;
    r->v_start = isfinite(speed) ? speed : 0.0f;
    r->start_angle = isfinite(angle) ? angle : 0.0f;
    r->k = 1;
    if (!isfinite(speed) || !isfinite(angle) || !(T > 0.0) || !isfinite(T) ||
        (vs != 0.0 && (!(fabs(a) > 0.0) || !isfinite(a)))) {
        r->v_start = 0.0f;
        r->state = -1;
        return false;
    }
    if (vs == 0.0) {
        r->state = -1;
        return true;
    }
    const double g = vs / (a * T);
    const double fl = floor(g);
    double n;
    if (tolerant)
        n = fabs(g - fl) < 1e-6 ? fl : fl + 1.0;
    else
        n = g == fl ? fl : fl + 1.0;
    if (n > kMaxCycles)
        n = kMaxCycles;
    r->cycles = static_cast<int>(n);
    if (r->cycles != 0)
        a = vs / (r->cycles * T);
    r->deceleration = static_cast<float>(a);
    r->time = static_cast<float>(r->cycles * T);
    const double t = r->cycles * T;
    r->distance = static_cast<float>(a * t * t / 2.0);
    if (r->distance == 0.0f)
        r->state = -1;
    return true;
}

// One period of one record; returns true once the joint is at rest.
bool step_record(STOP_JOINT_RECORD* r, float* angle, float* speed)
{
    if (r->distance == 0.0f) {
        r->state = -1;
        *angle = r->start_angle;
        *speed = 0.0f;
    } else if (r->state == -1) {
        *angle = r->start_angle + r->distance;
        *speed = 0.0f;
    } else {
        *angle = trapezium(r->cycles, r->k, &r->state, speed, r->v_start, r->deceleration,
                           r->distance, r->start_angle);
        ++r->k;
    }
    return r->state == -1;
}

}  // namespace

extern "C" float trapezium(int N, int k, int* state, float* speed, float v_s, float a, float D,
                           float start_angle)
{
    const double T = libalgo_get_control_loop_period();
    const double t = k * T;
    double v = static_cast<double>(v_s) - static_cast<double>(a) * t;
    double angle;
    if (k < N) {
        angle = static_cast<double>(start_angle) + v_s * t - a * t * t / 2.0;
    } else {
        if (state != nullptr)
            *state = -1;
        angle = static_cast<double>(start_angle) + D;
        v = 0.0;
    }
    if (speed != nullptr)
        *speed = static_cast<float>(v);
    return static_cast<float>(angle);
}

extern "C" TRAJECTORY_OUT stop_joint(const float speed[7], const float angle[7],
                                     const float dec[7])
{
    TRAJECTORY_OUT out;
    memset(&out, 0, sizeof(out));
    const int dof = joint_count();
    bool all_rest = true;
    for (int i = 0; i < dof; ++i) {
        STOP_JOINT_RECORD* r = &Trajectory[i];
        if (r->k == 0 &&
            !start_record(r, speed != nullptr ? speed[i] : 0.0f,
                          angle != nullptr ? angle[i] : 0.0f, dec != nullptr ? dec[i] : 0.0f,
                          true))
            stop_refused = true;
        if (!step_record(r, &out.joint_cmd[i], &out.joint_velocity[i]))
            all_rest = false;
    }
    if (stop_refused)
        out.err_code = NULL_ERROR;
    if (all_rest) {
        out.flag_finish = TRAJECTORY_ALL_OVER;
        memset(Trajectory, 0, sizeof(Trajectory));
        stop_refused = false;
    } else {
        out.flag_finish = TRAJECTORY_CONTINUE;
    }
    return out;
}

extern "C" int stop_joint_single_joint(float speed, float angle, float dec, float* angle_out,
                                       float* speed_out)
{
    STOP_JOINT_RECORD* r = &Trajectory_single;
    if (r->k == 0 && !start_record(r, speed, angle, dec, false)) {
        memset(r, 0, sizeof(*r));
        if (angle_out != nullptr && isfinite(angle))
            *angle_out = angle;
        if (speed_out != nullptr)
            *speed_out = 0.0f;
        return -1;
    }
    float a = 0.0f, v = 0.0f;
    const bool rest = step_record(r, &a, &v);
    if (angle_out != nullptr)
        *angle_out = a;
    if (speed_out != nullptr)
        *speed_out = v;
    if (rest) {
        memset(r, 0, sizeof(*r));
        return 2;
    }
    return 0;
}
