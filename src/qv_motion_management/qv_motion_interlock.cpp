/*
 * Decides whether the arm may move and brings a running motion to rest. The emergency stop and
 * joint limit checks judge a command or target without changing anything. The stop functions only
 * change the current mode's status and drop the queued mode; the deceleration comes from repeated
 * calls of motion_quick_stop_step, each queuing one set-point. Locks are taken in the order
 * state_machine_mutex, then sm.Mutex.
 */
#include "qv_motion_interlock.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "libalgo_interface.h"
#include "qvBase.h"
#include "qv_algorithm.h"
#include "qv_joint_cfg.h"
#include "qv_log.h"
#include "qv_main.h"
#include "qv_motion_management.h"

namespace {

// The deceleration of the joint quick stop (invoke_stop_joint), deg/s^2.
constexpr float kQuickStopDec = 600.0f;

// The joints the library plans for, within the records the modes fill.
int checked_joints()
{
    // The smaller joint count wins: 7 here and 6 in the library give 6. A library count of 0 or
    // less is ignored, and the cap of 8 matches the arrays in Limits.
    int n = qv_dof10();
    int lib = libalgo_get_rbt_dof();
    if (lib > 0 && lib < n)
        n = lib;
    return n > 8 ? 8 : n;
}

// Read from the library at construction, so each check works with the limits of that moment.
struct Limits {
    float lo[8] = {};
    float hi[8] = {};
    Limits()
    {
        invoke_libalgo_get_jointlim_min(lo);
        invoke_libalgo_get_jointlim_max(hi);
    }
    // A pair that was never set (both zero) or is inverted bounds nothing
    // sensible: such a joint is not held to it.
    bool set(int j) const { return hi[j] > lo[j]; }
};

} // namespace

bool motion_interlock_ok(const char* what)
{
    if (checkMotionEnable())
        return true;
    const EmergencyStopInfo& e = QvBaseData::emergency_stop;
    QV_LOG(ELOG_LVL_ERROR, "%s refused: emergency stop active button_soft_stop %d io_hard_stop %d io_soft_stop %d",
           what, (int)e.button_soft_stop, (int)e.io_hard_stop, (int)e.io_soft_stop);
    return false;
}

// Stops at the first bad joint; a null what makes the check silent. A target exactly on a limit
// passes.
static bool check_targets(const float* q, const char* what)
{
    Limits lim;
    for (int j = 0; j < checked_joints(); j++) {
        // Needed before the limit tests: NaN compares false with both bounds and would pass them.
        // It also covers joints without limits.
        if (!std::isfinite(q[j])) {
            if (what != nullptr)
                QV_LOG(ELOG_LVL_ERROR, "%s refused: joint %d target is not finite", what, j + 1);
            return false;
        }
        if (!lim.set(j))
            continue;
        if (q[j] < lim.lo[j]) {
            if (what != nullptr)
                QV_LOG(ELOG_LVL_ERROR, "%s refused: joint %d target %f is below its lower limit %f", what, j + 1,
                       q[j], lim.lo[j]);
            return false;
        }
        if (q[j] > lim.hi[j]) {
            if (what != nullptr)
                QV_LOG(ELOG_LVL_ERROR, "%s refused: joint %d target %f is above its upper limit %f", what, j + 1,
                       q[j], lim.hi[j]);
            return false;
        }
    }
    return true;
}

bool joint_targets_ok(const float* q, const char* what) { return check_targets(q, what); }

bool joint_targets_within(const float* q) { return check_targets(q, nullptr); }

bool motion_may_move(const char* what, const float* q)
{
    if (!motion_interlock_ok(what))
        return false;
    // A null q asks for the emergency stop check alone.
    return q == nullptr || joint_targets_ok(q, what);
}

bool joint_can_stop_within(const float* q, const float* v)
{
    Limits lim;
    for (int j = 0; j < checked_joints(); j++) {
        // The travel below is v^2 / (2a) with the sign of v kept: 60 deg/s needs 3600 / 1200 *
        // 1.05 = 3.15 deg, so from 177 with an upper limit of 180 the answer is false.
        if (!lim.set(j))
            continue;
        // The quick stop fits its deceleration to whole periods: a little margin.
        float travel = v[j] * std::fabs(v[j]) / (2 * kQuickStopDec) * 1.05f;
        float end = q[j] + travel;
        if (end < lim.lo[j] || end > lim.hi[j])
            return false;
    }
    return true;
}

