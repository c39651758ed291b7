// Half-sine speed profiles: the worked example, the edge rows, sampled
// bounds and continuity, planning to given counts, and joint moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "libalgo_interface.h"
#include "trajectory_planning.h"

namespace {

// Checks speed profiles whose acceleration follows half a sine wave, and the joint moves built on
// them. A profile is first planned into whole cycle counts and then evaluated cycle by cycle, with
// each position handed back as the previous one for the next call. The synchronised variant takes
// the cycle counts as given and may lower the end speed through a pointer. Joint moves plan one
// profile per joint with shared phases, store them in the plan and step them together. The period
// is global, so the fixture sets it to this value, in seconds, before each test.
constexpr float kT = 0.001f;

struct Sample {
    float x;
    float v;
};

// Evaluates a profile from cycle 0 to one cycle past its end, as callers do.
std::vector<Sample> sample(const SINE_SPEED_PROFILE& p, float p0, float L, float ve, float vs)
{
    // The result has total_cycles + 2 entries: index total_cycles is the last planned cycle, and
    // the entry after it shows what a caller gets once the move is over.
    std::vector<Sample> out;
    float prev = p0, v = 0.0f;
    for (int n = 0; n <= p.total_cycles + 1; ++n) {
        // The returned position goes back in as the last argument, so cycles must be evaluated in
        // order and without gaps.
        prev = look_ahead_algorithm_ac_and_de_length(n, &p, &v, p0, L, ve, vs, prev);
        out.push_back({prev, v});
    }
    return out;
}

class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
        libalgo_set_control_loop_period(kT);
    }
};

