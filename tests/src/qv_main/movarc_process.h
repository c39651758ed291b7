// Shared by the end-to-end tests: the real movarc and movctl in processes of
// their own, and the status trace that "movctl status --trace" prints.
#ifndef MOVARC_PROCESS_H
#define MOVARC_PROCESS_H

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

} // namespace e2e

#endif
