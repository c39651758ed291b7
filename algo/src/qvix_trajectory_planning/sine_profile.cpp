// Half-sine acceleration profiles in whole control periods, and the joint
// moves built from them.
#include <math.h>
#include <string.h>

#include "libalgo_interface.h"
#include "trajectory_planning.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct Phase {
    double A1 = 0, w1 = 0, A3 = 0, w3 = 0;
};

// A phase whose frequency is zero has no sine term: it runs at its start speed.
double s1(double vs, double A1, double w1, double t)
{
    if (w1 == 0.0)
        return vs * t;
    // Distance under the acceleration A1 * sin(w1 * t), integrated twice from the start speed. The
    // planners choose w1 so that w1 * t is pi at the end of the phase, which then covers its mean
    // speed times its time: from speed 0 to 1 over a time of 2 it covers 1.
    return vs * t + (A1 / w1) * (t - sin(w1 * t) / w1);
}

double v1(double vs, double A1, double w1, double t)
{
    if (w1 == 0.0)
        return vs;
    // At the end of the phase the cosine is -1 and the gain is 2 * A1 / w1. That is why the
    // planners set w1 to 2 * A1 divided by the speed change.
    return vs + (A1 / w1) * (1.0 - cos(w1 * t));
}

double g3(double A3, double w3, double tau)
{
    if (w3 == 0.0)
        return 0.0;
    // Distance beyond ve * tau since the last phase began, zero at tau = 0. The evaluation takes
    // the difference of two such values as the step of one period.
    return (A3 / w3) * (tau + sin(w3 * tau) / w3);
}

double v3(double ve, double A3, double w3, double tau)
{
    if (w3 == 0.0)
        return ve;
    // Starts at ve + 2 * A3 / w3, the speed the phase takes over, and falls to ve when w3 * tau
    // reaches pi. A negative A3 turns the phase into a rise to ve.
    return ve + (A3 / w3) * (1.0 + cos(w3 * tau));
}

double safe_div(double a, double b)
{
    // Zero as the result fits the rule that a frequency of zero means a phase without a sine term.
    return b == 0.0 ? 0.0 : a / b;
}

SINE_SPEED_PROFILE zero_profile()
{
    SINE_SPEED_PROFILE p;
    memset(&p, 0, sizeof(p));
    return p;
}

// Planning works on positive lengths; a move in the negative direction is
// planned as its mirror image and the signed fields are negated back.
void mirror(SINE_SPEED_PROFILE* p, double s)
{
    if (s > 0.0)
        return;
    // Only values with a direction change sign. Times and frequencies stay as they are, because
    // the speed and distance terms turn with A1 / w1 and A3 / w3.
    p->acc_distance = -p->acc_distance;
    p->residual = -p->residual;
    p->dec_distance = -p->dec_distance;
    p->peak_speed = -p->peak_speed;
    p->acc_peak = -p->acc_peak;
    p->dec_peak = -p->dec_peak;
}

struct Fields {
    // Planning state in double for the forward move, narrowed to float and given its direction
    // once, in to_profile. Fields left at zero stand for an absent phase.
    int N1 = 0, N2 = 0, N3 = 0, N = 0;
    double A1 = 0, w1 = 0, A3 = 0, w3 = 0;
    double D1 = 0, D3 = 0, residual = 0;
    double t1 = 0, t3 = 0, dec_start = 0, Z = 0;
    int kind = SINE_FULL;
};

SINE_SPEED_PROFILE to_profile(const Fields& f, double s)
{
    SINE_SPEED_PROFILE p = zero_profile();
    p.acc_cycles = f.N1;
    p.cruise_cycles = f.N2;
    p.dec_cycles = f.N3;
    p.total_cycles = f.N;
    p.acc_omega = static_cast<float>(f.w1);
    p.acc_omega_inv = static_cast<float>(safe_div(1.0, f.w1));
    p.dec_omega = static_cast<float>(f.w3);
    p.dec_omega_inv = static_cast<float>(safe_div(1.0, f.w3));
    p.acc_distance = static_cast<float>(f.D1);
    p.residual = static_cast<float>(f.residual);
    p.dec_distance = static_cast<float>(f.D3);
    p.acc_time = static_cast<float>(f.t1);
    p.dec_start_time = static_cast<float>(f.dec_start);
    p.dec_time = static_cast<float>(f.t3);
    p.peak_speed = static_cast<float>(f.Z);
    p.acc_peak = static_cast<float>(f.A1);
    p.dec_peak = static_cast<float>(f.A3);
    p.profile_kind = static_cast<uint8_t>(f.kind);
    mirror(&p, s);
    return p;
}

