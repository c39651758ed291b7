// The motion-mode state machine: at most one running mode and one waiting
// next mode, both owned here.
#pragma once

#include <mutex>

#include "qv_log.h"
#include "qv_motion_base.h"

// A locked holder for the running and the waiting mode. Each operation takes Mutex for its own
// length, so one call is atomic but a sequence of calls is not; callers that test and then act
// hold state_machine_mutex around the whole sequence and take it before Mutex. A mode is owned
// from the moment it is stored here, leaves by deletion, and the waiting one moves up in the same
// step.
class qvStateMachine {
public:
    qvStateMachine() = default;
    qvStateMachine(const qvStateMachine&) = delete;
    qvStateMachine& operator=(const qvStateMachine&) = delete;
    ~qvStateMachine()
    {
        delete currentMontion;
        delete nextMontion;
    }

    // Takes m only when no mode runs.
    void setCurrentClass(qvMontionManagement* m)
    {
        std::lock_guard<std::mutex> lock(Mutex);
        // While another mode runs, m is neither stored nor deleted, so it stays with the caller.
        if (currentMontion == nullptr) {
            currentMontion = m;
            QV_LOG(ELOG_LVL_INFO, "currentMontion is %d", m ? m->funCurrentMode() : 0);
        }
    }

    // Replaces the waiting mode: an earlier one is deleted unstarted, and a null m empties the
    // slot.
    void setNextClass(qvMontionManagement* m)
    {
        std::lock_guard<std::mutex> lock(Mutex);
        if (nextMontion != nullptr) {
            QV_LOG(ELOG_LVL_ERROR, "config nextMontion is not null");
            delete nextMontion;
        }
        nextMontion = m;
        QV_LOG(ELOG_LVL_INFO, "nextMontion is %d", m ? m->funCurrentMode() : 0);
    }

    // The object stays owned here, so the pointer is good only until the mode is deleted; hold
    // state_machine_mutex, under which the tick deletes, while using it.
    qvMontionManagement* getCurrentClass()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        return currentMontion;
    }

    int funCurrentMode()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        return currentMontion ? currentMontion->funCurrentMode() : 0;
    }

    // The mode runs with Mutex held, so code reached from it must not call the locking methods
    // here. Nonzero tells the tick that the mode has ended.
    int funcRun()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        return currentMontion ? currentMontion->funcRun() : 0;
    }

    FunStatus funcGetCurrenStatus()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        return currentMontion ? currentMontion->funcGetCurrenStatus() : NONE;
    }

    void funcSetCurrenStatus(FunStatus s)
    {
        std::lock_guard<std::mutex> lock(Mutex);
        if (currentMontion)
            currentMontion->funcSetCurrenStatus(s);
    }

    // Deletes the running mode and promotes the waiting one.
    void funcDelete()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        funcDeleteUnlocked();
    }

    // The same steps for a caller that already holds Mutex (it does not nest).
    void funcDeleteUnlocked()
    {
        // Without a running mode nothing is promoted, even when a mode is waiting.
        if (currentMontion == nullptr)
            return;
        delete currentMontion;
        if (nextMontion != nullptr) {
            QV_LOG(ELOG_LVL_INFO, "next is not nullptr 1 %d", nextMontion->funCurrentMode());
            currentMontion = nextMontion;
            nextMontion = nullptr;
            QV_LOG(ELOG_LVL_INFO, "next is not nullptr2 %d", currentMontion->funCurrentMode());
        } else {
            currentMontion = nullptr;
        }
    }

    // Marks the running mode instead of deleting it, so that it can come to rest over later ticks;
    // the waiting mode goes now, or funcDelete would start it afterwards.
    void funcStopAndClearStatus()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        if (currentMontion)
            currentMontion->funcSetCurrenStatus(STOP);
        delete nextMontion;
        nextMontion = nullptr;
    }

    // Forwarding operations of the same shape; the control tick dispatches
    // through funcRun instead.
    int startConfig() { return forward(&qvMontionManagement::startConfig); }
    int funcLoop() { return forward(&qvMontionManagement::funcLoop); }
    int funcPause() { return forward(&qvMontionManagement::funcPause); }
    int funcContinue() { return forward(&qvMontionManagement::funcContinue); }
    int funcStop() { return forward(&qvMontionManagement::funcStop); }
    int funcSlowStop() { return forward(&qvMontionManagement::funcSlowStop); }

    qvMontionManagement* currentMontion = nullptr;
    qvMontionManagement* nextMontion = nullptr;
    std::mutex Mutex;
    // Not taken inside this class. It spans several calls, and Mutex nests inside it.
    std::mutex state_machine_mutex;

private:
    // Zero is also the result when no mode runs, so it does not prove that op was executed.
    int forward(int (qvMontionManagement::*op)())
    {
        std::lock_guard<std::mutex> lock(Mutex);
        return currentMontion ? (currentMontion->*op)() : 0;
    }
};
