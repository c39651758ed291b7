// The parameter-command dispatcher called as a receive thread calls it, with
// no bus or motion thread running: what each command leaves in the shared
// state, the tool-board request queue, the state machine, the expansion-axis
// generator and the log.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "fastdds_test_util.h"
#include "param_test_util.h"
#include "qv_drag.h"
#include "qv_fastdds.h"

namespace {

using ftest::LogWatch;
using ftest::mode_number;
using ftest::mode_status;
using ParameterConfig::ParamSetValueData;
using ParameterConfig::SetValueData;

// ---------------------------------------------------------------- requests

using ptest::F;
using ptest::I;
using ptest::S;
using ptest::send;

// Wraps plain integers as command values, for the many commands whose parameters are all ints.
// Commands that mix types build their list by hand from I, F and S.
std::vector<SetValueData> ints(std::initializer_list<int> v)
{
    std::vector<SetValueData> out;
    for (int i : v)
        out.push_back(I(i));
    return out;
}

// One tool-board request: a write of one register with its value, or a read.
struct Req {
    int reg;
    char kind; // 'W' write, 'R' read
    int value; // written word, or the register count of a read
    // All three fields take part, so a read and a write of the same register never compare equal.
    // The comparison of whole request vectors rests on this and therefore also checks the order of
    // the requests.
    bool operator==(const Req& o) const { return reg == o.reg && kind == o.kind && value == o.value; }
};

// Lets gtest print a mismatch in readable form: W(34, 900) appears as "W34=900" and R(128, 8) as
// "R128=8".
std::ostream& operator<<(std::ostream& os, const Req& r)
{
    return os << r.kind << r.reg << "=" << r.value;
}

Req W(int reg, int value)
{
    return {reg, 'W', value};
}

Req R(int reg, int count)
{
    return {reg, 'R', count};
}

// Empties the queue while it reads, so every call returns just the requests sent since the
// previous call. A test that skips the call leaves its requests for the next check in the same
// test.
std::vector<Req> tool_requests()
{
    std::vector<Req> out;
    CanFdEndingCmd c;
    while (QvBaseData::queue_ending_cmd.try_dequeue(c)) {
        // Code 2 marks a write; any other code is taken as a read, where len is the register count
        // and no data is looked at.
        if (c.WR == 2) {
            // Req has room for one word only, so a write of several registers would lose data in
            // the comparison. The expectation records that as a failure, and the drain still goes
            // on.
            EXPECT_EQ(c.len, 1) << "register " << (int)c.addr;
            // The word travels low byte first. 900 is 0x0384, so data[0] is 0x84 and data[1] is
            // 0x03, and 0x84 | 0x03 << 8 gives 900 again; the shift binds tighter than the or.
            out.push_back(W(c.addr, c.data[0] | c.data[1] << 8));
        } else {
            out.push_back(R(c.addr, c.len));
        }
    }
    return out;
}

// ---------------------------------------------------------------- log

struct Line {
    char level; // 'E' error, 'I' info
    std::string text;
};

// The messages written since the watch began, without their heads.
std::vector<Line> lines(const LogWatch& log)
{
    std::vector<Line> out;
    std::istringstream in(log.text());
    std::string l;
    while (std::getline(in, l)) {
        // The first ") " ends the head, so a later one inside the message stays part of the text.
        size_t head = l.find(") ");
        // A line counts as a message only if its second character is '/' and it has a complete
        // head. Anything else, such as the second line of a message with a line break, is skipped.
        // The size test comes first because l[1] must not be read on an empty line.
        if (l.size() < 2 || l[1] != '/' || head == std::string::npos)
            continue;
        out.push_back({l[0], l.substr(head + 2)});
    }
    return out;
}

// Compares the whole text, not a part of it: "set_sales_mode" does not count "set_sales_mode = 5".
// The count runs from the construction of the watch, so in a test with one long-lived watch it is
// a running total.
int count(const LogWatch& log, char level, const std::string& text)
{
    int n = 0;
    for (const Line& l : lines(log))
        n += l.level == level && l.text == text;
    return n;
}

// ---------------------------------------------------------------- modes

// A mode that only carries a number and a status.
class FakeMode : public qvMontionManagement {
public:
    // The default LOOP stands for a mode that is already under way, so a command that changes the
    // status leaves a visible trace. The status itself is the inherited current_status, which the
    // commands act on.
    explicit FakeMode(int number, FunStatus s = LOOP) : number_(number) { current_status = s; }
    int funCurrentMode() override { return number_; }

private:
    int number_;
};

// Makes a FakeMode the running mode. The handle gets a bare pointer from new and nothing here
// deletes it; the tests drop the mode through ftest::clear_modes before they install another in a
// loop.
void install(int number, FunStatus s = LOOP)
{
    QvBaseData::qvMotionHandle.setCurrentClass(new FakeMode(number, s));
}

// The commands write to static members of QvBaseData, which outlive a test. SetUp therefore gives
// each of the fields below a known value, and a test that relies on a further shared field has to
// set it itself or add it here.
class ParamCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs first, so that the assignments after it have the last word on the fields they name.
        ftest::reset_state();
        QvBaseData::current_mode = WORK_MODE_REAL;
        // The firmware tests tell an accepted request by the change from this value to
        // CTRL_MODE_UPGRADE.
        QvBaseData::work_mode = CTRL_MODE_MOTION;
        QvBaseData::updateManage = UPDATE_MANAGE{};
        QvBaseData::emergency_stop = EmergencyStopInfo{};
        QvBaseData::canfd_force_enable = 0;
        QvBaseData::toolDevice = 0;
        QvBaseData::gripper_reach_info_pub = MoveInfo{};
        QvBaseData::sale_mode = 0;
        QvBaseData::dynamic = Dynamics_Parameter{};
        QvBaseData::force_cfg = SIX_FORCE_CFG{};
        std::memset((void*)&QvBaseData::ending_status, 0, sizeof(QvBaseData::ending_status));
        // The generator is shared as well; a move left running would change what the next axis
        // command does, since a jog treats a running generator differently from an idle one.
        QvBaseData::qvOtg.stop();
    }
    void TearDown() override
    {
        // A mode left installed would make later commands refuse, because several of them act only
        // while no mode runs.
        ftest::clear_modes();
        QvBaseData::qvOtg.stop();
        QvBaseData::current_mode = WORK_MODE_REAL;
        QvBaseData::work_mode = CTRL_MODE_INIT;
        QvBaseData::updateManage = UPDATE_MANAGE{};
    }
};

// ---------------------------------------------------------------- tool board

