// Reader process of the wire test: takes the first sample of the named type
// and exits kPeerEqual when it equals the sample the writer sends.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/subscriber/qos/DataReaderQos.hpp>
#include <fastdds/dds/topic/TypeSupport.hpp>

#include "TopicSamples.h"
#include "wire/wire_common.h"

namespace {

using namespace eprosima::fastdds::dds;

// Any result other than kPeerTimeout ends the loop, so only the first valid sample is judged and
// the starting value doubles as "still waiting". A setup failure returns before that, after the
// participant has been torn down if there was one.
template<class PubSub>
int read_one(const std::string& type_name)
{
    DomainParticipant* participant = wire::make_participant("movtopic_wire_reader");
    if (participant == nullptr)
    {
        return wire::kPeerSetupFailed;
    }
    // The TypeSupport takes ownership of the raw pointer. Registration has to precede
    // create_topic, which looks the type up by its registered name.
    TypeSupport type(new PubSub());
    type.register_type(participant);
    Topic* topic = participant->create_topic(wire::topic_for(type_name), type.get_type_name(), TOPIC_QOS_DEFAULT);
    Subscriber* subscriber = participant->create_subscriber(SUBSCRIBER_QOS_DEFAULT);
    DataReaderQos qos = DATAREADER_QOS_DEFAULT;
    qos.reliability().kind = BEST_EFFORT_RELIABILITY_QOS;
    // A failed topic or subscriber also yields a null reader, so the single check below covers all
    // three.
    DataReader* reader = topic && subscriber ? subscriber->create_datareader(topic, qos) : nullptr;
    if (reader == nullptr)
    {
        wire::destroy_participant(participant);
        return wire::kPeerSetupFailed;
    }

    // The writer fills its sample from the same starting value of n, 1. If the two sides began
    // with different numbers, every run would end in kPeerDifferent.
    typename PubSub::type expected;
    uint32_t n = 1;
    topic_samples::fill(expected, n);

    int result = wire::kPeerTimeout;
    // Ten seconds shorter than the writer's wait of 40, so a reader that gets nothing exits with
    // kPeerTimeout by itself instead of being killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (result == wire::kPeerTimeout && std::chrono::steady_clock::now() < deadline)
    {
        typename PubSub::type sample;
        SampleInfo info;
        // A sample without valid_data carries only a change of instance state, so its fields must
        // not be compared.
        if (reader->take_next_sample(&sample, &info) == ReturnCode_t::RETCODE_OK && info.valid_data)
        {
            result = sample == expected ? wire::kPeerEqual : wire::kPeerDifferent;
        }
        else
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    wire::destroy_participant(participant);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: movtopic_wire_peer TYPE\n");
        return wire::kPeerUsage;
    }
    const std::string type = argv[1];
    // Stays kPeerUsage when the name matches no branch. A new entry in kTypes needs a branch here
    // as well.
    int rc = wire::kPeerUsage;
    if (type == "MoveConfig::MoveJ")
    {
        rc = read_one<MoveConfig::MoveJPubSubType>(type);
    }
    else if (type == "Arm::ArmStatus")
    {
        rc = read_one<Arm::ArmStatusPubSubType>(type);
    }
    else if (type == "ParameterConfig::ParamSetValue")
    {
        rc = read_one<ParameterConfig::ParamSetValuePubSubType>(type);
    }
    std::printf("movtopic_wire_peer %s: %d\n", type.c_str(), rc);
    return rc;
}
