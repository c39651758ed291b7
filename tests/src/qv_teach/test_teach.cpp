// The jog mode, stepped as the control tick steps it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../qv_motion_management/motion_test_util.h"
#include "qv_teach.h"

using mtest::LogWatch;

namespace {

// Every test starts from the same bent pose, which leaves room to jog in either direction; the
// edge-of-workspace test overwrites it.
class TeachTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mtest::reset_motion_state();
        const float start[6] = {0, -10, 80, 0, 60, 0};
        for (int j = 0; j < 6; j++)
            QvBaseData::joint_info[j].pos = start[j];
    }
    void TearDown() override { mtest::reset_motion_state(); }

    // Steps the mode until it finishes or n ticks pass; the commands it sent.
    std::vector<JointPosServoCmd> run(qvMotionTeach& m, int n, int* ticks = nullptr)
    {
        int k = 0;
        // The tick that ends the mode is not counted, so k below n means the mode finished by
        // itself. The drain afterwards empties the queue, which lets a second run return only its
        // own commands.
        while (k < n && m.funcRun() == 0)
            k++;
        if (ticks != nullptr)
            *ticks = k;
        return mtest::drain(QvBaseData::queue_joint_cmd);
    }
};

TEST_F(TeachTest, JointJogFlagsOnlyThatJointAndBrakesOnRelease)
{
    qvMotionTeach m;
    ASSERT_EQ(m.startJointTeach(3, true, 0.5f), 0);
    EXPECT_EQ(m.current_status, CONFIG);
    auto moving = run(m, 400);
    ASSERT_EQ(moving.size(), 399u); // the first tick configures
    EXPECT_EQ(QvBaseData::arm_status, E_ARM_TEACH);
    for (const auto& c : moving) {
        // Joint numbers start at 1 but the arrays at 0, so joint 3 is flagged at index 2.
        for (int j = 0; j < 10; j++)
            ASSERT_EQ(c.id[j], j == 2 ? 1 : 0);
        EXPECT_EQ(c.servo_cycle, 1);
        EXPECT_EQ(c.speed_feed_forward_flag, 1);
    }
    // The last speed before the release is the reference for judging the braking.
    float v_hold = moving.back().speed_feed_forward[2];
    EXPECT_GT(v_hold, 0);
    EXPECT_GT(moving.back().pos[2], 80.0f);

    m.funcSetCurrenStatus(STOP);
    int ticks = 0;
    auto braking = run(m, 5000, &ticks);
    EXPECT_LT(ticks, 5000);
    ASSERT_GT(braking.size(), 5u); // several ticks of deceleration
    // The jog was in the positive direction, so while braking the speed may only fall and the
    // position may only advance; the small tolerances absorb rounding.
    for (size_t i = 1; i < braking.size(); i++) {
        EXPECT_LE(braking[i].speed_feed_forward[2], braking[i - 1].speed_feed_forward[2] + 1e-3);
        EXPECT_GE(braking[i].pos[2], braking[i - 1].pos[2] - 1e-4);
    }
    // The last command need not carry a speed of exactly zero, only less than a fifth of the jog
    // speed.
    EXPECT_LT(std::fabs(braking.back().speed_feed_forward[2]), v_hold * 0.2f);
}

TEST_F(TeachTest, PauseOfAJogBrakesLikeARelease)
{
    // Even CONTINUE ends a jog: each of these must brake over several ticks and then finish, not
    // hold the mode open for a resume.
    const FunStatus stops[] = {PAUSE, CONTINUE, SLOW_STOP};
    for (FunStatus s : stops) {
        qvMotionTeach m;
        ASSERT_EQ(m.startJointTeach(2, false, 0.5f), 0);
        run(m, 300);
        m.funcSetCurrenStatus(s);
        int ticks = 0;
        auto braking = run(m, 5000, &ticks);
        EXPECT_GT(braking.size(), 5u) << (int)s;
        EXPECT_LT(ticks, 5000) << (int)s;
    }
}

