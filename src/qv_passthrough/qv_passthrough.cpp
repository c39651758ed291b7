/*
 * Plays a stream of joint or pose samples to the arm. The update methods bring each sample into
 * one frame layout, measure the arrival period and queue the frame; once enough are buffered,
 * startConfig seeds the set-points and the interpolator, and funcLoop sends one command per call.
 * Joint frames go out directly, while poses are interpolated in pairs and turned into joints by
 * inverse kinematics. QvBaseData::joints_cmd is the last set-point, from which steps and speeds
 * are computed, and speed_ keeps the speeds that funcStop brakes from.
 */
#include "qv_passthrough.h"

#include <sys/time.h>

#include <cmath>
#include <cstring>

#include "libalgo_interface.h"
#include "qv_algorithm.h"
#include "qv_fdcan_data.h"
#include "qv_joint_cfg.h"
#include "qv_log.h"
#include "qv_motion_interlock.h"
#include "qv_refilter.h"
#include "qvix_mathfuncs.h"
#include "Interpolation.h"

namespace {

// Arrival stamps and the last servo cycle belong to the stream, not to one
// mode object: a new object keeps measuring from the same clock.
timeval g_trans_prev = {};
timeval g_trans_cur = {};
// The cycle logged last, so joint_tick logs only a change.
int g_temp_sero_cycle = 0;

bool is_force_kind(TRANS_MODE t)
{
    return t == Trans_Force_Pose_Euler_Mode || t == Trans_Force_Pose_Quat_Mode;
}

// A range test: it relies on the enumerators of the pose and force kinds standing next to each
// other in TRANS_MODE.
bool is_pose_kind(TRANS_MODE t)
{
    return t >= Trans_Pose_Euler_Mode && t <= Trans_Force_Pose_Quat_Mode;
}

// The mean arrival period in whole milliseconds, halves going down, at
// least one; counted in microseconds so that float noise cannot tip a half.
uint8_t servo_cycle_of(float mean_s)
{
    // 0.0025 s gives 2500 us, less 500 is 2000, so 2 ms; 2501 us gives 2.001, which rounds up to
    // 3. A mean of zero ends up as 1 through the floor below.
    long long us = std::llround((double)mean_s * 1e6);
    int cycle = (int)std::ceil((double)(us - 500) / 1000.0);
    uint8_t c = (uint8_t)cycle;
    return c < 1 ? 1 : c;
}

} // namespace

// Shared by all objects of the class, so a burst of refusals that spans two of them is still
// logged once.
RefusalBurst qvPassthrough::refused_;

qvPassthrough::qvPassthrough()
{
    for (LowPassFilter& f : kalman_filter)
        f = LowPassFilter{0.5f, 0.0f};
    QV_LOG(ELOG_LVL_INFO, "qvPassthrough init");
}

qvPassthrough::~qvPassthrough()
{
    // Takes back the moving status that startConfig set, however the mode ended.
    QvBaseData::arm_status = E_ARM_IDLE;
    QV_LOG(ELOG_LVL_INFO, "qvPassthrough delete");
    QV_LOG(ELOG_LVL_INFO, "_trans_cnt is %d", (int)_trans_cnt);
}

void qvPassthrough::add_point(Trans_Frame f)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    point_queue.push(f);
}

// Returns -1 and leaves f untouched when the queue is empty.
int qvPassthrough::get_point(Trans_Frame& f)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    if (point_queue.empty())
        return -1;
    f = point_queue.front();
    point_queue.pop();
    return 0;
}

size_t qvPassthrough::get_point_size()
{
    std::lock_guard<std::mutex> lock(queueMutex);
    return point_queue.size();
}

