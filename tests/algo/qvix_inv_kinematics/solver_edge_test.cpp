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

// TAV (ZOD65, joint 1 limits +-180 degrees): 0.5 degree of slack at the
// limits; of the whole turns of a joint only those within it count, the one
// nearest the reference wins.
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
                         ::testing::Values(TavCase{180.4, 180.4, 0, 180.4},
                                           // 180.6 is past the band, its turn -179.4 inside.
                                           TavCase{180.6, 180.6, 0, -179.4}, TavCase{-180.4, -180.4, 0, -180.4},
                                           // A turn toward the reference would leave the band.
                                           TavCase{-179.3, 179.0, 0, -179.3}, TavCase{-179.3, -179.0, 0, -179.3}));

// Limits closed around the target joints (no other branch fits): joint 1
// solved 0.4 degree past its upper or lower limit is accepted, 0.6 degree
// past it is a solution outside the limits.
TEST(Tav, FinalBandIsHalfADegree)
{
    ikt::select(ZOD65);
    const float q[8] = {0.7f, 0.3f, 0.5f, -0.4f, 0.8f, 0.2f, 0, 0};
    const Pose target = forward_kinematics(q);
    struct Row {
        double beyond_deg;
        bool upper;
        int expected;
    };
    for (const Row& r : {Row{0.4, true, 0}, Row{0.6, true, -2}, Row{0.4, false, 0}, Row{0.6, false, -2}}) {
        float hi[8], lo[8];
        for (int i = 0; i < 8; ++i) {
            hi[i] = q[i] + 0.05f;
            lo[i] = q[i] - 0.05f;
        }
        if (r.upper)
            hi[0] = q[0] - static_cast<float>(r.beyond_deg * kDeg);
        else
            lo[0] = q[0] + static_cast<float>(r.beyond_deg * kDeg);
        libalgo_set_jointlim_max(hi);
        libalgo_set_jointlim_min(lo);
        float out[8] = {0};
        EXPECT_EQ(inverse_kinematics(q, &target, out, 0), r.expected) << r.beyond_deg << " " << r.upper;
        if (r.expected == 0) {
            EXPECT_LT(ikt::pose_error(forward_kinematics(out), target), 1e-4);
        }
    }
}

// A wrist 0.02 rad from straight is not straight: joints 4 and 6 come from
// the target. At the straight wrist (joint 5 at 0) only joints 4 and 6
// together are fixed: joint 6 keeps its reference. The pose is met both ways.
TEST(Tav, WristNearAndAtStraight)
{
    ikt::select(ZAD63);
    for (const float q5 : {0.02f, 0.0f}) {
        const float q[8] = {0.4f, 0.3f, 0.6f, -0.5f, q5, 0.9f, 0, 0};
        const Pose target = forward_kinematics(q);
        float ref[8];
        std::copy(q, q + 8, ref);
        ref[5] = 0.5f;
        float out[8] = {0};
        ASSERT_EQ(inverse_kinematics(ref, &target, out, 0), 0) << q5;
        EXPECT_LT(ikt::pose_error(forward_kinematics(out), target), 1e-5) << q5;
        if (q5 != 0.0f) {
            EXPECT_NEAR(out[5], q[5], 2e-3);
            EXPECT_NEAR(out[3], q[3], 2e-3);
        } else {
            EXPECT_NEAR(out[5], ref[5], 1e-5);
        }
    }
}

// Tracking through the nearly straight wrist at 1 ms steps: every pose met.
TEST(Tav, TrackingThroughTheStraightWristMeetsEveryPose)
{
    ikt::select(ZOD65);
    float ref[8] = {0.4f, 0.3f, 0.6f, -0.5f, -0.05f, 0.9f, 0, 0};
    for (int k = 0; k <= 100; ++k) {
        float q[8] = {0.4f, 0.3f, 0.6f, -0.5f, -0.05f + 0.001f * k, 0.9f, 0, 0};
        const Pose target = forward_kinematics(q);
        float out[8] = {0};
        ASSERT_EQ(inverse_kinematics(ref, &target, out, 0), 0) << k;
        EXPECT_LT(ikt::pose_error(forward_kinematics(out), target), 1e-4) << k;
        std::copy(out, out + 6, ref);
    }
}

