/* Hybrid force-position control: the admittance state of its axis
 * controllers. */
#ifndef FORCE_POSITION_HYBRID_H
#define FORCE_POSITION_HYBRID_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* State and parameters of one axis controller; six make an impedance object
 * (x, y, z, rx, ry, rz). */
typedef struct {
    float x;
    float v;
    float a;
    float x_prev;
    float v_prev;
    float a_prev;
    float deadband;
    float motion_counterforce;
    float rest_velocity;
    int32_t deadband_enable;
    float M;
    float B;
    float K;
    float adaptive_B;
    float adaptive_B_prev;
    int32_t adaptive_enable;
    int32_t velocity_smoothing_enable;
} IMPEDANCE_AXIS;

/* Brings the spring, floating and force-tracking controllers to rest at the
 * displacement they have reached (end of a pause or slow-stop ramp). */
void initialize_force_position_pause(void);

#ifdef __cplusplus
}
#endif

#endif /* FORCE_POSITION_HYBRID_H */
