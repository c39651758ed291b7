// Planned motions end to end: pre-planning of queued moves and the per-cycle
// set-points, checked against the configured limits through forward and
// inverse kinematics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../planner_points.h"
#include "libalgo_interface.h"
#include "qvix_ikine.h"
#include "qvix_kinematics.h"
#include "qvix_mathfuncs.h"
#include "trajectory_planning.h"

namespace {

// With the limits below, the period fixes the largest step between two set-points at full ratio:
// 0.25 * 0.001 = 0.25 mm for the tool position, 0.0006 for the quaternion angle and 0.001 rad for
// a joint. The worst_* figures of a run are fractions of these steps.
constexpr float kT = 0.001f;
// SetUp configures the library with these values and the expected results are computed from them,
// so most checks follow a change. Some literals do not: the continuation test wants a junction
// speed above 0.2, which needs kLinVel to stay above that.
constexpr float kLinVel = 0.25f, kLinAcc = 1.6f, kAngVel = 0.6f, kAngAcc = 4.0f;
constexpr float kJointVel = 1.0f, kJointAcc = 4.0f;

// Positions are widened to double before they are subtracted, so the difference of two
// neighbouring float set-points gains no further rounding error.
struct V {
    double x, y, z;
};
V of(Pos p) { return {p.x, p.y, p.z}; }
double dist(V a, V b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }

// The planner measures orientation as the angle between unit quaternions
// (half the rotation angle of the tool); its limits apply to that angle.
double quat_angle(Quat a, Quat b)
{
    // conj(a) b, whose vector part is well conditioned for small angles
    const double w = double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    // At the 0.0006 allowed in one cycle the cosine w differs from 1 by about 1.8e-7, close to
    // what a float can resolve, while the vector part is still about 0.0006. An angle taken from w
    // alone would be mostly rounding noise.
    const double x = double(a.w) * b.x - double(a.x) * b.w - double(a.y) * b.z + double(a.z) * b.y;
    const double y = double(a.w) * b.y + double(a.x) * b.z - double(a.y) * b.w - double(a.z) * b.x;
    const double z = double(a.w) * b.z - double(a.x) * b.y + double(a.y) * b.x - double(a.z) * b.w;
    // q and -q are the same orientation, so the magnitude of w is used and the result stays
    // between 0 and pi/2. atan2 needs just the ratio of its arguments, so quaternions slightly off
    // unit length do not distort the angle.
    return std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w));
}

using planner_points::fk;
using planner_points::home_plus;
using planner_points::joint_point;
using planner_points::kHome;
using planner_points::Q;

PLAN_INPUT_POINT cart_point(ARM_CTRL_MODES mode, const Q& q, float blend = 0.0f, float rv = 1.0f)
{
    PLAN_INPUT_POINT p = joint_point(q, blend, rv);
    // Changing the mode is enough to turn the joint point into a Cartesian one, because its
    // pose_ahead[0] already holds a pose; line_to relies on the same when it adds its offset.
    p.input_condition = mode;
    return p;
}

PLAN_INPUT_POINT arc_point(const Q& via, const Q& end, float blend = 0.0f)
{
    // The joint values belong to the end of the arc, not to the via point. The poses are ordered
    // via first, end second, which is why the final check of a scenario reads pose_ahead[1] for an
    // arc.
    PLAN_INPUT_POINT p = joint_point(end, blend);
    p.input_condition = Circle_Mode;
    p.pose_ahead[0] = fk(via);
    p.pose_ahead[1] = fk(end);
    return p;
}

// A Cartesian target at an offset from a configuration, keeping its
// orientation (the joint reference is that configuration).
PLAN_INPUT_POINT line_to(const Q& ref, double dx, double dy, double dz, float blend = 0.0f,
                         ARM_CTRL_MODES mode = Line_Mode)
{
    PLAN_INPUT_POINT p = cart_point(mode, ref, blend);
    // Offsets count from ref, not from the previous target: (0.06, 0, 0) followed by (0.06, 0.06,
    // 0) is a second move of 60 mm along y. The joint values stay those of ref, so they do not
    // describe the shifted pose.
    p.pose_ahead[0].position.x += static_cast<float>(dx);
    p.pose_ahead[0].position.y += static_cast<float>(dy);
    p.pose_ahead[0].position.z += static_cast<float>(dz);
    return p;
}

// What one call of run() observed. The worst_* values are ratios, 1 meaning a step exactly at the
// limit, and they stay 0 when no segment of the matching kind ran, so a pure joint motion passes
// the tool checks without having measured anything.
struct Motion {
    int steps = 0;
    // Stays false when the run stops on an error, on failed inverse kinematics or at max_steps, so
    // tests must check it before they trust the other fields.
    bool ended = false;
    int err = 0;
    std::vector<uint32_t> section_ordinals;  // incomePointNumber at flag 1
    std::vector<uint32_t> reports;           // the application's reach reports
    // Kinds in the order they ran, with consecutive repeats merged: two lines in a row leave one
    // entry.
    std::vector<int> kinds;
    double worst_lin = 0, worst_ang = 0, worst_joint = 0;  // step / allowed step
    Pose last_pose{};
    Q last_joints;
    std::string failure;
};

