/* Capsule envelope of the arm and its tool, and the distance kernel of the
 * collision checks. Points are in metres in the world frame (the base turned
 * by the installation matrix); angles in radians. */
#ifndef QVIX_SAFETY_H
#define QVIX_SAFETY_H

#include <stdint.h>

#include "qvix_safety_global.h"
#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SAFETY_JOINT_CAPSULES 4
#define SAFETY_LINK_CAPSULES 10

typedef struct {
    Pos foot;
    float distance;
} LineFoot;

/* Tool links built by an end-point routine; radius entries from count on are 0. */
typedef struct {
    int32_t count;
    float radius[SAFETY_TOOL_SPHERES];
} ToolLinkInfo;

/* Point tables written by the end-point routines and read by the checks.
 * PJA[0..3]-PJB[0..3]: joint capsules; PJA[4 + i]: centre of tool sphere i.
 * PLA/PLB: the arm links of the model, then the tool links in build order. */
extern Pos PJA[SAFETY_JOINT_CAPSULES + SAFETY_TOOL_SPHERES];
extern Pos PJB[SAFETY_JOINT_CAPSULES];
extern Pos PLA[SAFETY_LINK_CAPSULES];
extern Pos PLB[SAFETY_LINK_CAPSULES];
/* Envelope entries in use, packed to the front by update_ToolSpheresModel. */
extern ToolSphere tool_spheres_para[SAFETY_TOOL_SPHERES];

/* Packs the envelope entries in use; returns their number, 0..5. Positions
 * from that number on keep what they held. */
int update_ToolSpheresModel(void);

Matrix standard_dh(float theta, float d, float a, float alpha); /* Rz Tz Tx Rx */
Matrix modified_dh(float theta, float d, float a, float alpha); /* Rx Tx Rz Tz */
Matrix T_eye(void);

/* q: one angle per joint (7 for DI75 and RAV72, else 6); count: tool spheres
 * to place, clamped to 0..5. A null q writes nothing and builds no link. */
ToolLinkInfo calc_all_end_points_VO65(const float* q, int count);
ToolLinkInfo calc_all_end_points_DI75(const float* q, int count);
ToolLinkInfo calc_all_end_points_ZUZ63OD(const float* q, int count); /* also DOD63UV */
ToolLinkInfo calc_all_end_points_ZOD65(const float* q, int count);   /* also ZAD63 */
ToolLinkInfo calc_all_end_points_RIV62(const float* q, int count);
ToolLinkInfo calc_all_end_points_RAV72(const float* q, int count);

/* Euclidean distances. A segment or line whose ends coincide is its point. */
float distance_p2p(Pos p, Pos q);
/* 1 when p, taken to lie on the line a-b, lies between a and b inclusive. */
int isPinL(Pos p, Pos a, Pos b);
LineFoot distance_p2l(Pos p, Pos a, Pos b);
float distance_p2ls(Pos p, Pos a, Pos b);
float distance_ls2ls(Pos p1, Pos p2, Pos q1, Pos q2);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_SAFETY_H */
