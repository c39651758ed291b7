// Corner blending: blend points on lines, arcs and joint moves, the
// line-line arc, circles through three points, and the admissible radius.
#include <math.h>
#include <string.h>

#include "arc_limits.h"
#include "libalgo_interface.h"
#include "quaternion_function.h"
#include "qvix_kinematics.h"
#include "qvix_mathfuncs.h"
#include "qvix_matrix.h"
#include "qvix_safety_geometry.h"
#include "qvix_universal_kin.h"
#include "trajectory_planning.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double k2Pi = 6.283185307179586;

void sub3(const float a[3], const float b[3], float out[3])
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

float dot3(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void normalise3(float v[3])
{
    const Pos src = {v[0], v[1], v[2]};
    Pos dst;
    vector2norm(&src, &dst);
    v[0] = dst.x;
    v[1] = dst.y;
    v[2] = dst.z;
}

void pos_to(const Pos& p, float out[3])
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

void quat_to(const Quat& q, float out[4])
{
    out[0] = q.w;
    out[1] = q.x;
    out[2] = q.y;
    out[3] = q.z;
}

// The Euler angles come from the same quaternion that is stored, so both orientation forms of a
// blend point describe one rotation.
void fill_blend_point(BLEND_POINT* bp, const float pos[3], Quat q)
{
    memcpy(bp->position, pos, sizeof(bp->position));
    quat_to(q, bp->quaternion);
    const Euler e = quat_to_euler(q.w, q.x, q.y, q.z);
    bp->euler[0] = e.rx;
    bp->euler[1] = e.ry;
    bp->euler[2] = e.rz;
}

// Point of an arc at polar angle t.
void arc_point(const CIRCLE_PARAM& c, double t, float out[3])
{
    // centre_u and centre_v are offsets from arc_origin, which is a point on the arc and not its
    // centre.
    const float cu = static_cast<float>(c.centre_u + c.radius * cos(t));
    const float cv = static_cast<float>(c.centre_v + c.radius * sin(t));
    for (int i = 0; i < 3; ++i)
        out[i] = c.arc_origin[i] + cu * c.axis_u[i] + cv * c.axis_v[i];
}

// Everything is zero except the status and an arc_angle of 100, which lies outside the 0 to 2 pi
// range of a good arc.
CIRCLE_PARAM circle_error()
{
    CIRCLE_PARAM c;
    memset(&c, 0, sizeof(c));
    c.status = CIRCLE_ERROR;
    c.arc_angle = 100.0f;
    return c;
}

// The plane's first axis, perpendicular to the normal n.
void plane_axis(const float n[3], float u[3])
{
    // The general form (0, nz, -ny) is perpendicular to n but vanishes when n lies along x, so
    // that case takes the z direction instead.
    if (n[2] == 0.0f && n[1] == 0.0f) {
        u[0] = -n[2];
        u[1] = 0.0f;
        u[2] = n[0];
    } else {
        u[0] = 0.0f;
        u[1] = n[2];
        u[2] = -n[1];
    }
    normalise3(u);
}

// Solves for the centre in a plane frame with M as origin. For S = (1,0,0), M = (0,1,0), E =
// (-1,0,0) the normal is (0,0,2), the axes are (0,1,0) and (-1,0,0), the centre is (-1,0) in plane
// coordinates and the radius is 1. The angles of S, M and E are -pi/2, 0 and pi/2, so the
// direction is +1 and the arc is pi.
CIRCLE_PARAM circle_through(const float S[3], const float M[3], const float E[3], float tol)
{
    float sm[3], me[3], n[3];
    sub3(M, S, sm);
    sub3(E, M, me);
    array_cross(sm, me, n);
    // The tolerance applies to the cross product, which shrinks with both chord lengths, so very
    // short chords count as collinear too. Chords of 0.001 and 0.0005 at a right angle give 5e-7,
    // which is rejected with a tol of 1e-6 but accepted with 1e-7.
    const bool collinear = fabsf(n[0]) < tol && fabsf(n[1]) < tol && fabsf(n[2]) < tol;
    const bool closed =
        fabsf(S[0] - E[0]) < 1e-6f && fabsf(S[1] - E[1]) < 1e-6f && fabsf(S[2] - E[2]) < 1e-6f;
    if (collinear || closed)
        return circle_error();

    CIRCLE_PARAM c;
    memset(&c, 0, sizeof(c));
    plane_axis(n, c.axis_u);
    array_cross(n, c.axis_u, c.axis_v);
    normalise3(c.axis_v);
    memcpy(c.arc_origin, M, sizeof(c.arc_origin));

    float ds[3], de[3];
    sub3(S, M, ds);
    sub3(E, M, de);
    const double sx = dot3(ds, c.axis_u), sy = dot3(ds, c.axis_v);
    const double ex = dot3(de, c.axis_u), ey = dot3(de, c.axis_v);
    // x^2 + y^2 + D x + F y + G = 0 through the origin (M) gives G = 0.
    const double det = sx * ey - ex * sy;
    if (det == 0.0)
        return circle_error();
    // D and F follow by Cramer's rule from sx D + sy F = rs and ex D + ey F = re, the circle
    // equation written for S and E.
    const double rs = -(sx * sx + sy * sy), re = -(ex * ex + ey * ey);
    const double D = (rs * ey - re * sy) / det;
    const double F = (sx * re - ex * rs) / det;
    const double G = 0.0;
    const double cu = -D / 2.0, cv = -F / 2.0;
    c.centre_u = static_cast<float>(cu);
    c.centre_v = static_cast<float>(cv);
    c.radius = static_cast<float>(sqrt(D * D + F * F - 4.0 * G) / 2.0);

    const double a_s = atan2(sy - cv, sx - cu);
    const double a_e = atan2(ey - cv, ex - cu);
    const double a_m = atan2(-cv, -cu);
    c.start_angle = static_cast<float>(a_s);
    c.end_angle = static_cast<float>(a_e);
    // Both differences are wrapped into 0 to 2 pi, giving the sweeps from S to E and from S to M
    // in the sense of increasing angle. If M is met before E the arc runs that way, otherwise it
    // is the remaining 2 pi - delta the other way round.
    double delta = a_e - a_s;
    if (delta < 0.0)
        delta += k2Pi;
    double to_mid = a_m - a_s;
    if (to_mid < 0.0)
        to_mid += k2Pi;
    if (to_mid < delta) {
        c.direction = 1.0f;
        c.arc_angle = static_cast<float>(delta);
    } else {
        c.direction = -1.0f;
        c.arc_angle = static_cast<float>(k2Pi - delta);
    }
    c.status = NO_ERROR;
    return c;
}

// s = 0 gives a and s = 1 gives b. Slot 7 is written too, so out must hold at least eight floats.
void interpolate_joints(const float* a, const float* b, float s, float* out)
{
    for (int i = 0; i < TRAJECTORY_JOINTS; ++i)
        out[i] = (1.0f - s) * a[i] + s * b[i];
    out[7] = 0.0f;
}

// Free chord of an arc of which the part x is taken at the far end.
float free_chord(const CIRCLE_PARAM& c, float x)
{
    if (c.status != NO_ERROR || !(c.radius > 0.0f))
        return 0.0f;
    // x is a chord, so the law of cosines turns it into the angle theta it spans. With R = 0.1, x
    // = 0.1 and an arc of pi/2, theta is pi/3 and the free chord is 0.2 sin(pi/12), about 0.052.
    // The clamp keeps acos in its domain when x exceeds the diameter.
    const double R = c.radius;
    double arg = 1.0 - static_cast<double>(x) * x / (2.0 * R * R);
    arg = arg > 1.0 ? 1.0 : (arg < -1.0 ? -1.0 : arg);
    const double theta = acos(arg);
    if (c.arc_angle > kPi)
        return static_cast<float>(2.0 * R - x);
    if (c.arc_angle - theta > kPi)
        return static_cast<float>(2.0 * R);
    return static_cast<float>(2.0 * R * sin((c.arc_angle - theta) / 2.0));
}

}  // namespace