// The library is driven through free functions without a handle, so its limits, ring and plan
// outlive a test. The fixture sets the limits and empties both tables before each test; a test
// that wants other limits overrides them after this.
class PlannerRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Success is 0 here but 1 for initialize_trajectory and for queueing a point. A fatal
        // failure in SetUp keeps the test body from running on a half-configured library.
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
        libalgo_set_control_loop_period(kT);
        const TcpCfg tcp = {kLinVel, kLinAcc, kAngVel, kAngAcc};
        libalgo_set_tcp_config(&tcp);
        float vel[8], acc[8];
        for (int i = 0; i < 8; ++i) {
            vel[i] = kJointVel;
            acc[i] = kJointAcc;
        }
        libalgo_set_joint_vel_maxlim(vel);
        libalgo_set_joint_acc_maxlim(acc);
        ASSERT_EQ(initialize_trajectory(), 1);
        libalgo_clear_queue_point();
        libalgo_clear_trajectory_data();
    }

    // The start point the application queues first: the present joints.
    void queue_start(const Q& q)
    {
        // The start point takes the first place in the ring and becomes point 0 of the plan. Moves
        // are therefore numbered from 1, and n moves without blends give n + 1 points and n
        // segments.
        PLAN_INPUT_POINT p = joint_point(q);
        ASSERT_EQ(libalgo_add_queue_point(&p), 1);
    }
    // ASSERT_ macros need a function returning void, and a failure leaves just this helper: the
    // test goes on with the point missing from the ring.
    void queue(const PLAN_INPUT_POINT& p) { ASSERT_EQ(libalgo_add_queue_point(&p), 1); }

    // Steps the planner like the planned-motion mode: joint set-points go to
    // the joints, poses through inverse kinematics.
    Motion run(const Q& start, float ratio_v, int max_steps = 200000)
    {
        // Each cycle feeds back the joints commanded by the cycle before, as if the arm followed
        // perfectly, and compares the new set-point with the previous one. The default of 200000
        // cycles is 200 s of motion at 1 ms; a plan that never finishes ends there with ended
        // still false.
        Motion r;
        Q q = start;
        // Starting from the pose of the start joints makes the very first set-point count as a
        // step too, so a jump at the beginning of the motion shows up.
        Pose pose = fk(q);
        bool have_pose = true;
        for (; r.steps < max_steps; ++r.steps) {
            float meas[8] = {0};
            for (size_t i = 0; i < q.size(); ++i)
                meas[i] = q[i];
            const TRAJECTORY_OUT o = Trajectory_Planning(meas);
            if (o.err_code != 0) {
                r.err = o.err_code;
                break;
            }
            const int kind = o.corrent_condition;
            if (r.kinds.empty() || r.kinds.back() != kind)
                r.kinds.push_back(kind);
            Pose now;
            Q qn = q;
            const bool joint_kind = kind == Joint_Mode || kind == Blend_JJBezier_Mode;
            // An end flag with None_Mode carries no set-point to follow. Leaving here keeps the
            // previous pose and joints as the final ones instead of overwriting them with an
            // output that has no target.
            if (o.flag_finish == TRAJECTORY_ALL_OVER && kind == None_Mode) {
                r.ended = true;
                break;
            }
            if (joint_kind) {
                for (size_t i = 0; i < q.size(); ++i)
                    qn[i] = o.joint_cmd[i];
                // The pose is kept up to date during joint segments as well, so the first
                // Cartesian set-point after one is measured against where the joints really left
                // the tool.
                now = fk(qn);
                for (size_t i = 0; i < q.size(); ++i)
                    r.worst_joint = std::max(r.worst_joint, double(std::fabs(qn[i] - q[i])) / (kJointVel * ratio_v * kT));
            } else {
                now = o.pose_cmd;
                float ref[8] = {0}, out[8] = {0};
                for (size_t i = 0; i < q.size(); ++i)
                    ref[i] = q[i];
                // The joints of the previous cycle serve as the reference for the solution, so the
                // chain of solutions starts at the given start configuration. A non-zero return
                // ends the run with a message, because later steps would build on unusable joints.
                if (inverse_kinematics(ref, &now, out, 0) != 0) {
                    r.failure = "inverse kinematics failed at step " + std::to_string(r.steps);
                    break;
                }
                for (size_t i = 0; i < q.size(); ++i)
                    qn[i] = out[i];
                if (have_pose) {
                    // Dividing by the step allowed at this speed ratio makes the result
                    // independent of the limits: 0.2 mm in one cycle at ratio 1 gives 0.2 / 0.25 =
                    // 0.8.
                    r.worst_lin = std::max(r.worst_lin, dist(of(now.position), of(pose.position)) / (kLinVel * ratio_v * kT));
                    r.worst_ang = std::max(r.worst_ang, quat_angle(now.quaternion, pose.quaternion) / (kAngVel * ratio_v * kT));
                }
            }
            pose = now;
            have_pose = true;
            q = qn;
            if (o.flag_finish == TRAJECTORY_SECTION_OVER)
                r.section_ordinals.push_back(o.incomePointNumber);
            // Number n means that the moves below n have been reached. At 1 nothing is reported,
            // at 2 move 1 is, and a jump from 1 to 3 reports 1 and 2 in the same cycle. The last
            // move gets no report this way, since no higher number follows it.
            while (o.incomePointNumber > r.reports.size() + 1)
                r.reports.push_back(static_cast<uint32_t>(r.reports.size() + 1));
            // Tested after the set-point has been taken over, so the final target is part of
            // last_pose and of the worst steps. The break skips the loop's own increment, hence
            // the explicit one.
            if (o.flag_finish == TRAJECTORY_ALL_OVER) {
                r.ended = true;
                r.steps++;
                break;
            }
        }
        r.last_pose = pose;
        r.last_joints = q;
        return r;
    }
};

