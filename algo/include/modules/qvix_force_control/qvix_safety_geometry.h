/* Geometry primitives of the fence and envelope checks: planes, boxes,
 * segments and small vector operations. Metres in the world frame, single
 * precision; no allocation, no lock, no logging. */
#ifndef QVIX_SAFETY_GEOMETRY_H
#define QVIX_SAFETY_GEOMETRY_H

#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

/* dst = src / |src|; returns the squared length of src. src and dst must be
 * different vectors; a zero src gives not-a-number components. */
float vector2norm(const Pos* src, Pos* dst);


/* A x + B y + C z + D = 0; (A, B, C) is the normal, never normalised. */
typedef struct {
    float A;
    float B;
    float C;
    float D;
} Plane;

/* Axis-aligned box. */
typedef struct {
    float x_min;
    float x_max;
    float y_min;
    float y_max;
    float z_min;
    float z_max;
} Cuboid;

/* Distances of the last point given to distance_p2cuboidface from the face
 * rectangles z = z_max, z = z_min, x = x_max, x = x_min, y = y_min, y = y_max. */
extern float dp2face[6];

/* The plane through P1, P2, P3; their order fixes the positive side.
 * Collinear points give the all-zero plane. */
Plane getPlaneFromPoints(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                         float z3);
/* +1, -1 by the sign of A x + B y + C z + D, 0 exactly on the plane. */
int getPointSideOfPlane(float x, float y, float z, float A, float B, float C, float D);
float pointToPlaneDistance(float x, float y, float z, float A, float B, float C, float D);
/* 1 when the point is farther than r from the plane, else 0. */
int is_point_to_plane(float x, float y, float z, float r, float A, float B, float C, float D);
/* 1 when the three points do not span a plane (collinear or coincident). */
int isCoplanar(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3);

void distance_p2cuboidface(const Cuboid* box, float x, float y, float z);
/* 1 when a sphere keeps clear of every face (touching is clear), else 0;
 * it tells contact with the surface, not the side. */
int isP_Cube(const Cuboid* box, float x, float y, float z, float r);
/* 1 when the capsule P1-P2 of radius r keeps clear of all twelve edges. */
int isLink2CuboidCollision(const Cuboid* box, float r, float x1, float y1, float z1, float x2, float y2,
                           float z2);
/* 0 when the segment P1-P2 meets the surface of the box, else 1; the order
 * of the ends does not matter. */
int check_intersection(const Cuboid* box, float x1, float y1, float z1, float x2, float y2, float z2);

/* Distance of P from the plane through Q with normal n. */
float distance_p2surf(float nx, float ny, float nz, float qx, float qy, float qz, float px, float py,
                      float pz);
float distanceSegmentToSegment(float p1x, float p1y, float p1z, float p2x, float p2y, float p2z, float q1x,
                               float q1y, float q1z, float q2x, float q2y, float q2z);

Pos crossProduct(const Pos* a, const Pos* b);
float dotProduct(float ax, float ay, float az, float bx, float by, float bz);
Pos V1ReduceV2(float ax, float ay, float az, float bx, float by, float bz);
/* 1 when a and b differ by less than 1e-6. */
int IsEqual(float a, float b);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_SAFETY_GEOMETRY_H */
