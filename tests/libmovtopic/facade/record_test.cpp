// Plain records: their defaults, the conversions to and from every topic type,
// the enumeration rules, and the writer listeners' match bookkeeping.
#include "TopicModules.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "FastDDSPubSub.h"
#include "RecordSamples.h"
#include "TopicConvert.h"
#include "TopicList.h"
#include "TopicSamples.h"

namespace {

// Gives the record that a sample filled from 1 must convert to. It holds only while the record and
// topic fill functions number the members in the same order.
template<class Record>
Record expected_record()
{
    Record r{};
    uint32_t n = 1;
    record_samples::fill(r, n);
    return r;
}

// Every member set, each to its own value: a swapped, skipped or truncated
// member shows in one direction or the other.
template<class Sample>
void check_round_trip(const char* name)
{
    using Record = typename record_samples::record_of<Sample>::type;
    // The same checks run for many types, so a failure needs the type's name beside it.
    SCOPED_TRACE(name);
    Sample sample;
    // Starts at 1 like expected_record, so both sides number their members alike.
    uint32_t n = 1;
    topic_samples::fill(sample, n);
    Record record{};
    movtopic::to_record(sample, record);
    EXPECT_EQ(record_samples::diff(record, expected_record<Record>(), name), "");
    // The way back starts from a fresh sample, so a member that to_sample forgets keeps its
    // default and breaks the comparison with the original.
    Sample back;
    movtopic::to_sample(record, back);
    EXPECT_TRUE(back == sample);
}

TEST(Records, EveryTopicTypeConvertsToItsRecordAndBack)
{
// For m Arm and s SetDH this expands to check_round_trip<Arm::SetDH>("Arm::SetDH"). The semicolon
// is part of the macro, and a struct added to the list is covered without touching this test.
#define MOVTOPIC_ROUND_TRIP(m, s) check_round_trip<m::s>(#m "::" #s);
    MOVTOPIC_FOR_EACH_STRUCT(MOVTOPIC_ROUND_TRIP)
#undef MOVTOPIC_ROUND_TRIP
}

TEST(Records, DefaultsAreThoseOfTheHeader)
{
    // Declared without braces on purpose of the check: the values then come from the type's own
    // defaults and not from value initialisation, which would zero plain members anyway.
    const Arm::QuatData quat;
    EXPECT_EQ(quat.m_w, 0.0f);
    EXPECT_EQ(quat.m_x + quat.m_y + quat.m_z, 0.0f);

    Arm::ArmStatusData status;
    for (const auto& joint : status.m_joints)
    {
        // Comparing with a default-made nested record covers all its members at once; an empty
        // difference means equal.
        EXPECT_EQ(record_samples::diff(joint, Arm::JointInfoData{}, "joint"), "");
    }
    EXPECT_EQ(record_samples::diff(status.m_pose_data, Arm::PoseData{}, "pose"), "");
    EXPECT_EQ(record_samples::diff(status.m_world_pose_data, Arm::PoseData{}, "world"), "");
    EXPECT_EQ(status.m_error_code, 0);
    EXPECT_EQ(status.m_trajectory_count, 0);
    EXPECT_EQ(record_samples::diff(status.m_force_tool, Arm::SixForceData{}, "force"), "");
    EXPECT_EQ(record_samples::diff(status.m_end_data, Arm::EndData{}, "end"), "");
    EXPECT_EQ(status.m_work_mode, 0);
    EXPECT_EQ(record_samples::diff(status.m_gripper_state, Arm::GripperStateData{}, "gripper"), "");

    const Arm::GripperStateData gripper;
    for (int32_t word : gripper.m_reserver)
    {
        EXPECT_EQ(word, 0);
    }
    ParameterConfig::SetValueData value;
    EXPECT_EQ(value.m_type, ParameterConfig::TYPE_INT_ENUM);
    EXPECT_TRUE(value.m_param.empty() && value.m_string_value.empty());

    // Records without defaults are zero after value initialisation.
    const MoveConfig::MoveJData movej{};
    EXPECT_EQ(movej.m_source_id + movej.m_id + movej.m_trajectory_connect, 0);
    // The last element, here and at index 511 below, shows that the zeroing reaches the end of the
    // array.
    EXPECT_EQ(movej.m_joint[9], 0.0f);
    const Joint::ConfigData config{};
    EXPECT_EQ(config.m_data[511], 0);
}

TEST(Records, SetArrayPairsByNameNotPosition)
{
    ParameterConfig::SetArray sample;
    for (int i = 0; i < 10; ++i)
    {
        // The floats get 1 to 10 and the integers 11 to 20. The ranges do not overlap, so if the
        // arrays were crossed the first float would read 11 instead of 1.
        sample.float_array()[i] = static_cast<float>(i + 1);
        sample.int_array()[i] = i + 11;
    }
    ParameterConfig::SetArrayData record{};
    movtopic::to_record(sample, record);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(record.m_float_array[i], static_cast<float>(i + 1));
        EXPECT_EQ(record.m_int_array[i], i + 11);
    }
}

