// Cubic Bezier transitions between two moves: control points, length, the
// parameter for a travelled length, and the orientation transition.
#include <math.h>
#include <string.h>

#include "libalgo_interface.h"
#include "quaternion_function.h"
#include "qvix_mathfuncs.h"
#include "qvix_matrix.h"
#include "trajectory_planning.h"

namespace {

constexpr double k2Pi = 6.283185307179586;

// Inner control points of the transition that was last rebuilt.
struct InnerPoint {
    float position[3];
    // Order is w, x, y, z, as store_quat writes it. quat_of hands the values back by position, so
    // it relies on Quat declaring its members in that order.
    float quaternion[4];
    float euler[3];
};
// The curve evaluators take only the end points and read the inner ones from here, so the control
// points must be computed first, for the same pair of poses. Rebuilding them for another
// transition changes what later evaluations of the earlier one return.
InnerPoint p1;
InnerPoint p2;

// Inner control points of the joint-space Bezier.
float jp1[7];
// Filled by calculateControlPoint_joint and read by calculateBezierPoint_joint; independent of p1
// and p2, so a joint and a Cartesian transition can be held at once.
float jp2[7];

Quat quat_of(const float q[4])
{
    Quat r = {q[0], q[1], q[2], q[3]};
    return r;
}

// Writes both forms of the attitude together so that the Euler angles cannot drift from the
// quaternion.
void store_quat(InnerPoint* p, Quat q)
{
    p->quaternion[0] = q.w;
    p->quaternion[1] = q.x;
    p->quaternion[2] = q.y;
    p->quaternion[3] = q.z;
    const Euler e = quat_to_euler(q.w, q.x, q.y, q.z);
    p->euler[0] = e.rx;
    p->euler[1] = e.ry;
    p->euler[2] = e.rz;
}

double norm3(const float v[3])
{
    // Widening before the multiplication keeps tiny vectors from vanishing: a component of 1e-25
    // would square to zero in float, and callers would then take the direction as absent.
    return sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                static_cast<double>(v[2]) * v[2]);
}

// At t = 0 this reduces to 3 (p1 - P0) and at t = 1 to 3 (P3 - p2), so the inner points alone set
// the end directions. The derivative is zero at an end whose inner point coincides with it.
void bezier_derivative(const float P0[3], const float P3[3], double t, double out[3])
{
    const double u = 1.0 - t;
    for (int i = 0; i < 3; ++i)
        out[i] = 3.0 * t * t * (P3[i] - p2.position[i]) + 3.0 * u * u * (p1.position[i] - P0[i]) +
                 6.0 * u * t * (p2.position[i] - p1.position[i]);
}

// Path length gained per unit of t. It is both the integrand of the arc length and the slope used
// when searching t for a given length.
double speed_at(const float P0[3], const float P3[3], double t)
{
    double d[3];
    bezier_derivative(P0, P3, t, d);
    return sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Compares one Simpson panel over [a, b] with two over its halves. If they agree within eps the
// finer value is returned, otherwise each half is refined with half the tolerance. With b below a
// the result is negative.
template <typename F>
double adaptive_simpson(const F& f, double a, double b, double eps, int depth)
{
    // Stops the halving from demanding more than rounding can deliver. Starting at 1e-7, the
    // fourth split would ask for 6.25e-9 and gets 1e-8 instead.
    if (eps < 1e-8)
        eps = 1e-8;
    const double c = (a + b) / 2.0;
    const double h = (b - a) / 6.0;
    const double fa = f(a), fc = f(c), fb = f(b);
    const double whole = h * (fa + 4.0 * fc + fb);
    const double halves = h / 2.0 * (fa + 4.0 * f((a + c) / 2.0) + fc) +
                          h / 2.0 * (fc + 4.0 * f((c + b) / 2.0) + fb);
    // The depth limit guarantees an end to the recursion where the tolerance cannot be met; the
    // finer estimate is then accepted as it is.
    if (fabs(halves - whole) <= eps || depth >= 40)
        return halves;
    return adaptive_simpson(f, a, c, eps / 2.0, depth + 1) +
           adaptive_simpson(f, c, b, eps / 2.0, depth + 1);
}

float attitude_angle(Quat a, Quat b)
{
    // a is this function's own copy, so whatever length_om does through the pointer does not reach
    // the caller.
    return length_om(&a, b);
}

}  // namespace

