// Look-ahead: segment lengths, corner cosines, look-ahead groups and the
// junction speeds of each group.
#include <math.h>
#include <string.h>

#include "libalgo_interface.h"
#include "quaternion_function.h"
#include "trajectory_planning.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double k2Pi = 6.283185307179586;

// Cosine of the true angle between the directions at each point. The
// corner cosine above counts corners within 0.99 as straight (for the groups
// and the two-segment reach); the speed bound of a corner needs its real
// angle.
float pos_corner_true_cos[TRAJECTORY_MAX_POINTS];

// Far-end orientation of a looped arc, whose stored end point was made its
// start.
Quat quaternion_second_point = {1.0f, 0.0f, 0.0f, 0.0f};
// Look_ahead_algorithm clears this before each plan and length_circle sets it, so an orientation
// saved for an earlier plan is not picked up.
bool second_point_valid = false;

void pos_to(const Pos& p, float out[3])
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

float norm3(const float v[3])
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Corner cosine of two directions over the lengths given; nearly straight
// corners count as straight.
float dot_over(const float d1[3], const float d2[3], float l1, float l2)
{
    // A zero length has no direction. Returning 0 makes the point a stop, because it falls below
    // the 0.5 group limit.
    if (l1 == 0.0f || l2 == 0.0f)
        return 0.0f;
    // l1 and l2 must be the lengths of d1 and d2, as they are not computed here. The 0.99 limit
    // corresponds to about 8 degrees.
    const float c = (d1[0] * d2[0] + d1[1] * d2[1] + d1[2] * d2[2]) / (l1 * l2);
    return c > 0.99f ? 1.0f : c;
}

Quat negated(Quat q)
{
    Quat r = {-q.w, -q.x, -q.y, -q.z};
    return r;
}

bool is_arc(ARM_CTRL_MODES m)
{
    return m == Circle_Mode || m == Blend_LLCircle_Mode;
}

bool is_joint(ARM_CTRL_MODES m)
{
    return m == Joint_Mode || m == Blend_JJBezier_Mode;
}

bool is_bezier(ARM_CTRL_MODES m)
{
    // The range test depends on the order of the mode enum, so a mode inserted between its two
    // ends is treated as a Bezier transition.
    return (m >= Blend_JLBezier_Mode && m <= Blend_CCBezier_Mode) || m == Blend_CLBezier_Mode ||
           m == Blend_Bezier_Mode || m == Blend_Bezier_End_Mode;
}

bool is_arc_blend(ARM_CTRL_MODES m)
{
    return m == Blend_CJBezier_Mode || m == Blend_CLBezier_Mode || m == Blend_JCBezier_Mode ||
           m == Blend_LCBezier_Mode || m == Blend_CCBezier_Mode;
}

void arc_point(const CIRCLE_PARAM& c, double t, float out[3])
{
    // This is the same formula as arc_point in blend_geometry.cpp, so a change to the plane frame
    // of CIRCLE_PARAM has to be made in both.
    const float cu = static_cast<float>(c.centre_u + c.radius * cos(t));
    const float cv = static_cast<float>(c.centre_v + c.radius * sin(t));
    for (int i = 0; i < 3; ++i)
        out[i] = c.arc_origin[i] + cu * c.axis_u[i] + cv * c.axis_v[i];
}

// The highest speed a half-sine ramp reaches from v over the length L.
float ramp_reach(float v, float a, float L)
{
    // A half-sine ramp with peak a and duration t gains 2 a t / pi while covering the mean speed
    // times t, which gives the 4 a L / pi gain in v^2. From rest with a = 1 and L = 0.5 the reach
    // is about 0.80. Without acceleration or length the speed stays v.
    if (!(a > 0.0f) || !(L > 0.0f))
        return v;
    return static_cast<float>(sqrt(static_cast<double>(v) * v + 4.0 * a * L / kPi));
}

