// The input ring and the segment-table accessors.
#include <gtest/gtest.h>

#include <cstring>

#include "libalgo_interface.h"
#include "trajectory_planning.h"

namespace {

// Checks the queue of input points and the functions that read or fill the shared plan and spline
// tables. Each point built here carries its number in loop and in the x position, so the order in
// which the ring returns points can be read off. The ring tests start with initialize_trajectory,
// which also empties a ring that is already in use. Ring, plan and tables are global and outlive a
// test, so each test puts in place the state it relies on.
PLAN_INPUT_POINT numbered(int k)
{
    PLAN_INPUT_POINT p;
    std::memset(&p, 0, sizeof(p));
    p.input_condition = Line_Mode;
    p.loop = k;
    p.pose_ahead[0].position.x = 0.001f * k;
    return p;
}

TEST(InputRing, Holds299PointsAndRefusesThe300th)
{
    ASSERT_EQ(initialize_trajectory(), 1);
    for (int k = 0; k < 299; ++k) {
        PLAN_INPUT_POINT p = numbered(k);
        ASSERT_EQ(libalgo_add_queue_point(&p), 1) << k;
    }
    // The refused point must leave the count at 299, and one clear must make the ring report empty
    // again.
    EXPECT_EQ(libalgo_get_trajectory_end_point_number(), 299);
    EXPECT_EQ(full_queue_point(), 1);
    PLAN_INPUT_POINT extra = numbered(299);
    EXPECT_EQ(libalgo_add_queue_point(&extra), 0);
    EXPECT_EQ(libalgo_get_trajectory_end_point_number(), 299);

    libalgo_clear_queue_point();
    EXPECT_EQ(libalgo_get_trajectory_end_point_number(), 0);
    EXPECT_EQ(empty_queue_point(), 1);
}

TEST(InputRing, FirstInFirstOutAcrossTheWrap)
{
    // Round one adds 250 points and takes 240, the next two add and take 250 each, and the last
    // loop drains the remaining 10. The length peaks at 260, below the limit of 299, so no push is
    // refused.
    ASSERT_EQ(initialize_trajectory(), 1);
    PLAN_INPUT_POINT out;
    int next_in = 0, next_out = 0;
    // Push the indices through the end of the array twice.
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 250; ++k) {
            // The point is a local that ends with this turn, while its number is compared later,
            // so the ring has to hold its own copy.
            PLAN_INPUT_POINT p = numbered(next_in++);
            ASSERT_EQ(enqueue_point(&p), 1);
        }
        while (get_length_point() > 10) {
            ASSERT_EQ(dequeue_point(&out), 1);
            ASSERT_EQ(out.loop, next_out++);
        }
    }
    while (dequeue_point(&out) == 1)
        ASSERT_EQ(out.loop, next_out++);
    EXPECT_EQ(next_out, next_in);
}

TEST(InputRing, EmptyDequeueLeavesTheOutputAndReinitialisingOnlyEmpties)
{
    ASSERT_EQ(initialize_trajectory(), 1);
    PLAN_INPUT_POINT p = numbered(7);
    ASSERT_EQ(libalgo_add_queue_point(&p), 1);
    ASSERT_EQ(initialize_trajectory(), 1);
    EXPECT_EQ(libalgo_get_trajectory_end_point_number(), 0);

    // The number 42 is a marker: a dequeue from the empty ring returns 0 and must not write to the
    // output.
    PLAN_INPUT_POINT out = numbered(42);
    EXPECT_EQ(dequeue_point(&out), 0);
    EXPECT_EQ(out.loop, 42);
    EXPECT_EQ(libalgo_add_queue_point(nullptr), 0);
}

TEST(SegmentTable, ClearZeroesAndThePointNumberIsReported)
{
    TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    ASSERT_NE(plan, nullptr);
    plan->trajectory_point_number = 5;
    // An entry far up the array shows that the clear reaches beyond the leading fields. The
    // pointer stays usable across the clear.
    plan->pos_length[299] = 1.0f;
    EXPECT_EQ(libalgo_get_trajectory_point_number(), 5);
    libalgo_clear_trajectory_data();
    EXPECT_EQ(plan->trajectory_point_number, 0);
    EXPECT_EQ(plan->pos_length[299], 0.0f);
}

TEST(SegmentTable, CopyToEndpointTakesConfiguredJointsAndNoEulerAngles)
{
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
    ASSERT_EQ(libalgo_get_rbt_dof(), 6);
    libalgo_clear_trajectory_data();
    TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    // The count selects the row that is written, here row 3, and the call does not advance it.
    plan->point_count = 3;
    PLAN_INPUT_POINT p;
    std::memset(&p, 0, sizeof(p));
    p.pose_ahead[0].position = {0.1f, 0.2f, 0.3f};
    p.pose_ahead[0].quaternion = {0.5f, 0.5f, 0.5f, 0.5f};
    p.pose_ahead[0].euler = {1.0f, 2.0f, 3.0f};
    // Seven joints are given but the robot has six, so the 0.7 of the last one must not reach the
    // table.
    for (int i = 0; i < 7; ++i)
        p.joint[i] = 0.1f * (i + 1);
    copy_pos_and_joint_data_to_endpoint(&p);

    EXPECT_EQ(plan->point_count, 3);
    EXPECT_FLOAT_EQ(plan->point[3][0].position.y, 0.2f);
    EXPECT_FLOAT_EQ(plan->point[3][0].quaternion.z, 0.5f);
    EXPECT_EQ(plan->point[3][0].euler.rx, 0.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(plan->point_joint[3][i], 0.1f * (i + 1));
    EXPECT_EQ(plan->point_joint[3][6], 0.0f);
}

TEST(SplineTables, KnotCopyStartsAtTheFourthEntryAndControlsAtTheRunOffset)
{
    for (int i = 0; i < TRAJECTORY_MAX_POINTS; ++i)
        knots_plan[i] = 0.01f * i;
    for (int i = 0; i < NURBS_CONTROL_CAPACITY; ++i)
        p_control_plan[i] = {1.0f * i, 0.0f, 0.0f};

    float dst[12];
    // The filler -1 exposes writes in front of the run (entries 0 to 2) and behind it (entry 8).
    for (float& d : dst)
        d = -1.0f;
    libalgo_get_nurbs_knots(dst, 20, 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dst[i], -1.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(dst[3 + i], 0.01f * (20 + i));
    EXPECT_EQ(dst[8], -1.0f);

    Pos ctrl[8];
    std::memset(ctrl, 0, sizeof(ctrl));
    libalgo_get_nurbs_p_control(ctrl, 10, 4, 3);  // 6 points from 10 + 2 * 3
    // The copy starts at 10 + 2 * 3 = 16 and takes 4 + 2 = 6 control points, 16 to 21; entry 6
    // stays zero.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ctrl[i].x, 16.0f + i);
    EXPECT_EQ(ctrl[6].x, 0.0f);

    // Requests that run past the tables are cut at their ends.
    float tail[3 + TRAJECTORY_MAX_POINTS];
    libalgo_get_nurbs_knots(tail, 298, 50);
    // Knot 298 lands at tail[3] and knot 299 at tail[4].
    EXPECT_FLOAT_EQ(tail[4], 0.01f * 299);

    float all[TRAJECTORY_MAX_POINTS];
    libalgo_get_all_nurbs_knots(all);
    EXPECT_FLOAT_EQ(all[123], 1.23f);
    EXPECT_EQ(max(3, -4), 3);
}

}  // namespace
