#include "wire/wire_common.h"

#include <memory>

#include <fastdds/dds/domain/DomainParticipantFactory.hpp>
#include <fastdds/dds/domain/qos/DomainParticipantQos.hpp>
#include <fastdds/rtps/transport/UDPv4TransportDescriptor.h>

namespace wire {

eprosima::fastdds::dds::DomainParticipant* make_participant(const char* name)
{
    using namespace eprosima::fastdds::dds;
    DomainParticipantQos qos = PARTICIPANT_QOS_DEFAULT;
    qos.name(name);
    qos.transport().use_builtin_transports = false;
    qos.transport().user_transports.push_back(std::make_shared<eprosima::fastdds::rtps::UDPv4TransportDescriptor>());
    return DomainParticipantFactory::get_instance()->create_participant(0, qos);
}

void destroy_participant(eprosima::fastdds::dds::DomainParticipant* participant)
{
    if (participant != nullptr)
    {
        participant->delete_contained_entities();
        eprosima::fastdds::dds::DomainParticipantFactory::get_instance()->delete_participant(participant);
    }
}

std::string topic_for(const std::string& type_name)
{
    std::string topic = "movtopicwire";
    for (char c : type_name)
    {
        if (c != ':')
        {
            topic += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    return topic + "topic";
}

}  // namespace wire

// Fast DDS 2.9.1 deletes its statistics reader through a base class of another
// size; AddressSanitizer would stop both processes at participant teardown
// for a fault that is the library's, not ours.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
