// What the controller reports, end to end: the real movarc on the simulated
// arm, commanded by movctl, watched by a peer in this process that records
// the status and the reach reports on one clock. Every scenario checks the
// reports (one per move sent, a point reported only once the arm is there)
// and the arm (its joints in the status). The tests run in order and share
// the one controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "FastDDSPubSub.h"
#include "e2e_util.h"
#include "scratch_dir.h"
#include "test_wait.h"

namespace {

using e2e::kReachFailed;
using e2e::kReachFinished;
using e2e::kReachPoint;
using e2e::Result;
using testkit::sleep_ms;

constexpr unsigned kPort = 0x55F0;
constexpr double kReachedDeg = 0.05;

using Joints = std::array<double, 6>;

struct Status {
    int mode = 0;
    Joints q{};
    std::array<int, 6> en{}, err{};
    std::array<bool, 6> online{};
};

struct Report {
    long source, id;
    unsigned long code;
    size_t statuses_before; // statuses received before this report
};

// A peer that keeps every status and reach report in order of arrival.
class Recorder {
public:
    void start()
    {
        facade_.publish_init(kPort);
        facade_.arm_status_sub([this](Arm::ArmStatusData d) {
            Status s;
            s.mode = d.m_work_mode;
            for (int j = 0; j < 6; j++) {
                const Arm::JointInfoData& x = d.m_joints[j];
                s.q[j] = x.m_current_angle;
                s.en[j] = x.m_en_flag;
                s.err[j] = x.m_err_flag;
                s.online[j] = x.m_online;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            statuses_.push_back(s);
        });
        facade_.move_reach_sub([this](MoveConfig::MoveReachData r) {
            std::lock_guard<std::mutex> lock(mutex_);
            reports_.push_back({r.m_source_id, r.m_move_id, (uint32_t)r.m_connect, statuses_.size()});
        });
    }
    void stop() { facade_.DeletePubSub(); }

    size_t status_count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return statuses_.size();
    }
    std::vector<Status> statuses()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return statuses_;
    }
    Status latest()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return statuses_.empty() ? Status{} : statuses_.back();
    }
    // The reports of one source.
    std::vector<Report> reports(long source)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Report> out;
        for (const Report& r : reports_)
            if (r.source == source)
                out.push_back(r);
        return out;
    }

private:
    QVFastddsPubSub facade_;
    std::mutex mutex_;
    std::vector<Status> statuses_;
    std::vector<Report> reports_;
};

class Env : public ::testing::Environment, public e2e::Controller {
public:
    static Env* self;
    Recorder recorder;

    void SetUp() override
    {
        self = this;
        start("movarc-reports");
        recorder.start();
    }
    // The facade's listener threads may still be busy with the last
    // samples: leave without destroying what they use.
    void TearDown() override
    {
        e2e::stop_child(movarc, SIGTERM);
        recorder.stop();
        const bool passed = ::testing::UnitTest::GetInstance()->Passed();
        testkit::ScratchFolders::instance().finish(passed);
        fflush(stdout);
        _exit(passed ? 0 : 1);
    }
    // Occurrences of text in the controller's log.
    int log_count(const std::string& text) const
    {
        std::string log = this->log();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            n++;
        return n;
    }
};
Env* Env::self = nullptr;
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Env);

Env& env() { return *Env::self; }
Recorder& rec() { return env().recorder; }

double gap(const Joints& a, const Joints& b)
{
    double e = 0;
    for (int j = 0; j < 6; j++)
        e = std::fmax(e, std::fabs(a[j] - b[j]));
    return e;
}

std::string movej(const Joints& q, const std::string& options)
{
    char line[200];
    std::snprintf(line, sizeof(line), "movej %.3f %.3f %.3f %.3f %.3f %.3f %s\n", q[0], q[1], q[2], q[3], q[4],
                  q[5], options.c_str());
    return line;
}

// The reach codes of a source's reports, in order.
std::vector<unsigned long> codes(long source)
{
    std::vector<unsigned long> c;
    for (const Report& r : rec().reports(source))
        c.push_back(r.code);
    return c;
}

