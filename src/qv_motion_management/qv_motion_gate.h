// Whether the arm may be moved now, and what happens to a motion whose arm
// stops being ready: the checks every command that moves the arm makes
// before anything is queued, each refusal logged with its reason.
#pragma once

class qvStateMachine;

// The controller in MOTION, the arm powered and every joint of the arm
// enabled, free of errors and on line; otherwise logs why (naming the joint)
// for the command what and returns false.
bool motion_gate_open(const char* what);

// True when the n values are all finite; otherwise logs which one is not.
bool motion_values_finite(const float* v, int n, const char* what);

// For the control tick, with the state-machine mutex held: a mode whose arm
// lost its power or a joint (disabled, in error, off line) is quick-stopped.
void motion_gate_watch(qvStateMachine& sm);

// Joint configuration codes that change the meaning of positions or limits
// (zero, run direction, drive limits): refused while a mode runs (logged).
bool motion_gate_joint_config_allowed(int cmd);

// Before what takes the arm's joints or power away: a running mode is
// stopped (and reports its failure) and the call waits until it has ended.
void motion_gate_stop_first(const char* what);
