// One control period of the force-sensor pipeline, one set of capsule end
// points and one segment-to-segment distance.
#include <benchmark/benchmark.h>

#include <cstring>

#include "force_sensor.h"
#include "libalgo_interface.h"
#include "qvix_safety.h"

namespace {

// Times three safety calculations one at a time, shifting one input a little on every pass so that
// successive passes do not repeat the same case. The force and capsule benchmarks first select an
// arm model and then load calibration or tool spheres into the library, which holds them between
// calls, so that set-up has to come before the timed loop. The distance benchmark works from its
// arguments alone.
void BM_ForcePipeline(benchmark::State& state)
{
    libalgo_set_robot_and_sensor_type(VO65, _SF);
    Algo_Center_G c;
    std::memset(&c, 0, sizeof c);
    c.rx = 0.01f;
    c.rz = 0.05f;
    c.f0[2] = 1.5f;
    c.G_b.irow = 3;
    c.G_b.iline = 1;
    // With irow 3 and iline 1 this is a 3 by 1 column, so [2][0] is its last entry.
    c.G_b.data[2][0] = -11.8f;
    libalgo_set_sensor_calibration_data_zero_shift(c);
    const float q[7] = {0.1f, 0.4f, -0.3f, 0.8f, -0.6f, 1.2f, 0.0f};
    float w[6] = {1.0f, -2.0f, -9.0f, 0.1f, 0.05f, -0.02f};
    for (auto _ : state) {
        w[0] += 1e-3f;
        set_force_sensor_data(w);
        FORCE_DATA_PURE out = force_data_takeoff_extra_force_choose_coordinate_system(q);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ForcePipeline);

void BM_CapsuleEndPoints(benchmark::State& state)
{
    libalgo_set_robot_and_sensor_type(VO65, _B);
    const ToolSphere spheres[3] = {{0.03f, 0.0f, 0.0f, 0.1f}, {0.02f, 0.0f, 0.03f, 0.18f}, {0.015f, 0.0f, 0.0f, 0.25f}};
    for (int i = 0; i < 3; ++i)
        libalgo_set_tool_envelope(i, &spheres[i]);
    // Called once the three spheres are stored; the count it returns goes into each timed
    // end-point call.
    const int count = update_ToolSpheresModel();
    float q[6] = {0.1f, 0.4f, -0.3f, 0.8f, -0.6f, 1.2f};
    for (auto _ : state) {
        q[0] += 1e-4f;
        ToolLinkInfo info = calc_all_end_points_VO65(q, count);
        benchmark::DoNotOptimize(info);
        benchmark::DoNotOptimize(PLB[4]);
    }
}
BENCHMARK(BM_CapsuleEndPoints);

void BM_SegmentDistance(benchmark::State& state)
{
    Pos p1 = {-0.3f, 0.1f, 0.2f}, p2 = {0.4f, -0.2f, 0.5f};
    const Pos q1 = {0.1f, -0.4f, 0.1f}, q2 = {-0.2f, 0.5f, 0.6f};
    for (auto _ : state) {
        p1.x += 1e-6f;
        float d = distance_ls2ls(p1, p2, q1, q2);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_SegmentDistance);

}  // namespace
