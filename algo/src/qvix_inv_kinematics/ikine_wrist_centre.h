// Wrist-centre scheme of the VO65 and ZUZ63OD/IV solvers: the arm is solved
// for the wrist centre above the shoulder, the wrist from the flange
// rotation. The model supplies the elbow, shoulder and wrist formulas.
#ifndef IKINE_WRIST_CENTRE_H
#define IKINE_WRIST_CENTRE_H

#include <math.h>
#include <string.h>

#include "ikine_six_axis_common.h"

namespace ikine {

struct WristInput {
    float n[3], o[3], a[3];
    float c1, s1, c23, s23;
};

template <typename Model>
int solve_wrist_centre(Matrix target, const float* user_ref, float* out)
{
    if (!usable_input(target, user_ref, out))
        return -1;
    SixAxisSetup s = six_axis_setup(user_ref);
    widen_limits(s);
    const DH& dh = s.dh;
    const float* r = s.ref;

    // B: mounting rotation, then d[0] along its z axis; E: back from the
    // flange to the wrist centre.
    Matrix B = s.install;
    for (int i = 0; i < 3; ++i)
        B.data[i][3] = dh.d[0] * s.install.data[i][2];
    Matrix E = unit_matrix(4);
    E.data[2][3] = -dh.d[5];
    const Matrix W = matrix_m(matrix_m(matrix_m(matrix_inv_coordinate_system(B), target),
                                       matrix_inv_coordinate_system(s.tool)),
                              E);
    const float px = W.data[0][3], py = W.data[1][3], pz = W.data[2][3];

    float th1[2];
    if (fabsf(px) < 5e-5f && fabsf(py) < 5e-5f) {
        // Wrist centre on the joint 1 axis: joint 1 is free, keep it.
        th1[0] = th1[1] = r[0];
    } else {
        const float base = atan2f(px, py);
        th1[0] = wrap_once(s, 0, kPi / 2.0f - base);
        th1[1] = wrap_once(s, 0, -kPi / 2.0f - base);
    }
    float c1[2], s1[2], th3[2][2];
    for (int b = 0; b < 2; ++b) {
        c1[b] = cosf(th1[b]);
        s1[b] = sinf(th1[b]);
        Model::elbow(dh, px, py, pz, c1[b], s1[b], th3[b]);
        th3[b][0] = wrap_once(s, 2, th3[b][0]);
        th3[b][1] = wrap_once(s, 2, th3[b][1]);
    }

    float best = 1000.0f;
    float chosen[6] = {0, 0, 0, 0, 0, 0};
    float chosen_c1 = 1.0f, chosen_s1 = 0.0f;
    const int block_shoulder[4] = {0, 1, 0, 1};
    const int block_elbow[4] = {0, 0, 1, 1};
    for (int blk = 0; blk < 4; ++blk) {
        const int b = block_shoulder[blk];
        const float t1 = th1[b], t3 = th3[b][block_elbow[blk]];
        if (!inside(s, 0, t1) || !inside(s, 2, t3))
            continue;
        const float t23 = Model::shoulder(dh, px, py, pz, c1[b], s1[b], t3);
        const float t2 = wrap_once(s, 1, t23 - t3);
        if (!inside(s, 1, t2))
            continue;
        WristInput in;
        for (int i = 0; i < 3; ++i) {
            in.n[i] = W.data[i][0];
            in.o[i] = W.data[i][1];
            in.a[i] = W.data[i][2];
        }
        in.c1 = c1[b];
        in.s1 = s1[b];
        in.c23 = cosf(t23);
        in.s23 = sinf(t23);
        float wrist[2][3];
        Model::wrist(in, wrist[0], wrist[1]);
        for (int f = 0; f < 2; ++f) {
            float* w = wrist[f];
            // Joints 5 and 6 may span more than a turn: the turn inside the
            // limits nearest the reference, not merely the one nearest it.
            w[2] = nearest_turn_inside(s, 5, w[2], r[5], s.turns);
            if (Model::unwrap5)
                w[1] = nearest_turn_inside(s, 4, w[1], r[4]);
            if (!inside(s, 3, w[0]) || !inside(s, 4, w[1]) || !inside(s, 5, w[2] + s.turns))
                continue;
            const float cost = 2.4f * ((t1 - r[0]) * (t1 - r[0]) + (t2 - r[1]) * (t2 - r[1]) + (t3 - r[2]) * (t3 - r[2])) +
                               (w[0] - r[3]) * (w[0] - r[3]) + (w[1] - r[4]) * (w[1] - r[4]) +
                               (w[2] - r[5]) * (w[2] - r[5]);
            if (cost < best) {
                best = cost;
                const float q[6] = {t1, t2, t3, w[0], w[1], w[2]};
                memcpy(chosen, q, sizeof(q));
                chosen_c1 = c1[b];
                chosen_s1 = s1[b];
            }
        }
    }

    if (libalgo_get_is_avoid_Singularity() == 1 && fabsf(chosen[4]) < 0.087f) {
        // Near a straight wrist only the sum of joints 4 and 6 is defined;
        // split the change against the reference equally between them.
        const float nx = W.data[0][0], ny = W.data[1][0], ox = W.data[0][1], oy = W.data[1][1];
        float phi = atan2f(chosen_s1 * nx - chosen_c1 * ny, chosen_s1 * ox - chosen_c1 * oy);
        if (Model::turn_correction) {
            const float D = phi - (r[3] + r[5]);
            if (D + kTwoPi > -kPi && D + kTwoPi < kPi)
                phi += kTwoPi;
            else if (D - kTwoPi > -kPi && D - kTwoPi < kPi)
                phi -= kTwoPi;
        }
        chosen[3] = (phi + r[3] - r[5]) / 2.0f;
        chosen[5] = (phi - r[3] + r[5]) / 2.0f;
    }
    const bool accepted = !(fabsf(best - 1000.0f) < 1e-6f);
    const float turned6 = nearest_turn_inside(s, 5, chosen[5], r[5], s.turns);
    chosen[5] = accepted && !isnan(turned6) ? turned6 : toward(chosen[5], r[5]);

    for (int k = 0; k < 5; ++k)
        out[k] = chosen[k] - dh.offset[k];
    out[5] = (chosen[5] + s.turns) - dh.offset[5];

    if (!accepted)
        return -1;
    for (int k = 0; k < 6; ++k) {
        if (!(s.lower[k] - dh.offset[k] <= out[k] && out[k] <= s.upper[k] - dh.offset[k]))
            return -2;
    }
    return 0;
}

} // namespace ikine

#endif // IKINE_WRIST_CENTRE_H
