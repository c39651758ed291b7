// Whole motions through otg_update: random states and targets within the
// limits, sampled every period and checked against the limits and the target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "otg_interface.h"

namespace {

struct Limits3 {
    double v, a, j;
};

// Draws limits, states and targets from one running generator. The number and order of the draws
// decide every later case, so an added or removed draw changes the whole set. Fields not assigned
// here stay zero from the memset, the minimum limits among them.
void fill_random(InputParameter* in, std::mt19937_64& rng, int dof) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::memset(in, 0, sizeof(*in));
    in->dof = dof;
    in->dT = 0.001;
    in->synchronization = Time;
    in->duration_discretization = Continuous;
    for (int i = 0; i < dof; ++i) {
        const double vMax = 0.2 + 2.0 * u(rng);
        const double aMax = 0.5 + 5.0 * u(rng);
        const double jMax = 2.0 + 40.0 * u(rng);
        in->max_velocity[i] = vMax;
        in->max_acceleration[i] = aMax;
        in->max_jerk[i] = jMax;
        in->current_position[i] = 4.0 * (u(rng) - 0.5);
        in->target_position[i] = 4.0 * (u(rng) - 0.5);
        // Splits the axes into thirds: below 1/3 a motion from rest to rest (0), then one that
        // starts moving (1), then one with a moving start and a moving target (2).
        const int kind = static_cast<int>(u(rng) * 3.0);
        if (kind >= 1) {
            // a state from which the velocity limit can still be kept: ramping the
            // acceleration to zero at the limit jerk stays inside
            const double v0 = vMax * (2.0 * u(rng) - 1.0) * 0.9;
            // Solves v0 + a0^2 / (2 jMax) = vMax for a0: with v0 0.6, vMax 1 and jMax 5 the root
            // is sqrt(10 * 0.4) = 2, whose ramp adds 4 / 10 = 0.4 and ends right at the limit.
            const double room = std::sqrt(2.0 * jMax * (vMax - std::fabs(v0)));
            double a0 = std::fmin(aMax, room) * (2.0 * u(rng) - 1.0);
            // An acceleration against the velocity can carry it through zero towards the opposite
            // limit, so the room is vMax + |v0|: 1.6 in the same example, which allows up to 4.
            if (v0 * a0 < 0.0) {
                a0 = std::fmin(aMax, std::sqrt(2.0 * jMax * (vMax + std::fabs(v0)))) *
                     (2.0 * u(rng) - 1.0) * 0.9;
                // The new draw can have either sign. It is turned against v0 again, since the
                // larger room holds only in that direction.
                if (v0 * a0 > 0.0) a0 = -a0;
            }
            in->current_velocity[i] = v0;
            in->current_acceleration[i] = a0;
        }
        if (kind == 2) {
            in->target_velocity[i] = vMax * (2.0 * u(rng) - 1.0) * 0.5;
            // keep the target acceleration reducible to zero within the velocity limits
            const double room = std::sqrt(2.0 * jMax * (vMax - std::fabs(in->target_velocity[i])));
            in->target_acceleration[i] = std::fmin(aMax, room) * (2.0 * u(rng) - 1.0) * 0.5;
        }
    }
}

}  // namespace

TEST(OtgMotion, RandomStatesReachTheirTargetsWithinTheLimits) {
    // The fixed seed makes a case number in a failure message stand for the same input on every
    // run.
    std::mt19937_64 rng(20240611);
    int failures = 0;
    for (int c = 0; c < 3000; ++c) {
        InputParameter in;
        // the last cases: seven axes under every synchronisation and both duration rules
        const bool seven = c >= 2600;
        // The earlier cases cycle through 1, 2 and 3 axes.
        const int dof = seven ? 7 : 1 + c % 3;
        fill_random(&in, rng, dof);
        if (seven) {
            const Synchronization modes[] = {Time, Phase, TimeIfNecessary};
            in.synchronization = modes[c % 3];
            // The duration rule changes after every three cases while the mode changes with each
            // one, so six cases in a row cover all six combinations.
            in.duration_discretization = (c / 3) % 2 == 0 ? Discrete : Continuous;
        }
        const InputParameter start = in;
        OutputParameter out;
        std::memset(&out, 0, sizeof(out));
        int r = otg_update(&in, &out);
        // A refused case is counted and skipped so that the others still run; the count must be
        // zero at the end.
        if (r < 0) {
            if (failures++ < 10) {
                ADD_FAILURE() << "case " << c << " result " << r;
                for (int i = 0; i < dof; ++i) {
                    printf("  axis %d p0 %.17g v0 %.17g a0 %.17g pf %.17g vf %.17g af %.17g vMax %.17g aMax %.17g jMax %.17g\n", i,
                           start.current_position[i], start.current_velocity[i], start.current_acceleration[i],
                           start.target_position[i], start.target_velocity[i], start.target_acceleration[i],
                           start.max_velocity[i], start.max_acceleration[i], start.max_jerk[i]);
                }
            }
            continue;
        }
        // Begins with the start acceleration, so a jump in the very first period is caught too.
        double prev_a[OTG_MAX_DOF];
        for (int i = 0; i < dof; ++i) prev_a[i] = start.current_acceleration[i];
        // Allows 200 s at 1 ms a period. A motion that has not ended by then leaves r at Working
        // and fails the check after the loop. The output that comes with Finished is not checked
        // in here but against the target.
        for (int step = 0; step < 200000 && r == Working; ++step) {
            for (int i = 0; i < dof; ++i) {
                const double tolv = 1e-8 * std::fmax(1.0, start.max_velocity[i]);
                const double tola = 1e-8 * std::fmax(1.0, start.max_acceleration[i]);
                ASSERT_LE(std::fabs(out.new_velocity[i]), start.max_velocity[i] + tolv) << "case " << c;
                ASSERT_LE(std::fabs(out.new_acceleration[i]), start.max_acceleration[i] + tola) << "case " << c;
                // The mean jerk over one period cannot exceed the largest jerk within it. Dividing
                // by dT turns an error of 1e-9 in the acceleration into 1e-6, hence the absolute
                // slack.
                const double jerk = std::fabs(out.new_acceleration[i] - prev_a[i]) / in.dT;
                ASSERT_LE(jerk, start.max_jerk[i] * (1.0 + 1e-8) + 1e-6) << "case " << c;
                prev_a[i] = out.new_acceleration[i];
            }
            r = otg_update(&in, &out);
            ASSERT_GE(r, 0) << "case " << c;
        }
        ASSERT_EQ(r, Finished) << "case " << c;
        for (int i = 0; i < dof; ++i) {
            EXPECT_NEAR(out.new_position[i], start.target_position[i], 1e-8) << "case " << c;
            EXPECT_NEAR(out.new_velocity[i], start.target_velocity[i], 1e-8) << "case " << c;
            EXPECT_NEAR(out.new_acceleration[i], start.target_acceleration[i], 1e-8) << "case " << c;
            const Profile& p = out.profiles[i];
            // Only for the modes in which every axis has to take the common duration; the brake
            // counts as part of an axis's time.
            if (in.synchronization != TimeIfNecessary) {
                // with whole periods the limiting axis keeps its own fastest profile
                const double tol = in.duration_discretization == Discrete ? in.dT + 1e-9 : 1e-9;
                EXPECT_NEAR(p.t_sum[6] + p.t_brake, out.duration, tol) << "case " << c << " axis " << i;
            }
        }
    }
    EXPECT_EQ(failures, 0);
}