// Places each inner point 0.33 of the chord away from its end, along the given direction; the
// length of ds and de does not matter. With p0 at the origin, p3 = (3, 0, 0) and ds = (0, 2, 0), k
// is 0.99 and p1 becomes (0, 0.99, 0). de points along the travel, hence the minus sign for p2. A
// zero direction puts the inner point on the end point and avoids dividing by zero.
extern "C" void calculateControlPoint_position(const float p0[3], const float ds[3],
                                               const float p3[3], const float de[3])
{
    float d[3] = {p3[0] - p0[0], p3[1] - p0[1], p3[2] - p0[2]};
    const double k = 0.33 * norm3(d);
    const double ns = norm3(ds), ne = norm3(de);
    for (int i = 0; i < 3; ++i) {
        p1.position[i] = ns > 0.0 ? static_cast<float>(p0[i] + k * ds[i] / ns) : p0[i];
        p2.position[i] = ne > 0.0 ? static_cast<float>(p3[i] - k * de[i] / ne) : p3[i];
    }
}

extern "C" float length_euler(Euler a, Euler b)
{
    float x[3] = {a.rx, a.ry, a.rz}, y[3] = {b.rx, b.ry, b.rz};
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        // Negative angles are raised by a full turn so that a pair on either side of pi compares
        // as close: 3.1 and -3.1 become 3.1 and 3.183, a difference of 0.083.
        const double u = x[i] < 0.0f ? x[i] + k2Pi : x[i];
        const double v = y[i] < 0.0f ? y[i] + k2Pi : y[i];
        sum += (u - v) * (u - v);
    }
    return static_cast<float>(sqrt(sum));
}

// Attitude counterpart of calculateControlPoint_position: the step is 0.33 of the Euler distance,
// taken along w0 or w3. The increment multiplies on the right, and the end uses its inverse so
// that b lies before the end attitude.
extern "C" void calculateControlPoint_attitude(Pose start, const float w0[3], Pose end,
                                               const float w3[3])
{
    const Quat q0 = start.quaternion, q3 = end.quaternion;
    const Euler e0 = quat_to_euler(q0.w, q0.x, q0.y, q0.z);
    const Euler e3 = quat_to_euler(q3.w, q3.x, q3.y, q3.z);
    const double k = 0.33 * length_euler(e0, e3);
    const double n0 = norm3(w0), n3 = norm3(w3);
    Quat a = q0, b = q3;
    if (n0 > 0.0)
        a = multi_q0q1(q0, exp_omiga(static_cast<float>(k * w0[0] / n0),
                                     static_cast<float>(k * w0[1] / n0),
                                     static_cast<float>(k * w0[2] / n0)));
    if (n3 > 0.0)
        b = multi_q0q1(q3, inv_quat(exp_omiga(static_cast<float>(k * w3[0] / n3),
                                              static_cast<float>(k * w3[1] / n3),
                                              static_cast<float>(k * w3[2] / n3))));
    // A quaternion and its negative describe the same rotation, so signs matter when
    // interpolating. The order counts: a is settled against q0 first because b is then compared
    // with a.
    same_direction_om(&a, q0);
    same_direction_om(&b, a);
    store_quat(&p1, a);
    store_quat(&p2, b);
}

