// Adapters through which the controller calls the algorithm library: the
// controller's degrees, degrees per second and milliamperes become the
// library's radians and amperes, and library failures become error codes.
#pragma once

#include <cstdint>
#include <string>

#include "force_position_hybrid.h"
#include "robot_define.h"
#include "teach.h"
#include "trajectory_planning.h"

struct BaseCoord;
struct ToolFrame;
struct Dynamics_Parameter;

// Calibration data set of the six-axis load calibration.
struct FORCE_SET_POSE {
    float target[4][7];     // joint angles of the four poses, degrees
    float force_data[4][6]; // wrench measured at each pose
};

// ---- configuration and feedback ----
int invoke_libalgo_init();
int invoke_libalgo_set_robot_type(std::string model, std::string sensor);
// The name tables of the robot-type selection; an unknown name gives 0.
RobotType invoke_robot_type_of(const std::string& model);
SensorType invoke_sensor_type_of(const std::string& sensor);
// The joint count the library loads for this model and sensor; 0 for a name
// it does not know or a pair it has no defaults for. Reads constant tables only.
int invoke_robot_default_dof(const std::string& model, const std::string& sensor);
void invoke_libalgo_set_control_loop_period(float period);
float invoke_libalgo_get_control_loop_period();
// Converts alpha and offset of *dh to radians in place.
int invoke_libalgo_set_dh_params(DH* dh);
// Limits in degrees (per second, per second squared), eight entries.
void invoke_libalgo_set_jointlim_max(const float* joint_max);
void invoke_libalgo_set_jointlim_min(const float* joint_min);
void invoke_libalgo_get_jointlim_max(float* joint_max);
void invoke_libalgo_get_jointlim_min(float* joint_min);
void invoke_libalgo_set_joint_vel_maxlim(const float* vel_max);
void invoke_libalgo_set_joint_acc_maxlim(const float* acc_max);
// Radians per second (squared), unconverted.
void invoke_libalgo_get_joint_vel_maxlim(float* vel_max);
void invoke_libalgo_get_joint_acc_maxlim(float* acc_max);
void invoke_libalgo_set_robot_install_angle(float u, float v, float h);
void invoke_libalgo_get_robot_install_angle(float* u, float* v, float* h);
void invoke_libalgo_set_tool_cs_params(ToolFrame tool);
void invoke_libalgo_set_work_cs_params(BaseCoord work);
void invoke_set_tcp_cpnfig();
int invoke_libalgo_set_safety_level(short level);
int invoke_libalgo_set_dynamics_model_type(int type);
int invoke_libalgo_get_dynamics_model_type();
void invoke_libalgo_set_dynamics_identification_params(Dynamics_Parameter p);
void invoke_libalgo_update_feedback_data();

// ---- kinematics, dynamics and safety (joints in degrees) ----
Pose invoke_forward_kinematics(const float* joints);
Matrix invoke_forward_kinematics_e(const float* joints);
Pose invoke_forward_kinematics_for_unity(const float* joints);
// 0, a library failure (4099 recorded) or -3 for an over-speed (4103
// recorded); q_out in degrees except after a library failure.
int invoke_inverse_kinematics_with_judgment_overspeed(const float* q_in, const Pose* target,
                                                      float* q_out, uint8_t flag);
int invoke_inverse_kinematics(const float* q_in, const Pose* target, float* q_out, uint8_t flag);
int invoke_joint_overspeed_judgment(const float* q_current, const float* q_solve, float ratio);
int invoke_kin_robot_singularity_analyse(const float* q);
Coord invoke_work_coordinate_system_calibration(multi_joint joints[3]);
// Currents out in milliamperes.
int invoke_libalgo_dyn_drag_teaching(float period, float* currents);
int invoke_libalgo_dyn_collision_detection(short level, float dt);
int invoke_sf_check_error();

// ---- planner, jog, step and streaming (joints in degrees) ----
int invoke_initialize_trajectory();
// The planner's result: 1 queued, 0 refused (ring full).
int invoke_libalgo_add_queue_point(PLAN_INPUT_POINT point, float* joint_cmd);
void invoke_libalgo_clear_input_point();
uint8_t invoke_trajectory_Pre_Planning();
TRAJECTORY_OUT invoke_trajectory_Planning(const float* joint_cmd);
TRAJECTORY_OUT invoke_stop_joint(const float* speeds, const float* angles);
TRAJECTORY_OUT invoke_pause_joint(const float* joint_cmd);
TRAJECTORY_OUT invoke_slow_stop(const float* joint_cmd);
void invoke_initialize_pause();
int invoke_singnal_joint_init(float angle, float ratio);
int invoke_singnal_joint_working(int joint, TEACH_DIRECTION dir, TEACH_STATE state, float* speed,
                                 float* angle);
int invoke_position_init(Pose start, float ratio);
int invoke_attitude_init(Pose start, float ratio);
int invoke_teach_position(COORDINATE_SYSTERM_MODE mode, const float* joints, const int* signals,
                          TEACH_STATE state, float* linear_speed, Pose* target);
int invoke_teach_attitude(COORDINATE_SYSTERM_MODE mode, const int* signals, TEACH_STATE state,
                          float* angular_speed, Pose* target);
Pose invoke_step_position(float* joints, COORDINATE_SYSTERM_MODE mode,
                          COORDINATE_SYSTERM_DIRECTION dir, float length);
Pose invoke_step_attitude(float* joints, COORDINATE_SYSTERM_MODE mode,
                          COORDINATE_SYSTERM_DIRECTION dir, float angle);
int invoke_initialize_Interpolation_Joint(float* joints);
void invoke_initialize_Interpolation_Cartesian(float* joints);
TRAJECTORY_OUT invoke_Interpolation(int flag, float t1, float t2, float* a, float* b);
// a and b hold position and quaternion (seven floats, ten slots).
TRAJECTORY_OUT invoke_Interpolation_Cartesian(int flag, float t1, float t2, float* a, float* b);

// ---- force control ----
int invoke_initialize_drag_teaching();
Pose invoke_libalgo_force_sensor_drag_teaching(float* joints, COORDINATE_SYSTERM_MODE mode,
                                               const uint8_t* axis_modes, uint8_t virtual_wall);
Pose invoke_force_position_hybrid_control(float* joints, COORDINATE_SYSTERM_MODE mode,
                                          const uint8_t* axis_modes, const float* desired,
                                          const float* limits, Pose planned);
int invoke_force_init();
int invoke_initialize_force_control();
int invoke_libalgo_set_force_position_hybrid_control_param(
    const FORCE_POSITION_HYBRID_CONTROL_PARAM* p);
void invoke_libalgo_get_origin_calibration_force(float* force);
// Raw six-axis force in, joints in degrees; writes the sensor-frame,
// work-frame and tool-frame forces. Returns 0.
int invoke_force_data_takeoff_extra_force_choose_coordinate_system(float* joints, float* force,
                                                                    float* f_sensor, float* f_work,
                                                                    float* f_tool);
uint8_t invoke_libalgo_set_sensor_calibration_data(const FORCE_SET_POSE* data);