float min3(float a, float b)
{
    return a < b ? a : b;
}

// Lets plan_group serve position and attitude alike. The pointers borrow arrays of the plan or of
// this file, and junction is the one plan_group writes to.
struct Axis {
    const float* length;
    const float* corner_cos;
    const float* bound_cos;  // the cosine the corner speed bound uses
    const int* group_start;
    int group_count;
    float* junction;
};

// Sets the junction speeds of one group, from its start point to the start of the next. Both ends
// are at rest except the start of group 0, which takes start_speed, so groups do not depend on
// each other's results and may be planned one at a time.
void plan_group(const float* acc, const float* vmax, int g, const Axis& ax,
                float start_speed)
{
    if (acc == nullptr || vmax == nullptr || g < 0 || g >= ax.group_count ||
        g + 1 >= TRAJECTORY_MAX_POINTS)
        return;
    const int s = ax.group_start[g], e = ax.group_start[g + 1];
    if (s < 0 || e >= TRAJECTORY_MAX_POINTS || e < s)
        return;
    float* v = ax.junction;
    v[s] = g == 0 ? start_speed : 0.0f;
    v[e] = 0.0f;
    if (e - s <= 1)
        return;
    const float T = libalgo_get_control_loop_period();
    const float* L = ax.length;
    const float* c = ax.corner_cos;

    // Each inner point: the corner bound and the limits of both segments.
    for (int k = s + 1; k <= e - 1; ++k) {
        // Segment k - 1 arrives at point k and segment k leaves it, so acc and vmax are indexed by
        // segment while v is indexed by point.
        const float ak = acc[k - 1], an = acc[k];
        const float vk = vmax[k - 1], vn = vmax[k];
        // The velocity turns by 2 v sin(angle / 2) at the corner: within one
        // period's acceleration.
        const double bc = ax.bound_cos[k];
        // A straight corner is handled first because its half-angle sine is 0 and would be the
        // divisor. A corner cosine of about 0 marks a forced stop. Otherwise, with a cosine of
        // 0.5, an acceleration of 10 and a period of 0.001, sin(angle / 2) is 0.5 and the bound is
        // 0.01.
        float w;
        if (bc >= 1.0)
            w = min3(vk, vn);
        else if (fabsf(c[k]) < 1e-4f)
            w = 0.0f;
        else
            w = min3(min3(vk, vn),
                     static_cast<float>(min3(ak, an) * T / (2.0 * sqrt((1.0 - bc) / 2.0))));
        v[k] = w > 0.0f ? w : 0.0f;
    }
    // Every segment must reach its end speed from its start speed and shed it
    // again within its length: a half-sine ramp over L changes v^2 by at most
    // 4 a L / pi. A forward pass bounds each point by the one before it, a
    // backward pass by the one after it.
    for (int k = s + 1; k <= e - 1; ++k)
        v[k] = min3(v[k], ramp_reach(v[k - 1], acc[k - 1], L[k - 1]));
    // Running this pass last does not break the forward one: where it lowers v[k], the new value
    // is still at least v[k + 1], so the next point stays reachable.
    for (int k = e - 1; k >= s + 1; --k)
        v[k] = min3(v[k], ramp_reach(v[k + 1], acc[k], L[k]));
}