// Each direction holds three position components followed by three attitude components. A null
// direction counts as zero, which puts the inner point on its end pose.
extern "C" void calculateControlPoint(Pose start, const float start_dir[6], Pose end,
                                      const float end_dir[6])
{
    const float zero[6] = {0};
    const float* sd = start_dir != nullptr ? start_dir : zero;
    const float* ed = end_dir != nullptr ? end_dir : zero;
    const float P0[3] = {start.position.x, start.position.y, start.position.z};
    const float P3[3] = {end.position.x, end.position.y, end.position.z};
    calculateControlPoint_position(P0, sd, P3, ed);
    calculateControlPoint_attitude(start, sd + 3, end, ed + 3);
}

extern "C" Pos calculateBezierPoint_position(const float p0[3], const float p3[3], float t)
{
    const double u = 1.0 - t;
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = u * u * u * p0[i] + 3.0 * u * u * t * p1.position[i] +
               3.0 * u * t * t * p2.position[i] + static_cast<double>(t) * t * t * p3[i];
    Pos p = {static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2])};
    return p;
}

extern "C" Pos Derivative_Bezier(const float p0[3], const float p3[3], float t)
{
    double d[3];
    bezier_derivative(p0, p3, t, d);
    Pos p = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
    return p;
}

extern "C" float DerivativeNorm(const float p0[3], const float p3[3], float t)
{
    return static_cast<float>(speed_at(p0, p3, t));
}

// Norm of the second derivative vector, which is not the rate of change of DerivativeNorm: on a
// curve traced at constant speed it can still be non-zero.
extern "C" float secondDerivativeNorm(const float p0[3], const float p3[3], float t)
{
    double s = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = 6.0 * (1.0 - t) * (p2.position[i] - 2.0 * p1.position[i] + p0[i]) +
                         6.0 * t * (p3[i] - 2.0 * p2.position[i] + p1.position[i]);
        s += d * d;
    }
    return static_cast<float>(sqrt(s));
}

extern "C" float simpsonIntegration_bezier_position(const float p0[3], const float p3[3], float ta,
                                                    float tb, float eps)
{
    auto f = [p0, p3](double t) { return speed_at(p0, p3, t); };
    return static_cast<float>(adaptive_simpson(f, ta, tb, eps, 0));
}

extern "C" float simpsonIntegration_bezier_position_length(Pose start, const float start_dir[6],
                                                           Pose end, const float end_dir[6],
                                                           float t0, float t1)
{
    // Only the full range rebuilds the control points. A partial range ignores both directions and
    // uses the points already stored, so ask for the full length first.
    if (t0 == 0.0f && t1 == 1.0f)
        calculateControlPoint(start, start_dir, end, end_dir);
    const float P0[3] = {start.position.x, start.position.y, start.position.z};
    const float P3[3] = {end.position.x, end.position.y, end.position.z};
    return simpsonIntegration_bezier_position(P0, P3, t0, t1, 1e-7f);
}

extern "C" float aitken_acceleration(float x0, float x1, float x2)
{
    const float den = x2 - 2.0f * x1 + x0;
    // Equally spaced iterates such as 1, 2, 3 give no limit to extrapolate to, so the last is
    // returned. For 1, 0.5, 0.25 the denominator is 0.25 and the result is 1 - 0.25 / 0.25 = 0,
    // the limit of the halving.
    if (den == 0.0f)
        return x2;
    // Extrapolated from the first iterate, as in the parameter search.
    return x0 - (x1 - x0) * (x1 - x0) / den;
}

