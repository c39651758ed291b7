// The whole controller seen from a peer: the real movarc program on the
// simulated arm, in a scratch RUN/a/b/c folder, and this process as the peer
// through the facade. Measures the time from publishing a MoveJ to the first
// status whose joints have moved, and the period of the status publication.
// Starts DDS: run it inside tools/netns-run.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FastDDSPubSub.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string build_dir()
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
        return ".";
    exe[n] = '\0';
    std::string path(exe);
    path = path.substr(0, path.rfind('/')); // <build>/bench
    return path.substr(0, path.rfind('/'));
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = (size_t)std::ceil(q * (double)v.size()) - 1;
    return v[std::min(i, v.size() - 1)];
}

// movarc on the simulated arm, selected, enabled and at rest, with this
// process subscribed to its status and reach reports.
class Rig {
public:
    static Rig& get()
    {
        static Rig rig;
        return rig;
    }

    struct Sample {
        Clock::time_point at;
        float q[6];
        int mode;
    };

    ~Rig()
    {
        if (movarc_ > 0) {
            kill(movarc_, SIGKILL);
            waitpid(movarc_, nullptr, 0);
        }
        facade_.DeletePubSub();
    }

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    long long count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

    Sample latest()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_;
    }

    // Waits for a status after the n-th that satisfies pred; false on timeout.
    template <class Pred>
    bool wait_status(long long n, Pred pred, int timeout_ms, Sample& out)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (true) {
            for (size_t i = 0; i < recent_.size(); i++) {
                long long number = count_ - (long long)recent_.size() + 1 + (long long)i;
                if (number > n && pred(recent_[i])) {
                    out = recent_[i];
                    return true;
                }
            }
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout)
                return false;
        }
    }

    bool wait_idle(int timeout_ms)
    {
        Sample s;
        auto idle = [](const Sample& x) { return x.mode == 0; };
        // Idle for a run of statuses, not one.
        long long from = count();
        auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < deadline) {
            if (!wait_status(from, idle, timeout_ms, s))
                return false;
            long long n = count();
            Sample t;
            if (!wait_status(n + 10, [](const Sample&) { return true; }, 1000, t))
                return false;
            if (t.mode == 0)
                return true;
            from = count();
        }
        return false;
    }

    // Arrival times of every status from now for the given time.
    std::vector<Clock::time_point> arrivals(int seconds)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            arrivals_.clear();
            arrivals_.reserve(seconds * 400);
            keep_arrivals_ = true;
        }
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::lock_guard<std::mutex> lock(mutex_);
        keep_arrivals_ = false;
        return arrivals_;
    }

    uint8_t movej(const float* q, int id)
    {
        MoveConfig::MoveJData m{};
        m.m_source_id = 77;
        m.m_id = id;
        for (int j = 0; j < 6; j++)
            m.m_joint[j] = q[j];
        m.m_v = 0.5f;
        return facade_.movej_publish(m);
    }

    // 1: the controller mirrors its commanded joints into the feedback; 0:
    // the simulated drives follow them.
    bool run_mode(int mirror)
    {
        if (!wait_idle(10000))
            return false;
        ParameterConfig::ParamSetValueData p;
        p.m_command = "set_arm_run_mode";
        p.m_value.resize(1);
        p.m_value[0].m_int_value = mirror;
        if (!facade_.paramsetvalue_pub_listener.first_connected.load())
            return false;
        facade_.param_set_value_publish(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return true;
    }

private:
    Rig()
    {
        try {
            start();
            ok_ = true;
        } catch (const std::exception& e) {
            error_ = e.what();
        }
    }

    void start()
    {
        const std::string build = build_dir();
        char tmpl[] = "/tmp/movarc-bench-XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (made == nullptr)
            throw std::runtime_error("no scratch folder");
        const std::string run = std::string(made) + "/RUN";
        if (system(("mkdir -p '" + run + "/a/b/c' '" + run + "/data'").c_str()) != 0)
            throw std::runtime_error("cannot make " + run);
        std::ofstream(run + "/data/port_num.txt") << "55F0\n";
        const std::string movarc = build + "/src/movarc";
        movarc_ = fork();
        if (movarc_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (chdir((run + "/a/b/c").c_str()) != 0 || !freopen((run + "/stdout.txt").c_str(), "w", stdout))
                _exit(126);
            setenv("MOVARC_HW", "sim", 1);
            execl(movarc.c_str(), movarc.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Our own subscriptions first, so that the status has a reader.
        facade_.publish_init(22000);
        if (facade_.pub_init_status != 0 || facade_.move_init_status != 0)
            throw std::runtime_error("DDS set-up failed");
        facade_.arm_status_sub([this](Arm::ArmStatusData s) {
            Sample x;
            x.at = Clock::now();
            for (int j = 0; j < 6; j++)
                x.q[j] = s.m_joints[j].m_current_angle;
            x.mode = s.m_work_mode;
            std::lock_guard<std::mutex> lock(mutex_);
            last_ = x;
            count_++;
            recent_.push_back(x);
            if (recent_.size() > 64)
                recent_.erase(recent_.begin());
            if (keep_arrivals_)
                arrivals_.push_back(x.at);
            changed_.notify_all();
        });
        // Bring-up, handshake, model, dynamics, joints, a start pose.
        const std::string script = run + "/setup.txt";
        std::ofstream(script) << "answer 60\n"
                                 "set_robot VO65 B 6\n"
                                 "param set_dynamic_compensation f:1*6 f:1*6 f:30*6 f:40*6 f:50*6\n"
                                 "enable 20\n"
                                 "movej 0 30 60 0 90 0 --v 0.5\n"
                                 "reach 30\n"
                                 "idle 10\n";
        const std::string cmd = build + "/tools/movctl run " + script + " > " + run + "/setup.out 2>&1";
        if (system(cmd.c_str()) != 0)
            throw std::runtime_error("set-up failed, see " + run + "/setup.out");
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!facade_.movej_pub_listener.first_connected.load() ||
               !facade_.paramsetvalue_pub_listener.first_connected.load()) {
            if (Clock::now() > deadline)
                throw std::runtime_error("no reader of movejtopic or paramsetvaluetopic");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Let the controller's reader match this writer too.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }

    QVFastddsPubSub facade_;
    pid_t movarc_ = -1;
    bool ok_ = false;
    std::string error_;

    std::mutex mutex_;
    std::condition_variable changed_;
    Sample last_{};
    long long count_ = 0;
    std::vector<Sample> recent_;
    bool keep_arrivals_ = false;
    std::vector<Clock::time_point> arrivals_;
};

// From publishing a MoveJ of 2 degrees on the first joint to the first
// status that shows the joint away from where it rested. Argument 0: the
// status shows the simulated drives, which follow the command; 1: it shows
// the commanded joints themselves (the controller's mirror mode).
void BM_MoveJToFirstJointChange(benchmark::State& state)
{
    // Far below any step of a moving joint, far above float noise at rest.
    constexpr float kMoved = 1e-5f;
    Rig& rig = Rig::get();
    if (!rig.ok()) {
        state.SkipWithError(rig.error().c_str());
        return;
    }
    if (!rig.run_mode((int)state.range(0))) {
        state.SkipWithError("cannot switch the run mode");
        return;
    }
    std::vector<double> ms;
    int id = 1;
    for (auto _ : state) {
        if (!rig.wait_idle(10000)) {
            state.SkipWithError("the arm does not come to rest");
            return;
        }
        Rig::Sample rest = rig.latest();
        float target[6];
        for (int j = 0; j < 6; j++)
            target[j] = rest.q[j];
        target[0] += (id % 2 == 1) ? 2.0f : -2.0f;
        long long n = rig.count();
        Clock::time_point sent = Clock::now();
        rig.movej(target, id++);
        Rig::Sample moved;
        const float q0 = rest.q[0];
        if (!rig.wait_status(n, [q0](const Rig::Sample& s) { return std::fabs(s.q[0] - q0) > kMoved; }, 5000,
                             moved)) {
            state.SkipWithError("the joints did not move (a lost sample?)");
            return;
        }
        double seconds = std::chrono::duration<double>(moved.at - sent).count();
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1e3);
    }
    state.counters["median_ms"] = quantile(ms, 0.5);
    state.counters["p99_ms"] = quantile(ms, 0.99);
    state.counters["max_ms"] = quantile(ms, 1.0);
    rig.run_mode(0);
}
BENCHMARK(BM_MoveJToFirstJointChange)
    ->ArgName("mirror")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

// The gaps between consecutive statuses as they arrive here, over 10 s.
void BM_StatusPeriod(benchmark::State& state)
{
    Rig& rig = Rig::get();
    if (!rig.ok()) {
        state.SkipWithError(rig.error().c_str());
        return;
    }
    std::vector<double> gaps;
    for (auto _ : state) {
        std::vector<Clock::time_point> t = rig.arrivals(10);
        for (size_t i = 1; i < t.size(); i++)
            gaps.push_back(std::chrono::duration<double, std::milli>(t[i] - t[i - 1]).count());
    }
    if (gaps.empty()) {
        state.SkipWithError("no status arrived");
        return;
    }
    state.counters["statuses"] = (double)gaps.size() + 1;
    state.counters["median_ms"] = quantile(gaps, 0.5);
    state.counters["p99_ms"] = quantile(gaps, 0.99);
    state.counters["max_ms"] = quantile(gaps, 1.0);
}
BENCHMARK(BM_StatusPeriod)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
