// The command interface without DDS: the port file, the checksum, the timer
// rule, the records the publishers build, and the joint refresh and enable
// queue of the DDS thread. The facade is never started here, so no
// participant exists; the publishers only record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "fastdds_test_util.h"
#include "qv_fastdds.h"

namespace {

using ftest::LogWatch;

// The word is read in base 16 and small numbers get 20000 added: "5DC" is 1500 and gives 21500,
// "0" gives 20000, while "7d0" is 2000 and stays 2000. Leading blanks, a 0x prefix in either case
// and a plus sign are accepted, and a second word is ignored. A missing or empty file, a word
// without hex digits and a number over 32 bits such as "100000000" fall back to 22000.
TEST(PortFile, FirstWordIsHexadecimal)
{
    struct Case {
        const char* text; // nullptr: no file
        uint32_t port;
    };
    const Case cases[] = {
        {"55F0", 22000},        {"7d0", 2000},  {"5DC", 21500},      {"0", 20000},
        {"  \n 0x55f0 7d0", 22000}, {"0X7D1", 2001}, {"55f0zz", 22000}, {nullptr, 22000},
        {"", 22000},            {"zz", 22000},  {"100000000", 22000}, {"+5DC", 21500},
    };
    ftest::RunDir d = ftest::current_run();
    for (const Case& c : cases) {
        std::string path = d.run + "/data/port_num.txt";
        // The file of the previous case would otherwise still be there, and the nullptr case needs
        // it gone.
        remove(path.c_str());
        if (c.text != nullptr)
            ftest::write_port_file(d, c.text);
        // Made anew for each case, so the count below sees only the lines of this one read.
        LogWatch log;
        EXPECT_EQ(getHWaddrNumber(), c.port) << (c.text ? c.text : "(no file)");
        if (c.text == nullptr) {
            EXPECT_EQ(log.count("load file ../../../data/port_num.txt is error"), 1);
        }
    }
}

// Bitwise CRC-16/MODBUS, the reference the table-driven one must match
// (with its two bytes exchanged).
uint16_t crc16_modbus(const uint8_t* p, size_t n)
{
    // With n of 0 the loop never runs and this start value is the result, which is what
    // CRC_Compute is expected to give for empty input.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int b = 0; b < 8; b++)
            crc = (crc & 1) ? (uint16_t)((crc >> 1) ^ 0xA001) : (uint16_t)(crc >> 1);
    }
    return crc;
}

TEST(Crc, ModbusChecksumHighByteFirst)
{
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The usual check value for these nine digits is 0x4B37; CRC_Compute returns it with the bytes
    // exchanged, 0x374B.
    EXPECT_EQ(CRC_Compute(digits, 9), 0x374B);
    EXPECT_EQ(CRC_Compute(digits, 0), 0xFFFF);
    // The fixed seed repeats the same bytes on every run, so a failing length can be reproduced.
    // The lengths go 1, 14, 27 up to 287, odd and even in turn.
    std::mt19937 rng(7);
    for (int n = 1; n < 300; n += 13) {
        std::vector<uint8_t> bytes(n);
        for (uint8_t& b : bytes)
            b = (uint8_t)rng();
        uint16_t ref = crc16_modbus(bytes.data(), bytes.size());
        // The shift works on an int, so the cast has to drop the upper bits: 0x4B37 becomes
        // 0x4B3700, with 0x4B added 0x4B374B, and 0x374B remains.
        EXPECT_EQ(CRC_Compute(bytes.data(), (uint16_t)n), (uint16_t)(ref << 8 | ref >> 8)) << n;
    }
}

int runs = 0;
void count_run() { runs++; }

