// RAV72 solver (offset elbow, offset wrist). Joint 7 is the redundancy
// parameter: at a fixed joint 7 the frame of joint 6 follows from the target
// and the other six joints have up to eight closed-form solutions. Linear
// moves take joint 7 from one resolved-rate step; the full search scans it.
#include <math.h>

#include "ikine_seven_axis_common.h"
#include "qvix_ikine.h"
#include "qvix_ikine_global.h"
#include "qvix_ikine_utils.h"

namespace {

using namespace ikine7;

constexpr float kJoint7Step = 0.06f;
constexpr float kInitialCost = 10000.0f;
constexpr float kNoSolutionMargin = 0.1f;
constexpr float kCosBeyond = 0.001f;
constexpr float kCosSnap = 0.99999f;
constexpr float kSinTolerance = 1.001f;
constexpr float kShoulderAligned = 1e-4f;
constexpr float kElbowBranch = 0.08352775f;
constexpr float kSingularJoint2 = 0.0349f;
constexpr float kSingularJoint5Low = 1.5359f;
constexpr float kSingularJoint5High = 1.6057f;
constexpr float kStepMargin = 1e-4f;
constexpr float kNullSpaceGain = -0.2857143f;
constexpr float kNullSpaceAcc = 300.0f * 3.14159265f / 180.0f; // rad/s^2

// Fixed twists of the chain (0, -90, 90, 90, -90, 90, 90 degrees) as sin.
const float kTwistSin[kJoints] = {0.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f};

struct Lengths {
    float d0, d2, d4, d6, a3, a4, a6;
};

// Modified-DH link Rx(alpha) Tx(a) Rz(q) Tz(d) with cos(alpha) = 0 or 1.
void mdh_link(int i, float q, float a, float d, float* T)
{
    const float sa = kTwistSin[i];
    const float ca = i == 0 ? 1.0f : 0.0f;
    float s, c;
    sincosf(q, &s, &c);
    T[0] = c;
    T[1] = -s;
    T[2] = 0.0f;
    T[3] = a;
    T[4] = s * ca;
    T[5] = c * ca;
    T[6] = -sa;
    T[7] = -sa * d;
    T[8] = s * sa;
    T[9] = c * sa;
    T[10] = ca;
    T[11] = ca * d;
    T[12] = T[13] = T[14] = 0.0f;
    T[15] = 1.0f;
}

// Flange pose T07 and the flange-frame Jacobian at modeling angles q.
void ikine_jacobe_and_pose_rav72(const float* q, Mat* J, Mat* T07, float d0, float d2, float d4, float d6, float a3,
                                 float a4, float a6)
{
    const float a[kJoints] = {0.0f, 0.0f, 0.0f, a3, a4, 0.0f, a6};
    const float d[kJoints] = {d0, 0.0f, d2, 0.0f, d4, 0.0f, d6};
    *J = mat_zeros(6, kJoints);
    J->data[5][6] = 1.0f;
    float U[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float T[16];
    for (int j = kJoints - 1; j >= 1; --j) {
        mdh_link(j, q[j], a[j], d[j], T);
        marr_m(T, U, U);
        end_frame_column(U, j - 1, *J);
    }
    mdh_link(0, q[0], a[0], d[0], T);
    marr_m(T, U, U);
    *T07 = transform_to_mat(U);
}

float det_of_jjt(const float* q, const Lengths& l)
{
    Mat J, T;
    ikine_jacobe_and_pose_rav72(q, &J, &T, l.d0, l.d2, l.d4, l.d6, l.a3, l.a4, l.a6);
    return mat_det(mat_mult(J, mat_T(J)));
}

// atan(n / d) without dividing by zero.
float atan_ratio(float n, float d)
{
    if (d == 0.0f)
        return n < 0.0f ? -kHalfPi : (n > 0.0f ? kHalfPi : 0.0f);
    return atanf(n / d);
}

// Cosine of a triangle angle: slightly beyond +-1 is snapped (or any amount
// when the resolved-rate step is feasible); false when out of reach.
bool triangle_cos(float& c, bool feasible)
{
    if (!(fabsf(c) <= 1.0f)) {
        if (!(fabsf(c) - 1.0f < kCosBeyond) && !feasible)
            return false;
        if (!isfinite(c))
            return false;
        c = sign_of(c);
    }
    if (fabsf(c) >= kCosSnap)
        c = sign_of(c);
    return true;
}

// A candidate against the target, through the solver's own chain (the
// search checks hundreds of them).
bool chain_reaches(const float* q, const Lengths& l, const Mat& target)
{
    const float a[kJoints] = {0.0f, 0.0f, 0.0f, l.a3, l.a4, 0.0f, l.a6};
    const float d[kJoints] = {l.d0, 0.0f, l.d2, 0.0f, l.d4, 0.0f, l.d6};
    float U[16], T[16];
    mdh_link(0, q[0], a[0], d[0], U);
    for (int j = 1; j < kJoints; ++j) {
        mdh_link(j, q[j], a[j], d[j], T);
        marr_m(U, T, U);
    }
    return transform_matches(U, target);
}

// Signed distance from the shoulder, along the upper arm axis, to the point
// where the forearm axis crosses it, at elbow angle q4.
bool axes_meet_behind_shoulder(float q4, const Lengths& l)
{
    float s4, c4;
    sincosf(q4, &s4, &c4);
    if (s4 == 0.0f)
        return false;
    const float lambda = l.d2 + l.a4 * s4 + (l.a3 + l.a4 * c4) * c4 / s4;
    return lambda < 0.0f;
}

struct Context {
    Setup s;
    Lengths l;
    float L1, L2, beta1, beta2;
    float R[3][3];
    float p[3];
    float ref_model[kJoints]; // modeling reference, joint 7 without its turns
    float ref_user0;          // the caller's joint 1
    const Mat* target;
    bool feasible;
    bool full;
};

struct Candidates {
    float q[8][kJoints];
    bool valid[8];
};

enum class Scan { kNothing, kCandidates };

Scan candidates_at(const Context& cx, float q7, Candidates& c)
{
    const Lengths& l = cx.l;
    float s7, c7;
    sincosf(q7, &s7, &c7);
    float x6[3], y6[3], z6[3], W[3], s[3];
    for (int i = 0; i < 3; ++i) {
        x6[i] = cx.R[i][0] * c7 - cx.R[i][1] * s7;
        y6[i] = -cx.R[i][2];
    }
    cross3(x6, y6, z6);
    for (int i = 0; i < 3; ++i) {
        W[i] = cx.p[i] - l.d6 * cx.R[i][2] - l.a6 * x6[i];
        s[i] = W[i];
    }
    s[2] -= l.d0;
    const float L = norm3(s);

    // Elbow.
    float ce = (cx.L1 * cx.L1 + cx.L2 * cx.L2 - L * L) / (2.0f * cx.L1 * cx.L2);
    if (!triangle_cos(ce, cx.feasible))
        return Scan::kNothing;
    const float gamma = acosf(ce);
    const float q4a = cx.beta1 + cx.beta2 - gamma;
    const float q4b = cx.beta1 + cx.beta2 + gamma - kTwoPi;
    if (cx.full && !inside(cx.s, 3, q4a) && !inside(cx.s, 3, q4b))
        return Scan::kNothing;

    // Shoulder.
    if (!(L > 0.0f))
        return Scan::kNothing;
    float w = (cx.L2 * cx.L2 + L * L - cx.L1 * cx.L1) / (2.0f * L * cx.L2);
    if (!triangle_cos(w, cx.feasible))
        return Scan::kNothing;
    const float alpha = acosf(w);
    const float h = kHalfPi - cx.beta2;
    const bool bent = gamma - cx.beta1 - cx.beta2 > 0.0f;
    const float thetaA = h + alpha;
    const float thetaB = bent ? h - alpha : alpha - h;

    // Joint 6.
    const float sx = dot3(s, x6), sy = dot3(s, y6);
    const float phi = atan2f(sy, sx);
    const float r = sqrtf(sx * sx + sy * sy);
    float sA = r > 0.0f ? L * cosf(thetaA) / r : INFINITY;
    float sB = r > 0.0f ? L * cosf(thetaB) / r : INFINITY;
    const bool okA = fabsf(sA) < kSinTolerance;
    const bool okB = fabsf(sB) < kSinTolerance;
    if (!okA && !okB && !cx.feasible)
        return Scan::kNothing;
    if (okA && fabsf(sA) >= kCosSnap)
        sA = sign_of(sA);
    if (okB && fabsf(sB) >= kCosSnap)
        sB = sign_of(sB);

    const float deltaA = kPi - alpha - gamma + kHalfPi - cx.beta1;
    const float deltaB = bent ? alpha - cx.beta1 + gamma - kHalfPi : cx.beta1 + kHalfPi - alpha - gamma;
    const float mA = L * sinf(deltaA) / sinf(kPi - deltaA - thetaA);
    const float mB = L * sinf(deltaB) / sinf(kPi - deltaB - thetaB);

    // Pairs (0, 1), (2, 3) from sA with q4b, (4, 5), (6, 7) from sB with q4a.
    for (int pair = 0; pair < 4; ++pair) {
        const bool groupA = pair < 2;
        const bool ok = groupA ? okA : okB;
        const int even = 2 * pair, odd = even + 1;
        c.valid[even] = c.valid[odd] = false;
        for (int k = 0; k < kJoints; ++k)
            c.q[even][k] = c.q[odd][k] = 0.0f;
        if (!ok)
            continue;
        const float sv = groupA ? sA : sB;
        const float q6 = (pair % 2 == 0) ? kPi - phi - asinf(sv) : asinf(sv) - phi;
        const float q4 = groupA ? q4b : q4a;
        const float m = groupA ? mA : mB;
        float s6, c6;
        sincosf(q6, &s6, &c6);
        float u[3], e[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = s6 * x6[i] + c6 * y6[i];
            e[i] = s[i] - m * u[i];
        }
        // Close to the parallel-axis elbow the forearm axis meets the upper
        // arm axis behind the shoulder; e then points against that axis.
        if (axes_meet_behind_shoulder(q4, l))
            for (float& x : e)
                x = -x;
        const float en = norm3(e);
        if (!(en > 0.0f))
            continue;
        const float ratio = fabsf(e[2]) / en;
        if (!(ratio <= kSinTolerance))
            continue;
        float q1e = atan2f(e[1], e[0]);
        const float q2e = acosf(clamp_unit(e[2] / en));
        float q1o = q1e > 0.0f ? q1e - kPi : q1e + kPi;
        if (ratio >= 1.0f) {
            q1e = cx.ref_model[0];
            q1o = cx.ref_user0;
        }
        const float eh[3] = {e[0] / en, e[1] / en, e[2] / en};
        float ms[3] = {-s[0], -s[1], -s[2]};
        float nv[3];
        cross3(ms, e, nv);
        const float nn = norm3(nv);
        if (!(nn > 0.0f))
            continue;
        for (float& x : nv)
            x /= nn;
        if (!groupA && q4a > kElbowBranch)
            for (float& x : nv)
                x = -x;
        float t[3];
        cross3(nv, eh, t);
        float v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = l.d2 * eh[i] + l.a3 * t[i] + l.d4 * u[i] - W[i];
        v[2] += l.d0;
        float xw[3];
        for (int i = 0; i < 3; ++i)
            xw[i] = c6 * x6[i] - s6 * y6[i];
        const float q5 = -atan2f(-dot3(v, z6), dot3(v, xw));

        for (int side = 0; side < 2; ++side) {
            float q1 = side == 0 ? q1e : q1o;
            const float q2 = side == 0 ? q2e : -q2e;
            if (fabsf(q2) < kShoulderAligned)
                q1 = cx.ref_model[0] + (atan2f(t[1], t[0]) - cx.ref_model[0] - cx.ref_model[2]) / 2.0f;
            float s1, c1, s2, c2;
            sincosf(q1, &s1, &c1);
            sincosf(q2, &s2, &c2);
            const float q3 = atan2f(c1 * t[1] - s1 * t[0], c2 * (c1 * t[0] + s1 * t[1]) - s2 * t[2]);
            float* out = c.q[even + side];
            out[0] = q1;
            out[1] = q2;
            out[2] = q3;
            out[3] = q4;
            out[4] = q5;
            out[5] = q6;
            out[6] = q7;
            // A degenerate geometry must not leave a number that is none.
            // Where the construction is ill-conditioned (the axes crossing
            // near the shoulder, the rounding of sines and cosines near 1,
            // an elbow snapped straight) a candidate may miss the target.
            c.valid[even + side] = finite_joints(out) && chain_reaches(out, l, *cx.target);
        }
    }
    for (bool v : c.valid)
        if (v)
            return Scan::kCandidates;
    return cx.feasible ? Scan::kCandidates : Scan::kNothing;
}

} // namespace

extern "C" int inverse_kinematics_plx7(Mat target, const float* ref, float* out)
{
    if (ref == nullptr || out == nullptr || !finite_target(target) ||
        !ikine::usable_reference(ref, kJoints))
        return -1;

    Context cx;
    load_setup(cx.s);
    const DH& dh = cx.s.dh;
    cx.l = {dh.d[0], dh.d[2], dh.d[4], dh.d[6], dh.a[3], dh.a[4], dh.a[6]};
    const Lengths& l = cx.l;
    const float T = cx.s.period;
    cx.full = ikine_get_7dof_solver_search_strategy() == 0;
    cx.feasible = false;
    cx.ref_user0 = ref[0];
    cx.target = &target;

    // Whole turns of joint 7 are searched without and added back at the end.
    const double kTwoPiD = 6.283185307179586;
    const float turns = static_cast<float>(trunc(static_cast<double>(ref[6]) / kTwoPiD) * kTwoPiD);
    for (int k = 0; k < kJoints; ++k)
        cx.ref_model[k] = ref[k] + dh.offset[k];
    cx.ref_model[6] = ref[6] - turns + dh.offset[6];
    const float* qr = cx.ref_model;

    cx.L1 = sqrtf(l.d2 * l.d2 + l.a3 * l.a3);
    cx.L2 = sqrtf(l.d4 * l.d4 + l.a4 * l.a4);
    cx.beta1 = atan_ratio(l.d2, l.a3);
    cx.beta2 = atan_ratio(l.d4, fabsf(l.a4));
    if (!(cx.L1 > 0.0f) || !(cx.L2 > 0.0f))
        return -1;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            cx.R[i][j] = target.data[i][j];
        cx.p[i] = target.data[i][3];
    }