// Finds the t whose arc length from the start is s and returns the point there. The budget counts
// Newton steps, two for an accelerated pass and one otherwise; it is checked before a pass, so the
// last can exceed it by one.
extern "C" Pos accelerated_newton_raphson(int iterations, const float p0[3], const float p3[3],
                                          float t_guess, float s, float tol)
{
    auto f = [p0, p3](double t) { return speed_at(p0, p3, t); };
    auto length_to = [&f](double t) { return adaptive_simpson(f, 0.0, t, 1e-7, 0); };
    double t = t_guess;
    int used = 0;
    while (used < iterations) {
        const double e = length_to(t) - s;
        if (fabs(e) < tol)
            break;
        // The factor 2 makes the step half a Newton step, so the error shrinks by a steady ratio
        // that Aitken can extrapolate. At constant speed 10 with s = 5 and t = 0.1, the steps give
        // 0.3 and 0.4, and the extrapolation lands on 0.5.
        const double d = 2.0 * speed_at(p0, p3, t);
        if (d == 0.0)
            break;
        // Half Newton steps, accelerated by Aitken's extrapolation when both
        // stay on the curve.
        const double t1 = t - e / d;
        double next = t1;
        if (t1 >= 0.0 && t1 <= 1.0) {
            const double e1 = length_to(t1) - s;
            const double d1 = 2.0 * speed_at(p0, p3, t1);
            if (d1 == 0.0)
                break;
            const double t2 = t1 - e1 / d1;
            next = t2;
            if (t2 >= 0.0 && t2 <= 1.0) {
                const double den = t2 - 2.0 * t1 + t;
                // The three iterates are evenly spaced, or no longer differ, so there is nothing
                // to extrapolate and t2 is taken as the answer.
                if (den == 0.0) {
                    t = t2;
                    break;
                }
                next = t - (t1 - t) * (t1 - t) / den;
                used += 2;
            } else {
                used += 1;
            }
        } else {
            used += 1;
        }
        if (next <= 0.0) {
            // Kept just off the start, because the speed at exactly 0 is zero when p1 lies on p0
            // and the search would stop there.
            t = 1e-10;
        } else if (next >= 1.0) {
            // An estimate at or past the end abandons the search, and the point at t_guess is
            // returned.
            t = t_guess;
            break;
        } else {
            t = next;
        }
    }
    return calculateBezierPoint_position(p0, p3, static_cast<float>(t));
}

// Finds t where the curve lies at straight-line distance dist from the point from, by Newton on
// the squared distance. tol therefore applies to squares: with dist = 10, a tol of 0.01 is about
// 0.0005 in distance. Several t may qualify, and t_guess decides which is reached. The last t is
// returned even when the iterations run out.
extern "C" float newton_raphson(const float p0[3], const float p3[3], const float from[3],
                                float dist, float t_guess, float tol, int iterations)
{
    double t = t_guess;
    for (int k = 0; k < iterations; ++k) {
        const Pos b = calculateBezierPoint_position(p0, p3, static_cast<float>(t));
        const double r[3] = {b.x - from[0], b.y - from[1], b.z - from[2]};
        const double err = r[0] * r[0] + r[1] * r[1] + r[2] * r[2] - static_cast<double>(dist) * dist;
        if (fabs(err) < tol)
            break;
        double d[3];
        bezier_derivative(p0, p3, t, d);
        const double de = 2.0 * (r[0] * d[0] + r[1] * d[1] + r[2] * d[2]);
        // Happens when the curve moves at right angles to r, or stands still; no step can be
        // derived.
        if (de == 0.0)
            break;
        t -= err / de;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    }
    return static_cast<float>(t);
}

extern "C" float distance(const float a[3], const float b[3])
{
    return length_line(a, b);
}

// Adds ten chords at steps of 0.1 in t, a cheaper estimate than the Simpson integral that cuts the
// bends slightly short. Uses the stored control points.
extern "C" float calculateBezierLength_position(const float p0[3], const float p3[3])
{
    float prev[3] = {p0[0], p0[1], p0[2]};
    float sum = 0.0f;
    for (int i = 1; i <= 10; ++i) {
        const Pos b = calculateBezierPoint_position(p0, p3, i * 0.1f);
        const float cur[3] = {b.x, b.y, b.z};
        sum += distance(prev, cur);
        memcpy(prev, cur, sizeof(prev));
    }
    return sum;
}

