// Every calculated trajectory, integrated here again from the start state and
// sampled finely, stays within its velocity, acceleration and jerk limits
// (once back inside, when the start state lies beyond them) and reaches its
// target: over seeded inputs of every kind, and for cases that once broke it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "otg_inputs.h"

namespace {

using otg_inputs::Kind;

// Relative slack for the velocity, acceleration and jerk limits and for the total duration.
constexpr double kRel = 1e-9;

// Limits of one axis with the lower bounds already signed, so a value v is inside when vMin <= v
// <= vMax.
struct AxisLimits {
    double vMin, vMax, aMin, aMax, jMax;
};

AxisLimits limits_of(const InputParameter& in, int i) {
    // A minimum of practically zero means that none was given, and the negated maximum takes its
    // place: max 1.5 with min 0 becomes [-1.5, 1.5], while min -0.4 becomes [-0.4, 1.5].
    const bool v_set = std::fabs(in.min_velocity[i]) > 2.220446049250313e-14;
    const bool a_set = std::fabs(in.min_acceleration[i]) > 2.220446049250313e-14;
    return {v_set ? in.min_velocity[i] : -in.max_velocity[i], in.max_velocity[i],
            a_set ? in.min_acceleration[i] : -in.max_acceleration[i], in.max_acceleration[i],
            in.max_jerk[i]};
}

// The target can be held: ramping its acceleration to zero at the limit jerk
// keeps the velocity inside the limits on both sides.
bool target_holdable(const InputParameter& in, int i) {
    const AxisLimits l = limits_of(in, i);
    const double vf = in.target_velocity[i], af = in.target_acceleration[i];
    // Ramping af to zero takes |af| / jMax and changes the velocity by af^2 / (2 jMax): af 2 and
    // jMax 10 give 0.2, so with vMax 1 the target velocity may be 0.8 at most. One side covers the
    // motion leading up to the target, the other the motion after it; the sign of af only swaps
    // them.
    const double ramp = af * af / (2.0 * l.jMax);
    return vf + ramp <= l.vMax && vf - ramp >= l.vMin;
}

// A phase of constant jerk j lasting t. A whole motion is a list of these, integrated one after
// the other.
struct Segment {
    double t, j;
};

// What went wrong with one axis, empty when nothing did.
std::string check_axis(const InputParameter& start, const OutputParameter& out, int i, int samples) {
    const Profile& p = out.profiles[i];
    const AxisLimits l = limits_of(start, i);
    std::vector<Segment> segs;
    // The brake phases run before the seven phases of the profile. The second one counts only if
    // the first has a length, and t_brake below follows the same rule.
    if (p.t_brakes[0] > 0.0) {
        segs.push_back({p.t_brakes[0], p.j_brakes[0]});
        if (p.t_brakes[1] > 0.0) segs.push_back({p.t_brakes[1], p.j_brakes[1]});
    }
    const double t_brake = p.t_brakes[0] > 0.0 ? p.t_brakes[0] + std::fmax(p.t_brakes[1], 0.0) : 0.0;
    for (int k = 0; k < 7; ++k) segs.push_back({p.t[k], p.j[k]});
    double total = 0.0;
    for (const Segment& s : segs) {
        // Written as a negated comparison so that a NaN time is reported too. The jerk test does
        // the same, but passes over phases of zero length, whose jerk never acts.
        if (!(s.t >= 0.0)) return "negative phase time";
        if (s.t > 0.0 && !(std::fabs(s.j) <= l.jMax * (1.0 + kRel))) return "jerk beyond the limit";
        total += s.t;
    }
    char buf[200];
    // The phases of each axis have to add up to the common duration, so an axis that arrives early
    // or late is reported before any sampling.
    if (!(std::fabs(total - out.duration) <= kRel * (1.0 + out.duration))) {
        std::snprintf(buf, sizeof(buf), "ends at %.12g instead of %.12g", total, out.duration);
        return buf;
    }
    const double p0 = start.current_position[i], v0 = start.current_velocity[i];
    const double a0 = start.current_acceleration[i];
    // inside the brake the state may still lie beyond the limits it heads back to
    const double v_hi = std::fmax(l.vMax, v0 + (a0 > 0.0 ? a0 * a0 / (2.0 * l.jMax) : 0.0));
    // Mirror of the upper bound: with a negative a0 the velocity still falls by a0^2 / (2 jMax)
    // before the acceleration can be brought to zero. For v0 -1, a0 -2 and jMax 10 it reaches
    // -1.2, which no control could avoid.
    const double v_lo = std::fmin(l.vMin, v0 - (a0 < 0.0 ? a0 * a0 / (2.0 * l.jMax) : 0.0));
    // The tolerance scales with the larger side of the limits, so a narrow lower limit does not
    // make it tighter than rounding allows.
    const double tv = kRel * std::fmax(l.vMax, -l.vMin), ta = kRel * std::fmax(l.aMax, -l.aMin);
    // ps, vs and as hold the state at the start of segment k, which begins at t_seg. Samples are
    // computed from there and not from the previous sample, so rounding does not grow with the
    // number of samples.
    double t_seg = 0.0, ps = p0, vs = v0, as = a0;
    size_t k = 0;
    double prev_t = 0.0, prev_a = a0;
    bool returned = false;
    for (int n = 0; n <= samples; ++n) {
        const double t = total * n / samples;
        // The strict comparison leaves a sample that falls exactly on a boundary in the segment
        // that ends there. One sample may step over several short or empty segments.
        while (k < segs.size() && t > t_seg + segs[k].t) {
            const double d = segs[k].t, j = segs[k].j;
            // Position before velocity before acceleration: each formula needs the values from the
            // start of the segment, which the next lines overwrite.
            ps += d * (vs + d * (as / 2.0 + d * j / 6.0));
            vs += d * (as + d * j / 2.0);
            as += d * j;
            t_seg += d;
            ++k;
        }
        // Should rounding put the last sample past the final segment, the motion goes on with zero
        // jerk instead of reading beyond the list.
        const double d = t - t_seg, j = k < segs.size() ? segs[k].j : 0.0;
        const double v = vs + d * (as + d * j / 2.0), a = as + d * j;
        // Latches at the first sample after the brake whose velocity is inside the limits. From
        // then on the plain limits apply, so leaving them a second time is an error.
        returned = returned || (t >= t_brake && v <= l.vMax + tv && v >= l.vMin - tv);
        // a brake that could not reach the limits leaves the rest to the profile
        const bool braking = t < t_brake || !returned;
        const double vh = braking ? v_hi : l.vMax, vl = braking ? v_lo : l.vMin;
        // Until the state is back, a start acceleration beyond the limit widens the bound as far
        // as a0 itself and no further.
        const double ah = braking ? std::fmax(l.aMax, a0) : l.aMax;
        const double al = braking ? std::fmin(l.aMin, a0) : l.aMin;
        if (!(v <= vh + tv && v >= vl - tv) || !(a <= ah + ta && a >= al - ta)) {
            std::snprintf(buf, sizeof(buf), "at t %.9g: v %.9g in [%.9g, %.9g], a %.9g in [%.9g, %.9g]", t,
                          v, vl, vh, a, al, ah);
            return buf;
        }
        // Compares the change of acceleration with what the limit jerk allows in the time between
        // two samples. This also finds a jump at a segment boundary, which the check of the jerk
        // of each phase cannot see. The 1e-12 covers rounding when the samples lie very close
        // together.
        if (n > 0 && !(std::fabs(a - prev_a) <= (t - prev_t) * l.jMax * (1.0 + kRel) + 1e-12)) {
            std::snprintf(buf, sizeof(buf), "at t %.9g: jerk %.9g", t, (a - prev_a) / (t - prev_t));
            return buf;
        }
        prev_t = t;
        prev_a = a;
        // The position has no limits to keep, so it is computed only for the last sample, where it
        // is compared with the target.
        if (n == samples) {
            const double pe = ps + d * (vs + d * (as / 2.0 + d * j / 6.0));
            if (!(std::fabs(pe - start.target_position[i]) <= 1e-8 &&
                  std::fabs(v - start.target_velocity[i]) <= 1e-8 &&
                  std::fabs(a - start.target_acceleration[i]) <= 1e-8)) {
                std::snprintf(buf, sizeof(buf), "ends at p %.12g v %.12g a %.12g", pe, v, a);
                return buf;
            }
        }
    }
    return "";
}

// Prints the numbers with 17 digits so that a failing input can be copied into a LimitCase and
// gives exactly the same doubles.
std::string describe(const InputParameter& in) {
    std::string s;
    char buf[400];
    for (int i = 0; i < in.dof; ++i) {
        std::snprintf(buf, sizeof(buf),
                      "  axis %d: p0 %.17g v0 %.17g a0 %.17g pf %.17g vf %.17g af %.17g vMax %.17g vMin %.17g "
                      "aMax %.17g aMin %.17g jMax %.17g\n",
                      i, in.current_position[i], in.current_velocity[i], in.current_acceleration[i],
                      in.target_position[i], in.target_velocity[i], in.target_acceleration[i],
                      in.max_velocity[i], in.min_velocity[i], in.max_acceleration[i], in.min_acceleration[i],
                      in.max_jerk[i]);
        s += buf;
    }
    return s;
}

}  // namespace