    // Resolved-rate step at the reference (linear moves only).
    Mat J = mat_zeros(6, kJoints);
    RateStep rs;
    rs.Jp = mat_zeros(kJoints, 6);
    rs.det = 0.0f;
    bool near_singular = false;
    float qJ[kJoints];
    for (int k = 0; k < kJoints; ++k)
        qJ[k] = qr[k];
    if (!cx.full) {
        Mat T07;
        ikine_jacobe_and_pose_rav72(qr, &J, &T07, l.d0, l.d2, l.d4, l.d6, l.a3, l.a4, l.a6);
        rs = pseudo_inverse(J);
        near_singular = fabsf(rs.det) * 100000.0f < 1.0f;
        const Mat e = vec_Tdiff(T07, target);
        float ev[6], dq[kJoints];
        for (int i = 0; i < 6; ++i)
            ev[i] = e.data[i][0];
        apply(rs.Jp, ev, dq);
        cx.feasible = true;
        for (int k = 0; k < kJoints; ++k) {
            if (!(fabsf(dq[k]) < T * cx.s.vel[k] - kStepMargin))
                cx.feasible = false;
            qJ[k] = qr[k] + dq[k];
        }
    }

    // Joint 7 values to try.
    float low, high;
    if (cx.full) {
        // A whole turn centred on the reference, moved to lie inside the
        // limits: clipping it instead would leave out angles that only the
        // other side of the turn reaches.
        low = fmaxf(cx.s.lower[6], fminf(qr[6] - kPi, cx.s.upper[6] - kTwoPi));
        high = fminf(cx.s.upper[6], low + kTwoPi);
    } else {
        low = fmaxf(qJ[6], cx.s.lower[6]);
        high = fminf(cx.s.upper[6], qJ[6]);
    }

