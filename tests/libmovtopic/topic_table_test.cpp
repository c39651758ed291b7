// One table over every struct of the schema: the published type names, sizes
// and boundedness, and round trips of a sample with every member set in XCDR1
// and XCDR2, both byte orders, checked against Cyclone DDS's own serializer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TopicList.h"
#include "TopicSamples.h"
#include "cyclone_oracle.h"
#include "topic_test_util.h"

namespace {

using namespace topic_test;
using eprosima::fastdds::dds::XCDR2_DATA_REPRESENTATION;
using eprosima::fastdds::dds::XCDR_DATA_REPRESENTATION;

// Expected figures for one type. max_serialized_size is the XCDR2 body without encapsulation
// header, while type_size includes the header.
struct Published
{
    uint32_t max_serialized_size;
    uint32_t type_size;
    bool bounded;
};

// Largest encoded size, type size and boundedness of every type, written out
// by hand from our module tables so that a generator change that alters them
// fails here.
const std::map<std::string, Published>& published()
{
    // In these rows type_size is the maximum rounded up to a multiple of 4, plus 4 for the header.
    // Arm::JointInfo: 53 rounds to 56, giving 60. For the unbounded types the maximum is nominal:
    // Arm::ModBus counts 100 data bytes, yet a longer sequence still encodes.
    static const std::map<std::string, Published> table = {
        {"Arm::DH", {24, 28, true}},
        {"Arm::SetDH", {248, 252, true}},
        {"Arm::SetZeroOffset", {44, 48, true}},
        {"Arm::ArmConfigInfo", {24, 28, true}},
        {"Arm::SetArmInitPose", {44, 48, true}},
        {"Arm::JointInfo", {53, 60, true}},
        {"Arm::Pos", {16, 20, true}},
        {"Arm::Quat", {20, 24, true}},
        {"Arm::Euler", {16, 20, true}},
        {"Arm::Pose", {56, 60, true}},
        {"Arm::SixForce", {28, 32, true}},
        {"Arm::End", {30, 36, true}},
        {"Arm::GripperInfos", {68, 72, true}},
        {"Arm::HandInfos", {83, 88, true}},
        {"Arm::ArmStatus", {1004, 1008, true}},
        {"Arm::RequestConfig", {20, 24, true}},
        {"Arm::AskConfig", {16, 20, true}},
        {"Arm::ModBus", {120, 124, false}},
        {"Joint::LimitConfig", {24, 28, true}},
        {"Joint::Config", {532, 536, true}},
        {"Frame::Coord", {28, 32, true}},
        {"Frame::PayLoad", {20, 24, true}},
        {"Frame::CoordWork", {292, 296, false}},
        {"Frame::CoordTool", {312, 316, false}},
        {"Frame::AutoCali", {268, 272, false}},
        {"Frame::CoordWorkListUpdate", {29212, 29216, false}},
        {"Frame::CoordToolListUpdate", {31212, 31216, false}},
        {"Frame::SetAutoToolFrame", {280, 284, false}},
        {"MoveConfig::MoveJ", {64, 68, true}},
        {"MoveConfig::Pose", {28, 32, true}},
        {"MoveConfig::MoveL", {92, 96, true}},
        {"MoveConfig::MoveC", {124, 128, true}},
        {"MoveConfig::MoveTrajecttoryConnect", {8, 12, true}},
        {"MoveConfig::Teach", {288, 292, false}},
        {"MoveConfig::Config", {12, 16, true}},
        {"MoveConfig::TeachNormal", {36, 40, true}},
        {"MoveConfig::TeachStep", {40, 44, true}},
        {"MoveConfig::MoveReach", {16, 20, true}},
        {"MoveConfig::SetStartMutiDragTeach", {44, 48, true}},
        {"MoveConfig::ForcePositionControl", {84, 88, true}},
        {"MoveConfig::MoveCanfd", {176, 180, true}},
        {"ParameterConfig::GetValue", {524, 528, false}},
        {"ParameterConfig::SetValue", {536, 540, false}},
        {"ParameterConfig::ParamSetValue", {53872, 53876, false}},
        {"ParameterConfig::SetArray", {344, 348, false}},
        {"ParameterConfig::ParameSetArray", {34776, 34780, false}},
        {"SystemConfig::GetContrlState", {264, 268, false}},
        {"SystemConfig::ContrlState", {28, 32, true}},
        {"SystemConfig::OPerateArm", {268, 272, false}},
        {"SystemConfig::JointOdom", {44, 48, true}},
        {"SystemConfig::SoftwareVersion", {784, 788, false}},
        {"SystemConfig::CustomRobotic", {340, 344, true}},
    };
    return table;
}

struct Encoding
{
    CdrVersion version;
    Cdr::Endianness endianness;
};

// One entry per version matches the host's byte order. Those two are also checked through the type
// support, which takes no byte order argument.
const Encoding kEncodings[] = {
    {CdrVersion::XCDRv1, Cdr::LITTLE_ENDIANNESS},
    {CdrVersion::XCDRv1, Cdr::BIG_ENDIANNESS},
    {CdrVersion::XCDRv2, Cdr::LITTLE_ENDIANNESS},
    {CdrVersion::XCDRv2, Cdr::BIG_ENDIANNESS},
};

std::string describe(const Encoding& e)
{
    return std::string(version_name(e.version)) + (e.endianness == Cdr::BIG_ENDIANNESS ? " BE" : " LE");
}

// Sends the body through Cyclone and expects identical bytes back. Equality covers padding and
// DHEADERs too, which a comparison of decoded values would miss.
void expect_cyclone_agrees(const std::string& name, const Bytes& payload, const Encoding& e)
{
    uint8_t* out = nullptr;
    uint32_t out_size = 0;
    const Bytes body(payload.begin() + 4, payload.end());
    const int rc = cyclone_reencode(name.c_str(), body.data(), static_cast<uint32_t>(body.size()),
                                    e.version == CdrVersion::XCDRv2 ? 2 : 1,
                                    e.endianness == Cdr::BIG_ENDIANNESS ? 1 : 0, &out, &out_size);
    // A failed assertion returns from this helper, which matters because out is still null then
    // and must not be read below.
    ASSERT_EQ(rc, 0) << "Cyclone DDS rejects our bytes";
    // Copied first, since the malloc'd buffer is released on the next line.
    const Bytes again(out, out + out_size);
    std::free(out);
    EXPECT_EQ(again, body) << "Cyclone DDS writes other bytes for the same sample";
}

// Hides the topic type behind virtual calls, so a single parameterized suite can run over types
// that share no base class.
struct TypeOps
{
    virtual ~TypeOps() = default;
    virtual void check_table(const std::string& name, const Published& p) = 0;
    virtual void check_cut_payloads() = 0;
};

template<class PubSub>
struct TypeOpsFor : TypeOps
{
    using S = typename PubSub::type;

