/*
 * Checks, byte by byte, the frames that the builders place in the queues of the two buses. A test
 * sets a joint command or a tool request, calls a builder and drains queue_canfd0_cmd or
 * queue_canfd1_cmd itself, since no bus thread runs here. Tool requests wait in queue_ending_cmd
 * and ride in a free area of certain first-bus frames, so several tests also check whether the
 * request was taken or is still waiting. The selector that alternates between 1 and 2 lives on
 * from test to test, so the tests accept either value; only the death test, in a new process, can
 * expect a fixed order.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "bus_test_util.h"
#include "qv_ending.h"
#include "qv_fdcan_data.h"

using namespace bustest;
using Bytes = std::vector<uint8_t>;

namespace {

// What a slot holds when its joint is not addressed. Eight zeros would not do, because that is a
// real command to position 0.
const Bytes kEmptyPos = {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF};
// The same idea for the seven-byte register slots.
const Bytes kFreeReg = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

class Frames : public ::testing::Test {
protected:
    void SetUp() override { reset_bus_state(); }
    void TearDown() override { reset_bus_state(); }

    static JointPosServoCmd pos_cmd()
    {
        JointPosServoCmd c;
        // Clears all id flags too, so no slot is addressed until a test sets one.
        std::memset(&c, 0, sizeof(c));
        c.mode = ENUM_POS_SERVO_MODE;
        c.com = 1;
        c.servo_cycle = 1;
        return c;
    }
    // Takes everything out of the queue, so a following call sees only frames built after this
    // one. On an empty queue it records a failure and returns a zeroed record, which keeps the
    // later comparisons from reading a missing element.
    static CanFdDataCmd only(ThreadSafeQueue<CanFdDataCmd>& q)
    {
        std::vector<CanFdDataCmd> v = drain(q);
        EXPECT_EQ(v.size(), 1u);
        CanFdDataCmd r;
        std::memset(&r, 0, sizeof(r));
        return v.empty() ? r : v[0];
    }
    // Checks the envelope only; the payload and the selector differ by frame type and are left to
    // the caller.
    static void expect_frame(const CanFdDataCmd& r, uint32_t id, uint8_t len, uint8_t com, uint8_t cycle)
    {
        EXPECT_EQ(r.head_1, 0x55);
        EXPECT_EQ(r.head_2, 0xAA);
        EXPECT_EQ(r.can_id, id);
        EXPECT_EQ(r.len, len);
        EXPECT_EQ(r.com, com);
        EXPECT_EQ(r.cycle, cycle);
        EXPECT_EQ(r.end_1, 0x0D);
        EXPECT_EQ(r.end_2, 0x0A);
    }
};

} // namespace

TEST_F(Frames, PositionFrameLeavesUnflaggedSlotsEmpty)
{
    JointPosServoCmd c = pos_cmd();
    // For a position command id[] is a flag per joint and not a number: 1 at index 2 fills slot 2.
    c.id[2] = 1;
    c.id[8] = 1; // beyond the seven slots: not sent
    // Positions go out in units of 0.0001 degree, low byte first: -1.5 gives -15000, or
    // 0xFFFFC568, hence 68 C5 FF FF.
    c.pos[2] = -1.5f;
    c.servo_cycle = 2;
    QvBaseData::queue_joint_cmd.enqueue(c);
    ASSERT_EQ(funcRadioJointCfg(), 0);
    CanFdDataCmd r = only(QvBaseData::queue_canfd0_cmd);
    expect_frame(r, 0x2F, 64, 1, 2);
    for (int i = 0; i < 7; i++) {
        if (i == 2)
            EXPECT_EQ(bytes_of(r, 8 * i, 8), (Bytes{0x68, 0xC5, 0xFF, 0xFF, 0, 0, 0, 0})); // -15000
        else
            EXPECT_EQ(bytes_of(r, 8 * i, 8), kEmptyPos) << "slot " << i;
    }
    EXPECT_EQ(bytes_of(r, 56, 7), Bytes(7, 0));
    EXPECT_TRUE(r.data[63] == 1 || r.data[63] == 2);
}

// One position command for joint 0 and the eight slot bytes it must give.
struct PosSlotCase {
    const char* name;
    int direction;
    float pos, speed;
    int32_t current;
    Bytes slot;
};

class PositionSlot : public Frames, public ::testing::WithParamInterface<PosSlotCase> {};

TEST_P(PositionSlot, Bytes)
{
    const PosSlotCase& k = GetParam();
    QvBaseData::joint_info[0].direction = k.direction;
    JointPosServoCmd c = pos_cmd();
    c.id[0] = 1;
    c.pos[0] = k.pos;
    c.speed_feed_forward_flag = 1;
    c.current_feed_forward_flag = 1;
    c.speed_feed_forward[0] = k.speed;
    c.current_feed_forward[0] = k.current;
    QvBaseData::queue_joint_cmd.enqueue(c);
    funcRadioJointCfg();
    CanFdDataCmd r = only(QvBaseData::queue_canfd0_cmd);
    EXPECT_EQ(bytes_of(r, 0, 8), k.slot);
    uint8_t sel = r.data[63];
    // The two feed-forward flags together add 64 + 16 = 80 to the alternating selector, so 81 or
    // 82 is right. Without them the byte is a bare 1 or 2.
    EXPECT_TRUE(sel == 1 + 64 + 16 || sel == 2 + 64 + 16) << (int)sel;
}

// A slot is four bytes of position, two of speed and two of current, low byte first. In the first
// case 10.5 reversed is -105000 (D8 65 FE FF), the speed is -166 (5A FF) and the current stays 300
// (2C 01).
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionSlot,
    ::testing::Values(
        // -105000 and -166 (2 deg/s x 83); the current is never negated.
        PosSlotCase{"reversed", 1, 10.5f, 2.0f, 300, {0xD8, 0x65, 0xFE, 0xFF, 0x5A, 0xFF, 0x2C, 0x01}},
        PosSlotCase{"forward", 0, 10.5f, 2.0f, -300, {0x28, 0x9A, 0x01, 0x00, 0xA6, 0x00, 0xD4, 0xFE}},
        // 1000 deg/s x 83 and 100000 mA do not fit 16 bits: they saturate.
        PosSlotCase{"saturated", 0, 0.0f, 1000.0f, 100000, {0, 0, 0, 0, 0xFF, 0x7F, 0xFF, 0x7F}},
        PosSlotCase{"saturated_reversed", 1, 0.0f, 1000.0f, -100000, {0, 0, 0, 0, 0x00, 0x80, 0x00, 0x80}}),
    [](const ::testing::TestParamInfo<PosSlotCase>& i) { return i.param.name; });

TEST_F(Frames, CurrentFrameCarriesSevenCurrentsAsGiven)
{
    JointPosServoCmd c = pos_cmd();
    c.mode = ENUM_CURRENT_SERVO_MODE;
    c.servo_cycle = 2;
    // A reversed joint is set on purpose: if the builder applied the direction here, the second
    // current would come out as 2000 and not -2000.
    QvBaseData::joint_info[1].direction = 1;
    // Ten currents are given, 1000, -2000, 3000 and so on, but the frame has room for seven; the
    // last three are dropped.
    for (int i = 0; i < 10; i++)
        c.current_feed_forward[i] = (i + 1) * (i % 2 ? -1000 : 1000);
    QvBaseData::queue_joint_cmd.enqueue(c);
    funcRadioJointCfg();
    CanFdDataCmd r = only(QvBaseData::queue_canfd0_cmd);
    expect_frame(r, 0x4F, 48, 1, 2);
    for (int i = 0; i < 7; i++) {
        int32_t v;
        std::memcpy(&v, r.data + 4 * i, 4);
        EXPECT_EQ(v, c.current_feed_forward[i]);
    }
    EXPECT_TRUE(r.data[47] == 1 || r.data[47] == 2);
}

TEST_F(Frames, JointCfgWithoutCommandPollsAndUnknownModeSendsEmptyRecord)
{
    // With no command waiting, the call falls back to a status poll, so the joints are still asked
    // for their state in that period.
    funcRadioJointCfg();
    CanFdDataCmd r = only(QvBaseData::queue_canfd0_cmd);
    expect_frame(r, 0x7F, 24, 1, 1);

    LogWatch log;
    JointPosServoCmd c = pos_cmd();
    // The builder has no frame for the speed mode. It logs the mode and still queues one record,
    // with length, id and bus all zero.
    c.mode = ENUM_SPEED_SERVO_MODE;
    QvBaseData::queue_joint_cmd.enqueue(c);
    funcRadioJointCfg();
    r = only(QvBaseData::queue_canfd0_cmd);
    EXPECT_EQ(r.len, 0);
    EXPECT_EQ(r.can_id, 0u);
    EXPECT_EQ(r.com, 0);
    EXPECT_EQ(log.count("error mode 2"), 1);
}

// A fresh process: the first status polls after start carry 1, then 2.
TEST(StatusPollDeathTest, FirstTwoPollsCarrySelectorsOneThenTwo)
{
    // The threadsafe style starts the test binary again for the child, so the selector has its
    // start value there whatever ran before in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            funcRadioStatusRead();
            funcRadioStatusRead();
            std::vector<CanFdDataCmd> v = drain(QvBaseData::queue_canfd0_cmd);
            bool ok = v.size() == 2 && v[0].data[23] == 1 && v[1].data[23] == 2 && v[0].len == 24;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Frames, StatusPollsAlternateAndCarryTheToolRequestOnSelectorTwo)
{
    // Queued before both polls, so whichever of them has selector 2 can take it.
    ending_read_data(195, 1);
    funcRadioStatusRead();
    funcRadioStatusRead();
    std::vector<CanFdDataCmd> v = drain(QvBaseData::queue_canfd0_cmd);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NE(v[0].data[23], v[1].data[23]);
    // Either poll may come out as selector 2, depending on how many were built by earlier tests,
    // so the two are told apart by their last byte.
    const CanFdDataCmd& two = v[0].data[23] == 2 ? v[0] : v[1];
    const CanFdDataCmd& one = v[0].data[23] == 1 ? v[0] : v[1];
    // The request reads as 1 for a read, then the register, then the count.
    EXPECT_EQ(bytes_of(two, 0, 3), (Bytes{1, 195, 1}));
    EXPECT_EQ(bytes_of(one, 0, 23), Bytes(23, 0));
    EXPECT_TRUE(QvBaseData::queue_ending_cmd.empty());
}

struct FrameRegCase {
    const char* name;
    int kind; // 0 write16, 1 write32, 2 read
    uint8_t id;
    uint8_t selector;
    int slot;     // filled slot, -1 none, 7 all
    bool free_ff; // unaddressed slots FF (else 0)
    Bytes slot_bytes;
};

class RegisterFrame : public Frames, public ::testing::WithParamInterface<FrameRegCase> {};

TEST_P(RegisterFrame, SlotsSelectorAndToolArea)
{
    const FrameRegCase& k = GetParam();
    // Waits in the queue in every case, so each one also shows whether its frame takes it or
    // leaves it.
    ending_read_data(2, 1); // a tool request that rides only where allowed
    if (k.kind == 0)
        funcRadioRegisterWrite(ARM_DEVICE1, k.id, 10, 1);
    else if (k.kind == 1)
        funcRadioRegisterWriteInt(ARM_DEVICE1, k.id, 68, -1700000);
    else
        funcRadioRegisterRead(ARM_DEVICE1, k.id, 70, 2);
    CanFdDataCmd r = only(QvBaseData::queue_canfd0_cmd);
    expect_frame(r, 0x0F, 64, 1, 2);
    EXPECT_EQ(r.data[63], k.selector);
    for (int i = 0; i < 7; i++) {
        // Slots that are not addressed hold FF when the target is a valid joint, and zeros when
        // the target is 254 or an unknown id.
        Bytes expect = (k.slot == i || k.slot == 7) ? k.slot_bytes : (k.free_ff ? kFreeReg : Bytes(7, 0));
        EXPECT_EQ(bytes_of(r, 7 * i, 7), expect) << "slot " << i;
    }
    // Only a read or a 32-bit write to all joints takes the tool request, at bytes 50 to 52,
    // behind the seven slots that end at byte 48. A read of joint 6 has selector 13 and leaves it
    // waiting.
    bool rides = k.kind != 0 && k.selector == 15;
    EXPECT_EQ(bytes_of(r, 50, 3), rides ? (Bytes{1, 2, 1}) : Bytes(3, 0));
    EXPECT_EQ(QvBaseData::queue_ending_cmd.empty(), rides);
}

// The selector is 7 plus the joint, so 10 for joint 3 and 13 for joint 6; 255 gives 15, 254 gives
// 14 and an unknown id gives 0. The first byte of a slot is the length of the message in it: 4, or
// 6 for a 32-bit write. The value -1700000 is 0xFFE60F60, sent as 60 0F E6 FF.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterFrame,
    ::testing::Values(
        FrameRegCase{"write_joint3", 0, 3, 10, 3, true, {0x04, 0x02, 0x0A, 0x01, 0x00, 0x00, 0x00}},
        FrameRegCase{"write_all", 0, 255, 15, 7, true, {0x04, 0x02, 0x0A, 0x01, 0x00, 0x00, 0x00}},
        FrameRegCase{"write32_all", 1, 255, 15, 7, true, {0x06, 0x02, 0x44, 0x60, 0x0F, 0xE6, 0xFF}},
        FrameRegCase{"write32_joint0", 1, 0, 7, 0, true, {0x06, 0x02, 0x44, 0x60, 0x0F, 0xE6, 0xFF}},
        FrameRegCase{"read_all", 2, 255, 15, 7, true, {0x04, 0x01, 0x46, 0x02, 0, 0, 0}},
        FrameRegCase{"read_joint6", 2, 6, 13, 6, true, {0x04, 0x01, 0x46, 0x02, 0, 0, 0}},
        FrameRegCase{"target_254", 2, 254, 14, -1, false, {}},
        FrameRegCase{"other_id", 0, 9, 0, -1, false, {}}),
    [](const ::testing::TestParamInfo<FrameRegCase>& i) { return i.param.name; });

TEST_F(Frames, GeneralFramesAddressNodesByCanId)
{
    // 0xFE is the tool board and is used as the CAN id unchanged. Joint numbers count from 0 while
    // their CAN ids count from 1, so joint 4 below becomes 0x05.
    funcGeneralJointregistRead(ARM_DEVICE2, 0xFE, 1, 1);
    CanFdDataCmd r = only(QvBaseData::queue_canfd1_cmd);
    expect_frame(r, 0xFE, 4, 2, 2);
    EXPECT_EQ(bytes_of(r, 0, 5), (Bytes{0x01, 0x01, 0x01, 0x00, 0x00}));

    funcGeneralJointregistRead(ARM_DEVICE2, 4, 1, 1);
    EXPECT_EQ(only(QvBaseData::queue_canfd1_cmd).can_id, 0x05u);

    funcGeneralJointregistWrite(ARM_DEVICE1, 0, 10, 0x0201);
    r = only(QvBaseData::queue_canfd0_cmd);
    expect_frame(r, 0x01, 4, 1, 2);
    EXPECT_EQ(bytes_of(r, 0, 4), (Bytes{0x02, 0x0A, 0x01, 0x02}));

    funcGeneralJointregistWriteInt(ARM_DEVICE1, 2, 70, 1700000);
    r = only(QvBaseData::queue_canfd0_cmd);
    expect_frame(r, 0x03, 6, 1, 2);
    EXPECT_EQ(bytes_of(r, 0, 6), (Bytes{0x02, 0x46, 0xA0, 0xF0, 0x19, 0x00}));

    // The position goes to 0x200 plus the CAN id, so joint 1 is 0x202, and the state request below
    // goes to 0x600 plus the id in the same way.
    funcGeneralJointPos(2, 1, -1.25f);
    r = only(QvBaseData::queue_canfd1_cmd);
    expect_frame(r, 0x202, 4, 2, 2);
    EXPECT_EQ(bytes_of(r, 0, 4), (Bytes{0x2C, 0xCF, 0xFF, 0xFF})); // -12500

    funcGeneralJointReadState(2, 3);
    r = only(QvBaseData::queue_canfd1_cmd);
    expect_frame(r, 0x604, 0, 2, 2);

    funcGeneralJointReadInfo(ARM_DEVICE1, 1);
    std::vector<CanFdDataCmd> v = drain(QvBaseData::queue_canfd0_cmd);
    ASSERT_EQ(v.size(), 6u);
    // The order of the six reads is checked as well. The last two ask for two registers each,
    // because the position limits are 32-bit values.
    const uint8_t regs[6][2] = {{1, 1}, {3, 1}, {66, 1}, {65, 1}, {68, 2}, {70, 2}};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(v[i].can_id, 0x02u);
        EXPECT_EQ(bytes_of(v[i], 0, 4), (Bytes{0x01, regs[i][0], regs[i][1], 0x00}));
    }
}

TEST_F(Frames, GeneralFrameOver64BytesIsRefused)
{
    uint8_t data[65] = {};
    LogWatch log;
    EXPECT_EQ(funcGeneralFrameWR(1, 3, data, 65), -1);
    EXPECT_TRUE(QvBaseData::queue_canfd0_cmd.empty());
    EXPECT_EQ(log.count("funcGeneralFrameWR error com 1 id 3 len 65"), 1);
    // 64 bytes is the largest payload accepted, so both sides of the limit are tested. The bridge
    // write below has the same limit.
    EXPECT_EQ(funcGeneralFrameWR(1, 3, data, 64), 0);
    EXPECT_EQ(only(QvBaseData::queue_canfd0_cmd).len, 64);
    EXPECT_EQ(funcWriteToMcu(data, 65), -1);
    EXPECT_TRUE(QvBaseData::queue_canfd0_cmd.empty());
}

TEST_F(Frames, BusOtherThanOneOrTwoIsLoggedAndNothingQueued)
{
    // A register read for target 255 would take this request on the first bus. It is here to show
    // that a refused frame does not.
    ending_read_data(2, 1);
    uint8_t d[4] = {1, 2, 3, 4};
    LogWatch log;
    funcRadioRegisterRead(ARM_MCU, 255, 3, 1);
    funcRadioRegisterWrite((ARM_DEVICE)0, 1, 10, 1);
    funcGeneralJointregistRead(ARM_MCU, 1, 1, 1);
    funcGeneralFrameWR(3, 1, d, 4);
    funcGeneralJointPos(7, 0, 1.0f);
    funcGeneralJointReadState(0, 0);
    // Bus 3 comes from the two ARM_MCU calls and the general frame, bus 0 from the register write
    // and the state request, and bus 7 from the position.
    EXPECT_EQ(log.count("cmd.com is error 3"), 3);
    EXPECT_EQ(log.count("cmd.com is error 0"), 2);
    EXPECT_EQ(log.count("cmd.com is error 7"), 1);
    EXPECT_TRUE(QvBaseData::queue_canfd0_cmd.empty());
    EXPECT_TRUE(QvBaseData::queue_canfd1_cmd.empty());
    // The refused register frame did not consume the tool request.
    EXPECT_EQ(QvBaseData::queue_ending_cmd.size(), 1u);
}

TEST_F(Frames, SecondBusFramesLeaveToolBoardRequestsPending)
{
    ending_read_data(2, 1);
    funcRadioFdcan2StatusRead(255);
    funcRadioFdcan2StatusRead(1);
    // The same call on ARM_DEVICE1 would take the request; the bus alone decides it here.
    funcRadioRegisterRead(ARM_DEVICE2, 255, 70, 2);
    // The tool area starts at byte 50 in a register frame and at byte 0 in a status poll, so the
    // place to look depends on the id.
    for (const CanFdDataCmd& r : drain(QvBaseData::queue_canfd1_cmd))
        EXPECT_EQ(r.can_id == CANID_RADIO_REGISTER ? bytes_of(r, 50, 3) : bytes_of(r, 0, 3), Bytes(3, 0));
    ASSERT_FALSE(QvBaseData::queue_ending_cmd.empty());
    // The next first-bus frame with a tool area carries it.
    funcRadioRegisterRead(ARM_DEVICE1, 255, 70, 2);
    EXPECT_EQ(bytes_of(only(QvBaseData::queue_canfd0_cmd), 50, 3), (Bytes{1, 2, 1}));
    EXPECT_TRUE(QvBaseData::queue_ending_cmd.empty());
}

TEST_F(Frames, BridgeFramesAndSecondBusRadioFrames)
{
    // Frames for the bridge itself go through the first-bus queue and are marked with com 3.
    funcWriteToMcuValue(1, 1, 5);
    CanFdDataCmd r = only(QvBaseData::queue_canfd0_cmd);
    expect_frame(r, 0, 64, 3, 0);
    EXPECT_EQ(bytes_of(r, 0, 5), (Bytes{0x01, 0x01, 0x01, 0x05, 0x00}));

    funcMcuRegisterRead(0x21, 2);
    r = only(QvBaseData::queue_canfd0_cmd);
    // This record has a different second head byte and com 0, so expect_frame does not apply and
    // the fields are checked one by one.
    EXPECT_EQ(r.head_2, 0x99);
    EXPECT_EQ(r.can_id, 0x21u);
    EXPECT_EQ(r.len, 2);
    EXPECT_EQ(r.com, 0);

    funcRadioFdcan2JointPos(2, 12.5f, 2, 1, 30.9f);
    r = only(QvBaseData::queue_canfd1_cmd);
    expect_frame(r, 0x2F, 64, 2, 2);
    for (int i = 0; i < 7; i++) {
        // 12.5 degrees is 125000, or 0x0001E848. The speed 30.9 is cut to 30 (1E), not rounded to
        // 31.
        Bytes expect = i == 2 ? Bytes{0x48, 0xE8, 0x01, 0x00, 0x1E, 0x00, 0x00, 0x00} : kEmptyPos;
        EXPECT_EQ(bytes_of(r, 8 * i, 8), expect) << i; // 125000, speed 30 (not x83)
    }
    // The speed flag adds 64: 2 + 7 + 64 = 73 here, and 1 + 7 = 8 for the call below without the
    // flag.
    EXPECT_EQ(r.data[63], 2 + 71);
    funcRadioFdcan2JointPos(1, 0.0f, 1, 0, 30.0f);
    r = only(QvBaseData::queue_canfd1_cmd);
    EXPECT_EQ(r.data[63], 1 + 7);
    // The speed of 30 is ignored when its flag is 0, so the slot is all zeros: a real command to
    // position 0, not an empty slot.
    EXPECT_EQ(bytes_of(r, 8, 8), Bytes(8, 0));
    // Slots run from 0 to 6, so joint 7 is refused before anything is queued.
    EXPECT_EQ(funcRadioFdcan2JointPos(7, 0.0f, 1, 0, 0.0f), -1);
    EXPECT_TRUE(QvBaseData::queue_canfd1_cmd.empty());

    funcRadioFdcan2StatusRead(255);
    funcRadioFdcan2StatusRead(1);
    std::vector<CanFdDataCmd> v = drain(QvBaseData::queue_canfd1_cmd);
    ASSERT_EQ(v.size(), 2u);
    expect_frame(v[0], 0x7F, 24, 2, 2);
    // The same selectors as in the register frames: 15 for all joints and 7 + 1 = 8 for joint 1.
    EXPECT_EQ(v[0].data[23], 15);
    EXPECT_EQ(v[1].data[23], 8);
}
