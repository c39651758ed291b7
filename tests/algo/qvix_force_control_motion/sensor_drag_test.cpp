// Sensor drag teaching on a simulated sensor. The oracle is the discrete
// admittance M a = Fe - B v with the speed scaled by s each period: at a
// constant push its speed settles at s T Fe / (M (1 - s) + s T B), Fe/B when
// nothing slows it down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "force_sensor_drag.h"
#include "motion_support.h"
#include "qvix_kinematics.h"

namespace {

using motion_test::Joints;

const double kT = 0.002;
const double kM = 2.0, kB = 12.0;           // floating defaults, translational
const double kRestBand = 2.0, kCounter = 6.0; // dead band at rest, counterforce in motion
const int32_t kFloatAll[6] = {FLOATING_MODE, FLOATING_MODE, FLOATING_MODE,
                              FLOATING_MODE, FLOATING_MODE, FLOATING_MODE};

double settled_speed(double Fe, double s)
{
    return s * kT * Fe / (kM * (1.0 - s) + s * kT * kB);
}

class SensorDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        motion_test::select_arm(VO65, _SF);
        libalgo_init_ft_sensor_drag_control_param();
        libalgo_enable_drag_singular_wall(1);
    }

    // Starts a drag at q with a constant world push; returns the start pose.
    Pose start(const Joints& q, const double F[3], const Joints& dq = Joints{})
    {
        q_ = q;
        motion_test::set_feedback(q, dq);
        motion_test::sense_world_force(q, F);
        motion_test::settle_sensor(q);
        initialize_drag_teaching();
        return step();
    }

    Pose step(int32_t frame = WORK_MODE, const int32_t* modes = kFloatAll)
    {
        return libalgo_force_sensor_drag_teaching(q_.data(), frame, modes, 0);
    }

    // Runs n periods and returns the mean speed over the last 500 of them.
    Pos rate_after(int n, int32_t frame = WORK_MODE, const int32_t* modes = kFloatAll)
    {
        const int window = 500;
        Pose from = step(frame, modes), cur = from;
        for (int i = 1; i < n; ++i) {
            cur = step(frame, modes);
            if (i == n - 1 - window)
                from = cur;
        }
        const double t = window * kT;
        return Pos{static_cast<float>((cur.position.x - from.position.x) / t),
                   static_cast<float>((cur.position.y - from.position.y) / t),
                   static_cast<float>((cur.position.z - from.position.z) / t)};
    }

    Joints q_{};
};

TEST_F(SensorDrag, FirstPeriodReturnsThePresentToolPose)
{
    const double F[3] = {25.0, -10.0, 5.0};
    const Pose p = start(motion_test::kRegular, F);
    const Pos tcp = forward_kinematics_pos(motion_test::kRegular.data());
    EXPECT_NEAR(p.position.x, tcp.x, 1e-5);
    EXPECT_NEAR(p.position.y, tcp.y, 1e-5);
    EXPECT_NEAR(p.position.z, tcp.z, 1e-5);
}

struct PushCase {
    const char* name;
    int axis;
    double force;
    double rate; // expected settled speed along the axis, m/s
};

std::ostream& operator<<(std::ostream& os, const PushCase& c)
{
    return os << c.name;
}

class ConstantPush : public SensorDrag, public ::testing::WithParamInterface<PushCase> {};

