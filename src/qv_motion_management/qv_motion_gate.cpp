#include "qv_motion_gate.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "qvBase.h"
#include "qv_fdcan_data.h"
#include "qv_log.h"
#include "qv_motion_interlock.h"
#include "qv_motion_management.h"

namespace {

// Why the arm cannot move now, or false when it can. The mirror of the
// simulation switch has no power or drive states to look at.
bool arm_not_ready(char* why, size_t size)
{
    if (QvBaseData::current_mode == WORK_MODE_SIMULATION)
        return false;
    if (QvBaseData::arm_config.robot_power == 0) {
        snprintf(why, size, "the arm power is off");
        return true;
    }
    for (int i = 0; i < qv_dof10(); i++) {
        const JointInfo& j = QvBaseData::joint_info[i];
        // The bridge flags a joint whose frames it lost: off line as well.
        if (!j.online || j.err_flag == JOINT_ERR_FRAME_LOST)
            snprintf(why, size, "joint %d is offline", i + 1);
        else if (j.err_flag != 0)
            snprintf(why, size, "joint %d is in error 0x%x", i + 1, (unsigned)j.err_flag);
        else if (j.en_flag != 1)
            snprintf(why, size, "joint %d is disabled", i + 1);
        else
            continue;
        return true;
    }
    return false;
}

} // namespace

bool motion_gate_open(const char* what)
{
    char why[64];
    if (QvBaseData::work_mode != CTRL_MODE_MOTION) {
        QV_LOG(ELOG_LVL_ERROR, "%s refused: the controller is not in MOTION (work mode %d)", what,
               (int)QvBaseData::work_mode);
        return false;
    }
    if (arm_not_ready(why, sizeof(why))) {
        QV_LOG(ELOG_LVL_ERROR, "%s refused: %s", what, why);
        return false;
    }
    return true;
}

bool motion_values_finite(const float* v, int n, const char* what)
{
    for (int i = 0; i < n; i++) {
        if (!std::isfinite(v[i])) {
            QV_LOG(ELOG_LVL_ERROR, "%s refused: value %d is %f", what, i + 1, v[i]);
            return false;
        }
    }
    return true;
}

void motion_gate_watch(qvStateMachine& sm)
{
    FunStatus s = sm.funcGetCurrenStatus();
    if (s == NONE || s == STOP)
        return;
    char why[64];
    if (!arm_not_ready(why, sizeof(why)))
        return;
    QV_LOG(ELOG_LVL_ERROR, "motion mode %d stopped: %s", sm.funCurrentMode(), why);
    // The control tick holds the state-machine mutex.
    motion_stop_locked(false, "arm not ready");
}

bool motion_gate_joint_config_allowed(int cmd)
{
    switch (cmd) {
    case JOINT_CFG_SET_HARD_MAX_SPEED:
    case JOINT_CFG_SET_HARD_MAX_ACC:
    case JOINT_CFG_SET_HARD_MIN_POS:
    case JOINT_CFG_SET_HARD_MAX_POS:
    case JOINT_CFG_SET_ZERO:
    case JOINT_CFG_SET_RUN_DIRECTION:
    case JOINT_CFG_SET_EXPAND_ZERO:
    case JOINT_CFG_SET_EXPAND_LIMIT:
        break;
    default:
        return true;
    }
    int mode = QvBaseData::qvMotionHandle.funCurrentMode();
    if (mode == 0)
        return true;
    QV_LOG(ELOG_LVL_ERROR, "joint config cmd %d refused: motion mode %d runs", cmd, mode);
    return false;
}

void motion_gate_stop_first(const char* what)
{
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    {
        std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
        int mode = sm.funCurrentMode();
        if (mode == 0)
            return;
        QV_LOG(ELOG_LVL_ERROR, "%s: motion mode %d is stopped first", what, mode);
        motion_stop_locked(false, what);
    }
    // A quick stop comes to rest in well under a second; past that the
    // request goes on all the same.
    for (int waited = 0; sm.funCurrentMode() != 0; waited++) {
        if (waited >= 1000) {
            QV_LOG(ELOG_LVL_ERROR, "%s: motion mode still runs after 1 s", what);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
