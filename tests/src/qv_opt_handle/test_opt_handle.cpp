// The command line: in-process for the usage text, and the real program on
// the simulated arm for "-u".
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qv_main.h"
#include "qv_opt_handle.h"
#include "scratch_dir.h"
#include "sim_arm.h"

namespace {

// Runs the command line handling in child processes, since some options end the process, and
// compares exit code, standard output and log with what is expected. One helper calls
// qv_opt_handle directly after a fork, the other executes the built program with MOVARC_HW set to
// sim; both collect the output in a file and return an Outcome. The line "start movarc" in the log
// serves as the sign that normal start-up was reached, so tests of early exits look for its
// absence.
const std::string kUsage = "Usage: movarc [-h] [-u <filename>]\n"
                           "Options:\n"
                           "  -h          Show this help message and exit.\n"
                           "  -u   /tmp/update/update/coprocessor.bin\n";

// Returns the whole file unchanged; a file that cannot be opened gives an empty string, not an
// error.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string temp_dir()
{
    return testkit::scratch_dir("movarc_opt");
}

struct Outcome {
    int exit_code; // -1: killed or still running
    std::string out;
};

// Runs qv_opt_handle in a child whose standard output goes to a file; a
// return from it becomes exit code 100 + its result.
Outcome opt_in_child(std::vector<std::string> args)
{
    const std::string out = temp_dir() + "/out.txt";
    // Flushed before the fork, or the child would inherit a copy of the pending test output and
    // print it a second time when freopen closes the old stream.
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(out.c_str(), "w", stdout))
            _exit(126);
        std::vector<char*> argv;
        // args is a copy owned by this call, so the parser gets writable, terminated strings as
        // main would.
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        int r = qv_opt_handle((int)args.size(), argv.data());
        // _exit does not flush stdio, so the usage text would be lost without this.
        fflush(stdout);
        // The offset tells a return from an exit made inside the handler: a return of 0 ends as
        // 100, while an exit with 0 stays 0.
        _exit(100 + r);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out)};
}

// Runs the program from RUN/a/b/c on the simulated arm; killed after 60 s.
Outcome run_movarc(const std::vector<std::string>& args, std::string* log = nullptr)
{
    const testkit::RunDir d = testkit::run_dir("movarc_opt");
    const std::string& run = d.run;
    const std::string& cwd = d.cwd;
    const std::string out = run + "/stdout.txt";
    const std::string binary = std::string(MOVARC_BINARY_DIR) + "/src/movarc";
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0 || !freopen(out.c_str(), "w", stdout))
            _exit(126);
        // Set in the child, so the environment of the test process stays as it was.
        setenv("MOVARC_HW", "sim", 1);
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Returns only on failure; the child then ends with 127 instead of running on as a second
        // copy of the tests.
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    int code = -1;
    for (int i = 0; i < 600; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A code of -1 means killed by a signal or still running. waitpid answers 0 only for a child
    // that still runs, so a process already collected above is not signalled again.
    if (code == -1 && waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // Read once the child has ended, so the log is complete. It lies under the run directory, not
    // under the working directory three levels below.
    if (log != nullptr)
        *log = slurp(run + "/log/movarc/movarc.log");
    return {code, slurp(out)};
}

TEST(OptHandle, HelpPrintsExactlyTheUsageAndExits)
{
    Outcome o = opt_in_child({"movarc", "-h"});
    // Plain 0 and not 100: the handler itself ended the process.
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.out, kUsage);
}

TEST(OptHandle, OtherOptionsPrintTheUsageAndStartUpGoesOn)
{
    struct Case {
        std::vector<std::string> args;
        int result;
        bool usage;
    };
    // Result 0 lets the caller go on; 1 reports a bad command line after the usage was printed. A
    // stray word without a dash is accepted silently.
    const Case cases[] = {
        {{"movarc"}, 0, false},
        {{"movarc", "-x"}, 1, true},
        {{"movarc", "-u"}, 1, true}, // no file name
        {{"movarc", "extra"}, 0, false},
    };
    for (const Case& c : cases) {
        Outcome o = opt_in_child(c.args);
        EXPECT_EQ(o.exit_code, 100 + c.result) << c.args.back();
        EXPECT_EQ(o.out, c.usage ? kUsage : "") << c.args.back();
    }
}

