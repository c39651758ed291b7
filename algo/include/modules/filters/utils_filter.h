/* Discrete-time filters over caller-owned records: the sliding mean, the
 * bilinear first/second-order designs, a general IIR up to order 5 and a
 * zero-phase forward-backward low-pass. */
#ifndef UTILS_FILTER_H
#define UTILS_FILTER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SLIDING_WINDOW_CAPACITY 100
#define UTILS_IIR_MAX_ORDER 5

/* samples[99] is the newest sample. */
typedef struct {
    float sum;
    float samples[SLIDING_WINDOW_CAPACITY];
} SlidingWindowFilter;

/* a[0] is set to 1 by the designs and not read by the steps; x[0], y[0] are the
 * previous input and output. */
typedef struct {
    float a[3];
    float b[3];
    float x[2];
    float y[2];
} UtilsFilter;

typedef struct {
    int16_t order;
    float a[UTILS_IIR_MAX_ORDER + 1];
    float b[UTILS_IIR_MAX_ORDER + 1];
    float x[UTILS_IIR_MAX_ORDER];
    float y[UTILS_IIR_MAX_ORDER];
} UtilsIirFilter;

void utils_sliding_window_filter_init(SlidingWindowFilter* f);
void utils_sliding_window_filter_clear(SlidingWindowFilter* f);
/* Mean of the last n samples (n in 1..99); zeros of a cleared history count. */
float utils_sliding_window_filter(int16_t n, SlidingWindowFilter* f, float x);

void utils_filter_init(UtilsFilter* f);
void utils_filter_clear(UtilsFilter* f);
/* The designs write coefficients only; T in s, fc in Hz. */
void utils_first_order_lowpass_filter_design(UtilsFilter* f, float T, float fc);
void utils_first_order_highpass_filter_design(UtilsFilter* f, float T, float fc);
void utils_second_order_lowpass_filter_design(UtilsFilter* f, float T, float fc, float zeta);
void utils_second_order_highpass_filter_design(UtilsFilter* f, float T, float fc, float zeta);
/* Notch at fc. */
void utils_second_order_trap_filter_design(UtilsFilter* f, float T, float fc, float zeta);
float utils_first_order_filter(UtilsFilter* f, float x);
float utils_second_order_filter(UtilsFilter* f, float x);

void utils_iir_filter_init(UtilsIirFilter* f);
void utils_iir_filter_clear(UtilsIirFilter* f);
/* 1 when accepted, 0 (record unchanged) when order > 5; a0 must be non-zero. */
int utils_set_iir_filter_params(int order, const float* b, const float* a, UtilsIirFilter* f);
float utils_iir_filter(UtilsIirFilter* f, float x);

void utils_data_reverse(float* data, int n);
/* Zero-phase second-order low-pass (zeta 0.75) over data[0..n-1], in place. */
void utils_filtfilt(int n, float* data, float T, float fc);

#ifdef __cplusplus
}
#endif

#endif /* UTILS_FILTER_H */