TEST_F(ParamCommands, ToolBoardRegisterWrites)
{
    // Marks a column whose field must stay as seeded. No row expects -1 as a tool or move id, so
    // the marker cannot be mistaken for a value.
    const int none = -1;
    struct Case {
        const char* command;
        std::vector<SetValueData> values;
        std::vector<Req> requests;
        int tool;   // toolDevice afterwards, none: unchanged
        int reach;  // move id of the reach key, none: unchanged
        int source; // its source id
    };
    // The source ids expected in the reach key: G in the rows of the gripper commands, H in those
    // of the two sequence commands.
    const int G = 65284, H = 65287;
    // The order of requests is part of each row. An output state first puts 1 in the pin's mode
    // register and then writes the state: {2, 0} gives 1 to register 30, then 0 to register 21.
    // RS485 state 0 writes register 11 before the rate in 15, the other states 15 before 11.
    // 0x10001 is cut to its low 16 bits, which are 1, and so acts like state 1. The last value of
    // a gripper state is the move id of the reach key.
    const Case cases[] = {
        {"set_tool_voltage", ints({3}), {W(7, 3), W(12, 1)}, none, none, 0},
        {"set_tool_DO_state", ints({1, 1}), {W(29, 1), W(20, 1)}, none, none, 0},
        {"set_tool_DO_state", ints({2, 0}), {W(30, 1), W(21, 0)}, none, none, 0},
        {"set_tool_IO_mode", ints({1, 2}), {W(29, 2)}, none, none, 0},
        {"set_tool_IO_mode", ints({2, 3}), {W(30, 3)}, none, none, 0},
        {"set_gripper_route", ints({10, 900, 5}),
         {W(11, 1), R(128, 8), W(12, 1), W(33, 10), W(34, 900), W(35, 1)}, 1, none, 0},
        {"set_tool_RS485_state", ints({1}), {W(15, 0), W(11, 1)}, none, none, 0},
        {"set_tool_RS485_state", ints({2, 7}), {W(15, 0), W(11, 2)}, none, none, 0},
        {"set_tool_RS485_state", ints({0, 9600}), {W(11, 0), W(15, 9600)}, none, none, 0},
        {"set_tool_RS485_state", ints({0x10001}), {W(15, 0), W(11, 1)}, none, none, 0}, // 16 bits
        {"set_tool_RS485_state", ints({5, 1}), {}, none, none, 0},
        {"set_gripper_state", ints({0, 500, 0, 1, 7}), {W(11, 1), R(128, 8), W(36, 500), W(40, 1)}, 1, 7, G},
        {"set_gripper_state", ints({1, 500, 300, 0, 8}),
         {W(11, 1), R(128, 8), W(36, 500), W(37, 300), W(38, 1)}, 1, 8, G},
        {"set_gripper_state", ints({1, 400, 0, 1, 9}), {W(11, 1), R(128, 8), W(36, 400), W(39, 1)}, 1, 9, G},
        // neither catch nor release
        {"set_gripper_state", ints({2, 400, 200, 1, 10}), {W(11, 1), R(128, 8), W(36, 400), W(37, 200)}, 1, 10, G},
        {"set_gripper_position", ints({500, 11, 99}), {W(11, 1), R(128, 8), W(12, 1), W(41, 500)}, 1, 11, G},
        {"set_gesture_sequence", ints({3, 12}), {W(11, 2), W(12, 1), W(67, 0), W(66, 3)}, 2, 12, H},
        {"set_action_sequence", ints({4, 13}), {W(11, 2), W(12, 1), W(67, 0), W(75, 4)}, 2, 13, H},
        {"set_hand_force", ints({300}), {W(11, 2), W(74, 300)}, 2, none, 0},
        {"set_hand_speed", ints({250, 1}), {}, none, none, 0},
    };
    for (const Case& c : cases) {
        // Both fields are seeded anew for each row. The seeded move_id is 2, which no row expects,
        // so "unchanged" and "written" cannot look alike.
        QvBaseData::toolDevice = 0;
        QvBaseData::gripper_reach_info_pub = {1, 2, 3};
        send(c.command, c.values);
        // The label uses the first value, so each row of this table needs at least one; an empty
        // list belongs in the table of refusals.
        std::string what = std::string(c.command) + " " + std::to_string(c.values[0].m_int_value);
        EXPECT_EQ(tool_requests(), c.requests) << what;
        EXPECT_EQ(QvBaseData::toolDevice, c.tool == none ? 0 : c.tool) << what;
        const MoveInfo& k = QvBaseData::gripper_reach_info_pub;
        if (c.reach == none) {
            // The key still holds its seed: the command has neither announced nor cleared a move.
            EXPECT_EQ(k.move_id, 2u) << what;
        } else {
            EXPECT_EQ(k.source_id, (uint32_t)c.source) << what;
            EXPECT_EQ(k.move_id, (uint32_t)c.reach) << what;
            EXPECT_EQ(k.connect, 0u) << what;
        }
    }
    // The loop does not reset ending_status, so both values survive to this point. For
    // set_hand_speed this is the only proof of its effect, as its row expects no request.
    EXPECT_EQ((int)QvBaseData::ending_status.hand_speed, 250);
    EXPECT_EQ((int)QvBaseData::ending_status.hand_force, 300);
}

// A refused command must leave no partial effect: one log line, an empty queue, no tool selected
// and the reach key as it was.
TEST_F(ParamCommands, ToolBoardRefusals)
{
    struct Case {
        const char* command;
        std::vector<SetValueData> values;
        char level;
        const char* line;
    };
    // Two kinds of refusal: a wrong number of values, and a pin number other than 1 or 2. The
    // level belongs to the check, since an unknown pin is logged as an error by set_tool_DO_state
    // but as info by set_tool_IO_mode.
    const Case cases[] = {
        {"set_tool_voltage", {}, 'E', "set_tool_voltage param.m_value.size is error"},
        {"set_tool_voltage", ints({1, 2}), 'E', "set_tool_voltage param.m_value.size is error"},
        {"set_tool_DO_state", ints({1}), 'E', "set_tool_DO_state param.m_value.size is error"},
        {"set_tool_DO_state", ints({3, 1}), 'E', "set_tool_DO_state io_num = 3, state = 1"},
        {"set_tool_IO_mode", ints({1, 2, 3}), 'E', "set_tool_IO_mode param.m_value.size is error"},
        {"set_tool_IO_mode", ints({3, 1}), 'I', "set_tool_IO_mode io_num = 3, state = 1"},
        {"set_tool_RS485_state", {}, 'E', "set_tool_RS485_state param.m_value.size is error"},
        // state 0 needs its rate
        {"set_tool_RS485_state", ints({0}), 'E', "set_tool_RS485_state param.m_value.size is error"},
        {"set_gripper_route", ints({1}), 'E', "set_gripper_route param.m_value.size is error"},
        {"set_gripper_state", ints({1, 2, 3, 4}), 'E', "set_gripper_state param.m_value.size is error"},
        {"set_gripper_position", ints({1}), 'E', "set_gripper_position param.m_value.size is error"},
        {"set_gesture_sequence", ints({1}), 'E', "set_gesture_sequence param.m_value.size is error"},
        {"set_action_sequence", ints({1}), 'E', "set_action_sequence param.m_value.size is error"},
        {"set_hand_speed", {}, 'E', "set_hand_speed param.m_value.size is error"},
        {"set_hand_force", {}, 'E', "set_hand_force param.m_value.size is error"},
    };
    for (const Case& c : cases) {
        QvBaseData::gripper_reach_info_pub = {1, 2, 3};
        // A new watch for each row keeps the counts apart; the size message of set_tool_voltage,
        // for example, is expected once in each of two rows.
        LogWatch log;
        send(c.command, c.values);
        EXPECT_EQ(count(log, c.level, c.line), 1) << c.line;
        EXPECT_TRUE(tool_requests().empty()) << c.line;
        // Not seeded in the loop: SetUp left it at 0 and no row may change it, so a single wrong
        // write would show in all rows after it.
        EXPECT_EQ(QvBaseData::toolDevice, 0) << c.line;
        EXPECT_EQ(QvBaseData::gripper_reach_info_pub.move_id, 2u) << c.line;
    }
}

// Calls set_hand_follow directly instead of sending a command text. The six targets go to
// registers 161 to 166 in order.
TEST_F(ParamCommands, HandFollowTargets)
{
    struct Case {
        uint16_t type;
        int operate;
    };
    // Type 1 is written as operate 1; the other types tried, 0, 2 and 7, all become 2.
    for (Case c : {Case{1, 1}, Case{2, 2}, Case{0, 2}, Case{7, 2}}) {
        QvBaseData::toolDevice = 0;
        EXPECT_EQ(set_hand_follow(c.type, {10, 20, 30, 40, 50, 65535}), 0);
        // Register 160 comes last, after all six targets, and the vector comparison holds the
        // function to that. The target 65535 fills both bytes and must come back as 65535 and not
        // as a negative number.
        std::vector<Req> want = {W(11, 2),  W(161, 10), W(162, 20),        W(163, 30),
                                 W(164, 40), W(165, 50), W(166, 65535), W(160, c.operate)};
        EXPECT_EQ(tool_requests(), want) << c.type;
        EXPECT_EQ(QvBaseData::toolDevice, 2);
    }
}

// Only the presence of requests is checked here, not their content. The first check also empties
// the queue, without which the second could not tell that the shorter command sent nothing.
TEST_F(ParamCommands, ModbusRequestsGoToTheTunnel)
{
    send("modbus_tool_rtu_send", {I(1), I(1), S("read_modbus_rtu_holding_registers"), I(0), I(2)});
    EXPECT_FALSE(tool_requests().empty());
    // The same command with its last value left out: four values instead of five.
    send("modbus_tool_rtu_send", {I(1), I(1), S("read_modbus_rtu_holding_registers"), I(0)});
    EXPECT_TRUE(tool_requests().empty());
}

// ---------------------------------------------------------------- configuration