// The moves are given as a function, not as a list, so that their poses are computed in the test
// body, after SetUp has chosen the robot type. Variants with a blend ratio need small wrappers
// because the pointer takes no argument.
struct Scenario {
    const char* name;
    std::vector<PLAN_INPUT_POINT> (*moves)();
    bool joint_end;  // the last move is a joint move
    // Follows from the moves: the corner at the first target stays sharp and the last target has
    // no corner, so n moves with usable ratios give n - 2 blends, for example 3 for the five of
    // mixed_blended.
    int blends;      // blend segments the table must hold
};

std::vector<PLAN_INPUT_POINT> three_lines(float blend)
{
    return {line_to(kHome, 0.06, 0, 0, blend), line_to(kHome, 0.06, 0.06, 0, blend),
            line_to(kHome, 0.0, 0.06, 0.03, blend)};
}
std::vector<PLAN_INPUT_POINT> three_lines_sharp() { return three_lines(0.0f); }
std::vector<PLAN_INPUT_POINT> three_lines_blended() { return three_lines(0.5f); }

std::vector<PLAN_INPUT_POINT> rotating_lines()
{
    // The orientation needs longer than the translation on the first move.
    return {cart_point(Line_Mode, home_plus(0.01f, 0, 0, 0.3f, 0.2f, 0.4f), 0.4f),
            cart_point(Line_Mode, home_plus(0.1f, 0.05f, 0, 0.3f, 0.2f, 0.4f), 0.4f),
            cart_point(Line_Mode, home_plus(0.1f, 0.15f, -0.1f, 0.1f, 0.1f, 0.2f), 0.0f)};
}

std::vector<PLAN_INPUT_POINT> arc_of_three()
{
    // A single queued move: the start point, the via point and the end are the three points of the
    // arc.
    return {arc_point(home_plus(0.15f, 0.05f, 0.0f), home_plus(0.3f, 0.0f, 0.1f))};
}

std::vector<PLAN_INPUT_POINT> one_joint_move()
{
    return {joint_point(home_plus(0.4f, -0.2f, 0.3f, 0.5f, -0.3f, 0.6f))};
}

std::vector<PLAN_INPUT_POINT> spline_of_ten()
{
    // Nine targets and the start point make the ten points. x advances by 15 mm each time, so no
    // two neighbours coincide; a repeated point would turn its segment into a line and raise a
    // warning.
    std::vector<PLAN_INPUT_POINT> v;
    for (int i = 1; i <= 9; ++i)
        v.push_back(line_to(kHome, 0.015 * i, 0.03 * std::sin(0.7 * i), 0.01 * std::cos(0.5 * i), 0.0f,
                            Nurbs_Mode));
    return v;
}

std::vector<PLAN_INPUT_POINT> mixed(float blend)
{
    // The five moves pass through joint to line, line to arc, arc to joint and joint to line. With
    // a blend ratio the last three of these corners are rounded, so each blend joins a different
    // pair of kinds.
    const Q a = home_plus(0.15f, 0.1f, -0.1f, 0.1f, 0.1f, 0.1f);
    const Q b = home_plus(0.2f, 0.05f, -0.15f, 0.1f, 0.1f, 0.1f);
    PLAN_INPUT_POINT l = cart_point(Line_Mode, b, blend);
    const Q via = home_plus(0.26f, 0.1f, -0.1f, 0.1f, 0.1f, 0.1f);
    const Q end = home_plus(0.3f, 0.15f, -0.05f, 0.1f, 0.1f, 0.1f);
    return {joint_point(a, blend), l, arc_point(via, end, blend), joint_point(home_plus(0.0f, 0.1f, 0.1f), blend),
            cart_point(Line_Mode, home_plus(-0.05f, 0.15f, 0.1f), blend)};
}
std::vector<PLAN_INPUT_POINT> mixed_sharp() { return mixed(0.0f); }
std::vector<PLAN_INPUT_POINT> mixed_blended() { return mixed(0.3f); }

