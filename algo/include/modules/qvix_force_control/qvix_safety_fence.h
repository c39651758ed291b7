/* Fences: a box the arm stays inside or outside of, or a plane it stays on
 * one side of. Set-up with its placement tests and the cyclic contact
 * checks, on the capsule envelope of the arm and its tool. Metres in the
 * world frame, joint angles in radians. */
#ifndef QVIX_SAFETY_FENCE_H
#define QVIX_SAFETY_FENCE_H

#include <stdint.h>

#include "qvix_safety_geometry.h"
#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FENCE_CUBOID 0
#define FENCE_SINGLE_PLANE 1
/* Any other fence type means that no fence is tested; this one is held
 * until the first set-up is accepted. */
#define FENCE_NONE (-1)

/* The box, then three points of the plane; their order fixes its positive side. */
typedef struct {
    float x_min;
    float x_max;
    float y_min;
    float y_max;
    float z_min;
    float z_max;
    Pos p1;
    Pos p2;
    Pos p3;
} FenceGeometry;

typedef struct {
    int32_t fence_type;
    /* the box is written only by a box set-up, the plane only by a plane set-up */
    FenceGeometry geometry;
    int32_t robot_side;     /* box: 0 the arm stays inside, 1 outside */
    int32_t placement_mode; /* box: 0 run the placement test, 1 refuse */
    float joints[8];        /* the joints given with the set-up */
} FenceConfig;

/* Body points of the placement tests: PJA_min[0..2] and PJB_max[0..2] are the
 * lower and upper points of three body pairs, PJA_min[3 + i] the centre of
 * tool sphere i. */
extern Pos PJA_min[8];
extern Pos PJB_max[3];

/* Result: 0 accepted; 1 the arm at the joints given is not on the allowed
 * side (also placement_mode 1 with robot_side 0); 2 the box is invalid (also
 * placement_mode 1 with robot_side 1); 3 the plane points lie on one line.
 * Only an accepted set-up replaces the active fence; a refused one leaves the
 * fence accepted before in force. A robot type without a fence model, or a
 * fence type other than box and plane, is accepted without a test. */
int32_t libalgo_set_fence_para(int32_t fence_type, int32_t placement_mode, int32_t robot_side,
                               const FenceGeometry* geometry, const float joints[8]);
/* The active fence. */
FenceConfig libalgo_get_fence_para(void);
int32_t libalgo_get_fence_type(void);

/* count: tool spheres in use, 0..5; q: one angle per joint of the model. */
void calc_joint_points_VO65(const float* q, int count);
void calc_joint_points_DI75(const float* q, int count);
void calc_joint_points_ZUZ63OD(const float* q, int count);
void calc_joint_points_ZOD65(const float* q, int count);
void calc_joint_points_RIV62(const float* q, int count);
void calc_joint_points_RAV72(const float* q, int count);

/* 0 when the body points and the whole tool spheres lie inside the box
 * (faces may be touched), else 1. The zod65 members serve ZOD65 and ZAD63
 * with their own geometry and every other type with the RIV62 geometry. */
int is_Robot_inside_vo65(const FenceGeometry* box, const float* q, int count);
int is_Robot_inside_di75(const FenceGeometry* box, const float* q, int count);
int is_Robot_inside_zuz63OD(const FenceGeometry* box, const float* q, int count);
int is_Robot_inside_zod65(const FenceGeometry* box, const float* q, int count);
int is_Robot_inside_rav72(const FenceGeometry* box, const float* q, int count);

/* 0 when the arm and tool lie wholly outside the box without touching it, else 1. */
int is_Robot_outside_vo65(FenceGeometry box, const float* q, int count);
int is_Robot_outside_di75(FenceGeometry box, const float* q, int count);
int is_Robot_outside_zuz63OD(FenceGeometry box, const float* q, int count);
int is_Robot_outside_zod65(FenceGeometry box, const float* q, int count);
int is_Robot_outside_rav72(FenceGeometry box, const float* q, int count);

/* +1 when the whole envelope keeps clear on the positive side of the plane
 * through p1, p2, p3, -1 on the negative side, 0 otherwise. */
int relation_of_VO65_and_plane(const float* q, int count, float x1, float y1, float z1, float x2, float y2,
                               float z2, float x3, float y3, float z3);
int relation_of_DI75_and_plane(const float* q, int count, float x1, float y1, float z1, float x2, float y2,
                               float z2, float x3, float y3, float z3);
int relation_of_ZUZ63OD_and_plane(const float* q, int count, float x1, float y1, float z1, float x2,
                                  float y2, float z2, float x3, float y3, float z3);
int relation_of_ZOD65_and_plane(const float* q, int count, float x1, float y1, float z1, float x2,
                                float y2, float z2, float x3, float y3, float z3);
int relation_of_RAV72_and_plane(const float* q, int count, float x1, float y1, float z1, float x2,
                                float y2, float z2, float x3, float y3, float z3);

/* 1 when the arm and tool keep clear of the active fence's surface, or when
 * there is nothing to test; 0 on contact. q: user joint angles. */
int isCollision_fence_tool(const float* q);
int isCollision_cuboid_fence_tool_VO65(const float* q);
int isCollision_cuboid_fence_tool_DI75(const float* q);
int isCollision_cuboid_fence_tool_ZUZ63OD(const float* q);
int isCollision_cuboid_fence_tool_ZOD65(const float* q);
int isCollision_cuboid_fence_tool_RAV72(const float* q);
int isCollision_singlefence_tool_VO65(const float* q);
int isCollision_singlefence_tool_DI75(const float* q);
int isCollision_singlefence_tool_QV63II(const float* q); /* the ZUZ63OD model */
int isCollision_singlefence_tool_ZOD65(const float* q);
int isCollision_singlefence_tool_RAV72(const float* q);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_SAFETY_FENCE_H */
