// Shared set-up of the force-control motion tests: a configured arm at a
// fixed joint position and a simulated wrist sensor that reports a wrench
// given in the work (= world) frame.
#pragma once

#include <array>
#include <cmath>
#include <cstring>

#include "force_sensor.h"
#include "libalgo_interface.h"
#include "qvix_kinematics.h"
#include "qvix_safety_global.h"

namespace motion_test {

using Joints = std::array<float, 7>;

// A regular VO65 pose: shoulder 331 mm off axis, elbow and wrist at 1.2 rad.
inline const Joints kRegular = {0.3f, 0.5f, 1.2f, 0.2f, 1.2f, 0.4f, 0.0f};

inline void select_arm(RobotType type, SensorType sensor)
{
    libalgo_set_robot_and_sensor_type(type, sensor);
    libalgo_set_control_loop_period(0.002f);
    Algo_Center_G none;
    std::memset(&none, 0, sizeof none);
    none.G_b.irow = 3;
    none.G_b.iline = 1;
    libalgo_set_sensor_calibration_data_zero_shift(none);
    const ToolSphere empty = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < SAFETY_TOOL_SPHERES; ++i)
        libalgo_set_tool_envelope(i, &empty);
}

// Feedback in user angles; the store adds the DH offsets.
inline void set_feedback(const Joints& q, const Joints& dq = Joints{})
{
    RobotState s;
    std::memset(&s, 0, sizeof s);
    for (int j = 0; j < 7; ++j) {
        s.fb_position[j] = q[j];
        s.ref_position[j] = q[j];
        s.fb_velocity[j] = dq[j];
    }
    libalgo_update_feedback_data(&s);
}

// The sensor frame is the flange frame: a world force F reads as R^T F.
inline void sense_world_force(const Joints& q, const double F[3])
{
    const Matrix T = forward_kinematics_world_to_flange(q.data());
    float w[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        double s = 0.0;
        for (int k = 0; k < 3; ++k)
            s += T.data[k][i] * F[k];
        w[i] = static_cast<float>(s);
    }
    set_force_sensor_data(w);
}

// Fills the pipeline's smoothing window with the present sample.
inline void settle_sensor(const Joints& q)
{
    for (int i = 0; i < 6; ++i)
        force_data_takeoff_extra_force_choose_coordinate_system(q.data());
}

}  // namespace motion_test
