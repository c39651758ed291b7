// ZOD65, RIV62, ZAD63: shoulder offset a[1], three parallel axes (joints 2
// to 4) and a wrist offset d[4]. Double precision; every candidate is kept
// and moved by whole turns to the value nearest its reference.
#include <math.h>
#include <string.h>

#include "ikine_six_axis_common.h"
#include "libalgo_interface.h"
#include "qvix_ikine.h"
#include "qvix_mathfuncs.h"

namespace {

// Solves a six-joint arm in double precision and returns the solution nearest the reference. Joint
// 1 comes first, then joints 5 and 6, then the sum of joints 2 to 4, and last the split of that
// sum through the elbow; each stage uses the angles before it, so the order is fixed.
// find_nearest_joint shifts and prices each angle, and find_min_index picks the cheapest
// candidate. A candidate that fails the forward check gets an infinite cost and the choice is
// repeated.
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kFinalTolerance = 0.008726646259972; // 0.5 degree
// While choosing, a joint is admissible only where the final check accepts
// it: a wider band would choose what that check then refuses.
constexpr double kChoiceTolerance = kFinalTolerance;
// Rounding of single-precision targets in the planar elbow cosine.
constexpr double kCosineRounding = 1e-6;
// Price of a joint with no admissible turn. It is finite so that such a candidate ranks behind
// those that fit but ahead of the infinite cost of one that cannot be computed.
constexpr double kFar = 1000000.0;
constexpr double kWeights[6] = {2.4, 2.4, 2.4, 1.0, 1.0, 1.0};

// Zero gives 0, not 1, so the quarter-turn fallbacks below yield angle 0 when their argument is
// exactly zero.
double sign(double v)
{
    return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0);
}

} // namespace

