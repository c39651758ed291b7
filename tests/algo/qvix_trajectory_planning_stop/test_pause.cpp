// Pause, continue and slow stop on planned motions: the paused path against
// the unpaused one, the braking time, and the braking cases of one segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "../planner_points.h"
#include "libalgo_interface.h"
#include "pause.h"
#include "qvix_kinematics.h"

namespace {

// Plans short motions from a home position, interrupts them with algo_pause or algo_slow_stop and
// examines the set-points that come out. plan() queues the points and pre-plans them; run() then
// asks for one set-point per period, switches to the pause call at the chosen step and afterwards
// resumes. The plan lives in the library and is shared by all these calls, so it is cleared before
// each test and planned anew for each run. Tests of single braking cases skip run() and read that
// plan directly.
constexpr float kT = 0.001f;
constexpr double kPi = 3.141592653589793;

using planner_points::fk;
using planner_points::home_plus;
using planner_points::joint_point;
using planner_points::kHome;
using planner_points::Q;

// The offsets are added to the pose that joint_point supplies for ref, so points of one motion are
// given from a common origin and not from one another: x offsets of 0.05 and 0.15 make a second
// line of 0.1.
PLAN_INPUT_POINT offset_point(ARM_CTRL_MODES mode, double dx, double dy, double dz,
                              float blend = 0.0f, const Q& ref = kHome)
{
    PLAN_INPUT_POINT p = joint_point(ref, blend);
    p.input_condition = mode;
    p.pose_ahead[0].position.x += static_cast<float>(dx);
    p.pose_ahead[0].position.y += static_cast<float>(dy);
    p.pose_ahead[0].position.z += static_cast<float>(dz);
    return p;
}

// The first three offsets go to pose_ahead[0] and the last three to pose_ahead[1], both counted
// from home.
PLAN_INPUT_POINT arc_point(double vx, double vy, double vz, double ex, double ey, double ez)
{
    PLAN_INPUT_POINT p = offset_point(Circle_Mode, vx, vy, vz);
    p.pose_ahead[1] = p.pose_ahead[0];
    // The copy above brought the orientation along but also the first point's offsets, so the
    // position goes back to home before the second offsets are added.
    p.pose_ahead[1].position = fk(kHome).position;
    p.pose_ahead[1].position.x += static_cast<float>(ex);
    p.pose_ahead[1].position.y += static_cast<float>(ey);
    p.pose_ahead[1].position.z += static_cast<float>(ez);
    return p;
}

using Moves = std::vector<PLAN_INPUT_POINT>;

Moves a_line()
{
    // translation and rotation together
    PLAN_INPUT_POINT p = offset_point(Line_Mode, 0.12, -0.05, 0.04);
    // Needed for its orientation alone; taking its position as well would overwrite the offset.
    const Pose r = fk(home_plus(0, 0, 0, 0.2f, -0.1f, 0.3f));
    p.pose_ahead[0].quaternion = r.quaternion;
    return {p};
}
Moves an_arc() { return {arc_point(0.06, 0.06, 0.0, 0.12, 0.0, 0.02)}; }
// The middle point alone has a non-zero blend value, so the blend is requested where the line
// meets the arc.
Moves a_bezier_blend()
{
    return {offset_point(Line_Mode, 0.05, 0, 0), offset_point(Line_Mode, 0.1, 0.0, 0.0, 0.6f),
            arc_point(0.14, 0.04, 0.0, 0.1, 0.08, 0.0)};
}
// Six points that advance by 0.02 in x while y and z follow a sine and a cosine.
Moves a_spline()
{
    Moves v;
    for (int i = 1; i <= 6; ++i)
        v.push_back(offset_point(Nurbs_Mode, 0.02 * i, 0.03 * std::sin(0.7 * i),
                                 0.01 * std::cos(0.5 * i)));
    return v;
}
// As with the Cartesian blend, the value is set on the middle point alone.
Moves a_joint_blend()
{
    return {joint_point(home_plus(0.3f, -0.1f, 0.2f, 0.2f)),
            joint_point(home_plus(0.6f, -0.2f, 0.1f, 0.4f), 0.6f),
            joint_point(home_plus(0.7f, 0.1f, -0.1f, 0.3f))};
}
// The lines have the same direction, so there is no corner to slow down for. The jump test needs
// that speed near the end of the first line.
Moves two_collinear_lines()
{
    return {offset_point(Line_Mode, 0.05, 0, 0), offset_point(Line_Mode, 0.15, 0, 0)};
}

// What run() records. path holds the set-points from normal periods and from pauses in one
// sequence. With two pauses, pause_periods and brake_bound are sums over both, while paused_until
// is overwritten and marks the end of the second.
struct Trace {
    std::vector<Pos> path;
    int pause_periods = 0;
    int brake_bound = 0;
    std::vector<int> flags; // pause flags in order
    size_t paused_until = 0; // path entries up to the end of the pause
    bool ended = false;
};

class Pause : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
        libalgo_set_control_loop_period(kT);
        const TcpCfg tcp = {0.25f, 1.6f, 0.6f, 4.0f};
        libalgo_set_tcp_config(&tcp);
        float vel[8], acc[8];
        // With these limits a joint at full speed brakes in pi * 1 / (2 * 4) / 0.001, about 393
        // periods.
        for (int i = 0; i < 8; ++i) {
            vel[i] = 1.0f;
            acc[i] = 4.0f;
        }
        libalgo_set_joint_vel_maxlim(vel);
        libalgo_set_joint_acc_maxlim(acc);
        ASSERT_EQ(initialize_trajectory(), 1);
        // Queue and plan outlive a test inside the library, so leftovers of the previous one have
        // to go.
        libalgo_clear_queue_point();
        libalgo_clear_trajectory_data();
    }
    // Home is queued first as the start of the motion, so the plan counts one point more than
    // moves. The function has to return void because of the fatal assertions in it.
    void plan(const Moves& moves)
    {
        PLAN_INPUT_POINT s = joint_point(kHome);
        ASSERT_EQ(libalgo_add_queue_point(&s), 1);
        for (const auto& m : moves)
            ASSERT_EQ(libalgo_add_queue_point(&m), 1);
        ASSERT_EQ(Trajectory_Pre_Planning().error, 0);
    }
    // Tip position of a set-point. In the joint modes it is computed from the joint command, which
    // is also stored in q, and run() feeds q back as the measured angles. In the other modes the
    // pose is read directly and q keeps its last joint values.
    static Pos position_of(const TRAJECTORY_OUT& o, Q* q)
    {
        const int k = o.corrent_condition;
        if (k == Joint_Mode || k == Blend_JJBezier_Mode) {
            for (size_t i = 0; i < q->size(); ++i)
                (*q)[i] = o.joint_cmd[i];
            return fk(*q).position;
        }
        return o.pose_cmd.position;
    }
    // Braking time bound of the running segment, in periods: what is left
    // of an acceleration phase plus the braking from the cruise speed.
    static int brake_bound()
    {
        const TRAJECTORY_PLAN* P = libalgo_get_trajectory_data();
        // Counts from one, hence the a - 1 below; a segment must be running when this is called.
        const int a = P->trajectory_point_number;
        const ARM_CTRL_MODES m = P->segment_mode[a - 1];
        double worst = 0;
        // Keeps the slowest axis, since the pause isn't over until the last one rests.
        auto axis = [&](const SINE_SPEED_PROFILE& p, int k, double acc) {
            // A profile without cycles doesn't move, and a zero acceleration would divide by zero.
            if (p.total_cycles == 0 || acc == 0)
                return;
            // A pause during the ramp lets the ramp finish before braking, so the remaining cycles
            // count too. With 45 of 245 cycles done, peak speed 0.25 and acceleration 1.6, the
            // bound is 200 + 245.4 periods.
            const double rest = k < p.acc_cycles ? p.acc_cycles - k : 0;
            worst = std::max(worst, rest + kPi * std::fabs(p.peak_speed) / (2 * std::fabs(acc)) / kT);
        };
        if (m == Joint_Mode || m == Blend_JJBezier_Mode) {
            const int n = P->joint_cycle + P->joint_cycle_offset;
            for (int i = 0; i < 6; ++i) {
                axis(P->joint_plan[i], n, P->joint_move.max_acc[i]);
                // The following move counts from its own start cycle. Before that the difference
                // is negative, so the rest computed from it also covers the wait until the move
                // begins.
                axis(P->joint_plan_next[i], n - P->joint_blend_start_cycle,
                     P->joint_move_next.max_acc[i]);
            }
        } else {
            // Arcs keep their own profile and acceleration but share the cycle counter with the
            // lines.
            const bool arc = m == Circle_Mode || m == Blend_LLCircle_Mode;
            axis(arc ? P->arc_profile : P->pos_profile, P->pos_cycle,
                 arc ? P->arc_acc : P->pos_acc[a - 1]);
            axis(P->att_profile, P->att_cycle, P->att_acc[a - 1]);
        }
        // Rounded up, with two periods to spare for the rounding of cycle counts.
        return static_cast<int>(std::ceil(worst)) + 2;
    }
    // One call per period until the motion ends. Steps count from zero, so the default -1 for
    // pause_again, or -1 as pause_at, matches no step and means no pause.
    Trace run(int pause_at, bool slow_stop = false, int pause_again = -1)
    {
        Trace r;
        Q q = kHome;
        float meas[8] = {0};
        for (int step = 0; step < 100000; ++step) {
            // Returns the last joint command as the measurement, as if the robot followed it
            // exactly.
            std::copy(q.begin(), q.end(), meas);
            if (step == pause_at || step == pause_again) {
                // Read before the first pause call, while the plan still describes the undisturbed
                // segment.
                r.brake_bound += brake_bound();
                for (int i = 0; i < 100000; ++i) {
                    std::copy(q.begin(), q.end(), meas);
                    const TRAJECTORY_OUT o = slow_stop ? algo_slow_stop(meas) : algo_pause(meas);
                    EXPECT_EQ(o.err_code, 0);
                    r.flags.push_back(o.flag_finish);
                    ++r.pause_periods;
                    // Outputs in None_Mode carry no set-point and stay out of the path.
                    const int k = o.corrent_condition;
                    if (k == Joint_Mode || k == Blend_JJBezier_Mode || k != None_Mode)
                        r.path.push_back(position_of(o, &q));
                    if (o.flag_finish == PAUSE_OVER)
                        break;
                }
                // Index of the first entry after the pause, which later separates braking from
                // resumed motion.
                r.paused_until = r.path.size();
                // A slow stop can't be resumed, so the run ends here.
                if (slow_stop) {
                    r.ended = true;
                    return r;
                }
                // The next step calls Trajectory_Planning again, and that is what resumes the
                // motion.
                continue;
            }
            const TRAJECTORY_OUT o = Trajectory_Planning(meas);
            EXPECT_EQ(o.err_code, 0);
            // The end can arrive in two ways: without a set-point, as here, or together with the
            // last one, which is stored below before leaving.
            if (o.flag_finish == TRAJECTORY_ALL_OVER && o.corrent_condition == None_Mode) {
                r.ended = true;
                break;
            }
            r.path.push_back(position_of(o, &q));
            if (o.flag_finish == TRAJECTORY_ALL_OVER) {
                r.ended = true;
                break;
            }
        }
        return r;
    }
};

