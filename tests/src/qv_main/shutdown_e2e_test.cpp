// Stopping the real movarc on the simulated arm by a signal, as kill and
// Ctrl-C do: a running joint move comes to rest without a set-point jump, the
// program exits 0 within 2 s, its log ends with the stop line and none of the
// shared-memory files its DDS participants used stays in /dev/shm. Each run
// also has five movctl peers at once, two of them started before movarc,
// found without multicast.
#include <gtest/gtest.h>
#include <net/if.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_util.h"
#include "scratch_dir.h"
#include "test_wait.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;
using testkit::wait_for;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The shared-memory files a process has mapped now.
std::set<std::string> shm_files(pid_t pid)
{
    std::set<std::string> files;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        size_t at = line.find("/dev/shm/");
        if (at != std::string::npos)
            files.insert(line.substr(at));
    }
    return files;
}

std::string last_line(const std::string& text)
{
    size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return "";
    size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Waits up to ms for the child's end; its wait status, or -1 while it runs.
int wait_exit(pid_t pid, int ms)
{
    int status = -1;
    wait_for([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms, 2);
    return status;
}

// Speeds (deg/s) of joint 1 over windows of at least 40 ms of the trace, at
// the middle of each window: the arrival jitter of single statuses (about a
// millisecond) would swamp a difference of neighbours.
constexpr double kWindow = 0.04;
struct Speed {
    double t, v;
};

// Calls f(earlier, later) for every sample and the first one at least a
// window after it.
template <typename T, typename F>
void window_pairs(const std::vector<T>& s, F f)
{
    size_t j = 0;
    for (size_t i = 0; i < s.size(); i++) {
        j = std::max(j, i + 1);
        while (j < s.size() && s[j].t - s[i].t < kWindow)
            j++;
        if (j == s.size())
            break;
        f(s[i], s[j]);
    }
}

std::vector<Speed> joint1_speeds(const std::vector<Status>& s)
{
    std::vector<Speed> out;
    window_pairs(s, [&](const Status& a, const Status& b) {
        out.push_back({(a.t + b.t) / 2, (b.q[0] - a.q[0]) / (b.t - a.t)});
    });
    return out;
}

// The largest fall of the speed's magnitude per second between windows at
// least a window apart.
double largest_deceleration(const std::vector<Speed>& v)
{
    double worst = 0;
    window_pairs(v, [&](const Speed& a, const Speed& b) {
        worst = std::fmax(worst, (std::fabs(a.v) - std::fabs(b.v)) / (b.t - a.t));
    });
    return worst;
}

// As on a machine whose lo has no multicast, discovery rests on the initial
// peers of the loopback profile alone. Changed only in the private network
// namespace that ctest runs this program in, never in the machine's own.
class NoMulticast : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The private namespace has lo alone.
        struct if_nameindex* names = if_nameindex();
        bool lo_alone = names != nullptr && names[0].if_name != nullptr && std::string(names[0].if_name) == "lo" &&
                        names[1].if_name == nullptr;
        if_freenameindex(names);
        if (!lo_alone) {
            std::printf("not in a private network namespace: multicast left as it is\n");
            return;
        }
        ASSERT_EQ(system("ip route del 224.0.0.0/4 dev lo 2>/dev/null; ip link set lo multicast off"), 0);
    }
};
const auto* const kNoMulticast = ::testing::AddGlobalTestEnvironment(new NoMulticast);

// Joint 1's speed at the signal: fast enough that a halt within one window
// stands out from braking.
constexpr double kSignalSpeed = 60;

class Movarc : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testkit::run_dir("movarc-shutdown");
        std::ofstream(dir_.run + "/data/port_num.txt") << "55F0\n";
        log_path_ = dir_.run + "/log/movarc/movarc.log";
    }

    void TearDown() override
    {
        for (pid_t* p : {&movarc_, &trace_})
            stop_child(*p, SIGKILL);
    }

    void start_movarc() { movarc_ = spawn({MOVARC_PROGRAM}, dir_.cwd, dir_.run + "/stdout.txt"); }

    bool started() const
    {
        return wait_for([&] { return slurp(log_path_).find("start movarc") != std::string::npos; }, 10000, 20);
    }

    std::string log() const { return slurp(log_path_); }

    testkit::RunDir dir_;
    std::string log_path_;
    pid_t movarc_ = -1;
    pid_t trace_ = -1;
};

class StopWhileMoving : public Movarc, public ::testing::WithParamInterface<int> {};