// Finds the point at distance r before b on the line from a to b, so the order of the poses
// matters. For a length of 0.4 and r = 0.1, x is 0.75. If r exceeds the length, x turns negative
// and the point lies behind a; if both positions coincide, x is 1 and the point is b.
extern "C" int find_blend_point_l(Pose a, Pose b, float r, BLEND_POINT* out)
{
    if (out == nullptr)
        return 0;
    float pa[3], pb[3], d[3];
    pos_to(a.position, pa);
    pos_to(b.position, pb);
    sub3(pb, pa, d);
    const float len = sqrtf(dot3(d, d));
    const float x = len > 0.0f ? 1.0f - r / len : 1.0f;
    float p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = pa[i] + x * d[i];
    Quat q;
    // The absolute value makes q and -q count as the same orientation. Near-equal orientations and
    // points in the last fifth of the line take b's orientation without interpolation.
    if (fabsf(dot_quat(a.quaternion, b.quaternion)) > 0.9999f || x > 0.8f)
        q = b.quaternion;
    else
        q = my_slerp(a.quaternion, b.quaternion, x);
    fill_blend_point(out, p, q);
    return 0;
}

extern "C" float cal_blend_ct(float chord, float radius)
{
    if (!(radius > 0.0f))
        return 0.0f;
    float arg = 1.0f - chord * chord / (2.0f * radius * radius);
    // A chord beyond the diameter is the half circle.
    arg = arg > 1.0f ? 1.0f : (arg < -1.0f ? -1.0f : arg);
    return acosf(arg);
}

