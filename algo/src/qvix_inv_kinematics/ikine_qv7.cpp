// DI75 solver (spherical shoulder and wrist). The redundancy is the swivel
// angle of the elbow about the shoulder-wrist line. Linear moves take the
// swivel and the arm configuration from one resolved-rate step; the full
// search scans the swivel over a whole turn in all eight configurations.
#include <math.h>

#include "ikine_seven_axis_common.h"
#include "qvix_ikine.h"
#include "qvix_ikine_global.h"
#include "qvix_ikine_utils.h"

namespace {

using namespace ikine7;

constexpr float kNullSpaceGain = -0.014285715f; // -1/70
constexpr double kSingular26 = 0.08726646;      // 5 degrees
constexpr double kSingular3 = 0.13962634;       // 8 degrees
constexpr float kSwivelStep = 0.06f;
constexpr float kInitialCost = 1000.0f;
constexpr float kJoint7Turn = 6.0f;
constexpr float kJoint7TwoTurns = 12.0f;
// Elbow cosine beyond +-1 by more than this: the wrist centre is out of reach.
constexpr float kReachTolerance = 0.001f;
// Shorter plane normals leave the swivel reference undefined.
constexpr float kMinNormal = 1e-6f;

// Standard-DH twists -90, 90, -90, 90, -90, 90, 0 degrees as sin; cos is 0
// except for the last link.
const float kTwistSin[kJoints] = {-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 0.0f};

using M3 = float[3][3];

// Standard-DH link Rz(q) Tz(d) Rx(alpha), all a zero.
void sdh_link(int i, float q, float d, float* T)
{
    const float sa = kTwistSin[i];
    const float ca = i == kJoints - 1 ? 1.0f : 0.0f;
    float s, c;
    sincosf(q, &s, &c);
    T[0] = c;
    T[1] = -s * ca;
    T[2] = s * sa;
    T[3] = 0.0f;
    T[4] = s;
    T[5] = c * ca;
    T[6] = -c * sa;
    T[7] = 0.0f;
    T[8] = 0.0f;
    T[9] = sa;
    T[10] = ca;
    T[11] = d;
    T[12] = T[13] = T[14] = 0.0f;
    T[15] = 1.0f;
}

void link_rotation(int i, float q, M3 R)
{
    float T[16];
    sdh_link(i, q, 0.0f, T);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            R[r][c] = T[r * 4 + c];
}

void mul3(const M3 A, const M3 B, M3 C)
{
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            C[i][j] = r[i][j];
}

// A^T B
void mul3_tn(const M3 A, const M3 B, M3 C)
{
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = A[0][i] * B[0][j] + A[1][i] * B[1][j] + A[2][i] * B[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            C[i][j] = r[i][j];
}

// Flange pose and flange-frame Jacobian at modeling angles q.
void jacobian_and_pose(const float* q, const DH& dh, Mat* J, Mat* Tc)
{
    *J = mat_zeros(6, kJoints);
    float U[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float T[16];
    for (int j = kJoints - 1; j >= 0; --j) {
        sdh_link(j, q[j], dh.d[j], T);
        marr_m(T, U, U);
        end_frame_column(U, j, *J);
    }
    *Tc = transform_to_mat(U);
}

// Both factors of one elbow set: S(psi) = As sin + Bs cos + Cs is the
// rotation of links 1 to 3, W(psi) = Aw sin + Bw cos + Cw that of links 5 to 7.
struct ElbowSet {
    float theta4;
    M3 As, Bs, Cs, Aw, Bw, Cw;
};

void make_elbow_set(float theta1, float theta2, float theta4, const float* u, const M3 R, ElbowSet& e)
{
    e.theta4 = theta4;
    M3 R1, R2, R3, R03;
    link_rotation(0, theta1, R1);
    link_rotation(1, theta2, R2);
    link_rotation(2, 0.0f, R3);
    mul3(R1, R2, R03);
    mul3(R03, R3, R03);
    const M3 ux = {{0.0f, -u[2], u[1]}, {u[2], 0.0f, -u[0]}, {-u[1], u[0], 0.0f}};
    M3 ux2, uu;
    mul3(ux, ux, ux2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            ux2[i][j] = -ux2[i][j];
            uu[i][j] = u[i] * u[j];
        }
    mul3(ux, R03, e.As);
    mul3(ux2, R03, e.Bs);
    mul3(uu, R03, e.Cs);
    M3 R34;
    link_rotation(3, theta4, R34);
    // R34^T As^T R = (As R34)^T R
    M3 t;
    mul3(e.As, R34, t);
    mul3_tn(t, R, e.Aw);
    mul3(e.Bs, R34, t);
    mul3_tn(t, R, e.Bw);
    mul3(e.Cs, R34, t);
    mul3_tn(t, R, e.Cw);
}

void joints_at(const ElbowSet& e, float psi, float s2, float s6, float* q)
{
    float sp, cp;
    sincosf(psi, &sp, &cp);
    M3 S, W;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            S[i][j] = e.As[i][j] * sp + e.Bs[i][j] * cp + e.Cs[i][j];
            W[i][j] = e.Aw[i][j] * sp + e.Bw[i][j] * cp + e.Cw[i][j];
        }
    q[0] = atan2f(-s2 * S[1][1], -s2 * S[0][1]);
    q[1] = s2 * acosf(clamp_unit(-S[2][1]));
    q[2] = atan2f(s2 * S[2][2], -s2 * S[2][0]);
    q[3] = e.theta4;
    q[4] = atan2f(s6 * W[1][2], s6 * W[0][2]);
    q[5] = s6 * acosf(clamp_unit(W[2][2]));
    q[6] = atan2f(s6 * W[2][1], -s6 * W[2][0]);
}

// Final processing: one wrap into the modeling range, then the limit check.
int finish(float* q, const Setup& s, const Mat& target, float* out)
{
    for (int k = 0; k < kJoints; ++k) {
        if (q[k] < s.lower[k])
            q[k] += kTwoPi;
        else if (q[k] > s.upper[k])
            q[k] -= kTwoPi;
    }
    return limit_check_to_user(q, s, target, out);
}

bool unit_normal(const float* a, const float* b, float* n)
{
    cross3(a, b, n);
    const float len = norm3(n);
    if (!(len >= kMinNormal))
        return false;
    for (int i = 0; i < 3; ++i)
        n[i] /= len;
    return true;
}

} // namespace

extern "C" int inverse_kinematics_qv_75(Mat target, float* ref, float* out)
{
    if (ref == nullptr || out == nullptr || !finite_target(target) ||
        !ikine::usable_reference(ref, kJoints))
        return -1;

    Setup s;
    load_setup(s);
    const DH& dh = s.dh;
    for (int k = 0; k < kJoints; ++k)
        ref[k] += dh.offset[k];
    const float* qr = ref;
    const float range = ikine_get_solution_range_di75();
    const bool linear = !(range > 1.0f);

    // Resolved-rate step: flange-frame error through the pseudo-inverse.
    Mat J, Tc;
    jacobian_and_pose(qr, dh, &J, &Tc);
    const Mat e = vec_angle_axis_diff(Tc, target);
    float ev[6];
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 3; ++i)
            ev[3 * b + i] = Tc.data[0][i] * e.data[3 * b][0] + Tc.data[1][i] * e.data[3 * b + 1][0] +
                            Tc.data[2][i] * e.data[3 * b + 2][0];
    const RateStep rs = pseudo_inverse(J);
    float dq[kJoints], qJ[kJoints];
    apply(rs.Jp, ev, dq);
    for (int k = 0; k < kJoints; ++k)
        qJ[k] = qr[k] + dq[k];

