/*
 * Drives the lift or expansion axis on the second bus from a periodic timer. Each expiry runs
 * fdcan2_pass, which picks the axis from the arm's configuration, probes it until it is online,
 * and then steps the shared generator and sends the new position. When the generator has nothing
 * to step and is idle, the pass polls the axis state instead.
 */
#include "qv_joint_otg_thread.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "qvBase.h"
#include "qv_fastdds_pub.h"
#include "qv_fdcan_data.h"
#include "qv_log.h"
#include "qv_thread_run.h"

namespace {

// The axis the second bus carries: its bus id and whether it is the lift.
bool axis_of(int* id, bool* lift)
{
    const CustomArmInfo& c = QvBaseData::custom_arm_info;
    if (c.mode == CUSTOM_EXPAND_MODE_LIFT) {
        *id = c.lift_id;
        *lift = true;
    } else if (c.mode == CUSTOM_EXPAND_MODE_JOINT) {
        *id = c.expand_id;
        *lift = false;
    } else {
        return false;
    }
    // A configured id of 10 or more counts as no axis, and the pass then sends nothing.
    return *id < 10;
}

void poll(int id, bool lift)
{
    if (lift)
        funcGeneralJointReadState(ARM_DEVICE2, id);
    else
        funcRadioFdcan2StatusRead(id);
}

} // namespace

void fdcan2_pass()
{
    if (QvBaseData::work_mode != CTRL_MODE_MOTION)
        return;
    int id = 0;
    bool lift = false;
    if (!axis_of(&id, &lift))
        return;
    // Frames go out one per exchange; never pile them up behind a slow bus.
    bool bus_free = QvBaseData::queue_canfd1_cmd.empty();
    // While the axis is offline the generator is not stepped, even if it is running. The expansion
    // axis is probed through index 255, the lift by its own id.
    if (!QvBaseData::custom_arm_info.online) {
        if (bus_free)
            poll(lift ? id : 255, lift);
        return;
    }
    JointOtg::Step s;
    if (QvBaseData::qvOtg.step(&s)) {
        // A failed step carries zero positions, so it must return before a frame is sent, or the
        // axis would be commanded to 0.
        if (s.result < 0) {
            QV_LOG(ELOG_LVL_ERROR, "expand otg error %d", s.result);
            return;
        }
        if (lift)
            funcGeneralJointPos(ARM_DEVICE2, id, s.pos[0]);
        else
            funcRadioFdcan2JointPos(id, s.pos[0], FDCAN2_PERIOD_MS, 1, s.speed[0]);
        // The last position is queued first, then the move is reported as reached under the source
        // id of its target.
        if (s.result == 1) {
            MoveInfo done = {(uint32_t)s.source_id,
                             (uint32_t)(lift ? SOURCE_ID_LIFT : SOURCE_ID_EXPAND), 0};
            pub_move_reach(done);
        }
        return;
    }
    // Idle or streamed: keep the axis reporting so that a start sees its position.
    if (QvBaseData::qvOtg.get_status() == OTG_IDLE && bus_free)
        poll(id, lift);
}

void pthread_motion_fdcan2()
{
    int fd = timerfd_create(CLOCK_MONOTONIC, 0);
    if (fd < 0) {
        perror("timerfd_create");
        QV_LOG(ELOG_LVL_ERROR, "pthread_motion_fdcan2 timerfd_create failed");
        exit(1);
    }
    itimerspec spec = {};
    // The first expiry must be non-zero, since a zero it_value leaves a timerfd disarmed.
    spec.it_value.tv_nsec = FDCAN2_PERIOD_MS * 1000000L;
    spec.it_interval.tv_nsec = FDCAN2_PERIOD_MS * 1000000L;
    if (timerfd_settime(fd, 0, &spec, nullptr) != 0) {
        perror("timerfd_settime");
        QV_LOG(ELOG_LVL_ERROR, "pthread_motion_fdcan2 timerfd_settime failed");
        close(fd);
        exit(1);
    }
    while (qv_thread_running(QV_THREAD_FDCAN2)) {
        // The read blocks until the timer expires. A count above 1 means missed periods; they are
        // not made up, so a late pass still makes one step.
        uint64_t expiries = 0;
        if (read(fd, &expiries, sizeof(expiries)) != (ssize_t)sizeof(expiries)) {
            perror("read");
            std::this_thread::sleep_for(std::chrono::milliseconds(FDCAN2_PERIOD_MS));
            continue;
        }
        fdcan2_pass();
    }
    close(fd);
}
