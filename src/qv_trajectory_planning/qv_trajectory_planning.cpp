/*
 * Turns queued moves into one joint set-point per control tick. New moves go to the planner, with
 * their reach keys in point_queue, or to pending_ while a plan is stepped; startConfig pre-plans
 * what the planner holds, and funcLoop steps it and sends the result through command. joints_cmd
 * and joints_speed keep the last command, from which braking and the next plan start. Stops and
 * failures run quick_stop tick by tick until the arm rests, then the remaining moves are dropped
 * and reported failed.
 */
#include "qv_trajectory_planning.h"

#include <cmath>
#include <cstring>

#include "qv_algorithm.h"
#include "qv_fastdds_pub.h"
#include "qv_log.h"
#include "qv_motion_interlock.h"
#include "qv_motion_tick.h"
#include "qvix_mathfuncs.h"

namespace {

bool ratio_ok(float v) { return std::isfinite(v) && v > 0; }

bool blend_ok(float r) { return std::isfinite(r) && r >= 0; }

Pose to_pose(const BasePose& b)
{
    Pose p;
    static_assert(sizeof(p) == sizeof(b), "BasePose has the layout of Pose");
    std::memcpy(&p, &b, sizeof(p));
    return p;
}

} // namespace

// The planner keeps its points outside this object; any left by an earlier motion would be planned
// together with the new ones.
qvMotionTrajectoryPlanning::qvMotionTrajectoryPlanning() { invoke_libalgo_clear_input_point(); }

qvMotionTrajectoryPlanning::~qvMotionTrajectoryPlanning() { QvBaseData::arm_status = E_ARM_IDLE; }

// Uses feedback until the first set-point has been sent and the last command afterwards, because
// measured joints can trail the command and a plan started from them would jump. Writes ten values
// whatever the joint count, with zeros past the last joint.
void qvMotionTrajectoryPlanning::start_joints(float* out)
{
    float fb[10];
    motion_joint_feedback(fb);
    for (int j = 0; j < 10; j++)
        out[j] = 0;
    for (int j = 0; j < qv_dof10(); j++)
        out[j] = started_ ? joints_cmd[j] : fb[j];
}

// With no plan stepped the point goes to the planner at once; otherwise point and key wait
// together in pending_ until start_pending hands them on.
int qvMotionTrajectoryPlanning::add(PLAN_INPUT_POINT pt, float bend_r, float v, const MoveInfo& info)
{
    if (!ratio_ok(v) || !blend_ok(bend_r)) {
        QV_LOG(ELOG_LVL_ERROR, "move ratio is error v %f r %f", v, bend_r);
        return -1;
    }
    pt.Blend_r = pt.Blend_r_new = bend_r;
    pt.ratio_v = pt.ratio_a = v;
    if (planned_) {
        if (pending_.size() >= kPendingMax) {
            QV_LOG(ELOG_LVL_ERROR, "trajectory queue is full %d", (int)pending_.size());
            return -1;
        }
        pending_.push_back({pt, info});
        return 0;
    }
    float start[10];
    start_joints(start);
    if (invoke_libalgo_add_queue_point(pt, start) != 1) {
        QV_LOG(ELOG_LVL_ERROR, "trajectory queue is full %d",
               libalgo_get_trajectory_end_point_number());
        return -1;
    }
    // Enqueued only after the planner accepted the point, so keys and points stay in step;
    // report_reached relies on that to name the right move.
    point_queue.enqueue(info);
    funcSetCurrenStatus(WAIT);
    return 0;
}

int qvMotionTrajectoryPlanning::funAddMoveJ(float* joints, float bend_r, float v, MoveInfo info)
{
    if (!joint_targets_ok(joints, "joint move"))
        return -1;
    PLAN_INPUT_POINT pt = {};
    pt.input_condition = Joint_Mode;
    for (int j = 0; j < 7; j++)
        pt.joint[j] = joints[j];
    return add(pt, bend_r, v, info);
}

int qvMotionTrajectoryPlanning::funAddMoveL(BasePose pose, float bend_r, float v, MoveInfo info)
{
    float ref[10];
    start_joints(ref);
    return funAddMoveL(pose, bend_r, v, info, ref);
}

int qvMotionTrajectoryPlanning::funAddMoveL(BasePose pose, float bend_r, float v, MoveInfo info,
                                            float* joints)
{
    PLAN_INPUT_POINT pt = {};
    pt.input_condition = Line_Mode;
    pt.pose_ahead[0] = to_pose(pose);
    for (int j = 0; j < 7; j++)
        pt.joint[j] = joints[j];
    return add(pt, bend_r, v, info);
}

