// Firmware update of one arm joint through its bus bootloader (boot-control
// register 73, image blocks on CAN id 0x7F0 + n, replies on 0x100 + n, n the
// node number 1..7).
#pragma once

#include <cstdint>

enum JointState {
    JOINT_STATE_IDLE = 0,
    JOINT_STATE_INIT = 1,
    JOINT_STATE_HANDSHARK = 2,
    JOINT_STATE_UPGRADING = 3,
    JOINT_STATE_COMPLETED = 4,
    JOINT_STATE_ERROR = 5
};

constexpr uint32_t JOINT_UPDATE_BLOCK_CANID = 0x7F0; // + node number
constexpr uint32_t JOINT_UPDATE_REPLY_CANID = 0x100; // + node number
constexpr int JOINT_UPDATE_NODES = 10;

extern int gJointAck[JOINT_UPDATE_NODES];
extern int gCurrentUpdateJoint;

// 0 done, 1 no handshake, -1 image not read or not written (or n outside
// 1..7), 2 the new application did not report its start.
int joint_update(int n, const char* file);
// Power sequence before joint jobs: the nodes restart into their bootloaders.
int joint_init();
int joint_get_ack(int id);
void joint_set_ack(int id, int ack);
// Takes the joints' bootloader replies of one receive half; -1 for a missing
// or short buffer.
int funcPortocolFdcanJointUpdateReciveData(const uint8_t* data_rx, int size);