TEST_F(Profile, WorkedExample)
{
    // The arguments are step flag, acceleration limit, speed limit, length, end speed and start
    // speed.
    const SINE_SPEED_PROFILE p = look_ahead_algorithm_ac_and_de_N(1, 1.0f, 0.25f, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(p.profile_kind, SINE_FULL);
    EXPECT_EQ(p.acc_cycles, 392);
    EXPECT_NEAR(p.peak_speed, 0.2495550f, 2e-7f);
    // A half sine of peak a lasting T gains 2 a T / pi of speed. Reaching 0.25 at a = 1 takes
    // 0.3927 s, which is cut to 392 cycles and gives 0.24955. Rounding up to 393 would give
    // 0.25019, above the limit.
    EXPECT_NEAR(p.peak_speed, 2.0 * 0.392 / M_PI, 2e-7);
    EXPECT_LT(p.peak_speed, 0.25f);
    // A start other than zero shows that the travelled length is added to it.
    const float p0 = 1.25f;
    const auto s = sample(p, p0, 0.5f, 0.0f, 0.0f);
    EXPECT_NEAR(s[p.total_cycles].x, p0 + 0.5f, 4e-6f);
    // One cycle past the end the position is exactly the target and the speed exactly zero.
    EXPECT_EQ(s[p.total_cycles + 1].x, p0 + 0.5f);
    EXPECT_EQ(s[p.total_cycles + 1].v, 0.0f);
}

TEST_F(Profile, StartAtTheLimitHasNoAcceleratePhase)
{
    const SINE_SPEED_PROFILE p = look_ahead_algorithm_ac_and_de_N(1, 1.0f, 0.25f, 0.5f, 0.0f, 0.25f);
    EXPECT_EQ(p.acc_cycles, 0);
    EXPECT_FLOAT_EQ(p.peak_speed, 0.25f);
    float v = 0.0f;
    look_ahead_algorithm_ac_and_de_length(1, &p, &v, 0.0f, 0.5f, 0.0f, 0.25f, 0.0f);
    EXPECT_FLOAT_EQ(v, 0.25f);
}

TEST_F(Profile, EndSpeedAboveTheLimitEndsAtTheLimit)
{
    // Rising to 0.25 takes about 0.049 of length (0.392 s at a mean of 0.125), so each of these
    // lengths has room to reach the limit.
    for (float L : {0.06f, 0.08f, 0.5f}) {
        const SINE_SPEED_PROFILE p = look_ahead_algorithm_ac_and_de_N(1, 1.0f, 0.25f, L, 0.4f, 0.0f);
        const auto s = sample(p, 0.0f, L, 0.4f, 0.0f);
        float vmax_seen = 0.0f;
        for (const Sample& x : s)
            vmax_seen = std::max(vmax_seen, x.v);
        EXPECT_LE(vmax_seen, 0.25f + 1e-6f) << L;
        EXPECT_NEAR(s[p.total_cycles].v, 0.25f, 0.002f) << L;
        EXPECT_NEAR(s[p.total_cycles].x, L, 1e-5f) << L;
    }
}

TEST_F(Profile, ShortLengthAcceleratesOnlyAndReachesTheEndSpeedAtTheLength)
{
    // At the acceleration limit, rising to 0.2 would need about 0.031 of length. Only 0.01 is
    // there, so the rise has to be steeper than the limit to meet both the length and the end
    // speed.
    const SINE_SPEED_PROFILE p = look_ahead_algorithm_ac_and_de_N(1, 1.0f, 1.0f, 0.01f, 0.2f, 0.0f);
    EXPECT_EQ(p.profile_kind, SINE_ACC_ONLY);
    const auto s = sample(p, 0.0f, 0.01f, 0.2f, 0.0f);
    EXPECT_EQ(s[p.total_cycles].x, 0.01f);
    EXPECT_NEAR(s[p.total_cycles].v, 0.2f, 1e-5f);
}

TEST_F(Profile, ShortBrakingDistanceDeceleratesHarderThanTheLimit)
{
    // Stopping from 0.3 within the limit needs about 0.071. In 0.01, at a mean speed of 0.15, it
    // takes about 0.067 s and a peak near 7.
    const SINE_SPEED_PROFILE p = look_ahead_algorithm_ac_and_de_N(1, 1.0f, 0.5f, 0.01f, 0.0f, 0.3f);
    EXPECT_EQ(p.profile_kind, SINE_DEC_ONLY);
    EXPECT_GT(p.dec_peak, 1.0f);
    const auto s = sample(p, 0.0f, 0.01f, 0.0f, 0.3f);
    EXPECT_EQ(s[p.total_cycles].x, 0.01f);
    EXPECT_NEAR(s[p.total_cycles].v, 0.0f, 1e-4f);
}

TEST_F(Profile, StepFlagDiffersOnlyInHowTheCruiseIsSummed)
{
    const SINE_SPEED_PROFILE a = look_ahead_algorithm_ac_and_de_N(1, 2.0f, 0.3f, 0.4f, 0.05f, 0.02f);
    SINE_SPEED_PROFILE b = look_ahead_algorithm_ac_and_de_N(0, 2.0f, 0.3f, 0.4f, 0.05f, 0.02f);
    EXPECT_EQ(a.profile_kind, SINE_FULL);
    EXPECT_EQ(b.profile_kind, SINE_FULL_STEP);
    // The kind is made equal for the byte comparison and then put back, because the evaluation
    // depends on it.
    b.profile_kind = SINE_FULL;
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
    b.profile_kind = SINE_FULL_STEP;
    const auto sa = sample(a, 0.0f, 0.4f, 0.05f, 0.02f);
    const auto sb = sample(b, 0.0f, 0.4f, 0.05f, 0.02f);
    for (size_t n = 0; n < sa.size(); ++n) {
        // Positions may differ by the rounding that builds up in the sum, while the speeds must be
        // identical.
        ASSERT_NEAR(sa[n].x, sb[n].x, 2e-5f) << n;
        ASSERT_EQ(sa[n].v, sb[n].v) << n;
    }
}

TEST_F(Profile, UnusableLimitsAndTinyLengthsGiveTheEmptyProfile)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The columns are acceleration limit, speed limit and length.
    const float cases[][3] = {{1.0f, 0.0f, 0.5f},  {0.0f, 0.3f, 0.5f}, {-1.0f, 0.3f, 0.5f},
                              {1.0f, -0.3f, 0.5f}, {nan, 0.3f, 0.5f},  {1.0f, inf, 0.5f},
                              {1.0f, 0.3f, 5e-6f}, {1.0f, 0.3f, nan}};
    for (const auto& c : cases) {
        const SINE_SPEED_PROFILE p = look_ahead_algorithm_ac_and_de_N(1, c[0], c[1], c[2], 0.0f, 0.0f);
        EXPECT_EQ(p.total_cycles, 0) << c[0] << " " << c[1] << " " << c[2];
        EXPECT_EQ(p.residual, 0.0f);
        float v = 7.0f;
        // The empty profile returns the start position, even when the length is NaN.
        EXPECT_EQ(look_ahead_algorithm_ac_and_de_length(0, &p, &v, 2.0f, c[2], 0, 0, 2.0f), 2.0f);
    }
}

