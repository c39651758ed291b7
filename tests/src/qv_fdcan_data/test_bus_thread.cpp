// The real bus thread on the simulated arm.
#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <thread>

#include "bus_test_util.h"
#include "qv_fdcan_data.h"
#include "qv_fdcan_thread.h"
#include "qv_gpio.h"
#include "qv_ending.h"
#include "qv_joint_otg_thread.h"
#include "sim_arm.h"

using namespace bustest;
using Clock = std::chrono::steady_clock;

namespace {

// Stays usable after the detach because the thread runs until the process ends. It is written
// once, before any test reads it.
pthread_t g_bus_thread;

void start_bus_thread_once()
{
    // The static initialiser runs once per process, so all tests of this fixture share one bus
    // thread and differ only in the state they set around it.
    static bool started = [] {
        QvBaseData::current_mode = WORK_MODE_REAL;
        // Set before the thread exists, so that it starts outside MOTION and leaves the bridge
        // alone until a test asks for traffic.
        QvBaseData::work_mode = CTRL_MODE_IDL;
        std::thread t(pthread_fdcan_handle);
        // The handle has to be taken before detach(), after which the std::thread object no longer
        // refers to the thread.
        g_bus_thread = t.native_handle();
        t.detach(); // it never returns
        return true;
    }();
    (void)started;
}

// Reads the CPU clock of the bus thread alone, so work done by the test thread or the simulator
// elsewhere does not count. Returns -1 if that clock cannot be had, which the caller asserts
// against.
double thread_cpu_seconds()
{
    clockid_t id;
    if (pthread_getcpuclockid(g_bus_thread, &id) != 0)
        return -1;
    struct timespec ts;
    clock_gettime(id, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

class BusThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, and the bus thread is not started on anything
        // but the simulation.
        ASSERT_TRUE(qv_sim::active());
        start_bus_thread_once();
        reset_bus_state();
        qv_gpio_init();
        qv_sim::reset();
        qv_gpio_ctrl(IO_POWER_5V, 1);
        qv_gpio_ctrl(IO_POWER_RELAY, 1);
    }
    void TearDown() override
    {
        idle();
        qv_sim::reset();
        reset_bus_state();
    }
    // Out of MOTION, and the exchange in flight finished.
    static void idle()
    {
        // Nothing signals that the thread has seen the new mode, so a fixed wait takes the place
        // of a handshake. Counters are read and shared state is cleared only after it.
        QvBaseData::work_mode = CTRL_MODE_IDL;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Boot release of six joints and the tool board, then all enabled.
    static void bring_up()
    {
        for (uint32_t n = 0; n < 6; n++) {
            uint8_t release[3] = {0x02, 0x49, 0x00};
            funcGeneralFrameWR(1, n, release, 3);
        }
        uint8_t tool[4] = {0x02, 0x18, 0x00, 0x00};
        funcGeneralFrameWR(1, 0xFE, tool);
        // Target 255 fills all seven register slots, so this one frame enables every joint
        // released above.
        funcRadioRegisterWrite(ARM_DEVICE1, 255, 10, 1);
        // The mode changes last: the frames wait in the queue until then, because the thread makes
        // no exchange outside MOTION.
        QvBaseData::work_mode = CTRL_MODE_MOTION;
    }
    // One control tick: the command of this period, framed under the force mutex.
    static void tick(double pos)
    {
        std::lock_guard<std::mutex> lock(QvBaseData::force_mtx_);
        JointPosServoCmd c;
        std::memset(&c, 0, sizeof(c));
        c.mode = ENUM_POS_SERVO_MODE;
        c.servo_cycle = 1;
        for (int i = 0; i < 6; i++) {
            c.id[i] = 1;
            // Odd joints get the opposite sign: tick(3.0) sends joint 0 to 3 and joint 1 to -3.
            // Checks on joint 1 must flip the sign back.
            c.pos[i] = (float)(pos * (i % 2 ? -1 : 1));
        }
        QvBaseData::queue_joint_cmd.enqueue(c);
        funcRadioJointCfg();
    }
    static JointInfo joint(int n)
    {
        // The record is copied out under the mutex, so the caller gets one consistent snapshot and
        // holds no lock while it compares.
        std::lock_guard<std::mutex> lock(QvBaseData::force_mtx_);
        return QvBaseData::joint_info[n];
    }
    static bool all_enabled()
    {
        std::lock_guard<std::mutex> lock(QvBaseData::force_mtx_);
        for (int n = 0; n < 6; n++) {
            if (!QvBaseData::joint_info[n].online || QvBaseData::joint_info[n].en_flag != 1)
                return false;
        }
        return true;
    }
    // Waits with a status poll each millisecond, as the idle control tick.
    template <typename F>
    static bool wait_for(F cond, int ms)
    {
        // The condition is tested before each poll and once more at the end, so one that already
        // holds returns true without a wait.
        for (int i = 0; i < ms && !cond(); i++) {
            {
                // The lock ends with this inner block. Conditions such as all_enabled take the
                // same std::mutex themselves, and it must not be locked twice by one thread.
                std::lock_guard<std::mutex> lock(QvBaseData::force_mtx_);
                funcRadioStatusRead();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return cond();
    }
};

} // namespace

TEST_F(BusThread, JointsFollowASineFedEveryMillisecond)
{
    QvBaseData::joint_info[1].direction = 1; // reversed on the bus, not in the feedback
    bring_up();
    ASSERT_TRUE(wait_for(all_enabled, 2000));
    EXPECT_EQ(joint(0).brake, 1);

    const double amplitude = 10.0, period_s = 1.0;
    std::deque<std::pair<Clock::time_point, double>> sent;
    double fb_min = 1e9, fb_max = -1e9;
    int checked = 0, outside = 0;
    Clock::time_point start = Clock::now(), next = start;
    // Time is counted on the schedule and not on the clock, so there are always 2000 ticks. After
    // a late wake-up the next ticks follow without sleeping until the schedule is caught up.
    while (next - start < std::chrono::milliseconds(2000)) {
        double t = std::chrono::duration<double>(next - start).count();
        double cmd = amplitude * std::sin(2 * M_PI * t / period_s);
        tick(cmd);
        sent.emplace_back(next, cmd);
        // Keeps the set-points from 20 ms ago up to now, at most 21 of them, as the band the
        // feedback may lie in.
        while (sent.size() > 1 && sent.front().first < next - std::chrono::milliseconds(20))
            sent.pop_front();
        // The first 200 ms are left out, while the joints still catch up with the start of the
        // sine.
        if (t > 0.2) {
            // The feedback lies within the set-points of the last 20 ms.
            double lo = 1e9, hi = -1e9;
            for (const auto& s : sent) {
                lo = std::min(lo, s.second);
                hi = std::max(hi, s.second);
            }
            for (int n : {0, 1}) {
                double fb = joint(n).pos * (n % 2 ? -1 : 1);
                fb_min = std::min(fb_min, fb);
                fb_max = std::max(fb_max, fb);
                checked++;
                if (fb < lo - 0.01 || fb > hi + 0.01)
                    outside++;
            }
        }
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
    }
    // One sample in a hundred may fall outside, to allow for scheduling jitter: about 3600 samples
    // are taken, so about 35 may miss.
    EXPECT_LE(outside, checked / 100) << "of " << checked;
    // The swing must exceed 1.8 x 10 x 0.95 = 17.1 of the 20 degrees commanded.
    EXPECT_GT(fb_max - fb_min, 1.8 * amplitude * 0.95);
    // The drive moved the reversed joint the other way round.
    EXPECT_LT(qv_sim::nodes().joint(1).pos * joint(1).pos, 0.0);
    // Held still, the feedback settles on the set-point.
    for (int i = 0; i < 20; i++) {
        tick(3.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(wait_for([] { return std::fabs(joint(0).pos - 3.0) < 1e-3; }, 200));
    EXPECT_NEAR(joint(1).pos, -3.0, 1e-3);
    EXPECT_NEAR(QvBaseData::arm_voltage, 47.993, 0.001);
}

TEST_F(BusThread, FullFirstBusFifoPausesTheThreadAndLogs)
{
    // Level 11 is the first that pauses the thread; the second half of the test shows that 10 does
    // not.
    qv_sim::bridge().force_fifo_level(1, 11);
    LogWatch log;
    uint64_t before = qv_sim::bridge().exchanges();
    QvBaseData::work_mode = CTRL_MODE_MOTION;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    idle();
    // Read after idle(), so the count is final. The bound below leaves room for one exchange
    // without its log line.
    uint64_t exchanges = qv_sim::bridge().exchanges() - before;
    int pauses = log.count("fdcan1_fifo is 11");
    EXPECT_GE(pauses, 1);
    // Every exchange was followed by its pause and log line.
    EXPECT_GE(pauses + 1, (int)exchanges);
    EXPECT_EQ(QvBaseData::fdcan1_fifo, 11);

    qv_sim::bridge().force_fifo_level(1, 10);
    // A new watch is needed because it counts only later lines; the first one would still include
    // those of level 11.
    LogWatch quiet;
    QvBaseData::work_mode = CTRL_MODE_MOTION;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    idle();
    EXPECT_EQ(quiet.count("fdcan1_fifo is"), 0);
}

TEST_F(BusThread, SilentBridgeLeavesJointRecordsAndKeepsRunning)
{
    bring_up();
    ASSERT_TRUE(wait_for(all_enabled, 2000));
    for (int i = 0; i < 50; i++) {
        tick(5.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(wait_for([] { return std::fabs(joint(0).pos - 5.0) < 1e-3; }, 200));

    qv_sim::bridge().set_silent(true);
    // Gives a reply already under way time to be parsed, so that the copy below is the last state
    // before the silence.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    JointInfo held = joint(0);
    uint64_t before = qv_sim::bridge().exchanges();
    for (int i = 0; i < 50; i++) {
        tick(8.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    JointInfo now = joint(0);
    // The exchange counter still has to grow, which shows that the thread goes on trying without
    // replies.
    EXPECT_GT(qv_sim::bridge().exchanges(), before + 10);
    // Compares the whole record, so a change to online or err_flag would show as well as one to
    // the position.
    EXPECT_EQ(std::memcmp(&held, &now, sizeof(held)), 0);
    EXPECT_FLOAT_EQ(now.pos, 5.0f);

    // The joints are not released or enabled again: following 8.0 afterwards shows that the
    // silence left the drives and the thread working.
    qv_sim::bridge().set_silent(false);
    for (int i = 0; i < 50; i++) {
        tick(8.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(wait_for([] { return std::fabs(joint(0).pos - 8.0) < 1e-3; }, 200));
}

TEST_F(BusThread, OutsideMotionTheThreadBarelyUsesTheCpu)
{
    QvBaseData::work_mode = CTRL_MODE_WAIT_CFG;
    uint64_t before = qv_sim::bridge().exchanges();
    double cpu0 = thread_cpu_seconds();
    ASSERT_GE(cpu0, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double used = thread_cpu_seconds() - cpu0;
    // A thread spinning without sleep would use close to the full second.
    EXPECT_LT(used, 0.2);
    EXPECT_EQ(qv_sim::bridge().exchanges(), before);
}

// The expansion-axis thread probes a configured but silent joint on the second
// bus every 2 ms; tool-board writes meanwhile must all reach the tool board.
TEST_F(BusThread, ToolBoardWritesAllLandWhileASilentExpansionJointIsProbed)
{
    bring_up();
    ASSERT_TRUE(wait_for(all_enabled, 2000));
    QvBaseData::custom_arm_info.mode = CUSTOM_EXPAND_MODE_JOINT;
    QvBaseData::custom_arm_info.expand_id = 6;
    QvBaseData::custom_arm_info.online = false;
    std::atomic<bool> probing{true};
    // Until the join below, checks must be EXPECT: an ASSERT would return early and destroy a
    // joinable std::thread, which ends the process.
    std::thread expansion([&] {
        while (probing) {
            fdcan2_pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(FDCAN2_PERIOD_MS));
        }
    });
    int landed = 0;
    const int writes = 100;
    for (int k = 0; k < writes; k++) {
        const uint8_t reg = (uint8_t)(170 + k % 30);
        // Registers repeat after 30 writes but values do not: 170 gets 1000 at k = 0 and 1030 at k
        // = 30, so a stale value cannot pass for a new one.
        const uint16_t value = (uint16_t)(1000 + k);
        ending_write_data(reg, 1, &value);
        // The next write starts only after this one has landed or timed out, and the status polls
        // made while waiting are frames that can carry a tool request.
        if (wait_for([&] { return qv_sim::nodes().tool_register(reg) == value; }, 100))
            landed++;
    }
    probing = false;
    // The thread uses locals of this test by reference and the shared expansion settings, so it
    // must be gone before the fixture resets them.
    expansion.join();
    EXPECT_EQ(landed, writes);
    EXPECT_GT(qv_sim::bridge().exchanges(), 0u);
}
