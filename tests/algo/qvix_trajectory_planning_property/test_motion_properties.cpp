// Properties of planned motions, checked at every tick on VO65 at T = 1 ms:
// the velocity change from one tick to the next against what the
// acceleration limit allows in one tick, speeds against their limits, no
// backward motion and no jump; then the same with a pause at every 10th tick
// of each program, a continue and the run to the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../planner_points.h"
#include "libalgo_interface.h"
#include "pause.h"
#include "qvix_ikine.h"
#include "qvix_kinematics.h"
#include "stop_joint.h"
#include "teach.h"
#include "trajectory_planning.h"

namespace {

// Runs whole motion programs through pre-planning and the cyclic planner and measures each
// set-point against the limits. run feeds every output to a Meter, which derives velocities from
// neighbouring ticks and keeps the worst ratios in Figures; the last commanded joints go back in
// as the measured ones. The same loop can pause or slow-stop at a chosen tick. The rest of the
// tests hand broken points, periods, stops and jogs to the library and expect an error with finite
// output. Robot, period, queue and plan are global, so the fixtures set them up and a changed
// period has to be restored.
constexpr float kT = 0.001f;
// SetUp gives these limits to the library, and Meter and Figures divide by them, so a measured
// value of 1 means exactly at the limit.
constexpr double kLinVel = 0.25, kLinAcc = 1.6, kAngVel = 0.6, kAngAcc = 4.0;
constexpr double kJointVel = 1.0, kJointAcc = 4.0;
constexpr int kDof = 6;

using planner_points::fk;
using planner_points::home_plus;
using planner_points::joint_point;
using planner_points::kHome;
using planner_points::Q;

// A Cartesian target at an offset from the home pose (same orientation).
PLAN_INPUT_POINT offset(double dx, double dy, double dz, float blend = 0.0f, float rv = 1.0f,
                        ARM_CTRL_MODES mode = Line_Mode, const Q& ref = kHome)
{
    // The point first gets the pose and joints of ref; then the mode is replaced and the position
    // shifted. The joints therefore stay those of ref and do not match the shifted pose.
    PLAN_INPUT_POINT p = joint_point(ref, blend, rv);
    p.input_condition = mode;
    p.pose_ahead[0].position.x += static_cast<float>(dx);
    p.pose_ahead[0].position.y += static_cast<float>(dy);
    p.pose_ahead[0].position.z += static_cast<float>(dz);
    return p;
}

PLAN_INPUT_POINT cart(const Q& q, float blend = 0.0f)
{
    // A straight move to the pose that the joints q reach, so pose and joints agree and joint
    // moves can be mixed in.
    PLAN_INPUT_POINT p = joint_point(q, blend);
    p.input_condition = Line_Mode;
    return p;
}

PLAN_INPUT_POINT arc(double vx, double vy, double vz, double ex, double ey, double ez,
                     float blend = 0.0f)
{
    // Entry 0 is the point the arc passes through and entry 1 its end. Both are offsets from home,
    // not from the previous target.
    PLAN_INPUT_POINT p = offset(vx, vy, vz, blend, 1.0f, Circle_Mode);
    p.pose_ahead[1] = offset(ex, ey, ez).pose_ahead[0];
    return p;
}

using Moves = std::vector<PLAN_INPUT_POINT>;

// The moves are stored as a function and built inside run, after SetUp has selected the robot,
// because some of them compute poses with fk.
struct Program {
    const char* name;
    Moves (*moves)();
    // Meter scales the speed limits by this value, so it has to match the ratios given in the
    // moves.
    float ratio_v;  // the largest speed ratio of its moves
    // A known fault not yet removed: the figures are printed, not checked.
    const char* open_run = nullptr;
    // When set, the pause sweep is coarser and its limits are not checked, and the slow-stop test
    // is skipped.
    const char* open_pause = nullptr;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

Moves single_line() { return {offset(0.12, -0.05, 0.04)}; }
Moves rotating_line()
{
    PLAN_INPUT_POINT p = offset(0.1, 0.03, -0.02);
    p.pose_ahead[0].quaternion = fk(home_plus(0, 0, 0, 0.2f, -0.1f, 0.3f)).quaternion;
    return {p};
}
// The orientation needs longer than the translation on the first move.
Moves rotating_lines_blended()
{
    return {cart(home_plus(0.01f, 0, 0, 0.3f, 0.2f, 0.4f), 0.4f),
            cart(home_plus(0.1f, 0.05f, 0, 0.3f, 0.2f, 0.4f), 0.4f),
            cart(home_plus(0.1f, 0.15f, -0.1f, 0.1f, 0.1f, 0.2f))};
}
Moves single_arc() { return {arc(0.06, 0.06, 0.0, 0.12, 0.0, 0.02)}; }
Moves single_joint() { return {joint_point(home_plus(0.4f, -0.2f, 0.3f, 0.5f, -0.3f, 0.6f))}; }
Moves spline_run()
{
    Moves v;
    for (int i = 1; i <= 9; ++i)
        v.push_back(offset(0.015 * i, 0.03 * std::sin(0.7 * i), 0.01 * std::cos(0.5 * i), 0.0f,
                           1.0f, Nurbs_Mode));
    return v;
}
Moves spline_then_line()
{
    Moves v = spline_run();
    v.push_back(offset(0.2, 0.05, 0.0));
    return v;
}
Moves line_line_blended()
{
    return {offset(0.08, 0, 0), offset(0.08, 0.08, 0, 0.6f), offset(0.0, 0.08, 0.03)};
}
Moves joints_blended()
{
    return {joint_point(home_plus(0.3f, 0.1f, 0.1f, 0.2f), 0.3f),
            joint_point(home_plus(0.6f, 0.2f, 0.0f, 0.4f), 0.3f),
            joint_point(home_plus(0.6f, -0.1f, 0.3f, 0.0f), 0.3f)};
}
Moves bezier_stretch()
{
    // The arc is a half circle of radius 0.04 around (0.1, 0.04). The line before it arrives along
    // +x and the line after it leaves along -x, so direction is continuous at both ends of the
    // arc.
    return {offset(0.05, 0, 0), offset(0.1, 0.0, 0.0, 0.5f), arc(0.14, 0.04, 0.0, 0.1, 0.08, 0.0, 0.5f),
            offset(0.02, 0.08, 0.0, 0.5f)};
}
Moves corner(double deg)
{
    // The path turns by deg at (0.08, 0). For 5 degrees the second target is about (0.1597,
    // 0.0070).
    const double r = deg * M_PI / 180.0;
    return {offset(0.08, 0, 0), offset(0.08 + 0.08 * std::cos(r), 0.08 * std::sin(r), 0)};
}
// The table holds functions without arguments, so each angle gets its own wrapper.
Moves corner5() { return corner(5); }
Moves corner8() { return corner(8); }
Moves collinear_ratio()
{
    // All targets lie on the x axis, with lengths of 0.2, 0.005 and 0.05. The ratio of 0.2 lowers
    // the tool speed limit to 0.05.
    return {offset(0.2, 0, 0, 0, 0.2f), offset(0.205, 0, 0, 0, 0.2f), offset(0.255, 0, 0, 0, 0.2f)};
}
Moves dense_points()
{
    Moves v;
    double x = 0;
    for (int i = 0; i < 40; ++i) {
        // The term (i * 7) % 10 runs through 0, 7, 4, 1, 8, 5, 2, 9, 6, 3, so steps from 0.1 mm to
        // 1 mm follow each other unevenly. At full speed one period covers 0.25 mm, more than the
        // steps for 0 and 1.
        x += 0.0001 + 0.0009 * ((i * 7) % 10) / 9.0;
        v.push_back(offset(x, 0, 0));
    }
    return v;
}
// The line runs along the direction in which the joint move leaves its
// start, so that the junction between them is straight.
Moves line_then_joint()
{
    return {cart(home_plus(0.1f, -0.05f, 0.1f)), joint_point(home_plus(0.4f, -0.2f, 0.4f))};
}
Moves joint_then_line()
{
    // Both targets lie on one ray from home in joint space, the second being twice the first.
    return {joint_point(home_plus(0.2f, -0.1f, 0.2f)), cart(home_plus(0.4f, -0.2f, 0.4f))};
}
// The corner at the first target is never rounded: the Bezier blends are at
// the second.
Moves joint_line_blended()
{
    return {cart(home_plus(0.1f, -0.05f, 0.1f)), joint_point(home_plus(0.3f, -0.1f, 0.2f), 0.4f),
            cart(home_plus(0.4f, 0.0f, 0.2f))};
}
Moves line_joint_blended()
{
    // The blend ratio sits on the middle target, where the straight move ends and the joint move
    // begins.
    return {joint_point(home_plus(0.1f, -0.05f, 0.1f)), cart(home_plus(0.3f, -0.1f, 0.2f), 0.4f),
            joint_point(home_plus(0.4f, 0.0f, 0.2f, 0.2f))};
}
Moves joint_joint_after_line()
{
    return {offset(0.1, 0, 0), joint_point(home_plus(0.3f, -0.1f, 0.2f, 0.2f), 0.4f),
            joint_point(home_plus(0.4f, -0.2f, 0.2f, 0.2f))};
}
Moves line_arc_blended()
{
    return {offset(0.05, 0, 0), offset(0.1, 0.0, 0.0), arc(0.14, 0.04, 0.0, 0.1, 0.08, 0.0, 0.6f)};
}

// The fields are name, moves, speed ratio, open_run and open_pause. A row may set only the last,
// as SingleArc does: its plain run is checked and its paused runs are just measured. The names
// become test names, so they must be unique and made of letters and digits.
const Program kPrograms[] = {
    {"SingleLine", single_line, 1.0f},
    {"RotatingLine", rotating_line, 1.0f},
    {"RotatingLinesBlended", rotating_lines_blended, 1.0f},
    {"SingleArc", single_arc, 1.0f, nullptr, "a 0.2 mm/s reversal as a paused arc resumes"},
    {"SingleJointMove", single_joint, 1.0f},
    {"SplineRun", spline_run, 1.0f, "spline run acceleration", "spline run acceleration"},
    {"SplineRunIntoLine", spline_then_line, 1.0f, "spline run acceleration", "spline run acceleration"},
    {"LineLineBlended", line_line_blended, 1.0f},
    {"ThreeJointMovesBlended", joints_blended, 1.0f},
    {"LineLineArcLineBlended", bezier_stretch, 1.0f, "bezier acceleration", "bezier acceleration"},
    {"CornerOf5Degrees", corner5, 1.0f},
    {"CornerOf8Degrees", corner8, 1.0f},
    {"CollinearShortMiddle", collinear_ratio, 0.2f, nullptr, "pause leaving a segment with speed"},
    {"DenseCollinearPoints", dense_points, 1.0f, "segments shorter than a period's travel",
     "segments shorter than a period's travel"},
    {"LineThenJoint", line_then_joint, 1.0f},
    {"JointThenLine", joint_then_line, 1.0f},
    {"JointLineBlended", joint_line_blended, 1.0f, "joint-Bezier junction", "joint-Bezier junction"},
    {"LineJointBlended", line_joint_blended, 1.0f, "Bezier-joint junction", "Bezier-joint junction"},
    {"JointsBlendedAfterALine", joint_joint_after_line, 1.0f, "joint blend acceleration",
     "joint blend acceleration"},
    {"LineArcBlended", line_arc_blended, 1.0f, nullptr, "pause leaving a segment with speed"},
};

// Worst figures of one run, each over the allowed value.
struct Figures {
    double tool_step = 0, ang_step = 0, joint_step = 0;  // velocity step / (a T)
    double tool_speed = 0, ang_speed = 0, joint_speed = 0;  // speed / limit
    int backward = 0;                                        // ticks moving against the last
    int ticks = 0;
    bool ended = false;
    // Empty as long as the run had no error. A run that merely used up its ticks leaves this empty
    // too, and ended stays false.
    std::string failure;
    double end_error = 0;  // m, or rad for a joint end
};

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 sub(const Pos& a, const Pos& b) { return {a.x - double(b.x), a.y - double(b.y), a.z - double(b.z)}; }
double norm(const V3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 scaled(const V3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
V3 minus(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Rate of the planner's orientation angle (between unit quaternions), as a
// vector: the vector part of q conj(p), in the hemisphere of p.
V3 quat_rate(const Quat& p, const Quat& q)
{
    // For a small turn the vector part is half the rotation angle. A tool rotation of 0.001 rad in
    // one tick therefore gives a rate of 0.5, not 1.0, and this is the measure compared with
    // kAngVel and kAngAcc.
    double w = double(q.w) * p.w + double(q.x) * p.x + double(q.y) * p.y + double(q.z) * p.z;
    V3 v = {-double(q.w) * p.x + double(q.x) * p.w - double(q.y) * p.z + double(q.z) * p.y,
            -double(q.w) * p.y + double(q.x) * p.z + double(q.y) * p.w - double(q.z) * p.x,
            -double(q.w) * p.z - double(q.x) * p.y + double(q.y) * p.x + double(q.z) * p.w};
    // q and -q describe the same orientation. Without this flip a change of sign between two ticks
    // would look like a large jump.
    if (w < 0)
        v = scaled(v, -1);
    return scaled(v, 1.0 / kT);
}

// In these modes the set-point is read from joint_cmd and judged by the joint limits; in the
// others the pose counts.
bool joint_kind(int k) { return k == Joint_Mode || k == Blend_JJBezier_Mode; }

// Holds the previous set-point and its velocities. It starts at rest at home, where plan starts
// each program, so the very first tick is judged as well. One Meter serves a whole run, pause
// included, which makes the transitions into and out of the pause count.
class Meter {
public:
    explicit Meter(float ratio_v) : ratio_(ratio_v) {}

    // One set-point; false when it cannot be followed.
    bool feed(const TRAJECTORY_OUT& o, Figures* f)
    {
        const int kind = o.corrent_condition;
        // Starting from the previous joints keeps entries that the set-point does not replace.
        Q qn = q_;
        Pose pose;
        if (joint_kind(kind)) {
            for (int i = 0; i < kDof; ++i)
                qn[i] = o.joint_cmd[i];
            pose = fk(qn);
        } else {
            pose = o.pose_cmd;
            for (float c : {pose.position.x, pose.position.y, pose.position.z, pose.quaternion.w})
                if (!std::isfinite(c)) {
                    f->failure = "non-finite pose at tick " + std::to_string(f->ticks);
                    return false;
                }
            float ref[8] = {0}, out[8] = {0};
            std::copy(q_.begin(), q_.end(), ref);
            // A Cartesian set-point is turned into joints, with the last joints as reference. The
            // result serves as the next measurement and as the base for joint velocities if a
            // joint move follows.
            if (inverse_kinematics(ref, &pose, out, 0) != 0) {
                f->failure = "inverse kinematics failed at tick " + std::to_string(f->ticks);
                return false;
            }
            std::copy(out, out + kDof, qn.begin());
        }
        for (int i = 0; i < kDof; ++i)
            if (!std::isfinite(qn[i])) {
                f->failure = "non-finite joint at tick " + std::to_string(f->ticks);
                return false;
            }
        // All three velocities are computed on each tick, whatever its kind, so that after a
        // change of kind the next tick has a valid predecessor.
        const V3 v = scaled(sub(pose.position, pose_.position), 1.0 / kT);
        const V3 w = quat_rate(pose_.quaternion, pose.quaternion);
        std::vector<double> jv(kDof);
        for (int i = 0; i < kDof; ++i)
            jv[i] = (double(qn[i]) - q_[i]) / kT;
        if (!joint_kind(kind)) {
            // One tick allows a change of 1.6 * 0.001 = 0.0016 m/s. Changes are taken between
            // vectors, so a sharp turn at constant speed counts too.
            f->tool_step = std::max(f->tool_step, norm(minus(v, v_)) / (kLinAcc * kT));
            f->ang_step = std::max(f->ang_step, norm(minus(w, w_)) / (kAngAcc * kT));
            f->tool_speed = std::max(f->tool_speed, norm(v) / (kLinVel * ratio_));
            f->ang_speed = std::max(f->ang_speed, norm(w) / (kAngVel * ratio_));
            // Moving against the direction of the tick before, without a stop.
            if (norm(v) > 1e-4 && norm(v_) > 1e-4 && dot(v, v_) < 0)
                ++f->backward;
        } else {
            for (int i = 0; i < kDof; ++i) {
                // Joint ticks are judged per joint, and the worst joint decides. The tool figures
                // are left untouched here.
                f->joint_step = std::max(f->joint_step, std::fabs(jv[i] - jv_[i]) / (kJointAcc * kT));
                f->joint_speed = std::max(f->joint_speed, std::fabs(jv[i]) / (kJointVel * ratio_));
            }
        }
        // The stored state changes last, after the comparisons with the tick before. A set-point
        // that is turned down leaves it as it was.
        v_ = v;
        w_ = w;
        jv_ = jv;
        q_ = qn;
        pose_ = pose;
        ++f->ticks;
        return true;
    }
    const Q& joints() const { return q_; }
    const Pose& pose() const { return pose_; }

private:
    float ratio_;
    Q q_ = kHome;
    Pose pose_ = fk(kHome);
    V3 v_, w_;
    std::vector<double> jv_ = std::vector<double>(kDof, 0.0);
};

class MotionProperties : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
        libalgo_set_control_loop_period(kT);
        const TcpCfg tcp = {float(kLinVel), float(kLinAcc), float(kAngVel), float(kAngAcc)};
        libalgo_set_tcp_config(&tcp);
        float vel[8], acc[8];
        // All eight entries are filled although the robot has six joints.
        for (int i = 0; i < 8; ++i) {
            vel[i] = float(kJointVel);
            acc[i] = float(kJointAcc);
        }
        libalgo_set_joint_vel_maxlim(vel);
        libalgo_set_joint_acc_maxlim(acc);
        ASSERT_EQ(initialize_trajectory(), 1);
    }

    static bool plan(const Moves& moves)
    {
        // A sweep calls run many times within one test, so queue and plan are emptied before each
        // program.
        libalgo_clear_queue_point();
        libalgo_clear_trajectory_data();
        // The first queued point is the start of the motion, not a target.
        PLAN_INPUT_POINT s = joint_point(kHome);
        if (libalgo_add_queue_point(&s) != 1)
            return false;
        for (const auto& m : moves)
            if (libalgo_add_queue_point(&m) != 1)
                return false;
        return Trajectory_Pre_Planning().error == NO_ERROR;
    }

    // Runs the program, pausing at tick pause_at (none when negative) until
    // the arm rests, then continuing to the end.
    // With slow_stop the stop at pause_at ends the motion: the table is
    // empty after it and the end is not reached.
    static Figures run(const Program& p, int pause_at = -1, bool slow_stop = false)
    {
        Figures f;
        const Moves moves = p.moves();
        if (!plan(moves)) {
            f.failure = "pre-planning refused the program";
            return f;
        }
        Meter m(p.ratio_v);
        float meas[8] = {0};
        // The limit of 60000 ticks, one minute of motion, stops a program that never ends; ended
        // then stays false.
        for (int tick = 0; tick < 60000; ++tick) {
            // The arm is taken as ideal: what was commanded in one tick is measured in the next.
            std::copy(m.joints().begin(), m.joints().end(), meas);
            if (tick == pause_at) {
                int n = 0;
                // The pause replaces the planner until it reports rest, for at most 20000 ticks.
                // The outer tick stands still meanwhile, so pause_at refers to the tick of the
                // unpaused motion.
                for (; n < 20000; ++n) {
                    std::copy(m.joints().begin(), m.joints().end(), meas);
                    const TRAJECTORY_OUT o = slow_stop ? algo_slow_stop(meas) : algo_pause(meas);
                    if (o.err_code != 0) {
                        f.failure = "pause error " + std::to_string(o.err_code);
                        return f;
                    }
                    // Set-points of the pause are measured like any other, including the one that
                    // reports rest.
                    if (!m.feed(o, &f))
                        return f;
                    if (o.flag_finish == PAUSE_OVER)
                        break;
                }
                if (n == 20000) {
                    f.failure = "the pause never came to rest";
                    return f;
                }
                if (slow_stop) {
                    // The planner is called only if the plan is empty, and then has to report that
                    // nothing is left to run.
                    f.ended = libalgo_get_trajectory_data()->point_count == 0 &&
                              Trajectory_Planning(meas).flag_finish == TRAJECTORY_ALL_OVER;
                    if (!f.ended)
                        f.failure = "the slow stop left a plan";
                    return f;
                }
                // Resuming takes no special call: the next turn calls Trajectory_Planning again.
                // As tick has moved on, the pause is not repeated.
                continue;
            }
            const TRAJECTORY_OUT o = Trajectory_Planning(meas);
            if (o.err_code != 0) {
                f.failure = "planner error " + std::to_string(o.err_code);
                return f;
            }
            // An end without a mode carries no set-point, so it is not fed to the Meter. An end
            // that does carry one is measured first and ends the loop below.
            if (o.flag_finish == TRAJECTORY_ALL_OVER && o.corrent_condition == None_Mode) {
                f.ended = true;
                break;
            }
            if (!m.feed(o, &f))
                return f;
            if (o.flag_finish == TRAJECTORY_ALL_OVER) {
                f.ended = true;
                break;
            }
        }
        // The end error is the largest joint difference for a joint target and the distance in
        // position for a pose. Orientation is not part of it.
        const PLAN_INPUT_POINT& last = moves.back();
        if (last.input_condition == Joint_Mode) {
            for (int i = 0; i < kDof; ++i)
                f.end_error = std::max(f.end_error, double(std::fabs(m.joints()[i] - last.joint[i])));
        } else {
            const Pose& t = last.input_condition == Circle_Mode ? last.pose_ahead[1] : last.pose_ahead[0];
            f.end_error = norm(sub(m.pose().position, t.position));
        }
        return f;
    }

    static void report(const char* what, const Program& p, const Figures& f)
    {
        std::printf("%-6s %-24s tool %7.2f ang %6.2f joint %6.2f | speed %5.3f %5.3f %5.3f | back %d | "
                    "ticks %d end %.1e %s\n",
                    what, p.name, f.tool_step, f.ang_step, f.joint_step, f.tool_speed, f.ang_speed,
                    f.joint_speed, f.backward, f.ticks, f.end_error, f.failure.c_str());
    }

    static void expect_within_limits(const Program& p, const Figures& f, const std::string& at)
    {
        EXPECT_TRUE(f.failure.empty()) << p.name << at << ": " << f.failure;
        EXPECT_TRUE(f.ended) << p.name << at;
        // Velocity steps may exceed the limit by 10 %, so 0.00176 m/s per tick for the tool, while
        // speeds get 0.1 %. Figures of a kind that did not occur in the run are zero and pass.
        EXPECT_LE(f.tool_step, 1.1) << p.name << at;
        EXPECT_LE(f.ang_step, 1.1) << p.name << at;
        EXPECT_LE(f.joint_step, 1.1) << p.name << at;
        EXPECT_LE(f.tool_speed, 1.001) << p.name << at;
        EXPECT_LE(f.ang_speed, 1.001) << p.name << at;
        EXPECT_LE(f.joint_speed, 1.001) << p.name << at;
        EXPECT_EQ(f.backward, 0) << p.name << at;
        EXPECT_LT(f.end_error, 1e-4) << p.name << at;
    }
};

// Every tick of the program: velocity steps within the acceleration limit,
// speeds within their limits, no backward motion, the last target reached.
TEST_P(MotionProperties, EveryTickWithinTheLimits)
{
    const Program& p = GetParam();
    const Figures f = run(p);
    // The figures are printed before the skip, so that rows marked open still show their values.
    report("run", p, f);
    if (p.open_run != nullptr)
        GTEST_SKIP() << "open: " << p.open_run;
    expect_within_limits(p, f, "");
}

// A pause at every 10th tick, then a continue: braking and resuming stay
// within the limits, and the program still ends at its last target.
TEST_P(MotionProperties, PauseAtEveryTenthTickAndContinue)
{
    const Program& p = GetParam();
    const Figures plain = run(p);
    // The plain run gives the number of ticks to sweep. It has to end for rows marked open as
    // well.
    ASSERT_TRUE(plain.ended) << plain.failure;
    Figures worst;
    int failures = 0;
    std::string first_failure;
    // A row with a known fault is only measured, on a coarser sweep.
    const int stride = p.open_pause != nullptr ? 100 : 10;
    for (int at = stride; at < plain.ticks; at += stride) {
        const Figures f = run(p, at);
        // A run that fails or misses its target is counted and its figures are dropped. The first
        // one is kept for the message.
        if (!f.failure.empty() || !f.ended || f.end_error >= 1e-4) {
            if (failures++ == 0)
                first_failure = "pause at " + std::to_string(at) + ": " + f.failure;
            continue;
        }
        worst.tool_step = std::max(worst.tool_step, f.tool_step);
        worst.ang_step = std::max(worst.ang_step, f.ang_step);
        worst.joint_step = std::max(worst.joint_step, f.joint_step);
        worst.tool_speed = std::max(worst.tool_speed, f.tool_speed);
        worst.ang_speed = std::max(worst.ang_speed, f.ang_speed);
        worst.joint_speed = std::max(worst.joint_speed, f.joint_speed);
        worst.backward = std::max(worst.backward, f.backward);
        worst.end_error = std::max(worst.end_error, f.end_error);
    }
    // Runs that did not end are already counted as failures, and the text below makes the check
    // fail for them.
    worst.ended = true;
    worst.ticks = plain.ticks;
    worst.failure = failures ? std::to_string(failures) + " failed, first " + first_failure : "";
    report("pause", p, worst);
    if (p.open_pause != nullptr)
        GTEST_SKIP() << "open: " << p.open_pause;
    expect_within_limits(p, worst, " (paused)");
}

// A slow stop at every 100th tick brakes within the limits and leaves no plan.
TEST_P(MotionProperties, SlowStopAtEveryHundredthTick)
{
    const Program& p = GetParam();
    if (p.open_pause != nullptr)
        GTEST_SKIP() << "open: " << p.open_pause;
    const Figures plain = run(p);
    ASSERT_TRUE(plain.ended) << plain.failure;
    for (int at = 100; at < plain.ticks; at += 100) {
        Figures f = run(p, at, true);
        // The arm rests short of the last target after a slow stop, so the end error is not
        // judged.
        f.end_error = 0.0;
        expect_within_limits(p, f, " (slow stop at " + std::to_string(at) + ")");
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, MotionProperties, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& i) { return std::string(i.param.name); });

// ---- refused input ----------------------------------------------------------

const float kNaN = std::nanf("");

struct Refusal {
    const char* name;
    // Runs before the points are queued. It breaks the start, the move or, for the period, a
    // global setting, and leaves the rest valid so that a single cause is tested.
    void (*spoil)(PLAN_INPUT_POINT* start, PLAN_INPUT_POINT* move);
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

void line_nan(PLAN_INPUT_POINT*, PLAN_INPUT_POINT* m) { m->pose_ahead[0].position.y = kNaN; }
void quat_nan(PLAN_INPUT_POINT*, PLAN_INPUT_POINT* m) { m->pose_ahead[0].quaternion.x = kNaN; }
void quat_zero(PLAN_INPUT_POINT*, PLAN_INPUT_POINT* m) { m->pose_ahead[0].quaternion = {0, 0, 0, 0}; }
void arc_end_inf(PLAN_INPUT_POINT*, PLAN_INPUT_POINT* m)
{
    *m = arc(0.06, 0.06, 0.0, 0.12, 0.0, 0.02);
    // The point on the way stays valid; only the end of the arc is broken.
    m->pose_ahead[1].position.z = INFINITY;
}
void joint_nan(PLAN_INPUT_POINT*, PLAN_INPUT_POINT* m)
{
    *m = joint_point(home_plus(0.2f, 0, 0));
    m->joint[3] = kNaN;
}
// The target is finite, so a check for NaN alone would let it pass.
void joint_far(PLAN_INPUT_POINT*, PLAN_INPUT_POINT* m) { *m = joint_point(home_plus(0, 50.0f, 0)); }
// The move is a straight line with a valid pose; just the joints that come with it are broken.
void reference_nan(PLAN_INPUT_POINT*, PLAN_INPUT_POINT* m) { m->joint[1] = kNaN; }
void blend_nan(PLAN_INPUT_POINT*, PLAN_INPUT_POINT* m) { m->Blend_r = kNaN; }
void start_nan(PLAN_INPUT_POINT* s, PLAN_INPUT_POINT*) { s->joint[0] = kNaN; }
void start_speed_nan(PLAN_INPUT_POINT* s, PLAN_INPUT_POINT*) { s->V_start = kNaN; }
void period_zero(PLAN_INPUT_POINT*, PLAN_INPUT_POINT*) { libalgo_set_control_loop_period(0.0f); }
void period_nan(PLAN_INPUT_POINT*, PLAN_INPUT_POINT*) { libalgo_set_control_loop_period(kNaN); }

class RefusedPlan : public ::testing::TestWithParam<Refusal> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
        libalgo_set_control_loop_period(kT);
        ASSERT_EQ(initialize_trajectory(), 1);
        libalgo_clear_queue_point();
        libalgo_clear_trajectory_data();
    }
    // The period is global. Without this a period of zero or NaN would carry over into the tests
    // that follow.
    void TearDown() override { libalgo_set_control_loop_period(kT); }
};

// Pre-planning refuses the motion with an error and plans nothing.
TEST_P(RefusedPlan, IsRefusedAndPlansNothing)
{
    PLAN_INPUT_POINT start = joint_point(kHome), move = offset(0.05, 0.02, 0.0);
    GetParam().spoil(&start, &move);
    // The queue accepts the spoilt points; the refusal comes from pre-planning, which must also
    // leave the queue empty.
    ASSERT_EQ(libalgo_add_queue_point(&start), 1);
    ASSERT_EQ(libalgo_add_queue_point(&move), 1);
    EXPECT_EQ(Trajectory_Pre_Planning().error, NULL_ERROR);
    EXPECT_EQ(libalgo_get_trajectory_data()->point_count, 0);
    EXPECT_EQ(libalgo_get_trajectory_end_point_number(), 0);
    // The period is made valid again, so that the end reported below comes from the empty plan and
    // not from a broken period.
    libalgo_set_control_loop_period(kT);
    float q[8] = {0};
    std::copy(kHome.begin(), kHome.end(), q);
    const TRAJECTORY_OUT o = Trajectory_Planning(q);
    EXPECT_EQ(o.flag_finish, TRAJECTORY_ALL_OVER);
    EXPECT_EQ(o.pose_cmd.position.x, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedPlan,
    ::testing::Values(Refusal{"LineToNaN", line_nan}, Refusal{"QuaternionNaN", quat_nan},
                      Refusal{"QuaternionZero", quat_zero}, Refusal{"ArcEndInfinite", arc_end_inf},
                      Refusal{"JointTargetNaN", joint_nan}, Refusal{"JointTarget50Rad", joint_far},
                      Refusal{"JointReferenceNaN", reference_nan}, Refusal{"BlendRatioNaN", blend_nan},
                      Refusal{"StartPointNaN", start_nan}, Refusal{"StartSpeedNaN", start_speed_nan},
                      Refusal{"PeriodZero", period_zero}, Refusal{"PeriodNaN", period_nan}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

bool all_finite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// A planned motion whose period breaks, or whose joint move starts from a
// broken measurement, fails with an error instead of stepping.
TEST_F(RefusedPlan, BrokenPeriodOrMeasurementFailsTheStep)
{
    // Variant 0 breaks one measured joint, variant 1 the period. Both do so after planning has
    // succeeded, so the step itself has to notice.
    for (int variant = 0; variant < 2; ++variant) {
        PLAN_INPUT_POINT start = joint_point(kHome), move = joint_point(home_plus(0.2f, 0, 0));
        libalgo_clear_queue_point();
        ASSERT_EQ(libalgo_add_queue_point(&start), 1);
        ASSERT_EQ(libalgo_add_queue_point(&move), 1);
        ASSERT_EQ(Trajectory_Pre_Planning().error, NO_ERROR);
        float q[8] = {0};
        std::copy(kHome.begin(), kHome.end(), q);
        if (variant == 0)
            q[2] = kNaN;
        else
            libalgo_set_control_loop_period(kNaN);
        const TRAJECTORY_OUT o = Trajectory_Planning(q);
        EXPECT_NE(o.err_code, 0) << variant;
        EXPECT_TRUE(all_finite(o.joint_cmd, 8)) << variant;
        // The period is restored before the next plan is made, and the failed motion is dropped.
        libalgo_set_control_loop_period(kT);
        libalgo_clear_trajectory_data();
    }
}

struct StopRefusal {
    const char* name;
    float speed, angle, dec;
};

// Borrows the set-up and the restored period of RefusedPlan. The tests use TEST_F and never ask
// for a parameter, so none has to be supplied.
class RefusedStop : public RefusedPlan {};

// A quick stop that cannot brake a joint says so and commands nothing
// non-finite; the sound joints still brake.
TEST_F(RefusedStop, QuickStopWithBrokenInputIsRefused)
{
    const StopRefusal cases[] = {{"deceleration 0", 0.5f, 0.2f, 0.0f},
                                 {"deceleration NaN", 0.5f, 0.2f, kNaN},
                                 {"deceleration infinite", 0.5f, 0.2f, INFINITY},
                                 {"speed NaN", kNaN, 0.2f, 10.0f},
                                 {"angle NaN", 0.5f, kNaN, 10.0f}};
    for (const StopRefusal& c : cases) {
        // Joint 0 is sound and moving, joint 1 takes the broken value, and the others stand still.
        float v[7] = {0.3f, c.speed, 0, 0, 0, 0, 0}, q[7] = {0.1f, c.angle, 0, 0, 0, 0, 0};
        float a[7] = {10.0f, c.dec, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f};
        TRAJECTORY_OUT o{};
        int n = 0;
        for (; n < 1000; ++n) {
            o = stop_joint(v, q, a);
            // The error is expected on every call until the stop is over, not just on the first.
            EXPECT_EQ(o.err_code, NULL_ERROR) << c.name;
            EXPECT_TRUE(all_finite(o.joint_cmd, 8) && all_finite(o.joint_velocity, 8)) << c.name;
            if (o.flag_finish == TRAJECTORY_ALL_OVER)
                break;
        }
        EXPECT_GT(n, 10) << c.name << ": the sound joint brakes";
        // Braking from 0.3 at 10 covers 0.3 * 0.3 / 20 = 0.0045 and takes 0.03 s, about 30 ticks,
        // so joint 0 ends near 0.1045.
        EXPECT_NEAR(o.joint_cmd[0], 0.1f + 0.3f * 0.3f / 20.0f, 1e-3) << c.name;
        // The broken joint holds its measured angle, or gets 0 when that angle is itself NaN.
        EXPECT_EQ(o.joint_cmd[1], std::isfinite(c.angle) ? c.angle : 0.0f) << c.name;
        // The value 7 is a marker. The refused call still has to write a speed of zero and a
        // finite angle.
        float angle = 7.0f, speed = 7.0f;
        EXPECT_EQ(stop_joint_single_joint(c.speed, c.angle, c.dec, &angle, &speed), -1) << c.name;
        EXPECT_TRUE(std::isfinite(angle) && speed == 0.0f) << c.name;
    }
    // The next stop starts clean.
    float v[7] = {0.3f}, q[7] = {0.1f}, a[7] = {10, 10, 10, 10, 10, 10, 10};
    EXPECT_EQ(stop_joint(v, q, a).err_code, 0);
}

// A jog from a broken start is refused and leaves the caller's command.
TEST_F(RefusedStop, JogFromBrokenStartIsRefused)
{
    initialize_one_joint_press_the_button(kNaN, 0.5f);
    // The caller's angle must stay at 0.25, while the speed of 3 is set to zero.
    float speed = 3.0f, angle = 0.25f;
    EXPECT_EQ(one_joint_press_the_button(1, POSITIVE, TEACH_CONTINUE, &speed, &angle), TEACH_REFUSED);
    EXPECT_EQ(angle, 0.25f);
    EXPECT_EQ(speed, 0.0f);

    Pose p = fk(kHome);
    p.position.x = kNaN;
    const int signals[3] = {1, 0, 0};
    Pose target = fk(kHome);
    initialize_teach_position(p, 0.5f);
    EXPECT_EQ(teach_position(WORK_MODE, kHome.data(), signals, TEACH_CONTINUE, &speed, &target),
              TEACH_REFUSED);
    // The position is made valid again, so the refusal of the attitude jog comes from the Euler
    // angle alone.
    p = fk(kHome);
    p.euler.ry = kNaN;
    initialize_teach_attitude(p, 0.5f);
    EXPECT_EQ(teach_attitude(WORK_MODE, signals, TEACH_CONTINUE, &speed, &target), TEACH_REFUSED);
    // Neither refused jog may write a broken value into the caller's pose.
    EXPECT_TRUE(std::isfinite(target.position.x) && std::isfinite(target.quaternion.w));
}

}  // namespace
