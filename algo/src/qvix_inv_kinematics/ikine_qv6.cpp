// VO65: no shoulder or elbow offsets, spherical wrist.
#include <math.h>

#include "ikine_wrist_centre.h"
#include "qvix_ikine.h"

namespace {

// The solver template takes this type as a parameter and no object is needed, so the static
// members here must keep their names and signatures.
struct Vo65 {
    static constexpr bool unwrap5 = false;
    static constexpr bool turn_correction = true;

    static void elbow(const DH& dh, float px, float py, float pz, float c1, float s1, float th3[2])
    {
        // Signed reach in the vertical plane of joint 1, negative when joint 1 faces away from the
        // wrist.
        const float r = px * c1 + py * s1;
        // Law of cosines solved for the sine of joint 3, so k = 0.5 yields 30 and 150 degrees.
        float k = (pz * pz + r * r - dh.d[3] * dh.d[3] - dh.a[2] * dh.a[2]) / (2.0f * dh.d[3] * dh.a[2]);
        float s;
        if (k > 1.0f && k < 1.0002f) {
            // Stretched elbow rounded just past reach.
            k = 1.0f;
            s = 0.0f;
        } else {
            // Any k still outside -1 to 1 here makes both elbow angles NaN.
            s = sqrtf(1.0f - k * k);
        }
        th3[0] = atan2f(k, s);
        th3[1] = atan2f(k, -s);
    }

    static float shoulder(const DH& dh, float px, float py, float pz, float c1, float s1, float th3)
    {
        const float r = px * c1 + py * s1;
        const float s3 = sinf(th3), c3 = cosf(th3);
        // Both links resolved along (u) and across (v) the forearm, so the returned angle is joint
        // 2 plus joint 3.
        const float u = dh.d[3] + dh.a[2] * s3, v = dh.a[2] * c3;
        const float L = sqrtf(u * u + v * v);
        return atan2f(pz / L, r / L) + atan2f(u, v);
    }

    static void wrist(const ikine::WristInput& w, float first[3], float flipped[3])
    {
        const float *n = w.n, *o = w.o, *a = w.a;
        const float c1 = w.c1, s1 = w.s1, c23 = w.c23, s23 = w.s23;
        const float un = n[0] * c1 + n[1] * s1, uo = o[0] * c1 + o[1] * s1, ua = a[0] * c1 + a[1] * s1;
        const float A4 = a[0] * s1 - a[1] * c1, B4 = c23 * ua + s23 * a[2];
        const float A6 = s23 * uo - c23 * o[2], B6 = c23 * n[2] - s23 * un;
        const float C5 = s23 * ua - c23 * a[2];
        first[0] = atan2f(A4, B4);
        // Negating both arguments turns the angle by half a turn.
        flipped[0] = atan2f(-A4, -B4);
        first[2] = atan2f(A6, B6);
        flipped[2] = atan2f(-A6, -B6);
        float* const both[2] = {first, flipped};
        for (float* t : both) {
            const float s4 = sinf(t[0]), c4 = cosf(t[0]);
            // Uses the branch's own joint 4; the numerator equals A4 * s4 + B4 * c4, so joint 5
            // changes sign between branches.
            t[1] = atan2f(a[0] * (s1 * s4 + c1 * c23 * c4) + a[1] * (s1 * c23 * c4 - c1 * s4) + a[2] * s23 * c4, C5);
        }
    }
};

} // namespace

extern "C" int inverse_kinematics_qv6(Matrix target, const float* ref, float* out)
{
    return ikine::solve_wrist_centre<Vo65>(target, ref, out);
}
