// Time-scaled replay of the planner's set-points. The planner runs one
// set-point ahead of the arm; the arm is commanded at a fractional position
// between the last two, advanced each period by a rate r in [0, 1]. The
// rate changes as fast as the acceleration limits allow: the commanded
// acceleration is r^2 q'' + r' q' for the planned q' and q'', and r' is the
// largest change that keeps it within the limit on every axis.
#include "pause_replay.h"

#include <math.h>
#include <string.h>

#include "libalgo_interface.h"
#include "qvix_ikine.h"
#include "qvix_kinematics.h"
#include "qvix_mathfuncs.h"

namespace {

// Share of the acceleration limit the rate change may use: the estimate of
// q'' from the set-points lags by a period, and joint moves change their
// acceleration fastest.
constexpr double kMargin = 0.7;
constexpr double kToolMargin = 0.8;

struct Sample {
    TRAJECTORY_OUT out;
    Pose pose;  // the tool pose, also of a joint set-point
};

struct Replay {
    bool active = false;
    Sample s[3];  // the set-points before, at and after the arm's position
    bool have_before = false;
    bool ended = false;  // s[2] is the last set-point of the motion
    double frac = 0.0;   // position between s[1] and s[2]
    double rate = 1.0;
};

Replay R;
// Last two set-points of the planner while no replay runs.
TRAJECTORY_OUT history[2];
int history_count = 0;

bool joint_kind(int k)
{
    return k == Joint_Mode || k == Blend_JJBezier_Mode;
}

int joint_count()
{
    const int dof = libalgo_get_rbt_dof();
    if (dof < 0)
        return 0;
    return dof > TRAJECTORY_JOINTS ? TRAJECTORY_JOINTS : dof;
}

Sample sample_of(const TRAJECTORY_OUT& o)
{
    Sample s;
    s.out = o;
    if (joint_kind(o.corrent_condition)) {
        float q[8] = {0};
        memcpy(q, o.joint_cmd, sizeof(float) * 8);
        s.pose = forward_kinematics(q);
    } else {
        s.pose = o.pose_cmd;
    }
    return s;
}

// Joints for the planner's next period: they are read when a joint move
// starts, and must be those of the last set-point, not of the lagging arm.
void joints_for_next(const float* caller, float q[8])
{
    memset(q, 0, sizeof(float) * 8);
    const int dof = joint_count();
    for (int i = 0; i < dof && caller != nullptr; ++i)
        q[i] = caller[i];
    const TRAJECTORY_OUT& last = R.s[2].out;
    if (joint_kind(last.corrent_condition)) {
        memcpy(q, last.joint_cmd, sizeof(float) * 8);
        return;
    }
    const TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    const int k = plan->trajectory_point_number;
    if (k < 1 || k >= plan->point_count || !joint_kind(plan->segment_mode[k - 1]) ||
        plan->joint_cycle != 0 || plan->joint_cycle_offset != 0)
        return;
    float ik[8] = {0};
    if (inverse_kinematics(q, &R.s[2].pose, ik, 0) == 0)
        memcpy(q, ik, sizeof(float) * dof);
}

void advance(const float* joints)
{
    R.s[0] = R.s[1];
    R.s[1] = R.s[2];
    R.have_before = true;
    float q[8];
    joints_for_next(joints, q);
    const TRAJECTORY_OUT o = planner_step(q);
    R.s[2] = sample_of(o);
    R.ended = o.flag_finish == TRAJECTORY_ALL_OVER || o.err_code != 0 ||
              o.corrent_condition == None_Mode;
    if (o.corrent_condition == None_Mode)
        R.s[2] = R.s[1];  // nothing more to go to
}

struct Interval {
    double lo = -INFINITY, hi = INFINITY;
    bool feasible = true;
};

// Rates of change x = r' that keep |p A + B x| <= a, p = r^2 (A the planned
// acceleration, B the planned velocity of one axis group).
void limit(Interval* I, const double* A, const double* B, int n, double p, double a)
{
    double AB = 0, BB = 0, AA = 0;
    for (int i = 0; i < n; ++i) {
        AB += A[i] * B[i];
        BB += B[i] * B[i];
        AA += A[i] * A[i];
    }
    if (BB == 0.0) {
        if (p * sqrt(AA) > a)
            I->feasible = false;
        return;
    }
    const double disc = p * p * AB * AB - BB * (p * p * AA - a * a);
    if (disc < 0.0) {
        I->feasible = false;
        return;
    }
    const double lo = (-p * AB - sqrt(disc)) / BB, hi = (-p * AB + sqrt(disc)) / BB;
    I->lo = lo > I->lo ? lo : I->lo;
    I->hi = hi < I->hi ? hi : I->hi;
    if (I->lo > I->hi)
        I->feasible = false;
}

// Rate of the orientation angle between two unit quaternions, per period.
void quat_rate(const Quat& p, const Quat& q, double out[3])
{
    const double w = double(q.w) * p.w + double(q.x) * p.x + double(q.y) * p.y + double(q.z) * p.z;
    out[0] = -double(q.w) * p.x + double(q.x) * p.w - double(q.y) * p.z + double(q.z) * p.y;
    out[1] = -double(q.w) * p.y + double(q.x) * p.z + double(q.y) * p.w - double(q.z) * p.x;
    out[2] = -double(q.w) * p.z - double(q.x) * p.y + double(q.y) * p.x + double(q.z) * p.w;
    if (w < 0)
        for (int i = 0; i < 3; ++i)
            out[i] = -out[i];
}

// The admissible rates of change of r at the arm's present position.
Interval admissible(double T)
{
    Interval I;
    const double p = R.rate * R.rate;
    const Sample &s0 = R.s[0], &s1 = R.s[1], &s2 = R.s[2];
    const bool joints = joint_kind(s1.out.corrent_condition) && joint_kind(s2.out.corrent_condition);
    const bool before = R.have_before && joint_kind(s0.out.corrent_condition) == joints;
    if (joints) {
        float acc[8] = {0};
        libalgo_get_joint_acc_maxlim(acc);
        const int dof = joint_count();
        for (int i = 0; i < dof; ++i) {
            const double B = (double(s2.out.joint_cmd[i]) - s1.out.joint_cmd[i]) / T;
            const double A = before ? (double(s2.out.joint_cmd[i]) - 2.0 * s1.out.joint_cmd[i] +
                                       s0.out.joint_cmd[i]) / (T * T)
                                    : 0.0;
            limit(&I, &A, &B, 1, p, kMargin * acc[i]);
        }
        return I;
    }
    TcpCfg tcp;
    memset(&tcp, 0, sizeof(tcp));
    libalgo_get_tcp_config(&tcp);
    const Pos &a = s0.pose.position, &b = s1.pose.position, &c = s2.pose.position;
    double B[3] = {(double(c.x) - b.x) / T, (double(c.y) - b.y) / T, (double(c.z) - b.z) / T};
    double A[3] = {0, 0, 0};
    if (before) {
        A[0] = (double(c.x) - 2.0 * b.x + a.x) / (T * T);
        A[1] = (double(c.y) - 2.0 * b.y + a.y) / (T * T);
        A[2] = (double(c.z) - 2.0 * b.z + a.z) / (T * T);
    }
    limit(&I, A, B, 3, p, kToolMargin * tcp.linear_acc_limit);
    double w12[3], w01[3] = {0, 0, 0};
    quat_rate(s1.pose.quaternion, s2.pose.quaternion, w12);
    if (before)
        quat_rate(s0.pose.quaternion, s1.pose.quaternion, w01);
    double W[3], WA[3];
    for (int i = 0; i < 3; ++i) {
        W[i] = w12[i] / T;
        WA[i] = before ? (w12[i] - w01[i]) / (T * T) : 0.0;
    }
    limit(&I, WA, W, 3, p, kToolMargin * tcp.angular_acc_limit);
    return I;
}

// The set-point at the arm's position between s[1] and s[2].
TRAJECTORY_OUT interpolated(double T)
{
    const Sample &s1 = R.s[1], &s2 = R.s[2];
    if (R.frac >= 1.0 - 1e-9)
        return s2.out;
    TRAJECTORY_OUT o = s1.out;
    const float f = static_cast<float>(R.frac);
    const float v = static_cast<float>(R.rate / T);
    const bool joints = joint_kind(s1.out.corrent_condition) && joint_kind(s2.out.corrent_condition);
    if (joints) {
        for (int i = 0; i < 8; ++i) {
            const float d = s2.out.joint_cmd[i] - s1.out.joint_cmd[i];
            o.joint_cmd[i] = s1.out.joint_cmd[i] + f * d;
            o.joint_velocity[i] = d * v;
        }
        o.corrent_condition = s2.out.corrent_condition;
    } else {
        const Pos &a = s1.pose.position, &b = s2.pose.position;
        o.pose_cmd.position = {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
        Quat q0 = s1.pose.quaternion, q1 = s2.pose.quaternion;
        if (q0.w * q1.w + q0.x * q1.x + q0.y * q1.y + q0.z * q1.z < 0.0f)
            q1 = {-q1.w, -q1.x, -q1.y, -q1.z};
        Quat q = {q0.w + f * (q1.w - q0.w), q0.x + f * (q1.x - q0.x), q0.y + f * (q1.y - q0.y),
                  q0.z + f * (q1.z - q0.z)};
        const float n = sqrtf(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
        if (n > 0.0f)
            q = {q.w / n, q.x / n, q.y / n, q.z / n};
        o.pose_cmd.quaternion = q;
        o.pose_cmd.euler = quat_to_euler(q.w, q.x, q.y, q.z);
        o.corrent_condition = joint_kind(s2.out.corrent_condition) ? s1.out.corrent_condition
                                                                   : s2.out.corrent_condition;
        o.v_pos = s2.out.v_pos * static_cast<float>(R.rate);
        o.v_attitude = s2.out.v_attitude * static_cast<float>(R.rate);
        memset(o.joint_cmd, 0, sizeof(o.joint_cmd));
        memset(o.joint_velocity, 0, sizeof(o.joint_velocity));
    }
    o.flag_finish = TRAJECTORY_CONTINUE;
    o.point_number = s2.out.point_number;
    return o;
}

// One period towards the rate target (0 or 1); true when a set-point with
// a segment end was passed.
bool step_rate(double target, const float* joints, double T)
{
    const Interval I = admissible(T);
    double dr = 0.0;
    if (I.feasible)
        dr = target < R.rate ? I.lo : I.hi;
    double r = R.rate + dr * T;
    if (target < R.rate)
        r = r < target ? target : (r > R.rate ? R.rate : r);
    else
        r = r > target ? target : (r < R.rate ? R.rate : r);
    R.frac += 0.5 * (R.rate + r);
    R.rate = r;
    bool section = false;
    while (R.frac >= 1.0 && !R.ended) {
        R.frac -= 1.0;
        advance(joints);
        section = section || R.s[1].out.flag_finish == TRAJECTORY_SECTION_OVER;
    }
    if (R.ended && R.frac > 1.0)
        R.frac = 1.0;
    return section;
}

}  // namespace

void replay_note(const TRAJECTORY_OUT& out)
{
    history[0] = history[1];
    history[1] = out;
    if (history_count < 2)
        ++history_count;
    if (out.flag_finish == TRAJECTORY_ALL_OVER)
        history_count = 0;
}

void replay_reset()
{
    R = Replay();
    history_count = 0;
}

bool replay_active()
{
    return R.active;
}

bool replay_begin(const float* joints)
{
    if (history_count == 0)
        return false;
    R = Replay();
    R.active = true;
    R.have_before = history_count >= 2;
    if (R.have_before)
        R.s[1] = sample_of(history[0]);
    R.s[2] = sample_of(history[1]);
    // The arm stands at the last set-point: the planner goes one ahead.
    advance(joints);
    R.have_before = history_count >= 2;
    R.frac = 0.0;
    R.rate = 1.0;
    return true;
}

TRAJECTORY_OUT replay_brake(const float* joints)
{
    const double T = libalgo_get_control_loop_period();
    TRAJECTORY_OUT o;
    if (R.s[1].out.err_code != 0 || R.s[2].out.err_code != 0) {
        o = R.s[2].out;
        return o;
    }
    (void)step_rate(0.0, joints, T);
    o = interpolated(T);
    const bool at_end = R.ended && R.frac >= 1.0;
    o.flag_finish = R.rate == 0.0 || at_end ? PAUSE_OVER : PAUSE_CONTINUE;
    if (at_end) {
        memset(o.joint_velocity, 0, sizeof(o.joint_velocity));
        o.v_pos = o.v_attitude = 0.0f;
    }
    return o;
}

TRAJECTORY_OUT replay_resume(const float* joints)
{
    const double T = libalgo_get_control_loop_period();
    if (R.s[2].out.err_code != 0) {
        const TRAJECTORY_OUT o = R.s[2].out;
        replay_reset();
        return o;
    }
    const bool section = step_rate(1.0, joints, T);
    TRAJECTORY_OUT o = interpolated(T);
    if (R.ended && R.frac >= 1.0) {
        o = R.s[2].out;
        o.flag_finish = TRAJECTORY_ALL_OVER;
        o.point_number = 0;
        replay_reset();
        return o;
    }
    if (section)
        o.flag_finish = TRAJECTORY_SECTION_OVER;
    return o;
}