TEST_P(StopWhileMoving, ArmComesToRestAndEverythingIsReleased)
{
    const int sig = GetParam();
    const std::string trace_path = dir_.run + "/trace.txt";
    // Two peers before the controller: the status recorder and the answer.
    trace_ = spawn({MOVCTL_PROGRAM, "status", "--trace", "120"}, dir_.run, trace_path);
    auto answer = std::async(std::launch::async, [] { return movctl("answer 60"); });
    start_movarc();
    Result a = answer.get();
    ASSERT_EQ(a.code, 0) << a.out;

    // Five peers at once: the recorder, three waiting for a status and one
    // selecting the arm, each among seven participants.
    std::vector<std::future<Result>> waits;
    for (int i = 0; i < 3; i++)
        waits.push_back(std::async(std::launch::async, [] { return movctl("wait armstatustopic 20"); }));
    std::string select = dir_.run + "/select.txt";
    std::ofstream(select) << "set_robot VO65 B 6\n"
                             "param set_dynamic_compensation f:1*6 f:1*6 f:30*6 f:40*6 f:50*6\n"
                             "enable 20\n";
    Result s = movctl("run " + select);
    ASSERT_EQ(s.code, 0) << s.out;
    for (auto& w : waits) {
        Result r = w.get();
        EXPECT_EQ(r.code, 0) << r.out;
    }

    // A long joint move; the signal comes once joint 1 turns fast.
    Result m = movctl("movej 150 30 60 0 90 0 --v 1");
    ASSERT_EQ(m.code, 0) << m.out;
    ASSERT_TRUE(wait_for(
        [&] {
            std::vector<Speed> v = joint1_speeds(parse_trace(slurp(trace_path)));
            return !v.empty() && std::fabs(v.back().v) > kSignalSpeed;
        },
        10000, 20))
        << "joint 1 never turned fast";
    std::set<std::string> shm = shm_files(movarc_);
    Clock::time_point t0 = Clock::now();
    kill(movarc_, sig);
    int status = wait_exit(movarc_, 5000);
    double took = seconds_since(t0);
    ASSERT_NE(status, -1) << "movarc still runs 5 s after the signal";
    movarc_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_LT(took, 2.0);
    EXPECT_NE(last_line(log()).find("stop movarc on signal " + std::to_string(sig)), std::string::npos)
        << last_line(log());

    stop_child(trace_, SIGINT);
    std::vector<Status> trace = parse_trace(slurp(trace_path));
    std::vector<Speed> v = joint1_speeds(trace);
    ASSERT_GT(v.size(), 100u);
    double fastest = 0;
    for (const Speed& x : v)
        fastest = std::fmax(fastest, std::fabs(x.v));
    EXPECT_GT(fastest, kSignalSpeed);
    // The statuses end after the motion did: the last one shows no motion
    // kind and a joint that has all but stopped (1.8 deg/s is one period of
    // braking from rest).
    const Status& prev = trace[trace.size() - 2];
    const Status& last = trace.back();
    EXPECT_EQ(last.mode, 0) << "the motion still ran when the status ended";
    EXPECT_LT(std::fabs(last.q[0] - prev.q[0]) / (last.t - prev.t), 3.0) << "the arm still moved when the status ended";
    // The quick stop brakes at 600 deg/s^2; set-points that just ended would
    // halt the joint within one window, from over 60 deg/s: 1500 deg/s^2.
    double braking = largest_deceleration(v);
    EXPECT_LT(braking, 1200.0);
    std::printf("joint 1: fastest %.1f deg/s, largest deceleration %.0f deg/s^2\n", fastest, braking);

    // Every peer has ended too: none of the files movarc had mapped is left.
    EXPECT_FALSE(shm.empty()) << "no shared memory seen: the check would prove nothing";
    for (const std::string& f : shm)
        EXPECT_NE(access(f.c_str(), F_OK), 0) << f << " left behind";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopWhileMoving, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// Stopped during the bring-up, before any handshake: exit 0 just as fast.
TEST_F(Movarc, StopDuringTheBringUp)
{
    start_movarc();
    ASSERT_TRUE(started()) << log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Clock::time_point t0 = Clock::now();
    kill(movarc_, SIGTERM);
    int status = wait_exit(movarc_, 5000);
    ASSERT_NE(status, -1);
    movarc_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_LT(seconds_since(t0), 2.0);
    EXPECT_NE(last_line(log()).find("stop movarc on signal 15"), std::string::npos) << last_line(log());
}

// A second signal while the first one's stop runs ends the program at once,
// with a status that says it did not stop in order.
TEST_F(Movarc, SecondSignalExitsAtOnce)
{
    start_movarc();
    ASSERT_TRUE(started()) << log();
    Clock::time_point t0 = Clock::now();
    kill(movarc_, SIGTERM);
    kill(movarc_, SIGINT);
    int status = wait_exit(movarc_, 5000);
    ASSERT_NE(status, -1);
    movarc_ = -1;
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_TRUE(WEXITSTATUS(status) == 128 + SIGTERM || WEXITSTATUS(status) == 128 + SIGINT) << WEXITSTATUS(status);
    EXPECT_LT(seconds_since(t0), 1.0);
    EXPECT_NE(slurp(dir_.run + "/stdout.txt").find("during the stop, exiting at once"), std::string::npos);
}

} // namespace