    // Joint 7 of the step beyond its limits leaves no candidate; without a
    // feasible step there is nothing to fall back on either.
    if (!cx.full && !(high >= low) && !cx.feasible)
        return -1;

    float best[kJoints];
    float best_cost = kInitialCost;
    Candidates cand;
    for (float q7 = low; high >= q7;) {
        if (candidates_at(cx, q7, cand) == Scan::kNothing) {
            if (!cx.full)
                return -1;
        } else {
            for (int i = 0; i < 8; ++i)
                if (cand.valid[i])
                    rank_candidate(cand.q[i], qr, cx.s, &best_cost, best);
        }
        if (!cx.full)
            break;
        const float next = q7 + kJoint7Step;
        q7 = (q7 < qr[6] && next > qr[6]) ? qr[6] : next;
    }
    const bool found = !(fabsf(best_cost - kInitialCost) <= kNoSolutionMargin);

    if (cx.full) {
        if (!found)
            return -1;
        best[6] += turns;
        return limit_check_to_user(best, cx.s, target, out);
    }

    // Linear move: null-space term for joint-limit avoidance, bounded.
    float dqN[kJoints];
    null_space_step(J, rs.Jp, cx.s, qr, kNullSpaceGain, dqN);
    float m = 0.0f;
    for (float v : dqN)
        m = fmaxf(m, fabsf(v));
    const float bound = T * T * kNullSpaceAcc;
    if (m > bound)
        for (float& v : dqN)
            v *= bound / m;

