// Sliding means and the quaternion low-pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>

#include "utils_extra_filter.h"
#include "utils_filter.h"

// The divisor is the full window length from the first call, so with a window of 4 a stream of
// ones climbs 1/4, 2/4, 3/4, 4/4 and then stays at 1.
TEST(SlidingWindow, WarmUpCountsTheClearedZeros)
{
    SlidingWindowFilter f;
    utils_sliding_window_filter_init(&f);
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float e : expected) EXPECT_FLOAT_EQ(utils_sliding_window_filter(4, &f, 1.0f), e);
    // Five ones have gone in. Index 99 must hold the newest and index 94, the sixth place from the
    // end, must still hold the cleared zero.
    EXPECT_EQ(f.samples[99], 1.0f);
    EXPECT_EQ(f.samples[94], 0.0f);
}

TEST(SlidingWindow, MatchesBruteForceMeanForEveryWindowLength)
{
    std::mt19937 rng(71);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // 99 is the longest window here that is averaged, since 100 passes the input through in the
    // next test. The 400 steps turn even that window over about four times.
    for (int16_t n : {1, 2, 7, 50, 99}) {
        SlidingWindowFilter f;
        utils_sliding_window_filter_clear(&f);
        // Starting with n zeros models the cleared history. The push and pop keep the length at n,
        // so dividing by n is right during warm-up too.
        std::deque<double> hist(n, 0.0);
        for (int k = 0; k < 400; ++k) {
            const float x = u(rng);
            hist.push_back(x);
            hist.pop_front();
            double mean = 0;
            for (double h : hist) mean += h;
            mean /= n;
            ASSERT_NEAR(utils_sliding_window_filter(n, &f, x), mean, 1e-5) << n << " " << k;
        }
    }
}

TEST(SlidingWindow, WindowOutsideTheHistoryPassesInputThrough)
{
    SlidingWindowFilter f;
    utils_sliding_window_filter_init(&f);
    // A non-zero sample goes in first, so that a later call which shifts or clears the history
    // would change the bytes compared below.
    utils_sliding_window_filter(3, &f, 6.0f);
    const SlidingWindowFilter before = f;
    // 100 is the first length above the accepted range and 0 the first below it. Both must return
    // the input and store nothing.
    EXPECT_EQ(utils_sliding_window_filter(100, &f, 2.5f), 2.5f);
    EXPECT_EQ(utils_sliding_window_filter(0, &f, 2.5f), 2.5f);
    EXPECT_EQ(std::memcmp(&before, &f, sizeof f), 0);
}

TEST(SlidingAverageBank, WarmUpMeansAndFullWindow)
{
    SlidingAverageBank bank{};
    // Unlike the single filter above, the bank divides by the number of samples seen so far: 1/1,
    // 3/2, 6/3.
    const float warm[] = {1.0f, 1.5f, 2.0f};
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(get_sliding_window_avg(0, 5, &bank, i + 1.0f), warm[i]);
    float last = 0;
    for (int i = 4; i <= 7; ++i) last = get_sliding_window_avg(0, 5, &bank, static_cast<float>(i));
    EXPECT_FLOAT_EQ(last, 5.0f);  // mean of 3..7
    // Seven samples went in, yet both counters stop at the window length of 5.
    EXPECT_EQ(bank.count[0], 5);
    EXPECT_EQ(bank.fill[0], 5);
    // untouched channel starts its own warm-up
    EXPECT_FLOAT_EQ(get_sliding_window_avg(3, 5, &bank, 10.0f), 10.0f);
    // The 8 pushes out the 3, leaving 4 to 8 with a sum of 30 and a mean of 6. The call on channel
    // 3 in between must not disturb this.
    EXPECT_FLOAT_EQ(get_sliding_window_avg(0, 5, &bank, 8.0f), 6.0f);
}

TEST(SlidingAverageBank, ChannelsAreIndependentAndMatchBruteForce)
{
    SlidingAverageBank bank{};
    SlidingAverageBankDouble dbank{};
    std::mt19937 rng(72);
    std::uniform_real_distribution<float> u(-100.0f, 100.0f);
    std::deque<double> hist[6];
    for (int k = 0; k < 300; ++k) {
        for (uint8_t c = 0; c < 6; ++c) {
            // Channels 0 to 5 get windows 1, 2, 3, 4, 5 and 1, so a state shared between channels
            // would show up as a wrong mean.
            const uint8_t window = static_cast<uint8_t>(1 + c % 5);
            const float x = u(rng);
            hist[c].push_back(x);
            // The history grows until it reaches the window, so its size is also the right divisor
            // during warm-up.
            if (hist[c].size() > window) hist[c].pop_front();
            double mean = 0;
            for (double h : hist[c]) mean += h;
            mean /= static_cast<double>(hist[c].size());
            ASSERT_NEAR(get_sliding_window_avg(c, window, &bank, x), mean, 1e-3) << int(c) << " " << k;
            ASSERT_NEAR(get_sliding_window_avg_double(c, window, &dbank, x), mean, 1e-4) << int(c) << " " << k;
        }
    }
}

TEST(SlidingAverageBank, OutOfRangeChannelOrWindowPassesThrough)
{
    SlidingAverageBank bank{};
    // Channels run from 0 to 5 and windows from 1 to 5, so 6 is one past the end of either range.
    EXPECT_EQ(get_sliding_window_avg(6, 5, &bank, 3.0f), 3.0f);
    EXPECT_EQ(get_sliding_window_avg(0, 0, &bank, 3.0f), 3.0f);
    EXPECT_EQ(get_sliding_window_avg(0, 6, &bank, 3.0f), 3.0f);
    SlidingAverageBankDouble dbank{};
    EXPECT_EQ(get_sliding_window_avg_double(9, 5, &dbank, 4.0f), 4.0f);
    // Rejected calls must not count as samples, not even on channel 0, where the channel was valid
    // and just the window was not.
    for (int c = 0; c < 6; ++c) EXPECT_EQ(bank.count[c], 0);
}

