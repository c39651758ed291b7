// Publishers of the command interface that the other subsystems call, from
// any thread.
#pragma once

#include <cstdint>

#include "qvBase.h"
#include "qv_algorithm.h"

void update_joint_speed(uint8_t com, int id, float value);
void update_joint_acc(uint8_t com, int id, float value);
void update_joint_pos_min(uint8_t com, int id, float value);
void update_joint_pos_max(uint8_t com, int id, float value);
void update_joint_version(uint8_t com, int id, int value);
// While one lives, the joint reports of its thread wait and are published
// when it ends. Our own joint-config reader receives those reports in the
// publishing thread, and its handlers take the force mutex: the bus parser
// makes one before it takes that mutex, so that it publishes after it.
class JointReportsHeld {
public:
    JointReportsHeld();
    ~JointReportsHeld();
    JointReportsHeld(const JointReportsHeld&) = delete;
    JointReportsHeld& operator=(const JointReportsHeld&) = delete;

private:
    bool outer_; // an inner one leaves the reports to the outer one
};
void update_drag_finish(int num);
void pub_arm_status();
void pub_move_reach(MoveInfo move_info);
void pub_modbus_back(ModbusBack modbus_back);
void pub_update_state();
// The six-axis load calibration report "six_force_cfg"; state 1 success, 0 failure.
void pub_six_cfg(const FORCE_SET_POSE& pose, int state);
