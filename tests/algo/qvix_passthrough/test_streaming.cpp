// Streaming interpolation: interval lengths in periods, target shortening,
// the last interval, refused intervals, and the three-point spline checked
// against a cubic it must reproduce.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Interpolation.h"
#include "libalgo_interface.h"
#include "qvix_kinematics.h"

namespace {

// The period decides the call counts expected below: 0.02 s are 20 calls, 0.05 s are 50.
constexpr float kT = 0.001f;
// Joint position from which the streams start; its forward kinematics give the start pose. The
// arrays always have eight entries, whatever the number of axes.
const float kQ[8] = {0.1f, -0.6f, 1.2f, 0.3f, 0.8f, 0.2f, 0.0f, 0.0f};

double dist(Pos a, Pos b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Works on a copy and leaves the orientation as it is, so a shifted target asks for pure
// translation.
Pose shifted(Pose p, float dx, float dy, float dz)
{
    p.position.x += dx;
    p.position.y += dy;
    p.position.z += dz;
    return p;
}

// Sets the robot type and the period first, then reads the configuration and starts the
// interpolation at kQ. The interpolator carries its state from call to call, so each test needs
// this fresh start. The targets go to it by pointer, and it may change them.
class Streaming : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
        libalgo_set_control_loop_period(kT);
        libalgo_get_tcp_config(&tcp);
        start = forward_kinematics(kQ);
        initialize_Interpolation_Cartesian(kQ);
    }
    // Calls one interval to its end; returns the outputs.
    std::vector<TRAJECTORY_OUT> interval(int mode, float T1, float T2, Pose* P1, Pose* P2)
    {
        std::vector<TRAJECTORY_OUT> outs;
        // The bound ends a test whose interval never finishes: 100000 calls are 100 s of motion.
        for (int i = 0; i < 100000; ++i) {
            outs.push_back(Interpolation_Cartesian(mode, T1, T2, P1, P2));
            // Only these three states end an interval. OVERACCSPEED_FAILED does not, because the
            // motion goes on towards the shortened target.
            const int s = outs.back().interpolation_state_flag;
            if (s == INTERPOLATION_GET_NEW_POINT || s == INTERPOLATION_FINISH ||
                s == INTERPOLATION_FAILED)
                break;
        }
        return outs;
    }
    TcpCfg tcp;
    Pose start;
};

// An interval length with the number of calls it should take at a period of 1 ms.
struct PeriodCase {
    float T1;
    int periods;
};

class IntervalPeriods : public Streaming, public ::testing::WithParamInterface<PeriodCase> {};

// The targets grow with the square of T1: covering 0.2 T1^2 from rest in T1 takes an acceleration
// of 0.4 m/s^2 for every length, so the long and the short cases ask equally little of the limits.
TEST_P(IntervalPeriods, FractionRoundsUpOnlyAbove99Percent)
{
    const PeriodCase c = GetParam();
    // Slow enough that no limit shortens anything.
    Pose P1 = shifted(start, 0.2f * c.T1 * c.T1, 0, 0), P2 = shifted(start, 0.4f * c.T1 * c.T1, 0, 0);
    const auto outs = interval(INTERPOLATION_FINISH, c.T1, c.T1, &P1, &P2);
    ASSERT_EQ(static_cast<int>(outs.size()), c.periods);
    EXPECT_EQ(outs.back().interpolation_state_flag, INTERPOLATION_GET_NEW_POINT);
    // For the case of a single period this loop has nothing to do, as the only output already asks
    // for the next point.
    for (size_t i = 0; i + 1 < outs.size(); ++i)
        EXPECT_EQ(outs[i].interpolation_state_flag, INTERPOLATION_CONTINUE);
}

// 19.9 periods are cut to 19 and 20.5 to 20, while 19.995 goes up to 20. The rule matters for
// plain 0.02f too: divided by 0.001f it gives about 19.9999986, which simple truncation would turn
// into 19.
INSTANTIATE_TEST_SUITE_P(Table, IntervalPeriods,
                         ::testing::Values(PeriodCase{0.0199f, 19}, PeriodCase{0.019995f, 20},
                                           PeriodCase{0.02f, 20}, PeriodCase{0.001f, 1},
                                           PeriodCase{0.0205f, 20}));

