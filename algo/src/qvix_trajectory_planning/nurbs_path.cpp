// Spline runs: a cubic B-spline with chord-length knots through every point
// of a run, evaluated by de Boor's algorithm.
#include <math.h>
#include <string.h>

#include "qvix_mathfuncs.h"
#include "trajectory_planning.h"

namespace {

// Turns the points of a run into knots and control points, then evaluates, differentiates and
// measures the resulting curve. calc_knots and the calc_points_ctrl functions compute from the
// plan into the caller's arrays, while the evaluators read the file-wide knots and p_control.
// rebuild_working_copies fills those two, so de_boor_nurbs with a cycle below 2, or
// simpsonIntegration_nurbs_position_length with u0 equal to 0, has to come before a direct call of
// check_i, deboor, derivative, basis_function or nurbs_curve. The copies hold one run at a time,
// so a switch to another run needs a fresh rebuild.
constexpr int kWork = 500;

// Working copies of the run being evaluated.
float knots[kWork];
// A run of n points uses n + 2 control points here and n + 6 knots above, which is why n + 6 is
// what gets checked against kWork.
Pos p_control[kWork];
float u_before = 0.0f;

double dist3(const Pos& a, const Pos& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return sqrt(dx * dx + dy * dy + dz * dz);
}

// A spline needs at least two points, and the run from first to first + n - 1 has to lie inside
// the point table. Callers that fail this return before they write to their outputs.
bool run_fits(int n, int first)
{
    return n >= 2 && first >= 0 && first + n <= TRAJECTORY_MAX_POINTS;
}

// Chords of the run; after a looped arc its first chord starts one point
// earlier, where the arc really began.
void run_chords(const TRAJECTORY_PLAN* plan, int first, int n, double* c)
{
    for (int j = 0; j + 1 < n; ++j)
        c[j] = dist3(plan->point[first + j + 1][0].position, plan->point[first + j][0].position);
    if (n >= 2 && first >= 1 && plan->segment_mode[first - 1] == Circle_Mode &&
        plan->segment_loop[first - 1] > 0)
        c[0] = dist3(plan->point[first + 1][0].position, plan->point[first - 1][0].position);
}

// Maps the chords to parameters from 0 to 1 in proportion to length: chords 1, 1, 2 give u = 0,
// 0.25, 0.5, 1.
void chord_params(const double* c, int n, double* u)
{
    double S = 0.0;
    for (int j = 0; j + 1 < n; ++j)
        S += c[j];
    u[0] = 0.0;
    double acc = 0.0;
    for (int k = 1; k < n; ++k) {
        acc += c[k - 1];
        // When all points coincide S is 0, and the inner parameters stay at 0 instead of being
        // divided by it.
        u[k] = S > 0.0 ? acc / S : 0.0;
    }
    // Set outright, because the summed quotient can miss 1 by a rounding error while the closing
    // knots are exactly 1.
    u[n - 1] = 1.0;
}

// A zero divisor yields 0 by convention: spacings outside the run and between coinciding points
// are 0, and their quotients would otherwise be NaN.
double ratio(double a, double b)
{
    return b == 0.0 ? 0.0 : a / b;
}

// Row i of the interpolation system for parameter spacings d (d[i] is
// u[i+1] - u[i], zero outside the run).
void row_coefficients(const double* u, int n, int i, double* alpha, double* beta, double* gamma)
{
    auto D = [u, n](int k) { return k < 0 || k > n - 2 ? 0.0 : u[k + 1] - u[k]; };
    // With non-zero divisors the three coefficients add up to dm1 + d0, the same factor that
    // scales the right-hand side. Equal spacings of 1 away from the ends give 1/3, 4/3 and 1/3,
    // sum 2.
    const double dm2 = D(i - 2), dm1 = D(i - 1), d0 = D(i), dp1 = D(i + 1);
    *alpha = ratio(d0 * d0, dm2 + dm1 + d0);
    *beta = ratio(d0 * (dm2 + dm1), dm2 + dm1 + d0) + ratio(dm1 * (d0 + dp1), dm1 + d0 + dp1);
    *gamma = ratio(dm1 * dm1, dm1 + d0 + dp1);
}

// Solves seven points as a run of their own and yields nine control points. first_chord, when
// given, replaces the distance from q[0] to q[1]; calc_points_ctrl_all uses it to pass on the
// chord corrected for a looped arc.
int window_controls(const Pos q[7], const double* first_chord, Pos ctrl[9])
{
    double c[6], u[7];
    for (int j = 0; j < 6; ++j)
        c[j] = dist3(q[j + 1], q[j]);
    if (first_chord != nullptr)
        c[0] = *first_chord;
    chord_params(c, 7, u);
    MatrixDim7 A, rhs;
    memset(&A, 0, sizeof(A));
    memset(&rhs, 0, sizeof(rhs));
    // matrix_m73 takes its loop bounds from these sizes; left at 0 they would give a zero matrix.
    A.irow = A.iline = 7;
    rhs.irow = 7;
    rhs.iline = 3;
    A.data[0][0] = 1.0f;
    A.data[6][6] = 1.0f;
    for (int i = 1; i <= 5; ++i) {
        double al, be, ga;
        row_coefficients(u, 7, i, &al, &be, &ga);
        A.data[i][i - 1] = static_cast<float>(al);
        A.data[i][i] = static_cast<float>(be);
        A.data[i][i + 1] = static_cast<float>(ga);
    }
    for (int i = 0; i < 7; ++i) {
        const double k = (i == 0 || i == 6) ? 1.0 : (u[i] - u[i - 1]) + (u[i + 1] - u[i]);
        rhs.data[i][0] = static_cast<float>(k * q[i].x);
        rhs.data[i][1] = static_cast<float>(k * q[i].y);
        rhs.data[i][2] = static_cast<float>(k * q[i].z);
    }
    const MatrixDim7 d = matrix_m73(simp_matrix_inv77(A), rhs);
    // The identity rows 0 and 6 already put the end points into ctrl[1] and ctrl[7]. Adding them
    // again as ctrl[0] and ctrl[8] doubles both ends, so the curve starts and ends with a zero
    // derivative in u.
    ctrl[0] = q[0];
    for (int i = 0; i < 7; ++i) {
        ctrl[i + 1].x = d.data[i][0];
        ctrl[i + 1].y = d.data[i][1];
        ctrl[i + 1].z = d.data[i][2];
    }
    ctrl[8] = q[6];
    return 0;
}

void rebuild_working_copies(int first, int n, int run)
{
    // Cleared before the size check, so that a refused run evaluates to the origin and not to the
    // run loaded before it.
    memset(knots, 0, sizeof(knots));
    memset(p_control, 0, sizeof(p_control));
    if (n < 2 || n + 6 > kWork)
        return;
    libalgo_get_nurbs_knots(knots, first, n);
    knots[n + 3] = 1.0f;
    knots[n + 4] = 1.0f;
    knots[n + 5] = 1.0f;
    libalgo_get_nurbs_p_control(p_control, first, n, run);
}

Pos point_in_span(int i, double u)
{
    return deboor(i, 3, static_cast<float>(u));
}

template <typename F>
double adaptive_simpson(const F& f, double a, double b, double tol, int depth)
{
    // Each split halves the tolerance. The floor stops that at 1e-8, which a start of 1e-6 reaches
    // after seven splits (1e-6 / 128 = 7.8e-9).
    if (tol < 1e-8)
        tol = 1e-8;
    const double m = (a + b) / 2.0;
    const double h = (b - a) / 6.0;
    const double fa = f(a), fm = f(m), fb = f(b);
    const double whole = h * (fa + 4.0 * fm + fb);
    const double refined = h / 2.0 * (fa + 4.0 * f((a + m) / 2.0) + fm) +
                           h / 2.0 * (fm + 4.0 * f((m + b) / 2.0) + fb);
    // The difference between one panel and two half panels serves as the error estimate. The depth
    // limit ends the recursion where that difference does not settle, and the finer value is then
    // taken as it is.
    if (fabs(refined - whole) <= tol || depth >= 40)
        return refined;
    return adaptive_simpson(f, a, m, tol / 2.0, depth + 1) +
           adaptive_simpson(f, m, b, tol / 2.0, depth + 1);
}

}  // namespace

