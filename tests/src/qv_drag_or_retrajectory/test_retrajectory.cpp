// Replay of drag recordings, stepped as the control tick steps it.
#include <gtest/gtest.h>

#include <cmath>

#include "../qv_motion_management/motion_test_util.h"
#include "drag_test_util.h"
#include "qv_drag.h"
#include "qv_motion_management.h"
#include "qv_refilter.h"
#include "qv_retrajectory.h"

using mtest::LogWatch;

namespace {

// Fixture for the replay tests. Recordings are written into the data directory, a start call loads
// one into the global state machine, and the test then ticks that machine and reads back the
// queued commands.
class Retraj : public ::testing::Test {
protected:
    void SetUp() override
    {
        mtest::reset_motion_state();
        // Puts the arm at 0, 5, 10 up to 25 degrees, away from the first point of the wave, so a
        // replay has to begin with an approach.
        for (int j = 0; j < 6; j++)
            QvBaseData::joint_info[j].pos = 5.0f * j;
    }
    void TearDown() override { mtest::reset_motion_state(); }

    // n points of a slow wave, written in the drag line format.
    static std::vector<RetrajPoint> wave(int n)
    {
        std::vector<RetrajPoint> pts;
        for (int i = 0; i < n; i++) {
            RetrajPoint p = {};
            // Joint j swings 20 degrees around 10 * j. Neighbouring points differ by at most 20 *
            // 0.004 = 0.08 degrees, or 40 deg/s at the 2 ms period, and the tolerances further
            // down rest on that.
            for (int j = 0; j < 6; j++)
                p[j] = (float)(10 * j + 20 * std::sin(i * 0.004 + j));
            pts.push_back(p);
        }
        return pts;
    }
    void write(const std::string& name, const std::vector<RetrajPoint>& pts)
    {
        std::string text;
        for (const auto& p : pts)
            text += drag_point_line(p.data(), 6) + "\n";
        dir.write(name, text);
    }
    // Steps the state machine until no mode runs; the commands sent.
    static std::vector<JointPosServoCmd> run(int max_ticks, int* ticks = nullptr)
    {
        qvStateMachine& sm = QvBaseData::qvMotionHandle;
        int k = 0;
        // The tick limit keeps a replay that does not finish from hanging the test.
        while (sm.funCurrentMode() != 0 && k < max_ticks) {
            // The machine does not drop a finished mode by itself. Without funcDelete the current
            // mode would stay set and the loop would run to its limit.
            if (sm.funcRun() != 0)
                sm.funcDelete();
            k++;
        }
        if (ticks != nullptr)
            *ticks = k;
        // Commands queued by ticks made before this call are still in the queue and come back too.
        return mtest::drain(QvBaseData::queue_joint_cmd);
    }
    dtest::DataDir dir;
};

TEST_F(Retraj, PlaysTheRecordedPathAtTheDragPeriodAndReports)
{
    auto pts = wave(600);
    write("rec.txt", pts);
    ASSERT_EQ(retrajectory_start("rec.txt", 7, 0), 0);
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    ASSERT_EQ(sm.funCurrentMode(), WORK_MODE_RETRAJECTORY);
    // The first tick configures the replay and switches the control period to 2 ms. The arm status
    // changes only once the next tick has moved the arm.
    ASSERT_EQ(sm.funcRun(), 0);
    EXPECT_FLOAT_EQ(invoke_libalgo_get_control_loop_period(), 0.002f);
    // The status shows the replay as a joint stream while it moves the arm.
    ASSERT_EQ(sm.funcRun(), 0);
    EXPECT_EQ(QvBaseData::arm_status, E_Move_Through_Joint);
    auto cmds = run(100000);
    EXPECT_FLOAT_EQ(invoke_libalgo_get_control_loop_period(), 0.001f);
    EXPECT_EQ(QvBaseData::arm_status, E_ARM_IDLE);

    // The approach ends on the first point; the playback then follows every
    // recorded point, behind by the filter's lag only.
    size_t first = 0;
    // Skips the approach by looking for the first command that equals the first point exactly.
    // Joint 3 serves as the marker because it starts at 15 degrees and has to travel to about
    // 32.8.
    while (first < cmds.size() && cmds[first].pos[3] != pts[0][3])
        first++;
    ASSERT_LT(first, cmds.size());
    // After the first point come the other 599 points, then REFILTER_WINDOW - 1 more commands that
    // let the averaging filter run out until it rests on the last point.
    ASSERT_EQ(cmds.size() - first - 1, pts.size() - 1 + REFILTER_WINDOW - 1);
    for (size_t i = 0; i < pts.size(); i++)
        for (int j = 0; j < 6; j++)
            ASSERT_NEAR(cmds[first + i].pos[j], pts[i][j], 0.2f) << i << " " << j;
    for (int j = 0; j < 6; j++)
        EXPECT_FLOAT_EQ(cmds.back().pos[j], pts.back()[j]);
    for (const auto& c : cmds) {
        ASSERT_EQ(c.servo_cycle, 2);
        ASSERT_EQ(c.mode, ENUM_POS_SERVO_MODE);
    }
    auto reach = qv_pub_calls().move_reach;
    ASSERT_EQ(reach.size(), 1u);
    EXPECT_EQ(reach[0].source_id, 7u);
    EXPECT_EQ(reach[0].connect, 0u);
}

TEST_F(Retraj, OriginOnlyStopsOnTheFirstPoint)
{
    auto pts = wave(50);
    // The start call without a file name replays drag_default.txt, the file that drag teaching
    // writes.
    write("drag_default.txt", pts);
    ASSERT_EQ(retrajectory_start((int)SOURCE_ID_END_KEY, false), 0);
    auto cmds = run(100000);
    ASSERT_FALSE(cmds.empty());
    for (int j = 0; j < 6; j++)
        EXPECT_FLOAT_EQ(cmds.back().pos[j], pts[0][j]);
    // Smooth: no step larger than the approach's peak speed allows.
    for (size_t i = 1; i < cmds.size(); i++)
        for (int j = 0; j < 6; j++)
            ASSERT_LE(std::fabs(cmds[i].pos[j] - cmds[i - 1].pos[j]),
                      qvMotionRetraj::kApproachSpeed * 0.002f * 1.01f);
    auto reach = qv_pub_calls().move_reach;
    ASSERT_EQ(reach.size(), 1u);
    EXPECT_EQ(reach[0].source_id, SOURCE_ID_END_KEY);
}

TEST_F(Retraj, PauseBrakesToRestAndContinueFinishesThePath)
{
    auto pts = wave(3000);
    write("rec.txt", pts);
    ASSERT_EQ(retrajectory_start("rec.txt", 3, 0), 0);
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    // 3000 points need at least 3000 ticks, so after 2000 the replay cannot have finished,
    // whatever the approach took.
    for (int i = 0; i < 2000; i++)
        ASSERT_EQ(sm.funcRun(), 0);
    // Emptied so that the commands counted below all come from after the pause.
    QvBaseData::queue_joint_cmd.clear();
    sm.funcSetCurrenStatus(PAUSE);
    // A paused replay stays alive: every tick returns 0 and still sends one command, 300 in all.
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(sm.funcRun(), 0);
    auto held = mtest::drain(QvBaseData::queue_joint_cmd);
    ASSERT_EQ(held.size(), 300u);
    // From command 199 on the joint must stand still, so braking may take up to 200 ticks or 0.4
    // s. The check after the loop makes sure it did move while braking.
    for (size_t i = 200; i < held.size(); i++)
        EXPECT_FLOAT_EQ(held[i].pos[0], held[199].pos[0]);
    EXPECT_NE(held[0].pos[0], held[199].pos[0]);
    EXPECT_TRUE(qv_pub_calls().move_reach.empty());
    sm.funcSetCurrenStatus(CONTINUE);
    auto rest = run(100000);
    ASSERT_FALSE(rest.empty());
    EXPECT_FLOAT_EQ(rest.back().pos[0], pts.back()[0]);
    EXPECT_EQ(qv_pub_calls().move_reach.size(), 1u);
}

// A stop brakes the replay at the quick stop's rate and reports it failed.
TEST_F(Retraj, StopBrakesAndReportsFailed)
{
    write("rec.txt", wave(3000));
    ASSERT_EQ(retrajectory_start("rec.txt", 3, 0), 0);
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    for (int i = 0; i < 400; i++)
        ASSERT_EQ(sm.funcRun(), 0);
    EXPECT_EQ(QvBaseData::arm_status, E_Move_Through_Joint);
    mtest::drain(QvBaseData::queue_joint_cmd);
    // The fastest joint is used because it shows the braking ramp over the most ticks. At the
    // required 5 deg/s or more the ramp lasts at least 5 / 600 / 0.002, about 4 ticks.
    int fast = 0;
    for (int j = 1; j < 6; j++)
        if (std::fabs(QvBaseData::joints_cmd_speed[j]) > std::fabs(QvBaseData::joints_cmd_speed[fast]))
            fast = j;
    const float v0 = QvBaseData::joints_cmd_speed[fast];
    ASSERT_GT(std::fabs(v0), 5.0f);
    sm.funcStopAndClearStatus();
    int ticks = 1;
    while (sm.funcRun() == 0)
        ASSERT_LT(++ticks, 1000);
    auto braking = mtest::drain(QvBaseData::queue_joint_cmd);
    ASSERT_FALSE(braking.empty());
    // 600 deg/s^2 at the replay's 2 ms period.
    EXPECT_NEAR(braking.size(), std::fabs(v0) / 600 / 0.002, 3 + std::fabs(v0) / 600 / 0.002 * 0.1);
    EXPECT_FLOAT_EQ(braking.back().speed_feed_forward[fast], 0.0f);
    // 600 deg/s^2 over 2 ms is 1.2 deg/s per tick, and with 10 % slack no step in speed may exceed
    // 1.32.
    for (size_t i = 1; i < braking.size(); i++)
        EXPECT_LE(std::fabs(braking[i].speed_feed_forward[fast] - braking[i - 1].speed_feed_forward[fast]),
                  600 * 0.002 * 1.1);
    sm.funcDelete();
    EXPECT_FLOAT_EQ(invoke_libalgo_get_control_loop_period(), 0.001f);
    EXPECT_EQ(QvBaseData::arm_status, E_ARM_IDLE);
    ASSERT_EQ(qv_pub_calls().move_reach.size(), 1u);
    EXPECT_EQ(qv_pub_calls().move_reach[0].source_id, 3u);
    // A finished replay reports 0 in connect, so the nonzero value is what tells a stopped one
    // apart.
    EXPECT_EQ(qv_pub_calls().move_reach[0].connect, 0xFF000001u);
}

TEST_F(Retraj, RefusedNamesAndRecordingsStartNothing)
{
    write("rec.txt", wave(10));
    // Anything but a plain file name is refused, including a subdirectory. The last entry is a
    // valid name with no file behind it.
    const char* names[] = {"../x", "/etc/passwd", "", ".", "..", "a/rec.txt", "missing.txt"};
    for (const char* n : names) {
        LogWatch log;
        EXPECT_EQ(retrajectory_start(n, 1, 0), -1) << n;
        EXPECT_GE(log.count("E/QV"), 1) << n;
        EXPECT_EQ(QvBaseData::qvMotionHandle.funCurrentMode(), 0) << n;
    }
    const std::string good = drag_point_line(wave(1)[0].data(), 6) + "\n";
    const char* bad[] = {"not json\n", "{\"point\":[1,2,3]}\n", "{\"pt\":[1,2,3,4,5,6]}\n",
                         "{\"point\":[1,2,3,\"a\",5,6]}\n", "\n", "[1,2,3,4,5,6]\n", ""};
    for (const char* b : bad) {
        dir.write("bad.txt", good + b + good);
        // The empty entry stands for an empty file. Joined between the good lines it would give a
        // valid recording of two points, so the file is overwritten.
        if (std::string(b).empty())
            dir.write("bad.txt", "");
        LogWatch log;
        EXPECT_EQ(retrajectory_start("bad.txt", 1, 0), -1) << b;
        EXPECT_EQ(log.count(std::string(b).empty() ? "holds no point" : "retrajectory line 2 is invalid"), 1) << b;
        EXPECT_EQ(QvBaseData::qvMotionHandle.funCurrentMode(), 0) << b;
    }
    // After all the refusals a good recording still starts, so none of them left the state machine
    // occupied.
    EXPECT_EQ(retrajectory_start("rec.txt", 1, 0), 0);
}

TEST_F(Retraj, NotStartedWhileAnotherModeRuns)
{
    // The recording itself is valid, so only the running drag can be the reason for the refusal.
    // Unlike a second drag start, a replay start does not take over the running mode.
    write("drag_default.txt", wave(10));
    drag_teach_config(DragTeachCurrent);
    LogWatch log;
    EXPECT_EQ(retrajectory_start(1, true), -1);
    EXPECT_EQ(log.count("retrajectory start error arm is running"), 1);
    EXPECT_EQ(QvBaseData::qvMotionHandle.funCurrentMode(), WORK_MODE_DRAG);
}

TEST(Refilter, SeedsOnTheFirstValueAndMeansTheWindow)
{
    // The filter keeps its window between calls, so values from an earlier replay would leak in
    // without this.
    Refilter_clear();
    float q[2] = {10, -4};
    Refilter(q, 2);
    EXPECT_FLOAT_EQ(q[0], 10);
    float step[2] = {15, -4};
    Refilter(step, 2);
    // The first call filled the whole window with 10, so the mean is now (4 * 10 + 15) / 5 = 11.
    EXPECT_FLOAT_EQ(step[0], 11);
    Refilter_clear();
    float again[2] = {0, 0};
    Refilter(again, 2);
    // Without the second clear the old values would still count, giving (3 * 10 + 15 + 0) / 5 = 9.
    EXPECT_FLOAT_EQ(again[0], 0);
}

} // namespace