float qvPassthrough::calc_trans_cycle()
{
    TRANS_CYCLE& tc = trans_cycles;
    if (tc.trans_cnt == 0) {
        // The first sample has no predecessor, so it only starts the clock; trans_cycle_sum keeps
        // its value.
        gettimeofday(&g_trans_prev, nullptr);
        tc.trans_cycle_index = 0;
        tc.trans_cnt = 1;
        QV_LOG(ELOG_LVL_INFO, "trans_timer_st is zero");
        return 0;
    }
    gettimeofday(&g_trans_cur, nullptr);
    double interval = (double)(g_trans_cur.tv_usec - g_trans_prev.tv_usec) / 1000000.0 +
                      (double)(g_trans_cur.tv_sec - g_trans_prev.tv_sec);
    tc.cycles[tc.trans_cycle_index] = (float)interval;
    g_trans_prev = g_trans_cur;
    int n = tc.trans_cnt;
    if (n + 1 > TRANS_CYCLE_SIZE - 1) {
        tc.trans_cnt = TRANS_CYCLE_SIZE;
        n = TRANS_CYCLE_SIZE - 1;
    } else {
        tc.trans_cnt = n + 1;
    }
    tc.trans_cycle_index = (tc.trans_cycle_index + 1) % TRANS_CYCLE_SIZE;
    float sum = 0;
    for (int i = 0; i < n; i++)
        sum += tc.cycles[i];
    // The mean interval in seconds, despite the name. Arrivals at 0, 10 and 22 ms give 0.010 after
    // the second sample and 0.011 after the third, while the ring still has room.
    trans_cycle_sum = sum / n;
    return trans_cycle_sum;
}

float qvPassthrough::moveingAvergeFilter(int joint, float value)
{
    if (joint < 0 || joint >= 10)
        return 0;
    filteredData[joint][filteredIndex[joint] % 10] = value;
    filteredIndex[joint]++;
    float sum = 0;
    for (int i = 0; i < 10; i++)
        sum += filteredData[joint][i];
    return sum / 12;
}

// Drives the start-up from the arrival side: the first sample moves NONE to WAIT, and a filled
// buffer moves WAIT to CONFIG. In other states the frame is just queued.
void qvPassthrough::queue_sample(const Trans_Frame& f)
{
    calc_trans_cycle();
    add_point(f);
    if (current_status == NONE) {
        QV_LOG(ELOG_LVL_INFO, "passthrough none to wait");
        funcSetCurrenStatus(WAIT);
    } else if (current_status == WAIT) {
        QV_LOG(ELOG_LVL_INFO, "passthrough wait");
        // More than ten frames must be waiting, so a stream that starts with an empty queue is
        // configured at its eleventh sample, which leaves a reserve against uneven arrival.
        if (get_point_size() > 10) {
            QV_LOG(ELOG_LVL_INFO, "passthrough wait to config");
            funcSetCurrenStatus(CONFIG);
        }
    }
}

int qvPassthrough::update_joint(std::vector<float> joints, bool follow)
{
    // More values than dof are allowed: the one after the arm's joints drives the extra axis.
    if (joints.size() < QvBaseData::dof) {
        QV_LOG(ELOG_LVL_ERROR, "joints size is not equal to dof %d", (int)joints.size());
        return -1;
    }
    if (joints.size() > 10) {
        QV_LOG(ELOG_LVL_ERROR, "joints size is more than a frame holds %d", (int)joints.size());
        return -1;
    }
    Trans_Frame f = {};
    for (size_t i = 0; i < joints.size(); i++)
        f.joint_target[i] = joints[i];
    // A refused sample is dropped; a stream of them logs once.
    for (size_t i = 0; i < joints.size(); i++) {
        // Covers every value given, including one for the extra axis, whereas the limit check
        // below looks at the arm's joints only.
        if (!std::isfinite(joints[i])) {
            if (refused_.first())
                QV_LOG(ELOG_LVL_ERROR, "stream sample refused: joint %d is not finite", (int)i + 1);
            return -1;
        }
    }
    if (!joint_targets_within(f.joint_target)) {
        if (refused_.first())
            joint_targets_ok(f.joint_target, "stream sample");
        return -1;
    }
    // Nothing of the stream's state changes before this point, so a refused sample affects neither
    // the arrival period nor the queue.
    refused_.clear();
    passthrough_type = Trans_Joint_Mode;
    follow_flag = follow;
    _joint_size = (int32_t)joints.size();
    queue_sample(f);
    _trans_cnt++;
    return 0;
}

