// Bilinear designs, the filter steps, the general IIR and filtfilt.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "utils_filter.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

// Response of the designed record at digital frequency omega (rad/sample).
cd digital_response(const UtilsFilter& f, double omega)
{
    // One sample of delay, e^{-j omega}. The denominator below takes a[0] as 1, which the design
    // test checks.
    const cd z1 = std::exp(cd(0, -omega));
    return (double(f.b[0]) + double(f.b[1]) * z1 + double(f.b[2]) * z1 * z1) /
           (1.0 + double(f.a[1]) * z1 + double(f.a[2]) * z1 * z1);
}

// Pairs a design function with the analog transfer function it should reproduce. The designs share
// the arguments T, fc and zeta; w is in rad/s, and dc_gain is the analog value at s = 0.
struct DesignCase {
    const char* name;
    std::function<void(UtilsFilter*, float, float, float)> design;
    std::function<cd(cd s, double w, double zeta)> analog;
    double dc_gain;
};

const double kT = 0.001, kFc = 20.0, kZeta = 0.7;

}  // namespace

class BilinearDesign : public testing::TestWithParam<DesignCase> {};

TEST_P(BilinearDesign, MatchesTheAnalogPrototypeAtTheWarpedFrequency)
{
    const DesignCase c = GetParam();
    UtilsFilter f;
    utils_filter_init(&f);
    // Non-zero marks, so that a design that cleared the histories would show.
    f.x[0] = 3.0f;  // a design leaves the histories alone
    f.y[1] = -4.0f;
    c.design(&f, static_cast<float>(kT), static_cast<float>(kFc), static_cast<float>(kZeta));
    EXPECT_EQ(f.a[0], 1.0f);
    EXPECT_EQ(f.x[0], 3.0f);
    EXPECT_EQ(f.y[1], -4.0f);

    // At z = 1 the response is the sum of b over the sum of a, which is the gain for a constant
    // input.
    const double sum_b = double(f.b[0]) + f.b[1] + f.b[2];
    const double sum_a = 1.0 + f.a[1] + f.a[2];
    EXPECT_NEAR(sum_b / sum_a, c.dc_gain, 1e-4);

    // bilinear without pre-warping: H_d(e^{j omega}) = H_a(j (2/T) tan(omega / 2))
    const double w = 2 * kPi * kFc;
    // Stays below pi, where tan(omega / 2) has no bound. 0.1 maps to about 100.1 rad/s, close to
    // the unwarped 100, but 3.0 maps to about 28200 instead of 3000.
    for (double omega : {0.01, 0.1, 0.2, 0.5, 1.0, 2.0, 3.0}) {
        const cd s(0, 2.0 / kT * std::tan(omega / 2));
        const cd ref = c.analog(s, w, kZeta);
        const cd got = digital_response(f, omega);
        EXPECT_NEAR(std::abs(got - ref), 0.0, 2e-3 * std::max(1.0, std::abs(ref))) << omega;
    }
}

// The first-order designs take no damping, so their lambdas drop that argument.
INSTANTIATE_TEST_SUITE_P(
    Designs, BilinearDesign,
    testing::Values(
        DesignCase{"first_lowpass",
                   [](UtilsFilter* f, float T, float fc, float) { utils_first_order_lowpass_filter_design(f, T, fc); },
                   [](cd s, double w, double) { return w / (s + w); }, 1.0},
        DesignCase{"first_highpass",
                   [](UtilsFilter* f, float T, float fc, float) { utils_first_order_highpass_filter_design(f, T, fc); },
                   [](cd s, double w, double) { return s / (s + w); }, 0.0},
        DesignCase{"second_lowpass", utils_second_order_lowpass_filter_design,
                   [](cd s, double w, double z) { return w * w / (s * s + 2 * z * w * s + w * w); }, 1.0},
        DesignCase{"second_highpass", utils_second_order_highpass_filter_design,
                   [](cd s, double w, double z) { return s * s / (s * s + 2 * z * w * s + w * w); }, 0.0},
        DesignCase{"notch", utils_second_order_trap_filter_design,
                   [](cd s, double w, double z) { return (s * s + w * w) / (s * s + 2 * z * w * s + w * w); }, 1.0}),
    [](const testing::TestParamInfo<DesignCase>& i) { return std::string(i.param.name); });

