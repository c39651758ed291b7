/*
 * Jogs a single joint, or the tool along or about one axis, by asking the motion library for the
 * next small step in each control period. A start method stores the request and sets CONFIG;
 * startConfig then seeds the library from the measured joints and sets LOOP, after which funcLoop
 * calls funcOperate. Each step is checked against the joint limits before it is queued. A refused
 * step turns the jog into a quick stop that cannot be resumed.
 */
#include "qv_teach.h"

#include "qvBase.h"
#include "qv_algorithm.h"
#include "qv_log.h"
#include "qv_motion_interlock.h"

qvMotionTeach::~qvMotionTeach() { QvBaseData::arm_status = E_ARM_IDLE; }

int qvMotionTeach::startJointTeach(int joint_id, bool d, float s)
{
    if (joint_id < 1 || joint_id > QvBaseData::dof || joint_id > 10) {
        QV_LOG(ELOG_LVL_ERROR, "startJointTeach joint_id is error %d", joint_id);
        return -1;
    }
    mdoe = TeachJoint;
    // Joint ids count from 1 and pos from 0: joint 3 is stored as 2, and the log in funcOperate
    // adds the 1 back.
    pos = (uint8_t)(joint_id - 1);
    dir = d;
    speed = s;
    funcSetCurrenStatus(CONFIG);
    // These limits are read only for the log; the loop below stops at 8 entries to stay inside the
    // arrays.
    float vel[8] = {};
    float acc[8] = {};
    invoke_libalgo_get_joint_vel_maxlim(vel);
    invoke_libalgo_get_joint_acc_maxlim(acc);
    for (int j = 0; j < QvBaseData::dof && j < 8; j++) {
        QV_LOG(ELOG_LVL_INFO, "joint[%d] velmax config: %f", j, vel[j]);
        QV_LOG(ELOG_LVL_INFO, "joint[%d] accmax config: %f", j, acc[j]);
    }
    return 0;
}

int qvMotionTeach::startCartesian(TeachMode m, int axis, bool d, float s, int coord)
{
    mdoe = m;
    coord_type = coord;
    rotation_axis_signal[0] = rotation_axis_signal[1] = rotation_axis_signal[2] = 0;
    if (axis < 0 || axis > 2)
        return -1;
    // The signals were cleared above, so one axis is active at a time: axis 2 with d false gives
    // 0, 0, -1.
    rotation_axis_signal[axis] = d ? 1 : -1;
    dir = d;
    speed = s;
    funcSetCurrenStatus(CONFIG);
    return 0;
}

int qvMotionTeach::startPosTeach(int axis, bool d, float s, int coord)
{
    return startCartesian(TeachPose, axis, d, s, coord);
}

int qvMotionTeach::startOrtTeach(int axis, bool d, float s, int coord)
{
    return startCartesian(TeachOrt, axis, d, s, coord);
}

int qvMotionTeach::startConfig()
{
    invoke_libalgo_set_control_loop_period(0.001f);
    QV_LOG(ELOG_LVL_INFO, "qvMotionTeach::startConfig this->mdoe is %d this->speed %f this->pos %d",
           (int)mdoe, speed, (int)pos);
    // The jog starts from the measured positions, so its first step continues from where the arm
    // stands. In the Cartesian modes the start pose is computed from the same values.
    for (int j = 0; j < QvBaseData::dof && j < 10; j++)
        joints_cmd[j] = QvBaseData::joint_info[j].pos;
    if (mdoe == TeachJoint) {
        invoke_singnal_joint_init(joints_cmd[pos], speed);
    } else if (mdoe == TeachPose) {
        Pose p = invoke_forward_kinematics(joints_cmd);
        QV_LOG(ELOG_LVL_INFO, "TeachPose joints_cmd %f %f %f %f %f %f %f", joints_cmd[0],
               joints_cmd[1], joints_cmd[2], joints_cmd[3], joints_cmd[4], joints_cmd[5],
               joints_cmd[6]);
        invoke_position_init(p, speed);
    } else if (mdoe == TeachOrt) {
        invoke_attitude_init(invoke_forward_kinematics(joints_cmd), speed);
    }
    QV_LOG(ELOG_LVL_INFO, "jump loop");
    funcSetCurrenStatus(LOOP);
    return 0;
}

// Two conditions must hold: the target lies within the limits, and the joints can still stop
// within them from that target at speed v. A target inside the limits is therefore refused when it
// is approached too fast.
bool qvMotionTeach::may_go_on(const float* q, const float* v)
{
    if (joint_targets_within(q) && joint_can_stop_within(q, v))
        return true;
    joint_targets_ok(q, "jog");
    QV_LOG(ELOG_LVL_ERROR, "jog stops before the joint limits");
    return false;
}

