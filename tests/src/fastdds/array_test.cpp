// The array commands of the parameter-array topic, in-process: the tool-board
// writes of the hand commands, the start of the automatic calibration, and
// the refusal of arrays too short for their command.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fastdds_test_util.h"
#include "qv_fastdds.h"
#include "qv_six_force.h"

namespace {

struct Req {
    int wr; // 1 read, 2 write
    int reg;
    int value; // written value, or the count read
    bool operator==(const Req& o) const { return wr == o.wr && reg == o.reg && value == o.value; }
};

// A read of 8 at register 128 prints as R128=8, a write of 500 to register 73 as W73=500.
void PrintTo(const Req& r, std::ostream* os)
{
    *os << (r.wr == 1 ? "R" : "W") << r.reg << "=" << r.value;
}

// Takes the requests off in the order they were queued and leaves the queue empty, which lets a
// test call it once per command.
std::vector<Req> queued()
{
    std::vector<Req> out;
    CanFdEndingCmd c;
    while (QvBaseData::queue_ending_cmd.try_dequeue(c)) {
        if (c.WR == 2) {
            // A write covers a single register, whose 16 bits are rebuilt from two data bytes, low
            // byte first.
            EXPECT_EQ(c.len, 1);
            out.push_back({2, c.addr, c.data[0] | c.data[1] << 8});
        } else {
            out.push_back({1, c.addr, c.len});
        }
    }
    return out;
}

// Builds a message with one entry. A shorter initialiser list leaves the remaining integers zero,
// and the entry's string and floats start out empty and zero.
ParameterConfig::ParameSetArrayData ints(const std::string& command, std::array<int32_t, 10> a)
{
    ParameterConfig::ParameSetArrayData d;
    d.m_command = command;
    ParameterConfig::SetArrayData e{};
    e.m_int_array = a;
    d.m_array.push_back(e);
    return d;
}

class ArrayCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ftest::reset_state();
        // These fields are set here in addition to the general reset because the hand commands
        // write or read them.
        QvBaseData::toolDevice = 0;
        QvBaseData::gripper_reach_info_pub = MoveInfo{};
        QvBaseData::ending_status.hand_speed = 0;
    }
    void TearDown() override { ftest::reset_state(); }
};

TEST_F(ArrayCommand, HandAngleWritesSpeedTargetsAndReachKey)
{
    QvBaseData::ending_status.hand_speed = 500;
    // 70000 and -1 do not fit a 16-bit register: 70000 & 0xFFFF is 4464, and -1 becomes 65535. The
    // seventh value, 77, is the move id, and the three nines must show up nowhere.
    func_parameter_config_sub(ints("set_hand_angle", {10, 20, 30, 70000, -1, 1000, 77, 9, 9, 9}));
    const std::vector<Req> want = {{2, 11, 2},  {1, 128, 8}, {2, 12, 1},     {2, 67, 0},
                                   {2, 73, 500}, {2, 86, 10}, {2, 87, 20},    {2, 88, 30},
                                   {2, 89, 70000 & 0xFFFF},  {2, 90, 0xFFFF}, {2, 91, 1000}};
    EXPECT_EQ(queued(), want);
    EXPECT_EQ(QvBaseData::toolDevice, 2);
    EXPECT_EQ(QvBaseData::gripper_reach_info_pub.source_id, 65287u);
    EXPECT_EQ(QvBaseData::gripper_reach_info_pub.move_id, 77u);
    EXPECT_EQ(QvBaseData::gripper_reach_info_pub.connect, 0u);
}

// The follow commands differ only in the follow type given to register 160.
TEST_F(ArrayCommand, HandFollowPositionsAndAngles)
{
    const std::pair<const char*, int> kinds[] = {{"hand_follow_pos", 1}, {"hand_follow_angle", 2}};
    for (const auto& k : kinds) {
        // 65536 + 5 keeps only its low 16 bits and is written as 5; the values 7 to 10 are beyond
        // the six targets and are dropped.
        func_parameter_config_sub(ints(k.first, {1, 2, 3, 4, 65536 + 5, 6, 7, 8, 9, 10}));
        const std::vector<Req> want = {{2, 11, 2},  {2, 161, 1}, {2, 162, 2}, {2, 163, 3},
                                       {2, 164, 4}, {2, 165, 5}, {2, 166, 6}, {2, 160, k.second}};
        EXPECT_EQ(queued(), want) << k.first;
        EXPECT_EQ(QvBaseData::toolDevice, 2) << k.first;
    }
}

