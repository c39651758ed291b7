// Drag teaching stepped as the control tick steps it: the recording, the
// stop steps and the starter's hand-over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../qv_motion_management/motion_test_util.h"
#include "drag_test_util.h"
#include "qv_drag.h"
#include "qv_motion_management.h"

using mtest::LogWatch;

namespace {

// Fixture for the drag tests. The data directory member is built before SetUp runs, so it is in
// place before a drag opens its file, and the global motion state is reset on both sides of each
// test because QvBaseData outlives the fixture.
class DragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mtest::reset_motion_state();
        set_joints({0, -12.5f, 90, 0, 45, 12.3f});
    }
    void TearDown() override { mtest::reset_motion_state(); }

    // Writes the same pose to joint_info and joints_current, so the measured position and the
    // current joints agree. Joints beyond the end of the list keep their old values.
    static void set_joints(std::initializer_list<float> q)
    {
        int j = 0;
        for (float v : q) {
            QvBaseData::joint_info[j].pos = v;
            QvBaseData::joints_current[j] = v;
            j++;
        }
    }
    // Steps m n times or until it finishes; true when it finished.
    static bool run(qvMotionDrag& m, int n)
    {
        // A nonzero return from funcRun means the mode has finished, so the loop leaves at once
        // and does not tick a finished mode again.
        for (int i = 0; i < n; i++)
            if (m.funcRun() != 0)
                return true;
        return false;
    }
    dtest::DataDir dir;
};

TEST_F(DragTest, RecordingLineIsExactJson)
{
    // 12.3 has no exact float, so its nearest float prints as 12.300000190734863 once widened to
    // double. The other five values are exact in binary and print short, whole numbers with a
    // trailing ".0".
    const float q[6] = {0, -12.5f, 90, 0, 45, 12.3f};
    EXPECT_EQ(drag_point_line(q, 6), "{\"point\":[0.0,-12.5,90.0,0.0,45.0,12.300000190734863]}");
    EXPECT_EQ(drag_point_line(q, 0), "{\"point\":[]}");
}

TEST_F(DragTest, BothKindsRecordEveryTickAndStopRestoresPositionMode)
{
    for (DragTeachMode kind : {DragTeachCurrent, DragTeachCustom}) {
        LogWatch log;
        qvMotionDrag m(kind);
        m.start();
        // The first tick only configures: it switches mode and period and moves the status to
        // LOOP, but sends no command and records no point. The three ticks below therefore give
        // exactly three commands and three points.
        ASSERT_FALSE(run(m, 1)) << kind;
        EXPECT_EQ(m.current_status, LOOP);
        EXPECT_FLOAT_EQ(invoke_libalgo_get_control_loop_period(), 0.002f);
        EXPECT_EQ(log.count(kind == DragTeachCurrent ? "change ENUM_CURRENT_SERVO_MODE"
                                                     : "change ENUM_POS_SERVO_MODE"),
                  1);
        ASSERT_FALSE(run(m, 3)) << kind;
        auto cmds = mtest::drain(QvBaseData::queue_joint_cmd);
        ASSERT_EQ(cmds.size(), 3u) << kind;
        EXPECT_EQ(cmds[0].mode, kind == DragTeachCurrent ? ENUM_CURRENT_SERVO_MODE : ENUM_POS_SERVO_MODE);
        // The command's servo_cycle depends on the kind, 2 for current drag and 1 for custom,
        // while the recorded point further down carries 2 for both.
        EXPECT_EQ(cmds[0].servo_cycle, kind == DragTeachCurrent ? 2 : 1);
        // Ten id slots exist but the arm has six joints, so slots 6 to 9 must stay 0.
        for (int j = 0; j < 10; j++)
            EXPECT_EQ(cmds[0].id[j], j < 6 ? 1 : 0);
        EXPECT_EQ(QvBaseData::arm_status, E_ARM_CURRENT_DRAG);
        EXPECT_EQ(QvBaseData::re_trajectory.Total_Num, 3);
        EXPECT_EQ(QvBaseData::re_trajectory.Joint[2].servo_cycle, 2);
        EXPECT_FLOAT_EQ(QvBaseData::re_trajectory.Joint[2].joint[5], 12.3f);

        // A fresh watch is needed here because the custom kind already logged the change to
        // position mode when it started, and this count must cover the stop alone.
        LogWatch stop;
        // Setting the status only asks for the stop. The next tick carries out the stop steps and
        // returns nonzero.
        m.funcSetCurrenStatus(STOP);
        EXPECT_TRUE(run(m, 1));
        EXPECT_EQ(stop.count("change ENUM_POS_SERVO_MODE"), 1);
        EXPECT_EQ(stop.count("qvMotionDrag stop QvBaseData::re_trajectory.Total_Num is 3"), 1);
        // Back in position mode the joints hold where they stand.
        auto hold = mtest::drain(QvBaseData::queue_joint_cmd);
        ASSERT_EQ(hold.size(), 1u) << kind;
        EXPECT_EQ(hold[0].mode, ENUM_POS_SERVO_MODE);
        for (int j = 0; j < 6; j++) {
            EXPECT_FLOAT_EQ(hold[0].pos[j], QvBaseData::joint_info[j].pos) << j;
            EXPECT_FLOAT_EQ(hold[0].speed_feed_forward[j], 0.0f) << j;
        }
        EXPECT_EQ(qv_pub_calls().drag_finish, std::vector<int>{3}) << kind;
        // Without this the second kind would find {3, 3} in the recorded calls instead of {3}.
        qv_pub_calls_clear();
        EXPECT_FLOAT_EQ(invoke_libalgo_get_control_loop_period(), 0.001f);
        const std::string line = "{\"point\":[0.0,-12.5,90.0,0.0,45.0,12.300000190734863]}\n";
        // The joints did not move, so all three lines are equal. On the second pass the file again
        // holds three lines and not six, so a start truncates what the previous drag left.
        EXPECT_EQ(dir.read("drag_default.txt"), line + line + line) << kind;
    }
}