// Type 0 takes the Euler angles and any other type the quaternion. Both are queued as quaternions,
// hence the single mode kind. Joint limits cannot be judged yet; pose_tick checks them after the
// inverse kinematics.
int qvPassthrough::update_pos(BasePose pose, bool follow, int type)
{
    passthrough_type = Trans_Pose_Quat_Mode;
    Trans_Frame f = {};
    BaseOrt q = pose.ort;
    if (type == 0) {
        Quat e = euler_to_quat(pose.euler.rx, pose.euler.ry, pose.euler.rz);
        q = BaseOrt{e.w, e.x, e.y, e.z};
    }
    // The layout of every pose frame: position x, y, z, then the quaternion with w first. The
    // interpolator is given f1 and f2 in this order.
    const float v[7] = {pose.pos.x, pose.pos.y, pose.pos.z, q.w, q.x, q.y, q.z};
    std::memcpy(f.joint_target, v, sizeof(v));
    follow_flag = follow;
    queue_sample(f);
    return 0;
}

// Brings three input forms to the same seven-value pose: type 0 is position with Euler angles (6
// values), type 1 position with quaternion (7, w first), type 2 joint angles (dof to 10 values). A
// wrong size or type returns -1 and queues nothing.
int qvPassthrough::update_force_pos(int frame, std::vector<float> pose, bool follow, int type,
                                    std::array<uint8_t, 6> mode, std::array<float, 6> desired,
                                    std::array<float, 6> limit)
{
    passthrough_type = Trans_Force_Pose_Quat_Mode;
    follow_flag = follow;
    float v[7] = {};
    if (type == 0 || type == 1) {
        size_t need = type == 0 ? 6 : 7;
        if (pose.size() != need) {
            QV_LOG(ELOG_LVL_ERROR, "pose size is error %d", (int)pose.size());
            return -1;
        }
        v[0] = pose[0];
        v[1] = pose[1];
        v[2] = pose[2];
        if (type == 0) {
            Quat q = euler_to_quat(pose[3], pose[4], pose[5]);
            v[3] = q.w;
            v[4] = q.x;
            v[5] = q.y;
            v[6] = q.z;
        } else {
            for (int i = 3; i < 7; i++)
                v[i] = pose[i];
        }
    } else if (type == 2) {
        if (pose.size() < QvBaseData::dof) {
            QV_LOG(ELOG_LVL_ERROR, "pose size is not equal to dof %d", (int)pose.size());
            return -1;
        }
        if (pose.size() > 10) {
            QV_LOG(ELOG_LVL_ERROR, "pose size is error %d", (int)pose.size());
            return -1;
        }
        float joints[10] = {};
        for (size_t i = 0; i < pose.size(); i++)
            joints[i] = pose[i];
        // Goes into the algorithm library, so the caller must hold its lock.
        Pose p = invoke_forward_kinematics(joints);
        const float pv[7] = {p.position.x,   p.position.y,   p.position.z,  p.quaternion.w,
                             p.quaternion.x, p.quaternion.y, p.quaternion.z};
        std::memcpy(v, pv, sizeof(v));
    } else {
        QV_LOG(ELOG_LVL_ERROR, "pose type is error %d", type);
        return -1;
    }
    // The force settings are not queued with the pose: the latest ones apply at once, also to
    // poses that were buffered earlier.
    force_cfg.frame = (uint8_t)frame;
    for (int i = 0; i < 6; i++) {
        force_cfg.axis_force_control_mode[i] = mode[i];
        force_cfg.axis_desired_force[i] = desired[i];
        force_cfg.axis_limit_vel[i] = limit[i];
    }
    Trans_Frame f = {};
    std::memcpy(f.joint_target, v, sizeof(v));
    queue_sample(f);
    return 0;
}

