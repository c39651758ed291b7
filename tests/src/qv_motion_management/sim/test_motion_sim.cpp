// The motion core on the simulated arm with the real motion, bus and
// expansion-axis threads: planned moves, pause, stop, collision, jog-free
// streaming. Bounds on time are generous; nothing here measures speed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <thread>

#include "../motion_test_util.h"
#include "qv_fdcan_thread.h"
#include "qv_gpio.h"
#include "qv_joint_cfg.h"
#include "qv_joint_otg_thread.h"
#include "qv_motion_thread.h"
#include "qv_passthrough.h"
#include "qv_trajectory_planning.h"
#include "sim_arm.h"

using mtest::LogWatch;
using Clock = std::chrono::steady_clock;

namespace {

const float kHome[6] = {0, -10, 80, 0, 60, 0};
// Collision thresholds of a small arm, Nm per speed band (rest, slow, fast),
// at the level that applies them unscaled.
const float kThr[3] = {3.0f, 4.0f, 5.0f};
// Half of kThr in every band, for joint indexes 3 to 5.
const float kWristThr[3] = {1.5f, 2.0f, 2.5f};
const int kStage = 6;

void start_threads_once()
{
    // The initialiser of a function-local static runs once per process. That matters because the
    // threads of run_sim_arm never end, and a second call would set another trio working on the
    // same queues.
    static bool started = [] {
        QvBaseData::current_mode = WORK_MODE_REAL;
        QvBaseData::work_mode = CTRL_MODE_IDL;
        invoke_libalgo_set_robot_type("VO65", "B");
        QvBaseData::dof = (uint8_t)libalgo_get_rbt_dof();
        float threshold[7][3] = {};
        for (int j = 0; j < 6; j++)
            for (int b = 0; b < 3; b++)
                threshold[j][b] = j < 3 ? kThr[b] : kWristThr[b];
        libalgo_set_user_collision_threshold(threshold);
        qv_gpio_init();
        qv_sim::reset();
        // The drives feel the dynamics of the VO65 the controller just selected.
        qv_sim::load_arm_model();
        mtest::run_sim_arm(kStage);
        return true;
    }();
    (void)started;
}

using mtest::joint;
using mtest::wait_for;

// What a motion command handler does: everything under the state-machine mutex.
void as_handler(const std::function<void(qvStateMachine&)>& fn)
{
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    // The mutex is not recursive, so fn must not call as_handler or go_to itself.
    std::lock_guard<std::mutex> lock(sm.state_machine_mutex);
    fn(sm);
}

// Reuses a trajectory mode that is already current, so several moves share one queue, and creates
// one when there is none. Returns null while a different mode is current; the cast is valid only
// after the mode number has been checked. The state machine owns the new object from
// setCurrentClass on.
qvMotionTrajectoryPlanning* planned(qvStateMachine& sm)
{
    qvMontionManagement* m = sm.getCurrentClass();
    if (m != nullptr)
        return m->funCurrentMode() == WORK_MODE_TRAJECTORY
                   ? static_cast<qvMotionTrajectoryPlanning*>(m)
                   : nullptr;
    auto* p = new qvMotionTrajectoryPlanning();
    sm.setCurrentClass(p);
    return p;
}

// Mode 0 means no current mode, which is how a job ends here whether it arrived, was stopped or
// failed.
bool idle() { return QvBaseData::qvMotionHandle.funCurrentMode() == 0; }

// Largest absolute error over the six joints; the rest of a ten-entry target is not read. joint()
// locks once per call, so during motion the six positions may come from different bus cycles.
double max_error(const float* target)
{
    double e = 0;
    for (int j = 0; j < 6; j++)
        e = std::fmax(e, std::fabs(joint(j).pos - target[j]));
    return e;
}

class MotionSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qv_sim::active());
        start_threads_once();
        // A test that failed early may have left a mode running, and go_to needs the state machine
        // empty or in trajectory mode.
        as_handler([](qvStateMachine& sm) { sm.funcStopAndClearStatus(); });
        ASSERT_TRUE(wait_for(idle, 10000));
        if (!enabled_) {
            ASSERT_TRUE(wait_for(
                [] {
                    for (int n = 0; n < 6; n++)
                        if (joint(n).en_flag != 1)
                            return false;
                    return true;
                },
                5000));
            enabled_ = true;
        }
        qv_sim::nodes().set_external_torque(1, 0);
        go_to(kHome);
        // Errors and reports are cleared after the homing move, whose own reports (move_id 999)
        // would otherwise be counted by the test.
        QvBaseData::sys_err = 0;
        qv_pub_calls_clear();
    }

    // A joint move to q, run to the end.
    void go_to(const float* q)
    {
        float target[10] = {};
        for (int j = 0; j < 6; j++)
            target[j] = q[j];
        as_handler([&](qvStateMachine& sm) {
            qvMotionTrajectoryPlanning* m = planned(sm);
            ASSERT_NE(m, nullptr);
            ASSERT_EQ(m->funAddMoveJ(target, 0, 0.2f, MoveInfo{1, 999, 0}), 0);
            m->funStartConfig();
        });
        ASSERT_TRUE(wait_for(idle, 20000));
        ASSERT_LT(max_error(target), 0.05);
    }

    static std::vector<MoveInfo> reports() { return qv_pub_calls().move_reach; }

    static bool enabled_;
};

