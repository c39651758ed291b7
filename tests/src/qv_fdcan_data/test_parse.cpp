/*
 * Feeds hand-built receive halves to the parser and checks what it leaves behind: the joint
 * records of both buses, the power readings, the bus levels, the frames queued in answer and the
 * publications. RxHalf lays out the bytes, parse() runs the parser on them, and the test then
 * reads the shared state, which is cleared before and after each test. Since one parse can queue
 * frames for the bridge and for joints in the same queue, tests that expect joint frames drain it
 * themselves and the others use mcu_frames(). The last tests turn to spoiled, overfull and random
 * input.
 */
#include <gtest/gtest.h>

#include <random>

#include "bus_test_util.h"
#include "qv_fdcan_data.h"

using namespace bustest;
using Bytes = std::vector<uint8_t>;

namespace {

class Parse : public ::testing::Test {
protected:
    void SetUp() override { reset_bus_state(); }
    void TearDown() override { reset_bus_state(); }
    int parse(RxHalf& rx) { return funcPortocolFdcanReciveData(rx.data(), 1000, &fifo0_, &fifo1_); }
    // The bridge frames the parser queued, as their first four data bytes.
    static std::vector<Bytes> mcu_frames()
    {
        std::vector<Bytes> out;
        // Draining also resets the view for the next parse: frames seen here are not counted
        // again.
        for (const CanFdDataCmd& r : drain(QvBaseData::queue_canfd0_cmd)) {
            EXPECT_EQ(r.com, ARM_MCU);
            out.push_back(bytes_of(r, 0, 4));
        }
        return out;
    }
    // Start at -1, which no level byte can give, so a parse that leaves them alone would be
    // noticed.
    int fifo0_ = -1, fifo1_ = -1;
};

} // namespace

TEST_F(Parse, RadioStatusScalesAndAppliesDirection)
{
    QvBaseData::joint_info[2].direction = 1;
    RxHalf rx;
    // 0x84 is joint 2, counting from 0x82 for joint 0. Position 900000 x 0.0001 is 90 degrees and
    // speed 100 x 0.06 is 6, both negated for the reversed joint; voltage 4800 is 48 and
    // temperature 350 is 35.
    rx.record(0x84, 1, joint_status(1234, 100, 900000, 0, 4800, 350, 0));
    rx.record(0x5FE, 1, joint_status(-5, -50, -12345, 0, 4790, 351, 0));
    rx.record(0x88, 2, joint_status(0, 0, 450000, 0, 0, 0, 0));
    ASSERT_EQ(parse(rx), 0);
    const JointInfo& j2 = QvBaseData::joint_info[2];
    EXPECT_FLOAT_EQ(j2.pos, -90.0f);
    EXPECT_FLOAT_EQ(j2.speed, -6.0f);
    // The current keeps its sign although the joint is reversed.
    EXPECT_FLOAT_EQ(j2.current, 1234.0f);
    EXPECT_FLOAT_EQ(j2.voltage, 48.0f);
    EXPECT_FLOAT_EQ(j2.temperature, 35.0f);
    EXPECT_TRUE(j2.online);
    EXPECT_FLOAT_EQ(QvBaseData::joints_current[2], -90.0f);
    EXPECT_FLOAT_EQ(QvBaseData::joint_info[5].pos, -1.2345f);
    EXPECT_FLOAT_EQ(QvBaseData::joint_info[5].speed, -3.0f);
    // Second bus: its own records, not the arm's present angles.
    EXPECT_FLOAT_EQ(QvBaseData::fdcan2_info[6].pos, 45.0f);
    // Index 6 was filled from the second bus only, so the shared list of present angles and the
    // first-bus record must not show it.
    EXPECT_FLOAT_EQ(QvBaseData::joints_current[6], 0.0f);
    EXPECT_FALSE(QvBaseData::joint_info[6].online);
}

