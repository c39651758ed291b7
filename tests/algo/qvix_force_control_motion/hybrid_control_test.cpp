// Hybrid force-position control against a simulated contact and against the
// analytic response of the force-tracking admittance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "force_position_hybrid.h"
#include "motion_support.h"
#include "qvix_mathfuncs.h"

namespace {

using motion_test::Joints;

const double kT = 0.002;

class Hybrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        motion_test::select_arm(VO65, _SF);
        libalgo_init_force_position_hybrid_control_param();
        motion_test::set_feedback(q_);
        const double none[3] = {0, 0, 0};
        motion_test::sense_world_force(q_, none);
        motion_test::settle_sensor(q_);
        start_ = transformation_matrix_to_pose(libalgo_get_matrix_work_to_tool());
        initialize_force_position();
    }

    Pose step(int32_t frame, const int32_t modes[6], const float desired[6], const float limit[6], const Pose& plan)
    {
        return force_position_hybrid_control(q_.data(), frame, modes, desired, limit, plan);
    }

    // The start pose moved by (dx, dy, dz) and turned about world z.
    Pose plan_at(double dx, double dy, double dz, double turn = 0.0) const
    {
        Pose p = start_;
        p.position.x += static_cast<float>(dx);
        p.position.y += static_cast<float>(dy);
        p.position.z += static_cast<float>(dz);
        const Matrix R = matrix_m(euler_to_matrix(0.0f, 0.0f, static_cast<float>(turn)),
                                  quat_to_matrix(p.quaternion.w, p.quaternion.x, p.quaternion.y, p.quaternion.z));
        p.quaternion = matrix_to_quat(R);
        p.euler = matrix_to_euler(R);
        return p;
    }

    Joints q_ = motion_test::kRegular;
    Pose start_{};
};

const float kNoWrench[6] = {0, 0, 0, 0, 0, 0};
const float kLimits[6] = {0.05f, 0.05f, 0.05f, 10.0f, 10.0f, 10.0f};

TEST_F(Hybrid, AllAxesInMotionModeReproduceThePlan)
{
    const int32_t modes[6] = {3, 3, 3, 3, 3, 3};
    const double push[3] = {30.0, -20.0, 10.0}; // ignored by position-controlled axes
    motion_test::sense_world_force(q_, push);
    for (int i = 0; i < 200; ++i) {
        const Pose plan = plan_at(1e-4 * i, -2e-4 * i, 5e-5 * i, 1e-3 * i);
        const Pose out = step(WORK_MODE, modes, kNoWrench, kLimits, plan);
        ASSERT_EQ(std::memcmp(&out, &plan, sizeof out), 0) << "period " << i;
    }
}

TEST_F(Hybrid, FirstPeriodTakesThePlanOnPlannedAxesAndThePresentPoseElsewhere)
{
    const struct {
        int32_t modes[6];
        bool planned[3];
    } cases[] = {{{3, 0, 4, 3, 3, 3}, {true, false, false}},
                 {{5, 6, 7, 3, 3, 3}, {true, true, true}},
                 {{1, 2, 8, 3, 3, 3}, {false, false, false}}};
    const double push[3] = {5.0, 5.0, 5.0};
    for (const auto& c : cases) {
        motion_test::sense_world_force(q_, push);
        motion_test::settle_sensor(q_);
        initialize_force_position();
        const Pose plan = plan_at(0.01, -0.02, 0.03);
        const Pose out = step(WORK_MODE, c.modes, kNoWrench, kLimits, plan);
        const float o[3] = {out.position.x, out.position.y, out.position.z};
        const float p[3] = {plan.position.x, plan.position.y, plan.position.z};
        const float s[3] = {start_.position.x, start_.position.y, start_.position.z};
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(o[a], c.planned[a] ? p[a] : s[a], 1e-6) << "axis " << a;
    }
}

// A surface 5 mm below the tool with stiffness 3000 N/m pushes back along +z;
// the tool is to press on it with 10 N while x follows a line and y holds.
TEST_F(Hybrid, ForceTrackingSettlesOnAStiffContactWithinTheSpeedClamp)
{
    const int32_t modes[6] = {MOTION_MODE, MOTION_MODE, FORCE_TRACKING_MODE, MOTION_MODE, MOTION_MODE, MOTION_MODE};
    const float desired[6] = {0, 0, -10.0f, 0, 0, 0};
    const double k_env = 3000.0, surface = start_.position.z - 0.005;
    const double limit = kLimits[2];
    double z = start_.position.z, max_step = 0.0, max_force = 0.0, force = 0.0;
    for (int i = 0; i < 4000; ++i) {
        force = std::max(0.0, k_env * (surface - z));
        max_force = std::max(max_force, force);
        const double F[3] = {0.0, 0.0, force};
        motion_test::sense_world_force(q_, F);
        const Pose plan = plan_at(2e-5 * i, 0.0, 0.0);
        const Pose out = step(WORK_MODE, modes, desired, kLimits, plan);
        ASSERT_EQ(out.position.x, plan.position.x);
        ASSERT_EQ(out.position.y, plan.position.y);
        ASSERT_EQ(std::memcmp(&out.quaternion, &plan.quaternion, sizeof out.quaternion), 0);
        if (i > 0)
            max_step = std::max(max_step, std::fabs(out.position.z - z));
        z = out.position.z;
    }
    EXPECT_NEAR(force, 10.0, 0.05);
    EXPECT_LT(max_force, 10.0 * 1.2);
    // The controller's speed is clamped; its displacement per period exceeds
    // limit * T by at most half a period's acceleration.
    const double a_max = (10.0 + 100.0 * limit) / 2.0;
    EXPECT_LE(max_step, limit * kT + 0.5 * a_max * kT * kT);
    EXPECT_GT(max_step, 0.2 * limit * kT); // the clamp did bind on the way down
}

