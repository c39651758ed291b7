// Look-ahead: corner cosines, groups and junction speeds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <array>
#include <vector>

#include "libalgo_interface.h"
#include "qvix_mathfuncs.h"
#include "trajectory_planning.h"

namespace {

// The period handed to the library in SetUp. The expected corner speeds scale with it, so both
// must use the same value.
constexpr float kT = 0.001f;

class LookAhead : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
        libalgo_set_control_loop_period(kT);
        // Clears what an earlier test left in the plan. Modes, loops and points that a test does
        // not set are relied on to be empty.
        libalgo_clear_trajectory_data();
        plan = libalgo_get_trajectory_data();
    }
    // A polyline of line moves with the same limits on every segment.
    void lines(const std::vector<std::array<float, 3>>& pts, float acc, float vmax)
    {
        // N points make N − 1 segments; segment k runs from point k to point k + 1, so the last
        // point gets no mode or limits.
        plan->point_count = static_cast<int>(pts.size());
        for (size_t k = 0; k < pts.size(); ++k) {
            plan->point[k][0].position = {pts[k][0], pts[k][1], pts[k][2]};
            plan->point[k][0].quaternion = {1.0f, 0.0f, 0.0f, 0.0f};
            if (k + 1 < pts.size()) {
                plan->segment_mode[k] = Line_Mode;
                plan->pos_acc[k] = acc;
                plan->pos_vmax[k] = vmax;
            }
        }
    }
    void plan_speeds(float start_speed)
    {
        // Has to run first: it fills in lengths, corner cosines and groups, and the loop below
        // computes the speeds one group at a time.
        ASSERT_EQ(Look_ahead_algorithm(plan), NO_ERROR);
        for (int g = 0; g < plan->pos_group_count; ++g)
            look_ahead_algorithm_v(plan->pos_acc, plan->pos_vmax, g, plan, start_speed);
    }
    TRAJECTORY_PLAN* plan = nullptr;
};