// A last_time of 0 lies far in the past, so the first call fires at once and stamps last_time. The
// second call follows within the period and must leave the counter alone.
TEST(Timer, FiresFirstThenOnlyAfterMoreThanThePeriod)
{
    timeHandle t = {0, 1000};
    runs = 0;
    qv_loop_cycle(&t, count_run);
    EXPECT_EQ(runs, 1);
    int64_t fired = t.last_time;
    qv_loop_cycle(&t, count_run);
    EXPECT_EQ(runs, 1);
    // Moving the stamp back replaces a wait of a second. The rule asks for more than the period,
    // so 1002 against 1000 is clearly past the limit.
    t.last_time = fired - 1002;
    EXPECT_TRUE(check_time_ms(&t));
    // The stamp was just set to fired - 1002, so this holds only if the check that fired wrote the
    // current time into it.
    EXPECT_GE(t.last_time, fired);
}

// The class limits are exclusive: 20 and 52 give 0 while 20.01 gives 1 and 51.9 gives 2, and 28
// and 44 between the two classes give 0 as well. The version text takes the three low hex digits
// one by one, in lower case, so 0x0A1F reads "Va.1.f".
TEST(RequestConfig, SupplyClassAndToolBoardVersionText)
{
    const std::pair<float, int> supply[] = {{24, 1}, {48, 2}, {28, 0}, {44, 0}, {20, 0},
                                            {52, 0}, {20.01f, 1}, {51.9f, 2}, {0, 0}};
    for (auto& s : supply)
        EXPECT_EQ(request_config_supply_class(s.first), s.second) << s.first;
    EXPECT_EQ(end_version_text(0x0123), "V1.2.3");
    EXPECT_EQ(end_version_text(0x0A1F), "Va.1.f");
    EXPECT_EQ(end_version_text(0), "V0.0.0");
}

TEST(RequestConfig, VersionReportCarriesEveryJointVersion)
{
    ftest::reset_state();
    QvBaseData::ending_status.software_version = 0x0123;
    for (int i = 0; i < 6; i++)
        QvBaseData::joint_info[i].hard_version = (uint16_t)(0x100 + i);
    LogWatch log;
    pub_request_config();
    // The log prints the number in decimal: 0x0123 is 256 + 32 + 3 = 291.
    EXPECT_EQ(log.count("end_version.soft_name is 291"), 1);
    EXPECT_EQ(log.count("m_version V1.0.3.1"), 1);
    EXPECT_EQ(log.count("m_build_time 5e32f53"), 1);
}

TEST(ArmStatus, ControllerTemperatureIsTwiceTheBetaEquation)
{
    EXPECT_NEAR(controller_temperature(2.5f), 91.6, 0.1);
    EXPECT_NEAR(controller_temperature(2.0f), 68.6, 0.1);
}

// Gives all ten entries of both joint arrays the opposite of the forced state (disabled, off line,
// brake 0, an error set), so that forcing shows up in each field. Positions of 10 * i in
// joint_info and 100 + i in fdcan2_info tell which array and entry a record slot was filled from.
class ArmStatusRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to run before the loop, since it marks the arm's joints enabled and on line and sets
        // the arm status to idle.
        ftest::reset_state();
        for (int i = 0; i < 10; i++) {
            JointInfo& j = QvBaseData::joint_info[i];
            j.pos = 10.0f * i;
            j.en_flag = 0;
            j.err_flag = 0x8001;
            j.brake = 0;
            j.online = false;
            j.model = 7;
            JointInfo& k = QvBaseData::fdcan2_info[i];
            k.pos = 100.0f + i;
            k.en_flag = 0;
            k.online = false;
        }
        QvBaseData::arm_status = E_ARM_TEACH;
    }
    void TearDown() override
    {
        // Both values are static and outlive the fixture, so a simulation case would otherwise
        // reach the tests that follow.
        QvBaseData::arm_config.robot_power = 0;
        QvBaseData::current_mode = WORK_MODE_REAL;
    }
};