TEST_F(Profile, BackwardMoveIsTheMirrorOfTheForwardMove)
{
    const SINE_SPEED_PROFILE f = look_ahead_algorithm_ac_and_de_N(1, 1.5f, 0.4f, 0.3f, 0.1f, 0.05f);
    // Both limits change sign along with the length and the speeds. A negative limit with a
    // positive length gives the empty profile, as the test above shows.
    const SINE_SPEED_PROFILE b =
        look_ahead_algorithm_ac_and_de_N(1, -1.5f, -0.4f, -0.3f, -0.1f, -0.05f);
    EXPECT_EQ(f.total_cycles, b.total_cycles);
    const auto sf = sample(f, 0.0f, 0.3f, 0.1f, 0.05f);
    const auto sb = sample(b, 0.0f, -0.3f, -0.1f, -0.05f);
    for (size_t n = 0; n < sf.size(); ++n) {
        ASSERT_FLOAT_EQ(sb[n].x, -sf[n].x);
        ASSERT_FLOAT_EQ(sb[n].v, -sf[n].v);
    }
}

// The order of these fields differs from the planner's arguments, which take the acceleration
// before the speed and the end speed before the start speed.
struct Move {
    float L, vmax, amax, vs, ve;
    int flag;
};

// TEST_P needs a fixture with a parameter. Profile is a plain fixture, so the parameter interface
// is added beside it.
class SampledProfile : public Profile, public ::testing::WithParamInterface<Move> {};

// Speeds stay within what the profile was planned for, the positions advance
// without jumps, the speed integrates to the travelled distance, and the
// profile ends exactly at the length.
TEST_P(SampledProfile, StaysWithinItsPlanAndIsContinuous)
{
    const Move m = GetParam();
    const SINE_SPEED_PROFILE p = look_ahead_algorithm_ac_and_de_N(m.flag, m.amax, m.vmax, m.L, m.ve, m.vs);
    ASSERT_GT(p.total_cycles, 0);
    const auto s = sample(p, 0.0f, m.L, m.ve, m.vs);
    const int N = p.total_cycles;
    const float vcap = std::max({m.vmax, std::fabs(m.vs), std::fabs(m.ve)});
    // Whole cycle counts leave a small part of the length over. It is taken as spread evenly over
    // the N cycles, so each step may be longer by r.
    const float r = std::fabs(p.residual) / N;
    const float apeak = std::max(std::fabs(p.acc_peak), std::fabs(p.dec_peak));
    // The limit is checked for the kinds that both accelerate and brake. A profile with one phase
    // may exceed it on a short length.
    if (p.profile_kind == SINE_FULL || p.profile_kind == SINE_FULL_STEP ||
        p.profile_kind == SINE_ACC_DEC) {
        EXPECT_LE(std::fabs(p.acc_peak), m.amax * 1.0001f);
    }
    double integral = 0.0;
    for (int n = 1; n <= N; ++n) {
        const float dx = s[n].x - s[n - 1].x;
        ASSERT_LE(std::fabs(s[n].v), vcap + 1e-6f) << n;
        ASSERT_LE(std::fabs(dx), vcap * kT + r + 2e-6f) << n;
        ASSERT_GE(dx, -2e-6f) << n;
        if (n >= 2 && n < N) {
            // The share r per cycle acts like an extra speed of r / kT, so it widens the allowed
            // change. The first and last steps are left out.
            ASSERT_LE(std::fabs(s[n].v - s[n - 1].v), apeak * kT * 1.001f + std::fabs(r / kT) + 1e-6f)
                << n;
        }
        integral += 0.5 * (s[n].v + s[n - 1].v) * kT;
    }
    EXPECT_NEAR(s[N].x, m.L, 1e-5f * std::max(1.0f, m.L));
    // The reported speed does not contain the residual, so it is added to the integral before the
    // comparison with the length.
    EXPECT_NEAR(integral + p.residual, m.L, 0.01 * m.L + 2.0 * vcap * kT);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, SampledProfile,
    ::testing::Values(Move{0.5f, 0.25f, 1.0f, 0.0f, 0.0f, 1}, Move{0.5f, 0.25f, 1.0f, 0.0f, 0.0f, 0},
                      Move{2.0f, 1.0f, 3.0f, 0.2f, 0.5f, 1}, Move{0.05f, 1.0f, 2.0f, 0.0f, 0.0f, 1},
                      Move{0.03f, 1.0f, 2.0f, 0.3f, 0.1f, 1}, Move{0.02f, 0.5f, 1.0f, 0.1f, 0.3f, 1},
                      Move{1.2f, 0.8f, 0.5f, 0.8f, 0.0f, 1}, Move{0.3f, 0.2f, 5.0f, 0.0f, 0.2f, 0}));