TEST(OptHandle, ProgramHelpExitsBeforeStartUp)
{
    std::string log;
    Outcome o = run_movarc({"-h"}, &log);
    EXPECT_EQ(o.exit_code, 0);
    // the program names itself as it was started
    std::string usage = kUsage;
    // "Usage: " takes 7 characters and "movarc" the next 6, so this swaps just the program name
    // for its full path.
    usage.replace(7, 6, std::string(MOVARC_BINARY_DIR) + "/src/movarc");
    EXPECT_NE(o.out.find(usage), std::string::npos) << o.out;
    EXPECT_EQ(log.find("start movarc"), std::string::npos);
}

// The whole start-up in a child of this process, where the simulated GPIO's
// edge log can be read after movarc_main returned.
TEST(OptHandle, MalformedCommandLineExitsOneWithoutPoweringTheArm)
{
    for (const char* bad : {"-x", "-u"}) {
        const testkit::RunDir d = testkit::run_dir("movarc_opt");
        const std::string out = d.run + "/stdout.txt";
        const std::string edges = d.run + "/edges.txt";
        fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(d.cwd.c_str()) != 0 || !freopen(out.c_str(), "w", stdout))
                _exit(126);
            setenv("MOVARC_HW", "sim", 1);
            char name[] = "movarc";
            std::string opt = bad;
            char* argv[] = {name, &opt[0], nullptr};
            int r = movarc_main(2, argv);
            fflush(stdout);
            // The edge log lives in the child's memory, so its size goes to the parent through a
            // file. The temporary stream is closed at the end of the statement, before _exit.
            std::ofstream(edges) << qv_sim::gpio_edges().size();
            _exit(r);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << bad;
        EXPECT_NE(slurp(out).find(kUsage), std::string::npos) << bad;
        // Must be the text 0: had the child not got as far as writing the count, the file would
        // read as empty and fail here.
        EXPECT_EQ(slurp(edges), "0") << bad;
        EXPECT_EQ(slurp(d.run + "/log/movarc/movarc.log").find("start movarc"), std::string::npos) << bad;

        // The program itself ends the same way.
        std::string log;
        Outcome o = run_movarc({bad}, &log);
        EXPECT_EQ(o.exit_code, 1) << bad;
        EXPECT_NE(o.out.find("Options:"), std::string::npos) << bad << o.out;
        EXPECT_EQ(log.find("start movarc"), std::string::npos) << bad;
    }
}

TEST(OptHandle, UpdateReprogramsTheSimulatedCoprocessor)
{
    const std::string dir = temp_dir();
    const std::string image = dir + "/coprocessor.bin";
    {
        // The inner block closes the file, so all 1000 bytes are on disk before the program opens
        // it.
        std::ofstream f(image, std::ios::binary);
        for (int i = 0; i < 1000; ++i)
            f.put((char)(i * 7));
    }
    std::string log;
    Outcome o = run_movarc({"-u", image}, &log);
    EXPECT_EQ(o.exit_code, 0) << log;
    EXPECT_NE(log.find("start update mcu file: " + image), std::string::npos);
    EXPECT_NE(log.find("ISP_STATE_COMPLETED sucess"), std::string::npos) << log;
    EXPECT_EQ(log.find("start movarc"), std::string::npos);
}

TEST(OptHandle, FailedUpdateExitsWithOne)
{
    const std::string dir = temp_dir();
    std::ofstream(dir + "/empty.bin").close();
    // Three ways to have no usable image: no such path, a directory in place of a file, and a file
    // of zero bytes. All must end with 1 and without normal start-up.
    for (const std::string& file : {dir + "/missing.bin", dir, dir + "/empty.bin"}) {
        std::string log;
        Outcome o = run_movarc({"-u", file}, &log);
        EXPECT_EQ(o.exit_code, 1) << file;
        EXPECT_NE(log.find("mcu_update ISP_STATE_ERROR"), std::string::npos) << file;
        if (file == dir + "/missing.bin") {
            EXPECT_NE(log.find(file + ": No such file or directory"), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("start movarc"), std::string::npos) << file;
    }
}

} // namespace
