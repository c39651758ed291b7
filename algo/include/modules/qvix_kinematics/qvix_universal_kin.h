/* Kinematics from the DH record alone: link transforms, the chain in several
 * frames, Jacobians and the singularity classification.
 * Angle convention strings: "modeling" means the angles already include the
 * DH offsets; any other string (or none) makes the functions add them. */
#ifndef QVIX_UNIVERSAL_KIN_H
#define QVIX_UNIVERSAL_KIN_H

#include "qvix_mathfuncs.h"
#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Link i (from 0) at angle q[i]; no offset is added here. */
Matrix kin_get_MDH_Ti(int i, const DH* dh, const float* q); /* Rx(alpha) Tx(a) Rz(q) Tz(d) */
Matrix kin_get_SDH_Ti(int i, const DH* dh, const float* q); /* Rz(q) Tz(d) Tx(a) Rx(alpha) */

/* frame: "T0n", "T0t", "Tbn", "Tbt", "Twn", "Twt", "T02", "T05", "T06";
 * any other string gives W x I. Refreshes the stored partial products. */
Matrix kin_universal_kinematics_Tn(const float* q, const char* convention, const char* frame);

/* 6 x dof; rows 0..2 linear, 3..5 angular velocity. */
MatrixDim7 kin_calc_jacobe_Jx(const float* q, const char* convention, int tool);
MatrixDim7 kin_calc_jacobe_Jn(const float* q, const char* convention); /* flange, flange frame */
MatrixDim7 kin_calc_jacobe_Jt(const float* q, const char* convention); /* TCP, tool frame */
MatrixDim7 kin_calc_jacobe_J0(const float* q, const char* convention); /* TCP, work frame */

/* 0 regular, -1 shoulder, -2 elbow, -3 wrist; distance (may be null)
 * receives the shoulder distance in metres. */
int kin_robot_singularity_analyse(const float* q, const char* convention, float* distance);
void kin_set_singularity_thresholds(float elbow, float wrist, float shoulder);
void kin_singularity_thresholds_init(void);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_UNIVERSAL_KIN_H */
