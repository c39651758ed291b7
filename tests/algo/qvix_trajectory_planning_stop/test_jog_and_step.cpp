// Jog and step motions: speeds and limits of the three jogs, their release,
// and the one-shot steps, checked against forward kinematics and rotations
// built here from the Euler angles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "libalgo_interface.h"
#include "qvix_kinematics.h"
#include "teach.h"

namespace {

// Runs the teach jogs one control period at a time and compares the returned set-points with
// speeds, ramp lengths and axes worked out independently. The fixture selects a robot, sets the
// period and reads back the limits that the expectations are built from. A jog starts with its
// initialize call; the runners then repeat the jog call with the key held, later released, until
// it returns 2, and record the output of each call for the test to judge. The steps need no loop:
// one call gives the target pose, which is set against the pose before it.
constexpr float kT = 0.001f;
// Joint angles behind the start pose of the tip, orientation and step tests. The expected poses
// are derived from forward_kinematics(kQ), so these numbers can change without touching the
// expectations.
const float kQ[8] = {0.1f, -0.6f, 1.2f, 0.3f, 0.8f, 0.2f, 0.0f, 0.0f};

// Rows first, columns second. Double precision keeps the rounding of the checks well below the
// float tolerances used on the results.
struct M3 {
    double m[3][3];
};

M3 mul(const M3& a, const M3& b)
{
    // Has to start at zero, since the innermost loop adds into it.
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// For a rotation the transpose is the inverse, which is how the tests take the start orientation
// out of a later one.
M3 transpose(const M3& a)
{
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[j][i];
    return r;
}

// Right-handed rotation by t radians about axis 0, 1 or 2. The two other indices follow
// cyclically, which puts the minus sign in the right place: for axis 1, i is 2 and j is 0, so
// m[2][0] is -sin t and m[0][2] is sin t.
M3 rot(int axis, double t)
{
    const double c = std::cos(t), s = std::sin(t);
    M3 r{};
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    r.m[axis][axis] = 1;
    r.m[i][i] = c;
    r.m[j][j] = c;
    r.m[i][j] = -s;
    r.m[j][i] = s;
    return r;
}

// Turns about X first, then Y, then Z, all about the fixed axes. Another order of the factors
// would describe a different Euler convention.
M3 of_euler(Euler e) { return mul(rot(2, e.rz), mul(rot(1, e.ry), rot(0, e.rx))); }

// Expects a unit quaternion and doesn't normalise it; a wrong length shows up as a matrix that
// isn't a rotation.
M3 of_quat(Quat q)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
             {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
             {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

// The angle of a rotation about the given axis, and how far it is from one.
double angle_about(const M3& r, int axis, double* off_axis)
{
    // For a pure rotation about the axis, its row and column hold a one and four zeros, so the sum
    // of their deviations is zero and grows with any tilt.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    *off_axis = std::fabs(r.m[axis][axis] - 1) + std::fabs(r.m[axis][i]) +
                std::fabs(r.m[axis][j]) + std::fabs(r.m[i][axis]) + std::fabs(r.m[j][axis]);
    // Signed angle between -pi and pi. For rot(2, 0.05), i is 0 and j is 1, so this is atan2(sin
    // 0.05, cos 0.05) = 0.05. A run that turned past pi would wrap and upset the comparison of
    // neighbouring ticks.
    return std::atan2(r.m[j][i], r.m[i][i]);
}

class Jog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no expectation is computed
        // from limits that were not read.
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
        libalgo_set_control_loop_period(kT);
        libalgo_get_jointlim_max(up);
        libalgo_get_jointlim_min(low);
        libalgo_get_joint_vel_maxlim(vel);
        libalgo_get_joint_acc_maxlim(acc);
        libalgo_get_tcp_config(&tcp);
    }
    float up[8], low[8], vel[8], acc[8];
    TcpCfg tcp;
};

// Parallel lists with one entry per call, including the last call that returned 2.
struct JointRun {
    std::vector<float> angle, speed;
    std::vector<int> result;
};

// Holds the key for hold periods (or until the jog ends), then releases.
JointRun jog_joint(int joint, int dir, float start, float ratio, int hold, int max = 200000)
{
    JointRun r;
    initialize_one_joint_press_the_button(start, ratio);
    // Calls 0 to hold - 1 keep the key pressed and call hold is the first with it released. The
    // cap stops a jog that doesn't end; its last result is then not 2, which the tests can check.
    for (int k = 0; k < max; ++k) {
        float v = 0, q = 0;
        const int res =
            one_joint_press_the_button(joint, dir, k < hold ? TEACH_CONTINUE : TEACH_OVER, &v, &q);
        r.angle.push_back(q);
        r.speed.push_back(v);
        r.result.push_back(res);
        // Leaves after the entry is stored, so the back of the lists is the final set-point.
        if (res == 2)
            break;
    }
    return r;
}

// Index of the last sample before the magnitude stops growing strictly: {0, 1, 2, 2, 1} gives 2.
// Two equal neighbours already end the search, and an empty list gives 0.
int first_peak(const std::vector<float>& v)
{
    size_t i = 1;
    while (i < v.size() && std::fabs(v[i]) > std::fabs(v[i - 1]))
        ++i;
    return static_cast<int>(i - 1);
}

TEST_F(Jog, JointRatioHalfHalvesSpeedAndAcceleration)
{
    const int j = 0;
    // Hold well into the cruise of the full-speed jog.
    const int n_acc = static_cast<int>(M_PI * vel[j] / (2 * acc[j]) / kT);
    // A half-sine acceleration with peak a gains 2 a T / pi in time T, so reaching v takes T = pi
    // v / (2 a). With v = 1 and a = 4 that is 0.3927, or 392 ticks of 0.001. The 50 extra ticks
    // lie in the cruise.
    const JointRun full = jog_joint(j, POSITIVE, 0.0f, 1.0f, n_acc + 50);
    const JointRun half = jog_joint(j, POSITIVE, 0.0f, 0.5f, n_acc + 50);
    const float vmax_full = *std::max_element(full.speed.begin(), full.speed.end());
    const float vmax_half = *std::max_element(half.speed.begin(), half.speed.end());
    EXPECT_LE(vmax_full, vel[j] * 1.0001f);
    EXPECT_GT(vmax_full, vel[j] * 0.99f);
    EXPECT_NEAR(vmax_half / vmax_full, 0.5f, 0.005f);
    // Half the speed at half the acceleration: the ramp lasts as long.
    EXPECT_NEAR(first_peak(half.speed), first_peak(full.speed), 2);
    // Ties the ramp to the formula itself; the comparison above would also pass if both ramps were
    // wrong by the same amount.
    EXPECT_NEAR(first_peak(full.speed), n_acc, 2);
}

// The offset is multiplied by dir before it is added to the limit, so a positive value means
// outside at either end of the range.
struct LimitCase {
    int dir;
    float start_offset; // from the limit in the jog direction: 0 at it, > 0 beyond
};

class JogAtLimit : public Jog, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(JogAtLimit, ReturnsTwoAtOnceWithTheLimit)
{
    const LimitCase c = GetParam();
    const int j = 1;
    const float limit = c.dir == POSITIVE ? up[j] : low[j];
    initialize_one_joint_press_the_button(limit + c.dir * c.start_offset, 1.0f);
    // The speed starts at a value other than the expected zero, so the check below fails if the
    // call leaves it unwritten.
    float v = 1, q = 0;
    EXPECT_EQ(one_joint_press_the_button(j, c.dir, TEACH_CONTINUE, &v, &q), 2);
    EXPECT_EQ(v, 0.0f);
    // Exact on purpose: the limit itself has to come back, whether the start was 0.3 beyond it or
    // 0.0005 short of it.
    EXPECT_EQ(q, limit);
    // and keeps saying so
    EXPECT_EQ(one_joint_press_the_button(j, c.dir, TEACH_CONTINUE, &v, &q), 2);
    EXPECT_EQ(q, limit);
}

// The last row starts slightly inside the range and still expects an immediate end.
INSTANTIATE_TEST_SUITE_P(Table, JogAtLimit,
                         ::testing::Values(LimitCase{POSITIVE, 0.0f}, LimitCase{NEGATIVE, 0.0f},
                                           LimitCase{POSITIVE, 0.3f}, LimitCase{NEGATIVE, 0.3f},
                                           LimitCase{POSITIVE, -0.0005f}));

TEST_F(Jog, JointRunsUpToItsLimitAndNotBeyond)
{
    for (int dir : {POSITIVE, NEGATIVE}) {
        const int j = 2;
        const float limit = dir == POSITIVE ? up[j] : low[j];
        // Starts 0.05 inside the limit. The hold count is far above the runner's cap of 200000, so
        // the key is not released and the limit alone can end the jog.
        const JointRun r = jog_joint(j, dir, limit - dir * 0.05f, 1.0f, 1 << 30);
        ASSERT_EQ(r.result.back(), 2);
        EXPECT_NEAR(r.angle.back(), limit, 1e-4f);
        // The end point has a tolerance, but the range has none: an overshoot by one float step on
        // a single tick fails.
        for (float q : r.angle) {
            EXPECT_LE(q, up[j]);
            EXPECT_GE(q, low[j]);
        }
    }
}

TEST_F(Jog, ReleaseInCruiseDeceleratesOverSeveralTicks)
{
    const int j = 0;
    // Uses the unscaled limits although the jog runs at ratio 0.8. The ratio scales speed and
    // acceleration alike and cancels out of v / a, so the ramp length is the same.
    const int n_acc = static_cast<int>(M_PI * vel[j] / (2 * acc[j]) / kT);
    const int hold = n_acc + 100;
    const JointRun r = jog_joint(j, NEGATIVE, 0.0f, 0.8f, hold);
    ASSERT_EQ(r.result.back(), 2);
    // Number of calls made with the key released, the one that returned 2 included.
    const int ticks = static_cast<int>(r.angle.size()) - hold;
    // The half-sine braking from the cruise speed takes pi v / (2 a).
    const double v = std::fabs(r.speed[hold - 1]);
    // The acceleration carries the ratio here because v is the measured, already scaled speed.
    // With v = 0.8 and a limit of 4 this gives pi * 0.8 / 6.4 / 0.001, about 393 ticks.
    const double expect = M_PI * v / (2 * 0.8 * acc[j]) / kT;
    EXPECT_GT(ticks, 10);
    EXPECT_NEAR(ticks, expect, 3);
    // The first comparison is with the last held sample, so a jump at the moment of release is
    // caught too. Magnitudes are compared because the jog runs in the negative direction.
    for (int k = hold; k < static_cast<int>(r.speed.size()); ++k) {
        EXPECT_LE(std::fabs(r.speed[k]), std::fabs(r.speed[k - 1]) + 1e-6f) << k;
        // No braking tick may travel further than a cruise tick, give or take one percent.
        EXPECT_LE(std::fabs(r.angle[k] - r.angle[k - 1]), v * kT * 1.01 + 1e-7) << k;
    }
    EXPECT_EQ(r.speed.back(), 0.0f);
    // Nothing moves after the end.
    float s = 1, q = 0;
    // The speed is preset to 1 again, so a zero must come from the call.
    EXPECT_EQ(one_joint_press_the_button(j, NEGATIVE, TEACH_OVER, &s, &q), 2);
    EXPECT_EQ(q, r.angle.back());
    EXPECT_EQ(s, 0.0f);
}

TEST_F(Jog, ReleaseInAccelerationFinishesTheRampFirst)
{
    const int j = 0;
    const int n_acc = static_cast<int>(M_PI * vel[j] / (2 * acc[j]) / kT);
    // Keeps a third of the ramp well apart from its full length, so the two-tick tolerance below
    // can't confuse a peak at the release with one at the end of the ramp.
    ASSERT_GT(n_acc, 20);
    const int hold = n_acc / 3;
    const JointRun r = jog_joint(j, POSITIVE, 0.0f, 1.0f, hold);
    ASSERT_EQ(r.result.back(), 2);
    // The speed still rises after the release, up to the cruise speed.
    EXPECT_NEAR(first_peak(r.speed), n_acc, 2);
    EXPECT_GT(*std::max_element(r.speed.begin(), r.speed.end()), vel[j] * 0.99f);
}

struct TipRun {
    std::vector<Pose> pose;
    std::vector<float> speed;
};

// Jogs the tip with one signal per axis, where the sign gives the sense. The joint angles passed
// stay at kQ for the whole run, although the tip moves away from there.
TipRun jog_tip(int mode, const int s[3], float ratio, int hold, const Pose& start)
{
    TipRun r;
    initialize_teach_position(start, ratio);
    for (int k = 0; k < 100000; ++k) {
        // A fresh copy on each tick: fields the call doesn't write keep their start values, so
        // later comparisons with start also hold for untouched fields.
        Pose p = start;
        p.quaternion = {0.5f, 0.5f, 0.5f, 0.5f}; // the caller's, left alone
        float v = 0;
        const int res = teach_position(mode, kQ, s, k < hold ? TEACH_CONTINUE : TEACH_OVER, &v, &p);
        EXPECT_EQ(p.quaternion.w, 0.5f);
        r.pose.push_back(p);
        r.speed.push_back(v);
        if (res == 2)
            break;
    }
    return r;
}

double dist(const Pose& a, const Pose& b)
{
    return std::hypot(a.position.x - b.position.x, a.position.y - b.position.y,
                      a.position.z - b.position.z);
}

TEST_F(Jog, PositionRatioHalvesSpeedButKeepsTheAcceleration)
{
    const Pose start = forward_kinematics(kQ);
    const int s[3] = {1, 0, 0};
    // The ratio acts on the speed alone, so halving it halves pi v / (2 a). With v = 0.25 and a =
    // 1.6 the ramps take about 245 and 123 ticks.
    const int n_acc = static_cast<int>(M_PI * tcp.linear_vel_limit / (2 * tcp.linear_acc_limit) / kT);
    const TipRun full = jog_tip(WORK_MODE, s, 1.0f, n_acc + 50, start);
    const TipRun half = jog_tip(WORK_MODE, s, 0.5f, n_acc + 50, start);
    const float vf = *std::max_element(full.speed.begin(), full.speed.end());
    const float vh = *std::max_element(half.speed.begin(), half.speed.end());
    EXPECT_NEAR(vf, tcp.linear_vel_limit, 0.01f * tcp.linear_vel_limit);
    EXPECT_NEAR(vh / vf, 0.5f, 0.005f);
    // Same acceleration, half the speed change: half the ramp.
    EXPECT_NEAR(first_peak(half.speed), first_peak(full.speed) / 2.0, 2);
    for (const Pose& p : full.pose) {
        // Compared exactly, because coordinates without a signal must not pick up even a rounding
        // error.
        EXPECT_EQ(p.position.y, start.position.y);
        EXPECT_EQ(p.position.z, start.position.z);
        EXPECT_EQ(p.euler.rx, start.euler.rx);
        EXPECT_EQ(p.euler.rz, start.euler.rz);
    }
    EXPECT_GT(full.pose.back().position.x, start.position.x);
}

TEST_F(Jog, TwoSignalsMoveAlongTheDiagonal)
{
    const Pose start = forward_kinematics(kQ);
    const int one[3] = {0, 1, 0}, two[3] = {0, 1, -1};
    const TipRun a = jog_tip(WORK_MODE, one, 1.0f, 400, start);
    const TipRun b = jog_tip(WORK_MODE, two, 1.0f, 400, start);
    // Both runs share one speed profile, so they last equally long and can be compared at the same
    // index.
    ASSERT_EQ(a.pose.size(), b.pose.size());
    // The last tick with the key held.
    const size_t k = 399;
    // Each signalled axis travels the full distance by itself, so two of them together cover
    // sqrt(2) times the way of one.
    EXPECT_NEAR(dist(b.pose[k], start) / dist(a.pose[k], start), std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(b.pose[k].position.y - start.position.y, -(b.pose[k].position.z - start.position.z),
                1e-6);
}

TEST_F(Jog, ToolFrameJogMovesAlongTheToolAxis)
{
    const Pose start = forward_kinematics(kQ);
    // Column n holds the direction of tool axis n in the coordinates of the pose.
    const M3 R = of_quat(start.quaternion);
    for (int axis = 0; axis < 3; ++axis) {
        int s[3] = {0, 0, 0};
        // Y is jogged backwards, so the sign of a signal is covered in the tool frame as well.
        s[axis] = axis == 1 ? -1 : 1;
        const TipRun r = jog_tip(TOOL_MODE, s, 1.0f, 300, start);
        const Pose& p = r.pose[299];
        const double d = dist(p, start);
        // Guards the divisions below: on a very short move, float rounding would swamp the
        // direction.
        ASSERT_GT(d, 1e-3);
        const double dx = (p.position.x - start.position.x) / d;
        const double dy = (p.position.y - start.position.y) / d;
        const double dz = (p.position.z - start.position.z) / d;
        EXPECT_NEAR(dx, s[axis] * R.m[0][axis], 2e-4) << axis;
        EXPECT_NEAR(dy, s[axis] * R.m[1][axis], 2e-4) << axis;
        EXPECT_NEAR(dz, s[axis] * R.m[2][axis], 2e-4) << axis;
    }
}

struct RotRun {
    std::vector<Pose> pose;
    std::vector<float> speed;
};

RotRun jog_rot(int mode, const int s[3], int hold, const Pose& start)
{
    RotRun r;
    initialize_teach_attitude(start, 1.0f);
    for (int k = 0; k < 400000; ++k) {
        // Zeroed on each tick, unlike in the tip runner, so position and orientation must both be
        // written by the call.
        Pose p{};
        float v = 0;
        const int res = teach_attitude(mode, s, k < hold ? TEACH_CONTINUE : TEACH_OVER, &v, &p);
        r.pose.push_back(p);
        r.speed.push_back(v);
        if (res == 2)
            break;
    }
    return r;
}

// signals are the keys handed to the jog; axis and sense (1 or -1) are the rotation expected from
// them.
struct RotCase {
    int mode;
    int signals[3];
    int axis;
    int sense;
};

class OrientationJog : public Jog, public ::testing::WithParamInterface<RotCase> {};

TEST_P(OrientationJog, TurnsAboutTheChosenAxis)
{
    const RotCase c = GetParam();
    const Pose start = forward_kinematics(kQ);
    // Taken from the Euler angles while the samples below use the quaternion, so the start pose
    // must describe one orientation in both forms.
    const M3 R0 = of_euler(start.euler);
    const RotRun r = jog_rot(c.mode, c.signals, 800, start);
    // More than 800 entries means that the motion went on after the release.
    ASSERT_GT(r.pose.size(), 800u);
    double prev = 0;
    for (size_t k = 0; k < r.pose.size(); ++k) {
        const Pose& p = r.pose[k];
        const M3 R = of_quat(p.quaternion);
        // work frame: R = Rot(axis) R0; tool frame: R = R0 Rot(axis)
        const M3 D = c.mode == WORK_MODE ? mul(R, transpose(R0)) : mul(transpose(R0), R);
        double off = 0;
        const double phi = angle_about(D, c.axis, &off);
        ASSERT_LT(off, 1e-5) << k;
        EXPECT_EQ(p.position.x, start.position.x);
        if (k > 0) {
            // The slack absorbs rounding; beyond it the angle may not turn back against the
            // expected sense, not even while braking.
            EXPECT_GE(c.sense * (phi - prev), -1e-6) << k;
            EXPECT_LE(std::fabs(phi - prev), tcp.angular_vel_limit * kT * 1.01) << k;
        }
        EXPECT_GE(c.sense * r.speed[k], 0.0f) << k;
        // the Euler angles describe the same orientation as the quaternion
        const M3 E = of_euler(p.euler);
        // Matrices are compared because different Euler triples, or a quaternion and its negative,
        // can stand for the same rotation.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(E.m[i][j], R.m[i][j], 2e-6);
        prev = phi;
    }
    // Without this, a jog that stays still would pass the checks above.
    EXPECT_GT(std::fabs(prev), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Table, OrientationJog,
                         ::testing::Values(RotCase{WORK_MODE, {0, 0, 1}, 2, 1},
                                           RotCase{WORK_MODE, {-1, 0, 0}, 0, -1},
                                           RotCase{TOOL_MODE, {0, 1, 0}, 1, 1},
                                           RotCase{TOOL_MODE, {0, 0, -1}, 2, -1},
                                           // several keys: RZ wins, with its own sense
                                           RotCase{WORK_MODE, {1, 0, -1}, 2, -1}));

TEST_F(Jog, UnknownModeDoesNothing)
{
    const Pose start = forward_kinematics(kQ);
    initialize_teach_position(start, 1.0f);
    initialize_teach_attitude(start, 1.0f);
    const int s[3] = {1, 0, 0};
    Pose p{};
    // A marker that has to survive both calls, just like the zero position of p.
    float v = 7;
    EXPECT_EQ(teach_position(5, kQ, s, TEACH_CONTINUE, &v, &p), 0);
    EXPECT_EQ(teach_attitude(5, s, TEACH_CONTINUE, &v, &p), 0);
    EXPECT_EQ(v, 7.0f);
    EXPECT_EQ(p.position.x, 0.0f);
}

// Same fixture under its own suite name, for the one-shot steps.
class Step : public Jog {};

TEST_F(Step, WorkFrameZStepChangesOnlyZ)
{
    const Pose p0 = forward_kinematics(kQ);
    const Pose p = step_position(kQ, WORK_MODE, Z_DIRECTION, 0.01f);
    EXPECT_EQ(p.position.x, p0.position.x);
    EXPECT_EQ(p.position.y, p0.position.y);
    EXPECT_NEAR(p.position.z, p0.position.z + 0.01f, 1e-7f);
    EXPECT_EQ(p.quaternion.w, p0.quaternion.w);
    EXPECT_EQ(p.euler.ry, p0.euler.ry);
    // a direction above Z leaves the pose as it is
    const Pose q = step_position(kQ, WORK_MODE, RX_DIRECTION, 0.01f);
    EXPECT_EQ(q.position.z, p0.position.z);
}

TEST_F(Step, ToolFrameStepGoesAlongTheToolAxis)
{
    // Set before p0 is taken, so that the start pose and the stepped poses refer to the same tool.
    Coord tool = {0.01f, -0.02f, 0.12f, 0.1f, 0.2f, -0.3f};
    libalgo_set_tool_cs_params(&tool);
    const Pose p0 = forward_kinematics(kQ);
    const M3 R = of_quat(p0.quaternion);
    // The direction constants also pick the column of R, so this needs X, Y and Z to be 0, 1 and
    // 2.
    for (int d = X_DIRECTION; d <= Z_DIRECTION; ++d) {
        // The negative length asks for a move backwards along the axis, hence the minus signs
        // below.
        const Pose p = step_position(kQ, TOOL_MODE, d, -0.02f);
        EXPECT_NEAR(p.position.x, p0.position.x - 0.02 * R.m[0][d], 2e-6) << d;
        EXPECT_NEAR(p.position.y, p0.position.y - 0.02 * R.m[1][d], 2e-6) << d;
        EXPECT_NEAR(p.position.z, p0.position.z - 0.02 * R.m[2][d], 2e-6) << d;
        const M3 Rp = of_quat(p.quaternion);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(Rp.m[i][j], R.m[i][j], 2e-6);
    }
}

struct AttCase {
    int mode;
    int direction;
    bool rotated_work_frame;
};

class AttitudeStep : public Jog, public ::testing::WithParamInterface<AttCase> {};

TEST_P(AttitudeStep, TurnsAboutTheFrameAxis)
{
    const AttCase c = GetParam();
    // Also done before p0 is taken, so that the start and the turned pose are expressed in the
    // same work frame.
    if (c.rotated_work_frame) {
        Coord work = {0.1f, 0.2f, 0.0f, 0.3f, -0.2f, 0.7f};
        libalgo_set_work_cs_params(&work);
    }
    const Pose p0 = forward_kinematics(kQ);
    const float angle = 0.05f;
    const Pose p = step_attitude(kQ, c.mode, c.direction, angle);
    // Relies on RX, RY and RZ being consecutive: RY gives 1.
    const int axis = c.direction - RX_DIRECTION;
    const M3 R0 = of_quat(p0.quaternion), R = of_quat(p.quaternion);
    // A turn about a work axis multiplies from the left and one about a tool axis from the right,
    // so the start orientation is removed on the opposite side.
    const M3 D = c.mode == WORK_MODE ? mul(R, transpose(R0)) : mul(transpose(R0), R);
    double off = 0;
    // Also fills off, which the next check reads, so it has to come first.
    EXPECT_NEAR(angle_about(D, axis, &off), angle, 2e-6);
    EXPECT_LT(off, 1e-5);
    EXPECT_EQ(p.position.x, p0.position.x);
    EXPECT_EQ(p.position.z, p0.position.z);
}

INSTANTIATE_TEST_SUITE_P(Table, AttitudeStep,
                         ::testing::Values(AttCase{WORK_MODE, RX_DIRECTION, false},
                                           AttCase{WORK_MODE, RZ_DIRECTION, false},
                                           AttCase{WORK_MODE, RY_DIRECTION, true},
                                           AttCase{TOOL_MODE, RY_DIRECTION, false},
                                           AttCase{TOOL_MODE, RZ_DIRECTION, true}));

}  // namespace