extern "C" {

// Rewrites *candidate in place and returns its unweighted distance to the reference; if no turn
// fits, the candidate stays as it was and kFar is returned. With candidate 3.0, reference -3.0 and
// limits of -3.5 and 3.5, it becomes -3.283 at distance 0.283.
double find_nearest_joint(const double* reference, double* candidate, const double* tolerance, double lower,
                          double upper)
{
    if (reference == nullptr || candidate == nullptr || tolerance == nullptr)
        return kFar;
    // Copied first because the loop overwrites *candidate while later turns still count from the
    // original angle.
    const double c = *candidate;
    double best = kFar;
    for (int turn = -2; turn <= 2; ++turn) {
        const double v = c + turn * kTwoPi;
        if (!(lower - *tolerance <= v && v <= upper + *tolerance))
            continue;
        const double dist = fabs(v - *reference);
        if (dist < best) {
            best = dist;
            *candidate = v;
        }
    }
    return best;
}

// Ties keep the lowest index. If all costs are infinite the result is 0, so the caller has to test
// the cost it finds there.
int find_min_index(const double* values, int count)
{
    if (values == nullptr || count < 2)
        return 0;
    int idx = 0;
    for (int i = 1; i < count; ++i)
        if (values[i] < values[idx])
            idx = i;
    return idx;
}

int inverse_kinematics_tav6(Matrix target, const float* ref, float* out)
{
    if (!ikine::usable_input(target, ref, out))
        return -1;
    DH dh;
    libalgo_get_dh_value(&dh);
    Matrix I, T;
    libalgo_get_robot_install_angle_matrix(&I);
    libalgo_get_tool_cs_matrix(&T);
    float upper_f[ALGO_MAX_JOINTS], lower_f[ALGO_MAX_JOINTS];
    libalgo_get_modeling_jointlim_max(upper_f);
    libalgo_get_modeling_jointlim_min(lower_f);
    const int dof = libalgo_get_rbt_dof();

    double q[6] = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 6 && k < dof; ++k)
        q[k] = ref[k];
    // A reference of 7.0 splits into one turn and 0.717; truncation keeps the sign, so -7.0 leaves
    // -0.717. The turns are added back to the result and to the pose being verified.
    const float turns = truncf(ref[5] / 6.28318530717959f) * 6.28318530717959f;
    q[5] -= turns;
    for (int k = 0; k < 6; ++k)
        q[k] += dh.offset[k];
    const double r6 = q[5];

    const Matrix F = matrix_m(matrix_m(matrix_inv_coordinate_system(I), target), matrix_inv_coordinate_system(T));
    const double nx = F.data[0][0], ny = F.data[1][0], nz = F.data[2][0];
    const double ox = F.data[0][1], oy = F.data[1][1], oz = F.data[2][1];
    const double ax = F.data[0][2], ay = F.data[1][2], az = F.data[2][2];
    const double px = F.data[0][3], py = F.data[1][3], pz = F.data[2][3];
    const double d0 = dh.d[0], d3 = dh.d[3], d4 = dh.d[4], d5 = dh.d[5];
    const double a1 = dh.a[1], a2 = dh.a[2], a3 = dh.a[3], a4 = dh.a[4];

    const double X = px - d5 * ax, Y = py - d5 * ay, Z = pz - d5 * az;
    const double rho2 = X * X + Y * Y - d3 * d3;
    if (rho2 <= -1e-7)
        return -1;
    double rho;
    // Within 1e-7 of zero the wrist centre counts as just touching the d3 offset: a slightly
    // negative rho2 is taken by magnitude, so sqrt does not return NaN.
    if (rho2 > -1e-7 && rho2 < 1e-7)
        rho = fabs(rho2) > 1e-12 ? sqrt(fabs(rho2)) : 0.0;
    else
        rho = sqrt(rho2);

    double cand[8][6];
    memset(cand, 0, sizeof(cand));
    bool computable[8];
    const double th1_base = atan2(-X, Y), th1_split = atan2(rho, d3);
    for (int b1 = 0; b1 < 2; ++b1) {
        const double th1 = b1 == 0 ? th1_base + th1_split : th1_base - th1_split;
        const double c1 = cos(th1), s1 = sin(th1);
        // Clamped because rounding can push the cosine just past 1, where acos would give NaN.
        const double C5 = fmax(-1.0, fmin(1.0, ay * c1 - ax * s1));
        for (int b5 = 0; b5 < 2; ++b5) {
            const double th5 = b5 == 0 ? acos(C5) : -acos(C5);
            const double s5 = sin(th5), c5 = cos(th5);
            double th6;
            if (fabs(s5) < 1e-12) {
                // Straight or folded wrist: only joints 4 and 6 together are
                // fixed; joint 6 keeps its reference, joint 4 takes the rest.
                th6 = r6;
            } else {
                // Only the sign of s5 matters to atan2. Applying it to both arguments keeps the
                // quadrant right, so the two joint 5 signs give joint 6 angles half a turn apart.
                const double sg = sign(s5);
                th6 = atan2(-sg * (oy * c1 - ox * s1), sg * (ny * c1 - nx * s1));
            }
            const double s6 = sin(th6), c6 = cos(th6);
            const double A = c5 * (nz * c6 - oz * s6) - az * s5;
            const double B = nz * s6 + oz * c6;
            // A and B are the negated sine and cosine of the sum of joints 2 to 4. They depend on
            // th6, so joint 6 must be settled first.
            const double th234 = fabs(B) >= 1e-6 ? atan2(-A, -B) : -(kPi / 2.0) * sign(A);
            // Taking off a1, d0 and the a4 and d4 offsets leaves u and v as the planar two-link
            // vector spanned by a2 and a3, with v positive downward.
            const double u = c1 * X + s1 * Y - a1 + a4 * B + d4 * A;
            const double v = d0 - Z - d4 * B + a4 * A;
            double k = (u * u + v * v - a2 * a2 - a3 * a3) / (2.0 * a2 * a3);
            // Beyond rounding the target is out of the planar arm's reach.
            if (k > 1.0 && k - 1.0 < kCosineRounding)
                k = 1.0;
            else if (k < -1.0 && -1.0 - k < kCosineRounding)
                k = -1.0;
            for (int b3 = 0; b3 < 2; ++b3) {
                // For a2 = a3 = u = v = 1, k is 0 and th3 is plus or minus pi/2. The first gives
                // th2 = 0; the second makes den vanish with num = -2, so the fallback gives th2 =
                // pi/2.
                const double th3 = b3 == 0 ? acos(k) : -acos(k);
                const double m = a2 + a3 * cos(th3), w = a3 * sin(th3);
                const double den = u * m + v * w, num = u * w - v * m;
                const double th2 = fabs(den) >= 1e-7 ? atan2(-num, den) : -(kPi / 2.0) * sign(num);
                const int idx = 4 * b1 + 2 * b5 + b3;
                // Joint 4 is the remainder of the fixed sum, so both elbows keep the same tool
                // orientation.
                const double c[6] = {th1, th2, th3, th234 - th2 - th3, th5, th6};
                memcpy(cand[idx], c, sizeof(c));
                computable[idx] = true;
                // This also drops unreachable elbows: k beyond 1 or -1 made acos return NaN.
                for (double x : c)
                    computable[idx] = computable[idx] && isfinite(x);
            }
        }
    }
    bool any = false;
    for (bool c : computable)
        any = any || c;
    if (!any)
        return -1;

    double cost[8];
    for (int j = 0; j < 8; ++j) {
        cost[j] = 0.0;
        for (int k = 0; k < 6; ++k) {
            if (!computable[j]) {
                cost[j] = INFINITY;
                break;
            }
            // The call also moves cand[j][k] to its chosen turn, and the result below is read from
            // those moved values.
            cost[j] += kWeights[k] * find_nearest_joint(&q[k], &cand[j][k], &kChoiceTolerance, lower_f[k], upper_f[k]);
        }
    }

    // The cheapest candidate; one that misses the target is dropped and the
    // next one taken.
    for (;;) {
        const int j = find_min_index(cost, 8);
        if (isinf(cost[j]))
            return -1;
        const double* best = cand[j];
        float res[6] = {0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 6 && k < dof; ++k) {
            res[k] = static_cast<float>(best[k] - dh.offset[k]);
            if (k == 5)
                res[5] = static_cast<float>(best[5] - dh.offset[5]) + turns;
            const float hi = upper_f[k] - dh.offset[k], lo = lower_f[k] - dh.offset[k];
            // Joints are tested in order, and the first one outside ends the call with out filled
            // up to and including it: a failure at k = 2 writes three values and leaves the rest
            // of out alone.
            if (res[k] > static_cast<double>(hi) + kFinalTolerance || res[k] < static_cast<double>(lo) - kFinalTolerance) {
                memcpy(out, res, sizeof(float) * static_cast<size_t>(k + 1));
                return -2;
            }
        }
        double reached[6];
        memcpy(reached, best, sizeof(reached));
        reached[5] += turns;
        if (!ikine::reaches(dh, reached, F)) {
            // An infinite cost retires this candidate; once all are retired, the isinf test ends
            // the loop with -1.
            cost[j] = INFINITY;
            continue;
        }
        // Only as many values as the arm has joints are written, at most six.
        memcpy(out, res, sizeof(float) * static_cast<size_t>(dof < 6 ? dof : 6));
        return 0;
    }
}

} // extern "C"
