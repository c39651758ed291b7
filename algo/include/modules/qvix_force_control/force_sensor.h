/* Wrist force sensor: the latest raw wrench, its load compensation in the
 * sensor, tool and work frames, the origin shift used while calibrating, and
 * the identification of the sensor's load from four poses.
 * Wrenches are float[6]: Fx, Fy, Fz (N), Tx, Ty, Tz (Nm). Joint vectors are
 * float[7] user angles in radians, entries beyond the arm's joints 0. */
#ifndef FORCE_SENSOR_H
#define FORCE_SENSOR_H

#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The load-compensated wrench in three frames; torques are about the
 * sensor's reference point in all three. */
typedef struct {
    float f_sensor[6];
    float f_tool[6];
    float f_work[6];
} FORCE_DATA_PURE;

/* Raw data. A one-axis sensor keeps Fz only; the inertial sample is kept for
 * an integrated sensor only. */
void set_force_sensor_data(const float w[6]);
void get_force_sensor_data(float out[6]);
void set_imu_sensor_data(const float s[6]);
void get_imu_sensor_data(float out[6]);
void initialize_force_data(void);
void initialize_force_calibration_data(void);

/* Frames and matrices. */
void force_sensor_data_frame_revise(const float in[6], float out[6]);
void libalgo_set_matrix_world_to_flange(const float q[7]);
/* Tool frame in the work frame at the joints of the last pipeline call. */
Matrix libalgo_get_matrix_work_to_tool(void);
void roEuler2Matrix(const float e[3], float R[9]);              /* Rz Ry Rx, row-major */
void roPoseEuler2Matrix(const float pose[6], float T[16]);      /* row-major 4 x 4 */
/* W (row-major 6 x 6) expresses a wrench in the frame given by the pose,
 * about that frame's origin: F' = R^T F, T' = R^T (T - p x F). */
void get_wrench_transformation_matrix_a_to_b(const float pose[6], float W[36]);

/* Run-time pipeline; each call advances the smoothing of the raw wrench. */
void get_force_data_after_takeoff_extra_force(const float q[7], float out[6]);
FORCE_DATA_PURE force_data_takeoff_extra_force_choose_coordinate_system(const float q[7]);

/* Origin calibration: w is replaced by the wrench about the sensor's origin,
 * which also feeds the calibration smoothing. */
void libalgo_get_origin_calibration_force(float w[6]);
void libalgo_get_origin_calibration_and_filter_force(float out[6]);

/* Load identification from rec's four poses (the one-axis fit uses the
 * first two). rec->Center receives the fitted load once the fit itself has
 * succeeded, also when the check of the poses against it then fails. Only a
 * successful identification is installed: on failure the calibration in
 * force stays as it was. */
CALIBRATION_RESULT libalgo_set_sensor_calibration_data(sensor_calibration* rec);
int comput_sensor_center(sensor_calibration* rec);
int comput_sixdim_sensor_center(sensor_calibration* rec);
int comput_onedim_sensor_center(sensor_calibration* rec);
Algo_Center_G libalgo_get_sensor_calibration_data(void);
void libalgo_set_sensor_calibration_data_zero_shift(Algo_Center_G c);

/* The present reading less the modelled load becomes the zero offset. */
void force_sensor_zero_shift_processing(const float q[7]);
void six_dimensional_force_zero(const float q[7]);
void one_dimensional_force_zero(const float q[7]);

#ifdef __cplusplus
}
#endif

#endif /* FORCE_SENSOR_H */