// Writes n + 6 knots: four zeros, the inner parameters, four ones. For n = 4 that is 0, 0, 0, 0,
// u[1], u[2], 1, 1, 1, 1. The return value is 0 for a refused run too.
extern "C" int calc_knots(int n, const TRAJECTORY_PLAN* plan, float* knots_out, int first)
{
    if (plan == nullptr || knots_out == nullptr || !run_fits(n, first))
        return 0;
    double c[TRAJECTORY_MAX_POINTS], u[TRAJECTORY_MAX_POINTS];
    run_chords(plan, first, n, c);
    chord_params(c, n, u);
    for (int j = 0; j < 4; ++j)
        knots_out[j] = 0.0f;
    for (int j = 2; j <= n - 1; ++j)
        knots_out[j + 2] = static_cast<float>(u[j - 1]);
    for (int j = n + 2; j <= n + 5; ++j)
        knots_out[j] = 1.0f;
    return 0;
}

// Solves the whole run at once and writes n + 2 control points. For n = 2 there is no inner row
// and the result is q0, q0, q1, q1: a straight line covered as 3u^2 - 2u^3, so u = 0.25 lies at
// 0.156 of the way.
extern "C" int calc_points_ctrl_of_small(int n, const TRAJECTORY_PLAN* plan, Pos* ctrl, int first)
{
    if (plan == nullptr || ctrl == nullptr || !run_fits(n, first))
        return 0;
    double c[TRAJECTORY_MAX_POINTS], u[TRAJECTORY_MAX_POINTS];
    run_chords(plan, first, n, c);
    chord_params(c, n, u);
    const Pos* q0 = &plan->point[first][0].position;
    // Tridiagonal system with identity first and last rows (Thomas algorithm).
    double lo[TRAJECTORY_MAX_POINTS], di[TRAJECTORY_MAX_POINTS], up[TRAJECTORY_MAX_POINTS];
    double r[TRAJECTORY_MAX_POINTS][3];
    for (int i = 0; i < n; ++i) {
        const Pos& qi = plan->point[first + i][0].position;
        if (i == 0 || i == n - 1) {
            lo[i] = 0.0;
            di[i] = 1.0;
            up[i] = 0.0;
            r[i][0] = qi.x;
            r[i][1] = qi.y;
            r[i][2] = qi.z;
        } else {
            row_coefficients(u, n, i, &lo[i], &di[i], &up[i]);
            const double k = (u[i] - u[i - 1]) + (u[i + 1] - u[i]);
            r[i][0] = k * qi.x;
            r[i][1] = k * qi.y;
            r[i][2] = k * qi.z;
        }
    }
    for (int i = 1; i < n; ++i) {
        // Row i - 1 is final by now. Subtracting m times that row removes lo[i], which leaves row
        // i with its diagonal and upper entry.
        const double m = ratio(lo[i], di[i - 1]);
        di[i] -= m * up[i - 1];
        for (int x = 0; x < 3; ++x)
            r[i][x] -= m * r[i - 1][x];
    }
    double d[TRAJECTORY_MAX_POINTS][3];
    // Runs from the last row back, because row i needs the solved d[i + 1].
    for (int i = n - 1; i >= 0; --i)
        for (int x = 0; x < 3; ++x)
            d[i][x] = ratio(r[i][x] - (i + 1 < n ? up[i] * d[i + 1][x] : 0.0), di[i]);
    ctrl[0] = *q0;
    for (int i = 0; i < n; ++i) {
        ctrl[i + 1].x = static_cast<float>(d[i][0]);
        ctrl[i + 1].y = static_cast<float>(d[i][1]);
        ctrl[i + 1].z = static_cast<float>(d[i][2]);
    }
    ctrl[n + 1] = plan->point[first + n - 1][0].position;
    return 0;
}