TEST_P(ConstantPush, MovesAlongThePushAtTheAdmittanceRate)
{
    const PushCase& c = GetParam();
    double F[3] = {0.0, 0.0, 0.0};
    F[c.axis] = c.force;
    const Pose p0 = start(motion_test::kRegular, F);
    const Pos v = rate_after(4000);
    const float rate[3] = {v.x, v.y, v.z};
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(rate[a], a == c.axis ? c.rate : 0.0, 1e-3 + 2e-3 * std::fabs(c.rate)) << "axis " << a;
    const Pose p = step();
    // No torque: the orientation stays.
    EXPECT_NEAR(p.quaternion.w, p0.quaternion.w, 1e-5);
    EXPECT_NEAR(p.quaternion.x, p0.quaternion.x, 1e-5);
    EXPECT_NEAR(p.quaternion.y, p0.quaternion.y, 1e-5);
    EXPECT_NEAR(p.quaternion.z, p0.quaternion.z, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConstantPush,
    ::testing::Values(PushCase{"InsideDeadBand", 0, 1.9, 0.0},
                      PushCase{"AlongX", 0, 10.0, (10.0 - kCounter) / kB},
                      PushCase{"AgainstY", 1, -14.0, (-14.0 + kCounter) / kB},
                      PushCase{"AtForceLimit", 2, 36.0, 30.0 / kB},
                      PushCase{"BeyondForceLimitActsAsLimit", 0, 50.0, 30.0 / kB}),
    [](const ::testing::TestParamInfo<PushCase>& i) { return std::string(i.param.name); });

TEST_F(SensorDrag, ReleasedPushComesToRestWithinTheCoastOfTheAdmittance)
{
    const double F[3] = {10.0, 0.0, 0.0};
    start(motion_test::kRegular, F);
    const double v0 = rate_after(4000).x;
    const double zero[3] = {0.0, 0.0, 0.0};
    motion_test::sense_world_force(q_, zero);
    const float x_release = step().position.x;
    Pose p = step();
    for (int i = 0; i < 1000; ++i)
        p = step();
    const float x_stop = p.position.x;
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(step().position.x, x_stop);
    // Unopposed it would coast v0 M / B; the counterforce only shortens it.
    EXPECT_GT(x_stop - x_release, 0.0f);
    EXPECT_LT(x_stop - x_release, v0 * kM / kB + v0 * 6 * kT);
}

TEST_F(SensorDrag, ModesOutsideDragHoldStill)
{
    // Axes in anchor, motion and force-tracking modes never move in drag.
    const int32_t modes[6] = {ANCHOR_MODE, MOTION_MODE, FORCE_TRACKING_MODE,
                              FORCE_TRACKING_MOTION_MODE, FORCE_TRACKING_POSE_ADAPTIVE_MODE, ANCHOR_MODE};
    const double F[3] = {20.0, 20.0, 20.0};
    const Pose p0 = start(motion_test::kRegular, F);
    Pose p = p0;
    for (int i = 0; i < 200; ++i)
        p = step(WORK_MODE, modes);
    EXPECT_EQ(p.position.x, p0.position.x);
    EXPECT_EQ(p.position.y, p0.position.y);
    EXPECT_EQ(p.position.z, p0.position.z);
}

TEST_F(SensorDrag, ToolFrameMovesAlongTheToolAxes)
{
    // Push along the tool's z axis, read in the world.
    const Matrix T = forward_kinematics_world_to_flange(motion_test::kRegular.data());
    const double F[3] = {10.0 * T.data[0][2], 10.0 * T.data[1][2], 10.0 * T.data[2][2]};
    start(motion_test::kRegular, F);
    const Pos v = rate_after(4000, TOOL_MODE);
    const double expect = (10.0 - kCounter) / kB;
    EXPECT_NEAR(v.x, expect * T.data[0][2], 2e-3);
    EXPECT_NEAR(v.y, expect * T.data[1][2], 2e-3);
    EXPECT_NEAR(v.z, expect * T.data[2][2], 2e-3);
}

TEST_F(SensorDrag, FrameWithoutAxesHoldsTheTarget)
{
    const double F[3] = {20.0, 0.0, 0.0};
    const Pose p0 = start(motion_test::kRegular, F);
    Pose p = p0;
    for (int i = 0; i < 100; ++i)
        p = step(2);
    EXPECT_EQ(p.position.x, p0.position.x);
    EXPECT_EQ(p.position.y, p0.position.y);
    EXPECT_EQ(p.position.z, p0.position.z);
}

// Slow-downs of the singularity wall at a standing pose (or a joint moving
// as given), for a push of 14 N along one work axis.
struct WallCase {
    const char* name;
    Joints q;
    Joints dq;
    int axis;
    double scale;
};

std::ostream& operator<<(std::ostream& os, const WallCase& c)
{
    return os << c.name;
}

// VO65 joint 1 upper limit and a pose 90 mm from the shoulder singularity.
const float kMax0 = 3.10669f;
const float kDeg = 0.017453292f;

Joints near_shoulder(float distance)
{
    motion_test::select_arm(VO65, _SF);
    DH dh;
    libalgo_get_dh_value(&dh);
    float lo = -0.5f, hi = -0.25f; // the distance grows with joint 2 here
    Joints q = motion_test::kRegular;
    for (int it = 0; it < 60; ++it) {
        q[1] = 0.5f * (lo + hi);
        float m[7];
        for (int j = 0; j < 7; ++j)
            m[j] = q[j] + dh.offset[j];
        float d = 0.0f;
        kin_robot_singularity_analyse(m, "modeling", &d);
        (d < distance ? lo : hi) = q[1];
    }
    return q;
}

Joints with(Joints q, int j, float v)
{
    q[j] = v;
    return q;
}

class SingularityWall : public SensorDrag, public ::testing::WithParamInterface<WallCase> {};

TEST_P(SingularityWall, SlowsTheDragAsPrescribed)
{
    const WallCase& c = GetParam();
    double F[3] = {0.0, 0.0, 0.0};
    F[c.axis] = 14.0;
    start(c.q, F, c.dq);
    const Pos v = rate_after(3000);
    const float rate[3] = {v.x, v.y, v.z};
    const double expect = settled_speed(14.0 - kCounter, c.scale);
    EXPECT_NEAR(rate[c.axis], expect, 2e-3 * expect + 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingularityWall,
    ::testing::Values(
        WallCase{"Regular", motion_test::kRegular, {}, 0, 1.0},
        // Elbow inside its band: scale (|e| - 24 deg) / 6 deg.
        WallCase{"ElbowNearStretched", with(motion_test::kRegular, 2, 0.47f), {}, 0,
                 (0.47 - 0.41887903) / 0.10471976},
        // Wrist 0.45 rad from zero with A = 30 deg: scale (|w| - 0.8 A) / 0.2 A.
        WallCase{"WristNearZero", with(motion_test::kRegular, 4, 0.45f), {}, 1,
                 (0.45 - 0.8 * 0.5235988) / (0.2 * 0.5235988)},
        WallCase{"ShoulderAt90mm", near_shoulder(0.09f), {}, 0, 0.5},
        // The z axis of the work frame is exempt from the shoulder scale.
        WallCase{"ShoulderAt90mmAlongZ", near_shoulder(0.09f), {}, 2, 1.0},
        // Joint 1 three degrees below its limit and rising: scale 2/4.
        WallCase{"JointApproachingLimit", with(motion_test::kRegular, 0, kMax0 - 3 * kDeg),
                 {0.1f, 0, 0, 0, 0, 0, 0}, 0, 0.5},
        WallCase{"JointLeavingLimit", with(motion_test::kRegular, 0, kMax0 - 3 * kDeg),
                 {-0.1f, 0, 0, 0, 0, 0, 0}, 0, 1.0}),
    [](const ::testing::TestParamInfo<WallCase>& i) { return std::string(i.param.name); });

TEST_F(SensorDrag, ShoulderCloserThanEightyPercentStops)
{
    const double F[3] = {14.0, 0.0, 0.0};
    const Pose p0 = start(near_shoulder(0.075f), F);
    Pose p = p0;
    for (int i = 0; i < 500; ++i)
        p = step();
    EXPECT_EQ(p.position.x, p0.position.x);
}

TEST_F(SensorDrag, JointLimitSlowdownActsWithTheWallSwitchedOff)
{
    libalgo_enable_drag_singular_wall(0);
    const double F[3] = {14.0, 0.0, 0.0};
    // The elbow band would slow it too, were the wall on.
    Joints q = with(motion_test::kRegular, 2, 0.47f);
    q[0] = kMax0 - 3 * kDeg;
    start(q, F, Joints{0.1f, 0, 0, 0, 0, 0, 0});
    const double expect = settled_speed(14.0 - kCounter, 0.5);
    EXPECT_NEAR(rate_after(3000).x, expect, 2e-3 * expect);
    libalgo_enable_drag_singular_wall(1);
}

TEST(SensorDragParameters, SetterRefusesGainsThatBreakTheAdmittance)
{
    libalgo_init_ft_sensor_drag_control_param();
    const FT_SENSOR_DRAG_CONTROL_PARAM good = {1.0f, 3.0f, 20.0f, 0.0f, 0.0f, 0.1f, 1.0f, 0.0f};
    ASSERT_EQ(libalgo_set_ft_sensor_drag_control_param(good), 0);
    FT_SENSOR_DRAG_CONTROL_PARAM bad[4] = {good, good, good, good};
    bad[0].force_M = 0.0f;
    bad[1].torque_M = -1.0f;
    bad[2].force_B = NAN;
    bad[3].torque_K = -2.0f;
    for (const auto& b : bad) {
        EXPECT_EQ(libalgo_set_ft_sensor_drag_control_param(b), -1);
        EXPECT_EQ(libalgo_get_ft_sensor_drag_control_param().force_M, 3.0f);
        EXPECT_EQ(libalgo_get_ft_sensor_drag_control_param().torque_M, 0.1f);
    }
    const FT_SENSOR_DRAG_CONTROL_PARAM* d = libalgo_init_ft_sensor_drag_control_param();
    EXPECT_EQ(d->force_M, 2.0f);
    EXPECT_EQ(d->force_B, 12.0f);
    EXPECT_EQ(d->torque_M, 0.07f);
    EXPECT_EQ(d->torque_B, 0.6f);
}

}  // namespace