int floor_cycles(double x)
{
    // NaN fails this comparison too and counts as no periods. The cap below keeps the conversion
    // to int defined for huge values.
    if (!(x > 0.0))
        return 0;
    if (x > 1e9)
        return 1000000000;
    return static_cast<int>(floor(x));
}

int trunc_cycles(double x)
{
    if (!(x > 0.0))
        return 0;
    if (x > 1e9)
        return 1000000000;
    // Only positive values get this far, so the cast rounds down just as floor_cycles does.
    return static_cast<int>(x);
}

// Periods nearest to x, at least one.
int whole_cycles(double x)
{
    // 1.4 gives 1 and 2.5 gives 3. Zero, negative and NaN inputs end here as 1.
    if (!(x > 1.5))
        return 1;
    if (x > 1e9)
        return 1000000000;
    return static_cast<int>(floor(x + 0.5));
}

bool finite_all(float a, float b, float c, float d, float e)
{
    return isfinite(a) && isfinite(b) && isfinite(c) && isfinite(d) && isfinite(e);
}

// Decelerate phase over the rest R at speed Z down to ve (shared by the full
// profile).
void plan_decelerate(Fields* f, double R, double a, double ve, double T)
{
    if (R == 0.0)
        return;
    // The peak deceleration that takes Z down to ve over exactly R. When Z equals ve it is zero
    // and there is nothing to shed.
    const double a3 = kPi * (f->Z * f->Z - ve * ve) / (4.0 * R);
    if (a3 * a <= 0.0)
        return;
    // The time is cut to whole periods and A3 and w3 are recomputed for it, so the speed change
    // stays exact and the distance gives way. With Z = 1, ve = 0, R = 1 and T = 0.3, a time of 2
    // becomes 6 periods or 1.8. D3 is then 0.9, and the missing 0.1 ends in the residual.
    f->N3 = trunc_cycles(kPi * (f->Z - ve) / (2.0 * a3 * T));
    f->t3 = f->N3 * T;
    if (f->t3 > 0.0) {
        f->A3 = kPi * (f->Z - ve) / (2.0 * f->t3);
        f->w3 = 2.0 * f->A3 / (f->Z - ve);
        f->D3 = ve * f->t3 + g3(f->A3, f->w3, f->t3);
    }
}

}  // namespace