extern "C" int calc_points_ctrl_one(const Pos q[7], Pos ctrl[9])
{
    if (q == nullptr || ctrl == nullptr)
        return 0;
    return window_controls(q, nullptr, ctrl);
}

// Keeps earlier[0] to earlier[m - 5] and puts window[4] to window[8] behind them, so out ends at
// index m; m = 9 gives five kept and five new entries. An m below 4 would make the first index
// negative. With earlier and out the same array, only the tail is rewritten.
extern "C" int pctrl_matching(const Pos* earlier, const Pos window[9], Pos* out, int m)
{
    if (earlier == nullptr || window == nullptr || out == nullptr || m < 4)
        return 0;
    if (out != earlier)
        for (int k = 0; k <= m - 5; ++k)
            out[k] = earlier[k];
    for (int k = 0; k < 5; ++k)
        out[m - 4 + k] = window[4 + k];
    return 0;
}

// From eight points on, the run is solved in windows of seven that advance by one point. Of an
// inner window only window[4], which belongs to its middle point, survives, since the next window
// replaces what follows. For n = 10 the windows start at points 0 to 3 of the run and m goes 9,
// 10, 11, which leaves 12 control points.
extern "C" int calc_points_ctrl_all(int n, const TRAJECTORY_PLAN* plan, Pos* ctrl, int first)
{
    if (plan == nullptr || ctrl == nullptr || !run_fits(n, first))
        return 0;
    if (n < 8)
        return calc_points_ctrl_of_small(n, plan, ctrl, first);
    auto window_at = [plan](int start, Pos q[7]) {
        for (int k = 0; k < 7; ++k)
            q[k] = plan->point[start + k][0].position;
    };
    double c[TRAJECTORY_MAX_POINTS];
    run_chords(plan, first, n, c);
    Pos q[7], w0[9], w[9];
    window_at(first, q);
    // Only this window contains the run's first chord, so only it needs the value corrected for a
    // looped arc.
    window_controls(q, &c[0], w0);
    window_at(first + 1, q);
    window_controls(q, nullptr, w);
    pctrl_matching(w0, w, ctrl, 9);
    for (int i = 1; i <= n - 8; ++i) {
        window_at(first + i + 1, q);
        window_controls(q, nullptr, w);
        pctrl_matching(ctrl, w, ctrl, i + 9);
    }
    return 0;
}

