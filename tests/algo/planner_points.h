// Planner test points on VO65: a base configuration away from singularities,
// offsets from it, and points as the application queues them (joint targets
// carry their pose, Cartesian targets a joint reference whose pose they are).
#ifndef TESTS_ALGO_PLANNER_POINTS_H
#define TESTS_ALGO_PLANNER_POINTS_H

#include <algorithm>
#include <cstring>
#include <vector>

#include "qvix_kinematics.h"
#include "trajectory_planning.h"

namespace planner_points {

using Q = std::vector<float>;
inline const Q kHome = {0.1f, 0.35f, 1.3f, 0.1f, 0.9f, 0.2f};

inline Q home_plus(float a, float b, float c, float d = 0, float e = 0, float f = 0)
{
    return {kHome[0] + a, kHome[1] + b, kHome[2] + c, kHome[3] + d, kHome[4] + e, kHome[5] + f};
}

inline Pose fk(const Q& q)
{
    float a[8] = {0};
    std::copy(q.begin(), q.begin() + static_cast<long>(std::min<size_t>(q.size(), 8)), a);
    return forward_kinematics(a);
}

inline PLAN_INPUT_POINT joint_point(const Q& q, float blend = 0.0f, float rv = 1.0f)
{
    PLAN_INPUT_POINT p;
    std::memset(&p, 0, sizeof(p));
    p.input_condition = Joint_Mode;
    std::copy(q.begin(), q.begin() + static_cast<long>(std::min<size_t>(q.size(), 7)), p.joint);
    p.pose_ahead[0] = fk(q);
    p.Blend_r = p.Blend_r_new = blend;
    p.ratio_v = rv;
    p.ratio_a = 1.0f;
    return p;
}

}  // namespace planner_points

#endif