// Angle of segment j between its end orientations; keeps the stored end in
// the hemisphere of the start.
float segment_angle(TRAJECTORY_PLAN* plan, int j)
{
    // Also edits the plan: the end quaternion may be negated, and att_length is written. Each end
    // is the start of the next segment, so segments have to be handled in rising order for the
    // signs to stay consistent along the path.
    Quat qs = plan->point[j][0].quaternion;
    Quat* qe = &plan->point[j + 1][0].quaternion;
    if (plan->segment_mode[j] == Circle_Mode && plan->segment_loop[j] > 0 && second_point_valid)
        qe = &quaternion_second_point;
    float d = dot_quat(qs, *qe);
    // q and -q are the same rotation, so the end is flipped to make the interpolation take the
    // short way. Values just below -1 come from rounding and are set to 1 to keep acosf in its
    // domain.
    if (d < -1.0f) {
        *qe = negated(*qe);
        d = 1.0f;
    } else if (d < 0.0f) {
        *qe = negated(*qe);
        d = -d;
    }
    float angle;
    if (d > 0.999999f) {
        angle = 0.0f;
        *qe = qs;
    } else {
        // The angle is that between the quaternions, half the real rotation: a turn of 90 degrees
        // gives about 0.785. Below roughly 0.0014 the branch above sets it to 0 and makes the end
        // equal to the start.
        angle = acosf(d);
    }
    plan->att_length[j] = angle;
    return angle;
}

Quat segment_end_quat(const TRAJECTORY_PLAN* plan, int j)
{
    // For a whole loop the stored end pose was replaced by the start pose, so the orientation to
    // reach has to come from the saved copy.
    if (plan->segment_mode[j] == Circle_Mode && plan->segment_loop[j] > 0 && second_point_valid)
        return quaternion_second_point;
    return plan->point[j + 1][0].quaternion;
}

}  // namespace

extern "C" float min(float a, float b)
{
    return a < b ? a : b;
}

extern "C" float length_line(const float a[3], const float b[3])
{
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return norm3(d);
}