int qvMotionTrajectoryPlanning::funAddMoveJ_P(BasePose pose, float bend_r, float v, MoveInfo info)
{
    Pose target = to_pose(pose);
    // The quaternion is rebuilt from the Euler angles before the inverse kinematics sees the
    // target. The solution then passes the limit check in funAddMoveJ like a plain joint move.
    target.quaternion = euler_to_quat(pose.euler.rx, pose.euler.ry, pose.euler.rz);
    float ref[10];
    start_joints(ref);
    float q[10] = {};
    if (invoke_inverse_kinematics(ref, &target, q, 0) != 0) {
        QV_LOG(ELOG_LVL_ERROR, "funAddMoveJ_P inverse kinematics failed");
        return -1;
    }
    return funAddMoveJ(q, bend_r, v, info);
}

int qvMotionTrajectoryPlanning::funAddMoveN(BasePose pose, float bend_r, float v, MoveInfo info)
{
    PLAN_INPUT_POINT pt = {};
    pt.input_condition = Nurbs_Mode;
    pt.pose_ahead[0] = to_pose(pose);
    start_joints(pt.joint);
    return add(pt, bend_r, v, info);
}

int qvMotionTrajectoryPlanning::funAddMoveC(BasePose via, BasePose to, float bend_r, float v,
                                            MoveInfo info, int loop)
{
    PLAN_INPUT_POINT pt = {};
    pt.input_condition = Circle_Mode;
    pt.pose_ahead[0] = to_pose(via);
    pt.pose_ahead[1] = to_pose(to);
    pt.loop = loop;
    start_joints(pt.joint);
    return add(pt, bend_r, v, info);
}

int qvMotionTrajectoryPlanning::funStartConfig()
{
    if (planned_) {
        // Stores a count, not a flag: with three moves waiting a start sets 3, and two moves added
        // later stay behind when the plan ends.
        released_ = pending_.size();
        return 0;
    }
    funcSetCurrenStatus(CONFIG);
    return 0;
}

int qvMotionTrajectoryPlanning::start_pending()
{
    planned_ = false;
    // Moves released by a start run at once; moves that came after it wait
    // for the next start, as they would on an idle arm.
    const bool release = released_ > 0;
    // With five moves waiting and three released, three go to the planner under CONFIG and two
    // stay in pending_. With none released, all five are handed over and WAIT holds them for a
    // start.
    size_t count = release ? released_ : pending_.size();
    released_ = 0;
    // The finished plan leaves the arm at rest at its end: the next one
    // starts there.
    while (count-- > 0 && !pending_.empty()) {
        PendingMove m = pending_.front();
        pending_.pop_front();
        float start[10];
        start_joints(start);
        if (invoke_libalgo_add_queue_point(m.point, start) != 1) {
            QV_LOG(ELOG_LVL_ERROR, "trajectory queue is full %d, move source %u id %u refused",
                   libalgo_get_trajectory_end_point_number(), m.info.source_id, m.info.move_id);
            // A refused move is reported on a copy and gets no key in point_queue; the moves
            // behind it are still tried.
            MoveInfo refused = m.info;
            refused.connect = MOVE_REACH_FAILED;
            pub_move_reach(refused);
            continue;
        }
        point_queue.enqueue(m.info);
    }
    // Collecting moves, the arm stands.
    if (!release)
        QvBaseData::arm_status = E_ARM_IDLE;
    funcSetCurrenStatus(release ? CONFIG : WAIT);
    return 0;
}

void qvMotionTrajectoryPlanning::report(uint32_t connect)
{
    MoveInfo m = last_info_;
    m.connect = connect;
    pub_move_reach(m);
}

// Reports one move fewer than the planner's count: at 1 nothing is sent, at 3 the first two keys
// have been. funcLoop reports the last move when the plan is over. reached_ advances even if the
// queue is empty, so the loop ends.
void qvMotionTrajectoryPlanning::report_reached(uint32_t income)
{
    while (income > reached_ + 1) {
        MoveInfo m;
        if (point_queue.try_dequeue(m)) {
            last_info_ = m;
            has_info_ = true;
            report(1);
        }
        reached_++;
    }
}

