// Linear-move mode of both seven-axis solvers: tracking of nearby targets,
// a straight line at 1 ms, the singular fallbacks checked against a
// resolved-rate step built independently (finite-difference Jacobian), mode
// selection, whole turns of joint 7 and the candidate ranking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "../../../algo/src/qvix_inv_kinematics/ikine_seven_axis_common.h"
#include "seven_axis_test_util.h"

namespace {

using Vec7 = Eigen::Matrix<double, 7, 1>;
using Jac = Eigen::Matrix<double, 6, 7>;

Eigen::Matrix4d fk(const Vec7& q)
{
    float f[8] = {0};
    for (int i = 0; i < 7; ++i)
        f[i] = static_cast<float>(q(i));
    return ik7::to_eigen(forward_kinematics_e(f));
}

Eigen::Vector3d vex(const Eigen::Matrix3d& S)
{
    return Eigen::Vector3d(S(2, 1) - S(1, 2), S(0, 2) - S(2, 0), S(1, 0) - S(0, 1)) / 2.0;
}

// Flange-frame Jacobian by central differences of the forward kinematics.
Jac numeric_jacobian(const Vec7& q)
{
    const Eigen::Matrix4d T = fk(q);
    const Eigen::Matrix3d Rt = T.block<3, 3>(0, 0).transpose();
    Jac J;
    const double h = 1e-3;
    for (int k = 0; k < 7; ++k) {
        Vec7 a = q, b = q;
        a(k) += h;
        b(k) -= h;
        const Eigen::Matrix4d d = (fk(a) - fk(b)) / (2 * h);
        J.block<3, 1>(0, k) = Rt * d.block<3, 1>(0, 3);
        J.block<3, 1>(3, k) = vex(Rt * d.block<3, 3>(0, 0));
    }
    return J;
}

// One resolved-rate step toward target in the flange frame; the rotation
// error is the exact rotation vector (DI75) or its small-angle form (RAV72).
Vec7 rate_step(const Vec7& q, const Eigen::Matrix4d& target, bool exact_rotation, Jac* J_out = nullptr,
               Eigen::Matrix<double, 7, 6>* Jp_out = nullptr)
{
    const Eigen::Matrix4d T = fk(q);
    const Eigen::Matrix3d Rc = T.block<3, 3>(0, 0), Rt = target.block<3, 3>(0, 0);
    Eigen::Matrix<double, 6, 1> e;
    e.head<3>() = Rc.transpose() * (target.block<3, 1>(0, 3) - T.block<3, 1>(0, 3));
    if (exact_rotation) {
        const Eigen::AngleAxisd aa(Rt * Rc.transpose());
        e.tail<3>() = Rc.transpose() * (aa.axis() * aa.angle());
    } else {
        e.tail<3>() = vex(Rc.transpose() * Rt);
    }
    const Jac J = numeric_jacobian(q);
    const Eigen::Matrix<double, 7, 6> Jp = J.transpose() * (J * J.transpose()).inverse();
    if (J_out)
        *J_out = J;
    if (Jp_out)
        *Jp_out = Jp;
    return Jp * e;
}

Vec7 to_vec(const float* q)
{
    Vec7 v;
    for (int i = 0; i < 7; ++i)
        v(i) = q[i];
    return v;
}

class LinearMove : public ::testing::TestWithParam<RobotType> {
protected:
    void SetUp() override
    {
        ik7::select(GetParam());
        ik7::linear_move();
    }
};

// Small steps: solved, no over-speed at ratio 5, the pose reached.
TEST_P(LinearMove, TracksNearbyTargets)
{
    const RobotType type = GetParam();
    std::mt19937 rng(31 + type);
    std::uniform_real_distribution<float> delta(-0.001f, 0.001f);
    for (int n = 0; n < 200; ++n) {
        const std::vector<float> q = ik7::regular_joints(rng, type);
        std::vector<float> qt = q;
        for (int i = 0; i < 7; ++i)
            qt[i] += delta(rng);
        float out[8] = {0};
        ASSERT_EQ(ik7::solve(type, q.data(), ik7::flange_mat(qt.data()), out), 0) << n;
        EXPECT_EQ(joint_overspeed_judgment(q.data(), out, 5.0f), 0) << n;
        const ik7::PoseError e = ik7::flange_error(qt.data(), out);
        EXPECT_LT(e.position, 1e-4) << n;
        EXPECT_LT(e.angle, 1e-3) << n;
    }
}

// A straight line at 0.1 m/s sampled every 1 ms, each solve starting from
// the last: no over-speed, no jump of the redundancy (every joint step a few
// mrad at most) and every pose on the line.
TEST_P(LinearMove, FollowsAStraightLine)
{
    const RobotType type = GetParam();
    ik7::select(type, 0.001f);
    ik7::linear_move();
    std::mt19937 rng(41 + type);
    for (int line = 0; line < 3; ++line) {
        std::vector<float> q = ik7::regular_joints(rng, type, 0.4);
        const Mat start = ik7::flange_mat(q.data());
        // Partly toward the shoulder, so that the line stays clear of the
        // stretched elbow.
        const Eigen::Vector3d p(start.data[0][3], start.data[1][3], start.data[2][3]);
        const Eigen::Vector3d inward = (Eigen::Vector3d(0, 0, ik7::dh().d[0]) - p).normalized();
        const Eigen::Vector3d dir = (0.7 * Eigen::Vector3d::Random().normalized() + inward).normalized();
        float max_step = 0.0f;
        for (int k = 1; k <= 300; ++k) {
            Mat target = start;
            for (int i = 0; i < 3; ++i)
                target.data[i][3] += static_cast<float>(dir(i) * 1e-4 * k);
            float out[8] = {0};
            ASSERT_EQ(ik7::solve(type, q.data(), target, out), 0) << line << " step " << k;
            ASSERT_EQ(joint_overspeed_judgment(q.data(), out, 5.0f), 0) << line << " step " << k;
            for (int i = 0; i < 7; ++i)
                max_step = std::max(max_step, std::fabs(out[i] - q[i]));
            const Matrix reached = forward_kinematics_e(out);
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(reached.data[i][3], target.data[i][3], 1e-4) << line << " step " << k;
            std::copy(out, out + 7, q.begin());
        }
        // 3 cm at 0.1 m/s moves no joint by more than a few mrad per step.
        EXPECT_LT(max_step, 5e-3) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, LinearMove, ::testing::Values(DI75, RAV72));

// DI75 near a singular pose returns the resolved-rate solution with its
// null-space term (joint 2 at 3 degrees).
TEST(Di75Linear, SingularPoseTakesTheResolvedRateStep)
{
    ik7::select(DI75);
    ik7::linear_move();
    const float q[8] = {0.4f, static_cast<float>(3.0 * ik7::kPi / 180.0), 0.6f, 1.1f, -0.5f, 0.8f, 0.3f, 0.0f};
    float qt[8];
    std::copy(q, q + 8, qt);
    qt[0] += 0.002f;
    qt[3] -= 0.003f;
    qt[6] += 0.002f;
    float out[8] = {0};
    ASSERT_EQ(ik7::solve(DI75, q, ik7::flange_mat(qt), out), 0);

    const Vec7 qr = to_vec(q);
    Jac J;
    Eigen::Matrix<double, 7, 6> Jp;
    const Vec7 dq = rate_step(qr, ik7::to_eigen(forward_kinematics_e(qt)), true, &J, &Jp);
    const ik7::Limits l = ik7::limits();
    Vec7 g;
    for (int k = 0; k < 7; ++k)
        g(k) = -(1.0 / 70.0) * (q[k] - (l.hi[k] + l.lo[k]) / 2.0) / std::pow(l.hi[k] - l.lo[k], 2);
    const Vec7 dn = (Eigen::Matrix<double, 7, 7>::Identity() - Jp * J) * g;
    const Vec7 expected = qr + dq + dn;
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR(out[k], expected(k), 2e-5) << k;
    // The analytic solution at that swivel would reach the pose exactly; the
    // single linearised step does not.
    EXPECT_GT(ik7::flange_error(qt, out).position, 1e-6);
}

// The joint-limit term is dropped as a whole when it would make a joint too
// fast: with a period of 10 us even the tiny term is too fast, with 2 ms it
// moves the arm in its null space.
TEST(Di75Linear, NullSpaceTermDroppedWhenTooFast)
{
    const float q[8] = {2.8f, 0.7f, -2.5f, 1.1f, 2.6f, 0.8f, 5.0f, 0.0f};
    for (float period : {1e-5f, 0.002f}) {
        ik7::select(DI75, period);
        ik7::linear_move();
        float out[8] = {0};
        ASSERT_EQ(ik7::solve(DI75, q, ik7::flange_mat(q), out), 0) << period;
        double moved = 0.0;
        for (int i = 0; i < 7; ++i)
            moved = std::fmax(moved, std::fabs(out[i] - q[i]));
        if (period < 1e-4f)
            EXPECT_LT(moved, 1e-5);
        else
            EXPECT_GT(moved, 1e-4);
        EXPECT_LT(ik7::flange_error(q, out).position, 1e-5) << period;
    }
}

// Range 1 is still the linear mode, 1.0001 already the full search.
TEST(Di75Linear, RangeOneIsTheBoundary)
{
    ik7::select(DI75);
    std::mt19937 rng(5);
    const std::vector<float> q = ik7::regular_joints(rng, DI75);
    std::vector<float> qt = q;
    qt[6] += 0.001f;
    const Mat target = ik7::flange_mat(qt.data());
    auto solve_with = [&](float range, float* out) {
        ikine_set_solution_range_di75(range);
        return ik7::solve(DI75, q.data(), target, out);
    };
    float narrow[8], one[8], above[8], wide[8];
    ASSERT_EQ(solve_with(0.013f, narrow), 0);
    ASSERT_EQ(solve_with(1.0f, one), 0);
    ASSERT_EQ(solve_with(1.0001f, above), 0);
    ASSERT_EQ(solve_with(3.14f, wide), 0);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(one[i], narrow[i]) << i;
        EXPECT_EQ(above[i], wide[i]) << i;
    }
    double diff = 0.0;
    for (int i = 0; i < 7; ++i)
        diff = std::fmax(diff, std::fabs(one[i] - above[i]));
    EXPECT_GT(diff, 1e-4); // the search quantises the swivel
}

// A reference joint 7 near +2 pi and an analytic joint 7 near -0.08: the
// solution is moved by a whole turn toward the reference.
TEST(Di75Linear, Joint7TurnsTowardTheReference)
{
    ik7::select(DI75);
    ik7::linear_move();
    const float q[8] = {0.4f, 0.7f, 0.6f, 1.1f, -0.5f, 0.8f, 6.2f, 0.0f};
    float qt[8];
    std::copy(q, q + 8, qt);
    qt[6] += 0.0005f;
    float out[8] = {0};
    ASSERT_EQ(ik7::solve(DI75, q, ik7::flange_mat(qt), out), 0);
    EXPECT_NEAR(out[6], 6.2005f, 1e-2);
    EXPECT_LT(ik7::flange_error(qt, out).position, 1e-5);
}

// RAV72 in the singular band of joint 2 with a feasible step: the
// resolved-rate solution (the null-space term is below 2.1e-5 rad here).
TEST(Rav72Linear, SingularBandTakesTheResolvedRateStep)
{
    ik7::select(RAV72);
    ik7::linear_move();
    const float q[8] = {0.4f, 0.02f, 0.6f, -1.0f, 0.5f, 0.4f, 0.3f, 0.0f};
    float qt[8];
    std::copy(q, q + 8, qt);
    qt[6] += 0.004f;
    qt[3] += 0.002f;
    float out[8] = {0};
    ASSERT_EQ(ik7::solve(RAV72, q, ik7::flange_mat(qt), out), 0);
    const Vec7 expected = to_vec(q) + rate_step(to_vec(q), ik7::to_eigen(forward_kinematics_e(qt)), false);
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR(out[k], expected(k), 4e-5) << k;
}

// RAV72 with the reference near a singularity (det(J J^T) < 1e-5): a
// solution deeper in it returns -1 with the reference copied; one leaving it
// is solved.
TEST(Rav72Linear, DeepeningASingularityIsRefused)
{
    ik7::select(RAV72);
    ik7::linear_move();
    float q[8] = {0.4f, 0.7f, 0.6f, -0.2143f, 0.5f, 0.4f, 0.3f, 0.0f};
    // Move joint 4 off the stretched elbow until det(J J^T) is about 5e-6.
    while (ik7::jjt_det(q) < 5e-6)
        q[3] -= 0.001f;
    ASSERT_LT(ik7::jjt_det(q), 1e-5);
    struct Row {
        float step;
        int expected;
    };
    for (const Row& r : {Row{0.004f, -1}, Row{-0.004f, 0}}) {
        float qt[8];
        std::copy(q, q + 8, qt);
        qt[3] += r.step;
        float out[8];
        for (float& x : out)
            x = 42.0f;
        EXPECT_EQ(ik7::solve(RAV72, q, ik7::flange_mat(qt), out), r.expected) << r.step;
        if (r.expected == -1) {
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(out[i], q[i]) << i;
        }
    }
}

// Candidate ranking: every joint takes the whole turn inside its limits
// nearest the reference, a joint that fits none rules the candidate out;
// equal costs keep the earlier candidate.
TEST(SevenAxisRanking, WrapRulesAndTies)
{
    ik7::select(RAV72);
    ikine7::Setup s;
    ikine7::load_setup(s);
    const float ref[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f};
    float best[7] = {0};
    float cost = 10000.0f;
    // Joint 6 (modeling range [0, 3.67]) at -0.25 fits no turn: -0.25 and
    // 6.03 both lie outside, so the candidate is never ranked.
    const float outside[7] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, -0.25f, 0.0f};
    EXPECT_FALSE(ikine7::rank_candidate(outside, ref, s, &cost, best));
    EXPECT_EQ(cost, 10000.0f);
    // Joint 1 one turn below its range comes back; joint 6 at 0.25 - 2 pi
    // is lifted by a turn into its range.
    const float a[7] = {0.5f - ikine7::kTwoPi, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f - ikine7::kTwoPi, 0.0f};
    ASSERT_TRUE(ikine7::rank_candidate(a, ref, s, &cost, best));
    EXPECT_NEAR(best[0], 0.5f, 1e-5);
    EXPECT_NEAR(best[5], 0.25f, 1e-5);
    // Same cost (joint 1 at -0.5 instead of 0.5): the first one stays.
    const float b[7] = {-0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f};
    EXPECT_FALSE(ikine7::rank_candidate(b, ref, s, &cost, best));
    EXPECT_NEAR(best[0], 0.5f, 1e-5);
    // Weights: joint 2 counts twice as much as joint 4.
    const float c[7] = {0.5f, 0.0f, 0.0f, 0.3f, 0.0f, 0.25f, 0.0f};
    const float d[7] = {0.5f, 0.3f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f};
    float cost_c = 10000.0f, cost_d = 10000.0f;
    ikine7::rank_candidate(c, ref, s, &cost_c, best);
    ikine7::rank_candidate(d, ref, s, &cost_d, best);
    EXPECT_NEAR(cost_d - cost_c, 0.09f, 1e-5);

    // Acceptance of the spherical-wrist solver: ties keep the first, a joint
    // outside its limits is never accepted.
    ik7::select(DI75);
    ikine7::load_setup(s);
    const float r0[7] = {0};
    const float e[7] = {0.2f, 0, 0, 0, 0, 0, 0}, f[7] = {-0.2f, 0, 0, 0, 0, 0, 0};
    const float g[7] = {0, 0, 0, 3.0f, 0, 0, 0}; // joint 4 beyond 135 degrees
    float best2[7] = {0};
    float cost2 = 1000.0f;
    EXPECT_FALSE(ikine7::accept_candidate(g, r0, s, &cost2, best2));
    EXPECT_TRUE(ikine7::accept_candidate(e, r0, s, &cost2, best2));
    EXPECT_FALSE(ikine7::accept_candidate(f, r0, s, &cost2, best2));
    EXPECT_FLOAT_EQ(best2[0], 0.2f);
}

} // namespace