int qvPassthrough::funcWait()
{
    // Counts calls, not samples: arriving samples do not reset it, so the buffer has to fill
    // before the count passes 200 or the stream is stopped.
    timer++;
    if (timer > 200) {
        QV_LOG(ELOG_LVL_INFO, "passthrough timeout");
        funcSetCurrenStatus(STOP);
    }
    return 0;
}

// Null when no extra axis is configured or its id is above 9; startConfig then leaves the axis
// limits alone.
JointInfo* qvPassthrough::extra_axis()
{
    const CustomArmInfo& c = QvBaseData::custom_arm_info;
    if (c.mode == CUSTOM_EXPAND_MODE_LIFT && c.lift_id < 10)
        return &QvBaseData::fdcan2_info[c.lift_id];
    if (c.mode == CUSTOM_EXPAND_MODE_JOINT && c.expand_id <= 9)
        return &QvBaseData::fdcan2_info[c.expand_id];
    return nullptr;
}

// Prepares the set-points and the interpolator for the kind of stream that arrived, then enters
// LOOP. Returns 1 without setting configured_ when the kind is unknown or a pose stream lacks its
// first two points.
int qvPassthrough::startConfig()
{
    std::memset(filteredData, 0, sizeof(filteredData));
    timer = 0;
    invoke_libalgo_set_control_loop_period(0.001f);
    int dof = qv_dof10();
    // Starts from the measured angles, so the first step and its speed are taken from where the
    // arm stands and not from an older command.
    for (int i = 0; i < dof; i++)
        QvBaseData::joints_cmd[i] = QvBaseData::joints_current[i];
    bool extra = _joint_size > dof;
    if (extra) {
        JointInfo* axis = extra_axis();
        if (axis != nullptr) {
            // Entry dof, right after the arm's joints, holds the extra axis; joint_tick computes
            // its speed from this start value.
            QvBaseData::joints_cmd[dof] = axis->pos;
            funcConfigExpandMaxLimit(axis->pos_max);
            funcConfigExpandMinLimit(axis->pos_min);
            funcConfigExpandMaxSpeed(axis->software_speed_max);
            funcConfigExpandMaxACC(axis->software_acc_max);
            QV_LOG(ELOG_LVL_INFO,
                   "config expand info->software_pos_max %f info->software_pos_min %f "
                   "info->software_speed_max %f info->software_acc_max %f",
                   axis->pos_max, axis->pos_min, axis->software_speed_max, axis->software_acc_max);
        }
    }
    Refilter_clear();
    if (passthrough_type == Trans_Joint_Mode) {
        libalgo_set_system_all_dof(8);
        QV_LOG(ELOG_LVL_INFO, "_joint_size %d", (int)_joint_size);
        invoke_initialize_Interpolation_Joint(QvBaseData::joints_cmd);
        if (extra)
            QvBaseData::qvOtg.set_status(OTG_PASSTHROUGH);
        QvBaseData::arm_status = E_Move_Through_Joint;
    } else if (is_pose_kind(passthrough_type)) {
        Trans_Frame a = {};
        Trans_Frame b = {};
        // Interpolation needs a segment with both ends, so two points are taken before anything
        // else is set up.
        if (get_point(a) != 0 || get_point(b) != 0)
            return 1;
        libalgo_set_system_all_dof(QvBaseData::dof);
        invoke_initialize_Interpolation_Cartesian(QvBaseData::joints_cmd);
        std::memcpy(f1.joint_target, a.joint_target, 7 * sizeof(float));
        std::memcpy(f2.joint_target, b.joint_target, 7 * sizeof(float));
        QvBaseData::arm_status = is_force_kind(passthrough_type) ? E_Move_Through_Force_Pose
                                                                  : E_Move_Through_Pose;
    } else {
        return 1;
    }
    alog_flag = 0;
    // The segment time starts as the mean arrival period in seconds; pose_tick then adjusts it to
    // the fill of the queue.
    f1.time_interval = f2.time_interval = _cycles = trans_cycle_sum;
    // From here on funcLoop and funcContinue step the stream instead of sending it back to WAIT.
    configured_ = true;
    QV_LOG(ELOG_LVL_INFO, "passthrough Config ok");
    funcSetCurrenStatus(LOOP);
    return 0;
}