extern "C" SINE_SPEED_PROFILE look_ahead_algorithm_ac_and_de_N(int flag, float amax, float vmax,
                                                                float length, float v_end,
                                                                float v_start)
{
    if (!finite_all(amax, vmax, length, v_end, v_start) || fabsf(length) < 1e-5f)
        return zero_profile();
    // amax and vmax must carry the sign of length, as joint_pre_plan arranges, or the profile
    // comes back empty. With length -0.5 and vmax -2, s = -1 turns them into 0.5 and 2.
    const double s = length < 0.0f ? -1.0 : 1.0;
    const double a = s * amax, vm = s * vmax;
    if (!(a > 0.0) || !(vm > 0.0))
        return zero_profile();
    const double T = libalgo_get_control_loop_period();
    if (!(T > 0.0) || !isfinite(T))
        return zero_profile();
    double L = s * length;
    const double vs = s * v_start;
    double ve = s * v_end;

    // Distance of a half-sine speed change with peak a: the mean speed (vm + vs) / 2 times the
    // time pi * (vm - vs) / (2 * a). The distances below follow the same rule.
    const double D_up = kPi * (vm * vm - vs * vs) / (4.0 * a);
    const double D_ends = kPi * (ve * ve - vs * vs) / (4.0 * a);
    double D_down, D_se;
    if (vm >= fabs(ve)) {
        D_down = kPi * (vm * vm - ve * ve) / (4.0 * a);
        D_se = kPi * (vs * vs - ve * ve) / (4.0 * a);
    } else {
        // An end speed above the limit: the move ends at the limit, so there
        // is nothing to shed at the end.
        ve = vm;
        D_down = 0.0;
        D_se = 0.0;
    }

    Fields f;
    const double L0 = L;
    if (L > fabs(D_up + D_down)) {
        // flag picks how the cruise is evaluated later: zero steps on from the previous position,
        // any other value counts from the start of the move.
        f.kind = flag == 0 ? SINE_FULL_STEP : SINE_FULL;
        if (fabs(D_up) < 1e-7) {
            f.N1 = 0;
            f.Z = vm;
        } else {
            // A start above the limit first slows down to it.
            const double dir = vm >= vs ? 1.0 : -1.0;
            // Rounding the periods down keeps the peak at a and stops short of vm. With vs = 0, vm
            // = 1, a = pi / 2 and T = 0.3, a time of 1 becomes 3 periods and Z is 0.9.
            f.N1 = floor_cycles((kPi * fabs(vm - vs) / (2.0 * a)) / T);
            if (f.N1 == 0) {
                f.Z = vs == 0.0 ? vm : vs;
            } else {
                f.t1 = f.N1 * T;
                f.Z = vs + dir * 2.0 * a * f.t1 / kPi;
                f.A1 = dir * a;
                f.w1 = 2.0 * f.A1 / (f.Z - vs);
                f.D1 = s1(vs, f.A1, f.w1, f.t1);
                L -= f.D1;
            }
        }
        // The speed reached may differ from vm, so the braking distance is worked out again before
        // the cruise periods are counted.
        if (D_down != 0.0)
            D_down = fmax(0.0, kPi * (f.Z * f.Z - ve * ve) / (4.0 * a));
        // The cruise is rounded down as well. The leftover, less than one cruise period, goes to
        // the braking phase, which gets a little more room than it needs at a.
        f.N2 = f.Z > 0.0 ? floor_cycles((L - D_down) / (T * f.Z)) : 0;
        const double D2 = f.N2 * f.Z * T;
        f.dec_start = f.t1 + f.N2 * T;
        plan_decelerate(&f, L - D2, a, ve, T);
        if (f.N1 + f.N2 + f.N3 == 0) {
            // Shorter than one period at the cruise speed: one cruise period at
            // least, never the empty profile, which would jump to the end.
            f.N2 = whole_cycles(L / (T * f.Z));
            f.dec_start = f.N2 * T;
            f.residual = L0 - f.N2 * f.Z * T;
            f.N = f.N2;
            return to_profile(f, s);
        }
        f.N = f.N1 + f.N2 + f.N3;
        // What the whole-period phases do not cover. look_ahead_algorithm_ac_and_de_length spreads
        // it evenly over the N periods.
        f.residual = L0 - f.D1 - D2 - f.D3;
        if (f.N1 == 0)
            f.A1 = a;
    } else if (L <= fabs(D_ends) && fabs(vs) < fabs(ve)) {
        f.kind = SINE_ACC_ONLY;
        // The length is too short to gain the end speed at a, so the peak that reaches ve within L
        // is used, even above a. With vs = 0, ve = 1 and L = 0.5, a1 is pi / 2 and the phase takes
        // a time of 1.
        const double a1 = kPi * (ve * ve - vs * vs) / (4.0 * L);
        // A phase shorter than a period still takes one, so that the move ends
        // at its end speed instead of jumping there.
        f.N1 = trunc_cycles(kPi * (ve - vs) / (2.0 * a1 * T));
        if (f.N1 == 0)
            f.N1 = 1;
        f.t1 = f.N1 * T;
        f.A1 = kPi * (ve - vs) / (2.0 * f.t1);
        f.w1 = 2.0 * f.A1 / (ve - vs);
        f.Z = ve;
        f.D1 = s1(vs, f.A1, f.w1, f.t1);
        f.N = f.N1;
        f.residual = L - f.D1;
    } else if (L <= fabs(D_se) && fabs(vs) > fabs(ve)) {
        f.kind = SINE_DEC_ONLY;
        // Too short a length to brake at a: the deceleration that brakes
        // within it, so that the spread residual never drives the move back.
        const double a3 = fmax(a, kPi * (vs * vs - ve * ve) / (4.0 * L));
        f.N3 = trunc_cycles(kPi * (vs - ve) / (2.0 * a3 * T));
        if (f.N3 == 0)
            f.N3 = 1;
        f.t3 = f.N3 * T;
        f.A3 = kPi * (vs - ve) / (2.0 * f.t3);
        f.w3 = 2.0 * f.A3 / (vs - ve);
        f.D3 = kPi * (vs * vs - ve * ve) / (4.0 * f.A3);
        f.N = f.N3;
        f.residual = L - f.D3;
        // Braking starts with the move itself. Its evaluation uses ve, A3 and w3, so the peak
        // speed can stay zero.
        f.dec_start = 0.0;
        f.Z = 0.0;
    } else {
        f.kind = SINE_ACC_DEC;
        // The peak speed at which speeding up and braking at a together take exactly L. With vs =
        // ve = 0, a = pi and L = 2 it is 2, with a distance of 1 for each half.
        const double Zp = sqrt(fmax(0.0, (4.0 * a * L / kPi + vs * vs + ve * ve) / 2.0));
        f.N1 = floor_cycles((kPi * (Zp - vs) / (2.0 * a)) / T);
        if (f.N1 == 0) {
            f.Z = vs;
        } else {
            f.t1 = f.N1 * T;
            f.Z = vs + 2.0 * a * f.t1 / kPi;
            f.A1 = a;
            f.w1 = 2.0 * a / (f.Z - vs);
            f.D1 = s1(vs, f.A1, f.w1, f.t1);
            L -= f.D1;
        }
        if (L > 0.0) {
            // The second phase covers what the rounded first one left. Z may lie below ve here: Z
            // - ve and a3 are then both negative for a forward move, the period count stays
            // positive and the phase speeds up instead.
            const double a3 = kPi * (f.Z * f.Z - ve * ve) / (4.0 * L);
            if (a3 != 0.0) {
                f.N3 = trunc_cycles(kPi * (f.Z - ve) / (2.0 * a3 * T));
                f.t3 = f.N3 * T;
                if (f.t3 > 0.0) {
                    f.A3 = kPi * (f.Z - ve) / (2.0 * f.t3);
                    f.w3 = 2.0 * f.A3 / (f.Z - ve);
                    f.D3 = ve * f.t3 + g3(f.A3, f.w3, f.t3);
                }
            }
        }
        // Neither phase filled a period. One period is planned so that the move ends at its end
        // speed; an empty profile would report a speed of zero.
        if (f.N1 + f.N3 == 0) {
            if (fabs(f.Z - ve) > 1e-9) {
                f.N3 = 1;
                f.t3 = T;
                f.A3 = kPi * (f.Z - ve) / (2.0 * f.t3);
                f.w3 = 2.0 * f.A3 / (f.Z - ve);
                f.D3 = ve * f.t3 + g3(f.A3, f.w3, f.t3);
            } else {
                // Start and end at one speed: the move passes at it.
                f.N3 = whole_cycles(ve > 0.0 ? L / (T * ve) : 1.0);
                f.t3 = f.N3 * T;
                f.D3 = ve * f.t3;
            }
        }
        f.dec_start = f.t1;
        f.N = f.N1 + f.N3;
        f.residual = L - f.D3;
    }
    return to_profile(f, s);
}

