// Geometry primitives of the fence and envelope checks.
#include "qvix_safety_geometry.h"

#include <math.h>

#include "qvix_safety.h"

extern "C" {
// Scratch result shared through global state: distance_p2cuboidface overwrites all six entries on
// every call, so read them before the next one. Order of faces: z_max, z_min, x_max, x_min, y_min,
// y_max.
float dp2face[6];
}

namespace {

// Clearance below which a capsule counts as touching a box edge.
const double kClearance = 1e-6;

// How far v lies outside [lo, hi], zero within it. For 0 to 2, v = 5 gives max(-5, 3) = 3 and v =
// -1 gives max(1, -3) = 1. A v that is not a number fails the range test and comes out as not a
// number.
float excess(float v, float lo, float hi)
{
    if (v >= lo && v <= hi)
        return 0.0f;
    return fmaxf(lo - v, v - hi);
}

Pos P(float x, float y, float z)
{
    Pos p = {x, y, z};
    return p;
}

}  // namespace

extern "C" {

// The normal is the cross product of the two edges leaving point 1, left unnormalised; swapping
// points 2 and 3 flips its sign. (0,0,2), (1,0,2), (0,1,2) give A = B = 0, C = 1, D = -2. Points
// on one line give a zero normal, which isCoplanar screens for.
Plane getPlaneFromPoints(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                         float z3)
{
    const Pos u = P(x2 - x1, y2 - y1, z2 - z1);
    const Pos v = P(x3 - x1, y3 - y1, z3 - z1);
    Plane pl;
    pl.A = u.y * v.z - u.z * v.y;
    pl.B = u.z * v.x - u.x * v.z;
    pl.C = u.x * v.y - u.y * v.x;
    pl.D = -(pl.A * x1 + pl.B * y1 + pl.C * z1);
    return pl;
}

// Positive is the side the normal points to, so the answer depends on the point order given to
// getPlaneFromPoints. Zero is tested exactly, without a tolerance.
int getPointSideOfPlane(float x, float y, float z, float A, float B, float C, float D)
{
    const float s = A * x + B * y + C * z + D;
    if (s > 0.0f)
        return 1;
    if (s < 0.0f)
        return -1;
    return 0;
}

float pointToPlaneDistance(float x, float y, float z, float A, float B, float C, float D)
{
    // Dividing by the normal's length lets unnormalised planes in: for (0, 0, 2, -4) and z = 5
    // this is |10 - 4| / 2 = 3. The normal must not be zero.
    return fabsf(A * x + B * y + C * z + D) / sqrtf(A * A + B * B + C * C);
}

// Returns 1 only when the sphere is strictly clear of the plane; touching it counts as 0.
int is_point_to_plane(float x, float y, float z, float r, float A, float B, float C, float D)
{
    return pointToPlaneDistance(x, y, z, A, B, C, D) > r ? 1 : 0;
}

// Three points that fix no plane: on one line within a sine of 1e-6 of the
// angle they span, or closer together than 1e-6 of their distance from the
// origin (at least 1e-6 m), where single precision no longer places them.
// An exact zero test lets points 1e-13 m apart through, whose normal is too
// short to divide by.
int isCoplanar(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3)
{
    const double p[3][3] = {{x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}};
    // Starting scale at 1 keeps the spacing limit from shrinking below 1e-6 near the origin; a
    // largest coordinate of 100 raises it to 1e-4.
    double u[3], v[3], w[3], scale = 1.0;
    for (int i = 0; i < 3; ++i) {
        u[i] = p[1][i] - p[0][i];
        v[i] = p[2][i] - p[0][i];
        w[i] = p[2][i] - p[1][i];
        for (int k = 0; k < 3; ++k)
            scale = fmax(scale, fabs(p[k][i]));
    }
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double nn = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double lu = sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const double lv = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const double lw = sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const double shortest = fmin(lu, fmin(lv, lw));
    // the sine at the corner between the two longer sides
    const double longest_pair = lu * lv >= lu * lw && lu * lv >= lv * lw ? lu * lv : fmax(lu * lw, lv * lw);
    // Both tests are negated so that a value that is not a number also ends in 1.
    if (!(shortest >= 1e-6 * scale) || !(nn >= 1e-6 * longest_pair))
        return 1;
    return 0;
}

// Distances to the bounded faces, not their infinite planes: the offset along the face normal is
// combined with the excess along the other two axes. A null box fills in not-a-number, so no
// earlier result survives.
void distance_p2cuboidface(const Cuboid* box, float x, float y, float z)
{
    if (box == nullptr) {
        for (float& d : dp2face)
            d = NAN;
        return;
    }
    const float ex = excess(x, box->x_min, box->x_max);
    const float ey = excess(y, box->y_min, box->y_max);
    const float ez = excess(z, box->z_min, box->z_max);
    const float zt = z - box->z_max, zb = z - box->z_min;
    const float xt = x - box->x_max, xb = x - box->x_min;
    const float yb = y - box->y_min, yt = y - box->y_max;
    dp2face[0] = sqrtf(ex * ex + ey * ey + zt * zt);
    dp2face[1] = sqrtf(ex * ex + ey * ey + zb * zb);
    dp2face[2] = sqrtf(xt * xt + ey * ey + ez * ez);
    dp2face[3] = sqrtf(xb * xb + ey * ey + ez * ez);
    dp2face[4] = sqrtf(yb * yb + ex * ex + ez * ez);
    dp2face[5] = sqrtf(yt * yt + ex * ex + ez * ez);
}

// Returns 1 when the sphere clears all six faces, from inside or outside alike; a distance of
// exactly r still passes.
int isP_Cube(const Cuboid* box, float x, float y, float z, float r)
{
    distance_p2cuboidface(box, x, y, z);
    for (float d : dp2face)
        if (!(d >= r))  // a not-a-number distance is no clearance
            return 0;
    return 1;
}

// Returns 1 for clear and 0 for contact or a null box. Only the twelve edges are measured; a
// segment passing through the middle of a face is what check_intersection detects.
int isLink2CuboidCollision(const Cuboid* box, float r, float x1, float y1, float z1, float x2, float y2,
                           float z2)
{
    if (box == nullptr)
        return 0;
    const Cuboid& b = *box;
    const Pos v[8] = {P(b.x_max, b.y_min, b.z_max), P(b.x_max, b.y_max, b.z_max), P(b.x_min, b.y_max, b.z_max),
                      P(b.x_min, b.y_min, b.z_max), P(b.x_max, b.y_min, b.z_min), P(b.x_max, b.y_max, b.z_min),
                      P(b.x_min, b.y_max, b.z_min), P(b.x_min, b.y_min, b.z_min)};
    // Indices into v: the z_max ring, the four uprights joining i to i + 4, then the z_min ring.
    // Reordering the corners breaks this table.
    static const int edge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                    {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
    const Pos p1 = P(x1, y1, z1), p2 = P(x2, y2, z2);
    for (const auto& e : edge) {
        const float d = distance_ls2ls(p1, p2, v[e[0]], v[e[1]]);
        if (!(static_cast<double>(d) - r >= kClearance))
            return 0;
    }
    return 1;
}

int check_intersection(const Cuboid* box, float x1, float y1, float z1, float x2, float y2, float z2)
{
    if (box == nullptr)
        return 0;
    const double p[3] = {x1, y1, z1};
    const double q[3] = {x2, y2, z2};
    const double lo[3] = {box->x_min, box->y_min, box->z_min};
    const double hi[3] = {box->x_max, box->y_max, box->z_max};
    for (int i = 0; i < 3; ++i)
        if (isnan(p[i]) || isnan(q[i]) || isnan(lo[i]) || isnan(hi[i]))
            return 0;  // undecidable: never report it as clear

    // Clip the segment to the closed box, slab by slab; the segment meets
    // the surface when some part of it lies in the box but not all of it
    // strictly inside, whichever end it starts from.
    double t0 = 0.0, t1 = 1.0;
    for (int i = 0; i < 3; ++i) {
        const double d = q[i] - p[i];
        // A segment parallel to this slab would divide by zero; it either misses the slab
        // altogether or leaves t0 and t1 unchanged.
        if (d == 0.0) {
            if (p[i] < lo[i] || p[i] > hi[i])
                return 1;
            continue;
        }
        // Parameters where the line crosses the two slab planes: from -1 to 3 against 0 to 2 gives
        // 0.25 and 0.75. With d negative they come out reversed, hence the swap.
        double ta = (lo[i] - p[i]) / d, tb = (hi[i] - p[i]) / d;
        if (ta > tb) {
            const double t = ta;
            ta = tb;
            tb = t;
        }
        if (ta > t0)
            t0 = ta;
        if (tb < t1)
            t1 = tb;
        // An empty interval means the segment misses the box. Equality goes on, so touching at a
        // single point still counts as contact.
        if (t0 > t1)
            return 1;
    }
    // The box is convex, so two strictly inner ends keep the whole segment off the surface.
    bool inside = true;
    for (int i = 0; i < 3; ++i)
        inside = inside && p[i] > lo[i] && p[i] < hi[i] && q[i] > lo[i] && q[i] < hi[i];
    return inside ? 1 : 0;
}

float distance_p2surf(float nx, float ny, float nz, float qx, float qy, float qz, float px, float py,
                      float pz)
{
    const float np = nx * px + ny * py + nz * pz;
    const float nq = nx * qx + ny * qy + nz * qz;
    // Step along the normal to the foot of the perpendicular on the plane through q. For n =
    // (0,0,2), q.z = 1, p.z = 4: t = -(8 - 2) / 4 = -1.5, foot at z = 1, distance 3.
    const float t = -(np - nq) / (nx * nx + ny * ny + nz * nz);
    return distance_p2p(P(px + t * nx, py + t * ny, pz + t * nz), P(px, py, pz));
}

float distanceSegmentToSegment(float p1x, float p1y, float p1z, float p2x, float p2y, float p2z, float q1x,
                               float q1y, float q1z, float q2x, float q2y, float q2z)
{
    return distance_ls2ls(P(p1x, p1y, p1z), P(p2x, p2y, p2z), P(q1x, q1y, q1z), P(q2x, q2y, q2z));
}

Pos crossProduct(const Pos* a, const Pos* b)
{
    if (a == nullptr || b == nullptr)
        return P(0.0f, 0.0f, 0.0f);
    return P(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
}

float dotProduct(float ax, float ay, float az, float bx, float by, float bz)
{
    return ax * bx + ay * by + az * bz;
}

Pos V1ReduceV2(float ax, float ay, float az, float bx, float by, float bz)
{
    return P(ax - bx, ay - by, az - bz);
}

// The tolerance is absolute, whatever the size of the operands.
int IsEqual(float a, float b)
{
    return static_cast<double>(fabsf(a - b)) < 1e-6 ? 1 : 0;
}

}  // extern "C"

// The return value is the squared length, not the length: (3, 4, 0) returns 25. A null pointer
// returns 0 and writes nothing.
extern "C" float vector2norm(const Pos* src, Pos* dst)
{
    if (src == nullptr || dst == nullptr)
        return 0.0f;
    const float sq = src->x * src->x + src->y * src->y + src->z * src->z;
    dst->x = src->x / sqrtf(src->x * src->x + src->y * src->y + src->z * src->z);
    dst->y = src->y / sqrtf(src->x * src->x + src->y * src->y + src->z * src->z);
    dst->z = src->z / sqrtf(src->x * src->x + src->y * src->y + src->z * src->z);
    return sq;
}
