/*
 * Runs tools/netns-run of the source tree through a shell and checks what a command started by it
 * finds. That is a lone loopback interface, up and with a multicast route, and a /dev/shm of its
 * own. The tests share one helper, which returns the command's standard output and stores its wait
 * status.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

const std::string kNetnsRun = std::string(MOVARC_SOURCE_DIR) + "/tools/netns-run";

// When popen fails, *status keeps the caller's value; the callers start it at -1, which
// WEXITSTATUS reads as 255, so their checks fail.
std::string run(const std::string& cmd, int* status)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    *status = pclose(p);
    return out;
}

TEST(NetnsRun, OnlyLoopbackUpWithMulticastRoute)
{
    int status = -1;
    const std::string links = run(kNetnsRun + " ip -o link show", &status);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(links.find(": lo:"), std::string::npos) << links;
    EXPECT_NE(links.find("MULTICAST"), std::string::npos) << links;
    EXPECT_NE(links.find(",UP"), std::string::npos) << links;
    // exactly one interface
    size_t lines = 0;
    for (char c : links)
        lines += c == '\n';
    EXPECT_EQ(lines, 1u) << links;

    const std::string routes = run(kNetnsRun + " ip route show", &status);
    EXPECT_NE(routes.find("224.0.0.0/4 dev lo"), std::string::npos) << routes;
}

TEST(NetnsRun, PassesTheExitStatus)
{
    int status = -1;
    run(kNetnsRun + " sh -c 'exit 7'", &status);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

// Files a run leaves in its /dev/shm are gone with it, and it sees none of
// the machine's.
TEST(NetnsRun, SharedMemoryFolderOfItsOwn)
{
    // This file exists on the machine while the command lists its own folder, so a shared folder
    // would show it.
    const std::string outside = "/dev/shm/netns_run_test_" + std::to_string(getpid());
    FILE* f = fopen(outside.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    int status = -1;
    const std::string inside = run(kNetnsRun + " sh -c 'ls -A /dev/shm; touch /dev/shm/left_inside_" +
                                       std::to_string(getpid()) + "'",
                                   &status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(inside, "");
    EXPECT_EQ(access(("/dev/shm/left_inside_" + std::to_string(getpid())).c_str(), F_OK), -1);
    unlink(outside.c_str());
}

} // namespace
