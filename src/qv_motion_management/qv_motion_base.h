// Base of every motion mode: one status and one operation per status.
#pragma once

#include <cstdint>

#include "qv_log.h"

enum FunStatus {
    NONE = 0,
    WAIT = 1,
    CONFIG = 2,
    LOOP = 3,
    PAUSE = 4,
    CONTINUE = 5,
    STOP = 6,
    SLOW_STOP = 7,
    TRANSITION = 8,
    STATUS_MAX = 9
};

enum MONTION_WORK_MODE {
    WORK_MODE_NONE = 0,
    WORK_MODE_TEACH = 1,
    WORK_MODE_TRAJECTORY = 2,
    WORK_MODE_DRAG = 3,
    WORK_MODE_RETRAJECTORY = 4,
    WORK_MODE_SIX_FORCE = 5,
    WORK_MODE_PASSTHROUGH = 6,
    WORK_MODE_PASSTHROUGH_CURRENT = 7
};

const char* fun_status_name(FunStatus s);

// Queues one position set-point for every joint, with the speed that reaches
// q from last within period as feed-forward; last, joints_cmd and
// joints_cmd_speed take the new command. servo_cycle counts control periods.
void send_joint_positions(const float* q, float* last, float period, uint8_t servo_cycle);

class qvMontionManagement {
public:
    virtual int funCurrentMode() = 0;
    virtual int startConfig() { return 0; }
    virtual int funcLoop() { return 0; }
    virtual int funcPause() { return 0; }
    virtual int funcContinue() { return 0; }
    virtual int funcStop() { return 0; }
    virtual int funcSlowStop() { return 0; }
    virtual int funcWait() { return 0; }
    virtual int funcStateTransition() { return 1; }
    virtual ~qvMontionManagement() = default;

    // A status outside WAIT..TRANSITION finishes the mode at once.
    int funcRun()
    {
        switch (current_status) {
        case WAIT: return funcWait();
        case CONFIG: return startConfig();
        case LOOP: return funcLoop();
        case PAUSE: return funcPause();
        case CONTINUE: return funcContinue();
        case STOP: return funcStop();
        case SLOW_STOP: return funcSlowStop();
        case TRANSITION: return funcStateTransition();
        default: return 1;
        }
    }

    FunStatus funcGetCurrenStatus() { return current_status; }

    void funcSetCurrenStatus(FunStatus s)
    {
        QV_LOG(ELOG_LVL_INFO, "current_status changed %s", fun_status_name(s));
        current_status = s;
    }

    FunStatus current_status = NONE;
};
