/*
 * Drives the link to the tool board in both directions without hardware. Outgoing requests wait in
 * queue_ending_cmd until ending_data_handle puts one into a 7-byte slot, or fills an idle slot
 * with a periodic poll. Incoming frames go through endding_recive_data_handle, which updates
 * ending_status, calls the key handlers, publishes results and may queue follow-up requests for
 * the outgoing side. Both directions share the global QvBaseData, so the fixture resets the bus
 * state around each test. Tests that count polls must first bring the poll counter to a known
 * place with sync_counter.
 */
#include <gtest/gtest.h>

#include "../qv_fdcan_data/bus_test_util.h"
#include "qv_ending.h"
#include "qv_joint_regsiters.h"

using namespace bustest;
using Bytes = std::vector<uint8_t>;

namespace {

class Ending : public ::testing::Test {
protected:
    void SetUp() override { reset_bus_state(); }
    void TearDown() override { reset_bus_state(); }

    // The tool area as ending_data_handle leaves it; 0xAA marks untouched bytes.
    static Bytes slot(uint8_t selector)
    {
        // A slot holds the operation (1 read, 2 write), the register, the length in 16-bit words
        // and four data bytes.
        Bytes s(7, 0xAA);
        ending_data_handle(0x7F, selector, s.data());
        return s;
    }
    // Same call on a zeroed slot, for comparing polls whose data bytes are 0. An untouched slot
    // also reads as zeros here, so tests that need to tell the two apart use slot().
    static Bytes idle(uint8_t selector = 2)
    {
        Bytes s(7, 0);
        ending_data_handle(0x7F, selector, s.data());
        return s;
    }
    // A tool-board status frame.
    static void status(uint8_t bits, uint8_t modbus_len = 0, int reg = -1, const Bytes& data = {})
    {
        // Byte 1 carries the status bits and byte 3 the length of a waiting Modbus reply. Byte 5
        // set to 1 announces a register reply, with the register in byte 6 and its data from byte
        // 8.
        uint8_t f[64] = {};
        f[1] = bits;
        f[3] = modbus_len;
        if (reg >= 0) {
            f[5] = 1;
            f[6] = (uint8_t)reg;
            // The frame has room for 64 - 8 = 56 data bytes, so callers must not pass more.
            std::memcpy(f + 8, data.data(), data.size());
        }
        endding_recive_data_handle(f, 64);
    }
    // Draining empties the queue, so each call shows only the requests made since the previous
    // one.
    static std::vector<CanFdEndingCmd> queued() { return drain(QvBaseData::queue_ending_cmd); }
    // Brings the poll counter to 1 through one gripper poll.
    static void sync_counter()
    {
        // The gripper poll comes at a fixed count, so seeing it reveals where the counter stands.
        // The loop is limited to 30 slots in case the poll does not appear, and the gripper is
        // switched off again so each test chooses its own devices.
        QvBaseData::ending_status.gripper_info.enable = 1;
        for (int i = 0; i < 30 && idle()[1] != ENDING_REG_GRIPPER_STATE; i++) {
        }
        QvBaseData::ending_status.gripper_info.enable = 0;
    }
};

} // namespace

struct SelCase {
    uint8_t selector;
    bool takes;
};

class SlotSelector : public Ending, public ::testing::WithParamInterface<SelCase> {};

TEST_P(SlotSelector, RequestRidesOnlyOnLowNibbleTwoOrFifteen)
{
    const uint16_t w[2] = {0x1234, 0xABCD};
    ASSERT_EQ(ending_write_data(ENDING_REG_GRIPPER_CATCH, 2, w), 0);
    Bytes s = slot(GetParam().selector);
    if (GetParam().takes) {
        // Write, register 38, two words, each with its low byte first: 0x1234 goes out as 0x34
        // 0x12.
        EXPECT_EQ(s, (Bytes{0x02, 38, 0x02, 0x34, 0x12, 0xCD, 0xAB}));
        EXPECT_TRUE(QvBaseData::queue_ending_cmd.empty());
    } else {
        // A slot that is not taken keeps its fill bytes, and the request stays queued for a later
        // slot.
        EXPECT_EQ(s, Bytes(7, 0xAA));
        EXPECT_EQ(QvBaseData::queue_ending_cmd.size(), 1u);
    }
}

// Only the low four bits count: 2 + 64 + 16 = 82 is 0x52 and takes the request, 65 is 0x41 and
// does not. 10 and 14 also have bit 1 set but are refused, so the whole nibble is compared and not
// a single bit.
INSTANTIATE_TEST_SUITE_P(Selectors, SlotSelector,
                         ::testing::Values(SelCase{1, false}, SelCase{2, true}, SelCase{15, true},
                                           SelCase{2 + 64 + 16, true}, SelCase{1 + 64, false},
                                           SelCase{14, false}, SelCase{10, false}));