TEST_F(DragTest, RecordingStopsAt300000Lines)
{
    qvMotionDrag m(DragTeachCurrent);
    m.start();
    // One tick configures, which leaves 300000 of the 300001 to record a point each.
    ASSERT_FALSE(run(m, 300001));
    // The loop ticks queued servo commands that this test does not look at.
    QvBaseData::queue_joint_cmd.clear();
    EXPECT_EQ(QvBaseData::re_trajectory.Total_Num, 300000);
    LogWatch log;
    m.funcSetCurrenStatus(STOP);
    EXPECT_TRUE(run(m, 1));
    EXPECT_EQ(log.count("Total_Num is 300000"), 1);
    EXPECT_EQ(qv_pub_calls().drag_finish, std::vector<int>{300000});
    std::string text = dir.read("drag_default.txt");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 300000);
}

TEST_F(DragTest, PauseContinueAndSlowStopGoThroughTheStopSteps)
{
    // A drag cannot be paused or resumed: each of these three requests ends it on the next tick,
    // just as STOP does. Two ticks before the request mean one configuring tick and one point,
    // hence the reported {1}.
    for (FunStatus s : {PAUSE, CONTINUE, SLOW_STOP}) {
        qvMotionDrag m(DragTeachCurrent);
        m.start();
        run(m, 2);
        LogWatch log;
        m.funcSetCurrenStatus(s);
        EXPECT_TRUE(run(m, 1)) << s;
        EXPECT_EQ(log.count("change ENUM_POS_SERVO_MODE"), 1) << s;
        EXPECT_EQ(log.count("qvMotionDrag stop"), 1) << s;
        EXPECT_EQ(qv_pub_calls().drag_finish, std::vector<int>{1}) << s;
        qv_pub_calls_clear();
        EXPECT_FLOAT_EQ(invoke_libalgo_get_control_loop_period(), 0.001f);
    }
}

TEST_F(DragTest, DragLawFailureSendsNoCurrentAndStops)
{
    // A joint far beyond its limit makes the drag law refuse.
    set_joints({0, -12.5f, 90, 0, 45, 12.3f});
    // Both copies of the position are moved before the feedback update below, so the update finds
    // the extreme pose in either place.
    QvBaseData::joint_info[1].pos = 4000;
    QvBaseData::joints_current[1] = 4000;
    invoke_libalgo_update_feedback_data();
    qvMotionDrag m(DragTeachCurrent);
    m.start();
    LogWatch log;
    run(m, 2);
    // Whether this pose is refused is up to the algorithm library. The checks below only make
    // sense after a refusal, so the test is skipped otherwise.
    if (log.count("drag algo error") == 0)
        GTEST_SKIP() << "the drag law took this pose";
    EXPECT_TRUE(mtest::drain(QvBaseData::queue_joint_cmd).empty());
    // The failing tick sets STOP by itself, without a request from outside, and leaves the switch
    // back to position mode to the following tick.
    EXPECT_EQ(m.current_status, STOP);
    EXPECT_TRUE(run(m, 1));
    EXPECT_EQ(log.count("change ENUM_POS_SERVO_MODE"), 1);
    EXPECT_EQ(qv_pub_calls().drag_finish.size(), 1u);
    EXPECT_FLOAT_EQ(invoke_libalgo_get_control_loop_period(), 0.001f);
}