TEST_F(TeachTest, BadJointOrAxisIsRefused)
{
    // 0 and 7 are the nearest numbers outside joints 1 to 6; 11 also lies beyond the ten-entry
    // command arrays.
    const int joints[] = {0, 7, -1, 11};
    for (int id : joints) {
        qvMotionTeach m;
        EXPECT_EQ(m.startJointTeach(id, true, 0.5f), -1) << id;
        EXPECT_EQ(m.current_status, NONE);
        EXPECT_EQ(m.funcRun(), 1); // the next tick removes it
        EXPECT_TRUE(QvBaseData::queue_joint_cmd.empty());
    }
    qvMotionTeach p;
    // Axes count from 0, unlike joints, so 3 is the first value past z, and the -1 below is the
    // first one before x.
    EXPECT_EQ(p.startPosTeach(3, true, 0.5f, 0), -1);
    EXPECT_EQ(p.current_status, NONE);
    qvMotionTeach o;
    EXPECT_EQ(o.startOrtTeach(-1, true, 0.5f, 1), -1);
    EXPECT_EQ(o.funcRun(), 1);
}

TEST_F(TeachTest, CartesianJogMovesTheToolAlongTheAxis)
{
    struct Case {
        int axis;
        bool dir;
    } cases[] = {{0, true}, {2, false}};
    for (const Case& c : cases) {
        qvMotionTeach m;
        ASSERT_EQ(m.startPosTeach(c.axis, c.dir, 0.3f, WORK_MODE), 0);
        EXPECT_EQ(m.rotation_axis_signal[c.axis], c.dir ? 1 : -1);
        float start[10] = {};
        for (int j = 0; j < 6; j++)
            start[j] = QvBaseData::joint_info[j].pos;
        // Both poses are computed from joint angles, the second from the last command, so the test
        // measures the commanded path and needs no simulated arm to follow it.
        Pose p0 = invoke_forward_kinematics(start);
        auto cmds = run(m, 300);
        ASSERT_EQ(cmds.size(), 299u);
        // Moving the tool along a line may need any joint, so all six are flagged, where a joint
        // jog flags one.
        for (int j = 0; j < 6; j++)
            EXPECT_EQ(cmds.back().id[j], 1);
        float last[10];
        std::memcpy(last, (const void*)cmds.back().pos, sizeof(last));
        Pose p1 = invoke_forward_kinematics(last);
        float d[3] = {p1.position.x - p0.position.x, p1.position.y - p0.position.y,
                      p1.position.z - p0.position.z};
        // The sign makes progress positive in both cases: a jog down z that gives d[2] = -0.02 is
        // compared as 0.02. The other two axes may drift by at most a tenth of this minimum
        // travel.
        EXPECT_GT(d[c.axis] * (c.dir ? 1 : -1), 1e-3) << c.axis;
        for (int a = 0; a < 3; a++) {
            if (a != c.axis) {
                EXPECT_NEAR(d[a], 0, 1e-4) << c.axis;
            }
        }
    }
}

TEST_F(TeachTest, UnreachableJogEndsOnTheFirstFailingTick)
{
    // Straight up at the workspace edge: a jog along +z cannot be solved.
    const float up[6] = {0, 0, 0, 0, 0, 0};
    // Must come before startPosTeach, so that the jog begins at the stretched pose and not at the
    // fixture's.
    for (int j = 0; j < 6; j++)
        QvBaseData::joint_info[j].pos = up[j];
    qvMotionTeach m;
    ASSERT_EQ(m.startPosTeach(2, true, 1.0f, WORK_MODE), 0);
    LogWatch log;
    int ticks = 0;
    run(m, 20000, &ticks);
    EXPECT_LT(ticks, 20000);
    EXPECT_NE(QvBaseData::sys_err, 0);
    // Which of the three checks trips first is left open. A sum of exactly 1 shows that the mode
    // ended on that failure instead of logging it again tick after tick.
    EXPECT_EQ(log.count("inverse error res is") + log.count("over limit res is") +
                  log.count("over speed res is"),
              1);
}

} // namespace
