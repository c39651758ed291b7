/* Six-channel short sliding averages and the quaternion low-pass. */
#ifndef UTILS_EXTRA_FILTER_H
#define UTILS_EXTRA_FILTER_H

#include <stdint.h>

#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SLIDING_BANK_CHANNELS 6
#define SLIDING_BANK_WINDOW 5

typedef struct {
    float samples[SLIDING_BANK_CHANNELS][SLIDING_BANK_WINDOW]; /* oldest first */
    float sum[SLIDING_BANK_CHANNELS];
    int32_t fill[SLIDING_BANK_CHANNELS];
    int32_t count[SLIDING_BANK_CHANNELS];
} SlidingAverageBank;

typedef struct {
    double samples[SLIDING_BANK_CHANNELS][SLIDING_BANK_WINDOW];
    double sum[SLIDING_BANK_CHANNELS];
    int32_t fill[SLIDING_BANK_CHANNELS];
    int32_t count[SLIDING_BANK_CHANNELS];
} SlidingAverageBankDouble;

/* Mean over the channel's window (channel 0..5, window 1..5); during warm-up
 * the mean of the samples received so far. */
float get_sliding_window_avg(uint8_t channel, uint8_t window, SlidingAverageBank* bank, float x);
float get_sliding_window_avg_double(uint8_t channel, uint8_t window, SlidingAverageBankDouble* bank, float x);

/* Spherical blend from previous towards sample along the shorter arc; the blend
 * factor runs from centre - spread/2 (equal) to centre + spread/2
 * (orientations half a turn apart), both clamped to [0, 1]. */
Quat quaternion_lowpass_filter(Quat previous, Quat sample, float spread, float centre);

#ifdef __cplusplus
}
#endif

#endif /* UTILS_EXTRA_FILTER_H */
