// Current streaming, stepped as the control tick steps it.
#include <gtest/gtest.h>

#include <cmath>

#include "../qv_motion_management/motion_test_util.h"
#include "qv_passthrough_current.h"

using mtest::LogWatch;

namespace {

// The queues, arm status and joint records in QvBaseData are static and outlive a test, so they
// are reset on both sides: a failed test can't pass its leftovers on to the next.
class CurrentTest : public ::testing::Test {
protected:
    void SetUp() override { mtest::reset_motion_state(); }
    void TearDown() override { mtest::reset_motion_state(); }
};

TEST_F(CurrentTest, ForwardsTenAndRefusesElevenAndNaN)
{
    qvPassthroughCurrent m;
    LogWatch log;
    // Ten values is the largest set accepted. The fractions show that conversion to integers cuts
    // toward zero: 12.9 becomes 12, -12.9 becomes -12 and 0.5 becomes 0.
    std::vector<float> ten = {12.9f, -12.9f, 0.5f, 1000, -1000, 3, 4, 5, 6, 7};
    EXPECT_EQ(m.update_current(ten), 0);
    EXPECT_EQ(m.update_current(std::vector<float>(11, 1.0f)), -1);
    EXPECT_EQ(log.count("current_data size error"), 1);
    EXPECT_EQ(m.update_current({1, NAN, 2}), -1);
    EXPECT_EQ(m.update_current({INFINITY}), -1);
    // Only the first set was queued; a refused set leaves nothing behind, not even its finite
    // values.
    EXPECT_EQ(m.current_data_queue.size(), 1u);

    m.startConfig();
    EXPECT_EQ(m.current_status, LOOP);
    EXPECT_EQ(m.funcRun(), 0);
    QvBaseData::queue_canfd0_cmd.clear(); // the servo-mode write
    auto cmds = mtest::drain(QvBaseData::queue_joint_cmd);
    ASSERT_EQ(cmds.size(), 1u);
    const JointPosServoCmd& c = cmds[0];
    EXPECT_EQ(c.mode, ENUM_CURRENT_SERVO_MODE);
    EXPECT_EQ(c.servo_cycle, 2);
    EXPECT_EQ(c.speed_feed_forward_flag, 0);
    // The inputs 4 to 7 belong to joints beyond the sixth, so they are dropped and their id flags
    // stay 0.
    const int32_t want[10] = {12, -12, 0, 1000, -1000, 3, 0, 0, 0, 0}; // dof 6
    for (int j = 0; j < 10; j++) {
        EXPECT_EQ(c.current_feed_forward[j], want[j]) << j;
        EXPECT_EQ(c.id[j], j < 6 ? 1 : 0) << j;
        EXPECT_EQ(c.pos[j], 0.0f);
    }
    EXPECT_EQ(QvBaseData::arm_status, E_Move_Through_Current);
}

TEST_F(CurrentTest, EmptyQueueReadsStatusEveryTick)
{
    qvPassthroughCurrent m;
    m.startConfig();
    QvBaseData::queue_canfd0_cmd.clear();
    EXPECT_EQ(m.update_current({5, 6}), 0); // fewer than dof: the rest 0
    m.funcRun();
    QvBaseData::queue_canfd0_cmd.clear(); // the servo-mode write
    auto cmds = mtest::drain(QvBaseData::queue_joint_cmd);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].current_feed_forward[1], 6);
    EXPECT_EQ(cmds[0].current_feed_forward[2], 0);
    // The one set was used up by the tick above. Each further tick sends a status read instead of
    // repeating the old currents, and three ticks stay far below the time-out.
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(m.funcRun(), 0);
    EXPECT_TRUE(QvBaseData::queue_joint_cmd.empty());
    auto frames = mtest::drain(QvBaseData::queue_canfd0_cmd);
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& f : frames)
        EXPECT_EQ(f.can_id, CANID_RADIO_STATUS_READ);
}

