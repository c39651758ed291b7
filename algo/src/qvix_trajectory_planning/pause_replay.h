// Time-scaled replay of the planner's own set-points: how a pause that
// starts inside a joint move brakes, and how the motion then continues. The
// set-points of the planned motion are produced as without a pause and
// played back at a rate between 0 (at rest) and 1 (as planned), so the arm
// never leaves the planned path and the motion resumes exactly where it
// stands. Internal to the planner.
#ifndef PAUSE_REPLAY_H
#define PAUSE_REPLAY_H

#include "trajectory_planning.h"

// One period of the planner without replay (the per-cycle interpolation).
TRAJECTORY_OUT planner_step(const float joints[8]);

// Records a set-point the planner gave while no replay runs.
void replay_note(const TRAJECTORY_OUT& out);
// Forgets the replay and the recorded set-points (a new or cleared motion).
void replay_reset();
bool replay_active();
// Takes the stepping over from the last recorded set-point; false when
// there is none to start from.
bool replay_begin(const float* joints);
// One braking period (PAUSE_CONTINUE, PAUSE_OVER at rest).
TRAJECTORY_OUT replay_brake(const float* joints);
// One period of the resumed motion, flags as the planner gives them.
TRAJECTORY_OUT replay_resume(const float* joints);

#endif