TEST_F(ParamCommands, PlainConfiguration)
{
    // One watch serves the whole test, so each count below covers everything sent up to that
    // point.
    LogWatch log;
    send("set_install_pose", {F(10), F(-20), F(30)});
    float u = 0, v = 0, h = 0;
    invoke_libalgo_get_robot_install_angle(&u, &v, &h);
    EXPECT_NEAR(u, 10, 1e-4);
    EXPECT_NEAR(v, -20, 1e-4);
    EXPECT_NEAR(h, 30, 1e-4);
    EXPECT_EQ(count(log, 'I', "x:10.000000,y:-20.000000,z:30.000000"), 1);
    send("set_install_pose", {F(1), F(2)});
    EXPECT_EQ(count(log, 'E', "set_install_pos param.m_value.size is error"), 1);
    // The refused call carried 1 as its first value, so reading 10 again shows that nothing of it
    // was taken.
    invoke_libalgo_get_robot_install_angle(&u, &v, &h);
    EXPECT_NEAR(u, 10, 1e-4);

    send("voltage_type", ints({3}));
    EXPECT_EQ(count(log, 'I', "param.m_value[0].m_int_value = 3"), 1);
    send("voltage_type", {});
    EXPECT_EQ(count(log, 'E', "voltage_type param.m_value.size is error"), 1);

    // The command takes its first value whatever follows, but logs the value only when it came
    // alone: {6, 7} stores 6 without a "= 6" line, and the empty call stores nothing. The bare
    // command name is logged for all three calls.
    send("set_sales_mode", {});
    EXPECT_EQ(QvBaseData::sale_mode, 0);
    send("set_sales_mode", ints({5}));
    EXPECT_EQ(QvBaseData::sale_mode, 5);
    send("set_sales_mode", ints({6, 7}));
    EXPECT_EQ(QvBaseData::sale_mode, 6);
    EXPECT_EQ(count(log, 'I', "set_sales_mode"), 3);
    EXPECT_EQ(count(log, 'I', "set_sales_mode = 5"), 1);
    EXPECT_EQ(count(log, 'I', "set_sales_mode = 6"), 0);

    // The value line again appears only for a single value, while the command name is logged both
    // times.
    send("set_lift_version", {S("L2")});
    send("set_lift_version", {S("L3"), S("x")});
    EXPECT_EQ(count(log, 'I', "set_lift_version"), 2);
    EXPECT_EQ(count(log, 'I', "set_lift_version = L2"), 1);
    EXPECT_EQ(count(log, 'I', "set_lift_version = L3"), 0);

    send("clear_joint_odom", ints({1}));
    EXPECT_EQ(count(log, 'I', "clear_joint_odom"), 1);

    // SetUp cleared this flag, so it has to be raised first for the command to have something to
    // switch off.
    QvBaseData::force_cfg.en_able = 1;
    send("stop_force_position");
    EXPECT_EQ(QvBaseData::force_cfg.en_able, 0);
    EXPECT_EQ(count(log, 'I', "stop six force"), 1);

    // The six values are M, B and K of the force, then M, B and K of the torque; the numbers 1 to
    // 6 make a swapped pair visible.
    send("set_hybrid_force_control", {F(1), F(2), F(3), F(4), F(5), F(6)});
    FORCE_POSITION_HYBRID_CONTROL_PARAM p = libalgo_get_force_position_hybrid_control_param();
    EXPECT_FLOAT_EQ(p.force_M, 1);
    EXPECT_FLOAT_EQ(p.force_K, 3);
    EXPECT_FLOAT_EQ(p.torque_B, 5);
    EXPECT_FLOAT_EQ(p.torque_K, 6);
    EXPECT_EQ(count(log, 'I', "set_hybrid_force_control M 1.000000 B 2.000000 K 3.000000 M 4.000000 B 5.000000 "
                              "K 6.000000"),
              1);
    // Five values of 9 are refused as a whole: force_M still holds the 1 of the call before.
    send("set_hybrid_force_control", {F(9), F(9), F(9), F(9), F(9)});
    EXPECT_EQ(count(log, 'E', "set_hybrid_force_control size is error 5"), 1);
    EXPECT_FLOAT_EQ(libalgo_get_force_position_hybrid_control_param().force_M, 1);
    // pure damping is taken; a zero mass or a value that is not a number is
    // refused as such and changes nothing
    send("set_hybrid_force_control", {F(2), F(50), F(0), F(0.1f), F(0), F(0)});
    // The call before gave K as 0 and B as 50; a zero stiffness is a valid setting, unlike a zero
    // mass.
    EXPECT_FLOAT_EQ(libalgo_get_force_position_hybrid_control_param().force_K, 0);
    EXPECT_FLOAT_EQ(libalgo_get_force_position_hybrid_control_param().force_B, 50);
    send("set_hybrid_force_control", {F(0), F(9), F(9), F(9), F(9), F(9)});
    // NaN makes every ordered comparison false, so a range check written as "value < 0" alone
    // would let it through. This call covers that case.
    send("set_hybrid_force_control", {F(9), F(NAN), F(9), F(9), F(9), F(9)});
    EXPECT_EQ(count(log, 'E', "set_hybrid_force_control is error M 0.000000 B 9.000000 K 9.000000 M 9.000000 "
                              "B 9.000000 K 9.000000"),
              1);
    EXPECT_EQ(count(log, 'E', "set_hybrid_force_control is error M 9.000000 B nan K 9.000000 M 9.000000 "
                              "B 9.000000 K 9.000000"),
              1);
    // The info line reports accepted values, so it must not appear for a refused set.
    EXPECT_EQ(count(log, 'I', "set_hybrid_force_control M 0.000000 B 9.000000 K 9.000000 M 9.000000 "
                              "B 9.000000 K 9.000000"),
              0);
    // Still the 2 of the pure damping call, the last one accepted.
    EXPECT_FLOAT_EQ(libalgo_get_force_position_hybrid_control_param().force_M, 2);
    // The parameters live in the algorithm library and the fixture has no line of its own for
    // them, so they are initialised again before the test ends.
    libalgo_init_force_position_hybrid_control_param();

    send("start_multi_drag_teach", ints({1, 0, 1}));
    EXPECT_EQ(count(log, 'I', "start_multi_drag_teach mode = 1, singularWall = 0"), 1);
    // Three values are required even though the info line shows only the first two.
    send("start_multi_drag_teach", ints({1, 0}));
    EXPECT_EQ(count(log, 'E', "start_multi_drag_teach param.m_value.size is error"), 1);
    send("set_six_dimensional_force_calibration");
    EXPECT_EQ(count(log, 'I', "set_six_dimensional_force_calibration"), 1);
    // None of the commands above may have started a mode; 0 is the number reported while no mode
    // runs.
    EXPECT_EQ(mode_number(), 0);
}

// The command text must match exactly: other case, a trailing space, a shortened or a lengthened
// name are all unknown. The values would be valid for set_robot, so a looser match would show up
// as a log line.
TEST_F(ParamCommands, UnknownTextsDoNothing)
{
    LogWatch log;
    for (const char* text : {"", "SET_ROBOT", "set_robot ", "set_tool", "get_soft_version2"})
        send(text, {S("VO65"), S("B"), I(6)});
    // An unknown command is dropped without even an error message.
    EXPECT_TRUE(lines(log).empty());
    EXPECT_TRUE(tool_requests().empty());
    EXPECT_EQ(mode_number(), 0);
}

// Zero selects the real arm and any other value tried, including -1, the simulation. A second
// value or a running mode leaves the setting alone; in the last two rows a wrongly accepted 1
// would show as simulation.
TEST_F(ParamCommands, RunModeSwitch)
{
    struct Case {
        std::vector<SetValueData> values;
        bool mode_runs;
        CurrentMode before;
        CurrentMode after;
    };
    const Case cases[] = {
        {ints({2}), false, WORK_MODE_REAL, WORK_MODE_SIMULATION},
        {ints({-1}), false, WORK_MODE_REAL, WORK_MODE_SIMULATION},
        {ints({0}), false, WORK_MODE_SIMULATION, WORK_MODE_REAL},
        {ints({1, 1}), false, WORK_MODE_REAL, WORK_MODE_REAL},
        {ints({1}), true, WORK_MODE_REAL, WORK_MODE_REAL},
    };
    for (const Case& c : cases) {
        // Removes the mode an earlier row may have installed, which would otherwise block the
        // switch in this one.
        ftest::clear_modes();
        if (c.mode_runs)
            install(WORK_MODE_TRAJECTORY);
        QvBaseData::current_mode = c.before;
        send("set_arm_run_mode", c.values);
        EXPECT_EQ(QvBaseData::current_mode, c.after) << c.values.size() << " " << c.values[0].m_int_value;
    }
}

