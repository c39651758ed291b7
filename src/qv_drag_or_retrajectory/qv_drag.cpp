/*
 * Runs drag teaching as a mode of the state machine and records the measured joints both in memory
 * and in a file. drag_teach_config creates the mode and installs it as the current or the next
 * one. startConfig then prepares the algorithm library, the servo mode and an empty recording, and
 * funcLoop does one control step and records one point per call. Failed steps set STOP rather than
 * ending at once, so that funcStop closes the file, reports the number of points and restores the
 * control period.
 */
#include "qv_drag.h"

#include <unistd.h>

#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "qvBase.h"
#include "qv_algorithm.h"
#include "qv_fastdds_pub.h"
#include "qv_joint_cfg.h"
#include "qv_motion_gate.h"
#include "qv_motion_management.h"
#include "qv_motion_interlock.h"

namespace {

} // namespace

// Two joints at 0.5 and 1 give {"point":[0.5,1.0]}. The replay reads the recording back line by
// line, so the text must stay on one line and keep this key.
std::string drag_point_line(const float* joints, int dof)
{
    nlohmann::json point = nlohmann::json::array();
    for (int j = 0; j < dof; j++)
        point.push_back((double)joints[j]);
    nlohmann::json line;
    line["point"] = point;
    return line.dump();
}

qvMotionDrag::~qvMotionDrag()
{
    // Covers a mode that is deleted without having passed through funcStop.
    closeFile();
    QvBaseData::arm_status = E_ARM_IDLE;
}

void qvMotionDrag::start()
{
    QV_LOG(ELOG_LVL_INFO, "start drag teach mode is %d", (int)drag_mode);
    funcSetCurrenStatus(CONFIG);
}

// Clearing fp makes repeated calls harmless: startConfig, funcStop and the destructor each call
// this, and a second fclose on the same stream would be undefined.
void qvMotionDrag::closeFile()
{
    if (fp != nullptr) {
        fclose(fp);
        fp = nullptr;
    }
}

int qvMotionDrag::startConfig()
{
    int dof = qv_dof10();
    // The commands start from the measured position because loopCustom uses joints_cmd as the
    // reference for its inverse kinematics and for sending; an old command there would not match
    // where the arm stands.
    for (int j = 0; j < dof; j++)
        QvBaseData::joints_cmd[j] = QvBaseData::joint_info[j].pos;
    // Must agree with the 0.002f that loopCurrent passes to its algorithm step. The period belongs
    // to the library, not to this mode, so each way out has to put 0.001f back.
    invoke_libalgo_set_control_loop_period(0.002f);
    invoke_initialize_drag_teaching();
    switch (drag_mode) {
    case DragTeachNone:
        QV_LOG(ELOG_LVL_INFO, "drag_mode is none return");
        funcConfigJointServoMode(ENUM_POS_SERVO_MODE);
        // Nothing ran at the drag period; the next mode must not inherit it.
        invoke_libalgo_set_control_loop_period(0.001f);
        return 1;
    case DragTeachCurrent:
        funcConfigJointServoMode(ENUM_CURRENT_SERVO_MODE);
        break;
    default:
        funcConfigJointServoMode(ENUM_POS_SERVO_MODE);
        break;
    }
    QV_LOG(ELOG_LVL_INFO, "qvMotionDrag config");
    read_time = 0;
    // record() writes at index Total_Num, so zero here makes the new recording overwrite the
    // former one from its first step.
    QvBaseData::re_trajectory.Exe_Num = 0;
    QvBaseData::re_trajectory.Total_Num = 0;
    QV_LOG(ELOG_LVL_INFO, "start save file");
    closeFile();
    // Mode "w" empties the former recording. If the open fails, fp stays null and the drag still
    // runs, recording in memory only.
    fp = fopen(DRAG_DEFAULT_FILE, "w");
    if (fp == nullptr)
        QV_LOG(ELOG_LVL_ERROR, "Error opening or creating file");
    usleep(1000);
    funcSetCurrenStatus(LOOP);
    return 0;
}

void qvMotionDrag::record()
{
    RE_TRAJECTORY& rt = QvBaseData::re_trajectory;
    // When the table is full the file stops growing too, so both keep the same points and the file
    // stays within the count that retraj_load accepts. The drag itself goes on.
    if (rt.Total_Num >= RE_TRAJECTORY_MAX_STEPS)
        return;
    int dof = qv_dof10();
    // Joints past dof stay 0 in the table entry, while the file line holds just the first dof
    // values.
    float q[10] = {};
    for (int j = 0; j < dof; j++)
        q[j] = QvBaseData::joint_info[j].pos;
    JOINT& p = rt.Joint[rt.Total_Num];
    p = JOINT{};
    p.Type = Re_Joint;
    p.servo_cycle = 2;
    std::memcpy(p.joint, q, sizeof(q));
    rt.Total_Num++;
    if (fp != nullptr)
        fprintf(fp, "%s\n", drag_point_line(q, dof).c_str());
}

