// Joint and pose streaming, stepped as the control tick steps it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../qv_motion_management/motion_test_util.h"
#include "qv_passthrough.h"
#include "qvix_mathfuncs.h"

using mtest::LogWatch;

namespace {

// Feeds samples to qvPassthrough through its update methods and calls funcRun once for each
// control tick, then reads the commands from queue_joint_cmd. A stream waits until its eleventh
// sample, is configured by one tick and then commands samples in LOOP; running dry leads to a
// timeout or, for poses, to the end of the interpolation. Mode and tests share the global state in
// QvBaseData, which is reset around a test. The fixture puts the arm at a known start pose with a
// limit of 180 deg/s, and the sample helper builds on the same pose, so the size of a step is
// known.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mtest::reset_motion_state();
        const float start[6] = {0, -10, 80, 0, 60, 0};
        for (int j = 0; j < 6; j++) {
            QvBaseData::joint_info[j].pos = QvBaseData::joints_current[j] = start[j];
            QvBaseData::joint_info[j].software_speed_max = 180;
        }
    }
    void TearDown() override { mtest::reset_motion_state(); }

    // The offset is added before the resize, so it moves the six joints but not the padding.
    // joints(0.5, 7) gives 0.5, -9.5, 80.5, 0.5, 60.5, 0.5 and then 1.5; an n below 6 cuts joints
    // off.
    static std::vector<float> joints(float offset, size_t n = 6)
    {
        std::vector<float> v = {0, -10, 80, 0, 60, 0};
        for (float& x : v)
            x += offset;
        v.resize(n, 1.5f);
        return v;
    }
};

TEST_F(StreamTest, EleventhSampleConfiguresAndTheNextTickLoops)
{
    qvPassthrough m;
    LogWatch log;
    for (int k = 0; k < 10; k++)
        ASSERT_EQ(m.update_joint(joints(0.01f * k), true), 0);
    EXPECT_EQ(m.current_status, WAIT);
    EXPECT_EQ(log.count("passthrough none to wait"), 1);
    EXPECT_EQ(log.count("trans_timer_st is zero"), 1);
    ASSERT_EQ(m.update_joint(joints(0.1f), true), 0);
    EXPECT_EQ(m.current_status, CONFIG);
    EXPECT_EQ(log.count("passthrough wait to config"), 1);
    EXPECT_EQ(m.funcRun(), 0);
    EXPECT_EQ(m.current_status, LOOP);
    EXPECT_EQ(QvBaseData::arm_status, E_Move_Through_Joint);
    EXPECT_EQ(log.count("passthrough Config ok"), 1);
}

TEST_F(StreamTest, SampleSizesAreChecked)
{
    qvPassthrough m;
    LogWatch log;
    EXPECT_EQ(m.update_joint(joints(0, 5), false), -1);
    EXPECT_EQ(log.count("joints size is not equal to dof 5"), 1);
    EXPECT_EQ(m.update_joint(joints(0, 12), false), -1);
    EXPECT_EQ(m.update_joint(joints(0, 11), false), -1);
    // Ten values, six joints and four extra ones, are the most a sample may hold; 11 is refused
    // above. The queue size of 1 below shows that refused samples leave nothing behind.
    EXPECT_EQ(m.update_joint(joints(0, 10), false), 0);
    EXPECT_EQ(m.get_point_size(), 1u);

    std::array<uint8_t, 6> modes = {};
    std::array<float, 6> zero = {};
    struct Case {
        int type;
        size_t n;
        int result;
    } cases[] = {{0, 6, 0}, {0, 7, -1}, {1, 7, 0}, {1, 6, -1}, {2, 6, 0},
                 {2, 5, -1}, {2, 11, -1}, {3, 6, -1}, {-1, 0, -1}};
    for (const Case& c : cases) {
        qvPassthrough f;
        std::vector<float> v(c.n, 0.1f);
        // Type 1 carries a position and a quaternion with w first. Four components of 0.1 would
        // have a norm of 0.2, so the filler is replaced by the identity rotation.
        if (c.type == 1 && c.n == 7)
            v = {0.3f, 0, 0.4f, 1, 0, 0, 0};
        EXPECT_EQ(f.update_force_pos(0, v, true, c.type, modes, zero, zero), c.result)
            << c.type << " " << c.n;
        EXPECT_EQ(f.get_point_size(), c.result == 0 ? 1u : 0u);
    }
}