// Every point report of the source comes when the arm stands within
// kReachedDeg of that move's target: the first status after the report.
void expect_reached_when_reported(long source, const std::map<long, Joints>& targets)
{
    std::vector<Status> s = rec().statuses();
    for (const Report& r : rec().reports(source)) {
        if (r.code != kReachPoint)
            continue;
        ASSERT_TRUE(targets.count(r.id)) << r.id;
        ASSERT_LT(r.statuses_before, s.size());
        EXPECT_LT(gap(s[r.statuses_before].q, targets.at(r.id)), kReachedDeg) << "reported reached: id " << r.id;
    }
}

bool g_motion = false; // handshake done, model selected, joints enabled

// A move before the configuration handshake is refused at once and nothing
// of it runs once the controller is in MOTION.
TEST(Reports, MoveBeforeTheHandshakeIsRefusedAndForgotten)
{
    Result r = env().script(movej({0, 20, 20, 0, 20, 0}, "--id 1 --source 50") + "reach 10\n", "early");
    EXPECT_NE(r.out.find("refused"), std::string::npos) << r.out;
    EXPECT_EQ(codes(50), std::vector<unsigned long>{kReachFailed});
    EXPECT_EQ(env().log_count("move refused: the controller is not in MOTION"), 1);

    Result a = e2e::movctl("answer 60");
    ASSERT_EQ(a.code, 0) << a.out;
    ASSERT_TRUE(testkit::wait_for([] { return rec().status_count() > 100; }, 5000));
    Result select = env().script(e2e::kSelectScript, "select");
    ASSERT_EQ(select.code, 0) << select.out;
    g_motion = true;
    sleep_ms(500);
    Status now = rec().latest();
    EXPECT_EQ(now.mode, 0);
    EXPECT_LT(gap(now.q, {}), kReachedDeg) << "the early move ran";
    EXPECT_EQ(codes(50).size(), 1u);
}

// Refused moves: one failed report each at once, the reason in the log, and
// the arm's first joint (the moves' target is 30 degrees away) unmoved.
struct Refusal {
    const char* name;
    const char* setup;                  // script before the moves
    std::string command;                // the moves, one per source
    std::vector<long> sources;
    std::vector<const char*> log_lines; // the controller's reasons
    const char* teardown;
};

TEST(Reports, RefusedMovesGetOneFailedReportEachAndTheArmStays)
{
    ASSERT_TRUE(g_motion);
    const Joints far = {30, 0, 0, 0, 0, 0};
    const std::string raw = "publish movejtopic m_id=1 m_joint[0]=30 m_v=0.5 ";
    const Refusal cases[] = {
        {"nan joint", "", "publish movejtopic m_source_id=61 m_id=1 m_joint[0]=nan m_v=0.5\n", {61},
         {"movej joint refused: value 1 is nan"}, ""},
        {"nan speed", "", raw + "m_source_id=62 m_v=nan\n", {62}, {"move refused v nan"}, ""},
        {"nan blend", "", raw + "m_source_id=63 m_r=nan\n", {63}, {"move refused v 0.500000 r nan"}, ""},
        {"nan pose", "", "publish moveltopic m_source_id=64 m_id=1 m_pose_info.m_x=nan m_pose_info.m_z=0.5 m_v=0.5\n",
         {64}, {"movel pose refused: value 1 is nan"}, ""},
        {"joint 2 disabled",
         "publish jointconfigtopic m_cmd=14 m_data[0]=1 m_data[1]=0 m_data[2]=1 m_data[3]=1 m_data[4]=1 "
         "m_data[5]=1\nsleep 500\n",
         movej(far, "--id 1 --source 65"), {65}, {"move refused: joint 2 is disabled"}, "enable 20\n"},
        // One session: a jog ends with the peer that started it.
        {"movej and step during a jog", "",
         "jog joint 6 + 0.2\nsleep 200\n" + movej(far, "--id 1 --source 66") + "step joint 1 10 0.5\njogstop\n",
         {66, 100}, {"funCurrentMode is error 1", "step refused: motion mode 1 runs"}, "idle 10\n"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.setup != '\0') {
            ASSERT_EQ(env().script(c.setup, "setup").code, 0);
        }
        if (std::string(c.name) == "joint 2 disabled") {
            // The status shows the joint as it is.
            Status s = rec().latest();
            EXPECT_EQ(s.en[1], 0);
            EXPECT_EQ(s.en[0], 1);
        }
        std::vector<int> logged;
        for (const char* line : c.log_lines)
            logged.push_back(env().log_count(line));
        const size_t before = rec().status_count();
        const double q0 = rec().latest().q[0];
        Result r = env().script(c.command + "sleep 400\n", "command");
        for (long source : c.sources)
            EXPECT_EQ(codes(source), std::vector<unsigned long>{kReachFailed}) << source << "\n" << r.out;
        if (c.command.rfind("publish", 0) != 0) {
            EXPECT_NE(r.out.find("refused"), std::string::npos) << r.out;
        }
        for (size_t k = 0; k < c.log_lines.size(); k++)
            EXPECT_EQ(env().log_count(c.log_lines[k]), logged[k] + 1) << c.log_lines[k];
        std::vector<Status> s = rec().statuses();
        ASSERT_GT(s.size(), before + 50);
        for (size_t i = before; i < s.size(); i++)
            ASSERT_NEAR(s[i].q[0], q0, kReachedDeg) << "the refused move moved the arm";
        if (*c.teardown != '\0') {
            ASSERT_EQ(env().script(c.teardown, "teardown").code, 0);
        }
    }
    EXPECT_EQ(rec().latest().mode, 0);
}

