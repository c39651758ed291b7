// Distances between points, lines and segments for the capsule checks.
// Worked in double: the near-parallel case of two segments cancels badly
// in single precision, and a distance that comes out too large hides a
// contact.
#include <math.h>

#include "qvix_safety.h"

namespace {

struct V3 {
    double x, y, z;
};

V3 v3(Pos p)
{
    return V3{p.x, p.y, p.z};
}

V3 sub(V3 a, V3 b)
{
    return V3{a.x - b.x, a.y - b.y, a.z - b.z};
}

V3 add_scaled(V3 a, V3 d, double t)
{
    return V3{a.x + t * d.x, a.y + t * d.y, a.z + t * d.z};
}

double dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double norm(V3 a)
{
    return sqrt(dot(a, a));
}

double clamp01(double t)
{
    // NaN falls through to 0 rather than escaping the segment
    if (t > 1.0)
        return 1.0;
    return t > 0.0 ? t : 0.0;
}

// Below this squared length (1 nm) a direction is treated as no direction.
const double kTinySquared = 1e-18;

}  // namespace

extern "C" {

float distance_p2p(Pos p, Pos q)
{
    return static_cast<float>(norm(sub(v3(p), v3(q))));
}

int isPinL(Pos p, Pos a, Pos b)
{
    // Decided along the direction's largest component, where the ratio is
    // best conditioned; no quotient is formed at all.
    const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float r[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (fabsf(d[i]) > fabsf(d[k]))
            k = i;
    if (d[k] == 0.0f)
        return (r[0] == 0.0f && r[1] == 0.0f && r[2] == 0.0f) ? 1 : 0;
    if (d[k] > 0.0f)
        return (r[k] >= 0.0f && r[k] <= d[k]) ? 1 : 0;
    return (r[k] <= 0.0f && r[k] >= d[k]) ? 1 : 0;
}

LineFoot distance_p2l(Pos p, Pos a, Pos b)
{
    const V3 A = v3(a), P = v3(p);
    const V3 d = sub(v3(b), A);
    const double dd = dot(d, d);
    LineFoot out;
    out.foot = a;
    if (dd > kTinySquared) {
        const V3 f = add_scaled(A, d, dot(d, sub(P, A)) / dd);
        out.foot.x = static_cast<float>(f.x);
        out.foot.y = static_cast<float>(f.y);
        out.foot.z = static_cast<float>(f.z);
        out.distance = static_cast<float>(norm(sub(P, f)));
    } else {
        out.distance = static_cast<float>(norm(sub(P, A)));
    }
    return out;
}

float distance_p2ls(Pos p, Pos a, Pos b)
{
    const V3 A = v3(a), P = v3(p);
    const V3 d = sub(v3(b), A);
    const double dd = dot(d, d);
    const double t = dd > kTinySquared ? clamp01(dot(d, sub(P, A)) / dd) : 0.0;
    return static_cast<float>(norm(sub(P, add_scaled(A, d, t))));
}

float distance_ls2ls(Pos p1, Pos p2, Pos q1, Pos q2)
{
    // Closest points p1 + s u and q1 + t v with s, t in [0, 1]: the
    // unconstrained optimum of s, then t for that s, and s again whenever
    // t had to be clamped. Parallel lines take s = 0 and let the clamping
    // find the overlap.
    const V3 P1 = v3(p1), Q1 = v3(q1);
    const V3 u = sub(v3(p2), P1);
    const V3 v = sub(v3(q2), Q1);
    const V3 r = sub(P1, Q1);
    const double a = dot(u, u);
    const double e = dot(v, v);
    const double f = dot(v, r);
    double s = 0.0, t = 0.0;
    if (a <= kTinySquared && e <= kTinySquared) {
        // two points
    } else if (a <= kTinySquared) {
        t = clamp01(f / e);
    } else {
        const double c = dot(u, r);
        if (e <= kTinySquared) {
            s = clamp01(-c / a);
        } else {
            const double b = dot(u, v);
            // |u x v|^2, free of the cancellation in a e - b^2
            const V3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            const double denom = dot(n, n);
            if (denom > 1e-20 * a * e)
                s = clamp01((b * f - c * e) / denom);
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = clamp01(-c / a);
            } else if (t > 1.0) {
                t = 1.0;
                s = clamp01((b - c) / a);
            }
        }
    }
    return static_cast<float>(norm(sub(add_scaled(P1, u, s), add_scaled(Q1, v, t))));
}

}  // extern "C"