TEST_F(StreamTest, EulerAndQuaternionSamplesQueueTheSameValues)
{
    BasePose e = {};
    e.pos = {0.3f, -0.1f, 0.5f};
    e.euler = {0.2f, -0.4f, 1.1f};
    Quat q = euler_to_quat(0.2f, -0.4f, 1.1f);
    BasePose w = {};
    w.pos = e.pos;
    w.ort = {q.w, q.x, q.y, q.z};
    qvPassthrough a;
    qvPassthrough b;
    a.update_pos(e, false, 0);
    b.update_pos(w, false, 1);
    Trans_Frame fa = {};
    Trans_Frame fb = {};
    ASSERT_EQ(a.get_point(fa), 0);
    ASSERT_EQ(b.get_point(fb), 0);
    // Seven values are compared, the position and the quaternion: Euler angles are converted on
    // arrival, so the steps after the queue deal with one pose format.
    for (int i = 0; i < 7; i++)
        EXPECT_FLOAT_EQ(fa.joint_target[i], fb.joint_target[i]) << i;
    EXPECT_EQ(a.passthrough_type, Trans_Pose_Quat_Mode);
}

TEST_F(StreamTest, ServoCycleFollowsTheMeanArrivalPeriod)
{
    struct Case {
        float mean;
        int cycle;
    } cases[] = {{0.001f, 1}, {0.0035f, 3}, {0.0036f, 4}, {0.004f, 4}, {0.0004f, 1}, {0, 1}};
    // The mean is in seconds and the cycle in whole milliseconds: 0.0035 still gives 3 and 0.0036
    // gives 4. Means of 0.0004 and 0 are held at 1, which keeps the division for the feed-forward
    // speed finite.
    for (const Case& c : cases) {
        qvPassthrough m;
        for (int k = 0; k < 11; k++)
            m.update_joint(joints(0.5f * k), true);
        m.funcRun(); // CONFIG -> LOOP
        // Replaces the measured mean, which in a test depends on how fast the loop above ran.
        m.trans_cycle_sum = c.mean;
        QvBaseData::queue_joint_cmd.clear();
        // Taken before the step, which overwrites joints_cmd. The feed-forward must be the change
        // from this value over the cycle; half a degree in 4 ms would be 125 deg/s.
        float before = QvBaseData::joints_cmd[2];
        m.funcRun();
        auto cmds = mtest::drain(QvBaseData::queue_joint_cmd);
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(cmds[0].servo_cycle, c.cycle) << c.mean;
        EXPECT_EQ(cmds[0].speed_feed_forward_flag, 1);
        EXPECT_NEAR(cmds[0].speed_feed_forward[2], (cmds[0].pos[2] - before) / (c.cycle / 1000.0),
                    1e-2);
        EXPECT_FALSE(std::isnan(cmds[0].speed_feed_forward[0]));
    }
}

TEST_F(StreamTest, JointStreamTimesOutOnThe101stEmptyTick)
{
    qvPassthrough m;
    for (int k = 0; k < 11; k++)
        m.update_joint(joints(0.01f * k), false);
    m.funcRun();
    // One queued sample is used up per tick, so eleven ticks give eleven commands and leave the
    // queue empty for the count that follows.
    for (int k = 0; k < 11; k++)
        m.funcRun();
    EXPECT_EQ(mtest::drain(QvBaseData::queue_joint_cmd).size(), 11u);
    for (int k = 0; k < 100; k++)
        m.funcRun();
    EXPECT_EQ(m.current_status, LOOP);
    m.funcRun();
    EXPECT_EQ(m.current_status, STOP);
    // Without follow the stream moved at 0.01 degree a sample: the quick stop
    // brakes from there to rest and only then ends the mode.
    int ticks = 1;
    // The loop counts the calls that return 0; ticks starts at 1 to allow for the last call, which
    // ends the mode.
    while (m.funcRun() == 0)
        ASSERT_LT(++ticks, 100);
    auto braking = mtest::drain(QvBaseData::queue_joint_cmd);
    // The queue was last drained before the empty ticks, so a command sent by one of them would
    // show up here as a surplus.
    ASSERT_EQ(braking.size(), (size_t)ticks);
    EXPECT_FLOAT_EQ(braking.back().speed_feed_forward[0], 0.0f);
}

