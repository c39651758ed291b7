#include "qv_main.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "qvBase.h"
#include "scratch_dir.h"

namespace {

std::string make_temp_dir()
{
    return testkit::scratch_dir("movarc-main");
}

bool is_dir(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

std::string read_file(const std::string& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(CreateDirIfNotExists, ExistingMissingAndBlocked)
{
    const std::string root = make_temp_dir();
    // existing folder
    EXPECT_EQ(createDirIfNotExists(root.c_str()), 0);
    // missing nested folder, with a trailing slash as start-up passes it
    const std::string nested = root + "/data/movarc/";
    EXPECT_EQ(createDirIfNotExists(nested.c_str()), 0);
    EXPECT_TRUE(is_dir(nested));
    // a plain file in the way
    const std::string file = root + "/log";
    std::ofstream(file) << "x";
    EXPECT_EQ(createDirIfNotExists(file.c_str()), -1);
    EXPECT_EQ(createDirIfNotExists((file + "/movarc/").c_str()), -1);
    EXPECT_FALSE(exists(file + "/movarc"));
    // a path with shell syntax is a name, never a command
    const std::string odd = root + "/a;touch " + root + "/pwned";
    EXPECT_EQ(createDirIfNotExists(odd.c_str()), 0);
    EXPECT_TRUE(is_dir(odd));
    EXPECT_FALSE(exists(root + "/pwned"));
}

TEST(CheckMotionEnable, AnyStopInputDisables)
{
    struct Case {
        bool button_soft, io_soft, io_hard;
        int expected;
    };
    const Case cases[] = {
        {false, false, false, 1}, {true, false, false, 0}, {false, true, false, 0},
        {false, false, true, 0},  {true, true, true, 0},
    };
    for (const Case& c : cases) {
        QvBaseData::emergency_stop = {c.button_soft, c.io_soft, c.io_hard};
        EXPECT_EQ(checkMotionEnable(), c.expected);
    }
    QvBaseData::emergency_stop = {false, false, false};
}

// Runs the real program on the simulated arm from RUN/a/b/c.
TEST(Startup, CreatesFoldersAndLogsStart)
{
    const testkit::RunDir d = testkit::run_dir("movarc-main");
    const std::string& run = d.run;
    const std::string& cwd = d.cwd;
    const std::string out_path = run + "/stdout.txt";
    const std::string binary = std::string(MOVARC_BINARY_DIR) + "/src/movarc";

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        if (!freopen(out_path.c_str(), "w", stdout))
            _exit(126);
        setenv("MOVARC_HW", "sim", 1);
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    const std::string log_path = run + "/log/movarc/movarc.log";
    const std::regex start_line(
        R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}.*start movarc)");
    bool seen = false;
    for (int i = 0; i < 100 && !seen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen = std::regex_search(read_file(log_path), start_line);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status = 0;
    // still running: the threads end only when the program is told to stop
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;

    EXPECT_TRUE(seen) << read_file(log_path);
    EXPECT_TRUE(is_dir(run + "/data/movarc"));
    EXPECT_TRUE(is_dir(run + "/log/movarc"));
    const std::string log = read_file(log_path);
    const std::string out = read_file(out_path);
    EXPECT_TRUE(std::regex_search(log, start_line)) << log;
    EXPECT_TRUE(std::regex_search(out, start_line)) << out;
    // the start line is an info line and names its source file and line
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"([^\n]*start movarc[^\n]*)")));
    EXPECT_NE(m.str().find("I"), std::string::npos);
    EXPECT_NE(m.str().find("qv_main.cpp"), std::string::npos) << m.str();
}

} // namespace