// Moves collected with --connect, then pause and continue: the continue
// plans them, and each point is reported only once the arm is there.
TEST(Reports, ContinueOfCollectedMovesReportsPointsOnlyWhenReached)
{
    ASSERT_TRUE(g_motion);
    const Joints a = {10, 10, 10, 0, 10, 0};
    const Joints b = {20, 20, 20, 0, 20, 0};
    Result r = env().script(movej(a, "--v 0.5 --id 1 --source 70 --connect") +
                                movej(b, "--v 0.5 --id 2 --source 70 --connect") +
                                "sleep 100\npause\nsleep 100\ncontinue\nreach --expect 2 20\nidle 10\n",
                            "collected");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(codes(70), (std::vector<unsigned long>{kReachPoint, kReachPoint, kReachFinished}));
    expect_reached_when_reported(70, {{1, a}, {2, b}});
    Status now = rec().latest();
    EXPECT_LT(gap(now.q, b), kReachedDeg);
    EXPECT_EQ(now.mode, 0);
}

// Zero, run direction, a jog and a step during a move are refused; the move
// goes on to its target and joint 2's feedback never jumps.
TEST(Reports, JointWritesJogAndStepDuringAMoveAreRefused)
{
    ASSERT_TRUE(g_motion);
    const Joints target = {-20, 50, 50, 0, 50, 0};
    const char* lines[] = {"joint config cmd 10 refused: motion mode 2 runs",
                           "joint config cmd 13 refused: motion mode 2 runs", "jog refused: motion mode 2 runs",
                           "step refused: motion mode 2 runs"};
    int logged[4];
    for (int k = 0; k < 4; k++)
        logged[k] = env().log_count(lines[k]);
    const size_t steps_before = rec().reports(100).size();
    const size_t before = rec().status_count();
    // Slow enough that all four come while it runs.
    Result r = env().script(movej(target, "--v 0.05 --id 1 --source 71") +
                                "sleep 400\n"
                                "publish jointconfigtopic m_cmd=10 m_id=1\n"
                                "publish jointconfigtopic m_cmd=13 m_data[1]=1\n"
                                "jog joint 2 + 5\n"
                                "step joint 1 5 0.5\n"
                                "reach --count 3 20\nidle 10\n",
                            "writes");
    EXPECT_EQ(codes(71), (std::vector<unsigned long>{kReachPoint, kReachFinished})) << r.out;
    std::vector<Report> steps = rec().reports(100);
    ASSERT_EQ(steps.size(), steps_before + 1);
    EXPECT_EQ(steps.back().code, kReachFailed);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(env().log_count(lines[k]), logged[k] + 1) << lines[k];
    expect_reached_when_reported(71, {{1, target}});
    std::vector<Status> s = rec().statuses();
    double jump = 0;
    for (size_t i = before + 1; i < s.size(); i++)
        jump = std::fmax(jump, std::fabs(s[i].q[1] - s[i - 1].q[1]));
    EXPECT_LT(jump, 1.0) << "joint 2's feedback jumped";
    EXPECT_LT(gap(s.back().q, target), kReachedDeg);
    EXPECT_EQ(s.back().mode, 0);
}