TEST_F(Parse, RisingEnableAndBrakeTellTheBridgeOnce)
{
    RxHalf a;
    a.record(0x86, 1, joint_status(0, 0, 0, 0, 0, 0, 0x01));
    parse(a);
    EXPECT_EQ(mcu_frames(), (std::vector<Bytes>{{1, 1, 1, 4}}));
    EXPECT_EQ(QvBaseData::joint_info[4].en_flag, 1);
    // The same status again is no new edge, so nothing more is sent to the bridge.
    parse(a);
    EXPECT_TRUE(mcu_frames().empty());
    RxHalf b;
    // Enable stays on and only the brake bit rises. That is an edge of its own and gives one more
    // frame.
    b.record(0x86, 1, joint_status(0, 0, 0, 0, 0, 0, 0x81));
    parse(b);
    EXPECT_EQ(mcu_frames(), (std::vector<Bytes>{{1, 1, 1, 4}}));
    EXPECT_EQ(QvBaseData::joint_info[4].brake, 1);
    RxHalf c;
    c.record(0x86, 1, joint_status(0, 0, 0, 0, 0, 0, 0x00));
    // Falling edges clear the flags in the record but are not reported to the bridge.
    parse(c);
    EXPECT_TRUE(mcu_frames().empty());
    EXPECT_EQ(QvBaseData::joint_info[4].en_flag, 0);
    EXPECT_EQ(QvBaseData::joint_info[4].brake, 0);
}

TEST_F(Parse, LostFrameCodeIsKeptOverDriveErrors)
{
    RxHalf err;
    err.record(0x83, 1, joint_status(0, 0, 0, 0x0010, 0, 0, 0));
    // 0xF000 is the code the parser stores for lost frames, set here as if an earlier half had
    // raised it.
    QvBaseData::joint_info[1].err_flag = 0xF000;
    RxHalf lost = err;
    lost.lost(1, 2);
    // The half carries both the lost-frame flag and a drive error. As long as the flag is set, the
    // stored code wins over 0x0010.
    parse(lost);
    EXPECT_EQ(QvBaseData::joint_info[1].err_flag, 0xF000);
    // The order inside the parser matters: if the recovery ran after the status record, it would
    // wipe the new 0x0010 and leave 0.
    parse(err); // flag cleared: recovery, then the drive's code
    EXPECT_EQ(QvBaseData::joint_info[1].err_flag, 0x0010);
}

TEST_F(Parse, LostFrameFlagsSetOnceAndRecover)
{
    LogWatch log;
    RxHalf lost;
    lost.lost(3, 1);
    parse(lost);
    // The second half has the same flag, so the code stays and no second line is logged.
    parse(lost);
    EXPECT_EQ(QvBaseData::joint_info[3].err_flag, 0xF000);
    EXPECT_EQ(log.count("frame_lost_flag[3] is 1"), 1);
    RxHalf clear;
    // Looks at all ten joints to show that a flag marks only its own.
    for (int j = 0; j < 10; j++)
        EXPECT_EQ(QvBaseData::joint_info[j].err_flag, j == 3 ? 0xF000 : 0) << j;
    parse(clear);
    EXPECT_EQ(QvBaseData::joint_info[3].err_flag, 0);
    EXPECT_EQ(log.count("frame_lost_flag[3] is 0 recovery"), 1);
}

TEST_F(Parse, PowerReadingsAndFifoLevels)
{
    LogWatch log;
    RxHalf rx;
    // Both currents use the same scale of 10.716 per count: 28 gives 300.048 and 47 gives 503.652.
    // The arm voltage has its own, and 2107 gives 47.993.
    rx.power(28, 1241, 47, 2107).fifo(29, 3);
    parse(rx);
    EXPECT_NEAR(QvBaseData::arm_voltage, 47.993, 0.0005);
    EXPECT_NEAR(QvBaseData::vout_current, 300.048, 0.001);
    EXPECT_NEAR(QvBaseData::temperature, 0.99983, 0.00001);
    EXPECT_NEAR(QvBaseData::arm_current, 503.652, 0.001);
    EXPECT_EQ(fifo0_, 29);
    EXPECT_EQ(fifo1_, 3);
    EXPECT_EQ(log.count("mcu_can0_send_buf_size 29 mcu_can1_send_buf_size 3"), 1);
}

struct ReplyCase {
    const char* name;
    uint32_t can_id;
    uint8_t com;
    Bytes payload;
    int joint;
    // A pointer to member lets one test body check a different field of the record in each case.
    float JointInfo::*field;
    float value;
    int report; // the publication made, 0 none
};

class RegisterReply : public Parse, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(RegisterReply, StoresAndPublishes)
{
    const ReplyCase& k = GetParam();
    RxHalf rx;
    rx.record(k.can_id, k.com, k.payload);
    parse(rx);
    // The bus chooses the table, so equal joint numbers on the two buses never share a record.
    const JointInfo& J = (k.com == 1 ? QvBaseData::joint_info : QvBaseData::fdcan2_info)[k.joint];
    EXPECT_FLOAT_EQ(J.*k.field, k.value);
    EXPECT_TRUE(J.online);
    PubCalls calls = qv_pub_calls();
    // Exactly one publication per reply, carrying the scaled value and not the raw one.
    ASSERT_EQ(calls.joint_reports.size(), 1u);
    EXPECT_EQ(calls.joint_reports[0].cmd, k.report);
    EXPECT_EQ(calls.joint_reports[0].com, k.com);
    EXPECT_EQ(calls.joint_reports[0].id, k.joint);
    EXPECT_FLOAT_EQ(calls.joint_reports[0].value, k.value);
}