    float qB[kJoints];
    for (int k = 0; k < kJoints; ++k)
        qB[k] = found ? best[k] : qJ[k];
    const bool regular = fabsf(qB[1]) > kSingularJoint2 &&
                         !(fabsf(qB[4]) >= kSingularJoint5Low && fabsf(qB[4]) <= kSingularJoint5High);
    bool use_rate = false;
    if (regular) {
        if (cx.feasible)
            for (int k = 0; k < kJoints; ++k)
                if (fabsf(qB[k] - qr[k]) / T >= cx.s.vel[k])
                    use_rate = true;
    } else {
        use_rate = cx.feasible;
    }
    if (use_rate)
        for (int k = 0; k < kJoints; ++k)
            qB[k] = qJ[k];

    float result[kJoints], qF[kJoints];
    bool too_fast = false;
    for (int k = 0; k < kJoints; ++k) {
        result[k] = qB[k];
        qF[k] = qB[k] + dqN[k];
        if (fabsf(qF[k] - qr[k]) / T > cx.s.vel[k])
            too_fast = true;
    }
    result[6] += turns;
    // Both finishing paths carry the whole turns of joint 7.
    qF[6] += turns;

    if (near_singular) {
        const float det_out = det_of_jjt(result, l);
        if (truncf(fabsf(det_out) * 1e6f) < truncf(fabsf(rs.det) * 1e6f)) {
            for (int k = 0; k < kJoints; ++k)
                out[k] = ref[k];
            return -1;
        }
    }
    return limit_check_to_user(too_fast ? result : qF, cx.s, target, out);
}