// Both commands carry five groups of one value per joint, so the length depends on the arm: 30
// values for six joints, 35 for seven. Running both sizes catches a fixed group stride, since the
// second group starts at index 6 or at index 7.
TEST_F(ParamCommands, DynamicsGroups)
{
    for (int dof : {6, 7}) {
        QvBaseData::dof = (uint8_t)dof;
        for (bool automatic : {false, true}) {
            const char* name = automatic ? "set_dynamic_auto_compensation" : "set_dynamic_compensation";
            Dynamics_Parameter& p = QvBaseData::dynamic;
            // Fills everything from fc to the end of coef with a marker. This relies on the memory
            // layout: fc first, coef last and only floats between them. A new member of another
            // type in that range would be overwritten with float bits.
            std::fill(&p.fc[0], &p.coef[2][9] + 1, -7.0f);
            // Gives every group and joint its own number: group 4, joint 1 is 401.5, the value
            // looked for in the log further down. Joints stay below 100, so no two groups overlap.
            auto value = [](int g, int j) { return 100.0f * g + j + 0.5f; };
            std::vector<SetValueData> values;
            for (int g = 0; g < 5; g++)
                for (int j = 0; j < dof; j++)
                    values.push_back(F(value(g, j)));

            LogWatch log;
            // One value short, 29 or 34, which must be refused before anything is stored; the
            // first element of the first group of either command still holds the marker.
            std::vector<SetValueData> short_values(values.begin(), values.end() - 1);
            send(name, short_values);
            EXPECT_EQ(count(log, 'E', std::string(name) + " param.m_value.size is error"), 1);
            EXPECT_FLOAT_EQ(p.fc[0], -7.0f);
            EXPECT_FLOAT_EQ(p.p_tao_link[0], -7.0f);

            send(name, values);
            // The target arrays in the order in which the groups arrive. The order is fixed by the
            // command, so a change there has to be made here too.
            std::vector<float*> groups = automatic
                                             ? std::vector<float*>{p.fc, p.fv, p.vs, p.of, p.kf}
                                             : std::vector<float*>{p.p_tao_link, p.p_tao_f, p.coef[0], p.coef[1],
                                                                   p.coef[2]};
            // Goes over all ten places of each array. Those past the last joint must keep the
            // marker, so with six joints the places 6 to 9 still read -7.
            for (int g = 0; g < 5; g++)
                for (int j = 0; j < 10; j++)
                    EXPECT_FLOAT_EQ(groups[g][j], j < dof ? value(g, j) : -7.0f) << name << " " << g << " " << j;
            // the other members keep their values
            const float* others[] = {automatic ? p.p_tao_link : p.fc, automatic ? p.coef[1] : p.kf, p.ki, p.kl};
            // Each command is checked against arrays that belong to the other one, and both
            // against ki and kl, which neither writes.
            for (const float* o : others)
                EXPECT_FLOAT_EQ(o[0], -7.0f) << name;
            // Two, because the name is logged for the refused short call as well as for the full
            // one.
            EXPECT_EQ(count(log, 'I', name), 2);
            if (automatic) {
                EXPECT_EQ(count(log, 'I', "param.m_value.size()"), 2);
                EXPECT_EQ(count(log, 'I', "set_dynamic_compensation_kf[1] = 401.500000"), 1);
                // Counted by prefix because the joint index and the value differ from line to
                // line. The refused call must add none, so the sum is just the number of joints.
                int kf = 0;
                for (const Line& l : lines(log))
                    kf += l.text.rfind("set_dynamic_compensation_kf[", 0) == 0;
                EXPECT_EQ(kf, dof);
            }
        }
    }
}

// A selection is taken only as a whole: model, sensor and joint count must fit together, or type,
// sensor and joint count all stay as they were.
TEST_F(ParamCommands, RobotSelection)
{
    struct Case {
        const char* model;
        const char* sensor;
        int joints;
        bool accepted;
        int type;
    };
    // The refused rows cover joint counts that do not belong to the model, an unknown model, a
    // name in lower case, an unknown sensor and pairs of model and sensor that do not go together.
    // Upper and lower case matter, and the library's type need not be spelled like the model, as
    // DUD63 shows.
    const Case cases[] = {
        {"VO65", "B", 200, false, 0},    {"VO65", "B", 0, false, 0},     {"VO65", "B", 7, false, 0},
        {"XX99", "B", 6, false, 0},      {"vo65", "B", 6, false, 0},     {"VO65", "Q", 6, false, 0},
        {"DUR63I", "B", 6, false, 0},    {"RIV62", "6F", 6, false, 0},   {"DI75", "B", 6, false, 0},
        {"VO65", "6F", 6, true, VO65},   {"DI75", "ZF", 7, true, DI75},  {"RIV62", "B", 6, true, RIV62},
        {"DUD63", "B", 6, true, DOD63UV}, {"VO65", "B", 6, true, VO65},
    };
    for (const Case& c : cases) {
        // Each row starts from the same arm, so that a refusal can be checked against fixed
        // values.
        ftest::reset_state("VO65");
        QvBaseData::sener_type = "B";
        // a setting the model selection would clear
        invoke_libalgo_set_work_cs_params({0.5f, 0, 0, 0, 0, 0});
        LogWatch log;
        // The fourth value is not a parameter of the selection; the accepted rows show that it
        // does no harm.
        send("set_robot", {S(c.model), S(c.sensor), I(c.joints), I(99)});
        std::string what = std::string(c.model) + " " + c.sensor + " " + std::to_string(c.joints);
        Coord work;
        // The work frame tells whether the library really selected a model. In the last row the
        // arm is the same before and after, and only x falling from 0.5 to 0 proves that the
        // selection ran.
        libalgo_get_work_cs_params(&work);
        if (c.accepted) {
            EXPECT_EQ(QvBaseData::arm_type, c.model) << what;
            EXPECT_EQ(QvBaseData::sener_type, c.sensor) << what;
            EXPECT_EQ(QvBaseData::dof, c.joints) << what;
            EXPECT_EQ(libalgo_get_robot_type(), c.type) << what;
            EXPECT_EQ(libalgo_get_rbt_dof(), c.joints) << what;
            EXPECT_FLOAT_EQ(work.x, 0.0f) << what;
            EXPECT_EQ(count(log, 'I', std::string("QvBaseData::sener_type ") + c.sensor), 1) << what;
        } else {
            EXPECT_EQ(QvBaseData::arm_type, "VO65") << what;
            EXPECT_EQ(QvBaseData::sener_type, "B") << what;
            EXPECT_EQ(QvBaseData::dof, 6) << what;
            EXPECT_EQ(libalgo_get_robot_type(), VO65) << what;
            EXPECT_FLOAT_EQ(work.x, 0.5f) << what;
            // Only the number of errors is checked, not the text, since the refusals have
            // different reasons. More than one would mean that the command went on after its first
            // refusal.
            int errors = 0;
            for (const Line& l : lines(log))
                errors += l.level == 'E';
            EXPECT_EQ(errors, 1) << what;
        }
    }
    ftest::reset_state("VO65");
    LogWatch log;
    send("set_robot", {S("DI75"), S("B")});
    EXPECT_EQ(count(log, 'E', "set_robot param.m_value.size is error"), 1);
    // The model must not change under a running mode. The values are those of a seven-joint arm,
    // so a wrongly accepted command would turn dof from 6 to 7.
    install(WORK_MODE_TRAJECTORY);
    send("set_robot", {S("DI75"), S("B"), I(7)});
    EXPECT_EQ(QvBaseData::dof, 6);
    EXPECT_EQ(libalgo_get_robot_type(), VO65);
}

// The register is shown in lower-case hexadecimal without leading zeros: 0x0123 becomes "V123" and
// 0 still gives one digit, "V0".
TEST_F(ParamCommands, ToolSoftwareVersionName)
{
    struct Case {
        uint16_t reg;
        const char* name;
    };
    for (Case c : {Case{0x0123, "V123"}, Case{0xABCD, "Vabcd"}, Case{0, "V0"}, Case{0x1000, "V1000"}}) {
        QvBaseData::ending_status.software_version = c.reg;
        LogWatch log;
        send("get_soft_version");
        EXPECT_EQ(count(log, 'I', std::string("get_soft_version ") + c.name), 1) << c.name;
    }
}

// ---------------------------------------------------------------- firmware update

