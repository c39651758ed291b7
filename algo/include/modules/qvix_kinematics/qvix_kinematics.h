/* Forward kinematics of every arm model.
 * Joint angles are in the user convention (radians); each member adds the
 * configured DH offsets itself. Lengths in metres, single precision. */
#ifndef QVIX_KINEMATICS_H
#define QVIX_KINEMATICS_H

#include "qvix_universal_kin.h" /* the module's DH chain, Jacobians, singularities */
#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Front ends: they select the member by the configured robot type and
 * compose it with the stored work (W), mounting (I) and tool (T) frames. */
Pose forward_kinematics(const float* q);                      /* W I F T */
Pose_data forward_kinematics_for_unity(const float* q);       /* I F T, no work frame */
Matrix forward_kinematics_e(const float* q);                  /* F */
Matrix forward_kinematics_world_to_flange(const float* q);    /* I F */
Pos forward_kinematics_pos(const float* q);                   /* W I F applied to the TCP */
Pos forward_kinematics_pos_calibration(const float* q);       /* I F applied to the TCP */
Matrix forward_kinematics_rotate(const float* q);             /* rotation of W I R T, 3 x 3 */
Matrix forward_kinematics_rotate_flange(const float* q);      /* rotation of W I R, 3 x 3 */

/* Closed-form members: flange transform, its rotation (4 x 4 header, zero
 * translation and bottom row) and its translation. The twists are fixed per
 * family; only the lengths a family is built from are read. */
Matrix forward_kinematics_e_vo65(const float* q);
Matrix forward_kinematics_rotate_vo65(const float* q);
Pos forward_kinematics_pos_vo65(const float* q);

Matrix forward_kinematics_e_dud63_2(const float* q);
Matrix forward_kinematics_rotate_dud63_2(const float* q);
Pos forward_kinematics_pos_dud63_2(const float* q);

Matrix forward_kinematics_e_dud63_3(const float* q);
Matrix forward_kinematics_rotate_dud63_3(const float* q);
Pos forward_kinematics_pos_dud63_3(const float* q);

Matrix forward_kinematics_e_tav6(const float* q);
Matrix forward_kinematics_rotate_tav6(const float* q);
Pos forward_kinematics_pos_tav6(const float* q);

Matrix forward_kinematics_e_di75(const float* q);
Matrix forward_kinematics_rotate_di75(const float* q);
Pos forward_kinematics_pos_di75(const float* q);

/* RAV72: these read the DH record themselves on every call; the rotation
 * comes back under a 3 x 3 header. */
Matrix forward_kinematics_e_plx7(const float* q);
Matrix forward_kinematics_rotate_plx7(const float* q);
Pos forward_kinematics_pos_plx7(const float* q);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_KINEMATICS_H */