// n counts periods from 1. The last phase and the stepped cruise build on prev, so the periods
// have to be evaluated in order, with the returned position handed back. A null pointer or an
// unknown kind gives prev unchanged.
extern "C" float look_ahead_algorithm_ac_and_de_length(int n, const SINE_SPEED_PROFILE* profile,
                                                       float* speed, float p0, float length,
                                                       float v_end, float v_start, float prev)
{
    if (profile == nullptr || speed == nullptr)
        return prev;
    const int kind = profile->profile_kind;
    if (kind > SINE_FULL_STEP)
        return prev;
    const int N = profile->total_cycles;
    // Past the last period the target is returned at rest. An empty profile has N = 0 and so gets
    // there in its first period.
    if (n > N) {
        *speed = 0.0f;
        return p0 + length;
    }
    const double T = libalgo_get_control_loop_period();
    const double vs = v_start, ve = v_end;
    const double A1 = profile->acc_peak, w1 = profile->acc_omega;
    const double A3 = profile->dec_peak, w3 = profile->dec_omega;
    const double Z = profile->peak_speed;
    const int N1 = profile->acc_cycles, N2 = profile->cruise_cycles;
    // The residual is shared out evenly: 0.01 over 10 periods adds 0.001 to each. rv is the speed
    // that goes with it, 0.1 for T = 0.01.
    const double r = N > 0 ? static_cast<double>(profile->residual) / N : 0.0;
    const double rv = N > 0 && T > 0.0 ? profile->residual / (T * N) : 0.0;
    // J and Jp are the times since the last phase began, for this period and the one before. The
    // difference of g3 at the two is the distance of this period beyond ve * T.
    const double J = n * T - profile->dec_start_time;
    const double Jp = (n - 1) * T - profile->dec_start_time;
    // In the first period prev may still hold a position from another move, so the step is built
    // on p0.
    const double base = n == 1 ? static_cast<double>(p0) : static_cast<double>(prev);
    const double decel = base + r + T * ve + g3(A3, w3, J) - g3(A3, w3, Jp);

    double value = p0, v = vs;
    switch (kind) {
    case SINE_FULL:
    case SINE_FULL_STEP:
        if (n <= 0) {
            value = p0;
            v = vs;
        } else if (n <= N1) {
            value = p0 + n * r + s1(vs, A1, w1, n * T);
            v = v1(vs, A1, w1, n * T);
        } else if (n <= N1 + N2) {
            // The two forms agree but for rounding: the first counts from p0, the second adds the
            // step of one period to the last position.
            if (kind == SINE_FULL)
                value = p0 + profile->acc_distance + n * r + (n - N1) * T * Z;
            else
                value = base + r + T * Z;
            v = Z;
        } else {
            // This shape is not set to p0 + length in its last period. The residual brings it
            // there but for rounding, and period N + 1 returns the exact target.
            value = decel;
            v = v3(ve, A3, w3, J);
        }
        break;
    case SINE_ACC_ONLY:
        value = p0 + n * r + s1(vs, A1, w1, n * T);
        v = v1(vs, A1, w1, n * T) + (n == 1 ? rv : 0.0);
        // Pins the last period to the target, which removes the rounding of the sums.
        if (n == N)
            value = p0 + length;
        break;
    case SINE_DEC_ONLY:
        value = decel;
        v = v3(ve, A3, w3, J) + (n == 1 ? rv : 0.0);
        if (n == N)
            value = p0 + length;
        break;
    default: /* SINE_ACC_DEC */
        if (n <= N1) {
            value = p0 + n * r + s1(vs, A1, w1, n * T);
            v = v1(vs, A1, w1, n * T) + (n < N1 ? rv : 0.0);
        } else {
            value = decel;
            v = v3(ve, A3, w3, J);
            if (n == N)
                value = p0 + length;
        }
        break;
    }
    float out_speed = static_cast<float>(v);
    // The cosine leaves tiny speeds at the end of a phase; they are reported as rest.
    if (fabsf(out_speed) < 1e-7f)
        out_speed = 0.0f;
    *speed = out_speed;
    return static_cast<float>(value);
}

