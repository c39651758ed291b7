// Drag teaching and replay on the simulated arm with the real motion and
// bus threads. Bounds on time are generous; nothing here measures speed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include "../../qv_motion_management/motion_test_util.h"
#include "../drag_test_util.h"
#include "qv_drag.h"
#include "qv_fdcan_thread.h"
#include "qv_gpio.h"
#include "qv_joint_otg_thread.h"
#include "qv_motion_thread.h"
#include "qv_retrajectory.h"
#include "sim_arm.h"

using mtest::LogWatch;
using Clock = std::chrono::steady_clock;

namespace {

// The drives' mode register: 1 current, 3 position.
constexpr int kModeReg = 48;

// A pose of the arm away from its limits and from the stretched singular pose.
const float kHome[6] = {0, -10, 80, 0, 60, 0};

// The joint-torque drag's gains, as they are set when the arm is put into
// service: the weight gain of each joint makes the drag law's current equal
// the current the drive draws to hold the arm still at kHome; friction is
// left to the operator. Runs before the threads that use the library.
void tune_drag_gains()
{
    float gains[14];
    for (int j = 0; j < 7; j++) {
        gains[j] = 1.0f;
        gains[7 + j] = 0.0f;
    }
    libalgo_set_drag_regulation_factor(gains);
    for (int j = 0; j < 6; j++) {
        QvBaseData::joint_info[j].pos = kHome[j];
        QvBaseData::joint_info[j].speed = 0;
        QvBaseData::joints_cmd[j] = kHome[j];
    }
    invoke_libalgo_update_feedback_data();
    float law[10] = {};
    ASSERT_EQ(invoke_libalgo_dyn_drag_teaching(0.002f, law), 0);
    qv_sim::ArmModel model = qv_sim::arm_model_from_store();
    double pos[7] = {}, none[7] = {}, hold[7] = {};
    for (int j = 0; j < 6; j++) {
        model.sign[j] = QvBaseData::joint_info[j].direction != 0 ? -1.0 : 1.0;
        pos[j] = model.sign[j] * kHome[j];
    }
    qv_sim::drive_currents(model, pos, none, none, hold);
    for (int j = 0; j < 6; j++) {
        // Joints that carry no weight here keep the plain gain.
        if (std::fabs(law[j]) > 20 && std::fabs(hold[j]) > 20)
            gains[j] = (float)(hold[j] / law[j]);
    }
    libalgo_set_drag_regulation_factor(gains);
}

void start_threads_once()
{
    static bool started = [] {
        QvBaseData::current_mode = WORK_MODE_REAL;
        QvBaseData::work_mode = CTRL_MODE_IDL;
        invoke_libalgo_set_robot_type("VO65", "6F");
        QvBaseData::sener_type = "6F";
        QvBaseData::dof = (uint8_t)libalgo_get_rbt_dof();
        // Collision thresholds of a small arm, Nm per speed band, applied unscaled.
        float threshold[7][3] = {};
        for (int j = 0; j < 6; j++)
            for (int b = 0; b < 3; b++)
                threshold[j][b] = (j < 3 ? 3.0f : 1.5f) + b * (j < 3 ? 1.0f : 0.5f);
        libalgo_set_user_collision_threshold(threshold);
        qv_gpio_init();
        qv_sim::reset();
        qv_sim::load_arm_model();
        tune_drag_gains();
        // The tool board's sensor answers from power-up on.
        qv_sim::nodes().set_boot_to_application(true);
        mtest::run_sim_arm(6);
        return true;
    }();
    (void)started;
}

using mtest::joint;
using mtest::wait_for;

bool idle() { return QvBaseData::qvMotionHandle.funCurrentMode() == 0; }

int drive_mode(int n) { return qv_sim::nodes().joint(n).reg(kModeReg); }

// Every arm drive in servo mode m (1 current, 3 position).
bool all_in_mode(int m)
{
    for (int n = 0; n < 6; n++)
        if (drive_mode(n) != m)
            return false;
    return true;
}

class DragSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qv_sim::active());
        start_threads_once();
        {
            qvStateMachine& sm = QvBaseData::qvMotionHandle;
            std::lock_guard<std::mutex> lock(sm.state_machine_mutex);
            sm.funcStopAndClearStatus();
        }
        ASSERT_TRUE(wait_for(idle, 10000));
        ASSERT_TRUE(wait_for(
            [] {
                for (int n = 0; n < 6; n++)
                    if (joint(n).en_flag != 1)
                        return false;
                return true;
            },
            5000));
        const double none[6] = {};
        qv_sim::nodes().set_tool_forces(none);
        QvBaseData::sys_err = 0;
        qv_pub_calls_clear();
    }
    dtest::DataDir dir;
};

