/* Joint friction laws: type 1 Coulomb plus viscous, type 2 exponential with a
 * load-dependent term. Torques in Nm, velocities in rad/s. */
#ifndef DYN_FRICTION_H
#define DYN_FRICTION_H

#include "dyn_data.h"

#ifdef __cplusplus
extern "C" {
#endif

/* +1 above 0.001, -1 below -0.001, else 0. */
float private_sign(float x);
float dyn_calc_base_friction(const Dynamics_Parameter* record, int type, float s, float v);
float dyn_calc_load_friction(float s, float tau, float kf);
/* Accepted for the interface; always 0. */
float dyn_calc_temperature_friction(const Dynamics_Parameter* params, float s, float v, float temperature);
float dyn_calc_friction(const Dynamics_Parameter* record, const Dynamics_Parameter* temperature_params, int type,
                        float v, float temperature, float tau_link);

#ifdef __cplusplus
}
#endif

#endif /* DYN_FRICTION_H */
