// Helpers of the inverse-kinematics tests: model selection, sampling inside
// the limits away from singular bands, pose comparison.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "libalgo_interface.h"
#include "qvix_kinematics.h"
#include "qvix_universal_kin.h"

namespace ikt {

constexpr double kPi = 3.14159265358979323846;

inline void select(RobotType type)
{
    libalgo_set_robot_and_sensor_type(type, _B);
}

inline void set_frames(const Coord& tool, const Coord& work, const Euler& mount)
{
    libalgo_set_tool_cs_params(&tool);
    libalgo_set_work_cs_params(&work);
    libalgo_set_robot_install_angle(&mount);
}

// Joints inside the limits (with a margin), away from shoulder, elbow and
// wrist singularities.
inline std::vector<float> regular_joints(std::mt19937& rng, RobotType type, double margin = 0.05)
{
    float hi[8], lo[8];
    libalgo_get_jointlim_max(hi);
    libalgo_get_jointlim_min(lo);
    const int n = libalgo_get_rbt_dof();
    for (;;) {
        std::vector<float> q(8, 0.0f);
        for (int i = 0; i < n; ++i) {
            std::uniform_real_distribution<double> u(lo[i] + margin, hi[i] - margin);
            q[i] = static_cast<float>(u(rng));
        }
        float dist = 0.0f;
        if (kin_robot_singularity_analyse(q.data(), "machine", &dist) != 0 || dist < 0.1f)
            continue;
        // The classification knows no elbow shift for this model.
        if (type == DAZ63IVI && std::fabs(q[2] + 0.169) < 0.2)
            continue;
        if (std::fabs(q[2]) < 0.2 || std::fabs(std::fabs(q[4]) - kPi) < 0.2 || std::fabs(q[4]) < 0.2)
            continue;
        return q;
    }
}

inline double pose_error(const Pose& a, const Pose& b)
{
    double e = std::fabs(a.position.x - b.position.x);
    e = std::fmax(e, std::fabs(a.position.y - b.position.y));
    e = std::fmax(e, std::fabs(a.position.z - b.position.z));
    // Quaternions of one rotation may differ in sign; compare components
    // (acos of a dot product near 1 is too coarse in single precision).
    const double dot = a.quaternion.w * b.quaternion.w + a.quaternion.x * b.quaternion.x +
                       a.quaternion.y * b.quaternion.y + a.quaternion.z * b.quaternion.z;
    const double s = dot < 0 ? -1.0 : 1.0;
    e = std::fmax(e, std::fabs(a.quaternion.w - s * b.quaternion.w));
    e = std::fmax(e, std::fabs(a.quaternion.x - s * b.quaternion.x));
    e = std::fmax(e, std::fabs(a.quaternion.y - s * b.quaternion.y));
    return std::fmax(e, std::fabs(a.quaternion.z - s * b.quaternion.z));
}

inline double joint_error(const float* a, const float* b, int n)
{
    double e = 0.0;
    for (int i = 0; i < n; ++i)
        e = std::fmax(e, std::fabs(a[i] - b[i]));
    return e;
}

} // namespace ikt