// Every input either is refused because a target cannot be held within the
// limits, or gets a trajectory that keeps them and arrives.
TEST(OtgLimits, SeededInputsOfEveryKindStayWithinTheLimits) {
    for (Kind kind : otg_inputs::kAllKinds) {
        for (int dof : {1, 7}) {
            const int count = dof == 1 ? 3000 : 1000;
            const uint64_t seed = 5000 + 10 * static_cast<uint64_t>(kind) + static_cast<uint64_t>(dof);
            const std::vector<InputParameter> inputs = otg_inputs::random_inputs(kind, dof, count, seed);
            int bad = 0, refused = 0;
            for (int n = 0; n < count; ++n) {
                const InputParameter start = inputs[static_cast<size_t>(n)];
                // The calculation gets a copy through a non-const pointer; all checks below read
                // the untouched start.
                InputParameter in = start;
                static OutputParameter out;
                std::memset(&out, 0, sizeof(out));
                const int r = calculate(&in, &out);
                bool holdable = true;
                // A single axis whose target cannot be held makes the whole input one that has to
                // be refused.
                for (int i = 0; i < dof; ++i) holdable = holdable && target_holdable(start, i);
                std::string why;
                // Only ErrInput together with such a target counts as a correct refusal. ErrInput
                // for a holdable target falls through to the next test and is reported as a
                // failure.
                if (r == ErrInput && !holdable) {
                    ++refused;
                    continue;
                }
                if (r != 0) {
                    why = "result " + std::to_string(r);
                } else if (!holdable) {
                    why = "a target beyond the limits was accepted";
                }
                // Runs only if nothing was wrong so far and stops at the first bad axis, so a
                // failed calculation never has its profiles read.
                for (int i = 0; i < dof && why.empty(); ++i) {
                    why = check_axis(start, out, i, 1000);
                    if (!why.empty()) why = "axis " + std::to_string(i) + " " + why;
                }
                // All bad inputs are counted, but only three for each kind and axis count are
                // printed in full.
                if (!why.empty() && bad++ < 3) {
                    ADD_FAILURE() << otg_inputs::kind_name(kind) << " dof " << dof << " input " << n << ": "
                                  << why << "\n"
                                  << describe(start);
                }
            }
            EXPECT_EQ(bad, 0) << otg_inputs::kind_name(kind) << " dof " << dof << " (" << refused
                              << " refused)";
        }
    }
}