TEST_F(Streaming, FirstTargetTooFarIsShortenedWith254)
{
    const float T1 = 0.02f;
    Pose P1 = shifted(start, 0.06f, 0.0f, -0.08f); // 0.1 m in 20 ms
    Pose P2 = shifted(start, 0.12f, 0.0f, -0.16f);
    const auto outs = interval(INTERPOLATION_FINISH, T1, T1, &P1, &P2);
    ASSERT_FALSE(outs.empty());
    // The shortening is reported on the first output only, with no error code, and the interval
    // still takes its full 20 periods.
    EXPECT_EQ(outs.front().interpolation_state_flag, OVERACCSPEED_FAILED);
    EXPECT_EQ(outs.front().err_code, 0);
    EXPECT_EQ(outs.size(), 20u);
    // No closer than a constant acceleration at the limit reaches, and so
    // much closer that the interval's spline keeps within the limit.
    const double reach = tcp.linear_acc_limit * T1 * T1 / 2.0;
    // P1 was changed in place by the call, so this is the distance to the shortened target and no
    // longer the 0.1 m asked for. The requested direction was (0.06, 0, -0.08) / 0.1 = (0.6, 0,
    // -0.8).
    const double L1 = dist(P1.position, start.position);
    EXPECT_LE(L1, reach + 1e-6);
    EXPECT_GT(L1, 0.5 * reach);
    // still on the line to the requested target
    EXPECT_NEAR((P1.position.x - start.position.x) / L1, 0.6, 1e-3);
    EXPECT_NEAR((P1.position.z - start.position.z) / L1, -0.8, 1e-3);
    for (size_t i = 1; i + 1 < outs.size(); ++i)
        EXPECT_EQ(outs[i].interpolation_state_flag, INTERPOLATION_CONTINUE);
}

TEST_F(Streaming, StreamOnALineEndsAtRestOnTheLastTarget)
{
    // Each step is 0.002 m in x and -0.001 m in y, so along the line it is 0.002236 m in 50 ms, or
    // about 0.0447 m/s.
    const float T = 0.05f, step = 0.002f; // 0.04 m/s
    std::vector<Pose> pts;
    for (int i = 1; i <= 6; ++i)
        pts.push_back(shifted(start, step * i, -0.5f * step * i, 0));
    Pose P1 = pts[0], P2 = pts[1];
    std::vector<TRAJECTORY_OUT> all;
    size_t next = 2;
    int mode = INTERPOLATION_FINISH;
    for (;;) {
        // With six points, next goes from 2 to 6 in four ordinary intervals. The last call then
        // gets points 5 and 6 and runs through both of them, which is why it takes two interval
        // lengths.
        const bool last = next == pts.size();
        const auto outs = interval(last ? INTERPOLATION_LAST_POINT : mode, T, T, &P1, &P2);
        all.insert(all.end(), outs.begin(), outs.end());
        if (last) {
            // ceil((T1 + T2) / T) periods at least (longer where braking onto the
            // target within the limits needs it), in the last-interval state
            // until the end
            EXPECT_GE(outs.size(), 100u);
            for (size_t i = 0; i + 1 < outs.size(); ++i)
                EXPECT_EQ(outs[i].interpolation_state_flag, INTERPOLATION_LAST_POINT);
            EXPECT_EQ(outs.back().interpolation_state_flag, INTERPOLATION_FINISH);
            break;
        }
        ASSERT_EQ(outs.back().interpolation_state_flag, INTERPOLATION_GET_NEW_POINT);
        // Only the first interval starts with INTERPOLATION_FINISH; the following ones continue
        // the running stream.
        mode = INTERPOLATION_CONTINUE;
        // Takes over P2 as the interpolator left it, not the original point, so that a target it
        // has adjusted carries on into the next interval.
        P1 = P2;
        P2 = pts[next++];
    }
    const Pose& end = all.back().pose_cmd;
    EXPECT_NEAR(dist(end.position, pts.back().position), 0.0, 1e-6);
    EXPECT_NEAR(all.back().v_pos, 0.0f, 1e-6f);
    // On the line all along, never faster than the limit, never jumping.
    const double ux = 1 / std::sqrt(1.25), uy = -0.5 / std::sqrt(1.25);
    Pos prev = start.position;
    for (const auto& o : all) {
        const double dx = o.pose_cmd.position.x - start.position.x;
        const double dy = o.pose_cmd.position.y - start.position.y;
        // The cross product with the unit direction is the distance from the line in the xy plane.
        EXPECT_NEAR(dx * uy - dy * ux, 0.0, 2e-6);
        EXPECT_NEAR(o.pose_cmd.position.z, start.position.z, 1e-6);
        EXPECT_LE(dist(o.pose_cmd.position, prev), tcp.linear_vel_limit * kT);
        prev = o.pose_cmd.position;
    }
    // The middle runs at the streamed speed.
    EXPECT_NEAR(all[all.size() / 2].v_pos, step * std::sqrt(1.25) / T, 0.01);
}