// Only the simulation switch's mirror forces the joint states: an unpowered
// arm shows its joints as they are (off line, disabled).
TEST_F(ArmStatusRecord, JointStateForcedOnlyInSimulation)
{
    struct Case {
        int power;
        CurrentMode mode;
        bool forced;
    };
    // All four pairs of power and mode appear, and the expected result follows the mode alone.
    const Case cases[] = {{0, WORK_MODE_REAL, false},
                          {1, WORK_MODE_SIMULATION, true},
                          {0, WORK_MODE_SIMULATION, true},
                          {1, WORK_MODE_REAL, false}};
    for (const Case& c : cases) {
        QvBaseData::arm_config.robot_power = c.power;
        QvBaseData::current_mode = c.mode;
        Arm::ArmStatusData s = arm_status_record();
        for (int i = 0; i < 6; i++) {
            const Arm::JointInfoData& j = s.m_joints[i];
            // The record numbers joints from 0, although reset_state stored ids 1 to 6 in
            // joint_info.
            EXPECT_EQ(j.m_id, i);
            // Angle and model pass through in every case; only enable, error, brake and online are
            // replaced in simulation.
            EXPECT_FLOAT_EQ(j.m_current_angle, 10.0f * i);
            EXPECT_EQ(j.m_en_flag, c.forced ? 1 : 0) << c.power << c.mode;
            EXPECT_EQ(j.m_err_flag, c.forced ? 0 : 0x8001);
            EXPECT_EQ(j.m_brake, c.forced ? 1 : 0);
            EXPECT_EQ(j.m_online, c.forced);
            EXPECT_EQ(j.m_model, 7);
        }
        // The fixture filled joint_info[6] to [8] too, with model 7 and angles 60 to 80, so zeros
        // here show that these entries are not copied for a six-axis arm.
        for (int i = 6; i < 9; i++) {
            EXPECT_EQ(s.m_joints[i].m_model, 0);
            EXPECT_EQ(s.m_joints[i].m_current_angle, 0.0f);
        }
        // the expansion joint is never forced
        EXPECT_EQ(s.m_joints[9].m_en_flag, 0);
        // The value comes from fdcan2_info[0]; joint_info[9] would have given 90.
        EXPECT_FLOAT_EQ(s.m_joints[9].m_current_angle, 100.0f);
        EXPECT_EQ(s.m_work_mode, E_ARM_TEACH);
    }
}

// k is the entry of fdcan2_info expected in slot 9: lift_id in lift mode, expand_id in joint mode,
// 0 when idle. An id beyond the ten entries, such as 12 or 10, falls back to entry 0 instead of
// indexing past the array.
TEST_F(ArmStatusRecord, ExpansionJointSlot)
{
    struct Case {
        CustomExpandMode mode;
        uint8_t lift, expand;
        int k;
    };
    const Case cases[] = {{CUSTOM_EXPAND_MODE_IDLE, 3, 4, 0},
                          {CUSTOM_EXPAND_MODE_LIFT, 3, 4, 3},
                          {CUSTOM_EXPAND_MODE_JOINT, 3, 4, 4},
                          {CUSTOM_EXPAND_MODE_JOINT, 3, 12, 0},
                          {CUSTOM_EXPAND_MODE_LIFT, 10, 0, 0}};
    for (const Case& c : cases) {
        QvBaseData::custom_arm_info.mode = c.mode;
        QvBaseData::custom_arm_info.lift_id = c.lift;
        QvBaseData::custom_arm_info.expand_id = c.expand;
        Arm::ArmStatusData s = arm_status_record();
        EXPECT_EQ(s.m_joints[9].m_id, c.k);
        // The angle proves that entry k was read and not just its number reported: k of 4 must
        // bring 104.
        EXPECT_FLOAT_EQ(s.m_joints[9].m_current_angle, 100.0f + c.k);
    }
}

