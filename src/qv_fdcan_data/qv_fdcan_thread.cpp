/*
 * Runs the loop that talks to the bridge for as long as its thread flag is set. Each round either
 * mirrors queued commands into the joint records in simulation, performs a real exchange in motion
 * mode, or sleeps 1 ms. The fill levels in QvBaseData link the exchange to its pacing: a full
 * first bus slows the loop, and room on the second bus wakes whoever waits on fdcan2_var.
 */
#include "qv_fdcan_thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "qvBase.h"
#include "qv_fdcan_data.h"
#include "qv_log.h"
#include "qv_thread_run.h"

namespace {

constexpr int kBusCpu = 3;
constexpr int kFifo1Backoff = 10;
constexpr int kFifo2Ready = 3;
constexpr int kMirrorKeep = 10;

void pin_to_bus_cpu()
{
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    // CPU 3 exists only when more than three are online; on smaller machines the thread stays
    // unpinned.
    if (cpus > kBusCpu) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(kBusCpu, &set);
        pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
    }
    QV_LOG(ELOG_LVL_INFO, "pthread_fdcan_handle running on core: %d", sched_getcpu());
}

void raise_fdcan2_ready()
{
    {
        // The flag is set under the mutex so that a waiter checking it cannot miss the
        // notification.
        std::lock_guard<std::mutex> lock(QvBaseData::fdcan2_mtx_);
        QvBaseData::fdcan2_ready = true;
    }
    QvBaseData::fdcan2_var.notify_one();
}

// Sleeps the whole time even when a signal interrupts.
void sleep_full(long ns)
{
    struct timespec ts = {ns / 1000000000L, ns % 1000000000L};
    // On an interrupt nanosleep writes the remaining time back into ts, so the next call continues
    // instead of starting over.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// max(1, n - 10) of the n waiting commands, oldest first.
template <typename Apply>
void mirror(ThreadSafeQueue<JointPosServoCmd>& queue, Apply apply)
{
    size_t n = queue.size();
    if (n == 0)
        return;
    // With 25 waiting commands 15 are applied and 10 stay queued; with 11 or fewer just one is
    // taken.
    size_t take = n > kMirrorKeep + 1 ? n - kMirrorKeep : 1;
    int dof = qv_dof10();
    for (size_t k = 0; k < take; k++) {
        JointPosServoCmd cmd;
        if (!queue.try_dequeue(cmd))
            break;
        apply(cmd, dof);
    }
}

void motion_exchange()
{
    send_fdcan_data(&QvBaseData::fdcan1_fifo, &QvBaseData::fdcan2_fifo);
    if (QvBaseData::fdcan1_fifo > kFifo1Backoff) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QV_LOG(ELOG_LVL_INFO, "fdcan1_fifo is %d", QvBaseData::fdcan1_fifo);
    }
    if (QvBaseData::custom_arm_info.mode != CUSTOM_EXPAND_MODE_IDLE && QvBaseData::fdcan2_fifo < kFifo2Ready)
        raise_fdcan2_ready();
}

} // namespace

void fdcan_simulation_pass()
{
    {
        // Held across both mirrors. The second one takes fdcan2_mtx_ inside it, so code holding
        // fdcan2_mtx_ must not then lock force_mtx_.
        std::lock_guard<std::mutex> lock(QvBaseData::force_mtx_);
        mirror(QvBaseData::queue_joint_cmd, [](const JointPosServoCmd& cmd, int dof) {
            for (int i = 0; i < dof; i++) {
                // An id of 0 marks a joint the command does not address, so its position stays as
                // it was.
                if (cmd.id[i] == 0)
                    continue;
                QvBaseData::joints_current[i] = cmd.pos[i];
                QvBaseData::joint_info[i].pos = cmd.pos[i];
            }
        });
        mirror(QvBaseData::queue_joint_canfd1_cmd, [](const JointPosServoCmd& cmd, int dof) {
            for (int i = 0; i < dof; i++) {
                if (cmd.id[i] != 0)
                    QvBaseData::fdcan2_info[i].pos = cmd.pos[i];
            }
            raise_fdcan2_ready();
        });
    }
    // Nothing reads the frame queues here; a real arm must not get them later.
    QvBaseData::queue_canfd0_cmd.clear();
    QvBaseData::queue_canfd1_cmd.clear();
    send_fdcan_data_read(&QvBaseData::fdcan1_fifo, &QvBaseData::fdcan2_fifo);
}

void pthread_fdcan_handle()
{
    pin_to_bus_cpu();
    CurrentMode mode = QvBaseData::current_mode;
    while (qv_thread_running(QV_THREAD_FDCAN)) {
        if (mode == WORK_MODE_SIMULATION) {
            fdcan_simulation_pass();
            sleep_full(1000000L);
        } else if (QvBaseData::work_mode == CTRL_MODE_MOTION) {
            motion_exchange();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        mode = QvBaseData::current_mode;
    }
}