// Cosine of the change of direction at p1: 1 is straight on and -1 a full reversal.
extern "C" float position_included_angle(const float p0[3], const float p1[3], const float p2[3],
                                         float l1, float l2)
{
    const float d1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float d2[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    return dot_over(d1, d2, l1, l2);
}

// Here a is the corner, and both b and c are points ahead of it along the arriving and leaving
// directions. position_included_angle instead expects its first point behind the corner.
extern "C" float position_included_angle_circle_front(const float a[3], const float b[3],
                                                      const float c[3], float l1, float l2)
{
    const float d1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float d2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return dot_over(d1, d2, l1, l2);
}

extern "C" float position_included_angle_circle_behind(const float a[3], const float b[3],
                                                       const float c[3], float l1, float l2)
{
    return position_included_angle(a, b, c, l1, l2);
}

extern "C" float position_included_angle_circle_circle(const float a[3], const float b[3],
                                                       const float c[3], float l1, float l2)
{
    return position_included_angle_circle_front(a, b, c, l1, l2);
}

// For arcs pos_length is an angle in radians, not a distance, so the speeds planned from it are
// angular too. A whole loop also overwrites point i + 1 with point i. A second call on the same
// plan would then find start and end in one place and return CIRCLE_ERROR, so refill the points
// before planning again.
extern "C" int length_circle(TRAJECTORY_PLAN* plan, int i, float* near_start, float* near_end,
                             const float start[3])
{
    if (plan == nullptr || start == nullptr || i < 0 || i + 1 >= TRAJECTORY_MAX_POINTS)
        return CIRCLE_ERROR;
    const CIRCLE_PARAM c = circle_trajectory(i, plan, start);
    plan->segment_circle[i] = c;
    if (c.status != NO_ERROR)
        return c.status;
    const int n = plan->segment_loop[i];
    bool whole = false;
    if (n < 1) {
        plan->pos_length[i] = c.arc_angle;
    } else {
        const bool before = i >= 1 && is_arc_blend(plan->segment_mode[i - 1]);
        const bool after = i + 1 < TRAJECTORY_MAX_POINTS && i + 2 < plan->point_count &&
                           is_arc_blend(plan->segment_mode[i + 1]);
        if (before || after) {
            // Next to an arc blend the loop cannot close on itself, so it makes n - 1 full turns
            // plus the plain arc. For n = 2 and an arc of pi that is 3 pi, against 4 pi for a
            // whole loop.
            plan->pos_length[i] = static_cast<float>((2.0 * n - 2.0) * kPi + c.arc_angle);
        } else {
            plan->pos_length[i] = static_cast<float>(k2Pi * n);
            whole = true;
            // The far-end orientation is saved before the next statements overwrite that point; in
            // the other order it would be lost.
            quaternion_second_point = plan->point[i + 1][0].quaternion;
            second_point_valid = true;
            plan->point[i + 1][0] = plan->point[i][0];
            memcpy(plan->point_joint[i + 1], plan->point_joint[i], sizeof(plan->point_joint[i]));
        }
    }
    // One step is about one degree in the direction of travel. near_end lies past the end point,
    // so subtracting the end point gives a forward direction there as well.
    const double step = c.direction * 0.0174;
    const double end_angle = whole ? c.start_angle + c.direction * plan->pos_length[i] : c.end_angle;
    if (near_start != nullptr)
        arc_point(c, c.start_angle + step, near_start);
    if (near_end != nullptr)
        arc_point(c, end_angle + step, near_end);
    return NO_ERROR;
}

extern "C" ATTITUDE_CORNER quaternion_included_angle(TRAJECTORY_PLAN* plan, int i)
{
    ATTITUDE_CORNER out;
    memset(&out, 0, sizeof(out));
    if (plan == nullptr || i < 1 || i >= plan->point_count || i >= TRAJECTORY_MAX_POINTS)
        return out;
    // These calls also fix the quaternion signs and fill att_length, so they must come before the
    // poses are read below.
    const float in_angle = segment_angle(plan, i - 1);
    const bool has_out = i + 1 < plan->point_count;
    const float out_angle = has_out ? segment_angle(plan, i) : 0.0f;
    const Quat qa = plan->point[i - 1][0].quaternion;
    const Quat qb = segment_end_quat(plan, i - 1);
    // The slerp parameter of the library is the angle travelled.
    const Quat r_in = d_slerp(qa, qb, 0.999f * in_angle, 0.02f);
    float omega[3] = {0.0f, 0.0f, 0.0f};
    Vquat2Veulr(qb, r_in, omega);
    memcpy(out.omega, omega, sizeof(omega));
    // With no rotation on one side the corner cosine stays 0, and the attitude has to come to rest
    // at this point.
    if (!has_out || in_angle == 0.0f || out_angle == 0.0f)
        return out;
    const Quat qc = plan->point[i][0].quaternion;
    const Quat r_out = d_slerp(qc, segment_end_quat(plan, i), 0.001f * out_angle, 0.02f);
    const float n1 = sqrtf(dot_quat(r_in, r_in)), n2 = sqrtf(dot_quat(r_out, r_out));
    if (n1 == 0.0f || n2 == 0.0f)
        return out;
    // Compares the rotation rate just before the end of the incoming segment with the rate just
    // after the start of the outgoing one. Dividing by both norms leaves the direction alone.
    out.corner_cos = dot_quat(r_in, r_out) / (n1 * n2);
    return out;
}

// Measures the segments first, then the Bezier transitions, and last cuts the path into groups at
// sharp corners. It has to run before look_ahead_algorithm_v and look_ahead_algorithm_vom, which
// read the lengths, cosines and group starts it leaves behind. On CIRCLE_ERROR it returns before
// any group is written.
extern "C" int8_t Look_ahead_algorithm(TRAJECTORY_PLAN* plan)
{
    if (plan == nullptr)
        return NULL_ERROR;
    const int pc = plan->point_count < TRAJECTORY_MAX_POINTS ? plan->point_count
                                                             : TRAJECTORY_MAX_POINTS;
    second_point_valid = false;
    int8_t status = NO_ERROR;
    // Direction of travel leaving each segment's start and arriving at its end.
    float ds[TRAJECTORY_MAX_POINTS][3], de[TRAJECTORY_MAX_POINTS][3];
    memset(ds, 0, sizeof(ds));
    memset(de, 0, sizeof(de));
    // The same directions, with the exact tangents of arcs.
    float ts[TRAJECTORY_MAX_POINTS][3], te[TRAJECTORY_MAX_POINTS][3];
    bool exact[TRAJECTORY_MAX_POINTS] = {false};
    memset(pos_corner_true_cos, 0, sizeof(pos_corner_true_cos));

    for (int j = 0; j + 1 < pc; ++j) {
        const ARM_CTRL_MODES m = plan->segment_mode[j];
        float P0[3], P1[3], chord[3];
        pos_to(plan->point[j][0].position, P0);
        pos_to(plan->point[j + 1][0].position, P1);
        for (int x = 0; x < 3; ++x)
            chord[x] = P1[x] - P0[x];
        if (is_arc(m)) {
            float ns[3], ne[3];
            const int st = length_circle(plan, j, ns, ne, P0);
            if (st == CIRCLE_ERROR)
                return CIRCLE_ERROR;
            status = static_cast<int8_t>(st);
            // length_circle may have moved the end point onto the start, so the position is read
            // again.
            pos_to(plan->point[j + 1][0].position, P1);
            for (int x = 0; x < 3; ++x) {
                ds[j][x] = ns[x] - P0[x];
                de[j][x] = ne[x] - P1[x];
            }
            // The tangent is the derivative of the arc point by its angle, signed by the
            // direction. Full turns in pos_length do not change it.
            const CIRCLE_PARAM& cp = plan->segment_circle[j];
            const double a0 = cp.start_angle, a1 = cp.start_angle + cp.direction * plan->pos_length[j];
            for (int x = 0; x < 3; ++x) {
                ts[j][x] = static_cast<float>(cp.direction * (-sin(a0) * cp.axis_u[x] + cos(a0) * cp.axis_v[x]));
                te[j][x] = static_cast<float>(cp.direction * (-sin(a1) * cp.axis_u[x] + cos(a1) * cp.axis_v[x]));
            }
            exact[j] = true;
        } else if (is_joint(m)) {
            plan->pos_length[j] =
                length_joint(plan->point_joint[j], plan->point_joint[j + 1], P0, P1);
            // The whole joint difference stands in for a joint velocity, since only the direction
            // at each end matters for the corners. If the tool does not move there, the chord is
            // used.
            float dq[7], vs[6], ve[6];
            for (int x = 0; x < 7; ++x)
                dq[x] = plan->point_joint[j + 1][x] - plan->point_joint[j][x];
            dq2dpos(plan->point_joint[j], dq, vs);
            dq2dpos(plan->point_joint[j + 1], dq, ve);
            memcpy(ds[j], norm3(vs) > 0.0f ? vs : chord, sizeof(ds[j]));
            memcpy(de[j], norm3(ve) > 0.0f ? ve : chord, sizeof(de[j]));
            // Velocities where a joint move meets a Bezier transition.
            if (j + 2 < pc && is_bezier(plan->segment_mode[j + 1]))
                memcpy(plan->blend_record[j].velocity, ve, sizeof(ve));
            // Record k belongs to point k + 1, so the start of segment j goes into record j - 1.
            // All six values are stored here, while the Bezier pass below rewrites the first
            // three.
            if (j >= 1 && is_bezier(plan->segment_mode[j - 1]))
                memcpy(plan->blend_record[j - 1].velocity, vs, sizeof(vs));
        } else if (m == Nurbs_Mode && !plan->nurbs_line[j]) {
            // Inside a spline the length is a knot interval, so it is in curve-parameter units and
            // not a distance.
            plan->pos_length[j] = knots_plan[j + 1] - knots_plan[j];
            memcpy(ds[j], chord, sizeof(chord));
            memcpy(de[j], chord, sizeof(chord));
        } else if (!is_bezier(m)) {
            plan->pos_length[j] = length_line(P0, P1);
            memcpy(ds[j], chord, sizeof(chord));
            memcpy(de[j], chord, sizeof(chord));
        }
    }
    // Bezier transitions start and end along their neighbouring moves.
    for (int j = 0; j + 1 < pc; ++j) {
        // This needs a second pass because the direction leaving a transition belongs to the
        // segment after it, which the first pass has only now filled in.
        if (!is_bezier(plan->segment_mode[j]))
            continue;
        float sd[6] = {0}, ed[6] = {0};
        float P0[3], P1[3], chord[3];
        pos_to(plan->point[j][0].position, P0);
        pos_to(plan->point[j + 1][0].position, P1);
        for (int x = 0; x < 3; ++x)
            chord[x] = P1[x] - P0[x];
        memcpy(sd, j >= 1 ? de[j - 1] : chord, sizeof(float) * 3);
        memcpy(ed, j + 2 < pc ? ds[j + 1] : chord, sizeof(float) * 3);
        plan->pos_length[j] = simpsonIntegration_bezier_position_length(
            plan->point[j][0], sd, plan->point[j + 1][0], ed, 0.0f, 1.0f);
        // The interpolation rebuilds this very transition from the records of
        // its two end points.
        if (j >= 1)
            memcpy(plan->blend_record[j - 1].velocity, sd, sizeof(float) * 3);
        memcpy(plan->blend_record[j].velocity, ed, sizeof(float) * 3);
        memcpy(ds[j], sd, sizeof(ds[j]));
        memcpy(de[j], ed, sizeof(de[j]));
    }

    int count = 0;
    plan->pos_group_start[0] = 0;
    for (int k = 1; k + 1 < pc; ++k) {
        const ARM_CTRL_MODES a = plan->segment_mode[k - 1], b = plan->segment_mode[k];
        float Pk[3], A[3], B[3];
        pos_to(plan->point[k][0].position, Pk);
        const float* d1 = de[k - 1];
        const float* d2 = ds[k];
        const float l1 = norm3(d1), l2 = norm3(d2);
        float c;
        if (a == Nurbs_Mode && b == Nurbs_Mode && !plan->nurbs_line[k - 1] && !plan->nurbs_line[k]) {
            c = 1.0f;  // inside a spline run the curve is smooth
        } else if (is_arc(a) && is_arc(b)) {
            for (int x = 0; x < 3; ++x) {
                A[x] = Pk[x] + d1[x];
                B[x] = Pk[x] + d2[x];
            }
            c = position_included_angle_circle_circle(Pk, A, B, l1, l2);
        } else if (is_arc(a)) {
            for (int x = 0; x < 3; ++x) {
                A[x] = Pk[x] + d1[x];
                B[x] = Pk[x] + d2[x];
            }
            c = position_included_angle_circle_front(Pk, A, B, l1, l2);
        } else {
            // Without an arriving arc, A is placed behind the point, as position_included_angle
            // expects. The subtraction there restores d1, so both layouts give the same cosine.
            for (int x = 0; x < 3; ++x) {
                A[x] = Pk[x] - d1[x];
                B[x] = Pk[x] + d2[x];
            }
            c = is_arc(b) ? position_included_angle_circle_behind(A, Pk, B, l1, l2)
                          : position_included_angle(A, Pk, B, l1, l2);
        }
        {
            const float* e1 = exact[k - 1] ? te[k - 1] : d1;
            const float* s2 = exact[k] ? ts[k] : d2;
            const float n1 = norm3(e1), n2 = norm3(s2);
            float tc = n1 > 0.0f && n2 > 0.0f
                           ? (e1[0] * s2[0] + e1[1] * s2[1] + e1[2] * s2[2]) / (n1 * n2)
                           : 0.0f;
            if (a == Nurbs_Mode && b == Nurbs_Mode && !plan->nurbs_line[k - 1] && !plan->nurbs_line[k])
                tc = 1.0f;
            pos_corner_true_cos[k] = tc > 1.0f ? 1.0f : tc;
        }
        // A joint move starts and ends at its own joint speeds, zero unless a
        // blend joins it to its neighbour: where it meets a Cartesian move
        // directly, the path has to stop.
        if (is_joint(a) != is_joint(b) && !is_bezier(a) && !is_bezier(b))
            c = pos_corner_true_cos[k] = 0.0f;
        // A spline run leaves its first point and reaches its last at rest:
        // its speeds are in curve-parameter units and become tool speed only
        // through the curve's rate, which is 0 there.
        const bool spline_a = a == Nurbs_Mode && !plan->nurbs_line[k - 1];
        const bool spline_b = b == Nurbs_Mode && !plan->nurbs_line[k];
        if (spline_a != spline_b)
            c = pos_corner_true_cos[k] = 0.0f;
        // A cosine below 0.5, a turn of more than 60 degrees, starts a new group, and the path
        // comes to rest there. With five points and one such corner at point 2, the starts are 0,
        // 2 and 4 and the count is 2.
        plan->pos_corner_cos[k] = c;
        if (c < 0.5f && count + 1 < TRAJECTORY_MAX_POINTS)
            plan->pos_group_start[++count] = k;
    }
    const int last = pc > 0 ? pc - 1 : 0;
    // The last point closes the list, so plan_group can read the end of group g from entry g + 1.
    plan->pos_group_start[++count] = last;
    plan->pos_group_count = count;

    int att_count = 0;
    plan->att_group_start[0] = 0;
    for (int i = 1; i < pc; ++i) {
        // The call comes before the break so that a path of just two points still gets its
        // attitude length.
        const ATTITUDE_CORNER r = quaternion_included_angle(plan, i);
        if (i + 1 >= pc)
            break;
        const ARM_CTRL_MODES a = plan->segment_mode[i - 1], b = plan->segment_mode[i];
        const float c =
            is_joint(a) != is_joint(b) && !is_bezier(a) && !is_bezier(b) ? 0.0f : r.corner_cos;
        plan->att_corner_cos[i] = c;
        if (c < 0.5f && att_count + 1 < TRAJECTORY_MAX_POINTS)
            plan->att_group_start[++att_count] = i;
    }
    plan->att_group_start[++att_count] = last;
    plan->att_group_count = att_count;
    return status;
}

// Plans one position group per call, so the caller runs it for each group up to pos_group_count.
// acc and vmax hold one value per segment, in the units of its pos_length: radians for arcs, knot
// units for splines.
extern "C" void look_ahead_algorithm_v(const float acc[TRAJECTORY_MAX_POINTS],
                                       const float vmax[TRAJECTORY_MAX_POINTS], int group,
                                       TRAJECTORY_PLAN* plan, float start_speed)
{
    if (plan == nullptr)
        return;
    // The true cosines live in this file and not in the plan, so the plan passed in must be the
    // one Look_ahead_algorithm handled last.
    const Axis ax = {plan->pos_length, plan->pos_corner_cos, pos_corner_true_cos, plan->pos_group_start,
                     plan->pos_group_count, plan->pos_junction_speed};
    plan_group(acc, vmax, group, ax, start_speed);
}

extern "C" void look_ahead_algorithm_vom(const float acc[TRAJECTORY_MAX_POINTS],
                                         const float vmax[TRAJECTORY_MAX_POINTS], int group,
                                         TRAJECTORY_PLAN* plan, float start_speed)
{
    if (plan == nullptr)
        return;
    // Attitude corners are not rounded to straight, so one cosine array serves both for the stop
    // test and for the speed bound.
    const Axis ax = {plan->att_length, plan->att_corner_cos, plan->att_corner_cos, plan->att_group_start,
                     plan->att_group_count, plan->att_junction_speed};
    plan_group(acc, vmax, group, ax, start_speed);
}
