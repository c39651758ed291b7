// movctl against a facade in this process: the configuration handshake, a
// sample given on the command line, and a sample waited for and printed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <sys/wait.h>

#include "FastDDSPubSub.h"

namespace {

struct MovctlRun
{
    // Stays -1 if the pipe cannot be opened, and is set to -1 if movctl is ended by a signal, so
    // neither can be taken for an exit code the tests expect.
    int exit_code = -1;
    std::string output;
};

// Runs movctl while `work` runs on another thread until movctl exits.
template<class Work>
MovctlRun movctl(const std::string& args, Work work)
{
    std::atomic<bool> stop{false};
    // The work is repeated because movctl needs time to start and be discovered; a sample
    // published just once could be gone before it listens.
    std::thread worker(
        [&]
        {
            while (!stop)
            {
                work();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    MovctlRun run;
    // The string is run by the shell, so an argument with spaces or shell characters needs its own
    // quoting. Only standard output is captured.
    FILE* pipe = popen((std::string(MOVCTL_PROGRAM) + " --port 22100 " + args).c_str(), "r");
    if (pipe != nullptr)
    {
        char buffer[4096];
        size_t n;
        // Reads until movctl closes its output, which also keeps it from blocking on a full pipe.
        // The chunk is not null-terminated, hence the append with a length.
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        {
            run.output.append(buffer, n);
        }
        // pclose waits for the process and returns a wait status, from which the exit code has to
        // be extracted.
        const int status = pclose(pipe);
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    stop = true;
    // The work refers to objects of the calling test, so the thread must have ended before this
    // function returns.
    worker.join();
    return run;
}

class Movctl : public testing::Test
{
protected:
    void SetUp() override
    {
        // Done before publish_init; movctl, started later as a child process, inherits the changed
        // environment as well.
        unsetenv("FASTRTPS_DEFAULT_PROFILES_FILE");
        facade.publish_init(22000);
    }
    QVFastddsPubSub facade;
};

TEST_F(Movctl, AnswersTheConfigurationRequest)
{
    std::mutex mutex;
    std::vector<Arm::AskConfigData> answers;
    ASSERT_EQ(facade.ask_config_sub(
                  [&](Arm::AskConfigData r)
                  {
                      std::lock_guard<std::mutex> lock(mutex);
                      answers.push_back(r);
                  }),
              0);
    Arm::RequestConfigData request{};
    request.m_source = 2;
    request.m_target = 1;
    // 0x0102 is 1 * 256 + 2, which movctl is expected to print in decimal as 258.
    request.m_end_hard_version = 0x0102;
    const MovctlRun run = movctl("answer 20", [&] { facade.request_config_publish(request); });
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("request source 2 target 1 end_hard_version 258"), std::string::npos) << run.output;
    // movctl has exited, but its answer may still be on the way to the callback.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(answers.empty());
    // The request's source, 2, comes back as the target of the answer.
    EXPECT_EQ(answers[0].m_target, 2);
    EXPECT_EQ(answers[0].m_status, 2);
}

TEST_F(Movctl, PublishesTheSampleGivenOnTheCommandLine)
{
    std::mutex mutex;
    std::vector<MoveConfig::MoveLData> moves;
    ASSERT_EQ(facade.movel_sub(
                  [&](MoveConfig::MoveLData r)
                  {
                      std::lock_guard<std::mutex> lock(mutex);
                      moves.push_back(r);
                  }),
              0);
    // Nothing has to be sent from this side, so the work is empty.
    const MovctlRun run = movctl("publish moveltopic m_id=7 m_pose_info.m_Rx=1.5 m_joint[9]=-2", [] {});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard<std::mutex> lock(mutex);
    // One publish command must give exactly one sample. The values 1.5 and -2 are exact in binary,
    // so they can be compared for equality, and a member not named on the command line stays 0.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].m_id, 7);
    EXPECT_EQ(moves[0].m_pose_info.m_Rx, 1.5f);
    EXPECT_EQ(moves[0].m_joint[9], -2.0f);
    EXPECT_EQ(moves[0].m_source_id, 0);
}

TEST_F(Movctl, WaitsForATopicAndPrintsEveryMember)
{
    Arm::ModBusData reply{};
    reply.m_modbus_cmd = 3;
    reply.m_modbus_data = {0x11, 0x22};
    const MovctlRun run = movctl("wait modbustopic 20", [&] { facade.modbus_publish(reply); });
    EXPECT_EQ(run.exit_code, 0);
    // The whole output is compared, so order and format count: unset members are printed as 0, and
    // the sequence takes one line per element, 0x11 as 17 and 0x22 as 34.
    EXPECT_EQ(run.output,
              "modbustopic\nm_modbus_cmd = 3\nm_source_id = 0\nm_modbus_number = 0\n"
              "m_modbus_data[0] = 17\nm_modbus_data[1] = 34\n");
}

TEST_F(Movctl, RefusesUnknownTopicsAndMembers)
{
    EXPECT_EQ(movctl("publish notatopic", [] {}).exit_code, 1);
    // Index 10 is the first one refused; the publishing test above uses index 9 successfully. The
    // other cases are an unknown topic, a value that is not a number and a missing topic.
    EXPECT_EQ(movctl("publish movejtopic m_joint[10]=1", [] {}).exit_code, 1);
    EXPECT_EQ(movctl("publish movejtopic m_id=abc", [] {}).exit_code, 1);
    EXPECT_EQ(movctl("wait", [] {}).exit_code, 1);
}

}  // namespace