// A sample whose step from the last command is more than the joint's speed
// limit covers in the stream period is not commanded: the joints hold, with
// one line for the burst; a sample within reach is commanded again.
TEST_F(StreamTest, JumpsBeyondTheSpeedLimitHold)
{
    qvPassthrough m;
    for (int k = 0; k < 11; k++)
        ASSERT_EQ(m.update_joint(joints(0), false), 0);
    m.funcRun(); // LOOP
    // Uses up the waiting samples, so that the jumps below are measured from a hold at the start
    // pose.
    while (m.get_point_size() > 0)
        m.funcRun();
    mtest::drain(QvBaseData::queue_joint_cmd);
    LogWatch log;
    // 180 deg/s over the 1 ms the samples come apart in a test: 0.18 degree
    // a sample, with half as much again for jitter.
    std::vector<float> jump = joints(0), near = joints(0);
    jump[1] += 90;
    // 0.2 degree lies between the plain reach of 0.18 and the 0.27 that the jitter allowance
    // gives, so this sample must pass.
    near[1] += 0.2f;
    for (int k = 0; k < 5; k++)
        ASSERT_EQ(m.update_joint(jump, false), 0);
    for (int k = 0; k < 5; k++)
        m.funcRun();
    EXPECT_TRUE(QvBaseData::queue_joint_cmd.empty());
    EXPECT_EQ(log.count("stream sample refused: joint 2 steps"), 1);
    // A refused sample must not become the last command; otherwise the next jump to the same place
    // would count as no step at all and be let through.
    EXPECT_FLOAT_EQ(QvBaseData::joints_cmd[1], -10.0f);
    // Queuing this is not enough: its being commanded ends the burst, which is why the jumps after
    // it log a second line.
    ASSERT_EQ(m.update_joint(near, false), 0);
    m.funcRun();
    auto cmds = mtest::drain(QvBaseData::queue_joint_cmd);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_FLOAT_EQ(cmds[0].pos[1], near[1]);
    // A new burst logs again; a NaN or out-of-limit sample is not queued.
    for (int k = 0; k < 3; k++)
        ASSERT_EQ(m.update_joint(jump, false), 0);
    for (int k = 0; k < 3; k++)
        m.funcRun();
    EXPECT_EQ(log.count("stream sample refused: joint 2 steps"), 2);
    std::vector<float> nan = joints(0), far = joints(0);
    nan[4] = NAN;
    far[0] = 1000;
    // A bad value or a target beyond the limits is refused on arrival with -1, while a jump is
    // accepted into the queue and refused by the tick, where the last command is known. The two
    // samples here form one burst, so the second adds no line.
    EXPECT_EQ(m.update_joint(nan, false), -1);
    EXPECT_EQ(m.update_joint(far, false), -1);
    EXPECT_EQ(m.get_point_size(), 0u);
    EXPECT_EQ(log.count("stream sample refused: joint 5 is not finite"), 1);
    EXPECT_EQ(log.count("stream sample refused: joint 1 target 1000"), 0) << "one line for the burst";
}

TEST_F(StreamTest, WaitingStreamTimesOutAfter200Ticks)
{
    qvPassthrough m;
    m.update_joint(joints(0), false);
    // One sample is short of the eleven needed, so the mode waits. It gives up on tick 201, later
    // than a running stream, which allows 100 empty ticks.
    for (int k = 0; k < 200; k++)
        m.funcRun();
    EXPECT_EQ(m.current_status, WAIT);
    m.funcRun();
    EXPECT_EQ(m.current_status, STOP);
}