TEST_F(ParamCommands, UpdateRequests)
{
    ftest::RunDir run = ftest::current_run();
    const std::string image = run.run + "/image.bin";
    // The stream is a temporary and closes at the end of the statement, so the 300 bytes are on
    // disk before any command looks at the file.
    std::ofstream(image, std::ios::binary) << std::string(300, '\x5a');
    const std::string empty = run.run + "/empty.bin";
    // Opening alone creates the file, which then exists with length zero.
    std::ofstream(empty, std::ios::binary).close();

    struct Case {
        std::vector<SetValueData> values;
        bool mode_runs;
        bool job_runs;
        bool accepted;
    };
    // Accepted are a known target and a file with content. Refused are unknown targets, a missing
    // file, a directory, an empty file, a running mode, a job already in progress and any count
    // other than two.
    const Case cases[] = {
        {{S("joint1"), S(image)}, false, false, true},
        {{S("tool"), S(image)}, false, false, true},
        {{S("coprocessor"), S(image)}, false, false, true},
        {{S("joint8"), S(image)}, false, false, false},
        {{S("arm"), S(image)}, false, false, false},
        {{S("joint2"), S(run.run + "/missing.bin")}, false, false, false},
        {{S("joint2"), S(run.run)}, false, false, false},
        {{S("joint2"), S(empty)}, false, false, false},
        {{S("joint2"), S(image)}, true, false, false},
        {{S("joint2"), S(image)}, false, true, false},
        {{S("joint2")}, false, false, false},
        {{S("joint2"), S(image), S("x")}, false, false, false},
    };
    for (const Case& c : cases) {
        ftest::clear_modes();
        if (c.mode_runs)
            install(WORK_MODE_DRAG);
        // An accepted row leaves the control mode at upgrade and a job pending, so both are put
        // back before the next one.
        QvBaseData::work_mode = CTRL_MODE_MOTION;
        QvBaseData::updateManage = UPDATE_MANAGE{};
        // A job under way, with its file_path left empty. The check further down that file_path is
        // empty therefore also shows that the second request did not overwrite the first.
        if (c.job_runs) {
            QvBaseData::updateManage.en_able = 1;
            QvBaseData::updateManage.name = "tool";
        }
        LogWatch log;
        send("set_update", c.values);
        const UPDATE_MANAGE& u = QvBaseData::updateManage;
        std::string what = c.values[0].m_string_value + " " + std::to_string(c.values.size());
        if (c.accepted) {
            EXPECT_EQ(QvBaseData::work_mode, CTRL_MODE_UPGRADE) << what;
            EXPECT_EQ(u.en_able, 1) << what;
            EXPECT_EQ(u.name, c.values[0].m_string_value) << what;
            EXPECT_EQ(u.file_path, image) << what;
            EXPECT_EQ(count(log, 'I', "set_update file_name " + image), 1);
        } else {
            EXPECT_EQ(QvBaseData::work_mode, CTRL_MODE_MOTION) << what;
            // The refusal must not cancel a job that is already running: en_able stays 1 in that
            // row.
            EXPECT_EQ(u.en_able, c.job_runs ? 1 : 0) << what;
            EXPECT_EQ(u.file_path, "") << what;
            int errors = 0;
            for (const Line& l : lines(log))
                errors += l.level == 'E';
            // a wrong count is silent
            EXPECT_EQ(errors > 0, c.values.size() == 2) << what;
        }
    }

    ftest::clear_modes();
    QvBaseData::updateManage = UPDATE_MANAGE{};
    // start_update_joint carries no values and depends only on the state: a running mode blocks
    // it, and the same command goes through once the mode is gone.
    install(WORK_MODE_TRAJECTORY);
    QvBaseData::work_mode = CTRL_MODE_MOTION;
    send("start_update_joint");
    EXPECT_EQ(QvBaseData::work_mode, CTRL_MODE_MOTION);
    ftest::clear_modes();
    send("start_update_joint");
    EXPECT_EQ(QvBaseData::work_mode, CTRL_MODE_UPGRADE);
}

// ---------------------------------------------------------------- modes

TEST_F(ParamCommands, DragTeachStartStop)
{
    // With no motion thread to step the new mode, its status stays where the command put it:
    // CONFIG after the start, STOP after the stop.
    LogWatch log;
    send("start_drag_teach", {});
    EXPECT_EQ(count(log, 'E', "start_drag_teach param.m_value.size is error"), 1);
    EXPECT_EQ(mode_number(), 0);
    send("start_drag_teach", ints({1}));
    EXPECT_EQ(mode_number(), WORK_MODE_DRAG);
    EXPECT_EQ(mode_status(), CONFIG);
    EXPECT_EQ(count(log, 'I', "start_drag_teach = 1"), 1);
    send("stop_drag_teach");
    EXPECT_EQ(mode_status(), STOP);
    EXPECT_EQ(count(log, 'I', "stop_drag_teach"), 1);
}

// A pause takes hold in LOOP and CONFIG but not in STOP or SLOW_STOP, so a mode on its way out
// cannot be held back. Continue acts only on PAUSE; stop acts on a running and on a paused mode.
TEST_F(ParamCommands, PauseContinueStopOfTheRunningMode)
{
    struct Case {
        const char* command;
        FunStatus before;
        FunStatus after;
    };
    const Case cases[] = {
        {"pause_drag_trajectory", LOOP, PAUSE},       {"pause_drag_trajectory", CONFIG, PAUSE},
        {"pause_drag_trajectory", STOP, STOP},        {"pause_drag_trajectory", SLOW_STOP, SLOW_STOP},
        {"continue_drag_trajectory", PAUSE, CONTINUE}, {"continue_drag_trajectory", LOOP, LOOP},
        {"continue_drag_trajectory", STOP, STOP},     {"stop_drag_trajectory", LOOP, STOP},
        {"stop_drag_trajectory", PAUSE, STOP},
    };
    for (const Case& c : cases) {
        ftest::clear_modes();
        install(WORK_MODE_RETRAJECTORY, c.before);
        // A second mode waits behind the running one. Only the stop may drop it, since after a
        // pause the sequence is still to go on.
        QvBaseData::qvMotionHandle.setNextClass(new FakeMode(WORK_MODE_DRAG, CONFIG));
        LogWatch log;
        send(c.command);
        EXPECT_EQ(mode_status(), c.after) << c.command << " " << c.before;
        // The command is logged even in the rows where the status does not change.
        EXPECT_EQ(count(log, 'I', c.command), 1) << c.command;
        bool next = QvBaseData::qvMotionHandle.nextMontion != nullptr;
        EXPECT_EQ(next, std::string(c.command) != "stop_drag_trajectory") << c.command;
    }
    ftest::clear_modes();
    LogWatch log;
    // Without a running mode the commands must cope with an empty handle: they are logged and
    // start nothing.
    send("pause_drag_trajectory");
    send("stop_drag_trajectory");
    EXPECT_EQ(count(log, 'I', "pause_drag_trajectory"), 1);
    EXPECT_EQ(mode_number(), 0);
}

// Adds recordings on disk to the shared state: two inside the replay folder and one outside it,
// which the refused paths aim at.
class Replays : public ParamCommands {
protected:
    void SetUp() override
    {
        ParamCommands::SetUp();
        ftest::RunDir run = ftest::current_run();
        folder_ = run.run + "/data/movarc/";
        // The quotes keep a run folder with spaces in one piece. If the folder cannot be made, the
        // assertion ends SetUp and gtest does not run the test body.
        ASSERT_EQ(system(("mkdir -p '" + folder_ + "'").c_str()), 0);
        write(folder_ + "drag_default.txt");
        write(folder_ + "rec.txt");
        // Lies one level above the replay folder, so "../outside.txt" names a file that exists.
        // Its refusal therefore comes from the path and not from a missing file.
        write(run.run + "/data/outside.txt");
    }
    void TearDown() override
    {
        // The mode goes first and the file after it. Only the default recording is deleted; the
        // other two stay in the run folder.
        ParamCommands::TearDown();
        std::remove((folder_ + "drag_default.txt").c_str());
    }
    // Writes three points for six joints. The first joint is raised before each line and so reads
    // 2, 3 and 4, while the others keep 2 to 6.
    static void write(const std::string& path)
    {
        std::ofstream out(path);
        float q[10] = {1, 2, 3, 4, 5, 6};
        for (int i = 0; i < 3; i++) {
            q[0] += 1;
            out << drag_point_line(q, 6) << "\n";
        }
    }
    std::string folder_;
};

