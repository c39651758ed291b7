// Helpers of the seven-axis inverse-kinematics tests: model selection,
// joint samples away from the singular bands, flange targets from forward
// kinematics and transform comparison.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include <eigen3/Eigen/Dense>

#include "libalgo_interface.h"
#include "qvix_ikine.h"
#include "qvix_ikine_global.h"
#include "qvix_kinematics.h"
#include "qvix_matrix.h"
#include "qvix_universal_kin.h"

namespace ik7 {

constexpr double kPi = 3.14159265358979323846;

inline void select(RobotType type, float period = 0.002f)
{
    libalgo_set_robot_and_sensor_type(type, _B);
    libalgo_set_control_loop_period(period);
}

struct Limits {
    float hi[8], lo[8]; // user convention
    float vel[8];
};

inline Limits limits()
{
    Limits l;
    libalgo_get_jointlim_max(l.hi);
    libalgo_get_jointlim_min(l.lo);
    libalgo_get_joint_vel_maxlim(l.vel);
    return l;
}

inline DH dh()
{
    DH d;
    libalgo_get_dh_value(&d);
    return d;
}

// Modeling angle of user joint k.
inline double modeling(const float* q, int k)
{
    return q[k] + dh().offset[k];
}

inline double jjt_det(const float* q)
{
    const MatrixDim7 J = kin_calc_jacobe_Jn(q, "machine");
    Eigen::MatrixXd j(6, 7);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c)
            j(r, c) = J.data[r][c];
    return (j * j.transpose()).determinant();
}

// Joints inside the limits (with a margin) and away from the bands where the
// solvers switch to their singular fallbacks or the geometry degenerates.
inline std::vector<float> regular_joints(std::mt19937& rng, RobotType type, double margin = 0.1)
{
    const Limits l = limits();
    for (;;) {
        std::vector<float> q(8, 0.0f);
        for (int i = 0; i < 7; ++i)
            q[i] = static_cast<float>(std::uniform_real_distribution<double>(l.lo[i] + margin, l.hi[i] - margin)(rng));
        const double m2 = modeling(q.data(), 1), m3 = modeling(q.data(), 2), m4 = modeling(q.data(), 3);
        const double m5 = modeling(q.data(), 4), m6 = modeling(q.data(), 5);
        if (type == DI75) {
            if (std::fabs(m2) < 0.2 || std::fabs(m3) < 0.25 || std::fabs(m6) < 0.2 || std::fabs(m4) < 0.2)
                continue;
        } else {
            // Joint 4 stretches the offset elbow at -0.2143 rad; the wrist
            // folds where det(J J^T) is small.
            if (std::fabs(m2) < 0.15 || std::fabs(std::fabs(m5) - kPi / 2) < 0.15 || std::fabs(m4 + 0.2143) < 0.19)
                continue;
            if (jjt_det(q.data()) < 5e-5)
                continue;
        }
        return q;
    }
}

inline Mat flange_mat(const float* q)
{
    return matrix_to_mat(forward_kinematics_e(q));
}

inline Eigen::Matrix4d to_eigen(const Matrix& m)
{
    Eigen::Matrix4d e;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            e(i, j) = m.data[i][j];
    return e;
}

struct PoseError {
    double position; // m
    double angle;    // rad
};

inline PoseError flange_error(const float* q_a, const float* q_b)
{
    const Eigen::Matrix4d a = to_eigen(forward_kinematics_e(q_a));
    const Eigen::Matrix4d b = to_eigen(forward_kinematics_e(q_b));
    const Eigen::Matrix3d dr = a.block<3, 3>(0, 0).transpose() * b.block<3, 3>(0, 0);
    return {(a.block<3, 1>(0, 3) - b.block<3, 1>(0, 3)).norm(), Eigen::AngleAxisd(dr).angle()};
}

inline bool inside_limits(const float* q)
{
    const Limits l = limits();
    for (int i = 0; i < 7; ++i)
        if (!(q[i] >= l.lo[i] && q[i] <= l.hi[i]))
            return false;
    return true;
}

// Solver call with the flange target of q_target; DI75 takes its reference
// by value semantics here (the solver edits its copy in place).
inline int solve(RobotType type, const float* ref, const Mat& target, float* out)
{
    float r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = ref[i];
    return type == DI75 ? inverse_kinematics_qv_75(target, r, out) : inverse_kinematics_plx7(target, r, out);
}

inline void full_search()
{
    ikine_set_7dof_solver_search_strategy(0);
}

inline void linear_move()
{
    ikine_set_7dof_solver_search_strategy(1);
}

} // namespace ik7
