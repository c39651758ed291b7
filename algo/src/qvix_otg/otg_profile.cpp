// Seven-phase constant-jerk profiles of one axis: the check that completes a
// trial, step 1 (time-optimal profiles and the durations they exclude) and
// step 2 (a profile of a given duration).
#include <cmath>
#include <cstring>

#include "otg_families.h"
#include "otg_interface.h"
#include "otg_poly.h"
#include "otg_profile_check.h"

namespace {

using otg_families::FamilyArgs;
namespace fam = otg_families;

constexpr double kEps = 2.220446049250313e-16;
constexpr double kNoBrake = 2.2e-14;

const int kPattern[2][7] = {{1, 0, -1, 0, -1, 0, 1}, {1, 0, -1, 0, 1, 0, -1}};

bool has_cruise(Limits l) {
    return l == ACC0_VEL_ACC1 || l == ACC0_VEL || l == VEL_ACC1 || l == VEL;
}

void set_trial(Profile* p, Limits limits, Direction dir, JerkSigns signs, const double t[7]) {
    p->limits = limits;
    p->direction = dir;
    p->jerk_signs = signs;
    for (int k = 0; k < 7; ++k) {
        p->t[k] = t[k];
    }
}

Direction direction_of(double j) { return j > 0.0 ? UP : DOWN; }

bool check_within(Profile* p, double j, double vLo, double vHi, double aLo, double aHi, int integrated);

// The check refuses a negative or NaN phase time, or an acceleration beyond
// its limits, whatever the cruise time, so a cruise family refused on these
// needs no cruise time. The accelerations are those the check computes, step
// by step (a cruise holds zero).
bool cruise_trial_may_pass(const Step1Input* in, const double t[7], double j) {
    if (!(t[0] >= 0.0 && t[1] >= 0.0 && t[2] >= 0.0 && t[4] >= 0.0 && t[5] >= 0.0 && t[6] >= 0.0)) {
        return false;
    }
    const double a1 = in->a0 + t[0] * j;
    const double a2 = a1 + t[1] * (0 * j);
    (void)a2;
    const double a4 = 0.0;
    const double a5 = a4 + t[4] * (-1 * j);
    const double a6 = a5 + t[5] * (0 * j);
    const double a7 = a6 + t[6] * j;
    const double lo = in->aMin - 1e-12, hi = in->aMax + 1e-12;
    return std::fabs(a7 - in->af) < 1e-10 && a1 > lo && a1 < hi && a5 > lo && a5 < hi;
}

// Phase 3 from the end-position condition; NaN when there is no cruise velocity.
// Phases 0 to 2 are integrated into the profile, where the check takes them up.
double cruise_time(Profile* p, double t[7], JerkSigns signs, double j) {
    t[3] = 0.0;
    for (int k = 0; k < 3; ++k) {
        integrate(t[k], p->p[k], p->v[k], p->a[k], kPattern[signs][k] * j, &p->p[k + 1], &p->v[k + 1],
                  &p->a[k + 1]);
    }
    const double v_cruise = p->v[3];
    double pos = p->p[3], vel = p->v[3], acc = p->a[3];
    for (int k = 4; k < 7; ++k) {
        double np, nv, na;
        integrate(t[k], pos, vel, acc, kPattern[signs][k] * j, &np, &nv, &na);
        pos = np;
        vel = nv;
        acc = na;
    }
    const double p_end = pos;
    if (std::fabs(v_cruise) < kEps) {
        return NAN;
    }
    return (p->pf - p_end) / v_cruise;
}

namespace poly = otg_poly;

// Real roots of a polynomial of degree DEG (5 or 6) inside [0, hi], isolated
// between the extrema of the polynomial.
template <int DEG>
void isolate_roots(const double* c, double hi, RootSet* out);

// Roots of the derivative of a monic polynomial of degree DEG.
template <int DEG>
void extrema_of(const double* monic, double hi, RootSet* out) {
    double d[DEG];
    d[0] = 1.0;
    for (int i = 1; i < DEG; ++i) {
        d[i] = static_cast<double>(DEG - i) * monic[i] / static_cast<double>(DEG);
    }
    if constexpr (DEG - 1 == 4) {
        *out = solve_quart_monic(d[1], d[2], d[3], d[4]);
    } else if constexpr (DEG - 1 == 5) {
        isolate_roots<5>(d, hi, out);
    } else {
        out->count = 0;
    }
}

template <int DEG>
void isolate_roots(const double* c, double hi, RootSet* out) {
    double monic[DEG + 1];
    for (int i = 0; i <= DEG; ++i) {
        monic[i] = c[i] / c[0];
    }
    RootSet ext;
    ext.count = 0;
    extrema_of<DEG>(monic, hi, &ext);
    poly::sort(ext.roots, ext.count);
    double d1[DEG], d2[DEG - 1];
    poly::derivative<DEG + 1>(monic, d1);
    poly::derivative<DEG>(d1, d2);
    out->count = 0;
    double E = 0.0;
    double pE = poly::eval<DEG + 1>(monic, E);
    for (int i = 0; i < ext.count; ++i) {
        double F = ext.roots[i];
        if (!(F > 0.0) || !(F < hi)) {
            continue;
        }
        const double dF = poly::eval<DEG>(d1, F);
        if (std::fabs(dF) > 1e-14) {
            const double ddF = poly::eval<DEG - 1>(d2, F);
            if (std::fabs(ddF) > kEps) {
                const double nF = F - dF / ddF;
                if (nF > 0.0 && nF < hi) {
                    F = nF;
                }
            }
        }
        const double pF = poly::eval<DEG + 1>(monic, F);
        if (std::fabs(pF) < 32.0 * 1e-14 * std::fabs(poly::eval<DEG - 1>(d2, F))) {
            poly::insert(out, F);
        } else if (pE * pF < 0.0) {
            poly::insert(out, poly::safe_newton<DEG + 1>(monic, E, F));
        }
        E = F;
        pE = pF;
    }
    if (pE * poly::eval<DEG + 1>(monic, hi) < 0.0) {
        poly::insert(out, poly::safe_newton<DEG + 1>(monic, E, hi));
    }
    poly::sort(out->roots, out->count);
}

// Newton polish of every root of a polynomial of degree DEG, twice for cubics
// and quartics.
template <int DEG>
void polish_all(const double* q, RootSet* set) {
    double d[DEG];
    poly::derivative<DEG + 1>(q, d);
    for (int i = 0; i < set->count; ++i) {
        double f = poly::eval<DEG + 1>(q, set->roots[i]);
        double x = poly::polish<DEG>(q, d, set->roots[i], &f);
        // a step that left the root as it was would do so again
        if ((DEG == 4 || DEG == 3) && x != set->roots[i]) {
            x = poly::polish<DEG>(q, d, x, &f);
        }
        set->roots[i] = x;
    }
}

// Non-negative real roots of c[0]*x^deg + ... + c[deg], ascending, polished.
RootSet nonnegative_roots(int deg, const double* c, double hi) {
    RootSet set;
    set.count = 0;
    int lead = 0;
    while (lead < deg && std::fabs(c[lead]) < 1e-300) {
        ++lead;
    }
    const double* q = c + lead;
    const int n = deg - lead;
    switch (n) {
        case 1:
            poly::insert(&set, -q[1] / q[0]);
            break;
        case 2:
            set = solve_cubic(0.0, q[0], q[1], q[2]);
            break;
        case 3:
            set = solve_cubic(q[0], q[1], q[2], q[3]);
            polish_all<3>(q, &set);
            break;
        case 4:
            set = solve_quart_monic(q[1] / q[0], q[2] / q[0], q[3] / q[0], q[4] / q[0]);
            polish_all<4>(q, &set);
            break;
        case 5:
            isolate_roots<5>(q, hi, &set);
            polish_all<5>(q, &set);
            break;
        case 6:
            isolate_roots<6>(q, hi, &set);
            polish_all<6>(q, &set);
            break;
        default:
            return set;
    }
    poly::sort(set.roots, set.count);
    return set;
}

// All real roots including negative ones (for the inverse of a free jerk).
RootSet signed_roots(int deg, const double* c) {
    RootSet pos = nonnegative_roots(deg, c, 1e12);
    double r[8];
    for (int i = 0; i <= deg; ++i) {
        r[i] = ((deg - i) % 2 == 0) ? c[i] : -c[i];
    }
    RootSet neg = nonnegative_roots(deg, r, 1e12);
    for (int i = 0; i < neg.count && pos.count < 10; ++i) {
        if (neg.roots[i] > 0.0) {
            pos.roots[pos.count++] = -neg.roots[i];
        }
    }
    return pos;
}

// Two nearly equal roots of one family (a double root split by rounding) are
// one motion, not a blocked interval.
bool duplicate_of_candidate(Step1Input* in, const Profile* work) {
    const uint64_t stored = in->count < OTG_STEP1_CANDIDATES ? in->count : OTG_STEP1_CANDIDATES;
    for (uint64_t k = 0; k < stored; ++k) {
        Profile& c = in->candidates[k];
        if (c.limits == work->limits && c.direction == work->direction &&
            c.jerk_signs == work->jerk_signs &&
            std::fabs(c.t_sum[6] - work->t_sum[6]) < 1e-6 * (1.0 + work->t_sum[6])) {
            if (work->t_sum[6] < c.t_sum[6]) {
                c = *work;
            }
            return true;
        }
    }
    return false;
}

// Phase 0 ramps the acceleration from a0 to the limit aU at jerk j and phase 1
// holds aU, so the velocity goes on the way the ramp took it. When the ramp
// alone ends beyond the velocity limit on that side (widened to the start
// velocity, as in the check), no trial of the family can pass.
bool ramp_leaves_limits(double v0, double a0, double vMin, double vMax, double aU, double j) {
    const double t0 = (aU - a0) / j;
    const double v1 = v0 + t0 * (a0 + t0 * j / 2.0);
    const double margin = 1e-9 * (1.0 + std::fabs(v1));
    return (j > 0.0 && v1 > otg_poly::max_of(vMax, v0) + margin) ||
           (j < 0.0 && v1 < otg_poly::min_of(vMin, v0) - margin);
}

// The same when the acceleration must come back from aU through zero after
// phase 1 (it reaches the other limit, cruises, or ends on the other side):
// the velocity goes on by aU^2/(2j) at the least, to an extremum that the
// check holds to the limit itself.
bool ramp_and_back_leaves_limits(double v0, double a0, double vMin, double vMax, double aU, double j) {
    const double t0 = (aU - a0) / j;
    const double peak = v0 + t0 * (a0 + t0 * j / 2.0) + aU * aU / (2.0 * j);
    const double margin = 1e-9 * (1.0 + std::fabs(peak));
    return (j > 0.0 && peak > vMax + margin) || (j < 0.0 && peak < vMin - margin);
}

// Range of x^2 for x in [lo, hi].
void square_range(double lo, double hi, double* sq_lo, double* sq_hi) {
    *sq_hi = otg_poly::max_of(lo * lo, hi * hi);
    *sq_lo = (lo <= 0.0 && hi >= 0.0) ? 0.0 : otg_poly::min_of(lo * lo, hi * hi);
}

// The step-1 quartic families (UDDU, no cruise) ramp the acceleration from a0
// up to a1, down to a3 and up to af, each at jerk j, holding a1 = aU (ACC0) or
// a3 = aD (ACC1) for a while. Their velocity change then obeys
//   2j(vf - v0) + a0^2 - af^2 = 2 a1^2 - 2 a3^2 + 2j aU t1 + 2j aD t5
// with a1 between a0 and aU and a3 between aD and af. This bounds the
// duration, and the check holds the velocity between the limits (widened to
// v0 and vf) all along, which bounds the distance covered. When the target's
// velocity change or its distance is out of these bounds, no root of the
// family can pass the check and the quartic need not be solved. Mirrored for
// j < 0, so that the bounds read as for j > 0; the margins cover the check's
// end tolerances and rounding.
bool family_can_reach(const Step1Input* in, Limits limits, double aU, double aD, double j) {
    const double s = j > 0.0 ? 1.0 : -1.0;
    const double A0 = s * in->a0, Af = s * in->af, AU = s * aU, AD = s * aD, J = s * j;
    if (!(AU > 0.0 && AD < 0.0 && J > 0.0)) {
        return true;
    }
    const double K = 2.0 * j * (in->vf - in->v0) + in->a0_p2 - in->af_p2;
    const double margin =
        4e-8 * J + 1e-7 * (1.0 + std::fabs(K) + 2.0 * (AU * AU + AD * AD) + in->a0_p2 + in->af_p2);
    double a1_lo, a1_hi, a3_lo, a3_hi;
    square_range(otg_poly::min_of(A0, AU), AU, &a1_lo, &a1_hi);
    square_range(AD, otg_poly::max_of(Af, AD), &a3_lo, &a3_hi);
    // the ramps: a0 to a1, a1 to a3, a3 to af
    double t_max = (otg_poly::max_of(AU - A0, 0.0) + (AU - AD) + otg_poly::max_of(Af - AD, 0.0)) / J;
    switch (limits) {
        case NONE:  // K = 2 a1^2 - 2 a3^2
            if (K > 2.0 * (a1_hi - a3_lo) + margin || K < 2.0 * (a1_lo - a3_hi) - margin) {
                return false;
            }
            break;
        case ACC0: {  // K - 2 aU^2 + 2 a3^2 = 2j aU t1 >= 0
            const double hold = K - 2.0 * AU * AU + 2.0 * a3_hi;
            if (hold < -margin) {
                return false;
            }
            t_max += (otg_poly::max_of(hold, 0.0) + margin) / (2.0 * J * AU);
            break;
        }
        case ACC1: {  // K - 2 a1^2 + 2 aD^2 = 2j aD t5 <= 0
            const double hold = K - 2.0 * a1_hi + 2.0 * AD * AD;
            if (hold > margin) {
                return false;
            }
            t_max += (otg_poly::max_of(-K + 2.0 * a1_hi - 2.0 * AD * AD, 0.0) + margin) / (2.0 * J * -AD);
            break;
        }
        default:
            return true;
    }
    double v_hi = otg_poly::max_of(otg_poly::max_of(in->vMax, in->v0), otg_poly::max_of(in->vf, 0.0));
    double v_lo = otg_poly::min_of(otg_poly::min_of(in->vMin, in->v0), otg_poly::min_of(in->vf, 0.0));
    v_hi += 1e-7 * (1.0 + v_hi);
    v_lo -= 1e-7 * (1.0 - v_lo);
    const double reach = 1e-8 + 1e-7 * (1.0 + std::fabs(in->pd));
    t_max = t_max * (1.0 + 1e-7) + 1e-9;
    return in->pd <= v_hi * t_max + reach && in->pd >= v_lo * t_max - reach;
}

// Step 1 keeps every accepted trial; room for six. The first `integrated`
// phases of the trial are already integrated.
void accept_step1(Step1Input* in, Profile* work, double j, int integrated = 0) {
    if (check_within(work, j, in->vMin, in->vMax, in->aMin, in->aMax, integrated) &&
        !duplicate_of_candidate(in, work)) {
        if (in->count < OTG_STEP1_CANDIDATES) {
            in->candidates[in->count] = *work;
        }
        ++in->count;
    }
}

FamilyArgs args1(const Step1Input* in, double vL, double aU, double aD, double j) {
    FamilyArgs f;
    f.v0 = in->v0;
    f.a0 = in->a0;
    f.vf = in->vf;
    f.af = in->af;
    f.pd = in->pd;
    f.tf = 0.0;
    f.j = j;
    f.aU = aU;
    f.aD = aD;
    f.vL = vL;
    return f;
}

FamilyArgs args2(const Step2Input* in, double vL, double aU, double aD, double j) {
    FamilyArgs f;
    f.v0 = in->v0;
    f.a0 = in->a0;
    f.vf = in->vf;
    f.af = in->af;
    f.pd = in->pd;
    f.tf = in->tf;
    f.j = j;
    f.aU = aU;
    f.aD = aD;
    f.vL = vL;
    return f;
}

// A step-2 trial must also end exactly at the requested duration.
bool accept_step2(const Step2Input* in, Profile* out, double j, double vL, double aU, double aD,
                  bool free_jerk) {
    (void)vL;
    (void)aU;
    (void)aD;
    const bool jerk_ok = !free_jerk || std::fabs(j) < std::fabs(in->jMax) + 1e-12;
    const bool ok = jerk_ok && otg_check_profile_within(out, j, in->vMin, in->vMax, in->aMin, in->aMax);
    return ok && std::fabs(out->t_sum[6] - in->tf) < 1e-10 * (1.0 + in->tf);
}

typedef int (*PolyFn)(const FamilyArgs&, double*);
typedef void (*TimesFn)(const FamilyArgs&, double, double*);

// The non-negative roots of a family polynomial, ascending and polished, less
// those that cannot pass the check polished or not: beyond hi, or with a
// phase time clearly below zero, or (when a_lo < a_hi is given, for UDDU
// trials without cruise) with a phase-end acceleration clearly beyond
// [a_lo, a_hi]. Only quartics are sorted out before they are polished; other
// degrees as nonnegative_roots gives them.
RootSet plausible_roots(int deg, const double* c, const FamilyArgs& f, TimesFn times, double hi,
                        double a_lo = 0.0, double a_hi = 0.0) {
    if (deg != 4 || std::fabs(c[0]) < 1e-300) {
        return nonnegative_roots(deg, c, hi);
    }
    RootSet roots = solve_quart_monic(c[1] / c[0], c[2] / c[0], c[3] / c[0], c[4] / c[0]);
    int kept = 0;
    for (int i = 0; i < roots.count; ++i) {
        const double x = roots.roots[i];
        const double margin = 1e-6 * (1.0 + x);
        bool possible = x <= hi + margin * (1.0 + hi);
        double t[7];
        times(f, x, t);
        for (int k = 0; k < 7 && possible; ++k) {
            possible = !(t[k] < -margin);
        }
        if (possible && a_lo < a_hi) {
            const double a1 = f.a0 + t[0] * f.j;
            const double a3 = a1 - t[2] * f.j;
            const double a5 = a3 - t[4] * f.j;
            const double ma = 1e-6 * (1.0 + std::fabs(a_lo) + std::fabs(a_hi) + std::fabs(f.j) * (1.0 + x));
            possible = !(a1 > a_hi + ma || a1 < a_lo - ma || a3 > a_hi + ma || a3 < a_lo - ma ||
                         a5 > a_hi + ma || a5 < a_lo - ma);
        }
        if (possible) {
            roots.roots[kept++] = x;
        }
    }
    roots.count = kept;
    polish_all<4>(c, &roots);
    poly::sort(roots.roots, roots.count);
    return roots;
}

typedef int (*ElimFn)(const FamilyArgs&, double, double*);
typedef void (*Times2Fn)(const FamilyArgs&, double, double, double*);

// Roots of the family polynomial, each tried as a step-2 profile.
bool try_poly2(const Step2Input* in, Profile* out, const FamilyArgs& f, PolyFn poly,
               TimesFn times, Limits limits, JerkSigns signs) {
    double c[8];
    const int deg = poly(f, c);
    const RootSet roots = plausible_roots(deg, c, f, times, in->tf);
    for (int i = 0; i < roots.count; ++i) {
        if (roots.roots[i] > in->tf) {
            continue;
        }
        double t[7];
        times(f, roots.roots[i], t);
        set_trial(out, limits, direction_of(f.j), signs, t);
        if (accept_step2(in, out, f.j, f.vL, f.aU, f.aD, false)) {
            return true;
        }
    }
    return false;
}

// Roots of a family with a second unknown from the end-velocity condition.
bool try_elim2(const Step2Input* in, Profile* out, const FamilyArgs& f, PolyFn poly,
               ElimFn elim, Times2Fn times, Limits limits, JerkSigns signs) {
    double c[8];
    const int deg = poly(f, c);
    const RootSet roots = nonnegative_roots(deg, c, in->tf);
    for (int i = 0; i < roots.count; ++i) {
        const double x = roots.roots[i];
        if (x > in->tf) {
            continue;
        }
        double e[3];
        const int edeg = elim(f, x, e);
        RootSet second = {};
        if (edeg == 1) {
            root_insert(&second, -e[1] / e[0]);
        } else if (edeg == 2) {
            second = solve_cubic(0.0, e[0], e[1], e[2]);
        }
        for (int k = 0; k < second.count; ++k) {
            double t[7];
            times(f, x, second.roots[k], t);
            set_trial(out, limits, direction_of(f.j), signs, t);
            if (accept_step2(in, out, f.j, f.vL, f.aU, f.aD, false)) {
                return true;
            }
        }
    }
    return false;
}

// Families whose jerk is itself unknown: the polynomial is in K = 1/jerk. The
// jerk found must stay within the axis's limit like any other.
bool try_free_jerk(const Step2Input* in, Profile* out, FamilyArgs f, PolyFn poly, TimesFn times,
                   ElimFn elim, Times2Fn times2, Limits limits) {
    double c[8];
    const int deg = poly(f, c);
    const RootSet roots = signed_roots(deg, c);
    for (int i = 0; i < roots.count; ++i) {
        const double K = roots.roots[i];
        if (!(std::fabs(K) > kEps) || !std::isfinite(1.0 / K)) {
            continue;
        }
        const double jerk = 1.0 / K;
        double t[7];
        if (times != nullptr) {
            times(f, K, t);
            set_trial(out, limits, direction_of(jerk), UDDU, t);
            if (accept_step2(in, out, jerk, f.vL, f.aU, f.aD, true)) {
                return true;
            }
            continue;
        }
        double e[3];
        const int edeg = elim(f, K, e);
        RootSet second = {};
        if (edeg == 1) {
            root_insert(&second, -e[1] / e[0]);
        } else if (edeg == 2) {
            second = solve_cubic(0.0, e[0], e[1], e[2]);
        }
        for (int k = 0; k < second.count; ++k) {
            times2(f, K, second.roots[k], t);
            set_trial(out, limits, direction_of(jerk), UDDU, t);
            if (accept_step2(in, out, jerk, f.vL, f.aU, f.aD, true)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool otg_check_profile_within(Profile* p, double j, double vLo, double vHi, double aLo, double aHi) {
    return check_within(p, j, vLo, vHi, aLo, aHi, 0);
}

namespace {

bool check_within(Profile* p, double j, double vLo, double vHi, double aLo, double aHi, int integrated) {
    double sum = 0.0;
    for (int k = 0; k < 7; ++k) {
        if (!(p->t[k] >= 0.0)) {
            return false;
        }
        sum += p->t[k];
        p->t_sum[k] = sum;
    }
    const Limits l = p->limits;
    if (has_cruise(l) && !(p->t[3] >= kEps)) {
        return false;
    }
    if ((l == ACC0_ACC1 || l == ACC0) && !(p->t[1] >= kEps)) {
        return false;
    }
    if ((l == ACC0_ACC1 || l == ACC1) && !(p->t[5] >= kEps)) {
        return false;
    }
    if (!(p->t_sum[6] <= 1e12)) {
        return false;
    }
    const int signs = p->jerk_signs == UDUD ? 1 : 0;
    for (int k = 0; k < 7; ++k) {
        p->j[k] = kPattern[signs][k] * j;
    }
    // The chains of accelerations, velocities and positions one after the
    // other, each with its own tests, so that most trials are refused before
    // their positions are integrated; each step is the one of integrate().
    const bool cruise = has_cruise(l);
    for (int k = integrated; k < 7; ++k) {
        p->a[k + 1] = p->a[k] + p->t[k] * p->j[k];
    }
    if (cruise) {
        p->a[3] = 0.0;
        for (int k = 3 > integrated ? 3 : integrated; k < 7; ++k) {
            p->a[k + 1] = p->a[k] + p->t[k] * p->j[k];
        }
    }
    if (!(std::fabs(p->a[7] - p->af) < 1e-10)) {
        return false;
    }
    const double lo = aLo - 1e-12, hi = aHi + 1e-12;
    for (int k = 1; k <= 5; k += 2) {
        if (!(p->a[k] > lo && p->a[k] < hi)) {
            return false;
        }
    }
    const double v_hi = vHi + 1e-12, v_lo = vLo - 1e-12;
    // Phases 0 and 1 are checked as well (a free jerk below the limit lets
    // phase 0 run on past the velocity limit), against limits widened to the
    // start velocity: after a brake that could not reach the limits the
    // profile starts outside them and heads back, never further out.
    const double v_hi0 = otg_poly::max_of(v_hi, p->v[0]), v_lo0 = otg_poly::min_of(v_lo, p->v[0]);
    for (int k = 0; k < 7; ++k) {
        const double t = p->t[k];
        if (k >= integrated) {
            p->v[k + 1] = p->v[k] + t * (p->a[k] + t * p->j[k] / 2.0);
        }
        const double vh = k < 2 ? v_hi0 : v_hi, vl = k < 2 ? v_lo0 : v_lo;
        if (p->a[k] * p->a[k + 1] < -kEps) {
            const double v_ext = p->v[k] - p->a[k] * p->a[k] / (2.0 * p->j[k]);
            if (!(v_ext <= vh && v_ext >= vl)) {
                return false;
            }
        }
    }
    if (!(std::fabs(p->v[7] - p->vf) < 1e-8)) {
        return false;
    }
    for (int k = 1; k <= 2; ++k) {
        if (!(p->v[k] <= v_hi0 && p->v[k] >= v_lo0)) {
            return false;
        }
    }
    for (int k = 3; k <= 6; ++k) {
        if (!(p->v[k] < v_hi && p->v[k] > v_lo)) {
            return false;
        }
    }
    for (int k = integrated; k < 7; ++k) {
        const double t = p->t[k];
        p->p[k + 1] = p->p[k] + t * (p->v[k] + t * (p->a[k] / 2.0 + t * p->j[k] / 6.0));
    }
    if (!(std::fabs(p->p[7] - p->pf) < 1e-8)) {
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

void integrate(double t, double p0, double v0, double a0, double j, double* p, double* v, double* a) {
    *p = p0 + t * (v0 + t * (a0 / 2.0 + t * j / 6.0));
    *v = v0 + t * (a0 + t * j / 2.0);
    *a = a0 + t * j;
}

void set_boundray(Profile* profile, double p0, double v0, double a0, double pf, double vf, double af) {
    profile->p[0] = p0;
    profile->v[0] = v0;
    profile->a[0] = a0;
    profile->pf = pf;
    profile->vf = vf;
    profile->af = af;
}

bool otg_check_position_profile_typeA(Profile* profile, double j, double vL, double aU, double aD) {
    return otg_check_profile_within(profile, j, -std::fabs(vL), std::fabs(vL), otg_poly::min_of(aU, aD),
                                    otg_poly::max_of(aU, aD));
}

bool otg_check_position_profile_typeB(Profile* profile, double j, double vL, double aU, double aD,
                                      double jMax) {
    if (!(std::fabs(j) < std::fabs(jMax) + 1e-12)) {
        return false;
    }
    return otg_check_position_profile_typeA(profile, j, vL, aU, aD);
}

void position_step1_init(Step1Input* in, double p0, double v0, double a0, double pf, double vf,
                         double af, double vMax, double vMin, double aMax, double aMin, double jMax) {
    in->count = 0;
    in->p0 = p0;
    in->v0 = v0;
    in->a0 = a0;
    in->pf = pf;
    in->vf = vf;
    in->af = af;
    in->vMax = vMax;
    in->vMin = vMin;
    in->aMax = aMax;
    in->aMin = aMin;
    in->jMax = jMax;
    in->pd = pf - p0;
    in->v0_v0 = v0 * v0;
    in->vf_vf = vf * vf;
    in->a0_p2 = a0 * a0;
    in->a0_p3 = in->a0_p2 * a0;
    in->a0_p4 = in->a0_p3 * a0;
    in->a0_p5 = in->a0_p4 * a0;
    in->a0_p6 = in->a0_p5 * a0;
    in->af_p2 = af * af;
    in->af_p3 = in->af_p2 * af;
    in->af_p4 = in->af_p3 * af;
    in->af_p5 = in->af_p4 * af;
    in->af_p6 = in->af_p5 * af;
    in->jMax_jMax = jMax * jMax;
}

void profile_buffer_clear(Step1Input* in) {
    // only the stored candidates are ever read
    in->count = 0;
}

void step1_acc0_acc1_vel(Step1Input* in, Profile* work, double vL, double aU, double aD, double j) {
    double t[7];
    t[0] = (aU - in->a0) / j;
    t[1] = (in->a0_p2 / 2.0 - aU * aU - j * (in->v0 - vL)) / (aU * j);
    t[2] = aU / j;
    t[4] = -aD / j;
    t[5] = -(in->af_p2 / 2.0 - aD * aD - j * (in->vf - vL)) / (aD * j);
    t[6] = (in->af - aD) / j;
    if (!cruise_trial_may_pass(in, t, j)) {
        return;
    }
    t[3] = cruise_time(work, t, UDDU, j);
    set_trial(work, ACC0_VEL_ACC1, direction_of(j), UDDU, t);
    accept_step1(in, work, j, 3);
}

void step1_acc1_vel(Step1Input* in, Profile* work, double vL, double /*aU*/, double aD, double j) {
    double t[7] = {0, 0, 0, 0, 0, 0, 0};
    const double h = std::sqrt(in->a0_p2 / 2.0 + j * (vL - in->v0)) / std::fabs(j);
    t[0] = h - in->a0 / j;
    if (t[0] < 0.0 && t[0] > -kEps) {
        t[0] = 0.0;
    }
    t[2] = h;
    t[4] = -aD / j;
    t[5] = -(in->af_p2 / 2.0 - aD * aD - j * (in->vf - vL)) / (aD * j);
    t[6] = (in->af - aD) / j;
    if (!cruise_trial_may_pass(in, t, j)) {
        return;
    }
    t[3] = cruise_time(work, t, UDDU, j);
    set_trial(work, VEL_ACC1, direction_of(j), UDDU, t);
    accept_step1(in, work, j, 3);
}

void step1_acc0_vel(Step1Input* in, Profile* work, double vL, double aU, double /*aD*/, double j) {
    double t[7] = {0, 0, 0, 0, 0, 0, 0};
    t[0] = (aU - in->a0) / j;
    t[1] = (in->a0_p2 / 2.0 - aU * aU - j * (in->v0 - vL)) / (aU * j);
    t[2] = aU / j;
    const double h = std::sqrt(in->af_p2 / 2.0 + j * (vL - in->vf)) / std::fabs(j);
    t[4] = h;
    t[6] = h + in->af / j;
    if (!cruise_trial_may_pass(in, t, j)) {
        return;
    }
    t[3] = cruise_time(work, t, UDDU, j);
    set_trial(work, ACC0_VEL, direction_of(j), UDDU, t);
    accept_step1(in, work, j, 3);
}

void step1_vel(Step1Input* in, Profile* work, double vL, double /*aU*/, double /*aD*/, double j) {
    double t[7] = {0, 0, 0, 0, 0, 0, 0};
    const double h0 = std::sqrt(in->a0_p2 / 2.0 + j * (vL - in->v0)) / std::fabs(j);
    t[0] = h0 - in->a0 / j;
    if (t[0] < 0.0 && t[0] > -kEps) {
        t[0] = 0.0;
    }
    t[2] = h0;
    const double hf = std::sqrt(in->af_p2 / 2.0 + j * (vL - in->vf)) / std::fabs(j);
    t[4] = hf;
    t[6] = hf + in->af / j;
    if (!cruise_trial_may_pass(in, t, j)) {
        return;
    }
    t[3] = cruise_time(work, t, UDDU, j);
    set_trial(work, VEL, direction_of(j), UDDU, t);
    accept_step1(in, work, j, 3);
}

void step1_acc0_acc1(Step1Input* in, Profile* work, double vL, double aU, double aD, double j) {
    if (ramp_and_back_leaves_limits(in->v0, in->a0, in->vMin, in->vMax, aU, j)) {
        return;
    }
    const FamilyArgs f = args1(in, vL, aU, aD, j);
    double c[3];
    fam::s1_acc0_acc1_poly(f, c);
    const double disc = c[1] * c[1] - 4.0 * c[0] * c[2];
    const double s = std::sqrt(disc);
    const double roots[2] = {(-c[1] + s) / (2.0 * c[0]), (-c[1] - s) / (2.0 * c[0])};
    for (double r : roots) {
        if (std::isnan(r)) {
            continue;
        }
        double t[7];
        fam::s1_acc0_acc1_times(f, r, t);
        set_trial(work, ACC0_ACC1, direction_of(j), UDDU, t);
        accept_step1(in, work, j);
    }
}

// Every non-negative root of a family's quartic end condition, tried in turn.
void step1_quartic(Step1Input* in, Profile* work, double vL, double aU, double aD, double j, Limits limits,
                   PolyFn poly, TimesFn times) {
    if (!family_can_reach(in, limits, aU, aD, j)) {
        return;
    }
    const FamilyArgs f = args1(in, vL, aU, aD, j);
    double c[5];
    poly(f, c);
    const RootSet roots = plausible_roots(4, c, f, times, 1e12, in->aMin, in->aMax);
    for (int i = 0; i < roots.count; ++i) {
        double t[7];
        times(f, roots.roots[i], t);
        set_trial(work, limits, direction_of(j), UDDU, t);
        accept_step1(in, work, j);
    }
}

void step1_acc1(Step1Input* in, Profile* work, double vL, double aU, double aD, double j) {
    // Phase 6 ramps from aD to af: it starts at a velocity fixed by the target,
    // which the check wants strictly inside the limits.
    // Starting on the side of aU, the acceleration crosses zero in phase 2 on
    // its way to aD, an extremum aD^2/(2j) beyond the velocity of phase 5.
    const double t6 = (in->af - aD) / j;
    const double v6 = in->vf - t6 * (aD + in->af) / 2.0;
    const double margin = 1e-7 * (1.0 + std::fabs(v6));
    if (v6 >= in->vMax + margin || v6 <= in->vMin - margin) {
        return;
    }
    const double peak = v6 + aD * aD / (2.0 * j);
    if ((j > 0.0 && in->a0 >= 0.0 && peak > otg_poly::max_of(in->vMax, in->v0) + margin) ||
        (j < 0.0 && in->a0 <= 0.0 && peak < otg_poly::min_of(in->vMin, in->v0) - margin)) {
        return;
    }
    step1_quartic(in, work, vL, aU, aD, j, ACC1, fam::s1_acc1_poly, fam::s1_acc1_times);
}

void step1_acc0(Step1Input* in, Profile* work, double vL, double aU, double aD, double j) {
    const bool ends_beyond_zero = j > 0.0 ? in->af <= 0.0 : in->af >= 0.0;
    if (ramp_leaves_limits(in->v0, in->a0, in->vMin, in->vMax, aU, j) ||
        (ends_beyond_zero && ramp_and_back_leaves_limits(in->v0, in->a0, in->vMin, in->vMax, aU, j))) {
        return;
    }
    step1_quartic(in, work, vL, aU, aD, j, ACC0, fam::s1_acc0_poly, fam::s1_acc0_times);
}

void step1_none(Step1Input* in, Profile* work, double vL, double aU, double aD, double j) {
    double t[7] = {0, 0, 0, 0, 0, 0, 0};
    const bool at_rest = std::fabs(in->v0) < kEps && std::fabs(in->a0) < kEps &&
                         std::fabs(in->vf) < kEps && std::fabs(in->af) < kEps;
    if (at_rest) {
        const double tau = std::cbrt(in->pd / (2.0 * j));
        t[0] = tau;
        t[2] = 2.0 * tau;
        t[6] = tau;
        set_trial(work, NONE, direction_of(j), UDDU, t);
        accept_step1(in, work, j);
        return;
    }
    if (std::fabs(in->a0 - in->af) < kEps && std::fabs(in->v0 + in->vf) < kEps &&
        std::fabs(in->pd) < kEps) {
        // out and back to the mirrored velocity
        const double C = std::sqrt(in->a0_p2 - 2.0 * j * in->v0);
        const double cand[2] = {-(in->a0 + C) / j, -(in->a0 - C) / j};
        for (double x : cand) {
            double tt[7] = {x, 0, x, 0, 0, 0, 0};
            set_trial(work, NONE, direction_of(j), UDDU, tt);
            accept_step1(in, work, j);
        }
        return;
    }
    step1_quartic(in, work, vL, aU, aD, j, NONE, fam::s1_none_poly, fam::s1_none_times);
}

void step1_none_two_step(Step1Input* in, Profile* work, double /*vL*/, double /*aU*/, double /*aD*/, double j) {
    double t[7] = {0, 0, 0, 0, 0, 0, 0};
    t[0] = (in->af - in->a0) / j;
    set_trial(work, NONE, direction_of(j), UDDU, t);
    accept_step1(in, work, j);

    const double h = (j > 0.0 ? 1.0 : -1.0) *
                     std::sqrt((in->a0_p2 + in->af_p2) / 2.0 + j * (in->vf - in->v0));
    double t2[7] = {(h - in->a0) / j, 0, (h - in->af) / j, 0, 0, 0, 0};
    set_trial(work, NONE, direction_of(j), UDDU, t2);
    accept_step1(in, work, j);
}

void step1_acc0_two_step(Step1Input* in, Profile* work, double /*vL*/, double aU, double /*aD*/, double j) {
    double t[7] = {0, 0, 0, 0, 0, 0, 0};
    t[1] = (2.0 * j * (in->vf - in->v0) + in->af_p2 - in->a0_p2) / (2.0 * in->a0 * j);
    t[2] = (in->a0 - in->af) / j;
    set_trial(work, ACC0, direction_of(j), UDDU, t);
    accept_step1(in, work, j);

    // up to the acceleration limit, hold it, back down to the target acceleration
    double t2[7] = {0, 0, 0, 0, 0, 0, 0};
    t2[0] = (aU - in->a0) / j;
    t2[2] = (aU - in->af) / j;
    t2[1] = (in->vf - in->v0 - (2.0 * aU * aU - in->a0_p2 - in->af_p2) / (2.0 * j)) / aU;
    set_trial(work, ACC0, direction_of(j), UDDU, t2);
    accept_step1(in, work, j);
}

void step1_vel_two_step(Step1Input* in, Profile* work, double vL, double /*aU*/, double /*aD*/, double j) {
    double t[7] = {0, 0, 0, 0, 0, 0, 0};
    t[2] = in->a0 / j;
    const double h = std::sqrt(in->af_p2 / 2.0 + j * (vL - in->vf)) / std::fabs(j);
    t[4] = h;
    t[6] = h + in->af / j;
    if (!cruise_trial_may_pass(in, t, j)) {
        return;
    }
    t[3] = cruise_time(work, t, UDDU, j);
    set_trial(work, VEL, direction_of(j), UDDU, t);
    accept_step1(in, work, j, 3);
}

bool get_profile_step1(Step1Input* in, Profile* work, DurationBlock* out) {
    set_boundray(work, in->p0, in->v0, in->a0, in->pf, in->vf, in->af);
    profile_buffer_clear(in);
    const double vMax = in->vMax, vMin = in->vMin, aMax = in->aMax, aMin = in->aMin;
    const double jMax = in->jMax;
    if (std::fabs(in->pf - in->p0) < kEps && std::fabs(in->v0) < kEps && std::fabs(in->vf) < kEps &&
        std::fabs(in->a0) < kEps && std::fabs(in->af) < kEps) {
        step1_none(in, work, vMax, aMax, aMin, jMax);
    } else {
        step1_acc0_acc1_vel(in, work, vMax, aMax, aMin, jMax);
        step1_acc0_acc1_vel(in, work, vMin, aMin, aMax, -jMax);
        step1_acc1_vel(in, work, vMax, aMax, aMin, jMax);
        step1_acc1_vel(in, work, vMin, aMin, aMax, -jMax);
        step1_acc0_vel(in, work, vMax, aMax, aMin, jMax);
        step1_acc0_vel(in, work, vMin, aMin, aMax, -jMax);
        step1_vel(in, work, vMax, aMax, aMin, jMax);
        step1_vel(in, work, vMin, aMin, aMax, -jMax);
        step1_none(in, work, vMax, aMax, aMin, jMax);
        step1_acc0(in, work, vMax, aMax, aMin, jMax);
        step1_acc1(in, work, vMax, aMax, aMin, jMax);
        step1_acc0_acc1(in, work, vMax, aMax, aMin, jMax);
        step1_none(in, work, vMin, aMin, aMax, -jMax);
        step1_acc0(in, work, vMin, aMin, aMax, -jMax);
        step1_acc1(in, work, vMin, aMin, aMax, -jMax);
        step1_acc0_acc1(in, work, vMin, aMin, aMax, -jMax);

        auto open = [in]() { return in->count == 0 || in->count == 2; };
        if (open()) {
            step1_none_two_step(in, work, vMax, aMax, aMin, jMax);
        }
        if (open()) {
            step1_none_two_step(in, work, vMin, aMin, aMax, -jMax);
            if (open()) {
                step1_acc0_two_step(in, work, vMax, aMax, aMin, jMax);
            }
            if (open()) {
                step1_acc0_two_step(in, work, vMin, aMin, aMax, -jMax);
            }
        }
        if (open()) {
            step1_vel_two_step(in, work, vMax, aMax, aMin, jMax);
            if (open()) {
                step1_vel_two_step(in, work, vMin, aMin, aMax, -jMax);
            }
        }
    }
    if (in->count > OTG_STEP1_CANDIDATES) {
        return false;
    }
    return calculate_block(out, in->candidates, &in->count);
}

void position_step2_init(Step2Input* in, double tf, double p0, double v0, double a0, double pf,
                         double vf, double af, double vMax, double vMin, double aMax, double aMin,
                         double jMax) {
    in->p0 = p0;
    in->v0 = v0;
    in->a0 = a0;
    in->tf = tf;
    in->pf = pf;
    in->vf = vf;
    in->af = af;
    in->vMax = vMax;
    in->vMin = vMin;
    in->aMax = aMax;
    in->aMin = aMin;
    in->jMax = jMax;
    in->pd = pf - p0;
    in->tf_p2 = tf * tf;
    in->tf_p3 = in->tf_p2 * tf;
    in->tf_p4 = in->tf_p3 * tf;
    in->vd = vf - v0;
    in->vd_vd = in->vd * in->vd;
    in->ad = af - a0;
    in->ad_ad = in->ad * in->ad;
    in->v0_v0 = v0 * v0;
    in->vf_vf = vf * vf;
    in->a0_p2 = a0 * a0;
    in->a0_p3 = in->a0_p2 * a0;
    in->a0_p4 = in->a0_p3 * a0;
    in->a0_p5 = in->a0_p4 * a0;
    in->a0_p6 = in->a0_p5 * a0;
    in->af_p2 = af * af;
    in->af_p3 = in->af_p2 * af;
    in->af_p4 = in->af_p3 * af;
    in->af_p5 = in->af_p4 * af;
    in->af_p6 = in->af_p5 * af;
    in->jMax_jMax = jMax * jMax;
    in->g1 = tf * v0 - in->pd;
    in->g2 = (v0 + vf) * tf - 2.0 * in->pd;
}

// After the cruise, phase 4 ramps the acceleration from zero to a limit aL at
// jerk jL, phase 5 holds aL and phase 6 ramps it to af at -jL: phases 4 and 6
// and the velocity v6 where phase 6 starts are fixed by the target, and
//   v3 = v6 - aL^2/(2 jL) - aL t5
// puts the cruise velocity beyond v6 - aL^2/(2 jL), away from the side of aL.
// The check wants the phase times non-negative and v3, v6 inside the limits.
bool end_ramps_can_pass(const Step2Input* in, double aL, double jL) {
    const double t4 = aL / jL;
    const double t6 = (in->af - aL) / -jL;
    if (t4 < 0.0 || t6 < 0.0) {
        return false;
    }
    const double v6 = in->vf - t6 * (aL + in->af) / 2.0;
    const double margin = 1e-8 + 1e-7 * (1.0 + std::fabs(v6));
    if (v6 >= in->vMax + margin || v6 <= in->vMin - margin) {
        return false;
    }
    const double v3 = v6 - aL * aL / (2.0 * jL);
    if (aL > 0.0) {
        return v3 > in->vMin - margin;
    }
    if (aL < 0.0) {
        return v3 < in->vMax + margin;
    }
    return true;
}

bool step2_acc0_acc1_vel(Step2Input* in, Profile* out, double vL, double aU, double aD, double j) {
    if (ramp_and_back_leaves_limits(in->v0, in->a0, in->vMin, in->vMax, aU, j)) {
        return false;
    }
    const FamilyArgs f = args2(in, vL, aU, aD, j);
    if (end_ramps_can_pass(in, aD, -j) &&
        try_poly2(in, out, f, fam::s2_acc0_acc1_vel_uddu_poly, fam::s2_acc0_acc1_vel_uddu_times,
                  ACC0_VEL_ACC1, UDDU)) {
        return true;
    }
    return end_ramps_can_pass(in, aU, j) &&
           try_poly2(in, out, f, fam::s2_acc0_acc1_vel_udud_poly, fam::s2_acc0_acc1_vel_udud_times,
                     ACC0_VEL_ACC1, UDUD);
}

// ACC0_VEL ramps to aU, holds it and ramps back to zero, so its cruise
// velocity is at least v1 + aU^2/(2j) (mirrored for j < 0). Its end ramps,
// zero to a5 and a5 to af with a5 inside the limits and no hold, reach vf from
// cruise velocities of at most vf - af^2/(2j) + aD^2/j (UDDU) or
// vf + af^2/(2j) - j max(0, af/j)^2 (UDUD). Above that no trial can pass.
bool cruise_between_ramps(const Step2Input* in, double aU, double aD, double j, JerkSigns signs) {
    const double s = j > 0.0 ? 1.0 : -1.0;
    const double J = s * j, A0 = s * in->a0, Af = s * in->af, AU = s * aU, AD = s * aD;
    if (!(AU > 0.0 && AD < 0.0 && J > 0.0)) {
        return true;
    }
    const double t0 = (AU - A0) / J;
    const double cruise_lo = s * in->v0 + t0 * (A0 + AU) / 2.0 + AU * AU / (2.0 * J);
    double cruise_hi;
    if (signs == UDDU) {
        cruise_hi = s * in->vf - Af * Af / (2.0 * J) + AD * AD / J;
    } else {
        const double t4 = Af > 0.0 ? Af / J : 0.0;
        cruise_hi = s * in->vf + Af * Af / (2.0 * J) - J * t4 * t4;
    }
    const double margin = 1e-8 + 1e-7 * (1.0 + std::fabs(cruise_lo) + std::fabs(cruise_hi));
    return cruise_lo <= cruise_hi + margin;
}

bool step2_acc0_vel(Step2Input* in, Profile* out, double vL, double aU, double aD, double j) {
    const double t0 = (aU - in->a0) / j;
    const double t2 = aU / j;
    if (in->tf < otg_poly::max_of(t0, 0.0) + otg_poly::max_of(t2, 0.0) ||
        ramp_and_back_leaves_limits(in->v0, in->a0, in->vMin, in->vMax, aU, j)) {
        return false;
    }
    const FamilyArgs f = args2(in, vL, aU, aD, j);
    if (cruise_between_ramps(in, aU, aD, j, UDDU) &&
        try_poly2(in, out, f, fam::s2_acc0_vel_uddu_poly, fam::s2_acc0_vel_uddu_times, ACC0_VEL,
                  UDDU)) {
        return true;
    }
    return cruise_between_ramps(in, aU, aD, j, UDUD) &&
           try_poly2(in, out, f, fam::s2_acc0_vel_udud_poly, fam::s2_acc0_vel_udud_times, ACC0_VEL,
                     UDUD);
}

bool step2_acc1_vel(Step2Input* in, Profile* out, double vL, double aU, double aD, double j) {
    const FamilyArgs f = args2(in, vL, aU, aD, j);
    // UDDU: phase 4 at -j down to aD; UDUD: phase 4 at +j up to aU
    if (end_ramps_can_pass(in, aD, -j) &&
        try_poly2(in, out, f, fam::s2_acc1_vel_uddu_poly, fam::s2_acc1_vel_uddu_times, VEL_ACC1,
                  UDDU)) {
        return true;
    }
    return end_ramps_can_pass(in, aU, j) &&
           try_poly2(in, out, f, fam::s2_acc1_vel_udud_poly, fam::s2_acc1_vel_udud_times, VEL_ACC1,
                     UDUD);
}

bool step2_vel(Step2Input* in, Profile* out, double vL, double aU, double aD, double j) {
    const FamilyArgs f = args2(in, vL, aU, aD, j);
    if (try_elim2(in, out, f, fam::s2_vel_uddu_poly, fam::s2_vel_uddu_elim, fam::s2_vel_uddu_times,
                  VEL, UDDU)) {
        return true;
    }
    return try_elim2(in, out, f, fam::s2_vel_udud_poly, fam::s2_vel_udud_elim,
                     fam::s2_vel_udud_times, VEL, UDUD);
}

bool step2_acc0(Step2Input* in, Profile* out, double vL, double aU, double aD, double j) {
    const bool ends_beyond_zero = j > 0.0 ? in->af <= 0.0 : in->af >= 0.0;
    if (ramp_leaves_limits(in->v0, in->a0, in->vMin, in->vMax, aU, j) ||
        (ends_beyond_zero && ramp_and_back_leaves_limits(in->v0, in->a0, in->vMin, in->vMax, aU, j))) {
        return false;
    }
    const FamilyArgs f = args2(in, vL, aU, aD, j);
    return try_poly2(in, out, f, fam::s2_acc0_poly, fam::s2_acc0_times, ACC0, UDDU);
}

bool step2_acc1(Step2Input* in, Profile* out, double vL, double aU, double aD, double j) {
    const FamilyArgs f = args2(in, vL, aU, aD, j);
    if (try_poly2(in, out, f, fam::s2_acc1_uddu_poly, fam::s2_acc1_uddu_times, ACC1, UDDU)) {
        return true;
    }
    return try_poly2(in, out, f, fam::s2_acc1_udud_poly, fam::s2_acc1_udud_times, ACC1, UDUD);
}

bool step2_acc0_acc1(Step2Input* in, Profile* out, double vL, double aU, double aD, double j) {
    const FamilyArgs f = args2(in, vL, aU, aD, j);
    return try_free_jerk(in, out, f, fam::s2_acc0_acc1_poly, fam::s2_acc0_acc1_times, nullptr,
                         nullptr, ACC0_ACC1);
}

bool step2_none(Step2Input* in, Profile* out, double vL, double aU, double aD, double j) {
    const FamilyArgs f = args2(in, vL, aU, aD, j);
    const bool a_zero = std::fabs(in->a0) < kEps && std::fabs(in->af) < kEps;
    if (a_zero && std::fabs(in->v0) < kEps) {
        if (try_free_jerk(in, out, f, fam::s2_none_rest_poly, fam::s2_none_rest_times, nullptr,
                          nullptr, NONE)) {
            return true;
        }
    }
    if (a_zero) {
        // up to the target velocity and cruise there; the jerk follows from the velocity change
        double c[2];
        const int deg = fam::s2_none_cruise_poly(f, c);
        const RootSet roots = nonnegative_roots(deg, c, in->tf);
        for (int i = 0; i < roots.count; ++i) {
            const double t0 = roots.roots[i];
            if (!(t0 > kEps) || t0 > in->tf / 2.0) {
                continue;
            }
            const double jerk = (in->vf - in->v0) / (t0 * t0);
            double t[7];
            fam::s2_none_cruise_times(f, t0, t);
            set_trial(out, NONE, direction_of(jerk), UDDU, t);
            if (accept_step2(in, out, jerk, vL, aU, aD, true)) {
                return true;
            }
        }
    }
    if (try_elim2(in, out, f, fam::s2_none_0234_poly, fam::s2_none_0234_elim,
                  fam::s2_none_0234_times, NONE, UDDU)) {
        return true;
    }
    if (try_elim2(in, out, f, fam::s2_none_2346_poly, fam::s2_none_2346_elim,
                  fam::s2_none_2346_times, NONE, UDDU)) {
        return true;
    }
    if (try_elim2(in, out, f, fam::s2_none_0256_poly, fam::s2_none_0256_elim,
                  fam::s2_none_0256_times, NONE, UDDU)) {
        return true;
    }
    if (try_elim2(in, out, f, fam::s2_none_0124_poly, fam::s2_none_0124_elim,
                  fam::s2_none_0124_times, NONE, UDUD)) {
        return true;
    }
    if (try_poly2(in, out, f, fam::s2_none_012_sym_poly, fam::s2_none_012_sym_times, NONE, UDDU)) {
        return true;
    }
    if (try_free_jerk(in, out, f, fam::s2_none_012_free_poly, nullptr, fam::s2_none_012_free_elim,
                      fam::s2_none_012_free_times, NONE)) {
        return true;
    }
    if (try_free_jerk(in, out, f, fam::s2_none_016_free_poly, nullptr, fam::s2_none_016_free_elim,
                      fam::s2_none_016_free_times, NONE)) {
        return true;
    }
    if (try_poly2(in, out, f, fam::s2_none_026_poly, fam::s2_none_026_times, NONE, UDDU)) {
        return true;
    }
    if (in->tf > kEps) {
        const double jerk = (in->af - in->a0) / in->tf;
        double t[7] = {in->tf, 0, 0, 0, 0, 0, 0};
        set_trial(out, NONE, direction_of(jerk), UDDU, t);
        if (accept_step2(in, out, jerk, vL, aU, aD, true)) {
            return true;
        }
    }
    return false;
}

bool check_all(Step2Input* in, Profile* out, double vL, double aU, double aD, double j) {
    return step2_acc0_acc1_vel(in, out, vL, aU, aD, j) || step2_acc0_vel(in, out, vL, aU, aD, j) ||
           step2_acc1_vel(in, out, vL, aU, aD, j) || step2_vel(in, out, vL, aU, aD, j) ||
           step2_acc0(in, out, vL, aU, aD, j) || step2_acc1(in, out, vL, aU, aD, j) ||
           step2_acc0_acc1(in, out, vL, aU, aD, j) || step2_none(in, out, vL, aU, aD, j);
}

bool get_profile_step2(Step2Input* in, Profile* out) {
    set_boundray(out, in->p0, in->v0, in->a0, in->pf, in->vf, in->af);
    const bool up_first = in->pd > in->v0 * in->tf;
    if (up_first) {
        return check_all(in, out, in->vMax, in->aMax, in->aMin, in->jMax) ||
               check_all(in, out, in->vMin, in->aMin, in->aMax, -in->jMax);
    }
    return check_all(in, out, in->vMin, in->aMin, in->aMax, -in->jMax) ||
           check_all(in, out, in->vMax, in->aMax, in->aMin, in->jMax);
}

}  // extern "C"