    if (linear) {
        float dn[kJoints];
        null_space_step(J, rs.Jp, s, qr, kNullSpaceGain, dn);
        bool slow = true;
        for (int k = 0; k < kJoints; ++k)
            if (!(fabsf(dq[k] + dn[k]) / s.period <= s.vel[k]))
                slow = false;
        if (slow)
            for (int k = 0; k < kJoints; ++k)
                qJ[k] = qr[k] + dq[k] + dn[k];

        // Near a singular pose the resolved-rate solution is the answer as
        // long as it reaches the target; a linearised step too long for that
        // leaves it to the parametrisation below.
        if ((fabs(static_cast<double>(qr[1])) < kSingular26 || fabs(static_cast<double>(qr[2])) < kSingular3 ||
             fabs(static_cast<double>(qr[5])) < kSingular26) &&
            reaches(qJ, s, target)) {
            for (int k = 0; k < kJoints; ++k) {
                out[k] = qJ[k];
                if (!inside(s, k, out[k]))
                    return -2;
            }
            for (int k = 0; k < kJoints; ++k)
                out[k] -= dh.offset[k];
            return 0;
        }
    }

    // Swivel parametrisation of the target.
    M3 R;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R[i][j] = target.data[i][j];
    const float x[3] = {target.data[0][3] - dh.d[6] * R[0][2], target.data[1][3] - dh.d[6] * R[1][2],
                        target.data[2][3] - dh.d[0] - dh.d[6] * R[2][2]};
    const float L = norm3(x);
    const float d2 = dh.d[2], d4 = dh.d[4];
    if (!(L > 0.0f) || !(d2 > 0.0f) || !(d4 > 0.0f))
        return -1;
    const float u[3] = {x[0] / L, x[1] / L, x[2] / L};
    const float* qc = linear ? qJ : qr;
    const float gc2 = sign_of(qc[1]), gc4 = sign_of(qc[3]), gc6 = sign_of(qc[5]);

