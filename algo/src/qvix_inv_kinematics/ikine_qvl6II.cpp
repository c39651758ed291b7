// ZUZ63OD and DOD63UV: shoulder offset a[1], elbow offset a[3].
#include <math.h>

#include "ikine_wrist_centre.h"
#include "qvix_ikine.h"

namespace {

// Supplies the arm-specific closed forms that inverse_kinematics_dud63_2 plugs into the solver
// template ikine::solve_wrist_centre. elbow gives two joint 3 angles for a wrist centre and joint
// 1 angle, shoulder takes one of them to find the sum of joints 2 and 3, and wrist uses that sum's
// sine and cosine for joints 4 to 6. The functions are static and share no state.
struct Dud632 {
    static constexpr bool unwrap5 = true;
    static constexpr bool turn_correction = false;

    static void elbow(const DH& dh, float px, float py, float pz, float c1, float s1, float th3[2])
    {
        const float r = px * c1 + py * s1 - dh.a[1];
        const float a2 = dh.a[2], a3 = dh.a[3], d3 = dh.d[3];
        // K equals a3*cos(th3) + d3*sin(th3), so the two signs of root are the two elbow poses.
        // Out of reach, sqrtf gets a negative value and both angles become NaN.
        const float K = (pz * pz + r * r - a2 * a2 - a3 * a3 - d3 * d3) / (2.0f * a2);
        const float root = sqrtf(a3 * a3 + d3 * d3 - K * K);
        const float base = atan2f(a3, -d3);
        th3[0] = base - atan2f(K, root);
        th3[1] = base - atan2f(K, -root);
    }

    static float shoulder(const DH& dh, float px, float py, float pz, float c1, float s1, float th3)
    {
        const float r = px * c1 + py * s1 - dh.a[1];
        return atan2f(r, pz) - atan2f(dh.a[3] + dh.a[2] * cosf(th3), dh.d[3] + dh.a[2] * sinf(th3));
    }

    static void wrist(const ikine::WristInput& w, float first[3], float flipped[3])
    {
        const float *n = w.n, *o = w.o, *a = w.a;
        const float c1 = w.c1, s1 = w.s1, c23 = w.c23, s23 = w.s23;
        const float un = n[0] * c1 + n[1] * s1, uo = o[0] * c1 + o[1] * s1, ua = a[0] * c1 + a[1] * s1;
        const float A4 = a[0] * s1 - a[1] * c1, B4 = s23 * a[2] - c23 * ua;
        const float A6 = s23 * uo + c23 * o[2], B6 = -s23 * un - c23 * n[2];
        const float C5 = -s23 * ua - c23 * a[2];
        first[0] = atan2f(A4, B4);
        flipped[0] = atan2f(-A4, -B4);
        first[2] = atan2f(A6, B6);
        flipped[2] = atan2f(-A6, -B6);
        float* const both[2] = {first, flipped};
        for (float* t : both) {
            // Joint 5 needs this solution's own joint 4: the half turn between the two flips the
            // sine's sign, not the cosine C5.
            const float s4 = sinf(t[0]), c4 = cosf(t[0]);
            t[1] = atan2f(a[0] * (s1 * s4 - c1 * c23 * c4) - a[1] * (c1 * s4 + s1 * c23 * c4) + a[2] * s23 * c4, C5);
        }
    }
};

} // namespace

extern "C" int inverse_kinematics_dud63_2(Matrix target, const float* ref, float* out)
{
    return ikine::solve_wrist_centre<Dud632>(target, ref, out);
}
