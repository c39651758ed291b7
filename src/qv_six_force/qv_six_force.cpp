/*
 * Moves the arm through the joint poses, feeds the raw wrench to the library's calibration filter
 * while the arm rests at each, and has the load identified from the filtered results. startConfig
 * takes the measured joints as the first command; funcLoop then alternates between a move prepared
 * by beginMove and a settling period. After the last pose it requests TRANSITION, where
 * funcStateTransition computes and publishes the result, while a stop publishes result 0 instead.
 * six_force_start checks the poses before it places the mode object in the state machine.
 */
#include "qv_six_force.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "force_sensor.h"
#include "qvBase.h"
#include "qv_fastdds_pub.h"
#include "qv_motion_management.h"
#include "qv_motion_interlock.h"

namespace {

} // namespace

qvSixForce::qvSixForce(const float poses[4][10])
{
    std::memcpy(targets, poses, sizeof(targets));
}

void qvSixForce::beginMove()
{
    int dof = qv_dof10();
    float far = 0;
    for (int j = 0; j < dof; j++) {
        from_[j] = cmd_[j];
        far = std::max(far, std::fabs(targets[pose_][j] - from_[j]));
    }
    float p = invoke_libalgo_get_control_loop_period();
    if (!(p > 0))
        p = 0.001f;
    // A cosine blend reaches its peak speed pi/2 times the mean speed.
    double seconds = std::max(0.2, (double)far * M_PI / 2 / kMoveSpeed);
    // The joint with the longest way sets the time for all of them: 90 degrees take 90 * pi/2 / 20
    // = 7.07 s, or 7069 ticks at 1 ms. The 0.2 s minimum also keeps ticks_ above zero for the
    // division in funcLoop.
    ticks_ = std::ceil(seconds / p);
    tick_ = 0;
    settling_ = false;
    settled_ms_ = 0;
    QV_LOG(ELOG_LVL_INFO, "six force move to pose %d", pose_);
}

int qvSixForce::startConfig()
{
    invoke_libalgo_set_control_loop_period(0.001f);
    for (int j = 0; j < qv_dof10(); j++)
        cmd_[j] = QvBaseData::joint_info[j].pos;
    pose_ = 0;
    beginMove();
    started_ = true;
    funcSetCurrenStatus(LOOP);
    return 0;
}

void qvSixForce::send(const float* q)
{
    float p = invoke_libalgo_get_control_loop_period();
    if (!(p > 0))
        p = 0.001f;
    send_joint_positions(q, cmd_, p, 1);
}

int qvSixForce::funcLoop()
{
    int dof = qv_dof10();
    if (!settling_) {
        tick_ += 1;
        // The blend has zero speed at both ends and is 0.5 at half time. The last tick uses
        // exactly 1.0, so no cosine rounding remains in the final target.
        double s = tick_ >= ticks_ ? 1.0 : (1 - std::cos(M_PI * tick_ / ticks_)) / 2;
        float q[10] = {};
        for (int j = 0; j < dof; j++)
            q[j] = (float)(from_[j] + s * (targets[pose_][j] - from_[j]));
        send(q);
        settling_ = tick_ >= ticks_;
        return 0;
    }
    // The calibration filter is fed with the raw wrench of every settling period.
    float w[6];
    std::memcpy(w, QvBaseData::force, sizeof(w));
    libalgo_get_origin_calibration_force(w);
    settled_ms_ += invoke_libalgo_get_control_loop_period() * 1000.0f;
    // The tolerance absorbs rounding in the float sum; at a 1 ms period about 1000 samples reach
    // the filter before the wrench is recorded.
    if (settled_ms_ < kSettleMs - 1e-3f)
        return 0;
    libalgo_get_origin_calibration_and_filter_force(force_data[pose_]);
    QV_LOG(ELOG_LVL_INFO, "six force pose %d force %f %f %f %f %f %f", pose_, force_data[pose_][0],
           force_data[pose_][1], force_data[pose_][2], force_data[pose_][3], force_data[pose_][4],
           force_data[pose_][5]);
    if (++pose_ < kPoses) {
        beginMove();
        return 0;
    }
    funcSetCurrenStatus(TRANSITION);
    return 0;
}

// Used after a stop as well: poses not yet measured then carry zero wrenches, because force_data
// starts at zero. At most seven joints are copied, and unused entries keep the zeros of the
// memset.
FORCE_SET_POSE qvSixForce::recorded() const
{
    FORCE_SET_POSE set;
    std::memset(&set, 0, sizeof(set));
    int dof = std::min(qv_dof10(), 7);
    for (int i = 0; i < kPoses; i++) {
        for (int j = 0; j < dof; j++)
            set.target[i][j] = targets[i][j];
        std::memcpy(set.force_data[i], force_data[i], sizeof(set.force_data[i]));
    }
    return set;
}

int qvSixForce::funcStateTransition()
{
    FORCE_SET_POSE set = recorded();
    uint8_t r = invoke_libalgo_set_sensor_calibration_data(&set);
    QV_LOG(ELOG_LVL_INFO, "six force result is %d", (int)r);
    pub_six_cfg(set, r);
    return 1;
}

// Returns 0 while the arm still brakes and must then be called again; 1 means the failure report
// is out. stopping_ keeps the log to one line over these repeated calls.
int qvSixForce::funcStop()
{
    if (!stopping_) {
        QV_LOG(ELOG_LVL_INFO, "six force stop at pose %d", pose_);
        stopping_ = true;
    }
    // Between two poses the arm moves: it brakes before the mode ends.
    if (started_ && !settling_) {
        float p = invoke_libalgo_get_control_loop_period();
        uint8_t cycle = p > 0.0015f ? (uint8_t)std::lround(p * 1000) : 1;
        if (motion_quick_stop_step(QvBaseData::joints_cmd_speed, cmd_, cycle) == 0)
            return 0;
    }
    // Nothing was identified: the report says the calibration failed.
    pub_six_cfg(recorded(), 0);
    return 1;
}

int six_force_start(float poses[4][10])
{
    // Before the state-machine locks: the library lock comes first.
    if (!motion_may_move("six force calibration"))
        return -1;
    {
        // The block ends before the state-machine locks are taken, so the library lock is not held
        // together with them.
        std::lock_guard<std::mutex> library(QvBaseData::force_mtx_);
        for (int i = 0; i < qvSixForce::kPoses; i++)
            if (!joint_targets_ok(poses[i], "six force calibration"))
                return -1;
    }
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
    std::lock_guard<std::mutex> lock(sm.Mutex);
    // Test and assignment happen under the same locks, so two calls of this function cannot both
    // find the slot empty.
    if (sm.currentMontion != nullptr) {
        QV_LOG(ELOG_LVL_ERROR, "six_force_start error arm is running");
        return -1;
    }
    qvSixForce* m = new qvSixForce(poses);
    m->funcSetCurrenStatus(CONFIG);
    sm.currentMontion = m;
    QV_LOG(ELOG_LVL_INFO, "currentMontion is %d", m->funCurrentMode());
    return 0;
}

void six_force_stop()
{
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
    std::lock_guard<std::mutex> lock(sm.Mutex);
    // This only requests the stop; braking and the failure report are the work of funcStop.
    if (sm.currentMontion != nullptr && sm.currentMontion->funCurrentMode() == WORK_MODE_SIX_FORCE)
        sm.currentMontion->funcSetCurrenStatus(STOP);
}