namespace {

// A unit quaternion holds the cosine and sine of half the rotation angle: a quarter turn gives w
// and z of about 0.7071.
Quat about_z(double angle) { return Quat{static_cast<float>(std::cos(angle / 2)), 0, 0, static_cast<float>(std::sin(angle / 2))}; }

}  // namespace

TEST(QuaternionLowpass, EqualOppositeAndWorkedBlend)
{
    const Quat q{0.5f, 0.5f, -0.5f, 0.5f};
    // Equal inputs have a zero angle between them, where the usual spherical blend would divide by
    // sin(0). The result must still be q.
    Quat r = quaternion_lowpass_filter(q, q, 0.4f, 0.4f);
    EXPECT_FLOAT_EQ(r.w, q.w);
    EXPECT_FLOAT_EQ(r.z, q.z);

    const Quat minus{-q.w, -q.x, -q.y, -q.z};
    r = quaternion_lowpass_filter(q, minus, 0.4f, 0.4f);  // shorter arc: back to q
    EXPECT_FLOAT_EQ(r.w, q.w);
    EXPECT_FLOAT_EQ(r.x, q.x);
    EXPECT_FLOAT_EQ(r.y, q.y);
    EXPECT_FLOAT_EQ(r.z, q.z);

    // a quarter turn about z with k = 0.4 lands on a tenth of a turn
    const double kPi = 3.14159265358979323846;
    // Spread 0.4 around centre 0.4 gives a band of 0.2 to 0.6. A quarter turn lies halfway along
    // it, so k = 0.2 + 0.5 * 0.4 = 0.4, and 0.4 of 90 degrees is 36.
    r = quaternion_lowpass_filter(Quat{1, 0, 0, 0}, about_z(kPi / 2), 0.4f, 0.4f);
    const Quat tenth = about_z(kPi / 5);
    EXPECT_NEAR(r.w, tenth.w, 1e-6f);
    EXPECT_NEAR(r.x, 0.0f, 1e-7f);
    EXPECT_NEAR(r.y, 0.0f, 1e-7f);
    EXPECT_NEAR(r.z, tenth.z, 1e-6f);
}

TEST(QuaternionLowpass, BlendFactorGrowsWithTheChangeAndFollowsTheShortArc)
{
    const double kPi = 3.14159265358979323846;
    struct {
        double angle;  // rotation between previous and sample
        float spread, centre;
    } const cases[] = {{0.1, 0.4f, 0.4f}, {1.0, 0.4f, 0.4f}, {2.5, 0.4f, 0.4f}, {1.0, 2.0f, 0.5f}, {1.0, 0.0f, 1.0f}};
    for (const auto& c : cases) {
        const double theta = c.angle / 2;  // angle between the quaternions
        // The band is cut to 0..1: spread 2 around 0.5 would run from -0.5 to 1.5 and becomes 0 to
        // 1. Spread 0 around 1 gives k = 1, which returns the sample itself.
        const double lo = std::clamp(c.centre - c.spread / 2.0, 0.0, 1.0);
        const double hi = std::clamp(c.centre + c.spread / 2.0, 0.0, 1.0);
        // k rises linearly from lo for no change to hi for a half turn. With an angle of 1 and the
        // 0.2 to 0.6 band, k = 0.2 + 0.318 * 0.4, about 0.327.
        const double k = lo + 2 * theta / kPi * (hi - lo);
        const Quat expect = about_z(k * c.angle);
        const Quat r = quaternion_lowpass_filter(Quat{1, 0, 0, 0}, about_z(c.angle), c.spread, c.centre);
        EXPECT_NEAR(r.w, expect.w, 2e-6f) << c.angle;
        EXPECT_NEAR(r.z, expect.z, 2e-6f) << c.angle;
        // the same sample given in the other hemisphere gives the same result
        const Quat s = about_z(c.angle);
        const Quat r2 = quaternion_lowpass_filter(Quat{1, 0, 0, 0}, Quat{-s.w, -s.x, -s.y, -s.z}, c.spread, c.centre);
        EXPECT_NEAR(r2.w, r.w, 2e-6f);
        EXPECT_NEAR(r2.z, r.z, 2e-6f);
    }
}

// A value that is not a number leaves the mean with its sample, in both
// precisions.
TEST(SlidingAverageBank, NonFiniteSampleLeavesTheMeanWithItsWindow)
{
    // A running sum could never recover from these values, because NaN - NaN and infinity -
    // infinity are both NaN.
    for (float bad : {NAN, INFINITY}) {
        SlidingAverageBank f;
        SlidingAverageBankDouble d;
        std::memset(&f, 0, sizeof f);
        std::memset(&d, 0, sizeof d);
        get_sliding_window_avg(2, 5, &f, bad);
        get_sliding_window_avg_double(2, 5, &d, bad);
        float mf = 0.0f, md = 0.0f;
        // The bad sample is still in the window for the first four calls and is pushed out by the
        // fifth, so just the last mean is checked.
        for (int i = 0; i < 5; ++i) {
            mf = get_sliding_window_avg(2, 5, &f, 1.5f);
            md = get_sliding_window_avg_double(2, 5, &d, 1.5f);
        }
        EXPECT_FLOAT_EQ(mf, 1.5f);
        EXPECT_FLOAT_EQ(md, 1.5f);
    }
}
