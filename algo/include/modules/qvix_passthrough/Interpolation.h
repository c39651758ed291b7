/* Interpolation of streamed set-points: each target comes with the time after
 * which it is to be reached; a clamped cubic spline through the current start
 * and the next two targets gives one command per control period, with speed
 * and acceleration limited by shortening targets. One implicit instance;
 * motion thread only. Metres, radians, seconds. */
#ifndef INTERPOLATION_H
#define INTERPOLATION_H

#include "robot_define.h"
#include "trajectory_planning.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    INTERPOLATION_FINISH = 0,
    INTERPOLATION_GET_NEW_POINT = 1,
    INTERPOLATION_CONTINUE = 2,
    INTERPOLATION_LAST_POINT = 3,
    INTERPOLATION_LIMIT_LAST_POINT = 5,
    OVERACCSPEED_FAILED = 254,
    INTERPOLATION_FAILED = 255
} INTERPOLATION_STATE;

/* Starts a pose stream at the pose of the given joints. */
void initialize_Interpolation_Cartesian(const float* joints);

/* One period of a pose stream. mode: INTERPOLATION_FINISH (0) for the first
 * interval, INTERPOLATION_LAST_POINT (3) for the last, anything else between.
 * T1: time to P1, T2: time from P1 to P2. P1 and P2 may be shortened or have
 * their quaternion flipped; the caller keeps the changed values. An interval
 * shorter than one control period, or a value that is not finite, is refused:
 * nothing advances, interpolation_state_flag is INTERPOLATION_FAILED and
 * err_code 1. */
TRAJECTORY_OUT Interpolation_Cartesian(int mode, float T1, float T2, Pose* P1, Pose* P2);

/* Starts a joint stream at the given angles (every axis of the system). */
void initialize_Interpolation_Joint(const float* joints);

/* Joint variant; q1 and q2 (in/out) hold every axis of the system. */
TRAJECTORY_OUT Interpolation(int mode, float* q1, float* q2, float T1, float T2);

/* Clamped cubic spline through (t0, y0), (t1, y1), (t2, y2) with rates d0 at
 * t0 and d2 at t2; writes the value and rate at t (y2 and d2 from t2 on). */
void Interpolation_Spline3(float* pos, float* rate, float t, float t0, float t1, float t2,
                           float y0, float y1, float y2, float d0, float d2);

#ifdef __cplusplus
}
#endif

#endif /* INTERPOLATION_H */
