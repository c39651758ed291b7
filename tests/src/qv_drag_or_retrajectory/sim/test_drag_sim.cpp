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
        // The tool board's sensor answers from power-up on.
        qv_sim::nodes().set_boot_to_application(true);
        qv_gpio_ctrl(IO_POWER_5V, 1);
        qv_gpio_ctrl(IO_POWER_RELAY, 1);
        QvBaseData::arm_config.collision_stage = 6;
        for (uint32_t n = 0; n < 6; n++) {
            uint8_t release[3] = {0x02, 0x49, 0x00};
            funcGeneralFrameWR(1, n, release, 3);
        }
        funcRadioRegisterWrite(ARM_DEVICE1, 255, 10, 1);
        QvBaseData::work_mode = CTRL_MODE_MOTION;
        // The threads never end: leave without destroying the state they use.
        std::atexit([] { _exit(::testing::UnitTest::GetInstance()->Failed() ? 1 : 0); });
        std::thread(pthread_fdcan_handle).detach();
        std::thread(pthread_motion_management).detach();
        std::thread(pthread_motion_fdcan2).detach();
        return true;
    }();
    (void)started;
}

JointInfo joint(int n)
{
    std::lock_guard<std::mutex> lock(QvBaseData::force_mtx_);
    return QvBaseData::joint_info[n];
}

bool wait_for(const std::function<bool()>& cond, int ms)
{
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!cond() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return cond();
}

bool idle() { return QvBaseData::qvMotionHandle.funCurrentMode() == 0; }

int drive_mode(int n) { return qv_sim::nodes().joint(n).reg(kModeReg); }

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

TEST_F(DragSim, PauseOfJointTorqueDragSwitchesTheJointsBackToPosition)
{
    drag_teach_config(DragTeachCurrent);
    ASSERT_TRUE(wait_for([] { return drive_mode(0) == 1 && drive_mode(5) == 1; }, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    LogWatch log;
    {
        qvStateMachine& sm = QvBaseData::qvMotionHandle;
        std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
        sm.funcSetCurrenStatus(PAUSE);
    }
    ASSERT_TRUE(wait_for(idle, 3000));
    ASSERT_TRUE(wait_for([] { return drive_mode(0) == 3 && drive_mode(5) == 3; }, 3000));
    EXPECT_EQ(log.count("qvMotionDrag stop"), 1);
    EXPECT_FLOAT_EQ(invoke_libalgo_get_control_loop_period(), 0.001f);
    EXPECT_GT(QvBaseData::re_trajectory.Total_Num, 10);
}

TEST_F(DragSim, SensorDragFollowsAPushAndItsReplayRetracesThePath)
{
    QvBaseData::multiDragTeach.force_frame = 0;
    for (int i = 0; i < 6; i++)
        QvBaseData::multiDragTeach.axis_force_control_mode[i] = i < 3 ? 1 : 0;
    QvBaseData::multiDragTeach.virtual_wall_enable_flag = 0;
    // Away from the singular stretched pose, where the drag stiffens.
    const float home[6] = {0, -10, 80, 0, 60, 0};
    dir.write("home.txt", drag_point_line(home, 6) + "\n");
    ASSERT_EQ(retrajectory_start("home.txt", 1, 0), 0);
    ASSERT_TRUE(wait_for(idle, 20000));
    qv_pub_calls_clear();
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