extern "C" Quat cubic_bezier_quat(Quat q0, Quat q1, Quat q2, Quat q3, float t)
{
    // Cumulative Bernstein weights: each runs from 0 to 1 and scales one leg of the control
    // polygon. At t = 0.5 they are 0.875, 0.5 and 0.125.
    const float b1 = 3.0f * t - 3.0f * t * t + t * t * t;
    const float b2 = 3.0f * t * t - 2.0f * t * t * t;
    const float b3 = t * t * t;
    const Quat r1 = my_slerp(q0, q1, b1);
    // r2 and r3 are turns relative to the start of their leg. At t = 0 both are the identity,
    // leaving q0; at t = 1 the product q1 (q1^-1 q2)(q2^-1 q3) collapses to q3. Quaternions do not
    // commute, so the order must stay.
    const Quat r2 = multi_q0q1(inv_quat(q1), my_slerp(q1, q2, b2));
    const Quat r3 = multi_q0q1(inv_quat(q2), my_slerp(q2, q3, b3));
    return multi_q0q1(multi_q0q1(r1, r2), r3);
}

extern "C" Quat calculateBezierPoint_attitude(Quat q0, Quat q3, float t)
{
    // Snaps to the end attitude, and also holds at 1 the t + 0.005 that derivative_bezier_attitude
    // requests near the end: 0.998 asks for 1.003.
    if (t > 0.99999f)
        t = 1.0f;
    return cubic_bezier_quat(q0, quat_of(p1.quaternion), quat_of(p2.quaternion), q3, t);
}

// Central difference over a window of 0.01 in t, giving the angle per unit of t.
extern "C" float derivative_bezier_attitude(Quat q0, Quat q3, float t)
{
    const Quat a = calculateBezierPoint_attitude(q0, q3, t - 0.005f);
    const Quat b = calculateBezierPoint_attitude(q0, q3, t + 0.005f);
    return attitude_angle(a, b) / 0.01f;
}

extern "C" float simpsonIntegration_bezier_attitude(Quat q0, Quat q3, float ta, float tb, float eps)
{
    auto f = [q0, q3](double t) {
        return static_cast<double>(derivative_bezier_attitude(q0, q3, static_cast<float>(t)));
    };
    return static_cast<float>(adaptive_simpson(f, ta, tb, eps, 0));
}

extern "C" float simpsonIntegration_bezier_attitude_length(Pose start, const float w0[3], Pose end,
                                                           const float w3[3], float t0, float t1)
{
    const float zero[3] = {0};
    // Unlike the position length, this rebuilds the attitude control points for a partial range
    // too; the stored positions stay untouched.
    calculateControlPoint_attitude(start, w0 != nullptr ? w0 : zero, end, w3 != nullptr ? w3 : zero);
    return simpsonIntegration_bezier_attitude(start.quaternion, end.quaternion, t0, t1, 1e-7f);
}

extern "C" float calculateBezierLength_attitude(Quat q0, Quat q3)
{
    Quat prev = calculateBezierPoint_attitude(q0, q3, 0.0f);
    float sum = 0.0f;
    for (int i = 1; i <= 10; ++i) {
        const Quat cur = calculateBezierPoint_attitude(q0, q3, i * 0.1f);
        sum += attitude_angle(prev, cur);
        prev = cur;
    }
    return sum;
}

extern "C" void calculateBezierLength(Pose start, const float start_dir[6], Pose end,
                                      const float end_dir[6], float* position_length,
                                      float* attitude_angle_out)
{
    const float zero[6] = {0};
    const float* sd = start_dir != nullptr ? start_dir : zero;
    const float* ed = end_dir != nullptr ? end_dir : zero;
    // The exact limits 0 and 1 trigger the rebuild of the control points, so after this function
    // the point evaluators can be used for the same two poses.
    const float pl = simpsonIntegration_bezier_position_length(start, sd, end, ed, 0.0f, 1.0f);
    const float al = simpsonIntegration_bezier_attitude_length(start, sd + 3, end, ed + 3, 0.0f, 1.0f);
    if (position_length != nullptr)
        *position_length = pl;
    if (attitude_angle_out != nullptr)
        *attitude_angle_out = al;
}

