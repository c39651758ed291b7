// What must hold before anything moves the arm (emergency-stop inputs clear,
// joint targets within the software limits), the stop that every mode obeys,
// and the quick stop that brakes a motion which has to end at once.
// The checks read the algorithm library: callers hold its lock, as every
// command handler and the control tick do.
#pragma once

#include <cstdint>

// False while an emergency-stop input is active; logs what was refused.
bool motion_interlock_ok(const char* what);

// True when each of the arm's joints in q (degrees) is a finite value within
// the library's lower and upper limits; otherwise logs the first joint that
// is not, with its value and the limit, and returns false.
bool joint_targets_ok(const float* q, const char* what);
// The same without a log line, for checks made every tick.
bool joint_targets_within(const float* q);

// Both checks; q may be null for a command without a joint target.
bool motion_may_move(const char* what, const float* q = nullptr);

// True when a joint moving at v (deg/s) from q can still be brought to rest
// by the quick stop before it passes its limit.
bool joint_can_stop_within(const float* q, const float* v);

// For one joint moving alone (a joint jog): true while it can stop within its
// limits, or, standing beyond one, while it heads back inside.
bool joint_may_head(int j, float q, float v);

// The speed limit of joint j in degrees per second: the software limit when
// one is set, else the drive's, else the library's.
float joint_speed_limit(int j);

// Ends the running mode through its own stop (slow: its slow stop) and drops
// a waiting mode. The one entry point of the STOP and SLOW_STOP commands and
// of every stop the controller decides itself (emergency stop, peer gone);
// takes the state-machine mutex, so the caller must not hold it.
void motion_stop(bool slow, const char* why);
// The same for a caller that already holds the state-machine mutex.
void motion_stop_locked(bool slow, const char* why);

// One period of the joint quick stop: every joint brakes from its speed at
// the first call (deg/s) to rest at 600 deg/s^2, and the period's set-point
// is sent. Speeds and angles are read on the first call only. 1 once at rest.
// servo_cycle counts control periods, as the modes send them.
int motion_quick_stop_step(const float* speed, const float* angle, uint8_t servo_cycle);

// Back to position servo mode from current servo mode, holding the joints
// where they stand (a drive would otherwise return to its last set-point).
void motion_hold_in_position();

// Logs a refusal once per burst: the first refused sample logs, the rest stay
// silent until a sample is accepted again.
struct RefusalBurst {
    bool active = false;
    bool first()
    {
        bool f = !active;
        active = true;
        return f;
    }
    void clear() { active = false; }
};