TEST_F(StreamTest, ExtraValueWithoutAxisIsOnlyRecorded)
{
    qvPassthrough m;
    for (int k = 0; k < 11; k++)
        m.update_joint(joints(0, 7), false);
    m.funcRun();
    // Cleared after the configuring tick, so what is found below comes from the one LOOP tick.
    QvBaseData::queue_canfd1_cmd.clear();
    m.funcRun();
    EXPECT_FLOAT_EQ(QvBaseData::joints_cmd[6], 1.5f);
    EXPECT_TRUE(QvBaseData::queue_canfd1_cmd.empty());
    EXPECT_EQ(mtest::drain(QvBaseData::queue_joint_cmd)[0].id[6], 0);
}

TEST_F(StreamTest, PauseHoldsAndContinueReturnsToLoop)
{
    qvPassthrough m;
    for (int k = 0; k < 11; k++)
        m.update_joint(joints(0), false);
    m.funcRun();
    m.funcSetCurrenStatus(PAUSE);
    EXPECT_EQ(m.funcRun(), 0);
    // Eleven samples are waiting, yet the paused tick sends nothing. As the queue was not drained
    // before, this also shows that configuring sends no command.
    EXPECT_TRUE(QvBaseData::queue_joint_cmd.empty());
    m.funcSetCurrenStatus(CONTINUE);
    EXPECT_EQ(m.funcRun(), 0);
    EXPECT_EQ(m.current_status, LOOP);
    // Before the set-up, a continue goes back to waiting for samples.
    qvPassthrough early;
    early.update_joint(joints(0), false);
    // This stream has one sample and was not configured, so returning to LOOP would run it without
    // its set-up.
    early.funcSetCurrenStatus(CONTINUE);
    early.funcRun();
    EXPECT_EQ(early.current_status, WAIT);
}

TEST_F(StreamTest, PoseStreamRunsToTheLastSampleAndHoldsOnFailure)
{
    float q0[10] = {0, -10, 80, 0, 60, 0};
    // The poses start from the forward kinematics of the fixture's start pose, so the first target
    // is where the arm already is.
    Pose p0 = invoke_forward_kinematics(q0);
    qvPassthrough m;
    LogWatch log;
    for (int k = 0; k < 20; k++) {
        BasePose s = {};
        // x advances by 0.0005 per sample, so the twentieth lies 0.0095 from the start.
        s.pos = {p0.position.x + 0.0005f * k, p0.position.y, p0.position.z};
        s.ort = {p0.quaternion.w, p0.quaternion.x, p0.quaternion.y, p0.quaternion.z};
        m.update_pos(s, true, 1);
    }
    // One sample out of reach in the middle of the stream.
    BasePose far = {};
    far.pos = {5.0f, 0, 0};
    far.ort = {1, 0, 0, 0};
    // It is the last sample pushed, so the stream has to finish even though its final target
    // cannot be reached.
    m.update_pos(far, true, 1);
    int ticks = 0;
    // The bound turns a mode that does not finish into a failed check instead of an endless test.
    while (m.funcRun() == 0 && ticks < 5000)
        ticks++;
    EXPECT_LT(ticks, 5000);
    EXPECT_EQ(log.count("get last point"), 1);
    EXPECT_EQ(log.count("interpolation finish"), 1);
    auto cmds = mtest::drain(QvBaseData::queue_joint_cmd);
    ASSERT_GT(cmds.size(), 20u);
    float first[10];
    std::memcpy(first, (const void*)cmds[0].pos, sizeof(first));
    EXPECT_NEAR(invoke_forward_kinematics(first).position.x, p0.position.x, 2e-3);
    // Commands never jump: a failed tick repeats the one before it.
    for (size_t i = 1; i < cmds.size(); i++)
        for (int j = 0; j < 6; j++)
            ASSERT_LT(std::fabs(cmds[i].pos[j] - cmds[i - 1].pos[j]), 1.0f) << i << " " << j;
}

} // namespace