// A disable during a move first stops the motion (reported failed), then
// disables the joint: the status shows the joint disabled only at rest.
TEST(Reports, DisableDuringAMoveStopsItFirst)
{
    ASSERT_TRUE(g_motion);
    const Joints start = rec().latest().q;
    Joints target = start;
    target[0] += 60;
    const size_t before = rec().status_count();
    Result r = env().script(movej(target, "--v 0.1 --id 1 --source 72") +
                                "sleep 800\n"
                                "publish jointconfigtopic m_cmd=9 m_id=2 m_cmd2=0\n"
                                "reach --stopped 10\nsleep 500\n",
                            "disable");
    EXPECT_EQ(codes(72), std::vector<unsigned long>{kReachFailed}) << r.out;
    EXPECT_EQ(env().log_count("joint disable: motion mode 2 is stopped first"), 1);
    std::vector<Status> s = rec().statuses();
    const Status& last = s.back();
    EXPECT_GT(last.q[0] - start[0], 1.0) << "the arm did not move";
    EXPECT_GT(target[0] - last.q[0], 10.0) << "the motion was not stopped";
    EXPECT_EQ(last.en[2], 0);
    EXPECT_EQ(last.mode, 0);
    // The joint shows disabled only once the motion has ended at rest.
    size_t off = before;
    while (off < s.size() && s[off].en[2] == 1)
        off++;
    ASSERT_LT(off, s.size());
    EXPECT_EQ(s[off].mode, 0);
    EXPECT_NEAR(s[off].q[0], last.q[0], kReachedDeg);
    ASSERT_EQ(env().script("enable 20\n", "enable").code, 0);
}

// 310 moves paced during a slow one: the waiting list takes what the
// planner's ring can hold, the rest are refused at once; every move gets
// exactly one report, and the arm ends at the last accepted target.
TEST(Reports, RingOverflowReportsEveryMove)
{
    ASSERT_TRUE(g_motion);
    constexpr long kMoves = 310;
    Joints base = rec().latest().q;
    Joints slow = base;
    slow[5] += 20;
    // The slow move is planned before the others come, alone.
    std::string text = movej(slow, "--v 0.05 --id 1 --source 73") + "sleep 300\n";
    std::map<long, Joints> targets = {{1, slow}};
    for (long id = 2; id <= kMoves; id++) {
        Joints q = slow;
        q[5] += (id % 2 == 0) ? 0.2 : 0.0;
        targets[id] = q;
        text += movej(q, "--v 1 --id " + std::to_string(id) + " --source 73") + "sleep 1\n";
    }
    text += "reach --count 311 120\nidle 10\n";
    Result r = env().script(text, "ring");
    std::map<long, int> per_id;
    int failed = 0, finished = 0;
    for (const Report& x : rec().reports(73)) {
        if (x.code == kReachFinished) {
            finished++;
            continue;
        }
        per_id[x.id]++;
        failed += x.code == kReachFailed;
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ((long)per_id.size(), kMoves) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
    for (const auto& p : per_id)
        EXPECT_EQ(p.second, 1) << "id " << p.first;
    // The ring holds 299 points, one of them the start of the next plan.
    EXPECT_EQ(failed, (int)kMoves - 1 - 298);
    expect_reached_when_reported(73, targets);
    long last_accepted = 0;
    for (const Report& x : rec().reports(73))
        if (x.code == kReachPoint)
            last_accepted = std::max(last_accepted, x.id);
    EXPECT_LT(gap(rec().latest().q, targets[last_accepted]), kReachedDeg);
}

// With the arm power off the status shows the joints as they are (off line)
// and a move is refused.
TEST(Reports, PowerOffShowsTheJointsOfflineAndRefusesMoves)
{
    ASSERT_TRUE(g_motion);
    ASSERT_EQ(env().script("publish sysoperatearmtopic m_command=power m_status=0\nsleep 1000\n", "off").code, 0);
    Status s = rec().latest();
    for (int j = 0; j < 6; j++)
        EXPECT_FALSE(s.online[j]) << j;
    const double q0 = s.q[0];
    Result r = env().script(movej({q0 + 30, 0, 0, 0, 0, 0}, "--id 1 --source 74") + "sleep 300\n", "power");
    EXPECT_EQ(codes(74), std::vector<unsigned long>{kReachFailed}) << r.out;
    EXPECT_EQ(env().log_count("move refused: the arm power is off"), 1);
}

} // namespace
