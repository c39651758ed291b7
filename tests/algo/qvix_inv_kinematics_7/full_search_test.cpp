// Full search of both seven-axis solvers: round trips through forward
// kinematics, whole turns of joint 7, unreachable targets and the
// no-candidate result.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "seven_axis_test_util.h"

namespace {

class FullSearch : public ::testing::TestWithParam<RobotType> {
protected:
    void SetUp() override
    {
        ik7::select(GetParam());
        ik7::full_search();
    }
};

// Reference near (not at) the sampled joints: the search has to find its
// own solution, which must reproduce the pose inside the limits.
TEST_P(FullSearch, RoundTripFromNearbyReference)
{
    const RobotType type = GetParam();
    std::mt19937 rng(7 + type);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    for (int n = 0; n < 300; ++n) {
        const std::vector<float> q = ik7::regular_joints(rng, type, 0.2);
        std::vector<float> ref = q;
        for (int i = 0; i < 7; ++i)
            ref[i] += noise(rng);
        float out[8] = {0};
        ASSERT_EQ(ik7::solve(type, ref.data(), ik7::flange_mat(q.data()), out), 0) << n;
        const ik7::PoseError e = ik7::flange_error(q.data(), out);
        EXPECT_LT(e.position, 1e-4) << n;
        EXPECT_LT(e.angle, 1e-3) << n;
        EXPECT_TRUE(ik7::inside_limits(out)) << n;
    }
}

// From its own reference the RAV72 search returns that very configuration,
// which needs the reference joint 7 itself: it lies between two scan values.
TEST(Rav72FullSearch, OwnReferenceComesBack)
{
    ik7::select(RAV72);
    ik7::full_search();
    std::mt19937 rng(11);
    for (int n = 0; n < 50; ++n) {
        const std::vector<float> q = ik7::regular_joints(rng, RAV72);
        float out[8] = {0};
        ASSERT_EQ(ik7::solve(RAV72, q.data(), ik7::flange_mat(q.data()), out), 0) << n;
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(out[i], q[i], 1e-3) << n << " joint " << i;
    }
}

// Through the front end with tool, work frame and mounting rotation.
TEST_P(FullSearch, FrontEndWithFrames)
{
    const RobotType type = GetParam();
    const Coord tool = {0.01f, -0.02f, 0.08f, 0.1f, -0.2f, 0.3f};
    const Coord work = {0.2f, 0.1f, -0.05f, 0.05f, 0.1f, -0.4f};
    const Euler mount = {0.1f, -0.05f, 0.2f};
    libalgo_set_tool_cs_params(&tool);
    libalgo_set_work_cs_params(&work);
    libalgo_set_robot_install_angle(&mount);
    std::mt19937 rng(3 + type);
    for (int n = 0; n < 30; ++n) {
        const std::vector<float> q = ik7::regular_joints(rng, type);
        const Pose target = forward_kinematics(q.data());
        float out[8] = {0};
        ASSERT_EQ(inverse_kinematics(q.data(), &target, out, 0), 0) << n;
        const ik7::PoseError e = ik7::flange_error(q.data(), out);
        EXPECT_LT(e.position, 1e-4) << n;
        EXPECT_LT(e.angle, 1e-3) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, FullSearch, ::testing::Values(DI75, RAV72));

// Targets far outside the workspace: -1, output untouched and free of NaN,
// in both modes of both solvers.
struct UnreachableCase {
    RobotType type;
    int strategy;
};

class Unreachable : public ::testing::TestWithParam<UnreachableCase> {};

TEST_P(Unreachable, NoSolutionAndNoNaN)
{
    const UnreachableCase& c = GetParam();
    ik7::select(c.type);
    ikine_set_7dof_solver_search_strategy(c.strategy);
    std::mt19937 rng(23 + c.type * 2 + c.strategy);
    std::uniform_real_distribution<float> dir(-1.0f, 1.0f);
    for (int n = 0; n < 20; ++n) {
        const std::vector<float> q = ik7::regular_joints(rng, c.type);
        Mat target = ik7::flange_mat(q.data());
        float v[3] = {dir(rng), dir(rng), dir(rng)};
        const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; ++i)
            target.data[i][3] = 2.5f * v[i] / len;
        float out[8];
        for (float& x : out)
            x = 42.0f;
        EXPECT_EQ(ik7::solve(c.type, q.data(), target, out), -1) << n;
        for (float x : out)
            EXPECT_EQ(x, 42.0f) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Unreachable,
                         ::testing::Values(UnreachableCase{DI75, 0}, UnreachableCase{DI75, 1},
                                           UnreachableCase{RAV72, 0}, UnreachableCase{RAV72, 1}));

// Bad input: not a number in the target or the reference, a reference far
// beyond any joint position, or missing arrays.
TEST(SevenAxisInput, NotANumberIsRefused)
{
    for (RobotType type : {DI75, RAV72}) {
        ik7::select(type);
        ik7::full_search();
        const float q[8] = {0.3f, 0.5f, 0.4f, 0.6f, 0.3f, 0.5f, 0.2f, 0.0f};
        Mat target = ik7::flange_mat(q);
        float out[8] = {0};
        float bad_ref[8] = {0.3f, NAN, 0.4f, 0.6f, 0.3f, 0.5f, 0.2f, 0.0f};
        EXPECT_EQ(ik7::solve(type, bad_ref, target, out), -1) << type;
        // Finite, but no joint position either.
        float far_ref[8] = {0.3f, 0.5f, 0.4f, 0.6f, 0.3f, 0.5f, 1e30f, 0.0f};
        EXPECT_EQ(ik7::solve(type, far_ref, target, out), -1) << type;
        target.data[1][3] = NAN;
        EXPECT_EQ(ik7::solve(type, q, target, out), -1) << type;
        EXPECT_EQ(ik7::solve(type, q, ik7::flange_mat(q), nullptr), -1) << type;
    }
}

// DI75: limits that no configuration satisfies give -1 at once and never
// touch the output.
TEST(Di75FullSearch, NoAcceptedCandidateIsNoSolution)
{
    ik7::select(DI75);
    ik7::full_search();
    const float q[8] = {0.3f, 0.6f, 0.5f, 0.9f, -0.4f, 0.7f, 0.2f, 0.0f};
    const Mat target = ik7::flange_mat(q);
    float hi[8], lo[8];
    libalgo_get_jointlim_max(hi);
    libalgo_get_jointlim_min(lo);
    hi[3] = 0.2f; // the target needs |joint 4| = 0.9
    lo[3] = -0.2f;
    libalgo_set_jointlim_max(hi);
    libalgo_set_jointlim_min(lo);
    float out[8];
    for (float& x : out)
        x = 42.0f;
    EXPECT_EQ(ik7::solve(DI75, q, target, out), -1);
    for (float x : out)
        EXPECT_EQ(x, 42.0f);
}

// RAV72 whole turns of joint 7: the search runs near 7.0 - 2 pi and the turn
// is added back; with the factory limits joint 7 then fails the limit check
// (the earlier joints already converted), with wide limits it is a solution.
struct TurnCase {
    int strategy;
    bool wide_limits;
    int expected;
};

class Rav72WholeTurns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(Rav72WholeTurns, ReferenceJoint7Of7Rad)
{
    const TurnCase& c = GetParam();
    ik7::select(RAV72);
    ikine_set_7dof_solver_search_strategy(c.strategy);
    if (c.wide_limits) {
        float hi[8], lo[8];
        libalgo_get_jointlim_max(hi);
        libalgo_get_jointlim_min(lo);
        hi[6] = 8.0f;
        lo[6] = -8.0f;
        libalgo_set_jointlim_max(hi);
        libalgo_set_jointlim_min(lo);
    }
    const float turn = static_cast<float>(2.0 * ik7::kPi);
    const float ref[8] = {0.4f, 0.6f, -0.5f, -0.9f, 0.7f, 0.5f, 7.0f, 0.0f};
    float q[8];
    std::copy(ref, ref + 8, q);
    q[6] = 7.0f - turn + 0.0005f;
    float out[8] = {0};
    EXPECT_EQ(ik7::solve(RAV72, ref, ik7::flange_mat(q), out), c.expected);
    EXPECT_NEAR(out[6], 7.0005f, 1e-3);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out[i], q[i], 1e-2) << i; // user convention
    out[6] -= turn;
    const ik7::PoseError e = ik7::flange_error(q, out);
    EXPECT_LT(e.position, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Rows, Rav72WholeTurns,
                         ::testing::Values(TurnCase{0, false, -2}, TurnCase{0, true, 0}, TurnCase{1, false, -2},
                                           TurnCase{1, true, 0}));

} // namespace
