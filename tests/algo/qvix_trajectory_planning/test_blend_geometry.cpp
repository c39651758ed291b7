// Corner blending geometry: circles, the line-line arc, blend points, the
// Bezier transition and its inverse, and the speed mapping at blend points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "libalgo_interface.h"
#include "quaternion_function.h"
#include "qvix_kinematics.h"
#include "qvix_safety_geometry.h"
#include "trajectory_planning.h"

namespace {

// Double-precision vector for the reference geometry, so that the tolerances measure the rounding
// of the float results and not that of the checks.
struct V {
    double x, y, z;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// Defined with the scalar on the left, which is why the expressions below are all written as k *
// a.
V operator*(double k, V a) { return {k * a.x, k * a.y, k * a.z}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double len(V a) { return std::sqrt(dot(a, a)); }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Lifts the first three floats of an array to double; the overload below does the same for a Pos.
V of(const float* p) { return {p[0], p[1], p[2]}; }
V of(Pos p) { return {p.x, p.y, p.z}; }

Pose pose_at(V p)
{
    Pose q;
    // Clears the fields that are not assigned below, so the planning functions never read
    // indeterminate values from a test pose.
    std::memset(&q, 0, sizeof(q));
    q.position = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    q.quaternion = {1.0f, 0.0f, 0.0f, 0.0f};
    return q;
}

// Turns a polar angle into a point in space. The circle is stored in its own plane: arc_origin is
// the plane's origin, axis_u and axis_v span it, and centre_u and centre_v place the centre within
// it. Tests compare such points and not raw angles, because the direction of axis_u is up to the
// construction.
V arc_at(const CIRCLE_PARAM& c, double t)
{
    return of(c.arc_origin) + (c.centre_u + c.radius * std::cos(t)) * of(c.axis_u) +
           (c.centre_v + c.radius * std::sin(t)) * of(c.axis_v);
}

CIRCLE_PARAM circle_of(V s, V m, V e)
{
    return circle(s.x, s.y, s.z, m.x, m.y, m.z, e.x, e.y, e.z);
}

TEST(Circle, HalfCircleThroughThreePoints)
{
    // The unit circle about the origin, entered at (1, 0, 0) and left at (−1, 0, 0) by way of (0,
    // 1, 0), which sweeps π.
    const CIRCLE_PARAM c = circle_of({1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    ASSERT_EQ(c.status, NO_ERROR);
    EXPECT_NEAR(c.radius, 1.0, 1e-6);
    EXPECT_NEAR(c.arc_angle, M_PI, 1e-6);
    EXPECT_NEAR(len(arc_at(c, c.start_angle) - V{1, 0, 0}), 0.0, 1e-6);
    // The swept angle carries no sign; the sense of travel is in direction. Going the full angle
    // must reach the end point, and half of it the via point, which rules out the lower half
    // circle.
    EXPECT_NEAR(len(arc_at(c, c.start_angle + c.direction * c.arc_angle) - V{-1, 0, 0}), 0.0, 1e-6);
    EXPECT_NEAR(len(arc_at(c, c.start_angle + c.direction * c.arc_angle / 2) - V{0, 1, 0}), 0.0, 1e-6);
}

// A circle in space with three points on it. The normal n may have any length but zero. The angles
// must increase, with c − a below one turn, because c − a is taken as the expected sweep.
struct Arc {
    V centre, n;
    double r, a, b, c;  // polar angles of start, middle, end
};

class CircleCase : public ::testing::TestWithParam<Arc> {};

// Points placed on a known circle: the construction finds its radius, its
// swept angle and a sense of travel that passes the middle point.
TEST_P(CircleCase, RecoversAKnownCircle)
{
    const Arc k = GetParam();
    const V n = (1.0 / len(k.n)) * k.n;
    // The fixed vector is only there to find some direction perpendicular to n. It must not be
    // parallel to n, or the cross product vanishes and the division below fails; a new case has to
    // respect this.
    V u = cross(n, {0.3, 0.5, 0.7});
    u = (1.0 / len(u)) * u;
    const V v = cross(n, u);
    // u, v and n form a right-handed unit frame, so increasing t runs counter-clockwise about n.
    // The first case, for example, sweeps from 0.1 to 1.3, or 1.2 rad.
    auto at = [&](double t) { return k.centre + k.r * std::cos(t) * u + k.r * std::sin(t) * v; };
    const CIRCLE_PARAM c = circle_of(at(k.a), at(k.b), at(k.c));
    ASSERT_EQ(c.status, NO_ERROR);
    // The tolerance scales with the radius, as the cases range from 0.05 to 0.4.
    EXPECT_NEAR(c.radius, k.r, 2e-5 * k.r);
    EXPECT_NEAR(c.arc_angle, k.c - k.a, 2e-4);
    // Travelling b − a from the start has to land on the middle point. With the wrong sense of
    // travel it would land on the mirrored side.
    EXPECT_NEAR(len(arc_at(c, c.start_angle + c.direction * (k.b - k.a)) - at(k.b)), 0.0, 2e-5);
    EXPECT_NEAR(len(arc_at(c, c.start_angle + c.direction * c.arc_angle) - at(k.c)), 0.0, 2e-5);
}

INSTANTIATE_TEST_SUITE_P(Arcs, CircleCase,
                         ::testing::Values(Arc{{0.3, -0.2, 0.5}, {0, 0, 1}, 0.2, 0.1, 0.9, 1.3},
                                           Arc{{0.0, 0.4, 0.1}, {1, 1, 0}, 0.05, -2.0, 0.5, 2.5},
                                           Arc{{-0.1, 0.2, 0.6}, {0.2, -1, 0.4}, 0.4, 0.0, 3.5, 5.0},
                                           Arc{{0.5, 0.5, 0.5}, {1, 0, 0}, 0.1, 1.0, 1.2, 4.0}));

TEST(Circle, CollinearOrClosedPointsAreAnError)
{
    // Three points on one line define no circle. The failure shows in the status, in a radius of
    // zero and in an angle of 100, which no sweep within one turn can reach.
    const CIRCLE_PARAM a = circle_of({0, 0, 0}, {0.1, 0.1, 0.1}, {0.3, 0.3, 0.3});
    EXPECT_EQ(a.status, CIRCLE_ERROR);
    EXPECT_EQ(a.arc_angle, 100.0f);
    EXPECT_EQ(a.radius, 0.0f);
    // With the end equal to the start two distinct points remain, and infinitely many circles pass
    // through those.
    const CIRCLE_PARAM b = circle_of({0.2, 0, 0}, {0, 0.2, 0}, {0.2, 0, 0});
    EXPECT_EQ(b.status, CIRCLE_ERROR);
}

TEST(Circle, TrajectoryFormReadsTheStoredViaAndEndPoints)
{
    // The plan is reached through a library pointer and outlives a single test, so it is cleared
    // before the points are set.
    libalgo_clear_trajectory_data();
    TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    // For the segment with index 4 the via point is stored in slot 1 of the same entry and the end
    // point in slot 0 of the next one. The start is passed in separately.
    plan->point[4][1].position = {0.0f, 1.0f, 0.0f};
    plan->point[5][0].position = {-1.0f, 0.0f, 0.0f};
    const float start[3] = {1.0f, 0.0f, 0.0f};
    const CIRCLE_PARAM c = circle_trajectory(4, plan, start);
    EXPECT_EQ(c.status, NO_ERROR);
    EXPECT_NEAR(c.arc_angle, M_PI, 1e-6);
    // The last index has no following entry to hold an end point, so it must be refused.
    EXPECT_EQ(circle_trajectory(TRAJECTORY_MAX_POINTS - 1, plan, start).status, CIRCLE_ERROR);
}

// Two lines p0–p1 and p1–p2 that meet in p1. Here r is the distance from the corner at which the
// blend leaves and joins the lines, not the radius of the arc.
struct Corner {
    V p0, p1, p2;
    double r;
};

class LineLineArc : public ::testing::TestWithParam<Corner> {};

// The arc starts and ends r from the corner on each line, is tangent to both
// lines there, and its middle point lies on the corner's bisector.
TEST_P(LineLineArc, IsTangentToBothLines)
{
    const Corner k = GetParam();
    const BLEND_ARC a = straight_straight(pose_at(k.p0), pose_at(k.p1), pose_at(k.p2), k.r);
    const V b1 = of(a.blend_start), b2 = of(a.blend_end), m = of(a.middle);
    EXPECT_NEAR(len(b1 - k.p1), k.r, 1e-6);
    EXPECT_NEAR(len(b2 - k.p1), k.r, 1e-6);
    const V d1 = (1.0 / len(k.p1 - k.p0)) * (k.p1 - k.p0);
    const V d2 = (1.0 / len(k.p2 - k.p1)) * (k.p2 - k.p1);
    // Centre: from b1 perpendicular to line 1, in the plane, toward line 2.
    const double half = std::acos(dot(-1.0 * d1, d2)) / 2.0;
    EXPECT_NEAR(a.radius, k.r * std::tan(half), 1e-6);
    // The difference of the unit directions points into the corner: for d1 = (−1, 0) and d2 = (0,
    // 1) it is (1, 1). It vanishes for a straight continuation, so collinear corners need their
    // own test.
    const V bis = (1.0 / len(d2 - d1)) * (d2 - d1);
    // In the right triangle of corner, blend point and centre, r is the side next to the half
    // angle, so the centre lies r / cos(half) from the corner: 0.0707 for the first case.
    const V centre = k.p1 + (k.r / std::cos(half)) * bis;
    EXPECT_NEAR(dot(b1 - centre, d1), 0.0, 1e-6);
    EXPECT_NEAR(dot(b2 - centre, d2), 0.0, 1e-6);
    EXPECT_NEAR(len(m - centre), a.radius, 1e-6);
    EXPECT_NEAR(len(cross(m - k.p1, bis)), 0.0, 1e-6);
    // The middle is the arc's nearest point to the corner, one radius short of the centre: 0.0707
    // − 0.05 = 0.0207 in the first case.
    EXPECT_NEAR(len(m - k.p1), k.r / std::cos(half) - a.radius, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Corners, LineLineArc,
                         ::testing::Values(Corner{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, 0.05},
                                           Corner{{0.5, 0.2, 0.3}, {0.5, 0.2, 0.6}, {0.8, 0.5, 0.6}, 0.05},
                                           Corner{{0, 0, 0}, {0.4, 0, 0}, {0.6, 0.3464, 0}, 0.1},
                                           Corner{{0.1, 0.1, 0.1}, {0.3, 0.2, 0.4}, {0.1, 0.5, 0.3}, 0.02}));

TEST(LineLineArc, CollinearCornerGivesNoArc)
{
    // The half angle would be π/2 here, where the tangent has no finite value. The result must be
    // zeroed instead.
    const BLEND_ARC a = straight_straight(pose_at({0, 0, 0}), pose_at({0.2, 0.1, 0}),
                                          pose_at({0.4, 0.2, 0}), 0.05);
    EXPECT_EQ(a.radius, 0.0f);
    EXPECT_EQ(a.blend_start[0], 0.0f);
    EXPECT_EQ(a.middle[1], 0.0f);
}

TEST(BlendPoint, LineBlendNearTheFarEndTakesItsOrientation)
{
    Pose a = pose_at({0, 0, 0}), b = pose_at({1, 0, 0});
    b.quaternion = euler_to_quat(0.0f, 0.0f, 0.8f);
    BLEND_POINT near_end, mid;
    // The distance counts back from the second pose, so 0.1 on a line of length 1 gives x = 0.9.
    find_blend_point_l(a, b, 0.1f, &near_end);  // x = 0.9
    find_blend_point_l(a, b, 0.5f, &mid);       // x = 0.5
    EXPECT_NEAR(near_end.position[0], 0.9f, 1e-6f);
    // Exact comparison on purpose: interpolating to 0.9 of the way would give a yaw of 0.72
    // instead of 0.8. So close to the end the orientation of b has to be taken over unchanged.
    // Index 3 is z, as the scalar part comes first.
    EXPECT_EQ(near_end.quaternion[3], b.quaternion.z);
    const Quat half = my_slerp(a.quaternion, b.quaternion, 0.5f);
    EXPECT_NEAR(mid.quaternion[0], half.w, 1e-6f);
    EXPECT_NEAR(mid.quaternion[3], half.z, 1e-6f);
    // Halfway between yaw 0 and yaw 0.8; the Euler angles have to agree with the interpolated
    // quaternion.
    EXPECT_NEAR(mid.euler[2], 0.4f, 1e-5f);
}

TEST(BlendPoint, ArcBlendPointsLieOnTheArcAtTheChord)
{
    Pose s = pose_at({1, 0, 0}), e = pose_at({-1, 0, 0});
    const Pos m = {0.0f, 1.0f, 0.0f};
    // The argument 1 measures the distance from the end of the arc and 2 from its start. The 0.2
    // is a straight chord, not a length along the arc; on the unit circle it spans 2·asin(0.1),
    // about 0.2003 rad.
    const BLEND_POINT_C end_side = find_blend_point_c(s, m, e, 1, 0, 0.2f);
    const BLEND_POINT_C start_side = find_blend_point_c(s, m, e, 2, 0, 0.2f);
    EXPECT_NEAR(len(of(end_side.blend.position) - V{-1, 0, 0}), 0.2, 1e-5);
    // The circle is centred on the origin, so a distance of 1 from it means that the point lies on
    // the arc.
    EXPECT_NEAR(len(of(end_side.blend.position)), 1.0, 1e-5);
    EXPECT_NEAR(len(of(start_side.blend.position) - V{1, 0, 0}), 0.2, 1e-5);
    // The middle of what remains of the arc: equidistant from its two ends.
    EXPECT_NEAR(len(of(end_side.middle.position) - V{1, 0, 0}),
                len(of(end_side.middle.position) - of(end_side.blend.position)), 1e-5);
    // The same for the other side, where the arc that remains runs from the blend point to (−1, 0,
    // 0).
    EXPECT_NEAR(len(of(start_side.middle.position) - V{-1, 0, 0}),
                len(of(start_side.middle.position) - of(start_side.blend.position)), 1e-5);
}

TEST(BlendRadius, LineLineCornerKeepsMarginsOnBothSides)
{
    libalgo_clear_trajectory_data();
    TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    plan->segment_mode[1] = Line_Mode;  // the segment ending at corner point 2
    PLAN_INPUT_POINT next;
    std::memset(&next, 0, sizeof(next));
    next.input_condition = Line_Mode;
    // The line after the corner is 0.08 long and the one before it 0.3, so the shorter one sets
    // the limit.
    next.pose_ahead[0].position = {0.3f, 0.08f, 0.0f};
    const float start[3] = {0.0f, 0.0f, 0.0f}, corner[3] = {0.3f, 0.0f, 0.0f};
    uint8_t status = 0;
    const float r = blend_rmax(3, plan, &next, 0.0f, 0.0f, start, corner, &status);
    EXPECT_EQ(status, 1);
    // The usable distance is the shorter line less a margin of 0.003, which gives 0.077.
    EXPECT_NEAR(r, 0.08f - 0.003f, 1e-6f);
    next.pose_ahead[0].position = {0.3f, 0.001f, 0.0f};
    // A next line of 0.001 is shorter than the margin, so the result turns negative. Callers have
    // to read a negative value as no room for a blend.
    EXPECT_LT(blend_rmax(3, plan, &next, 0.0f, 0.0f, start, corner, &status), 0.0f);
}

// ---- Bezier transition ------------------------------------------------

double brute_length(const float* p0, const float* p3, double t1, int steps)
{
    double s = 0.0;
    // The point function is given just the two end points, so the inner control points must have
    // been set by an earlier call for the same transition. The sum of short chords then approaches
    // the arc length from below as steps grows.
    Pos prev = calculateBezierPoint_position(p0, p3, 0.0f);
    for (int i = 1; i <= steps; ++i) {
        const Pos cur = calculateBezierPoint_position(p0, p3, static_cast<float>(t1 * i / steps));
        s += len(of(cur) - of(prev));
        prev = cur;
    }
    return s;
}

TEST(Bezier, StraightTransitionInverseMatchesTheLength)
{
    const float p0[3] = {0.1f, 0.2f, 0.3f}, p3[3] = {0.4f, 0.0f, 0.4f};
    const float d[3] = {p3[0] - p0[0], p3[1] - p0[1], p3[2] - p0[2]};
    // Both tangents point along the chord, which makes the curve a straight line. This call must
    // come first: the length, the points and the inverse below take no tangents and depend on the
    // control points it sets.
    calculateControlPoint_position(p0, d, p3, d);
    const double L = len(of(p3) - of(p0));
    EXPECT_NEAR(simpsonIntegration_bezier_position(p0, p3, 0.0f, 1.0f, 1e-7f), L, 1e-6);
    for (double f : {0.02, 0.1, 0.25, 0.5, 0.77, 0.95}) {
        // The length to be found from the start. L is sqrt(0.09 + 0.04 + 0.01), about 0.374, so f
        // = 0.5 asks for about 0.187.
        const double s = f * L;
        const Pos b = accelerated_newton_raphson(1000, p0, p3, static_cast<float>(f),
                                                 static_cast<float>(s), 1e-7f);
        // On a straight curve the distance from the start is the arc length, so the check needs no
        // integration.
        EXPECT_NEAR(len(of(b) - of(p0)), s, 1e-7) << f;
    }
}

TEST(Bezier, CurvedTransitionLengthAndInverseAgainstSampling)
{
    Pose a = pose_at({0.0, 0.0, 0.0}), b = pose_at({0.2, 0.15, 0.05});
    // Direction of travel at each end, with the translation in the first three elements: out along
    // x, in along (0, 1, 0.2).
    const float ds[6] = {1, 0, 0, 0, 0, 0}, de[6] = {0, 1, 0.2f, 0, 0, 0};
    // Besides returning the length, this call sets up the transition for the given directions, so
    // it has to precede the point, derivative and inverse calls below.
    const float L = simpsonIntegration_bezier_position_length(a, ds, b, de, 0.0f, 1.0f);
    const float p0[3] = {0, 0, 0}, p3[3] = {0.2f, 0.15f, 0.05f};
    EXPECT_NEAR(L, brute_length(p0, p3, 1.0, 20000), 1e-6);
    // The start and end tangents follow the given directions.
    const Pos d0 = Derivative_Bezier(p0, p3, 0.0f), d1 = Derivative_Bezier(p0, p3, 1.0f);
    // The tangent at the start has no y part and the one at the end no x part, as in ds and de.
    EXPECT_NEAR(d0.y, 0.0f, 1e-7f);
    EXPECT_NEAR(d1.x, 0.0f, 1e-6f);
    for (double f : {0.1, 0.4, 0.8}) {
        const Pos q = accelerated_newton_raphson(1000, p0, p3, static_cast<float>(f),
                                                 static_cast<float>(f * L), 1e-7f);
        // Arc length from the start up to the returned point, by sampling.
        double best = 1e9, t_best = 0;
        for (int i = 0; i <= 20000; ++i) {
            // The inverse returns a point and not its parameter, so the nearest of 20001 samples
            // stands in for it.
            const double t = i / 20000.0;
            const double e = len(of(calculateBezierPoint_position(p0, p3, static_cast<float>(t))) - of(q));
            if (e < best) {
                best = e;
                t_best = t;
            }
        }
        // First the point has to lie on the curve; then the length sampled up to it has to be the
        // requested fraction. Either check alone would accept a wrong answer.
        EXPECT_LT(best, 1e-4);
        EXPECT_NEAR(brute_length(p0, p3, t_best, 20000), f * L, 2e-5) << f;
    }
}

TEST(Bezier, DegenerateTransitionHasZeroLength)
{
    const float p[3] = {0.3f, 0.1f, 0.2f}, zero[3] = {0, 0, 0};
    calculateControlPoint_position(p, zero, p, zero);
    // Equal ends and zero tangents make the derivative zero everywhere. Comparing with 0 also
    // rejects a NaN from a division by the zero length.
    EXPECT_EQ(simpsonIntegration_bezier_position(p, p, 0.0f, 1.0f, 1e-7f), 0.0f);
    const Pos mid = calculateBezierPoint_position(p, p, 0.5f);
    EXPECT_NEAR(len(of(mid) - of(p)), 0.0, 1e-7);
}

TEST(Bezier, QuaternionBezierRunsFromFirstToLastOrientation)
{
    const Quat q0 = euler_to_quat(0.1f, 0.0f, 0.0f), q1 = euler_to_quat(0.2f, 0.1f, 0.0f);
    const Quat q2 = euler_to_quat(0.3f, 0.2f, 0.1f), q3 = euler_to_quat(0.4f, 0.2f, 0.3f);
    const Quat a = cubic_bezier_quat(q0, q1, q2, q3, 0.0f);
    const Quat b = cubic_bezier_quat(q0, q1, q2, q3, 1.0f);
    // The absolute value of the dot product is 1 for both q and −q, which stand for the same
    // orientation.
    EXPECT_NEAR(std::fabs(dot_quat(a, q0)), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(dot_quat(b, q3)), 1.0f, 1e-6f);
}

TEST(OfferedGeometry, CircleCentreAndArcOfThreePoints)
{
    const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3] = {-1, 0, 0};
    float centre[3], normal[3];
    // Returns the radius and writes the centre, which the next call is given along with the three
    // points.
    EXPECT_NEAR(cal_circlrcenter_r(a, b, c, centre), 1.0f, 1e-6f);
    EXPECT_NEAR(cal_circle_p(a, b, c, centre, normal), M_PI, 1e-6);
    // From a over b to c the points run counter-clockwise seen from +z, so the normal is +z.
    EXPECT_NEAR(normal[2], 1.0f, 1e-6f);
    // The terms halve each time, so their limit is 0: 1 − (−0.5)² / (0.25 − 1 + 1) = 0.
    EXPECT_FLOAT_EQ(aitken_acceleration(1.0f, 0.5f, 0.25f), 0.0f);
    const Pos src = {3, 4, 0};
    Pos dst;
    // The return value is the squared length, 9 + 16 = 25 and not 5, while dst receives the unit
    // vector.
    EXPECT_FLOAT_EQ(vector2norm(&src, &dst), 25.0f);
    EXPECT_FLOAT_EQ(dst.x, 0.6f);
    EXPECT_FLOAT_EQ(dst.y, 0.8f);
    EXPECT_EQ(dst.z, 0.0f);
}

// ---- joint side -------------------------------------------------------

class JointBlend : public ::testing::Test {
protected:
    // The kinematics work on the robot model selected here, so this must succeed before a test
    // calls flange or a joint-space function.
    void SetUp() override { ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0); }
    static V flange(const float* q)
    {
        float q8[8] = {0};
        // Copies the seven joint values into a zeroed buffer of eight, so the last element is
        // defined when the kinematics get it.
        std::memcpy(q8, q, sizeof(float) * 7);
        return of(forward_kinematics_pos(q8));
    }
};

TEST_F(JointBlend, BlendPointLiesAtTheDistanceFromTheFarEnd)
{
    const float a[7] = {0.1f, -0.5f, 1.2f, 0.2f, 0.4f, 0.0f, 0.0f};
    const float b[7] = {0.6f, -0.2f, 0.9f, -0.1f, 0.9f, 0.3f, 0.0f};
    float out[7];
    find_R_point(a, b, out, 0.05f);
    // The distance is between flange positions in space, not a difference of joint angles.
    EXPECT_NEAR(len(flange(out) - flange(b)), 0.05, 2e-3);
    // On the straight joint path between the two.
    const float s = (out[0] - a[0]) / (b[0] - a[0]);
    // The fraction s is recovered from the first joint, which moves by 0.5 and so divides cleanly.
    // The others have to share it, which shows that all joints move together.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out[i], a[i] + s * (b[i] - a[i]), 1e-5f) << i;
    // A distance beyond the move ends the search at an end of the path.
    find_R_point(a, b, out, 10.0f);
    const float s_far = (out[0] - a[0]) / (b[0] - a[0]);
    // No point of the path is 10 away from the far end, so either end is accepted, but not a point
    // in between.
    EXPECT_TRUE(s_far < 0.01f || s_far > 0.99f) << s_far;
}

TEST_F(JointBlend, JointLengthGoesThroughTheMidpointOfThePath)
{
    const float a[7] = {0.1f, -0.5f, 1.2f, 0.2f, 0.4f, 0.0f, 0.0f};
    const float b[7] = {0.9f, -0.1f, 0.7f, -0.1f, 0.9f, 0.3f, 0.0f};
    float mid[7];
    for (int i = 0; i < 7; ++i)
        mid[i] = 0.5f * (a[i] + b[i]);
    const V pa = flange(a), pb = flange(b), pm = flange(mid);
    const float fa[3] = {static_cast<float>(pa.x), static_cast<float>(pa.y), static_cast<float>(pa.z)};
    const float fb[3] = {static_cast<float>(pb.x), static_cast<float>(pb.y), static_cast<float>(pb.z)};
    // The length is approximated by two chords through the flange position at the joint midpoint,
    // so it is at least as long as the direct distance between the ends.
    EXPECT_NEAR(length_joint(a, b, fa, fb), len(pa - pm) + len(pm - pb), 1e-5);
}

TEST_F(JointBlend, JointSpeedMapsToTheFlangeVelocity)
{
    const float q[7] = {0.3f, -0.4f, 1.0f, 0.2f, 0.6f, -0.3f, 0.0f};
    const float dq[7] = {0.2f, -0.1f, 0.3f, 0.4f, -0.2f, 0.5f, 0.0f};
    float v[6];
    dq2dpos(q, dq, v);
    // Half the width of the central difference. The joints are moved by ±h·dq, so dividing the
    // flange displacement by 2h gives the velocity.
    const double h = 1e-3;
    float qp[7], qm[7];
    for (int i = 0; i < 7; ++i) {
        qp[i] = q[i] + static_cast<float>(h) * dq[i];
        qm[i] = q[i] - static_cast<float>(h) * dq[i];
    }
    const V fd = (1.0 / (2 * h)) * (flange(qp) - flange(qm));
    // The first three elements are the linear velocity; the remaining three are not compared here.
    EXPECT_NEAR(v[0], fd.x, 2e-3);
    EXPECT_NEAR(v[1], fd.y, 2e-3);
    EXPECT_NEAR(v[2], fd.z, 2e-3);
}

TEST_F(JointBlend, SpeedsAreScaledToTheJunctionSpeed)
{
    libalgo_clear_trajectory_data();
    TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    const float q[7] = {0.3f, -0.4f, 1.0f, 0.2f, 0.6f, -0.3f, 0.0f};
    float dq[7] = {0.2f, -0.1f, 0.3f, 0.4f, -0.2f, 0.5f, 0.0f};
    // The call below is given index 2 and takes its joint position and junction speed from index
    // 3, whereas the velocity comes from the blend record 2 itself.
    std::memcpy(plan->point_joint[3], q, sizeof(q));
    dq2dpos(q, dq, plan->blend_record[2].velocity);
    plan->pos_junction_speed[3] = 0.05f;
    plan->point[3][0].quaternion = euler_to_quat(0.1f, 0.2f, 0.3f);
    plan->point[4][0].quaternion = euler_to_quat(0.4f, 0.2f, 0.3f);
    float vom = 0.0f;
    // dq is replaced in place by joint speeds scaled to the junction speed. Mapping them forward
    // again at the same q must give a linear speed of 0.05.
    dpos2dq(plan, 2, dq, &vom);
    float v[6];
    dq2dpos(q, dq, v);
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 0.05f, 1e-5f);
    EXPECT_TRUE(std::isfinite(vom));
}

}  // namespace