// Mode 0 means that no replay was started. A file name must stay inside the replay folder: an
// empty name, ".." and paths that lead upwards are refused even with the right number of values.
TEST_F(Replays, ReplayCommands)
{
    struct Case {
        const char* command;
        std::vector<SetValueData> values;
        int mode;
    };
    const Case cases[] = {
        {"run_drag_trajectory", {}, WORK_MODE_RETRAJECTORY},
        {"drag_trajectory_origin", ints({5}), WORK_MODE_RETRAJECTORY},
        {"drag_trajectory_origin", {}, 0},
        {"set_start_drag", {S("rec.txt"), I(9)}, WORK_MODE_RETRAJECTORY},
        {"set_start_drag", {S("../outside.txt"), I(9)}, 0},
        {"set_start_drag", {S("../../../data/outside.txt"), I(9)}, 0},
        {"set_start_drag", {S(".."), I(9)}, 0},
        {"set_start_drag", {S(""), I(9)}, 0},
        {"set_start_drag", {S("rec.txt")}, 0},
        {"set_start_drag", {S("rec.txt"), I(9), I(1)}, 0},
    };
    for (const Case& c : cases) {
        ftest::clear_modes();
        LogWatch log;
        send(c.command, c.values);
        std::string what = std::string(c.command) + " " +
                           (c.values.empty() ? std::string() : c.values[0].m_string_value) + " " +
                           std::to_string(c.values.size());
        EXPECT_EQ(mode_number(), c.mode) << what;
        if (c.mode != 0) {
            // The replay has been set up but not stepped, so it still waits in its first state.
            EXPECT_EQ(mode_status(), CONFIG) << what;
        }
        // A wrong number of values is ignored without a message. set_start_drag needs two and
        // drag_trajectory_origin one, so {"rec.txt"} alone must be silent, while "../outside.txt"
        // with its id is refused but may be logged. run_drag_trajectory needs no values and is
        // left out.
        bool silent = std::string(c.command) != "run_drag_trajectory" &&
                      c.values.size() != (std::string(c.command) == "set_start_drag" ? 2u : 1u);
        if (silent) {
            EXPECT_TRUE(lines(log).empty()) << what;
        }
    }
    ftest::clear_modes();
    LogWatch log;
    send("set_start_drag", {S("rec.txt"), I(9)});
    EXPECT_EQ(count(log, 'I', "set_start_drag file_name rec.txt"), 1);
    EXPECT_EQ(count(log, 'I', "set_start_drag source id 9"), 1);
    // a replay never starts over a running mode
    send("run_drag_trajectory");
    // The command is logged before it is refused, so both lines are present.
    EXPECT_EQ(count(log, 'I', "run_drag_trajectory"), 1);
    EXPECT_EQ(count(log, 'E', "retrajectory start error arm is running"), 1);
}

// The command stops nothing but the force calibration: a trajectory that happens to be running
// keeps its status.
TEST_F(ParamCommands, SixForceStop)
{
    install(WORK_MODE_SIX_FORCE);
    LogWatch log;
    send("set_stop_six_dimensional_force_auto_calibration");
    EXPECT_EQ(mode_status(), STOP);
    EXPECT_EQ(count(log, 'I', "set_stop_six_dimensional_force_auto_calibration"), 1);
    ftest::clear_modes();
    install(WORK_MODE_TRAJECTORY);
    send("set_stop_six_dimensional_force_auto_calibration");
    EXPECT_EQ(mode_status(), LOOP);
}

// Each command ends only its own streaming mode. The force setting stops passthrough for 0 and 2
// but not for 1, and ignores a second value; the current switch wants exactly one value and does
// not replace a running trajectory.
TEST_F(ParamCommands, StreamingForceAndCurrent)
{
    struct Case {
        const char* command;
        std::vector<SetValueData> values;
        int mode_before;
        FunStatus after;
    };
    const Case cases[] = {
        {"set_canfd_force_config", ints({0}), WORK_MODE_PASSTHROUGH, STOP},
        {"set_canfd_force_config", ints({2, 5}), WORK_MODE_PASSTHROUGH, STOP},
        {"set_canfd_force_config", ints({1}), WORK_MODE_PASSTHROUGH, LOOP},
        {"set_canfd_force_config", ints({0}), WORK_MODE_PASSTHROUGH_CURRENT, LOOP},
        {"set_canfd_force_config", {}, WORK_MODE_PASSTHROUGH, LOOP},
        {"set_current_canfd_enable", ints({0}), WORK_MODE_PASSTHROUGH_CURRENT, STOP},
        {"set_current_canfd_enable", ints({0}), WORK_MODE_PASSTHROUGH, LOOP},
        {"set_current_canfd_enable", ints({1}), WORK_MODE_TRAJECTORY, LOOP},
        {"set_current_canfd_enable", ints({0, 0}), WORK_MODE_PASSTHROUGH_CURRENT, LOOP},
    };
    for (const Case& c : cases) {
        ftest::clear_modes();
        install(c.mode_before);
        // A number that no row sends, so that a missing write can be told from a stored 0. The
        // empty command must leave it at 9.
        QvBaseData::canfd_force_enable = 9;
        send(c.command, c.values);
        std::string what = std::string(c.command) + " " + std::to_string(c.values.size()) + " " +
                           std::to_string(c.mode_before);
        EXPECT_EQ(mode_number(), c.mode_before) << what;
        EXPECT_EQ(mode_status(), c.after) << what;
        if (std::string(c.command) == "set_canfd_force_config") {
            EXPECT_EQ(QvBaseData::canfd_force_enable, c.values.empty() ? 9 : c.values[0].m_int_value) << what;
        }
    }

    ftest::clear_modes();
    LogWatch log;
    // From here no FakeMode is installed, so the commands meet the real start: the first enable
    // creates the mode, the second finds it running and only logs that.
    send("set_canfd_force_config", {});
    send("set_canfd_force_config", ints({0}));
    send("set_current_canfd_enable", {});
    send("set_current_canfd_enable", ints({1}));
    send("set_current_canfd_enable", ints({1}));
    EXPECT_EQ(count(log, 'E', "set_canfd_force_config param.m_value.size is error"), 1);
    EXPECT_EQ(count(log, 'I', "QvBaseData::canfd_force_enable 0"), 1);
    EXPECT_EQ(count(log, 'E', "set_current_canfd_enable size is error 0"), 1);
    EXPECT_EQ(count(log, 'I', "passthroughCurrent start"), 1);
    EXPECT_EQ(count(log, 'I', "funCurrentMode is error 7"), 1);
    EXPECT_EQ(mode_number(), WORK_MODE_PASSTHROUGH_CURRENT);
    EXPECT_EQ(mode_status(), LOOP); // its start-up ran
    // The real mode is stopped by the same command with 0, as the installed one was in the table.
    send("set_current_canfd_enable", ints({0}));
    EXPECT_EQ(mode_status(), STOP);
    EXPECT_EQ(count(log, 'I', "passthroughCurrent stop"), 1);
}

// The values are the button, the hard stop input and the soft stop input, in this order. Any value
// other than 0 counts as pressed, -1 and 2 included, and a fourth value does no harm.
TEST_F(ParamCommands, EmergencyStopState)
{
    struct Case {
        std::vector<int> values;
        bool stops;
        bool button, io_hard, io_soft;
    };
    const Case cases[] = {
        {{0, 0, 0}, false, false, false, false}, {{1, 0, 0}, true, true, false, false},
        {{0, 2, 0}, true, false, true, false},   {{0, 0, -1}, true, false, false, true},
        {{1, 1, 1, 0}, true, true, true, true},
    };
    for (const Case& c : cases) {
        ftest::clear_modes();
        install(WORK_MODE_TRAJECTORY);
        QvBaseData::qvMotionHandle.setNextClass(new FakeMode(WORK_MODE_DRAG, CONFIG));
        // All three start as true, so the row of zeros shows that the command also clears flags
        // and does not just add new ones.
        QvBaseData::emergency_stop = {true, true, true};
        std::vector<SetValueData> v;
        for (int i : c.values)
            v.push_back(I(i));
        LogWatch log;
        send("emergency_stop_state", v);
        std::string what = std::to_string(c.values[0]) + std::to_string(c.values[1]) + std::to_string(c.values[2]);
        EXPECT_EQ(mode_status(), c.stops ? STOP : LOOP) << what;
        // A stop drops the waiting mode too; otherwise motion would go on with that one after the
        // current mode ends. Without a stop it must still be there.
        EXPECT_EQ(QvBaseData::qvMotionHandle.nextMontion == nullptr, c.stops) << what;
        EXPECT_EQ(QvBaseData::emergency_stop.button_soft_stop, c.button) << what;
        EXPECT_EQ(QvBaseData::emergency_stop.io_hard_stop, c.io_hard) << what;
        EXPECT_EQ(QvBaseData::emergency_stop.io_soft_stop, c.io_soft) << what;
        EXPECT_EQ(count(log, 'I', "emergency_stop_state io_hard_stop: " + std::to_string((int)c.io_hard)), 1);
    }
    ftest::clear_modes();
    install(WORK_MODE_TRAJECTORY);
    LogWatch log;
    // Too few values change nothing: the mode runs on, and the button flag is still the one set by
    // the last row above.
    send("emergency_stop_state", ints({1, 1}));
    EXPECT_EQ(count(log, 'E', "emergency_stop_state param.m_value.size is error"), 1);
    EXPECT_EQ(mode_status(), LOOP);
    EXPECT_TRUE(QvBaseData::emergency_stop.button_soft_stop);
}

// ---------------------------------------------------------------- expansion axis

