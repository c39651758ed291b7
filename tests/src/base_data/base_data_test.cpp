/*
 * Pins the start values, byte layouts and numeric constants that other code relies on when it
 * includes qvBase.h. The tests read the static members of QvBaseData directly and change none of
 * them, so they do not depend on each other's order. The start values hold only as long as nothing
 * else in the same process has written to that shared state first. The layout and enumeration
 * checks depend on the declarations alone and fail as soon as a field or enumerator moves.
 */
#include "qvBase.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

TEST(QvBaseData, InitialValues)
{
    EXPECT_EQ(QvBaseData::arm_type, "VO65");
    EXPECT_EQ(QvBaseData::sener_type, "B");
    EXPECT_EQ(QvBaseData::dof, 6);
    EXPECT_FLOAT_EQ(QvBaseData::period, 0.001f);
    EXPECT_EQ(QvBaseData::work_mode, CTRL_MODE_INIT);
    EXPECT_EQ(QvBaseData::current_mode, WORK_MODE_REAL);
    EXPECT_EQ(QvBaseData::arm_status, E_ARM_IDLE);
    EXPECT_EQ(QvBaseData::sys_err, 0);
    EXPECT_FALSE(QvBaseData::modbus_back_info_pub.read_flage);
    EXPECT_FALSE(QvBaseData::emergency_stop.button_soft_stop);
    EXPECT_FALSE(QvBaseData::emergency_stop.io_soft_stop);
    EXPECT_FALSE(QvBaseData::emergency_stop.io_hard_stop);
    EXPECT_TRUE(QvBaseData::queue_joint_cmd.empty());
    EXPECT_TRUE(QvBaseData::queue_canfd0_cmd.empty());
    EXPECT_TRUE(QvBaseData::queue_canfd1_cmd.empty());
    EXPECT_TRUE(QvBaseData::queue_ending_cmd.empty());
    EXPECT_TRUE(QvBaseData::queue_joint_canfd1_cmd.empty());
    // An empty queue could also have been filled and drained; a count of 0 shows that nothing was
    // ever enqueued.
    EXPECT_EQ(QvBaseData::queue_joint_cmd.get_enqueue_count(), 0u);
    // Before any motion is selected there is no current class object, so callers have to expect a
    // null pointer here.
    EXPECT_EQ(QvBaseData::qvMotionHandle.getCurrentClass(), nullptr);
    EXPECT_EQ(QvBaseData::qvMotionHandle.funCurrentMode(), 0);
    EXPECT_EQ(QvBaseData::qvMotionHandle.funcGetCurrenStatus(), NONE);
    EXPECT_EQ(QvBaseData::qvOtg.state, OTG_IDLE);
    EXPECT_TRUE(QvBaseData::ending_version.empty());
    EXPECT_TRUE(QvBaseData::updateManage.name.empty());
    EXPECT_TRUE(QvBaseData::arm_config.endTool_softwareVersion.empty());
    EXPECT_EQ(QvBaseData::custom_arm_info.mode, CUSTOM_EXPAND_MODE_IDLE);
    // Ten entries are checked although dof is 6, so the slots beyond the arm's joints must start
    // at zero too.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(QvBaseData::joint_info[i].pos, 0.0f);
        EXPECT_FALSE(QvBaseData::fdcan2_info[i].online);
        EXPECT_EQ(QvBaseData::joints_cmd[i], 0.0f);
    }
    EXPECT_EQ(QvBaseData::re_trajectory.Total_Num, 0);
    EXPECT_EQ(QvBaseData::fdcan1_fifo, 0);
    EXPECT_EQ(QvBaseData::toolDevice, 0);
}

