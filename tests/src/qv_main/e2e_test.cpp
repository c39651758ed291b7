// The whole controller end to end: the real movarc program on the simulated
// arm, in a scratch RUN/a/b/c folder, commanded by movctl in other processes
// as a peer would: handshake, model selection, joint and blended linear
// programs with their reach reports, a stop, and a status stream that a
// second movctl records from before the handshake to the end.
// The tests run in order and share the one controller.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_util.h"
#include "test_wait.h"
#include "libalgo_interface.h"
#include "qv_algorithm.h"

namespace {

using Clock = std::chrono::steady_clock;

using testkit::sleep_ms;

using e2e::movctl;
using e2e::parse_reaches;
using e2e::parse_trace;
using e2e::Reach;
using e2e::Result;
using e2e::slurp;
using e2e::Status;
using e2e::stop_child;

using Vec = std::array<double, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vec& a) { return std::sqrt(dot(a, a)); }

// Distance of p from the segment a-b.
double to_segment(const Vec& p, const Vec& a, const Vec& b)
{
    Vec ab = sub(b, a);
    double t = std::clamp(dot(sub(p, a), ab) / dot(ab, ab), 0.0, 1.0);
    return norm(sub(p, {a[0] + t * ab[0], a[1] + t * ab[1], a[2] + t * ab[2]}));
}

// Distance of p from the infinite line through a and b.
double to_line(const Vec& p, const Vec& a, const Vec& b)
{
    Vec ab = sub(b, a);
    double t = dot(sub(p, a), ab) / dot(ab, ab);
    return norm(sub(p, {a[0] + t * ab[0], a[1] + t * ab[1], a[2] + t * ab[2]}));
}

double joint_gap(const Status& s, const std::array<double, 6>& q)
{
    double e = 0;
    for (int j = 0; j < 6; j++)
        e = std::fmax(e, std::fabs(s.q[j] - q[j]));
    return e;
}

// Running motion kinds of the status.
constexpr int kIdle = 0;
constexpr int kLine = 3;
constexpr int kLineLineBlend = 17;
using e2e::kReachFailed;
using e2e::kReachFinished;
using e2e::kReachPoint;

// The controller and the status recorder, shared by the tests in order.
const auto* const kController = ::testing::AddGlobalTestEnvironment(new e2e::RigEnvironment("movarc-e2e"));

e2e::Rig& ctl() { return e2e::rig(); }

bool wait_for(const std::function<bool()>& cond, int ms)
{
    return testkit::wait_for(cond, ms, 20);
}

using e2e::statuses_after;

bool g_motion = false; // handshake done, model selected, joints enabled

TEST(EndToEnd, HandshakeAfterBringUp)
{
    Result r = movctl("answer 60");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("request source 2 target 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("answered"), std::string::npos) << r.out;
    // The status starts once the controller is in MOTION.
    EXPECT_TRUE(wait_for([] { return ctl().statuses().size() > 50; }, 5000));
}

TEST(EndToEnd, SetRobotSelectsVO65AndJointsEnable)
{
    ASSERT_FALSE(ctl().statuses().empty());
    // The model, then the dynamics and thresholds the model change cleared.
    Result r = ctl().script(e2e::kSelectScript, "select");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("6 joints enabled"), std::string::npos) << r.out;
    // The published pose is the VO65 model's at the published joints.
    invoke_libalgo_set_robot_type("VO65", "B");
    ASSERT_EQ(libalgo_get_rbt_dof(), 6);
    Status last = ctl().statuses().back();
    float q[10] = {};
    for (int j = 0; j < 6; j++)
        q[j] = (float)last.q[j];
    Pose fk = invoke_forward_kinematics(q);
    EXPECT_NEAR(last.p[0], fk.position.x, 1e-4);
    EXPECT_NEAR(last.p[1], fk.position.y, 1e-4);
    EXPECT_NEAR(last.p[2], fk.position.z, 1e-4);
    EXPECT_GT(fk.position.z, 0.5);
    g_motion = r.code == 0;
}