TEST_F(ArmStatusRecord, ToolBoardForcesAndPose)
{
    sram_con_data_t& t = QvBaseData::ending_status;
    t.io_mode11 = 1;
    t.io_model2 = 2;
    t.di_state_0 = 3;
    t.di_state_1 = 0xFFFF;
    t.gripper_info.current_force = -5;
    t.gripper_info.actpos = -300;
    // Too large for a signed 16-bit value, so a signed field on the way would turn it negative.
    t.gripper_info.temperature = 40000;
    // The hand registers are bytes, low byte first, so 0x34 and 0x12 make 0x1234. Positions start
    // at byte 0, angles at 12 and forces at 24, two bytes each; the status values start at 36 with
    // one byte each.
    t.dexter_info.regist[0] = 0x34;
    t.dexter_info.regist[1] = 0x12;
    t.dexter_info.regist[12 + 10] = 0xFF;
    t.dexter_info.regist[12 + 11] = 0xFF;
    t.dexter_info.regist[24] = 7;
    t.dexter_info.regist[36 + 5] = 9;
    t.dexter_info.error_code = 0x42;
    for (int i = 0; i < 6; i++) {
        QvBaseData::force[i] = 1.0f + i;
        QvBaseData::force_tool[i] = -1.0f - i;
    }
    QvBaseData::sys_err = ENUM_IK_ERROR;
    QvBaseData::arm_voltage = 48;
    Arm::ArmStatusData s = arm_status_record();
    EXPECT_EQ(s.m_end_data.m_io1_mode, 1);
    EXPECT_EQ(s.m_end_data.m_io2_mode, 2);
    EXPECT_EQ(s.m_end_data.m_io1_status, 3);
    EXPECT_EQ(s.m_end_data.m_io2_status, 0xFFFF);
    EXPECT_EQ(s.m_gripper_state.m_current_force, -5);
    EXPECT_EQ(s.m_gripper_state.m_actpos, -300);
    EXPECT_EQ(s.m_gripper_state.m_temperature, 40000);
    EXPECT_EQ(s.m_hand_state.pos[0], 0x1234);
    EXPECT_EQ(s.m_hand_state.ang[5], 0xFFFF);
    EXPECT_EQ(s.m_hand_state.force[0], 7);
    EXPECT_EQ(s.m_hand_state.status[5], 9);
    EXPECT_EQ(s.m_hand_state.err, 0x42);
    EXPECT_FLOAT_EQ(s.m_force_native.m_mz, 6.0f);
    EXPECT_FLOAT_EQ(s.m_force_tool.m_fx, -1.0f);
    EXPECT_EQ(s.m_error_code, ENUM_IK_ERROR);
    EXPECT_FLOAT_EQ(s.m_arm_voltage, 48.0f);
    // The same angles the fixture put into joint_info, so this direct call yields the reference
    // pose for the record.
    float joints[10] = {0, 10, 20, 30, 40, 50};
    Pose p = invoke_forward_kinematics(joints);
    EXPECT_FLOAT_EQ(s.m_pose_data.m_position.m_x, p.position.x);
    EXPECT_FLOAT_EQ(s.m_pose_data.m_quaternion.m_w, p.quaternion.w);
    EXPECT_FLOAT_EQ(QvBaseData::arm_pose.pos.z, p.position.z);
    // Rules out a pose at the origin, where the comparisons above could pass on zeros alone.
    EXPECT_GT(std::fabs(p.position.x) + std::fabs(p.position.y) + std::fabs(p.position.z), 0.1f);
    // t refers to the shared tool board status, so this empties it for the tests after this one.
    t = sram_con_data_t{};
}

// Three failures in a row must give a single line. The count also needs the latch to be unset on
// entry, so a failing pub_arm_status earlier in the same process would make it 0.
TEST(ArmStatus, FailingPublicationLatchesOneLine)
{
    // No facade set-up in this process: every publication fails.
    LogWatch log;
    pub_arm_status();
    pub_arm_status();
    pub_arm_status();
    EXPECT_EQ(log.count("communication is down"), 1);
}