TEST_F(Ending, ReadsAndWritesFillTheSlot)
{
    const uint16_t one = 7;
    // The write is queued before the read and must also leave first, one request per slot.
    ending_write_data(ENDING_REG_POWER_OUTPUT, 1, &one);
    ending_read_data(ENDING_REG_FORCE_MANU, 1);
    EXPECT_EQ(idle(), (Bytes{0x02, 7, 0x01, 0x07, 0x00, 0x00, 0x00}));
    EXPECT_EQ(idle(15), (Bytes{0x01, 195, 0x01, 0, 0, 0, 0}));
    const uint16_t three[3] = {1, 2, 3};
    // Three words need six bytes but the slot has four for data, so the request is refused and
    // nothing is queued.
    EXPECT_EQ(ending_write_data(ENDING_REG_GRIPPER_CATCH, 3, three), -1);
    EXPECT_TRUE(QvBaseData::queue_ending_cmd.empty());
}

TEST_F(Ending, SelectorOneNeverCountsAndEmptySelectorTwoDoes)
{
    sync_counter();
    // 30 slots are more than the 20 that precede a gripper poll. If selector 1 were counted, the
    // gripper's turn below would come too early.
    for (int i = 0; i < 30; i++)
        EXPECT_EQ(slot(1), Bytes(7, 0xAA));
    // Counter still 1: twenty force polls before the gripper's.
    QvBaseData::sener_type = "6F";
    QvBaseData::ending_status.gripper_info.enable = 1;
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(idle(), (Bytes{1, 197, 12, 0, 0, 0, 0})) << i;
    EXPECT_EQ(idle(), (Bytes{1, 128, 8, 0, 0, 0, 0}));

    // Without sensor or gripper the idle slot stays empty but is counted.
    QvBaseData::sener_type = "B";
    QvBaseData::ending_status.gripper_info.enable = 0;
    // These slots send nothing, yet they move the counter on: once the gripper is enabled, the
    // very next slot is its poll.
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(idle(), Bytes(7, 0));
    QvBaseData::ending_status.gripper_info.enable = 1;
    EXPECT_EQ(idle(), (Bytes{1, 128, 8, 0, 0, 0, 0}));
}

TEST_F(Ending, DexterousHandIsPolledEveryEleventhIdleSlot)
{
    sync_counter();
    QvBaseData::toolDevice = 2;
    QvBaseData::ending_status.gripper_info.enable = 1; // starved by the hand
    // The hand's poll comes at slot 11 and restarts the count, so the gripper's turn at slot 21 is
    // not reached. Two rounds make 22 slots, enough to show that.
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(idle(), Bytes(7, 0));
        EXPECT_EQ(idle(), (Bytes{1, 167, 27, 0, 0, 0, 0}));
    }
}

TEST_F(Ending, FinishedGripperIsReportedOnce)
{
    QvBaseData::gripper_reach_info_pub = MoveInfo{SOURCE_ID_GRIPPER, 7, 1};
    // Bit 0x04 signals that the gripper has finished. The pending move is published once, and its
    // move_id is set to 0 so that a repeated bit does not publish it again.
    status(0x04);
    PubCalls calls = qv_pub_calls();
    ASSERT_EQ(calls.move_reach.size(), 1u);
    EXPECT_EQ(calls.move_reach[0].source_id, (uint32_t)SOURCE_ID_GRIPPER);
    EXPECT_EQ(calls.move_reach[0].move_id, 7u);
    EXPECT_EQ(QvBaseData::gripper_reach_info_pub.move_id, 0u);
    std::vector<CanFdEndingCmd> q = queued();
    // Two one-word writes of 0 clear the finish flags on the board.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].addr, ENDING_REG_GRIPPER_OVER_STATE);
    EXPECT_EQ(q[1].addr, ENDING_REG_HAND_STATUS);
    for (const CanFdEndingCmd& c : q) {
        EXPECT_EQ(c.WR, 2);
        EXPECT_EQ(c.len, 1);
        EXPECT_EQ(c.data[0] | c.data[1], 0);
    }
    status(0x04);
    EXPECT_EQ(qv_pub_calls().move_reach.size(), 1u);
    // The bit is still set, so the clearing writes go out again even though there is no move left
    // to report.
    EXPECT_EQ(queued().size(), 2u);
    // The hand bit finishes alike and is left for the idle slot to clear.
    status(0x02);
    EXPECT_EQ((int)QvBaseData::ending_status.hand_status, 1);
    EXPECT_EQ(queued().size(), 2u);
    // The queue was drained just above, so this slot is idle. It resets hand_status and queues the
    // two clearing writes once more.
    idle();
    EXPECT_EQ((int)QvBaseData::ending_status.hand_status, 0);
    EXPECT_EQ(queued().size(), 2u);
}