TEST(Records, ParamTypeOutOfRangeKeepsTheDefaultOnReceiptAndZeroOnSend)
{
    ParameterConfig::ParamSetValue sample;
    sample.value().resize(3);
    // The three elements carry 2, 7 and 1: an unknown type between two known ones, which also
    // shows that it does not disturb its neighbours.
    sample.value()[0].type(static_cast<ParameterConfig::ParamType>(2));
    sample.value()[1].type(static_cast<ParameterConfig::ParamType>(7));
    sample.value()[1].param("speed");
    sample.value()[1].string_value("fast");
    sample.value()[1].int_value(-4);
    sample.value()[1].float_value(2.5f);
    sample.value()[2].type(static_cast<ParameterConfig::ParamType>(1));
    ParameterConfig::ParamSetValueData record{};
    movtopic::to_record(sample, record);
    ASSERT_EQ(record.m_value.size(), 3u);
    EXPECT_EQ(record.m_value[0].m_type, ParameterConfig::TYPE_FLOAT_ENUM);
    // 7 is no known type, so the record keeps its default. The element is not dropped: its name,
    // text and numbers are still copied, as the next checks show.
    EXPECT_EQ(record.m_value[1].m_type, ParameterConfig::TYPE_INT_ENUM);
    EXPECT_EQ(record.m_value[1].m_param, "speed");
    EXPECT_EQ(record.m_value[1].m_string_value, "fast");
    EXPECT_EQ(record.m_value[1].m_int_value, -4);
    EXPECT_EQ(record.m_value[1].m_float_value, 2.5f);
    EXPECT_EQ(record.m_value[2].m_type, ParameterConfig::TYPE_STRING_ENUM);

    // 3 lies just above the largest known type, 2. On sending there is no default to keep, so it
    // goes out as 0 while the other members are copied unchanged.
    record.m_value[1].m_type = static_cast<ParameterConfig::ParamTypeEnum>(3);
    record.m_value[1].m_int_value = 9;
    ParameterConfig::ParamSetValue out;
    movtopic::to_sample(record, out);
    EXPECT_EQ(static_cast<uint32_t>(out.value()[1].type()), 0u);
    EXPECT_EQ(out.value()[1].int_value(), 9);
    EXPECT_EQ(out.value()[1].param(), "speed");
}

// The two directions are kept apart because they treat a value out of range differently: sending
// replaces it with 0, receiving keeps it.
struct CommandCase
{
    uint32_t value;
    uint32_t sent;      // what a publish writes
    uint32_t received;  // what a subscriber's record holds
};

class MoveCommand : public testing::TestWithParam<CommandCase>
{
};

// Out of range, a received command keeps its value, which names none of the six.
TEST_P(MoveCommand, CopiedOnlyInsideItsRange)
{
    const CommandCase c = GetParam();
    MoveConfig::ConfigData record{};
    record.m_command = static_cast<MoveConfig::move_ctl_data>(c.value);
    MoveConfig::Config sample;
    movtopic::to_sample(record, sample);
    EXPECT_EQ(static_cast<uint32_t>(sample.command()), c.sent);

    // Overwrites the command that to_sample wrote, so the receiving half does not depend on the
    // result of the sending half.
    sample.command(static_cast<MoveConfig::move_ctl>(c.value));
    MoveConfig::ConfigData received{};
    movtopic::to_record(sample, received);
    EXPECT_EQ(static_cast<uint32_t>(received.m_command), c.received);
}

