/* Pause and slow stop of a planned motion: the arm brakes along the path of
 * the running segment with a half-sine deceleration. At rest a pause rewrites
 * the current segment so that the motion can be continued from the stop
 * point; a slow stop clears the segment table. Called once per control
 * period until flag_finish is PAUSE_OVER. Radians, metres, seconds. */
#ifndef PAUSE_H
#define PAUSE_H

#include "trajectory_planning.h"

#ifdef __cplusplus
extern "C" {
#endif

/* joints: the current joint commands (rad, as many as the arm has). */
TRAJECTORY_OUT algo_pause(const float* joints);
TRAJECTORY_OUT algo_slow_stop(const float* joints);

void initialize_pause(void);
void initialize_next_trajectory_pause(void);

TRAJECTORY_OUT pause_joint(void);
TRAJECTORY_OUT pause_stright(const float* joints);
TRAJECTORY_OUT pause_circle(const float* joints);
TRAJECTORY_OUT pause_nurbs(const float* joints);
TRAJECTORY_OUT pause_bezier(const float* joints);

/* One braking period of one axis; *k is the cycle to evaluate (the caller
 * advances it). Returns the new distance travelled along the segment. */
float pause_sin(SINE_SPEED_PROFILE* profile, int* k, float* brake_start, float* remaining,
                float* end_speed, int* state, float* speed, float done, float acc, float vmax,
                float profile_start, float v_start);

#ifdef __cplusplus
}
#endif

#endif /* PAUSE_H */
