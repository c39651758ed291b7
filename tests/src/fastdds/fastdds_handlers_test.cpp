// The command callbacks called directly, as a receive thread calls them, with
// no motion thread stepping the modes: what each leaves in the state machine,
// the shared state and the bus queues.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "fastdds_test_util.h"
#include "qv_fastdds.h"
#include "qv_fdcan_data.h"
#include "qv_passthrough.h"
#include "qv_teach.h"
#include "qv_trajectory_planning.h"

namespace {

using ftest::LogWatch;
using ftest::mode_number;
using ftest::mode_status;

// Joints other than the first stay at zero. With connect 0 the move is planned at once, with 1 it
// is collected until a later move or a start command.
MoveConfig::MoveJData movej(int id, float v, int connect, float j0 = 10)
{
    MoveConfig::MoveJData m{};
    m.m_source_id = 5;
    m.m_id = id;
    m.m_joint[0] = j0;
    m.m_v = v;
    m.m_r = 0;
    m.m_trajectory_connect = connect;
    return m;
}

// The position number goes into both m_pos and m_euler, so one helper serves joint, position and
// orientation jogs whichever field the type reads.
MoveConfig::TeachNormalData jog(int type, int joint, int pos, int direction = 1)
{
    MoveConfig::TeachNormalData t{};
    t.m_type = type;
    t.m_joint = joint;
    t.m_pos = pos;
    t.m_euler = pos;
    t.m_direction = direction;
    t.m_speed = 20;
    t.m_coord_type = 0;
    return t;
}

void command(MoveConfig::move_ctl_data c)
{
    MoveConfig::ConfigData d{};
    d.m_command = c;
    func_move_config(d);
}

class MotionHandlers : public ::testing::Test {
protected:
    void SetUp() override { ftest::reset_state(); }
    // Only the modes are cleared here; the full reset comes before the next test of the fixture.
    void TearDown() override { ftest::clear_modes(); }
};

TEST_F(MotionHandlers, JointMoveStartsOrCollectsAPlannedMotion)
{
    func_moveJ(movej(1, 0.5f, 0));
    EXPECT_EQ(mode_number(), WORK_MODE_TRAJECTORY);
    EXPECT_EQ(mode_status(), CONFIG);
    ftest::clear_modes();

    // Three connected moves pile up in one waiting motion, so the status stays WAIT and the queue
    // grows to three.
    for (int i = 0; i < 3; i++)
        func_moveJ(movej(i, 0.5f, 1, 10.0f * (i + 1)));
    EXPECT_EQ(mode_status(), WAIT);
    auto* plan = static_cast<qvMotionTrajectoryPlanning*>(QvBaseData::qvMotionHandle.getCurrentClass());
    EXPECT_EQ(plan->point_queue.size(), 3u);
    // A start with 0 leaves the motion waiting; only the 1 below releases it to CONFIG.
    func_moveStart({0});
    EXPECT_EQ(mode_status(), WAIT);
    func_moveStart({1});
    EXPECT_EQ(mode_status(), CONFIG);
    // one more move goes back to collecting, then to planning
    func_moveJ(movej(9, 0.5f, 0, 50));
    // The unconnected move joined the same plan object, three points plus one, instead of starting
    // a new motion.
    EXPECT_EQ(plan->point_queue.size(), 4u);
    EXPECT_EQ(mode_status(), CONFIG);
}

TEST_F(MotionHandlers, BadRatiosAreRefusedWithAFailedReach)
{
    // NaN compares false with everything, so a check written as v <= 0 alone would let it through;
    // infinity needs an upper bound or a finiteness test.
    const float bad[] = {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (float v : bad) {
        // Cleared for each value, so the single report checked below belongs to this move.
        qv_pub_calls_clear();
        func_moveJ(movej(3, v, 0));
        EXPECT_EQ(mode_number(), 0) << v;
        PubCalls c = qv_pub_calls();
        ASSERT_EQ(c.move_reach.size(), 1u) << v;
        EXPECT_EQ(c.move_reach[0].connect, 0xFF000001u);
        // The report carries the ids of the refused move, 5 and 3, by which the sender can tell
        // which command failed.
        EXPECT_EQ(c.move_reach[0].source_id, 5u);
        EXPECT_EQ(c.move_reach[0].move_id, 3u);
    }
    // a bad move next to a collecting motion leaves it as it was
    func_moveJ(movej(1, 0.5f, 1));
    MoveConfig::MoveJData nan_blend = movej(2, 0.5f, 0);
    // The speed ratio is valid here and only the blend is not. Had the move been accepted, its
    // connect value 0 would have taken the motion from WAIT to CONFIG.
    nan_blend.m_r = std::numeric_limits<float>::quiet_NaN();
    func_moveJ(nan_blend);
    EXPECT_EQ(mode_status(), WAIT);
}

TEST_F(MotionHandlers, UnreachablePoseMoveIsRefusedWithAFailedReach)
{
    MoveConfig::MoveLData far{};
    far.m_source_id = 5;
    far.m_id = 8;
    // The ratio below is valid, so the refusal comes from the missing joint solution.
    far.m_pose_info.m_x = 5.0f; // 5 m out: no joint solution
    far.m_v = 0.5f;
    func_moveJ_P(far);
    EXPECT_EQ(mode_number(), 0);
    PubCalls c = qv_pub_calls();
    ASSERT_EQ(c.move_reach.size(), 1u);
    EXPECT_EQ(c.move_reach[0].connect, 0xFF000001u);
    EXPECT_EQ(c.move_reach[0].move_id, 8u);

    // next to a collecting motion: refused, the motion keeps its points
    func_moveJ(movej(1, 0.5f, 1));
    func_moveJ_P(far);
    EXPECT_EQ(mode_status(), WAIT);
    auto* plan = static_cast<qvMotionTrajectoryPlanning*>(QvBaseData::qvMotionHandle.getCurrentClass());
    // Only the first, valid move is left in the queue; the refused pose was not added.
    EXPECT_EQ(plan->point_queue.size(), 1u);
}

TEST_F(MotionHandlers, PlannedMovesWhileAnotherKindRunsAreRefusedWithAFailedReach)
{
    // The running jog occupies the state machine, and its mode number is the 1 in the expected log
    // line.
    func_move_teach_normal(jog(1, 2, 0));
    ASSERT_EQ(mode_number(), WORK_MODE_TEACH);
    LogWatch log;
    MoveConfig::MoveLData l{};
    l.m_v = 0.5f;
    func_moveL(l);
    func_moveJ_P(l);
    func_moveS(l);
    MoveConfig::MoveCData c{};
    c.m_v = 0.5f;
    func_moveC(c);
    func_moveJ(movej(1, 0.5f, 0));
    EXPECT_EQ(log.count("funCurrentMode is error 1"), 5);
    EXPECT_EQ(mode_number(), WORK_MODE_TEACH);
    // One failed report for each of the five refused moves, and the jog carries on.
    ASSERT_EQ(qv_pub_calls().move_reach.size(), 5u);
    for (const MoveInfo& m : qv_pub_calls().move_reach)
        EXPECT_EQ(m.connect, MOVE_REACH_FAILED);
}

// Every command that would move the arm is refused while the controller or
// the arm is not ready: moves and steps with a failed report, jogs and
// streams with the log line alone; nothing is kept to run later.
TEST_F(MotionHandlers, ArmNotReadyRefusesEveryMotionCommand)
{
    // Each case pairs the reason expected in the log with the one change that makes a ready arm
    // unready.
    struct Case {
        const char* reason;
        std::function<void()> spoil;
    };
    // Joint index 2 is reported as joint 3, since the log counts from one. The last two cases
    // share a reason: a cleared online flag and the frame-lost error both count as offline.
    const Case cases[] = {
        {"the controller is not in MOTION", [] { QvBaseData::work_mode = CTRL_MODE_WAIT_CFG; }},
        {"the arm power is off", [] { QvBaseData::arm_config.robot_power = 0; }},
        {"joint 3 is disabled", [] { QvBaseData::joint_info[2].en_flag = 0; }},
        {"joint 3 is in error 0x8", [] { QvBaseData::joint_info[2].err_flag = 8; }},
        {"joint 3 is offline", [] { QvBaseData::joint_info[2].online = false; }},
        {"joint 3 is offline", [] { QvBaseData::joint_info[2].err_flag = JOINT_ERR_FRAME_LOST; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // The reset undoes the previous case and drops its recorded reports, so each reason is
        // tested alone and the counts below start from zero.
        ftest::reset_state();
        c.spoil();
        LogWatch log;
        func_moveJ(movej(1, 0.5f, 0));
        MoveConfig::TeachStepData step{};
        step.m_type = 1;
        step.m_joint = 1;
        step.m_step = 5;
        step.m_speed = 0.2f;
        func_move_teach_step(step);
        func_move_teach_normal(jog(1, 2, 0));
        MoveConfig::MoveCanfdData stream{};
        func_move_canfd_sub(stream);
        EXPECT_EQ(mode_number(), 0);
        // All four commands log the reason, but only the joint move and the step publish a failed
        // reach, hence four lines and two reports.
        EXPECT_EQ(log.count(std::string("refused: ") + c.reason), 4);
        ASSERT_EQ(qv_pub_calls().move_reach.size(), 2u);
        for (const MoveInfo& m : qv_pub_calls().move_reach)
            EXPECT_EQ(m.connect, MOVE_REACH_FAILED);
    }
    // A non-finite target is refused the same way.
    ftest::reset_state();
    LogWatch log;
    func_moveJ(movej(1, 0.5f, 0, std::numeric_limits<float>::quiet_NaN()));
    MoveConfig::MoveCData arc{};
    arc.m_v = 0.5f;
    // m_Rz is the last of the six pose values, which is why the log names value 6. The ratio is
    // valid, so only the target can cause the refusal.
    arc.m_pose_to.m_Rz = std::numeric_limits<float>::infinity();
    func_moveC(arc);
    EXPECT_EQ(mode_number(), 0);
    EXPECT_EQ(log.count("movej joint refused: value 1 is nan"), 1);
    EXPECT_EQ(log.count("movec pose refused: value 6 is inf"), 1);
    EXPECT_EQ(qv_pub_calls().move_reach.size(), 2u);
}

TEST_F(MotionHandlers, JogAndStepValidation)
{
    // Holds a jog and the mode number expected after it, where 0 means that it was refused.
    struct Case {
        MoveConfig::TeachNormalData t;
        int mode;
    };
    // Joint jogs take joints 1 to 6, so 0 and 7 are refused and 6 is accepted. Types 2 and 3
    // ignore the joint and look at the position number, where 3 and -1 are refused. Type 4 is
    // unknown.
    const Case cases[] = {
        {jog(4, 1, 0), 0}, {jog(1, 0, 0), 0}, {jog(1, 7, 0), 0}, {jog(2, 0, 3), 0},
        {jog(3, 0, -1), 0}, {jog(1, 6, 0), WORK_MODE_TEACH}, {jog(2, 0, 2), WORK_MODE_TEACH},
        {jog(3, 0, 1), WORK_MODE_TEACH},
    };
    for (const Case& c : cases) {
        // An accepted jog would otherwise still be running and block the next case.
        ftest::clear_modes();
        func_move_teach_normal(c.t);
        EXPECT_EQ(mode_number(), c.mode) << c.t.m_type << " " << c.t.m_joint << " " << c.t.m_pos;
    }
    ftest::clear_modes();
    func_move_teach_normal(jog(1, 2, 0, 2)); // direction 2 is negative
    auto* teach = static_cast<qvMotionTeach*>(QvBaseData::qvMotionHandle.getCurrentClass());
    ASSERT_NE(teach, nullptr);
    // dir is a flag, true for the positive direction, so the 2 in the message becomes false.
    EXPECT_FALSE(teach->dir);
    EXPECT_EQ(mode_status(), CONFIG);

    ftest::clear_modes();
    MoveConfig::TeachStepData s{};
    s.m_type = 1;
    s.m_speed = 0.2f;
    s.m_step = 5;
    // The same bounds as for joint jogs: 0 and 7 lie just outside the six joints.
    for (int joint : {0, 7}) {
        s.m_joint = joint;
        func_move_teach_step(s);
        EXPECT_EQ(mode_number(), 0) << joint;
    }
    // A position step with number 3 is refused like the position jog with the same number above.
    s.m_type = 2;
    s.m_pos = 3;
    func_move_teach_step(s);
    EXPECT_EQ(mode_number(), 0);
    s.m_type = 1;
    s.m_joint = 3;
    // Gives the joint a position away from zero for the step to start from. Joint 3 in the message
    // is index 2 in joint_info.
    QvBaseData::joint_info[2].pos = 12;
    func_move_teach_step(s);
    // A step runs as a planned motion rather than as a jog.
    EXPECT_EQ(mode_number(), WORK_MODE_TRAJECTORY);
    EXPECT_EQ(mode_status(), CONFIG);
    // a step while a mode runs is refused with a failed report
    qv_pub_calls_clear();
    // Sending the identical step again isolates the cause: only the mode that is now running has
    // changed.
    func_move_teach_step(s);
    ASSERT_EQ(qv_pub_calls().move_reach.size(), 1u);
    EXPECT_EQ(qv_pub_calls().move_reach[0].connect, MOVE_REACH_FAILED);
}

TEST_F(MotionHandlers, StopPauseContinueByModeAndStatus)
{
    using MoveConfig::move_ctl_data;
    // A status is forced, a command is given, and the status is read back. Since nothing steps the
    // mode, the result is what the command alone has done.
    struct Case {
        const char* what;
        int kind; // 1 jog, 2 planned
        FunStatus before;
        move_ctl_data cmd;
        FunStatus after;
    };
    // A stop outranks a slow stop: SLOW_STOP can be raised to STOP but not the reverse. Pause and
    // continue leave a stopping motion alone, the teach stop acts on jogs only, and an unknown
    // command number stops the arm.
    const Case cases[] = {
        {"slow stop on planned", 2, LOOP, MoveConfig::MOVE_SLOW_STOP_ENUM, SLOW_STOP},
        {"slow stop does not soften a stop", 2, STOP, MoveConfig::MOVE_SLOW_STOP_ENUM, STOP},
        {"stop of a slow stop", 2, SLOW_STOP, MoveConfig::MOVE_STOP_ENUM, STOP},
        {"stop on planned", 2, LOOP, MoveConfig::MOVE_STOP_ENUM, STOP},
        {"teach stop on planned", 2, LOOP, MoveConfig::TEACH_STOP_ENUM, LOOP},
        {"stop on jog", 1, LOOP, MoveConfig::MOVE_STOP_ENUM, STOP},
        {"slow stop on jog", 1, LOOP, MoveConfig::MOVE_SLOW_STOP_ENUM, SLOW_STOP},
        {"teach stop on jog", 1, LOOP, MoveConfig::TEACH_STOP_ENUM, STOP},
        {"emergency on jog", 1, LOOP, MoveConfig::MOVE_EMERGENCY_STOP_ENUM, STOP},
        {"emergency on planned", 2, LOOP, MoveConfig::MOVE_EMERGENCY_STOP_ENUM, STOP},
        {"pause", 2, LOOP, MoveConfig::MOVE_PAUSE_ENUM, PAUSE},
        {"continue paused", 2, PAUSE, MoveConfig::MOVE_CONTINUE_ENUM, LOOP},
        {"continue stopping", 2, STOP, MoveConfig::MOVE_CONTINUE_ENUM, STOP},
        {"continue running", 2, LOOP, MoveConfig::MOVE_CONTINUE_ENUM, LOOP},
        {"pause stopping", 2, STOP, MoveConfig::MOVE_PAUSE_ENUM, STOP},
        {"unknown command", 2, LOOP, (move_ctl_data)9, STOP},
    };
    for (const Case& c : cases) {
        ftest::clear_modes();
        if (c.kind == 1)
            func_move_teach_normal(jog(1, 1, 0));
        else
            func_moveJ(movej(1, 0.5f, 0));
        // Has to follow the start, because starting leaves the mode in CONFIG and would overwrite
        // the forced status.
        QvBaseData::qvMotionHandle.funcSetCurrenStatus(c.before);
        command(c.cmd);
        EXPECT_EQ(mode_status(), c.after) << c.what;
    }
    // without a mode only the first line
    ftest::clear_modes();
    LogWatch log;
    command(MoveConfig::MOVE_STOP_ENUM);
    // The command is logged with its number and the current mode, 0 for none, and without a mode
    // nothing further happens.
    EXPECT_EQ(log.count("ConfigData config.m_command 1 current mode 0"), 1);
}

TEST_F(MotionHandlers, StreamingPoints)
{
    MoveConfig::MoveCanfdData d{};
    // Stream mode 3 is not accepted, and the refusal must come before a passthrough mode is
    // started.
    d.m_mode = 3;
    LogWatch log;
    func_move_canfd_sub(d);
    EXPECT_EQ(log.count("passthroughHandle current is error 0"), 1);
    EXPECT_EQ(mode_number(), 0);

    d.m_mode = 0;
    // With the expansion flag set the stream carries seven joints, so the value at index 6 has to
    // reach the queued point.
    d.m_expand_flag = 1;
    for (int i = 0; i < 10; i++)
        d.m_joint_target[i] = (float)i;
    func_move_canfd_sub(d);
    ASSERT_EQ(mode_number(), WORK_MODE_PASSTHROUGH);
    auto* p = static_cast<qvPassthrough*>(QvBaseData::qvMotionHandle.getCurrentClass());
    ASSERT_EQ(p->point_queue.size(), 1u);
    EXPECT_EQ(p->_joint_size, 7);
    EXPECT_FLOAT_EQ(p->point_queue.front().joint_target[6], 6.0f);

    // a pose with neither Euler angles nor a quaternion, and a force frame
    // other than work or tool, are refused
    d.m_mode = 1;
    d.m_type = 2;
    func_move_canfd_sub(d);
    d.m_mode = 2;
    d.m_type = 0;
    d.m_force_position.m_frame = 2;
    func_move_canfd_sub(d);
    // The frame is set back to a valid value first, so that the NaN force is the only thing wrong
    // with this point.
    d.m_force_position.m_frame = 1;
    d.m_force_position.m_axis_desired_force[2] = NAN;
    func_move_canfd_sub(d);
    // Likewise the force is repaired before the negative speed limit is tried, which keeps the two
    // log lines separate.
    d.m_force_position.m_axis_desired_force[2] = 0.0f;
    d.m_force_position.m_axis_limit_vel[0] = -1.0f;
    func_move_canfd_sub(d);
    d.m_force_position.m_axis_limit_vel[0] = 0.0f;
    EXPECT_EQ(log.count("force position stream axis 2 desired force nan or limit_vel 0.000000 is error"), 1);
    EXPECT_EQ(log.count("force position stream axis 0 desired force 0.000000 or limit_vel -1.000000 is error"), 1);
    EXPECT_EQ(p->point_queue.size(), 1u);
    EXPECT_EQ(log.count("passthroughHandle pose type is error 2"), 1);

    ftest::clear_modes();
    func_move_teach_normal(jog(1, 1, 0));
    d.m_mode = 0;
    func_move_canfd_sub(d);
    // Joint streaming is valid again here; it is refused because a jog, mode 1, occupies the state
    // machine.
    EXPECT_EQ(log.count("passthroughHandle is error 1"), 1);
}

// ---------------------------------------------------------------- configuration

size_t bus_frames(ThreadSafeQueue<CanFdDataCmd>& q)
{
    // The size is read before the queue is emptied, so each call counts only the frames queued
    // since the last one. Some tests call it just to discard earlier frames.
    size_t n = q.size();
    q.clear();
    return n;
}

Joint::ConfigData joint_cmd(int cmd, int id, int cmd2 = 0, float value = 0)
{
    Joint::ConfigData c{};
    c.m_cmd = cmd;
    c.m_id = id;
    c.m_cmd2 = cmd2;
    c.m_value = value;
    return c;
}

class ConfigHandlers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ftest::reset_state();
        // The queue of joints waiting to be enabled is separate shared state and would otherwise
        // carry entries into the next test.
        joint_enable_clear();
    }
};

TEST_F(ConfigHandlers, JointNumbersAreRangeChecked)
{
    // Code 9, the enable, is left out because it has its own message and is checked in the second
    // loop.
    const int codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 40, 41, 43};
    for (int code : codes) {
        // One number just past the accepted range, one below it, and one that would turn into 44
        // if it were cut to eight bits before the check.
        for (int id : {10, -1, 300}) {
            LogWatch log;
            func_joint_config(joint_cmd(code, id, 1, 5));
            EXPECT_EQ(log.count("is out of range"), 1) << code << " " << id;
            // Both buses are checked, since a refused number must not reach either of them.
            EXPECT_EQ(bus_frames(QvBaseData::queue_canfd0_cmd), 0u);
            EXPECT_EQ(bus_frames(QvBaseData::queue_canfd1_cmd), 0u);
        }
    }
    for (int id : {10, -1}) {
        LogWatch log;
        func_joint_config(joint_cmd(9, id, 1));
        EXPECT_EQ(log.count("JOINT_CFG_SET_ENABLE m_id is over"), 1);
    }
    // in range: the register writes go out
    func_joint_config(joint_cmd(5, 2, 0, 90));
    EXPECT_GT(bus_frames(QvBaseData::queue_canfd0_cmd), 0u);
    // 255 is accepted by code 11 although 10 is refused, so the range check must leave room for
    // this special number.
    func_joint_config(joint_cmd(11, 255));
    EXPECT_GT(bus_frames(QvBaseData::queue_canfd0_cmd), 0u);
}

TEST_F(ConfigHandlers, EnableOneAndAll)
{
    for (int i = 0; i < 6; i++)
        QvBaseData::joint_info[i].en_flag = 0;
    // With brake at 0 the enable request is not queued; the same request after setting it to 1 is.
    QvBaseData::joint_info[1].brake = 0;
    func_joint_config(joint_cmd(9, 1, 1));
    EXPECT_TRUE(gQueueJointEnable.empty());
    QvBaseData::joint_info[1].brake = 1;
    func_joint_config(joint_cmd(9, 1, 1));
    EXPECT_EQ(gQueueJointEnable.size(), 1u);

    // queued is the number of joints expected in the enable queue after the command.
    struct Case {
        int enable; // joints 0..enable-1 to enable, the rest to disable
        size_t queued;
    };
    // The limit lies between three and four: three enables are written directly and leave the
    // queue empty, four or six are queued in full.
    for (const Case& c : {Case{3, 0}, Case{4, 4}, Case{6, 6}}) {
        // If joint 8 survived, the size below would be one too large and 8 would be taken out
        // first.
        joint_enable_start(8); // dropped by the set-all
        bus_frames(QvBaseData::queue_canfd0_cmd);
        Joint::ConfigData all = joint_cmd(14, 0);
        for (int i = 0; i < 6; i++)
            all.m_data[i] = i < c.enable ? 1 : 0;
        func_joint_config(all);
        EXPECT_EQ(gQueueJointEnable.size(), c.queued) << c.enable;
        // For three enables the bound is 3 disables + 3 enables = 6 writes, for four it is the 2
        // disables, for six it is 0. It is a lower bound because one request may take several
        // frames.
        size_t writes = bus_frames(QvBaseData::queue_canfd0_cmd);
        // disables at once, enables at once only for three or fewer
        EXPECT_GE(writes, (size_t)(6 - c.enable) + (c.queued == 0 ? (size_t)c.enable : 0u)) << c.enable;
        int first = -1;
        // The dequeue runs only when entries are expected, and the assertion fails if it then
        // finds none. Taking out 0 first shows that joints are queued in ascending order.
        ASSERT_FALSE(c.queued != 0 && !gQueueJointEnable.try_dequeue(first));
        if (c.queued != 0) {
            EXPECT_EQ(first, 0);
        }
        joint_enable_clear();
    }
}

TEST_F(ConfigHandlers, DirectionsCodeTwelveAndExpansionLimit)
{
    Joint::ConfigData dir = joint_cmd(13, 0);
    // Ten directions, 1 to 10, are sent to a six-joint arm: index 5 takes its 6, while index 6
    // must stay 0.
    for (int i = 0; i < 10; i++)
        dir.m_data[i] = (uint8_t)(i + 1);
    func_joint_config(dir);
    EXPECT_EQ(QvBaseData::joint_info[5].direction, 6);
    EXPECT_EQ(QvBaseData::joint_info[6].direction, 0);

    LogWatch log;
    // Neither code 12, nor an unknown 77, nor a code used for reports may log or write anything.
    func_joint_config(joint_cmd(12, 1));
    func_joint_config(joint_cmd(77, 1));
    func_joint_config(joint_cmd(UPDATE_JOINT_HARD_MAX_POS, 1));
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(bus_frames(QvBaseData::queue_canfd0_cmd), 0u);

    // The limit is written only when the expansion is set up as a joint. The idle case gives the
    // baseline of two read-back frames, and the second call must exceed it.
    QvBaseData::custom_arm_info.mode = CUSTOM_EXPAND_MODE_IDLE;
    func_joint_config(joint_cmd(43, 0, 1, 90));
    // nothing written, both limit registers read back
    EXPECT_EQ(bus_frames(QvBaseData::queue_canfd1_cmd), 2u);
    QvBaseData::custom_arm_info.mode = CUSTOM_EXPAND_MODE_JOINT;
    func_joint_config(joint_cmd(43, 0, 1, 90));
    EXPECT_GT(bus_frames(QvBaseData::queue_canfd1_cmd), 2u);
}

// While a mode runs, the writes that change what positions and limits mean
// are refused and write nothing; a disable first stops the mode (no motion
// thread here: the wait gives up and the joint is disabled all the same).
TEST_F(ConfigHandlers, WritesRefusedWhileAModeRuns)
{
    // A planned motion supplies the mode 2 that appears in the refusals below.
    func_moveJ(movej(1, 0.5f, 0));
    ASSERT_EQ(mode_number(), WORK_MODE_TRAJECTORY);
    // Discards whatever is already queued on both buses, so the zero counts in the loop are about
    // the refused commands.
    bus_frames(QvBaseData::queue_canfd0_cmd);
    bus_frames(QvBaseData::queue_canfd1_cmd);
    for (int cmd : {5, 6, 7, 8, 10, 13, 41, 43}) {
        LogWatch log;
        Joint::ConfigData c = joint_cmd(cmd, 1, 1, 10);
        // Gives code 13 a direction that differs from the present one, so the check after the loop
        // would notice if it had been applied.
        c.m_data[1] = 1;
        func_joint_config(c);
        EXPECT_EQ(log.count("joint config cmd " + std::to_string(cmd) + " refused: motion mode 2 runs"), 1);
        EXPECT_EQ(bus_frames(QvBaseData::queue_canfd0_cmd) + bus_frames(QvBaseData::queue_canfd1_cmd), 0u) << cmd;
    }
    EXPECT_EQ(QvBaseData::joint_info[1].direction, 0);
    LogWatch log;
    // Unlike the writes above, a disable is carried out in spite of the running mode, after asking
    // it to stop.
    func_joint_config(joint_cmd(9, 1, 0));
    EXPECT_EQ(log.count("joint disable: motion mode 2 is stopped first"), 1);
    EXPECT_EQ(mode_status(), STOP);
    EXPECT_GT(bus_frames(QvBaseData::queue_canfd0_cmd), 0u);
    // The stopped mode would otherwise stay current and keep the next move from starting.
    ftest::clear_modes();
    func_moveJ(movej(2, 0.5f, 0));
    func_operatearm_config({"power", 0});
    EXPECT_EQ(log.count("power off: motion mode 2 is stopped first"), 1);
    EXPECT_EQ(mode_status(), STOP);
    // Power off follows the same order as the disable: the mode is told to stop, and the power
    // flag is cleared all the same.
    EXPECT_EQ(QvBaseData::arm_config.robot_power, 0);
}

TEST_F(ConfigHandlers, DhFillsTheArmsColumnsOnly)
{
    // The larger arm comes second, so its seventh column has to be filled where the first pass had
    // required zero.
    for (int dof : {6, 7}) {
        QvBaseData::dof = (uint8_t)dof;
        Arm::SetDHData d{};
        // Ten rows are sent whatever the arm has. Lengths differ by row, so a shifted column
        // shows, and the angles are given in degrees.
        for (int i = 0; i < 10; i++)
            d.m_dh[i] = {i, 90.0f, 0.1f * (i + 1), 0.2f * (i + 1), 180.0f};
        func_set_dh_config(d);
        DH got;
        libalgo_get_dh_value(&got);
        for (int i = 0; i < 8; i++) {
            // For six joints a[5] is 0.6 and a[6] is 0. The 90 and 180 degrees come back in
            // radians as pi/2 and pi, with a tolerance for the float conversion.
            bool in = i < dof;
            EXPECT_FLOAT_EQ(got.a[i], in ? 0.1f * (i + 1) : 0.0f) << dof << " " << i;
            EXPECT_FLOAT_EQ(got.d[i], in ? 0.2f * (i + 1) : 0.0f);
            EXPECT_NEAR(got.alpha[i], in ? M_PI / 2 : 0.0, 1e-6);
            EXPECT_NEAR(got.offset[i], in ? M_PI : 0.0, 1e-6);
        }
    }
}

TEST_F(ConfigHandlers, FramesTcpPoseForceAndDrag)
{
    func_current_work_frame({"w", {0.1f, 0.2f, 0.3f, 0.0f, 0.0f, 0.5f}});
    Coord work;
    // The result is read back from the algorithm library, which shows that the handler passed the
    // frame on.
    libalgo_get_work_cs_params(&work);
    EXPECT_FLOAT_EQ(work.y, 0.2f);
    EXPECT_FLOAT_EQ(work.rz, 0.5f);

    // One message sets both the tool frame and its load, here a mass of 1.5 and the centre of
    // mass.
    func_current_tool_frame({"t", {0.0f, 0.0f, 0.15f, 0.0f, 0.0f, 0.0f}, {1.5f, 0.01f, 0.02f, 0.03f}});
    Coord tool;
    libalgo_get_tool_cs_params(&tool);
    EXPECT_FLOAT_EQ(tool.z, 0.15f);
    PayloadCfg load;
    libalgo_get_payload_params(&load);
    EXPECT_FLOAT_EQ(load.mass, 1.5f);
    EXPECT_FLOAT_EQ(load.com[2], 0.03f);

    // The five numbers go to two places: the speed and acceleration limits to the library, the
    // collision stage to arm_config.
    func_arm_speed_config({0.5f, 1.5f, 30.0f, 60.0f, 3});
    TcpCfg tcp;
    libalgo_get_tcp_config(&tcp);
    EXPECT_FLOAT_EQ(tcp.linear_acc_limit, 1.5f);
    EXPECT_FLOAT_EQ(tcp.angular_vel_limit, 30.0f);
    EXPECT_EQ(QvBaseData::arm_config.collision_stage, 3);

    Arm::SetArmInitPoseData pose{};
    for (int i = 0; i < 10; i++)
        pose.m_joint[i] = 1.0f + i;
    // Zeroed first, so that the zero found at index 6 proves that the copy stopped after the arm's
    // six joints.
    std::fill(std::begin(QvBaseData::arm_config.initialPosture), std::end(QvBaseData::arm_config.initialPosture), 0.0f);
    func_arm_initpos_config(pose);
    EXPECT_FLOAT_EQ(QvBaseData::arm_config.initialPosture[5], 6.0f);
    EXPECT_FLOAT_EQ(QvBaseData::arm_config.initialPosture[6], 0.0f);

    MoveConfig::ForcePositionControlData f{};
    f.m_sensor = 1;
    f.m_frame = 2;
    // Starts from an all-zero configuration, so en_able still being 0 shows that the refused frame
    // changed nothing.
    QvBaseData::force_cfg = SIX_FORCE_CFG{};
    LogWatch log;
    func_force_position(f);
    EXPECT_EQ(QvBaseData::force_cfg.en_able, 0);
    EXPECT_EQ(log.count("force frame is error 2"), 1);
    f.m_frame = 1;
    f.m_axis_force_control_mode[2] = 4;
    f.m_axis_desired_force[2] = -5;
    func_force_position(f);
    EXPECT_EQ(QvBaseData::force_cfg.en_able, 1);
    EXPECT_EQ(QvBaseData::force_cfg.frame, 1);
    EXPECT_EQ(QvBaseData::force_cfg.axis_force_control_mode[2], 4);
    EXPECT_FLOAT_EQ(QvBaseData::force_cfg.axis_desired_force[2], -5.0f);
    // desired forces or speed limits that are not numbers, and negative
    // limits, are refused and change nothing
    for (int bad = 0; bad < 3; bad++) {
        MoveConfig::ForcePositionControlData g = f;
        // Mode 7 is a marker: if the bad message were accepted, it would replace the 4 stored by
        // the good one.
        g.m_axis_force_control_mode[2] = 7;
        if (bad == 0)
            g.m_axis_desired_force[1] = NAN;
        if (bad == 1)
            g.m_axis_limit_vel[4] = INFINITY;
        if (bad == 2)
            g.m_axis_limit_vel[2] = -0.01f;
        func_force_position(g);
        EXPECT_EQ(QvBaseData::force_cfg.axis_force_control_mode[2], 4) << bad;
    }
    EXPECT_EQ(log.count("force position axis 1 desired force nan or limit_vel 0.000000 is error"), 1);
    EXPECT_EQ(log.count("force position axis 4 desired force 0.000000 or limit_vel inf is error"), 1);
    // The message prints the force together with the limit. Axis 2 shows -5 because g was copied
    // from the accepted f.
    EXPECT_EQ(log.count("force position axis 2 desired force -5.000000 or limit_vel -0.010000 is error"), 1);

    MoveConfig::SetStartMutiDragTeachData drag{};
    drag.m_frame = 1;
    drag.m_singularWall = 1;
    drag.m_freeAxes = {1, 1, 1, 0, 0, 0};
    func_multi_drag_sub(drag);
    EXPECT_EQ(QvBaseData::multiDragTeach.force_frame, 1);
    // A free axis is stored as control mode 1 for the axis with the same index.
    EXPECT_EQ(QvBaseData::multiDragTeach.axis_force_control_mode[2], 1);
    EXPECT_EQ(QvBaseData::multiDragTeach.virtual_wall_enable_flag, 1);
}

TEST_F(ConfigHandlers, OperateArm)
{
    // Set beforehand, so the loop after the power-off sees every joint change from online to
    // offline.
    for (JointInfo& j : QvBaseData::joint_info)
        j.online = true;
    QvBaseData::arm_config.robot_power = 1;
    func_operatearm_config({"power", 0});
    EXPECT_EQ(QvBaseData::arm_config.robot_power, 0);
    for (const JointInfo& j : QvBaseData::joint_info)
        EXPECT_FALSE(j.online);

    QvBaseData::sys_err = ENUM_COLLOSION_ERROR;
    LogWatch log;
    func_operatearm_config({"clear_system_err", 0});
    EXPECT_EQ(QvBaseData::sys_err, 0);
    EXPECT_EQ(log.count("clear_system_err "), 1);
    EXPECT_GE(bus_frames(QvBaseData::queue_canfd0_cmd), 2u);
    // The count above emptied the queue, so the zero below belongs to the unknown command alone.
    func_operatearm_config({"nothing", 1});
    EXPECT_EQ(bus_frames(QvBaseData::queue_canfd0_cmd), 0u);
}

TEST(Handshake, AnswerOnlyInWaitConfigAndMotion)
{
    // A plain test without a fixture, so it resets the shared state itself.
    ftest::reset_state();
    for (int i = 0; i < 6; i++) {
        QvBaseData::joint_info[i].speed_max = 180;
        QvBaseData::joint_info[i].pos_min = -170;
    }
    // Four reports go out for each joint that has an id: five on the first bus and one on the
    // second make 6 * 4 = 24.
    QvBaseData::joint_info[3].id = 0; // no such joint: no reports
    QvBaseData::fdcan2_info[0].id = 1;
    struct Case {
        CtrlWorkMode mode;
        Arm::AskConfigData ask;
        CtrlWorkMode after;
        size_t reports;
    };
    // An answer needs both the second and the third number to be 2; the first may be 1 or 7. Only
    // WAIT_CFG moves on to MOTION, while in MOTION the request is answered again without changing
    // the mode.
    const Case cases[] = {
        {CTRL_MODE_WAIT_CFG, {1, 2, 1}, CTRL_MODE_WAIT_CFG, 0},
        {CTRL_MODE_WAIT_CFG, {1, 1, 2}, CTRL_MODE_WAIT_CFG, 0},
        {CTRL_MODE_INIT, {1, 2, 2}, CTRL_MODE_INIT, 0},
        {CTRL_MODE_UPGRADE, {1, 2, 2}, CTRL_MODE_UPGRADE, 0},
        {CTRL_MODE_WAIT_CFG, {7, 2, 2}, CTRL_MODE_MOTION, 24},
        {CTRL_MODE_MOTION, {1, 2, 2}, CTRL_MODE_MOTION, 24},
    };
    for (const Case& c : cases) {
        QvBaseData::work_mode = c.mode;
        // The reports of the previous case would otherwise be counted again.
        qv_pub_calls_clear();
        func_ask_config(c.ask);
        EXPECT_EQ(QvBaseData::work_mode, c.after) << c.mode;
        PubCalls calls = qv_pub_calls();
        EXPECT_EQ(calls.joint_reports.size(), c.reports) << c.mode;
        if (c.reports != 0) {
            EXPECT_EQ(calls.joint_reports[0].cmd, UPDATE_JOINT_HARD_MAX_SPEED);
            EXPECT_FLOAT_EQ(calls.joint_reports[0].value, 180.0f);
            EXPECT_EQ(calls.joint_reports[2].cmd, UPDATE_JOINT_HARD_MIN_POS);
            // Reports 0 to 3 belong to joint 0 of the first bus, and report 4 already to joint 0
            // of the second, so the two buses alternate by joint index.
            EXPECT_EQ(calls.joint_reports[4].com, 2); // the second bus's joint 0
        }
    }
    // Leaves the controller in INIT, where a request is not answered, instead of the MOTION of the
    // last case.
    QvBaseData::work_mode = CTRL_MODE_INIT;
}

} // namespace