// Type 1 cuts the arc a chord r before its end, type 2 a chord r after its start, and middle is
// the halfway point of the part that remains. For an arc of pi with r equal to the radius, alpha
// is pi/3: type 1 gives a = 2 pi/3 and w = pi/3, type 2 gives a = pi/3 and w = 2 pi/3. With flag
// set, a full turn replaces the arc angle in these sums. If the circle fails, both points are the
// start.
extern "C" BLEND_POINT_C find_blend_point_c(Pose start, Pos middle, Pose end, int type, int flag,
                                             float r)
{
    BLEND_POINT_C out;
    memset(&out, 0, sizeof(out));
    const CIRCLE_PARAM c = circle(start.position.x, start.position.y, start.position.z, middle.x,
                                  middle.y, middle.z, end.position.x, end.position.y,
                                  end.position.z);
    double a = 0.0, w = 0.0;
    Quat q_from = start.quaternion, q_to = end.quaternion;
    if (c.status == NO_ERROR) {
        const double alpha = cal_blend_ct(r, c.radius);
        if (type == 1) {
            a = flag ? k2Pi - alpha : c.arc_angle - alpha;
            w = a / 2.0;
        } else if (type == 2) {
            a = alpha;
            w = flag ? (alpha + k2Pi) / 2.0 : (alpha + c.arc_angle) / 2.0;
            // A full circle keeps the orientation of its start.
            if (flag)
                q_to = start.quaternion;
        }
    }
    float p[3], m[3];
    if (c.status == NO_ERROR) {
        arc_point(c, c.start_angle + c.direction * a, p);
        arc_point(c, c.start_angle + c.direction * w, m);
    } else {
        pos_to(start.position, p);
        pos_to(start.position, m);
    }
    const float t = c.status == NO_ERROR && c.arc_angle != 0.0f
                        ? static_cast<float>(a / c.arc_angle)
                        : 0.0f;
    const Quat q = my_slerp(q_from, q_to, t);
    fill_blend_point(&out.blend, p, q);
    fill_blend_point(&out.middle, m, q);
    return out;
}

