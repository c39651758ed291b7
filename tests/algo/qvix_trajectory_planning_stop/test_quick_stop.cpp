// Quick stop: constant deceleration refitted to whole periods, per joint.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "libalgo_interface.h"
#include "stop_joint.h"

namespace {

constexpr float kT = 0.001f;
constexpr float kDec = 10.471975f; // 600 deg/s^2, what the controller gives

class QuickStop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
        libalgo_set_control_loop_period(kT);
        dof = libalgo_get_rbt_dof();
        ASSERT_GE(dof, 6);
    }
    // Runs the stop to its end; returns the outputs of every period.
    std::vector<TRAJECTORY_OUT> run(const float* v, const float* q, const float* a)
    {
        std::vector<TRAJECTORY_OUT> outs;
        for (int i = 0; i < 100000; ++i) {
            outs.push_back(stop_joint(v, q, a));
            if (outs.back().flag_finish == TRAJECTORY_ALL_OVER)
                break;
        }
        return outs;
    }
    int dof = 0;
};

TEST_F(QuickStop, WorkedNumbersFromHalfARadianPerSecond)
{
    const float v[7] = {0.5f}, q[7] = {0.2f}, a[7] = {kDec, kDec, kDec, kDec, kDec, kDec, kDec};
    const auto outs = run(v, q, a);
    // ceil(0.5 / (10.471975 * 0.001)) = ceil(47.75) = 48 periods.
    ASSERT_EQ(outs.size(), 48u);
    for (size_t k = 0; k + 1 < outs.size(); ++k)
        EXPECT_EQ(outs[k].flag_finish, TRAJECTORY_CONTINUE) << k;
    // The speed falls by the refitted deceleration 0.5 / 0.048 every period.
    const double a_fit = 0.5 / 0.048;
    EXPECT_NEAR(a_fit, 10.41667, 1e-5);
    for (size_t k = 0; k + 1 < outs.size(); ++k)
        EXPECT_NEAR(outs[k].joint_velocity[0], 0.5 - a_fit * (k + 1) * kT, 2e-5) << k;
    const double D = a_fit * 0.048 * 0.048 / 2.0; // 0.012 rad
    EXPECT_NEAR(outs.back().joint_cmd[0], 0.2 + D, 1e-6);
    EXPECT_EQ(outs.back().joint_velocity[0], 0.0f);
    // Idle joints hold their angle from the first call on.
    for (const auto& o : outs)
        for (int j = 1; j < dof; ++j) {
            EXPECT_EQ(o.joint_cmd[j], 0.0f);
            EXPECT_EQ(o.joint_velocity[j], 0.0f);
        }
}

struct StopCase {
    float v;
    float a;
    int periods; // expected number of calls up to TRAJECTORY_ALL_OVER
};

class QuickStopCases : public QuickStop, public ::testing::WithParamInterface<StopCase> {};

TEST_P(QuickStopCases, StopsOnTheSideItWasMovingTo)
{
    const StopCase c = GetParam();
    const float v[7] = {c.v}, q[7] = {1.0f};
    float a[7];
    for (float& x : a)
        x = c.a;
    const auto outs = run(v, q, a);
    ASSERT_EQ(static_cast<int>(outs.size()), c.periods);
    // Braking distance v^2 / (2 a_fit) with a_fit = v / (N T).
    const double N = c.periods;
    const double expect = 1.0 + (c.v == 0.0f || c.a == 0.0f ? 0.0 : c.v * N * kT / 2.0);
    EXPECT_NEAR(outs.back().joint_cmd[0], expect, 1e-5);
    double prev = 1.0;
    for (const auto& o : outs) {
        // monotonic towards the stop point, the speed never reverses
        if (c.v > 0) {
            EXPECT_GE(o.joint_cmd[0], prev - 1e-7);
        } else if (c.v < 0) {
            EXPECT_LE(o.joint_cmd[0], prev + 1e-7);
        }
        EXPECT_GE(o.joint_velocity[0] * c.v, 0.0f);
        prev = o.joint_cmd[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Table, QuickStopCases,
                         ::testing::Values(StopCase{0.5f, kDec, 48}, StopCase{-0.5f, kDec, 48},
                                           StopCase{1.0f, 10.0f, 100}, StopCase{0.0f, kDec, 1},
                                           // a period count that comes out whole
                                           StopCase{0.25f, 5.0f, 50},
                                           // no usable deceleration: held at once
                                           StopCase{0.3f, 0.0f, 1}));

TEST_F(QuickStop, RecordsAreClearedForTheNextStop)
{
    const float v1[7] = {0.5f}, q1[7] = {0.0f}, a[7] = {kDec, kDec, kDec, kDec, kDec, kDec, kDec};
    ASSERT_EQ(run(v1, q1, a).size(), 48u);
    // A second stop starts from its own speed and angle.
    const float v2[7] = {0.0f, -0.2f}, q2[7] = {0.0f, 2.0f};
    const auto outs = run(v2, q2, a);
    const double N = std::ceil(0.2 / (kDec * kT));
    ASSERT_EQ(outs.size(), static_cast<size_t>(N));
    EXPECT_NEAR(outs.back().joint_cmd[1], 2.0 - 0.2 * N * kT / 2.0, 1e-5);
    EXPECT_EQ(outs.back().joint_cmd[0], 0.0f);
}

TEST_F(QuickStop, SpeedAndAngleAreReadOnTheFirstCallOnly)
{
    const float v[7] = {0.5f}, q[7] = {0.0f}, a[7] = {kDec, kDec, kDec, kDec, kDec, kDec, kDec};
    const TRAJECTORY_OUT first = stop_joint(v, q, a);
    const float v_later[7] = {3.0f}, q_later[7] = {5.0f};
    const TRAJECTORY_OUT second = stop_joint(v_later, q_later, a);
    EXPECT_LT(second.joint_velocity[0], first.joint_velocity[0]);
    EXPECT_LT(second.joint_cmd[0], 0.01f);
    for (int i = 0; i < 100 && stop_joint(v, q, a).flag_finish != TRAJECTORY_ALL_OVER; ++i) {
    }
}

TEST_F(QuickStop, SingleJointVariant)
{
    float angle = 0.0f, speed = 0.0f;
    int calls = 0, status = 0;
    do {
        status = stop_joint_single_joint(0.5f, 0.2f, kDec, &angle, &speed);
        ++calls;
    } while (status == 0 && calls < 1000);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(calls, 48);
    EXPECT_NEAR(angle, 0.212f, 1e-6f);
    EXPECT_EQ(speed, 0.0f);
    // Cleared at rest: the next stop begins anew.
    status = stop_joint_single_joint(0.0f, 1.0f, kDec, &angle, &speed);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(angle, 1.0f);
}

TEST(Trapezium, AngleAndSpeedAtPeriodK)
{
    libalgo_set_control_loop_period(kT);
    int state = 0;
    float speed = 0.0f;
    // v_s = 1, a = 10, N = 100, D = 0.05
    const float q = trapezium(50, 50, &state, &speed, 1.0f, 10.0f, 0.05f, 0.0f);
    EXPECT_EQ(state, -1);
    EXPECT_NEAR(q, 0.05f, 1e-7f);
    state = 0;
    const float q2 = trapezium(100, 20, &state, &speed, 1.0f, 10.0f, 0.05f, 0.0f);
    EXPECT_EQ(state, 0);
    EXPECT_NEAR(q2, 0.02 - 10 * 0.02 * 0.02 / 2, 1e-7);
    EXPECT_NEAR(speed, 0.8f, 1e-6f);
}

}  // namespace