// Analytic response of one force-tracking axis in free space (no contact,
// so no adaptive damping): the admittance with its speed clamp, integrated
// by the controller, then the 5-sample mean of the commanded coordinate.
struct TrackingModel {
    double M = 2.0, B = 100.0, K = 10.0, e, limit;
    double v = 0.0, a = 0.0;
    std::vector<double> window;
    double c;

    TrackingModel(double err, double lim, double start) : e(err), limit(lim), c(start) { window.push_back(start); }

    double step()
    {
        double vn = v + a * kT;
        if (std::fabs(vn) > limit)
            vn = std::copysign(limit, vn);
        const double x = v * kT + 0.5 * a * kT * kT;
        a = (e - K * x - B * vn) / M;
        v = vn;
        window.push_back(c + x);
        double s = 0.0;
        const size_t n = std::min<size_t>(5, window.size());
        for (size_t i = window.size() - n; i < window.size(); ++i)
            s += window[i];
        c = s / n;
        return c;
    }
    void pause() { v = a = 0.0; }
};

TEST_F(Hybrid, PauseRestartsTheControllersFromRestAsTheFirstPeriodDid)
{
    // Work frame centred on the tool keeps the coordinates small.
    Coord work = {start_.position.x, start_.position.y, start_.position.z, 0, 0, 0};
    libalgo_set_work_cs_params(&work);
    motion_test::settle_sensor(q_);
    initialize_force_position();

    const int32_t modes[6] = {MOTION_MODE, MOTION_MODE, FORCE_TRACKING_MODE, MOTION_MODE, MOTION_MODE, MOTION_MODE};
    const float desired[6] = {0, 0, 4.0f, 0, 0, 0};
    Pose plan = plan_at(0, 0, 0);
    plan.position = Pos{0, 0, 0};
    const Pose first = step(WORK_MODE, modes, desired, kLimits, plan);
    EXPECT_NEAR(first.position.z, 0.0, 1e-6);

    TrackingModel with_pause(4.0, kLimits[2], first.position.z), without(4.0, kLimits[2], first.position.z);
    double worst = 0.0, apart = 0.0;
    for (int i = 1; i <= 120; ++i) {
        if (i == 60) {
            initialize_force_position_pause();
            with_pause.pause();
        }
        const double z = step(WORK_MODE, modes, desired, kLimits, plan).position.z;
        const double expect = with_pause.step();
        const double other = without.step();
        worst = std::max(worst, std::fabs(z - expect));
        apart = std::max(apart, std::fabs(other - expect));
    }
    EXPECT_LT(worst, 2e-7);
    EXPECT_GT(apart, 1e-5); // the reset is visible in the response
}

TEST_F(Hybrid, FrameWithoutAxesLeavesThePlanUntouched)
{
    const int32_t modes[6] = {4, 4, 4, 4, 4, 4};
    const float desired[6] = {5, 5, 5, 1, 1, 1};
    const double push[3] = {30.0, 0.0, 0.0};
    motion_test::sense_world_force(q_, push);
    for (int i = 0; i < 20; ++i) {
        const Pose plan = plan_at(1e-3 * i, 0, 0);
        const Pose out = step(2, modes, desired, kLimits, plan);
        ASSERT_EQ(std::memcmp(&out, &plan, sizeof out), 0);
    }
}

TEST_F(Hybrid, ToolFrameForceTrackingMovesAlongTheToolAxis)
{
    const int32_t modes[6] = {ANCHOR_MODE, ANCHOR_MODE, FORCE_TRACKING_MODE, MOTION_MODE, MOTION_MODE, MOTION_MODE};
    const float desired[6] = {0, 0, 4.0f, 0, 0, 0};
    Pose out = step(TOOL_MODE, modes, desired, kLimits, start_);
    for (int i = 0; i < 300; ++i)
        out = step(TOOL_MODE, modes, desired, kLimits, start_);
    const Matrix T = pose_quat_to_transformation_matrix(start_);
    const double d[3] = {out.position.x - start_.position.x, out.position.y - start_.position.y,
                         out.position.z - start_.position.z};
    const double along = d[0] * T.data[0][2] + d[1] * T.data[1][2] + d[2] * T.data[2][2];
    EXPECT_GT(along, 1e-3);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(d[k], along * T.data[k][2], 1e-5);
}

