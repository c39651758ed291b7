// The segment table and the spline tables, with their accessors.
#include <string.h>

#include "libalgo_interface.h"
#include "trajectory_planning.h"

namespace {
// Kept in an unnamed namespace, so other code reaches it only through the accessors below, whereas
// the two spline tables have C linkage and can be named directly.
TRAJECTORY_PLAN Trajectory_plan;
}

extern "C" {
float knots_plan[TRAJECTORY_MAX_POINTS];
Pos p_control_plan[NURBS_CONTROL_CAPACITY];
}

extern "C" int libalgo_get_trajectory_point_number(void)
{
    return Trajectory_plan.trajectory_point_number;
}

extern "C" TRAJECTORY_PLAN* libalgo_get_trajectory_data(void)
{
    // Hands out the live table, not a copy: writes through the pointer change what the other
    // accessors see, and a later clear zeroes it under the caller.
    return &Trajectory_plan;
}

extern "C" void libalgo_clear_trajectory_data(void)
{
    // Resets the point counters together with the points, but leaves knots_plan and p_control_plan
    // as they were.
    memset(&Trajectory_plan, 0, sizeof(Trajectory_plan));
}

extern "C" void libalgo_get_all_nurbs_knots(float* dst)
{
    if (dst != nullptr)
        memcpy(dst, knots_plan, sizeof(knots_plan));
}

extern "C" void libalgo_get_nurbs_knots(float* dst, int index, int count)
{
    if (dst == nullptr || index < 0 || count <= 0 || index >= TRAJECTORY_MAX_POINTS)
        return;
    // Subtracting from the limit avoids the overflow that index + count could hit.
    if (count > TRAJECTORY_MAX_POINTS - index)
        count = TRAJECTORY_MAX_POINTS - index;
    // The copy starts at dst[3], so dst needs room for count + 3 floats and its first three keep
    // the caller's values.
    memcpy(dst + 3, knots_plan + index, sizeof(float) * static_cast<size_t>(count));
}

extern "C" void libalgo_get_nurbs_p_control(Pos* dst, int first, int count, int run)
{
    // Each earlier run shifts the start by two more entries, and two extra points are copied:
    // first 10, run 3, count 5 reads 7 points from entry 16. A count of 0 still copies two.
    const int from = first + 2 * run;
    int n = count + 2;
    if (dst == nullptr || first < 0 || run < 0 || count < 0 || from >= NURBS_CONTROL_CAPACITY)
        return;
    if (n > NURBS_CONTROL_CAPACITY - from)
        n = NURBS_CONTROL_CAPACITY - from;
    memcpy(dst, p_control_plan + from, sizeof(Pos) * static_cast<size_t>(n));
}

extern "C" void copy_pos_and_joint_data_to_endpoint(const PLAN_INPUT_POINT* point)
{
    TRAJECTORY_PLAN* plan = &Trajectory_plan;
    const int k = plan->point_count;
    if (point == nullptr || k < 0 || k >= TRAJECTORY_MAX_POINTS)
        return;
    // Fills the slot at point_count without advancing it, so a second call overwrites the same
    // point until the count changes.
    plan->point[k][0].position = point->pose_ahead[0].position;
    plan->point[k][0].quaternion = point->pose_ahead[0].quaternion;
    int dof = libalgo_get_rbt_dof();
    if (dof > TRAJECTORY_JOINTS)
        dof = TRAJECTORY_JOINTS;
    for (int i = 0; i < dof; ++i)
        plan->point_joint[k][i] = point->joint[i];
}

extern "C" int max(int a, int b)
{
    return a > b ? a : b;
}