// Signed gap between r and the tool distance to far_end at fraction s of the joint move. It is
// positive outside the radius and negative inside, which is the sign find_R_point bisects on.
extern "C" float point_R(const float* corner, const float* far_end, float s, float r)
{
    float q[8], far8[8];
    interpolate_joints(corner, far_end, s, q);
    memcpy(far8, far_end, sizeof(float) * TRAJECTORY_JOINTS);
    far8[7] = 0.0f;
    const Pos a = forward_kinematics_pos(q);
    const Pos b = forward_kinematics_pos(far8);
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return sqrtf(dx * dx + dy * dy + dz * dz) - r;
}

// Bisects the joint fraction until the tool is r away from far_end. At s = 1 the distance is zero
// and the gap is -r, so r has to be smaller than the distance between corner and far_end for the
// two ends to bracket a solution.
extern "C" int find_R_point(const float* corner, const float* far_end, float* out, float r)
{
    if (corner == nullptr || far_end == nullptr || out == nullptr)
        return 0;
    float q[8];
    float fa = point_R(corner, far_end, 0.0f, r);
    if (fa == 0.0f) {
        memcpy(out, far_end, sizeof(float) * TRAJECTORY_JOINTS);
        return 0;
    }
    float fb = point_R(corner, far_end, 1.0f, r);
    float lo = 0.0f, hi = 1.0f;
    // The midpoint is stored before the loop so that out is filled even when the gaps at both ends
    // already differ by no more than 0.001.
    interpolate_joints(corner, far_end, 0.5f, q);
    memcpy(out, q, sizeof(float) * TRAJECTORY_JOINTS);
    // The bracket halves every round; the bound only guards float plateaus.
    for (int round = 0; fabsf(fa - fb) > 0.001f && round < 200; ++round) {
        const float mid = (lo + hi) / 2.0f;
        const float fm = point_R(corner, far_end, mid, r);
        if (fm == 0.0f) {
            interpolate_joints(corner, far_end, mid, q);
            memcpy(out, q, sizeof(float) * TRAJECTORY_JOINTS);
            return 0;
        }
        // A sign change between lo and mid puts the solution in the lower half. With gaps of 0.3
        // at lo and 0.1 at mid there is none, so lo moves up to mid.
        if (fa * fm < 0.0f) {
            fb = fm;
            hi = mid;
        } else {
            fa = fm;
            lo = mid;
        }
        interpolate_joints(corner, far_end, (lo + hi) / 2.0f, q);
        memcpy(out, q, sizeof(float) * TRAJECTORY_JOINTS);
    }
    return 0;
}

