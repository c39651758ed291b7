// Sliding mean, bilinear first/second-order filters, general IIR, filtfilt.
#include "utils_filter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// 2 pi fc, formed in double and kept in single precision like the coefficients.
float corner(float fc) { return static_cast<float>(2.0 * 3.14159265358979323846 * static_cast<double>(fc)); }

}  // namespace

extern "C" {

// A filter must be zeroed here or by the clear call before its first sample, because the running
// sum is only ever updated, not rebuilt.
void utils_sliding_window_filter_init(SlidingWindowFilter* f)
{
    if (f != nullptr) std::memset(f, 0, sizeof *f);
}

void utils_sliding_window_filter_clear(SlidingWindowFilter* f) { utils_sliding_window_filter_init(f); }

// Running mean over the newest n samples at constant cost: the sum gains the new sample and loses
// the one leaving the window. The divisor is n from the first call, so after a clear the mean
// climbs from zero: with n = 4 and a steady input of 8 it returns 2, 4, 6, 8. Keep n the same
// between clears, since the sum belongs to one window length.
float utils_sliding_window_filter(int16_t n, SlidingWindowFilter* f, float x)
{
    // The sample leaving a window of n is samples[99 - n]; outside 1..99 it is
    // not held, so such a call passes its input through untouched.
    if (f == nullptr || n < 1 || n > SLIDING_WINDOW_CAPACITY - 1) return x;
    // Source and destination overlap, hence memmove. The shift comes first so that the leaving
    // sample sits at 99 - n when it is read below.
    std::memmove(&f->samples[0], &f->samples[1], sizeof(float) * (SLIDING_WINDOW_CAPACITY - 1));
    f->samples[SLIDING_WINDOW_CAPACITY - 1] = x;
    const float old = f->samples[SLIDING_WINDOW_CAPACITY - 1 - n];
    f->sum = (x - old) + f->sum;
    return f->sum / static_cast<float>(n);
}

void utils_filter_init(UtilsFilter* f)
{
    if (f != nullptr) std::memset(f, 0, sizeof *f);
}

void utils_filter_clear(UtilsFilter* f) { utils_filter_init(f); }

// Bilinear transform of w / (s + w) with k = w * T and no frequency prewarping. For k = 0.5 this
// gives a[1] = -0.6 and b[0] = b[1] = 0.2, so the gain for a constant input is 0.4 / 0.4 = 1. The
// sample history is left alone.
void utils_first_order_lowpass_filter_design(UtilsFilter* f, float T, float fc)
{
    const float k = corner(fc) * T;
    f->a[0] = 1.0f;
    f->a[1] = (k - 2.0f) / (k + 2.0f);
    f->b[0] = k / (k + 2.0f);
    f->b[1] = f->b[0];
}

// Same pole as the low-pass. The two b values cancel, so a constant input settles to zero.
void utils_first_order_highpass_filter_design(UtilsFilter* f, float T, float fc)
{
    const float k = corner(fc) * T;
    f->a[0] = 1.0f;
    f->a[1] = (k - 2.0f) / (k + 2.0f);
    f->b[0] = 2.0f / (k + 2.0f);
    f->b[1] = -f->b[0];
}

namespace {

struct SecondOrder {
    float d;
    float e;
};

// Denominator shared by the three designs below, from s^2 + 2 zeta w s + w^2 scaled by T^2. d is
// (T * w)^2 and e is the leading coefficient that normalises a[0] to 1; the callers need both for
// their numerators.
SecondOrder second_order_common(UtilsFilter* f, float T, float fc, float zeta)
{
    const float w = corner(fc);
    const float d = T * T * w * w;
    const float e = 4.0f * zeta * T * w + d + 4.0f;
    f->a[0] = 1.0f;
    f->a[1] = (2.0f * d - 8.0f) / e;
    f->a[2] = (d - 4.0f * zeta * T * w + 4.0f) / e;
    return {d, e};
}

}  // namespace

// The b values sum to 4d / e, as does 1 + a[1] + a[2], so a constant passes with gain 1.
void utils_second_order_lowpass_filter_design(UtilsFilter* f, float T, float fc, float zeta)
{
    const SecondOrder s = second_order_common(f, T, fc, zeta);
    f->b[0] = s.d / s.e;
    f->b[1] = 2.0f * s.d / s.e;
    f->b[2] = f->b[0];
}

void utils_second_order_highpass_filter_design(UtilsFilter* f, float T, float fc, float zeta)
{
    const SecondOrder s = second_order_common(f, T, fc, zeta);
    f->b[0] = 4.0f / s.e;
    f->b[1] = -8.0f / s.e;
    f->b[2] = f->b[0];
}

// Notch: the numerator is s^2 + w^2, so b[1] equals a[1] and the gain is 1 at both ends of the
// band.
void utils_second_order_trap_filter_design(UtilsFilter* f, float T, float fc, float zeta)
{
    const SecondOrder s = second_order_common(f, T, fc, zeta);
    f->b[0] = (s.d + 4.0f) / s.e;
    f->b[1] = (2.0f * s.d - 8.0f) / s.e;
    f->b[2] = f->b[0];
}

float utils_first_order_filter(UtilsFilter* f, float x)
{
    const float y = f->b[0] * x + f->b[1] * f->x[0] - f->a[1] * f->y[0];
    f->x[1] = f->x[0];
    f->x[0] = x;
    f->y[1] = f->y[0];
    f->y[0] = y;
    return y;
}

// x[0] and y[0] are the previous cycle, x[1] and y[1] the one before. The output is formed before
// the shift, which would otherwise overwrite them.
float utils_second_order_filter(UtilsFilter* f, float x)
{
    const float y = f->b[0] * x + f->b[1] * f->x[0] + f->b[2] * f->x[1] - f->a[1] * f->y[0] - f->a[2] * f->y[1];
    f->x[1] = f->x[0];
    f->x[0] = x;
    f->y[1] = f->y[0];
    f->y[0] = y;
    return y;
}

void utils_iir_filter_init(UtilsIirFilter* f)
{
    if (f != nullptr) std::memset(f, 0, sizeof *f);
}

void utils_iir_filter_clear(UtilsIirFilter* f) { utils_iir_filter_init(f); }

// b and a must each hold order + 1 values. A refused call returns 0 and leaves the filter as it
// was; an accepted one keeps the sample history.
int utils_set_iir_filter_params(int order, const float* b, const float* a, UtilsIirFilter* f)
{
    if (f == nullptr || order > UTILS_IIR_MAX_ORDER) return 0;
    if (order >= 0 && (b == nullptr || a == nullptr)) return 0;
    f->order = static_cast<int16_t>(order);
    for (int i = 0; i <= order; ++i) {
        f->b[i] = b[i];
        f->a[i] = a[i];
    }
    return 1;
}

// Dividing by a[0] at the end lets coefficients come unnormalised, but a[0] must not be zero.
float utils_iir_filter(UtilsIirFilter* f, float x)
{
    const int N = f->order;
    float acc = f->b[0] * x;
    for (int i = 1; i <= N; ++i) acc += f->b[i] * f->x[i - 1] - f->a[i] * f->y[i - 1];
    const float y = acc / f->a[0];
    // Runs from the oldest entry down so that a value is moved on before its slot is overwritten.
    for (int i = N - 1; i >= 1; --i) {
        f->x[i] = f->x[i - 1];
        f->y[i] = f->y[i - 1];
    }
    f->x[0] = x;
    f->y[0] = y;
    return y;
}

void utils_data_reverse(float* data, int n)
{
    if (data == nullptr) return;
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        const float t = data[i];
        data[i] = data[j];
        data[j] = t;
    }
}

// Filters forward, then backward over the reversed result, so the phase lags cancel and the
// attenuation applies twice. Works in place; if the work buffer cannot be allocated, data stays
// unchanged.
void utils_filtfilt(int n, float* data, float T, float fc)
{
    if (data == nullptr || n <= 0) return;
    float* tmp = static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(n)));
    if (tmp == nullptr) return;
    UtilsFilter f;
    utils_filter_init(&f);
    utils_second_order_lowpass_filter_design(&f, T, fc, 0.75f);
    // start in the steady state of the first sample
    f.x[0] = f.x[1] = f.y[0] = f.y[1] = data[0];
    for (int j = 0; j < n; ++j) tmp[j] = utils_second_order_filter(&f, data[j]);
    // The history is not restarted: the backward pass carries on from the end of the forward one.
    utils_data_reverse(tmp, n);
    for (int j = 0; j < n; ++j) data[j] = utils_second_order_filter(&f, tmp[j]);
    utils_data_reverse(data, n);
    std::free(tmp);
}

}  // extern "C"
