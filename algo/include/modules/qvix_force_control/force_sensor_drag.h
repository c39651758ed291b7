/* Force-sensor drag teaching: one admittance controller per Cartesian axis
 * driven by the compensated sensor wrench moves a target pose of the tool,
 * slowed near singular configurations and joint limits by the singularity
 * wall. The records and the axis controller are shared with the hybrid
 * force-position control, which keeps its own instances. */
#ifndef FORCE_SENSOR_DRAG_H
#define FORCE_SENSOR_DRAG_H

#include <stdint.h>

#include "force_sensor.h"
#include "robot_define.h"
#include "utils_extra_filter.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What each Cartesian axis does under force control. */
typedef enum {
    ANCHOR_MODE = 0,
    FLOATING_MODE = 1,
    SPRING_MODE = 2,
    MOTION_MODE = 3,
    FORCE_TRACKING_MODE = 4,
    FLOATING_MOTION_MODE = 5,
    SPRING_MOTION_MODE = 6,
    FORCE_TRACKING_MOTION_MODE = 7,
    FORCE_TRACKING_POSE_ADAPTIVE_MODE = 8,
    NumberOfTypes_force_control_axes_mode = 9
} FORCE_CONTROL_AXES_MODE;

/* Floating controller of sensor drag: mass, damping, stiffness for the
 * translational and the rotational axes; the spare values are unread. */
typedef struct {
    float force_spare;
    float force_M;
    float force_B;
    float force_K;
    float torque_spare;
    float torque_M;
    float torque_B;
    float torque_K;
} FT_SENSOR_DRAG_CONTROL_PARAM;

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

/* Limits applied to one axis. */
typedef struct {
    float force_limit;
    int32_t force_limit_enable;
    float shoulder_scale;
    float elbow_wrist_scale;
    float joint_limit_scale;
    int32_t shoulder_flag;
    int32_t elbow_flag;
    int32_t wrist_flag;
    int32_t joint_limit_flag;
} FREEDRIVE_AXIS;

/* One controller family: wrench along the frame's axes, the axis outputs and
 * the target pose of the tool in the work frame. Speed limits are m/s for the
 * translational and degrees per second for the rotational axes. */
typedef struct {
    float force[6];
    float desired_force[6];
    float offset[6];
    float velocity[6];
    float limit_velocity[6];
    SlidingAverageBankDouble velocity_window;
    int32_t frame;
    int32_t axis_mode[6];
    Matrix target;
    Matrix adaptive_rotation;
    float period;
    int32_t pose_adaptive_enable;
} FORCE_CONTROL_STATE;

void initialize_drag_teaching(void);
/* One drag period at joints q (rad). frame: WORK_MODE or TOOL_MODE; another
 * value holds the target pose. modes: FORCE_CONTROL_AXES_MODE per axis.
 * Returns the target pose of the tool in the work frame. */
Pose libalgo_force_sensor_drag_teaching(const float q[7], int32_t frame, const int32_t modes[6],
                                        uint8_t virtual_wall_enable);
Pose freedrive_control(int32_t frame, const int32_t modes[6], const float desired[6], const float limit[6],
                       const FORCE_DATA_PURE* wrench);
void freedrive_impedance_controller(IMPEDANCE_AXIS* axis, const FREEDRIVE_AXIS* limits, FORCE_CONTROL_STATE* state,
                                    int i);
Pose force_control_transform(FORCE_CONTROL_STATE* state);

/* Singularity wall, shared by sensor drag and hybrid control. */
void initialize_drag_singular_wall(void);
void libalgo_enable_drag_singular_wall(int32_t on);
void calculate_drag_singular_wall(int32_t* shoulder_flag, int32_t* elbow_flag, int32_t* wrist_flag,
                                  int32_t* joint_limit_flag, float* shoulder_scale, float* elbow_wrist_scale,
                                  float* joint_limit_scale);

/* 0, or -1 (set kept) when a value is not finite, a mass is not positive or
 * a damping or stiffness is negative. */
int libalgo_set_ft_sensor_drag_control_param(FT_SENSOR_DRAG_CONTROL_PARAM p);
FT_SENSOR_DRAG_CONTROL_PARAM libalgo_get_ft_sensor_drag_control_param(void);
FT_SENSOR_DRAG_CONTROL_PARAM* libalgo_init_ft_sensor_drag_control_param(void);
FT_SENSOR_DRAG_CONTROL_PARAM* libalgo_init_ft_sensor_drag_virtual_wall_mode_control_param(void);

#ifdef __cplusplus
}
#endif

#endif /* FORCE_SENSOR_DRAG_H */
