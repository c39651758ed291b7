// Single behaviours of the generator: the input rules, the duration rules, the
// profile check, the root solvers and a closed-form duration oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "otg_interface.h"

namespace {

// Exercises the trajectory generator through otg_update, and directly the synchroniser, profile
// check, root solvers, sort and pose conversions beside it. Most motion tests start from one_axis,
// a rest-to-rest move whose zeroed minimum limits count as unset, then change single fields or
// raise dof to 2 and fill index 1. otg_update writes to both of its arguments: it snaps targets,
// fills in limits and advances the output time. Input and output therefore carry state from one
// call to the next, and a test that wants a fresh start takes a new zeroed output.
InputParameter one_axis(double p0, double pf, double vMax, double aMax, double jMax) {
    InputParameter in;
    std::memset(&in, 0, sizeof(in));
    in.dof = 1;
    in.dT = 0.001;
    in.synchronization = Time;
    in.duration_discretization = Continuous;
    in.current_position[0] = p0;
    in.target_position[0] = pf;
    in.max_velocity[0] = vMax;
    in.max_acceleration[0] = aMax;
    in.max_jerk[0] = jMax;
    return in;
}

// The zeros stand for "no earlier trajectory". The refusal tests also depend on them to see that
// nothing was written.
OutputParameter zeroed_output() {
    OutputParameter out;
    std::memset(&out, 0, sizeof(out));
    return out;
}

// Time-optimal rest-to-rest duration of the seven-segment jerk-limited profile.
double rest_to_rest_duration(double D, double v, double a, double j) {
    // Time to go from rest to v. If v is at least a * a / j the acceleration reaches a and holds
    // there; otherwise it peaks lower and the ramp is two equal jerk phases.
    const double ramp = v >= a * a / j ? v / a + a / j : 2.0 * std::sqrt(v / j);
    // Speeding up and slowing down each average v / 2, so together they cover v * ramp and the
    // rest is cruised. With D = 4, v = 1, a = 2, j = 30 the ramp is 0.5 + 0.0667 and the duration
    // 4.5667.
    if (D >= v * ramp) {
        return D / v + ramp;
    }
    // Here v is not reached. The peak speed vp is the positive solution of vp * (vp / a + a / j) =
    // D, which assumes the acceleration does reach a; the next test confirms that assumption.
    double vp = 0.5 * a * (-a / j + std::sqrt(a * a / (j * j) + 4.0 * D / a));
    if (vp >= a * a / j) {
        return 2.0 * (vp / a + a / j);
    }
    // With neither limit reached, vp * 2 * sqrt(vp / j) = D gives this cube root. D = 0.01 and j =
    // 10 yield vp = 0.063 and a duration of about 0.3175.
    vp = std::cbrt(D * D * j / 4.0);
    return 4.0 * std::sqrt(vp / j);
}

}  // namespace

struct OracleCase {
    const char* name;
    double distance, vMax, aMax, jMax;
};

class OtgOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(OtgOracle, RestToRestDurationIsTheClosedFormOptimum) {
    const OracleCase c = GetParam();
    // The minimum limits are unset and so mirror the maximum ones; both directions must take
    // equally long.
    for (double sign : {1.0, -1.0}) {
        InputParameter in = one_axis(0.3, 0.3 + sign * c.distance, c.vMax, c.aMax, c.jMax);
        OutputParameter out = zeroed_output();
        ASSERT_EQ(otg_update(&in, &out), Working);
        EXPECT_NEAR(out.duration, rest_to_rest_duration(c.distance, c.vMax, c.aMax, c.jMax), 1e-9)
            << c.name;
    }
}