// Plans a move over given period counts, so the peak speed follows from the time and not from the
// limits. v_end is an output as well: where the counts cannot end at that speed, a new one is
// written back.
extern "C" SINE_SPEED_PROFILE look_ahead_algorithm_ac_and_de_N_synchronization(
    int acc_cycles, int cruise_cycles, int dec_cycles, float* v_end, int flag, float length,
    float v_start)
{
    if (v_end == nullptr || !isfinite(*v_end) || !isfinite(length) || !isfinite(v_start))
        return zero_profile();
    int N1 = acc_cycles > 0 ? acc_cycles : 0;
    int N2 = cruise_cycles > 0 ? cruise_cycles : 0;
    int N3 = dec_cycles > 0 ? dec_cycles : 0;
    if (N1 == 0 && N2 == 0 && N3 == 0)
        return zero_profile();
    const double T = libalgo_get_control_loop_period();
    if (!(T > 0.0) || !isfinite(T))
        return zero_profile();

    // Comparisons below are written for a forward move; a backward move is
    // planned as its mirror.
    const double s = length < 0.0f ? -1.0 : 1.0;
    double L = s * length;
    const double vs = s * v_start;
    double ve = s * *v_end;
    bool ve_written = false;

    const int N = N1 + N2 + N3;
    double t1 = N1 * T, t3 = N3 * T;
    // Solved from the length as the sum of mean speed times time over the phases. With L = 2, vs =
    // ve = 0 and three phases of time 1, Z is 4 / 4 = 1, which covers 0.5 + 1 + 0.5. At least one
    // count is positive here, so the divisor is not zero.
    double Z = (2.0 * L - vs * t1 - ve * t3) / (t1 + 2.0 * N2 * T + t3);
    double A1 = 0.0;

    if (N1 == 0 && N3 == 0) {
        if (ve > Z) {
            // The end speed lies above what a plain cruise reaches. First choice: about half the
            // periods go to a speed Zp and the rest change to ve. Zp comes from L = (vs + Zp) * n1
            // * T, the distance of two equal halves with like end speeds.
            const int n1 = static_cast<int>(floor(N2 * 0.5));
            const double Zp = n1 > 0 ? L / (n1 * T) - vs : 0.0;
            if (n1 > 0 && ve * Zp > 0.0) {
                N1 = n1;
                N2 = 0;
                N3 = N - N1;
                Z = Zp;
                A1 = kPi * (Zp - vs) / (2.0 * N1 * T);
                t1 = N1 * T;
                t3 = N3 * T;
            } else {
                N1 = 0;
                N2 = 0;
                N3 = N;
                t1 = 0.0;
                t3 = N * T;
                Z = vs;
                // One phase over all N periods, where the mean speed (vs + ve) / 2 fixes ve. An
                // end speed opposite to vs would mean reversing, so it becomes zero.
                ve = 2.0 * L / t3 - vs;
                if (ve * vs < 0.0)
                    ve = 0.0;
                ve_written = true;
            }
        }
    } else if (N1 == 0 && N3 != 0 && N2 != 0) {
        // The cruise runs at vs here, so its number of periods is the unknown. With vs = 1, ve =
        // 0, T = 0.1, N = 10 and L = 0.72, (1.44 - 1) / 0.1 rounds down to 4: the cruise covers
        // 0.4, the braking 0.3, and 0.02 is left as residual.
        const double den = (vs - ve) * T;
        const double n2p = den != 0.0 ? floor((2.0 * L - T * (ve + vs) * N) / den) : -1.0;
        if (n2p >= 0.0) {
            // More cruise than the counts hold cannot be had without speeding
            // up; the residual then carries the difference.
            N2 = n2p > N ? N : static_cast<int>(n2p);
            N3 = N - N2;
            t3 = N3 * T;
            Z = vs;
        } else if (vs * 0.5 * N * T <= L) {
            // Braking from vs to rest over N periods covers no more than L, so one phase that ends
            // at zero speed or above fits the length.
            N2 = 0;
            N3 = N;
            t3 = N * T;
            Z = vs;
            ve = 2.0 * L / (N * T) - vs;
            ve_written = true;
        } else {
            // Even braking to rest over N periods would overrun L, so the move stops earlier: with
            // vs = 1, L = 0.36 and T = 0.1 it takes 7 periods.
            N2 = 0;
            ve = 0.0;
            ve_written = true;
            N3 = floor_cycles(2.0 * L / (vs * T));
            t3 = N3 * T;
            Z = vs;
        }
    } else if (N1 != 0) {
        A1 = kPi * (Z - vs) / (2.0 * t1);
        if (N2 == 0 && N3 == 0 && ve * Z < 0.0 && vs > 0.0) {
            // The move would have to reverse: brake to rest and wait there.
            int n1p = floor_cycles(2.0 * L / (T * vs));
            if (n1p > N1)
                n1p = N1;
            // The periods not needed for braking become a cruise at Z = 0, so the total count
            // stays in step with the other joints.
            N2 = N1 - n1p;
            N1 = n1p;
            t1 = N1 * T;
            Z = 0.0;
            A1 = N1 > 0 ? -kPi * vs / (2.0 * N1 * T) : 0.0;
        }
    }

    const double A3 = t3 != 0.0 ? kPi * (Z - ve) / (2.0 * t3) : 0.0;
    // Comes before the short-length return, so the caller gets the new end speed in that case too.
    // joint_pre_plan passes an entry of joint_junction_speed, which is also the start speed of the
    // segment after this one.
    if (ve_written)
        *v_end = static_cast<float>(s * ve);
    if (fabs(L) < 1e-5)
        return zero_profile();

    Fields f;
    f.A1 = A1;
    f.t1 = t1;
    f.Z = Z;
    if (N2 != 0) {
        f.kind = flag == 0 ? SINE_FULL_STEP : SINE_FULL;
        if (N1 != 0) {
            f.w1 = safe_div(2.0 * A1, Z - vs);
            f.D1 = s1(vs, A1, f.w1, t1);
            L -= f.D1;
        }
        const double D2 = N2 * Z * T;
        const double R = L - D2;
        if (R == 0.0) {
            f.residual = 0.0;
        } else if (t3 == 0.0) {
            f.residual = R;
        } else {
            f.A3 = A3;
            f.t3 = t3;
            f.w3 = safe_div(2.0 * A3, Z - ve);
            f.D3 = ve * t3 + g3(A3, f.w3, t3);
            f.residual = L - D2 - f.D3;
        }
        f.dec_start = t1 + N2 * T;
        f.N1 = N1;
        f.N2 = N2;
        f.N3 = N3;
        f.N = N1 + N2 + N3;
    } else if (N1 == 0 && N3 != 0) {
        f.kind = SINE_DEC_ONLY;
        // The given periods would carry the joint past its target. The end speed drops to zero,
        // and from a positive start speed the periods are cut to those that brake within L.
        if (L < (vs + ve) * 0.5 * N3 * T) {
            ve = 0.0;
            *v_end = 0.0f;
            if (vs > 0.0) {
                N3 = floor_cycles(2.0 * L / (vs * T));
                t3 = N3 * T;
            }
        }
        if (N3 == 0 || t3 == 0.0)
            return zero_profile();
        f.A3 = kPi * (vs - ve) / (2.0 * t3);
        f.w3 = safe_div(2.0 * f.A3, vs - ve);
        f.t3 = t3;
        f.D3 = (vs + ve) * 0.5 * t3;
        f.residual = L - f.D3;
        f.N3 = N3;
        f.N = N3;
        f.dec_start = 0.0;
        f.Z = vs;
        f.A1 = 0.0;
        f.t1 = 0.0;
    } else if (N1 != 0 && N3 == 0) {
        f.kind = SINE_ACC_ONLY;
        f.w1 = safe_div(2.0 * A1, Z - vs);
        f.D1 = s1(vs, A1, f.w1, t1);
        f.residual = L - f.D1;
        f.N1 = N1;
        f.N = N1;
    } else {
        f.kind = SINE_ACC_DEC;
        if (N1 != 0) {
            f.w1 = safe_div(2.0 * A1, Z - vs);
            f.D1 = s1(vs, A1, f.w1, t1);
        }
        if (t3 != 0.0) {
            f.A3 = A3;
            f.t3 = t3;
            f.w3 = safe_div(2.0 * A3, Z - ve);
            f.D3 = ve * t3 + g3(A3, f.w3, t3);
        }
        // L is still the full length in this branch, while the cruise branch has already taken D1
        // off it.
        f.residual = L - f.D1 - f.D3;
        f.dec_start = t1;
        f.N1 = N1;
        f.N3 = N3;
        f.N = N1 + N3;
    }
    return to_profile(f, s);
}