TEST_F(Profile, PlannedToAnotherProfilesCountsEndsWithIt)
{
    const SINE_SPEED_PROFILE lead = look_ahead_algorithm_ac_and_de_N(1, 1.0f, 0.5f, 1.0f, 0.0f, 0.0f);
    for (float L : {0.2f, 0.6f, 0.999f}) {
        float ve = 0.0f;
        // The braking count is what remains of the leading profile after its acceleration and
        // cruise.
        const int n3 = lead.total_cycles - lead.acc_cycles - lead.cruise_cycles;
        const SINE_SPEED_PROFILE p = look_ahead_algorithm_ac_and_de_N_synchronization(
            lead.acc_cycles, lead.cruise_cycles, n3, &ve, 1, L, 0.0f);
        EXPECT_EQ(p.total_cycles, lead.total_cycles) << L;
        EXPECT_EQ(p.acc_cycles, lead.acc_cycles);
        // The end speed is read after planning, since the call may have changed it.
        const auto s = sample(p, 0.0f, L, ve, 0.0f);
        EXPECT_NEAR(s[p.total_cycles].x, L, 1e-5f);
        for (int n = 1; n <= p.total_cycles; ++n)
            ASSERT_GE(s[n].x - s[n - 1].x, -1e-6f);
    }
}

TEST_F(Profile, CruiseOnlyCountsWithAHighEndSpeedSplitIntoHalves)
{
    // The odd count shows where the extra cycle goes: 101 splits into 50 for the first part and 51
    // for the second.
    for (int n2 : {100, 101}) {
        float ve = 1.5f;
        const SINE_SPEED_PROFILE p =
            look_ahead_algorithm_ac_and_de_N_synchronization(0, n2, 0, &ve, 1, 0.1f, 0.0f);
        EXPECT_EQ(p.acc_cycles, n2 / 2) << n2;
        EXPECT_EQ(p.dec_cycles, n2 - n2 / 2) << n2;
        EXPECT_EQ(p.cruise_cycles, 0);
        EXPECT_EQ(p.total_cycles, n2);
        EXPECT_FLOAT_EQ(ve, 1.5f);
        const auto s = sample(p, 0.0f, 0.1f, ve, 0.0f);
        EXPECT_NEAR(s[p.total_cycles].x, 0.1f, 1e-6f);
    }
}

TEST_F(Profile, CountsTooShortForTheLengthLowerTheEndSpeed)
{
    // Braking from 0.3 over 20 cycles covers 0.003; 0.002 forces the end speed down.
    float ve = 0.2f;
    // Keeping the end speed of 0.2 would cover 0.005 in these 20 cycles (0.02 s at a mean of
    // 0.25), more than twice the length.
    const SINE_SPEED_PROFILE p =
        look_ahead_algorithm_ac_and_de_N_synchronization(0, 0, 20, &ve, 1, 0.002f, 0.3f);
    EXPECT_EQ(ve, 0.0f);
    EXPECT_EQ(p.profile_kind, SINE_DEC_ONLY);
    const auto s = sample(p, 0.0f, 0.002f, ve, 0.3f);
    EXPECT_EQ(s[p.total_cycles].x, 0.002f);
}

// ---- joint moves ------------------------------------------------------