    void check_table(const std::string& name, const Published& p) override
    {
        // A fresh type support supplies the registered name, sizes and flags. The static maximum
        // and the m_typeSize of the instance are compared separately, because they are distinct
        // values.
        PubSub support;
        EXPECT_EQ(std::string(support.getName()), name);
        EXPECT_EQ(PubSub::max_serialized_size, p.max_serialized_size);
        EXPECT_EQ(support.m_typeSize, p.type_size);
        EXPECT_EQ(support.is_bounded(), p.bounded);
        // None of the topics may define a key.
        EXPECT_FALSE(support.m_isGetKeyDefined);

        // The size walker, fed the sample the size rule describes, gives the
        // published maximum, and the encoder writes exactly that many bytes.
        S max;
        // This ties three sources together: the handwritten figure, the size calculator and the
        // encoder. For Arm::DH they must give 24, 24 and 24 + 4 bytes.
        topic_samples::fill_max(max);
        EXPECT_EQ(body_size(max, CdrVersion::XCDRv2), p.max_serialized_size);
        const Bytes max_bytes = encode(max, CdrVersion::XCDRv2, Cdr::DEFAULT_ENDIAN);
        EXPECT_EQ(max_bytes.size(), p.max_serialized_size + 4u);
        {
            SCOPED_TRACE("maximum sample");
            expect_cyclone_agrees(name, max_bytes, {CdrVersion::XCDRv2, Cdr::DEFAULT_ENDIAN});
        }

        S full;
        uint32_t n = 1;
        topic_samples::fill(full, n);
        // A filler that did nothing would let the round trips below pass on default values, even
        // if decoding wrote no member.
        ASSERT_NE(full, S()) << "the filler must set members";
        for (const Encoding& e : kEncodings)
        {
            SCOPED_TRACE(describe(e));
            const Bytes bytes = encode(full, e.version, e.endianness);
            ASSERT_GE(bytes.size(), 4u);
            // Bit 3 stands for delimited XCDR2 and bit 0 for little-endian, so the four encodings
            // give 0x01, 0x00, 0x09 and 0x08, in the order of kEncodings.
            const uint8_t kind = (e.version == CdrVersion::XCDRv2 ? 0x08 : 0x00) |
                                 (e.endianness == Cdr::LITTLE_ENDIANNESS ? 0x01 : 0x00);
            EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x00, kind, 0x00, 0x00}));
            // Bounded types here have no strings or sequences, so any sample reaches the maximum
            // in XCDR2. XCDR1 is left out because it omits the DHEADERs.
            if (p.bounded && e.version == CdrVersion::XCDRv2)
            {
                EXPECT_EQ(bytes.size(), p.max_serialized_size + 4u) << "a bounded body has one size";
            }

            S decoded;
            ASSERT_TRUE(decode<PubSub>(bytes, decoded));
            EXPECT_EQ(decoded, full);
            expect_cyclone_agrees(name, bytes, e);