extern "C" int max_num(const int* values)
{
    if (values == nullptr)
        return 0;
    int dof = libalgo_get_rbt_dof();
    if (dof > TRAJECTORY_JOINTS)
        dof = TRAJECTORY_JOINTS;
    // The first two values are read whatever the joint count is, so the array needs at least two
    // elements.
    int m = values[0] > values[1] ? values[0] : values[1];
    for (int i = 2; i < dof; ++i)
        if (values[i] > m)
            m = values[i];
    return m;
}

namespace {
int joint_count()
{
    int dof = libalgo_get_rbt_dof();
    if (dof < 0)
        return 0;
    return dof > TRAJECTORY_JOINTS ? TRAJECTORY_JOINTS : dof;
}
}  // namespace

// joints holds the start in elements 0 to 6 and the target from element 7 on. A first pass plans a
// profile for each joint by its own limits; a second stretches them to common period counts, so
// that the joints move in step.
extern "C" JOINT_PROFILES joint_pre_plan(const float joints[14], TRAJECTORY_PLAN* plan)
{
    JOINT_PROFILES out;
    memset(&out, 0, sizeof(out));
    if (joints == nullptr || plan == nullptr)
        return out;
    const int pn = plan->trajectory_point_number;
    // joint_cycle tells two uses apart: at zero the current segment is planned, otherwise the next
    // one while the current one runs. With pn = 2 the first uses rows 1 and 2 with segment 1, the
    // second rows 2 and 3 with segment 2.
    const bool second = plan->joint_cycle != 0;
    const int row_start = second ? pn : pn - 1;
    const int row_end = row_start + 1;
    const int seg = second ? pn : pn - 1;
    if (row_start < 0 || row_end >= TRAJECTORY_MAX_POINTS || seg < 0)
        return out;
    JOINT_MOVE* move = second ? &plan->joint_move_next : &plan->joint_move;
    float* commanded = second ? plan->joint_angle_next : plan->joint_angle;
    float* v_start = plan->joint_junction_speed[row_start];
    float* v_end = plan->joint_junction_speed[row_end];

    float vel_lim[8] = {0}, acc_lim[8] = {0};
    libalgo_get_joint_vel_maxlim(vel_lim);
    libalgo_get_joint_acc_maxlim(acc_lim);
    const float ratio_v = plan->segment_ratio_v[seg];
    const float ratio_a = plan->segment_ratio_a[seg];
    const int dof = joint_count();

    int n1[8] = {0}, n2[8] = {0}, n3[8] = {0};
    for (int i = 0; i < dof; ++i) {
        move->start[i] = joints[i];
        move->target[i] = joints[7 + i];
        move->max_speed[i] = vel_lim[i] * ratio_v;
        move->max_acc[i] = acc_lim[i] * ratio_a;
        plan->joint_travel[i] = 0.0f;
        move->distance[i] = move->target[i] - move->start[i];
        // The profile planner wants its limits with the sign of the distance: a travel of -0.5
        // turns a limit of 2 into -2.
        if (move->distance[i] <= 0.0f) {
            move->max_speed[i] = -move->max_speed[i];
            move->max_acc[i] = -move->max_acc[i];
        }
    }
    for (int i = 0; i < dof; ++i) {
        // A smaller travel gets no profile and keeps zero counts; the loop below puts such a joint
        // straight on its target.
        if (fabsf(move->distance[i]) > 1e-4f) {
            out.joint[i] = look_ahead_algorithm_ac_and_de_N(1, move->max_acc[i], move->max_speed[i],
                                                            move->distance[i], v_end[i], v_start[i]);
            n1[i] = out.joint[i].acc_cycles;
            n2[i] = out.joint[i].cruise_cycles;
            n3[i] = out.joint[i].total_cycles - n1[i] - n2[i];
        }
    }
    // The maximum is taken phase by phase, not over the totals: counts of 10, 5, 10 and 4, 20, 4
    // give 10, 20, 10, a shared move of 40 periods.
    const int n1max = max_num(n1), n2max = max_num(n2), n3max = max_num(n3);
    for (int i = 0; i < dof; ++i) {
        plan->reserved_3[i] = 0;
        if (n1[i] + n2[i] + n3[i] == 0) {
            commanded[i] = move->target[i];
            continue;
        }
        // When the next segment is planned, a joint that already has the shared counts keeps its
        // own profile. For the current segment the moving joints are planned again in either case.
        const bool same = n1[i] == n1max && n2[i] == n2max && n3[i] == n3max;
        if (!second || !same)
            out.joint[i] = look_ahead_algorithm_ac_and_de_N_synchronization(
                n1max, n2max, n3max, &v_end[i], 1, move->distance[i], v_start[i]);
    }
    return out;
}

