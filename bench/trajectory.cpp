// Planner hot paths: profile planning, one Bezier inverse, one spline fit.
#include <benchmark/benchmark.h>

#include <cmath>

#include "libalgo_interface.h"
#include "trajectory_planning.h"

namespace {

// Times three building blocks of the planner separately. Each benchmark calls this first, because
// the arm model and the control period are held in the library. Profile planning gets a new
// distance on every pass, while the Bezier and spline runs repeat one fixed input.
void setup()
{
    libalgo_set_robot_and_sensor_type(VO65, _B);
    libalgo_set_control_loop_period(0.001f);
}

void BM_ProfilePlanning(benchmark::State& state)
{
    setup();
    float L = 0.5f;
    for (auto _ : state) {
        SINE_SPEED_PROFILE p = look_ahead_algorithm_ac_and_de_N(1, 1.0f, 0.25f, L, 0.05f, 0.02f);
        benchmark::DoNotOptimize(p);
        // Grows by 1% per pass and falls back to 0.01 once above 2.0, a sweep of roughly 530
        // passes over short and long distances.
        L = L > 2.0f ? 0.01f : L * 1.01f;
    }
}
BENCHMARK(BM_ProfilePlanning);

void BM_BezierInverse(benchmark::State& state)
{
    setup();
    Pose a{}, b{};
    a.quaternion.w = b.quaternion.w = 1.0f;
    b.position = {0.2f, 0.15f, 0.05f};
    const float ds[6] = {1, 0, 0, 0, 0, 0}, de[6] = {0, 1, 0.2f, 0, 0, 0};
    const float L = simpsonIntegration_bezier_position_length(a, ds, b, de, 0.0f, 1.0f);
    const float p0[3] = {0, 0, 0}, p3[3] = {0.2f, 0.15f, 0.05f};
    for (auto _ : state) {
        Pos p = accelerated_newton_raphson(1000, p0, p3, 0.37f, 0.37f * L, 1e-7f);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_BezierInverse);

void BM_NurbsFit50(benchmark::State& state)
{
    setup();
    libalgo_clear_trajectory_data();
    TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    for (int k = 0; k < 50; ++k) {
        plan->point[k][0].position = {0.3f + 0.01f * k, 0.1f * std::sin(0.4f * k), 0.4f};
        plan->segment_mode[k] = Nurbs_Mode;
    }
    // Sizes for a cubic spline through 50 points: 50 + 2 = 52 control points and 52 + 4 = 56
    // knots. Both must grow with the point count.
    float knots[56];
    Pos ctrl[52];
    for (auto _ : state) {
        calc_knots(50, plan, knots, 0);
        calc_points_ctrl_all(50, plan, ctrl, 0);
        benchmark::DoNotOptimize(ctrl);
    }
}
BENCHMARK(BM_NurbsFit50);

}  // namespace
