/* Records and selectors that cross the algorithm library's boundary.
 * Units: metres, radians, seconds, kilograms, newtons, amperes.
 * Euler angles mean R = Rz(rz) * Ry(ry) * Rx(rx); quaternions are (w, x, y, z). */
#ifndef ROBOT_DEFINE_H
#define ROBOT_DEFINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Joint-indexed arrays have room for eight joints. */
#define ALGO_MAX_JOINTS 8

/* The model and sensor selectors are 32-bit and may carry values outside
 * their enumerators (a refused model, a universal arm's free sensor code). */
#ifdef __cplusplus
#define ALGO_SELECTOR_BASE : int32_t
#else
#define ALGO_SELECTOR_BASE
#endif

typedef float VEC6[6];

/* Small dense matrix, row-major; only irow x iline cells carry meaning. */
typedef struct {
    int16_t irow;
    int16_t iline;
    float data[4][4];
} Matrix;

typedef struct {
    float w;
    float x;
    float y;
    float z;
} Quat;

typedef struct {
    float x;
    float y;
    float z;
} Pos;

typedef struct {
    float rx;
    float ry;
    float rz;
} Euler;

typedef struct {
    Pos position;
    Quat quaternion;
    Euler euler;
} Pose;

typedef struct {
    Pose pose;
    Matrix T_BT;
} Pose_data;

typedef struct {
    float x;
    float y;
    float z;
    float rx;
    float ry;
    float rz;
} Coord;

typedef struct {
    float d[ALGO_MAX_JOINTS];
    float a[ALGO_MAX_JOINTS];
    float alpha[ALGO_MAX_JOINTS];
    float offset[ALGO_MAX_JOINTS];
    float err_d[ALGO_MAX_JOINTS];
    float err_a[ALGO_MAX_JOINTS];
    float err_alpha[ALGO_MAX_JOINTS];
    float err_theta[ALGO_MAX_JOINTS];
} DH;

typedef enum ALGO_SELECTOR_BASE {
    VO65 = 0,
    DI75 = 1,
    DUR63I = 2,
    ZUZ63OD = 3,
    DAZ63IVI = 4,
    ZOD65 = 5,
    RIV62 = 6,
    RAV72 = 7,
    ZAD63 = 8,
    UNIVERSAL = 9,
    DOD63UV = 10
} RobotType;

typedef enum ALGO_SELECTOR_BASE {
    _B = 0,
    _ZF = 1,
    _SF = 2,
    ISF = 3
} SensorType;

typedef struct {
    float mass;
    float com[3];
    float inertia[6]; /* Ixx, Ixy, Ixz, Iyy, Iyz, Izz about the centre of mass */
    float radius;
} PayloadCfg;

typedef struct {
    float Fx;
    float Fy;
    float Fz;
    float Tx;
    float Ty;
    float Tz;
} ForceSensor;

typedef struct {
    float ref_position[ALGO_MAX_JOINTS];
    float fb_position[ALGO_MAX_JOINTS];
    float fb_velocity[ALGO_MAX_JOINTS];
    float fb_temperature[ALGO_MAX_JOINTS];
    float fb_current[ALGO_MAX_JOINTS];
    float fb_voltage[ALGO_MAX_JOINTS];
    int32_t encoder_motor[ALGO_MAX_JOINTS];
    int32_t encoder_link[ALGO_MAX_JOINTS];
    int16_t joint_enable_state;
    ForceSensor fb_force;
} RobotState;

typedef struct {
    float linear_vel_limit;
    float linear_acc_limit;
    float angular_vel_limit;
    float angular_acc_limit;
} TcpCfg;

typedef struct {
    float k_g[ALGO_MAX_JOINTS];
    float k_f[ALGO_MAX_JOINTS];
    float k_l[ALGO_MAX_JOINTS];
    float k_i[ALGO_MAX_JOINTS];
    float joint_param[ALGO_MAX_JOINTS][5]; /* fc, fv, vs, of, kf */
    float link_dyn_param[80];              /* ten values per link */
} DynParam;

typedef enum {
    FAILED_CALIBRATION = 0,
    SUCCESSFUL_CALIBRATION = 1
} CALIBRATION_RESULT;

typedef enum {
    WORK_MODE = 0,
    TOOL_MODE = 1
} COORDINATE_SYSTERM_MODE;

typedef enum {
    X_DIRECTION = 0,
    Y_DIRECTION = 1,
    Z_DIRECTION = 2,
    RX_DIRECTION = 3,
    RY_DIRECTION = 4,
    RZ_DIRECTION = 5
} COORDINATE_SYSTERM_DIRECTION;

typedef struct {
    float f[6];
} multi_f;

typedef struct {
    float joint[7];
} multi_joint;

typedef struct {
    float rx;
    float ry;
    float rz;
    float f0[6];
    Matrix G_b;
} Algo_Center_G;

typedef struct {
    multi_f f_6[4];
    multi_joint joint_angle[4];
    Algo_Center_G Center;
} sensor_calibration;

#ifdef __cplusplus
}
#endif

#endif /* ROBOT_DEFINE_H */