TEST_F(LookAhead, CollinearLinesPassAtTheLowerSegmentLimit)
{
    lines({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 1.0f, 0.5f);
    // Set after lines(), which would otherwise overwrite it with the common limit.
    plan->pos_vmax[1] = 0.3f;
    plan_speeds(0.0f);
    EXPECT_EQ(plan->pos_corner_cos[1], 1.0f);
    EXPECT_EQ(plan->pos_group_count, 1);
    EXPECT_FLOAT_EQ(plan->pos_length[0], 1.0f);
    // The junction is shared by both segments, so the lower limit of 0.3 holds although the first
    // one allows 0.5.
    EXPECT_FLOAT_EQ(plan->pos_junction_speed[1], 0.3f);
    EXPECT_EQ(plan->pos_junction_speed[2], 0.0f);
}

TEST_F(LookAhead, CornerOfCosine09IsBoundByTheAcceleration)
{
    const float s = std::sqrt(1.0f - 0.81f);
    lines({{0, 0, 0}, {1, 0, 0}, {1.0f + 0.9f, s, 0}}, 1.0f, 0.5f);
    plan_speeds(0.0f);
    EXPECT_NEAR(plan->pos_corner_cos[1], 0.9f, 1e-5f);
    // Turning by θ at speed v changes the velocity by 2·v·sin(θ/2), which may not exceed the
    // acceleration times one period. With cos θ = 0.9 the sine is sqrt(0.05), about 0.2236, so v
    // is about 0.00224.
    EXPECT_NEAR(plan->pos_junction_speed[1], 0.001 / (2.0 * std::sqrt(0.05)), 2e-5);
    EXPECT_NEAR(plan->pos_junction_speed[1], 0.00224f, 1e-5f);
}

TEST_F(LookAhead, SharpCornerSplitsTheGroupsAndStops)
{
    lines({{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {1.0f, 0.5f, 0}}, 1.0f, 0.5f);
    plan_speeds(0.2f);
    // Both corners are right angles with a cosine of 0, so each of the three segments forms its
    // own group and the speed is zero in between.
    EXPECT_EQ(plan->pos_group_count, 3);
    EXPECT_EQ(plan->pos_group_start[1], 1);
    EXPECT_EQ(plan->pos_group_start[2], 2);
    // One entry more than there are groups: the closing one holds the last point, so group g
    // covers points start[g] to start[g + 1].
    EXPECT_EQ(plan->pos_group_start[3], 3);
    EXPECT_FLOAT_EQ(plan->pos_junction_speed[0], 0.2f);  // the first group starts at the given speed
    EXPECT_EQ(plan->pos_junction_speed[1], 0.0f);
    EXPECT_EQ(plan->pos_junction_speed[2], 0.0f);
}

// A short middle segment between two slightly bent corners: its junction
// speeds are held below the corner bound by what the segment can build up,
// and no junction asks for more than a half-sine ramp allows.
TEST_F(LookAhead, ShortSegmentLimitsBothOfItsJunctions)
{
    const float c = 0.985f, s = std::sqrt(1.0f - c * c);
    const float L = 1e-6f;
    lines({{0, 0, 0}, {1, 0, 0}, {1.0f + L * c, L * s, 0}, {1.0f + L * c + 1.0f, L * s, 0}}, 1.0f,
          0.5f);
    plan_speeds(0.0f);
    // The corner bound for an acceleration of 1, about 0.0058 here. It uses the stored cosine and
    // not c, because floats near 1 are about 1.2e-7 apart, so a segment of 1e-6 cannot keep its
    // direction precisely.
    const float w = static_cast<float>(kT / (2.0 * std::sqrt((1.0 - plan->pos_corner_cos[1]) / 2.0)));
    // The speed gained from rest over the length L with a half-sine acceleration of peak 1, which
    // is 2·sqrt(L/π), about 0.0011.
    const float reach = static_cast<float>(2.0 * std::sqrt(L / M_PI));
    EXPECT_EQ(plan->pos_group_count, 1);
    EXPECT_LE(plan->pos_junction_speed[1], w);
    EXPECT_LT(plan->pos_junction_speed[2], w * 1.001f);
    EXPECT_GT(plan->pos_junction_speed[1], 0.0f);
    EXPECT_LE(std::fabs(plan->pos_junction_speed[2] - plan->pos_junction_speed[1]), reach * 1.001f);
}

TEST_F(LookAhead, ShortCollinearSegmentIsPassedAtFullSpeed)
{
    lines({{0, 0, 0}, {1, 0, 0}, {1.001f, 0, 0}, {2.001f, 0, 0}}, 1.0f, 0.5f);
    plan_speeds(0.0f);
    // From rest a ramp over 1 mm would reach about 0.036. That does not matter here, because the
    // motion enters at 0.5 and there is no corner to slow it down.
    EXPECT_FLOAT_EQ(plan->pos_junction_speed[1], 0.5f);
    EXPECT_FLOAT_EQ(plan->pos_junction_speed[2], 0.5f);
}

TEST_F(LookAhead, OrientationAnglesAndCornerCosine)
{
    lines({{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0}}, 1.0f, 0.5f);
    plan->point[1][0].quaternion = euler_to_quat(0.0f, 0.0f, 0.2f);
    plan->point[2][0].quaternion = euler_to_quat(0.0f, 0.0f, 0.4f);
    // Turning on about another axis at the third point.
    plan->point[3][0].quaternion = euler_to_quat(0.3f, 0.0f, 0.4f);
    ASSERT_EQ(Look_ahead_algorithm(plan), NO_ERROR);
    EXPECT_NEAR(plan->att_length[0], 0.1f, 1e-4f);  // half the rotation angle
    EXPECT_NEAR(plan->att_length[1], 0.1f, 1e-4f);
    // The first two moves turn about the same axis, so the cosine is 1. The third turns about
    // another axis, which drops the cosine and starts a second group.
    EXPECT_NEAR(plan->att_corner_cos[1], 1.0f, 1e-3f);
    EXPECT_LT(plan->att_corner_cos[2], 0.5f);
    EXPECT_EQ(plan->att_group_count, 2);
}

TEST_F(LookAhead, FullCircleMeasuresTwoPiPerLoopAndEndsAtItsStart)
{
    plan->point_count = 2;
    plan->segment_mode[0] = Circle_Mode;
    plan->segment_loop[0] = 2;
    plan->point[0][0].position = {0.5f, 0.0f, 0.3f};
    plan->point[0][1].position = {0.4f, 0.1f, 0.3f};
    plan->point[1][0].position = {0.3f, 0.0f, 0.3f};
    plan->point[0][0].quaternion = plan->point[1][0].quaternion = {1, 0, 0, 0};
    ASSERT_EQ(Look_ahead_algorithm(plan), NO_ERROR);
    // For arcs the length is the swept angle in radians, not a distance: two loops give 4π
    // whatever the radius.
    EXPECT_NEAR(plan->pos_length[0], 4.0 * M_PI, 1e-5);
    // The second point was set to x = 0.3 and merely helped to define the circle. The look-ahead
    // overwrites it with the start, where a whole number of loops ends.
    EXPECT_FLOAT_EQ(plan->point[1][0].position.x, 0.5f);
    EXPECT_NEAR(plan->segment_circle[0].radius, 0.1f, 1e-6f);
}

TEST_F(LookAhead, CollinearArcIsReported)
{
    plan->point_count = 2;
    plan->segment_mode[0] = Circle_Mode;
    plan->point[0][0].position = {0.0f, 0.0f, 0.0f};
    plan->point[0][1].position = {0.1f, 0.0f, 0.0f};
    plan->point[1][0].position = {0.2f, 0.0f, 0.0f};
    // The three points lie on the x axis, so the circle construction fails and its status has to
    // come out of the look-ahead.
    EXPECT_EQ(Look_ahead_algorithm(plan), CIRCLE_ERROR);
}

TEST_F(LookAhead, ArcBetweenLinesMeetsThemTangentially)
{
    // A line along +y into a quarter arc that leaves along +x, then a line along +x.
    plan->point_count = 4;
    plan->segment_mode[0] = Line_Mode;
    plan->segment_mode[1] = Circle_Mode;
    plan->segment_mode[2] = Line_Mode;
    plan->point[0][0].position = {0.0f, -0.1f, 0.0f};
    plan->point[1][0].position = {0.0f, 0.0f, 0.0f};
    // The arc has its centre at (0.1, 0, 0) and radius 0.1; its middle point sits at 135°, about
    // (0.0293, 0.0707).
    const float h = static_cast<float>(0.1 * (1.0 - std::sqrt(0.5)));
    plan->point[1][1].position = {h, static_cast<float>(0.1 * std::sqrt(0.5)), 0.0f};
    plan->point[2][0].position = {0.1f, 0.1f, 0.0f};
    plan->point[3][0].position = {0.3f, 0.1f, 0.0f};
    for (int k = 0; k < 4; ++k)
        plan->point[k][0].quaternion = {1, 0, 0, 0};
    ASSERT_EQ(Look_ahead_algorithm(plan), NO_ERROR);
    // A quarter turn, again as an angle and independent of the radius of 0.1.
    EXPECT_NEAR(plan->pos_length[1], M_PI / 2.0, 1e-5);
    EXPECT_EQ(plan->pos_corner_cos[1], 1.0f);
    EXPECT_EQ(plan->pos_corner_cos[2], 1.0f);
    EXPECT_EQ(plan->pos_group_count, 1);
}

TEST_F(LookAhead, CornerCosineRules)
{
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1.5f, 0.5f, 0}, d[3] = {2.0f, 0.01f, 0};
    EXPECT_NEAR(position_included_angle(a, b, c, 1.0f, std::sqrt(0.5f)), std::sqrt(0.5f), 1e-6f);
    // The true cosine is about 0.99995. Exactly 1 is expected, so a nearly straight passage counts
    // as having no corner.
    EXPECT_EQ(position_included_angle(a, b, d, 1.0f, length_line(b, d)), 1.0f);
    // A segment of zero length has no direction; the result is 0, as for a right angle, instead of
    // a division by zero.
    EXPECT_EQ(position_included_angle(a, b, c, 0.0f, 1.0f), 0.0f);
    // The expected value is (c − b)·(d − b) = 0.5 + 0.005, with both lengths given as 1.
    EXPECT_NEAR(position_included_angle_circle_front(b, c, d, 1.0f, 1.0f), 0.505f, 1e-6f);
    EXPECT_FLOAT_EQ(min(2.0f, -1.0f), -1.0f);
}

}  // namespace
