// Seeded random inputs of the trajectory generator, shared by its tests and
// its benchmark so that both look at the same kinds of motion.
#ifndef OTG_TEST_INPUTS_H
#define OTG_TEST_INPUTS_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "otg_interface.h"

namespace otg_inputs {

enum class Kind {
    Bench,       // resting targets, states heading back from up to 0.8 of the velocity limit
    Anywhere,    // states anywhere inside symmetric limits, target velocities
    TargetAcc,   // as Anywhere, with target accelerations as well
    Asymmetric,  // minimum limits of their own
    Outside,     // states just beyond a velocity or acceleration limit
};

constexpr Kind kAllKinds[] = {Kind::Bench, Kind::Anywhere, Kind::TargetAcc, Kind::Asymmetric,
                              Kind::Outside};

inline const char* kind_name(Kind k) {
    switch (k) {
        case Kind::Bench: return "bench";
        case Kind::Anywhere: return "anywhere";
        case Kind::TargetAcc: return "target_acc";
        case Kind::Asymmetric: return "asymmetric";
        case Kind::Outside: return "outside";
    }
    return "?";
}

// Uniform in [0, 1) from the top 53 bits: the same numbers on every library.
inline double unit(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1p-53; }
inline double between(std::mt19937_64& rng, double lo, double hi) { return lo + (hi - lo) * unit(rng); }

inline void clear(InputParameter* in, int dof) {
    std::memset(in, 0, sizeof(*in));
    in->dof = dof;
    in->dT = 0.001;
    in->synchronization = Time;
    in->duration_discretization = Continuous;
}

// An acceleration from which the velocity can still be held inside [vMin, vMax]
// by ramping the acceleration to zero at the limit jerk.
inline double inner_acceleration(std::mt19937_64& rng, double v, double vMin, double vMax, double aMin,
                                 double aMax, double jMax) {
    const double up = std::fmin(aMax, std::sqrt(2.0 * jMax * std::fmax(vMax - v, 0.0)));
    const double down = std::fmin(-aMin, std::sqrt(2.0 * jMax * std::fmax(v - vMin, 0.0)));
    return between(rng, -down, up);
}

// The benchmark's first distribution, unchanged since it was first measured.
inline std::vector<InputParameter> bench_inputs(int dof, int count) {
    std::mt19937_64 rng(777);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<InputParameter> inputs(static_cast<size_t>(count));
    for (InputParameter& in : inputs) {
        clear(&in, dof);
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

// One axis of the kinds other than Bench.
inline void fill_axis(InputParameter* in, int i, Kind kind, std::mt19937_64& rng) {
    const double vMax = between(rng, 0.2, 2.2), aMax = between(rng, 0.5, 5.5);
    const double jMax = between(rng, 2.0, 45.0);
    double vMin = -vMax, aMin = -aMax;
    if (kind == Kind::Asymmetric || (kind == Kind::Outside && unit(rng) < 0.5)) {
        vMin = -vMax * between(rng, 0.05, 2.0);
        aMin = -aMax * between(rng, 0.1, 2.0);
        in->min_velocity[i] = vMin;
        in->min_acceleration[i] = aMin;
    }
    in->max_velocity[i] = vMax;
    in->max_acceleration[i] = aMax;
    in->max_jerk[i] = jMax;
    in->current_position[i] = between(rng, -2.0, 2.0);
    in->target_position[i] = between(rng, -2.0, 2.0);
    double v0 = between(rng, vMin, vMax);
    double a0 = inner_acceleration(rng, v0, vMin, vMax, aMin, aMax, jMax);
    if (kind == Kind::Outside) {
        const double excess = std::pow(10.0, between(rng, -6.0, -1.3));
        const bool high = unit(rng) < 0.5;
        switch (static_cast<int>(unit(rng) * 3.0)) {
            case 0:  // beyond the velocity limit
                v0 = high ? vMax * (1.0 + excess) : vMin * (1.0 + excess);
                a0 = between(rng, aMin, aMax);
                break;
            case 1:  // beyond the acceleration limit
                a0 = high ? aMax * (1.0 + excess) : aMin * (1.0 + excess);
                break;
            default: {  // inside, but the velocity limit can no longer be kept
                const double room = high ? vMax - v0 : v0 - vMin;
                const double a = std::sqrt(2.0 * jMax * room) * (1.0 + excess);
                a0 = high ? a : -a;
                break;
            }
        }
    }
    in->current_velocity[i] = v0;
    in->current_acceleration[i] = a0;
    if (kind != Kind::Bench) {
        const double vf = between(rng, vMin, vMax) * (unit(rng) < 0.2 ? 0.0 : 1.0);
        in->target_velocity[i] = vf;
        if (kind != Kind::Anywhere && unit(rng) < 0.6) {
            // within the acceleration limits, and reducible to zero without
            // leaving the velocity limits on the side it heads to
            const double lo = vf >= 0.0 ? vMax - vf : vf - vMin;
            const double a = std::fmin(std::fmax(aMax, -aMin), std::sqrt(2.0 * jMax * lo));
            in->target_acceleration[i] = std::fmax(aMin, std::fmin(aMax, between(rng, -a, a)));
        }
    }
}

inline std::vector<InputParameter> random_inputs(Kind kind, int dof, int count, uint64_t seed) {
    if (kind == Kind::Bench) {
        return bench_inputs(dof, count);
    }
    std::mt19937_64 rng(seed);
    std::vector<InputParameter> inputs(static_cast<size_t>(count));
    for (InputParameter& in : inputs) {
        clear(&in, dof);
        for (int i = 0; i < dof; ++i) {
            fill_axis(&in, i, kind, rng);
        }
    }
    return inputs;
}

}  // namespace otg_inputs

#endif