// One axis with its limits. The values are filled by position, so the order of the fields must
// match the lists below. A vMin or aMin of 0 stands for the negated maximum, and result is the
// code expected from the first otg_update.
struct LimitCase {
    const char* name;
    double p0, v0, a0, pf, vf, af, vMax, vMin, aMax, aMin, jMax, min_duration;
    int result;
};

// googletest finds this overload by the argument type and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class OtgLimitCases : public ::testing::TestWithParam<LimitCase> {};

// One axis through otg_update, period by period to the end, and its profile
// sampled finely.
TEST_P(OtgLimitCases, MotionKeepsTheLimitsOrIsRefused) {
    const LimitCase c = GetParam();
    InputParameter in;
    otg_inputs::clear(&in, 1);
    in.min_duration = c.min_duration;
    in.current_position[0] = c.p0;
    in.current_velocity[0] = c.v0;
    in.current_acceleration[0] = c.a0;
    in.target_position[0] = c.pf;
    in.target_velocity[0] = c.vf;
    in.target_acceleration[0] = c.af;
    in.max_velocity[0] = c.vMax;
    in.min_velocity[0] = c.vMin;
    in.max_acceleration[0] = c.aMax;
    in.min_acceleration[0] = c.aMin;
    in.max_jerk[0] = c.jMax;
    const InputParameter start = in;
    static OutputParameter out;
    std::memset(&out, 0, sizeof(out));
    int r = otg_update(&in, &out);
    ASSERT_EQ(r, c.result) << c.name;
    // A refused case has no trajectory to check; the expected code was all it had to show.
    if (r != Working) {
        return;
    }
    // Takes 20 times as many samples as the seeded test, to catch short excursions between them.
    EXPECT_EQ(check_axis(start, out, 0, 20000), "") << c.name;
    const AxisLimits l = limits_of(start, 0);
    const double tol = kRel * std::fmax(l.vMax, -l.vMin);
    bool inside = false;
    while (r == Working) {
        const double v = out.new_velocity[0];
        // The same latch as in check_axis, here on the velocities that otg_update hands out: once
        // past the brake and inside, every later period has to stay inside.
        inside = inside || (out.time >= out.profiles[0].t_brake && v <= l.vMax + tol && v >= l.vMin - tol);
        if (inside) {
            ASSERT_LE(v, l.vMax + tol) << c.name << " at " << out.time;
            ASSERT_GE(v, l.vMin - tol) << c.name << " at " << out.time;
        }
        r = otg_update(&in, &out);
    }
    // The loop also ends on an error code, which is caught here.
    EXPECT_EQ(r, Finished) << c.name;
    EXPECT_NEAR(out.new_position[0], c.pf, 1e-8) << c.name;
}