extern "C" float length_2joint(const float a[7], const float b[7])
{
    double s = 0.0;
    for (int i = 0; i < 7; ++i)
        s += static_cast<double>(a[i] - b[i]) * (a[i] - b[i]);
    return static_cast<float>(sqrt(s));
}

// Same construction as in Cartesian space, with the seven joints treated as one vector. Dividing
// by the norm of the whole velocity keeps the proportions between joints, and only its direction
// matters.
extern "C" void calculateControlPoint_joint(const float q0[7], const float dq0[7], const float q3[7],
                                            const float dq3[7])
{
    const double k = 0.33 * length_2joint(q0, q3);
    const float zero[7] = {0};
    const double n0 = length_2joint(dq0, zero), n3 = length_2joint(dq3, zero);
    for (int i = 0; i < 7; ++i) {
        jp1[i] = n0 > 0.0 ? static_cast<float>(q0[i] + k * dq0[i] / n0) : q0[i];
        jp2[i] = n3 > 0.0 ? static_cast<float>(q3[i] - k * dq3[i] / n3) : q3[i];
    }
}

// Element i depends only on element i of the inputs, so out may be the same array as q0 or q3.
// Needs calculateControlPoint_joint to have run for the same ends.
extern "C" void calculateBezierPoint_joint(const float q0[7], const float q3[7], float t,
                                           float out[7])
{
    const double u = 1.0 - t;
    for (int i = 0; i < 7; ++i)
        out[i] = static_cast<float>(u * u * u * q0[i] + 3.0 * u * u * t * jp1[i] +
                                    3.0 * u * t * t * jp2[i] + static_cast<double>(t) * t * t * q3[i]);
}

extern "C" float calculateBezierLength_joint(const float q0[7], const float q3[7])
{
    float prev[7], cur[7];
    memcpy(prev, q0, sizeof(prev));
    float sum = 0.0f;
    for (int i = 1; i <= 10; ++i) {
        calculateBezierPoint_joint(q0, q3, i * 0.1f, cur);
        sum += length_2joint(prev, cur);
        memcpy(prev, cur, sizeof(prev));
    }
    return sum;
}

// Writes the joint position for one cycle of a blend around the corner qc and returns the blend's
// length in cycles. A return of 0 means either rejected input, with q_out untouched, or no blend
// to make, with qc written.
extern "C" int cal_blend_jj(const float qc[7], const float dq_in[7], const float dq_out[7],
                            float d_in, float v_in, float d_out, float v_out, int cycle,
                            float q_out[7])
{
    const float T = libalgo_get_control_loop_period();
    // Written as negated comparisons so that a NaN is rejected as well.
    if (!(T > 0.0f) || !(v_in > 0.0f) || !(v_out > 0.0f) || q_out == nullptr)
        return 0;
    const double t_in = d_in / v_in;
    const double Tb = t_in + d_out / v_out;
    // Rounded up to whole cycles: with a period of 0.04, t_in = 0.1 and 0.05 for the way out, 3.75
    // becomes 4.
    const int cycles = static_cast<int>(ceil(Tb / T));
    if (cycles <= 0) {
        memcpy(q_out, qc, sizeof(float) * 7);
        return 0;
    }
    // Both moves continued through the corner at their speeds, faded from the
    // first into the second by 10 tau^3 - 15 tau^4 + 6 tau^5.
    const double duration = cycles * static_cast<double>(T);
    double t = cycle * static_cast<double>(T);
    t = t < 0.0 ? 0.0 : (t > duration ? duration : t);
    const double tau = t / duration;
    // First and second derivatives of s vanish at both ends, so velocity and acceleration join the
    // two moves without a jump. At tau = 0.5, s is 0.125 * 4 = 0.5.
    const double s = tau * tau * tau * (10.0 - 15.0 * tau + 6.0 * tau * tau);
    for (int i = 0; i < 7; ++i) {
        // Both lines pass through qc at t = t_in; before that the incoming one is still short of
        // the corner.
        const double a = qc[i] + dq_in[i] * (t - t_in);
        const double b = qc[i] + dq_out[i] * (t - t_in);
        q_out[i] = static_cast<float>(a + s * (b - a));
    }
    return cycles;
}

