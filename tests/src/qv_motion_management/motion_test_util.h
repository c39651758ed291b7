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
#include <vector>

#include "elog.h"
#include "libalgo_interface.h"
#include "qv_fdcan_data.h"
#include "qvBase.h"
#include "qv_algorithm.h"
#include "qv_fastdds_pub_calls.h"

namespace mtest {

inline std::string make_log_path()
{
    setenv("MOVARC_HW", "sim", 1);
    char dir[] = "/tmp/movarc_motion_test_XXXXXX";
    const char* made = mkdtemp(dir);
    std::string path = std::string(made != nullptr ? made : "/tmp") + "/motion.log";
    elog_init(path.c_str(), 256 * 1024 * 1024, 2);
    return path;
}

// Chosen before main: the device backend is fixed at its first use.
inline const std::string kLogPath = make_log_path();

// Counts log lines written after its construction.
class LogWatch {
public:
    LogWatch() : start_(size()) {}
    std::string text() const
    {
        std::ifstream in(kLogPath, std::ios::binary);
        in.seekg((std::streamoff)start_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    int count(const std::string& what) const
    {
        std::string s = text();
        int n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size()))
            n++;
        return n;
    }

private:
    static size_t size()
    {
        std::ifstream in(kLogPath, std::ios::binary | std::ios::ate);
        return in ? (size_t)in.tellg() : 0;
    }
    size_t start_;
};

template <typename T>
std::vector<T> drain(ThreadSafeQueue<T>& q)
{
    std::vector<T> out;
    T item;
    while (q.try_dequeue(item))
        out.push_back(item);
    return out;
}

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
    qv_pub_calls_clear();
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