// Values arrive low byte first: B8 0B is 3000, x 0.06 = 180 for the speed, and 80 / 8 = 10 for the
// acceleration. The position limits take four bytes, so 60 0F E6 FF is -1700000, or -170 degrees.
// General replies count from 0x101, which makes 0x103 joint 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterReply,
    ::testing::Values(
        ReplyCase{"speed_3000", 0xF2, 1, {0x01, 65, 0xB8, 0x0B}, 0, &JointInfo::speed_max, 180.0f, 15},
        ReplyCase{"acc_80", 0xF3, 1, {0x01, 66, 80, 0}, 1, &JointInfo::acc_max, 10.0f, 16},
        ReplyCase{"pos_min", 0x3FE, 1, {0x01, 68, 0x60, 0x0F, 0xE6, 0xFF}, 5, &JointInfo::pos_min, -170.0f, 17},
        ReplyCase{"pos_max_j6", 0xF8, 1, {0x01, 70, 0xA0, 0xF0, 0x19, 0x00}, 6, &JointInfo::pos_max, 170.0f, 18},
        ReplyCase{"general_speed_bus2", 0x103, 2, {0x01, 65, 0xB8, 0x0B}, 2, &JointInfo::speed_max, 180.0f, 15}),
    [](const ::testing::TestParamInfo<ReplyCase>& i) { return i.param.name; });

TEST_F(Parse, VersionReplyIsBigEndianAndTellsTheBridge)
{
    RxHalf rx;
    // 12 34 must be read as 0x1234, high byte first, unlike the other register values.
    rx.record(0xF4, 1, {0x01, 3, 0x12, 0x34});
    rx.record(0xF5, 1, {0x01, 1, 3});
    parse(rx);
    EXPECT_EQ(QvBaseData::joint_info[2].hard_version, 0x1234);
    EXPECT_EQ(QvBaseData::joint_info[3].id, 3);
    // Two replies were parsed, but only one bridge frame and one publication may result.
    EXPECT_EQ(mcu_frames(), (std::vector<Bytes>{{1, 1, 1, 0xFF}}));
    PubCalls calls = qv_pub_calls();
    ASSERT_EQ(calls.joint_reports.size(), 1u);
    EXPECT_EQ(calls.joint_reports[0].cmd, 19);
    EXPECT_EQ(calls.joint_reports[0].value, (float)0x1234);
}

TEST_F(Parse, RegisterHandlerRejectsBadArguments)
{
    uint8_t reply[4] = {0x01, 65, 0xB8, 0x0B};
    // There are ten records, 0 to 9, so 10 is the first index refused.
    EXPECT_EQ(funcJointRegisterDataHandle(1, 10, reply, 4), -1);
    EXPECT_EQ(funcJointRegisterDataHandle(1, 0, nullptr, 4), -1);
    // Too short to hold its value: only the online mark.
    EXPECT_EQ(funcJointRegisterDataHandle(1, 0, reply, 3), 0);
    EXPECT_FLOAT_EQ(QvBaseData::joint_info[0].speed_max, 0.0f);
    EXPECT_TRUE(QvBaseData::joint_info[0].online);
    EXPECT_TRUE(qv_pub_calls().joint_reports.empty());
}

