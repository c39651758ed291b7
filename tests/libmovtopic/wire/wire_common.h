// What the writer (the test) and the reader (a second process) share: the
// participant setup, the topics and the sample each side expects.
#ifndef MOVTOPIC_TEST_WIRE_COMMON_H
#define MOVTOPIC_TEST_WIRE_COMMON_H

#include <string>

#include <fastdds/dds/domain/DomainParticipant.hpp>

namespace wire {

// Plain UDPv4 only: no shared-memory shortcut, so samples cross a socket.
eprosima::fastdds::dds::DomainParticipant* make_participant(const char* name);
void destroy_participant(eprosima::fastdds::dds::DomainParticipant* participant);

// The type names the wire test covers.
const char* const kTypes[] = {"MoveConfig::MoveJ", "Arm::ArmStatus", "ParameterConfig::ParamSetValue"};

std::string topic_for(const std::string& type_name);

// Exit codes of the reader process.
enum PeerResult
{
    kPeerEqual = 0,
    kPeerUsage = 1,
    kPeerDifferent = 2,
    kPeerTimeout = 3,
    kPeerSetupFailed = 4,
};

}  // namespace wire

#endif