bool joint_may_head(int j, float q, float v)
{
    Limits lim;
    if (!std::isfinite(q) || !std::isfinite(v))
        return false;
    if (j < 0 || j >= checked_joints() || !lim.set(j))
        return true;
    // Outside its limits a joint may only head back in; standing still is refused too.
    if (q < lim.lo[j])
        return v > 0;
    if (q > lim.hi[j])
        return v < 0;
    // With an upper limit of 180 and q at 178, 40 deg/s ends at 179.4 and is allowed, while 60
    // deg/s ends at 181.15 and is refused.
    float end = q + v * std::fabs(v) / (2 * kQuickStopDec) * 1.05f;
    return end >= lim.lo[j] && end <= lim.hi[j];
}

float joint_speed_limit(int j)
{
    const JointInfo& info = QvBaseData::joint_info[j];
    // The software limit goes first, then the joint's own speed_max; the library's value serves
    // only when neither is above zero.
    if (info.software_speed_max > 0)
        return info.software_speed_max;
    if (info.speed_max > 0)
        return info.speed_max;
    float v[8] = {};
    invoke_libalgo_get_joint_vel_maxlim(v);
    // Converts rad/s to deg/s, so 2 becomes about 114.6. The library array has 8 entries; a higher
    // index gives 0.
    return j < 8 ? (float)(v[j] * 57.2957795130823) : 0.0f;
}

// The caller holds state_machine_mutex; sm.Mutex is taken here.
void motion_stop_locked(bool slow, const char* why)
{
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    std::lock_guard<std::mutex> lock(sm.Mutex);
    qvMontionManagement* m = sm.currentMontion;
    if (m == nullptr) {
        QV_LOG(ELOG_LVL_INFO, "%s: no motion runs", why);
    } else {
        FunStatus s = m->funcGetCurrenStatus();
        // A slow stop never softens a quick stop already under way.
        FunStatus to = slow && s != STOP ? SLOW_STOP : STOP;
        QV_LOG(ELOG_LVL_INFO, "%s: mode %d status %s", why, m->funCurrentMode(), fun_status_name(s));
        // A quick stop overrides a slow one under way, while a repeated request changes nothing.
        if (s != to)
            m->funcSetCurrenStatus(to);
    }
    // Dropped even when no mode runs, so a queued mode cannot start after the stop.
    if (sm.nextMontion != nullptr) {
        delete sm.nextMontion;
        sm.nextMontion = nullptr;
    }
}

void motion_stop(bool slow, const char* why)
{
    // A caller that already holds this mutex must use motion_stop_locked, or it would deadlock
    // here.
    std::lock_guard<std::mutex> requests(QvBaseData::qvMotionHandle.state_machine_mutex);
    motion_stop_locked(slow, why);
}

// Returns 1 once the planner reports the stop finished, otherwise 0.
int motion_quick_stop_step(const float* speed, const float* angle, uint8_t servo_cycle)
{
    // Zeroed, so entries past the arm's joints enter the planner as 0.
    float v[7] = {};
    float q[7] = {};
    int n = qv_dof10() < 7 ? qv_dof10() : 7;
    for (int j = 0; j < n; j++) {
        v[j] = speed[j];
        q[j] = angle[j];
    }
    TRAJECTORY_OUT out = invoke_stop_joint(v, q);
    JointPosServoCmd c;
    std::memset(&c, 0, sizeof(c));
    c.mode = ENUM_POS_SERVO_MODE;
    c.servo_cycle = servo_cycle;
    c.speed_feed_forward_flag = 1;
    for (int j = 0; j < n; j++) {
        c.id[j] = 1;
        c.pos[j] = out.joint_cmd[j];
        c.speed_feed_forward[j] = out.joint_velocity[j];
        QvBaseData::joints_cmd[j] = out.joint_cmd[j];
        QvBaseData::joints_cmd_speed[j] = out.joint_velocity[j];
    }
    QvBaseData::queue_joint_cmd.enqueue(c);
    return out.flag_finish == TRAJECTORY_ALL_OVER ? 1 : 0;
}

void motion_hold_in_position()
{
    funcConfigJointServoMode(ENUM_POS_SERVO_MODE);
    // Hold where the joints stand, not at a set-point from before.
    float q[10] = {};
    float last[10] = {};
    for (int i = 0; i < qv_dof10(); i++)
        q[i] = last[i] = QvBaseData::joint_info[i].pos;
    // With last equal to q the speed feed-forward is zero, whatever the period.
    send_joint_positions(q, last, 0.001f, 1);
}