extern "C" TRAJECTORY_OUT joint_space(TRAJECTORY_PLAN* plan)
{
    TRAJECTORY_OUT out;
    memset(&out, 0, sizeof(out));
    if (plan == nullptr)
        return out;
    const int pn = plan->trajectory_point_number;
    // The last segment of a full table ends at the last row; only a blend
    // reads the row after it.
    if (pn < 1 || pn >= TRAJECTORY_MAX_POINTS)
        return out;
    const int dof = joint_count();
    // joint_cycle_offset holds the periods this move already ran inside the blend before it.
    const int n = plan->joint_cycle + plan->joint_cycle_offset;
    JOINT_MOVE* cur = &plan->joint_move;
    JOINT_MOVE* nxt = &plan->joint_move_next;

    for (int i = 0; i < dof; ++i) {
        const SINE_SPEED_PROFILE* p = &plan->joint_plan[i];
        float angle, speed;
        // A joint with a shorter or empty profile holds its target while the others go on.
        if (p->total_cycles < n) {
            angle = cur->target[i] + plan->joint_offset[i];
            speed = 0.0f;
        } else {
            // The profile is evaluated without the resume offset; it is added after.
            const float prev = plan->joint_angle[i] - plan->joint_offset[i];
            angle = look_ahead_algorithm_ac_and_de_length(
                        n, p, &plan->joint_speed[i], cur->start[i], cur->distance[i],
                        plan->joint_junction_speed[pn][i], plan->joint_junction_speed[pn - 1][i],
                        prev) +
                    plan->joint_offset[i];
            speed = plan->joint_speed[i];
        }
        plan->joint_angle[i] = angle;
        out.joint_cmd[i] = angle;
        out.joint_velocity[i] = speed;
    }

    const bool blend =
        plan->segment_mode[pn - 1] == Blend_JJBezier_Mode && pn + 1 < TRAJECTORY_MAX_POINTS;
    if (blend && n >= plan->joint_blend_start_cycle) {
        const int m = n - plan->joint_blend_start_cycle;
        for (int i = 0; i < dof; ++i) {
            const SINE_SPEED_PROFILE* p = &plan->joint_plan_next[i];
            float angle, speed;
            if (plan->joint_blend_start_cycle + p->total_cycles < n) {
                angle = nxt->target[i];
                speed = 0.0f;
            } else {
                angle = look_ahead_algorithm_ac_and_de_length(
                    m, p, &plan->joint_speed_next[i], nxt->start[i], nxt->distance[i],
                    plan->joint_junction_speed[pn + 1][i], plan->joint_junction_speed[pn][i],
                    plan->joint_angle_next[i]);
                speed = plan->joint_speed_next[i];
            }
            plan->joint_angle_next[i] = angle;
            out.joint_cmd_second[i] = angle;
            out.joint_velocity_second[i] = speed;
            // The next move is laid over the current one as travel from its own start. If the
            // current one stands at 0.95 on its way to 1 and the next has gone from 1 to 1.08, the
            // command is 1.03.
            out.joint_cmd[i] += angle - nxt->start[i];
            out.joint_velocity[i] += speed;
        }
    }

    bool finished = true;
    // Judges the current move alone, without the overlay, so a section can end while the next move
    // is still running.
    for (int i = 0; i < dof; ++i)
        if (fabsf(plan->joint_angle[i] - (cur->target[i] + plan->joint_offset[i])) > 1e-7f)
            finished = false;
    out.flag_finish = finished ? TRAJECTORY_SECTION_OVER : TRAJECTORY_CONTINUE;
    if (finished) {
        if (blend) {
            // The running next move becomes the current one with its profile and its last angle,
            // because the stepped phases go on from joint_angle.
            for (int i = 0; i < dof; ++i) {
                cur->max_acc[i] = nxt->max_acc[i];
                cur->max_speed[i] = nxt->max_speed[i];
                cur->start[i] = nxt->start[i];
                cur->target[i] = nxt->target[i];
                plan->joint_angle[i] = plan->joint_angle_next[i];
                plan->joint_plan[i] = plan->joint_plan_next[i];
                cur->distance[i] = nxt->distance[i];
            }
            // The periods the next move has already run. With n = 50 and a blend start at 40 the
            // offset is 10, so a joint_cycle counted from 1 again goes on at n = 11.
            plan->joint_cycle_offset = n - plan->joint_blend_start_cycle;
            plan->joint_blend_start_cycle = plan->joint_blend_next_cycle;
        } else {
            plan->joint_cycle_offset = 0;
        }
    }
    return out;
}