bool MotionSim::enabled_ = false;

TEST_F(MotionSim, QueuedJointMovesReachTheirTargetsWithOneReportEach)
{
    const float targets[3][10] = {{10, -5, 70, 5, 50, 10}, {-10, 0, 90, -5, 70, -10},
                                  {5, -15, 75, 10, 55, 20}};
    as_handler([&](qvStateMachine& sm) {
        qvMotionTrajectoryPlanning* m = planned(sm);
        for (int k = 0; k < 3; k++)
            ASSERT_EQ(m->funAddMoveJ((float*)targets[k], 0, 0.2f, MoveInfo{7, (uint32_t)(100 + k), 0}),
                      0);
        // Adding does not start anything: the mode stays in WAIT until funStartConfig, so all
        // three moves are queued before the first begins.
        EXPECT_EQ(m->current_status, WAIT);
        m->funStartConfig();
    });
    // The joint records follow the commands on the way.
    ASSERT_TRUE(wait_for([&] { return max_error(targets[0]) < 0.05; }, 20000));
    ASSERT_TRUE(wait_for(idle, 30000));
    EXPECT_LT(max_error(targets[2]), 0.05);
    std::vector<MoveInfo> r = reports();
    // Each target reached gives a report with connect 1, the last one included; the end of the
    // sequence then repeats the last move_id with connect 0. Three moves make 3 + 1 = 4 reports.
    ASSERT_EQ(r.size(), 4u);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(r[k].move_id, 100u + k);
        EXPECT_EQ(r[k].connect, 1u);
    }
    EXPECT_EQ(r[3].move_id, 102u);
    EXPECT_EQ(r[3].connect, 0u);
    EXPECT_EQ(QvBaseData::sys_err, 0);
}

TEST_F(MotionSim, BlendedLineSequenceEndsAtTheLastPose)
{
    float home[10] = {0, -10, 80, 0, 60, 0};
    Pose p0 = invoke_forward_kinematics(home);
    // Offsets from the start pose, not from the previous point: out along x, then along y, then
    // back in x while y holds and z rises by 0.03.
    const float dx[3][3] = {{0.05f, 0, 0}, {0.05f, 0.05f, 0}, {0, 0.05f, 0.03f}};
    as_handler([&](qvStateMachine& sm) {
        qvMotionTrajectoryPlanning* m = planned(sm);
        for (int k = 0; k < 3; k++) {
            BasePose b = {};
            b.pos = {p0.position.x + dx[k][0], p0.position.y + dx[k][1], p0.position.z + dx[k][2]};
            b.euler = {p0.euler.rx, p0.euler.ry, p0.euler.rz};
            ASSERT_EQ(m->funAddMoveL(b, k < 2 ? 0.5f : 0, 0.3f, MoveInfo{7, (uint32_t)k, 0}), 0);
        }
        m->funStartConfig();
    });
    ASSERT_TRUE(wait_for(idle, 30000));
    EXPECT_EQ(QvBaseData::sys_err, 0);
    float now[10] = {};
    for (int j = 0; j < 6; j++)
        now[j] = joint(j).pos;
    // The end pose is worked out from the measured joint positions. x is expected back at its
    // start because the last offset has 0 there.
    Pose p = invoke_forward_kinematics(now);
    EXPECT_NEAR(p.position.x, p0.position.x, 1e-3);
    EXPECT_NEAR(p.position.y, p0.position.y + 0.05f, 1e-3);
    EXPECT_NEAR(p.position.z, p0.position.z + 0.03f, 1e-3);
    std::vector<MoveInfo> r = reports();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().connect, 0u);
    EXPECT_EQ(r.back().move_id, 2u);
}