extern "C" MatrixDim7 matrix_m73(MatrixDim7 a, MatrixDim7 b)
{
    MatrixDim7 r;
    memset(&r, 0, sizeof(r));
    const int rows = a.irow > 7 ? 7 : a.irow;
    const int inner = a.iline > 7 ? 7 : a.iline;
    const int cols = b.iline > 3 ? 3 : b.iline;
    r.irow = static_cast<int16_t>(rows);
    r.iline = static_cast<int16_t>(cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            double s = 0.0;
            for (int k = 0; k < inner; ++k)
                s += static_cast<double>(a.data[i][k]) * b.data[k][j];
            r.data[i][j] = static_cast<float>(s);
        }
    return r;
}

// Finds the span i with knots[i] <= u < knots[i + 1], from which deboor starts. Spans of the run
// lie between 3 and n + 1; at the end of the run the result is n + 2.
extern "C" int check_i(int n, float u)
{
    if (u >= 0.9999999f)
        return n + 2;
    if (fabsf(u) < 1e-6f)
        return 3;
    for (int i = 3; i <= n + 5 && i + 1 < kWork; ++i)
        if (knots[i] <= u && u < knots[i + 1])
            return i;
    return u < 0.0f ? 3 : n + 1;
}

// Blends two results of level r - 1, down to the control points at r = 0, so a start with r = 3
// draws on p_control[i - 3] to p_control[i]. The divisor covers 4 - r knot intervals: one at r =
// 3, three at r = 1.
extern "C" Pos deboor(int i, int r, float u)
{
    if (i < 0 || i >= kWork || r < 0) {
        Pos z = {0.0f, 0.0f, 0.0f};
        return z;
    }
    if (r == 0)
        return p_control[i];
    if (i - r + 4 >= kWork || i - 1 < 0) {
        Pos z = {0.0f, 0.0f, 0.0f};
        return z;
    }
    const float den = knots[i - r + 4] - knots[i];
    // Repeated knots make the divisor 0; alpha = 0 then keeps the left point a.
    const float alpha = den == 0.0f ? 0.0f : (u - knots[i]) / den;
    const Pos a = deboor(i - 1, r - 1, u);
    const Pos b = deboor(i, r - 1, u);
    Pos p = {(1.0f - alpha) * a.x + alpha * b.x, (1.0f - alpha) * a.y + alpha * b.y,
             (1.0f - alpha) * a.z + alpha * b.z};
    return p;
}

