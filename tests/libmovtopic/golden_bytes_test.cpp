// Byte-exact encodings worked out by hand from the wire rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArmPubSubTypes.h"
#include "FramePubSubTypes.h"
#include "JointPubSubTypes.h"
#include "MoveConfigPubSubTypes.h"
#include "ParameterConfigPubSubTypes.h"
#include "SystemConfigPubSubTypes.h"
#include "TopicSamples.h"
#include "topic_test_util.h"

namespace {

using namespace topic_test;
using eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION;
using eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION;

constexpr auto V1 = CdrVersion::XCDRv1;
constexpr auto V2 = CdrVersion::XCDRv2;
constexpr auto LE = Cdr::LITTLE_ENDIANNESS;

// Through the type support, as Fast DDS would call it (little-endian host).
template<class PubSub>
Bytes serialized(const typename PubSub::type& sample, eprosima::fastdds::dds::DataRepresentationId_t rep)
{
    // The capacity is only an upper limit, because bytes_of later takes the length that serialize
    // reports. The spare room lets a sample with long strings or sequences exceed m_typeSize. The
    // const_cast is there because serialize takes a mutable pointer.
    PubSub support;
    eprosima::fastrtps::rtps::SerializedPayload_t payload(support.m_typeSize + 64000);
    EXPECT_TRUE(support.serialize(const_cast<typename PubSub::type*>(&sample), &payload, rep));
    return bytes_of(payload);
}

// Drops the 4-byte encapsulation header, so offsets in the tests count from the first body byte.
// The payload must hold at least those 4 bytes.
Bytes body(const Bytes& payload)
{
    return Bytes(payload.begin() + 4, payload.end());
}

TEST(GoldenBytes, DefaultDH)
{
    // Type support writes in host order, so on a big-endian host the literals below could not
    // match. The assertion stops the test there with a clear reason.
    ASSERT_EQ(Cdr::DEFAULT_ENDIAN, LE) << "the golden bytes are those of a little-endian host";
    // The second header byte 0x09 marks little-endian delimited XCDR2. The DHEADER 0x14 is 20,
    // five members of 4 bytes, which gives 4 + 4 + 20 = 28 bytes. XCDR1 has no DHEADER and ends at
    // 24.
    Bytes v2 = {0x00, 0x09, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00};
    v2.resize(28, 0x00);
    EXPECT_EQ(serialized<Arm::DHPubSubType>(Arm::DH(), XCDR2_DATA_REPRESENTATION), v2);
    Bytes v1 = {0x00, 0x01, 0x00, 0x00};
    v1.resize(24, 0x00);
    EXPECT_EQ(serialized<Arm::DHPubSubType>(Arm::DH(), XCDR_DATA_REPRESENTATION), v1);
}

TEST(GoldenBytes, DHMembersInDeclarationOrderAndBigEndian)
{
    // Distinct values per member make a swapped pair visible, which the all-zero default sample
    // cannot do. The DHEADER is big-endian as well: 00 00 00 14.
    Arm::DH dh;
    dh.id(0x01020304);
    dh.alpha(1.0f);  // 0x3F800000
    dh.a(-2.0f);     // 0xC0000000
    dh.d(0.5f);      // 0x3F000000
    dh.offset(0.25f);  // 0x3E800000
    const Bytes be = {0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x01, 0x02, 0x03, 0x04, 0x3F, 0x80,
                      0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3E, 0x80, 0x00, 0x00};
    EXPECT_EQ(encode(dh, V2, Cdr::BIG_ENDIANNESS), be);
    Arm::DH back;
    // Decoding gets no byte order argument. It has to take it from header byte 0x08 and swap on a
    // little-endian host.
    ASSERT_TRUE(decode<Arm::DHPubSubType>(be, back));
    EXPECT_EQ(back, dh);
}

// Expected body sizes, encapsulation header excluded, with the function that measures them. A
// plain function pointer lets samples of different C++ types share one parameter table.
struct BodySize
{
    const char* what;
    size_t xcdr2;
    size_t xcdr1;
    size_t (*measure)(CdrVersion);
};

void PrintTo(const BodySize& b, std::ostream* os)
{
    *os << b.what;
}

template<class S>
size_t default_body(CdrVersion v)
{
    return encode(S(), v, LE).size() - 4;
}

// 100 data bytes on top of the empty message: 20 + 100 = 120 in XCDR2 and 16 + 100 = 116 in XCDR1.
size_t modbus_100(CdrVersion v)
{
    Arm::ModBus m;
    m.modbus_data(std::vector<uint8_t>(100, 0xAB));
    return encode(m, v, LE).size() - 4;
}

// The data array has a fixed length, so filling it must leave the size at the default sample's 532
// and 528 bytes.
size_t joint_config_full(CdrVersion v)
{
    Joint::Config c;
    c.data().fill(0xFF);
    c.value(3.5f);
    return encode(c, v, LE).size() - 4;
}

size_t move_canfd_full(CdrVersion v)
{
    MoveConfig::MoveCanfd m;
    uint32_t n = 1;
    topic_samples::fill(m, n);
    return encode(m, v, LE).size() - 4;
}

class BodySizes : public testing::TestWithParam<BodySize>
{
};

TEST_P(BodySizes, MatchWorkedFigures)
{
    EXPECT_EQ(GetParam().measure(V2), GetParam().xcdr2);
    EXPECT_EQ(GetParam().measure(V1), GetParam().xcdr1);
}

// The gap between the two figures is 4 bytes per DHEADER. SetDH has 12 of them (struct, array and
// ten elements): 10 * 20 = 200 in XCDR1, 200 + 48 = 248 in XCDR2. An empty CoordWorkListUpdate is
// just its 4-byte count in XCDR1, and two DHEADERs bring it to 12.
INSTANTIATE_TEST_SUITE_P(
    Worked, BodySizes,
    testing::Values(BodySize{"ArmStatus", 1004, 896, &default_body<Arm::ArmStatus>},
                    BodySize{"ModBusEmpty", 20, 16, &default_body<Arm::ModBus>},
                    BodySize{"ModBus100", 120, 116, &modbus_100},
                    BodySize{"SetDH", 248, 200, &default_body<Arm::SetDH>},
                    BodySize{"JointInfo", 53, 49, &default_body<Arm::JointInfo>},
                    BodySize{"MoveJ", 64, 60, &default_body<MoveConfig::MoveJ>},
                    BodySize{"MoveCanfdDefault", 176, 168, &default_body<MoveConfig::MoveCanfd>},
                    BodySize{"MoveCanfdFull", 176, 168, &move_canfd_full},
                    BodySize{"JointConfigDefault", 532, 528, &default_body<Joint::Config>},
                    BodySize{"JointConfigFull", 532, 528, &joint_config_full},
                    BodySize{"LimitConfig", 24, 20, &default_body<Joint::LimitConfig>},
                    BodySize{"CustomRobotic", 340, 292, &default_body<SystemConfig::CustomRobotic>},
                    BodySize{"CoordWorkListEmpty", 12, 4, &default_body<Frame::CoordWorkListUpdate>}),
    [](const testing::TestParamInfo<BodySize>& i) { return std::string(i.param.what); });

// A DHEADER counts the bytes after itself. The struct's is 248 - 4 = 244, the array's is 10 * 24 =
// 240, and the elements start at offset 8, spaced 24 apart (4 of DHEADER, 20 of members).
TEST(GoldenBytes, SetDHCarriesStructThenArrayDheader)
{
    const Bytes b = body(serialized<Arm::SetDHPubSubType>(Arm::SetDH(), XCDR2_DATA_REPRESENTATION));
    ASSERT_EQ(b.size(), 248u);
    EXPECT_EQ(le32(b, 0), 244u);
    EXPECT_EQ(le32(b, 4), 240u);
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(le32(b, 8 + 24 * i), 20u) << "element " << i;
    }
}