TEST_F(ArrayCommand, AutoCalibrationStartsWithTheFourRows)
{
    ParameterConfig::ParameSetArrayData d;
    d.m_command = "set_six_dimensional_force_auto_calibration";
    // Five rows are sent though four are used, which shows that surplus entries are accepted. Each
    // value encodes its place, so row 2, element 3 is 21.5, and all are exact in float, which
    // allows EXPECT_EQ.
    for (int p = 0; p < 5; p++) {
        ParameterConfig::SetArrayData e{};
        for (int k = 0; k < 10; k++)
            e.m_float_array[k] = 10.0f * p + 0.5f * k;
        d.m_array.push_back(e);
    }
    func_parameter_config_sub(d);
    ASSERT_EQ(ftest::mode_number(), WORK_MODE_SIX_FORCE);
    auto* m = static_cast<qvSixForce*>(QvBaseData::qvMotionHandle.currentMontion);
    for (int p = 0; p < 4; p++)
        for (int k = 0; k < 10; k++)
            EXPECT_EQ(m->targets[p][k], 10.0f * p + 0.5f * k) << p << " " << k;
    // Starting the mode queues no tool-board request by itself.
    EXPECT_TRUE(queued().empty());

    // a second start while the first runs is refused by the starter
    ftest::LogWatch log;
    func_parameter_config_sub(d);
    EXPECT_EQ(log.count("six_force_start error arm is running"), 1);
    // The same object is still current, so the refused start neither replaced nor restarted the
    // running calibration.
    EXPECT_EQ(QvBaseData::qvMotionHandle.currentMontion, m);
}

struct Short {
    const char* command;
    size_t entries;
};

void PrintTo(const Short& s, std::ostream* os)
{
    *os << s.command << "_" << s.entries;
}

// Inherits the reset of ArrayCommand, so every parameter starts from a clean state.
class ShortArray : public ArrayCommand, public ::testing::WithParamInterface<Short> {};

TEST_P(ShortArray, RefusedWithASizeLine)
{
    ParameterConfig::ParameSetArrayData d;
    d.m_command = GetParam().command;
    for (size_t i = 0; i < GetParam().entries; i++) {
        ParameterConfig::SetArrayData e{};
        // String, integers and floats are all filled in, which leaves the number of entries as the
        // reason for the refusal.
        e.m_string_array = "{\"command\":\"config_six_force_cfg\"}";
        e.m_int_array.fill(1);
        e.m_float_array.fill(1.0f);
        d.m_array.push_back(e);
    }
    ftest::LogWatch log;
    func_parameter_config_sub(d);
    EXPECT_EQ(log.count(std::string(GetParam().command) + " m_array.size is error"), 1) << log.text();
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(ftest::mode_number(), 0);
    // Still 0, so a short hand command is refused before it selects the tool device.
    EXPECT_EQ(QvBaseData::toolDevice, 0);
    EXPECT_EQ(log.count("calibration_result"), 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, ShortArray,
                         ::testing::Values(Short{"config_six_force_cfg", 0}, Short{"set_hand_angle", 0},
                                           Short{"hand_follow_pos", 0}, Short{"hand_follow_angle", 0},
                                           Short{"set_six_dimensional_force_auto_calibration", 0},
                                           Short{"set_six_dimensional_force_auto_calibration", 3}),
                         [](const ::testing::TestParamInfo<Short>& i) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores. The calibration command is listed twice, and the entry
                             // count, 0 or 3, tells the two apart.
                             return std::string(i.param.command) + "_" + std::to_string(i.param.entries);
                         });

// Texts other than the five, and our own report, change nothing.
TEST_F(ArrayCommand, OtherCommandsAreIgnored)
{
    // Names are matched exactly: a capital letter, a trailing blank or a missing ending is enough
    // to miss.
    for (const char* c : {"six_force_cfg", "Set_hand_angle", "set_hand_angle ", "", "config_six_force"}) {
        ParameterConfig::ParameSetArrayData d = ints(c, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        // The document names a real command, so the test would notice if the choice were made from
        // the text instead of m_command.
        d.m_array[0].m_string_array = "{\"command\":\"config_six_force_cfg\",\"data\":[]}";
        ftest::LogWatch log;
        func_parameter_config_sub(d);
        EXPECT_TRUE(queued().empty()) << c;
        EXPECT_EQ(ftest::mode_number(), 0) << c;
        EXPECT_EQ(log.count("func_parameter_config"), 0) << c;
        EXPECT_EQ(log.count("calibration_result"), 0) << c;
    }
}

} // namespace
