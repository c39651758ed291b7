// Hostile and foreign payloads: counts and lengths from the wire are never
// trusted, unknown headers are refused, appended members of a newer peer are
// skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArmPubSubTypes.h"
#include "FramePubSubTypes.h"
#include "MoveConfigPubSubTypes.h"
#include "ParameterConfigPubSubTypes.h"
#include "TopicSamples.h"
#include "topic_test_util.h"

#include "alloc_watch.h"

namespace {

using namespace topic_test;

constexpr auto V1 = CdrVersion::XCDRv1;
constexpr auto V2 = CdrVersion::XCDRv2;
constexpr auto LE = Cdr::LITTLE_ENDIANNESS;

struct HostileCount
{
    const char* what;
    Bytes payload;
    bool (*decode)(const Bytes&);
};

void PrintTo(const HostileCount& c, std::ostream* os)
{
    *os << c.what;
}

template<class PubSub>
bool decode_fresh(const Bytes& b)
{
    typename PubSub::type out;
    return decode<PubSub>(b, out);
}

Bytes with_word(Bytes b, size_t at, uint32_t v)
{
    put_le32(b, at, v);
    return b;
}

std::vector<HostileCount> hostile_counts()
{
    const Bytes modbus_v1 = encode(Arm::ModBus(), V1, LE);  // count at body 12
    const Bytes modbus_v2 = encode(Arm::ModBus(), V2, LE);  // count at body 16
    const Bytes list_v1 = encode(Frame::CoordWorkListUpdate(), V1, LE);
    const Bytes list_v2 = encode(Frame::CoordWorkListUpdate(), V2, LE);
    const Bytes getvalue_v1 = encode(ParameterConfig::GetValue(), V1, LE);
    const Bytes params_v2 = encode(ParameterConfig::ParamSetValue(), V2, LE);
    return {
        {"OctetSequenceXcdr1", with_word(modbus_v1, 4 + 12, 0xFFFFFFFF), &decode_fresh<Arm::ModBusPubSubType>},
        {"OctetSequenceXcdr2", with_word(modbus_v2, 4 + 16, 0xFFFFFFFF), &decode_fresh<Arm::ModBusPubSubType>},
        {"OctetSequenceJustPastEnd", with_word(modbus_v1, 4 + 12, 1), &decode_fresh<Arm::ModBusPubSubType>},
        {"StructSequenceXcdr1", with_word(list_v1, 4, 0xFFFFFFFF),
         &decode_fresh<Frame::CoordWorkListUpdatePubSubType>},
        {"StructSequenceXcdr2", with_word(list_v2, 4 + 8, 0xFFFFFFFF),
         &decode_fresh<Frame::CoordWorkListUpdatePubSubType>},
        {"SequenceDheader", with_word(list_v2, 4 + 4, 0xFFFFFFFF),
         &decode_fresh<Frame::CoordWorkListUpdatePubSubType>},
        {"StructDheader", with_word(list_v2, 4, 0xFFFFFFFF), &decode_fresh<Frame::CoordWorkListUpdatePubSubType>},
        {"StringLength", with_word(getvalue_v1, 4, 0xFFFFFFFF), &decode_fresh<ParameterConfig::GetValuePubSubType>},
        {"StructSequenceCountAfterString", with_word(params_v2, 4 + 16, 0x7FFFFFF0),
         &decode_fresh<ParameterConfig::ParamSetValuePubSubType>},
    };
}

class HostileCounts : public testing::TestWithParam<HostileCount>
{
};

TEST_P(HostileCounts, AnswerFalseWithoutSizingAnything)
{
    AllocationWatch watch;
    EXPECT_FALSE(GetParam().decode(GetParam().payload));
    EXPECT_LT(watch.largest(), 4096u);
}

INSTANTIATE_TEST_SUITE_P(Wire, HostileCounts, testing::ValuesIn(hostile_counts()),
                         [](const testing::TestParamInfo<HostileCount>& i) { return std::string(i.param.what); });

struct BadHeader
{
    const char* what;
    uint8_t header[4];
    bool accepted;
};

void PrintTo(const BadHeader& h, std::ostream* os)
{
    *os << h.what;
}

class Encapsulations : public testing::TestWithParam<BadHeader>
{
};

TEST_P(Encapsulations, OnlyPlainXcdr1AndDelimitedXcdr2AreRead)
{
    const BadHeader& h = GetParam();
    const bool v2 = (h.header[1] & 0x0E) == 0x08;
    const Cdr::Endianness order = (h.header[1] & 1) ? Cdr::LITTLE_ENDIANNESS : Cdr::BIG_ENDIANNESS;
    MoveConfig::MoveJ sample;
    sample.joint()[3] = 12.5f;
    Bytes b = encode(sample, v2 ? V2 : V1, order);
    std::copy(h.header, h.header + 4, b.begin());
    MoveConfig::MoveJ out;
    EXPECT_EQ(decode<MoveConfig::MoveJPubSubType>(b, out), h.accepted);
    if (h.accepted)
    {
        EXPECT_EQ(out, sample);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Header, Encapsulations,
    testing::Values(BadHeader{"CdrBe", {0, 0x00, 0, 0}, true}, BadHeader{"CdrLe", {0, 0x01, 0, 0}, true},
                    BadHeader{"DCdr2Be", {0, 0x08, 0, 0}, true}, BadHeader{"DCdr2Le", {0, 0x09, 0, 0}, true},
                    BadHeader{"OptionsIgnored", {0, 0x09, 0x00, 0x03}, true},
                    BadHeader{"PlCdrLe", {0, 0x03, 0, 0}, false}, BadHeader{"PlCdr2Le", {0, 0x0B, 0, 0}, false},
                    BadHeader{"PlainCdr2Le", {0, 0x07, 0, 0}, false},
                    BadHeader{"FirstOctetNotZero", {1, 0x01, 0, 0}, false}),
    [](const testing::TestParamInfo<BadHeader>& i) { return std::string(i.param.what); });

TEST(DecodeFailure, EmptyAndShortPayloads)
{
    MoveConfig::MoveTrajecttoryConnect out;
    EXPECT_FALSE(decode<MoveConfig::MoveTrajecttoryConnectPubSubType>(Bytes{}, out));
    EXPECT_FALSE(decode<MoveConfig::MoveTrajecttoryConnectPubSubType>(Bytes{0, 1}, out));
}

TEST(DecodeFailure, MemberRunningPastItsDheader)
{
    Bytes b = encode(Arm::DH(), V2, LE);
    put_le32(b, 4, 2);  // the int32 id does not fit in 2 bytes
    Arm::DH out;
    EXPECT_FALSE(decode<Arm::DHPubSubType>(b, out));
}

TEST(DecodeFailure, AppendedMembersOfANewerPeerAreSkipped)
{
    // Arm::Pose whose nested Pos carries one member more than ours: the extra
    // 4 bytes are skipped and the quaternion still lands right.
    Arm::Pose pose;
    pose.position().x(1.0f);
    pose.quaternion().w(0.5f);
    pose.euler_angles().rz(-3.0f);
    Bytes b = encode(pose, V2, LE);
    const size_t pos_dheader = 4 + 4;
    ASSERT_EQ(le32(b, pos_dheader), 12u);
    put_le32(b, pos_dheader, 16);
    const Bytes extra = {0xDE, 0xAD, 0xBE, 0xEF};
    b.insert(b.begin() + static_cast<long>(pos_dheader + 4 + 12), extra.begin(), extra.end());
    put_le32(b, 4, le32(b, 4) + 4);
    Arm::Pose out;
    ASSERT_TRUE(decode<Arm::PosePubSubType>(b, out));
    EXPECT_EQ(out, pose);

    // A shorter struct from an older peer leaves the missing members as they were.
    Bytes shorter = encode(Arm::DH(), V2, LE);
    put_le32(shorter, 4, 8);
    shorter.resize(4 + 4 + 8);
    shorter[8] = 42;
    Arm::DH dh;
    dh.offset(9.0f);
    ASSERT_TRUE(decode<Arm::DHPubSubType>(shorter, dh));
    EXPECT_EQ(dh.id(), 42);
    EXPECT_EQ(dh.offset(), 9.0f);
}

TEST(DecodeFailure, EnumValuesOutsideTheEnumeratorsAreKept)
{
    MoveConfig::Config c;
    c.command(static_cast<MoveConfig::move_ctl>(7));
    for (CdrVersion v : {V1, V2})
    {
        MoveConfig::Config out;
        ASSERT_TRUE(decode<MoveConfig::ConfigPubSubType>(encode(c, v, LE), out));
        EXPECT_EQ(static_cast<uint32_t>(out.command()), 7u);
    }
    ParameterConfig::ParamSetValue p;
    p.value().resize(1);
    p.value()[0].type(static_cast<ParameterConfig::ParamType>(7));
    ParameterConfig::ParamSetValue out;
    ASSERT_TRUE(decode<ParameterConfig::ParamSetValuePubSubType>(encode(p, V2, LE), out));
    EXPECT_EQ(static_cast<uint32_t>(out.value()[0].type()), 7u);
}

TEST(EncodeFailure, PayloadTooSmallAnswersFalseAndKeepsLength)
{
    Arm::ArmStatusPubSubType support;
    Arm::ArmStatus status;
    for (auto rep : {eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION, eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION})
    {
        eprosima::fastrtps::rtps::SerializedPayload_t payload(100);
        payload.length = 77;
        EXPECT_FALSE(support.serialize(&status, &payload, rep));
        EXPECT_EQ(payload.length, 77u);
    }
    eprosima::fastrtps::rtps::SerializedPayload_t exact(support.m_typeSize);
    EXPECT_TRUE(support.serialize(&status, &exact, eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION));
    EXPECT_EQ(exact.length, 1008u);
}

TEST(TypeSupport, KeylessPlainlessAndItsOwnAllocation)
{
    MoveConfig::MoveCanfdPubSubType support;
    EXPECT_FALSE(support.is_plain());
    EXPECT_FALSE(support.is_plain(eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION));
    EXPECT_FALSE(support.is_plain(eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION));
    unsigned char memory[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(support.construct_sample(memory));
    EXPECT_EQ(memory[0], 1);

    void* data = support.createData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(*static_cast<MoveConfig::MoveCanfd*>(data), MoveConfig::MoveCanfd());
    eprosima::fastrtps::rtps::InstanceHandle_t handle;
    EXPECT_FALSE(support.getKey(data, &handle));
    EXPECT_FALSE(handle.isDefined());
    support.deleteData(data);
    support.deleteData(nullptr);

    // Any representation other than XCDR1 gives XCDR2.
    eprosima::fastrtps::rtps::SerializedPayload_t payload(support.m_typeSize);
    MoveConfig::MoveCanfd m;
    ASSERT_TRUE(support.serialize(&m, &payload, eprosima::fastdds::dds::XML_DATA_REPRESENTATION));
    EXPECT_EQ(payload.data[1], 0x09);
    EXPECT_EQ(support.getSerializedSizeProvider(&m, eprosima::fastdds::dds::XML_DATA_REPRESENTATION)(), 180u);
}

}  // namespace