// Rounds the corner p1 with an arc tangent to both lines, worked out in a plane frame centred on
// P1. When no arc exists the zeroed result is returned, so a radius of 0 tells the caller that
// there is no blend.
extern "C" BLEND_ARC straight_straight(Pose p0, Pose p1, Pose p2, float r)
{
    BLEND_ARC out;
    memset(&out, 0, sizeof(out));
    float P0[3], P1[3], P2[3];
    pos_to(p0.position, P0);
    pos_to(p1.position, P1);
    pos_to(p2.position, P2);
    float d1[3], d2[3], n[3];
    sub3(P1, P0, d1);
    sub3(P2, P1, d2);
    array_cross(d1, d2, n);
    const bool collinear = fabsf(n[0]) < 1e-7f && fabsf(n[1]) < 1e-7f && fabsf(n[2]) < 1e-7f;
    const bool same =
        fabsf(P0[0] - P2[0]) < 1e-6f && fabsf(P0[1] - P2[1]) < 1e-6f && fabsf(P0[2] - P2[2]) < 1e-6f;
    if (collinear || same)
        return out;

    BLEND_POINT b1, b2;
    // Both calls run towards p1, so b1 and b2 lie at the same distance r from the corner. One arc
    // can touch both lines at these points only because the distances are equal.
    find_blend_point_l(p0, p1, r, &b1);
    find_blend_point_l(p2, p1, r, &b2);

    float e1[3], e2[3];
    plane_axis(n, e1);
    array_cross(n, e1, e2);
    normalise3(e2);
    float v1[3], v2[3];
    sub3(b1.position, P1, v1);
    sub3(b2.position, P1, v2);
    const double X1 = dot3(v1, e1), Y1 = dot3(v1, e2);
    const double X2 = dot3(v2, e1), Y2 = dot3(v2, e2);

    double cx, cy;
    if (Y1 == 0.0) {
        if (Y2 == 0.0)
            return out;
        // B1 lies on the first axis here, so tangency puts the centre straight above or below it,
        // and equal distance to B2 fixes the height. For B1 = (0.1, 0) and B2 = (0, 0.1) this
        // gives the centre (0.1, 0.1) and a radius of 0.1.
        cx = X1;
        cy = ((X2 - X1) * (X2 - X1) + Y2 * Y2) / (2.0 * Y2);
    } else {
        // C . B1 = |B1|^2 and C . B2 = |B2|^2: tangent to both lines.
        const double det = X1 * Y2 - X2 * Y1;
        if (det == 0.0)
            return out;
        const double r1 = X1 * X1 + Y1 * Y1, r2 = X2 * X2 + Y2 * Y2;
        cx = (r1 * Y2 - r2 * Y1) / det;
        cy = (X1 * r2 - X2 * r1) / det;
    }
    const double radius = Y1 == 0.0 ? fabs(cy) : hypot(X1 - cx, Y1 - cy);
    double t1 = atan2(Y1 - cy, X1 - cx);
    double t2 = atan2(Y2 - cy, X2 - cx);
    // The angles are brought within pi of each other so that their mean falls on the short arc.
    // For t1 = -3 and t2 = 3, t1 becomes about 3.28 and the mean about 3.14; without the shift the
    // mean would be 0, on the opposite side.
    if (t2 - t1 > kPi && t1 < 0.0)
        t1 += k2Pi;
    else if (t1 - t2 > kPi && t2 < 0.0)
        t2 += k2Pi;
    const double tm = (t1 + t2) / 2.0;
    const float mx = static_cast<float>(cx + radius * cos(tm));
    const float my = static_cast<float>(cy + radius * sin(tm));

    memcpy(out.blend_start, b1.position, sizeof(out.blend_start));
    memcpy(out.blend_end, b2.position, sizeof(out.blend_end));
    for (int i = 0; i < 3; ++i)
        out.middle[i] = P1[i] + mx * e1[i] + my * e2[i];
    memcpy(out.start_quaternion, b1.quaternion, sizeof(out.start_quaternion));
    memcpy(out.end_quaternion, b2.quaternion, sizeof(out.end_quaternion));
    out.radius = static_cast<float>(radius);
    return out;
}

extern "C" CIRCLE_PARAM circle(float sx, float sy, float sz, float mx, float my, float mz, float ex,
                               float ey, float ez)
{
    const float S[3] = {sx, sy, sz}, M[3] = {mx, my, mz}, E[3] = {ex, ey, ez};
    return circle_through(S, M, E, 1e-6f);
}

// The via point is the second pose of point a and the end is the first pose of point a + 1, while
// the start comes from the caller. The tolerance is ten times finer than in circle, so smaller
// arcs are accepted here.
extern "C" CIRCLE_PARAM circle_trajectory(int a, const TRAJECTORY_PLAN* plan, const float start[3])
{
    if (plan == nullptr || start == nullptr || a < 0 || a + 1 >= TRAJECTORY_MAX_POINTS)
        return circle_error();
    float M[3], E[3];
    pos_to(plan->point[a][1].position, M);
    pos_to(plan->point[a + 1][0].position, E);
    return circle_through(start, M, E, 1e-7f);
}