// The first braking step is taken in the same call, so the refused period still brakes the arm.
// The flag stays set, and later calls of funcOperate go straight to braking whatever state they
// are given.
int qvMotionTeach::fail()
{
    failing_ = true;
    return motion_quick_stop_step(joints_speed, joints_cmd, 1) == 1 ? 1 : 0;
}

int qvMotionTeach::funcLoop()
{
    QvBaseData::arm_status = E_ARM_TEACH;
    return funcOperate(TEACH_CONTINUE);
}

// Returns 0 while the jog or its braking goes on and 1 when it has ended. joints_cmd and
// joints_speed change only after a step has passed its checks, so a refusal brakes from the last
// accepted command.
int qvMotionTeach::funcOperate(TEACH_STATE state)
{
    // A jog that failed brakes from its last command and then ends.
    if (failing_)
        return motion_quick_stop_step(joints_speed, joints_cmd, 1) == 1 ? 1 : 0;
    JointPosServoCmd cmd = {};
    cmd.mode = ENUM_POS_SERVO_MODE;
    if (mdoe == TeachJoint) {
        float v = 0;
        float angle = 0;
        int finished = invoke_singnal_joint_working(pos, dir ? POSITIVE : NEGATIVE, state, &v, &angle);
        if (finished) {
            QV_LOG(ELOG_LVL_INFO, "invoke_singnal_joint_working ok  %d", finished);
            return 1;
        }
        // Only the jogged joint moves: the others' positions do not stop it.
        if (!joint_may_head(pos, angle, v)) {
            QV_LOG(ELOG_LVL_ERROR, "jog stops before the limit of joint %d at %f", pos + 1, angle);
            return fail();
        }
        // The entries of the other joints stay zero from the initialisation of cmd.
        cmd.id[pos] = 1;
        cmd.pos[pos] = angle;
        cmd.speed_feed_forward[pos] = v;
        joints_cmd[pos] = angle;
        joints_speed[pos] = v;
    } else if (mdoe == TeachPose || mdoe == TeachOrt) {
        float v = 0;
        Pose target = {};
        int finished;
        if (mdoe == TeachPose) {
            finished = invoke_teach_position((COORDINATE_SYSTERM_MODE)coord_type, joints_cmd,
                                             rotation_axis_signal, state, &v, &target);
            if (finished)
                QV_LOG(ELOG_LVL_INFO, "invoke_teach_position ok  %d", finished);
        } else {
            finished = invoke_teach_attitude((COORDINATE_SYSTERM_MODE)coord_type,
                                             rotation_axis_signal, state, &v, &target);
            if (finished)
                QV_LOG(ELOG_LVL_INFO, "invoke_teach_attitude ok  %d", finished);
        }
        if (finished)
            return 1;
        float q[10] = {};
        // The solution is judged against the last commanded joints, not the measured ones. Any
        // result other than 0 ends the jog, including codes that have no log line.
        int res = invoke_inverse_kinematics_with_judgment_overspeed(joints_cmd, &target, q, 1);
        if (res != 0) {
            if (res == -1)
                QV_LOG(ELOG_LVL_ERROR, "inverse error res is %d", res);
            else if (res == -2)
                QV_LOG(ELOG_LVL_ERROR, "over limit res is %d", res);
            else if (res == -3)
                QV_LOG(ELOG_LVL_ERROR, "over speed res is %d", res);
            return fail();
        }
        // The speed is the step divided by the period: 0.02 degrees in 0.001 s gives 20 degrees
        // per second. It serves both the stopping check and the feed-forward.
        float T = invoke_libalgo_get_control_loop_period();
        float speeds[10] = {};
        for (int j = 0; j < QvBaseData::dof && j < 10; j++)
            speeds[j] = (q[j] - joints_cmd[j]) / T;
        // A Cartesian step can move all joints at once, so each is checked here, unlike in the
        // single-joint jog.
        if (!may_go_on(q, speeds))
            return fail();
        for (int j = 0; j < QvBaseData::dof && j < 10; j++) {
            cmd.id[j] = 1;
            cmd.pos[j] = q[j];
            cmd.speed_feed_forward[j] = speeds[j];
            joints_cmd[j] = q[j];
            joints_speed[j] = speeds[j];
        }
    } else {
        // Without a teach mode the jog ends at once and queues no command.
        return 1;
    }
    cmd.servo_cycle = 1;
    cmd.speed_feed_forward_flag = 1;
    // The next mode continues from what the jog commanded last.
    for (int j = 0; j < QvBaseData::dof && j < 10; j++)
        QvBaseData::joints_cmd[j] = joints_cmd[j];
    QvBaseData::queue_joint_cmd.enqueue(cmd);
    return 0;
}