// Moves the arm to kHome by replaying a one-point recording.
void go_home(const dtest::DataDir& dir)
{
    dir.write("home.txt", drag_point_line(kHome, 6) + "\n");
    ASSERT_EQ(retrajectory_start("home.txt", 1, 0), 0);
    ASSERT_TRUE(wait_for(idle, 20000));
    qv_pub_calls_clear();
}

TEST_F(DragSim, JointTorqueDragMovesThePushedJointAndRecordsIt)
{
    go_home(dir);
    float start[6];
    for (int j = 0; j < 6; j++)
        start[j] = joint(j).pos;
    drag_teach_config(DragTeachCurrent);
    ASSERT_TRUE(wait_for([] { return all_in_mode(1); }, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Left alone, the arm floats on the drag law's currents.
    for (int j = 0; j < 6; j++)
        EXPECT_NEAR(joint(j).pos, start[j], 0.1) << j;

    qv_sim::nodes().set_external_torque(0, 2.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    qv_sim::nodes().set_external_torque(0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    float end[6];
    for (int j = 0; j < 6; j++)
        end[j] = joint(j).pos;
    drag_teach_config(DragTeachNone);
    ASSERT_TRUE(wait_for(idle, 3000));
    ASSERT_TRUE(wait_for([] { return all_in_mode(3); }, 3000));
    EXPECT_EQ(QvBaseData::sys_err, 0);

    // The pushed joint turned the way of the torque; the others stayed.
    EXPECT_GT(end[0] - start[0], 5.0);
    for (int j = 1; j < 6; j++)
        EXPECT_NEAR(end[j], start[j], 0.2) << j;
    // Back in position mode the arm holds where the drag left it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int j = 0; j < 6; j++)
        EXPECT_NEAR(joint(j).pos, end[j], 0.05) << j;

    // The recording holds the whole movement, from the start to the end.
    std::vector<RetrajPoint> rec;
    ASSERT_EQ(retraj_load(dir.path("drag_default.txt"), 6, rec), 0);
    ASSERT_EQ((int)rec.size(), QvBaseData::re_trajectory.Total_Num);
    EXPECT_EQ(qv_pub_calls().drag_finish, std::vector<int>{(int)rec.size()});
    EXPECT_NEAR(rec.front()[0], start[0], 0.1);
    EXPECT_NEAR(rec.back()[0], end[0], 0.5);
    for (size_t i = 1; i < rec.size(); i++) {
        ASSERT_GE(rec[i][0], rec[i - 1][0] - 1e-3f) << i;
        for (int j = 1; j < 6; j++)
            ASSERT_NEAR(rec[i][j], start[j], 0.2) << i << " " << j;
    }
}

TEST_F(DragSim, PauseOfJointTorqueDragSwitchesTheJointsBackToPosition)
{
    go_home(dir);
    drag_teach_config(DragTeachCurrent);
    ASSERT_TRUE(wait_for([] { return all_in_mode(1); }, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    LogWatch log;
    {
        qvStateMachine& sm = QvBaseData::qvMotionHandle;
        std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
        sm.funcSetCurrenStatus(PAUSE);
    }
    ASSERT_TRUE(wait_for(idle, 3000));
    ASSERT_TRUE(wait_for([] { return all_in_mode(3); }, 3000));
    EXPECT_EQ(log.count("qvMotionDrag stop"), 1);
    EXPECT_FLOAT_EQ(invoke_libalgo_get_control_loop_period(), 0.001f);
    EXPECT_GT(QvBaseData::re_trajectory.Total_Num, 10);
    EXPECT_EQ(qv_pub_calls().drag_finish, std::vector<int>{QvBaseData::re_trajectory.Total_Num});
}

TEST_F(DragSim, SensorDragFollowsAPushAndItsReplayRetracesThePath)
{
    QvBaseData::multiDragTeach.force_frame = 0;
    for (int i = 0; i < 6; i++)
        QvBaseData::multiDragTeach.axis_force_control_mode[i] = i < 3 ? 1 : 0;
    QvBaseData::multiDragTeach.virtual_wall_enable_flag = 0;
    // Away from the singular stretched pose, where the drag stiffens.
    go_home(dir);
    float start[10] = {};
    for (int j = 0; j < 6; j++)
        start[j] = joint(j).pos;
    Pose p0 = invoke_forward_kinematics(start);

    drag_teach_config(DragTeachCustom);
    ASSERT_TRUE(wait_for([] { return QvBaseData::re_trajectory.Total_Num > 50; }, 3000));
    const double push[6] = {25, 0, 0, 0, 0, 0};
    qv_sim::nodes().set_tool_forces(push);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double none[6] = {};
    qv_sim::nodes().set_tool_forces(none);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    drag_teach_config(DragTeachNone);
    ASSERT_TRUE(wait_for(idle, 3000));

    float end[10] = {};
    for (int j = 0; j < 6; j++)
        end[j] = joint(j).pos;
    Pose p1 = invoke_forward_kinematics(end);
    double moved = std::hypot(p1.position.x - p0.position.x, p1.position.y - p0.position.y,
                              p1.position.z - p0.position.z);
    ASSERT_GT(moved, 0.005) << "the push did not move the tool";

    // Read back the recording; then go home and replay it.
    std::vector<RetrajPoint> rec;
    ASSERT_EQ(retraj_load(dir.path("drag_default.txt"), 6, rec), 0);
    ASSERT_EQ((int)rec.size(), QvBaseData::re_trajectory.Total_Num);
    ASSERT_EQ(retrajectory_start((int)SOURCE_ID_END_KEY, false), 0); // back to the first point
    ASSERT_TRUE(wait_for(idle, 20000));
    for (int j = 0; j < 6; j++)
        EXPECT_NEAR(joint(j).pos, rec[0][j], 0.05) << j;
    ASSERT_EQ(retrajectory_start("drag_default.txt", 9, 0), 0);
    // Every position seen on the way lies close to the recorded path.
    double worst = 0;
    auto t0 = Clock::now();
    while (!idle() && Clock::now() - t0 < std::chrono::seconds(20)) {
        float q[6];
        for (int j = 0; j < 6; j++)
            q[j] = joint(j).pos;
        double best = 1e9;
        for (const auto& r : rec) {
            double d = 0;
            for (int j = 0; j < 6; j++)
                d = std::fmax(d, std::fabs(q[j] - r[j]));
            best = std::fmin(best, d);
        }
        worst = std::fmax(worst, best);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(idle());
    // Recorded points lie up to one period's travel apart, and the filter
    // rounds sharp turns a little.
    EXPECT_LT(worst, 0.5);
    for (int j = 0; j < 6; j++)
        EXPECT_NEAR(joint(j).pos, rec.back()[j], 0.05) << j;
    auto reach = qv_pub_calls().move_reach;
    ASSERT_EQ(reach.size(), 2u);
    EXPECT_EQ(reach[0].source_id, SOURCE_ID_END_KEY);
    EXPECT_EQ(reach[1].source_id, 9u);
}

} // namespace
