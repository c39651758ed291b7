// Total dynamics with friction per model, one drag step, and one collision
// check of each kind (model-based, current-based).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "libalgo_interface.h"
#include "qvix_dynamics.h"

namespace {

// Loads one synthetic robot configuration into the library. The setters write library state rather
// than returning an object, so each benchmark calls this before its loop to replace what the
// previous one left.
void setup(RobotType type, int model_type)
{
    libalgo_set_robot_and_sensor_type(type, _B);
    float p[49] = {0};
    for (int j = 0; j < 7; ++j) {
        // Per-joint friction sits in strides of five, so joint 6 uses entries 30 to 32. The
        // separate run at 42 to 48 ends exactly at the array's last entry, and whatever is not
        // written stays zero.
        p[5 * j] = 2.0f;     // fc
        p[5 * j + 1] = 0.5f; // fv
        p[5 * j + 2] = model_type == 2 ? 0.3f : 0.0f;
        p[42 + j] = 0.1f;
    }
    libalgo_set_dynamics_identification_params(p);
    libalgo_set_dynamics_model_type(model_type);
    const float factor[14] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    libalgo_set_drag_regulation_factor(factor);
    const PayloadCfg load = {1.5f, {0.0f, 0.01f, 0.08f}, {0.004f, 0, 0, 0.004f, 0, 0.002f}, 0.0f};
    libalgo_set_payload_params(&load);
    float thr[7][3];
    for (auto& t : thr)
        t[0] = t[1] = t[2] = 1e4f;
    libalgo_set_user_collision_threshold(thr);
    libalgo_set_safety_level(5);
}

// Feeds a state that changes on every call but stays bounded: the low ten bits of k add 0 to
// 0.1023, then the offset wraps to zero. With k = 1023, joint 6 gets 0.2 + 0.3 + 0.1023 = 0.6023.
// Feedback and reference positions are equal, so the tracking error is zero.
void feed(uint32_t k)
{
    RobotState s = {};
    for (int j = 0; j < 7; ++j) {
        const float x = 0.2f + 0.05f * j + 0.0001f * static_cast<float>(k & 1023u);
        s.fb_position[j] = x;
        s.ref_position[j] = x;
        s.fb_velocity[j] = 0.3f;
        s.fb_current[j] = 0.5f;
    }
    libalgo_update_feedback_data(&s);
}

void BM_TotalDynamics(benchmark::State& state)
{
    setup(static_cast<RobotType>(state.range(0)), 2);
    uint32_t k = 0;
    for (auto _ : state) {
        // The feed is inside the timed loop, so its cost is part of the result, here and in the
        // other benchmarks of this group.
        feed(k++);
        benchmark::DoNotOptimize(libalgo_dyn_calc_total_dynamics(1, 0.004f));
    }
}
BENCHMARK(BM_TotalDynamics)
    ->ArgName("type")
    ->Arg(VO65)
    ->Arg(DI75)
    ->Arg(ZUZ63OD)
    ->Arg(DAZ63IVI)
    ->Arg(ZOD65)
    ->Arg(RIV62)
    ->Arg(RAV72)
    ->Arg(ZAD63)
    ->Arg(DOD63UV);

void BM_DragStep(benchmark::State& state)
{
    setup(VO65, 1);
    float current[8];
    uint32_t k = 0;
    for (auto _ : state) {
        feed(k++);
        benchmark::DoNotOptimize(libalgo_dyn_drag_teaching(current, 0.002f));
        // Makes the compiler treat memory as read here, so writes to the current array count as
        // used.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DragStep);

void BM_CollisionModelBased(benchmark::State& state)
{
    setup(ZOD65, 2);
    uint32_t k = 0;
    for (auto _ : state) {
        feed(k++);
        benchmark::DoNotOptimize(libalgo_dyn_collision_detection(0.004f));
    }
}
BENCHMARK(BM_CollisionModelBased);

// Past its warm-up the current-based check evaluates the arm model each call.
void BM_CollisionCurrentBased(benchmark::State& state)
{
    setup(VO65, 1);
    uint32_t k = 0;
    // These 120 calls run before the timed loop, to get past the warm-up. k carries on from 120,
    // so the first timed position follows the last untimed one by a single 0.0001 step.
    for (int i = 0; i < 120; ++i) {
        feed(k++);
        libalgo_dyn_collision_detection(0.004f);
    }
    for (auto _ : state) {
        feed(k++);
        benchmark::DoNotOptimize(libalgo_dyn_collision_detection(0.004f));
    }
}
BENCHMARK(BM_CollisionCurrentBased);

} // namespace