TEST_F(MotionSim, PauseAndContinueEndAtTheSameTarget)
{
    float target[10] = {30, 10, 60, 20, 40, 30};
    as_handler([&](qvStateMachine& sm) {
        qvMotionTrajectoryPlanning* m = planned(sm);
        m->funAddMoveJ(target, 0, 0.2f, MoveInfo{7, 1, 0});
        m->funStartConfig();
    });
    // Pauses only once joint 0 has done more than 8 of its 30, so that there is motion to
    // interrupt.
    ASSERT_TRUE(wait_for([] { return std::fabs(joint(0).pos - kHome[0]) > 8; }, 20000));
    as_handler([](qvStateMachine& sm) { sm.funcSetCurrenStatus(PAUSE); });
    // Comes to rest short of the target and stays there.
    ASSERT_TRUE(wait_for([] { return std::fabs(joint(0).speed) < 0.01; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    float held = joint(0).pos;
    EXPECT_LT(held, 29.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NEAR(joint(0).pos, held, 1e-3);
    // A paused mode stays current, which is what lets LOOP resume it with its target intact.
    EXPECT_FALSE(idle());
    as_handler([](qvStateMachine& sm) { sm.funcSetCurrenStatus(LOOP); });
    ASSERT_TRUE(wait_for(idle, 30000));
    EXPECT_LT(max_error(target), 0.05);
    std::vector<MoveInfo> r = reports();
    // Same count as an uninterrupted single move: one for the target and one for the end. The
    // pause adds none.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].connect, 0u);
}

TEST_F(MotionSim, StopBringsTheArmToRestWithinTheQuickStopTime)
{
    float target[10] = {60, 10, 60, 20, 40, 30};
    as_handler([&](qvStateMachine& sm) {
        qvMotionTrajectoryPlanning* m = planned(sm);
        m->funAddMoveJ(target, 0, 0.25f, MoveInfo{7, 1, 0});
        m->funStartConfig();
    });
    ASSERT_TRUE(wait_for([] { return std::fabs(joint(0).pos) > 20; }, 20000));
    as_handler([](qvStateMachine& sm) { sm.funcStopAndClearStatus(); });
    auto t0 = Clock::now();
    ASSERT_TRUE(wait_for(idle, 5000));
    // At 600 deg/s^2 any speed of this arm stops well inside a second.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 2.0);
    float at_rest = joint(0).pos;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NEAR(joint(0).pos, at_rest, 0.05);
    EXPECT_LT(at_rest, 59.0f);
    std::vector<MoveInfo> r = reports();
    // The target was never reached, so no connect 1 report comes before the failed one.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].connect, MOVE_REACH_FAILED);
}

struct CollisionCase {
    // Applied to joint index 1, whose thresholds are kThr: 2.0 is under the lowest band (3) and
    // 10.0 over the highest (5), so the expected outcome does not depend on the speed band.
    double external_nm;
    bool collides;
};

class CollisionSim : public MotionSim, public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(CollisionSim, ExternalTorqueOnJoint2StopsTheMotion)
{
    float target[10] = {30, 0, 70, 10, 50, 20};
    as_handler([&](qvStateMachine& sm) {
        qvMotionTrajectoryPlanning* m = planned(sm);
        m->funAddMoveJ(target, 0, 0.1f, MoveInfo{7, 1, 0});
        m->funStartConfig();
    });
    ASSERT_TRUE(wait_for([] { return std::fabs(joint(0).pos) > 5; }, 20000));
    LogWatch log;
    qv_sim::nodes().set_external_torque(1, GetParam().external_nm);
    ASSERT_TRUE(wait_for(idle, 60000));
    // Taken off before the checks, so a failing ASSERT cannot leave the push on the arm.
    qv_sim::nodes().set_external_torque(1, 0);
    if (GetParam().collides) {
        EXPECT_EQ(QvBaseData::sys_err, ENUM_COLLOSION_ERROR);
        EXPECT_GE(log.count("collosion stop"), 1);
        EXPECT_GT(max_error(target), 1.0);
        ASSERT_FALSE(reports().empty());
        EXPECT_EQ(reports().back().connect, MOVE_REACH_FAILED);
    } else {
        EXPECT_EQ(QvBaseData::sys_err, 0);
        EXPECT_LT(max_error(target), 0.05);
        EXPECT_EQ(reports().back().connect, 0u);
    }
}

// A push below the band passes; a hit of 10 Nm on the shoulder stops the arm.
INSTANTIATE_TEST_SUITE_P(Runs, CollisionSim,
                         ::testing::Values(CollisionCase{0, false}, CollisionCase{2.0, false},
                                           CollisionCase{10.0, true}));

// A joint that fails on its own during a move (in error, or silent with the
// bridge flagging its frames lost) stops the motion at once; the motion is
// reported failed and the arm rests short of its target.
TEST_F(MotionSim, JointFailingDuringAMoveStopsIt)
{
    struct Case {
        const char* what;
        std::function<void(bool)> fail; // true: fail, false: recover
        const char* line;
    };
    const Case cases[] = {
        {"error", [](bool on) { qv_sim::nodes().set_joint_err(2, on ? 0x0004 : 0); },
         "motion mode 2 stopped: joint 3 is in error 0x4"},
        {"offline",
         [](bool on) {
             qv_sim::nodes().set_joint_silent(2, on);
             qv_sim::bridge().set_lost_flag(2, on ? 1 : 0);
         },
         "motion mode 2 stopped: joint 3 is offline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        go_to(kHome);
        qv_pub_calls_clear();
        // Only joint 0 leaves home. Joint index 2, the one that fails, has 80 as both start and
        // target, so a joint that is not travelling must still stop the motion.
        float target[10] = {60, -10, 80, 0, 60, 0};
        as_handler([&](qvStateMachine& sm) {
            qvMotionTrajectoryPlanning* m = planned(sm);
            m->funAddMoveJ(target, 0, 0.25f, MoveInfo{8, 1, 0});
            m->funStartConfig();
        });
        ASSERT_TRUE(wait_for([] { return joint(0).pos > 20; }, 20000));
        LogWatch log;
        c.fail(true);
        ASSERT_TRUE(wait_for(idle, 5000));
        EXPECT_EQ(log.count(c.line), 1);
        std::vector<MoveInfo> r = reports();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].connect, MOVE_REACH_FAILED);
        EXPECT_LT(joint(0).pos, 59.0f);
        // The cause goes first and the clear command second; waiting for err_flag 0 keeps the
        // error out of the next case.
        c.fail(false);
        funcConfigJointClearError(ARM_DEVICE1, 2);
        ASSERT_TRUE(wait_for([] { return joint(2).err_flag == 0; }, 5000));
    }
}

TEST_F(MotionSim, FullRingRefusesTheMove)
{
    float target[10] = {1, -10, 80, 0, 60, 0};
    LogWatch log;
    as_handler([&](qvStateMachine& sm) {
        qvMotionTrajectoryPlanning* m = planned(sm);
        // -2 stands for no refusal yet. Moves k = 0 to 297 fit, so the 299th call, k = 298, is the
        // one turned away.
        int refused = -2;
        for (int k = 0; k < 299 && refused == -2; k++)
            if (m->funAddMoveJ(target, 0, 0.5f, MoveInfo{7, (uint32_t)k, 0}) != 0)
                refused = k;
        EXPECT_EQ(refused, 298); // 298 moves and their start point fill the ring
        EXPECT_EQ(m->point_queue.size(), 298u);
        EXPECT_EQ(m->funAddMoveJ(target, 0, 0, MoveInfo{7, 1000, 0}), -1); // zero ratio
        EXPECT_EQ(m->funAddMoveJ(target, 0, NAN, MoveInfo{7, 1001, 0}), -1);
        EXPECT_EQ(m->point_queue.size(), 298u);
        sm.funcSetCurrenStatus(STOP);
    });
    // Three adds failed but only the first logs a full ring: a bad ratio is refused before the
    // room is checked.
    EXPECT_EQ(log.count("trajectory queue is full"), 1);
    ASSERT_TRUE(wait_for(idle, 5000));
    // The moves were never started, so STOP has to empty the library's ring as well as end the
    // mode.
    EXPECT_EQ(libalgo_get_trajectory_end_point_number(), 0);
}

TEST_F(MotionSim, JointSineStreamMovesTheJointsAndTimesOut)
{
    LogWatch log;
    double lo = 1e9, hi = -1e9;
    auto start = Clock::now();
    // 500 points 4 ms apart are one sine period of 2 s with an amplitude of 5 on joint 0.
    for (int k = 0; k < 500; k++) {
        float a = (float)(5.0 * std::sin(2 * M_PI * k / 500.0));
        std::vector<float> v(kHome, kHome + 6);
        v[0] += a;
        as_handler([&](qvStateMachine& sm) {
            qvMontionManagement* m = sm.getCurrentClass();
            // The first point creates the mode and the later ones feed it. p stays null if some
            // other mode is current, which the ASSERT catches.
            qvPassthrough* p = nullptr;
            if (m == nullptr) {
                p = new qvPassthrough();
                sm.setCurrentClass(p);
            } else if (m->funCurrentMode() == WORK_MODE_PASSTHROUGH) {
                p = static_cast<qvPassthrough*>(m);
            }
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->update_joint(v, true), 0);
        });
        double pos = joint(0).pos;
        lo = std::fmin(lo, pos);
        hi = std::fmax(hi, pos);
        // Each deadline is counted from start, so a late wake-up does not push back the points
        // after it: k = 0 waits until 4 ms and k = 499 until 2000 ms.
        std::this_thread::sleep_until(start + std::chrono::microseconds(4000 * (k + 1)));
    }
    // Nothing stops the mode explicitly; it ends by its timeout once the points cease.
    ASSERT_TRUE(wait_for(idle, 5000));
    EXPECT_GT(hi, 3.0);
    EXPECT_LT(lo, -3.0);
    EXPECT_EQ(log.count("passthrough timeout"), 1);
    EXPECT_GE(log.count("sero_cycle 4"), 1);
}

} // namespace
