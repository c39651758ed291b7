// Plane, box and segment primitives: worked cases in tables, the crossing
// test in both directions against sampling, the segment distance against
// sampling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <random>

#include "libalgo_interface.h"
#include "oracle.h"
#include "qvix_safety.h"
#include "qvix_safety_fence.h"
#include "qvix_safety_geometry.h"

namespace {

using namespace oracle;

// Bounds run as a min, max pair for each axis, so from an inside point the distance to a face is
// either a coordinate or 1 minus it.
const Cuboid kUnit = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};

TEST(FencePlane, ThroughThreePointsSideAndDistance)
{
    // The edges (1,0,0) and (0,1,0) give the normal (0,0,1), and D = -(1 * 2) = -2 puts the plane
    // at z = 2.
    const Plane p = getPlaneFromPoints(0, 0, 2, 1, 0, 2, 0, 1, 2);
    EXPECT_FLOAT_EQ(p.A, 0.0f);
    EXPECT_FLOAT_EQ(p.B, 0.0f);
    EXPECT_FLOAT_EQ(p.C, 1.0f);
    EXPECT_FLOAT_EQ(p.D, -2.0f);
    // Swapping two points reverses the cross product, so all four coefficients change sign: the
    // side flips with the order of the points while the plane stays where it is.
    const Plane q = getPlaneFromPoints(0, 0, 2, 0, 1, 2, 1, 0, 2);  // P2 and P3 swapped
    EXPECT_FLOAT_EQ(q.A, -p.A);
    EXPECT_FLOAT_EQ(q.B, -p.B);
    EXPECT_FLOAT_EQ(q.C, -p.C);
    EXPECT_FLOAT_EQ(q.D, -p.D);

    // The side is the sign of A*x + B*y + C*z + D. For (5,5,5) that is 5 - 2 = 3, side 1 with p
    // and -1 with q, and with r = 1 the sphere is clear because 3 > 1.
    struct Row {
        float x, y, z, r;
        int side, swapped_side;
        float distance;
        int clear;
    } rows[] = {
        {5, 5, 5, 1.0f, 1, -1, 3.0f, 1},       {0, 0, -1, 2.9f, -1, 1, 3.0f, 1},
        {0, 0, -1, 3.0f, -1, 1, 3.0f, 0},      // exactly r away is not clear
        {0.3f, -7, 2, 0.0f, 0, 0, 0.0f, 0},    // on the plane
        {1, 1, 2.5f, 0.5f, 1, -1, 0.5f, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(getPointSideOfPlane(r.x, r.y, r.z, p.A, p.B, p.C, p.D), r.side) << r.z;
        EXPECT_EQ(getPointSideOfPlane(r.x, r.y, r.z, q.A, q.B, q.C, q.D), r.swapped_side) << r.z;
        EXPECT_FLOAT_EQ(pointToPlaneDistance(r.x, r.y, r.z, p.A, p.B, p.C, p.D), r.distance) << r.z;
        EXPECT_EQ(is_point_to_plane(r.x, r.y, r.z, r.r, p.A, p.B, p.C, p.D), r.clear) << r.z << " r " << r.r;
    }
    // the normal is not normalised: a scaled triangle, the same distances
    const Plane big = getPlaneFromPoints(0, 0, 2, 10, 0, 2, 0, 10, 2);
    // Edges of 10 give a normal of length 100 and D = -200. At (5,5,5) the plane equation yields
    // 300, and only the division by the normal's length brings that back to 3.
    EXPECT_FLOAT_EQ(big.C, 100.0f);
    EXPECT_FLOAT_EQ(pointToPlaneDistance(5, 5, 5, big.A, big.B, big.C, big.D), 3.0f);
    EXPECT_FLOAT_EQ(distance_p2surf(0, 0, 2, 0, 0, 1, 3, 4, 4), 3.0f);
    EXPECT_FLOAT_EQ(distance_p2surf(1, 1, 0, 0, 0, 0, 2, 0, 9), std::sqrt(2.0f));
}

TEST(FencePlane, CollinearPointsSpanNoPlane)
{
    // A result of 1 means the three points fix no plane, whether they lie on one line or coincide.
    // The last row has a sine of 1e-3 / 2 = 5e-4 between its edges, which is enough for a plane.
    struct Row {
        float p[9];
        int collinear;
    } rows[] = {
        {{0, 0, 0, 1, 1, 1, 2, 2, 2}, 1},
        {{0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 5, 6, 7}, 1},  // two coincide
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 1},
        {{0, 0, 0, 1, 0, 0, 0, 1, 0}, 0},
        {{0, 0, 0, 1, 0, 0, 2, 1e-3f, 0}, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(isCoplanar(r.p[0], r.p[1], r.p[2], r.p[3], r.p[4], r.p[5], r.p[6], r.p[7], r.p[8]), r.collinear);
        // Points that span nothing must give exact zeros, not rounding noise, which would look
        // like a real plane with an arbitrary direction.
        if (r.collinear == 1) {
            const Plane pl = getPlaneFromPoints(r.p[0], r.p[1], r.p[2], r.p[3], r.p[4], r.p[5], r.p[6], r.p[7], r.p[8]);
            EXPECT_EQ(pl.A, 0.0f);
            EXPECT_EQ(pl.B, 0.0f);
            EXPECT_EQ(pl.C, 0.0f);
            EXPECT_EQ(pl.D, 0.0f);
        }
    }
}

// Points that only just miss a line, or lie too close together for their
// coordinates, fix no plane either; a small but clear triangle does.
TEST(FencePlane, NearlyDegeneratePointsSpanNoPlane)
{
    // Two limits are pinned here, one on the angle and one on size relative to the coordinates. A
    // sine of 5e-8 is refused and 5e-5 accepted; sides of 5e-7 at coordinates of 3 are refused,
    // while 1e-3 at coordinates of 1 is accepted.
    struct Row {
        float p[9];
        int collinear;
    } rows[] = {
        {{0, 0, 0, 1e-13f, 0, 0, 0, 1e-13f, 0}, 1},          // a triangle of 1e-13 m
        {{0, 0, 0, 1, 0, 0, 2, 1e-7f, 0}, 1},                // off the line by a sine of 5e-8
        {{3, 3, 3, 3, 3, 3.0000005f, 3, 3.0000005f, 3}, 1},  // sides below 1e-6 of the coordinates
        {{1, 1, 1, 1.001f, 1, 1, 1, 1.001f, 1}, 0},          // 1 mm triangle at 1.7 m
        {{0, 0, 0, 1, 0, 0, 2, 1e-4f, 0}, 0},                // a sine of 5e-5
    };
    for (const Row& r : rows)
        EXPECT_EQ(isCoplanar(r.p[0], r.p[1], r.p[2], r.p[3], r.p[4], r.p[5], r.p[6], r.p[7], r.p[8]), r.collinear)
            << r.p[3] << " " << r.p[7];
    // the set-up refuses the tiny triangle as it refuses three points on a line
    libalgo_set_robot_and_sensor_type(VO65, _B);
    FenceGeometry g;
    // Zeroing leaves p1 at the origin, so with the two values below the set-up gets the same
    // triangle as the first row of the table.
    std::memset(&g, 0, sizeof g);
    g.p2.x = 1e-13f;
    g.p3.y = 1e-13f;
    const float q[8] = {0};
    EXPECT_EQ(libalgo_set_fence_para(FENCE_SINGLE_PLANE, 0, 0, &g, q), 3);
    // The library keeps the fence between calls, so it is removed here to keep later tests from
    // starting with one.
    libalgo_set_fence_para(2, 0, 0, nullptr, q);
}

TEST(FenceBox, FaceDistancesInTheirOrder)
{
    // The call leaves its six results in dp2face. The values 0.1 and 0.9 for z = 0.9 show that the
    // z_max face comes first and z_min second.
    distance_p2cuboidface(&kUnit, 0.5f, 0.5f, 0.9f);
    const float inside[6] = {0.1f, 0.9f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(dp2face[i], inside[i], 1e-6f) << i;
    // beyond x = x_max: the faces are rectangles, not planes
    distance_p2cuboidface(&kUnit, 2.0f, 0.5f, 0.5f);
    // From (2, 0.5, 0.5) the nearest point of the top face is (1, 0.5, 1), so the distance is
    // sqrt(1 + 0.25). An unbounded plane would give 0.5. The x_max and x_min faces fill slots 2
    // and 3 with 1 and 2.
    const float beyond[6] = {std::sqrt(1.25f), std::sqrt(1.25f), 1.0f, 2.0f, std::sqrt(1.25f), std::sqrt(1.25f)};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(dp2face[i], beyond[i], 1e-6f) << i;
}

TEST(FenceBox, SphereAgainstTheSurface)
{
    // Only the surface counts, so a small sphere deep inside is clear. Touching is clear here,
    // unlike in the plane test. At the corner the distance is 0.05 * sqrt(3) = 0.0866, between the
    // radii 0.08 and 0.09.
    struct Row {
        float x, y, z, r;
        int clear;
    } rows[] = {
        {0.5f, 0.5f, 0.5f, 0.5f, 1},     // touches all six faces from inside
        {0.5f, 0.5f, 0.5f, 0.5001f, 0},
        {0.5f, 0.5f, 1.1f, 0.05f, 1},    // outside, 0.1 from the top
        {0.5f, 0.5f, 1.1f, 0.15f, 0},
        {1.05f, 1.05f, 1.05f, 0.08f, 1}, // beyond a corner, 0.0866 away
        {1.05f, 1.05f, 1.05f, 0.09f, 0},
        {0.5f, 0.5f, 0.5f, 0.2f, 1},     // inside without touching
    };
    for (const Row& r : rows)
        EXPECT_EQ(isP_Cube(&kUnit, r.x, r.y, r.z, r.r), r.clear) << r.x << " " << r.z << " r " << r.r;
}

TEST(FenceBox, CapsuleAgainstTheEdges)
{
    // Only the twelve edges are looked at: a capsule that pierces two faces far from any edge
    // still returns 1. Finding that contact is left to check_intersection, so a full capsule test
    // needs both.
    struct Row {
        float p[6], r;
        int clear;
    } rows[] = {
        {{0.5f, 0.5f, -1, 0.5f, 0.5f, 2}, 0.01f, 1},           // through two faces, far from the edges
        {{1.05f, -0.5f, 0.5f, 1.05f, 0.5f, 0.5f}, 0.04f, 1},    // passes 0.05 beside the edge x=1, y=0
        {{1.05f, -0.5f, 0.5f, 1.05f, 0.5f, 0.5f}, 0.06f, 0},
        {{1.05f, -0.5f, 0.5f, 1.05f, 0.5f, 0.5f}, 0.05f, 0},    // touching counts
        {{-1, -1, -1, 2, 2, 2}, 0.0f, 0},                       // through two corners
    };
    for (const Row& r : rows) {
        EXPECT_EQ(isLink2CuboidCollision(&kUnit, r.r, r.p[0], r.p[1], r.p[2], r.p[3], r.p[4], r.p[5]), r.clear);
        // Swapping the ends describes the same capsule and must give the same result.
        EXPECT_EQ(isLink2CuboidCollision(&kUnit, r.r, r.p[3], r.p[4], r.p[5], r.p[0], r.p[1], r.p[2]), r.clear);
    }
}

TEST(FenceBox, SegmentCrossingTheSurfaceEitherWay)
{
    // A clear value of 1 means that the segment does not meet the surface, so lying wholly inside
    // is clear. In the slanted row x reaches 0 at t = 0.9 / 1.3 = 0.692, where y = 0.931 and z =
    // 0.638 are still within the face, hence 0.
    struct Row {
        const char* what;
        float p[6];
        int clear;
    } rows[] = {
        {"through two opposite faces", {0.5f, 0.5f, -1, 0.5f, 0.5f, 2}, 0},
        {"wholly inside", {0.2f, 0.3f, 0.4f, 0.8f, 0.7f, 0.6f}, 1},
        {"wholly outside", {2, 0, 0, 3, 1, 1}, 1},
        {"passing beside the box", {-0.5f, 1.2f, 0.5f, 1.5f, 1.2f, 0.5f}, 1},
        {"one end inside", {0.5f, 0.5f, 0.5f, 0.5f, 3, 0.5f}, 0},
        {"one end inside, slanted", {0.9f, 0.1f, 0.5f, -0.4f, 1.3f, 0.7f}, 0},
        {"ending on a face", {0.5f, 0.5f, 2, 0.5f, 0.5f, 1}, 0},
        {"lying in a face", {0.2f, 0.2f, 1, 0.8f, 0.7f, 1}, 0},
        {"in a face's plane, entering it", {-0.5f, 0.5f, 1, 0.5f, 0.5f, 1}, 0},
        {"in a face's plane, leaving it", {0.5f, 0.5f, 1, 1.5f, 0.3f, 1}, 0},
        {"in a face's plane, crossing it", {-0.5f, 0.5f, 0, 1.5f, 0.2f, 0}, 0},
        {"in a face's plane, beside it", {1.2f, 0.0f, 0, 1.5f, 1.0f, 0}, 1},
        {"along an edge", {0.0f, 0.0f, -1, 0.0f, 0.0f, 2}, 0},
        {"a point on the surface", {1, 0.5f, 0.5f, 1, 0.5f, 0.5f}, 0},
        {"a point inside", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 1},
        {"through a corner only", {0.5f, -0.5f, 1.5f, -0.5f, 0.5f, 0.5f}, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(check_intersection(&kUnit, r.p[0], r.p[1], r.p[2], r.p[3], r.p[4], r.p[5]), r.clear) << r.what;
        EXPECT_EQ(check_intersection(&kUnit, r.p[3], r.p[4], r.p[5], r.p[0], r.p[1], r.p[2]), r.clear)
            << r.what << ", reversed";
    }
    // A coordinate that is not a number counts as meeting the surface, so bad input ends as
    // contact and not as clear.
    EXPECT_EQ(check_intersection(&kUnit, NAN, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f), 0);
}

TEST(FenceBox, SegmentCrossingMatchesSamplingBothWays)
{
    std::mt19937 rng(5);
    // The range is twice the box on each axis, so an end lies inside with a chance of about 1/8
    // and the trials give many segments of each kind.
    std::uniform_real_distribution<float> c(-0.5f, 1.5f);
    const Box box = {{0, 0, 0}, {1, 1, 1}};
    int meets = 0, misses = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        Pos a = {c(rng), c(rng), c(rng)}, b = {c(rng), c(rng), c(rng)};
        if (trial % 4 == 0)
            b.z = a.z;  // parallel to a pair of faces
        const V va = v(a), vb = v(b);
        // the surface is met when some sample lies strictly inside and
        // another strictly outside, missed when every sample keeps away
        bool in = false, out = false;
        // The smallest sampled distance to the surface is kept because a segment may cut a corner
        // between two samples; the in and out flags alone would then call it a miss.
        double nearest = INFINITY;
        const int n = 801;
        for (int i = 0; i < n; ++i) {
            const V p = va + (static_cast<double>(i) / (n - 1)) * (vb - va);
            const double s = to_box_surface(box, p);
            nearest = std::min(nearest, s);
            if (s > 0.0)
                (in_box(box, p) ? in : out) = true;
        }
        // No point of the segment is farther than half a step from a sample. For a segment of
        // length 2 that is 0.5 * 2 / 800 = 0.00125, so a larger sampled distance proves a miss.
        const double slack = 0.5 * norm(vb - va) / (n - 1) + 1e-6;
        const int fwd = check_intersection(&kUnit, a.x, a.y, a.z, b.x, b.y, b.z);
        const int rev = check_intersection(&kUnit, b.x, b.y, b.z, a.x, a.y, a.z);
        EXPECT_EQ(fwd, rev) << trial;
        // Segments that fit neither case graze the surface too closely for sampling to decide.
        // They are held only to the agreement of both directions.
        if (in && out) {
            ++meets;
            EXPECT_EQ(fwd, 0) << trial;
        } else if (nearest > slack) {
            ++misses;
            EXPECT_EQ(fwd, 1) << trial;
        }
    }
    // These counts keep the test from passing with hardly any trial decided.
    EXPECT_GT(meets, 300);
    EXPECT_GT(misses, 300);
}

TEST(FenceSegments, DistanceWorkedCasesAndSampling)
{
    // Each row holds the two ends of the first segment, then the two ends of the second. In the
    // end to end row the nearest points are (1,0,0) and (2,1,0), sqrt(2) apart.
    struct Row {
        float p[12];
        float want;
    } rows[] = {
        {{0, 0, 0, 1, 0, 0, 0, 0.2f, 0, 1, 0.2f, 0}, 0.2f},                 // parallel
        {{0, 0, 0, 1, 0, 0, 1, 0.2f, 0, 0, 0.2f, 0}, 0.2f},                 // parallel, opposite
        {{-1, 0, 0, 1, 0, 0, 0, -1, 0, 0, 1, 0}, 0.0f},                     // crossing
        {{-0.02f, 0, 0, 0.02f, 0, 0, 0, -0.02f, 0, 0, 0.02f, 0}, 0.0f},     // short links crossing
        {{-0.02f, 0, 0, 0.02f, 0, 0, 0, -0.02f, 0.01f, 0, 0.02f, 0.01f}, 0.01f},
        {{0, 0, 0, 1, 0, 0, 2, 1, 0, 3, 1, 0}, std::sqrt(2.0f)},            // collinear-free, end to end
        {{0, 0, 0, 2, 0, 0, 1, 0, 0, 3, 0, 0}, 0.0f},                       // overlapping on one line
        {{0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 1, 0}, 1.0f},                       // a point
        {{0.5f, 3, 0, 0.5f, 3, 0, 0.5f, 3, 0, 0.5f, 3, 0}, 0.0f},           // two equal points
    };
    for (const Row& r : rows) {
        const float* p = r.p;
        EXPECT_NEAR(distanceSegmentToSegment(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]),
                    r.want, 1e-6f);
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> c(-0.3f, 0.3f);
    for (int trial = 0; trial < 500; ++trial) {
        float p[12];
        for (float& x : p)
            x = c(rng);
        // The second direction becomes 0.7 times the first with at most 3e-5 added per axis, the
        // range where a solution for two crossing lines divides by almost nothing.
        if (trial % 5 == 0)  // nearly parallel
            for (int i = 0; i < 3; ++i)
                p[9 + i] = p[6 + i] + (p[3 + i] - p[i]) * 0.7f + 1e-4f * c(rng);
        const Pos a = {p[0], p[1], p[2]}, b = {p[3], p[4], p[5]}, q1 = {p[6], p[7], p[8]}, q2 = {p[9], p[10], p[11]};
        const Sampled s = sample_axis(v(a), v(b), [&](V x) { return point_segment(x, v(q1), v(q2)); }, 4001);
        const float d = distanceSegmentToSegment(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]);
        // A sampled minimum can only be too large, and by no more than its slack. The result must
        // therefore lie between s.min - s.slack and s.min, give or take 1e-6 for single precision.
        EXPECT_LE(d, s.min + 1e-6) << trial;
        EXPECT_GE(d, s.min - s.slack - 1e-6) << trial;
        // The form that takes points must give exactly the same number as the form that takes
        // coordinates.
        EXPECT_EQ(d, distance_ls2ls(a, b, q1, q2)) << trial;
    }
    // nearly collinear and overlapping: the segments touch
    for (float tilt : {1e-7f, 1e-6f, 1e-5f}) {
        // The second segment starts at (0.1, 0, 0), which lies on the first, so the true distance
        // is 0 whatever the tilt.
        const float d = distanceSegmentToSegment(0, 0, 0, 0.4f, 0, 0, 0.1f, 0, 0, 0.6f, tilt, 0);
        EXPECT_LE(d, 1e-7f) << tilt;
    }
}

TEST(FenceVectors, Operations)
{
    const Pos a = {1, 2, 3}, b = {4, 5, 6};
    // Worked out by component: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3.
    const Pos x = crossProduct(&a, &b);
    EXPECT_FLOAT_EQ(x.x, -3.0f);
    EXPECT_FLOAT_EQ(x.y, 6.0f);
    EXPECT_FLOAT_EQ(x.z, -3.0f);
    EXPECT_FLOAT_EQ(dotProduct(1, 2, 3, 4, 5, 6), 32.0f);
    const Pos d = V1ReduceV2(1, 2, 3, 4, 6, 8);
    EXPECT_FLOAT_EQ(d.x, -3.0f);
    EXPECT_FLOAT_EQ(d.y, -4.0f);
    EXPECT_FLOAT_EQ(d.z, -5.0f);
    // The tolerance lies between the two rows: a difference of 5e-7 is still equal, 2e-6 is not.
    EXPECT_EQ(IsEqual(1.0f, 1.0f + 5e-7f), 1);
    EXPECT_EQ(IsEqual(0.0f, 2e-6f), 0);
    EXPECT_EQ(IsEqual(-3.0f, -3.0f), 1);
    const Pos src = {3, 4, 0};
    Pos unit;
    vector2norm(&src, &unit);
    EXPECT_FLOAT_EQ(unit.x, 0.6f);
    EXPECT_FLOAT_EQ(unit.y, 0.8f);
    EXPECT_FLOAT_EQ(unit.z, 0.0f);
}

}  // namespace
