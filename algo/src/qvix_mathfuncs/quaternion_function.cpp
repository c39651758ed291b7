/*
 * Quaternion arithmetic in (w, x, y, z) order: products, exponential and logarithm, slerp with its
 * derivative, and conversion between quaternion rates and angular velocity. The slerp derivative
 * and its inverse share one tangent, built from the interpolated point and the logarithm of the
 * relative rotation, while the rate conversions go through 4 x 4 matrix products. Conjugation
 * serves as the inverse, so inputs are expected to have unit length. Nothing is kept between
 * calls, but two functions may flip the sign of a quaternion through the caller's pointer to bring
 * it into the half-sphere of another.
 */
#include "quaternion_function.h"

#include <math.h>
#include <string.h>

#include "qvix_mathfuncs.h"

namespace {

Quat make_quat(float w, float x, float y, float z)
{
    Quat q;
    q.w = w;
    q.x = x;
    q.y = y;
    q.z = z;
    return q;
}

Quat negated(Quat q)
{
    return make_quat(-q.w, -q.x, -q.y, -q.z);
}

/* A dot product of unit quaternions may leave [-1, 1] in the last bit;
 * acos would then give NaN instead of the angle it means. */
float clamped_acos(float d)
{
    if (d > 1.0f)
        d = 1.0f;
    else if (d < -1.0f)
        d = -1.0f;
    return acosf(d);
}

/* Left-multiplication matrix: q * p = M(q) * p for p as a column (w, x, y, z). */
Matrix left_multiplication(Quat q)
{
    Matrix M;
    memset(&M, 0, sizeof(M));
    M.irow = 4;
    M.iline = 4;
    const float r[4][4] = {{q.w, -q.x, -q.y, -q.z},
                           {q.x, q.w, -q.z, q.y},
                           {q.y, q.z, q.w, -q.x},
                           {q.z, -q.y, q.x, q.w}};
    memcpy(M.data, r, sizeof(r));
    return M;
}

Matrix column4(float a, float b, float c, float d)
{
    Matrix v;
    memset(&v, 0, sizeof(v));
    v.irow = 4;
    v.iline = 1;
    v.data[0][0] = a;
    v.data[1][0] = b;
    v.data[2][0] = c;
    v.data[3][0] = d;
    return v;
}

/* Equal ends have no arc; rounding of q.q would otherwise give an angle of
 * a few 1e-4 rad and a rate in a meaningless direction. */
bool same_quat(Quat a, Quat b)
{
    return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}

/* q(s) * log(q0* * q1): the slerp tangent shared by both derivatives. */
Quat slerp_tangent(Quat q0, Quat q1, float s, float theta)
{
    // s is an arc length in radians, so s / theta is the fraction that my_slerp expects. The
    // logarithm has length theta for unit ends, hence the tangent does too. The ends need a
    // nonnegative dot product: my_slerp negates q1 otherwise, while theta and the logarithm use q1
    // as passed.
    const Quat q = my_slerp(q0, q1, s / theta);
    return multi_q0q1(q, log_quat(multi_q0q1(inv_quat(q0), q1)));
}

} // namespace

