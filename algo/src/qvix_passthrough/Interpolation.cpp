// Streaming interpolation: one command per control period through streamed
// targets, always one target ahead, with a clamped cubic spline in distance
// travelled (and angle turned) over the targets' time intervals.
#include "Interpolation.h"

#include <math.h>
#include <string.h>

#include "libalgo_interface.h"
#include "qvix_kinematics.h"
#include "qvix_mathfuncs.h"
#include "quaternion_function.h"
#include "trajectory_planning.h"

namespace {

constexpr int kAxes = 8;
// Longer intervals than this are refused: the period count must stay an int.
constexpr double kMaxPeriods = 1e8;

struct CartesianStream {
    int ni;
    double TT;
    int n;          // periods of the current interval
    bool limited;   // a target of this interval was shortened
    Pose pose0;
    float s_cartesian[2];
    float ds_cartesian[2];
    float L0, L1, L2;
    float om0, om1, om2;
    float df0_p, dfn_p, vv2_p;
    float df0_om, dfn_om, vv2_om;
    SINE_SPEED_PROFILE stop_p, stop_a;  // the last interval's braking
};

struct JointStream {
    int ni;
    double TT;
    int n;
    bool limited;     // 254: a target was shortened for the acceleration
    bool at_limit;    // 5: a target was moved inside a joint limit
    float s[kAxes];
    float ds[kAxes];
    float f0[kAxes];
    float df0[kAxes];
    float dfn[kAxes];
    float vv2[kAxes];
};

CartesianStream cart;
JointStream joint;

int system_axes()
{
    int n = libalgo_get_system_all_dof();
    if (n < 0)
        return 0;
    return n > kAxes ? kAxes : n;
}

float dist3(const Pos& a, const Pos& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

Pos lerp_pos(const Pos& a, const Pos& b, float f)
{
    Pos p;
    p.x = a.x + (b.x - a.x) * f;
    p.y = a.y + (b.y - a.y) * f;
    p.z = a.z + (b.z - a.z) * f;
    return p;
}

Quat scaled_sum(float ka, const Quat& a, float kb, const Quat& b)
{
    Quat q;
    q.w = ka * a.w + kb * b.w;
    q.x = ka * a.x + kb * b.x;
    q.y = ka * a.y + kb * b.y;
    q.z = ka * a.z + kb * b.z;
    return q;
}

Quat normalised(Quat q)
{
    const float n = sqrtf(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (n > 0.0f) {
        q.w /= n;
        q.x /= n;
        q.y /= n;
        q.z /= n;
    }
    return q;
}

// Angle from q0 to *q1, turning *q1 into q0's hemisphere (the shorter way).
float quat_angle(const Quat& q0, Quat* q1)
{
    float d = dot_quat(q0, *q1);
    if (d > 1.0f)
        return 0.0f;
    if (d < -1.0f) {
        d = 1.0f;
        *q1 = scaled_sum(-1.0f, *q1, 0.0f, *q1);
    } else if (d < 0.0f) {
        d = -d;
        *q1 = scaled_sum(-1.0f, *q1, 0.0f, *q1);
    }
    if (d > 0.9999999f)
        return 0.0f;
    return acosf(d);
}

// The orientation at angle phi along the great circle from q0 to q1 whose
// angle is theta.
Quat along_arc(const Quat& q0, const Quat& q1, float theta, float phi)
{
    if (theta == 0.0f)
        return q0;
    const float s = sinf(theta);
    if (s == 0.0f)
        return q0;
    return normalised(scaled_sum(sinf(theta - phi) / s, q0, sinf(phi) / s, q1));
}

// Spherical interpolation that stays exact for nearly equal orientations.
Quat slerp_exact(const Quat& q0, Quat q1, float f)
{
    float d = dot_quat(q0, q1);
    if (d < 0.0f) {
        q1 = scaled_sum(-1.0f, q1, 0.0f, q1);
        d = -d;
    }
    if (d > 0.9995f)
        return normalised(scaled_sum(1.0f - f, q0, f, q1));
    const float theta = acosf(d > 1.0f ? 1.0f : d);
    return along_arc(q0, q1, theta, f * theta);
}

// Periods of an interval before the last: the fraction rounds up only above 0.99.
int interval_periods(double T1, double T)
{
    const double x = T1 / T;
    const double fl = floor(x);
    return static_cast<int>(x - fl > 0.99 ? fl + 1.0 : fl);
}

int last_interval_periods(double T1, double T2, double T)
{
    // A quotient that lands a rounding error above a whole number is that number.
    return static_cast<int>(ceil((T1 + T2) / T - 1e-6));
}

bool finite_pose(const Pose* p)
{
    return p != nullptr && isfinite(p->position.x) && isfinite(p->position.y) &&
           isfinite(p->position.z) && isfinite(p->quaternion.w) && isfinite(p->quaternion.x) &&
           isfinite(p->quaternion.y) && isfinite(p->quaternion.z);
}

// An interval must hold at least one period and stay countable.
bool intervals_usable(float T1, float T2, double T)
{
    if (!(T > 0.0) || !isfinite(T) || !isfinite(T1) || !isfinite(T2))
        return false;
    if (T1 < T || T2 < T)
        return false;
    return (static_cast<double>(T1) + T2) / T <= kMaxPeriods;
}

TRAJECTORY_OUT refused()
{
    TRAJECTORY_OUT out;
    memset(&out, 0, sizeof(out));
    out.interpolation_state_flag = INTERPOLATION_FAILED;
    out.err_code = 1;
    return out;
}

// Limits one axis (position or orientation) at the start of an interval:
// the length to the first target (first interval only) and to the second.
// Returns true when a length was shortened.
struct AxisLimit {
    float v1;       // speed at the first target
    bool shortened_first;
    bool shortened_second;
};

AxisLimit limit_axis(bool first, bool last, float T1, float T2, float vmax, float amax, float* L1,
                     float* L2, float* vv2, float* dfn)
{
    AxisLimit r = {0.0f, false, false};
    if (first) {
        if (amax < *L1 / (T1 * T1)) {
            *L1 = amax * T1 * T1 / 2.0f;
            r.v1 = amax * T1;
            r.shortened_first = true;
        } else {
            const float mean = *L1 / T1;
            r.v1 = mean < vmax ? mean : vmax;
        }
    } else {
        r.v1 = *vv2;
    }
    const float mean2 = fabsf(*L2 / T2);
    *vv2 = mean2 < vmax ? mean2 : vmax;
    if (amax < (*L2 / T2 - r.v1) / T2) {
        *L2 = r.v1 * T2 + amax * T2 * T2 / 2.0f;
        const float v = r.v1 + amax * T2;
        *vv2 = v < vmax ? v : vmax;
        r.shortened_second = true;
    }
    *dfn = last ? 0.0f : *L2 / T2;
    return r;
}

// Second derivatives (the accelerations at the three knots) of the clamped
// cubic spline through (0, 0), (h0, y1), (h0 + h1, y2) with end rates d0, d2.
void spline_moments(double h0, double h1, double y1, double y2, double d0, double d2, double M[3])
{
    const double mu = h0 / (h0 + h1);
    const double b0 = 6.0 / h0 * (y1 / h0 - d0);
    const double b1 = 6.0 / (h0 + h1) * ((y2 - y1) / h1 - y1 / h0);
    const double b2 = 6.0 / h1 * (d2 - (y2 - y1) / h1);
    // rows (2, 1, 0), (mu, 2, 1 - mu), (0, 1, 2)
    const double det = 2.0 * (4.0 - (1.0 - mu)) - 1.0 * (2.0 * mu);
    M[1] = (2.0 * b1 - mu * b0 - (1.0 - mu) * b2) / (det / 2.0);
    M[0] = (b0 - M[1]) / 2.0;
    M[2] = (b2 - M[1]) / 2.0;
}

// How far one span of the spline breaks the limits: 0 within them.
double span_excess(double h, double ya, double yb, double Ma, double Mb, double vmax, double amax)
{
    auto rate = [&](double c) {
        const double a = h - c;
        return -Ma * a * a / (2.0 * h) + Mb * c * c / (2.0 * h) + (yb - ya) / h - (Mb - Ma) * h / 6.0;
    };
    double hi = fmax(rate(0.0), rate(h)), lo = fmin(rate(0.0), rate(h));
    if (Ma * Mb < 0.0) {
        const double c = h * Ma / (Ma - Mb);
        hi = fmax(hi, rate(c));
        lo = fmin(lo, rate(c));
    }
    double e = fmax(0.0, fmax(fabs(Ma), fabs(Mb)) / amax - 1.0);
    e += fmax(0.0, hi / vmax - 1.0) + fmax(0.0, -lo / vmax);
    return e;
}

struct Fit {
    double excess_first, excess_all;
};

Fit fit_excess(double T1, double T2, double L1, double L2, double d0, double d2, double vmax,
               double amax)
{
    double M[3];
    spline_moments(T1, T2, L1, L1 + L2, d0, d2, M);
    const double e1 = span_excess(T1, 0.0, L1, M[0], M[1], vmax, amax);
    const double e2 = span_excess(T2, L1, L1 + L2, M[1], M[2], vmax, amax);
    return {e1, e1 + e2};
}

// The rate at the second target: the mean rate of the second interval
// within the limit; 0 at the end of the stream.
double end_rate(bool last, double T2, double L2, double vmax)
{
    return last ? 0.0 : fmin(L2 / T2, vmax);
}

// Largest share of the requested length to the second target whose spline
// keeps the limits (found among shares falling by 10 % and then refined);
// the least breaking share when none does.
double fit_share(bool last, double T1, double T2, double L1, double L2, double d0, double vmax,
                 double amax, bool* feasible)
{
    const double tol = 1e-3;
    auto excess = [&](double lambda) {
        const double l2 = L2 * lambda;
        const Fit f = fit_excess(T1, T2, L1, l2, d0, end_rate(last, T2, l2, vmax), vmax,
                                 amax);
        return f;
    };
    double prev = 1.0, best = 1.0, best_e = INFINITY;
    *feasible = false;
    for (double lambda = 1.0; lambda > 1e-6; lambda *= 0.9) {
        const Fit f = excess(lambda);
        if (f.excess_all <= tol) {
            *feasible = true;
            double lo = lambda, hi = prev;
            for (int i = 0; i < 30 && lambda < 1.0; ++i) {
                const double mid = 0.5 * (lo + hi);
                if (excess(mid).excess_all <= tol)
                    lo = mid;
                else
                    hi = mid;
            }
            return lo;
        }
        const double e = f.excess_first * 10.0 + f.excess_all;
        if (e < best_e) {
            best_e = e;
            best = lambda;
        }
        prev = lambda;
    }
    const Fit z = excess(0.0);
    if (z.excess_first * 10.0 + z.excess_all < best_e)
        best = 0.0;
    return best;
}

// Shortens the length to the second target (and with it the end rate)
// until the spline of the interval keeps its speed within vmax, its
// acceleration within amax and never runs backwards; both spans are
// checked, so that the next interval can still follow. In the first
// interval the first target may be brought closer as well. Returns whether
// a length was shortened.
bool fit_interval(bool first, double T1, double T2, double d0, double vmax, double amax,
                  float* L1, float* L2, float* dfn)
{
    double l1 = *L1;
    bool feasible = false;
    double share = fit_share(false, T1, T2, l1, *L2, d0, vmax, amax, &feasible);
    for (int i = 0; first && !feasible && i < 60 && l1 > 0.0; ++i) {
        l1 *= 0.9;
        share = fit_share(false, T1, T2, l1, *L2, d0, vmax, amax, &feasible);
    }
    if (!feasible)
        l1 = *L1, share = fit_share(false, T1, T2, l1, *L2, d0, vmax, amax, &feasible);
    const bool shortened = share < 1.0 || l1 < *L1;
    *L1 = static_cast<float>(l1);
    *L2 = static_cast<float>(*L2 * share);
    *dfn = static_cast<float>(end_rate(false, T2, *L2, vmax));
    return shortened;
}

// The last interval brakes onto the final target with a half-sine profile
// from the rate it has: a spline that must stop at a fixed time can need
// any acceleration. It takes the stream's time when that is within the
// limits and longer when not, never faster than the stream or the limit.
SINE_SPEED_PROFILE stop_profile(double L, double d0, double time, double vmax, double amax)
{
    double v = time > 0.0 ? L / time : vmax;
    v = fmax(v, d0);
    v = fmin(v, vmax);
    if (!(v > 0.0))
        v = vmax;
    return look_ahead_algorithm_ac_and_de_N(1, static_cast<float>(amax), static_cast<float>(v),
                                            static_cast<float>(L), 0.0f, static_cast<float>(d0));
}

}  // namespace

extern "C" void Interpolation_Spline3(float* pos, float* rate, float t, float t0, float t1,
                                      float t2, float y0, float y1, float y2, float d0, float d2)
{
    float value = y2, slope = d2;
    const float h0 = t1 - t0, h1 = t2 - t1;
    if (!(h0 > 0.0f) || !(h1 > 0.0f)) {
        if (pos != nullptr)
            *pos = t < t1 ? y0 : y2;
        if (rate != nullptr)
            *rate = 0.0f;
        return;
    }
    if (t < t2) {
        const float mu = h0 / (h0 + h1);
        Matrix A = zero_matrix(3, 3);
        A.data[0][0] = 2.0f;
        A.data[0][1] = 1.0f;
        A.data[1][0] = mu;
        A.data[1][1] = 2.0f;
        A.data[1][2] = 1.0f - mu;
        A.data[2][1] = 1.0f;
        A.data[2][2] = 2.0f;
        Matrix b = zero_matrix(3, 1);
        b.data[0][0] = 6.0f / h0 * ((y1 - y0) / h0 - d0);
        b.data[1][0] = 6.0f / (h0 + h1) * ((y2 - y1) / h1 - (y1 - y0) / h0);
        b.data[2][0] = 6.0f / h1 * (d2 - (y2 - y1) / h1);
        const Matrix M = matrix_m(matrix_inv(A), b);
        float ta, h, ya, yb, Ma, Mb;
        if (t < t1) {
            ta = t0;
            h = h0;
            ya = y0;
            yb = y1;
            Ma = M.data[0][0];
            Mb = M.data[1][0];
        } else {
            ta = t1;
            h = h1;
            ya = y1;
            yb = y2;
            Ma = M.data[1][0];
            Mb = M.data[2][0];
        }
        const float a = ta + h - t; // time to the end of this spline span
        const float c = t - ta;     // time since its start
        value = Ma * a * a * a / (6.0f * h) + Mb * c * c * c / (6.0f * h) +
                (ya - Ma * h * h / 6.0f) * a / h + (yb - Mb * h * h / 6.0f) * c / h;
        slope = -Ma * a * a / (2.0f * h) + Mb * c * c / (2.0f * h) + (yb - ya) / h -
                (Mb - Ma) * h / 6.0f;
    }
    if (pos != nullptr)
        *pos = value;
    if (rate != nullptr)
        *rate = slope;
}

extern "C" void initialize_Interpolation_Cartesian(const float* joints)
{
    memset(&cart, 0, sizeof(cart));
    cart.ni = 1;
    cart.TT = 0.0;
    if (joints != nullptr)
        cart.pose0 = forward_kinematics(joints);
    else
        cart.pose0.quaternion.w = 1.0f;
}

extern "C" TRAJECTORY_OUT Interpolation_Cartesian(int mode, float T1, float T2, Pose* P1, Pose* P2)
{
    const double T = libalgo_get_control_loop_period();
    if (!intervals_usable(T1, T2, T) || !finite_pose(P1) || !finite_pose(P2))
        return refused();
    const bool first = mode == INTERPOLATION_FINISH;
    const bool last = mode == INTERPOLATION_LAST_POINT;
    CartesianStream& c = cart;

    if (c.ni == 1) {
        TcpCfg tcp;
        libalgo_get_tcp_config(&tcp);
        if (first) {
            c.L1 = dist3(c.pose0.position, P1->position);
            c.om1 = quat_angle(c.pose0.quaternion, &P1->quaternion);
        } else {
            c.L1 = c.L2;
            c.om1 = c.om2;
        }
        // The interval starts where the last one ended, which need not be the
        // first target exactly.
        if (!first) {
            c.L1 = dist3(c.pose0.position, P1->position);
            Quat q1 = P1->quaternion;
            c.om1 = quat_angle(c.pose0.quaternion, &q1);
            P1->quaternion = q1;
        }
        c.L0 = c.s_cartesian[0];
        c.df0_p = c.ds_cartesian[0];
        c.om0 = c.s_cartesian[1];
        c.df0_om = c.ds_cartesian[1];

        const float L1_old = c.L1, om1_old = c.om1;
        float L2_unused = 0.0f, om2_unused = 0.0f;
        const AxisLimit lp = limit_axis(first, last, T1, T2, tcp.linear_vel_limit,
                                        tcp.linear_acc_limit, &c.L1, &L2_unused, &c.vv2_p,
                                        &c.dfn_p);
        if (lp.shortened_first && L1_old > 0.0f)
            P1->position = lerp_pos(c.pose0.position, P1->position, c.L1 / L1_old);
        const AxisLimit la = limit_axis(first, last, T1, T2, tcp.angular_vel_limit,
                                        tcp.angular_acc_limit, &c.om1, &om2_unused, &c.vv2_om,
                                        &c.dfn_om);
        if (la.shortened_first && om1_old > 0.0f)
            P1->quaternion = along_arc(c.pose0.quaternion, P1->quaternion, om1_old, c.om1);

        // The second target is measured from the first as it now stands and
        // moved along that line when it is too far.
        c.L2 = dist3(P1->position, P2->position);
        c.om2 = quat_angle(P1->quaternion, &P2->quaternion);
        const float L2_old = c.L2, om2_old = c.om2;
        const float L1_fit = c.L1, om1_fit = c.om1;
        bool short_p = false, short_a = false;
        if (last) {
            c.dfn_p = c.dfn_om = 0.0f;
            c.stop_p = stop_profile(c.L1 + c.L2, c.df0_p, T1 + T2, tcp.linear_vel_limit,
                                    tcp.linear_acc_limit);
            c.stop_a = stop_profile(c.om1 + c.om2, c.df0_om, T1 + T2, tcp.angular_vel_limit,
                                    tcp.angular_acc_limit);
        } else {
            short_p = fit_interval(first, T1, T2, c.df0_p, tcp.linear_vel_limit,
                                   tcp.linear_acc_limit, &c.L1, &c.L2, &c.dfn_p);
            short_a = fit_interval(first, T1, T2, c.df0_om, tcp.angular_vel_limit,
                                   tcp.angular_acc_limit, &c.om1, &c.om2, &c.dfn_om);
        }
        c.vv2_p = c.dfn_p;
        c.vv2_om = c.dfn_om;
        const Pos p1_fit = P1->position;
        if (c.L1 < L1_fit && L1_fit > 0.0f)
            P1->position = lerp_pos(c.pose0.position, P1->position, c.L1 / L1_fit);
        if (c.om1 < om1_fit && om1_fit > 0.0f)
            P1->quaternion = along_arc(c.pose0.quaternion, P1->quaternion, om1_fit, c.om1);
        // The second target keeps its direction from the first as it now stands.
        if (short_p && L2_old > 0.0f) {
            const float f = c.L2 / L2_old;
            P2->position = {P1->position.x + (P2->position.x - p1_fit.x) * f,
                            P1->position.y + (P2->position.y - p1_fit.y) * f,
                            P1->position.z + (P2->position.z - p1_fit.z) * f};
        }
        if (short_a && om2_old > 0.0f) {
            Quat q2 = P2->quaternion;
            const float from_new = quat_angle(P1->quaternion, &q2);
            P2->quaternion = from_new > 0.0f ? along_arc(P1->quaternion, q2, from_new,
                                                         c.om2 < from_new ? c.om2 : from_new)
                                             : q2;
        }

        c.limited = lp.shortened_first || short_p || la.shortened_first || short_a;
        if (last) {
            const int n = c.stop_p.total_cycles > c.stop_a.total_cycles ? c.stop_p.total_cycles
                                                                        : c.stop_a.total_cycles;
            const int given = last_interval_periods(T1, T2, T);
            c.n = n > given ? n : given;
        } else {
            c.n = interval_periods(T1, T);
        }
        if (c.n < 1)
            c.n = 1;
    }

    TRAJECTORY_OUT out;
    memset(&out, 0, sizeof(out));
    const float t = static_cast<float>(c.ni * T);
    const float t1 = T1, t2 = T1 + T2;
    float s, ds, phi, dphi;
    if (last) {
        s = look_ahead_algorithm_ac_and_de_length(c.ni, &c.stop_p, &ds, c.L0, c.L1 + c.L2, 0.0f,
                                                  c.df0_p, c.s_cartesian[0]);
        phi = look_ahead_algorithm_ac_and_de_length(c.ni, &c.stop_a, &dphi, c.om0, c.om1 + c.om2,
                                                    0.0f, c.df0_om, c.s_cartesian[1]);
        if (c.stop_p.total_cycles == 0)
            s = c.L0 + c.L1 + c.L2, ds = 0.0f;
        if (c.stop_a.total_cycles == 0)
            phi = c.om0 + c.om1 + c.om2, dphi = 0.0f;
    } else {
        Interpolation_Spline3(&s, &ds, t, 0.0f, t1, t2, c.L0, c.L0 + c.L1, c.L0 + c.L1 + c.L2,
                              c.df0_p, c.dfn_p);
        Interpolation_Spline3(&phi, &dphi, t, 0.0f, t1, t2, c.om0, c.om0 + c.om1,
                              c.om0 + c.om1 + c.om2, c.df0_om, c.dfn_om);
    }
    Pose cmd;
    memset(&cmd, 0, sizeof(cmd));
    if (!last) {
        cmd.position = c.L1 != 0.0f ? lerp_pos(c.pose0.position, P1->position, (s - c.L0) / c.L1)
                                    : c.pose0.position;
        cmd.quaternion = c.om1 != 0.0f
                             ? along_arc(c.pose0.quaternion, P1->quaternion, c.om1, phi - c.om0)
                             : c.pose0.quaternion;
    } else {
        // The last interval runs straight from the interval's start to the
        // final target, so that the stream ends on it.
        const float L = c.L1 + c.L2, om = c.om1 + c.om2;
        cmd.position =
            L != 0.0f ? lerp_pos(c.pose0.position, P2->position, (s - c.L0) / L) : P2->position;
        cmd.quaternion = om != 0.0f
                             ? slerp_exact(c.pose0.quaternion, P2->quaternion, (phi - c.om0) / om)
                             : c.pose0.quaternion;
    }
    cmd.euler = quat_to_euler(cmd.quaternion.w, cmd.quaternion.x, cmd.quaternion.y,
                              cmd.quaternion.z);
    c.s_cartesian[0] = s;
    c.ds_cartesian[0] = ds;
    c.s_cartesian[1] = phi;
    c.ds_cartesian[1] = dphi;

    int state;
    const int ni = c.ni;
    if (ni >= c.n) {
        c.ni = 1;
        c.TT += c.n * T;
        if (last) {
            state = INTERPOLATION_FINISH;
        } else {
            c.pose0 = cmd;
            state = INTERPOLATION_GET_NEW_POINT;
        }
    } else {
        ++c.ni;
        if (last)
            state = INTERPOLATION_LAST_POINT;
        else if (ni == 1 && c.limited)
            state = OVERACCSPEED_FAILED;
        else
            state = INTERPOLATION_CONTINUE;
    }
    out.pose_cmd = cmd;
    out.v_pos = ds;
    out.v_attitude = dphi;
    out.interpolation_state_flag = state;
    return out;
}

extern "C" void initialize_Interpolation_Joint(const float* joints)
{
    memset(&joint, 0, sizeof(joint));
    const int n = system_axes();
    for (int i = 0; i < n && joints != nullptr; ++i)
        joint.s[i] = joints[i];
    joint.TT = 0.0;
    joint.ni = 1;
}

extern "C" TRAJECTORY_OUT Interpolation(int mode, float* q1, float* q2, float T1, float T2)
{
    const double T = libalgo_get_control_loop_period();
    const int axes = system_axes();
    if (!intervals_usable(T1, T2, T) || q1 == nullptr || q2 == nullptr)
        return refused();
    for (int i = 0; i < axes; ++i)
        if (!isfinite(q1[i]) || !isfinite(q2[i]))
            return refused();
    const bool first = mode == INTERPOLATION_FINISH;
    const bool last = mode == INTERPOLATION_LAST_POINT;
    JointStream& j = joint;

    if (j.ni == 1) {
        float vel[kAxes] = {0}, acc[kAxes] = {0}, up[kAxes] = {0}, low[kAxes] = {0};
        libalgo_get_joint_vel_maxlim(vel);
        libalgo_get_joint_acc_maxlim(acc);
        libalgo_get_jointlim_max(up);
        libalgo_get_jointlim_min(low);
        if (first) {
            float cur[kAxes] = {0};
            libalgo_get_trajectory_planning_joint_cur(cur);
            for (int i = 0; i < axes; ++i) {
                j.s[i] = cur[i];
                j.ds[i] = 0.0f;
            }
        }
        j.limited = false;
        j.at_limit = false;
        for (int i = 0; i < axes; ++i) {
            j.f0[i] = j.s[i];
            j.df0[i] = j.ds[i];
            const float vmax = vel[i], a = acc[i];
            float v1;
            if (first) {
                const float mean = (q1[i] - j.f0[i]) / T1;
                if (a < fabsf(mean) / T1) {
                    q1[i] = j.f0[i] + static_cast<float>(qv_sign(mean)) * a * T1 * T1 / 2.0f;
                    v1 = static_cast<float>(qv_sign(mean)) * a * T1;
                    j.limited = true;
                } else {
                    v1 = fabsf(mean) > vmax ? static_cast<float>(qv_sign(mean)) * vmax : mean;
                }
                const float b = a > 0.0f ? v1 * v1 / (2.0f * a) : 0.0f;
                if (q1[i] < j.f0[i] && q1[i] - b <= low[i]) {
                    q1[i] = low[i] + b;
                    j.at_limit = true;
                } else if (q1[i] > j.f0[i] && q1[i] + b >= up[i]) {
                    q1[i] = up[i] - b;
                    j.at_limit = true;
                }
            } else {
                v1 = j.vv2[i];
            }
            const float mean2 = (q2[i] - q1[i]) / T2;
            j.vv2[i] = fabsf(mean2) > vmax ? static_cast<float>(qv_sign(mean2)) * vmax : mean2;
            const float change = mean2 - v1;
            if (a < fabsf(change) / T2) {
                const float sg = static_cast<float>(qv_sign(change));
                q2[i] = q1[i] + v1 * T2 + sg * a * T2 * T2 / 2.0f;
                const float v = v1 + sg * a * T2;
                j.vv2[i] = fabsf(v) > vmax ? static_cast<float>(qv_sign(v)) * vmax : v;
                j.limited = true;
            }
            const float b = a > 0.0f ? j.vv2[i] * j.vv2[i] / (2.0f * a) : 0.0f;
            if (q2[i] < q1[i] && q2[i] - b <= low[i]) {
                q2[i] = low[i] + b;
                j.at_limit = true;
            } else if (q2[i] > q1[i] && q2[i] + b >= up[i]) {
                q2[i] = up[i] - b;
                j.at_limit = true;
            }
            j.dfn[i] = last ? 0.0f : (q2[i] - q1[i]) / T2;
            if (last && fabsf((q2[i] - j.f0[i]) / (T1 + T2) - j.df0[i]) / (T1 + T2) > a)
                j.at_limit = true;
        }
        j.n = last ? last_interval_periods(T1, T2, T) : interval_periods(T1, T);
        if (j.n < 1)
            j.n = 1;
    }

    TRAJECTORY_OUT out;
    memset(&out, 0, sizeof(out));
    const float t = static_cast<float>(j.ni * T);
    for (int i = 0; i < axes; ++i) {
        float y, dy;
        Interpolation_Spline3(&y, &dy, t, 0.0f, T1, T1 + T2, j.f0[i], q1[i], q2[i], j.df0[i],
                              j.dfn[i]);
        j.s[i] = y;
        j.ds[i] = dy;
        out.joint_cmd[i] = y;
        out.joint_velocity[i] = dy;
    }

    int state;
    const int ni = j.ni;
    if (ni >= j.n) {
        j.ni = 1;
        j.TT += j.n * T;
        if (last)
            state = INTERPOLATION_FINISH;
        else if (j.at_limit)
            state = INTERPOLATION_FAILED;
        else
            state = INTERPOLATION_GET_NEW_POINT;
    } else {
        ++j.ni;
        if (last)
            state = j.at_limit ? INTERPOLATION_LIMIT_LAST_POINT : INTERPOLATION_LAST_POINT;
        else if (ni == 1 && j.at_limit)
            state = INTERPOLATION_LIMIT_LAST_POINT;
        else if (ni == 1 && j.limited)
            state = OVERACCSPEED_FAILED;
        else
            state = INTERPOLATION_CONTINUE;
    }
    out.interpolation_state_flag = state;
    return out;
}