TEST_F(DragTest, StarterHandsOverAndASecondStartTruncatesTheFile)
{
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    drag_teach_config(DragTeachCurrent);
    ASSERT_EQ(sm.funCurrentMode(), WORK_MODE_DRAG);
    // Five ticks are one to configure and four to record, hence the total of 4.
    for (int i = 0; i < 5; i++)
        if (sm.funcRun() != 0)
            sm.funcDelete();
    EXPECT_EQ(QvBaseData::re_trajectory.Total_Num, 4);

    LogWatch log;
    // Starting while a drag runs logs an error, yet it also asks the running drag to stop and
    // parks the new one in nextMontion.
    drag_teach_config(DragTeachCustom);
    EXPECT_EQ(log.count("drag_teach_config error arm is running"), 1);
    ASSERT_NE(sm.nextMontion, nullptr);
    EXPECT_EQ(sm.funcGetCurrenStatus(), STOP);
    drag_teach_config(DragTeachCustom); // replaces the waiting one
    EXPECT_EQ(log.count("config nextMontion is not null"), 1);
    ASSERT_NE(sm.funcRun(), 0); // the first drag's stop steps
    // funcDelete makes the waiting drag the current one, so the mode is still WORK_MODE_DRAG
    // afterwards although the first drag is gone.
    sm.funcDelete();
    EXPECT_EQ(log.count("Total_Num is 4"), 1);
    EXPECT_EQ(qv_pub_calls().drag_finish, std::vector<int>{4});
    ASSERT_EQ(sm.funCurrentMode(), WORK_MODE_DRAG);
    EXPECT_EQ(sm.funcRun(), 0); // configures and opens the file afresh
    // The first drag's four lines are gone as soon as the second is configured, before it records
    // anything.
    EXPECT_EQ(dir.read("drag_default.txt"), "");
    EXPECT_EQ(sm.funcRun(), 0);
    // DragTeachNone creates no new mode. It only asks the running drag to stop, and the tick after
    // it finishes.
    drag_teach_config(DragTeachNone);
    EXPECT_EQ(sm.funcGetCurrenStatus(), STOP);
    EXPECT_NE(sm.funcRun(), 0);
    sm.funcDelete();
    EXPECT_EQ(sm.funCurrentMode(), 0);
    EXPECT_EQ(QvBaseData::arm_status, E_ARM_IDLE);
    EXPECT_EQ(dir.read("drag_default.txt"), "{\"point\":[0.0,-12.5,90.0,0.0,45.0,12.300000190734863]}\n");
    // The calls were not cleared in between, so both drags show up: four points from the first and
    // one from the second.
    EXPECT_EQ(qv_pub_calls().drag_finish, (std::vector<int>{4, 1}));
    drag_teach_config(DragTeachNone); // nothing runs: nothing happens
    EXPECT_EQ(sm.funCurrentMode(), 0);
}

TEST_F(DragTest, UnopenableFileStillRecordsInMemory)
{
    ASSERT_EQ(chdir("/"), 0); // "../../../data/movarc/" does not exist from here
    LogWatch log;
    qvMotionDrag m(DragTeachCurrent);
    m.start();
    run(m, 3);
    EXPECT_EQ(log.count("Error opening or creating file"), 1);
    // Three ticks are one to configure and two to record. The failed open is logged once and
    // leaves fp null, while points still go to re_trajectory.
    EXPECT_EQ(QvBaseData::re_trajectory.Total_Num, 2);
    EXPECT_EQ(m.fp, nullptr);
}

} // namespace

namespace {

TEST_F(DragTest, SensorDragTargetOutOfReachEndsThroughTheStopSteps)
{
    // The fed-back arm stands a quarter turn away from the commanded one: the
    // drag target lies out of one period's reach of the commands.
    qvMotionDrag m(DragTeachCustom);
    m.start();
    ASSERT_FALSE(run(m, 1));
    // Only the current joints move, and only after the configuring tick, so the commands still
    // start from the old pose.
    QvBaseData::joints_current[0] += 90;
    LogWatch log;
    // The failing tick still returns 0. It sends no command and records no point, which is why the
    // stop later reports 0 points.
    ASSERT_FALSE(run(m, 1));
    EXPECT_EQ(log.count("drag_target pos x"), 1);
    EXPECT_EQ(log.count("funcLoop ret is"), 1);
    EXPECT_TRUE(QvBaseData::sys_err == 4099 || QvBaseData::sys_err == 4103) << QvBaseData::sys_err;
    EXPECT_TRUE(mtest::drain(QvBaseData::queue_joint_cmd).empty());
    EXPECT_EQ(m.current_status, STOP);
    EXPECT_TRUE(run(m, 1));
    EXPECT_EQ(log.count("change ENUM_POS_SERVO_MODE"), 1);
    EXPECT_EQ(qv_pub_calls().drag_finish, std::vector<int>{0});
    EXPECT_FLOAT_EQ(invoke_libalgo_get_control_loop_period(), 0.001f);
}

} // namespace