TEST(EndToEnd, JointProgramReachesItsTargetsWithReachReports)
{
    ASSERT_TRUE(g_motion);
    const std::array<double, 6> a = {10, -10, 20, 0, 30, 0};
    const std::array<double, 6> b = {20, -5, 40, 5, 40, 10};
    const std::array<double, 6> c = {0, 30, 60, 0, 90, 0};
    size_t before = ctl().statuses().size();
    Result r = ctl().script("movej 10 -10 20 0 30 0 --v 0.5 --id 11 --source 7 --connect\n"
                            "movej 20 -5 40 5 40 10 --v 0.5 --id 12 --source 7 --connect\n"
                            "movej 0 30 60 0 90 0 --v 0.5 --id 13 --source 7\n"
                            "reach --expect 3 30\n"
                            "idle 10\n",
                            "movej");
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<Reach> reach = parse_reaches(r.out);
    ASSERT_EQ(reach.size(), 4u) << r.out;
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(reach[k].id, 11 + k);
        EXPECT_EQ(reach[k].code, kReachPoint);
    }
    EXPECT_EQ(reach[3].code, kReachFinished);
    for (const Reach& x : reach)
        EXPECT_EQ(x.source, 7);
    std::vector<Status> s = statuses_after(before);
    ASSERT_GT(s.size(), 100u);
    // Without blending the arm passes exactly through each target.
    double near_a = 1e9, near_b = 1e9;
    for (const Status& x : s) {
        near_a = std::fmin(near_a, joint_gap(x, a));
        near_b = std::fmin(near_b, joint_gap(x, b));
        EXPECT_EQ(x.error, 0);
    }
    EXPECT_LT(near_a, 0.05);
    EXPECT_LT(near_b, 0.05);
    EXPECT_LT(joint_gap(s.back(), c), 0.05);
    EXPECT_EQ(s.back().mode, kIdle);
}

TEST(EndToEnd, BlendedLinearProgramFollowsItsLines)
{
    ASSERT_TRUE(g_motion);
    std::vector<Status> now = ctl().statuses();
    ASSERT_FALSE(now.empty());
    const Status start = now.back();
    ASSERT_EQ(start.mode, kIdle);
    // Two collinear lines, then a 30 degree turn, all asking for blending.
    const Vec s = start.p;
    const Vec p1 = {s[0], s[1] + 0.06, s[2]};
    const Vec p2 = {s[0], s[1] + 0.12, s[2]};
    const Vec p3 = {p2[0] + 0.08 * std::sin(M_PI / 6), p2[1] + 0.08 * std::cos(M_PI / 6), p2[2]};
    auto movel = [&](const Vec& p, int id, bool connect) {
        char line[256];
        std::snprintf(line, sizeof(line), "movel %.6f %.6f %.6f %.6f %.6f %.6f --v 0.5 --r 0.5 --id %d%s\n", p[0],
                      p[1], p[2], start.rpy[0], start.rpy[1], start.rpy[2], id, connect ? " --connect" : "");
        return std::string(line);
    };
    size_t before = now.size();
    Result r = ctl().script(movel(p1, 21, true) + movel(p2, 22, true) + movel(p3, 23, false) +
                                "reach --expect 3 30\nidle 10\n",
                            "movel");
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<Reach> reach = parse_reaches(r.out);
    ASSERT_EQ(reach.size(), 4u) << r.out;
    EXPECT_EQ(reach[0].id, 21);
    EXPECT_EQ(reach[2].id, 23);
    EXPECT_EQ(reach[3].code, kReachFinished);

    std::vector<Status> all = statuses_after(before);
    std::vector<Status> moving;
    for (const Status& x : all)
        if (x.mode != kIdle)
            moving.push_back(x);
    ASSERT_GT(moving.size(), 100u);
    // Phases by the running motion kind: line, corner blend, line.
    size_t blend_first = moving.size(), blend_last = 0;
    for (size_t i = 0; i < moving.size(); i++)
        if (moving[i].mode == kLineLineBlend) {
            blend_first = std::min(blend_first, i);
            blend_last = i;
        }
    ASSERT_LT(blend_first, moving.size()) << "the corner at the second target was not blended";
    double first_line = 0, second_line = 0, corner = 0, closest_p2 = 1e9, past_p1 = 0;
    for (size_t i = 0; i < moving.size(); i++) {
        const Status& x = moving[i];
        EXPECT_EQ(x.error, 0);
        if (i < blend_first) {
            EXPECT_EQ(x.mode, kLine);
            first_line = std::fmax(first_line, to_line(x.p, s, p2));
            past_p1 = std::fmax(past_p1, x.p[1] - p1[1]);
        } else if (i > blend_last) {
            second_line = std::fmax(second_line, to_line(x.p, p2, p3));
        } else {
            corner = std::fmax(corner, std::fmin(to_segment(x.p, s, p2), to_segment(x.p, p2, p3)));
            closest_p2 = std::fmin(closest_p2, norm(sub(x.p, p2)));
        }
    }
    // On the lines the pose stays within 1 mm, across the collinear junction.
    EXPECT_LT(first_line, 0.001);
    EXPECT_GT(past_p1, 0.02) << "the first line ended before the blend";
    EXPECT_LT(second_line, 0.001);
    // The corner is rounded off, close to both lines.
    EXPECT_GT(closest_p2, 0.001);
    EXPECT_LT(corner, 0.03);
    EXPECT_LT(norm(sub(all.back().p, p3)), 0.0005);
}