TEST(Reports, BusReportsAreRecordedUnshifted)
{
    ftest::reset_state();
    LogWatch log;
    update_joint_pos_min(2, 3, -170.5f);
    update_joint_pos_max(1, 4, 170.0f);
    update_joint_version(2, 1, 0x205);
    // This is a snapshot: the reports made further down appear only after qv_pub_calls is called
    // again.
    PubCalls c = qv_pub_calls();
    ASSERT_EQ(c.joint_reports.size(), 3u);
    EXPECT_EQ(c.joint_reports[0].cmd, UPDATE_JOINT_HARD_MIN_POS);
    EXPECT_EQ(c.joint_reports[0].id, 3);
    // Report values are floats, so the version 0x205 travels as 517.0.
    EXPECT_EQ(c.joint_reports[2].value, (float)0x205);
    // The match is on exact text, and the two lines differ in spacing: "Joint3" for the minimum,
    // "Joint 4" for the maximum.
    EXPECT_EQ(log.count("com2 pos_min Joint3 is -170.5"), 1);
    EXPECT_EQ(log.count("com1 pos_max Joint 4 is 170.0"), 1);
    pub_move_reach({7, 8, 1});
    QvBaseData::updateManage.rate = 40;
    pub_update_state();
    c = qv_pub_calls();
    ASSERT_EQ(c.move_reach.size(), 1u);
    EXPECT_EQ(c.move_reach[0].move_id, 8u);
    ASSERT_EQ(c.update_rates.size(), 1u);
    EXPECT_EQ(c.update_rates[0], 40);
}

// Frames waiting for the first bus.
size_t bus1_frames()
{
    // Counting also empties the queue, so each call returns only the frames added since the one
    // before.
    size_t n = QvBaseData::queue_canfd0_cmd.size();
    QvBaseData::queue_canfd0_cmd.clear();
    return n;
}

TEST(JointRefresh, ReadOnceOnTheFifthPassOnLineAndAgainAfterOffLine)
{
    ftest::reset_state();
    QvBaseData::joint_info[2].online = false;
    for (int i = 0; i < 6; i++)
        QvBaseData::joint_info[i].update_info = i == 2 ? 0 : 0; // the others already read
    bus1_frames();
    joint_info_get(); // off line: countdown 5
    EXPECT_EQ(bus1_frames(), 0u);
    // The other joints are on line with nothing pending and add no frames, so the six expected
    // below all belong to this joint.
    QvBaseData::joint_info[2].online = true;
    std::vector<size_t> frames;
    for (int pass = 0; pass < 8; pass++) {
        joint_info_get();
        frames.push_back(bus1_frames());
    }
    // four passes counting down, the fifth reads five registers and tells
    // the bridge, then nothing more
    EXPECT_EQ(frames, (std::vector<size_t>{0, 0, 0, 0, 6, 0, 0, 0}));
    // One pass off line is enough to start the countdown again; the sum over five more passes must
    // then be the same six frames.
    QvBaseData::joint_info[2].online = false;
    joint_info_get();
    QvBaseData::joint_info[2].online = true;
    size_t later = 0;
    for (int pass = 0; pass < 5; pass++) {
        joint_info_get();
        later += bus1_frames();
    }
    EXPECT_EQ(later, 6u);
}

TEST(JointEnable, OneQueuedJointPerCall)
{
    ftest::reset_state();
    // The enable queue is shared, and an entry left in it would be served before the three queued
    // here.
    joint_enable_clear();
    bus1_frames();
    joint_enable_loop();
    EXPECT_EQ(bus1_frames(), 0u);
    // Out of numerical order on purpose of the check: serving by joint number instead of by
    // arrival would fail the order test below.
    for (int id : {3, 1, 4})
        joint_enable_start(id);
    LogWatch log;
    for (int i = 0; i < 3; i++) {
        joint_enable_loop();
        EXPECT_GT(bus1_frames(), 0u);
    }
    EXPECT_TRUE(gQueueJointEnable.empty());
    std::string t = log.text();
    size_t a = t.find("joint_enable_loop joint 3 enable");
    size_t b = t.find("joint_enable_loop joint 1 enable");
    size_t c = t.find("joint_enable_loop joint 4 enable");
    // find gives npos, the largest size_t, for a missing line. A missing third line would
    // therefore still satisfy b < c and needs its own test.
    EXPECT_TRUE(a != std::string::npos && a < b && b < c && c != std::string::npos) << t;
}

} // namespace
