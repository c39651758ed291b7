// The bridge link: exchanges with the CAN-FD bridge, the frames the
// controller sends on both buses and the parser of what comes back.
#pragma once

#include <cstdint>

#include "qvBase.h"
#include "qv_fdcan_exchange.h"

// ---- CAN id plan ----
constexpr uint32_t CANID_RADIO_STATUS_READ = 0x7F;
constexpr uint32_t CANID_RADIO_POS = 0x2F;
constexpr uint32_t CANID_RADIO_CURRENT = 0x4F;
constexpr uint32_t CANID_RADIO_REGISTER = 0x0F;
constexpr uint32_t CANID_RADIO_STATUS_BASE = 0x82;   // + joint, except joint 5
constexpr uint32_t CANID_RADIO_STATUS_J5 = 0x5FE;
constexpr uint32_t CANID_RADIO_REGISTER_BASE = 0xF2; // + joint, except joint 5
constexpr uint32_t CANID_RADIO_REGISTER_J5 = 0x3FE;
constexpr uint32_t CANID_ENDING_STATUS = 0x87;
constexpr uint32_t CANID_ENDING_REGISTER = 0xF7;
constexpr uint32_t CANID_GENERAL_BASE = 0x01;        // + node
constexpr uint32_t CANID_GENERAL_REPLY_BASE = 0x101; // + node
constexpr uint32_t CANID_GENERAL_POS_BASE = 0x201;
constexpr uint32_t CANID_GENERAL_POS_REPLY_BASE = 0x501;
constexpr uint32_t CANID_GENERAL_STATE_BASE = 0x601;
constexpr uint32_t CANID_GENERAL_STATE_REPLY_BASE = 0x701;
constexpr uint32_t ENDING_NODE_ID = 0xFE; // the tool board, sent as CAN id 0xFE
constexpr uint32_t CANID_ENDING_GENERAL_REPLY = 0x1FE;

// Radio selector values (last payload byte of a radio frame).
constexpr uint8_t RADIO_SEL_SPEED_FF = 64;
constexpr uint8_t RADIO_SEL_CURRENT_FF = 16;
constexpr uint8_t RADIO_SEL_ONE_JOINT = 7; // + joint
constexpr uint8_t RADIO_SEL_TARGET_254 = 14;
constexpr uint8_t RADIO_SEL_ALL = 15;
constexpr uint8_t RADIO_JOINT_SLOTS = 7;

// Radio payload sizes and the place of the tool area in each.
constexpr uint8_t RADIO_STATUS_READ_LEN = 24;
constexpr uint8_t RADIO_POS_LEN = 64;
constexpr uint8_t RADIO_CURRENT_LEN = 48;
constexpr uint8_t RADIO_REGISTER_LEN = 64;
constexpr int RADIO_POS_TOOL_AREA = 56;
constexpr int RADIO_CURRENT_TOOL_AREA = 28;
constexpr int RADIO_REGISTER_TOOL_AREA = 50;
constexpr int RADIO_REGISTER_SLOT_SIZE = 7;

constexpr uint8_t FDCAN_MCU_REG_JOINT_ONLINE = 1; // bridge register written [01 01 01 n]

struct __attribute__((packed)) PosForamat {
    int32_t pos; // 0.0001 degree
    int16_t foreward_speed;
    int16_t foreward_current;
};

struct __attribute__((packed)) FDcanSendForamat2F {
    PosForamat joint[7];
    uint8_t end_data[7];
    uint8_t flag;
};
static_assert(sizeof(FDcanSendForamat2F) == 64, "position payload is 64 bytes");

struct __attribute__((packed)) FDcanSendForamat4F {
    int32_t current[7];
    uint8_t end_data[19];
    uint8_t flag;
};
static_assert(sizeof(FDcanSendForamat4F) == 48, "current payload is 48 bytes");

struct __attribute__((packed)) FDcanJointFormat {
    int32_t current;
    int32_t speed;
    int32_t pos;
    uint16_t err;
    uint16_t voltage;
    uint16_t temperature;
    uint8_t enable; // bit 0 enabled, bit 7 brake released
    uint32_t joint_count;
};
static_assert(sizeof(FDcanJointFormat) == 23, "radio status is 23 bytes");

struct __attribute__((packed)) FDcanJointGeneralFormat_CANID500 {
    int32_t current;
    int32_t speed;
    int32_t pos;
    uint8_t enable;
    uint16_t err;
};
static_assert(sizeof(FDcanJointGeneralFormat_CANID500) == 15, "position reply is 15 bytes");

struct __attribute__((packed)) FDcanJointGeneralFormat_CANID700 {
    uint16_t err;
    uint16_t voltage;
    uint16_t temperature;
    uint8_t enable;
    uint8_t brake;
    int32_t pos;
    int32_t current;
};
static_assert(sizeof(FDcanJointGeneralFormat_CANID700) == 16, "state reply is 16 bytes");

// Drive error code standing for "frames of this joint lost" (bridge flag).
constexpr uint16_t JOINT_ERR_FRAME_LOST = 0xF000;

// ---- exchanges ----
int send_fdcan_data(int* mcu_can0_send_buf_size, int* mcu_can1_send_buf_size);
// Returns 0, or -1 (nothing exchanged) for more than 64 bytes or a null payload.
int send_fdcan_direct(uint32_t can_id, uint8_t* data, uint8_t data_len, uint8_t* recive_data);
int send_fdcan_data_read(int* mcu_can0_send_buf_size, int* mcu_can1_send_buf_size);
QVHalSpiDev* spi_init();

// ---- frame builders ----
int funcRadioJointCfg();
int funcRadioStatusRead();
int funcRadioFdcan2StatusRead(int joint_id);
int funcRadioFdcan2JointPos(int joint_id, float pos, int servo_cycle, uint8_t speed_feed_enable,
                            float speed_feed_forward);
int funcRadioRegisterWrite(ARM_DEVICE device, uint8_t id, uint8_t reg, uint16_t value);
int funcRadioRegisterWriteInt(ARM_DEVICE device, uint8_t id, uint8_t reg, int value);
int funcRadioRegisterRead(ARM_DEVICE device, uint8_t id, uint8_t reg, uint8_t len);
int funcGeneralFrameWR(uint8_t com, uint32_t id, uint8_t* data, uint8_t len);
int funcGeneralFrameWR(uint8_t com, uint32_t id, uint8_t* data); // four bytes
int funcGeneralJointregistRead(ARM_DEVICE device, uint32_t id, uint8_t addr, uint8_t len);
int funcGeneralJointregistWrite(ARM_DEVICE device, uint32_t id, uint8_t addr, uint16_t value);
int funcGeneralJointregistWriteInt(ARM_DEVICE device, uint32_t id, uint8_t addr, int value);
int funcGeneralJointPos(uint8_t com, int id, float pos);
int funcGeneralJointReadState(uint8_t com, int id);
int funcGeneralJointReadInfo(ARM_DEVICE device, uint8_t joint_id);
int funcWriteToMcu(uint8_t* data, int len);
int funcWriteToMcuValue(uint8_t addr, uint8_t value1, uint8_t value2);
int funcMcuRegisterRead(uint8_t addr, uint8_t len);
int funcMcuRegisterRead(uint8_t addr, uint8_t len, uint8_t* data);

// ---- receive side ----
int funcPortocolFdcanReciveData(uint8_t* data_rx, int size, int* mcu_can0_send_buf_size,
                                int* mcu_can1_send_buf_size);
int funcJointRegisterDataHandle(uint8_t com, uint8_t joint_id, uint8_t* data_rx, int size);
