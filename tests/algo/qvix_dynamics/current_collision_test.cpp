// The current-based collision model: its filter, friction defaults, bands,
// warm-up and the three-check rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "dyn_test_util.h"
#include "libalgo_interface.h"
#include "qvix_dynamics.h"
#include "qvix_dynamics_old.h"

namespace {

struct FilterCase {
    int n;
    float expected;
};

class HistoryFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(HistoryFilter, MeansOfSamplesOneToTen)
{
    EXPECT_NEAR(filter(GetParam().n, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), GetParam().expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Table, HistoryFilter,
                         ::testing::Values(FilterCase{0, 0}, FilterCase{-3, 0}, FilterCase{1, 10}, FilterCase{2, 9.5f},
                                           FilterCase{3, 8.991f}, FilterCase{6, (5 + 6 + 7 + 8 + 9 + 10) * 0.167f},
                                           FilterCase{9, 54 * 0.11f}, FilterCase{10, 5.5f}, FilterCase{101, 5.5f}));

TEST(HistoryFilter, TrimsOneLargestAndOneSmallest)
{
    EXPECT_NEAR(filter(10, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3), 3.0f, 1e-6f);
    EXPECT_NEAR(filter(101, -50, 1, 1, 1, 1, 1, 1, 1, 1, 90), 1.0f, 1e-6f);
}

TEST(CurrentModel, SignAndRotorInertia)
{
    EXPECT_EQ(sign_private(0.001f), 0);
    EXPECT_EQ(sign_private(-0.0011f), -1);
    EXPECT_EQ(sign_private(0.0011f), 1);
    dt::select(DI75);
    const float a[7] = {1, 1, 1, 1, 1, 1, 2};
    float t[7] = {0};
    joint_dynamic(a, t);
    EXPECT_FLOAT_EQ(t[0], 0.001161919f);
    EXPECT_FLOAT_EQ(t[2], 3.83681e-4f);
    EXPECT_FLOAT_EQ(t[6], 2 * 1.58361e-4f);
}

TEST(CurrentModel, FrictionDefaultsReplaceImplausibleValues)
{
    dt::select(VO65);
    float p[49] = {0};
    p[0] = 25.0f; // joint 1 fc beyond its range of 20
    p[1] = 3.0f;
    p[5] = 0.0f; // joint 2 fc 0 is used as 0
    p[6] = 4.0f;
    p[10] = 2.0f; // joint 3 fv -6 below -5
    p[11] = -6.0f;
    libalgo_set_dynamics_identification_params(p);
    const float v[6] = {0.5f, 0.5f, 0.5f, 0.5f, -0.5f, 0.0f};
    float f[6];
    f_dynamic_six(v, f);
    EXPECT_NEAR(f[0], 3.0f * 0.5f + 1.67079f, 1e-5f);
    EXPECT_NEAR(f[1], 4.0f * 0.5f, 1e-5f);
    EXPECT_NEAR(f[2], 3.69287f * 0.5f + 2.0f, 1e-5f);
    EXPECT_NEAR(f[3], 0.0f, 1e-6f); // empty record: frictionless, in range
    EXPECT_NEAR(f[4], 0.0f, 1e-6f);
    dt::select(DI75);
    p[30] = 12.0f; // joint 7 fc above 10
    p[31] = 1.0f;
    libalgo_set_dynamics_identification_params(p);
    const float v7[7] = {0, 0, 0, 0, 0, 0, 1.0f};
    float f7[7];
    f_dynamic_seven(v7, f7);
    EXPECT_NEAR(f7[6], 1.0f + 1.12271f, 1e-5f);
}

// One check after the warm-up with a fresh state; returns the newest flag.
int one_check(void (*check)(const float*, const float*, DynCollisionModelState*, const float*, const float*, float),
              const float* current, const float* allowance, const float* speed = nullptr)
{
    static const float zero[7] = {0};
    const float position[7] = {0.3f, 1.2f, 1.4f, 0.2f, 0.5f, 0.1f, 0.2f};
    DynCollisionModelState st;
    std::memset(&st, 0, sizeof(st));
    for (int i = 0; i < 101; ++i)
        check(speed ? speed : zero, position, &st, current, allowance, 0.004f);
    EXPECT_EQ(st.n, 101);
    EXPECT_EQ(st.flag_sum, 9 + st.flags[9]);
    return st.flags[9];
}

struct BandCase {
    const char* name;
    int level;
    float thr;       // low-band threshold of joint 3
    float allowance; // joint 3
    float current3;  // mA
    int in_band;
};

class CurrentBands : public ::testing::TestWithParam<BandCase> {};

// VO65 joint 3 below 100 mA: expected 2T, measured T (T = c x 100 x
// 6.67e-5), so it is in band while |T| < E x threshold + allowance.
TEST_P(CurrentBands, Joint3SmallCurrent)
{
    const BandCase& c = GetParam();
    dt::select(VO65);
    libalgo_set_safety_level(static_cast<uint16_t>(c.level));
    float thr[7][3];
    for (auto& t : thr)
        t[0] = t[1] = t[2] = 1.0f;
    thr[2][0] = c.thr;
    libalgo_set_user_collision_threshold(thr);
    const float current[7] = {0, 0, c.current3, 0, 0, 0, 0};
    const float allowance[7] = {1, 1, c.allowance, 1, 1, 1, 1};
    EXPECT_EQ(one_check(dynamic_complete_65, current, allowance), c.in_band);
}

INSTANTIATE_TEST_SUITE_P(Rows, CurrentBands,
                         ::testing::Values(BandCase{"Inside", 6, 0.5f, 0.2f, 90.0f, 1},   // T 0.6003 < 0.7
                                           BandCase{"Outside", 6, 0.3f, 0.2f, 90.0f, 0},  // 0.6003 > 0.5
                                           BandCase{"Level8", 8, 0.5f, 0.2f, 90.0f, 0},   // 0.5 < 0.6003
                                           BandCase{"Level1", 1, 0.1f, 0.2f, 90.0f, 1},   // 0.7
                                           BandCase{"Negative", 6, 0.3f, 0.2f, -90.0f, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CurrentBands, SpeedSelectsTheThreshold)
{
    dt::select(VO65);
    libalgo_set_safety_level(6);
    float thr[7][3];
    for (auto& t : thr) {
        t[0] = 0.1f;
        t[1] = 0.3f;
        t[2] = 1.0f;
    }
    libalgo_set_user_collision_threshold(thr);
    const float current[7] = {0, 0, 90.0f, 0, 0, 0, 0}; // joint 3 error 0.6003 Nm
    const float allowance[7] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
    // Joint 3 follows the speed of joint 2 (rpm = rad/s x 57.3 / 6).
    const float rpm = 57.2957795f / 6.0f;
    const float slow[7] = {0, 0.015f * rpm, 1.0f * rpm, 0, 0, 0, 0};
    const float mid[7] = {0, 0.1f * rpm, 0, 0, 0, 0, 0};
    const float fast[7] = {0, 0.2f * rpm, 0, 0, 0, 0, 0};
    EXPECT_EQ(one_check(dynamic_complete_65, current, allowance, slow), 0);  // 0.3 < 0.6
    EXPECT_EQ(one_check(dynamic_complete_65, current, allowance, mid), 0);   // 0.5 < 0.6
    EXPECT_EQ(one_check(dynamic_complete_65, current, allowance, fast), 1);  // 1.2 > 0.6
}

// The model, the sensitivity level and one threshold for every band.
void select_with_thresholds(RobotType type, uint16_t level, float threshold)
{
    dt::select(type);
    libalgo_set_safety_level(level);
    float thr[7][3];
    for (auto& t : thr)
        t[0] = t[1] = t[2] = threshold;
    libalgo_set_user_collision_threshold(thr);
}

TEST(CurrentBands, LevelZeroNeedsTenThousandTimesTheThreshold)
{
    select_with_thresholds(VO65, 0, 0.02f);
    const float allowance[7] = {0, 0, 0, 0, 0, 0, 0};
    const float big[7] = {0, 0, 0, 0, 0, 20000.0f, 0}; // joint 6: T = 106.7 Nm, band 200 Nm
    EXPECT_EQ(one_check(dynamic_complete_65, big, allowance), 1);
    const float huge[7] = {0, 0, 0, 0, 0, 200000.0f, 0};
    EXPECT_EQ(one_check(dynamic_complete_65, huge, allowance), 0);
}

class ThreeCheckRule : public ::testing::TestWithParam<dt::Model> {};

// Level 8, every threshold 2 Nm; one check on a fixed pose with the given
// currents (joint 4: 8 A, about 43 Nm, is out of band).
struct CurrentCheck {
    explicit CurrentCheck(RobotType type) { select_with_thresholds(type, 8, 2.0f); }

    int run(const float* cur) const
    {
        dt::feed(q, nullptr, cur);
        return libalgo_dyn_collision_detection(0.004f);
    }

    // Whatever earlier calls left: a persistent fault reports within 103,
    // which starts the warm-up afresh.
    bool report_fault() const
    {
        int k = 0;
        while (k < 110 && run(bad) == 0)
            ++k;
        return k < 110;
    }

    const float q[8] = {0.3f, 0.2f, 0.4f, 0.2f, 0.5f, 0.1f, 0.2f};
    const float bad[8] = {0, 0, 0, 8.0f, 0, 0, 0};
};

// Through the front end: 100 warm-up checks report nothing, three
// consecutive out-of-band checks report -1, two followed by a good one do
// not; a report restarts the warm-up.
TEST_P(ThreeCheckRule, WarmUpThenThreeOutOfBand)
{
    const CurrentCheck c(GetParam().type);
    const float* bad = c.bad;
    auto run = [&](const float* cur) { return c.run(cur); };
    ASSERT_TRUE(c.report_fault());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(run(bad), 0) << "warm-up " << i;
    // The good samples need to fill the ten-sample histories first.
    EXPECT_EQ(run(bad), 0);
    EXPECT_EQ(run(bad), 0);
    EXPECT_EQ(run(bad), -1);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(run(nullptr), 0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(run(nullptr), 0);
    // One bad sample among good ones is trimmed away by the filter.
    EXPECT_EQ(run(bad), 0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(run(nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, ThreeCheckRule,
                         ::testing::Values(dt::Model{VO65, "VO65"}, dt::Model{ZUZ63OD, "ZUZ63OD"},
                                           dt::Model{DI75, "DI75"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The current-based model skips a sample that is not a number: no report
// from it, and a lasting fault afterwards is reported as before.
TEST(ThreeCheckRule, NotANumberSampleIsSkipped)
{
    const CurrentCheck c(VO65);
    ASSERT_TRUE(c.report_fault());
    for (int i = 0; i < 120; ++i)
        ASSERT_EQ(c.run(nullptr), 0);
    const float nan_current[8] = {0, 0, std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.run(nan_current), 0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(c.run(nullptr), 0);
    int k = 0;
    while (k < 10 && c.run(c.bad) == 0)
        ++k;
    EXPECT_LT(k, 10);
}

// With the state driven directly: exactly the flag-sum rule.
TEST(ThreeCheckRule, FlagSumOfSixAndSevenJoints)
{
    dt::select(VO65);
    libalgo_set_safety_level(8);
    float thr[7][3];
    for (auto& t : thr)
        t[0] = t[1] = t[2] = 2.0f;
    libalgo_set_user_collision_threshold(thr);
    const float position[7] = {0.3f, 1.2f, 1.4f, 0.2f, 0.5f, 0.1f, 0.2f};
    const float zero[7] = {0};
    const float bad[7] = {0, 0, 0, 8000.0f, 0, 0, 0};
    const float allowance[7] = {1, 1, 1, 1, 1, 1, 1};
    for (auto* check : {dynamic_complete_65, dynamic_complete_75}) {
        if (check == dynamic_complete_75)
            dt::select(DI75), libalgo_set_safety_level(8), libalgo_set_user_collision_threshold(thr);
        DynCollisionModelState st;
        std::memset(&st, 0, sizeof(st));
        for (int i = 0; i < 100; ++i)
            check(zero, position, &st, bad, allowance, 0.004f);
        EXPECT_EQ(st.flag_sum, 10);
        const bool six = check == dynamic_complete_65;
        const int expected[3] = {9, six ? 3 : 2, 0};
        DynCollisionModelState again = st;
        for (int e : expected) {
            check(zero, position, &st, bad, allowance, 0.004f);
            EXPECT_EQ(st.flag_sum, e);
        }
        // Two out of band, then one in band (a wide allowance): no zero sum.
        const float wide[7] = {1e6f, 1e6f, 1e6f, 1e6f, 1e6f, 1e6f, 1e6f};
        const int pattern[6] = {0, 0, 1, 0, 0, 0};
        const int sums6[6] = {9, 3, 1, 6, 3, 0};
        const int sums7[6] = {9, 2, 1, 7, 2, 0};
        for (int i = 0; i < 6; ++i) {
            check(zero, position, &again, bad, pattern[i] ? wide : allowance, 0.004f);
            EXPECT_EQ(again.flag_sum, six ? sums6[i] : sums7[i]) << i;
        }
    }
}

} // namespace