TEST_F(Ending, StatusBitsAndKeys)
{
    // 0xF9 sets every bit except 0x02 and 0x04, the two finish bits, so no move report or clearing
    // write gets mixed in.
    status(0xF9); // di1, di0, both keys, io modes
    const sram_con_data_t& m = QvBaseData::ending_status;
    EXPECT_EQ((int)m.di_state_1, 1);
    EXPECT_EQ((int)m.di_state_0, 1);
    EXPECT_EQ((int)m.io_model2, 1);
    EXPECT_EQ((int)m.io_mode11, 1);
    // Both key handlers are called on every frame with the present level, also when it has not
    // changed: the trajectory key reports 1 twice while the teach key drops to 0.
    status(0x10);
    auto keys = qv_key_calls();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0], std::make_pair(end_key_handle_teach_id, (uint8_t)1));
    EXPECT_EQ(keys[1], std::make_pair(end_key_handle_trajectory_id, (uint8_t)1));
    EXPECT_EQ(keys[2], std::make_pair(end_key_handle_teach_id, (uint8_t)0));
    EXPECT_EQ(keys[3], std::make_pair(end_key_handle_trajectory_id, (uint8_t)1));
    EXPECT_EQ((int)m.di_state_1, 0);
    // During a soft stop the keys are ignored, so the count stays at the four earlier calls.
    QvBaseData::emergency_stop.io_soft_stop = true;
    status(0x30);
    EXPECT_EQ(qv_key_calls().size(), 4u);
    // A frame of two bytes is too short and is dropped whole. Had its 0xFF been read, di_state_1
    // would have become 1.
    uint8_t f[2] = {0, 0xFF};
    endding_recive_data_handle(f, 2);
    EXPECT_EQ((int)m.di_state_1, 0);
}

TEST_F(Ending, ModbusReplyIsReadOnceAndPublished)
{
    QvBaseData::modbus_receive_info_pub.source_id = 42;
    // The board repeats the length until the reply has been fetched. Four frames with the same
    // length must lead to one read, followed by one write to the length register.
    for (int i = 0; i < 4; i++)
        status(0, 6);
    std::vector<CanFdEndingCmd> q = queued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].WR, 1);
    EXPECT_EQ(q[0].addr, ENDING_REG_MODBUS_READ);
    EXPECT_EQ(q[0].len, 6);
    EXPECT_EQ(q[1].WR, 2);
    EXPECT_EQ(q[1].addr, ENDING_REG_MODBUS_READ_LEN);
    // Seven bytes arrive but the announced length is 6, so the last one must not be published and
    // data[6] stays 0. The second byte, 0x03, is the Modbus function code and ends up in cmd_num.
    const Bytes rtu = {0x01, 0x03, 0x02, 0x00, 0x2A, 0x38, 0x4B};
    status(0, 6, ENDING_REG_MODBUS_READ, rtu);
    PubCalls calls = qv_pub_calls();
    ASSERT_EQ(calls.modbus_back.size(), 1u);
    const ModbusBack& b = calls.modbus_back[0];
    EXPECT_EQ(b.source_id, 42u);
    EXPECT_EQ(b.cmd_num, 0x03u);
    EXPECT_EQ(b.data_count, 6u);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(b.data[i], rtu[i]);
    EXPECT_EQ(b.data[6], 0u);
    EXPECT_EQ((int)QvBaseData::ending_status.modbus_read_area[5], 0x38);
    // Publishing resets the flag and the count, which leaves the state ready for the next reply.
    EXPECT_FALSE(QvBaseData::modbus_back_info_pub.read_flage);
    EXPECT_EQ(QvBaseData::modbus_back_info_pub.data_count, 0u);
    status(0, 0);
    EXPECT_TRUE(queued().empty());
}

TEST_F(Ending, ModbusLengthBeyondTheReadAreaIsCut)
{
    LogWatch log;
    // The length byte can say up to 255 while the read area holds 32, so the read request is cut
    // to 32 and the cut is logged.
    status(0, 255);
    std::vector<CanFdEndingCmd> q = queued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].len, 32);
    EXPECT_EQ(log.count("modbus reply len 255 is over 32"), 1);
    // Fills all the data room of the frame, so a copy that ignored the limit would show up in
    // data[32].
    Bytes big(56, 0x5A);
    status(0, 255, ENDING_REG_MODBUS_READ, big);
    PubCalls calls = qv_pub_calls();
    ASSERT_EQ(calls.modbus_back.size(), 1u);
    EXPECT_EQ(calls.modbus_back[0].data[31], 0x5Au);
    EXPECT_EQ(calls.modbus_back[0].data[32], 0u);
}

struct ReplyCase {
    const char* name;
    int reg;
    Bytes data;
    // A pointer to member lets one test body check a different field for each register.
    volatile uint16_t sram_con_data_t::*field;
    uint16_t value;
};

