// The checks made before anything moves, the stop every mode obeys and the
// quick stop that brakes a motion which must end.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "motion_test_util.h"
#include "qv_motion_interlock.h"
#include "qv_motion_management.h"

using mtest::LogWatch;
using mtest::ScriptedMode;

namespace {

class InterlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mtest::reset_motion_state();
        QvBaseData::emergency_stop = EmergencyStopInfo{};
        invoke_libalgo_get_jointlim_min(lo);
        invoke_libalgo_get_jointlim_max(hi);
    }
    void TearDown() override
    {
        QvBaseData::emergency_stop = EmergencyStopInfo{};
        mtest::reset_motion_state();
    }
    float lo[8] = {};
    float hi[8] = {};
};

// Against the library's limits of the model over a seeded sweep that reaches
// well past them: the check agrees with a plain comparison everywhere.
TEST_F(InterlockTest, TargetsAreHeldToTheLibraryLimits)
{
    for (int j = 0; j < 6; j++)
        ASSERT_LT(lo[j], hi[j]) << j;
    std::mt19937 rng(28);
    std::uniform_real_distribution<float> any(-400, 400);
    int inside = 0, outside = 0;
    for (int k = 0; k < 5000; k++) {
        float q[10] = {};
        bool want = true;
        for (int j = 0; j < 6; j++) {
            // Mostly within, so that both answers are common.
            q[j] = k % 2 ? any(rng) : lo[j] + (hi[j] - lo[j]) * (any(rng) + 400) / 800;
            want = want && q[j] >= lo[j] && q[j] <= hi[j];
        }
        EXPECT_EQ(joint_targets_within(q), want) << k;
        (want ? inside : outside)++;
    }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 1000);
    // The limits themselves are allowed; NaN and infinity never are.
    float q[10] = {};
    for (int j = 0; j < 6; j++)
        q[j] = hi[j];
    EXPECT_TRUE(joint_targets_within(q));
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        q[3] = bad;
        EXPECT_FALSE(joint_targets_within(q));
    }
}

TEST_F(InterlockTest, ARefusalNamesTheJointTheValueAndTheLimit)
{
    float q[10] = {};
    q[0] = 1000;
    LogWatch log;
    EXPECT_FALSE(motion_may_move("joint move", q));
    char line[160];
    std::snprintf(line, sizeof(line), "joint move refused: joint 1 target 1000.000000 is above its upper limit %f",
                  hi[0]);
    EXPECT_EQ(log.count(line), 1);
    q[0] = 0;
    q[2] = lo[2] - 1;
    EXPECT_FALSE(joint_targets_ok(q, "path"));
    EXPECT_EQ(log.count("path refused: joint 3 target"), 1);
    EXPECT_EQ(log.count("is below its lower limit"), 1);
}

