// The controller's interlocks end to end, on one movarc on the simulated arm:
// runaway targets refused, emergency-stop inputs that refuse and stop motion,
// stop and slow stop in every mode, a peer that leaves, current streaming
// that times out, streamed samples that are checked, a software limit that
// does not make a jog jump, and an unreachable line that brakes.
// The tests run in order and share the one controller; each ends at rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "FastDDSPubSub.h"
#include "e2e_util.h"
#include "libalgo_interface.h"
#include "qv_algorithm.h"
#include "test_wait.h"

namespace {

using e2e::count_lines;
using e2e::parse_reaches;
using e2e::Reach;
using e2e::Result;
using e2e::Status;
using testkit::sleep_ms;

constexpr unsigned long kReachFailed = 0xFF000001ul;
constexpr int kIdle = 0;
const std::array<double, 6> kHome = {0, 30, 60, 0, 90, 0};

const auto* const kArm = ::testing::AddGlobalTestEnvironment(new e2e::RigEnvironment("movarc-interlock"));

e2e::Rig& arm() { return e2e::rig(); }

std::vector<Status> after(size_t n) { return e2e::statuses_after(n); }

// Largest distance of joint j from v over the statuses.
double farthest(const std::vector<Status>& s, int j, double v)
{
    double d = 0;
    for (const Status& x : s)
        d = std::fmax(d, std::fabs(x.q[j] - v));
    return d;
}

double farthest_from_home(const std::vector<Status>& s)
{
    double d = 0;
    for (int j = 0; j < 6; j++)
        d = std::fmax(d, farthest(s, j, kHome[j]));
    return d;
}

// The joints stood still (within 0.01 degree) for the last seconds of s.
bool at_rest_for(const std::vector<Status>& s, double seconds)
{
    if (s.empty() || s.back().t - s.front().t < seconds)
        return false;
    const Status& last = s.back();
    for (auto it = s.rbegin(); it != s.rend() && last.t - it->t < seconds; ++it)
        for (int j = 0; j < 6; j++)
            if (std::fabs(it->q[j] - last.q[j]) > 0.01)
                return false;
    return last.mode == kIdle;
}

// Joint speeds over windows of 10 ms, deg/s: the status comes every few ms
// with positions rounded by the drives.
std::vector<std::array<double, 6>> speeds(const std::vector<Status>& s)
{
    std::vector<std::array<double, 6>> v;
    size_t i = 0;
    for (size_t k = 1; k < s.size(); k++) {
        if (s[k].t - s[i].t < 0.01)
            continue;
        std::array<double, 6> w{};
        for (int j = 0; j < 6; j++)
            w[j] = (s[k].q[j] - s[i].q[j]) / (s[k].t - s[i].t);
        v.push_back(w);
        i = k;
    }
    return v;
}

double top_speed(const std::vector<Status>& s, int j)
{
    double m = 0;
    for (const auto& w : speeds(s))
        m = std::fmax(m, std::fabs(w[j]));
    return m;
}

// A streaming peer in this process, on the port movctl uses: samples at the
// servo rate, as a real streaming client sends them.
class StreamPeer {
public:
    StreamPeer() { dds_.publish_init(22000); }
    ~StreamPeer() { dds_.DeletePubSub(); }
    bool connected()
    {
        return testkit::wait_for([this] { return dds_.movecanfd_pub_listener.first_connected.load(); }, 10000);
    }
    // One joint sample (degrees, the first six joints) every period_ms.
    void joints(const std::array<float, 6>& q, int count, int period_ms = 2)
    {
        for (int k = 0; k < count; k++) {
            MoveConfig::MoveCanfdData d{};
            d.m_mode = 0;
            for (int j = 0; j < 6; j++)
                d.m_joint_target[j] = q[j];
            dds_.move_canfd_publish(d);
            sleep_ms(period_ms);
        }
    }

private:
    QVFastddsPubSub dds_;
};

const std::array<float, 6> kHomeF = {0, 30, 60, 0, 90, 0};

// True once the status shows a running motion, within ms.
bool motion_shows(int ms)
{
    return testkit::wait_for(
        [] {
            std::vector<Status> s = arm().statuses();
            return !s.empty() && s.back().mode != kIdle;
        },
        ms);
}

bool g_ready = false;

void go_home()
{
    Result r = arm().script("movej 0 30 60 0 90 0 --v 0.5\nreach 30\nidle 10\n", "home");
    ASSERT_EQ(r.code, 0) << r.out;
}

TEST(Interlocks, BringUp)
{
    Result r = e2e::movctl("answer 60");
    ASSERT_EQ(r.code, 0) << r.out;
    ASSERT_TRUE(testkit::wait_for([] { return arm().statuses().size() > 50; }, 5000));
    r = arm().script("set_robot VO65 B 6\n"
                     "param set_dynamic_compensation f:1*6 f:1*6 f:30*6 f:40*6 f:50*6\n"
                     "enable 20\n",
                     "select");
    ASSERT_EQ(r.code, 0) << r.out;
    go_home();
    g_ready = true;
}

// A target beyond the joint limits is refused before anything moves, with
// a failed reach where the command has one and a line naming the joint.
TEST(Interlocks, RunawayTargetsAreRefused)
{
    ASSERT_TRUE(g_ready);
    {
        std::ofstream rec(arm().run + "/data/movarc/beyond.txt");
        rec << "{\"point\":[0.0,30.0,60.0,0.0,90.0,0.0]}\n{\"point\":[0.0,30.0,1000.0,0.0,90.0,0.0]}\n";
    }
    StreamPeer peer;
    ASSERT_TRUE(peer.connected());
    struct Case {
        const char* what;
        std::string script;
        long source, id; // of the failed reach; -1 none
        const char* line;
    } cases[] = {
        {"joint move", "movej 1000 30 60 0 90 0 --v 0.5 --id 51 --source 100\nreach --stopped 5\n", 100, 51,
         "joint move refused: joint 1 target 1000"},
        // movctl follows the reports from its first move on: a refused one
        // makes sure that the reader of the reports is there.
        {"step",
         "movej 1000 30 60 0 90 0 --id 53 --source 100\nreach --stopped 5\n"
         "step joint 1 1000 0.5\nreach --stopped 5\n",
         100, 0, "joint move refused: joint 1 target 1000"},
        {"joint stream", "", -1, -1, "stream sample refused: joint 3 target 1000"},
        {"replay",
         "movej 1000 30 60 0 90 0 --id 52 --source 100\nreach --stopped 5\n"
         "param set_start_drag s:beyond.txt i:9\nreach --stopped 5\n",
         9, 0, "replay refused: joint 3 target 1000"},
    };
    for (const Case& c : cases) {
        size_t before = arm().statuses().size();
        int lines = count_lines(arm().log(), c.line);
        if (c.script.empty()) {
            std::array<float, 6> q = kHomeF;
            q[2] = 1000;
            peer.joints(q, 50);
        } else {
            Result r = arm().script(c.script, "runaway");
            ASSERT_EQ(r.code, 0) << c.what << "\n" << r.out;
            std::vector<Reach> reach = parse_reaches(r.out);
            ASSERT_FALSE(reach.empty()) << c.what << "\n" << r.out;
            EXPECT_EQ(reach.back().source, c.source) << c.what;
            EXPECT_EQ(reach.back().id, c.id) << c.what;
            EXPECT_EQ(reach.back().code, kReachFailed) << c.what;
        }
        EXPECT_GE(count_lines(arm().log(), c.line), lines + 1) << c.what;
        std::vector<Status> s = after(before);
        ASSERT_GT(s.size(), 20u);
        EXPECT_LT(farthest_from_home(s), 0.05) << c.what;
        EXPECT_EQ(s.back().mode, kIdle) << c.what;
    }
}

// While an emergency-stop input is active nothing moves; an input that rises
// during a move stops it short, and clearing them allows motion again.
TEST(Interlocks, EmergencyStopInputsAreAnInterlock)
{
    ASSERT_TRUE(g_ready);
    size_t before = arm().statuses().size();
    std::string log = arm().log();
    Result r = arm().script("param emergency_stop_state i:1 i:1 i:1\n"
                            "movej 0 40 0 0 0 0 --v 0.5 --id 61\n"
                            "reach --stopped 5\n"
                            "jog joint 1 + 0.5\n"
                            "step joint 2 5 0.5\n"
                            "reach --stopped 5\n"
                            "param set_current_canfd_enable i:1\n"
                            "sleep 500\n",
                            "estop");
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<Reach> reach = parse_reaches(r.out);
    ASSERT_EQ(reach.size(), 2u) << r.out;
    EXPECT_EQ(reach[0].id, 61);
    EXPECT_EQ(reach[0].code, kReachFailed);
    EXPECT_EQ(reach[1].code, kReachFailed);
    std::string now = arm().log();
    for (const char* what : {"move", "jog", "step", "current streaming"})
        EXPECT_EQ(count_lines(now, std::string(what) + " refused: emergency stop active") -
                      count_lines(log, std::string(what) + " refused: emergency stop active"),
                  1)
            << what;
    std::vector<Status> s = after(before);
    EXPECT_LT(farthest_from_home(s), 0.05);

    // Raised in the middle of a move: the move stops short and is reported.
    before = arm().statuses().size();
    r = arm().script("param emergency_stop_state i:0 i:0 i:0\n"
                     "movej 60 30 60 0 90 0 --v 0.2 --id 62\n"
                     "sleep 1000\n"
                     "param emergency_stop_state i:0 i:1 i:0\n"
                     "reach --stopped 10\n"
                     "idle 5\n"
                     "movej 0 30 60 0 90 0 --v 0.5 --id 63\n"
                     "reach --stopped 5\n",
                     "estop-rise");
    ASSERT_EQ(r.code, 0) << r.out;
    reach = parse_reaches(r.out);
    ASSERT_EQ(reach.size(), 2u) << r.out;
    EXPECT_EQ(reach[0].id, 62);
    EXPECT_EQ(reach[0].code, kReachFailed);
    EXPECT_EQ(reach[1].id, 63);
    EXPECT_EQ(reach[1].code, kReachFailed);
    s = after(before);
    ASSERT_FALSE(s.empty());
    EXPECT_GT(s.back().q[0], 1.0) << "the arm did not move before the input rose";
    EXPECT_LT(s.back().q[0], 55.0) << "the move was not stopped";
    EXPECT_TRUE(at_rest_for(s, 0.3));

    r = arm().script("param emergency_stop_state i:0 i:0 i:0\n", "estop-clear");
    ASSERT_EQ(r.code, 0) << r.out;
    go_home();
}

// Stop and slow stop end a jog, a drag and current streaming.
TEST(Interlocks, StopEndsEveryMode)
{
    ASSERT_TRUE(g_ready);
    struct Case {
        const char* what;
        const char* script;
        double moved; // at least, degrees of joint 1
    } cases[] = {
        {"stop of a jog", "jog joint 1 + 0.3\nsleep 600\nstop\nidle 5\n", 1.0},
        {"slow stop of a jog", "jog joint 1 - 0.3\nsleep 600\nslowstop\nidle 5\n", 1.0},
        {"stop of a drag", "param start_drag_teach i:1\nsleep 300\nstop\nidle 5\n", 0},
        {"stop of current streaming", "param set_current_canfd_enable i:1\nsleep 50\nstop\nidle 5\n", 0},
        {"slow stop of current streaming", "param set_current_canfd_enable i:1\nsleep 50\nslowstop\nidle 5\n",
         0},
    };
    for (const Case& c : cases) {
        size_t before = arm().statuses().size();
        Result r = arm().script(c.script, "stop-mode");
        // idle gives up after 5 s: a mode that ignored the stop would run on.
        ASSERT_EQ(r.code, 0) << c.what << "\n" << r.out;
        sleep_ms(300);
        std::vector<Status> s = after(before);
        EXPECT_TRUE(at_rest_for(s, 0.3)) << c.what;
        EXPECT_GE(farthest(s, 0, kHome[0]), c.moved) << c.what;
        if (farthest_from_home(s) > 0.01)
            go_home();
    }
}

// Switched on, current streaming moves no joint; with one set it ends on the
// stream's time-out and leaves the joints held.
TEST(Interlocks, CurrentStreamingTimesOut)
{
    ASSERT_TRUE(g_ready);
    int timeouts = count_lines(arm().log(), "passthrough timeout");
    size_t before = arm().statuses().size();
    Result r = arm().script("param set_current_canfd_enable i:1\nsleep 600\n", "current-on");
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<Status> s = after(before);
    EXPECT_LT(farthest_from_home(s), 0.05);
    EXPECT_EQ(s.back().mode, kIdle);
    EXPECT_EQ(count_lines(arm().log(), "passthrough timeout"), timeouts + 1);

    before = arm().statuses().size();
    r = arm().script("param set_current_canfd_enable i:1\n"
                     "publish movecanfdtopic m_mode=3 m_joint_target[0]=3000\n"
                     "sleep 800\n",
                     "current-one");
    ASSERT_EQ(r.code, 0) << r.out;
    sleep_ms(300);
    s = after(before);
    EXPECT_EQ(count_lines(arm().log(), "passthrough timeout"), timeouts + 2);
    EXPECT_TRUE(at_rest_for(s, 0.3));
    // About 100 ms of one current: nowhere near the joint's stop.
    EXPECT_LT(farthest(s, 0, kHome[0]), 20.0);
    go_home();
}

// A 90-degree jump in one sample and a NaN sample are not commanded, with
// one line for the whole burst.
TEST(Interlocks, StreamedJumpsAndNaNAreNotCommanded)
{
    ASSERT_TRUE(g_ready);
    StreamPeer peer;
    ASSERT_TRUE(peer.connected());
    std::string log = arm().log();
    size_t before = arm().statuses().size();
    std::array<float, 6> jump = kHomeF, nan = kHomeF;
    jump[1] = 120;
    nan[1] = NAN;
    peer.joints(kHomeF, 30);
    peer.joints(jump, 100);
    peer.joints(nan, 50);
    peer.joints(kHomeF, 30);
    sleep_ms(300);
    std::vector<Status> s = after(before);
    EXPECT_LT(farthest(s, 1, 30.0), 0.05);
    std::string now = arm().log();
    EXPECT_EQ(count_lines(now, "stream sample refused: joint 2 steps") -
                  count_lines(log, "stream sample refused: joint 2 steps"),
              1);
    EXPECT_EQ(count_lines(now, "stream sample refused: joint 2 is not finite") -
                  count_lines(log, "stream sample refused: joint 2 is not finite"),
              1);
    EXPECT_EQ(s.back().mode, kIdle);
}

// Setting one joint's software limit leaves the others' limits in force: a
// later jog of another joint starts where the joint stands.
TEST(Interlocks, OneSoftwareLimitDoesNotMakeAJogJump)
{
    ASSERT_TRUE(g_ready);
    size_t before = arm().statuses().size();
    Result r = arm().script("publish jointconfigtopic m_id=0 m_cmd=4 m_value=170\n"
                            "sleep 200\n"
                            "jog joint 2 - 0.2\n"
                            "sleep 400\n"
                            "jogstop\n"
                            "idle 5\n",
                            "limit-jog");
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<Status> s = after(before);
    EXPECT_GT(farthest(s, 1, 30.0), 0.5) << "the jog did not move";
    // No faster than the jog asks: a fifth of the joint's speed limit. The
    // speeds come from the statuses' arrival times, which jitter on a loaded
    // machine; the jump this catches ran at about 180 deg/s.
    float vmax[8] = {};
    invoke_libalgo_set_robot_type("VO65", "B");
    invoke_libalgo_get_joint_vel_maxlim(vmax);
    double jog = 0.2 * vmax[1] * 180 / M_PI;
    EXPECT_LT(top_speed(s, 1), jog * 1.5 + 10) << "jog speed " << jog;
    // It started where the joint stood: its first 250 ms keep it near 30.
    for (const Status& x : s) {
        if (x.t - s.front().t < 0.25) {
            EXPECT_GT(x.q[1], 20.0);
        }
    }
    go_home();
}

// A jog whose peer leaves comes to rest, while another peer keeps reading
// the status.
TEST(Interlocks, AJogStopsWhenItsPeerLeaves)
{
    ASSERT_TRUE(g_ready);
    // Another peer that commands and leaves while the jog runs leaves it be.
    int gone = count_lines(arm().log(), "the peer that started mode 1 is gone");
    auto jog = std::async(std::launch::async, [] {
        return arm().script("jog joint 1 - 0.1\nsleep 2500\njogstop\nidle 5\n", "jog-stays");
    });
    ASSERT_TRUE(motion_shows(10000));
    Result other = e2e::movctl("publish moveteachnormaltopic m_type=0");
    EXPECT_EQ(other.code, 0) << other.out;
    std::vector<Status> now = arm().statuses();
    ASSERT_FALSE(now.empty());
    EXPECT_NE(now.back().mode, kIdle) << "the jog ended before the other peer left";
    Result stayed = jog.get();
    ASSERT_EQ(stayed.code, 0) << stayed.out;
    EXPECT_EQ(count_lines(arm().log(), "the peer that started mode 1 is gone"), gone);
    EXPECT_GE(count_lines(stayed.out, "jogstop"), 1) << stayed.out;
    go_home();

    size_t before = arm().statuses().size();
    Result r = arm().script("jog joint 1 + 0.3\nsleep 500\n", "jog-leave");
    ASSERT_EQ(r.code, 0) << r.out;
    // At rest for a second by two seconds after the peer left.
    sleep_ms(1700);
    std::vector<Status> s = after(before);
    EXPECT_GT(farthest(s, 0, kHome[0]), 1.0) << "the jog did not move";
    EXPECT_TRUE(at_rest_for(s, 1.0));
    EXPECT_LT(s.back().q[0], 60.0);
    EXPECT_GE(count_lines(arm().log(), "the peer that started mode 1 is gone"), 1);
    go_home();

    // A stream whose peer closes holds and ends at once, without waiting for
    // its time-out.
    gone = count_lines(arm().log(), "the peer that started mode 6 is gone");
    {
        StreamPeer peer;
        ASSERT_TRUE(peer.connected());
        peer.joints(kHomeF, 30);
    }
    sleep_ms(300);
    EXPECT_EQ(count_lines(arm().log(), "the peer that started mode 6 is gone"), gone + 1);
}

// A line that cannot be followed ends braked with the joint quick stop and
// reported failed.
TEST(Interlocks, AnUnreachableLineBrakesBeforeItEnds)
{
    ASSERT_TRUE(g_ready);
    size_t before = arm().statuses().size();
    Result r = arm().script("movel 5 0 0.3 3.14159 0 0 --v 0.3 --id 71\nreach --stopped 30\nidle 5\n", "far-line");
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<Reach> reach = parse_reaches(r.out);
    ASSERT_FALSE(reach.empty()) << r.out;
    EXPECT_EQ(reach.back().id, 71);
    EXPECT_EQ(reach.back().code, kReachFailed);
    std::vector<Status> s = after(before);
    ASSERT_GT(s.size(), 100u);
    EXPECT_TRUE(at_rest_for(s, 0.2));
    auto v = speeds(s);
    auto fastest = [](const std::array<double, 6>& w) {
        double m = 0;
        for (double x : w)
            m = std::fmax(m, std::fabs(x));
        return m;
    };
    size_t last = v.size();
    for (size_t k = 0; k < v.size(); k++)
        if (fastest(v[k]) >= 0.5)
            last = k;
    ASSERT_LT(last, v.size());
    ASSERT_GT(last, 10u);
    // 90 ms before rest the arm still ran at path speed; braking at 600 deg/s^2
    // takes several 10 ms windows from there to rest, an abrupt end none.
    double cruise = fastest(v[last - 9]);
    ASSERT_GT(cruise, 10.0);
    size_t k = last;
    while (k > 0 && fastest(v[k]) < 0.7 * cruise)
        k--;
    EXPECT_GE(last - k, 2u) << "speed " << cruise << " deg/s dropped to rest at once";
    float lo[8], hi[8];
    invoke_libalgo_set_robot_type("VO65", "B");
    invoke_libalgo_get_jointlim_min(lo);
    invoke_libalgo_get_jointlim_max(hi);
    for (const Status& x : s)
        for (int j = 0; j < 6; j++) {
            EXPECT_GE(x.q[j], lo[j]) << j;
            EXPECT_LE(x.q[j], hi[j]) << j;
        }
    go_home();
}

} // namespace

namespace {

// Last, since it ends the status trace: when the last reader of the status
// leaves, a planned motion slows to rest and is reported failed.
TEST(Interlocks, ZLosingTheLastStatusReaderStopsTheMotion)
{
    ASSERT_TRUE(g_ready);
    int down = count_lines(arm().log(), "communication is down: mode 2");
    // movej and reach read no status: the trace is the only reader.
    auto moving = std::async(std::launch::async, [] {
        return arm().script("movej 60 30 60 0 90 0 --v 0.1 --id 81\nreach --stopped 20\n", "status-lost");
    });
    ASSERT_TRUE(motion_shows(10000));
    sleep_ms(500);
    e2e::stop_child(arm().trace, SIGINT);
    Result r = moving.get();
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<Reach> reach = parse_reaches(r.out);
    ASSERT_FALSE(reach.empty()) << r.out;
    EXPECT_EQ(reach.back().id, 81);
    EXPECT_EQ(reach.back().code, kReachFailed);
    EXPECT_EQ(count_lines(arm().log(), "communication is down: mode 2"), down + 1);
}

} // namespace
