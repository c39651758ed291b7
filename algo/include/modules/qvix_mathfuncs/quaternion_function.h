/* Quaternion arithmetic; quaternions are (w, x, y, z), passed by value. */
#ifndef QUATERNION_FUNCTION_H
#define QUATERNION_FUNCTION_H

#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

Quat multi_q0q1(Quat q0, Quat q1);
Quat norm_quat(Quat q);
float dot_quat(Quat q0, Quat q1);
Quat inv_quat(Quat q);
Quat multi_cq(float k, Quat q);
Quat my_slerp(Quat q0, Quat q1, float t);
Quat exp_omiga(float ax, float ay, float az);
Quat log_quat(Quat q);

/* Quaternion rate of the angular velocity omega at q, and back. */
Quat Veulr2Vq(Quat q, const float omega[3]);
void Vquat2Veulr(Quat q, Quat dq, float omega[3]);

Quat d_slerp(Quat q0, Quat q1, float s, float ds);
float d_slerp_vom(Quat q0, Quat q1, float s, Quat dq);

/* Keep *q_stored in the hemisphere of q. */
void same_direction_om(Quat* q_stored, Quat q);
float length_om(Quat* q_stored, Quat q);

#ifdef __cplusplus
}
#endif

#endif /* QUATERNION_FUNCTION_H */
