// Shared by the two seven-axis solvers: configuration snapshot, small vector
// helpers, the resolved-rate step with its null-space projection, candidate
// ranking and the final limit check.
#ifndef IKINE_SEVEN_AXIS_COMMON_H
#define IKINE_SEVEN_AXIS_COMMON_H

#include <math.h>

#include "ikine_turns.h"
#include "libalgo_interface.h"
#include "qvix_kinematics.h"
#include "qvix_matrix.h"

namespace ikine7 {

constexpr int kJoints = 7;
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kHalfPi = 1.57079632679490f;

struct Setup {
    DH dh;
    float upper[ALGO_MAX_JOINTS]; // modeling limits
    float lower[ALGO_MAX_JOINTS];
    float vel[ALGO_MAX_JOINTS];   // rad/s
    float period;                 // s
};

inline void load_setup(Setup& s)
{
    libalgo_get_dh_value(&s.dh);
    libalgo_get_modeling_jointlim_max(s.upper);
    libalgo_get_modeling_jointlim_min(s.lower);
    libalgo_get_joint_vel_maxlim(s.vel);
    s.period = libalgo_get_control_loop_period();
}

// A value that is not a number is never inside.
inline bool inside(const Setup& s, int k, float v)
{
    return s.lower[k] <= v && v <= s.upper[k];
}

inline bool finite_target(const Mat& T)
{
    if (T.rows < 3 || T.cols < 4 || T.rows > MAT_MAX_DIM || T.cols > MAT_MAX_DIM)
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            if (!isfinite(T.data[i][j]))
                return false;
    return true;
}

inline bool finite_joints(const float* q)
{
    for (int k = 0; k < kJoints; ++k)
        if (!isfinite(q[k]))
            return false;
    return true;
}

inline float sign_of(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

inline float clamp_unit(float v)
{
    return fabsf(v) >= 1.0f ? sign_of(v) : v;
}

inline float dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline float norm3(const float* a)
{
    return sqrtf(dot3(a, a));
}

inline void cross3(const float* a, const float* b, float* out)
{
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Jacobian column of a joint whose axis is the z axis of the frame in which
// U (16 floats, row order) gives the end frame: the end-frame twist of a unit
// joint rate.
inline void end_frame_column(const float* U, int col, Mat& J)
{
    const float px = U[3], py = U[7];
    J.data[0][col] = U[4] * px - U[0] * py;
    J.data[1][col] = U[5] * px - U[1] * py;
    J.data[2][col] = U[6] * px - U[2] * py;
    J.data[3][col] = U[8];
    J.data[4][col] = U[9];
    J.data[5][col] = U[10];
}

inline Mat transform_to_mat(const float* U)
{
    Mat T = mat_zeros(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            T.data[i][j] = U[i * 4 + j];
    return T;
}

// J+ = J^T (J J^T)^-1, zero when J J^T cannot be inverted; det receives
// det(J J^T).
struct RateStep {
    Mat Jp;    // 7 x 6
    float det; // det(J J^T)
    bool inverted;
};

inline RateStep pseudo_inverse(const Mat& J)
{
    RateStep r;
    const Mat Jt = mat_T(J);
    const Mat JJt = mat_mult(J, Jt);
    r.det = mat_det(JJt);
    Mat inv;
    r.inverted = mat_inv(JJt, &inv) == 1;
    r.Jp = r.inverted ? mat_mult(Jt, inv) : mat_zeros(J.cols, J.rows);
    return r;
}

inline void apply(const Mat& A, const float* x, float* y)
{
    for (int i = 0; i < A.rows; ++i) {
        float acc = 0.0f;
        for (int j = 0; j < A.cols; ++j)
            acc += A.data[i][j] * x[j];
        y[i] = acc;
    }
}

// (I - J+ J) g for the joint-limit gradient g = gain (q - mid) / range^2.
inline void null_space_step(const Mat& J, const Mat& Jp, const Setup& s, const float* q, float gain, float* dq)
{
    float g[kJoints];
    for (int k = 0; k < kJoints; ++k) {
        const float range = s.upper[k] - s.lower[k];
        g[k] = gain * (q[k] - (s.upper[k] + s.lower[k]) / 2.0f) / (range * range);
    }
    float Jg[6];
    apply(J, g, Jg);
    float back[kJoints];
    apply(Jp, Jg, back);
    for (int k = 0; k < kJoints; ++k)
        dq[k] = g[k] - back[k];
}

// A flange transform (16 floats, row order) against the target: position
// within 0.1 mm, rotation entries within 1e-3.
inline bool transform_matches(const float* U, const Mat& target)
{
    for (int i = 0; i < 3; ++i) {
        if (!(fabsf(U[i * 4 + 3] - target.data[i][3]) <= 1e-4f))
            return false;
        for (int j = 0; j < 3; ++j)
            if (!(fabsf(U[i * 4 + j] - target.data[i][j]) <= 1e-3f))
                return false;
    }
    return true;
}

// The arm's flange at modeling angles q against the target.
inline bool reaches(const float* q, const Setup& s, const Mat& target)
{
    float user[ALGO_MAX_JOINTS] = {0};
    for (int k = 0; k < kJoints; ++k)
        user[k] = q[k] - s.dh.offset[k];
    const Matrix M = forward_kinematics_e(user);
    float U[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            U[i * 4 + j] = M.data[i][j];
    return transform_matches(U, target);
}

// Joint by joint: a joint outside its modeling limits stops with -2 and
// leaves it and the later joints in the modeling convention. Joints inside
// that miss the target are no solution (-1, out untouched).
inline int limit_check_to_user(const float* q, const Setup& s, const Mat& target, float* out)
{
    for (int k = 0; k < kJoints; ++k) {
        if (!inside(s, k, q[k])) {
            for (int j = 0; j < kJoints; ++j)
                out[j] = j < k ? q[j] - s.dh.offset[j] : q[j];
            return -2;
        }
    }
    if (!reaches(q, s, target))
        return -1;
    for (int k = 0; k < kJoints; ++k)
        out[k] = q[k] - s.dh.offset[k];
    return 0;
}

// Ranking of one offset-wrist candidate: each joint takes the whole turn
// inside its limits nearest the reference (a joint that fits no turn rules
// the candidate out); a weighted cost strictly below the best replaces the
// best, so ties keep the earlier one.
inline bool rank_candidate(const float* cand, const float* ref, const Setup& s, float* best_cost, float* best)
{
    static const float kWeight[kJoints] = {2.0f, 2.0f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float v[kJoints];
    float cost = 0.0f;
    for (int k = 0; k < kJoints; ++k) {
        v[k] = ikine::nearest_turn_inside(cand[k], ref[k], s.lower[k], s.upper[k]);
        if (isnan(v[k]))
            return false;
        const float dk = v[k] - ref[k];
        cost += kWeight[k] * dk * dk;
    }
    if (!(cost < *best_cost))
        return false;
    *best_cost = cost;
    for (int k = 0; k < kJoints; ++k)
        best[k] = v[k];
    return true;
}

// Acceptance of one spherical-wrist candidate: inside every limit, an
// unweighted cost strictly below the best and, when a target is given,
// reaching it (checked last: only for a candidate that would win).
inline bool accept_candidate(const float* cand, const float* ref, const Setup& s, float* best_cost, float* best,
                             const Mat* target = nullptr)
{
    float cost = 0.0f;
    for (int k = 0; k < kJoints; ++k) {
        if (!inside(s, k, cand[k]))
            return false;
        const float d = cand[k] - ref[k];
        cost += d * d;
    }
    if (!(cost < *best_cost))
        return false;
    if (target != nullptr && !reaches(cand, s, *target))
        return false;
    *best_cost = cost;
    for (int k = 0; k < kJoints; ++k)
        best[k] = cand[k];
    return true;
}

} // namespace ikine7

#endif // IKINE_SEVEN_AXIS_COMMON_H
