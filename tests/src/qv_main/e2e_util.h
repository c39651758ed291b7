// Shared by the end-to-end tests: the real movarc program on the simulated
// arm in a scratch RUN/a/b/c folder, movctl in other processes, and a status
// trace that a second movctl records for the whole run.
#ifndef E2E_UTIL_H
#define E2E_UTIL_H

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_wait.h"

namespace e2e {

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Starts a program in its own process; it dies with this one.
inline pid_t spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::string& out_path)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (chdir(cwd.c_str()) != 0 || !freopen(out_path.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
        _exit(126);
    setenv("MOVARC_HW", "sim", 1);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

inline void stop_child(pid_t& pid, int sig)
{
    if (pid <= 0)
        return;
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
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

constexpr const char* kUdpOnlyProfile = R"(<?xml version="1.0" encoding="UTF-8" ?>
<dds xmlns="http://www.eprosima.com/XMLSchemas/fastRTPS_Profiles">
  <profiles>
    <transport_descriptors>
      <transport_descriptor>
        <transport_id>udp_only</transport_id>
        <type>UDPv4</type>
      </transport_descriptor>
    </transport_descriptors>
    <participant profile_name="e2e_udp_only" is_default_profile="true">
      <rtps>
        <userTransports>
          <transport_id>udp_only</transport_id>
        </userTransports>
        <useBuiltinTransports>false</useBuiltinTransports>
      </rtps>
    </participant>
  </profiles>
</dds>
)";

// The controller and the status recorder of one test program.
struct Rig {
    std::string run, cwd, log_path, trace_path;
    pid_t movarc = -1;
    pid_t trace = -1;

    // False when the scratch folder cannot be made.
    bool start(const char* name)
    {

        std::string tmpl = std::string("/tmp/") + name + "-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        const char* made = mkdtemp(buf.data());
        if (made == nullptr)
            return false;
        run = std::string(made) + "/RUN";
        cwd = run + "/a/b/c";
        if (system(("mkdir -p '" + cwd + "' '" + run + "/data'").c_str()) != 0)
            return false;
        // The port the peers use by default; a missing file is an error line.
        std::ofstream(run + "/data/port_num.txt") << "55F0\n";
        // UDP alone, discovered by multicast inside the test's network
        // namespace: shared memory would reach into a controller that another
        // test runs at the same time. Set before this process or its children
        // make a participant.
        std::ofstream(run + "/fastdds-udp.xml") << kUdpOnlyProfile;
        setenv("FASTRTPS_DEFAULT_PROFILES_FILE", (run + "/fastdds-udp.xml").c_str(), 1);
        log_path = run + "/log/movarc/movarc.log";
        trace_path = run + "/trace.txt";
        movarc = spawn({MOVARC_PROGRAM}, cwd, run + "/stdout.txt");
        // Subscribed long before the first status, so no status is missed
        // and the controller always has a reader.
        trace = spawn({MOVCTL_PROGRAM, "status", "--trace", "600"}, run, trace_path);
        return true;
    }

    void stop()
    {
        stop_child(movarc, SIGKILL);
        stop_child(trace, SIGKILL);
    }

    std::vector<Status> statuses() const { return parse_trace(slurp(trace_path)); }
    std::string log() const { return slurp(log_path); }

    // Runs a movctl script in one DDS session.
    Result script(const std::string& text, const std::string& name) const
    {
        std::string path = run + "/" + name + ".txt";
        std::ofstream(path) << text;
        return movctl("run " + path);
    }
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
