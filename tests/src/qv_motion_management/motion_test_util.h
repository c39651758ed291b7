// Shared by the motion-core tests: the simulated devices, a look at the log,
// a clean shared state and a scripted mode.
#ifndef MOTION_TEST_UTIL_H
#define MOTION_TEST_UTIL_H

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "elog.h"
#include "test_log.h"
#include "libalgo_interface.h"
#include "qv_fdcan_data.h"
#include "qvBase.h"
#include "qv_algorithm.h"
#include "qv_fastdds_pub_calls.h"
#include "qv_fdcan_thread.h"
#include "qv_gpio.h"
#include "qv_joint_otg_thread.h"
#include "qv_motion_thread.h"
#include "sim_arm.h"
#include "test_wait.h"

namespace mtest {

// Chosen before main: the device backend is fixed at its first use.
inline const std::string kLogPath = testkit::sim_log_path("motion", 256 * 1024 * 1024);

// Counts log lines written after its construction.
struct LogWatch : testkit::LogWatch {
    LogWatch() : testkit::LogWatch(kLogPath) {}
};

using testkit::drain;

// Removes every mode, frame, command and error; VO65 with its defaults.
inline void reset_motion_state(const char* model = "VO65")
{
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    {
        std::lock_guard<std::mutex> lock(sm.Mutex);
        delete sm.currentMontion;
        delete sm.nextMontion;
        sm.currentMontion = nullptr;
        sm.nextMontion = nullptr;
    }
    QvBaseData::queue_joint_cmd.clear();
    QvBaseData::queue_canfd0_cmd.clear();
    QvBaseData::queue_canfd1_cmd.clear();
    QvBaseData::queue_ending_cmd.clear();
    std::memset(QvBaseData::joint_info, 0, sizeof(QvBaseData::joint_info));
    std::memset(QvBaseData::fdcan2_info, 0, sizeof(QvBaseData::fdcan2_info));
    std::memset(QvBaseData::joints_cmd, 0, sizeof(QvBaseData::joints_cmd));
    std::memset(QvBaseData::joints_cmd_speed, 0, sizeof(QvBaseData::joints_cmd_speed));
    std::memset(QvBaseData::joints_current, 0, sizeof(QvBaseData::joints_current));
    QvBaseData::custom_arm_info = CustomArmInfo{};
    QvBaseData::sys_err = 0;
    QvBaseData::fdcan1_fifo = 0;
    QvBaseData::arm_status = E_ARM_IDLE;
    QvBaseData::arm_type = model;
    QvBaseData::sener_type = "B";
    invoke_libalgo_set_robot_type(model, "B");
    QvBaseData::dof = (uint8_t)libalgo_get_rbt_dof();
    invoke_libalgo_set_control_loop_period(0.001f);
    // The arm ready to move: in MOTION, powered, its joints enabled and on line.
    QvBaseData::work_mode = CTRL_MODE_MOTION;
    QvBaseData::arm_config.robot_power = 1;
    for (int i = 0; i < QvBaseData::dof; i++) {
        QvBaseData::joint_info[i].en_flag = 1;
        QvBaseData::joint_info[i].online = true;
    }
    qv_pub_calls_clear();
}

// Powers the simulated arm (already reset and given its model), releases and
// enables its six joints and runs the bus, motion and expansion-axis threads.
// The threads never end: the program leaves without destroying what they use.
inline void run_sim_arm(int collision_stage)
{
    qv_gpio_ctrl(IO_POWER_5V, 1);
    qv_gpio_ctrl(IO_POWER_RELAY, 1);
    QvBaseData::arm_config.robot_power = 1;
    QvBaseData::arm_config.collision_stage = collision_stage;
    for (uint32_t n = 0; n < 6; n++) {
        uint8_t release[3] = {0x02, 0x49, 0x00};
        funcGeneralFrameWR(1, n, release, 3);
    }
    funcRadioRegisterWrite(ARM_DEVICE1, 255, 10, 1);
    QvBaseData::work_mode = CTRL_MODE_MOTION;
    std::atexit([] { _exit(::testing::UnitTest::GetInstance()->Failed() ? 1 : 0); });
    std::thread(pthread_fdcan_handle).detach();
    std::thread(pthread_motion_management).detach();
    std::thread(pthread_motion_fdcan2).detach();
}

// A joint's record as the bus thread last wrote it.
inline JointInfo joint(int n)
{
    std::lock_guard<std::mutex> lock(QvBaseData::force_mtx_);
    return QvBaseData::joint_info[n];
}

inline bool wait_for(const std::function<bool()>& cond, int ms)
{
    return testkit::wait_for(cond, ms, 2);
}

// A mode whose operations are scripted; it counts its calls.
class ScriptedMode : public qvMontionManagement {
public:
    explicit ScriptedMode(int number, int* deleted = nullptr) : number_(number), deleted_(deleted) {}
    ~ScriptedMode() override
    {
        if (deleted_ != nullptr)
            (*deleted_)++;
    }
    int funCurrentMode() override { return number_; }
    int startConfig() override { return step(CONFIG); }
    int funcLoop() override { return step(LOOP); }
    int funcPause() override { return step(PAUSE); }
    int funcContinue() override { return step(CONTINUE); }
    int funcStop() override { return step(STOP); }
    int funcSlowStop() override { return step(SLOW_STOP); }
    int funcWait() override { return step(WAIT); }

    std::vector<FunStatus> calls;
    // Result of each operation; 0 unless set.
    int results[STATUS_MAX] = {};
    // Pushes one command per step, as a moving mode does.
    bool push = false;

private:
    int step(FunStatus s)
    {
        calls.push_back(s);
        if (push) {
            JointPosServoCmd c = {};
            c.id[0] = 1;
            QvBaseData::queue_joint_cmd.enqueue(c);
        }
        return results[s];
    }
    int number_;
    int* deleted_;
};

} // namespace mtest

#endif
