// Third-order low-pass records against a double difference-equation reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "qvix_static_matrix.h"

namespace {

// Third-order Butterworth, cut-off at a tenth of the sample rate (a0 = 1).
constexpr double kB[4] = {0.01809893, 0.05429679, 0.05429679, 0.01809893};
// These sum to about 0.144791, as do the values of kB, so the steady-state gain is one and a
// constant input settles to itself.
constexpr double kA[4] = {1.0, -1.76004188, 1.18289326, -0.27805992};

template <typename F>
void load(F& f, const double (&b)[4], const double (&a)[4], double scale = 1.0)
{
    for (int i = 0; i < 4; ++i) {
        // Adding 0 turns the element into a plain value, so decltype yields float or double
        // instead of a reference and one helper serves both record types.
        f.b[i] = static_cast<decltype(f.b[0] + 0)>(b[i] * scale);
        f.a[i] = static_cast<decltype(f.a[0] + 0)>(a[i] * scale);
    }
}

}  // namespace

TEST(Lpf3, ClearZeroesEveryField)
{
    LPF3 f;
    // A non-zero fill makes sure that the zeros checked below were written by the clear function.
    std::memset(&f, 0x7f, sizeof f);
    set_LPF3(&f);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(f.a[i] == 0 && f.b[i] == 0 && f.x[i] == 0 && f.y[i] == 0);
    LPF3_double d;
    std::memset(&d, 0x7f, sizeof d);
    set_LPF3_double(&d);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(d.a[i] == 0 && d.b[i] == 0 && d.x[i] == 0 && d.y[i] == 0);
}

TEST(Lpf3, PassThroughAndFourSampleMean)
{
    LPF3 pass;
    set_LPF3(&pass);
    // The clear leaves a[0] at zero, and the filter divides by it, so it must be set before the
    // first sample.
    pass.a[0] = 1;
    pass.b[0] = 1;
    for (float x : {1.5f, -2.0f, 7.25f}) EXPECT_EQ(dataFilt_f_LPF3(&pass, x), x);

    LPF3 mean;
    set_LPF3(&mean);
    mean.a[0] = 1;
    for (float& b : mean.b) b = 0.25f;
    const float in[] = {4, 8, 12, 16, 20, 0};
    const float out[] = {1, 3, 6, 10, 14, 12};
    // With b all 0.25 and no feedback the output is the mean of the last four inputs: sample 4
    // gives (8 + 12 + 16 + 20) / 4 = 14, and the first three average in zero history.
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(dataFilt_f_LPF3(&mean, in[i]), out[i]) << i;
    // history shifted by one, newest first
    EXPECT_EQ(mean.x[0], 0.0f);
    EXPECT_EQ(mean.x[3], 12.0f);
    EXPECT_FLOAT_EQ(mean.y[1], 14.0f);
}

TEST(Lpf3, MatchesDirectDifferenceEquation)
{
    // a0 = 2 scales every coefficient: the division by a0 must undo it
    LPF3 f;
    LPF3_double fd;
    set_LPF3(&f);
    set_LPF3_double(&fd);
    load(f, kB, kA, 2.0);
    load(fd, kB, kA, 2.0);

    std::mt19937 rng(51);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    double xh[3] = {0, 0, 0}, yh[3] = {0, 0, 0};
    double worst_f = 0, worst_d = 0;
    for (int n = 0; n < 2000; ++n) {
        // From n = 1001 the noise is shifted up by one, so the records are also compared while a
        // step passes through.
        const float x = static_cast<float>(u(rng) + (n > 1000 ? 1.0 : 0.0));
        double y = kB[0] * x;
        for (int i = 1; i < 4; ++i) y += kB[i] * xh[i - 1] - kA[i] * yh[i - 1];
        // Runs from the oldest slot down, so each value is read before it is overwritten.
        for (int i = 2; i > 0; --i) {
            xh[i] = xh[i - 1];
            yh[i] = yh[i - 1];
        }
        xh[0] = x;
        yh[0] = y;
        worst_f = std::max(worst_f, std::fabs(dataFilt_f_LPF3(&f, x) - y));
        worst_d = std::max(worst_d, std::fabs(dataFilt_f_LPF3_double(&fd, x) - y));
    }
    EXPECT_LT(worst_f, 1e-4);
    EXPECT_LT(worst_d, 1e-6);  // only the final conversion rounds
}