TEST_F(InterlockTest, AnyEmergencyStopInputRefusesMotion)
{
    struct Case {
        bool button, io_hard, io_soft;
    } cases[] = {{true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        QvBaseData::emergency_stop.button_soft_stop = c.button;
        QvBaseData::emergency_stop.io_hard_stop = c.io_hard;
        QvBaseData::emergency_stop.io_soft_stop = c.io_soft;
        LogWatch log;
        EXPECT_FALSE(motion_may_move("jog"));
        EXPECT_EQ(log.count("jog refused: emergency stop active"), 1);
    }
    QvBaseData::emergency_stop = EmergencyStopInfo{};
    float q[10] = {};
    EXPECT_TRUE(motion_may_move("jog", q));
}

// 600 deg/s^2: from 30 deg/s the quick stop runs 0.75 degree, from 40 deg/s
// 1.33 degrees (and a margin of 5 %).
TEST_F(InterlockTest, StoppingDistanceBeforeTheLimit)
{
    struct Case {
        int joint;
        float from_limit; // + below the upper limit, - above the lower one
        float v;
        bool ok;
    } cases[] = {
        {0, 1.0f, 30, true}, {0, 1.0f, 40, false}, {0, 1.0f, -40, true},
        {2, -1.0f, -30, true}, {2, -1.0f, -40, false}, {4, 0.5f, 0, true},
    };
    for (const Case& c : cases) {
        float q[10] = {};
        float v[10] = {};
        q[c.joint] = c.from_limit > 0 ? hi[c.joint] - c.from_limit : lo[c.joint] - c.from_limit;
        v[c.joint] = c.v;
        EXPECT_EQ(joint_can_stop_within(q, v), c.ok) << c.joint << " " << c.v;
    }
}

// A joint jogged alone: beyond a limit it may only head back inside.
TEST_F(InterlockTest, AJoggedJointMayHeadBackInside)
{
    struct Case {
        float q, v;
        bool ok;
    } cases[] = {
        {hi[1] + 5, -10, true}, {hi[1] + 5, 10, false}, {lo[1] - 5, 10, true}, {lo[1] - 5, -10, false},
        {hi[1] - 1, 30, true},  {hi[1] - 1, 40, false}, {0, NAN, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joint_may_head(1, c.q, c.v), c.ok) << c.q << " " << c.v;
}

// A worked stop: 60 deg/s brakes in 0.1 s over 3 degrees, no speed step
// beyond one period's worth of 600 deg/s^2, ending at rest.
TEST_F(InterlockTest, QuickStopBrakesAtItsRateToRest)
{
    float v[10] = {60, 0, -30};
    float q[10] = {10, 0, 20};
    std::vector<JointPosServoCmd> cmds;
    int ticks = 0;
    while (motion_quick_stop_step(v, q, 1) == 0) {
        ASSERT_LT(++ticks, 1000);
    }
    cmds = mtest::drain(QvBaseData::queue_joint_cmd);
    EXPECT_NEAR((double)cmds.size(), 100.0, 3.0);
    EXPECT_NEAR(cmds.back().pos[0], 10 + 3.0, 0.05);
    EXPECT_NEAR(cmds.back().pos[2], 20 - 0.75, 0.05);
    float last[3] = {60, 0, -30};
    for (const JointPosServoCmd& c : cmds) {
        EXPECT_EQ(c.mode, ENUM_POS_SERVO_MODE);
        for (int j = 0; j < 3; j++) {
            EXPECT_LE(std::fabs(c.speed_feed_forward[j] - last[j]), 0.6f * 1.05f) << j;
            last[j] = c.speed_feed_forward[j];
        }
    }
    EXPECT_FLOAT_EQ(cmds.back().speed_feed_forward[0], 0.0f);
    EXPECT_FLOAT_EQ(QvBaseData::joints_cmd[0], cmds.back().pos[0]);
}

// The one stop entry point: a slow stop where asked, never softening a quick
// stop under way, and a waiting mode dropped.
TEST_F(InterlockTest, StopEntryPointByStatus)
{
    struct Case {
        FunStatus before;
        bool slow;
        FunStatus after;
    } cases[] = {
        {LOOP, false, STOP}, {LOOP, true, SLOW_STOP}, {WAIT, true, SLOW_STOP},
        {STOP, true, STOP},  {SLOW_STOP, false, STOP}, {PAUSE, false, STOP},
    };
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    for (const Case& c : cases) {
        int deleted = 0;
        auto* m = new ScriptedMode(1);
        m->current_status = c.before;
        sm.setCurrentClass(m);
        sm.setNextClass(new ScriptedMode(2, &deleted));
        motion_stop(c.slow, "test stop");
        EXPECT_EQ(m->current_status, c.after) << (int)c.before << " " << c.slow;
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(sm.nextMontion, nullptr);
        sm.funcDelete();
    }
    LogWatch log;
    motion_stop(false, "test stop");
    EXPECT_EQ(log.count("test stop: no motion runs"), 1);
}

} // namespace