// Moves sent while a motion runs wait for it: it still reaches its target,
// and then they run from there (the one that asks to collect waits for "go").
TEST(EndToEnd, MovesSentDuringAMotionFollowIt)
{
    ASSERT_TRUE(g_motion);
    Result home = ctl().script("movej 0 30 60 0 90 0 --v 0.5\nreach 30\nidle 10\n", "home");
    ASSERT_EQ(home.code, 0) << home.out;
    const std::array<double, 6> a = {30, 30, 60, 0, 90, 0};
    const std::array<double, 6> b = {30, 45, 60, 0, 90, 0};
    const std::array<double, 6> c = {0, 30, 60, 0, 90, 0};
    size_t before = ctl().statuses().size();
    Result r = ctl().script("movej 30 30 60 0 90 0 --v 0.2 --id 41\n"
                            "sleep 300\n"
                            "movej 30 45 60 0 90 0 --v 0.2 --id 42\n"
                            "sleep 200\n"
                            "movej 0 30 60 0 90 0 --v 0.3 --id 43 --connect\n"
                            "reach --count 2 20\n"
                            "status --trace 1\n"
                            "go\n"
                            "reach --expect 1 20\n"
                            "idle 10\n",
                            "during");
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<Reach> reach = parse_reaches(r.out);
    ASSERT_EQ(reach.size(), 4u) << r.out;
    EXPECT_EQ(reach[0].id, 41);
    EXPECT_EQ(reach[1].id, 42);
    EXPECT_EQ(reach[2].id, 43);
    EXPECT_EQ(reach[2].code, kReachPoint);
    EXPECT_EQ(reach[3].code, kReachFinished);
    // Waiting for "go", the arm rests at the second target.
    std::vector<Status> waiting = parse_trace(r.out);
    ASSERT_GT(waiting.size(), 100u);
    double off_b = 0;
    for (const Status& x : waiting)
        off_b = std::fmax(off_b, joint_gap(x, b));
    EXPECT_LT(off_b, 0.05) << r.out;
    std::vector<Status> s = statuses_after(before);
    size_t at_a = s.size(), at_b = s.size();
    for (size_t i = 0; i < s.size(); i++) {
        if (at_a == s.size() && joint_gap(s[i], a) < 0.05)
            at_a = i;
        if (at_b == s.size() && joint_gap(s[i], b) < 0.05)
            at_b = i;
    }
    EXPECT_LT(at_a, at_b) << "the first target was not reached before the second";
    EXPECT_LT(at_b, s.size()) << "the second target was not reached";
    EXPECT_LT(joint_gap(s.back(), c), 0.05);
}

TEST(EndToEnd, StopHaltsTheArm)
{
    ASSERT_TRUE(g_motion);
    std::vector<Status> now = ctl().statuses();
    ASSERT_FALSE(now.empty());
    const double q0 = now.back().q[0];
    size_t before = now.size();
    // A slow, long joint move, stopped on its way.
    char move[160];
    std::snprintf(move, sizeof(move), "movej %.3f 30 60 0 90 0 --v 0.1 --id 31\n", q0 + 100);
    Result r = ctl().script(std::string(move) + "sleep 1200\nstop\nreach --stopped 10\nidle 10\n", "stop");
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<Reach> reach = parse_reaches(r.out);
    ASSERT_FALSE(reach.empty()) << r.out;
    EXPECT_EQ(reach.back().id, 31);
    EXPECT_EQ(reach.back().code, kReachFailed);
    sleep_ms(500);
    std::vector<Status> s = statuses_after(before);
    ASSERT_GT(s.size(), 200u);
    const Status& last = s.back();
    EXPECT_EQ(last.mode, kIdle);
    EXPECT_GT(last.q[0] - q0, 1.0) << "the arm did not move before the stop";
    EXPECT_GT(q0 + 100 - last.q[0], 10.0) << "the stop came after the target";
    // At rest: the last half second of statuses shows one position.
    for (auto it = s.rbegin(); it != s.rend() && last.t - it->t < 0.5; ++it)
        EXPECT_NEAR(it->q[0], last.q[0], 0.01);
}

TEST(EndToEnd, StatusKeptComingAndTheLogHasNoErrorLine)
{
    // The controller first, so that it never sees its reader leave.
    int status = stop_child(ctl().movarc, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    sleep_ms(300);
    stop_child(ctl().trace, SIGINT);
    std::vector<Status> s = ctl().statuses();
    ASSERT_GT(s.size(), 1000u);
    // Every 3 ms, delivered as best effort through a socket: a generous bound.
    double gap = 0;
    for (size_t i = 1; i < s.size(); i++)
        gap = std::fmax(gap, s[i].t - s[i - 1].t);
    EXPECT_LT(gap, 0.25) << "longest gap between two statuses";
    std::string log = slurp(ctl().log_path);
    EXPECT_NE(log.find("start movarc"), std::string::npos);
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
        EXPECT_FALSE(line.rfind("E/", 0) == 0 || line.rfind("A/", 0) == 0) << line;
}

} // namespace