std::vector<PLAN_INPUT_POINT> joints_blended()
{
    return {joint_point(home_plus(0.3f, 0.1f, 0.1f, 0.2f), 0.3f), joint_point(home_plus(0.6f, 0.2f, 0.0f, 0.4f), 0.3f),
            joint_point(home_plus(0.6f, -0.1f, 0.3f, 0.0f), 0.3f)};
}

std::vector<PLAN_INPUT_POINT> lines_with_single_spline()
{
    // One spline target between two lines forms a run of just two points, its start and its end.
    return {line_to(kHome, 0.05, 0, 0), line_to(kHome, 0.05, 0.04, 0, 0.0f, Nurbs_Mode),
            line_to(kHome, 0.0, 0.04, 0.02)};
}

class Scenarios : public PlannerRun, public ::testing::WithParamInterface<Scenario> {};

// Every scenario runs to its end within the limits, reports each queued move
// once and leaves an empty table.
TEST_P(Scenarios, RunsToTheLastTargetWithinTheLimits)
{
    const Scenario& s = GetParam();
    const std::vector<PLAN_INPUT_POINT> moves = s.moves();
    queue_start(kHome);
    for (const PLAN_INPUT_POINT& p : moves)
        queue(p);
    // Pre-planning moves the whole motion from the ring into the plan table, which is why the ring
    // must be empty afterwards and the table is inspected before the run consumes it.
    const PRE_PLANNING_OUT pre = Trajectory_Pre_Planning();
    ASSERT_EQ(pre.error, NO_ERROR);
    EXPECT_EQ(libalgo_get_trajectory_end_point_number(), 0);
    const TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    int blends = 0;
    // A plan of point_count points has one segment fewer, segment j leading from point j to j + 1.
    // The comparison counts a blend of any kind and relies on the blend modes being numbered from
    // Blend_JJBezier_Mode upwards, after the plain modes.
    for (int j = 0; j + 1 < plan->point_count; ++j)
        blends += plan->segment_mode[j] >= Blend_JJBezier_Mode;
    EXPECT_EQ(blends, s.blends);

    const Motion r = run(kHome, 1.0f);
    ASSERT_TRUE(r.failure.empty()) << r.failure;
    ASSERT_EQ(r.err, 0);
    ASSERT_TRUE(r.ended);
    // The 2 percent margin lets a tool step reach 0.255 mm instead of 0.25 mm.
    EXPECT_LE(r.worst_lin, 1.02);
    EXPECT_LE(r.worst_ang, 1.02);
    EXPECT_LE(r.worst_joint, 1.02);

    const PLAN_INPUT_POINT& last = moves.back();
    // A joint move must arrive at its joint values, a Cartesian move at its pose. The joints of a
    // Cartesian target are a reference and may belong to another pose, so they are not compared.
    if (s.joint_end) {
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(r.last_joints[i], last.joint[i], 1e-5) << i;
    } else {
        const Pose& target = last.input_condition == Circle_Mode ? last.pose_ahead[1] : last.pose_ahead[0];
        EXPECT_LT(dist(of(r.last_pose.position), of(target.position)), 1e-4);
        EXPECT_LT(quat_angle(r.last_pose.quaternion, target.quaternion), 1e-3);
    }
    // One reach report per queued move but the last, in order.
    ASSERT_EQ(r.reports.size(), moves.size() - 1);
    for (size_t i = 0; i < r.reports.size(); ++i)
        EXPECT_EQ(r.reports[i], i + 1);
    // Without blends each move is one segment: all but the last end with the section flag, the
    // last with the all-over flag. Blends add segments of their own, so the flags no longer match
    // the moves one to one.
    if (s.blends == 0) {
        ASSERT_EQ(r.section_ordinals.size(), moves.size() - 1);
        for (size_t i = 0; i < r.section_ordinals.size(); ++i)
            EXPECT_EQ(r.section_ordinals[i], i + 1);
    }
    EXPECT_EQ(libalgo_get_trajectory_data()->point_count, 0);
    const float zero[8] = {0};
    // Stepping on after the end must keep answering with the end flag instead of planning from an
    // emptied table.
    EXPECT_EQ(Trajectory_Planning(zero).flag_finish, TRAJECTORY_ALL_OVER);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Scenarios,
    ::testing::Values(Scenario{"ThreeLinesSharp", three_lines_sharp, false, 0},
                      Scenario{"ThreeLinesBlended", three_lines_blended, false, 1},
                      Scenario{"RotatingLinesBlended", rotating_lines, false, 1},
                      Scenario{"ArcOfThreePoints", arc_of_three, false, 0},
                      Scenario{"JointMove", one_joint_move, true, 0},
                      Scenario{"JointsBlended", joints_blended, true, 1},
                      Scenario{"SplineOfTenPoints", spline_of_ten, false, 0},
                      Scenario{"LinesAroundOneSplinePoint", lines_with_single_spline, false, 0},
                      Scenario{"MixedSharp", mixed_sharp, false, 0},
                      Scenario{"MixedBlended", mixed_blended, false, 3}),
    [](const ::testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

// ---- corners ---------------------------------------------------------------

struct Corner {
    const char* name;
    double second_length;  // of the move that ends at the second corner
    float first_blend, second_blend;
    bool blended;
};

class Corners : public PlannerRun, public ::testing::WithParamInterface<Corner> {};

// The corner at the first target is never rounded; the second is, unless its
// ratio is 0 or the radius comes to 1 mm or less.
TEST_P(Corners, BlendOnlyWhereTheRadiusAllows)
{
    const Corner& c = GetParam();
    queue_start(kHome);
    // The targets form two right angles: 80 mm along x, second_length along y, then 80 mm back.
    // The large ratio on the first target would round that corner if the planner allowed it.
    const PLAN_INPUT_POINT t1 = line_to(kHome, 0.08, 0, 0, c.first_blend);
    const PLAN_INPUT_POINT t2 = line_to(kHome, 0.08, c.second_length, 0, c.second_blend);
    const PLAN_INPUT_POINT t3 = line_to(kHome, 0.0, c.second_length, 0.0);
    queue(t1);
    queue(t2);
    queue(t3);
    ASSERT_EQ(Trajectory_Pre_Planning().error, NO_ERROR);
    const TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    EXPECT_EQ(plan->segment_mode[0], Line_Mode);
    EXPECT_LT(dist(of(plan->point[1][0].position), of(t1.pose_ahead[0].position)), 1e-7);
    if (c.blended) {
        // A blend replaces its corner by an entry and an exit point, so three moves give 5 points
        // instead of 4 and the blend is segment 2.
        ASSERT_EQ(plan->point_count, 5);
        EXPECT_EQ(plan->segment_mode[1], Line_Mode);
        EXPECT_EQ(plan->segment_mode[2], Blend_LLCircle_Mode);
        EXPECT_EQ(plan->segment_mode[3], Line_Mode);
        // Both blend points lie at the same distance from the corner.
        const V corner = of(t2.pose_ahead[0].position);
        const double r = dist(of(plan->point[2][0].position), corner);
        EXPECT_GT(r, 0.001);
        EXPECT_NEAR(dist(of(plan->point[3][0].position), corner), r, 1e-6);
        // The blend counts with the move that leaves the corner, the third one, so the second
        // target is already behind when the blend runs.
        EXPECT_EQ(plan->source_ordinal[2], 3);
    } else {
        ASSERT_EQ(plan->point_count, 4);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(plan->segment_mode[j], Line_Mode) << j;
        EXPECT_LT(dist(of(plan->point[2][0].position), of(t2.pose_ahead[0].position)), 1e-7);
    }
    const Motion r = run(kHome, 1.0f);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.reports.size(), 2u);
}

// The admissible radius of 1.5 mm times the ratio decides: 0.5 gives 0.75 mm, below the 1 mm
// threshold, and 1.0 gives 1.5 mm, above it.
INSTANTIATE_TEST_SUITE_P(
    Radii, Corners,
    ::testing::Values(Corner{"SecondCornerBlended", 0.06, 0.9f, 0.5f, true},
                      Corner{"RatioZeroKeepsTheCorner", 0.06, 0.9f, 0.0f, false},
                      // 4.5 mm leave 1.5 mm of admissible radius
                      Corner{"HalfOfOnePointFiveMillimetresIsSharp", 0.0045, 0.9f, 0.5f, false},
                      Corner{"OnePointFiveMillimetresIsBlended", 0.0045, 0.9f, 1.0f, true}),
    [](const ::testing::TestParamInfo<Corner>& i) { return std::string(i.param.name); });

struct Scale {
    float blend;
    double expected_d;  // distance of the blend ends; 0 = not checked
};

class BlendSpeed : public PlannerRun, public ::testing::WithParamInterface<Scale> {};

// A short blend gets a share of the tool limits: 25 times its chord.
TEST_P(BlendSpeed, ShortBlendsAreSlowed)
{
    // The path turns by 90 degrees at (0.1, 0.1), so a blend radius r puts the blend ends r *
    // sqrt(2) apart.
    const Scale& c = GetParam();
    queue_start(kHome);
    queue(line_to(kHome, 0.1, 0, 0));
    queue(line_to(kHome, 0.1, 0.1, 0, c.blend));
    queue(line_to(kHome, 0.2, 0.1, 0));
    ASSERT_EQ(Trajectory_Pre_Planning().error, NO_ERROR);
    const TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    ASSERT_EQ(plan->segment_mode[2], Blend_LLCircle_Mode);
    const double d = dist(of(plan->point[2][0].position), of(plan->point[3][0].position));
    // The two branches meet at 0.04, where 25 * 0.04 = 1. A chord of 0.02 gives 0.5 and thus 0.125
    // m/s; ratio 0.5 gives 0.0485 * 1.414 = 0.069, long enough for the full limits.
    const double scale = d < 0.04 ? 25.0 * d : 1.0;
    if (c.expected_d > 0) {
        EXPECT_NEAR(d, c.expected_d, 1e-6);
        EXPECT_NEAR(plan->pos_vmax[2], 25.0 * c.expected_d * kLinVel, 2e-5);
    }
    EXPECT_NEAR(plan->pos_vmax[2], kLinVel * scale, 1e-6);
    EXPECT_NEAR(plan->att_vmax[2], kAngVel * scale, 1e-6);
    // The reduction touches the speeds of the blend alone: its accelerations and the line after it
    // keep the configured values.
    EXPECT_FLOAT_EQ(plan->pos_acc[2], kLinAcc);
    EXPECT_FLOAT_EQ(plan->att_acc[2], kAngAcc);
    EXPECT_FLOAT_EQ(plan->pos_vmax[3], kLinVel);
}

// 0.097 m fit on either side of the right angle; 0.02/sqrt(2) of them give
// blend ends 0.02 m apart, hence half the limits.
INSTANTIATE_TEST_SUITE_P(Chords, BlendSpeed,
                         ::testing::Values(Scale{static_cast<float>(0.02 / std::sqrt(2.0) / 0.097), 0.02},
                                           Scale{0.5f, 0.0}));

// A short translation under a long rotation is stretched to end with the
// rotation, and then at rest.
TEST_F(PlannerRun, TranslationStretchedToTheRotationEndsAtRest)
{
    queue_start(kHome);
    PLAN_INPUT_POINT t1 = line_to(kHome, 0.005, 0, 0);
    t1.pose_ahead[0].quaternion = fk(home_plus(0, 0, 0, 0.3f, 0.2f, 0.4f)).quaternion;
    // The second move continues in the same direction with the same orientation, so pre-planning
    // sees a straight passage and allows a speed above zero between the two.
    PLAN_INPUT_POINT t2 = t1;
    t2.pose_ahead[0].position.x += 0.1f;
    queue(t1);
    queue(t2);
    ASSERT_EQ(Trajectory_Pre_Planning().error, NO_ERROR);
    TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    // Must be read before the first step: that step builds the profiles of the segment, stretches
    // the translation and sets this speed to 0.
    ASSERT_GT(plan->pos_junction_speed[1], 0.0f);
    const float q[8] = {0};
    const TRAJECTORY_OUT o = Trajectory_Planning(q);
    EXPECT_EQ(o.flag_finish, TRAJECTORY_CONTINUE);
    EXPECT_EQ(plan->pos_profile.total_cycles, plan->att_profile.total_cycles);
    // From rest to rest, 5 mm at a constant kLinAcc would take about 112 cycles, so more than 300
    // shows that the rotation sets the duration.
    EXPECT_GT(plan->att_profile.total_cycles, 300);
    EXPECT_EQ(plan->pos_junction_speed[1], 0.0f);
    // One cycle has already been taken, so the first step measured here spans two cycles. The
    // motion is just leaving rest, which keeps that step far below the limit.
    const Motion r = run(kHome, 1.0f);
    ASSERT_TRUE(r.ended);
    EXPECT_LE(r.worst_lin, 1.02);
    EXPECT_LE(r.worst_ang, 1.02);
}

// ---- splines ---------------------------------------------------------------

TEST_F(PlannerRun, RepeatedSplinePointBecomesALineAndWarns)
{
    queue_start(kHome);
    queue(line_to(kHome, 0.02, 0.01, 0, 0.0f, Nurbs_Mode));
    queue(line_to(kHome, 0.04, 0.0, 0, 0.0f, Nurbs_Mode));
    queue(line_to(kHome, 0.04, 0.0, 0, 0.0f, Nurbs_Mode));
    queue(line_to(kHome, 0.06, 0.02, 0, 0.0f, Nurbs_Mode));
    queue(line_to(kHome, 0.08, 0.0, 0, 0.0f, Nurbs_Mode));
    const PRE_PLANNING_OUT pre = Trajectory_Pre_Planning();
    ASSERT_EQ(pre.error, NO_ERROR);
    // The warning names the move whose target repeats the one before, here the third.
    EXPECT_EQ(pre.warning, 3);
    const TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    EXPECT_EQ(plan->segment_mode[2], Line_Mode);
    EXPECT_EQ(plan->segment_mode[1], Nurbs_Mode);
    EXPECT_EQ(plan->segment_mode[3], Nurbs_Mode);
    // Two runs of three points each, one after the other in the spline tables.
    EXPECT_EQ(plan->nurbs_count[0], 3.0f);
    EXPECT_EQ(plan->nurbs_start[3], 3.0f);
    EXPECT_EQ(plan->nurbs_run[3], 1.0f);
    const Motion r = run(kHome, 1.0f);
    ASSERT_TRUE(r.ended);
    EXPECT_LE(r.worst_lin, 1.02);
    EXPECT_LT(dist(of(r.last_pose.position), of(line_to(kHome, 0.08, 0.0, 0).pose_ahead[0].position)), 1e-4);
}

// ---- empty and refused plans ---------------------------------------------------

TEST_F(PlannerRun, ClearedRingIsANullPlan)
{
    queue_start(kHome);
    queue(line_to(kHome, 0.05, 0, 0));
    libalgo_clear_queue_point();
    // An empty ring is answered with NULL_ERROR, unlike a ring holding just the start point, which
    // plans without error.
    EXPECT_EQ(Trajectory_Pre_Planning().error, NULL_ERROR);
    EXPECT_EQ(libalgo_get_trajectory_data()->point_count, 0);
}

TEST_F(PlannerRun, StartPointAloneEndsAtTheFirstStep)
{
    queue_start(kHome);
    ASSERT_EQ(Trajectory_Pre_Planning().error, NO_ERROR);
    // One point has no segment, so the first step has nothing to follow: it reports the end with
    // point number 0 and clears the table.
    EXPECT_EQ(libalgo_get_trajectory_data()->point_count, 1);
    const float q[8] = {0};
    const TRAJECTORY_OUT o = Trajectory_Planning(q);
    EXPECT_EQ(o.flag_finish, TRAJECTORY_ALL_OVER);
    EXPECT_EQ(o.point_number, 0);
    EXPECT_EQ(libalgo_get_trajectory_data()->point_count, 0);
}

struct Refusal {
    const char* name;
    ARM_CTRL_MODES mode;
    float ratio_v, ratio_a;
    float tcp_linear_vel;  // the tool speed limit configured
    float joint_vel;       // the joint speed limit configured
    bool refused;
};

class Refusals : public PlannerRun, public ::testing::WithParamInterface<Refusal> {};

// A ratio or limit that would give an empty profile (a jump to the target)
// refuses the whole motion; limits a move does not scale do not matter.
TEST_P(Refusals, BrokenRatiosAndLimitsPlanNothing)
{
    const Refusal& c = GetParam();
    const TcpCfg tcp = {c.tcp_linear_vel, kLinAcc, kAngVel, kAngAcc};
    libalgo_set_tcp_config(&tcp);
    float vel[8];
    for (float& v : vel)
        v = c.joint_vel;
    libalgo_set_joint_vel_maxlim(vel);
    queue_start(kHome);
    queue(line_to(kHome, 0.03, 0, 0));
    PLAN_INPUT_POINT p = c.mode == Joint_Mode ? joint_point(home_plus(0.2f, 0, 0)) : line_to(kHome, 0.03, 0.03, 0);
    // The ratios belong to the second move alone, the line before it stays valid. A refusal must
    // still drop both, which the empty table below proves.
    p.ratio_v = c.ratio_v;
    p.ratio_a = c.ratio_a;
    queue(p);
    if (c.mode == Joint_Mode) {
        // the line before it needs a usable tool limit
        const TcpCfg ok = {kLinVel, kLinAcc, kAngVel, kAngAcc};
        if (!(c.tcp_linear_vel > 0.0f))
            libalgo_set_tcp_config(&ok);
    }
    const PRE_PLANNING_OUT pre = Trajectory_Pre_Planning();
    // Checked before the cases part, since the ring is emptied whether the plan is accepted or
    // refused.
    EXPECT_EQ(libalgo_get_trajectory_end_point_number(), 0);
    if (!c.refused) {
        EXPECT_EQ(pre.error, NO_ERROR);
        return;
    }
    EXPECT_EQ(pre.error, NULL_ERROR);
    EXPECT_EQ(libalgo_get_trajectory_data()->point_count, 0);
    const float q[8] = {0};
    EXPECT_EQ(Trajectory_Planning(q).flag_finish, TRAJECTORY_ALL_OVER);
}

const float kNaN = std::nanf("");
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(Refusal{"SpeedRatioZero", Line_Mode, 0.0f, 1.0f, kLinVel, kJointVel, true},
                      Refusal{"AccelerationRatioNegative", Line_Mode, 1.0f, -0.5f, kLinVel, kJointVel, true},
                      Refusal{"SpeedRatioNaN", Joint_Mode, kNaN, 1.0f, kLinVel, kJointVel, true},
                      Refusal{"ToolSpeedLimitZero", Line_Mode, 1.0f, 1.0f, 0.0f, kJointVel, true},
                      Refusal{"JointSpeedLimitInfinite", Joint_Mode, 1.0f, 1.0f, kLinVel, INFINITY, true},
                      Refusal{"JointSpeedLimitZero", Joint_Mode, 1.0f, 1.0f, kLinVel, 0.0f, true},
                      Refusal{"JointMoveIgnoresToolLimits", Joint_Mode, 1.0f, 1.0f, 0.0f, kJointVel, false}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// ---- continuation after a pause ---------------------------------------------------

TEST_F(PlannerRun, ContinueRestartsALineFromRestWithACappedEndSpeed)
{
    queue_start(kHome);
    const PLAN_INPUT_POINT t1 = line_to(kHome, 0.1, 0, 0);
    const PLAN_INPUT_POINT t2 = line_to(kHome, 0.2, 0, 0);
    queue(t1);
    queue(t2);
    ASSERT_EQ(Trajectory_Pre_Planning().error, NO_ERROR);
    TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    const float junction = plan->pos_junction_speed[1];
    ASSERT_GT(junction, 0.2f);  // collinear: the lines are passed at speed
    const float q[8] = {0};
    TRAJECTORY_OUT last{};
    // Run the first line until about a millimetre is left, then rest there.
    for (int i = 0; i < 5000; ++i) {
        last = Trajectory_Planning(q);
        ASSERT_EQ(last.point_number, 1);
        if (dist(of(last.pose_cmd.position), of(t1.pose_ahead[0].position)) < 0.001)
            break;
    }
    const double rest = dist(of(last.pose_cmd.position), of(t1.pose_ahead[0].position));
    ASSERT_LT(rest, 0.001);
    const float cap = Trajectory_continue(&last);
    // The speed that can be gained from rest over the remaining distance when the acceleration
    // follows a half sine with peak kLinAcc: such a ramp to v covers pi * v * v / (4 * a). For 1
    // mm left this is about 0.045 m/s, far below the planned junction speed.
    EXPECT_NEAR(cap, 2.0 * std::sqrt(rest * kLinAcc / M_PI), 2e-4);
    EXPECT_FLOAT_EQ(plan->pos_junction_speed[1], cap);
    EXPECT_NEAR(plan->pos_length[0], rest, 2e-6);

    // The segment starts again from rest at the stop point and reaches t1.
    const TRAJECTORY_OUT first = Trajectory_Planning(q);
    // The first step must start from rest: 1.6 * 0.001 * 0.001 is 1.6 micrometres, against 250 at
    // full speed.
    EXPECT_LT(dist(of(first.pose_cmd.position), of(last.pose_cmd.position)), kLinAcc * kT * kT);
    Pose prev = first.pose_cmd;
    double worst = 0;
    TRAJECTORY_OUT o = first;
    for (int i = 0; i < 20000 && o.flag_finish != TRAJECTORY_ALL_OVER; ++i) {
        o = Trajectory_Planning(q);
        worst = std::max(worst, dist(of(o.pose_cmd.position), of(prev.position)) / (kLinVel * kT));
        prev = o.pose_cmd;
    }
    EXPECT_EQ(o.flag_finish, TRAJECTORY_ALL_OVER);
    EXPECT_LE(worst, 1.02);
    EXPECT_LT(dist(of(prev.position), of(t2.pose_ahead[0].position)), 1e-4);
}

// ---- a full ring ---------------------------------------------------------------

class FullRing : public PlannerRun, public ::testing::WithParamInterface<int> {};

// Blends take table room; those that do not fit beside the queued points are
// not made, and every queued point is still planned and reached.
TEST_P(FullRing, BlendedSquaresRunToTheEnd)
{
    const int moves = GetParam();
    const double c[4][2] = {{0.03, 0}, {0.03, 0.03}, {0, 0.03}, {0, 0}};
    queue_start(kHome);
    // The targets go round a 30 mm square, so neighbouring moves meet at a right angle and each
    // corner past the first could be blended if the table had room.
    for (int i = 0; i < moves; ++i)
        queue(line_to(kHome, c[i % 4][0], c[i % 4][1], 0, 0.5f));
    ASSERT_EQ(libalgo_get_trajectory_end_point_number(), moves + 1);
    ASSERT_EQ(Trajectory_Pre_Planning().error, NO_ERROR);
    const TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    int blends = 0;
    for (int j = 0; j + 1 < plan->point_count; ++j)
        blends += plan->segment_mode[j] == Blend_LLCircle_Mode;
    EXPECT_LE(plan->point_count, TRAJECTORY_MAX_POINTS);
    // Each blend adds one row. With 149 moves, 150 queued points and 147 corners would need 297
    // rows; with 298 moves the queued points alone take 299, which leaves room for few of the 296
    // corners.
    EXPECT_EQ(plan->point_count, moves + 1 + blends);
    const int corners = moves - 2;  // all but the first target and the last
    EXPECT_EQ(blends, std::min(corners, TRAJECTORY_MAX_POINTS - moves - 1));
    // The longer limit of 2000 s of motion suits up to 298 moves, many of them with sharp corners.
    const Motion r = run(kHome, 1.0f, 2000000);
    ASSERT_TRUE(r.failure.empty()) << r.failure;
    ASSERT_EQ(r.err, 0);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.reports.size(), static_cast<size_t>(moves - 1));
    EXPECT_LE(r.worst_lin, 1.02);
    EXPECT_LT(dist(of(r.last_pose.position), of(line_to(kHome, c[(moves - 1) % 4][0], c[(moves - 1) % 4][1], 0).pose_ahead[0].position)), 1e-4);
}

// 298 moves and the start point fill the ring.
INSTANTIATE_TEST_SUITE_P(Sizes, FullRing, ::testing::Values(149, 298));

}  // namespace
