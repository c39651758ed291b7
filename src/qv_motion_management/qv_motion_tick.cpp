/*
 * Paces the motion thread and carries out its passes. In motion mode a pass blocks on the 1 ms
 * timer, then wall-clock due tests decide whether the control tick and the collision check run.
 * The tick refreshes the library's feedback, runs the current mode once and deletes it when it
 * reports its end. Locks nest in one order: force_mtx_, then state_machine_mutex, then the state
 * machine's own Mutex.
 */
#include "qv_motion_tick.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cmath>
#include <cstdint>
#include <mutex>

#include "qvBase.h"
#include "qv_algorithm.h"
#include "qv_fdcan_data.h"
#include "qv_log.h"
#include "qv_mcu_update.h"
#include "qv_motion_gate.h"

cycle_compensation_t teach_cycle_ctrl = {};
cycle_compensation_t collosion_time_handle = {};
int last_time_period = 0;

namespace {
// Written by the tick under both the force and the state-machine mutex.
float g_joint_feedback[10] = {};

void keep_joint_feedback()
{
    for (int j = 0; j < 10; j++)
        g_joint_feedback[j] = QvBaseData::joint_info[j].pos;
}
} // namespace

// Takes no lock itself: the caller's state-machine mutex keeps the tick from writing during the
// copy. The values are as old as the last tick that got past its queue check.
void motion_joint_feedback(float* out10)
{
    for (int j = 0; j < 10; j++)
        out10[j] = g_joint_feedback[j];
}

// Lateness shortens the next wait, so the average rate holds. With ms = 4 and nothing carried, a
// check at 4.6 ms is due and stores 0.6; the next run is then due after 3.4 ms.
bool cycle_compensation_due(int ms, cycle_compensation_t* c, const timeval& now)
{
    c->end_time = now;
    double P = ms;
    double E = ((double)(now.tv_usec - c->start_time.tv_usec) / 1000000.0 +
                (double)(now.tv_sec - c->start_time.tv_sec)) *
               1000.0;
    if (E >= 0 && E < P - c->pay_time)
        return false;
    c->start_time = now;
    int32_t a;
    if (E >= 0) {
        double us = std::trunc(E * 1000.0);
        // Elapsed time beyond about 35 minutes does not fit 32 bits of microseconds. The first
        // check gets here too, since a zeroed start_time lies at the epoch.
        a = us >= 2147483647.0 ? INT32_MAX : (int32_t)us;
    } else {
        // The clock was set back: due now, as if exactly on time.
        a = (int32_t)((P - c->pay_time) * 1000.0);
    }
    double b = a / 1000.0;
    // Reached when a full period is carried and no time has passed, or the clock went back in that
    // state; the carried lateness is kept for the next check.
    if (b <= 0)
        return false;
    double d = P - c->pay_time;
    if (b > d) {
        double late = b - d;
        // At most one period is carried. After a 50 ms stall with P = 4, the next check with any
        // time elapsed is due, but the other missed periods are dropped instead of being run in a
        // burst.
        c->pay_time = late > P ? P : (late < 0 ? 0 : late);
    } else {
        c->pay_time = 0;
    }
    return true;
}

int auto_cycle_compensation(int ms, int cache_number, cycle_compensation_t* ctrl, int (*run)())
{
    timeval now;
    gettimeofday(&now, nullptr);
    if (cycle_compensation_due(ms, ctrl, now))
        for (int i = 0; i < cache_number; i++)
            run();
    return 0;
}

int timer_cycle(timeval* start, timeval* end, double time)
{
    gettimeofday(end, nullptr);
    double e = ((double)(end->tv_usec - start->tv_usec) / 1000000.0 +
                (double)(end->tv_sec - start->tv_sec)) *
               1000.0;
    if (e < time)
        return 0;
    *start = *end;
    return 1;
}

