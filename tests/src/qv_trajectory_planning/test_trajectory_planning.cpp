// The planned-motion mode stepped as the control tick steps it: its refusals
// and its failure paths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../qv_motion_management/motion_test_util.h"
#include "qv_motion_tick.h"
#include "qv_trajectory_planning.h"

namespace {

// The reach codes published so far, in order.
std::vector<uint32_t> reach_codes()
{
    std::vector<uint32_t> c;
    for (const MoveInfo& r : qv_pub_calls().move_reach)
        c.push_back(r.connect);
    return c;
}

class PlannedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mtest::reset_motion_state();
        invoke_initialize_trajectory();
        const float home[6] = {0, -10, 80, 0, 60, 0};
        for (int j = 0; j < 6; j++)
            QvBaseData::joint_info[j].pos = home[j];
        func_ctrl_mode_handle(); // the tick sees the feedback
        QvBaseData::queue_canfd0_cmd.clear();
    }
    void TearDown() override { mtest::reset_motion_state(); }
    // Steps until the mode ends; the number of steps.
    int run(qvMotionTrajectoryPlanning& m, int n)
    {
        int k = 0;
        while (k < n && m.funcRun() == 0)
            k++;
        return k;
    }
};

TEST_F(PlannedTest, BadRatiosAreRefused)
{
    qvMotionTrajectoryPlanning m;
    float q[10] = {5, -10, 80, 0, 60, 0};
    const float bad_v[] = {0, -0.5f, NAN, INFINITY};
    for (float v : bad_v)
        EXPECT_EQ(m.funAddMoveJ(q, 0, v, MoveInfo{1, 1, 0}), -1) << v;
    EXPECT_EQ(m.funAddMoveJ(q, -1, 0.5f, MoveInfo{1, 1, 0}), -1);
    EXPECT_EQ(m.funAddMoveJ(q, NAN, 0.5f, MoveInfo{1, 1, 0}), -1);
    EXPECT_EQ(m.point_queue.size(), 0u);
    EXPECT_EQ(libalgo_get_trajectory_end_point_number(), 0);
    EXPECT_EQ(m.current_status, NONE);
    EXPECT_EQ(m.funAddMoveJ(q, 0, 2.0f, MoveInfo{1, 1, 0}), 0); // above 1: clamped
    EXPECT_EQ(m.current_status, WAIT);
}

TEST_F(PlannedTest, EmptyPlanFailsWithTheAlgorithmError)
{
    qvMotionTrajectoryPlanning m;
    BasePose unreachable = {};
    unreachable.pos = {5, 0, 0};
    EXPECT_EQ(m.funAddMoveJ_P(unreachable, 0, 0.5f, MoveInfo{1, 1, 0}), -1);
    m.funStartConfig();
    EXPECT_EQ(m.funcRun(), 1);
    EXPECT_EQ(QvBaseData::sys_err, ENUM_ALGO_ERROR);
    EXPECT_TRUE(qv_pub_calls().move_reach.empty()); // no key, no report
}

