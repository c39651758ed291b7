// The compensated due rule, driven by an injected wall clock.
#include <gtest/gtest.h>

#include <vector>

#include "qv_motion_tick.h"

namespace {

constexpr long kBaseSec = 1700000000;

timeval at_us(long long us)
{
    timeval t;
    t.tv_sec = (time_t)(kBaseSec + us / 1000000);
    t.tv_usec = (suseconds_t)(us % 1000000);
    return t;
}

// Which of n timer expiries, 1 ms apart, find the rule due.
std::vector<int> due_expiries(int period_ms, int n)
{
    cycle_compensation_t c = {};
    std::vector<int> due;
    for (int k = 0; k < n; k++)
        if (cycle_compensation_due(period_ms, &c, at_us(5000 + 1000LL * k)))
            due.push_back(k);
    return due;
}

TEST(DueRule, PeriodsOnTheMillisecondGrid)
{
    // The first check is due with a full period of lateness, which the
    // following expiries work off; from then on the period holds.
    struct Case {
        int period;
        std::vector<int> due;
    } cases[] = {
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {2, {0, 1, 2, 4, 6, 8, 10, 12, 14}},
        {4, {0, 1, 4, 8, 12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(due_expiries(c.period, 16), c.due) << "period " << c.period;
}

// One on-time tick at 0, then checks at the given offsets (µs).
struct LateCase {
    const char* name;
    int period;
    std::vector<long long> checks;
    std::vector<bool> due;
    double pay_after; // lateness stored after the last check, ms
};

class LateTest : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateTest, LatenessIsCarriedAndCapped)
{
    const LateCase& lc = GetParam();
    cycle_compensation_t c = {};
    c.start_time = at_us(0);
    ASSERT_TRUE(cycle_compensation_due(lc.period, &c, at_us(lc.period * 1000LL)));
    ASSERT_DOUBLE_EQ(c.pay_time, 0);
    long long t0 = lc.period * 1000LL;
    for (size_t i = 0; i < lc.checks.size(); i++)
        EXPECT_EQ(cycle_compensation_due(lc.period, &c, at_us(t0 + lc.checks[i])), lc.due[i])
            << lc.name << " check " << i;
    EXPECT_NEAR(c.pay_time, lc.pay_after, 1e-9) << lc.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateTest,
    ::testing::Values(
        // 0.4 ms late: 0.4 ms stored, the next tick 0.6 ms later.
        LateCase{"late 0.4", 1, {1400}, {true}, 0.4},
        LateCase{"early by the lateness", 1, {1400, 1400 + 599, 1400 + 601}, {true, false, true}, 0.001},
        // More than two periods late: one period stored, due at the next expiry.
        LateCase{"cap", 1, {2500}, {true}, 1.0},
        LateCase{"cap then next expiry", 2, {5000, 6000, 7000, 8000}, {true, true, true, false}, 0},
        // Clock set back: due at once, no lateness.
        LateCase{"clock back", 1, {1300, -5000}, {true, true}, 0},
        LateCase{"not yet", 2, {1999}, {false}, 0}));

TEST(DueRule, AutoCompensationRunsTheActionWhenDue)
{
    static int runs;
    runs = 0;
    cycle_compensation_t c = {}; // a zero start is always due
    auto_cycle_compensation(1, 3, &c, [] { return ++runs; });
    EXPECT_EQ(runs, 3);
    auto_cycle_compensation(1000, 3, &c, [] { return ++runs; });
    EXPECT_EQ(runs, 3);
}

} // namespace