int qvPassthrough::funcLoop()
{
    // A continue that arrives before the stream was set up waits again for
    // the samples instead of stepping an interpolator that never started.
    if (!configured_) {
        funcSetCurrenStatus(WAIT);
        return 0;
    }
    if (passthrough_type == Trans_Joint_Mode)
        return joint_tick();
    if (is_pose_kind(passthrough_type))
        return pose_tick();
    return 1;
}

int qvPassthrough::funcContinue()
{
    funcSetCurrenStatus(configured_ ? LOOP : WAIT);
    return 0;
}

// To be called once per control period until it returns 1. The log line and the release of qvOtg
// happen on the first call only, guarded by stopping_.
int qvPassthrough::funcStop()
{
    if (!stopping_) {
        QV_LOG(ELOG_LVL_INFO, "stop passthrough");
        if (_joint_size > QvBaseData::dof)
            QvBaseData::qvOtg.set_status(OTG_IDLE);
        stopping_ = true;
    }
    // Never commanded: nothing moves that would need braking.
    if (!commanded_)
        return 1;
    // Brakes from the stream's last speed rather than freezing the set-point.
    return motion_quick_stop_step(speed_, QvBaseData::joints_cmd, 1);
}

// Uses up at most one sample per call. With an empty queue nothing is sent, so the last set-point
// stands, and the stream stops once more than 100 calls in a row find no sample.
int qvPassthrough::joint_tick()
{
    timer++;
    if (get_point_size() == 0) {
        if (timer > 100) {
            QV_LOG(ELOG_LVL_INFO, "passthrough timeout");
            funcSetCurrenStatus(STOP);
        }
        return 0;
    }
    uint8_t cycle = servo_cycle_of(trans_cycle_sum);
    Trans_Frame f = {};
    get_point(f);
    int dof = qv_dof10();
    // Reset before the step check, so a refused sample still counts as a sign that the stream is
    // alive.
    timer = 0;
    // A step that the joint's speed limit cannot cover within the stream
    // period is not commanded: the joints hold. Some slack for the jitter of
    // the arrival times.
    for (int i = 0; i < dof; i++) {
        double step = std::fabs((double)f.joint_target[i] - QvBaseData::joints_cmd[i]);
        // Half as much again as the joint can cover, plus a thousandth of a degree for rounding.
        // At 180 deg/s and a 10 ms cycle that is 1.8 * 1.5 + 0.001 = 2.701 degrees.
        double allowed = joint_speed_limit(i) * (cycle / 1000.0) * 1.5 + 1e-3;
        if (step > allowed) {
            if (jump_.first())
                QV_LOG(ELOG_LVL_ERROR,
                       "stream sample refused: joint %d steps %f degrees, its speed allows %f in %d ms", i + 1,
                       step, allowed, (int)cycle);
            // Leaves before any joint is written, so the sample is dropped as a whole. The next
            // one is again compared with the last set-point that was sent.
            return 0;
        }
    }
    jump_.clear();
    JointPosServoCmd cmd = {};
    cmd.mode = ENUM_POS_SERVO_MODE;
    for (int i = 0; i < dof; i++) {
        cmd.id[i] = 1;
        cmd.pos[i] = f.joint_target[i];
        float v = 0;
        if (follow_flag)
            v = (float)(((double)f.joint_target[i] - QvBaseData::joints_cmd[i]) / (cycle / 1000.0));
        cmd.speed_feed_forward[i] = v;
        QvBaseData::joints_cmd_speed[i] = v;
        // Kept even without follow, when the feed-forward is 0, because funcStop needs the real
        // speed. A step of 0.5 degrees in a 10 ms cycle is 50 deg/s.
        speed_[i] = (float)(((double)f.joint_target[i] - QvBaseData::joints_cmd[i]) / (cycle / 1000.0));
        // Must come after the speeds, which are differences from the previous set-point.
        QvBaseData::joints_cmd[i] = f.joint_target[i];
    }
    commanded_ = true;
    cmd.servo_cycle = cycle;
    cmd.speed_feed_forward_flag = follow_flag ? 1 : 0;
    QvBaseData::queue_joint_cmd.enqueue(cmd);
    if (cycle != g_temp_sero_cycle) {
        QV_LOG(ELOG_LVL_INFO, "temp_sero_cycle %d sero_cycle %d trans_cycle_sum %f",
               g_temp_sero_cycle, (int)cycle, trans_cycle_sum);
        g_temp_sero_cycle = cycle;
    }
    // update_joint admits at most ten values, so dof is at most 9 here and still a valid index
    // into the frame.
    if (_joint_size > dof) {
        float v = f.joint_target[dof];
        const CustomArmInfo& c = QvBaseData::custom_arm_info;
        // The lift is given a position only; the expansion joint can also take a cycle and a
        // speed.
        if (c.mode == CUSTOM_EXPAND_MODE_LIFT && c.lift_id < 10) {
            funcGeneralJointPos(ARM_DEVICE2, c.lift_id, v);
        } else if (c.mode == CUSTOM_EXPAND_MODE_JOINT && c.expand_id <= 9) {
            if (follow_flag) {
                // The second-bus frame counts its cycle in control periods of 1 ms.
                float period = trans_cycle_sum > 0 ? trans_cycle_sum : cycle / 1000.0f;
                funcRadioFdcan2JointPos(c.expand_id, v, cycle, 1,
                                        (v - QvBaseData::joints_cmd[dof]) / period);
            } else {
                funcRadioFdcan2JointPos(c.expand_id, v, 1, 0, 0);
            }
        }
        // Written last, since the speed sent above needs the previous position of the axis.
        QvBaseData::joints_cmd[dof] = v;
    }
    return 0;
}

