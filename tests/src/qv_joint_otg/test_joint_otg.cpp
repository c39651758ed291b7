// The expansion-axis generator and one period of its thread.
#include <gtest/gtest.h>

#include <cmath>

#include "../qv_motion_management/motion_test_util.h"
#include "qv_joint_otg_thread.h"

namespace {

TEST(JointOtg, RunsToTheTargetWithinItsLimits)
{
    JointOtg otg;
    EXPECT_EQ(otg.get_status(), OTG_IDLE);
    float pos[1] = {10}, speed[1] = {0}, vmax[1] = {50}, amax[1] = {200};
    EXPECT_EQ(otg.start(2, 0, pos, speed, vmax, amax), -1);
    ASSERT_EQ(otg.start(2, 1, pos, speed, vmax, amax), 0);
    EXPECT_EQ(otg.get_status(), OTG_RUNNING);
    float target[1] = {40};
    otg.update_target(42, target);
    JointOtg::Step s = {};
    int steps = 0;
    float last = 10;
    while (otg.step(&s) && steps < 10000) {
        steps++;
        ASSERT_GE(s.result, 0);
        EXPECT_LE(std::fabs(s.speed[0]), 50.0f + 1e-3);
        EXPECT_LE(std::fabs(s.pos[0] - last), 50.0f * 0.002f + 1e-3);
        last = s.pos[0];
    }
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.source_id, 42);
    EXPECT_NEAR(s.pos[0], 40, 1e-3);
    EXPECT_EQ(otg.get_status(), OTG_IDLE);
    // 30 units at 50 per second take at least 0.6 s of 2 ms steps.
    EXPECT_GE(steps, 300);
    EXPECT_FALSE(otg.step(&s));
}

TEST(JointOtg, StopAndStreamLeaveTheGeneratorAlone)
{
    JointOtg otg;
    float pos[1] = {0}, speed[1] = {0}, vmax[1] = {10}, amax[1] = {10};
    otg.start(2, 1, pos, speed, vmax, amax);
    otg.stop();
    JointOtg::Step s;
    EXPECT_FALSE(otg.step(&s));
    otg.set_status(OTG_PASSTHROUGH);
    EXPECT_FALSE(otg.step(&s));
}

class Fdcan2Pass : public ::testing::Test {
protected:
    void SetUp() override
    {
        mtest::reset_motion_state();
        QvBaseData::work_mode = CTRL_MODE_MOTION;
        QvBaseData::custom_arm_info.mode = CUSTOM_EXPAND_MODE_JOINT;
        QvBaseData::custom_arm_info.expand_id = 0;
    }
    void TearDown() override
    {
        QvBaseData::qvOtg.stop();
        QvBaseData::work_mode = CTRL_MODE_INIT;
        mtest::reset_motion_state();
    }
};

TEST_F(Fdcan2Pass, ProbesWhileOfflineThenDrivesTheAxisAndReports)
{
    fdcan2_pass();
    auto probe = mtest::drain(QvBaseData::queue_canfd1_cmd);
    ASSERT_EQ(probe.size(), 1u);
    EXPECT_EQ(probe[0].can_id, CANID_RADIO_STATUS_READ);
    QvBaseData::custom_arm_info.online = true;
    float pos[1] = {0}, speed[1] = {0}, vmax[1] = {100}, amax[1] = {1000};
    QvBaseData::qvOtg.start(2, 1, pos, speed, vmax, amax);
    float target[1] = {1};
    QvBaseData::qvOtg.update_target(9, target);
    int passes = 0;
    while (QvBaseData::qvOtg.get_status() == OTG_RUNNING && passes < 5000) {
        fdcan2_pass();
        passes++;
    }
    auto frames = mtest::drain(QvBaseData::queue_canfd1_cmd);
    ASSERT_EQ(frames.size(), (size_t)passes);
    for (const auto& f : frames)
        EXPECT_EQ(f.can_id, CANID_RADIO_POS);
    auto r = qv_pub_calls().move_reach;
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].source_id, 9u);
    EXPECT_EQ(r[0].move_id, (uint32_t)SOURCE_ID_EXPAND);
    EXPECT_EQ(r[0].connect, 0u);
}

} // namespace
