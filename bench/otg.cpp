// Online trajectory generator: one full calculation for 1 and 7 axes over a
// seeded set of random states and targets, and one steady period.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "otg_interface.h"

namespace {

std::vector<InputParameter> random_inputs(int dof, int count) {
    std::mt19937_64 rng(777);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<InputParameter> inputs(static_cast<size_t>(count));
    for (InputParameter& in : inputs) {
        std::memset(&in, 0, sizeof(in));
        in.dof = dof;
        in.dT = 0.001;
        in.synchronization = Time;
        in.duration_discretization = Continuous;
        for (int i = 0; i < dof; ++i) {
            const double vMax = 0.5 + 2.0 * u(rng), aMax = 1.0 + 5.0 * u(rng);
            const double jMax = 5.0 + 40.0 * u(rng);
            in.max_velocity[i] = vMax;
            in.max_acceleration[i] = aMax;
            in.max_jerk[i] = jMax;
            in.current_position[i] = 2.0 * (u(rng) - 0.5);
            in.target_position[i] = 2.0 * (u(rng) - 0.5);
            const double v0 = 0.8 * vMax * (2.0 * u(rng) - 1.0);
            const double room = std::sqrt(2.0 * jMax * (vMax - std::fabs(v0)));
            in.current_velocity[i] = v0;
            in.current_acceleration[i] = -std::copysign(1.0, v0) * 0.8 * std::fmin(aMax, room) * u(rng);
        }
    }
    return inputs;
}

void report(benchmark::State& state, std::vector<double>& ns, int failures) {
    if (ns.empty()) {
        return;
    }
    std::sort(ns.begin(), ns.end());
    double sum = 0.0;
    for (double v : ns) sum += v;
    const size_t idx = std::min(ns.size() - 1, static_cast<size_t>(std::ceil(0.9999 * ns.size())) - 1);
    state.counters["mean_us"] = sum / ns.size() / 1000.0;
    state.counters["p9999_us"] = ns[idx] / 1000.0;
    state.counters["failures"] = failures;
}

void BM_Calculation(benchmark::State& state) {
    const int dof = static_cast<int>(state.range(0));
    const std::vector<InputParameter> inputs = random_inputs(dof, 4096);
    std::vector<double> ns;
    ns.reserve(1 << 20);
    OutputParameter out;
    size_t k = 0;
    int failures = 0;
    for (auto _ : state) {
        InputParameter in = inputs[k++ % inputs.size()];
        std::memset(&out, 0, sizeof(out));
        const auto t0 = std::chrono::steady_clock::now();
        const int r = calculate(&in, &out);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(r);
        failures += r < 0 ? 1 : 0;
        if (ns.size() < ns.capacity()) {
            ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
        }
    }
    report(state, ns, failures);
}
BENCHMARK(BM_Calculation)->Arg(1)->Arg(7);

void BM_SteadyUpdate(benchmark::State& state) {
    InputParameter in = random_inputs(7, 1)[0];
    in.dT = 1e-6;  // a long motion: it must not end while being measured
    for (int i = 0; i < 7; ++i) in.target_position[i] += 2000.0;
    OutputParameter out;
    std::memset(&out, 0, sizeof(out));
    otg_update(&in, &out);
    for (auto _ : state) {
        const int r = otg_update(&in, &out);
        benchmark::DoNotOptimize(r);
        if (r != Working) {
            state.SkipWithError("motion ended");
            break;
        }
    }
}
BENCHMARK(BM_SteadyUpdate);

}  // namespace
