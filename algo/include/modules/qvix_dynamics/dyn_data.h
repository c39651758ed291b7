/* Joint-space dynamics data: identification tables per robot type, the
 * filtered motion state and the torque-to-current conversion.
 * Torques in Nm, currents in A, modeling joint angles in rad. */
#ifndef DYN_DATA_H
#define DYN_DATA_H

#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One joint's friction record (a row of DynParam.joint_param). */
typedef struct {
    float fc; /* Coulomb friction, Nm */
    float fv; /* viscous coefficient (type 1, Nm s/rad) or exponential amplitude (type 2, Nm) */
    float vs; /* velocity scale of the exponential part, rad/s */
    float of; /* constant offset, Nm */
    float kf; /* load-friction factor */
} Dynamics_Parameter;

/* The motion state of one cycle; index = joint, the first dof entries live. */
typedef struct {
    float ref_q[ALGO_MAX_JOINTS];
    float ref_dq[ALGO_MAX_JOINTS];
    float ref_ddq[ALGO_MAX_JOINTS];
    float tau_total[ALGO_MAX_JOINTS];
    float tau_link[ALGO_MAX_JOINTS];
    float tau_load[ALGO_MAX_JOINTS];
    float tau_friction[ALGO_MAX_JOINTS];
    float fb_q[ALGO_MAX_JOINTS];
    float fb_dq[ALGO_MAX_JOINTS];
    float fb_ddq[ALGO_MAX_JOINTS];
    float fb_tau[ALGO_MAX_JOINTS];
    float fb_temp[ALGO_MAX_JOINTS];
} DynMotionState;

/* 0, or -1 for a type without data (nothing written then). Writes the first
 * dof entries of each output and refreshes the direction and constant tables. */
int dyn_get_robot_identification_data(int type, float load_factor[], float torque_constant[],
                                      Dynamics_Parameter friction[]);
/* 70 values: links 1..7, ten per link. Returns 0. */
int dyn_get_robot_link_dynamics_params(float out[]);
/* Eight all-zero records. Returns 0. */
int dyn_get_robot_friction_temperature_params(int ignored, Dynamics_Parameter out[]);
void dyn_get_torque_direction(float out[ALGO_MAX_JOINTS]);

/* Advances the filters and differences by one step of dt seconds. Returns
 * 0, or -1 when the feedback holds a value that is not a number: that
 * sample is refused and nothing advances. */
int dyn_get_motion_state(DynMotionState* state, float dt);

/* current[i] = torque[i] / torque constant for the joints below dof; returns
 * dof, or -1 (currents set to 0) for a type without identification data. */
int dyn_Nm_to_A(const float torque[], float current[]);

#ifdef __cplusplus
}
#endif

#endif /* DYN_DATA_H */