class ReadReply : public Ending, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReadReply, Stored)
{
    const ReplyCase& k = GetParam();
    // The force_version case expects 0 although its reply carries 0x1234. Starting from 0xFFFF
    // makes sure the 0 was written by the handler and was not there before.
    QvBaseData::ending_status.six_force_version = 0xFFFF;
    status(0, 0, k.reg, k.data);
    EXPECT_EQ((int)(QvBaseData::ending_status.*k.field), k.value);
}

// The byte order differs between registers: the bytes 01 02 become 0x102 for the software version,
// high byte first, but 0x201 for the hardware version, low byte first.
INSTANTIATE_TEST_SUITE_P(
    Registers, ReadReply,
    ::testing::Values(ReplyCase{"soft_version", 3, {0x01, 0x02}, &sram_con_data_t::software_version, 0x102},
                      ReplyCase{"hard_version", 2, {0x01, 0x02}, &sram_con_data_t::hardware_version, 0x201},
                      ReplyCase{"force_maker", 195, {0x34, 0x12}, &sram_con_data_t::six_force_manu, 0x1234},
                      ReplyCase{"force_version", 196, {0x34, 0x12}, &sram_con_data_t::six_force_version, 0}),
    [](const ::testing::TestParamInfo<ReplyCase>& i) { return i.param.name; });

TEST_F(Ending, ForcesGripperAndHandReplies)
{
    QvBaseData::joints_current[1] = 12.5f;
    Bytes f;
    // Forces arrive as signed 32-bit integers in thousandths, low byte first: 1500 becomes 1.5 and
    // -1 becomes -0.001.
    for (int32_t v : {1500, -2000, 0, 250, -1, 1000000}) {
        for (int k = 0; k < 4; k++)
            f.push_back((uint8_t)((uint32_t)v >> (8 * k)));
    }
    status(0, 0, ENDING_REG_FORCE, f);
    const float expect[6] = {1.5f, -2.0f, 0.0f, 0.25f, -0.001f, 1000.0f};
    for (int i = 0; i < 6; i++)
        EXPECT_FLOAT_EQ(QvBaseData::force[i], expect[i]) << i;
    // The scaled forces are passed on to the algorithm once per reply, together with the current
    // joints.
    std::vector<ForceCall> calls = qv_algorithm_force_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FLOAT_EQ(calls[0].joints[1], 12.5f);
    EXPECT_FLOAT_EQ(calls[0].force[1], -2.0f);

    const gripper_info_s& g = QvBaseData::ending_status.gripper_info;
    // Eight words, low byte first: 0x9C 0xFF is 0xFF9C or -100 as a signed value, and 0x10 0x27 is
    // 0x2710 or 10000.
    status(0, 0, ENDING_REG_GRIPPER_STATE, {1, 0, 3, 0, 1, 0, 5, 0, 2, 0, 0x9C, 0xFF, 30, 0, 0x10, 0x27});
    EXPECT_EQ((int)g.enable, 1);
    EXPECT_EQ((int)g.id, 3);
    EXPECT_EQ((int)g.error, 5);
    EXPECT_EQ((int)g.run_mode, 2);
    EXPECT_EQ((int)g.current_force, -100);
    EXPECT_EQ((int)g.temperature, 30);
    EXPECT_EQ((int)g.actpos, 10000);
    // Here the third word is 0 while the first is still 1, so enable follows the third word. The
    // error is then stored as 0 although the fourth word says 5.
    status(0, 0, ENDING_REG_GRIPPER_STATE, {1, 0, 4, 0, 0, 0, 5, 0});
    EXPECT_EQ((int)g.id, 4);
    EXPECT_EQ((int)g.enable, 0);
    EXPECT_EQ((int)g.error, 0);

    Bytes hand(56);
    // Each byte holds its offset plus one, so an expected value shows where it came from:
    // regist[0] is 3, from offset 2, and regist[53] is 56, from the last byte at offset 55.
    for (int i = 0; i < 56; i++)
        hand[i] = (uint8_t)(i + 1);
    status(0, 0, ENDING_REG_HAND_DEXTER_INFO, hand);
    const dexterousHand_info_s& d = QvBaseData::ending_status.dexter_info;
    EXPECT_EQ((int)d.cmd, 1);
    EXPECT_EQ((int)d.error_code, 2);
    EXPECT_EQ((int)d.regist[0], 3);
    EXPECT_EQ((int)d.regist[53], 56);
}

TEST(EndingBytes, HelpersAreLittleEndian)
{
    uint8_t b[4];
    int_to_uint8(-2, b);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(uint8_to_int(b), -2);
    float_to_uint8(1.0f, b);
    // 1.0f is 0x3F800000 in IEEE 754, stored with the low byte first.
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_FLOAT_EQ(uint8_to_float(b), 1.0f);
}
