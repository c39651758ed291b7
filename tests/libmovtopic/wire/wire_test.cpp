// A Fast DDS 2.9 writer in this process, a reader in another: the sample
// crosses a UDP socket as XCDR1 and arrives equal.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/publisher/qos/DataWriterQos.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>

#include "TopicSamples.h"
#include "wire/wire_common.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the reader
// inherits this process's environment.
extern char** environ;

namespace {

using namespace eprosima::fastdds::dds;

// Gives the reader's process id, or -1 when it could not be started. The caller must reap it with
// waitpid.
pid_t spawn_reader(const std::string& type_name)
{
    // The argv array wants pointers to non-const char, so both strings are copied into local,
    // writable buffers that live until the spawn returns.
    std::string path = MOVTOPIC_WIRE_PEER;
    std::string arg = type_name;
    char* argv[] = {&path[0], &arg[0], nullptr};
    pid_t pid = -1;
    // posix_spawn reports failure by returning an error number, not -1 with errno, hence the
    // comparison with 0.
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
    {
        return -1;
    }
    return pid;
}

// Writes the sample every 20 ms until the reader exits; returns its status.
template<class PubSub>
int write_until_read(const std::string& type_name, pid_t reader)
{
    // The participant name differs from the reader's, while domain, transport and topic name come
    // from the shared helpers and therefore match.
    DomainParticipant* participant = wire::make_participant("movtopic_wire_writer");
    EXPECT_NE(participant, nullptr);
    TypeSupport type(new PubSub());
    type.register_type(participant);
    Topic* topic = participant->create_topic(wire::topic_for(type_name), type.get_type_name(), TOPIC_QOS_DEFAULT);
    Publisher* publisher = participant->create_publisher(PUBLISHER_QOS_DEFAULT);
    DataWriterQos qos = DATAWRITER_QOS_DEFAULT;
    // Same reliability as the reader. Nothing is resent for a reader that had not been matched
    // yet, which is why one write would not be enough.
    qos.reliability().kind = BEST_EFFORT_RELIABILITY_QOS;
    DataWriter* writer = topic && publisher ? publisher->create_datawriter(topic, qos) : nullptr;
    EXPECT_NE(writer, nullptr);

    typename PubSub::type sample;
    uint32_t n = 1;
    topic_samples::fill(sample, n);

    int status = -1;
    // Longer than the reader's own 30 s limit, which leaves it time to start, give up and report
    // its exit code.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (writer != nullptr)
        {
            writer->write(&sample);
        }
        // With WNOHANG the call returns 0 while the reader still runs. Once it returns the pid,
        // the reader is reaped and status holds its real exit state.
        if (waitpid(reader, &status, WNOHANG) == reader)
        {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The initial -1 counts as neither exited nor signalled on Linux, so this branch means the
    // deadline passed. The killed reader is still reaped to leave no zombie, and status goes back
    // to -1 so that the caller sees a timeout and not a signal.
    if (!WIFEXITED(status) && !WIFSIGNALED(status))
    {
        kill(reader, SIGKILL);
        waitpid(reader, &status, 0);
        status = -1;
    }
    wire::destroy_participant(participant);
    return status;
}

class Wire : public testing::TestWithParam<std::string>
{
};

TEST_P(Wire, SampleWrittenHereArrivesEqualInAnotherProcess)
{
    const std::string& type_name = GetParam();
    const pid_t reader = spawn_reader(type_name);
    // Must stop the test here: a pid of -1 would make waitpid wait for any child and kill signal
    // every process it may reach.
    ASSERT_GT(reader, 0);
    int status = -1;
    if (type_name == "MoveConfig::MoveJ")
    {
        status = write_until_read<MoveConfig::MoveJPubSubType>(type_name, reader);
    }
    else if (type_name == "Arm::ArmStatus")
    {
        status = write_until_read<Arm::ArmStatusPubSubType>(type_name, reader);
    }
    else
    {
        // Takes whatever name is left, so a type added to kTypes needs its own branch before this
        // one.
        status = write_until_read<ParameterConfig::ParamSetValuePubSubType>(type_name, reader);
    }
    // WEXITSTATUS means something only after a normal exit, so timeout and death by signal are
    // ruled out first.
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "reader did not finish";
    EXPECT_EQ(WEXITSTATUS(status), wire::kPeerEqual);
}

INSTANTIATE_TEST_SUITE_P(FastDds, Wire, testing::ValuesIn(std::vector<std::string>(std::begin(wire::kTypes), std::end(wire::kTypes))),
                         [](const testing::TestParamInfo<std::string>& i)
                         {
                             // Test names may not contain colons. For "MoveConfig::MoveJ" rfind
                             // gives 11, and the substring from 12 is "MoveJ". Without a colon
                             // npos + 1 wraps to 0 and the whole name is kept.
                             std::string n = i.param;
                             return n.substr(n.rfind(':') + 1);
                         });

}  // namespace
