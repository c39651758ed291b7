// Inverse kinematics of every six-axis model through the front end:
// forward kinematics of random regular joints, solved back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ik_test_util.h"
#include "qvix_ikine.h"

namespace {

struct ModelCase {
    RobotType type;
    // Becomes the suffix of the generated test name, so it has to be unique in the list and hold
    // only letters, digits or underscores, as GoogleTest requires.
    const char* name;
};

class RoundTrip : public ::testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override
    {
        ikt::select(GetParam().type);
        // Non-zero frames are set before each test body, so a round trip closes only if forward
        // and inverse kinematics apply them consistently.
        ikt::set_frames({0.01f, -0.02f, 0.11f, 0.2f, -0.1f, 0.7f}, {0.3f, 0.2f, -0.1f, 0.1f, -0.2f, 0.5f},
                        {0.2f, 0.1f, -0.3f});
    }
};

TEST_P(RoundTrip, SolvesBackToTheSameJoints)
{
    // A fixed seed per model lets a failing k be reproduced by running the test again.
    std::mt19937 rng(100 + GetParam().type);
    int solved = 0;
    for (int k = 0; k < 300; ++k) {
        const std::vector<float> q = ikt::regular_joints(rng, GetParam().type);
        const Pose target = forward_kinematics(q.data());
        float out[8] = {0};
        ASSERT_EQ(inverse_kinematics(q.data(), &target, out, 0), 0) << k;
        const Pose back = forward_kinematics(out);
        EXPECT_LT(ikt::pose_error(back, target), 1e-4) << k;
        // The pose check alone would also pass for another arm branch reaching the same target;
        // comparing joints with the reference rules that out.
        EXPECT_LT(ikt::joint_error(out, q.data(), 6), 2e-3) << k;
        ++solved;
    }
    EXPECT_EQ(solved, 300);
}

TEST_P(RoundTrip, NearbyReferenceKeepsTheBranch)
{
    std::mt19937 rng(200 + GetParam().type);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int k = 0; k < 100; ++k) {
        const std::vector<float> q = ikt::regular_joints(rng, GetParam().type, 0.1);
        std::vector<float> ref = q;
        for (int i = 0; i < 6; ++i)
            ref[i] += noise(rng);
        // The target comes from q, not ref. Noise reaches 0.05 rad, 25 times the 2e-3 tolerance,
        // so handing back the reference would normally fail.
        const Pose target = forward_kinematics(q.data());
        float out[8] = {0};
        ASSERT_EQ(inverse_kinematics(ref.data(), &target, out, 0), 0) << k;
        EXPECT_LT(ikt::joint_error(out, q.data(), 6), 2e-3) << k;
    }
}

TEST_P(RoundTrip, EulerFlagTakesTheOrientationFromTheEulerAngles)
{
    std::mt19937 rng(300 + GetParam().type);
    const std::vector<float> q = ikt::regular_joints(rng, GetParam().type);
    Pose target = forward_kinematics(q.data());
    // An all-zero quaternion describes no rotation, so with the last argument at 1 the solve can
    // succeed only through the Euler angles that forward_kinematics filled in.
    target.quaternion = Quat{0.0f, 0.0f, 0.0f, 0.0f};
    float out[8] = {0};
    ASSERT_EQ(inverse_kinematics(q.data(), &target, out, 1), 0);
    EXPECT_LT(ikt::joint_error(out, q.data(), 6), 2e-3);
}

TEST_P(RoundTrip, UnreachableTargetHasNoSolution)
{
    const float q[8] = {0.1f, 0.3f, 0.4f, 0.2f, 0.5f, 0.1f, 0, 0};
    Pose target = forward_kinematics(q);
    // Shifts only the position, by 3 m; the expected -1 means no solution, unlike -2 for one
    // outside the joint limits.
    target.position.x += 3.0f;
    float out[8] = {0};
    EXPECT_EQ(inverse_kinematics(q, &target, out, 0), -1);
}

INSTANTIATE_TEST_SUITE_P(SixAxis, RoundTrip,
                         ::testing::Values(ModelCase{VO65, "VO65"}, ModelCase{ZUZ63OD, "ZUZ63OD"},
                                           ModelCase{DOD63UV, "DOD63UV"}, ModelCase{DAZ63IVI, "DAZ63IVI"},
                                           ModelCase{ZOD65, "ZOD65"}, ModelCase{RIV62, "RIV62"},
                                           ModelCase{ZAD63, "ZAD63"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
