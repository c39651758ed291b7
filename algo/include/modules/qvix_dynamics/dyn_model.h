/* Closed-form inverse-dynamics models, one per arm family. Each reads fb_q and
 * fb_dq of the motion state (no accelerations: gravity, Coriolis and
 * centrifugal torques only), the payload, the gravity vector and the few DH
 * lengths its chain is built from, and writes tau_link and tau_load.
 * Link parameters: ten per link (Ixx, Ixy, Ixz, Iyy, Iyz, Izz, m cx, m cy,
 * m cz, m) in the modified-DH frame of the joint. */
#ifndef DYN_MODEL_H
#define DYN_MODEL_H

#include "dyn_data.h"

#ifdef __cplusplus
extern "C" {
#endif

void libalgo_dyn_calc_link_dynamics_vo65(DynMotionState* state, const float* link_params);
void libalgo_dyn_calc_link_dynamics_di75(DynMotionState* state, const float* link_params);
void libalgo_dyn_calc_link_dynamics_qv63II(DynMotionState* state, const float* link_params);  /* ZUZ63OD, DOD63UV */
void libalgo_dyn_calc_link_dynamics_qv63III(DynMotionState* state, const float* link_params); /* DAZ63IVI */
void libalgo_dyn_calc_link_dynamics_tav6(DynMotionState* state, const float* link_params);    /* ZOD65, RIV62, ZAD63 */
void libalgo_dyn_calc_link_dynamics_rav72(DynMotionState* state, const float* link_params);

#ifdef __cplusplus
}
#endif

#endif /* DYN_MODEL_H */
