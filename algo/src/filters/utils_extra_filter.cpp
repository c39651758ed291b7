// Six-channel short sliding averages and the quaternion low-pass.
#include "utils_extra_filter.h"

#include <cmath>

#include "quaternion_function.h"

namespace {

template <typename Bank, typename Real>
float sliding_avg(uint8_t channel, uint8_t window, Bank* bank, float x)
{
    // Outside the held channels and window lengths the input passes through.
    if (bank == nullptr || channel >= SLIDING_BANK_CHANNELS || window < 1 || window > SLIDING_BANK_WINDOW) return x;
    Real* s = bank->samples[channel];
    Real& sum = bank->sum[channel];
    int32_t& fill = bank->fill[channel];
    int32_t& count = bank->count[channel];
    const Real xv = static_cast<Real>(x);
    count = count + 1;
    if (count > window) {
        count = window;
        for (int i = 0; i + 1 < window; ++i) s[i] = s[i + 1];
        s[window - 1] = xv;
    } else {
        // fill never passes count, so it stays inside the window here
        s[fill] = xv;
        fill = fill + 1;
    }
    // Summed afresh over the window: a value that is not a number leaves the
    // mean when it leaves the window, where a running sum would keep it.
    const int n = count < window ? fill : window;
    Real total = 0;
    for (int i = 0; i < n; ++i) total = total + s[i];
    sum = total;
    return static_cast<float>(sum / static_cast<Real>(n));
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

Quat negated(Quat q) { return Quat{-q.w, -q.x, -q.y, -q.z}; }

}  // namespace

extern "C" {

float get_sliding_window_avg(uint8_t channel, uint8_t window, SlidingAverageBank* bank, float x)
{
    return sliding_avg<SlidingAverageBank, float>(channel, window, bank, x);
}

float get_sliding_window_avg_double(uint8_t channel, uint8_t window, SlidingAverageBankDouble* bank, float x)
{
    return sliding_avg<SlidingAverageBankDouble, double>(channel, window, bank, x);
}

Quat quaternion_lowpass_filter(Quat previous, Quat sample, float spread, float centre)
{
    float c = dot_quat(previous, sample);
    if (c > 1.0f) return sample;
    if (c < -1.0f) return negated(sample);
    Quat target = sample;
    if (c < -1e-6f) {
        target = negated(sample);
        c = -c;
    }
    if (c > 0.99999f) return target;
    const float k_lo = clamp01(centre - spread / 2.0f);
    const float k_hi = clamp01(centre + spread / 2.0f);
    const float theta = std::acos(c);
    const double k = static_cast<double>(k_lo) +
                     (2.0 * static_cast<double>(theta) / 3.14159265358979323846) * static_cast<double>(k_hi - k_lo);
    const float phi = static_cast<float>(k * static_cast<double>(theta));
    const float s = std::sin(theta);
    const float a = std::sin(theta - phi);
    const float b = std::sin(phi);
    return Quat{(previous.w * a + target.w * b) / s, (previous.x * a + target.x * b) / s,
                (previous.y * a + target.y * b) / s, (previous.z * a + target.z * b) / s};
}

}  // extern "C"