TEST_F(Streaming, ShortOrBrokenIntervalIsRefusedAndChangesNothing)
{
    Pose P1 = shifted(start, 0.0002f, 0, 0), P2 = shifted(start, 0.0004f, 0, 0);
    // Half a period, zero, a negative length and two values that are not finite, each tried first
    // as T1 and then as T2.
    for (float bad : {0.0005f, 0.0f, -0.02f, NAN, INFINITY}) {
        const TRAJECTORY_OUT o = Interpolation_Cartesian(INTERPOLATION_FINISH, bad, 0.02f, &P1, &P2);
        EXPECT_EQ(o.interpolation_state_flag, INTERPOLATION_FAILED) << bad;
        EXPECT_NE(o.err_code, 0) << bad;
        const TRAJECTORY_OUT o2 = Interpolation_Cartesian(INTERPOLATION_FINISH, 0.02f, bad, &P1, &P2);
        EXPECT_EQ(o2.interpolation_state_flag, INTERPOLATION_FAILED) << bad;
    }
    Pose broken = P2;
    // One coordinate that is not a number is enough to refuse the whole call.
    broken.position.y = NAN;
    EXPECT_EQ(Interpolation_Cartesian(INTERPOLATION_FINISH, 0.02f, 0.02f, &P1, &broken)
                  .interpolation_state_flag,
              INTERPOLATION_FAILED);
    // The stream goes on as if the refused calls had not happened.
    const auto outs = interval(INTERPOLATION_FINISH, 0.02f, 0.02f, &P1, &P2);
    EXPECT_EQ(outs.size(), 20u);
    // Repeats the same stream from a fresh start, with new targets because P1 and P2 have already
    // been through the interpolator.
    initialize_Interpolation_Cartesian(kQ);
    Pose Q1 = shifted(start, 0.0002f, 0, 0), Q2 = shifted(start, 0.0004f, 0, 0);
    const auto fresh = interval(INTERPOLATION_FINISH, 0.02f, 0.02f, &Q1, &Q2);
    ASSERT_EQ(fresh.size(), outs.size());
    // Compared exactly: anything that a refused call left behind in the state would show as a
    // difference in the last position.
    EXPECT_EQ(fresh.back().pose_cmd.position.x, outs.back().pose_cmd.position.x);
}

TEST_F(Streaming, OppositeQuaternionIsFlippedAndEqualOnesHold)
{
    Pose P1 = shifted(start, 0.0002f, 0, 0), P2 = shifted(start, 0.0004f, 0, 0);
    // A quaternion and its negative describe the same orientation, so this target asks for no turn
    // although all its components differ from the start.
    P1.quaternion = {-start.quaternion.w, -start.quaternion.x, -start.quaternion.y,
                     -start.quaternion.z};
    P2.quaternion = start.quaternion;
    const auto outs = interval(INTERPOLATION_FINISH, 0.02f, 0.02f, &P1, &P2);
    // The call turns P1 into the start's hemisphere: no turn at all.
    EXPECT_NEAR(P1.quaternion.w, start.quaternion.w, 1e-7f);
    EXPECT_NEAR(P1.quaternion.x, start.quaternion.x, 1e-7f);
    for (const auto& o : outs) {
        EXPECT_NEAR(o.pose_cmd.quaternion.w, start.quaternion.w, 1e-6f);
        EXPECT_NEAR(o.pose_cmd.quaternion.z, start.quaternion.z, 1e-6f);
        // Exactly zero, so not even a tiny turn caused by rounding is reported as angular speed.
        EXPECT_EQ(o.v_attitude, 0.0f);
    }
}