// Loads the run on cycles 0 and 1 and reuses the copies afterwards, so a caller that changes runs
// has to restart its cycle count.
extern "C" Pos de_boor_nurbs(int first, int n, int run, int cycle, float u, float end_x,
                             float end_y, float end_z)
{
    if (cycle < 2)
        rebuild_working_copies(first, n, run);
    u_before = u;
    if (u >= 0.9999999f) {
        Pos e = {end_x, end_y, end_z};
        return e;
    }
    return deboor(check_i(n, u), 3, u);
}

// Distance travelled per unit of u, taken from the chord between points 2h apart, or h apart near
// either end, where one side would leave the range.
extern "C" float derivative(int n, float u)
{
    const double h = 1e-4;
    int i = check_i(n, u);
    // The span n + 2 has zero width, so the last real one is used. Both points are evaluated in
    // the same span, even when u - h or u + h crosses a knot.
    if (i > n + 1)
        i = n + 1;
    Pos a, b;
    double w;
    if (u > 1e-5f && u < 0.99999f) {
        a = point_in_span(i, u - h);
        b = point_in_span(i, u + h);
        w = 2.0 * h;
    } else if (u >= 0.99999f) {
        a = point_in_span(i, u - h);
        b = point_in_span(i, u);
        w = h;
    } else {
        a = point_in_span(i, u);
        b = point_in_span(i, u + h);
        w = h;
    }
    return static_cast<float>(dist3(a, b) / w);
}

extern "C" float simpsonIntegration(int n, float u0, float u1, float tol)
{
    auto f = [n](double u) { return static_cast<double>(derivative(n, static_cast<float>(u))); };
    return static_cast<float>(adaptive_simpson(f, u0, u1, tol, 0));
}

extern "C" float simpsonIntegration_nurbs_position_length(int first, int n, int run, float u0,
                                                          float u1)
{
    // A later interval of the same run relies on the copies loaded by the call that began at 0.
    if (u0 == 0.0f)
        rebuild_working_copies(first, n, run);
    // The speed limits of a run are divided by this length: a coarse
    // tolerance (0.0585 m) underestimates it by a fifth on an ordinary run
    // and so lets the tool exceed its speed limit.
    return simpsonIntegration(n, u0, u1, 1e-6f);
}

extern "C" float basis_function(int i, int p, float u)
{
    if (i < 0 || i + p + 1 >= kWork)
        return 0.0f;
    if (p == 0)
        return (knots[i] <= u && u < knots[i + 1]) ? 1.0f : 0.0f;
    // An interval of zero width drops its term, the usual reading of 0/0 in the Cox-de Boor
    // recursion.
    const float d1 = knots[i + p] - knots[i];
    const float d2 = knots[i + p + 1] - knots[i + 1];
    float v = 0.0f;
    if (d1 != 0.0f)
        v += (u - knots[i]) / d1 * basis_function(i, p - 1, u);
    if (d2 != 0.0f)
        v += (knots[i + p + 1] - u) / d2 * basis_function(i + 1, p - 1, u);
    return v;
}

extern "C" Pos nurbs_curve(int n, float u)
{
    Pos r = {0.0f, 0.0f, 0.0f};
    if (n < 2 || n + 2 > kWork)
        return r;
    // The spans are half open, so at u = 1 no basis function is non-zero and the sum would be the
    // origin. The last control point is the curve's end.
    if (u >= 1.0f)
        return p_control[n + 1];
    for (int i = 0; i < n + 2; ++i) {
        const float b = basis_function(i, 3, u);
        r.x += b * p_control[i].x;
        r.y += b * p_control[i].y;
        r.z += b * p_control[i].z;
    }
    return r;
}

extern "C" int libalgo_get_size_of_keypoints_data(void)
{
    return 0;
}