int motion_control_period_ms()
{
    // The cast drops fractions, so a period of 0.0005 s becomes 0 and is raised to 1 below.
    int p = (int)(invoke_libalgo_get_control_loop_period() * 1000);
    if (p < 1)
        p = 1;
    if (p != last_time_period) {
        last_time_period = p;
        QV_LOG(ELOG_LVL_INFO, "%d time_period changed %d", p, p);
    }
    return p;
}

int func_ctrl_mode_handle()
{
    std::lock_guard<std::mutex> force(QvBaseData::force_mtx_);
    // Comes before the queue check, so the library's feedback stays current even on ticks that
    // send nothing.
    invoke_libalgo_update_feedback_data();
    // Never produce commands faster than the bridge drains them.
    if (QvBaseData::fdcan1_fifo >= 5 || QvBaseData::queue_canfd0_cmd.size() > 5)
        return 0;
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
    keep_joint_feedback();
    if (sm.funCurrentMode() == 0) {
        funcRadioStatusRead();
        return 0;
    }
    motion_gate_watch(sm);
    // A mode promoted by funcDelete gets its first run on the next tick, not in this one.
    if (sm.funcRun() != 0) {
        sm.funcDelete();
        QV_LOG(ELOG_LVL_DEBUG, "run stop");
    }
    funcRadioJointCfg();
    return 0;
}

int func_collosion()
{
    short level = (short)QvBaseData::arm_config.collision_stage;
    int hit;
    {
        // The library is entered by one thread at a time, under the lock the
        // control tick and the command handlers hold around it.
        std::lock_guard<std::mutex> library(QvBaseData::force_mtx_);
        hit = invoke_libalgo_dyn_collision_detection(level, 0.004f);
    }
    // The library lock is already released here, so the stop below takes only the state-machine
    // mutex and cannot hold up a library caller.
    if (hit == 0)
        return 0;
    motion_collision_stop();
    return 0;
}

// Only marks the mode; the following ticks bring it to its end and delete it. The error is
// recorded for a running mode even when its status is still NONE.
void motion_collision_stop()
{
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
    if (sm.funCurrentMode() == 0)
        return;
    QV_LOG(ELOG_LVL_ERROR, "collosion stop QvBaseData::arm_config.collision_stage %d",
           QvBaseData::arm_config.collision_stage);
    QvBaseData::sys_err = ENUM_COLLOSION_ERROR;
    FunStatus s = sm.funcGetCurrenStatus();
    if (s != NONE) {
        QV_LOG(ELOG_LVL_ERROR, "QvBaseData::qvMotionHandle.funcGetCurrenStatus %d", (int)s);
        sm.funcSetCurrenStatus(STOP);
    }
}

int motion_simulation_pass()
{
    // The modes enter the library, as in the control tick.
    std::lock_guard<std::mutex> library(QvBaseData::force_mtx_);
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
    keep_joint_feedback();
    // Mutex is held for the whole step, so the mode is called directly and removed with
    // funcDeleteUnlocked; the locking methods of sm would deadlock here.
    std::lock_guard<std::mutex> lock(sm.Mutex);
    qvMontionManagement* m = sm.currentMontion;
    if (m != nullptr && m->funCurrentMode() != 0 && m->funcRun() != 0) {
        QV_LOG(ELOG_LVL_INFO, "funcGetCurrenStatus is %d", (int)m->funcGetCurrenStatus());
        sm.funcDeleteUnlocked();
        QV_LOG(ELOG_LVL_DEBUG, "run stop");
    }
    return 0;
}

// A cpu out of range leaves the set empty, which the system call rejects, and the process then
// exits.
void set_cpu_affinity(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (cpu >= 0 && cpu < CPU_SETSIZE)
        CPU_SET(cpu, &set);
    int err = pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
    if (err != 0) {
        // The pthread call returns its error code instead of setting errno, which perror reads.
        errno = err;
        perror("sched_setaffinity");
        exit(1);
    }
}

int set_max_priority()
{
    sched_param param = {};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    // On Linux pid 0 means the calling thread, so other threads keep their policy.
    if (sched_setscheduler(0, SCHED_FIFO, &param) != 0) {
        perror("sched_setscheduler");
        exit(1);
    }
    return 0;
}