TEST(GoldenBytes, ArmStatusHas27DheadersMoreInXcdr2)
{
    const Arm::ArmStatus s;
    EXPECT_EQ(encode(s, V2, LE).size() - encode(s, V1, LE).size(), 27u * 4u);
}

// The struct DHEADER 8 covers the sequence DHEADER and the count. The sequence DHEADER 4 covers
// the count alone, which is 0.
TEST(GoldenBytes, EmptyWorkFrameList)
{
    const Bytes b = body(serialized<Frame::CoordWorkListUpdatePubSubType>(Frame::CoordWorkListUpdate(),
                                                                          XCDR2_DATA_REPRESENTATION));
    EXPECT_EQ(b, (Bytes{0x08, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(GoldenBytes, CoordWorkWithEmptyName)
{
    Frame::CoordWork w;
    w.coord_data().x(1.0f);
    Bytes expected = {0x24, 0, 0, 0,   // struct DHEADER: 36
                      0x01, 0, 0, 0,   // string length, the NUL counted
                      0x00, 0, 0, 0,   // NUL and 3 padding bytes
                      0x18, 0, 0, 0,   // coord_data DHEADER: 24
                      0x00, 0x00, 0x80, 0x3F};
    // The literal stops after x, at 20 bytes. The zeros added here are the other five floats of
    // coord_data.
    expected.resize(40, 0x00);
    EXPECT_EQ(body(encode(w, V2, LE)), expected);
}

// With a zero sample, the low byte of the DHEADER is the one nonzero byte of the XCDR2 body: 64 -
// 4 = 60.
TEST(GoldenBytes, MoveJZeroDheaderAndXcdr1)
{
    const Bytes v2 = body(serialized<MoveConfig::MoveJPubSubType>(MoveConfig::MoveJ(), XCDR2_DATA_REPRESENTATION));
    Bytes expected(64, 0x00);
    expected[0] = 60;
    EXPECT_EQ(v2, expected);
    EXPECT_EQ(body(serialized<MoveConfig::MoveJPubSubType>(MoveConfig::MoveJ(), XCDR_DATA_REPRESENTATION)),
              Bytes(60, 0x00));
}

// The nested block starts at 92 and takes 4 + 80 bytes, so it ends at 176, exactly where the body
// ends. Hence the outer DHEADER is 176 - 4 = 172.
TEST(GoldenBytes, MoveCanfdNestedDheader)
{
    const Bytes b = body(encode(MoveConfig::MoveCanfd(), V2, LE));
    EXPECT_EQ(le32(b, 0), 172u);
    EXPECT_EQ(le32(b, 92), 80u) << "force_position's DHEADER follows the seven position targets";
}

// An empty string is its length 1 and a NUL. Three padding bytes align the next length, but
// nothing follows the last string, so the total is 8 + 8 + 5 = 21.
TEST(GoldenBytes, SoftwareVersionEmptyStringsHaveLengthOne)
{
    const SystemConfig::SoftwareVersion v;
    const Bytes strings = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(body(encode(v, V1, LE)), strings);
    Bytes v2 = {21, 0, 0, 0};
    v2.insert(v2.end(), strings.begin(), strings.end());
    EXPECT_EQ(body(encode(v, V2, LE)), v2);
}

TEST(GoldenBytes, JointInfoEndsOnItsBoolWithoutPadding)
{
    Arm::JointInfo j;
    j.online(true);
    const Bytes v2 = body(encode(j, V2, LE));
    ASSERT_EQ(v2.size(), 53u);
    EXPECT_EQ(le32(v2, 0), 49u);
    EXPECT_EQ(v2.back(), 0x01);

    // Without trailing padding the last byte on the wire is the bool itself, so it can be patched
    // in place.
    Bytes wire = encode(j, V1, LE);
    for (uint8_t byte : {uint8_t{0}, uint8_t{1}})
    {
        wire.back() = byte;
        Arm::JointInfo out;
        // Preset to the opposite value, so that the check below fails if decoding leaves the
        // member untouched.
        out.online(!byte);
        ASSERT_TRUE(decode<Arm::JointInfoPubSubType>(wire, out));
        EXPECT_EQ(out.online(), byte == 1);
    }
}

TEST(GoldenBytes, SequencesAndStringsHaveNoBoundInTheEncoder)
{
    // 150 data bytes exceed the 100 that the published maximum of 120 leaves room for. The size is
    // 4 of encapsulation header, 20 of fixed part and 150 of data.
    Arm::ModBus m;
    m.modbus_data(std::vector<uint8_t>(150, 7));
    Arm::ModBusPubSubType support;
    EXPECT_EQ(support.getSerializedSizeProvider(&m, XCDR2_DATA_REPRESENTATION)(), 4u + 20u + 150u);
    EXPECT_EQ(encode(m, V2, LE).size(), 4u + 20u + 150u);

    Frame::CoordWorkListUpdate list;
    list.work_frame().resize(150);
    // The last element carries the data, so a decoder that loses its position in the 149 before it
    // cannot reproduce the list.
    list.work_frame()[149].name(std::string(300, 'n'));
    list.work_frame()[149].coord_data().rz(2.5f);
    for (CdrVersion v : {V1, V2})
    {
        Frame::CoordWorkListUpdate back;
        ASSERT_TRUE(decode<Frame::CoordWorkListUpdatePubSubType>(encode(list, v, LE), back));
        EXPECT_EQ(back, list);
    }
}

TEST(GoldenBytes, PayloadEncapsulationFieldFollowsByteOrder)
{
    Arm::DHPubSubType support;
    const Bytes be = encode(Arm::DH(), V1, Cdr::BIG_ENDIANNESS);
    auto payload = payload_of(be);
    // A stale value that neither byte order uses, to show that deserialize overwrites the field
    // from the header: 0 for big-endian, 1 for little-endian, also when the header says XCDR2.
    payload.encapsulation = 7;
    Arm::DH out;
    ASSERT_TRUE(support.deserialize(&payload, &out));
    EXPECT_EQ(payload.encapsulation, 0);
    auto le = payload_of(encode(Arm::DH(), V2, LE));
    ASSERT_TRUE(support.deserialize(&le, &out));
    EXPECT_EQ(le.encapsulation, 1);
}

}  // namespace