TEST_F(Streaming, OrientationTurnsOnTheGreatCircle)
{
    // A turn of 0.02 rad about the tool's x axis over each 100 ms interval.
    auto turned = [&](float a) {
        Pose p = start;
        // Quaternions hold the half angle: a turn of 0.02 rad has w = cos 0.01 and x = sin 0.01.
        const Quat r = {std::cos(a / 2), std::sin(a / 2), 0, 0};
        const Quat q = start.quaternion;
        // The product q * r with the turn on the right, which makes it a turn about the tool's own
        // axis rather than the base's.
        p.quaternion = {q.w * r.w - q.x * r.x, q.w * r.x + q.x * r.w, q.y * r.w + q.z * r.x,
                        q.z * r.w - q.y * r.x};
        return p;
    };
    Pose P1 = turned(0.02f), P2 = turned(0.04f);
    const auto outs = interval(INTERPOLATION_FINISH, 0.1f, 0.1f, &P1, &P2);
    double prev = 0;
    for (const auto& o : outs) {
        const Quat q = o.pose_cmd.quaternion, s = start.quaternion;
        // relative rotation start^-1 * q must be about x only
        const double w = s.w * q.w + s.x * q.x + s.y * q.y + s.z * q.z;
        const double x = s.w * q.x - s.x * q.w - s.y * q.z + s.z * q.y;
        const double y = s.w * q.y + s.x * q.z - s.y * q.w - s.z * q.x;
        const double z = s.w * q.z - s.x * q.y + s.y * q.x - s.z * q.w;
        EXPECT_NEAR(y, 0.0, 2e-6);
        EXPECT_NEAR(z, 0.0, 2e-6);
        EXPECT_NEAR(w * w + x * x + y * y + z * z, 1.0, 1e-5);
        // Gives the full angle back from its half-angle sine and cosine. It may only grow from one
        // period to the next.
        const double a = 2 * std::atan2(x, w);
        EXPECT_GE(a, prev - 1e-6);
        prev = a;
    }
    // One interval leads to P1 only, so the angle ends at 0.02 and not at the 0.04 of P2.
    EXPECT_NEAR(prev, 0.02, 1e-3);
}

TEST(Spline3, ReproducesACubicWithMatchingEndRates)
{
    // A single cubic passes through its own three points, has its own end rates and is smooth in
    // the middle. The spline through those points with those rates is unique, so it has to be this
    // very cubic.
    auto y = [](double t) { return 1 + 2 * t - 3 * t * t + 0.5 * t * t * t; };
    auto dy = [](double t) { return 2 - 6 * t + 1.5 * t * t; };
    const float t0 = 0.1f, t1 = 0.4f, t2 = 1.0f;
    // The samples fall on both sides of the middle point at 0.4, so both pieces of the spline are
    // tested.
    for (double t = 0.1; t < 1.0; t += 0.037) {
        float p = 0, r = 0;
        Interpolation_Spline3(&p, &r, static_cast<float>(t), t0, t1, t2, y(t0), y(t1), y(t2),
                              dy(t0), dy(t2));
        EXPECT_NEAR(p, y(t), 2e-5) << t;
        EXPECT_NEAR(r, dy(t), 2e-4) << t;
    }
    float p = 0, r = 0;
    // Past t2 the last value is held and the given end rate is returned. The rate 0.25 differs
    // from dy(1) = -2.5, so the test can tell the argument from the cubic's own slope.
    Interpolation_Spline3(&p, &r, 1.3f, t0, t1, t2, y(t0), y(t1), y(t2), dy(t0), 0.25f);
    EXPECT_EQ(p, static_cast<float>(y(t2)));
    EXPECT_EQ(r, 0.25f);
}

// Joint-space counterpart of Streaming. The feedback is set to kQ before the interpolation starts
// there, so the measured and the commanded position agree. The limits are read after the robot
// type is set, since they belong to that robot.
class JointStreaming : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
        libalgo_set_control_loop_period(kT);
        axes = libalgo_get_rbt_dof();
        ASSERT_EQ(libalgo_set_system_all_dof(axes), 0);
        RobotState s{};
        for (int i = 0; i < 8; ++i)
            s.fb_position[i] = kQ[i];
        libalgo_update_feedback_data(&s);
        initialize_Interpolation_Joint(kQ);
        libalgo_get_jointlim_max(up);
        libalgo_get_jointlim_min(low);
        libalgo_get_joint_acc_maxlim(acc);
    }
    std::vector<TRAJECTORY_OUT> interval(int mode, float* q1, float* q2, float T1, float T2)
    {
        std::vector<TRAJECTORY_OUT> outs;
        for (int i = 0; i < 100000; ++i) {
            outs.push_back(Interpolation(mode, q1, q2, T1, T2));
            const int s = outs.back().interpolation_state_flag;
            if (s == INTERPOLATION_GET_NEW_POINT || s == INTERPOLATION_FINISH ||
                s == INTERPOLATION_FAILED)
                break;
        }
        return outs;
    }
    int axes = 0;
    float up[8], low[8], acc[8];
};

