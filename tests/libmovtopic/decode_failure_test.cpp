// Hostile and foreign payloads: counts and lengths from the wire are never
// trusted, unknown headers are refused, appended members of a newer peer are
// skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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
// The patched words go in through put_le32, so the encodings under them must be little-endian too,
// or a count would be written back to front.
constexpr auto LE = Cdr::LITTLE_ENDIANNESS;

// The decoder is a plain function pointer, which lets one test body run rows of different message
// types.
struct HostileCount
{
    const char* what;
    Bytes payload;
    bool (*decode)(const Bytes&);
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label of a failing
// row instead of its raw bytes.
void PrintTo(const HostileCount& c, std::ostream* os)
{
    *os << c.what;
}

// Hides the message type behind one signature, so that every instantiation fits the decode pointer
// of the tables. The sample is created and destroyed inside, hence its memory falls within an
// AllocationWatch the caller has open.
template<class PubSub>
bool decode_fresh(const Bytes& b)
{
    typename PubSub::type out;
    return decode<PubSub>(b, out);
}

// Takes the payload by value, so one honest encoding can serve several rows; list_v2 is patched in
// three different places. The offset counts from the start of the payload, including the 4-byte
// encapsulation header.
Bytes with_word(Bytes b, size_t at, uint32_t v)
{
    put_le32(b, at, v);
    return b;
}

// Each row is the valid encoding of a default sample with a single word overwritten, so a refusal
// can only come from that word. Offsets are written as 4 for the encapsulation header plus the
// position in the body.
std::vector<HostileCount> hostile_counts()
{
    // Three longs precede the count, which puts it at 12. XCDR2 puts the 4-byte DHEADER of the
    // struct in front, which moves it to 16.
    const Bytes modbus_v1 = encode(Arm::ModBus(), V1, LE);  // count at body 12
    const Bytes modbus_v2 = encode(Arm::ModBus(), V2, LE);  // count at body 16
    const Bytes list_v1 = encode(Frame::CoordWorkListUpdate(), V1, LE);
    // The XCDR2 body opens with the DHEADER of the struct at 0, that of the sequence at 4 and the
    // count at 8; each gets a row of its own. In XCDR1 the count is the first word.
    const Bytes list_v2 = encode(Frame::CoordWorkListUpdate(), V2, LE);
    const Bytes getvalue_v1 = encode(ParameterConfig::GetValue(), V1, LE);
    // Body layout: struct DHEADER at 0, string length at 4, the terminating NUL at 8 with padding
    // up to 12, sequence DHEADER at 12, count at 16.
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
    // A false answer alone would not show that no buffer was sized from the count first, so the
    // largest single allocation is bounded as well.
    AllocationWatch watch;
    EXPECT_FALSE(GetParam().decode(GetParam().payload));
    EXPECT_LT(watch.largest(), 4096u);
}

// GoogleTest needs unique test names of letters, digits and underscores, so the labels in the
// table must keep to that.
INSTANTIATE_TEST_SUITE_P(Wire, HostileCounts, testing::ValuesIn(hostile_counts()),
                         [](const testing::TestParamInfo<HostileCount>& i) { return std::string(i.param.what); });

// Payloads of every sequence-bearing type, written by hand (an independent
// picture of the layout): a count that fits the bytes but not the elements, a
// body full of the smallest honest elements, elements cut short, and a nested
// string as long as the payload. Whatever the outcome, what the decoder holds
// at once stays within a small multiple of the payload.
struct SequenceType
{
    const char* name;
    uint32_t prefix_words;   // longs before the sequence
    bool prefix_string;      // an empty string before the sequence
    bool struct_elements;    // else octets
    size_t min_xcdr1;        // fewest bytes of one element in XCDR1
    size_t first_string;     // offset of the element's first string (XCDR1)
    bool octet_suffix;       // an empty octet sequence follows
    bool (*decode)(const Bytes&);
};

// Other tests pick ParameSetArray as entry 4, so a new row belongs at the end. A first_string of 0
// means that an element opens with the length word of its string; in ParamSetValue a 4-byte member
// comes before it.
const SequenceType kSequenceTypes[] = {
    {"ModBus", 3, false, false, 1, 0, false, &decode_fresh<Arm::ModBusPubSubType>},
    {"CoordWorkList", 0, false, true, 4 + 24, 0, false, &decode_fresh<Frame::CoordWorkListUpdatePubSubType>},
    {"CoordToolList", 0, false, true, 4 + 24 + 16, 0, false, &decode_fresh<Frame::CoordToolListUpdatePubSubType>},
    {"ParamSetValue", 0, true, true, 4 + 4 + 4 + 4 + 4, 4, false,
     &decode_fresh<ParameterConfig::ParamSetValuePubSubType>},
    {"ParameSetArray", 0, true, true, 4 + 40 + 40, 0, true, &decode_fresh<ParameterConfig::ParameSetArrayPubSubType>},
};

// A little-endian body after its encapsulation header.
struct Body
{
    // The second octet names the encoding: 0x09 is delimited XCDR2 and 0x01 plain XCDR1, both
    // little-endian.
    explicit Body(CdrVersion v)
        : b{0, static_cast<uint8_t>(v == V2 ? 0x09 : 0x01), 0, 0}
    {
    }
    // Alignment is counted from the end of the encapsulation header. With 9 bytes in the payload
    // the body holds 5, and three zeros follow.
    void pad()
    {
        while ((b.size() - 4) % 4 != 0)
            b.push_back(0);
    }
    // Returns where the word landed, so that a DHEADER can be written as 0 now and filled in by
    // close_dheader once its extent is known.
    size_t u32(uint32_t v)
    {
        pad();
        const size_t at = b.size();
        b.resize(at + 4);
        put_le32(b, at, v);
        return at;
    }
    // Counts from just behind its own word to the current end: for a word at 4 in a payload of 24
    // bytes it stores 16. Whatever has been appended by then is included.
    void close_dheader(size_t at)
    {
        put_le32(b, at, static_cast<uint32_t>(b.size() - at - 4));
    }
    Bytes b;
};

// The shape decides the claimed count and the bytes really present separately, which is how a body
// comes to promise more than it carries.
enum class Shape
{
    HugeCount,        // one element per byte: fits the bytes, not the elements
    MinimalElements,  // as many all-zero elements as the bytes hold
    ElementsCutShort, // that count, but only half the bytes
    LongNestedString, // one element whose string runs to the payload's end
};

// Builds the body front to back: DHEADER placeholders, prefix, count, then zero bytes as elements.
// element_bytes is the room for the elements alone, so the payload ends up slightly larger.
Bytes hostile_body(const SequenceType& t, CdrVersion v, Shape shape, size_t element_bytes)
{
    Body body(v);
    const size_t outer = v == V2 ? body.u32(0) : 0;
    for (uint32_t i = 0; i < t.prefix_words; ++i)
        body.u32(7);
    // A CDR string length includes the terminating NUL, so the empty string is a length of 1 and
    // one zero byte. The next u32 pads the rest.
    if (t.prefix_string)
    {
        body.u32(1);
        body.b.push_back(0);
    }
    // In XCDR2 a sequence of structs has a DHEADER and a sequence of octets has none. Offset 0 can
    // stand for "none" because a real one lies behind the encapsulation header.
    const size_t seq = (v == V2 && t.struct_elements) ? body.u32(0) : 0;
    // The smallest XCDR2 struct is a DHEADER of 0, thus 4 bytes, while XCDR1 must spell out every
    // member. For ParameSetArray, 65536 bytes hold 16384 elements in XCDR2 but 65536 / 84 = 780 in
    // XCDR1.
    const size_t min = !t.struct_elements ? 1 : v == V2 ? 4 : t.min_xcdr1;
    uint32_t count = static_cast<uint32_t>(element_bytes / min);
    // One struct per byte passes a check that merely compares the count with the bytes left. For
    // octets that count would be honest, so theirs has to exceed the payload outright.
    if (shape == Shape::HugeCount)
        count = t.struct_elements ? static_cast<uint32_t>(element_bytes) : 0x7FFFFFF0u;
    if (shape == Shape::LongNestedString)
        count = 1;
    body.u32(count);
    const size_t elements = body.b.size();
    // The resize fills with zeros, which read as empty strings, zero numbers and, in XCDR2, empty
    // structs. ElementsCutShort keeps the count for all the bytes but supplies half of them.
    body.b.resize(elements + (shape == Shape::ElementsCutShort ? element_bytes / 2 : element_bytes));
    if (shape == Shape::LongNestedString)
    {
        // Both the DHEADER of the element, if there is one, and the string length are made to
        // reach the last byte. For CoordWorkList in XCDR1 the elements start at 8 of 65544 bytes,
        // so the length is 65532. Nothing is then left for the members after the string, which
        // XCDR1 requires.
        size_t at = elements;
        if (v == V2 && t.struct_elements)
        {
            put_le32(body.b, at, static_cast<uint32_t>(body.b.size() - at - 4));
            at += 4;
        }
        at += t.first_string;
        put_le32(body.b, at, static_cast<uint32_t>(body.b.size() - at - 4));
    }
    if (t.octet_suffix)
        body.u32(0);
    if (seq != 0)
        body.close_dheader(seq);
    if (v == V2)
        body.close_dheader(outer);
    return body.b;
}

// The label is put together at run time and therefore owned, while type points into
// kSequenceTypes, which lives as long as the program.
struct HostileSequence
{
    std::string what;
    const SequenceType* type;
    CdrVersion version;
    Shape shape;
    size_t element_bytes;
};

void PrintTo(const HostileSequence& c, std::ostream* os)
{
    *os << c.what;
}

std::vector<HostileSequence> hostile_sequences()
{
    const std::pair<Shape, const char*> shapes[] = {{Shape::HugeCount, "HugeCount"},
                                                    {Shape::MinimalElements, "MinimalElements"},
                                                    {Shape::ElementsCutShort, "ElementsCutShort"},
                                                    {Shape::LongNestedString, "LongNestedString"}};
    std::vector<HostileSequence> out;
    // Must iterate by reference, because the address of t is stored in the row. ModBus gets no
    // LongNestedString, as octets contain no string; that leaves 38 rows here and 40 with the two
    // larger ones.
    for (const SequenceType& t : kSequenceTypes)
        for (CdrVersion v : {V1, V2})
            for (const auto& s : shapes)
                if (t.struct_elements || s.first != Shape::LongNestedString)
                    out.push_back({std::string(t.name) + version_name(v) + s.second, &t, v, s.first, 64 * 1024});
    // The size that once took 117 MB.
    out.push_back({"ParameSetArrayXCDR1HugeCountMiB", &kSequenceTypes[4], V1, Shape::HugeCount, 1024 * 1024});
    // One MiB holds 262144 empty elements. At 112 bytes each in memory they take 28 MiB, against a
    // bound of 64 MiB.
    out.push_back({"ParameSetArrayXCDR2MinimalElementsMiB", &kSequenceTypes[4], V2, Shape::MinimalElements,
                   1024 * 1024});
    return out;
}

class HostileSequences : public testing::TestWithParam<HostileSequence>
{
};

TEST_P(HostileSequences, RefusedOrDecodedWithinASmallMultipleOfThePayload)
{
    const HostileSequence& c = GetParam();
    const Bytes payload = hostile_body(*c.type, c.version, c.shape, c.element_bytes);
    // A SetArray of 112 bytes from a 4-byte empty XCDR2 element, and a vector
    // grown by doubling, is the worst ratio of the schema.
    const size_t bound = 64 * payload.size();
    // The payload is built before the watch starts, so its own memory is not charged to the
    // decoder.
    AllocationWatch watch;
    const bool accepted = c.type->decode(payload);
    // Read before the properties are recorded, since building their strings may allocate too.
    const size_t peak = watch.peak();
    RecordProperty("payload_bytes", std::to_string(payload.size()));
    RecordProperty("peak_bytes", std::to_string(peak));
    // An XCDR2 element may end after its string: the members left out keep their defaults.
    EXPECT_EQ(accepted, c.shape == Shape::MinimalElements || (c.shape == Shape::LongNestedString && c.version == V2));
    EXPECT_LE(peak, bound);
    // For a 64 KiB body the peak bound is about 4 MiB, which would let a fair-sized reserve pass
    // unnoticed. A refused count is therefore held to small allocations only.
    if (c.shape == Shape::HugeCount)
    {
        EXPECT_LT(watch.largest(), 4096u) << "a refused count sized something";
    }
}

INSTANTIATE_TEST_SUITE_P(Wire, HostileSequences, testing::ValuesIn(hostile_sequences()),
                         [](const testing::TestParamInfo<HostileSequence>& i) { return i.param.what; });

// Some rows are good headers, which shows that the refusals are not simply a decoder that refuses
// everything.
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
    // Masking with 0x0E drops the byte order bit, so 0x08 and 0x09 both select XCDR2. The body
    // then really matches the header in each accepted row.
    const bool v2 = (h.header[1] & 0x0E) == 0x08;
    const Cdr::Endianness order = (h.header[1] & 1) ? Cdr::LITTLE_ENDIANNESS : Cdr::BIG_ENDIANNESS;
    MoveConfig::MoveJ sample;
    // A value other than zero is needed: all-zero floats would compare equal even if read in the
    // wrong byte order.
    sample.joint()[3] = 12.5f;
    Bytes b = encode(sample, v2 ? V2 : V1, order);
    // Only the four header bytes are replaced, after encoding, so a refused row still carries a
    // well-formed body.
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

TEST(DecodeFailure, RefusalsAreLoggedOnceASecondNotPerSample)
{
    ParameterConfig::ParameSetArrayPubSubType support;
    const Bytes hostile = hostile_body(kSequenceTypes[4], V1, Shape::HugeCount, 4096);
    testing::internal::CaptureStderr();
    // All 200 refusals go through one support object. The single log line expected below relies on
    // the loop finishing within the logging interval.
    for (int i = 0; i < 200; ++i)
    {
        auto payload = payload_of(hostile);
        ParameterConfig::ParameSetArray out;
        EXPECT_FALSE(support.deserialize(&payload, &out));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("ParameterConfig::ParameSetArray"), std::string::npos) << log;
}

TEST(DecodeFailure, AnAllocationFailureIsARefusedSample)
{
    // An honest body of many small elements, decoded where memory is short.
    const Bytes payload = hostile_body(kSequenceTypes[4], V2, Shape::MinimalElements, 64 * 1024);
    ParameterConfig::ParameSetArrayPubSubType support;
    // Copied before the allocation limit is set, so that only the decoding can run into it.
    auto wire = payload_of(payload);
    ParameterConfig::ParameSetArray out;
    testing::internal::CaptureStderr();
    bool accepted = true;
    {
        // The inner block ends the limit before the log is fetched and the assertions need memory.
        // The 16384 elements take 1.75 MiB at 112 bytes each, far above the 256 KiB allowed.
        AllocationWatch watch;
        watch.fail_above(256 * 1024);
        accepted = support.deserialize(&wire, &out);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(accepted);
    // The same body is accepted when memory suffices, so the log has to show that the failed
    // allocation caused the refusal.
    EXPECT_NE(log.find("std::bad_alloc"), std::string::npos) << log;
}

TEST(TakeBuffer, StartsAfreshOnlyAfterASampleBeyondTheTypesBound)
{
    auto buffer = std::make_unique<ParameterConfig::ParameSetArray>();
    buffer->array().resize(10);
    const ParameterConfig::ParameSetArray* kept = buffer.get();
    // Ten elements are well within the bound, so both the object and its contents must survive.
    movtopic::release_oversized<ParameterConfig::ParameSetArrayPubSubType>(buffer);
    EXPECT_EQ(buffer.get(), kept);
    EXPECT_EQ(buffer->array().size(), 10u);

    // Bound: 34776 bytes; 1000 elements of at least 84 bytes are beyond it.
    buffer->array().resize(1000);
    movtopic::release_oversized<ParameterConfig::ParameSetArrayPubSubType>(buffer);
    ASSERT_NE(buffer, nullptr);
    // Checks the capacity, not the size: a vector that was merely cleared would still hold on to
    // its memory.
    EXPECT_EQ(buffer->array().capacity(), 0u);
}

// Neither payload has room for the 4-byte encapsulation header, so there is no encoding to choose
// yet.
TEST(DecodeFailure, EmptyAndShortPayloads)
{
    MoveConfig::MoveTrajecttoryConnect out;
    EXPECT_FALSE(decode<MoveConfig::MoveTrajecttoryConnectPubSubType>(Bytes{}, out));
    EXPECT_FALSE(decode<MoveConfig::MoveTrajecttoryConnectPubSubType>(Bytes{0, 1}, out));
}

TEST(DecodeFailure, MemberRunningPastItsDheader)
{
    // The bytes of the id are still in the payload. A decoder that checked only the end of the
    // payload, and not that of the struct, would accept this.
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
    // Pos is the first member of Pose, so its DHEADER follows the encapsulation header and the
    // DHEADER of Pose. The assertion on 12, three floats, guards this assumption about the layout.
    const size_t pos_dheader = 4 + 4;
    ASSERT_EQ(le32(b, pos_dheader), 12u);
    put_le32(b, pos_dheader, 16);
    const Bytes extra = {0xDE, 0xAD, 0xBE, 0xEF};
    b.insert(b.begin() + static_cast<long>(pos_dheader + 4 + 12), extra.begin(), extra.end());
    // The enclosing struct has grown by the same 4 bytes. Without this, Pose would end before its
    // last member.
    put_le32(b, 4, le32(b, 4) + 4);
    Arm::Pose out;
    ASSERT_TRUE(decode<Arm::PosePubSubType>(b, out));
    EXPECT_EQ(out, pose);

    // A shorter struct from an older peer leaves the missing members as they were.
    Bytes shorter = encode(Arm::DH(), V2, LE);
    // Eight bytes leave room for the id and one more 4-byte member. Index 8, set below, is the
    // lowest byte of the id.
    put_le32(shorter, 4, 8);
    shorter.resize(4 + 4 + 8);
    shorter[8] = 42;
    Arm::DH dh;
    // Set beforehand to a value that is not the default, so that a decoder resetting absent
    // members would be noticed.
    dh.offset(9.0f);
    ASSERT_TRUE(decode<Arm::DHPubSubType>(shorter, dh));
    EXPECT_EQ(dh.id(), 42);
    EXPECT_EQ(dh.offset(), 9.0f);
}

TEST(DecodeFailure, EnumValuesOutsideTheEnumeratorsAreKept)
{
    MoveConfig::Config c;
    // The type support passes unknown values through unchanged; it is the publish side of the
    // facade that turns them into 0.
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
        // A marker: a failed serialize must not leave a length that suggests a usable payload.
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
    // The first byte serves as a marker that the refused construction wrote nothing there.
    unsigned char memory[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(support.construct_sample(memory));
    EXPECT_EQ(memory[0], 1);

    // createData hands out an untyped pointer that the caller owns and must return through
    // deleteData, which also accepts null.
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
    // 0x09 is the delimited little-endian XCDR2 header, so the unsupported representation fell
    // back to XCDR2.
    EXPECT_EQ(payload.data[1], 0x09);
    EXPECT_EQ(support.getSerializedSizeProvider(&m, eprosima::fastdds::dds::XML_DATA_REPRESENTATION)(), 180u);
}

}  // namespace