// One control period of a pose stream: interpolates between f1 and f2, applies force control if
// wanted, solves for joints and sends them. The state the interpolator returns selects the flag
// for its next call and decides when the next queued point is taken.
int qvPassthrough::pose_tick()
{
    // Keeps a segment at 2 ms or longer, also when the measured mean is still zero.
    if (_cycles < 0.002f)
        _cycles = 0.002f;
    trajectory_interpolation =
        invoke_Interpolation_Cartesian(alog_flag, _cycles, _cycles, f1.joint_target, f2.joint_target);
    Pose pose_cmd = trajectory_interpolation.pose_cmd;
    // Without an enabled force sensor a force stream runs as a plain pose stream.
    if (QvBaseData::canfd_force_enable == 1 && is_force_kind(passthrough_type))
        pose_cmd = invoke_force_position_hybrid_control(
            QvBaseData::joints_current, (COORDINATE_SYSTERM_MODE)force_cfg.frame,
            force_cfg.axis_force_control_mode, force_cfg.axis_desired_force,
            force_cfg.axis_limit_vel, pose_cmd);
    int dof = qv_dof10();
    float out[10] = {};
    // Solved from the last commanded joints, not the measured ones, so following error does not
    // feed back into the set-points.
    int ik = invoke_inverse_kinematics_with_judgment_overspeed(QvBaseData::joints_cmd, &pose_cmd,
                                                              out, 2);
    // The adapter has reported the failure; the arm holds where it was sent.
    // So it does for a pose whose joints would leave their limits.
    if (ik == 0 && !joint_targets_within(out)) {
        if (refused_.first())
            joint_targets_ok(out, "stream pose");
        // Turns a limit violation into the same hold as a failed solution.
        ik = -1;
    } else if (ik == 0) {
        refused_.clear();
    }
    // out becomes the last set-point, so the command sent below repeats the position with zero
    // speed.
    if (ik != 0)
        std::memcpy(out, QvBaseData::joints_cmd, sizeof(out));
    float p = invoke_libalgo_get_control_loop_period();
    JointPosServoCmd cmd = {};
    cmd.mode = ENUM_POS_SERVO_MODE;
    bool fast = false;
    for (int i = 0; i < dof; i++) {
        cmd.id[i] = 1;
        cmd.pos[i] = out[i];
        // Divided by the control period, not the stream period, because this path sends a
        // set-point every period: 0.05 degrees in 0.001 s is 50 deg/s.
        float v = ik != 0 ? 0.0f : (out[i] - QvBaseData::joints_cmd[i]) / p;
        // Stored before the replacement below, so the quick stop starts from the speed of the
        // commanded positions.
        speed_[i] = v;
        if (std::fabs(v) > joint_speed_limit(i)) {
            if (over_speed_.first())
                QV_LOG(ELOG_LVL_INFO, "over max speed %d %f mac speed %f crcle %f", i, v,
                       QvBaseData::joints_cmd_speed[i], _cycles);
            // Only the feed-forward falls back to the previous value; the position is sent as
            // solved.
            v = QvBaseData::joints_cmd_speed[i];
            fast = true;
        }
        QvBaseData::joints_cmd[i] = out[i];
        QvBaseData::joints_cmd_speed[i] = follow_flag ? v : 0;
        cmd.speed_feed_forward[i] = follow_flag ? v : 0;
    }
    // Cleared only when no joint was too fast, so one stretch of excess speed logs one line even
    // if the joint concerned changes.
    if (!fast)
        over_speed_.clear();
    commanded_ = true;
    cmd.servo_cycle = 1;
    cmd.speed_feed_forward_flag = follow_flag ? 1 : 0;
    QvBaseData::queue_joint_cmd.enqueue(cmd);

    int state = trajectory_interpolation.interpolation_state_flag;
    switch (state) {
    case INTERPOLATION_FINISH:
        QV_LOG(ELOG_LVL_INFO, "interpolation finish");
        // The end of the path goes through STOP like any other end, so funcStop handles the
        // remaining speed.
        funcSetCurrenStatus(STOP);
        return 0;
    case INTERPOLATION_GET_NEW_POINT: {
        re_count = 0;
        size_t n = get_point_size();
        // Steers the queue towards 15 to 25 points: a short queue lengthens the segments so that
        // it drains more slowly, a long one shortens them. With a mean of 0.010 s, coe at 0 and 10
        // points waiting, coe becomes 0.001 and the segment 0.001 + 0.010 - 0.0005 = 0.0105 s.
        if (n <= 14 && coe < 0.003f)
            coe = (float)(coe + 0.001);
        else if (n > 25 && coe > -0.003f)
            coe = (float)(coe - 0.001);
        _cycles = (float)(coe + trans_cycle_sum - 0.0005);
        if (_cycles < 0.002f)
            _cycles = 0.002f;
        // n was read before a point is taken, so zero means f2 has no successor; the flag tells
        // the interpolator to end there.
        if (n == 0) {
            QV_LOG(ELOG_LVL_INFO, "get last point");
            alog_flag = INTERPOLATION_LAST_POINT;
        } else {
            alog_flag = INTERPOLATION_GET_NEW_POINT;
            // The target just reached becomes the start of the next segment, which keeps the path
            // continuous; this has to happen before f2 is overwritten.
            f1 = f2;
            Trans_Frame next = {};
            get_point(next);
            std::memcpy(f2.joint_target, next.joint_target, sizeof(f2.joint_target));
        }
        return 0;
    }
    case INTERPOLATION_CONTINUE:
    case INTERPOLATION_LAST_POINT:
    case INTERPOLATION_LIMIT_LAST_POINT:
        // The state is handed back unchanged as the flag of the next call, while f1 and f2 stay as
        // they are.
        alog_flag = (uint8_t)state;
        return 0;
    default:
        return 0;
    }
}
