// Command handlers racing the threads that read what they write: the control
// tick and the bus parser, the wait-for-configuration poll, the simulation
// pass and another handler installing a mode. Run under ThreadSanitizer these
// show every write under the lock its readers hold; under AddressSanitizer a
// mode lost between a handler's check and its install shows as a leak.
#include <gtest/gtest.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "fastdds_test_util.h"
#include "param_test_util.h"
#include "qv_ending.h"
#include "qv_fastdds.h"
#include "qv_fastdds_pub.h"
#include "qv_fdcan_data.h"
#include "qv_motion_tick.h"

namespace {

using ptest::I;
using ptest::S;
using ptest::send;

// Runs body in a second thread until the test's own loop is done.
class Racer {
public:
    template <typename F>
    explicit Racer(F body)
        : thread_([this, body] {
              while (!done_)
                  body();
          })
    {
    }
    ~Racer()
    {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class Races : public ::testing::Test {
protected:
    void SetUp() override
    {
        ftest::reset_state();
        QvBaseData::current_mode = WORK_MODE_REAL;
        QvBaseData::toolDevice = 0;
        QvBaseData::sener_type = "B";
    }
    void TearDown() override
    {
        QvBaseData::current_mode = WORK_MODE_REAL;
        QvBaseData::work_mode = CTRL_MODE_IDL;
        ftest::clear_modes();
        ftest::reset_state();
        QvBaseData::gripper_reach_info_pub = MoveInfo{};
    }
};

TEST_F(Races, GripperAndHandCommandsAgainstTheTickAndTheParser)
{
    {
        Racer bus([] {
            std::lock_guard<std::mutex> force(QvBaseData::force_mtx_);
            // A finished gripper action, then the idle poll of the tick.
            uint8_t frame[64] = {};
            frame[1] = 0x04;
            endding_recive_data_handle(frame, 64);
            funcRadioStatusRead();
            QvBaseData::queue_canfd0_cmd.clear();
        });
        for (int k = 1; k <= 300; k++) {
            send("set_gripper_position", {I(100), I(k)});
            send("set_hand_speed", {I(k)});
            send("set_hand_force", {I(k)});
            send(k % 2 ? "set_gesture_sequence" : "set_action_sequence", {I(1), I(k)});
        }
    }
    EXPECT_EQ(QvBaseData::toolDevice, 2);
}

TEST_F(Races, RobotSelectionAgainstTheWaitConfigPoll)
{
    QvBaseData::work_mode = CTRL_MODE_WAIT_CFG;
    {
        Racer motion([] { motion_thread_pass(-1); });
        for (int k = 0; k < 20; k++)
            send("set_robot", {S("VO65"), S(k % 2 ? "6F" : "B"), I(6)});
        send("set_robot", {S("VO65"), S("B"), I(6)});
    }
    EXPECT_EQ(QvBaseData::sener_type, "B");
}

TEST_F(Races, RobotSelectionAgainstTheControlTick)
{
    QvBaseData::work_mode = CTRL_MODE_MOTION;
    const int timer = timerfd_create(CLOCK_MONOTONIC, 0);
    ASSERT_GE(timer, 0);
    itimerspec spec = {};
    spec.it_value.tv_nsec = 1000000;
    spec.it_interval.tv_nsec = 1000000;
    ASSERT_EQ(timerfd_settime(timer, 0, &spec, nullptr), 0);
    {
        Racer motion([timer] { motion_thread_pass(timer); });
        for (int k = 0; k < 10; k++)
            send("set_robot", {S("VO65"), S(k % 2 ? "6F" : "B"), I(6)});
        send("set_robot", {S("VO65"), S("B"), I(6)});
    }
    close(timer);
    EXPECT_EQ(QvBaseData::sener_type, "B");
}

TEST_F(Races, SimulationPassAgainstTheStatusPublisher)
{
    QvBaseData::current_mode = WORK_MODE_SIMULATION;
    QvBaseData::work_mode = CTRL_MODE_MOTION;
    MoveConfig::MoveJData m{};
    m.m_source_id = 5;
    m.m_id = 1;
    m.m_joint[0] = 20;
    m.m_v = 0.5f;
    func_moveJ(m);
    ASSERT_EQ(ftest::mode_number(), WORK_MODE_TRAJECTORY);
    {
        Racer motion([] { motion_thread_pass(-1); });
        for (int k = 0; k < 300; k++) {
            pub_arm_status();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
}

TEST_F(Races, DragTeachAgainstAJointMove)
{
    for (int round = 0; round < 50; round++) {
        {
            Racer drag([] {
                send("start_drag_teach", {I(1)});
                send("stop_drag_teach");
            });
            MoveConfig::MoveJData m{};
            m.m_source_id = 5;
            m.m_id = round;
            m.m_joint[0] = 10;
            m.m_v = 0.5f;
            func_moveJ(m);
        }
        ftest::clear_modes();
    }
}

} // namespace