// The result is the smaller free length of the two segments at the corner, less the margins; zero
// or less leaves no room for a blend. The call also stores the circles of arc segments in
// plan->segment_circle. Two straight moves with l = 0.2 and o = 0.3 give 0.197.
extern "C" float blend_rmax(int index, TRAJECTORY_PLAN* plan, const PLAN_INPUT_POINT* next, float a,
                            float b, const float prev_start[3], const float corner[3],
                            uint8_t* status)
{
    if (status != nullptr)
        *status = 1;
    if (plan == nullptr || next == nullptr || prev_start == nullptr || corner == nullptr ||
        index < 2 || index >= TRAJECTORY_MAX_POINTS)
        return -0.003f;
    const int prev_seg = index - 2;  // the segment that ends at the corner
    const ARM_CTRL_MODES prev_mode = plan->segment_mode[prev_seg];
    const ARM_CTRL_MODES next_mode = next->input_condition;

    // After a joint blend the previous joint move really begins where that blend ended, so its
    // length is measured from there.
    float start[3] = {prev_start[0], prev_start[1], prev_start[2]};
    if (prev_seg >= 1 && plan->segment_mode[prev_seg - 1] == Blend_JJBezier_Mode &&
        prev_mode == Joint_Mode) {
        float q[8] = {0};
        memcpy(q, plan->blend_joint_end[index - 2], sizeof(float) * TRAJECTORY_JOINTS);
        pos_to(forward_kinematics_pos(q), start);
    } else {
        a = 0.0f;
    }
    float l = length_line(start, corner);

    float N[3];
    if (next_mode == Joint_Mode) {
        float q[8] = {0};
        memcpy(q, next->joint, sizeof(float) * TRAJECTORY_JOINTS);
        pos_to(forward_kinematics_pos(q), N);
    } else if (next_mode == Circle_Mode) {
        // For an arc, pose_ahead[0] is the via point and pose_ahead[1] the end.
        pos_to(next->pose_ahead[1].position, N);
    } else {
        pos_to(next->pose_ahead[0].position, N);
    }
    float P[3] = {corner[0], corner[1], corner[2]};
    if (prev_mode == Circle_Mode && plan->segment_loop[prev_seg] > 0)
        pos_to(plan->point[index - 2][0].position, P);
    float o = length_line(N, P) - b;

    const bool prev_arc = prev_mode == Circle_Mode;
    const bool next_arc = next_mode == Circle_Mode;
    if (prev_arc) {
        float S[3], M[3];
        pos_to(plan->point[index - 2][0].position, S);
        pos_to(plan->point[index - 2][1].position, M);
        plan->segment_circle[prev_seg] = circle(S[0], S[1], S[2], M[0], M[1], M[2], corner[0],
                                                corner[1], corner[2]);
    }
    if (next_arc) {
        const Pos& M = next->pose_ahead[0].position;
        const Pos& E = next->pose_ahead[1].position;
        plan->segment_circle[index - 1] =
            circle(corner[0], corner[1], corner[2], M.x, M.y, M.z, E.x, E.y, E.z);
    }
    // Arcs replace the straight distance by their free chord and give up 0.003, and a straight
    // side next to an arc gives up 0.002. The common 0.003 below comes on top: a free chord of 0.2
    // against a straight 0.15 ends as 0.194 and 0.145.
    if (prev_arc && next_arc) {
        l = free_chord(plan->segment_circle[prev_seg], a) - 0.003f;
        o = free_chord(plan->segment_circle[index - 1], b) - 0.003f;
    } else if (prev_arc) {
        l = free_chord(plan->segment_circle[prev_seg], a) - 0.003f;
        o = o - 0.002f;
    } else if (next_arc) {
        o = free_chord(plan->segment_circle[index - 1], b) - 0.003f;
        l = l - 0.002f;
    }
    float A = l - 0.003f;
    float B = o - 0.003f;
    if (prev_mode == Joint_Mode && l < 0.0f) {
        A = -0.003f;
        if (next_mode == Joint_Mode && o < 0.0f)
            return -0.003f;
    }
    if (next_mode == Joint_Mode && o < 0.0f)
        B = -0.003f;
    return A < B ? A : B;
}

extern "C" Pos velocity_blend(const float a[3], const float b[3])
{
    Pos p = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return p;
}

