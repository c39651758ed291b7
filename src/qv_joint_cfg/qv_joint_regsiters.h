// Register numbers of the joint drives and of the tool board.
#pragma once

enum JOINT_REGISTERS {
    JOINT_CMD_SYS_ID = 1,
    JOINT_CMD_FW_VERSION = 3,
    JOINT_CMD_ENABLE = 10,
    JOINT_CMD_SAVE = 12,
    JOINT_CMD_ZERO_POS = 14,
    JOINT_CMD_CLEAR_ERR = 15,
    JOINT_CMD_MODE = 48,
    JOINT_CMD_MAX_SPEED = 65,
    JOINT_CMD_MAX_ACC = 66,
    JOINT_CMD_MAX_DEC = 67,
    JOINT_CMD_MIN_POSITION = 68, // two registers, i32
    JOINT_CMD_MAX_POSITION = 70  // two registers, i32
};

// Boot-control registers of the joints and of the tool board.
constexpr unsigned char JOINT_CMD_BOOT = 0x49;
constexpr unsigned char ENDING_REG_BOOT = 0x18;

// Values written to a boot-control register, and the values its bootloader
// answers with.
constexpr unsigned char BOOT_CMD_RELEASE = 0;   // leave the bootloader for the application
constexpr unsigned char BOOT_CMD_HANDSHAKE = 6; // stay in the bootloader for an image
constexpr unsigned char BOOT_CMD_START = 3;     // start the new application
constexpr unsigned char BOOT_ACK_READY = 2;
constexpr unsigned char BOOT_ACK_STARTED = 3;
constexpr unsigned char BOOT_ACK_BLOCK = 5;

// Values of JOINT_CMD_MODE.
constexpr unsigned short JOINT_MODE_POSITION = 3;
constexpr unsigned short JOINT_MODE_CURRENT = 1;

// Units of the limit registers: MAX_SPEED counts 0.06 degree per second,
// MAX_ACC 1/8 degree per second squared, the position limits 0.0001 degree.
constexpr double JOINT_SPEED_UNIT = 0.06;
constexpr double JOINT_ACC_PER_UNIT = 8.0;
constexpr double JOINT_POS_UNIT = 0.0001;

enum ENDING_REGISTERS {
    ENDING_REG_HARD_VERSION = 2,
    ENDING_REG_SOFT_VERSION = 3,
    ENDING_REG_POWER_OUTPUT = 7,
    ENDING_REG_RS485_BPS = 8,
    ENDING_REG_OUTPUT_CHANNEL = 11,
    ENDING_REG_SAVE_TO_FLASH = 12,
    ENDING_REG_SYS_ERROR = 13,
    ENDING_REG_CLEAR_ERROR = 14,
    ENDING_REG_MODBUS_RTU = 15,
    ENDING_REG_DI_STATE_0 = 18,
    ENDING_REG_DI_STATE_1 = 19,
    ENDING_REG_DO_STATE_0 = 20,
    ENDING_REG_DO_STATE_1 = 21,
    ENDING_REG_IO1_Mode = 29,
    ENDING_REG_IO2_Mode = 30,
    ENDING_REG_GRIPPER_MIN_LIMIT = 33,
    ENDING_REG_GRIPPER_MAX_LIMIT = 34,
    ENDING_REG_GRIPPER_SAVE_FLASH = 35,
    ENDING_REG_GRIPPER_SPEED = 36,
    ENDING_REG_GRIPPER_FORCE = 37,
    ENDING_REG_GRIPPER_CATCH = 38,
    ENDING_REG_GRIPPER_CATCH_CONTINUE = 39,
    ENDING_REG_GRIPPER_RELEASE = 40,
    ENDING_REG_GRIPPER_SET_POS = 41,
    ENDING_REG_GRIPPER_OVER_STATE = 42,
    ENDING_REG_HAND_GESTURE = 66,
    ENDING_REG_HAND_STATUS = 67,
    ENDING_REG_HAND_SPEED = 73,
    ENDING_REG_HAND_FORCE = 74,
    ENDING_REG_HAND_SEQ = 75,
    ENDING_REG_HAND_TARGET_ANGLE1 = 86,
    ENDING_REG_HAND_TARGET_ANGLE2 = 87,
    ENDING_REG_HAND_TARGET_ANGLE3 = 88,
    ENDING_REG_HAND_TARGET_ANGLE4 = 89,
    ENDING_REG_HAND_TARGET_ANGLE5 = 90,
    ENDING_REG_HAND_TARGET_ANGLE6 = 91,
    ENDING_REG_MODBUS_WRITE_LEN = 92,
    ENDING_REG_MODBUS_READ_LEN = 93,
    ENDING_REG_MODBUS_WRITE = 96,
    ENDING_REG_MODBUS_READ = 112,
    ENDING_REG_GRIPPER_STATE = 128,
    ENDING_REG_HAND_OPERATE = 160,
    ENDING_REG_HAND_FOLLOW_TARGET1 = 161,
    ENDING_REG_HAND_FOLLOW_TARGET2 = 162,
    ENDING_REG_HAND_FOLLOW_TARGET3 = 163,
    ENDING_REG_HAND_FOLLOW_TARGET4 = 164,
    ENDING_REG_HAND_FOLLOW_TARGET5 = 165,
    ENDING_REG_HAND_FOLLOW_TARGET6 = 166,
    ENDING_REG_HAND_DEXTER_INFO = 167,
    ENDING_REG_FORCE_MANU = 195,
    ENDING_REG_FORCE_VERSION = 196,
    ENDING_REG_FORCE = 197
};
