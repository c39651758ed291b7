// One self-collision check and one fence check (box and plane) per arm
// model, with a three-sphere tool.
#include <benchmark/benchmark.h>

#include <string>

#include "libalgo_interface.h"
#include "qvix_safety.h"
#include "qvix_safety_fence.h"
#include "qvix_safety_self_collision.h"

namespace {

// Times the self-collision check and two fence checks on eight arm models carrying the same tool.
// The benchmark argument, 0 to 7, indexes this table and kNames together, so both need the same
// order, and the DenseRange bounds must follow their length. Each run selects the model, stores
// the tool spheres, sets a fence if it needs one, then repeats the check while the first joint
// creeps on.
const RobotType kModels[] = {VO65, DI75, ZUZ63OD, ZOD65, RIV62, RAV72, ZAD63, DOD63UV};
const char* const kNames[] = {"VO65", "DI75", "ZUZ63OD", "ZOD65", "RIV62", "RAV72", "ZAD63", "DOD63UV"};

void set_up(RobotType type)
{
    libalgo_set_robot_and_sensor_type(type, _B);
    const ToolSphere spheres[3] = {{0.03f, 0.0f, 0.0f, 0.1f}, {0.02f, 0.0f, 0.03f, 0.18f}, {0.015f, 0.0f, 0.0f, 0.25f}};
    for (int i = 0; i < 3; ++i)
        libalgo_set_tool_envelope(i, &spheres[i]);
}

const float kPose[8] = {0.1f, 0.4f, -0.3f, 0.8f, -0.6f, 1.2f, 0.2f, 0.0f};

void BM_SelfCollision(benchmark::State& state)
{
    set_up(kModels[state.range(0)]);
    float q[8];
    for (int j = 0; j < 8; ++j)
        q[j] = kPose[j];
    // Non-zero means no contact, the reverse of what the isCollision names suggest. The label
    // shows the last pass only, after q[0] has moved by about 1.0 per 100,000 passes.
    int clear = 1;
    for (auto _ : state) {
        q[0] += 1e-5f;
        clear = isCollision_self_tool(q);
        benchmark::DoNotOptimize(clear);
    }
    state.SetLabel(std::string(kNames[state.range(0)]) + (clear ? " clear" : " contact"));
}
BENCHMARK(BM_SelfCollision)->DenseRange(0, 7);

void fence_check(benchmark::State& state, int32_t fence_type)
{
    set_up(kModels[state.range(0)]);
    // clear of the arm, so that every body is tested
    FenceGeometry g = {-2.0f, 2.0f, -2.0f, 2.0f, -2.0f, 2.0f, {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, -1.0f}, {0.0f, 1.0f, -1.0f}};
    // A non-zero return means the fence was not taken; the loop still runs, and the label then
    // says so instead of giving a check result.
    const int32_t accepted = libalgo_set_fence_para(fence_type, 0, 0, &g, kPose);
    float q[8];
    for (int j = 0; j < 8; ++j)
        q[j] = kPose[j];
    int clear = 1;
    for (auto _ : state) {
        q[0] += 1e-5f;
        clear = isCollision_fence_tool(q);
        benchmark::DoNotOptimize(clear);
    }
    state.SetLabel(std::string(kNames[state.range(0)]) + (accepted != 0 ? " fence refused" : (clear ? " clear" : " contact")));
}

void BM_FenceBox(benchmark::State& state)
{
    fence_check(state, FENCE_CUBOID);
}
BENCHMARK(BM_FenceBox)->DenseRange(0, 7);

void BM_FencePlane(benchmark::State& state)
{
    fence_check(state, FENCE_SINGLE_PLANE);
}
BENCHMARK(BM_FencePlane)->DenseRange(0, 7);

}  // namespace