// Approximates the tool path of a joint move by two chords through the tool position at the joint
// midpoint, which catches some of the bow that a single chord would miss.
extern "C" float length_joint(const float* q_start, const float* q_end, const float p_start[3],
                              const float p_end[3])
{
    // The midpoint of the joint path, start + (end - start) / 2.
    float mid[8] = {0};
    for (int i = 0; i < TRAJECTORY_JOINTS; ++i)
        mid[i] = q_start[i] + (q_end[i] - q_start[i]) / 2.0f;
    float pm[3];
    pos_to(forward_kinematics_pos(mid), pm);
    return length_line(p_start, pm) + length_line(pm, p_end);
}

// Multiplies the Jacobian at q by dq, taken as a one-column matrix. The first three outputs are
// linear and the last three angular. dq may also be a plain joint difference, in which case the
// result is a direction with no time scale.
extern "C" void dq2dpos(const float* q, const float* dq, float out[6])
{
    float q8[8] = {0};
    memcpy(q8, q, sizeof(float) * TRAJECTORY_JOINTS);
    const MatrixDim7 J = kin_calc_jacobe_J0(q8, "machine");
    MatrixDim7 v;
    memset(&v, 0, sizeof(v));
    v.irow = J.iline;
    v.iline = 1;
    for (int i = 0; i < J.iline && i < 7; ++i)
        v.data[i][0] = dq[i];
    const MatrixDim7 w = matrix_m_dim7(J, v);
    for (int i = 0; i < 6; ++i)
        out[i] = w.data[i][0];
}

// Scales dq in place so that the tool passes point k + 1 at its junction speed, then returns the
// matching quaternion rate. Rejected arguments give a zero quaternion and leave dq as it was.
extern "C" Quat dpos2dq(TRAJECTORY_PLAN* plan, int k, float* dq, float* vom)
{
    Quat zero = {0.0f, 0.0f, 0.0f, 0.0f};
    if (vom != nullptr)
        *vom = 0.0f;
    if (plan == nullptr || dq == nullptr || k < 0 || k + 2 >= TRAJECTORY_MAX_POINTS)
        return zero;
    // The recorded velocity must belong to the same unscaled dq that is passed in. A recorded
    // speed of 0.5 and a junction speed of 0.2 give a scale of 0.4; a zero record stops the
    // joints.
    const float* lin = plan->blend_record[k].velocity;
    const float norm = sqrtf(dot3(lin, lin));
    const float scale = norm > 0.0f ? plan->pos_junction_speed[k + 1] / norm : 0.0f;
    int dof = libalgo_get_rbt_dof();
    if (dof > TRAJECTORY_JOINTS)
        dof = TRAJECTORY_JOINTS;
    for (int i = 0; i < dof; ++i)
        dq[i] *= scale;
    float v[6];
    dq2dpos(plan->point_joint[k + 1], dq, v);
    const Quat q = plan->point[k + 1][0].quaternion;
    const Quat rate = Veulr2Vq(q, v + 3);
    if (vom != nullptr)
        *vom = d_slerp_vom(q, plan->point[k + 2][0].quaternion, 0.0f, rate);
    return rate;
}

// Splits the acceleration between turning and speeding up. Turning may use half of acc and the
// path direction 0.866 of it, and 0.25 + 0.75 = 1 keeps the combined vector within acc. For acc =
// 2 and radius = 0.25 the speed cap is 0.5, with 1 across the path and 1.732 along it. A radius or
// acc that is not positive leaves the limits unchanged.
ARC_LIMITS arc_limits(float vmax, float acc, float radius)
{
    ARC_LIMITS l = {vmax, acc};
    if (!(radius > 0.0f) || !(acc > 0.0f))
        return l;
    const float v_turn = sqrtf(0.5f * acc * radius);
    if (l.vmax > v_turn)
        l.vmax = v_turn;
    l.acc = acc * 0.8660254f;
    return l;
}
