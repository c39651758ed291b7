// Hybrid force-position control against a simulated contact and against the
// analytic response of the force-tracking admittance.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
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
    // The controller's speed is clamped, and so is its displacement in one
    // period (up to rounding of the coordinates).
    EXPECT_LE(max_step, limit * kT * (1.0 + 1e-4));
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

TEST(HybridParameters, SetterTakesPureDampingAndRefusesZeroMassNegativeAndNonFiniteGains)
{
    const FORCE_POSITION_HYBRID_CONTROL_PARAM* d = libalgo_init_force_position_hybrid_control_param();
    EXPECT_EQ(d->force_M, 2.0f);
    EXPECT_EQ(d->force_B, 100.0f);
    EXPECT_EQ(d->force_K, 10.0f);
    EXPECT_EQ(d->torque_M, 0.1f);
    const FORCE_POSITION_HYBRID_CONTROL_PARAM good = {3.0f, 80.0f, 5.0f, 0.2f, 2.0f, 0.5f};
    ASSERT_EQ(libalgo_set_force_position_hybrid_control_param(good), 0);
    // fields M, B, K, M, B, K: a zero mass is refused, a zero damping or
    // stiffness taken
    const bool zero_ok[6] = {false, true, true, false, true, true};
    for (int field = 0; field < 6; ++field)
        for (float bad : {0.0f, -1.0f, NAN, INFINITY, -INFINITY}) {
            FORCE_POSITION_HYBRID_CONTROL_PARAM p = good;
            (&p.force_M)[field] = bad;
            const bool ok = bad == 0.0f && zero_ok[field];
            EXPECT_EQ(libalgo_set_force_position_hybrid_control_param(p), ok ? 0 : -1) << field << " " << bad;
            const FORCE_POSITION_HYBRID_CONTROL_PARAM now = libalgo_get_force_position_hybrid_control_param();
            EXPECT_EQ(std::memcmp(&now, ok ? &p : &good, sizeof now), 0) << field << " " << bad;
            ASSERT_EQ(libalgo_set_force_position_hybrid_control_param(good), 0);
        }
    libalgo_init_force_position_hybrid_control_param();
}

// Pure damping (K = 0, also B = 0 on the rotational axes) tracks the force
// and stays finite and within its limit.
TEST_F(Hybrid, PureDampingGainsTrackTheForce)
{
    const FORCE_POSITION_HYBRID_CONTROL_PARAM p = {2.0f, 100.0f, 0.0f, 0.1f, 0.0f, 0.0f};
    ASSERT_EQ(libalgo_set_force_position_hybrid_control_param(p), 0);
    const int32_t modes[6] = {MOTION_MODE, MOTION_MODE, FORCE_TRACKING_MODE, MOTION_MODE, MOTION_MODE,
                              FORCE_TRACKING_MODE};
    const float desired[6] = {0, 0, 4.0f, 0, 0, 0.2f};
    double z = start_.position.z;
    for (int i = 0; i < 400; ++i) {
        const Pose out = step(WORK_MODE, modes, desired, kLimits, start_);
        ASSERT_TRUE(std::isfinite(out.position.z) && std::isfinite(out.quaternion.w)) << i;
        if (i > 0) {
            ASSERT_LE(std::fabs(out.position.z - z), kLimits[2] * kT * (1 + 1e-4)) << i;
        }
        z = out.position.z;
    }
    EXPECT_GT(z - start_.position.z, 1e-3);
    libalgo_init_force_position_hybrid_control_param();
}

