// One sensor-drag period, one hybrid-control period and one wall-force
// evaluation on a VO65 with a six-axis sensor.
#include <benchmark/benchmark.h>

#include <cstring>

#include "force_position_hybrid.h"
#include "force_sensor.h"
#include "force_sensor_drag.h"
#include "libalgo_interface.h"
#include "qvix_mathfuncs.h"
#include "qvix_virtualWall.h"

namespace {

const float kQ[7] = {0.3f, 0.5f, 1.2f, 0.2f, 1.2f, 0.4f, 0.0f};

// Puts the arm at kQ with a small velocity on each joint and a constant wrench. The drag and
// hybrid steps are later given the same kQ, so their joint argument agrees with the feedback
// stored here.
void setup_arm()
{
    libalgo_set_robot_and_sensor_type(VO65, _SF);
    RobotState s;
    std::memset(&s, 0, sizeof s);
    for (int j = 0; j < 7; ++j) {
        s.fb_position[j] = kQ[j];
        s.fb_velocity[j] = 0.05f;
    }
    libalgo_update_feedback_data(&s);
    const float w[6] = {8.0f, -3.0f, 5.0f, 0.1f, 0.0f, -0.05f};
    set_force_sensor_data(w);
}

// A sphere wall around the base that the flange agent pokes through.
void setup_wall()
{
    VirtualWallParam p;
    std::memset(&p, 0, sizeof p);
    p.dragType = FT_SENSOR_DRAG_TEACHING;
    p.crashObject = CRASH_OBJECT_WHOLE_ROBOT;
    p.wallType = VIRTUAL_WALL_SPHERE;
    // With radius 0.4 around z = 0.2, the sphere spans z from -0.2 to 0.6 on its vertical axis.
    p.centrePoint = Pos{0.0f, 0.0f, 0.2f};
    p.sphereRadius = 0.4f;
    libalgo_set_virtual_wall_param(&p);
}

void BM_SensorDragStep(benchmark::State& state)
{
    setup_arm();
    setup_wall();
    initialize_drag_teaching();
    const int32_t modes[6] = {1, 1, 1, 1, 1, 1};
    for (auto _ : state) {
        Pose p = libalgo_force_sensor_drag_teaching(kQ, WORK_MODE, modes, 1);
        benchmark::DoNotOptimize(p);
    }
    // The wall is library state that outlasts this function, and benchmarks share one process;
    // BM_HybridControlStep sets up no wall of its own.
    initVirtualWallGlobalVariables();
}
BENCHMARK(BM_SensorDragStep);

void BM_HybridControlStep(benchmark::State& state)
{
    setup_arm();
    initialize_force_position();
    // The three arrays are parallel: entry 2 is the force-tracking axis and the only one with a
    // non-zero desired value, -10.
    const int32_t modes[6] = {MOTION_MODE, FLOATING_MOTION_MODE, FORCE_TRACKING_MODE, MOTION_MODE, SPRING_MODE,
                              MOTION_MODE};
    const float desired[6] = {0.0f, 0.0f, -10.0f, 0.0f, 0.0f, 0.0f};
    const float limit[6] = {0.05f, 0.05f, 0.05f, 10.0f, 10.0f, 10.0f};
    // Read after setup_arm has loaded the joints, so the plan starts from the pose the library
    // reports for them.
    Pose plan = transformation_matrix_to_pose(libalgo_get_matrix_work_to_tool());
    for (auto _ : state) {
        // Moves the target a little each period, so the input is not constant; 10000 iterations
        // shift x by about 0.01.
        plan.position.x += 1e-6f;
        Pose p = force_position_hybrid_control(kQ, WORK_MODE, modes, desired, limit, plan);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_HybridControlStep);

void BM_WallForce(benchmark::State& state)
{
    setup_arm();
    setup_wall();
    for (auto _ : state) {
        float wrench[6], tau[7];
        getVirtualWallForce(wrench, tau);
        // The results come back in arrays rather than a return value, so each array is marked as
        // used.
        benchmark::DoNotOptimize(wrench);
        benchmark::DoNotOptimize(tau);
    }
    initVirtualWallGlobalVariables();
}
BENCHMARK(BM_WallForce);

}  // namespace