TEST(BilinearNotch, RejectsTheWarpedCentreFrequency)
{
    UtilsFilter f;
    utils_filter_init(&f);
    utils_second_order_trap_filter_design(&f, 0.001f, 50.0f, 0.5f);
    // The zero lies where the mapped frequency equals 2 pi 50: 2 atan(0.157) is about 0.3116
    // rad/sample, or 49.6 Hz, so a probe at exactly 50 Hz would miss it.
    const double omega0 = 2 * std::atan(2 * kPi * 50.0 * 0.001 / 2);
    EXPECT_LT(std::abs(digital_response(f, omega0)), 1e-4);
}

TEST(FilterSteps, FirstAndSecondOrderMatchTheirDifferenceEquations)
{
    UtilsFilter f1, f2;
    utils_filter_init(&f1);
    utils_filter_init(&f2);
    utils_first_order_lowpass_filter_design(&f1, 0.002f, 15.0f);
    utils_second_order_highpass_filter_design(&f2, 0.002f, 15.0f, 0.9f);
    std::mt19937 rng(81);
    std::uniform_real_distribution<double> u(-1, 1);
    // The reference runs in double on its own past outputs, so rounding in the filters cannot leak
    // into it. Index 0 is the newest sample.
    double x1 = 0, y1 = 0, px[2] = {0, 0}, py[2] = {0, 0};
    for (int n = 0; n < 1000; ++n) {
        const float x = static_cast<float>(u(rng));
        const double r1 = double(f1.b[0]) * x + double(f1.b[1]) * x1 - double(f1.a[1]) * y1;
        x1 = x;
        y1 = r1;
        const double r2 = double(f2.b[0]) * x + double(f2.b[1]) * px[0] + double(f2.b[2]) * px[1] -
                          double(f2.a[1]) * py[0] - double(f2.a[2]) * py[1];
        // The older slot is filled first; the other way round both would hold the new sample.
        px[1] = px[0];
        px[0] = x;
        py[1] = py[0];
        py[0] = r2;
        ASSERT_NEAR(utils_first_order_filter(&f1, x), r1, 1e-5) << n;
        ASSERT_NEAR(utils_second_order_filter(&f2, x), r2, 1e-5) << n;
    }
    EXPECT_FLOAT_EQ(f2.x[0], static_cast<float>(px[0]));
}

TEST(IirFilter, ParameterRules)
{
    UtilsIirFilter f;
    utils_iir_filter_init(&f);
    const float b[6] = {1, 2, 3, 4, 5, 6}, a[6] = {1, 0, 0, 0, 0, 0};
    // Order 6 is refused and leaves the record as initialised.
    EXPECT_EQ(utils_set_iir_filter_params(6, b, a, &f), 0);
    EXPECT_EQ(f.order, 0);
    EXPECT_EQ(f.b[0], 0.0f);

    // Order 2 takes coefficients 0 to 2, so b[3] stays 0 although the source holds 4.
    EXPECT_EQ(utils_set_iir_filter_params(2, b, a, &f), 1);
    EXPECT_EQ(f.order, 2);
    EXPECT_EQ(f.b[2], 3.0f);
    EXPECT_EQ(f.b[3], 0.0f);  // above the order: kept

    // A negative order is accepted without coefficient arrays and leaves the stored ones as they
    // were.
    EXPECT_EQ(utils_set_iir_filter_params(-1, nullptr, nullptr, &f), 1);
    EXPECT_EQ(f.order, -1);
    EXPECT_EQ(f.b[2], 3.0f);

    // With a[0] = 2 the output must be divided by it: 4 gives 2. Halving these inputs is exact in
    // binary, so equality can be asked for.
    const float half_b[3] = {1, 0, 0}, half_a[3] = {2, 0, 0};
    utils_iir_filter_clear(&f);
    ASSERT_EQ(utils_set_iir_filter_params(2, half_b, half_a, &f), 1);
    for (float x : {4.0f, -1.0f, 3.0f}) EXPECT_EQ(utils_iir_filter(&f, x), x / 2);
}

