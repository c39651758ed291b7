// Online trajectory generator: one full calculation for 1 and 7 axes over two
// seeded sets of random inputs (resting targets from states heading back, and
// states anywhere inside the limits with target velocities), and one steady
// period.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "../tests/algo/qvix_otg/otg_inputs.h"
#include "otg_interface.h"

namespace {

// Times full trajectory calculations over 4096 seeded inputs, and the repeated update of one long
// motion. The calculation runs clock each call themselves, because the framework's average would
// hide slow outliers, and pass the samples here to be sorted in place and turned into mean,
// percentile and failure counters. With no samples, no counter is set.
void report(benchmark::State& state, std::vector<double>& ns, int failures) {
    if (ns.empty()) {
        return;
    }
    std::sort(ns.begin(), ns.end());
    double sum = 0.0;
    for (double v : ns) sum += v;
    // Nearest-rank percentile, less one for the zero-based index: 1000 samples give ceil(999.9) -
    // 1 = 999 here and ceil(990) - 1 = 989 for the 99th.
    const size_t idx = std::min(ns.size() - 1, static_cast<size_t>(std::ceil(0.9999 * ns.size())) - 1);
    const size_t p99 = std::min(ns.size() - 1, static_cast<size_t>(std::ceil(0.99 * ns.size())) - 1);
    state.counters["mean_us"] = sum / ns.size() / 1000.0;
    state.counters["p99_us"] = ns[p99] / 1000.0;
    state.counters["p9999_us"] = ns[idx] / 1000.0;
    state.counters["failures"] = failures;
}

void calculations(benchmark::State& state, otg_inputs::Kind kind) {
    const int dof = static_cast<int>(state.range(0));
    const std::vector<InputParameter> inputs = otg_inputs::random_inputs(kind, dof, 4096, 4242);
    std::vector<double> ns;
    // The reserved capacity also limits recording: later calls still run but are not stored, so
    // the vector never reallocates during the loop.
    ns.reserve(1 << 20);
    OutputParameter out;
    size_t k = 0;
    int failures = 0;
    for (auto _ : state) {
        // A fresh copy, since calculate gets a modifiable pointer and the pool is used again on
        // the next lap.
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

void BM_Calculation(benchmark::State& state) { calculations(state, otg_inputs::Kind::Bench); }
BENCHMARK(BM_Calculation)->Arg(1)->Arg(7);

void BM_CalculationAnywhere(benchmark::State& state) { calculations(state, otg_inputs::Kind::Anywhere); }
BENCHMARK(BM_CalculationAnywhere)->Arg(1)->Arg(7);

void BM_SteadyUpdate(benchmark::State& state) {
    InputParameter in = otg_inputs::bench_inputs(7, 1)[0];
    in.dT = 1e-6;  // a long motion: it must not end while being measured
    for (int i = 0; i < 7; ++i) in.target_position[i] += 2000.0;
    OutputParameter out;
    std::memset(&out, 0, sizeof(out));
    // The first call stays untimed; the loop passes the same two structures again and so measures
    // follow-up periods only.
    otg_update(&in, &out);
    for (auto _ : state) {
        const int r = otg_update(&in, &out);
        benchmark::DoNotOptimize(r);
        // Once the motion is over, a call would no longer be a steady period, so the run is
        // reported as an error.
        if (r != Working) {
            state.SkipWithError("motion ended");
            break;
        }
    }
}
BENCHMARK(BM_SteadyUpdate);

}  // namespace