// Between them the cases reach all three returns of the closed form and both kinds of ramp.
INSTANTIATE_TEST_SUITE_P(
    Limits, OtgOracle,
    ::testing::Values(OracleCase{"jerk only", 0.01, 2.0, 5.0, 10.0},
                      OracleCase{"jerk only, long", 0.5, 10.0, 50.0, 3.0},
                      OracleCase{"acceleration", 0.8, 5.0, 1.0, 20.0},
                      OracleCase{"acceleration, small", 0.05, 5.0, 0.5, 100.0},
                      OracleCase{"velocity, no acceleration", 3.0, 0.3, 10.0, 4.0},
                      OracleCase{"velocity and acceleration", 4.0, 1.0, 2.0, 30.0},
                      OracleCase{"velocity, very long", 1500.0, 1.0, 2.0, 30.0}),
    [](const ::testing::TestParamInfo<OracleCase>& info) {
        std::string n = info.param.name;
        // Test names allow only letters, digits and underscores: "jerk only, long" turns into
        // "jerk_only__long".
        for (char& ch : n) {
            // isalnum is undefined for negative values, which a plain char may hold.
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

TEST(OtgCases, RestToRestWithoutLimitsHasTheCubeRootPhases) {
    const double pd = 0.01, jMax = 10.0;
    InputParameter in = one_axis(0.0, pd, 100.0, 100.0, jMax);
    OutputParameter out = zeroed_output();
    ASSERT_EQ(otg_update(&in, &out), Working);
    // Jerk phases of tau, 2 tau and tau cover 2 * jMax * tau^3. Here tau is about 0.079, so speed
    // peaks near 0.06 and acceleration near 0.8, far below the limits of 100.
    const double tau = std::cbrt(pd / (2.0 * jMax));
    const Profile& p = out.profiles[0];
    EXPECT_EQ(p.limits, NONE);
    EXPECT_NEAR(p.t[0], tau, 1e-12);
    // The two middle phases share the negative jerk and are merged into t[2], leaving the
    // remaining phases empty.
    EXPECT_NEAR(p.t[2], 2.0 * tau, 1e-12);
    EXPECT_NEAR(p.t[6], tau, 1e-12);
    EXPECT_NEAR(p.t[1] + p.t[3] + p.t[4] + p.t[5], 0.0, 1e-15);
}

TEST(OtgCases, TargetWithinSnapDistanceFinishesAtOnce) {
    InputParameter in = one_axis(1.0, 1.0 + 5e-9, 1.0, 1.0, 1.0);
    OutputParameter out = zeroed_output();
    EXPECT_EQ(otg_update(&in, &out), Finished);
    EXPECT_TRUE(out.new_calculation);
    EXPECT_EQ(out.duration, 0.0);
    // The snap rewrites the caller's own target to the current position, hence the exact
    // comparison.
    EXPECT_EQ(in.target_position[0], 1.0);
    EXPECT_EQ(out.new_position[0], 1.0);
}

TEST(OtgCases, ZeroAxesNeedNoCalculation) {
    InputParameter in = one_axis(0.0, 1.0, 1.0, 1.0, 1.0);
    // Zero axes are a valid input with nothing to do, unlike a negative count, which is refused.
    in.dof = 0;
    OutputParameter out = zeroed_output();
    EXPECT_EQ(otg_update(&in, &out), Finished);
    EXPECT_FALSE(out.new_calculation);
}

TEST(OtgCases, UnsetMinimumLimitsBecomeTheNegatedMaximum) {
    InputParameter in = one_axis(0.0, 1.0, 1.5, 2.5, 10.0);
    // A value this close to zero still counts as unset, while 0.5 is refused as a positive
    // minimum.
    in.min_velocity[0] = 1e-15;
    OutputParameter out = zeroed_output();
    ASSERT_EQ(otg_update(&in, &out), Working);
    // The replacement limits appear in the caller's input as well as in the stored copy.
    EXPECT_EQ(in.min_velocity[0], -1.5);
    EXPECT_EQ(in.min_acceleration[0], -2.5);
    EXPECT_EQ(out.current_input.min_velocity[0], -1.5);
    EXPECT_EQ(out.current_input.min_acceleration[0], -2.5);
}

TEST(OtgCases, PeriodDurationFloorAndDiscretisationDoNotRecalculate) {
    InputParameter in = one_axis(0.0, 1.0, 1.0, 2.0, 10.0);
    OutputParameter out = zeroed_output();
    ASSERT_EQ(otg_update(&in, &out), Working);
    const double duration = out.duration;
    // None of these three changes makes the stored trajectory stale; a new target does.
    in.dT = 0.002;
    in.min_duration = 50.0;
    in.duration_discretization = Discrete;
    ASSERT_EQ(otg_update(&in, &out), Working);
    EXPECT_FALSE(out.new_calculation);
    EXPECT_EQ(out.duration, duration);
    // The first call already advanced by 0.001, and the second adds the new period of 0.002.
    EXPECT_NEAR(out.time, 0.003, 1e-15);
    in.target_position[0] = 1.2;
    ASSERT_EQ(otg_update(&in, &out), Working);
    EXPECT_TRUE(out.new_calculation);
}

TEST(OtgCases, DiscreteDurationsRoundUpToWholePeriods) {
    DurationBlock blocks[1];
    std::memset(blocks, 0, sizeof(blocks));
    // 1.0005 is 500.25 periods of 0.002, so it rounds up to 501 periods, or 1.002.
    blocks[0].t_fastest = 1.0005;
    Profile out[1];
    double duration = 0.0;
    // Neither an axis index nor the -1 for "no limiting axis", so a value left unwritten would
    // show.
    int limiting = -2;
    ASSERT_TRUE(synchronize(1, blocks, &duration, &limiting, out, true, 0.0, 0.002));
    EXPECT_NEAR(duration, 1.002, 1e-12);
    EXPECT_EQ(limiting, 0);
}

TEST(OtgCases, BlockedIntervalMovesTheCommonDuration) {
    DurationBlock blocks[2];
    std::memset(blocks, 0, sizeof(blocks));
    // 1.0 is too short for axis 1, and its 1.5 falls inside the interval axis 0 cannot meet. The
    // right edge, 1.8, is the earliest duration open to both.
    blocks[0].t_fastest = 1.0;
    blocks[0].has_blocked_a = true;
    blocks[0].blocked_a.left = 1.2;
    blocks[0].blocked_a.right = 1.8;
    // A marker: finding it in out[0] proves that the profile belonging to the right edge was
    // chosen, not the fastest one.
    blocks[0].blocked_a.profile.t[0] = 42.0;
    blocks[1].t_fastest = 1.5;
    Profile out[2];
    double duration = 0.0;
    int limiting = -2;
    ASSERT_TRUE(synchronize(2, blocks, &duration, &limiting, out, false, 0.0, 0.001));
    EXPECT_EQ(duration, 1.8);
    EXPECT_EQ(limiting, 0);
    EXPECT_EQ(out[0].t[0], 42.0);
    // a requested minimum beyond every candidate wins and leaves no limiting axis
    ASSERT_TRUE(synchronize(2, blocks, &duration, &limiting, out, false, 3.0, 0.001));
    EXPECT_EQ(duration, 3.0);
    EXPECT_EQ(limiting, -1);
}

TEST(OtgCases, MinimumDurationStretchesEveryAxis) {
    InputParameter in = one_axis(0.0, 1.0, 1.0, 2.0, 10.0);
    in.dof = 2;
    in.target_position[1] = -0.5;
    in.max_velocity[1] = 1.0;
    in.max_acceleration[1] = 2.0;
    in.max_jerk[1] = 10.0;
    // Unforced, the longer axis would need 1 / 1 + 0.7 = 1.7, so 6.0 stretches both.
    in.min_duration = 6.0;
    OutputParameter out = zeroed_output();
    ASSERT_EQ(otg_update(&in, &out), Working);
    EXPECT_EQ(out.duration, 6.0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(out.profiles[i].t_sum[6], 6.0, 1e-9);
    }
}

TEST(OtgCases, PhaseSynchronisationScalesTheLimitingProfile) {
    InputParameter in = one_axis(0.0, 1.0, 1.0, 2.0, 10.0);
    in.synchronization = Phase;
    in.dof = 2;
    in.target_position[1] = -0.5;
    in.max_velocity[1] = 1.0;
    in.max_acceleration[1] = 2.0;
    in.max_jerk[1] = 10.0;
    OutputParameter out = zeroed_output();
    ASSERT_EQ(otg_update(&in, &out), Working);
    for (int k = 0; k < 7; ++k) {
        // Exact equality is intended: the second axis takes over the phase times of the first, and
        // only its jerk is scaled.
        EXPECT_EQ(out.profiles[1].t[k], out.profiles[0].t[k]);
    }
    // The displacements are -0.5 and 1 with everything else at rest, so a jerk of 10 on axis 0
    // pairs with -5 on axis 1.
    EXPECT_NEAR(out.profiles[1].j[0], -0.5 * out.profiles[0].j[0], 1e-12);

    // not proportional: time synchronisation instead, still ending together
    InputParameter in2 = in;
    in2.current_velocity[1] = 0.1;
    OutputParameter out2 = zeroed_output();
    ASSERT_EQ(otg_update(&in2, &out2), Working);
    EXPECT_NEAR(out2.profiles[1].t_sum[6], out2.duration, 1e-9);
    EXPECT_NE(out2.profiles[1].t[0], out2.profiles[0].t[0]);
}

TEST(OtgCases, TimeIfNecessaryLetsARestingTargetArriveEarly) {
    InputParameter in = one_axis(0.0, 2.0, 1.0, 2.0, 10.0);
    in.synchronization = TimeIfNecessary;
    in.dof = 2;
    in.target_position[1] = 0.1;
    in.max_velocity[1] = 1.0;
    in.max_acceleration[1] = 2.0;
    in.max_jerk[1] = 10.0;
    OutputParameter out = zeroed_output();
    ASSERT_EQ(otg_update(&in, &out), Working);
    // Alone, the axes need about 2.7 and 0.68, so the short move ends well before the common
    // duration, at its own minimum.
    EXPECT_LT(out.profiles[1].t_sum[6], out.duration - 0.5);
    EXPECT_NEAR(out.profiles[1].t_sum[6], out.independent_min_durations[1], 1e-12);
}

TEST(OtgCases, VelocityAboveTheLimitBrakesFirst) {
    InputParameter in = one_axis(0.0, 5.0, 1.0, 2.0, 10.0);
    in.current_velocity[0] = 1.5;
    OutputParameter out = zeroed_output();
    ASSERT_EQ(otg_update(&in, &out), Working);
    const Profile& p = out.profiles[0];
    ASSERT_GT(p.t_brake, 0.0);
    // Braking starts with full negative jerk, since the acceleration is zero and must first turn
    // negative.
    EXPECT_EQ(p.j_brakes[0], -10.0);
    // the brake phases are followed while sampling, then the profile
    double v = 1.5;
    int r = Working;
    double time = out.time;
    while (r == Working) {
        // The margin of ten periods past the brake keeps samples near the switch out of the limit
        // check; up to there the speed need only keep falling.
        if (time > p.t_brake + 0.01) {
            EXPECT_LE(std::fabs(out.new_velocity[0]), 1.0 + 1e-8);
        } else {
            EXPECT_LE(out.new_velocity[0], v + 1e-12);  // decelerating in the brake
            v = out.new_velocity[0];
        }
        // Each sample is checked before the next one is requested, so time and new_velocity belong
        // together. The sample that returns Finished is covered by the position check after the
        // loop.
        r = otg_update(&in, &out);
        time = out.time;
    }
    EXPECT_EQ(r, Finished);
    EXPECT_NEAR(out.new_position[0], 5.0, 1e-8);
}

// spoil is a plain function pointer, so the lambdas in the table must not capture anything.
struct BadInput {
    const char* name;
    void (*spoil)(InputParameter*);
};

class OtgRefused : public ::testing::TestWithParam<BadInput> {};

TEST_P(OtgRefused, InvalidInputIsNeverComputed) {
    InputParameter in = one_axis(0.0, 1.0, 1.0, 2.0, 10.0);
    // The input is valid before this call, which makes the one spoiled rule the reason for the
    // refusal.
    GetParam().spoil(&in);
    OutputParameter out = zeroed_output();
    EXPECT_EQ(otg_update(&in, &out), ErrInput) << GetParam().name;
    EXPECT_FALSE(out.new_calculation);
    EXPECT_EQ(out.time, 0.0);
    // A refused input must not be stored, or a later call could take it for the current
    // trajectory.
    EXPECT_EQ(out.current_input.dof, 0);
}

// NaN needs cases of its own because every ordered comparison with it is false: a check such as dT
// <= 0 alone would let it pass.
INSTANTIATE_TEST_SUITE_P(
    Rules, OtgRefused,
    ::testing::Values(
        BadInput{"nine axes", [](InputParameter* in) { in->dof = 9; }},
        BadInput{"negative axes", [](InputParameter* in) { in->dof = -1; }},
        BadInput{"zero period", [](InputParameter* in) { in->dT = 0.0; }},
        BadInput{"nan period", [](InputParameter* in) { in->dT = NAN; }},
        BadInput{"zero velocity limit", [](InputParameter* in) { in->max_velocity[0] = 0.0; }},
        BadInput{"positive minimum velocity", [](InputParameter* in) { in->min_velocity[0] = 0.5; }},
        BadInput{"nan jerk", [](InputParameter* in) { in->max_jerk[0] = NAN; }},
        BadInput{"infinite acceleration", [](InputParameter* in) { in->max_acceleration[0] = INFINITY; }},
        BadInput{"nan position", [](InputParameter* in) { in->current_position[0] = NAN; }},
        BadInput{"target velocity beyond", [](InputParameter* in) { in->target_velocity[0] = 1.1; }},
        BadInput{"target acceleration beyond", [](InputParameter* in) { in->target_acceleration[0] = 2.5; }},
        BadInput{"target acceleration not reducible",
                 [](InputParameter* in) {
                     // Both values respect their own limits. Ramping 1.5 down to zero at jerk 10
                     // still adds 1.5 * 1.5 / 20 = 0.1125, though, taking the speed to 1.0625,
                     // beyond the limit of 1.
                     in->target_velocity[0] = 0.95;
                     in->target_acceleration[0] = 1.5;
                 }}),
    [](const ::testing::TestParamInfo<BadInput>& info) {
        std::string n = info.param.name;
        for (char& ch : n) {
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

TEST(OtgCases, DurationsBeyondTheLimitFail) {
    // This move would last about 10000.7, whereas the oracle table's move of about 1500.6 is
    // accepted.
    InputParameter in = one_axis(0.0, 1e4, 1.0, 2.0, 10.0);
    OutputParameter out = zeroed_output();
    EXPECT_EQ(otg_update(&in, &out), ErrTrajDuration);
    // The failed attempt must not pass for a finished calculation when the same input returns.
    EXPECT_EQ(otg_update(&in, &out), ErrTrajDuration);  // again on every call
}

// A one-phase profile whose end position misses the target by a chosen amount.
TEST(OtgProfileCheck, EndPositionToleranceIsTenNanometres) {
    // One miss on each side of 1e-8: the first must be rejected and the second accepted.
    for (double miss : {2e-8, 5e-9}) {
        Profile p;
        std::memset(&p, 0, sizeof(p));
        p.limits = NONE;
        // With jerk 10 these phases travel 2 * 10 * tau^3 = 0.01, so the miss added to the target
        // is the whole error.
        const double tau = std::cbrt(0.01 / 20.0);
        p.t[0] = tau;
        p.t[2] = 2.0 * tau;
        p.t[6] = tau;
        set_boundray(&p, 0.0, 0.0, 0.0, 0.01 + miss, 0.0, 0.0);
        EXPECT_EQ(otg_check_position_profile_typeA(&p, 10.0, 1.0, 5.0, -5.0), miss < 1e-8) << miss;
    }
    Profile longp;
    std::memset(&longp, 0, sizeof(longp));
    longp.limits = NONE;
    // With zero jerk and everything at rest the end state matches exactly, leaving the excessive
    // phase time as the cause of rejection.
    longp.t[0] = 2e12;
    set_boundray(&longp, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_FALSE(otg_check_position_profile_typeA(&longp, 0.0, 1.0, 5.0, -5.0));
}

TEST(OtgRoots, CubicEdgeCasesAndThreeRealRoots) {
    RootSet r = solve_cubic(0.0, 1.0, -3.0, 2.0);  // quadratic (x-1)(x-2)
    // The solvers promise no order here, so roots are sorted ascending before being compared by
    // index.
    otg_sort(0, r.roots, r.count);
    ASSERT_EQ(r.count, 2);
    EXPECT_NEAR(r.roots[0], 1.0, 1e-12);
    EXPECT_NEAR(r.roots[1], 2.0, 1e-12);

    r = solve_cubic(1.0, -3.0, 2.0, 0.0);  // x(x-1)(x-2)
    otg_sort(0, r.roots, r.count);
    ASSERT_EQ(r.count, 3);
    // Without a constant term zero is an exact root, so no tolerance is allowed.
    EXPECT_EQ(r.roots[0], 0.0);

    // The leading 2 checks that the coefficients are scaled before solving.
    r = solve_cubic(2.0, -12.0, 22.0, -12.0);  // 2(x-1)(x-2)(x-3)
    otg_sort(0, r.roots, r.count);
    ASSERT_EQ(r.count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.roots[i], i + 1.0, 1e-10);

    r = solve_cubic(1.0, 0.0, 0.0, -8.0);  // one real root
    // The other two roots of x^3 = 8 are complex and must not be counted.
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r.roots[0], 2.0, 1e-12);
}

TEST(OtgRoots, QuarticKeepsOnlyNonNegativeRoots) {
    // (x+1)(x+2)(x+3)(x+4)
    RootSet r = solve_quart_monic(10.0, 35.0, 50.0, 24.0);
    EXPECT_EQ(r.count, 0);
    // (x-1)(x-2)(x+3)(x-4)
    r = solve_quart_monic(-4.0, -7.0, 34.0, -24.0);
    otg_sort(0, r.roots, r.count);
    // The root -3 is dropped.
    ASSERT_EQ(r.count, 3);
    EXPECT_NEAR(r.roots[0], 1.0, 1e-9);
    EXPECT_NEAR(r.roots[1], 2.0, 1e-9);
    EXPECT_NEAR(r.roots[2], 4.0, 1e-9);
    // x^4 - 5x^2 = x^2 (x^2 - 5)
    r = solve_quart_monic(0.0, -5.0, 0.0, 0.0);
    otg_sort(0, r.roots, r.count);
    // The double root at zero is reported once, and -sqrt(5) is dropped.
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.roots[0], 0.0);
    EXPECT_NEAR(r.roots[1], std::sqrt(5.0), 1e-12);
}

TEST(OtgRoots, BracketedIterationsFindTheRootOfAQuintic) {
    // (x - 0.5)(x^4 + 1)
    const double c[6] = {1.0, -0.5, 0.0, 0.0, 1.0, -0.5};
    // Coefficients run from the highest power down. The polynomial is -0.5 at 0 and 25.5 at 2, so
    // the bracket holds the sign change both methods need.
    EXPECT_NEAR(root_finding_safe_newton(6, c, 0.0, 2.0), 0.5, 1e-12);
    EXPECT_NEAR(root_finding_MABK(6, c, 0.0, 2.0), 0.5, 1e-10);
    // 1 - 0.5 + 1 - 0.5 has no rounding in binary, so the result must be exact.
    EXPECT_EQ(poly_eval(6, c, 1.0), 1.0);
}

TEST(OtgSort, MergeSortBothWays) {
    double v[7] = {3.0, -1.0, 2.0, 2.0, 9.0, 0.0, -5.0};
    otg_sort(0, v, 7);
    for (int i = 1; i < 7; ++i) EXPECT_LE(v[i - 1], v[i]);
    // The descending sort receives an already ascending array, its exact reverse apart from the
    // repeated 2.0, which is also why the comparisons are not strict.
    otg_sort(1, v, 7);
    for (int i = 1; i < 7; ++i) EXPECT_GE(v[i - 1], v[i]);
}

TEST(OtgPose, EulerQuaternionAndRodriguesAgree) {
    Pose pose;
    std::memset(&pose, 0, sizeof(pose));
    pose.position.x = 0.1f;
    pose.euler.rx = 0.3f;
    pose.euler.ry = -0.4f;
    pose.euler.rz = 1.1f;
    double m[16];
    otg_euler_pose_to_matrix(&pose, m);
    const Euler e = otg_matrix_to_euler(m);
    EXPECT_NEAR(e.rx, 0.3f, 1e-6);
    EXPECT_NEAR(e.ry, -0.4f, 1e-6);
    EXPECT_NEAR(e.rz, 1.1f, 1e-6);
    // The quaternion must be stored first, because the next conversion reads it together with the
    // position set above.
    pose.quaternion = otg_matrix_to_quat(m);
    double mq[16];
    otg_quat_pose_to_matrix(&pose, mq);
    // Euler angles and quaternion pass through float fields, hence 1e-6; the angle-axis round trip
    // below stays in double and is held to 1e-9.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(mq[i], m[i], 1e-6);
    double ident[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double diff[6];
    // Taken from the identity, the difference describes the whole pose, so transforming it back
    // must give m itself.
    otg_angle_axis_diff(ident, m, diff);
    double back[16];
    otg_rodrigues_transform(diff, back);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[i], m[i], 1e-9);
}
