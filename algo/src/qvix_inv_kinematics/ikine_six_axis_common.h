// Shared by the six-axis solvers: configuration snapshot, modeling
// references with the whole turns of joint 6, and the limit tests.
#ifndef IKINE_SIX_AXIS_COMMON_H
#define IKINE_SIX_AXIS_COMMON_H

#include <math.h>

#include "ikine_turns.h"
#include "libalgo_interface.h"
#include "qvix_kinematics.h"
#include "qvix_mathfuncs.h"

namespace ikine {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kLimitWidening = 0.0087f;

struct SixAxisSetup {
    DH dh;
    Matrix install;
    Matrix tool;
    float upper[ALGO_MAX_JOINTS]; // modeling limits
    float lower[ALGO_MAX_JOINTS];
    float ref[6];                 // modeling references, joint 6 without its whole turns
    float turns;                  // whole turns removed from joint 6
};

inline SixAxisSetup six_axis_setup(const float* user_ref)
{
    SixAxisSetup s;
    libalgo_get_dh_value(&s.dh);
    libalgo_get_robot_install_angle_matrix(&s.install);
    libalgo_get_tool_cs_matrix(&s.tool);
    libalgo_get_modeling_jointlim_max(s.upper);
    libalgo_get_modeling_jointlim_min(s.lower);
    s.turns = truncf(user_ref[5] / kTwoPi) * kTwoPi;
    for (int k = 0; k < 6; ++k)
        s.ref[k] = user_ref[k] + s.dh.offset[k];
    s.ref[5] -= s.turns;
    return s;
}

// Both limits moved outward by the widening, summed in double.
inline void widen_limits(SixAxisSetup& s)
{
    for (int k = 0; k < ALGO_MAX_JOINTS; ++k) {
        s.upper[k] = static_cast<float>(static_cast<double>(s.upper[k]) + kLimitWidening);
        s.lower[k] = static_cast<float>(static_cast<double>(s.lower[k]) - kLimitWidening);
    }
}

// A value that is not a number is never inside.
inline bool inside(const SixAxisSetup& s, int k, float v)
{
    return s.lower[k] <= v && v <= s.upper[k];
}

inline float wrap_once(const SixAxisSetup& s, int k, float v)
{
    if (v < s.lower[k])
        return v + kTwoPi;
    if (v > s.upper[k])
        return v - kTwoPi;
    return v;
}

inline float toward(float v, float ref)
{
    if (ref - v > kPi)
        return v + kTwoPi;
    if (ref - v < -kPi)
        return v - kTwoPi;
    return v;
}

inline float nearest_turn_inside(const SixAxisSetup& s, int k, float v, float ref, float extra = 0.0f)
{
    return ikine::nearest_turn_inside(v, ref, s.lower[k], s.upper[k], extra);
}

// Flange pose of modeling angles q against the flange target F: what a
// solver reports as solved must reach it.
inline bool reaches(const DH& dh, const double* q, const Matrix& F)
{
    constexpr float kPosition = 1e-4f; // m
    constexpr float kRotation = 1e-3f; // rotation matrix entries
    float user[ALGO_MAX_JOINTS] = {0};
    for (int k = 0; k < 6; ++k)
        user[k] = static_cast<float>(q[k] - dh.offset[k]);
    const Matrix M = forward_kinematics_e(user);
    for (int i = 0; i < 3; ++i) {
        if (!(fabsf(M.data[i][3] - F.data[i][3]) <= kPosition))
            return false;
        for (int j = 0; j < 3; ++j)
            if (!(fabsf(M.data[i][j] - F.data[i][j]) <= kRotation))
                return false;
    }
    return true;
}

inline bool finite_target(const Matrix& T)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            if (!isfinite(T.data[i][j]))
                return false;
    return true;
}

// The checks every six-axis solver makes before it reads its input.
inline bool usable_input(const Matrix& target, const float* ref, const float* out)
{
    return ref != nullptr && out != nullptr && finite_target(target) && usable_reference(ref, 6);
}

// I^-1 x target x T^-1: the flange in the arm's base frame.
inline Matrix flange_in_base(const SixAxisSetup& s, const Matrix& target)
{
    return matrix_m(matrix_m(matrix_inv_coordinate_system(s.install), target), matrix_inv_coordinate_system(s.tool));
}

} // namespace ikine

#endif // IKINE_SIX_AXIS_COMMON_H
