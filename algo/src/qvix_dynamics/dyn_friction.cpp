/*
 * Computes the friction torque of one joint from its coefficient record, velocity and link torque.
 * dyn_calc_friction derives one sign from the velocity and hands it to the base, load and
 * temperature terms, while the type number selects the formula; no state is kept between calls.
 */
#include "dyn_friction.h"

#include <math.h>

extern "C" {

float private_sign(float x)
{
    // The band around zero keeps sign-dependent friction from flipping with noise at standstill.
    if (x > 0.001f)
        return 1.0f;
    if (x < -0.001f)
        return -1.0f;
    return 0.0f;
}

float dyn_calc_base_friction(const Dynamics_Parameter* record, int type, float s, float v)
{
    if (record == nullptr)
        return 0.0f;
    if (type == 1) {
        // Implausible coefficients switch the joint's friction off.
        if (fabsf(record->fc) > 100.0f || fabsf(record->fv) > 100.0f)
            return 0.0f;
        return record->fc * s + record->fv * v;
    }
    // With fc 2, fv 1, vs 0.5 and v 0.5 this gives 2 + (1 - 0.368) = 2.632, plus of, which applies
    // at standstill too.
    if (type == 2)
        return s * (record->fc + record->fv * (1.0f - expf(-fabsf(v / record->vs)))) + record->of;
    return 0.0f;
}

float dyn_calc_load_friction(float s, float tau, float kf)
{
    return kf * s * fabsf(tau);
}

float dyn_calc_temperature_friction(const Dynamics_Parameter* params, float s, float v, float temperature)
{
    (void)params;
    (void)s;
    (void)v;
    (void)temperature;
    return 0.0f;
}

float dyn_calc_friction(const Dynamics_Parameter* record, const Dynamics_Parameter* temperature_params, int type,
                        float v, float temperature, float tau_link)
{
    if (record == nullptr)
        return 0.0f;
    const float s = private_sign(v);
    const float base = dyn_calc_base_friction(record, type, s, v);
    const float load = type == 2 ? dyn_calc_load_friction(s, tau_link, record->kf) : 0.0f;
    return load + base + dyn_calc_temperature_friction(temperature_params, s, v, temperature);
}

} // extern "C"
