// Planned motions: pre-planning of a hundred blended moves, and one
// interpolation step of each segment kind.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "libalgo_interface.h"
#include "qvix_kinematics.h"
#include "trajectory_planning.h"

namespace {

// Times the pre-planning of a long queue and single interpolation steps of seven segment kinds.
// Small builders derive the queue points from these joints, and queue_motion strings them into a
// motion that contains the wanted kind. step_kind plans that motion, runs it untimed up to the
// first segment with the matching mode, then times one step per pass. Queue, plan and progress
// live in the library, so each benchmark resets them through setup first.
const float kHome[8] = {0.1f, 0.35f, 1.3f, 0.1f, 0.9f, 0.2f, 0.0f, 0.0f};

// The point builders call forward kinematics, which depends on the selected model, so this has to
// run before any of them.
void setup()
{
    libalgo_set_robot_and_sensor_type(VO65, _B);
    libalgo_set_control_loop_period(0.001f);
    initialize_trajectory();
    libalgo_clear_queue_point();
}

PLAN_INPUT_POINT joint_point(const float* q)
{
    PLAN_INPUT_POINT p;
    memset(&p, 0, sizeof(p));
    p.input_condition = Joint_Mode;
    // Copies as many joints as the struct holds, so q must be at least that long; callers pass
    // eight.
    memcpy(p.joint, q, sizeof(p.joint));
    p.pose_ahead[0] = forward_kinematics(q);
    p.ratio_v = 1.0f;
    p.ratio_a = 1.0f;
    return p;
}

PLAN_INPUT_POINT cart_point(ARM_CTRL_MODES mode, float dx, float dy, float dz, float blend)
{
    PLAN_INPUT_POINT p = joint_point(kHome);
    p.input_condition = mode;
    // Only the position is shifted. Orientation and joint values remain those of kHome, and the
    // offsets are measured from there, not from the previous point.
    p.pose_ahead[0].position.x += dx;
    p.pose_ahead[0].position.y += dy;
    p.pose_ahead[0].position.z += dz;
    p.Blend_r = p.Blend_r_new = blend;
    return p;
}

PLAN_INPUT_POINT arc_point(float vx, float vy, float ex, float ey)
{
    PLAN_INPUT_POINT p = cart_point(Circle_Mode, vx, vy, 0.0f, 0.0f);
    p.pose_ahead[1] = p.pose_ahead[0];
    // The copied pose already has the first offset, so only the difference is added: with vx 0.12
    // and ex 0.22, x ends at 0.12 + 0.10 = 0.22 from home.
    p.pose_ahead[1].position.x += ex - vx;
    p.pose_ahead[1].position.y += ey - vy;
    return p;
}

void queue_blended_moves(int moves)
{
    PLAN_INPUT_POINT start = joint_point(kHome);
    libalgo_add_queue_point(&start);
    for (int i = 0; i < moves; ++i) {
        // A zigzag from the home pose: (0, 0), (0.004, 0.03), (0.008, 0) and so on, so that
        // consecutive lines meet at sharp corners for the blend to round.
        const float x = 0.004f * i, y = 0.03f * static_cast<float>(i % 2);
        PLAN_INPUT_POINT p = cart_point(Line_Mode, x, y, 0.0f, 0.5f);
        libalgo_add_queue_point(&p);
    }
}

void BM_PrePlanning100BlendedMoves(benchmark::State& state)
{
    setup();
    for (auto _ : state) {
        // The queue is filled again on each pass with the clock stopped, leaving only the planning
        // call in the measured time.
        state.PauseTiming();
        queue_blended_moves(100);
        state.ResumeTiming();
        PRE_PLANNING_OUT out = Trajectory_Pre_Planning();
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PrePlanning100BlendedMoves)->Unit(benchmark::kMicrosecond);

// A motion whose second segment is of the kind measured.
enum Kind { kJoint, kJointBlend, kLine, kArc, kLineArc, kBezier, kSpline };

void queue_motion(Kind kind)
{
    PLAN_INPUT_POINT start = joint_point(kHome);
    libalgo_add_queue_point(&start);
    // Every motion opens with this short line, so the measured kind is never the first segment.
    PLAN_INPUT_POINT a = cart_point(Line_Mode, 0.02f, 0.0f, 0.0f, 0.0f);
    libalgo_add_queue_point(&a);
    float q1[8], q2[8];
    memcpy(q1, kHome, sizeof(q1));
    memcpy(q2, kHome, sizeof(q2));
    q1[0] += 0.3f;
    q2[0] += 0.6f;
    q2[2] -= 0.2f;
    switch (kind) {
    case kJoint: {
        PLAN_INPUT_POINT p = joint_point(q1);
        libalgo_add_queue_point(&p);
        break;
    }
    case kJointBlend: {
        PLAN_INPUT_POINT p = joint_point(q1), r = joint_point(q2), s = joint_point(kHome);
        // The two inner points get a blend and the last has none, since no move follows it.
        p.Blend_r = r.Blend_r = 0.5f;
        libalgo_add_queue_point(&p);
        libalgo_add_queue_point(&r);
        libalgo_add_queue_point(&s);
        break;
    }
    case kLine: {
        PLAN_INPUT_POINT p = cart_point(Line_Mode, 0.25f, 0.0f, 0.0f, 0.0f);
        libalgo_add_queue_point(&p);
        break;
    }
    case kArc: {
        PLAN_INPUT_POINT p = arc_point(0.12f, 0.08f, 0.22f, 0.0f);
        libalgo_add_queue_point(&p);
        break;
    }
    case kLineArc:
    case kBezier: {
        // a sharp first corner, then a rounded line-line or line-arc corner
        PLAN_INPUT_POINT p = cart_point(Line_Mode, 0.02f, 0.15f, 0.0f, 1.0f);
        libalgo_add_queue_point(&p);
        // kLineArc means an arc that blends two lines, so a second line follows the corner; for
        // kBezier an arc move follows instead.
        if (kind == kLineArc) {
            PLAN_INPUT_POINT r = cart_point(Line_Mode, 0.17f, 0.15f, 0.0f, 0.0f);
            libalgo_add_queue_point(&r);
        } else {
            PLAN_INPUT_POINT r = arc_point(0.12f, 0.25f, 0.22f, 0.15f);
            libalgo_add_queue_point(&r);
        }
        break;
    }
    case kSpline:
        // Nine points with x from 0.04 to 0.20 along a sine wave, which continue from the end of
        // the opening line.
        for (int i = 1; i <= 9; ++i) {
            PLAN_INPUT_POINT p = cart_point(Nurbs_Mode, 0.02f + 0.02f * i,
                                            0.03f * std::sin(0.7f * i), 0.0f, 0.0f);
            libalgo_add_queue_point(&p);
        }
        break;
    }
}

// Steps through segments of the measured kind only; the motion is planned
// again (outside the timing) whenever it ends.
void step_kind(benchmark::State& state, Kind kind, ARM_CTRL_MODES mode)
{
    setup();
    float q[8];
    memcpy(q, kHome, sizeof(q));
    double worst = 0.0;
    int64_t steps = 0;
    // Used for the first start and for each restart. The search takes at most 100,000 steps, which
    // is 100 s of motion at the 0.001 period, and also stops when the plan is empty.
    auto replan = [&]() {
        queue_motion(kind);
        Trajectory_Pre_Planning();
        // run up to the first segment of the kind
        for (int i = 0; i < 100000; ++i) {
            const TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
            const int k = plan->trajectory_point_number;
            // The point number counts from 1, hence the - 1. point_count is tested first so that
            // an empty plan is not indexed.
            if (plan->point_count == 0 || plan->segment_mode[k - 1] == mode)
                break;
            Trajectory_Planning(q);
        }
    };
    replan();
    for (auto _ : state) {
        const TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
        if (plan->point_count == 0 ||
            plan->segment_mode[plan->trajectory_point_number - 1] != mode) {
            state.PauseTiming();
            // The motion may have moved on to a segment of another kind with more to come; the
            // rest is dropped before the same points are queued again.
            libalgo_clear_trajectory_data();
            replan();
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        TRAJECTORY_OUT out = Trajectory_Planning(q);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(out);
        // The framework reports an average, but a control loop is bound by its slowest step, so
        // the maximum is kept separately.
        worst = std::max(worst, std::chrono::duration<double, std::micro>(t1 - t0).count());
        ++steps;
    }
    state.counters["worst_us"] = worst;
    state.counters["steps"] = static_cast<double>(steps);
}

// In each of these pairs the kind decides what is queued and the mode which segment is timed. They
// must agree, or the search for the segment would find none.
void BM_StepJoint(benchmark::State& s) { step_kind(s, kJoint, Joint_Mode); }
void BM_StepJointBlend(benchmark::State& s) { step_kind(s, kJointBlend, Blend_JJBezier_Mode); }
void BM_StepLine(benchmark::State& s) { step_kind(s, kLine, Line_Mode); }
void BM_StepArc(benchmark::State& s) { step_kind(s, kArc, Circle_Mode); }
void BM_StepLineLineArc(benchmark::State& s) { step_kind(s, kLineArc, Blend_LLCircle_Mode); }
void BM_StepBezier(benchmark::State& s) { step_kind(s, kBezier, Blend_Bezier_Mode); }
void BM_StepSpline(benchmark::State& s) { step_kind(s, kSpline, Nurbs_Mode); }

BENCHMARK(BM_StepJoint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepJointBlend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepArc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepLineLineArc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepBezier)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepSpline)->Unit(benchmark::kMicrosecond);

}  // namespace
