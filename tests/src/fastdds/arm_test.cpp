// The controller in this process on the simulated arm, with its DDS, motion,
// bus and expansion-axis threads, commanded by movctl in another process:
// planned joint moves with their reach reports, pause, continue and stop, a
// jog ended by an emergency stop, and a single step.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "test_wait.h"
#include "fastdds_test_util.h"
#include "qv_fastdds.h"
#include "qv_fdcan_data.h"
#include "qv_fdcan_thread.h"
#include "qv_gpio.h"
#include "qv_joint_otg_thread.h"
#include "qv_motion_thread.h"
#include "qv_trajectory_planning.h"
#include "sim_arm.h"

namespace {

using Clock = std::chrono::steady_clock;
using ftest::movctl;
using ftest::movctl_async;
using ftest::parse_record;
using ftest::Sample;

using testkit::sleep_ms;
using testkit::wait_for;

// Returns a copy taken under the library mutex, because the controller's threads run at the same
// time as the tests. The index counts from 0, while the jog and step commands count joints from 1.
JointInfo joint(int n)
{
    std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
    return QvBaseData::joint_info[n];
}

bool idle() { return ftest::mode_number() == 0; }

// Brings the controller up once for the whole program. Its threads keep running between tests, so
// the arm's position and mode carry over from one test to the next.
class Arm : public ftest::EndlessThreads {
public:
    void SetUp() override
    {
        ftest::write_port_file(ftest::current_run(), "55F0\n");
        QvBaseData::current_mode = WORK_MODE_REAL;
        QvBaseData::work_mode = CTRL_MODE_INIT;
        // The model a peer would select with its parameter command.
        invoke_libalgo_set_robot_type("VO65", "B");
        // Read back from the library, so this has to follow the selection of the robot type.
        QvBaseData::dof = (uint8_t)libalgo_get_rbt_dof();
        // Wide thresholds: the simulated drive's current follows its speed,
        // not the arm's dynamics.
        float threshold[7][3];
        for (auto& band : threshold)
            band[0] = band[1] = band[2] = 100.0f;
        libalgo_set_user_collision_threshold(threshold);
        QvBaseData::arm_config.collision_stage = 6;
        qv_gpio_init();
        // The reset comes before the power outputs and the joint frames, so that those act on the
        // freshly reset arm.
        qv_sim::reset();
        qv_gpio_ctrl(IO_POWER_5V, 1);
        qv_gpio_ctrl(IO_POWER_RELAY, 1);
        QvBaseData::arm_config.robot_power = 1;
        for (uint32_t n = 0; n < 6; n++) {
            uint8_t release[3] = {0x02, 0x49, 0x00};
            funcGeneralFrameWR(1, n, release, 3);
        }
        funcRadioRegisterWrite(ARM_DEVICE1, 255, 10, 1);
        // Started only after model, thresholds and power are in place, so that no thread runs on a
        // half-prepared setup.
        start(QV_THREAD_DDS, pthread_fastdds);
        start(QV_THREAD_MOTION, pthread_motion_management);
        start(QV_THREAD_FDCAN2, pthread_motion_fdcan2);
        start(QV_THREAD_FDCAN, pthread_fdcan_handle);
        // Bring-up done: the tool board's version is known, the handshake is next.
        QvBaseData::ending_status.hardware_version = 1;
        // Left waiting for the handshake on purpose: the first test's SetUp answers it and brings
        // the mode to CTRL_MODE_MOTION.
        QvBaseData::work_mode = CTRL_MODE_WAIT_CFG;
    }
};
// The test framework takes ownership of the object and calls its SetUp before the first test.
const auto* const kArm = ::testing::AddGlobalTestEnvironment(new Arm);

void publish(const std::string& args)
{
    // "published" in the output tells only that the peer sent the sample, not that the controller
    // received it.
    std::string out = movctl("publish " + args);
    EXPECT_NE(out.find("published"), std::string::npos) << args << "\n" << out;
}

// Best effort loses a sample sent before the controller's reader has matched
// the peer's writer; a command whose receipt does not show in the log is
// sent again.
void publish_until_logged(const std::string& args, const std::string& line)
{
    // Each attempt opens its log watch before it publishes, so a quick receipt is not missed and
    // older lines do not count. A command may reach the controller more than once.
    for (int attempt = 0; attempt < 3; attempt++) {
        ftest::LogWatch log;
        publish(args);
        if (wait_for([&] { return log.count(line) > 0; }, 1000))
            return;
    }
    ADD_FAILURE() << "no receipt of " << args;
}

size_t queued_moves()
{
    // Held for the whole access, so that the current motion object is looked up and used under one
    // lock. The mode check is what makes the cast below valid; in any other mode the answer is 0.
    std::lock_guard<std::mutex> requests(QvBaseData::qvMotionHandle.state_machine_mutex);
    qvMontionManagement* m = QvBaseData::qvMotionHandle.getCurrentClass();
    if (m == nullptr || m->funCurrentMode() != WORK_MODE_TRAJECTORY)
        return 0;
    return static_cast<qvMotionTrajectoryPlanning*>(m)->point_queue.size();
}

// For commands whose effect is visible in the controller's state. The condition is polled for up
// to a second after each of three attempts.
void publish_until(const std::string& args, const std::function<bool()>& seen)
{
    for (int attempt = 0; attempt < 3; attempt++) {
        publish(args);
        if (wait_for(seen, 1000))
            return;
    }
    ADD_FAILURE() << "no effect of " << args;
}

std::string movej(int id, const float* q, float v, int connect)
{
    // to_string writes six decimals, so an angle of 10 on the first joint reads
    // "m_joint[0]=10.000000".
    std::string s = "movejtopic m_source_id=9 m_id=" + std::to_string(id);
    for (int j = 0; j < 6; j++)
        s += " m_joint[" + std::to_string(j) + "]=" + std::to_string(q[j]);
    return s + " m_v=" + std::to_string(v) + " m_trajectory_connect=" + std::to_string(connect);
}

double max_error(const float* q)
{
    // The largest deviation of the six joints counts. Each joint is read under its own lock, so
    // the values are not one common snapshot.
    double e = 0;
    for (int j = 0; j < 6; j++)
        e = std::fmax(e, std::fabs(joint(j).pos - q[j]));
    return e;
}

class ArmCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the first test finds another mode and performs the handshake; later ones go
        // straight to the checks below.
        if (QvBaseData::work_mode != CTRL_MODE_MOTION) {
            std::string out = movctl("answer 20");
            ASSERT_NE(out.find("answered"), std::string::npos) << out;
            ASSERT_TRUE(wait_for([] { return QvBaseData::work_mode == CTRL_MODE_MOTION; }, 3000));
        }
        ASSERT_TRUE(wait_for(
            [] {
                for (int n = 0; n < 6; n++)
                    if (joint(n).en_flag != 1)
                        return false;
                return true;
            },
            5000));
        // A motion left over from the previous test has to end first. The error code is cleared
        // after that, so that it cannot be set again by the old motion.
        ASSERT_TRUE(wait_for(idle, 10000));
        QvBaseData::sys_err = 0;
    }
};

