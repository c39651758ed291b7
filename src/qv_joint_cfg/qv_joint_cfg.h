// Joint register operations: limits, enable, zero, clear and servo mode in
// user units, turned into register frames on the bus queues; the software
// limits also go to the algorithm library.
#pragma once

#include <cstdint>

#include "qvBase.h"

// Index 255 addresses every joint of the bus at once.
constexpr uint8_t JOINT_INDEX_ALL = 255;

void funcConfigJointServoMode(JOINT_SERVO_MODE mode);

void funcConfigJointEnable(ARM_DEVICE device, uint8_t id, bool enable);
void funcGeneralConfigJointEnable(ARM_DEVICE device, uint8_t id, bool enable);
void funcConfigJointClearError(ARM_DEVICE device, uint8_t id);
void funcGeneralConfigJointClearError(ARM_DEVICE device, uint8_t id);
void funcConfigJointZeroPos(ARM_DEVICE device, uint8_t id);
void funcGeneralConfigJointZeroPos(ARM_DEVICE device, uint8_t id);

// Hardware position limits in degrees, stored in the joint and in its record.
void funcConfigJointMaxLimit(ARM_DEVICE device, uint8_t id, float value);
void funcGeneralConfigJointMaxLimit(ARM_DEVICE device, uint8_t id, float value);
void funcConfigJointMinLimit(ARM_DEVICE device, uint8_t id, float value);
void funcGeneralConfigJointMinLimit(ARM_DEVICE device, uint8_t id, float value);
// Hardware speed (degrees per second) and acceleration (degrees per second
// squared) limits of joints 0..7.
void funcConfigJointMaxSpeed(ARM_DEVICE device, uint8_t id, float value);
void funcConfigJointMaxACC(ARM_DEVICE device, uint8_t id, float value);

// Software limits: kept in the joint records and handed to the algorithm
// library for all joints at once; index dof is the expansion axis.
void funcConfigJointSoftwareMaxLimit(ARM_DEVICE device, uint8_t id, float value);
void funcConfigJoinSoftwaretMinLimit(ARM_DEVICE device, uint8_t id, float value);
void funcConfigJointSoftwareMaxSpeed(ARM_DEVICE device, uint8_t id, float value);
void funcConfigJointSoftwareMaxACC(ARM_DEVICE device, uint8_t id, float value);

void funcConfigExpandMaxLimit(float value);
void funcConfigExpandMinLimit(float value);
void funcConfigExpandMaxSpeed(float value);
void funcConfigExpandMaxACC(float value);

// The values written to the limit registers.
int32_t joint_pos_to_register(float degrees);
uint16_t joint_speed_to_register(float degrees_per_second);
uint16_t joint_acc_to_register(float degrees_per_second2);
