// Unit rules shared by the adapters: degrees on the controller's side,
// radians on the library's; the library works on its first dof joints.
#pragma once

#include "libalgo_interface.h"
#include "trajectory_planning.h"

namespace qv_units {

inline float rad(float degrees) { return (float)(degrees * 0.0174532925199433); }
inline float deg(float radians) { return (float)(radians * 57.2957795130823); }

// The library's joint count, clamped to the width of a local vector.
inline int lib_joints(int width)
{
    int n = libalgo_get_rbt_dof();
    if (n < 0)
        return 0;
    return n < width ? n : width;
}

// The first lib_joints(width) entries of in, in radians; the rest of out 0.
inline void joints_to_rad(const float* in, float* out, int width)
{
    int n = lib_joints(width);
    for (int i = 0; i < width; i++)
        out[i] = i < n ? rad(in[i]) : 0.0f;
}

inline void joints_to_deg_in_place(float* q, int width = 8)
{
    int n = lib_joints(width);
    for (int i = 0; i < n; i++)
        q[i] = deg(q[i]);
}

inline void trajectory_out_to_deg(TRAJECTORY_OUT* out, int width = 8)
{
    int n = lib_joints(width);
    for (int i = 0; i < n; i++) {
        out->joint_cmd[i] = deg(out->joint_cmd[i]);
        out->joint_velocity[i] = deg(out->joint_velocity[i]);
    }
}

} // namespace qv_units