TEST_F(JointStreaming, ReachesTheTargetsAndEndsAtRest)
{
    float q1[8], q2[8], q3[8];
    for (int i = 0; i < 8; ++i) {
        q1[i] = kQ[i] + 0.001f;
        q2[i] = kQ[i] + 0.002f;
        q3[i] = kQ[i] + 0.003f;
    }
    const auto a = interval(INTERPOLATION_FINISH, q1, q2, 0.05f, 0.05f);
    // 0.05 s at 1 ms a period; the last of these outputs is at q1 and asks for the next point.
    ASSERT_EQ(a.size(), 50u);
    EXPECT_EQ(a.back().interpolation_state_flag, INTERPOLATION_GET_NEW_POINT);
    EXPECT_NEAR(a.back().joint_cmd[0], q1[0], 1e-6f);
    // The call gets copies, because it may change its targets and q3 is still needed unchanged for
    // the comparison below.
    float p1[8], p2[8];
    std::copy(q2, q2 + 8, p1);
    std::copy(q3, q3 + 8, p2);
    const auto b = interval(INTERPOLATION_LAST_POINT, p1, p2, 0.05f, 0.05f);
    // The last interval runs through both lengths, 0.05 + 0.05 s, before it comes to rest.
    ASSERT_EQ(b.size(), 100u);
    EXPECT_EQ(b.back().interpolation_state_flag, INTERPOLATION_FINISH);
    // Only the entries that belong to real axes are compared.
    for (int i = 0; i < axes; ++i) {
        EXPECT_NEAR(b.back().joint_cmd[i], q3[i], 1e-6f);
        EXPECT_NEAR(b.back().joint_velocity[i], 0.0f, 1e-6f);
    }
}

TEST_F(JointStreaming, FarTargetIsShortenedAndTargetsStayInsideTheLimits)
{
    float q1[8], q2[8];
    std::copy(kQ, kQ + 8, q1);
    std::copy(kQ, kQ + 8, q2);
    q1[0] = kQ[0] + 0.5f; // far too far for 20 ms
    q2[0] = kQ[0] + 1.0f;
    const auto a = interval(INTERPOLATION_FINISH, q1, q2, 0.02f, 0.02f);
    EXPECT_EQ(a.front().interpolation_state_flag, OVERACCSPEED_FAILED);
    // The target is pulled back to what constant acceleration from rest reaches in the interval,
    // acc T^2 / 2. With an acceleration limit of 10 rad/s^2, for example, that would be 0.002 rad
    // instead of 0.5.
    EXPECT_NEAR(q1[0] - kQ[0], acc[0] * 0.02f * 0.02f / 2, 1e-6f);

    // Near the upper limit of joint 1, streamed slightly beyond it.
    float near[8];
    std::copy(kQ, kQ + 8, near);
    near[1] = up[1] - 0.003f;
    RobotState s{};
    std::copy(near, near + 8, s.fb_position);
    // The start has moved, so the feedback is renewed before the interpolation is initialised
    // there, in the same order as in SetUp.
    libalgo_update_feedback_data(&s);
    initialize_Interpolation_Joint(near);
    std::copy(near, near + 8, q1);
    std::copy(near, near + 8, q2);
    // The first target stays inside the limit and only the second lies 0.001 beyond it, so the
    // limit is noticed through the look-ahead point.
    q1[1] = near[1] + 0.0002f;
    q2[1] = up[1] + 0.001f;
    const auto b = interval(INTERPOLATION_FINISH, q1, q2, 0.05f, 0.05f);
    // The call has moved the second target back inside, through the pointer it was given.
    EXPECT_LT(q2[1], up[1]);
    // The limit is announced from the first output on, while the interval still runs; it ends as
    // failed instead of asking for a new point.
    EXPECT_EQ(b.front().interpolation_state_flag, INTERPOLATION_LIMIT_LAST_POINT);
    EXPECT_EQ(b.back().interpolation_state_flag, INTERPOLATION_FAILED);
    // Half a period is too short here as well and gives error code 1.
    EXPECT_EQ(Interpolation(INTERPOLATION_CONTINUE, q1, q2, 0.0005f, 0.05f).err_code, 1);
}

// ---- a stream swept tick by tick ----------------------------------------------