class JointMove : public Profile {
protected:
    void SetUp() override
    {
        Profile::SetUp();
        libalgo_clear_trajectory_data();
        plan = libalgo_get_trajectory_data();
        plan->trajectory_point_number = 1;
        plan->point_count = 2;
        plan->segment_mode[0] = Joint_Mode;
        plan->segment_ratio_v[0] = 0.5f;
        plan->segment_ratio_a[0] = 0.8f;
        // The limits are read after the base SetUp has selected the robot.
        libalgo_get_joint_vel_maxlim(vel);
        libalgo_get_joint_acc_maxlim(acc);
    }
    TRAJECTORY_PLAN* plan = nullptr;
    float vel[8] = {0};
    float acc[8] = {0};
};

TEST_F(JointMove, JointsShareTheirPhasesAndArriveTogether)
{
    // Joint 1 moves by 5e-5, joint 4 not at all, and joints 2 and 5 run backward. The seventh
    // entry lies beyond the robot's six joints.
    const float start[7] = {0.0f, 0.2f, -0.3f, 1.0f, 0.5f, 0.1f, 0.0f};
    const float target[7] = {1.2f, 0.2f + 5e-5f, -1.0f, 1.1f, 0.5f, -0.9f, 0.0f};
    float joints[14];
    std::memcpy(joints, start, sizeof(start));
    // The planner takes one array with the seven start angles first and the seven targets after
    // them.
    std::memcpy(joints + 7, target, sizeof(target));
    const JOINT_PROFILES pr = joint_pre_plan(joints, plan);

    int longest = 0;
    int acc_cycles = -1;
    for (int i = 0; i < 6; ++i) {
        longest = std::max(longest, pr.joint[i].total_cycles);
        // Joints that move by 1e-4 or less are left out of the comparison of phases.
        if (std::fabs(target[i] - start[i]) > 1e-4f) {
            if (acc_cycles < 0)
                acc_cycles = pr.joint[i].acc_cycles;
            EXPECT_EQ(pr.joint[i].acc_cycles, acc_cycles) << i;
        }
    }
    // Joint 1 gets an empty profile, and its target is written to the plan as the angle to
    // command.
    EXPECT_EQ(pr.joint[1].total_cycles, 0);
    EXPECT_EQ(plan->joint_angle[1], target[1]);
    EXPECT_LT(pr.joint[2].acc_distance, 0.0f);
    EXPECT_LT(plan->joint_move.max_speed[2], 0.0f);

    for (int i = 0; i < 7; ++i)
        plan->joint_plan[i] = pr.joint[i];
    float last[6];
    std::memcpy(last, start, sizeof(last));
    int finished_at = -1;
    // The test advances the cycle itself, starting at 1. Five spare cycles bound the loop, and if
    // the end is never reported, finished_at stays -1.
    for (int cycle = 1; cycle <= longest + 5; ++cycle) {
        plan->joint_cycle = cycle;
        const TRAJECTORY_OUT out = joint_space(plan);
        for (int i = 0; i < 6; ++i) {
            // The speed ratio of 0.5 set in SetUp halves the joint limits.
            const float lim = vel[i] * 0.5f;
            ASSERT_LE(std::fabs(out.joint_velocity[i]), lim * 1.0001f) << i << " " << cycle;
            ASSERT_LE(std::fabs(out.joint_cmd[i] - last[i]), lim * kT * 1.01f + 1e-6f) << i;
            last[i] = out.joint_cmd[i];
        }
        if (out.flag_finish == TRAJECTORY_SECTION_OVER) {
            finished_at = cycle;
            break;
        }
    }
    ASSERT_GT(finished_at, 0);
    // The end may be reported in the last cycle of the longest joint or one cycle later.
    EXPECT_LE(finished_at, longest + 1);
    EXPECT_GE(finished_at, longest);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(last[i], target[i], 1e-6f) << i;
    EXPECT_EQ(plan->joint_cycle_offset, 0);
}

TEST_F(JointMove, MaxNumComparesTheConfiguredJoints)
{
    const int v[8] = {3, 9, 4, 1, 2, 5, 100, 0};
    EXPECT_EQ(max_num(v), 9);  // dof 6: the seventh entry is not a joint
}

}  // namespace
