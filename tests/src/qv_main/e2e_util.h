// Shared by the end-to-end tests: the real movarc program on the simulated
// arm in a scratch RUN/a/b/c folder, and movctl as the peer in other
// processes.
#ifndef E2E_UTIL_H
#define E2E_UTIL_H

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_test_util.h"
#include "scratch_dir.h"
#include "test_wait.h"

namespace e2e {

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using progtest::spawn;

// Signals the child and waits for its end; returns its wait status.
inline int stop_child(pid_t& pid, int sig)
{
    if (pid <= 0)
        return -1;
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return status;
}

struct Result {
    int code = -1;
    std::string out;
};

// movctl with the arguments, to its end.
inline Result movctl(const std::string& args)
{
    Result r;
    std::string cmd = std::string(MOVCTL_PROGRAM) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        r.out.append(buf, n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// One status of the trace: arrival, motion kind, error, joints, pose.
struct Status {
    double t = 0;
    int mode = 0;
    int error = 0;
    std::array<double, 7> q{};
    std::array<double, 3> p{};
    std::array<double, 3> rpy{};
};

inline std::vector<Status> parse_trace(const std::string& text)
{
    std::vector<Status> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("@ ", 0) != 0)
            continue;
        std::istringstream f(line.substr(2));
        Status s;
        long long us = 0;
        f >> us >> s.mode >> s.error;
        for (double& q : s.q)
            f >> q;
        for (double& p : s.p)
            f >> p;
        for (double& a : s.rpy)
            f >> a;
        if (!f.fail()) {
            s.t = us / 1e6;
            out.push_back(s);
        }
    }
    return out;
}

// One reach report as movctl prints it.
struct Reach {
    long source, id;
    unsigned long code;
};

inline std::vector<Reach> parse_reaches(const std::string& out)
{
    std::vector<Reach> r;
    std::regex line(R"(reach source (\d+) id (\d+) code 0x([0-9A-F]+))");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        r.push_back({std::stol((*it)[1]), std::stol((*it)[2]), std::stoul((*it)[3], nullptr, 16)});
    return r;
}

constexpr unsigned long kReachPoint = 1, kReachFinished = 0, kReachFailed = 0xFF000001ul;

// The running controller: its folder, its log and movctl scripts against it.
struct Controller {
    std::string run, cwd, log_path;
    pid_t movarc = -1;

    // A fresh folder whose port file names the peers' default port; movarc
    // started in it.
    void start(const char* prefix)
    {
        testkit::RunDir d = testkit::run_dir(prefix);
        run = d.run;
        cwd = d.cwd;
        std::ofstream(run + "/data/port_num.txt") << "55F0\n";
        log_path = run + "/log/movarc/movarc.log";
        movarc = spawn({MOVARC_PROGRAM}, cwd, run + "/stdout.txt");
    }

    // Runs a movctl script in one DDS session.
    Result script(const std::string& text, const std::string& name) const
    {
        std::string path = run + "/" + name + ".txt";
        std::ofstream(path) << text;
        return movctl("run " + path);
    }

    std::string log() const { return slurp(log_path); }
};

// The PRE of every motion: handshake, model with its dynamics, joints on.
constexpr const char* kSelectScript = "set_robot VO65 B 6\n"
                                      "param set_dynamic_compensation f:1*6 f:1*6 f:30*6 f:40*6 f:50*6\n"
                                      "enable 20\n";

// The controller with a status recorder: a second movctl that traces every
// status for the whole run.
struct Rig : Controller {
    std::string trace_path;
    pid_t trace = -1;

    bool start(const char* name)
    {
        Controller::start(name);
        trace_path = run + "/trace.txt";
        // Subscribed long before the first status, so no status is missed
        // and the controller always has a reader.
        trace = spawn({MOVCTL_PROGRAM, "status", "--trace", "600"}, run, trace_path);
        return movarc > 0 && trace > 0;
    }

    // Told to stop, both delete their DDS participants.
    void stop()
    {
        stop_child(movarc, SIGTERM);
        stop_child(trace, SIGINT);
    }

    std::vector<Status> statuses() const { return parse_trace(slurp(trace_path)); }
};

// The one rig of a test program, started before its first test and shared
// by the tests in order.
class RigEnvironment : public ::testing::Environment, public Rig {
public:
    explicit RigEnvironment(const char* name) : name_(name) {}
    void SetUp() override
    {
        self() = this;
        ASSERT_TRUE(start(name_));
    }
    void TearDown() override { stop(); }
    static RigEnvironment*& self()
    {
        static RigEnvironment* s = nullptr;
        return s;
    }

private:
    const char* name_;
};

inline Rig& rig() { return *RigEnvironment::self(); }

// The statuses received after the first n, once the recorder has caught up.
inline std::vector<Status> statuses_after(size_t n)
{
    testkit::sleep_ms(300);
    std::vector<Status> s = rig().statuses();
    return std::vector<Status>(s.begin() + (long)std::min(n, s.size()), s.end());
}

// Lines of text that contain what.
inline int count_lines(const std::string& text, const std::string& what)
{
    int n = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        n += line.find(what) != std::string::npos ? 1 : 0;
    return n;
}

} // namespace e2e

#endif