// Distance from p to the nearest piece of the line. A paused run has its set-points at other
// places on the path, so they can't be compared index by index.
double to_polyline(const Pos& p, const std::vector<Pos>& line)
{
    // Also the result for a line of fewer than two points, which makes the caller's check fail.
    double best = 1e9;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double ax = line[i].x, ay = line[i].y, az = line[i].z;
        const double bx = line[i + 1].x - ax, by = line[i + 1].y - ay, bz = line[i + 1].z - az;
        const double px = p.x - ax, py = p.y - ay, pz = p.z - az;
        const double bb = bx * bx + by * by + bz * bz;
        // Position of the foot point along the piece. Repeated set-points make a piece of zero
        // length, which is treated as a point.
        double t = bb > 0 ? (px * bx + py * by + pz * bz) / bb : 0;
        // Keeps the foot point on the piece: from (0,0,0) to (1,0,0), the point (2,1,0) gives t =
        // 2, cut to 1, and a distance of 1.414 rather than 1.
        t = std::clamp(t, 0.0, 1.0);
        const double dx = px - t * bx, dy = py - t * by, dz = pz - t * bz;
        best = std::min(best, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return best;
}

double gap(const Pos& a, const Pos& b)
{
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The longest step between consecutive set-points: a jump back along the
// path stays on it, but not within one period's travel.
double longest_step(const std::vector<Pos>& path)
{
    double best = 0;
    for (size_t i = 1; i < path.size(); ++i)
        best = std::max(best, gap(path[i - 1], path[i]));
    return best;
}

struct PathCase {
    const char* name;
    Moves (*moves)();
    double pause_fraction; // where in the unpaused run the pause arrives
    // A fraction of the same unpaused run; a negative value means no second pause.
    double pause_again = -1; // a second pause, after the first one resumed
};

class PausedPath : public Pause, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PausedPath, StaysOnTheUnpausedPathAndEndsAtTheSamePoint)
{
    const PathCase c = GetParam();
    plan(c.moves());
    // The reference run uses up the plan, so the same moves are cleared and planned again before
    // the paused run.
    const Trace plain = run(-1);
    ASSERT_TRUE(plain.ended);
    ASSERT_GT(plain.path.size(), 100u);
    libalgo_clear_trajectory_data();
    plan(c.moves());
    // The plain run stores one set-point per step, so a fraction of its length is also a step
    // number.
    const int at = static_cast<int>(c.pause_fraction * plain.path.size());
    // For 1000 set-points, 0.3 and 0.32 give steps 300 and 320. The first pause takes up step 300,
    // and 19 normal periods follow before the second.
    const int again = c.pause_again < 0 ? -1 : static_cast<int>(c.pause_again * plain.path.size());
    const Trace paused = run(at, false, again);
    ASSERT_TRUE(paused.ended);
    ASSERT_EQ(paused.flags.back(), PAUSE_OVER);
    // For two pauses both sides are sums, so one of them may exceed its own share unnoticed.
    EXPECT_LE(paused.pause_periods, paused.brake_bound) << c.name;
    // Kept apart so that a failure shows which phase left the path. With two pauses, the stretch
    // between them counts as braking.
    double braking = 0, resumed = 0;
    for (size_t i = 0; i < paused.path.size(); ++i) {
        double& worst = i < paused.paused_until ? braking : resumed;
        worst = std::max(worst, to_polyline(paused.path[i], plain.path));
    }
    EXPECT_LT(braking, 1e-5) << c.name;
    EXPECT_LT(resumed, 1e-5) << c.name;
    EXPECT_LE(longest_step(paused.path), longest_step(plain.path) + 1e-5) << c.name;
    EXPECT_LT(gap(paused.path.back(), plain.path.back()), 1e-5) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PausedPath,
    ::testing::Values(PathCase{"line, cruise", a_line, 0.5}, PathCase{"line, accelerating", a_line, 0.05},
                      PathCase{"line, decelerating", a_line, 0.9}, PathCase{"arc", an_arc, 0.45},
                      PathCase{"bezier blend", a_bezier_blend, 0.5},
                      PathCase{"bezier blend, stops inside it", a_bezier_blend, 0.3},
                      PathCase{"bezier blend, twice inside it", a_bezier_blend, 0.3, 0.32},
                      PathCase{"spline", a_spline, 0.4}, PathCase{"spline, late", a_spline, 0.7},
                      PathCase{"joint blend", a_joint_blend, 0.2},
                      PathCase{"joint blend, first move early", a_joint_blend, 0.05},
                      PathCase{"joint blend, second move", a_joint_blend, 0.7}),
    [](const ::testing::TestParamInfo<PathCase>& i) {
        std::string s = i.param.name;
        // Test names may contain letters, digits and underscores, so "line, cruise" becomes
        // "line__cruise". Case names must still differ after this.
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });

TEST_F(Pause, InAccelerationKeepsAcceleratingUntilTheCruise)
{
    plan(a_line());
    float meas[8] = {0};
    std::copy(kHome.begin(), kHome.end(), meas);
    for (int i = 0; i < 20; ++i)
        Trajectory_Planning(meas);
    const TRAJECTORY_PLAN* P = libalgo_get_trajectory_data();
    const int n1 = P->pos_profile.acc_cycles;
    // Makes sure that the pause after 20 periods falls into the first half of the ramp.
    ASSERT_GT(n1, 40);
    std::vector<float> v;
    for (int i = 0; i < 100000; ++i) {
        const TRAJECTORY_OUT o = algo_pause(meas);
        v.push_back(o.v_pos);
        if (o.flag_finish == PAUSE_OVER)
            break;
    }
    // rises through the rest of the ramp, then falls to rest
    const int peak = static_cast<int>(std::max_element(v.begin(), v.end()) - v.begin());
    // The first entry of v belongs to period 21, so the end of the ramp has index n1 - 21. For n1
    // = 245 the peak is expected at 224.
    EXPECT_NEAR(peak, n1 - 21, 2);
    EXPECT_EQ(v.back(), 0.0f);
}

TEST_F(Pause, InDecelerationFollowsTheSegmentsOwnProfile)
{
    plan(a_line());
    float meas[8] = {0};
    std::copy(kHome.begin(), kHome.end(), meas);
    std::vector<Pos> plain;
    // The set-point that comes with the end flag is not stored, so plain ends one short of it.
    for (;;) {
        const TRAJECTORY_OUT o = Trajectory_Planning(meas);
        if (o.flag_finish == TRAJECTORY_ALL_OVER)
            break;
        plain.push_back(o.pose_cmd.position);
    }
    plan(a_line());
    // Thirty stored set-points before the end, inside the deceleration.
    const int at = static_cast<int>(plain.size()) - 30;
    for (int i = 0; i < at; ++i)
        Trajectory_Planning(meas);
    std::vector<TRAJECTORY_OUT> outs;
    for (int i = 0; i < 1000; ++i) {
        outs.push_back(algo_pause(meas));
        if (outs.back().flag_finish == PAUSE_OVER)
            break;
    }
    // Nothing is re-planned: the same set-points as without the pause.
    ASSERT_GE(outs.size(), 28u);
    // Fatal because the loop below indexes plain: with 31 outputs the last index compared is at +
    // 29, the final entry.
    ASSERT_LE(outs.size(), 31u);
    for (size_t i = 0; i + 1 < outs.size(); ++i)
        EXPECT_LT(gap(outs[i].pose_cmd.position, plain[at + i]), 1e-6) << i;
    // Still home and the line's end; the pause inserted no point of its own.
    EXPECT_EQ(libalgo_get_trajectory_data()->point_count, 2);
}

TEST_F(Pause, TooLittleRoomJumpsIntoTheNextSegment)
{
    plan(two_collinear_lines());
    float meas[8] = {0};
    std::copy(kHome.begin(), kHome.end(), meas);
    // Points at the live plan, so the values read through it change with each planning call.
    const TRAJECTORY_PLAN* P = libalgo_get_trajectory_data();
    // Into the first line's cruise, just short of its end.
    int steps = 0;
    // The check for pos_cycle > 0 keeps the loop from stopping before the segment has begun.
    // Leaving the segment also ends the loop, which the assertion after it would report.
    while (P->trajectory_point_number == 1) {
        const int left = P->pos_profile.total_cycles - P->pos_cycle;
        if (P->pos_cycle > 0 && left < 15)
            break;
        Trajectory_Planning(meas);
        ++steps;
    }
    ASSERT_EQ(P->trajectory_point_number, 1);
    // Copied now, because the pause calls below change the plan.
    const double v = P->pos_speed, a = P->pos_acc[0];
    const double room = P->pos_length[0] - P->pos_done;
    // A half-sine stop covers half the speed times pi v / (2 a), which is pi v^2 / (4 a). With v =
    // 0.25 and a = 1.6 that is 0.031, while 15 periods at this speed cover 0.00375.
    ASSERT_LT(room, kPi * v * v / (4 * a));
    std::vector<int> flags;
    // Taken from the plan in the period of the jump. With v = 0.25, a = 1.6 and 0.003 left, the
    // expected value is sqrt(0.0625 - 0.0061), about 0.237.
    float v_jump = 0;
    for (int i = 0; i < 10000; ++i) {
        const TRAJECTORY_OUT o = algo_pause(meas);
        flags.push_back(o.flag_finish);
        if (o.flag_finish == PAUSE_JUMP)
            v_jump = P->pos_junction_speed[1];
        if (o.flag_finish == PAUSE_OVER)
            break;
    }
    const auto jump = std::find(flags.begin(), flags.end(), PAUSE_JUMP);
    ASSERT_NE(jump, flags.end());
    // One jump, then plain braking up to the last flag: the second line must be long enough for
    // the rest of the stop.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), PAUSE_JUMP), 1);
    for (auto it = jump + 1; it + 1 != flags.end(); ++it)
        EXPECT_EQ(*it, PAUSE_CONTINUE);
    EXPECT_EQ(flags.back(), PAUSE_OVER);
    // It leaves the segment at sqrt(v^2 - 4 a L / pi).
    EXPECT_NEAR(v_jump, std::sqrt(v * v - 4 * a * room / kPi), 0.01 * v);
    EXPECT_EQ(P->trajectory_point_number, 2);
}

TEST_F(Pause, LineAlreadyAtItsEndIsOverAtOnce)
{
    plan({offset_point(Line_Mode, 0.1, 0, 0)});
    float meas[8] = {0};
    std::copy(kHome.begin(), kHome.end(), meas);
    // Gets the line under way first, so that there is a running segment to alter.
    for (int i = 0; i < 50; ++i)
        Trajectory_Planning(meas);
    TRAJECTORY_PLAN* P = libalgo_get_trajectory_data();
    // Writes into the library's own plan to leave no distance for braking while the segment is
    // still active.
    P->pos_done = P->pos_length[0];
    const TRAJECTORY_OUT o = algo_pause(meas);
    EXPECT_EQ(o.flag_finish, PAUSE_OVER);
    EXPECT_EQ(o.point_number, 1);
    EXPECT_EQ(o.err_code, 0);
}

TEST_F(Pause, SecondPauseAtRestIsOverAtOnce)
{
    plan(a_line());
    float meas[8] = {0};
    std::copy(kHome.begin(), kHome.end(), meas);
    for (int i = 0; i < 300; ++i)
        Trajectory_Planning(meas);
    TRAJECTORY_OUT o;
    // At least one pause call is needed before o holds a result, hence the check at the end.
    do {
        o = algo_pause(meas);
    } while (o.flag_finish != PAUSE_OVER);
    const Pos stop = o.pose_cmd.position;
    const TRAJECTORY_OUT again = algo_pause(meas);
    EXPECT_EQ(again.flag_finish, PAUSE_OVER);
    // The second pause has to repeat the resting point, not move on from it.
    EXPECT_LT(gap(again.pose_cmd.position, stop), 1e-6);
}

TEST_F(Pause, NothingToBrakeOnEndsAtOnceWithAnError)
{
    float meas[8] = {0};
    // The fixture has cleared the plan and nothing was queued, so no segment exists to brake on.
    const TRAJECTORY_OUT o = algo_pause(meas);
    EXPECT_EQ(o.flag_finish, PAUSE_OVER);
    EXPECT_EQ(o.err_code, 1);
}

TEST_F(Pause, SlowStopBrakesOnThePathAndClearsTheTable)
{
    plan(a_bezier_blend());
    const Trace plain = run(-1);
    plan(a_bezier_blend());
    // Stops at 40 percent of the plain run; with slow_stop set, run() returns as soon as the stop
    // is over.
    const Trace stopped = run(static_cast<int>(0.4 * plain.path.size()), true);
    ASSERT_EQ(stopped.flags.back(), PAUSE_OVER);
    EXPECT_LE(stopped.pause_periods, stopped.brake_bound);
    for (const Pos& p : stopped.path)
        EXPECT_LT(to_polyline(p, plain.path), 1e-5);
    const TRAJECTORY_PLAN* P = libalgo_get_trajectory_data();
    // Both counters at zero show that the plan was dropped, unlike after a pause, where it remains
    // for resuming.
    EXPECT_EQ(P->point_count, 0);
    EXPECT_EQ(P->trajectory_point_number, 0);
}

}  // namespace
