/* Hybrid force-position control: each Cartesian axis of a planned tool pose
 * either follows the plan, is driven by an admittance controller on the
 * compensated sensor wrench, or both; an optional pose-adaptive controller
 * keeps the tool's z axis perpendicular to its direction of motion. */
#ifndef FORCE_POSITION_HYBRID_H
#define FORCE_POSITION_HYBRID_H

#include <stdint.h>

#include "force_sensor.h"
#include "force_sensor_drag.h"
#include "qvix_static_matrix.h"
#include "robot_define.h"
#include "utils_extra_filter.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Mass, damping and stiffness of the force-tracking controllers. */
typedef struct {
    float force_M;
    float force_B;
    float force_K;
    float torque_M;
    float torque_B;
    float torque_K;
} FORCE_POSITION_HYBRID_CONTROL_PARAM;

typedef struct {
    float pid[3];
    float reference_position[3];
    float target_direction[3];
    float rotation_axis[3];
    SlidingAverageBankDouble displacement_window;
    LPF3_double angle_filter;
    float gain;
    float target_angle;
    float angle_error;
    float angle_integral;
    float direction_scale;
    float force_threshold;
    int32_t active;
    int32_t active_count;
} POSE_ADAPTIVE_STATE;

void initialize_force_position(void);
/* Brings the spring, floating and force-tracking controllers to rest at the
 * displacement they have reached (end of a pause or slow-stop ramp). */
void initialize_force_position_pause(void);

/* 0, or -1 (previous set kept) when a value is zero, negative or not finite. */
int libalgo_set_force_position_hybrid_control_param(FORCE_POSITION_HYBRID_CONTROL_PARAM p);
FORCE_POSITION_HYBRID_CONTROL_PARAM libalgo_get_force_position_hybrid_control_param(void);
FORCE_POSITION_HYBRID_CONTROL_PARAM* libalgo_init_force_position_hybrid_control_param(void);

/* q: joints (rad); frame: WORK_MODE or TOOL_MODE, another value returns the
 * plan untouched; modes: FORCE_CONTROL_AXES_MODE per axis; desired: wrench
 * (N, Nm); limit: m/s for x, y, z and degrees per second for rx, ry, rz;
 * plan: planned tool pose in the work frame. Returns the commanded pose. */
Pose force_position_hybrid_control(const float q[7], int32_t frame, const int32_t modes[6], const float desired[6],
                                   const float limit[6], Pose plan);
Pose force_position(int32_t frame, const int32_t modes[6], const float desired[6], const float limit[6],
                    const FORCE_DATA_PURE* wrench, Pose plan);
void impedance_controller(IMPEDANCE_AXIS* axis, FORCE_CONTROL_STATE* state, int i);
void pose_adaptive_controller(POSE_ADAPTIVE_STATE* pa, FORCE_CONTROL_STATE* state);
Pose force_position_hybrid_control_transform(FORCE_CONTROL_STATE* state, Pose plan);

#ifdef __cplusplus
}
#endif

#endif /* FORCE_POSITION_HYBRID_H */