            // encode can produce either byte order but the type support writes the host's, so the
            // two can be compared byte for byte in that case alone.
            if (e.endianness == Cdr::DEFAULT_ENDIAN)
            {
                const auto rep = e.version == CdrVersion::XCDRv2 ? XCDR2_DATA_REPRESENTATION
                                                                 : XCDR_DATA_REPRESENTATION;
                // Sized to the exact length, leaving no slack that could hide a serializer needing
                // more than the announced size.
                eprosima::fastrtps::rtps::SerializedPayload_t payload(static_cast<uint32_t>(bytes.size()));
                ASSERT_TRUE(support.serialize(&full, &payload, rep));
                EXPECT_EQ(bytes_of(payload), bytes);
                EXPECT_EQ(payload.encapsulation, Cdr::DEFAULT_ENDIAN == Cdr::LITTLE_ENDIANNESS ? 1 : 0);
                EXPECT_EQ(support.getSerializedSizeProvider(&full, rep)(), bytes.size());
                if (e.version == CdrVersion::XCDRv1)
                {
                    // What a Fast DDS 2.9 writer calls.
                    eprosima::fastrtps::rtps::SerializedPayload_t plain(static_cast<uint32_t>(bytes.size()));
                    // Without a representation argument the overload must produce XCDR1, so it is
                    // compared inside this branch.
                    ASSERT_TRUE(support.serialize(&full, &plain));
                    EXPECT_EQ(bytes_of(plain), bytes);
                    EXPECT_EQ(support.getSerializedSizeProvider(&full)(), bytes.size());
                }
            }
        }
    }

    // A payload that ends inside any member fails to decode, at every cut.
    void check_cut_payloads() override
    {
        S full;
        uint32_t n = 1;
        topic_samples::fill(full, n);
        for (const Encoding& e : kEncodings)
        {
            const Bytes bytes = encode(full, e.version, e.endianness);
            // Cuts run from the empty payload to one byte short of complete, so they also fall
            // inside the encapsulation header. The last cut can be required to fail because a body
            // ends on its last member, with no padding after it.
            for (size_t cut = 0; cut < bytes.size(); ++cut)
            {
                S out;
                // The assertion ends the check at the first accepted cut, so one faulty type does
                // not flood the log.
                ASSERT_FALSE(decode<PubSub>(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)), out))
                    << describe(e) << " cut at " << cut << " of " << bytes.size();
            }
        }
    }
};

// Test parameters are copied around by GoogleTest. The shared pointer keeps such copies cheap and
// preserves the derived type behind TypeOps.
struct TopicCase
{
    std::string name;
    std::shared_ptr<TypeOps> ops;
};

// GoogleTest finds this by argument lookup and prints the type name instead of the raw bytes of
// the parameter.
void PrintTo(const TopicCase& c, std::ostream* os)
{
    *os << c.name;
}

// Turns a pair such as (Arm, DH) into the name "Arm::DH" and the operations for Arm::DHPubSubType.
// The trailing comma lets the expansions form an initializer list.
#define MOVTOPIC_TABLE_CASE(m, s) TopicCase{#m "::" #s, std::make_shared<TypeOpsFor<m::s##PubSubType>>()},

std::vector<TopicCase> all_cases()
{
    return {MOVTOPIC_FOR_EACH_STRUCT(MOVTOPIC_TABLE_CASE)};
}

// GoogleTest names may hold only letters, digits and underscores, so "Arm::DH" becomes "Arm_DH".
// The name must contain "::", otherwise replace would throw on npos.
std::string case_name(const testing::TestParamInfo<TopicCase>& info)
{
    std::string n = info.param.name;
    return n.replace(n.find("::"), 2, "_");
}

TEST(TopicTable, CoversEveryStructOfTheSchemaOnce)
{
    // The counts catch a type added to or dropped from one side. They would still match if a type
    // were renamed, which is what the lookup by name in the loop detects.
    EXPECT_EQ(MOVTOPIC_STRUCT_COUNT, 52);
    EXPECT_EQ(published().size(), 52u);
    for (const TopicCase& c : all_cases())
    {
        EXPECT_EQ(published().count(c.name), 1u) << c.name << " is not among the published types";
    }
}

class TopicTypeTable : public testing::TestWithParam<TopicCase>
{
};

TEST_P(TopicTypeTable, NameSizesBoundednessAndRoundTrips)
{
    const auto it = published().find(GetParam().name);
    // Stops before the iterator is dereferenced when the schema has a type that the table lacks.
    ASSERT_NE(it, published().end());
    GetParam().ops->check_table(GetParam().name, it->second);
}

TEST_P(TopicTypeTable, PayloadCutInsideAMemberIsRejected)
{
    GetParam().ops->check_cut_payloads();
}

INSTANTIATE_TEST_SUITE_P(AllStructs, TopicTypeTable, testing::ValuesIn(all_cases()), case_name);

}  // namespace
