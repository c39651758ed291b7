// The spline path: knots, control points, de Boor evaluation and length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "trajectory_planning.h"

namespace {

// Checks cubic spline paths by storing a run of points in the planner's layout and then evaluating
// the curve from it. The fixture writes the points to the plan, computes knots and control points
// into local vectors, and copies them to the global tables knots_plan and p_control_plan. A test
// has to call store before at, because at passes the run's indices and end point, not the curve
// data. SetUp clears the plan and both tables, so values from another test cannot leak in. Results
// are compared with the float positions read back from the plan.
struct V {
    double x, y, z;
};
double dist(Pos a, V b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
double dist(Pos a, Pos b)
{
    return dist(a, V{b.x, b.y, b.z});
}

// Stores a run of n points starting at point `first` as pre-planning does:
// its knots and control points go to the planner's spline tables.
class Spline : public ::testing::Test {
protected:
    void SetUp() override
    {
        libalgo_clear_trajectory_data();
        plan = libalgo_get_trajectory_data();
        std::memset(knots_plan, 0, sizeof(knots_plan));
        std::memset(p_control_plan, 0, sizeof(p_control_plan));
    }
    void store(const std::vector<V>& pts, int first, int run)
    {
        n = static_cast<int>(pts.size());
        this->first = first;
        this->run = run;
        for (int k = 0; k < n; ++k) {
            plan->point[first + k][0].position = {static_cast<float>(pts[k].x),
                                                  static_cast<float>(pts[k].y),
                                                  static_cast<float>(pts[k].z)};
            // n points are joined by n - 1 segments, so the last point sets no mode.
            if (k + 1 < n)
                plan->segment_mode[first + k] = Nurbs_Mode;
        }
        // A cubic curve with n + 2 control points needs n + 6 knots. The filler -1 lies outside
        // the knot range 0 to 1, so an entry that calc_knots leaves out would show.
        knots.assign(n + 6, -1.0f);
        ctrl.assign(n + 2, Pos{0, 0, 0});
        calc_knots(n, plan, knots.data(), first);
        calc_points_ctrl_all(n, plan, ctrl.data(), first);
        for (int k = 0; k < n; ++k)
            knots_plan[first + k] = knots[3 + k];
        // A run has two more control points than points, so each earlier run shifts the next one
        // by two: first 10 with run 2 starts at entry 14.
        for (int k = 0; k < n + 2; ++k)
            p_control_plan[first + 2 * run + k] = ctrl[k];
    }
    Pos at(float u, int cycle = 5)
    {
        const Pos& e = plan->point[first + n - 1][0].position;
        return de_boor_nurbs(first, n, run, cycle, u, e.x, e.y, e.z);
    }
    TRAJECTORY_PLAN* plan = nullptr;
    std::vector<float> knots;
    std::vector<Pos> ctrl;
    int n = 0, first = 0, run = 0;
};

TEST_F(Spline, TwoPointsGiveClampedKnotsAndAStraightSegment)
{
    store({{0.1, 0.2, 0.3}, {0.4, 0.0, 0.5}}, 0, 0);
    const float expected[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(knots[i], expected[i]) << i;
    at(0.0f, 0);
    for (float u : {0.0f, 0.2f, 0.5f, 0.9f}) {
        const Pos p = at(u);
        // On the segment: distances to both ends add up to its length.
        const double l = dist(plan->point[0][0].position, plan->point[1][0].position);
        EXPECT_NEAR(dist(p, plan->point[0][0].position) + dist(p, plan->point[1][0].position), l, 1e-6);
    }
}

std::vector<V> wave(int n)
{
    // x grows by 0.05 per point, so neighbours never coincide. In z the factor 0.02 makes the
    // product a double before it is divided by n, which avoids an integer division.
    std::vector<V> pts;
    for (int k = 0; k < n; ++k)
        pts.push_back({0.3 + 0.05 * k, 0.1 * std::sin(0.9 * k), 0.4 + 0.02 * k * k / n});
    return pts;
}

TEST_F(Spline, SevenPointsAreSolvedInOnePieceThroughEveryPoint)
{
    // Run 1 from point 3 puts the knots at entry 3 and the control points at entry 5, so the two
    // offsets differ.
    store(wave(7), 3, 1);
    at(0.0f, 0);
    EXPECT_EQ(knots[3], 0.0f);
    EXPECT_EQ(knots[9], 1.0f);
    EXPECT_EQ(dist(ctrl[0], ctrl[1]), 0.0);
    EXPECT_EQ(dist(ctrl[7], ctrl[8]), 0.0);
    // The curve passes through each point at the point's knot.
    for (int k = 0; k < 7; ++k) {
        // Point 6 has the knot 1.0 and is evaluated just below it, still inside the last span.
        const float u = k == 6 ? 0.9999999f : knots[3 + k];
        EXPECT_LT(dist(at(u), plan->point[3 + k][0].position), 2e-6) << k;
    }
}

TEST_F(Spline, EightPointsUseTwoWindowsAndEndAtTheRunsEnds)
{
    store(wave(8), 0, 0);
    at(0.0f, 0);
    // Ten control points, the first two and the last two on the end points.
    EXPECT_EQ(dist(ctrl[0], plan->point[0][0].position), 0.0);
    EXPECT_EQ(dist(ctrl[1], plan->point[0][0].position), 0.0);
    EXPECT_LT(dist(ctrl[8], plan->point[7][0].position), 1e-6);
    EXPECT_EQ(dist(ctrl[9], plan->point[7][0].position), 0.0);
    EXPECT_LT(dist(at(0.0f), plan->point[0][0].position), 1e-7);
    EXPECT_LT(dist(at(0.999999f), plan->point[7][0].position), 1e-5);
    EXPECT_EQ(dist(at(1.0f), plan->point[7][0].position), 0.0);
    // Inner points may be missed by up to 5e-3 here, against 2e-6 for the run of seven; the ends
    // stay tight.
    for (int k = 1; k < 7; ++k)
        EXPECT_LT(dist(at(knots[3 + k]), plan->point[k][0].position), 5e-3) << k;
}

TEST_F(Spline, LongRunEndsAtItsEndsAndAgreesWithTheBasisSum)
{
    store(wave(30), 10, 2);
    at(0.0f, 0);
    EXPECT_LT(dist(at(0.0f), plan->point[10][0].position), 1e-7);
    EXPECT_LT(dist(at(0.9999995f), plan->point[39][0].position), 1e-5);
    for (int i = 1; i < 50; ++i) {
        const float u = i / 50.0f;
        EXPECT_LT(dist(at(u), nurbs_curve(30, u)), 2e-6) << u;
    }
}

TEST_F(Spline, RepeatedPointsGiveNoDivisionByZero)
{
    // Points 1 and 2 coincide, so the distance between them is 0. The sweep includes both ends, u
    // = 0 and u = 1.
    store({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0, 0}, {0.2, 0.1, 0}}, 0, 0);
    at(0.0f, 0);
    for (int i = 0; i <= 20; ++i) {
        const Pos p = at(i / 20.0f);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
    }
}

TEST_F(Spline, LengthAgreesWithSampling)
{
    store(wave(9), 0, 0);
    const float L = simpsonIntegration_nurbs_position_length(0, 9, 0, 0.0f, 1.0f);
    // The sum of 20000 short chords approaches the curve length from below and serves as the
    // reference.
    double brute = 0.0;
    Pos prev = at(0.0f);
    for (int i = 1; i <= 20000; ++i) {
        const Pos cur = at(i / 20000.0f);
        brute += dist(cur, prev);
        prev = cur;
    }
    EXPECT_NEAR(L, brute, 1e-3 * brute);
    EXPECT_EQ(check_i(9, 0.0f), 3);
    // 3 is the index of the first point's knot and 11 = 3 + 9 - 1 that of the last.
    EXPECT_EQ(check_i(9, 1.0f), 11);
    EXPECT_EQ(libalgo_get_size_of_keypoints_data(), 0);
}

}  // namespace