// The next unreported move stands for the failure, or the last reported one if none is left, so
// the key is taken before the queues are emptied. One report covers all dropped moves; without a
// key nothing is published.
void qvMotionTrajectoryPlanning::report_failure()
{
    MoveInfo m;
    if (point_queue.try_dequeue(m)) {
        last_info_ = m;
        has_info_ = true;
    }
    point_queue.clear();
    pending_.clear();
    planned_ = false;
    released_ = 0;
    invoke_libalgo_clear_input_point();
    if (has_info_)
        report(MOVE_REACH_FAILED);
}

int qvMotionTrajectoryPlanning::startConfig()
{
    // A start while the plan is stepped (the trajectory-connect command sets
    // CONFIG directly) releases the waiting moves; the plan goes on.
    if (planned_) {
        released_ = pending_.size();
        // The status of the last step is put back before funcRun, so a paused plan goes on pausing
        // instead of being planned again.
        funcSetCurrenStatus(stepped_);
        return funcRun();
    }
    invoke_libalgo_set_control_loop_period(0.001f);
    QvBaseData::period = 0.001f;
    // Once a set-point has been sent the last command is kept, so the next plan continues from it
    // without a step.
    if (!started_) {
        for (int j = 0; j < qv_dof10(); j++) {
            joints_cmd[j] = QvBaseData::joint_info[j].pos;
            joints_speed[j] = 0;
        }
    }
    uint8_t err = invoke_trajectory_Pre_Planning();
    if (err != 0) {
        QV_LOG(ELOG_LVL_ERROR, "Trajectory_Pre_Planning error %d", (int)err);
        report_failure();
        return 1;
    }
    reached_ = 0;
    planned_ = true;
    funcSetCurrenStatus(LOOP);
    return 0;
}

// Brings joint and Cartesian planner output to joint values, checks them and sends them.
// joints_cmd is written only after the checks, so after a refusal it still holds the last position
// sent, from which quick_stop can brake.
int qvMotionTrajectoryPlanning::command(const TRAJECTORY_OUT& out, bool braking)
{
    int mode = out.corrent_condition;
    if (mode == None_Mode)
        return -1;
    int dof = qv_dof10();
    float q[10] = {};
    float v[10] = {};
    if (mode == Joint_Mode || mode == Blend_JJBezier_Mode) {
        for (int j = 0; j < dof && j < 8; j++) {
            q[j] = out.joint_cmd[j];
            v[j] = out.joint_velocity[j];
        }
    } else {
        Pose target = out.pose_cmd;
        if (invoke_inverse_kinematics_with_judgment_overspeed(joints_cmd, &target, q, 0) != 0)
            return -1;
        // The speed is the change since the last command, so it is taken before joints_cmd is
        // overwritten: a step of 0.02 in a period of 0.001 s gives 20 per second.
        float T = invoke_libalgo_get_control_loop_period();
        for (int j = 0; j < dof; j++)
            v[j] = (q[j] - joints_cmd[j]) / T;
    }
    // A Cartesian path whose joints head past their limits ends while the
    // quick stop can still bring them to rest before the limit. A joint move
    // runs between targets checked when they were added.
    bool cartesian = mode != Joint_Mode && mode != Blend_JJBezier_Mode;
    // A stop's set-point skips the check, since refusing it would leave a moving arm without its
    // stop.
    if (!braking && (!joint_targets_within(q) || (cartesian && !joint_can_stop_within(q, v)))) {
        joint_targets_ok(q, "path");
        QV_LOG(ELOG_LVL_ERROR, "path stops before the joint limits");
        return -1;
    }
    JointPosServoCmd cmd = {};
    cmd.mode = ENUM_POS_SERVO_MODE;
    cmd.servo_cycle = 1;
    cmd.speed_feed_forward_flag = 1;
    for (int j = 0; j < dof; j++) {
        cmd.id[j] = 1;
        cmd.pos[j] = q[j];
        cmd.speed_feed_forward[j] = v[j];
        joints_cmd[j] = q[j];
        joints_speed[j] = v[j];
        QvBaseData::joints_cmd[j] = q[j];
        QvBaseData::joints_cmd_speed[j] = v[j];
    }
    QvBaseData::queue_joint_cmd.enqueue(cmd);
    started_ = true;
    return 0;
}