// The joints enter current servo mode only with the first set, and the mode
// ends on the joint stream's time-out: 200 periods for the first set, then
// 100 without one; it ends holding the joints where they stand.
TEST_F(CurrentTest, CurrentModeComesWithTheFirstSetAndTimesOut)
{
    // Each joint gets a different position (0, 3, ... 15), so the hold command checked at the end
    // can't pass with joints swapped or left at zero.
    for (int j = 0; j < 6; j++)
        QvBaseData::joint_info[j].pos = 3.0f * j;
    {
        qvPassthroughCurrent m;
        LogWatch log;
        m.startConfig();
        // The limit is inclusive: 200 ticks without a set still return 0, and the next one ends
        // the mode.
        for (int k = 0; k < 200; k++)
            ASSERT_EQ(m.funcRun(), 0) << k;
        EXPECT_EQ(log.count("change ENUM_CURRENT_SERVO_MODE"), 0);
        EXPECT_EQ(m.funcRun(), 1);
        EXPECT_EQ(log.count("passthrough timeout"), 1);
        // Never in current mode: nothing to hold.
        EXPECT_TRUE(QvBaseData::queue_joint_cmd.empty());
    }
    qvPassthroughCurrent m;
    m.startConfig();
    // 150 idle ticks use up most of the first allowance. The set then restarts the count with the
    // shorter limit: were the old count kept, the 100 idle ticks below would not all return 0.
    for (int k = 0; k < 150; k++)
        ASSERT_EQ(m.funcRun(), 0);
    LogWatch log;
    QvBaseData::queue_canfd0_cmd.clear();
    EXPECT_EQ(m.update_current({5, 6}), 0);
    ASSERT_EQ(m.funcRun(), 0);
    EXPECT_EQ(log.count("change ENUM_CURRENT_SERVO_MODE"), 1);
    // Removes the command carrying the set, so that the later drain finds the hold command alone.
    mtest::drain(QvBaseData::queue_joint_cmd);
    for (int k = 0; k < 100; k++)
        ASSERT_EQ(m.funcRun(), 0) << k;
    EXPECT_EQ(m.funcRun(), 1);
    EXPECT_EQ(log.count("passthrough timeout"), 1);
    EXPECT_EQ(log.count("change ENUM_POS_SERVO_MODE"), 1);
    auto hold = mtest::drain(QvBaseData::queue_joint_cmd);
    ASSERT_EQ(hold.size(), 1u);
    EXPECT_EQ(hold[0].mode, ENUM_POS_SERVO_MODE);
    for (int j = 0; j < 6; j++)
        EXPECT_FLOAT_EQ(hold[0].pos[j], 3.0f * j) << j;
}

TEST_F(CurrentTest, ServoModeSwitchesAndEndings)
{
    struct Case {
        FunStatus status;
        // The second value is what funcRun returns: 1 ends the mode, 0 keeps it in place. No set
        // was streamed, so none of the five may queue a joint command.
        int result;
    } cases[] = {{STOP, 1}, {SLOW_STOP, 1}, {WAIT, 1}, {PAUSE, 0}, {CONTINUE, 0}};
    for (const Case& c : cases) {
        auto* m = new qvPassthroughCurrent();
        m->startConfig();
        QvBaseData::queue_canfd0_cmd.clear();
        m->current_status = c.status;
        EXPECT_EQ(m->funcRun(), c.result) << (int)c.status;
        EXPECT_TRUE(QvBaseData::queue_joint_cmd.empty());
        LogWatch log;
        // Set by hand, so the idle status checked below can only come from the destructor.
        QvBaseData::arm_status = E_Move_Through_Current;
        delete m; // back to position servo mode and idle in every case
        EXPECT_EQ(log.count("qvPassthroughCurrent delete"), 1);
        EXPECT_EQ(QvBaseData::arm_status, E_ARM_IDLE);
        EXPECT_FALSE(QvBaseData::queue_canfd0_cmd.empty());
        QvBaseData::queue_canfd0_cmd.clear();
    }
}

} // namespace
