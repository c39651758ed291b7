/* Recursive Newton-Euler model over the configured DH table (modified form;
 * the standard-form DI75 table is re-read with shifted twists) and the
 * payload regression matrix. */
#ifndef DYN_UNIVERSAL_MODEL_H
#define DYN_UNIVERSAL_MODEL_H

#include "qvix_matrix.h"
#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Modeling angles; gravity in the base frame; dof joints from the store. */
void libalgo_dyn_calculate_dynamics_universal_model(const float* q, const float* dq, const float* ddq,
                                                    float* tau_link, float* tau_load, const float gravity[3],
                                                    const float* link_params);
/* Mode 1: dof x 10 joint-space regressor J^T An (flange Jacobian in the
 * flange frame); any other mode: An itself, 6 x 10, rows fx fy fz nx ny nz,
 * columns m, m cx, m cy, m cz, Ixx, Ixy, Ixz, Iyy, Iyz, Izz at the flange. */
Mat libalgo_dyn_get_payload_regression_matrix(const float* q, int mode);

#ifdef __cplusplus
}
#endif

#endif /* DYN_UNIVERSAL_MODEL_H */