// 5 is the last value in range and 6 the first beyond it: 6 is sent as 0 but received as 6. The
// largest 32-bit value shows that nothing is cut off on receipt.
INSTANTIATE_TEST_SUITE_P(Values, MoveCommand,
                         testing::Values(CommandCase{0, 0, 0}, CommandCase{3, 3, MoveConfig::MOVE_PAUSE_ENUM},
                                         CommandCase{5, 5, 5}, CommandCase{6, 0, 6}, CommandCase{7, 0, 7},
                                         CommandCase{0xFFFFFFFFu, 0, 0xFFFFFFFFu}));

TEST(Records, SequencesKeepTheirLengthAndElements)
{
    Frame::CoordToolListUpdate empty;
    Frame::CoordToolListUpdateData none{};
    // An empty sequence must give an empty vector, not one with a default element.
    movtopic::to_record(empty, none);
    EXPECT_TRUE(none.m_tool_frame.empty());

    Frame::CoordToolListUpdate two;
    two.tool_frame().resize(2);
    two.tool_frame()[0].name("gripper");
    // The elements set different members, coordinates in the first and payload in the second, so a
    // mix-up of elements or of nested structs would show.
    two.tool_frame()[0].coord_data().z(0.12f);
    two.tool_frame()[1].name("probe");
    two.tool_frame()[1].payload_data().load(1.5f);
    Frame::CoordToolListUpdateData tools{};
    movtopic::to_record(two, tools);
    ASSERT_EQ(tools.m_tool_frame.size(), 2u);
    EXPECT_EQ(tools.m_tool_frame[0].m_name, "gripper");
    EXPECT_EQ(tools.m_tool_frame[0].m_coord_data.m_z, 0.12f);
    EXPECT_EQ(tools.m_tool_frame[1].m_name, "probe");
    EXPECT_EQ(tools.m_tool_frame[1].m_payload_data.m_load, 1.5f);

    MoveConfig::MoveCanfd canfd;
    canfd.expand_joint(12.5f);
    MoveConfig::MoveCanfdData streamed{};
    movtopic::to_record(canfd, streamed);
    EXPECT_EQ(streamed.m_expand_joint, 12.5f);
}

// The first two fields are fed into the event; the other three are what the listener must hold or
// have printed afterwards.
struct MatchStep
{
    int32_t count;
    int32_t change;
    int32_t matched;
    bool first_connected;
    const char* printed;
};

// Two readers come, one goes (still connected), the second goes; changes of
// 0 and 2 only print.
TEST(WriterListener, FollowsTheMatchEvents)
{
    // The rows build on each other, since one listener goes through them all; reordering them
    // changes the expected values. In the fifth row the count is 3 but matched stays 1, because a
    // change of 2 leaves the bookkeeping alone. first_connected falls only in the last row, when
    // the count reaches 0.
    const MatchStep steps[] = {
        {1, 1, 1, true, ""},
        {2, 1, 2, true, ""},
        {1, -1, 1, true, ""},
        {1, 0, 1, true, "0 is not a valid value for PublicationMatchedStatus current count change\n"},
        {3, 2, 1, true, "2 is not a valid value for PublicationMatchedStatus current count change\n"},
        {0, -1, 0, false, ""},
    };
    QVFastddsPubSub::MoveJPubListener listener;
    EXPECT_EQ(listener.matched.load(), 0);
    EXPECT_FALSE(listener.first_connected.load());
    for (const auto& step : steps)
    {
        eprosima::fastdds::dds::PublicationMatchedStatus info;
        info.current_count = step.count;
        info.current_count_change = step.change;
        std::ostringstream printed;
        // Standard output is redirected only around the call. It is restored before the checks, so
        // that test messages go to the real output and no stream keeps a buffer that dies with
        // this pass of the loop.
        std::streambuf* previous = std::cout.rdbuf(printed.rdbuf());
        // The listener is driven directly, with no writer behind it, so its handling of these
        // events must not use the writer pointer.
        listener.on_publication_matched(nullptr, info);
        std::cout.rdbuf(previous);
        EXPECT_EQ(listener.matched.load(), step.matched) << step.change;
        EXPECT_EQ(listener.first_connected.load(), step.first_connected) << step.change;
        EXPECT_EQ(printed.str(), step.printed);
    }
}

}  // namespace
