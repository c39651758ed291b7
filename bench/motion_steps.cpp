// One period of a pause, of a joint jog and of the pose-streaming interpolation.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Interpolation.h"
#include "libalgo_interface.h"
#include "pause.h"
#include "qvix_kinematics.h"
#include "teach.h"

namespace {

// Times one control period of three motion generators that start from the joints in kQ: pausing a
// moving line, jogging one joint and following streamed poses. Each generator keeps its progress
// in the library between calls, so it is initialised before the loop and stepped once per pass. A
// finished pause or jog is set up again with the clock stopped, while the stream is kept going
// with new points.
const float kQ[8] = {0.1f, 0.35f, 1.3f, 0.1f, 0.9f, 0.2f, 0.0f, 0.0f};

void setup()
{
    libalgo_set_robot_and_sensor_type(VO65, _B);
    libalgo_set_control_loop_period(0.001f);
}

// A line planned and run into its cruise, ready to be paused.
void line_in_cruise()
{
    // This function runs again after each finished pause, so the planner and the queue are reset
    // before new points go in.
    initialize_trajectory();
    libalgo_clear_queue_point();
    PLAN_INPUT_POINT p;
    std::memset(&p, 0, sizeof(p));
    p.input_condition = Joint_Mode;
    std::memcpy(p.joint, kQ, sizeof(float) * 6);
    p.pose_ahead[0] = forward_kinematics(kQ);
    p.ratio_v = p.ratio_a = 1.0f;
    libalgo_add_queue_point(&p);
    p.input_condition = Line_Mode;
    // Only the pose moves, by 0.3 in x; the joint values stay those of the start point.
    p.pose_ahead[0].position.x += 0.3f;
    libalgo_add_queue_point(&p);
    Trajectory_Pre_Planning();
    for (int i = 0; i < 400; ++i)
        Trajectory_Planning(kQ);
}

void BM_PauseStep(benchmark::State& state)
{
    setup();
    line_in_cruise();
    for (auto _ : state) {
        TRAJECTORY_OUT o = algo_pause(kQ);
        benchmark::DoNotOptimize(o);
        if (o.flag_finish == PAUSE_OVER) {
            state.PauseTiming();
            line_in_cruise();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PauseStep);

void BM_JointJogStep(benchmark::State& state)
{
    setup();
    initialize_one_joint_press_the_button(0.0f, 0.5f);
    for (auto _ : state) {
        float v = 0, q = 0;
        // A return of 2 is taken as the end of the jog, which is then started afresh.
        if (one_joint_press_the_button(0, POSITIVE, TEACH_CONTINUE, &v, &q) == 2) {
            state.PauseTiming();
            initialize_one_joint_press_the_button(0.0f, 0.5f);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_JointJogStep);

void BM_StreamingStep(benchmark::State& state)
{
    setup();
    initialize_Interpolation_Cartesian(kQ);
    Pose p1 = forward_kinematics(kQ), p2 = p1;
    p1.position.x += 0.0004f;
    p2.position.x += 0.0008f;
    int mode = INTERPOLATION_FINISH;
    for (auto _ : state) {
        TRAJECTORY_OUT o = Interpolation_Cartesian(mode, 0.02f, 0.02f, &p1, &p2);
        benchmark::DoNotOptimize(o);
        if (o.interpolation_state_flag == INTERPOLATION_GET_NEW_POINT) {
            mode = INTERPOLATION_CONTINUE;
            // The points slide along by one: offsets 0.0004 and 0.0008 become 0.0008 and 0.0012,
            // so the spacing stays 0.0004.
            p1 = p2;
            p2.position.x += 0.0004f;
        }
    }
}
BENCHMARK(BM_StreamingStep);

}  // namespace