// Field offsets of the packed records, counted by hand from their field lists.
TEST(QvBaseData, PackedRecordLayouts)
{
    // The fields follow each other without padding. From 17 to 57 are 40 bytes of positions, the
    // flag takes two bytes up to 59, and two more blocks of 40 end at 99 and 139, the full size.
    // The positions therefore start at an odd address offset, and a plain float pointer to them
    // may be misaligned.
    EXPECT_EQ(sizeof(JointPosServoCmd), 139u);
    EXPECT_EQ(offsetof(JointPosServoCmd, mode), 1u);
    EXPECT_EQ(offsetof(JointPosServoCmd, id), 5u);
    EXPECT_EQ(offsetof(JointPosServoCmd, com), 15u);
    EXPECT_EQ(offsetof(JointPosServoCmd, servo_cycle), 16u);
    EXPECT_EQ(offsetof(JointPosServoCmd, pos), 17u);
    EXPECT_EQ(offsetof(JointPosServoCmd, speed_feed_forward_flag), 57u);
    EXPECT_EQ(offsetof(JointPosServoCmd, speed_feed_forward), 59u);
    EXPECT_EQ(offsetof(JointPosServoCmd, current_feed_forward), 99u);

    // The 65 bytes from 9 up to 74 lie between the start of data and the closing byte end_2, which
    // makes 75 in all.
    EXPECT_EQ(sizeof(CanFdDataCmd), 75u);
    EXPECT_EQ(offsetof(CanFdDataCmd, len), 2u);
    EXPECT_EQ(offsetof(CanFdDataCmd, can_id), 3u);
    EXPECT_EQ(offsetof(CanFdDataCmd, com), 7u);
    EXPECT_EQ(offsetof(CanFdDataCmd, cycle), 8u);
    EXPECT_EQ(offsetof(CanFdDataCmd, data), 9u);
    EXPECT_EQ(offsetof(CanFdDataCmd, end_2), 74u);

    EXPECT_EQ(sizeof(CanFdEndingCmd), 71u);
    EXPECT_EQ(sizeof(sram_con_data_t), 430u);
}

TEST(QvBaseData, EnumerationValues)
{
    struct Case {
        int value, expected;
    };
    // An enumerator without an explicit value takes its number from its position, so inserting one
    // ahead of it would silently shift it. These samples turn such a shift into a failure.
    const Case cases[] = {
        {CTRL_MODE_WAIT_CFG, 1}, {CTRL_MODE_MOTION, 3}, {CTRL_MODE_PROGRAM, 5},
        {WORK_MODE_SIMULATION, 1}, {ENUM_IK_ERROR, 4099}, {ENUM_OVERSPEED_ERROR, 4103},
        {ENUM_COLLOSION_ERROR, 4109}, {ENUM_CICULAR_ERROR, 4113}, {ENUM_INTERSECTION_ERROR, 4117},
        {ENUM_ALGO_ERROR, 4118}, {ENUM_CURRENT_SERVO_MODE, 1}, {SOURCE_ID_TRAJECTORY_REACH, 65282},
        {SOURCE_ID_DEX, 65287}, {static_cast<int>(SOURCE_ID_END_KEY), 65281},
        {JOINT_CFG_SET_ALL, 14}, {UPDATE_DRAG_FINISH, 30}, {JOINT_CFG_SET_EXPAND_LIMIT, 43},
        {E_Blend_Bezier_End_Mode, 20}, {E_ARM_EMERGENCY_STOP, 64}, {E_Move_Through_Current, 80},
        {E_ARM_SENSOR_DRAG, 97}, {E_ARM_TEACH, 112}, {Re_Gripper_Stop, 3},
        {CUSTOM_EXPAND_MODE_MAX, 4}, {ARM_MCU, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected);
}

TEST(QvBaseData, RecordingHoldsTenMinutesAtTwoMilliseconds)
{
    // 300000 entries at 2 ms each are 600 s. sizeof is worked out at compile time, so the large
    // array is never touched.
    EXPECT_EQ(sizeof(QvBaseData::re_trajectory.Joint) / sizeof(JOINT), 300000u);
}

TEST(QvBaseData, PackedDataBitsStartAtBitZero)
{
    // The order of bit-fields in a byte is up to the compiler, so the raw byte is inspected:
    // di_state_1 must be bit 0 (0x01) and io_mode11 bit 7 (0x80), together 0x81.
    packedData p{};
    p.di_state_1 = 1;
    p.io_mode11 = 1;
    uint8_t raw;
    std::memcpy(&raw, &p, 1);
    EXPECT_EQ(raw, 0x81);
}

} // namespace