TEST_F(ArmCommands, JointMovesReachTheirTargetsWithReachReports)
{
    const float a[6] = {10, -10, 20, 0, 30, 0};
    const float b[6] = {20, -5, 40, 5, 40, 10};
    const float c[6] = {0, 0, 30, 0, 45, 0};
    // Drops publications of earlier tests, so that the list gathered further down belongs to these
    // three moves.
    qv_pub_calls_clear();
    auto reaches = movctl_async("record movereachtopic 16");
    // The recorder is a process of its own and needs time to match the controller's writer, or the
    // first report could be lost.
    sleep_ms(1000);
    // Moves with connect 1 are only queued, which the growing count confirms. The third, with
    // connect 0, closes the chain and starts the motion.
    publish_until(movej(1, a, 0.5f, 1), [] { return queued_moves() == 1; });
    publish_until(movej(2, b, 0.5f, 1), [] { return queued_moves() == 2; });
    publish_until_logged(movej(3, c, 0.5f, 0), "current_status changed CONFIG");
    EXPECT_TRUE(wait_for([&] { return idle() && max_error(c) < 0.05; }, 12000)) << max_error(c);
    std::vector<Sample> status = parse_record(movctl("record armstatustopic 1"));
    ASSERT_FALSE(status.empty());
    EXPECT_NEAR(status.back().num("m_joints[4].m_current_angle"), 45.0, 0.05);
    EXPECT_EQ(status.back().num("m_joints[4].m_en_flag"), 1);
    std::vector<Sample> r = parse_record(reaches.get());
    std::vector<double> reached;
    for (const Sample& s : r) {
        EXPECT_EQ(s.num("m_source_id"), 9);
        if (s.num("m_connect") == 1)
            reached.push_back(s.num("m_move_id"));
    }
    // What the controller handed to its publisher, shown on failure. It tells a report that was
    // never made from one lost on the way.
    std::string sent;
    for (const MoveInfo& m : qv_pub_calls().move_reach)
        sent += std::to_string(m.move_id) + ":" + std::to_string(m.connect) + " ";
    EXPECT_EQ(reached, (std::vector<double>{1, 2, 3})) << "reported " << sent;
    ASSERT_FALSE(r.empty());
    // Four reports for three moves: one with connect 1 for each, then a last one with connect 0
    // that ends the chain.
    EXPECT_EQ(r.back().num("m_connect"), 0);
    EXPECT_EQ(r.size(), 4u);
}

