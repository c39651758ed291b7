// Forward kinematics, the base-frame Jacobian and one inverse-kinematics
// call per six-axis model, at seeded random reachable poses.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "libalgo_interface.h"
#include "qvix_ikine.h"
#include "qvix_kinematics.h"
#include "qvix_universal_kin.h"

namespace {

// Times forward kinematics, the Jacobian and inverse kinematics on pools of 256 joint and pose
// pairs. make_samples also selects the arm model in the library, and the timed calls depend on
// that selection, so it must run before the loop. Each benchmark has its own fixed seed and walks
// its pool in a circle, so runs see the same inputs in the same order.
constexpr int kPool = 256;

struct Sample {
    // Eight entries whatever the model, with zeros beyond its joint count.
    std::vector<float> q;
    Pose pose;
};

// Joints inside the limits and away from singular configurations, with
// their tool poses.
std::vector<Sample> make_samples(RobotType type, unsigned seed)
{
    libalgo_set_robot_and_sensor_type(type, _B);
    float hi[8], lo[8];
    libalgo_get_jointlim_max(hi);
    libalgo_get_jointlim_min(lo);
    const int n = libalgo_get_rbt_dof();
    std::mt19937 rng(seed);
    std::vector<Sample> out;
    while (static_cast<int>(out.size()) < kPool) {
        std::vector<float> q(8, 0.0f);
        // The 0.05 margin at both ends needs a joint range at least 0.1 wide, or the
        // distribution's bounds would cross.
        for (int i = 0; i < n; ++i)
            q[i] = std::uniform_real_distribution<float>(lo[i] + 0.05f, hi[i] - 0.05f)(rng);
        // A rejected draw does not count towards the pool; the generator has moved on, so the next
        // attempt differs.
        if (kin_robot_singularity_analyse(q.data(), "machine", nullptr) != 0)
            continue;
        out.push_back({q, forward_kinematics(q.data())});
    }
    return out;
}

void BM_ForwardKinematics(benchmark::State& state)
{
    const RobotType type = static_cast<RobotType>(state.range(0));
    const std::vector<Sample> s = make_samples(type, 1);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(forward_kinematics(s[i].q.data()));
        i = (i + 1) % s.size();
    }
}

void BM_JacobianBase(benchmark::State& state)
{
    const RobotType type = static_cast<RobotType>(state.range(0));
    const std::vector<Sample> s = make_samples(type, 2);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kin_calc_jacobe_J0(s[i].q.data(), "machine"));
        i = (i + 1) % s.size();
    }
}

void BM_InverseKinematics(benchmark::State& state)
{
    const RobotType type = static_cast<RobotType>(state.range(0));
    const std::vector<Sample> s = make_samples(type, 3);
    size_t i = 0;
    float out[8];
    int failures = 0;
    for (auto _ : state) {
        // The comparison binds tighter than +=, so each non-zero return adds exactly 1, whatever
        // its code.
        failures += inverse_kinematics(s[i].q.data(), &s[i].pose, out, 0) != 0;
        benchmark::DoNotOptimize(out);
        i = (i + 1) % s.size();
    }
    // A total over the timed calls, so it has to be read against the iteration count.
    state.counters["failures"] = failures;
}

void all_models(benchmark::internal::Benchmark* b)
{
    for (RobotType t : {VO65, DI75, ZUZ63OD, DAZ63IVI, ZOD65, RIV62, RAV72, ZAD63, DOD63UV})
        b->Arg(t);
}

// Leaves out DI75 and RAV72, which the seven-axis benchmark covers through their own solver calls.
void six_axis_models(benchmark::internal::Benchmark* b)
{
    for (RobotType t : {VO65, ZUZ63OD, DAZ63IVI, ZOD65, RIV62, ZAD63, DOD63UV})
        b->Arg(t);
}

} // namespace

BENCHMARK(BM_ForwardKinematics)->Apply(all_models);
BENCHMARK(BM_JacobianBase)->Apply(all_models);
BENCHMARK(BM_InverseKinematics)->Apply(six_axis_models);
