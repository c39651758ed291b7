/* Configuration and per-cycle feedback of the algorithm library.
 * One implicit instance: every function works on the same record.
 * All-zero (dof 0) until libalgo_set_robot_and_sensor_type loads a model. */
#ifndef LIBALGO_INTERFACE_H
#define LIBALGO_INTERFACE_H

#include <stdint.h>

#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Per-joint configuration; only the four limits (user convention) are read
 * by the library, the other members are carried along untouched. */
typedef struct {
    float reserved_0;
    float reserved_1;
    float reserved_2;
    float reserved_3;
    float reserved_4;
    float reserved_5;
    float reserved_6;
    float reserved_7;
    float reserved_8;
    float reserved_9;
    float jointlim_max;     /* rad */
    float jointlim_min;     /* rad */
    float joint_vel_maxlim; /* rad/s */
    float joint_acc_maxlim; /* rad/s^2 */
    float reserved_14;
    float reserved_15;
    float reserved_16;
} JointCfgData;

/* Model selection: clears every setting, then loads the model's defaults.
 * 0, or -1 when the pair has no defaults (dof stays 0). */
int libalgo_set_robot_and_sensor_type(RobotType type, SensorType sensor);
int libalgo_init(void);
int libalgo_clear(void);
int libalgo_get_robot_type(void);
int libalgo_get_sensor_type(void);
int libalgo_get_rbt_dof(void);

void libalgo_set_robot_install_angle(const Euler* angle);
void libalgo_get_robot_install_angle(Euler* angle);
void libalgo_get_robot_install_angle_matrix(Matrix* m);
void libalgo_get_robot_gravity_acc(float gravity[3]);

void libalgo_set_payload_params(const PayloadCfg* payload);
void libalgo_get_payload_params(PayloadCfg* payload);

void libalgo_set_tool_cs_params(const Coord* tool);
void libalgo_get_tool_cs_params(Coord* tool);
void libalgo_get_tool_cs_matrix(Matrix* m);
void libalgo_set_work_cs_params(const Coord* work);
void libalgo_get_work_cs_params(Coord* work);
/* Maps base coordinates to work-frame coordinates. */
void libalgo_get_work_cs_to_base_matrix(Matrix* m);

int libalgo_set_safety_level(uint16_t level);
int libalgo_get_safety_level(void);

void libalgo_set_dh_params(const DH* dh);
void libalgo_get_dh_value(DH* dh);
void libalgo_set_dh_compensation_value(const DH* dh);
void libalgo_get_dh_compensation_value(DH* dh);
void libalgo_set_dh_params_default(void);
void libalgo_get_dh_params_default(DH* dh);
int libalgo_check_dh_params_is_default(void);

void libalgo_set_link_dynamics_params(const float* params);
void libalgo_get_link_dynamics_params(float* params);
void libalgo_set_link_dynamics_params_default(void);
void libalgo_get_link_dynamics_params_default(float* params);
void libalgo_get_dynamics_params(DynParam* param);
/* 49 floats: friction rows of joints 0..6, then k_i, then k_l. */
void libalgo_set_dynamics_identification_params(const float* params);
/* 14 floats: k_g of joints 0..6, then k_f of joints 0..6. */
void libalgo_set_drag_regulation_factor(const float factor[14]);
int libalgo_set_dynamics_model_type(int type);
int libalgo_get_dynamics_model_type(void);

void libalgo_set_control_loop_period(float period);
float libalgo_get_control_loop_period(void);

void libalgo_set_tcp_config(const TcpCfg* cfg);
TcpCfg* libalgo_get_tcp_config(TcpCfg* cfg);

void libalgo_set_joint_config(int16_t joint, const JointCfgData* cfg);
void libalgo_get_joint_config(int16_t joint, JointCfgData* cfg);

void libalgo_set_jointlim_max(const float lim[8]);
void libalgo_set_jointlim_min(const float lim[8]);
void libalgo_set_joint_vel_maxlim(const float lim[8]);
void libalgo_set_joint_acc_maxlim(const float lim[8]);
void libalgo_get_jointlim_max(float lim[8]);
void libalgo_get_jointlim_min(float lim[8]);
void libalgo_get_joint_vel_maxlim(float lim[8]);
void libalgo_get_joint_acc_maxlim(float lim[8]);
/* Limits plus the DH offsets. */
void libalgo_get_modeling_jointlim_max(float lim[8]);
void libalgo_get_modeling_jointlim_min(float lim[8]);

void libalgo_update_feedback_data(const RobotState* state);
/* Positions in the modeling convention. */
void libalgo_get_robot_feedback_data(RobotState* state);

void libalgo_set_joint_direction(const float* direction);
void libalgo_get_joint_direction(float* direction);

void libalgo_set_user_collision_threshold(const float threshold[7][3]);
void libalgo_get_user_collision_threshold(float threshold[7][3]);

void libalgo_set_trajectory_planning_joint_cmd(const float cmd[8]);
void libalgo_get_trajectory_planning_joint_cmd(float cmd[8]);
/* Last measured joint angles, user convention. */
void libalgo_get_trajectory_planning_joint_cur(float cur[8]);

int libalgo_set_system_all_dof(int dof);
int libalgo_get_system_all_dof(void);

void libalgo_set_is_avoid_Singularity(int flag);
int libalgo_get_is_avoid_Singularity(void);

#ifdef __cplusplus
}
#endif

#endif /* LIBALGO_INTERFACE_H */
