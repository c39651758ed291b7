// Shared by the command-interface tests: a scratch run folder with the port
// file, a look at the log, a clean shared state, and movctl as the peer in
// another process.
#ifndef FASTDDS_TEST_UTIL_H
#define FASTDDS_TEST_UTIL_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "elog.h"
#include "test_log.h"
#include "libalgo_interface.h"
#include "qvBase.h"
#include "qv_algorithm.h"
#include "qv_fastdds.h"
#include "qv_fastdds_pub_calls.h"
#include "qv_thread_run.h"

namespace ftest {

// RUN/a/b/c below a fresh folder; the port file lives in RUN/data.
using RunDir = testkit::RunDir;

inline void write_port_file(const RunDir& d, const std::string& text)
{
    std::ofstream(d.run + "/data/port_num.txt") << text;
}

inline std::string setup_process()
{
    setenv("MOVARC_HW", "sim", 1);
    RunDir d = testkit::run_dir("movarc_fastdds");
    std::string log = d.run + "/log/fastdds.log";
    elog_init(log.c_str(), 256 * 1024 * 1024, 2);
    if (chdir(d.cwd.c_str()) != 0)
        perror("chdir");
    return log;
}

// Chosen before main: the device backend is fixed at its first use, and the
// port file is read relative to the working folder.
inline const std::string kLogPath = setup_process();

inline RunDir current_run()
{
    char buf[4096];
    std::string cwd = getcwd(buf, sizeof(buf)) ? buf : "";
    RunDir d;
    d.cwd = cwd;
    d.run = cwd.substr(0, cwd.size() - std::string("/a/b/c").size());
    return d;
}

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts log lines written after its construction.
struct LogWatch : testkit::LogWatch {
    LogWatch() : testkit::LogWatch(kLogPath) {}
};

// The environment of a test program that runs the controller's threads
// beside its tests. At the end it stops them in the reverse order of their
// start and deletes the DDS participants, so that nothing of theirs stays in
// /dev/shm, then leaves with the tests' verdict without destroying what a
// thread that did not stop may still use.
class EndlessThreads : public ::testing::Environment {
public:
    void start(QvThread id, void (*body)())
    {
        started_.push_back(id);
        std::thread([this, id, body] {
            body();
            done_[id] = true;
        }).detach();
    }

    void TearDown() override
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (auto it = started_.rbegin(); it != started_.rend(); ++it) {
            qv_thread_stop(*it);
            while (!done_[*it] && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (done_[QV_THREAD_DDS])
            motionPubSub.DeletePubSub();
        bool passed = ::testing::UnitTest::GetInstance()->Passed();
        testkit::ScratchFolders::instance().finish(passed);
        fflush(stdout);
        _exit(passed ? 0 : 1);
    }

private:
    std::vector<QvThread> started_;
    std::atomic<bool> done_[QV_THREAD_COUNT] = {};
};

inline void clear_modes()
{
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
    std::lock_guard<std::mutex> lock(sm.Mutex);
    delete sm.currentMontion;
    delete sm.nextMontion;
    sm.currentMontion = nullptr;
    sm.nextMontion = nullptr;
}

// Six-axis VO65 with joints on line, nothing queued, no mode.
inline void reset_state(const char* model = "VO65")
{
    clear_modes();
    QvBaseData::queue_joint_cmd.clear();
    QvBaseData::queue_canfd0_cmd.clear();
    QvBaseData::queue_canfd1_cmd.clear();
    QvBaseData::queue_ending_cmd.clear();
    std::memset(QvBaseData::joint_info, 0, sizeof(QvBaseData::joint_info));
    std::memset(QvBaseData::fdcan2_info, 0, sizeof(QvBaseData::fdcan2_info));
    QvBaseData::custom_arm_info = CustomArmInfo{};
    QvBaseData::sys_err = 0;
    QvBaseData::arm_status = E_ARM_IDLE;
    QvBaseData::arm_type = model;
    invoke_libalgo_set_robot_type(model, "B");
    QvBaseData::dof = (uint8_t)libalgo_get_rbt_dof();
    invoke_libalgo_set_control_loop_period(0.001f);
    invoke_initialize_trajectory();
    // The arm ready to move: in MOTION, powered, its joints enabled.
    QvBaseData::work_mode = CTRL_MODE_MOTION;
    QvBaseData::arm_config.robot_power = 1;
    for (int i = 0; i < QvBaseData::dof; i++) {
        QvBaseData::joint_info[i].id = i + 1;
        QvBaseData::joint_info[i].en_flag = 1;
        QvBaseData::joint_info[i].online = true;
    }
    qv_pub_calls_clear();
}

inline int mode_number()
{
    return QvBaseData::qvMotionHandle.funCurrentMode();
}

inline FunStatus mode_status()
{
    return QvBaseData::qvMotionHandle.funcGetCurrenStatus();
}

#ifdef MOVCTL_PROGRAM
// Runs movctl with the arguments and returns its standard output.
inline std::string movctl(const std::string& args)
{
    std::string cmd = std::string(MOVCTL_PROGRAM) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return "";
    std::string out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

inline std::future<std::string> movctl_async(const std::string& args)
{
    return std::async(std::launch::async, [args] { return movctl(args); });
}

// One sample of "movctl record": its arrival and its "path = value" members.
struct Sample {
    long long us = 0;
    std::map<std::string, std::string> v;
    double num(const std::string& path) const
    {
        auto it = v.find(path);
        return it == v.end() ? -12345.0 : std::stod(it->second);
    }
};

inline std::vector<Sample> parse_record(const std::string& out)
{
    std::vector<Sample> samples;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("@ ", 0) == 0) {
            samples.emplace_back();
            samples.back().us = std::stoll(line.substr(2));
            continue;
        }
        size_t eq = line.find(" = ");
        if (eq != std::string::npos && !samples.empty())
            samples.back().v[line.substr(0, eq)] = line.substr(eq + 3);
    }
    return samples;
}
#endif

} // namespace ftest

#endif