TEST_F(Parse, GeneralStatusRepliesOnlyFromTheSecondBus)
{
    // Current 16, speed 2 and position 50000 take four bytes each, followed by the enable byte and
    // the error code 0x0020.
    Bytes pos_reply = {0x10, 0, 0, 0, 2, 0, 0, 0, 0x50, 0xC3, 0, 0, 1, 0x20, 0};
    RxHalf first;
    first.record(0x501, 1, pos_reply);
    parse(first);
    // From the first bus the reply is dropped: neither table may show the joint as online.
    EXPECT_FALSE(QvBaseData::fdcan2_info[0].online);
    EXPECT_FLOAT_EQ(QvBaseData::fdcan2_info[0].pos, 0.0f);
    EXPECT_FALSE(QvBaseData::joint_info[0].online);

    RxHalf second;
    second.record(0x501, 2, pos_reply);
    // Here the error code comes first, then the voltage 0x12C0 = 4800 and the temperature 0x015E =
    // 350.
    second.record(0x703, 2, {0x01, 0, 0xC0, 0x12, 0x5E, 0x01, 1, 1, 0x50, 0xC3, 0, 0, 7, 0, 0, 0});
    parse(second);
    const JointInfo& a = QvBaseData::fdcan2_info[0];
    EXPECT_TRUE(a.online);
    EXPECT_FLOAT_EQ(a.pos, 5.0f);
    EXPECT_EQ(a.en_flag, 1);
    EXPECT_EQ(a.err_flag, 0x20);
    EXPECT_FLOAT_EQ(a.current, 16.0f);
    // 2 in 0.06 degree per second, the unit the radio status uses too.
    EXPECT_FLOAT_EQ(a.speed, 0.12f);
    const JointInfo& b = QvBaseData::fdcan2_info[2];
    EXPECT_FALSE(b.online); // the state reply leaves it
    EXPECT_EQ(b.err_flag, 1);
    EXPECT_FLOAT_EQ(b.voltage, 48.0f);
    EXPECT_FLOAT_EQ(b.temperature, 35.0f);
    EXPECT_EQ(b.brake, 1);
    EXPECT_FLOAT_EQ(b.current, 7.0f);
}

TEST_F(Parse, BootAnnouncementsAreReleasedAgain)
{
    QvBaseData::custom_arm_info.mode = CUSTOM_EXPAND_MODE_LIFT;
    QvBaseData::custom_arm_info.speed_max = 33.0f;
    RxHalf rx;
    // A third byte other than 0 announces a boot and is answered with a release. With 0, as in the
    // next record, it only confirms one.
    rx.record(0x103, 1, {0x02, 0x49, 0x05});
    rx.record(0x102, 2, {0x02, 0x49, 0x00});
    // The tool board announces itself on 0x1FE and gets a four-byte release on 0xFE.
    rx.record(0x1FE, 1, {0x02, 0x18, 0x05, 0x07, 0x00});
    parse(rx);
    std::vector<CanFdDataCmd> first = drain(QvBaseData::queue_canfd0_cmd);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].can_id, 0x03u);
    EXPECT_EQ(first[0].len, 3);
    EXPECT_EQ(bytes_of(first[0], 0, 3), (Bytes{0x02, 0x49, 0x00}));
    EXPECT_EQ(first[1].can_id, 0xFEu);
    EXPECT_EQ(first[1].len, 4);
    EXPECT_EQ(bytes_of(first[1], 0, 4), (Bytes{0x02, 0x18, 0x00, 0x00}));
    EXPECT_TRUE(QvBaseData::queue_canfd1_cmd.empty()); // an acknowledge is not released again
    EXPECT_TRUE(QvBaseData::joint_info[2].online);
    EXPECT_EQ(QvBaseData::joint_info[2].id, 2);
    // The confirmation from the second bus still registers joint 1 as the lift and copies the
    // configured top speed into its record.
    EXPECT_EQ(QvBaseData::custom_arm_info.lift_id, 1);
    EXPECT_TRUE(QvBaseData::custom_arm_info.online);
    EXPECT_FLOAT_EQ(QvBaseData::fdcan2_info[1].software_speed_max, 33.0f);
    // The force mutex is free again once the parse is over.
    EXPECT_TRUE(QvBaseData::force_mtx_.try_lock());
    // try_lock above has taken the mutex, so it is given back here.
    QvBaseData::force_mtx_.unlock();
}

TEST_F(Parse, BadFrameChangesNothing)
{
    // These are the two head and the two end bytes; each is spoiled alone to show that each is
    // checked.
    for (size_t spoil : {0u, 1u, 998u, 999u}) {
        // The rounds share static state, so without this one round could hide or cause a failure
        // in the next.
        reset_bus_state();
        RxHalf rx;
        rx.power(1, 2, 3, 2107).fifo(12, 4).lost(0, 1);
        rx.record(0x82, 1, joint_status(1, 1, 10000, 0, 4800, 350, 1));
        rx.bytes()[spoil] ^= 0xFF;
        // 77 and the voltage of -1 are values the half does not hold, so any write by the parser
        // would show.
        fifo0_ = fifo1_ = 77;
        QvBaseData::arm_voltage = -1.0f;
        // A spoiled half is skipped with result 0. Only a wrong size or a null buffer, as below,
        // gives -1.
        EXPECT_EQ(parse(rx), 0);
        EXPECT_EQ(fifo0_, 77);
        EXPECT_EQ(fifo1_, 77);
        EXPECT_FLOAT_EQ(QvBaseData::arm_voltage, -1.0f);
        EXPECT_FALSE(QvBaseData::joint_info[0].online);
        EXPECT_EQ(QvBaseData::joint_info[0].err_flag, 0);
        EXPECT_TRUE(QvBaseData::queue_canfd0_cmd.empty());
    }
    RxHalf rx;
    EXPECT_EQ(funcPortocolFdcanReciveData(rx.data(), 999, &fifo0_, &fifo1_), -1);
    EXPECT_EQ(funcPortocolFdcanReciveData(nullptr, 1000, &fifo0_, &fifo1_), -1);
}

