#include "qv_passthrough_current.h"

#include <cmath>

#include "qvBase.h"
#include "qv_fdcan_data.h"
#include "qv_joint_cfg.h"
#include "qv_log.h"
#include "qv_motion_interlock.h"

namespace {

// Truncation toward zero; values beyond the 32-bit range saturate, where a
// plain conversion would be undefined.
int32_t to_milliamp(float v)
{
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return (int32_t)v;
}

} // namespace

qvPassthroughCurrent::qvPassthroughCurrent() { QV_LOG(ELOG_LVL_INFO, "qvPassthroughCurrent init"); }

qvPassthroughCurrent::~qvPassthroughCurrent()
{
    QV_LOG(ELOG_LVL_INFO, "qvPassthroughCurrent delete");
    funcConfigJointServoMode(ENUM_POS_SERVO_MODE);
    QvBaseData::arm_status = E_ARM_IDLE;
}


// The joints stay in position servo mode until the first set: switched
// earlier, they would carry the arm's weight on zero current.
int qvPassthroughCurrent::startConfig()
{
    idle_ticks_ = 0;
    funcSetCurrenStatus(LOOP);
    return 0;
}

int qvPassthroughCurrent::funcLoop()
{
    CurrentData set;
    // Single consumer: a set seen here cannot vanish before it is taken.
    if (!current_data_queue.try_dequeue(set)) {
        // The time-out of the joint stream: a first set within 200 periods,
        // then no more than 100 periods without one.
        if (++idle_ticks_ > (in_current_ ? kIdleTicks : kFirstTicks)) {
            QV_LOG(ELOG_LVL_INFO, "passthrough timeout");
            funcSetCurrenStatus(STOP);
            return funcStop();
        }
        funcRadioStatusRead(); // the joints keep reporting
        return 0;
    }
    idle_ticks_ = 0;
    if (!in_current_) {
        funcConfigJointServoMode(ENUM_CURRENT_SERVO_MODE);
        in_current_ = true;
    }
    JointPosServoCmd cmd = {};
    cmd.mode = ENUM_CURRENT_SERVO_MODE;
    cmd.servo_cycle = 2;
    for (int i = 0; i < QvBaseData::dof && i < 10; i++) {
        cmd.id[i] = 1;
        cmd.current_feed_forward[i] = to_milliamp(set.current[i]);
    }
    QvBaseData::queue_joint_cmd.enqueue(cmd);
    QvBaseData::arm_status = E_Move_Through_Current;
    return 0;
}

int qvPassthroughCurrent::funcStop()
{
    if (in_current_) {
        motion_hold_in_position();
        in_current_ = false;
    }
    return 1;
}

int qvPassthroughCurrent::update_current(std::vector<float> currents)
{
    if (currents.size() > 10) {
        QV_LOG(ELOG_LVL_ERROR, "current_data size error");
        return -1;
    }
    CurrentData set = {};
    for (size_t i = 0; i < currents.size(); i++) {
        if (!std::isfinite(currents[i])) {
            QV_LOG(ELOG_LVL_ERROR, "current_data value error %d", (int)i);
            return -1;
        }
        set.current[i] = currents[i];
    }
    current_data_queue.enqueue(set);
    return 0;
}