// A value that is not a number in the desired wrench, the limits or the
// sensed force holds its axis and leaves no trace: good input afterwards
// tracks again from rest.
TEST_F(Hybrid, NonFiniteInputHoldsTheAxisAndGoodInputRecovers)
{
    const int32_t modes[6] = {MOTION_MODE, MOTION_MODE, FORCE_TRACKING_MODE, MOTION_MODE, MOTION_MODE, MOTION_MODE};
    const float good[6] = {0, 0, 4.0f, 0, 0, 0};
    enum Bad { kDesired, kLimit, kForce };
    for (Bad bad : {kDesired, kLimit, kForce})
        for (float value : {NAN, INFINITY}) {
            motion_test::sense_world_force(q_, std::array<double, 3>{0, 0, 0}.data());
            motion_test::settle_sensor(q_);
            initialize_force_position();
            Pose out = step(WORK_MODE, modes, good, kLimits, start_);
            for (int i = 0; i < 50; ++i)
                out = step(WORK_MODE, modes, good, kLimits, start_);
            const float before = out.position.z;
            for (int i = 0; i < 2; ++i) {
                float desired[6], limits[6];
                std::memcpy(desired, good, sizeof desired);
                std::memcpy(limits, kLimits, sizeof limits);
                if (bad == kDesired)
                    desired[2] = value;
                if (bad == kLimit)
                    limits[2] = value;
                if (bad == kForce) {
                    const float w[6] = {value, value, value, 0, 0, 0};
                    set_force_sensor_data(w);
                }
                out = step(WORK_MODE, modes, desired, limits, start_);
                ASSERT_TRUE(std::isfinite(out.position.z)) << bad << " " << value;
                // held, up to the smoothing of the last steps
                EXPECT_LE(std::fabs(out.position.z - before), 5 * kLimits[2] * kT) << bad;
            }
            motion_test::sense_world_force(q_, std::array<double, 3>{0, 0, 0}.data());
            for (int i = 0; i < 200; ++i) {
                out = step(WORK_MODE, modes, good, kLimits, start_);
                ASSERT_TRUE(std::isfinite(out.position.z) && std::isfinite(out.quaternion.w)) << bad << " " << i;
            }
            EXPECT_GT(out.position.z - before, 1e-3) << bad << " " << value;
        }
}

}  // namespace

namespace {

// One force-tracking axis with the hybrid defaults, driven by a constant
// force error from rest.
struct TrackingAxis {
    IMPEDANCE_AXIS axis{};
    FORCE_CONTROL_STATE state{};

    TrackingAxis(int i, double T, float error, float limit)
    {
        const bool rot = i >= 3;
        axis.M = rot ? 0.1f : 2.0f;
        axis.B = rot ? 1.0f : 100.0f;
        axis.K = rot ? 1.0f : 10.0f;
        axis.adaptive_enable = 1;
        state.period = static_cast<float>(T);
        state.force[i] = error;
        state.limit_velocity[i] = limit;
    }
};

// The worst per-period displacement of a force-tracking axis relative to
// limit * T, over force errors from 1 N to 1e6 N of either sign, at 1 and 2 ms.
TEST(HybridTracking, PerPeriodDisplacementNeverExceedsTheSpeedLimit)
{
    const double kDegToRad = 0.0174532925199433;
    double worst = 0.0;
    for (double T : {0.001, 0.002})
        for (int i : {2, 4})
            for (float e : {1.0f, 10.0f, 60.0f, 100.0f, 300.0f, 1000.0f, 1e4f, 1e6f})
                for (float sign : {1.0f, -1.0f}) {
                    const float limit = i < 3 ? 0.01f : 5.0f;
                    const double bound = (i < 3 ? limit : limit * kDegToRad) * T;
                    TrackingAxis a(i, T, sign * e, limit);
                    double case_worst = 0.0;
                    for (int n = 0; n < 3000; ++n) {
                        impedance_controller(&a.axis, &a.state, i);
                        ASSERT_TRUE(std::isfinite(a.state.offset[i])) << T << " " << e;
                        case_worst = std::max(case_worst, std::fabs(a.state.offset[i]) / bound);
                    }
                    worst = std::max(worst, case_worst);
                    EXPECT_LE(case_worst, 1.0 + 1e-5) << "T " << T << " axis " << i << " error " << sign * e;
                }
    std::printf("worst per-period step / (limit T): %.3f\n", worst);
}

}  // namespace
