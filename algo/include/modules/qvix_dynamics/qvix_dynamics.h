/* Total dynamics, joint-torque drag teaching, collision detection and the
 * estimators built on the same model. One implicit instance; every call of
 * the hub advances the shared motion state, whichever caller. */
#ifndef QVIX_DYNAMICS_H
#define QVIX_DYNAMICS_H

#include "dyn_data.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Mode 0 drag teaching, mode 1 collision and estimation (doubles fb_dq).
 * 0, or -1 for a robot type without identification data or model. */
int libalgo_dyn_calc_total_dynamics(int mode, float dt);
/* tau_total of the last hub call as motor currents (A); dyn_Nm_to_A's result. */
int libalgo_get_dynamics_feedforward(float current[]);
/* Copy of the shared motion state. */
void libalgo_dyn_get_total_state(DynMotionState* out);

/* Currents (A) for the joints below dof; 0, or -1 when a joint lies beyond
 * its modeling limits or the robot type has no identification data
 * (current[] untouched then). */
int libalgo_dyn_drag_teaching(float current[], float dt);
/* 0 clear or check off, -1 collision. */
int libalgo_dyn_collision_detection(float dt);
int libalgo_dyn_joint_impedance_control(const float q_target[], float current[], float dt);
int libalgo_dyn_external_torque_estimation(float tau_ext[], float dt);
/* frame non-zero: flange frame, 0: base frame. 0, or -1 (nothing written)
 * for a rank-deficient Jacobian or a failed inversion. */
int libalgo_dyn_external_force_estimation(int frame, float wrench[6], float dt);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_DYNAMICS_H */
