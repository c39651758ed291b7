/* Quick stop: every joint brakes on its own with a constant deceleration from
 * the speed it has, regardless of the path. Radians, seconds. */
#ifndef STOP_JOINT_H
#define STOP_JOINT_H

#include "trajectory_planning.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Braking record of one joint; all zero means "not started". */
typedef struct {
    int cycles;         /* N */
    float time;         /* N * T */
    float v_start;      /* rad/s */
    float deceleration; /* fitted to whole periods, signed like v_start */
    float distance;     /* D = a (N T)^2 / 2 */
    float start_angle;  /* rad */
    int k;              /* call counter, 1 after the first call */
    int state;          /* 0 braking, -1 at rest */
} STOP_JOINT_RECORD;

/* One period of the quick stop for the configured joints. speed and angle
 * are read on each joint's first call only; dec holds magnitudes (rad/s^2).
 * flag_finish is TRAJECTORY_ALL_OVER once every joint is at rest, after
 * which the records are cleared for the next stop. A joint whose speed,
 * angle or deceleration (or the period) is not usable is held at its angle
 * (0 when the angle is not finite) and err_code is NULL_ERROR throughout. */
TRAJECTORY_OUT stop_joint(const float speed[7], const float angle[7], const float dec[7]);

/* Single-joint variant with its own record: writes the angle and speed of
 * this period and returns 0 while braking, 2 at rest, -1 (nothing written
 * but a finite angle and speed 0) when the inputs allow no braking. */
int stop_joint_single_joint(float speed, float angle, float dec, float* angle_out,
                            float* speed_out);

/* Angle at period k of a stop of N periods; sets *state to -1 from k >= N. */
float trapezium(int N, int k, int* state, float* speed, float v_s, float a, float D,
                float start_angle);

#ifdef __cplusplus
}
#endif

#endif /* STOP_JOINT_H */