// The stretched planar arm (joint 3 at 0) with the target moved outward
// along it: not moved it is solved (rounding), 1 mm out is out of this shoulder
// branch's reach. Joint 1 is limited to this branch; the other one still
// reaches the target, outside those limits.
TEST(Tav, TargetJustOutOfReachIsRefused)
{
    ikt::select(ZOD65);
    const float q[8] = {0.4f, 0.3f, 0.0f, -0.5f, 0.8f, 0.9f, 0, 0};
    float hi[8], lo[8];
    libalgo_get_jointlim_max(hi);
    libalgo_get_jointlim_min(lo);
    hi[0] = 0.7f;
    lo[0] = 0.1f;
    libalgo_set_jointlim_max(hi);
    libalgo_set_jointlim_min(lo);
    DH dh;
    libalgo_get_dh_value(&dh);
    float m[8] = {0};
    for (int i = 0; i < 6; ++i)
        m[i] = q[i] + dh.offset[i];
    // Origins of joints 2 and 4: the parallel axes span the planar arm.
    Matrix T = unit_matrix(4), T2 = T;
    for (int i = 0; i < 4; ++i) {
        T = matrix_m(T, kin_get_MDH_Ti(i, &dh, m));
        if (i == 1)
            T2 = T;
    }
    double dir[3], len = 0.0;
    for (int i = 0; i < 3; ++i) {
        dir[i] = T.data[i][3] - T2.data[i][3];
        len += dir[i] * dir[i];
    }
    len = std::sqrt(len);
    for (const double push : {0.0, 1e-3}) {
        Pose target = forward_kinematics(q);
        target.position.x += static_cast<float>(push * dir[0] / len);
        target.position.y += static_cast<float>(push * dir[1] / len);
        target.position.z += static_cast<float>(push * dir[2] / len);
        float out[8];
        for (float& v : out)
            v = 9.0f;
        const int r = inverse_kinematics(q, &target, out, 0);
        if (push < 1e-4) {
            EXPECT_EQ(r, 0);
            EXPECT_LT(ikt::pose_error(forward_kinematics(out), target), 1e-4);
        } else {
            EXPECT_EQ(r, -2);
        }
    }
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

// Limits closed around the target joints with joint 2 just out: no
// candidate fits, which is a solution outside the limits.
TEST(Daz, SolutionOutsideTheLimitsIsReported)
{
    ikt::select(DAZ63IVI);
    const float q[8] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, -0.2f, 0, 0};
    const Pose target = forward_kinematics(q);
    float hi[8], lo[8];
    for (int i = 0; i < 8; ++i) {
        hi[i] = q[i] + 0.05f;
        lo[i] = q[i] - 0.05f;
    }
    hi[1] = 0.35f;
    libalgo_set_jointlim_max(hi);
    libalgo_set_jointlim_min(lo);
    float out[8] = {0};
    EXPECT_EQ(inverse_kinematics(q, &target, out, 0), -2);
    hi[1] = 0.45f;
    libalgo_set_jointlim_max(hi);
    ASSERT_EQ(inverse_kinematics(q, &target, out, 0), 0);
    EXPECT_LT(ikt::joint_error(out, q, 6), 2e-3);
}

TEST(Daz, ClosedFormChainAndSolverAgree)
{
    // The solver inverts the DAZ63IVI closed form; the chain of the default
    // table gives the same flange.
    ikt::select(DAZ63IVI);
    const float q[8] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, -0.2f, 0, 0};
    const Matrix F = forward_kinematics_e(q);
    const Matrix chain = kin_universal_kinematics_Tn(q, "machine", "T0n");
    float out[8] = {0};
    const Pose from_chain = transformation_matrix_to_pose(chain);
    const Pose from_closed = transformation_matrix_to_pose(F);
    EXPECT_LT(ikt::pose_error(from_chain, from_closed), 1e-5);
    ASSERT_EQ(inverse_kinematics(q, &from_closed, out, 0), 0);
    EXPECT_LT(ikt::joint_error(out, q, 6), 2e-3);
}

TEST(Daz, JointBeyondItsLimitIsBroughtBackByOneTurn)
{
    ikt::select(DAZ63IVI);
    // Joint 6 limit +-360 degrees: the same joint 6 one turn up from the
    // reference would lie past the limit; whatever turn and branch is
    // chosen lies inside and meets the pose.
    const float q[8] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.2f, 0, 0};
    const Pose target = forward_kinematics(q);
    float ref[8];
    std::copy(q, q + 8, ref);
    ref[5] = 0.2f + 6.2831853f;
    float hi[8];
    libalgo_get_jointlim_max(hi);
    float out[8] = {0};
    ASSERT_EQ(inverse_kinematics(ref, &target, out, 0), 0);
    EXPECT_LE(out[5], hi[5] + 0.0087f);
    EXPECT_LT(ikt::pose_error(forward_kinematics(out), target), 1e-4);
}

} // namespace