void my_usleep(unsigned long usec)
{
    timeval tv;
    // tv_usec has to stay below one million: 2500000 becomes 2 s and 500000 us.
    tv.tv_sec = (time_t)(usec / 1000000);
    tv.tv_usec = (suseconds_t)(usec % 1000000);
    // Linux leaves the remaining time in tv when a signal interrupts.
    while (select(0, nullptr, nullptr, nullptr, &tv) != 0 && errno == EINTR) {
    }
}

int motion_thread_setup()
{
    invoke_initialize_trajectory();
    set_cpu_affinity(0);
    int policy = 0;
    sched_param param = {};
    pthread_getschedparam(pthread_self(), &policy, &param);
    QV_LOG(ELOG_LVL_INFO, "pthread_motion_management inherits policy %d priority %d", policy,
           param.sched_priority);
    QV_LOG(ELOG_LVL_INFO, "pthread_motion_management running on core: %d", sched_getcpu());
    int fd = timerfd_create(CLOCK_MONOTONIC, 0);
    if (fd < 0) {
        perror("timerfd_create");
        QV_LOG(ELOG_LVL_ERROR, "timerfd_create failed");
        exit(1);
    }
    itimerspec spec = {};
    // The first expiry must be nonzero, because a zero it_value disarms the timer instead of
    // starting it.
    spec.it_value.tv_nsec = 1000000;
    spec.it_interval.tv_nsec = 1000000;
    if (timerfd_settime(fd, 0, &spec, nullptr) != 0) {
        perror("timerfd_settime");
        QV_LOG(ELOG_LVL_ERROR, "timerfd_settime failed");
        close(fd);
        exit(1);
    }
    invoke_libalgo_set_control_loop_period(0.001f);
    return fd;
}

namespace {

void motion_pass(int fd)
{
    int p;
    {
        // The period lives in the library, which a model change rewrites.
        std::lock_guard<std::mutex> library(QvBaseData::force_mtx_);
        p = motion_control_period_ms();
    }
    uint64_t expiries = 0;
    // Blocks until the timer has expired at least once. Several missed expiries come back as one
    // read; the due tests measure the real time, so the count is not needed.
    if (read(fd, &expiries, sizeof(expiries)) != (ssize_t)sizeof(expiries)) {
        perror("read");
        // A timer that keeps failing must not turn the pass into a spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    timeval now;
    gettimeofday(&now, nullptr);
    if (cycle_compensation_due(p, &teach_cycle_ctrl, now))
        func_ctrl_mode_handle();
    // Read again because the control tick may have used up a noticeable part of the period.
    gettimeofday(&now, nullptr);
    if (cycle_compensation_due(COLLISION_PERIOD_MS, &collosion_time_handle, now))
        func_collosion();
}

} // namespace

void motion_thread_pass(int timer_fd)
{
    static int fifo0 = 0;
    static int fifo1 = 0;
    // Tested before simulation, so an upgrade is served in either current_mode.
    if (QvBaseData::work_mode == CTRL_MODE_UPGRADE) {
        qv_update_dispatch();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return;
    }
    if (QvBaseData::current_mode == WORK_MODE_SIMULATION) {
        motion_simulation_pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    switch (QvBaseData::work_mode) {
    case CTRL_MODE_WAIT_CFG:
        {
            // The poll reads the tool and sensor settings that set_robot writes.
            std::lock_guard<std::mutex> force(QvBaseData::force_mtx_);
            funcRadioStatusRead();
        }
        send_fdcan_data(&fifo0, &fifo1);
        if (fifo0 > 2)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        break;
    case CTRL_MODE_INIT:
        send_fdcan_data(&fifo0, &fifo1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        break;
    case CTRL_MODE_MOTION:
        motion_pass(timer_fd);
        break;
    default:
        std::this_thread::sleep_for(std::chrono::seconds(1));
        break;
    }
}