class ExpansionAxis : public ParamCommands {
protected:
    // Entries 3 and 5 of the second bus answer; entry 3 at 10 within -100..100.
    void online_axis()
    {
        // Two equal entries, so a test can tell which of them a search picked. The software limits
        // are not set here; the version command fills them from speed_max and acc_max.
        for (int i : {3, 5}) {
            JointInfo& j = QvBaseData::fdcan2_info[i];
            j.online = true;
            j.pos = 10;
            j.pos_min = -100;
            j.pos_max = 100;
            j.speed_max = 40;
            j.acc_max = 200;
        }
    }
    // Steps the generator until it ends; the largest speed and the last step.
    static JointOtg::Step run(int max_steps, float* top_speed)
    {
        // last holds the final step the generator really delivered; the call that ends the loop
        // returns false, and its output is not used. If the generator never ran, the result is all
        // zeros.
        JointOtg::Step s{}, last{};
        *top_speed = 0;
        // The bound keeps a move that never ends from hanging the test. A small bound serves to
        // stop in the middle of a move.
        for (int i = 0; i < max_steps && QvBaseData::qvOtg.step(&s); i++) {
            *top_speed = std::max(*top_speed, std::fabs(s.speed[0]));
            last = s;
        }
        return last;
    }
};

TEST_F(ExpansionAxis, VersionFindsTheAxis)
{
    struct Case {
        int mode;
        std::vector<int> online;
        bool sim;
        bool found;
        int id;
        int lines; // "QvBaseData::fdcan2_info[..].online" lines
    };
    const Case cases[] = {
        {2, {}, false, false, 0, 10}, {2, {3, 5}, false, true, 3, 4}, {2, {}, true, true, 0, 10},
        {1, {2, 4}, false, true, 4, 0}, {1, {}, true, true, 1, 0},     {1, {}, false, false, 0, 0},
        {1, {0}, false, true, 0, 0},  {0, {3}, false, false, 0, 0},     {3, {3}, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::memset(QvBaseData::fdcan2_info, 0, sizeof(QvBaseData::fdcan2_info));
        QvBaseData::custom_arm_info = CustomArmInfo{};
        // Leftovers of an earlier find. The rows without a find pass only if the command clears
        // online itself.
        QvBaseData::custom_arm_info.online = true; // from an earlier search
        QvBaseData::custom_arm_info.expand_id = 7;
        for (int i : c.online) {
            QvBaseData::fdcan2_info[i].online = true;
            // The limits carry the entry's number, so a limit copied from the wrong entry shows:
            // entry 3 has speed 33 and acceleration 63.
            QvBaseData::fdcan2_info[i].speed_max = 30.0f + i;
            QvBaseData::fdcan2_info[i].acc_max = 60.0f + i;
        }
        QvBaseData::current_mode = c.sim ? WORK_MODE_SIMULATION : WORK_MODE_REAL;
        LogWatch log;
        send("set_expand_version", ints({c.mode}));
        std::string what = std::to_string(c.mode) + " " + std::to_string(c.online.size()) + " " +
                           std::to_string(c.sim);
        const CustomArmInfo& a = QvBaseData::custom_arm_info;
        EXPECT_EQ(a.mode, c.mode) << what;
        EXPECT_EQ(a.online, c.found) << what;
        int search = 0;
        for (const Line& l : lines(log))
            search += l.text.rfind("QvBaseData::fdcan2_info[", 0) == 0;
        EXPECT_EQ(search, c.lines) << what;
        EXPECT_EQ(count(log, 'I', "set_expand_version is " + std::to_string(c.mode)), 1) << what;
        // Without a find the id has no meaning, so the columns for it are not checked.
        if (!c.found)
            continue;
        const JointInfo& e = QvBaseData::fdcan2_info[c.id];
        if (c.mode == 1) {
            EXPECT_EQ(a.lift_id, c.id) << what;
            // The lift gets these fixed limits in real operation and in simulation alike, whatever
            // the entry itself reports.
            EXPECT_FLOAT_EQ(e.software_speed_max, 12500) << what;
            EXPECT_FLOAT_EQ(e.software_acc_max, 5000) << what;
            EXPECT_EQ(count(log, 'I', "QvBaseData::custom_arm_info.lift_id is " + std::to_string(c.id)), 1);
            if (c.sim) {
                EXPECT_FLOAT_EQ(e.pos_max, 100000) << what;
            }
            if (c.online.size() == 2) { // every online entry gets the lift limits
                EXPECT_FLOAT_EQ(QvBaseData::fdcan2_info[2].software_speed_max, 12500);
            }
        } else {
            EXPECT_EQ(a.expand_id, c.id) << what;
            // A real axis takes over its own reported limits, 33 and 63 for entry 3. In simulation
            // nothing has been reported, so fixed numbers are used.
            EXPECT_FLOAT_EQ(e.software_speed_max, c.sim ? 1250 : 30.0f + c.id) << what;
            EXPECT_FLOAT_EQ(e.software_acc_max, c.sim ? 500 : 60.0f + c.id) << what;
            EXPECT_EQ(count(log, 'I', "QvBaseData::custom_arm_info.expand_id is " + std::to_string(c.id)), 1);
            if (c.sim) {
                EXPECT_FLOAT_EQ(e.pos_min, -170000);
            }
            // the search stops at the first
            EXPECT_FLOAT_EQ(QvBaseData::fdcan2_info[5].software_speed_max, 0);
        }
    }
    LogWatch log;
    send("set_expand_version", {});
    send("set_expand_version", ints({9}));
    EXPECT_EQ(count(log, 'I', "set_expand_version size is error"), 1);
    EXPECT_EQ(count(log, 'E', "set_expand_version mode 9 is error"), 1);
    EXPECT_EQ(QvBaseData::custom_arm_info.mode, CUSTOM_EXPAND_MODE_ALOHA); // the last case's
}

// Moves are refused because online is false and not because the id is 0; 0 is a valid id, as the
// search test shows. Each mode and command has its own message, and the generator must stay idle
// throughout.
TEST_F(ExpansionAxis, OfflineAxisRefusesMoves)
{
    send("set_expand_version", ints({2}));
    ASSERT_FALSE(QvBaseData::custom_arm_info.online);
    LogWatch log;
    send("set_expand_pos", {I(1), I(50), F(10)});
    send("set_expand_speed", ints({1, 50}));
    EXPECT_EQ(count(log, 'E', "expand_id id offline QvBaseData::custom_arm_info.expand_id is 0"), 1);
    EXPECT_EQ(count(log, 'I', "expand_id id is 0 QvBaseData::custom_arm_info.expand_id is 0"), 1);
    EXPECT_EQ(QvBaseData::qvOtg.get_status(), OTG_IDLE);

    send("set_expand_version", ints({1}));
    send("set_expand_pos", {I(1), I(50), F(10)});
    send("set_expand_speed", ints({1, 50}));
    EXPECT_EQ(count(log, 'E', "set_expand_pos id is offline QvBaseData::custom_arm_info.lift_id is 0"), 1);
    EXPECT_EQ(count(log, 'E', "set_lift_pos id is 0 QvBaseData::custom_arm_info.lift_id is 0"), 1);
    EXPECT_EQ(QvBaseData::qvOtg.get_status(), OTG_IDLE);
}

// Acceleration comes first and speed second: {100, 200, 1} gives speed_max 200 and acc_max 100.
// The limits go both to the axis description and to the entry found by the search, so entry 3 must
// be selected first.
TEST_F(ExpansionAxis, ConfigSetsTheAxisLimits)
{
    online_axis();
    send("set_expand_version", ints({2}));
    LogWatch log;
    send("set_expand_config", {F(100), F(200), F(1)});
    EXPECT_EQ(count(log, 'I', "set_expand_config acc:100.000000,speed:200.000000,version:1.000000"), 1);
    EXPECT_FLOAT_EQ(QvBaseData::custom_arm_info.speed_max, 200);
    EXPECT_FLOAT_EQ(QvBaseData::custom_arm_info.acc_max, 100);
    EXPECT_FLOAT_EQ(QvBaseData::fdcan2_info[3].software_speed_max, 200);
    EXPECT_FLOAT_EQ(QvBaseData::fdcan2_info[3].software_acc_max, 100);

    send("set_expand_config", {F(1), F(2)});
    EXPECT_EQ(count(log, 'I', "set_expand_config size is error"), 1);
    // A negative limit and a NaN are refused, and with them the whole set: speed and acceleration
    // keep their earlier values.
    send("set_expand_config", {F(-1), F(2), F(1)});
    send("set_expand_config", {F(1), F(std::numeric_limits<float>::quiet_NaN()), F(1)});
    EXPECT_FLOAT_EQ(QvBaseData::custom_arm_info.speed_max, 200);
    EXPECT_FLOAT_EQ(QvBaseData::fdcan2_info[3].software_acc_max, 100);

    // With mode 0 no axis is selected. The description still takes the new limits, but entry 3
    // keeps its 200.
    send("set_expand_version", ints({0}));
    send("set_expand_config", {F(5), F(6), F(1)});
    EXPECT_FLOAT_EQ(QvBaseData::custom_arm_info.speed_max, 6);
    EXPECT_FLOAT_EQ(QvBaseData::fdcan2_info[3].software_speed_max, 200);
}

TEST_F(ExpansionAxis, JogKeepsTheLimitsOfItsStart)
{
    online_axis();
    send("set_expand_version", ints({2})); // entry 3, 40 per second at most
    LogWatch log;
    // The values are the source id and a signed percentage. 50 percent of 40 gives 20, and the
    // sign picks the end of the travel, here 100.
    send("set_expand_speed", ints({7, 50}));
    EXPECT_EQ(count(log, 'I', "set_expand_pos speed 20.000000 target 100.000000"), 1);
    ASSERT_EQ(QvBaseData::qvOtg.get_status(), OTG_RUNNING);
    float top = 0;
    // Stops after 200 steps with the jog still under way, so that the next command meets a running
    // generator.
    JointOtg::Step s = run(200, &top);
    EXPECT_GT(s.pos[0], 10.0f);
    // the second jog only turns the target round: the speed stays at 20
    send("set_expand_speed", ints({7, -100}));
    // The log shows the speed asked for, 100 percent of 40, although the running generator keeps
    // its 20; the bounds on top below check the real value.
    EXPECT_EQ(count(log, 'I', "set_expand_pos speed 40.000000 target -100.000000"), 1);
    s = run(20000, &top);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.source_id, 7);
    EXPECT_NEAR(s.pos[0], -100.0f, 1e-3);
    EXPECT_LE(top, 20.0f * 1.001f);
    // The lower bound shows that the axis really gets up to its 20 and does not merely stay under
    // the limit.
    EXPECT_GT(top, 19.0f);

    // more than 100 percent is the axis's limit
    send("set_expand_speed", ints({8, 250}));
    // The jog before has ended, so this one starts with limits of its own. 250 percent of 40 would
    // be 100, and the cap holds it at 40.
    s = run(20000, &top);
    EXPECT_EQ(s.result, 1);
    EXPECT_NEAR(s.pos[0], 100.0f, 1e-3);
    EXPECT_LE(top, 40.0f * 1.001f);

    send("set_expand_speed", ints({8, 30}));
    ASSERT_EQ(QvBaseData::qvOtg.get_status(), OTG_RUNNING);
    // Zero percent ends the jog at once; no steps have to be run until the generator is idle.
    send("set_expand_speed", ints({8, 0}));
    EXPECT_EQ(QvBaseData::qvOtg.get_status(), OTG_IDLE);
    send("set_expand_speed", ints({8}));
    EXPECT_EQ(count(log, 'E', "set_expand_speed param.m_value.size is error"), 1);
}

