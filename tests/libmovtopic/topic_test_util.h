// Helpers shared by the topic-type tests: encoding in a chosen version and byte
// order, and payload wrappers.
#ifndef MOVTOPIC_TEST_TOPIC_TEST_UTIL_H
#define MOVTOPIC_TEST_TOPIC_TEST_UTIL_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fastdds/rtps/common/SerializedPayload.h>

#include "TopicCdr.h"

namespace topic_test {

using eprosima::fastcdr::Cdr;
using eprosima::fastcdr::CdrVersion;
using Bytes = std::vector<uint8_t>;

inline const char* version_name(CdrVersion v)
{
    return v == CdrVersion::XCDRv2 ? "XCDR2" : "XCDR1";
}

// Alignment starts at 0, so padding is computed relative to the body and the encapsulation header
// is not counted. The calculator keeps state while it walks, so each call builds its own.
template<class S>
size_t body_size(const S& sample, CdrVersion version)
{
    eprosima::fastcdr::CdrSizeCalculator calculator(version);
    size_t alignment = 0;
    return eprosima::fastcdr::calculate_serialized_size(calculator, sample, alignment);
}

// Header and body, as a writer of that byte order would send them.
template<class S>
Bytes encode(const S& sample, CdrVersion version, Cdr::Endianness endianness)
{
    // Four extra bytes for the encapsulation header.
    std::vector<char> buffer(body_size(sample, version) + 4);
    eprosima::fastcdr::FastBuffer fb(buffer.data(), buffer.size());
    eprosima::fastcdr::XCdr ser(fb, endianness, version);
    // Must precede serialize_encapsulation, which writes the flag into the header: DELIMIT_CDR2
    // gives 0x08 or 0x09, PLAIN_CDR 0x00 or 0x01.
    ser.set_encoding_flag(version == CdrVersion::XCDRv2 ? eprosima::fastcdr::EncodingAlgorithmFlag::DELIMIT_CDR2
                                                        : eprosima::fastcdr::EncodingAlgorithmFlag::PLAIN_CDR);
    ser.serialize_encapsulation();
    eprosima::fastcdr::serialize(ser, sample);
    // Cut to the length actually written, so a size calculator that announces too much shows up in
    // the tests.
    return Bytes(buffer.begin(), buffer.begin() + static_cast<long>(ser.get_serialized_data_length()));
}

inline eprosima::fastrtps::rtps::SerializedPayload_t payload_of(const Bytes& bytes)
{
    eprosima::fastrtps::rtps::SerializedPayload_t payload(static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty())
    {
        std::memcpy(payload.data, bytes.data(), bytes.size());
    }
    // The constructor sets the capacity only; deserialize goes by length.
    payload.length = static_cast<uint32_t>(bytes.size());
    return payload;
}

inline Bytes bytes_of(const eprosima::fastrtps::rtps::SerializedPayload_t& payload)
{
    return Bytes(payload.data, payload.data + payload.length);
}

// Version and byte order are not passed in, since they come from the payload's header.
template<class PubSub>
bool decode(const Bytes& bytes, typename PubSub::type& sample)
{
    PubSub support;
    auto payload = payload_of(bytes);
    return support.deserialize(&payload, &sample);
}

// Assembled by shifts, so the result does not depend on the host. The four bytes from at must
// exist: 14 00 00 00 gives 20.
inline uint32_t le32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Inverse of le32, overwriting four existing bytes: 0x01020304 is stored as 04 03 02 01.
inline void put_le32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

}  // namespace topic_test

#endif