int qvMotionTrajectoryPlanning::funcLoop()
{
    // A continue that arrives while the pause still brakes waits for rest:
    // the pause rewrites the segment only once the arm stands.
    stepped_ = LOOP;
    if (braking_)
        return brake(false) < 0 ? 1 : 0;
    // Continued before its start, a collecting mode has no plan to step yet.
    if (!planned_)
        return startConfig();
    at_rest_ = false;
    TRAJECTORY_OUT out = invoke_trajectory_Planning(joints_cmd);
    if (out.err_code != 0) {
        QV_LOG(ELOG_LVL_ERROR, "Trajectory_Planning error %d", out.err_code);
        return fail();
    }
    bool all_over = out.flag_finish == TRAJECTORY_ALL_OVER;
    if (out.corrent_condition != None_Mode) {
        if (command(out) != 0)
            return fail();
        QvBaseData::arm_status = (e_arm_status)out.corrent_condition;
    } else if (!all_over) {
        QV_LOG(ELOG_LVL_ERROR, "Trajectory_Planning gave no set-point");
        QvBaseData::sys_err = ENUM_ALGO_ERROR;
        return fail();
    }
    report_reached(out.incomePointNumber);
    if (all_over) {
        MoveInfo m;
        // Sends the keys report_reached held back; in a plan of three moves that is at least the
        // third. The last key goes out once more with 0 below, unless waiting moves carry the
        // motion on.
        while (point_queue.try_dequeue(m)) {
            last_info_ = m;
            has_info_ = true;
            report(1);
        }
        if (!pending_.empty())
            return start_pending();
        if (has_info_)
            report(0);
        return 1;
    }
    return 0;
}

// Gives 1 at rest, 0 while braking, and -1 if a set-point was refused and the motion has already
// ended. If the quick stop started by fail needs more ticks, 0 is returned and the STOP status
// carries on.
int qvMotionTrajectoryPlanning::brake(bool slow)
{
    TRAJECTORY_OUT out = slow ? invoke_slow_stop(joints_cmd) : invoke_pause_joint(joints_cmd);
    bool rest = out.flag_finish == PAUSE_OVER;
    // A segment without a braking function stops at once and has no stop
    // pose: nothing is commanded.
    if (out.err_code == 0 && out.corrent_condition != None_Mode && command(out) != 0) {
        braking_ = false;
        return fail() != 0 ? -1 : 0;
    }
    braking_ = !rest;
    return rest ? 1 : 0;
}

int qvMotionTrajectoryPlanning::funcPause()
{
    stepped_ = PAUSE;
    QvBaseData::arm_status = E_ARM_PAUSE;
    if (!started_ || !planned_)
        return 0;
    // Once at rest, further ticks of the same pause do not ask the planner to brake again.
    if (at_rest_)
        return 0;
    int r = brake(false);
    if (r < 0)
        return 1;
    at_rest_ = r == 1;
    return 0;
}

int qvMotionTrajectoryPlanning::funcContinue()
{
    funcSetCurrenStatus(LOOP);
    return funcLoop();
}

int qvMotionTrajectoryPlanning::funcSlowStop()
{
    stepped_ = SLOW_STOP;
    QvBaseData::arm_status = E_ARM_SLOW_STOP;
    if (!started_ || !planned_) {
        report_failure();
        return 1;
    }
    int r = brake(true);
    if (r < 0)
        return 1;
    // Unlike a pause, a slow stop gives the plan up at rest: its moves cannot be continued.
    if (r == 1) {
        report_failure();
        return 1;
    }
    return 0;
}

// Each call computes one tick of the stop from the last commanded angles and speeds, and command
// stores the new ones for the next call.
int qvMotionTrajectoryPlanning::quick_stop()
{
    float speeds[7] = {};
    float angles[7] = {};
    for (int j = 0; j < 7 && j < qv_dof10(); j++) {
        speeds[j] = joints_speed[j];
        angles[j] = joints_cmd[j];
    }
    TRAJECTORY_OUT out = invoke_stop_joint(speeds, angles);
    // Marks the result as joint values, so command neither returns early nor runs inverse
    // kinematics; with braking set it then cannot refuse the set-point.
    out.corrent_condition = Joint_Mode;
    command(out, true);
    return out.flag_finish == TRAJECTORY_ALL_OVER ? 1 : 0;
}

int qvMotionTrajectoryPlanning::fail()
{
    // Ends through the stop: the joints brake from where they were going,
    // then the moves are reported failed.
    funcSetCurrenStatus(STOP);
    return funcStop();
}

// Returns 0 on each tick until quick_stop reports rest, and clears the moves only then. If no
// set-point was sent there is no motion to brake, and the failure is reported at once.
int qvMotionTrajectoryPlanning::funcStop()
{
    stepped_ = STOP;
    if (started_ && quick_stop() == 0)
        return 0;
    report_failure();
    return 1;
}
