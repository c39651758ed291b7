// DAZ63IVI: shoulder offsets a[1] and d[1], elbow offset a[3]. Eight
// candidates in a table; the straight wrist is resolved against the
// reference.
#include <math.h>
#include <string.h>

#include "ikine_six_axis_common.h"
#include "qvix_ikine.h"

// Solves the arm in closed form and returns the candidate closest to the reference that forward
// kinematics confirms. The target is reduced to a wrist centre, which gives two joint 1 angles,
// two elbows for each and two wrist poses for each elbow. Candidates are then shifted by whole
// turns, priced, and tried from the cheapest up. The result is 0 with out filled, -1 for unusable
// input or no solution, or -2 when solutions exist but none fits the limits; out is written only
// on 0.
extern "C" int inverse_kinematics_dud63_3(Matrix target, const float* ref, float* out)
{
    using namespace ikine;
    if (!usable_input(target, ref, out))
        return -1;
    SixAxisSetup s = six_axis_setup(ref);
    // Widening comes before any turn is chosen, so a returned joint may lie up to 0.0087 rad
    // beyond its nominal limit.
    widen_limits(s);
    const DH& dh = s.dh;
    const float* r = s.ref;

    const Matrix F = flange_in_base(s, target);
    const float nx = F.data[0][0], ny = F.data[1][0], nz = F.data[2][0];
    const float ox = F.data[0][1], oy = F.data[1][1], oz = F.data[2][1];
    const float ax = F.data[0][2], ay = F.data[1][2], az = F.data[2][2];
    const float px = F.data[0][3], py = F.data[1][3], pz = F.data[2][3];
    const float d1 = dh.d[1], d3 = dh.d[3], d5 = dh.d[5];
    const float a1 = dh.a[1], a2 = dh.a[2], a3 = dh.a[3];

    const float X = px - d5 * ax, Y = py - d5 * ay, Z = pz - d5 * az - dh.d[0];
    // The wrist centre must satisfy Y*c1 - X*s1 = d1, which has no solution closer to the joint 1
    // axis than d1. With X = 0.3, Y = 0.4, d1 = 0.3, rho2 is 0.16 and th1 comes out as 0.284 or
    // -1.571.
    const float rho2 = X * X + Y * Y - d1 * d1;
    if (rho2 < 0.0f)
        return -1;

    float cand[8][6];
    bool computable[8];
    memset(cand, 0, sizeof(cand));
    memset(computable, 0, sizeof(computable));
    const float base1 = atan2f(-X, Y), split1 = atan2f(sqrtf(rho2), d1);
    const float Kd = d3 * d3 + a3 * a3;
    for (int b1 = 0; b1 < 2; ++b1) {
        const float th1 = b1 == 0 ? base1 + split1 : base1 - split1;
        const float c1 = cosf(th1), s1 = sinf(th1);
        const float rr = c1 * X + s1 * Y - a1;
        const float L2 = Z * Z + rr * rr;
        // Upper arm a2, forearm of squared length Kd and the shoulder-to-wrist line form a
        // triangle; k is that line's length times the cosine of gamma. For a2 = 3, Kd = 16, L2 =
        // 25, k is 3 and gamma is atan2(4, 3) = 0.927. If the triangle cannot close, only this
        // joint 1 branch is given up.
        const float k = (L2 + a2 * a2 - Kd) / (2.0f * a2);
        const float beta = atan2f(-Z, rr);
        if (L2 - k * k < 0.0f)
            continue;
        const float gamma = atan2f(sqrtf(L2 - k * k), k);
        for (int b2 = 0; b2 < 2; ++b2) {
            const float th2 = b2 == 0 ? beta + gamma : beta - gamma;
            const float s2 = sinf(th2), c2 = cosf(th2);
            // What is left of the shoulder-to-wrist vector after the upper arm. Its squared length
            // is Kd, so num / Kd and den / Kd below are already the sine and cosine of th23.
            const float u = Z + a2 * s2, v = rr - a2 * c2;
            const float num = d3 * v - a3 * u, den = d3 * u + a3 * v;
            const float th23 = atan2f(num, den);
            const float th3 = th23 - th2;
            const float S = num / Kd, C = den / Kd, A = ax * c1 + ay * s1;
            float c5 = az * C + A * S;
            if (fabsf(c5) > 1.0f)
                continue;
            // Snapping to exactly 1 or -1 sends near-singular wrists to the else branch; otherwise
            // the atan2 arguments for joints 4 and 6 would be mostly rounding.
            if (1.0f - fabsf(c5) <= 1e-6f)
                c5 = c5 > 0.0f ? 1.0f : -1.0f;
            const float th5 = acosf(c5);
            float th4[2], th6[2];
            if (fabsf(c5) < 1.0f) {
                const float s3 = sinf(th3), c3 = cosf(th3);
                const float C23 = c2 * c3 - s2 * s3, S23 = s2 * c3 + c2 * s3;
                const float y4 = ay * c1 - ax * s1, x4 = C * A - az * S;
                const float y6 = oz * C23 + (ox * c1 + oy * s1) * S23, x6 = -nz * C23 - (nx * c1 + ny * s1) * S23;
                th4[0] = atan2f(y4, x4);
                th4[1] = atan2f(-y4, -x4);
                th6[0] = atan2f(y6, x6);
                th6[1] = atan2f(-y6, -x6);
            } else {
                // Straight or folded wrist: only the sum (or difference) of
                // joints 4 and 6 is fixed; share the change equally.
                const float phi = atan2f(ny * c1 - nx * s1, oy * c1 - ox * s1);
                // With r[3] = 0.2, r[5] = 0.5 and phi = 1.1, a straight wrist has D = 0.4 and gets
                // 0.4 and 0.7, which sum to 1.1. Folded, D = 0.8 gives -0.2 and 0.9, whose
                // difference is 1.1.
                if (c5 > 0.0f) {
                    const float D = phi - r[3] - r[5];
                    th4[0] = r[3] + D / 2.0f;
                    th6[0] = r[5] + D / 2.0f;
                } else {
                    const float D = phi + r[3] - r[5];
                    th4[0] = r[3] - D / 2.0f;
                    th6[0] = r[5] + D / 2.0f;
                }
                th4[1] = th4[0];
                th6[1] = th6[0];
            }
            for (int f = 0; f < 2; ++f) {
                const int idx = 4 * b1 + 2 * b2 + f;
                // The sign of joint 5 must go with the half-turned joints 4 and 6 of the same f;
                // mixing them gives another orientation.
                const float c[6] = {th1, th2, th3, th4[f], f == 0 ? th5 : -th5, th6[f]};
                memcpy(cand[idx], c, sizeof(c));
                computable[idx] = true;
                for (float x : c)
                    computable[idx] = computable[idx] && isfinite(x);
            }
        }
    }

    // Each joint takes the whole turn inside the limits nearest its
    // reference; a candidate with a joint that fits no turn is not ranked.
    const float weights[6] = {2.4f, 2.4f, 2.4f, 1.0f, 1.0f, 1.0f};
    bool any = false;
    for (int j = 0; j < 8; ++j) {
        if (!computable[j])
            continue;
        any = true;
        // r[5] had its whole turns removed, so joint 6 is compared without them but tested against
        // the limits with them.
        for (int k = 0; k < 6; ++k)
            cand[j][k] = nearest_turn_inside(s, k, cand[j][k], r[k], k == 5 ? s.turns : 0.0f);
    }
    if (!any)
        return -1;

    // The cheapest in-limit candidate that reaches the target: none in the
    // limits is a solution outside them, none reaching it no solution.
    bool missed = false;
    for (;;) {
        float best = 1000.0f;
        int chosen = -1;
        for (int j = 0; j < 8; ++j) {
            if (!computable[j])
                continue;
            float cost = 0.0f;
            for (int k = 0; k < 6; ++k)
                cost += weights[k] * (cand[j][k] - r[k]) * (cand[j][k] - r[k]);
            // A joint that fits no turn is NaN and makes the cost NaN, so this comparison fails
            // and the candidate is passed over without a separate flag.
            if (cost < best) {
                best = cost;
                chosen = j;
            }
        }
        if (chosen < 0)
            return missed ? -1 : -2;
        double q[6];
        for (int k = 0; k < 6; ++k)
            q[k] = cand[chosen][k];
        // The turns go back before the check, so the pose verified is the one returned.
        q[5] += s.turns;
        if (!reaches(dh, q, F)) {
            // Each miss retires one candidate, which is what ends the loop.
            computable[chosen] = false;
            missed = true;
            continue;
        }
        for (int k = 0; k < 6; ++k)
            out[k] = static_cast<float>(q[k]) - dh.offset[k];
        return 0;
    }
}