int qvMotionDrag::loopCurrent()
{
    float currents[10] = {};
    int r = invoke_libalgo_dyn_drag_teaching(0.002f, currents);
    QvBaseData::arm_status = E_ARM_CURRENT_DRAG;
    // Recorded before the result is checked: the point comes from the measured joints, not from
    // the algorithm, so it is valid even when the step failed.
    record();
    if (r != 0) {
        // The currents of a failed step are not a command.
        QV_LOG(ELOG_LVL_ERROR, "drag algo error %d drag_mode %d ", r, (int)drag_mode);
        funcSetCurrenStatus(STOP);
        return 0;
    }
    JointPosServoCmd c;
    std::memset(&c, 0, sizeof(c));
    c.mode = ENUM_CURRENT_SERVO_MODE;
    c.servo_cycle = 2;
    for (int j = 0; j < qv_dof10(); j++) {
        c.id[j] = 1;
        // Joints past dof keep the zeros of the memset, id included. The cast drops the fraction:
        // 12.7 becomes 12.
        c.current_feed_forward[j] = (int32_t)currents[j];
    }
    QvBaseData::queue_joint_cmd.enqueue(c);
    return 0;
}

int qvMotionDrag::loopCustom()
{
    MULTI_DRAG_TEACH& d = QvBaseData::multiDragTeach;
    // The force sensor yields a Cartesian target, which inverse kinematics turns into joints near
    // the last command. If that fails, q is not sent.
    Pose target = invoke_libalgo_force_sensor_drag_teaching(
        QvBaseData::joints_current, (COORDINATE_SYSTERM_MODE)d.force_frame,
        d.axis_force_control_mode, d.virtual_wall_enable_flag);
    float q[10] = {};
    int ret = invoke_inverse_kinematics_with_judgment_overspeed(QvBaseData::joints_cmd, &target, q, 1);
    if (ret != 0) {
        const float* c = QvBaseData::joints_cmd;
        QV_LOG(ELOG_LVL_ERROR, "drag_target pos x %f y %f z %f", target.position.x,
               target.position.y, target.position.z);
        QV_LOG(ELOG_LVL_ERROR, "funcLoop ret is %d cmd %f %f %f %f %f %f ", ret, c[0], c[1], c[2],
               c[3], c[4], c[5]);
        // Ends through the stop steps so that the peer learns the recording's end.
        funcSetCurrenStatus(STOP);
        return 0;
    }
    float t = invoke_libalgo_get_control_loop_period();
    // Written as a negation so that NaN also falls back to the drag period, which t > 0 or t <= 0
    // alone would not make plain.
    if (!(t > 0))
        t = 0.002f;
    send_joint_positions(q, QvBaseData::joints_cmd, t, 1);
    QvBaseData::arm_status = E_ARM_CURRENT_DRAG;
    record();
    return 0;
}

// Returns 0 while the drag goes on and 1 when there is nothing to run.
int qvMotionDrag::funcLoop()
{
    switch (drag_mode) {
    case DragTeachCurrent: return loopCurrent();
    case DragTeachCustom: return loopCustom();
    default: return 1;
    }
}

int qvMotionDrag::funcStop()
{
    motion_hold_in_position();
    QV_LOG(ELOG_LVL_INFO, "qvMotionDrag stop QvBaseData::re_trajectory.Total_Num is %d",
           QvBaseData::re_trajectory.Total_Num);
    // Closing flushes the buffered lines, so the file is written out before the peer is told that
    // the recording has finished.
    closeFile();
    update_drag_finish(QvBaseData::re_trajectory.Total_Num);
    invoke_libalgo_set_control_loop_period(0.001f);
    return 1;
}

void drag_teach_config(DragTeachMode mode)
{
    QV_LOG(ELOG_LVL_INFO, "drag_teach_config %d", (int)mode);
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    if (mode == DragTeachNone) {
        // state_machine_mutex is taken before sm.Mutex here, below and in the replay's start_mode.
        // Taking them in the opposite order in one place could deadlock.
        std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
        std::lock_guard<std::mutex> lock(sm.Mutex);
        if (sm.currentMontion != nullptr)
            sm.currentMontion->funcSetCurrenStatus(STOP);
        return;
    }
    if (!motion_gate_open("drag teach") || !motion_may_move("drag teaching"))
        return;
    qvMotionDrag* m = new qvMotionDrag(mode);
    // CONFIG is set before the mode is installed, so whoever finds it through the state machine
    // sees it ready to configure.
    m->start();
    // Held as the handlers hold it between their check and their install.
    std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
    std::lock_guard<std::mutex> lock(sm.Mutex);
    if (sm.currentMontion == nullptr) {
        sm.currentMontion = m;
        QV_LOG(ELOG_LVL_INFO, "currentMontion is %d", m->funCurrentMode());
        return;
    }
    QV_LOG(ELOG_LVL_ERROR, "drag_teach_config error arm is running");
    // The running mode is only asked to stop; the new one waits in nextMontion. There is one
    // waiting place, so a mode already in it is deleted and the latest request wins.
    sm.currentMontion->funcSetCurrenStatus(STOP);
    if (sm.nextMontion != nullptr) {
        QV_LOG(ELOG_LVL_ERROR, "config nextMontion is not null");
        delete sm.nextMontion;
    }
    sm.nextMontion = m;
}