// The numbers keep all their digits on purpose: some cases depend on candidates that differ by as
// little as 1.8e-15 s, and rounding an input could turn them into ordinary ones.
INSTANTIATE_TEST_SUITE_P(
    Found, OtgLimitCases,
    ::testing::Values(
        // a free-jerk step-2 profile ran on to 0.9796 in its first phase
        LimitCase{"free jerk past the velocity limit", -1.7985314869748994, 0.45323473569870537,
                  1.2370782432308769, 0.24899999245421922, -0.24495110463502601, 0.0,
                  0.56170356309726555, 0.0, 2.679966145357926, 0.0, 44.882764303178412, 4.562333315754,
                  Working},
        // checked against -vMax only, it dipped below its own minimum velocity
        LimitCase{"below an asymmetric minimum velocity", -0.60911376949118745, 0.56160525164493924,
                  2.4497410424938426, 0.83297152496748827, 0.49100949500839647, 1.188512544966124,
                  1.9388263273685999, -0.2643980639862315, 2.8885939260029083, -2.0852481556186877,
                  15.192411029882054, 7.88875615739863, Working},
        // arriving at af > 0 needs a velocity below vf - af^2/(2 jMax) = -1.21 < vMin
        LimitCase{"target reachable only from below the minimum velocity", -0.96209258841615997,
                  -0.32007931368349485, 0.62743206219049452, 1.8504550853543176, 0.0,
                  3.6945755754138832, 1.5373656893982282, -0.36128171221300709, 3.9356449512635976,
                  -0.43675827900299263, 5.6431543973953504, 0.0, ErrInput},
        // every time-optimal candidate was refused by the symmetric bound
        LimitCase{"asymmetric limits with a trajectory", 1.3665500665514303, 0.64148879686824023,
                  -0.088674388844926511, -1.6698106546345235, 0.8831415450705048, 0.0,
                  2.1502552523060174, -0.11767949657694868, 0.76313002499457561, -0.49766862354969138,
                  13.550545578710823, 0.0, Working},
        // one motion found by two families, 1.8e-15 s apart
        LimitCase{"brake start with two equal candidates", 1.403129987929427, -0.056637889061786191,
                  -3.9937571961052596, 1.55463562600558, 0.14775947684281993, -0.71045480654681603,
                  0.38298663438227482, -0.063190891145304628, 2.729231811357772, -3.9333319483219453,
                  5.8709354275315677, 0.0, Working},
        // the same after a long brake: 91 s, 9e-13 s apart
        LimitCase{"long brake with two equal candidates", -1.952273777848569, 0.12045973751001553,
                  -7.8585622487151534, 1.7492273039022423, 0.040358058570950719, 0.54634464495828428,
                  0.21968919004584225, -0.085699897738577904, 5.0855938781544179, -7.8521471705215236,
                  4.480758265974039, 0.0, Working},
        // the brake cannot reach the limits: the profile brings it back from below
        LimitCase{"brake ending beyond the other limit", 0.19454699181969426, 0.39205973954782664,
                  -4.250744130107325, 1.3330259222657324, 0.0, -0.59951218840337583,
                  0.39205875501269022, 0.0, 4.2888953211537144, 0.0, 3.6194780086118756, 0.0,
                  Working}),
    [](const ::testing::TestParamInfo<LimitCase>& info) {
        // googletest accepts only letters, digits and underscores in a test name, so "long brake
        // with two equal candidates" becomes "long_brake_with_two_equal_candidates". Two names
        // must still differ after this replacement.
        std::string n = info.param.name;
        for (char& ch : n) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });
