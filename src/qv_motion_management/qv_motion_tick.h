// The pieces of the motion thread: the compensated due rule, the control
// tick, the collision check and the simulation pass.
#pragma once

#include <sys/time.h>

struct cycle_compensation_t {
    double pay_time;    // lateness in ms carried into the next period
    timeval start_time; // start of the running period
    timeval end_time;   // time of the latest check
};

// Instances of the motion thread: the control tick and the collision check.
extern cycle_compensation_t teach_cycle_ctrl;
extern cycle_compensation_t collosion_time_handle;
extern int last_time_period;

// Period of the collision check, milliseconds.
constexpr int COLLISION_PERIOD_MS = 4;

// The compensated due rule for period ms at wall-clock time now: true when
// the action is to run.
bool cycle_compensation_due(int ms, cycle_compensation_t* c, const timeval& now);
// The same at the present wall-clock time; when due runs run cache_number times.
int auto_cycle_compensation(int ms, int cache_number, cycle_compensation_t* ctrl, int (*run)());
// Plain due test without lateness: 1 when time ms have passed since *start.
int timer_cycle(timeval* start, timeval* end, double time);

// The control period in whole milliseconds (the library's, at least 1);
// logs a change against last_time_period.
int motion_control_period_ms();

int func_ctrl_mode_handle();
// The joint positions the latest tick saw, for starters that run under the
// state-machine mutex but must not take the force mutex (lock order).
void motion_joint_feedback(float* out10);
int func_collosion();
// What a detected collision does: 4109 and STOP for a running mode.
void motion_collision_stop();
// One step of the modes without a bus (simulation mode).
int motion_simulation_pass();

void set_cpu_affinity(int cpu);
int set_max_priority();
void my_usleep(unsigned long usec);

// Start of the motion thread: planner, CPU 0, the 1 ms timer and the control
// period. Returns the timer; a timer that cannot be made ends the process.
int motion_thread_setup();
// One pass of the motion thread over the work modes.
void motion_thread_pass(int timer_fd);
