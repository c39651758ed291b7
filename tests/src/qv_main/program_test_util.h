// Running the real program in a test: a child process in a scratch folder
// on the simulated arm, that dies with the test.
#ifndef PROGRAM_TEST_UTIL_H
#define PROGRAM_TEST_UTIL_H

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace progtest {

// Starts a program in its own process, its output to out_path.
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

} // namespace progtest

#endif