TEST(IirFilter, EveryOrderMatchesTheDirectForm)
{
    // Butterworth-like stable sections scaled by a0 = 2
    std::mt19937 rng(82);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int order = 0; order <= 5; ++order) {
        float b[6] = {}, a[6] = {};
        // denominator (1 - 0.5 z^-1)^order scaled by 2: poles well inside the unit circle
        double poly[6] = {1, 0, 0, 0, 0, 0};
        // Multiplies by (1 - 0.5 z^-1) in place, from the highest term down so that poly[i - 1] is
        // still the old value. Order 2 goes through 1, -0.5 to 1, -1, 0.25, which doubles to a =
        // 2, -2, 0.5.
        for (int k = 0; k < order; ++k)
            for (int i = k + 1; i > 0; --i) poly[i] -= 0.5 * poly[i - 1];
        for (int i = 0; i <= order; ++i) {
            a[i] = static_cast<float>(2 * poly[i]);
            b[i] = static_cast<float>(u(rng));
        }
        UtilsIirFilter f;
        utils_iir_filter_init(&f);
        ASSERT_EQ(utils_set_iir_filter_params(order, b, a, &f), 1);
        std::vector<double> xs, ys;
        for (int n = 0; n < 500; ++n) {
            const float x = static_cast<float>(u(rng));
            double acc = double(b[0]) * x;
            for (int i = 1; i <= order; ++i) {
                // Samples before the start count as zero, matching a freshly initialised filter.
                if (n - i >= 0) acc += double(b[i]) * xs[n - i] - double(a[i]) * ys[n - i];
            }
            const double y = acc / a[0];
            xs.push_back(x);
            ys.push_back(y);
            ASSERT_NEAR(utils_iir_filter(&f, x), y, 1e-5) << "order " << order << " n " << n;
        }
    }
}

TEST(DataReverse, ReversesInPlace)
{
    float d[] = {1, 2, 3};
    utils_data_reverse(d, 3);
    EXPECT_EQ(d[0], 3.0f);
    EXPECT_EQ(d[1], 2.0f);
    EXPECT_EQ(d[2], 1.0f);
    float e[] = {1, 2, 3, 4};
    utils_data_reverse(e, 4);
    EXPECT_EQ(e[0], 4.0f);
    EXPECT_EQ(e[3], 1.0f);
    // e is 4, 3, 2, 1 here; a length of zero or below must leave it so.
    utils_data_reverse(e, 0);
    utils_data_reverse(e, -3);
    EXPECT_EQ(e[0], 4.0f);
}

TEST(FiltFilt, ConstantStaysConstantAndEmptyIsUntouched)
{
    // the single-precision coefficients put the DC gain within about 1e-4 of 1
    for (float fc : {5.0f, 20.0f, 100.0f}) {
        std::vector<float> d(500, 2.5f);
        utils_filtfilt(static_cast<int>(d.size()), d.data(), 0.001f, fc);
        // Checks the first and last samples too, so a start-up transient at either end would fail.
        // The tolerance is 0.00125.
        for (size_t i = 0; i < d.size(); ++i) ASSERT_NEAR(d[i], 2.5f, 2.5f * 5e-4f) << fc << " " << i;
    }
    float one = 7.0f;
    utils_filtfilt(0, &one, 0.001f, 5.0f);
    EXPECT_EQ(one, 7.0f);
}

TEST(FiltFilt, PassbandSineKeepsItsPhase)
{
    // a 2 Hz sine through a 20 Hz zero-phase low-pass: no lag in the middle,
    // unlike a single forward pass of the same filter
    const int n = 2000;
    const float T = 0.001f;
    std::vector<float> d(n), fwd(n);
    for (int i = 0; i < n; ++i) d[i] = static_cast<float>(std::sin(2 * kPi * 2.0 * i * T));
    // The filter works in place, so the input is kept for the comparison.
    const std::vector<float> in = d;
    utils_filtfilt(n, d.data(), T, 20.0f);
    UtilsFilter f;
    utils_filter_init(&f);
    utils_second_order_lowpass_filter_design(&f, T, 20.0f, 0.75f);
    for (int i = 0; i < n; ++i) fwd[i] = utils_second_order_filter(&f, in[i]);
    double err_zero = 0, err_fwd = 0;
    // The sine has a period of 500 samples; the window covers two periods and leaves out 500
    // samples at each end, where transients could count.
    for (int i = 500; i < 1500; ++i) {
        err_zero = std::max(err_zero, double(std::fabs(d[i] - in[i])));
        err_fwd = std::max(err_fwd, double(std::fabs(fwd[i] - in[i])));
    }
    EXPECT_LT(err_zero, 0.01);
    // At a tenth of the cutoff with damping 0.75 a single pass lags about 0.15 rad, some 12
    // samples, and errs by about 0.15. Two opposed passes cancel the lag and leave a small gain
    // loss.
    EXPECT_GT(err_fwd, 5 * err_zero);
}