TEST_F(Parse, CountAboveNineReadsNineAndUnknownRecordsAreSkipped)
{
    LogWatch log;
    RxHalf rx;
    // The sixth record is addressed to joint 0 instead of joint 5. Joint 0 therefore ends at 6.0
    // and not 1.0, since the later record wins, and joint 5 is never heard from.
    for (int i = 0; i < 7; i++)
        rx.record(0x82 + (i == 5 ? 0 : i), 1, joint_status(0, 0, 10000 * (i + 1), 0, 0, 0, 0));
    // If the bus were not checked, this would leave joint 0 at 99 degrees.
    rx.record(0x82, 3, joint_status(0, 0, 990000, 0, 0, 0, 0)); // no such bus
    rx.record(0x333, 1, joint_status(0, 0, 0, 0, 0, 0, 1));
    // Twelve records would reach byte 1210 of a 1000-byte half, so the parser logs the count and
    // reads the nine that fit.
    rx.bytes()[2] = 12;
    parse(rx);
    EXPECT_EQ(log.count("can_pack_size is 12"), 1);
    EXPECT_EQ(log.count("cmd.com is error 3"), 1);
    EXPECT_FLOAT_EQ(QvBaseData::joint_info[6].pos, 7.0f);
    EXPECT_FLOAT_EQ(QvBaseData::joint_info[0].pos, 6.0f);
    EXPECT_FALSE(QvBaseData::joint_info[5].online);
}

// Anything the bridge could send: counts, lengths, ids and payloads at random.
TEST_F(Parse, RandomReceiveHalvesAreSafe)
{
    // A fixed seed makes each run the same, so a failure can be repeated.
    std::mt19937 rng(1234);
    const uint32_t ids[] = {0x82, 0x84, 0x87, 0x88, 0x5FE, 0xF2, 0xF7, 0xF8, 0x3FE, 0x101, 0x107,
                            0x1FE, 0x501, 0x507, 0x701, 0x707, 0x0F, 0x12345678};
    for (int round = 0; round < 3000; round++) {
        RxHalf rx;
        // Only bytes 2 to 997 are random. The frame marks stay intact, or the parser would skip
        // the half and test nothing.
        for (size_t i = 2; i < 998; i++)
            rx.bytes()[i] = (uint8_t)rng();
        for (int r = 0; r < 9; r++) {
            uint8_t* rec = rx.data() + 10 + 100 * r;
            // A random 32-bit id would hardly ever match a handler, so ids are drawn from this
            // list while length and payload stay random.
            uint32_t id = ids[rng() % (sizeof(ids) / sizeof(ids[0]))];
            std::memcpy(rec + 3, &id, 4);
            // Gives 0 to 3, so both buses and two values that name neither are covered.
            rec[7] = (uint8_t)(rng() % 4);
            if (id >= 0x101 && id <= 0x1FE && rec[9] == 0x02)
                rec[11] = 0; // keep clear of the 100 ms boot pause
        }
        int f0 = 0, f1 = 0;
        EXPECT_EQ(funcPortocolFdcanReciveData(rx.data(), 1000, &f0, &f1), 0);
        // Nothing else empties the queues here, so they are cleared now and then to limit their
        // growth over 3000 rounds.
        if (round % 100 == 0) {
            QvBaseData::queue_canfd0_cmd.clear();
            QvBaseData::queue_canfd1_cmd.clear();
            QvBaseData::queue_ending_cmd.clear();
        }
    }
    // Null level pointers are accepted, for callers that do not want the levels.
    EXPECT_EQ(funcPortocolFdcanReciveData(RxHalf().data(), 1000, nullptr, nullptr), 0);
}