extern "C" void calv1chachengv2(const float a[3], const float b[3], float out[3])
{
    array_cross(a, b, out);
}

// Circumcentre of the triangle a, b, c, as an offset from a built from the sides u and v and their
// cross product w. For a = (0, 0, 0), b = (2, 0, 0), c = (0, 2, 0), the offset is (1, 1, 0) and
// the radius sqrt(2).
extern "C" float cal_circlrcenter_r(const float a[3], const float b[3], const float c[3],
                                    float centre[3])
{
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float w[3], vw[3], wu[3];
    calv1chachengv2(u, v, w);
    const double ww = static_cast<double>(w[0]) * w[0] + static_cast<double>(w[1]) * w[1] +
                      static_cast<double>(w[2]) * w[2];
    // Points on one line, or coinciding, span no circle: the radius is 0 and the centre is set to
    // a.
    if (ww == 0.0) {
        if (centre != nullptr)
            memcpy(centre, a, sizeof(float) * 3);
        return 0.0f;
    }
    calv1chachengv2(v, w, vw);
    calv1chachengv2(w, u, wu);
    const double uu = static_cast<double>(u[0]) * u[0] + u[1] * u[1] + u[2] * u[2];
    const double vv = static_cast<double>(v[0]) * v[0] + v[1] * v[1] + v[2] * v[2];
    double r2 = 0.0;
    float cc[3];
    for (int i = 0; i < 3; ++i) {
        const double off = (uu * vw[i] + vv * wu[i]) / (2.0 * ww);
        cc[i] = static_cast<float>(a[i] + off);
        r2 += off * off;
    }
    if (centre != nullptr)
        memcpy(centre, cc, sizeof(cc));
    return static_cast<float>(sqrt(r2));
}

// Returns the angle swept from a through b to c, and the unit normal about which that sweep is
// counter-clockwise. Degenerate points give angle 0 and a zero normal.
extern "C" float cal_circle_p(const float a[3], const float b[3], const float c[3], float centre[3],
                              float normal[3])
{
    float cc[3];
    const float r = cal_circlrcenter_r(a, b, c, cc);
    // Written before a, b and c are read again below, so centre must not overlap them.
    if (centre != nullptr)
        memcpy(centre, cc, sizeof(cc));
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3];
    calv1chachengv2(u, v, n);
    const double nn = sqrt(static_cast<double>(n[0]) * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (r == 0.0f || nn == 0.0) {
        if (normal != nullptr)
            memset(normal, 0, sizeof(float) * 3);
        return 0.0f;
    }
    for (int i = 0; i < 3; ++i)
        n[i] = static_cast<float>(n[i] / nn);
    if (normal != nullptr)
        memcpy(normal, n, sizeof(n));
    // Counter-clockwise about n from a, the arc meets b before c.
    const float ra[3] = {a[0] - cc[0], a[1] - cc[1], a[2] - cc[2]};
    const float rc[3] = {c[0] - cc[0], c[1] - cc[1], c[2] - cc[2]};
    float x[3];
    calv1chachengv2(ra, rc, x);
    // sn and cs both carry the factor radius squared, which cancels in atan2.
    const double sn = x[0] * n[0] + x[1] * n[1] + x[2] * n[2];
    const double cs = ra[0] * rc[0] + ra[1] * rc[1] + ra[2] * rc[2];
    double ang = atan2(sn, cs);
    // A negative angle means the arc exceeds half a turn. On the unit circle from (1, 0) through
    // (0, 1) to (0, -1), atan2 gives -pi/2 and the result is 3 pi/2.
    if (ang < 0.0)
        ang += k2Pi;
    return static_cast<float>(ang);
}
