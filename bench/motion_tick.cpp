// The control tick on the simulated arm: the cost of one tick in each mode,
// and the lateness of the tick against its absolute 1 ms grid over 10 s,
// with the timer expirations it missed.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "elog.h"
#include "libalgo_interface.h"
#include "qvBase.h"
#include "qv_algorithm.h"
#include "qv_motion_tick.h"
#include "qv_passthrough.h"
#include "qv_passthrough_current.h"
#include "qv_trajectory_planning.h"

namespace {

const float kHome[10] = {0, -10, 80, 0, 60, 0};

std::string g_scratch;

void remove_scratch()
{
    std::error_code ec;
    std::filesystem::remove_all(g_scratch, ec);
}

bool setup()
{
    setenv("MOVARC_HW", "sim", 1);
    // The log goes to a scratch folder that leaves with the program.
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/movarc_bench_motion_tick.XXXXXX";
    if (mkdtemp(&tmpl[0]) == nullptr) {
        fprintf(stderr, "mkdtemp %s: %s\n", tmpl.c_str(), strerror(errno));
        exit(1);
    }
    g_scratch = tmpl;
    atexit(remove_scratch); // after the log's own exit hook, registered later
    elog_init((g_scratch + "/motion_tick.log").c_str(), 64 * 1024 * 1024, 2);
    invoke_libalgo_set_robot_type("VO65", "B");
    QvBaseData::dof = (uint8_t)libalgo_get_rbt_dof();
    invoke_initialize_trajectory();
    invoke_libalgo_set_control_loop_period(0.001f);
    return true;
}

const bool kReady = setup();

void clear_modes()
{
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    std::lock_guard<std::mutex> lock(sm.Mutex);
    delete sm.currentMontion;
    sm.currentMontion = nullptr;
}

void home()
{
    for (int j = 0; j < 6; j++)
        QvBaseData::joint_info[j].pos = QvBaseData::joints_current[j] = kHome[j];
}

// One tick as the motion thread runs it; the bridge drains every frame.
void tick()
{
    func_ctrl_mode_handle();
    QvBaseData::queue_canfd0_cmd.clear();
}

// A planned move long enough for many ticks, pre-planned and running.
void start_planned(bool line)
{
    clear_modes();
    home();
    tick(); // the tick sees the feedback the move starts from
    auto* m = new qvMotionTrajectoryPlanning();
    float far[10] = {120, 30, 20, 90, -60, 150};
    if (line) {
        Pose p = invoke_forward_kinematics(kHome);
        BasePose b = {};
        b.pos = {p.position.x + 0.2f, p.position.y - 0.2f, p.position.z - 0.1f};
        b.euler = {p.euler.rx, p.euler.ry, p.euler.rz};
        m->funAddMoveL(b, 0, 0.02f, MoveInfo{1, 1, 0});
    } else {
        m->funAddMoveJ(far, 0, 0.02f, MoveInfo{1, 1, 0});
    }
    m->funStartConfig();
    QvBaseData::qvMotionHandle.setCurrentClass(m);
    tick(); // pre-planning
}

void BM_TickPlanned(benchmark::State& state)
{
    bool line = state.range(0) != 0;
    start_planned(line);
    for (auto _ : state) {
        tick();
        if (QvBaseData::qvMotionHandle.funCurrentMode() == 0) {
            state.PauseTiming();
            start_planned(line);
            state.ResumeTiming();
        }
    }
    clear_modes();
}
BENCHMARK(BM_TickPlanned)->Arg(0)->ArgName("line");
BENCHMARK(BM_TickPlanned)->Arg(1)->ArgName("line");

void feed_poses(qvPassthrough* m, int n, int* k)
{
    Pose p0 = invoke_forward_kinematics(kHome);
    for (int i = 0; i < n; i++, (*k)++) {
        BasePose b = {};
        b.pos = {p0.position.x + 0.02f * (float)std::sin(*k * 0.004), p0.position.y, p0.position.z};
        b.ort = {p0.quaternion.w, p0.quaternion.x, p0.quaternion.y, p0.quaternion.z};
        m->update_pos(b, true, 1);
    }
}

void BM_TickPoseStream(benchmark::State& state)
{
    clear_modes();
    home();
    for (int j = 0; j < 6; j++)
        QvBaseData::joint_info[j].software_speed_max = 180;
    auto* m = new qvPassthrough();
    int k = 0;
    feed_poses(m, 20, &k);
    QvBaseData::qvMotionHandle.setCurrentClass(m);
    tick();
    for (auto _ : state) {
        tick();
        if (m->get_point_size() < 16) {
            state.PauseTiming();
            feed_poses(m, 4, &k);
            state.ResumeTiming();
        }
        if (QvBaseData::qvMotionHandle.funCurrentMode() == 0) {
            state.SkipWithError("pose stream ended");
            break;
        }
    }
    clear_modes();
}
BENCHMARK(BM_TickPoseStream);

void BM_TickCurrentStream(benchmark::State& state)
{
    clear_modes();
    auto* m = new qvPassthroughCurrent();
    m->startConfig();
    QvBaseData::qvMotionHandle.setCurrentClass(m);
    std::vector<float> set = {100, -200, 300, 50, 60, 70};
    for (auto _ : state) {
        m->update_current(set);
        tick();
    }
    QvBaseData::queue_joint_cmd.clear();
    clear_modes();
}
BENCHMARK(BM_TickCurrentStream);

void BM_TickIdle(benchmark::State& state)
{
    clear_modes();
    for (auto _ : state)
        tick();
}
BENCHMARK(BM_TickIdle);

// 10 s of ticks paced by the 1 ms timer and the due rule, as the motion
// thread runs them. Each tick's lateness is taken from the oldest timer
// expiry it serves, on the absolute grid t0 + k ms, so a tick that comes
// more than a period late counts in full; expiries folded into one read
// are missed ticks.
void BM_TickLateness(benchmark::State& state)
{
    for (auto _ : state) {
        clear_modes();
        int fd = timerfd_create(CLOCK_MONOTONIC, 0);
        timespec t0;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        itimerspec spec = {};
        spec.it_value = t0;
        spec.it_value.tv_nsec += 1000000;
        if (spec.it_value.tv_nsec >= 1000000000) {
            spec.it_value.tv_sec += 1;
            spec.it_value.tv_nsec -= 1000000000;
        }
        spec.it_interval.tv_nsec = 1000000;
        timerfd_settime(fd, TFD_TIMER_ABSTIME, &spec, nullptr);
        cycle_compensation_t c = {};
        std::vector<double> late;
        late.reserve(11000);
        uint64_t expired = 0; // expiries read so far; expiry k is due at t0 + k ms
        uint64_t missed = 0;
        while (expired < 10000) {
            uint64_t n = 0;
            if (read(fd, &n, sizeof(n)) != (ssize_t)sizeof(n))
                break;
            uint64_t oldest = expired + 1;
            expired += n;
            missed += n - 1;
            timeval now;
            gettimeofday(&now, nullptr);
            if (!cycle_compensation_due(1, &c, now))
                continue;
            timespec t;
            clock_gettime(CLOCK_MONOTONIC, &t);
            double us = (t.tv_sec - t0.tv_sec) * 1e6 + (t.tv_nsec - t0.tv_nsec) / 1e3;
            late.push_back(us - (double)oldest * 1000.0);
            tick();
        }
        close(fd);
        std::sort(late.begin(), late.end());
        state.counters["expiries"] = (double)expired;
        state.counters["missed_expiries"] = (double)missed;
        if (!late.empty()) {
            state.counters["ticks"] = (double)late.size();
            state.counters["late_median_us"] = late[late.size() / 2];
            state.counters["late_p99_us"] = late[(size_t)(late.size() * 0.99)];
            state.counters["late_max_us"] = late.back();
        }
    }
}
BENCHMARK(BM_TickLateness)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