extern "C" {

Quat multi_q0q1(Quat q0, Quat q1)
{
    return make_quat(q0.w * q1.w - q0.x * q1.x - q0.y * q1.y - q0.z * q1.z,
                     q0.w * q1.x + q0.x * q1.w + q0.y * q1.z - q0.z * q1.y,
                     q0.w * q1.y - q0.x * q1.z + q0.y * q1.w + q0.z * q1.x,
                     q0.w * q1.z + q0.x * q1.y - q0.y * q1.x + q0.z * q1.w);
}

// A zero quaternion comes back as zero instead of NaN from 0 / 0.
Quat norm_quat(Quat q)
{
    const float n = sqrtf(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (n == 0.0f)
        return make_quat(0.0f, 0.0f, 0.0f, 0.0f);
    return make_quat(q.w / n, q.x / n, q.y / n, q.z / n);
}

float dot_quat(Quat q0, Quat q1)
{
    return q0.w * q1.w + q0.x * q1.x + q0.y * q1.y + q0.z * q1.z;
}

// This is the conjugate, which equals the inverse only at unit length.
Quat inv_quat(Quat q)
{
    return make_quat(q.w, -q.x, -q.y, -q.z);
}

Quat multi_cq(float k, Quat q)
{
    return make_quat(k * q.w, k * q.x, k * q.y, k * q.z);
}

Quat my_slerp(Quat q0, Quat q1, float t)
{
    float d = dot_quat(q0, q1);
    // Near-parallel and near-opposite ends return q0, since sin(theta) would be close to zero as a
    // divisor. The same test keeps d inside the domain of acosf.
    if (d > 0.9999999f || d < -0.9999999f)
        return q0;
    // q and -q are the same rotation; negating one end selects the shorter arc.
    if (d < 0.0f) {
        q1 = negated(q1);
        d = -d;
    }
    const float theta = acosf(d);
    if (theta == 0.0f)
        return q0;
    const float st = sinf(theta);
    // The weights are sines of the two partial arcs. With theta = pi/2 and t = 0.5 both are
    // 0.7071, which keeps the result at unit length.
    const float k0 = sinf((1.0f - t) * theta) / st;
    const float k1 = sinf(t * theta) / st;
    return make_quat(k0 * q0.w + k1 * q1.w, k0 * q0.x + k1 * q1.x, k0 * q0.y + k1 * q1.y,
                     k0 * q0.z + k1 * q1.z);
}

// The vector's length is used as the half angle: (pi/2, 0, 0) gives (0, 1, 0, 0), a half turn
// about x. log_quat returns the same half-angle vector.
Quat exp_omiga(float ax, float ay, float az)
{
    const float theta = sqrtf(ax * ax + ay * ay + az * az);
    if (theta == 0.0f)
        return make_quat(1.0f, 0.0f, 0.0f, 0.0f);
    const float k = sinf(theta) / theta;
    return make_quat(cosf(theta), k * ax, k * ay, k * az);
}

Quat log_quat(Quat q)
{
    const float vn = sqrtf(q.x * q.x + q.y * q.y + q.z * q.z);
    if (vn == 0.0f)
        return make_quat(0.0f, 0.0f, 0.0f, 0.0f);
    const float k = clamped_acos(q.w) / vn;
    return make_quat(0.0f, k * q.x, k * q.y, k * q.z);
}

// Computes dq = 0.5 * q * (0, omega). As omega multiplies from the right, it is expressed in the
// rotated frame. With q = 1 and omega = (0, 0, 2), dq is (0, 0, 0, 1).
Quat Veulr2Vq(Quat q, const float omega[3])
{
    if (omega == nullptr)
        return make_quat(0.0f, 0.0f, 0.0f, 0.0f);
    const Matrix r = matrix_m(left_multiplication(q), column4(0.0f, omega[0], omega[1], omega[2]));
    return make_quat(0.5f * r.data[0][0], 0.5f * r.data[1][0], 0.5f * r.data[2][0], 0.5f * r.data[3][0]);
}

// Solves the relation of Veulr2Vq for omega by inverting the multiplication matrix. The w row is
// dropped, as it is zero when dq is tangent to the unit sphere.
void Vquat2Veulr(Quat q, Quat dq, float omega[3])
{
    if (omega == nullptr)
        return;
    const Matrix r = matrix_m(matrix_inv(left_multiplication(q)), column4(dq.w, dq.x, dq.y, dq.z));
    omega[0] = 2.0f * r.data[1][0];
    omega[1] = 2.0f * r.data[2][0];
    omega[2] = 2.0f * r.data[3][0];
}

// Dividing by theta turns the shared tangent into a unit direction, so the result has length |ds|.
Quat d_slerp(Quat q0, Quat q1, float s, float ds)
{
    const float theta = clamped_acos(dot_quat(q0, q1));
    if (theta <= 1e-6f || same_quat(q0, q1))
        return make_quat(0.0f, 0.0f, 0.0f, 0.0f);
    return multi_cq(ds / theta, slerp_tangent(q0, q1, s, theta));
}

// Recovers ds from dq = (ds / theta) * g. One component is enough when dq lies along g, so the
// first nonzero one of g is used.
float d_slerp_vom(Quat q0, Quat q1, float s, Quat dq)
{
    const float theta = clamped_acos(dot_quat(q0, q1));
    if (theta <= 1e-6f || same_quat(q0, q1))
        return 0.0f;
    const Quat g = slerp_tangent(q0, q1, s, theta);
    if (g.w != 0.0f)
        return theta * (dq.w / g.w);
    if (g.x != 0.0f)
        return theta * (dq.x / g.x);
    if (g.y != 0.0f)
        return theta * (dq.y / g.y);
    if (g.z != 0.0f)
        return theta * (dq.z / g.z);
    return 0.0f;
}

void same_direction_om(Quat* q_stored, Quat q)
{
    if (q_stored == nullptr)
        return;
    if (dot_quat(q, *q_stored) < 0.0f)
        *q_stored = negated(*q_stored);
}

// Returns the arc between the two, taking the shorter way by flipping the stored sign. A dot
// product of -0.5 becomes 0.5 and gives 1.0472 rad, which is half the rotation angle between them.
float length_om(Quat* q_stored, Quat q)
{
    if (q_stored == nullptr)
        return 0.0f;
    float d = dot_quat(q, *q_stored);
    if (d > 1.0f)
        return 0.0f;
    // Rounding can push opposite unit quaternions past -1. The flip still happens, and d = 1 makes
    // the later test return 0.
    if (d < -1.0f) {
        *q_stored = negated(*q_stored);
        d = 1.0f;
    } else if (d < 0.0f) {
        *q_stored = negated(*q_stored);
        d = -d;
    }
    if (d > 0.9999999f)
        return 0.0f;
    return acosf(d);
}

} // extern "C"
