// Adapters through which the controller calls the algorithm library.
#pragma once

// Limits in degrees (per second, per second squared), one entry per joint.
void invoke_libalgo_set_jointlim_max(const float* joint_max);
void invoke_libalgo_set_jointlim_min(const float* joint_min);
void invoke_libalgo_set_joint_vel_maxlim(const float* vel_max);
void invoke_libalgo_set_joint_acc_maxlim(const float* acc_max);

// Raw six-axis force in, joints in degrees; writes the sensor-frame,
// work-frame and tool-frame forces. Returns 0.
int invoke_force_data_takeoff_extra_force_choose_coordinate_system(float* joints, float* force,
                                                                    float* f_sensor, float* f_work,
                                                                    float* f_tool);
