// Solver rows: limit widening, TAV tolerances, DAZ63IVI straight wrist and
// shoulder reach, whole turns of joint 6, tie and helper behaviour.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ik_test_util.h"
#include "qvix_ikine.h"
#include "qvix_mathfuncs.h"

namespace {

constexpr double kDeg = ikt::kPi / 180.0;

float widened_upper(float limit)
{
    return static_cast<float>(static_cast<double>(limit) + 0.0087);
}

// VO65 joint 1 (offset 0): the solved value lying 0.0087 beyond the upper
// limit is accepted, 0.0088 beyond is not. The lower limit keeps the other
// shoulder branch out.
TEST(LimitWidening, Vo65AcceptsPoint0087AndRefusesPoint0088)
{
    ikt::select(VO65);
    const float q[8] = {0.5f, 0.4f, 0.6f, 0.3f, 0.7f, 0.2f, 0, 0};
    const Pose target = forward_kinematics(q);
    float out[8] = {0};
    ASSERT_EQ(inverse_kinematics(q, &target, out, 0), 0);
    const float solved = out[0];

    // The smallest limit whose widened value still holds the solved angle.
    float limit = solved - 0.0087f;
    while (widened_upper(limit) < solved)
        limit = std::nextafter(limit, 10.0f);
    while (widened_upper(std::nextafter(limit, -10.0f)) >= solved)
        limit = std::nextafter(limit, -10.0f);
    ASSERT_NEAR(solved - limit, 0.0087, 1e-6);

    float hi[8], lo[8];
    libalgo_get_jointlim_max(hi);
    libalgo_get_jointlim_min(lo);
    lo[0] = solved - 0.5f;
    hi[0] = limit;
    libalgo_set_jointlim_max(hi);
    libalgo_set_jointlim_min(lo);
    EXPECT_EQ(inverse_kinematics(q, &target, out, 0), 0);
    EXPECT_NEAR(out[0], solved, 1e-6);

    hi[0] = solved - 0.0088f;
    libalgo_set_jointlim_max(hi);
    EXPECT_EQ(inverse_kinematics(q, &target, out, 0), -1);
}

TEST(Vo65, StretchedElbowStillSolves)
{
    ikt::select(VO65);
    // User joint 3 of 0 is the stretched elbow (modeling 90 degrees).
    const float q[8] = {0.2f, 0.3f, 0.0f, 0.4f, 0.5f, 0.6f, 0, 0};
    const Pose target = forward_kinematics(q);
    float out[8] = {0};
    ASSERT_EQ(inverse_kinematics(q, &target, out, 0), 0);
    EXPECT_NEAR(out[2], 0.0f, 2e-3);
    EXPECT_LT(ikt::pose_error(forward_kinematics(out), target), 2e-4);
}

TEST(Vo65, WristCentreOnJoint1AxisKeepsJoint1)
{
    ikt::select(VO65);
    // Joints 2 and 3 at 0 put the wrist centre straight above the base.
    const float q[8] = {0.0f, 0.0f, 0.0f, 0.4f, 0.9f, 0.6f, 0, 0};
    const Pose target = forward_kinematics(q);
    float ref[8] = {0.7f, 0.0f, 0.0f, 0.4f, 0.9f, 0.6f, 0, 0};
    float out[8] = {0};
    const int r = inverse_kinematics(ref, &target, out, 0);
    ASSERT_EQ(r, 0);
    EXPECT_FLOAT_EQ(out[0], 0.7f);
    EXPECT_LT(ikt::pose_error(forward_kinematics(out), target), 2e-4);
}

TEST(Vo65, OptionalWristAvoidanceSharesJoints4And6)
{
    ikt::select(VO65);
    libalgo_set_is_avoid_Singularity(1);
    const float q[8] = {0.2f, 0.3f, 0.5f, 0.4f, 0.03f, 0.6f, 0, 0};
    const Pose target = forward_kinematics(q);
    float ref[8];
    std::copy(q, q + 8, ref);
    ref[3] = 0.7f;
    ref[5] = 0.5f;
    float out[8] = {0};
    ASSERT_EQ(inverse_kinematics(ref, &target, out, 0), 0);
    EXPECT_NEAR(out[3] - ref[3], out[5] - ref[5], 1e-5);
    EXPECT_NEAR(out[3] + out[5], q[3] + q[5], 0.01);
    EXPECT_NEAR(out[4], q[4], 1e-3);
    libalgo_set_is_avoid_Singularity(0);
    ASSERT_EQ(inverse_kinematics(ref, &target, out, 0), 0);
    EXPECT_NEAR(out[3], q[3], 2e-3);
}

// TAV (ZOD65, joint 1 limits +-180 degrees): 1 degree of slack while
// choosing, 0.5 degree in the final check.
struct TavCase {
    double target_deg;
    double ref_deg;
    int expected;
    double out_deg;
};

class TavTolerance : public ::testing::TestWithParam<TavCase> {};

TEST_P(TavTolerance, Joint1)
{
    ikt::select(ZOD65);
    const TavCase& c = GetParam();
    float q[8] = {static_cast<float>(c.target_deg * kDeg), 0.3f, 0.5f, -0.4f, 0.8f, 0.2f, 0, 0};
    const Pose target = forward_kinematics(q);
    float ref[8];
    std::copy(q, q + 8, ref);
    ref[0] = static_cast<float>(c.ref_deg * kDeg);
    float out[8] = {0};
    EXPECT_EQ(inverse_kinematics(ref, &target, out, 0), c.expected);
    EXPECT_NEAR(out[0] / kDeg, c.out_deg, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Rows, TavTolerance,
                         ::testing::Values(TavCase{180.4, 180.4, 0, 180.4}, TavCase{180.6, 180.6, -2, 180.6},
                                           TavCase{-180.4, -180.4, 0, -180.4},
                                           // Moved a turn toward the reference, past the final band.
                                           TavCase{-179.3, 179.0, -2, 180.7},
                                           TavCase{-179.3, -179.0, 0, -179.3}));

TEST(Tav, NearlyStraightWristKeepsJoint6)
{
    ikt::select(ZAD63);
    const float q[8] = {0.4f, 0.3f, 0.6f, -0.5f, 0.02f, 0.9f, 0, 0};
    const Pose target = forward_kinematics(q);
    float ref[8];
    std::copy(q, q + 8, ref);
    ref[5] = 0.5f;
    float out[8] = {0};
    ASSERT_EQ(inverse_kinematics(ref, &target, out, 0), 0);
    EXPECT_FLOAT_EQ(out[5], 0.5f);
    // Joint 4 takes the whole wrist rotation; the position is met.
    const Pose back = forward_kinematics(out);
    EXPECT_NEAR(back.position.x, target.position.x, 1e-3);
    EXPECT_NEAR(back.position.y, target.position.y, 1e-3);
    EXPECT_NEAR(back.position.z, target.position.z, 1e-3);
}

TEST(Tav, ClampedReferenceCountsNoTurn)
{
    ikt::select(ZOD65);
    // Joint 6 limit +-180 degrees: with the clamp value 6.283185 the whole
    // turn is 0, so a solution near 0 is returned as it is.
    const float q[8] = {0.4f, 0.3f, 0.6f, -0.5f, 0.8f, 0.05f, 0, 0};
    const Pose target = forward_kinematics(q);
    float ref[8];
    std::copy(q, q + 8, ref);
    ref[5] = 6.283185f;
    float out[8] = {0};
    ASSERT_EQ(inverse_kinematics(ref, &target, out, 0), 0);
    EXPECT_NEAR(out[5], 0.05f, 1e-3);
}

TEST(Tav, HelperFunctions)
{
    const double tol = 1.0 * kDeg;
    const double ref = 179.0 * kDeg;
    double cand = -179.0 * kDeg;
    EXPECT_NEAR(find_nearest_joint(&ref, &cand, &tol, -ikt::kPi, ikt::kPi), 2.0 * kDeg, 1e-9);
    EXPECT_NEAR(cand, 181.0 * kDeg, 1e-9);
    double far = 3.0;
    EXPECT_EQ(find_nearest_joint(&ref, &far, &tol, -0.5, 0.5), 1000000.0);
    EXPECT_EQ(far, 3.0);
    double nan = std::nan("");
    EXPECT_EQ(find_nearest_joint(&ref, &nan, &tol, -4.0, 4.0), 1000000.0);

    const double v[5] = {3.0, 1.0, 2.0, 1.0, 5.0};
    EXPECT_EQ(find_min_index(v, 5), 1);
    EXPECT_EQ(find_min_index(v, 1), 0);
    EXPECT_EQ(find_min_index(v, 0), 0);
}

TEST(Daz, StraightWristSharesTheChangeEqually)
{
    ikt::select(DAZ63IVI);
    const float q[8] = {0.3f, 0.4f, 0.5f, 0.6f, 1e-3f, -0.2f, 0, 0};
    const Pose target = forward_kinematics(q);
    float ref[8];
    std::copy(q, q + 8, ref);
    ref[3] = 0.2f;
    ref[5] = 0.1f;
    float out[8] = {0};
    ASSERT_EQ(inverse_kinematics(ref, &target, out, 0), 0);
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_NEAR(out[3] - ref[3], out[5] - ref[5], 1e-5);
    EXPECT_NEAR(out[3] + out[5], q[3] + q[5], 2e-3);
}

TEST(Daz, WristCentreInsideTheShoulderOffsetIsUnreachable)
{
    ikt::select(DAZ63IVI);
    DH dh;
    libalgo_get_dh_value(&dh);
    ASSERT_NE(dh.d[1], 0.0f);
    // Tool pointing up with the wrist centre 1 mm from the joint 1 axis.
    const Pose p = {{0.001f, 0.0f, 0.6f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    const float ref[8] = {0};
    float out[8];
    for (float& v : out)
        v = 9.0f;
    EXPECT_EQ(inverse_kinematics(ref, &p, out, 0), -1);
    for (float v : out)
        EXPECT_EQ(v, 9.0f);
}

TEST(Daz, SolutionOutsideTheLimitsIsReported)
{
    ikt::select(DAZ63IVI);
    const float q[8] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, -0.2f, 0, 0};
    const Pose target = forward_kinematics(q);
    float hi[8];
    libalgo_get_jointlim_max(hi);
    hi[1] = 0.3f;
    libalgo_set_jointlim_max(hi);
    float out[8] = {0};
    EXPECT_EQ(inverse_kinematics(q, &target, out, 0), -2);
    // Joint 1 was converted before joint 2 failed.
    EXPECT_NEAR(out[0], q[0], 1e-3);
}

TEST(Daz, ClosedFormAndSolverAgreeAgainstTheTable)
{
    // The solver inverts the DAZ63IVI closed form (last twist +90 degrees),
    // not the chain of the default table.
    ikt::select(DAZ63IVI);
    const float q[8] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, -0.2f, 0, 0};
    const Matrix F = forward_kinematics_e(q);
    const Matrix chain = kin_universal_kinematics_Tn(q, "machine", "T0n");
    float out[8] = {0};
    const Pose from_chain = transformation_matrix_to_pose(chain);
    const Pose from_closed = transformation_matrix_to_pose(F);
    ASSERT_EQ(inverse_kinematics(q, &from_closed, out, 0), 0);
    EXPECT_LT(ikt::joint_error(out, q, 6), 2e-3);
    ASSERT_EQ(inverse_kinematics(q, &from_chain, out, 0), 0);
    EXPECT_GT(ikt::joint_error(out, q, 6), 0.1);
}

TEST(Daz, JointBeyondItsLimitIsBroughtBackByOneTurn)
{
    ikt::select(DAZ63IVI);
    // Joint 6 limit +-360 degrees: a reference one turn up would carry the
    // turn past the limit; the final wrap takes it back inside.
    const float q[8] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.2f, 0, 0};
    const Pose target = forward_kinematics(q);
    float ref[8];
    std::copy(q, q + 8, ref);
    ref[5] = 0.2f + 6.2831853f;
    float out[8] = {0};
    ASSERT_EQ(inverse_kinematics(ref, &target, out, 0), 0);
    EXPECT_NEAR(out[5], 0.2f, 2e-3);
}

} // namespace