    const float c4 = (L * L - d2 * d2 - d4 * d4) / (2.0f * d2 * d4);
    // Clamping alone would stretch the arm toward a target it cannot reach
    // and report that as a solution.
    if (!(fabsf(c4) - 1.0f <= kReachTolerance))
        return -1;
    const float theta4 = gc4 * acosf(clamp_unit(c4));
    const float rho = sqrtf(x[0] * x[0] + x[1] * x[1]);
    const float theta1o = rho > 0.0f ? atan2f(x[1], x[0]) : 0.0f;
    const float alpha = acosf(clamp_unit((L * L + d2 * d2 - d4 * d4) / (2.0f * d2 * L)));
    const float polar = atan2f(rho, x[2]);
    const float theta2o = polar - gc4 * alpha;

    ElbowSet set;
    make_elbow_set(theta1o, theta2o, theta4, u, R, set);
    float best[kJoints];

    if (!linear) {
        ElbowSet other;
        make_elbow_set(theta1o, polar + gc4 * alpha, -theta4, u, R, other);
        const ElbowSet* sets[2] = {&set, &other};
        const float s2v[4] = {gc2, gc2, -gc2, -gc2};
        const float s6v[4] = {gc6, -gc6, gc6, -gc6};
        float best_cost = kInitialCost;
        bool found = false;
        float cand[kJoints];
        for (float psi = -kPi;; psi += kSwivelStep) {
            for (int es = 0; es < 2; ++es)
                for (int c = 0; c < 4; ++c) {
                    joints_at(*sets[es], psi, s2v[c], s6v[c], cand);
                    if (accept_candidate(cand, qr, s, &best_cost, best, &target))
                        found = true;
                }
            if (!(psi + kSwivelStep <= kPi))
                break;
        }
        if (!found)
            return -1;
        return finish(best, s, target, out);
    }

    // Linear move: the swivel angle of the resolved-rate solution.
    float so1, co1, so2, co2, sj1, cj1, sj2, cj2;
    sincosf(theta1o, &so1, &co1);
    sincosf(theta2o, &so2, &co2);
    sincosf(qJ[0], &sj1, &cj1);
    sincosf(qJ[1], &sj2, &cj2);
    const float eo[3] = {co1 * so2, so1 * so2, co2};
    const float eJ[3] = {cj1 * sj2, sj1 * sj2, cj2};
    float no[3], nJ[3];
    if (!unit_normal(eo, u, no) || !unit_normal(eJ, u, nJ))
        return -1;
    float nx[3];
    cross3(no, nJ, nx);
    const float side = dot3(nx, x);
    const float sigma = side > 0.0f ? 1.0f : (side < 0.0f ? -1.0f : 0.0f);
    const float psi0 = sigma * acosf(clamp_unit(dot3(no, nJ)));
    joints_at(set, psi0, gc2, gc6, best);

    float& q7 = best[6];
    if (fabsf(q7 - qr[6]) > kJoint7Turn)
        q7 += q7 < 0.0f ? kTwoPi : -kTwoPi;
    if (fabsf(q7 - qr[6]) > kJoint7TwoTurns)
        q7 += q7 < 0.0f ? 2.0f * kTwoPi : -2.0f * kTwoPi;
    return finish(best, s, target, out);
}