TEST_F(PlannedTest, JointMoveCommandsEveryTickAndReportsTheEnd)
{
    qvMotionTrajectoryPlanning m;
    float q[10] = {10, -5, 75, 5, 55, 5};
    ASSERT_EQ(m.funAddMoveJ(q, 0, 0.5f, MoveInfo{3, 11, 0}), 0);
    m.funStartConfig();
    int k = run(m, 20000);
    EXPECT_LT(k, 20000);
    auto cmds = mtest::drain(QvBaseData::queue_joint_cmd);
    EXPECT_EQ(cmds.size(), (size_t)k); // one per step after pre-planning
    for (int j = 0; j < 6; j++)
        EXPECT_NEAR(cmds.back().pos[j], q[j], 1e-3) << j;
    EXPECT_EQ(QvBaseData::period, 0.001f);
    EXPECT_EQ(reach_codes(), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(qv_pub_calls().move_reach.back().move_id, 11u);
}

// Moves collected without a start, then paused and continued: the continue
// plans them first, and each point is reported only once the set-points have
// reached it.
TEST_F(PlannedTest, CollectedMovesContinuedArePlannedAndReportedWhenReached)
{
    qvMotionTrajectoryPlanning m;
    const float a[10] = {10, -5, 75, 5, 55, 5};
    const float b[10] = {20, 0, 70, 10, 50, 10};
    ASSERT_EQ(m.funAddMoveJ(const_cast<float*>(a), 0, 0.5f, MoveInfo{3, 1, 0}), 0);
    ASSERT_EQ(m.funAddMoveJ(const_cast<float*>(b), 0, 0.5f, MoveInfo{3, 2, 0}), 0);
    m.funcSetCurrenStatus(PAUSE);
    EXPECT_EQ(m.funcRun(), 0);
    m.funcSetCurrenStatus(LOOP);
    const float* targets[] = {a, b};
    float last[10] = {};
    size_t seen = 0;
    int k = 0;
    for (; k < 40000; k++) {
        int rc = m.funcRun();
        for (const JointPosServoCmd& c : mtest::drain(QvBaseData::queue_joint_cmd))
            for (int j = 0; j < 10; j++)
                last[j] = c.pos[j];
        const std::vector<MoveInfo> r = qv_pub_calls().move_reach;
        for (; seen < r.size(); seen++) {
            if (r[seen].connect != 1)
                continue;
            ASSERT_GE(r[seen].move_id, 1u);
            ASSERT_LE(r[seen].move_id, 2u);
            for (int j = 0; j < 6; j++)
                EXPECT_NEAR(last[j], targets[r[seen].move_id - 1][j], 1e-3) << "id " << r[seen].move_id;
        }
        if (rc != 0)
            break;
    }
    EXPECT_GT(k, 200) << "reported without moving";
    EXPECT_EQ(reach_codes(), (std::vector<uint32_t>{1, 1, 0}));
}

// Moves that come while a plan runs wait; the waiting list takes only what
// the planner's ring can hold after the plan (one slot stays free, one is the
// next start point), so every accepted move is planned and reported.
TEST_F(PlannedTest, WaitingMovesNeverExceedTheRing)
{
    qvMotionTrajectoryPlanning m;
    float q[10] = {10, -10, 80, 0, 60, 0};
    ASSERT_EQ(m.funAddMoveJ(q, 0, 0.5f, MoveInfo{4, 0, 0}), 0);
    m.funStartConfig();
    ASSERT_EQ(m.funcRun(), 0); // planned
    int accepted = 0;
    for (int id = 1; id <= TRAJECTORY_QUEUE_CAPACITY; id++) {
        q[5] = (id % 2) * 0.5f;
        if (m.funAddMoveJ(q, 0, 1.0f, MoveInfo{4, (uint32_t)id, 0}) == 0)
            accepted++;
    }
    EXPECT_EQ(accepted, TRAJECTORY_QUEUE_CAPACITY - 2);
    m.funStartConfig();
    mtest::LogWatch log;
    EXPECT_LT(run(m, 2000000), 2000000);
    EXPECT_EQ(log.count("refused"), 0);
    int reached = 0;
    for (const MoveInfo& r : qv_pub_calls().move_reach)
        reached += r.connect == 1 && r.move_id >= 1;
    EXPECT_EQ(reached, accepted);
}

TEST_F(PlannedTest, UnreachableLineFailsWithTheInverseKinematicsError)
{
    qvMotionTrajectoryPlanning m;
    float home[10] = {0, -10, 80, 0, 60, 0};
    Pose p = invoke_forward_kinematics(home);
    BasePose far = {};
    far.pos = {p.position.x + 3.0f, p.position.y, p.position.z};
    far.euler = {p.euler.rx, p.euler.ry, p.euler.rz};
    ASSERT_EQ(m.funAddMoveL(far, 0, 1.0f, MoveInfo{3, 12, 0}), 0);
    m.funStartConfig();
    mtest::LogWatch log;
    int k = run(m, 200000);
    EXPECT_LT(k, 200000);
    // The line ends where the joints could still stop before their limits,
    // or where inverse kinematics fails, whichever comes first.
    EXPECT_TRUE(QvBaseData::sys_err == ENUM_IK_ERROR || QvBaseData::sys_err == ENUM_OVERSPEED_ERROR ||
                log.count("path stops before the joint limits") == 1);
    // It brakes with the quick stop: no speed step beyond 600 deg/s^2 in a
    // 1 ms period, and at rest at the end, within the limits.
    auto cmds = mtest::drain(QvBaseData::queue_joint_cmd);
    ASSERT_GT(cmds.size(), 100u);
    float lo[8], hi[8];
    invoke_libalgo_get_jointlim_min(lo);
    invoke_libalgo_get_jointlim_max(hi);
    for (int j = 0; j < 6; j++) {
        EXPECT_NEAR(cmds.back().speed_feed_forward[j], 0.0f, 1e-3) << j;
        for (size_t i = 0; i < cmds.size(); i++) {
            EXPECT_GE(cmds[i].pos[j], lo[j]) << j << " " << i;
            EXPECT_LE(cmds[i].pos[j], hi[j]) << j << " " << i;
        }
        for (size_t i = cmds.size() - 200; i < cmds.size(); i++)
            EXPECT_LE(std::fabs(cmds[i].speed_feed_forward[j] - cmds[i - 1].speed_feed_forward[j]), 0.61f)
                << j << " " << i;
    }
    auto r = qv_pub_calls().move_reach;
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].connect, MOVE_REACH_FAILED);
    EXPECT_EQ(libalgo_get_trajectory_end_point_number(), 0);
}

TEST_F(PlannedTest, StopBeforeAnyMotionEndsAtOnce)
{
    qvMotionTrajectoryPlanning m;
    float q[10] = {10, -5, 75, 5, 55, 5};
    m.funAddMoveJ(q, 0, 0.5f, MoveInfo{3, 13, 0});
    m.funcSetCurrenStatus(STOP);
    EXPECT_EQ(m.funcRun(), 1);
    EXPECT_TRUE(QvBaseData::queue_joint_cmd.empty());
    EXPECT_EQ(libalgo_get_trajectory_end_point_number(), 0);
    EXPECT_EQ(qv_pub_calls().move_reach.back().connect, MOVE_REACH_FAILED);
}

} // namespace