TEST_F(ExpansionAxis, PositionMoves)
{
    online_axis();
    send("set_expand_version", ints({2}));
    LogWatch log;
    // The values are the source id, the speed in percent and the target: 50 percent of 40 gives
    // 20, and the axis goes to 50.
    send("set_expand_pos", {I(8), I(50), F(50)});
    EXPECT_EQ(count(log, 'I', "set_lift_pos speed 20.000000 info->speed_max 40.000000"), 1);
    float top = 0;
    JointOtg::Step s = run(20000, &top);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.source_id, 8);
    EXPECT_NEAR(s.pos[0], 50.0f, 1e-3);
    EXPECT_LE(top, 20.0f * 1.001f);

    // targets outside the limits are refused
    for (float t : {100.5f, -101.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()}) {
        // 100.5 lies just past the upper limit and -101 past the lower one. NaN compares false
        // with both limits, so it must be caught in its own right.
        send("set_expand_pos", {I(8), I(50), F(t)});
        EXPECT_EQ(QvBaseData::qvOtg.get_status(), OTG_IDLE) << t;
    }
    int refused = 0;
    // Compared by prefix, as the rest of the message differs between the targets.
    for (const Line& l : lines(log))
        refused += l.level == 'E' && l.text.rfind("set_expand_pos target", 0) == 0;
    EXPECT_EQ(refused, 4);

    // speed 0 in joint mode holds the axis where it is
    send("set_expand_pos", {I(8), I(50), F(90)});
    run(300, &top);
    // Plays the part of a new measured position while the move to 90 is under way. The hold must
    // use this value and not the target -90 that comes with the command.
    float here = QvBaseData::fdcan2_info[3].pos = 30;
    send("set_expand_pos", {I(9), I(0), F(-90)});
    s = run(20000, &top);
    EXPECT_EQ(s.result, 1);
    EXPECT_NEAR(s.pos[0], here, 1e-3);

    // with nothing running there is nothing to hold, and no speed to start with
    send("set_expand_pos", {I(9), I(0), F(-90)});
    EXPECT_EQ(QvBaseData::qvOtg.get_status(), OTG_IDLE);
    // Any percentage of a zero limit is zero speed, so neither a position move nor a jog may
    // start.
    QvBaseData::fdcan2_info[3].software_speed_max = 0;
    send("set_expand_pos", {I(9), I(50), F(-90)});
    send("set_expand_speed", ints({9, 50}));
    EXPECT_EQ(QvBaseData::qvOtg.get_status(), OTG_IDLE);
    // The later moves need a speed again; without this they would not start.
    QvBaseData::fdcan2_info[3].software_speed_max = 40;

    // speed 0 in lift mode stops
    QvBaseData::custom_arm_info.mode = CUSTOM_EXPAND_MODE_LIFT;
    // The mode and id are set directly. The version command would search again and pick entry 5,
    // the last one online, and would replace the limits used above.
    QvBaseData::custom_arm_info.lift_id = 3;
    send("set_expand_pos", {I(8), I(50), F(-50)});
    // The stop check below would prove nothing if the move had not started, hence an assertion
    // that ends the test.
    ASSERT_EQ(QvBaseData::qvOtg.get_status(), OTG_RUNNING);
    send("set_expand_pos", {I(8), I(0), F(-50)});
    EXPECT_EQ(QvBaseData::qvOtg.get_status(), OTG_IDLE);

    // a streamed axis is left to its stream
    QvBaseData::qvOtg.set_status(OTG_PASSTHROUGH);
    send("set_expand_pos", {I(8), I(50), F(-50)});
    EXPECT_EQ(QvBaseData::qvOtg.get_status(), OTG_PASSTHROUGH);
    // Back to idle, so that the last check sees the effect of its own command.
    QvBaseData::qvOtg.stop();

    send("set_expand_pos", {I(8), I(50)});
    EXPECT_EQ(count(log, 'E', "set_expand_pos param.m_value.size is error"), 1);
    EXPECT_EQ(QvBaseData::qvOtg.get_status(), OTG_IDLE);
}

// With no axis mode chosen, commands that ask for motion are ignored and do not disturb a move
// already running. A position command with speed 0 still stops it.
TEST_F(ExpansionAxis, OtherModesOnlyStop)
{
    online_axis();
    QvBaseData::custom_arm_info.mode = CUSTOM_EXPAND_MODE_JOINT;
    QvBaseData::custom_arm_info.expand_id = 3;
    QvBaseData::custom_arm_info.online = true;
    QvBaseData::fdcan2_info[3].software_speed_max = 40;
    QvBaseData::fdcan2_info[3].software_acc_max = 200;
    // Started while the joint mode is set, so that there is a running move to leave alone or to
    // stop after the mode changes.
    send("set_expand_speed", ints({1, 50}));
    ASSERT_EQ(QvBaseData::qvOtg.get_status(), OTG_RUNNING);
    QvBaseData::custom_arm_info.mode = CUSTOM_EXPAND_MODE_IDLE;
    send("set_expand_speed", ints({1, 50}));
    send("set_expand_pos", {I(1), I(50), F(20)});
    // Nothing steps the generator here, so the status can only change through a command.
    EXPECT_EQ(QvBaseData::qvOtg.get_status(), OTG_RUNNING);
    send("set_expand_pos", {I(1), I(0), F(20)});
    EXPECT_EQ(QvBaseData::qvOtg.get_status(), OTG_IDLE);
    // From idle the same jog must not start, whereas in joint mode it did.
    send("set_expand_speed", ints({1, 50}));
    EXPECT_EQ(QvBaseData::qvOtg.get_status(), OTG_IDLE);
}

} // namespace
