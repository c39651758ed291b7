// A peer on the domain sends hostile parameter samples to the running
// controller: sequence counts that fit the payload bytes but not the elements.
// The controller refuses them, keeps publishing its status and holds on to no
// more than a few MB for them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/domain/qos/DomainParticipantQos.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/publisher/qos/DataWriterQos.hpp>
#include <fastdds/dds/topic/Topic.hpp>
#include <fastdds/dds/topic/TopicDataType.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>
#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>

#include "program_test_util.h"
#include "scratch_dir.h"
#include "test_wait.h"

namespace {

using namespace eprosima::fastdds::dds;
using Bytes = std::vector<uint8_t>;
using eprosima::fastrtps::rtps::SerializedPayload_t;

using progtest::spawn;

// Runs the command through the shell with its output discarded and returns its exit code. A
// command ended by a signal, or a shell that could not be started, gives -1, so comparing with 0
// also catches those.
int run(const std::string& cmd)
{
    const int status = std::system((cmd + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Resident memory of the process in KiB, from the kernel's own report. The prefix is six
// characters long; stol skips the blanks after it and stops at the unit. Gives -1 when the process
// is gone or has no such line, as with a zombie.
long rss_kib(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Writes the bytes it is given, encapsulation header included, under a
// type name of the schema.
class RawType : public TopicDataType
{
public:
    // max_bytes becomes the payload capacity that serialize checks against. It has to cover the
    // largest sample plus its 4 header bytes: 1 MiB + 4 fits in the 2 MiB that Peer passes.
    RawType(const char* name, uint32_t max_bytes)
    {
        setName(name);
        m_typeSize = max_bytes;
        m_isGetKeyDefined = false;
    }
    bool serialize(void* data, SerializedPayload_t* payload) override
    {
        const Bytes& b = *static_cast<Bytes*>(data);
        if (b.size() > payload->max_size)
            return false;
        std::memcpy(payload->data, b.data(), b.size());
        payload->length = static_cast<uint32_t>(b.size());
        // The low bit of the second header byte gives the byte order, so the payload's label
        // agrees with the bytes just copied. This reads b[1], so a sample needs at least two
        // bytes.
        payload->encapsulation = (b[1] & 1) ? CDR_LE : CDR_BE;
        return true;
    }
    // The type is only ever written here, so reading a sample back is not supported.
    bool deserialize(SerializedPayload_t*, void*) override { return false; }
    std::function<uint32_t()> getSerializedSizeProvider(void* data) override
    {
        const uint32_t n = static_cast<uint32_t>(static_cast<Bytes*>(data)->size());
        return [n] { return n; };
    }
    void* createData() override { return new Bytes(); }
    void deleteData(void* data) override { delete static_cast<Bytes*>(data); }
    bool getKey(void*, eprosima::fastrtps::rtps::InstanceHandle_t*, bool) override { return false; }
};

// Lowest byte first: 1048564 (0xFFFF4) is stored as F4 FF 0F 00. The caller makes sure that at + 4
// stays within b.
void put_le32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// XCDR1 little endian: an empty command string, then a struct sequence whose
// count is one element per remaining byte, then zeros.
Bytes count_per_byte(size_t body_bytes)
{
    Bytes b(4 + body_bytes, 0);
    b[1] = 0x01;
    put_le32(b, 4, 1);  // "" with its terminator, padded to 8
    // The count sits 8 bytes into the body, and 12 body bytes are used up once it is written. For
    // a 1 MiB body it is 1048576 - 12 = 1048564, exactly the bytes that remain, so a check of
    // count against bytes passes although each element needs more than one byte.
    put_le32(b, 4 + 8, static_cast<uint32_t>(body_bytes - 12));
    return b;
}

struct Peer
{
    DomainParticipant* participant = nullptr;
    std::vector<DataWriter*> writers;

    DataWriter* writer(const char* topic_name, const char* type_name)
    {
        // TypeSupport takes ownership of the RawType. The type must be registered with the
        // participant before a topic can name it.
        TypeSupport type(new RawType(type_name, 2 * 1024 * 1024));
        type.register_type(participant);
        Topic* topic = participant->create_topic(topic_name, type_name, TOPIC_QOS_DEFAULT);
        Publisher* publisher = participant->create_publisher(PUBLISHER_QOS_DEFAULT);
        DataWriterQos qos = DATAWRITER_QOS_DEFAULT;
        qos.reliability().kind = BEST_EFFORT_RELIABILITY_QOS;
        qos.durability().kind = VOLATILE_DURABILITY_QOS;
        // A 1 MiB sample exceeds what one UDP datagram can carry, so it leaves in fragments, sent
        // by a separate thread rather than inside write().
        qos.publish_mode().kind = ASYNCHRONOUS_PUBLISH_MODE;
        DataWriter* w = publisher->create_datawriter(topic, qos);
        writers.push_back(w);
        return w;
    }
    ~Peer()
    {
        if (participant != nullptr)
        {
            // A participant that still holds topics, publishers or writers cannot be deleted, so
            // its contents go first. Being in the destructor, this also runs when an ASSERT leaves
            // the test early.
            participant->delete_contained_entities();
            DomainParticipantFactory::get_instance()->delete_participant(participant);
        }
    }
};

bool matched(DataWriter* w)
{
    // current_count is the number of readers matched now, not the total over time, so a reader
    // that has left no longer counts.
    PublicationMatchedStatus s;
    return w->get_publication_matched_status(s) == ReturnCode_t::RETCODE_OK && s.current_count > 0;
}

TEST(HostileSample, RefusedWhileTheControllerKeepsPublishingWithinAFewMegabytes)
{
    const testkit::RunDir dir = testkit::run_dir("movarc-hostile");
    const std::string root = dir.run;
    const std::string cwd = dir.cwd;
    std::ofstream(root + "/data/port_num.txt") << "55F0\n";
    // Loopback UDP only, for the controller, movctl and this peer alike.
    setenv("FASTRTPS_DEFAULT_PROFILES_FILE", MOVARC_SOURCE_DIR "/config/fastdds-localhost.xml", 1);
    // Started after the environment variable is set, since a process that is already running would
    // not see the change.
    pid_t movarc = spawn({MOVARC_PROGRAM}, cwd, root + "/stdout.txt");
    ASSERT_GT(movarc, 0);
    const std::string movctl = std::string(MOVCTL_PROGRAM);
    ASSERT_EQ(run(movctl + " answer 60"), 0);
    ASSERT_EQ(run(movctl + " status"), 0) << "no status before the samples";

    Peer peer;
    DomainParticipantQos pqos = PARTICIPANT_QOS_DEFAULT;
    pqos.name("hostile_peer");
    pqos.transport().use_builtin_transports = false;
    pqos.transport().user_transports.push_back(std::make_shared<eprosima::fastdds::rtps::UDPv4TransportDescriptor>());
    peer.participant = DomainParticipantFactory::get_instance()->create_participant(0, pqos);
    ASSERT_NE(peer.participant, nullptr);
    DataWriter* arrays = peer.writer("paramsetarraytopic", "ParameterConfig::ParameSetArray");
    DataWriter* values = peer.writer("paramsetvaluetopic", "ParameterConfig::ParamSetValue");
    ASSERT_TRUE(arrays != nullptr && values != nullptr);
    // The writers are volatile and best effort: a sample written before the reader is matched
    // would simply be lost.
    ASSERT_TRUE(testkit::wait_for([&] { return matched(arrays) && matched(values); }, 10000, 20));

    testkit::sleep_ms(500);
    // The baseline is taken after matching and a pause, so memory spent on discovering this peer
    // is not charged to the samples.
    const long before = rss_kib(movarc);
    // Once 117 MB and 5.2 MB of elements sized from the count. The reader is
    // best effort and a burst of fragments can overflow its socket, so each
    // sample is sent until the controller has logged refusing its type.
    const std::string log_path = root + "/stdout.txt";
    // Reads the whole output again on each call, so it sees what the controller has added since
    // the last one.
    auto refused = [&](const char* type_name)
    {
        std::ifstream in(log_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str().find(std::string("sample(s) of ") + type_name) != std::string::npos;
    };
    const struct
    {
        DataWriter* writer;
        Bytes sample;
        const char* type_name;
    } sends[] = {{arrays, count_per_byte(1024 * 1024), "ParameterConfig::ParameSetArray"},
                 {values, count_per_byte(64 * 1024), "ParameterConfig::ParamSetValue"}};
    for (const auto& send : sends)
    {
        int tries = 0;
        // At most 40 writes, each followed by up to 250 ms of waiting, so about 10 s per type
        // before it counts as failed.
        while (!refused(send.type_name) && tries++ < 40)
        {
            ASSERT_TRUE(send.writer->write(const_cast<Bytes*>(&send.sample)));
            testkit::wait_for([&] { return refused(send.type_name); }, 250, 10);
        }
        EXPECT_TRUE(refused(send.type_name)) << send.type_name << " never reached the controller";
    }
    testkit::sleep_ms(500);
    const long after = rss_kib(movarc);

    int status = 0;
    // With WNOHANG, 0 means the child is still running. Without this check a dead controller would
    // read as -1 KiB and pass the memory bound below.
    ASSERT_EQ(waitpid(movarc, &status, WNOHANG), 0) << "the controller ended";
    EXPECT_EQ(run(movctl + " status"), 0) << "no status after the samples";
    RecordProperty("rss_before_kib", std::to_string(before));
    RecordProperty("rss_after_kib", std::to_string(after));
    // The bound is 4 MiB, below either expansion alone, so holding on to just the smaller one, 5.2
    // MB, would already fail.
    EXPECT_LT(after - before, 4 * 1024) << "resident memory " << before << " kB before, " << after << " kB after";
    kill(movarc, SIGTERM);
    waitpid(movarc, &status, 0);
}

}  // namespace