TEST_F(ArmCommands, PauseContinueAndStop)
{
    // The target is set relative to the present position. 100 degrees at a ratio of 0.03 take long
    // enough for pause, continue and stop to fall within the move.
    float far[6] = {};
    for (int j = 0; j < 6; j++)
        far[j] = joint(j).pos;
    far[0] += 100;
    publish_until_logged(movej(5, far, 0.03f, 0), "current_status changed CONFIG");
    float start = joint(0).pos;
    // The arm must be seen moving first, otherwise the standstill checked after the pause would
    // prove nothing.
    ASSERT_TRUE(wait_for([&] { return std::fabs(joint(0).pos - start) > 1; }, 5000));
    publish_until_logged("moveconfigtopic m_command=3", "ConfigData pause");
    // Leaves time to brake. Only the following half second is compared, so the braking distance
    // does not count as motion.
    sleep_ms(1500);
    float p1 = joint(0).pos;
    sleep_ms(500);
    EXPECT_NEAR(joint(0).pos, p1, 0.05) << "still moving while paused";
    publish_until_logged("moveconfigtopic m_command=4", "ConfigData config.m_command 4");
    EXPECT_TRUE(wait_for([&] { return std::fabs(joint(0).pos - p1) > 0.5; }, 3000));
    publish_until_logged("moveconfigtopic m_command=1", "ConfigData config.m_command 1");
    EXPECT_TRUE(wait_for(idle, 5000));
    float p2 = joint(0).pos;
    sleep_ms(300);
    EXPECT_NEAR(joint(0).pos, p2, 0.05);
    // Reaching the target would also make the arm idle, so the remaining distance shows that the
    // stop ended the move.
    EXPECT_GT(far[0] - p2, 1.0) << "the stop came after the target";
}

TEST_F(ArmCommands, EmergencyStopEndsAJog)
{
    float start = joint(1).pos;
    // Joint 2 in the command is joint(1) here. A jog has no target, so without the emergency stop
    // below it would simply go on.
    publish_until_logged("moveteachnormaltopic m_type=1 m_joint=2 m_direction=1 m_speed=10", "TeachNormalData");
    ASSERT_EQ(ftest::mode_number(), WORK_MODE_TEACH);
    EXPECT_TRUE(wait_for([&] { return joint(1).pos - start > 0.5; }, 4000));
    publish_until_logged("moveconfigtopic m_command=5", "ConfigData config.m_command 5");
    EXPECT_TRUE(wait_for(idle, 4000));
    float p = joint(1).pos;
    // Idle alone does not prove standstill, so the position is compared again after 300 ms.
    sleep_ms(300);
    EXPECT_NEAR(joint(1).pos, p, 0.05);
}

TEST_F(ArmCommands, SingleStep)
{
    // Earlier tests leave the arm at varying positions, so the step is measured from here: from 30
    // degrees the target would be 33.
    float start = joint(2).pos;
    publish_until_logged("moveteachsteptopic m_source_id=3 m_type=1 m_joint=3 m_step=3 m_speed=0.3",
                         "TeachStepData");
    // Idle is required together with the position, so that merely passing the target does not
    // count as arrival.
    EXPECT_TRUE(wait_for([&] { return idle() && std::fabs(joint(2).pos - (start + 3)) < 0.05; }, 6000))
        << joint(2).pos - start;
}

} // namespace
