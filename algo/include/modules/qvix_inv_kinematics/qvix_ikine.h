/* Inverse kinematics: the front end, the over-speed test and the per-family
 * solvers. Angles in radians (user convention unless said otherwise),
 * lengths in metres. Results: 0 solved, -1 no solution, -2 solution outside
 * the joint limits, -4 no solver for the configured robot type. */
#ifndef QVIX_IKINE_H
#define QVIX_IKINE_H

#include "qvix_matrix.h"
#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

/* target: tool centre point in the work frame; euler_flag 1 takes the
 * orientation from the Euler angles instead of the quaternion. */
int inverse_kinematics(const float* ref, const Pose* pose, float* out, int euler_flag);

/* Work-frame pose to the arm base (before the mounting rotation). */
Matrix calc_Tbase2tool_from_Pose(Pose pose, int euler_flag);

/* 0, or the number (index + 1) of the first joint whose step exceeds
 * ratio x velocity limit x control period; -1 for a missing vector. */
int joint_overspeed_judgment(const float* q_from, const float* q_to, float ratio);

/* Six-axis solvers: target is the tool centre point in the base frame
 * (work frame removed); they apply mounting and tool themselves. */
int inverse_kinematics_qv6(Matrix target, const float* ref, float* out);
int inverse_kinematics_dud63_2(Matrix target, const float* ref, float* out);
int inverse_kinematics_dud63_3(Matrix target, const float* ref, float* out);
int inverse_kinematics_tav6(Matrix target, const float* ref, float* out);

/* Helpers of the TAV solver. */
double find_nearest_joint(const double* reference, double* candidate, const double* tolerance, double lower,
                          double upper);
int find_min_index(const double* values, int count);

/* Seven-axis solvers: target is the flange in the base frame (work frame,
 * mounting and tool removed). The DI75 solver adds the offsets to ref in
 * place. */
int inverse_kinematics_qv_75(Mat target, float* ref, float* out);
int inverse_kinematics_plx7(Mat target, const float* ref, float* out);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_IKINE_H */