struct StreamCase {
    const char* name;
    double speed;      // m/s of the streamed points
    double first_gap;  // extra distance of the first target, m
    bool reaches_end;  // slow enough to end on the last target
};

// Shows the name of a case in the messages of googletest instead of its bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamProperties : public Streaming, public ::testing::WithParamInterface<StreamCase> {};

// Eight 20 ms intervals along a line: the commanded speed never exceeds the
// limit, the velocity never changes by more than the acceleration allows in
// one period, and a stream within the limits ends on its last target.
TEST_P(StreamProperties, WithinTheLimitsAcrossIntervals)
{
    const StreamCase c = GetParam();
    const float Ti = 0.02f;
    std::vector<Pose> pts;
    for (int i = 1; i <= 8; ++i)
        pts.push_back(shifted(start, static_cast<float>(c.first_gap + c.speed * Ti * i), 0, 0));
    Pose P1 = pts[0], P2 = pts[1];
    size_t next = 2;
    int mode = INTERPOLATION_FINISH;
    // Begins with the start position, so that the first period is measured too.
    std::vector<Pos> path = {start.position};
    // Eight points need seven rounds, six ordinary intervals and the last one over two points. The
    // bound only keeps a faulty stream from running on.
    for (int guard = 0; guard < 100; ++guard) {
        const bool last = next == pts.size();
        const auto outs = interval(last ? INTERPOLATION_LAST_POINT : mode, Ti, Ti, &P1, &P2);
        ASSERT_FALSE(outs.empty());
        for (const auto& o : outs)
            path.push_back(o.pose_cmd.position);
        if (last)
            break;
        ASSERT_EQ(outs.back().interpolation_state_flag, INTERPOLATION_GET_NEW_POINT);
        mode = INTERPOLATION_CONTINUE;
        P1 = P2;
        P2 = pts[next++];
    }
    // Worst values over the whole path: step and speed as fractions of their limits, where 1 is
    // exactly at the limit, and back as the lowest velocity along x, which stays 0 if the motion
    // never reverses.
    double step = 0, speed = 0, back = 0;
    // The stream starts at rest, so the velocity of the first period counts in full as a change.
    double vx = 0, vy = 0, vz = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        // Subtracts in double, because neighbouring positions are nearly equal. A rounding of 3e-8
        // m in a float position already becomes 3e-5 m/s after the division by the period.
        const double nx = (path[i].x - double(path[i - 1].x)) / kT;
        const double ny = (path[i].y - double(path[i - 1].y)) / kT;
        const double nz = (path[i].z - double(path[i - 1].z)) / kT;
        step = std::max(step, std::hypot(nx - vx, ny - vy, nz - vz) / (tcp.linear_acc_limit * kT));
        speed = std::max(speed, std::hypot(nx, ny, nz) / tcp.linear_vel_limit);
        back = std::min(back, nx);
        vx = nx, vy = ny, vz = nz;
    }
    std::printf("stream %-22s step %7.2f speed %6.3f back %.4f\n", c.name, step, speed, back);
    // Allows 10 percent more than the limit, as velocities taken from differences of float
    // positions are noisy.
    EXPECT_LE(step, 1.1) << c.name;
    EXPECT_LE(speed, 1.001) << c.name;
    EXPECT_GE(back, 0.0) << c.name;
    // A stream that is too fast has its targets shortened and cannot be expected to end on the
    // last requested point.
    if (c.reaches_end) {
        EXPECT_LT(dist(path.back(), pts.back().position), 1e-5) << c.name;
    }
}

// The speeds set the spacing of the points: 0.01 m/s puts them 0.2 mm apart, 1 m/s puts them 20 mm
// apart. The last case is slow but has its first point 0.3 + 0.002 = 0.302 m away, so only the
// beginning asks too much.
INSTANTIATE_TEST_SUITE_P(
    Speeds, StreamProperties,
    ::testing::Values(StreamCase{"Slow", 0.01, 0.0, true}, StreamCase{"Below", 0.1, 0.0, true},
                      StreamCase{"AtTheLimit", 0.25, 0.0, false}, StreamCase{"Twice", 0.5, 0.0, false},
                      StreamCase{"FourTimes", 1.0, 0.0, false},
                      StreamCase{"FarFirstTarget", 0.1, 0.3, false}),
    [](const ::testing::TestParamInfo<StreamCase>& i) { return std::string(i.param.name); });

}  // namespace
