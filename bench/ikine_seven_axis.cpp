// One linear-move call and one full-search call per seven-axis model, at
// seeded random reachable targets near the reference.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "libalgo_interface.h"
#include "qvix_ikine.h"
#include "qvix_ikine_global.h"
#include "qvix_kinematics.h"
#include "qvix_universal_kin.h"

namespace {

constexpr int kPool = 256;

struct Sample {
    std::vector<float> ref;
    Mat target; // flange in the base frame
};

// References inside the limits and off the singular configurations; targets
// at the flange pose of the reference moved by up to 1 mrad per joint.
std::vector<Sample> make_samples(RobotType type, unsigned seed)
{
    libalgo_set_robot_and_sensor_type(type, _B);
    float hi[8], lo[8];
    libalgo_get_jointlim_max(hi);
    libalgo_get_jointlim_min(lo);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> delta(-0.001f, 0.001f);
    std::vector<Sample> out;
    while (static_cast<int>(out.size()) < kPool) {
        std::vector<float> q(8, 0.0f);
        for (int i = 0; i < 7; ++i)
            q[i] = std::uniform_real_distribution<float>(lo[i] + 0.2f, hi[i] - 0.2f)(rng);
        if (kin_robot_singularity_analyse(q.data(), "machine", nullptr) != 0)
            continue;
        std::vector<float> qt = q;
        for (int i = 0; i < 7; ++i)
            qt[i] += delta(rng);
        out.push_back({q, matrix_to_mat(forward_kinematics_e(qt.data()))});
    }
    return out;
}

int solve(RobotType type, const Sample& s, float* out)
{
    float ref[8];
    for (int i = 0; i < 8; ++i)
        ref[i] = s.ref[i];
    return type == DI75 ? inverse_kinematics_qv_75(s.target, ref, out) : inverse_kinematics_plx7(s.target, ref, out);
}

void run(benchmark::State& state, int strategy)
{
    const RobotType type = static_cast<RobotType>(state.range(0));
    const std::vector<Sample> s = make_samples(type, 17 + strategy);
    ikine_set_7dof_solver_search_strategy(strategy);
    float out[8];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(solve(type, s[i], out));
        benchmark::ClobberMemory();
        i = (i + 1) % s.size();
    }
}

void BM_LinearMove(benchmark::State& state)
{
    run(state, 1);
}

void BM_FullSearch(benchmark::State& state)
{
    run(state, 0);
}

} // namespace

BENCHMARK(BM_LinearMove)->Arg(DI75)->Arg(RAV72);
BENCHMARK(BM_FullSearch)->Arg(DI75)->Arg(RAV72);