double angle_between(const Quat& a, const Quat& b)
{
    // From the chord, which stays accurate for small angles.
    const double m = std::sqrt(std::pow(a.w - b.w, 2) + std::pow(a.x - b.x, 2) + std::pow(a.y - b.y, 2) +
                               std::pow(a.z - b.z, 2));
    const double p = std::sqrt(std::pow(a.w + b.w, 2) + std::pow(a.x + b.x, 2) + std::pow(a.y + b.y, 2) +
                               std::pow(a.z + b.z, 2));
    return 4.0 * std::asin(std::min(1.0, std::min(m, p) / 2.0));
}

// 6 N pressing along the tool's z axis while the plan slides along tool x and
// the z axis drifts by its force tracking: the motion is not perpendicular to
// the tool axis, so the pose-adaptive controller tilts it, but only once more
// than 1000 periods have carried more than 4 N.
TEST_F(Hybrid, PoseAdaptiveModeTiltsOnlyAfterAThousandLoadedPeriods)
{
    const Matrix R = quat_to_matrix(start_.quaternion.w, start_.quaternion.x, start_.quaternion.y,
                                    start_.quaternion.z);
    const double F[3] = {6.0 * R.data[0][2], 6.0 * R.data[1][2], 6.0 * R.data[2][2]};
    motion_test::sense_world_force(q_, F);
    motion_test::settle_sensor(q_);
    initialize_force_position();
    const int32_t modes[6] = {MOTION_MODE, ANCHOR_MODE, FORCE_TRACKING_POSE_ADAPTIVE_MODE,
                              ANCHOR_MODE, ANCHOR_MODE, ANCHOR_MODE};
    const float desired[6] = {0, 0, -4.0f, 0, 0, 0};
    Quat prev = start_.quaternion;
    double last_angle = 0.0, max_turn = 0.0;
    for (int i = 0; i <= 1300; ++i) {
        Pose plan = start_;
        plan.position.x += static_cast<float>(2e-5 * i * R.data[0][0]);
        plan.position.y += static_cast<float>(2e-5 * i * R.data[1][0]);
        plan.position.z += static_cast<float>(2e-5 * i * R.data[2][0]);
        const Pose out = step(TOOL_MODE, modes, desired, kLimits, plan);
        last_angle = angle_between(out.quaternion, start_.quaternion);
        if (i <= 1000) {
            ASSERT_LT(last_angle, 1e-5) << "period " << i;
        }
        max_turn = std::max(max_turn, angle_between(out.quaternion, prev));
        prev = out.quaternion;
    }
    EXPECT_GT(last_angle, 1e-3);
    EXPECT_LE(max_turn, 0.002 + 1e-6); // at most 2 mrad of correction a period

    // In the work frame the same mode holds the coordinate.
    initialize_force_position();
    const int32_t work_modes[6] = {3, 3, FORCE_TRACKING_POSE_ADAPTIVE_MODE, 3, 3, 3};
    for (int i = 0; i < 200; ++i) {
        const Pose out = step(WORK_MODE, work_modes, desired, kLimits, plan_at(1e-4 * i, 0, 1e-4 * i));
        ASSERT_NEAR(out.position.z, start_.position.z, 1e-6);
    }
}

TEST(HybridParameters, SetterRefusesZeroNegativeAndNonFiniteGains)
{
    const FORCE_POSITION_HYBRID_CONTROL_PARAM* d = libalgo_init_force_position_hybrid_control_param();
    EXPECT_EQ(d->force_M, 2.0f);
    EXPECT_EQ(d->force_B, 100.0f);
    EXPECT_EQ(d->force_K, 10.0f);
    EXPECT_EQ(d->torque_M, 0.1f);
    const FORCE_POSITION_HYBRID_CONTROL_PARAM good = {3.0f, 80.0f, 5.0f, 0.2f, 2.0f, 0.5f};
    ASSERT_EQ(libalgo_set_force_position_hybrid_control_param(good), 0);
    for (int field = 0; field < 6; ++field)
        for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
            FORCE_POSITION_HYBRID_CONTROL_PARAM p = good;
            (&p.force_M)[field] = bad;
            EXPECT_EQ(libalgo_set_force_position_hybrid_control_param(p), -1) << field << " " << bad;
            const FORCE_POSITION_HYBRID_CONTROL_PARAM now = libalgo_get_force_position_hybrid_control_param();
            EXPECT_EQ(std::memcmp(&now, &good, sizeof now), 0);
        }
    libalgo_init_force_position_hybrid_control_param();
}

}  // namespace
