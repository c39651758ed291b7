// Phase-time equations of the profile families. Each family fixes some
// phase times by the limits it reaches and eliminates others with the
// acceleration, duration and end-velocity conditions; what remains is one
// polynomial in a single unknown (its coefficients, highest degree first, by
// *_poly) and the phase times as functions of that unknown (*_times). Where the
// elimination needs the end-velocity condition as a polynomial in a second
// unknown, *_elim gives its coefficients. Derived symbolically from the
// constant-jerk phase integrals; K is the inverse of a free jerk.
#ifndef OTG_FAMILIES_H
#define OTG_FAMILIES_H

#include <cmath>

namespace otg_families {

// Boundary values shared by the families. There is no start position, so pd is the displacement
// relative to it. The formulas divide by j, by a plateau acceleration or by one of the phase times
// without testing for zero, so a caller has to rule those cases out or reject the resulting
// infinities and NaNs.
struct FamilyArgs {
    // aU and aD are signed accelerations, not magnitudes: the ramp to the first plateau takes (aU
    // - a0)/j and the ramp from zero to the second takes -aD/j. With j > 0 these are non-negative
    // only for aU >= a0 and aD <= 0.
    double v0, a0, vf, af, pd, tf, j, aU, aD, vL;
};

using std::pow;

// s1_acc0_acc1: end-position condition as a polynomial in t1
static inline int s1_acc0_acc1_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double j = f.j;
    const double aU = f.aU;
    const double aD = f.aD;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double aD_2 = aD*aD;
    const double aU_2 = aU*aU;
    const double aU_3 = aU*aU*aU;
    const double aU_4 = aU*aU*aU*aU;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double j_2 = j*j;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    // Vanishes when aU is 0 or equals aD. For aU > 0 > aD it is negative. Rest to rest with j = 1,
    // aU = 1, aD = -1 and pd = 6 gives -24, -72, 96, whose roots are t1 = 1 and t1 = -4. Both
    // satisfy the equation, so picking the non-negative one is left to the caller.
    c[0] = 12*aU*j_2*(aD - aU);
    c[1] = 12*j*(aD - aU)*(-a0_2 - aD*aU + 2*aU_2 + 2*j*v0);
    c[2] = -24*a0*aD*j*v0 - 24*a0_2*aD*aU + 6*a0_2*aD_2 + 12*a0_2*aU_2 + 12*a0_2*j*v0 + 8*a0_3*aD - 3*a0_4 + 48*aD*aU*j*v0 + 24*aD*aU_3 + 24*aD*af*j*vf - 8*aD*af_3 - 24*aD*j_2*pd - 12*aD_2*aU_2 + 6*aD_2*af_2 - 12*aD_2*j*v0 - 12*aD_2*j*vf - 24*aU_2*j*v0 - 12*aU_4 - 12*af_2*j*vf + 3*af_4 - 12*j_2*v0_2 + 12*j_2*vf_2;
    // The return value is the nominal degree, and c must have room for one entry more. It stays
    // the same when leading coefficients evaluate to zero, so a root finder fed from here has to
    // cope with a zero c[0]. This holds for the other *_poly and *_elim functions too.
    return 2;
}
// Fills the seven-slot layout used by every *_times function. Slots 1, 3 and 5 have zero jerk,
// slot 0 has +j and slot 2 has -j. In this uddu order slot 4 has -j and slot 6 has +j; the udud
// families swap those two signs. No slot is clamped, so a root that does not fit shows up as a
// negative time.
static inline void s1_acc0_acc1_times(const FamilyArgs& f, double t1, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double j = f.j;
    const double aU = f.aU;
    const double aD = f.aD;
    const double a0_2 = a0*a0;
    const double aD_2 = aD*aD;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    t[0] = (-a0 + aU)/j;
    t[1] = t1;
    t[2] = aU/j;
    // Without a cruise phase, slots 2 and 4 form one continuous ramp from aU through zero to aD.
    // It stays split at zero so that the cruise variant of this family can use the same slots.
    t[3] = 0;
    t[4] = -aD/j;
    // Solved from the end-velocity condition, so it needs aD nonzero. In the example with aU = 1,
    // aD = -1 and t1 = 1 it gives (1 - 1 - 1)/(-1) = 1, and all phases except the cruise last 1,
    // for a total duration of 6. tf is not read: in the s1 families the duration is a result.
    t[5] = ((1.0/2.0)*a0_2 + aD_2 - aU_2 - 1.0/2.0*af_2 - j*(aU*t1 + v0 - vf))/(aD*j);
    t[6] = (-aD + af)/j;
}

// s1_acc1: end-position condition as a polynomial in t0
static inline int s1_acc1_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double j = f.j;
    const double aD = f.aD;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double aD_2 = aD*aD;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    // Rest to rest with j = 1 and aD = -1 the whole polynomial reduces to -12*t0^2*(t0 + 1)^2 +
    // 24*pd. For pd = 18 the positive root is t0 = 2, which gives phases 2, 3, 3 and 1 in slots 0,
    // 2, 5 and 6.
    c[0] = -12*j_4;
    c[1] = -24*j_3*(2*a0 - aD);
    c[2] = -12*j_2*(-6*a0*aD + 5*a0_2 + aD_2 + 2*j*v0);
    c[3] = -24*j*(a0 - aD)*(-a0*aD + a0_2 + 2*j*v0);
    c[4] = 24*a0*aD*j*v0 - 6*a0_2*aD_2 - 12*a0_2*j*v0 + 8*a0_3*aD - 3*a0_4 + 24*aD*af*j*vf - 8*aD*af_3 - 24*aD*j_2*pd + 6*aD_2*af_2 - 12*aD_2*j*v0 - 12*aD_2*j*vf - 12*af_2*j*vf + 3*af_4 - 12*j_2*v0_2 + 12*j_2*vf_2;
    return 4;
}
// The rising ramp peaks at a0 + j*t0 without a hold, then falls straight to the plateau aD.
// Nothing here compares that peak with aU; a root whose peak is above the limit belongs to a
// family with an upper plateau.
static inline void s1_acc1_times(const FamilyArgs& f, double t0, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double j = f.j;
    const double aD = f.aD;
    const double a0_2 = a0*a0;
    const double aD_2 = aD*aD;
    const double af_2 = af*af;
    t[0] = t0;
    t[1] = 0;
    // One ramp covers the full drop from the peak to aD, including the passage through zero, which
    // is why slots 3 and 4 stay zero.
    t[2] = (a0 - aD + j*t0)/j;
    t[3] = 0;
    t[4] = 0;
    // The plateau absorbs whatever velocity change the ramps leave over, hence the division by aD.
    // The term 2*a0*t0 + j*t0^2 is the gain of rising to the peak and coming back down to a0.
    t[5] = (-1.0/2.0*a0_2 + aD_2 - 1.0/2.0*af_2 - j*(2*a0*t0 + j*pow(t0, 2) + v0 - vf))/(aD*j);
    t[6] = (-aD + af)/j;
}

// s1_acc0: end-position condition as a polynomial in t2
static inline int s1_acc0_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    c[0] = 12*j_4;
    c[1] = -24*aU*j_3;
    c[2] = 12*j_2*(aU_2 - af_2 + 2*j*vf);
    // The cubic, quadratic and quartic terms share the factor 12*j^2*t2^2 and there is no linear
    // term, so the polynomial is t2^2 times a quadratic plus the constant c[4].
    c[3] = 0;
    c[4] = -24*a0*aU*j*v0 - 6*a0_2*aU_2 + 12*a0_2*j*v0 + 8*a0_3*aU - 3*a0_4 + 24*aU*af*j*vf - 8*aU*af_3 - 24*aU*j_2*pd + 6*aU_2*af_2 + 12*aU_2*j*v0 - 12*aU_2*j*vf - 12*af_2*j*vf + 3*af_4 - 12*j_2*v0_2 + 12*j_2*vf_2;
    return 4;
}
// Mirror of the single lower plateau: hold at aU, then one ramp down to the unconstrained valley
// aU - j*t2 and one ramp up to af. The valley has to be compared with aD by whoever uses the
// result.
static inline void s1_acc0_times(const FamilyArgs& f, double t2, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double af_2 = af*af;
    t[0] = (-a0 + aU)/j;
    // Comes from the end-velocity condition and needs aU nonzero. Rest to rest with j = 1, aU = 1,
    // pd = 18 and t2 = 3 it is (-12 + 18)/2 = 3, and slot 6 becomes 2, the time-reversed form of
    // the lower-plateau example.
    t[1] = (1.0/2.0)*(a0_2 - 4*aU*j*t2 - af_2 + 2*j*(j*pow(t2, 2) - v0 + vf))/(aU*j);
    t[2] = t2;
    t[3] = 0;
    t[4] = 0;
    t[5] = 0;
    // Ramp from the valley aU - j*t2 to af. It turns negative when af lies below the valley, which
    // marks the root as not usable for this shape.
    t[6] = (-aU + af + j*t2)/j;
}

// s1_none: end-position condition as a polynomial in t2
static inline int s1_none_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double j_2 = j*j;
    const double j_4 = j*j*j*j;
    // For nonzero j this is positive while c[4] is minus three times a square, so the value at
    // zero is at most 0 and the curve rises to infinity. A real root t2 >= 0 therefore always
    // exists, and it is 0 itself only if c[4] is zero.
    c[0] = 12*j_4;
    c[1] = 0;
    c[2] = 24*j_2*(-a0_2 - af_2 + 2*j*v0 + 2*j*vf);
    // With both ends at rest only the quartic and linear terms survive. For j = 1 and pd = 2 that
    // leaves 12*t2^4 - 96*t2, with real roots 0 and 2. The zero root is a by-product of the
    // elimination and cannot be passed on to the phase times.
    c[3] = -16*j*(3*a0*j*v0 - a0_3 - 3*af*j*vf + af_3 + 3*j_2*pd);
    c[4] = -3*pow(-a0_2 + af_2 + 2*j*v0 - 2*j*vf, 2);
    return 4;
}
// Jerk is +j, -j, +j with no hold in between. Both outer ramps are divided by t2, so t2 must be
// nonzero. Their sum is t2 + (af - a0)/j, which is the acceleration condition; the split between
// them carries the end velocity.
static inline void s1_none_times(const FamilyArgs& f, double t2, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double af_2 = af*af;
    const double j_2 = j*j;
    // For j = 1, pd = 2, both ends at rest and t2 = 2 this is 8/(4*2) = 1, and slot 6 is also 1,
    // giving the pattern 1, 2, 1.
    t[0] = (1.0/4.0)*(-4*a0*j*t2 + a0_2 - af_2 - 2*j*(v0 - vf) + 2*j_2*pow(t2, 2))/(pow(j, 2)*t2);
    t[1] = 0;
    t[2] = t2;
    t[3] = 0;
    t[4] = 0;
    t[5] = 0;
    t[6] = (1.0/4.0)*(-a0_2 + 4*af*j*t2 + af_2 + 2*j*v0 - 2*j*vf + 2*j_2*pow(t2, 2))/(pow(j, 2)*t2);
}

// s2_acc0_acc1_vel_uddu: end-position condition as a polynomial in t1
static inline int s2_acc0_acc1_vel_uddu_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double aD = f.aD;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double aD_2 = aD*aD;
    const double aU_2 = aU*aU;
    const double aU_3 = aU*aU*aU;
    const double aU_4 = aU*aU*aU*aU;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double j_2 = j*j;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    // For aU = 1, aD = -1, j = 1, rest to rest, tf = 7 and pd = 8 the coefficients are 24, -96,
    // 72, with roots 1 and 3. Both are positive, yet t1 = 3 makes the cruise time -3; only t1 = 1
    // yields a valid profile. Checking the unknown alone is not enough, each slot has to be
    // tested.
    c[0] = -12*aU*j_2*(aD - aU);
    c[1] = 12*aU*j*(2*a0*aD - a0_2 - 3*aD*aU - 2*aD*af + 2*aD*j*tf + aD_2 + 2*aU_2 + af_2 + 2*j*v0 - 2*j*vf);
    c[2] = 24*a0*aD*aU_2 + 12*a0_2*aD*af - 12*a0_2*aD*j*tf - 6*a0_2*aD_2 - 12*a0_2*aU_2 - 6*a0_2*af_2 - 12*a0_2*j*v0 + 12*a0_2*j*vf - 4*a0_3*aD + 3*a0_4 - 24*aD*aU_2*af + 24*aD*aU_2*j*tf - 24*aD*aU_3 - 24*aD*af*j*v0 + 24*aD*af*j*vf - 8*aD*af_3 - 24*aD*j_2*pd + 24*aD*j_2*tf*v0 + 12*aD_2*aU_2 + 6*aD_2*af_2 + 12*aD_2*j*v0 - 12*aD_2*j*vf + 12*aU_2*af_2 + 24*aU_2*j*v0 - 24*aU_2*j*vf + 12*aU_4 + 12*af_2*j*v0 - 12*af_2*j*vf + 3*af_4 - 24*j_2*v0*vf + 12*j_2*v0_2 + 12*j_2*vf_2;
    return 2;
}
// Same ramps and same lower plateau formula as the family without cruise, but the duration is now
// given. Slot 5 still closes the end velocity and slot 3 takes up the rest of tf.
static inline void s2_acc0_acc1_vel_uddu_times(const FamilyArgs& f, double t1, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double aD = f.aD;
    const double a0_2 = a0*a0;
    const double aD_2 = aD*aD;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    t[0] = (-a0 + aU)/j;
    t[1] = t1;
    t[2] = aU/j;
    // Equal to tf minus the other six phases with slot 5 written out, so the slots sum to tf for
    // any t1. For aU = 1, aD = -1, tf = 7 and t1 = 1 it gives (-6 + 3 + 1 + 1)/(-1) = 1.
    t[3] = (-1.0/2.0*a0_2 - aD*j*(t1 - tf) + aD*(a0 + aD - 2*aU - af) + aU_2 + (1.0/2.0)*af_2 + j*(aU*t1 + v0 - vf))/(aD*j);
    t[4] = -aD/j;
    t[5] = ((1.0/2.0)*a0_2 + aD_2 - aU_2 - 1.0/2.0*af_2 - j*(aU*t1 + v0 - vf))/(aD*j);
    t[6] = (-aD + af)/j;
}

// s2_acc0_acc1_vel_udud: end-position condition as a polynomial in t1
static inline int s2_acc0_acc1_vel_udud_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double aU_2 = aU*aU;
    const double aU_3 = aU*aU*aU;
    const double aU_4 = aU*aU*aU*aU;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double j_2 = j*j;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    // Only linear, because both plateaus sit at aU: moving hold time from slot 5 to slot 1 keeps
    // the end velocity and shifts the position in proportion. The factor equals 24*aU^2*j^2*(t3 +
    // aU/j), so it is nonzero for any usable cruise time with positive aU and j.
    c[0] = 12*aU*j*(2*a0*aU - a0_2 + 2*aU*af + 2*aU*j*tf - 2*aU_2 - af_2 + 2*j*v0 - 2*j*vf);
    c[1] = 24*a0*aU_3 - 12*a0_2*aU*af - 12*a0_2*aU*j*tf - 6*a0_2*aU_2 + 6*a0_2*af_2 - 12*a0_2*j*v0 + 12*a0_2*j*vf - 4*a0_3*aU + 3*a0_4 + 24*aU*af*j*v0 - 24*aU*af*j*vf - 8*aU*af_3 - 24*aU*j_2*pd + 24*aU*j_2*tf*v0 - 6*aU_2*af_2 + 12*aU_2*j*v0 - 12*aU_2*j*vf + 24*aU_3*af + 24*aU_3*j*tf - 24*aU_4 - 12*af_2*j*v0 + 12*af_2*j*vf + 3*af_4 - 24*j_2*v0*vf + 12*j_2*v0_2 + 12*j_2*vf_2;
    return 1;
}
// Here slot 4 rises again and slot 6 falls, so velocity builds up in two stages with a
// zero-acceleration cruise between them. aD plays no part. With j = 1, aU = 1, a zero start, af =
// 0, vf = 4, tf = 7 and pd = 14 the coefficients are 48 and -48, and every slot becomes 1.
static inline void s2_acc0_acc1_vel_udud_times(const FamilyArgs& f, double t1, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    t[0] = (-a0 + aU)/j;
    t[1] = t1;
    t[2] = aU/j;
    // Independent of t1: the ramps are fixed and the end velocity fixes the sum of the two holds,
    // so the cruise is known before the polynomial is solved.
    t[3] = (-1.0/2.0*a0_2 + aU*j*tf + aU*(a0 - 2*aU + af) - 1.0/2.0*af_2 + j*(v0 - vf))/(aU*j);
    t[4] = aU/j;
    // The total hold time needed for vf, less the part already spent in slot 1. A t1 larger than
    // that total makes this negative.
    t[5] = ((1.0/2.0)*a0_2 - aU*j*t1 - 2*aU_2 + (1.0/2.0)*af_2 - j*(v0 - vf))/(aU*j);
    t[6] = (aU - af)/j;
}

// s2_acc0_vel_uddu: end-position condition as a polynomial in t4
static inline int s2_acc0_vel_uddu_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    c[0] = -12*j_4;
    // Odd powers above the linear term carry aU, and c[3] is zero, so apart from the constant the
    // polynomial has the factor t4^2.
    c[1] = -24*aU*j_3;
    c[2] = 12*j_2*(2*a0*aU - a0_2 - 2*aU*af + 2*aU*j*tf - aU_2 + af_2 + 2*j*v0 - 2*j*vf);
    c[3] = 0;
    c[4] = -12*a0*aU*af_2 - 24*a0*aU*j*v0 + 24*a0*aU*j*vf - 6*a0_2*aU_2 + 6*a0_2*af_2 + 12*a0_2*j*v0 - 12*a0_2*j*vf + 8*a0_3*aU - 3*a0_4 - 12*aU*af_2*j*tf + 4*aU*af_3 - 24*aU*j_2*pd + 24*aU*j_2*tf*vf + 6*aU_2*af_2 + 12*aU_2*j*v0 - 12*aU_2*j*vf - 12*af_2*j*v0 + 12*af_2*j*vf - 3*af_4 + 24*j_2*v0*vf - 12*j_2*v0_2 - 12*j_2*vf_2;
    return 4;
}
// Upper plateau and cruise, then a braking dip to -j*t4 without a hold. t4 alone sets the dip, and
// the remaining slots follow from the velocity and duration conditions.
static inline void s2_acc0_vel_uddu_times(const FamilyArgs& f, double t4, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    t[0] = (-a0 + aU)/j;
    // A deeper dip removes j*t4^2 of velocity, up to the part due to af, and the upper plateau has
    // to supply it. Rest to rest with aU = 1, j = 1 and t4 = 2 this is -1 + 4 = 3.
    t[1] = ((1.0/2.0)*a0_2 - aU_2 - 1.0/2.0*af_2 + j*(j*pow(t4, 2) - v0 + vf))/(aU*j);
    t[2] = aU/j;
    // Remainder of the duration. In the same example the other phases take 1 + 3 + 1 + 2 + 2 = 9,
    // so tf = 10 leaves a cruise of 1 and any tf below 9 gives a negative time.
    t[3] = (-1.0/2.0*a0_2 - aU*j*(2*t4 - tf) - aU*(-a0 + aU + af) + (1.0/2.0)*af_2 - j*(j*pow(t4, 2) - v0 + vf))/(aU*j);
    t[4] = t4;
    t[5] = 0;
    t[6] = af/j + t4;
}

// s2_acc0_vel_udud: end-position condition as a polynomial in t4
static inline int s2_acc0_vel_udud_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    // The same leading coefficient as in the braking variant; the cubic term has the opposite sign
    // because the last bump now adds velocity and distance instead of removing them.
    c[0] = -12*j_4;
    c[1] = 24*aU*j_3;
    c[2] = -12*j_2*(2*a0*aU - a0_2 + 2*aU*af + 2*aU*j*tf - aU_2 - af_2 + 2*j*v0 - 2*j*vf);
    c[3] = 0;
    c[4] = 12*a0*aU*af_2 - 24*a0*aU*j*v0 + 24*a0*aU*j*vf - 6*a0_2*aU_2 - 6*a0_2*af_2 + 12*a0_2*j*v0 - 12*a0_2*j*vf + 8*a0_3*aU - 3*a0_4 + 12*aU*af_2*j*tf + 4*aU*af_3 - 24*aU*j_2*pd + 24*aU*j_2*tf*vf - 6*aU_2*af_2 + 12*aU_2*j*v0 - 12*aU_2*j*vf + 12*af_2*j*v0 - 12*af_2*j*vf - 3*af_4 + 24*j_2*v0*vf - 12*j_2*v0_2 - 12*j_2*vf_2;
    return 4;
}
// After the cruise the acceleration rises to j*t4 and falls to af, so slot 6 is t4 - af/j and
// needs j*t4 >= af. The peak j*t4 is unconstrained here and still has to be held against aU.
static inline void s2_acc0_vel_udud_times(const FamilyArgs& f, double t4, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    t[0] = (-a0 + aU)/j;
    // t4 enters with a minus sign: the second bump contributes j*t4^2 of the required velocity
    // change, which shortens the first plateau. Too large a t4 makes this negative.
    t[1] = ((1.0/2.0)*a0_2 - aU_2 + (1.0/2.0)*af_2 - j*(j*pow(t4, 2) + v0 - vf))/(aU*j);
    t[2] = aU/j;
    t[3] = (-1.0/2.0*a0_2 - aU*j*(2*t4 - tf) + aU*(a0 - aU + af) - 1.0/2.0*af_2 + j*(j*pow(t4, 2) + v0 - vf))/(aU*j);
    t[4] = t4;
    t[5] = 0;
    t[6] = -af/j + t4;
}

// s2_acc1_vel_uddu: end-position condition as a polynomial in t0
static inline int s2_acc1_vel_uddu_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double aD = f.aD;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double aD_2 = aD*aD;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    c[0] = 12*j_4;
    c[1] = 24*j_3*(2*a0 - aD);
    c[2] = 12*j_2*(-4*a0*aD + 5*a0_2 - 2*aD*af + 2*aD*j*tf + aD_2 + af_2 + 2*j*v0 - 2*j*vf);
    // Carries the factor a0, so the linear term disappears for a start at zero acceleration and
    // the non-constant part then has the factor t0^2.
    c[3] = 24*a0*j*(-a0*aD + a0_2 - 2*aD*af + 2*aD*j*tf + aD_2 + af_2 + 2*j*v0 - 2*j*vf);
    c[4] = -12*a0_2*aD*af + 12*a0_2*aD*j*tf + 6*a0_2*aD_2 + 6*a0_2*af_2 + 12*a0_2*j*v0 - 12*a0_2*j*vf - 4*a0_3*aD + 3*a0_4 - 24*aD*af*j*v0 + 24*aD*af*j*vf - 8*aD*af_3 - 24*aD*j_2*pd + 24*aD*j_2*tf*v0 + 6*aD_2*af_2 + 12*aD_2*j*v0 - 12*aD_2*j*vf + 12*af_2*j*v0 - 12*af_2*j*vf + 3*af_4 - 24*j_2*v0*vf + 12*j_2*v0_2 + 12*j_2*vf_2;
    return 4;
}
// An unheld upper peak, a cruise, then a full lower plateau. t0 sets the peak a0 + j*t0, and the
// time back to zero acceleration is that peak divided by j.
static inline void s2_acc1_vel_uddu_times(const FamilyArgs& f, double t0, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double aD = f.aD;
    const double a0_2 = a0*a0;
    const double aD_2 = aD*aD;
    const double af_2 = af*af;
    t[0] = t0;
    t[1] = 0;
    t[2] = a0/j + t0;
    // Uses up the duration after the peak, both lower ramps and the plateau. The t0 terms enter
    // twice: once for the time the peak itself takes and once, divided by aD, for the plateau time
    // needed to remove the extra velocity.
    t[3] = ((1.0/2.0)*a0_2 - aD*j*(2*t0 - tf) - aD*(a0 - aD + af) + (1.0/2.0)*af_2 + j*(2*a0*t0 + j*pow(t0, 2) + v0 - vf))/(aD*j);
    t[4] = -aD/j;
    t[5] = (-1.0/2.0*a0_2 + aD_2 - 1.0/2.0*af_2 - j*(2*a0*t0 + j*pow(t0, 2) + v0 - vf))/(aD*j);
    t[6] = (-aD + af)/j;
}

// s2_acc1_vel_udud: end-position condition as a polynomial in t0
static inline int s2_acc1_vel_udud_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    c[0] = 12*j_4;
    c[1] = 24*j_3*(2*a0 - aU);
    c[2] = 12*j_2*(-4*a0*aU + 5*a0_2 + 2*aU*af + 2*aU*j*tf - aU_2 - af_2 + 2*j*v0 - 2*j*vf);
    // As in the braking variant the factor a0 removes the linear term for a0 = 0. The bracket
    // differs from the one in c[2] only in its a0 terms.
    c[3] = 24*a0*j*(-a0*aU + a0_2 + 2*aU*af + 2*aU*j*tf - aU_2 - af_2 + 2*j*v0 - 2*j*vf);
    c[4] = 12*a0_2*aU*af + 12*a0_2*aU*j*tf - 6*a0_2*aU_2 - 6*a0_2*af_2 + 12*a0_2*j*v0 - 12*a0_2*j*vf - 4*a0_3*aU + 3*a0_4 + 24*aU*af*j*v0 - 24*aU*af*j*vf - 8*aU*af_3 - 24*aU*j_2*pd + 24*aU*j_2*tf*v0 + 6*aU_2*af_2 - 12*aU_2*j*v0 + 12*aU_2*j*vf - 12*af_2*j*v0 + 12*af_2*j*vf + 3*af_4 - 24*j_2*v0*vf + 12*j_2*v0_2 + 12*j_2*vf_2;
    return 4;
}
// The plateau at the end is at aU and adds velocity, so a higher first peak shortens slot 5.
// Dividing by aU makes a nonzero plateau acceleration a precondition.
static inline void s2_acc1_vel_udud_times(const FamilyArgs& f, double t0, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    t[0] = t0;
    t[1] = 0;
    t[2] = a0/j + t0;
    t[3] = ((1.0/2.0)*a0_2 - aU*j*(2*t0 - tf) - aU*(a0 + aU - af) - 1.0/2.0*af_2 + j*(2*a0*t0 + j*pow(t0, 2) + v0 - vf))/(aU*j);
    t[4] = aU/j;
    // Velocity still missing after both ramps and the first peak, divided by aU. It is negative
    // when the peak from t0 already gains more than the target allows.
    t[5] = (-1.0/2.0*a0_2 - aU_2 + (1.0/2.0)*af_2 - j*(2*a0*t0 + j*pow(t0, 2) + v0 - vf))/(aU*j);
    t[6] = (aU - af)/j;
}

// s2_acc0: end-position condition as a polynomial in t2
static inline int s2_acc0_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double aU_2 = aU*aU;
    const double aU_3 = aU*aU*aU;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double j_2 = j*j;
    const double tf_2 = tf*tf;
    // Let N/j be the velocity by which a profile that holds aU as long as tf permits and then
    // ramps to af would overshoot vf. This coefficient is 12*j^2*N and c[2] is -12*N^2, so for N >
    // 0 they have opposite signs and exactly one root is positive.
    c[0] = 6*j_2*(2*a0*aU - a0_2 + 2*aU*af + 2*aU*j*tf - 2*aU_2 - af_2 + 2*j*v0 - 2*j*vf);
    c[1] = 4*j*(6*a0*aU*af + 6*a0*aU*j*tf - 9*a0*aU_2 + 6*a0_2*aU - 3*a0_2*af - 3*a0_2*j*tf - a0_3 + 6*aU*af*j*tf + 6*aU*af_2 - 6*aU*j*v0 + 6*aU*j*vf + 3*aU*j_2*tf_2 - 9*aU_2*af - 9*aU_2*j*tf + 6*aU_3 + 6*af*j*v0 - 6*af*j*vf - 2*af_3 - 6*j_2*pd + 6*j_2*tf*v0);
    // When N is zero, c[0] and c[2] vanish together and only the root t2 = 0 is left, which the
    // phase times divide by. That is the case where the plain hold at aU already meets vf and no
    // second level is needed.
    c[2] = -3*pow(2*a0*aU - a0_2 + 2*aU*af + 2*aU*j*tf - 2*aU_2 - af_2 + 2*j*v0 - 2*j*vf, 2);
    return 2;
}
// The fall from aU to af is interrupted by a second hold at the level aU - j*t2. Example with j =
// 1, aU = 2, a zero start, af = 0, vf = 7, tf = 6 and pd = 22: the coefficients are 12, 0, -12, so
// t2 = 1 and the slots are 2, 1, 1, 1, 1.
static inline void s2_acc0_times(const FamilyArgs& f, double t2, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    const double j_2 = j*j;
    t[0] = (-a0 + aU)/j;
    t[1] = (-a0*aU + (1.0/2.0)*a0_2 - aU*af + aU_2 + (1.0/2.0)*af_2 + j*t2*(a0 - 2*aU + af) - j*(aU*tf + v0 - vf) + j_2*t2*tf)/(pow(j, 2)*t2);
    t[2] = t2;
    // The lower level loses j*t2 of acceleration for this long, and that product must equal the
    // overshoot of a full hold at aU. In the example the overshoot is 1 and the level drops by 1,
    // so the hold lasts 1.
    t[3] = (a0*aU - 1.0/2.0*a0_2 + aU*af - aU_2 - 1.0/2.0*af_2 + j*(aU*tf + v0 - vf))/(pow(j, 2)*t2);
    // Together with slot 2 this makes (aU - af)/j, the full ramp from aU to af. A t2 beyond that
    // length would leave the second level below af and makes this negative.
    t[4] = (aU - af - j*t2)/j;
    t[5] = 0;
    t[6] = 0;
}

// s2_acc1_uddu: end-position condition as a polynomial in t2
static inline int s2_acc1_uddu_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double aD = f.aD;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double aD_2 = aD*aD;
    const double aD_3 = aD*aD*aD;
    const double aD_4 = aD*aD*aD*aD;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double tf_2 = tf*tf;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    // Proportional to vf minus the velocity reached by going straight to aD and holding it, with
    // the sign reversed. If those two are equal the intermediate level has nothing to correct and
    // the leading term drops out.
    c[0] = 6*j_4*(-2*a0*aD + a0_2 - 2*aD*af + 2*aD*j*tf + 2*aD_2 + af_2 + 2*j*v0 - 2*j*vf);
    c[1] = -4*j_3*(-6*a0*aD*af + 6*a0*aD*j*tf + 15*a0*aD_2 + 3*a0*af_2 + 6*a0*j*v0 - 6*a0*j*vf - 12*a0_2*aD + 4*a0_3 - 6*aD*af*j*tf - 6*aD*j*v0 + 6*aD*j*vf + 3*aD*j_2*tf_2 + 3*aD_2*af - 3*aD_2*j*tf - 6*aD_3 + 3*af_2*j*tf - af_3 + 6*j_2*pd - 6*j_2*tf*vf);
    c[2] = 3*j_2*(-24*a0*aD*af*j*tf + 8*a0*aD*af_2 - 8*a0*aD*j*v0 + 8*a0*aD*j*vf + 12*a0*aD*j_2*tf_2 - 4*a0*aD_2*af + 4*a0*aD_2*j*tf - 20*a0*aD_3 + 12*a0*af_2*j*tf - 4*a0*af_3 + 24*a0*j_2*pd - 24*a0*j_2*tf*vf - 4*a0_2*aD*af + 4*a0_2*aD*j*tf + 32*a0_2*aD_2 + 2*a0_2*af_2 + 4*a0_2*j*v0 - 4*a0_2*j*vf - 20*a0_3*aD + 5*a0_4 - 8*aD*af*j*v0 + 8*aD*af*j*vf - 8*aD*af_2*j*tf - 24*aD*j_2*pd + 8*aD*j_2*tf*v0 + 16*aD*j_2*tf*vf + 16*aD_2*af*j*tf - 4*aD_2*af_2 + 8*aD_2*j*v0 - 8*aD_2*j*vf - 8*aD_2*j_2*tf_2 + 4*aD_3*af - 4*aD_3*j*tf + 4*aD_4 + 4*af_2*j*v0 - 4*af_2*j*vf + af_4 - 8*j_2*v0*vf + 4*j_2*v0_2 + 4*j_2*vf_2);
    c[3] = -6*j*(a0 - aD)*(-12*a0*aD*af*j*tf + 6*a0*aD*af_2 + 6*a0*aD*j_2*tf_2 - 6*a0*aD_2*af + 6*a0*aD_2*j*tf - 2*a0*aD_3 + 6*a0*af_2*j*tf - 2*a0*af_3 + 12*a0*j_2*pd - 12*a0*j_2*tf*vf + 6*a0_2*aD_2 - 4*a0_3*aD + a0_4 - 8*aD*af*j*v0 + 8*aD*af*j*vf - 2*aD*af_2*j*tf - 2*aD*af_3 - 12*aD*j_2*pd + 8*aD*j_2*tf*v0 + 4*aD*j_2*tf*vf + 4*aD_2*af*j*tf + 4*aD_2*j*v0 - 4*aD_2*j*vf - 2*aD_2*j_2*tf_2 + 2*aD_3*af - 2*aD_3*j*tf + 4*af_2*j*v0 - 4*af_2*j*vf + af_4 - 8*j_2*v0*vf + 4*j_2*v0_2 + 4*j_2*vf_2);
    // Has the factor (a0 - aD)^2, and c[3] has a0 - aD, so for a0 = aD zero is a double root. It
    // leaves no ramp in slot 4, and slots 3 and 5 would divide by zero.
    c[4] = pow(a0 - aD, 2)*(-24*a0*aD*af*j*tf + 12*a0*aD*af_2 + 12*a0*aD*j_2*tf_2 - 12*a0*aD_2*af + 12*a0*aD_2*j*tf + 12*a0*af_2*j*tf - 4*a0*af_3 + 24*a0*j_2*pd - 24*a0*j_2*tf*vf + 6*a0_2*aD_2 - 4*a0_3*aD + a0_4 - 24*aD*af*j*v0 + 24*aD*af*j*vf - 8*aD*af_3 - 24*aD*j_2*pd + 24*aD*j_2*tf*v0 + 6*aD_2*af_2 + 12*aD_2*j*v0 - 12*aD_2*j*vf + 12*af_2*j*v0 - 12*af_2*j*vf + 3*af_4 - 24*j_2*v0*vf + 12*j_2*v0_2 + 12*j_2*vf_2);
    return 4;
}
// Starts falling at once, pauses at the level a0 - j*t2, continues to aD, holds there and ramps to
// af. The two falling ramps always add up to (a0 - aD)/j; t2 only decides where the pause is
// placed.
static inline void s2_acc1_uddu_times(const FamilyArgs& f, double t2, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double aD = f.aD;
    const double a0_2 = a0*a0;
    const double aD_2 = aD*aD;
    const double af_2 = af*af;
    const double j_2 = j*j;
    t[0] = 0;
    t[1] = 0;
    t[2] = t2;
    // The divisor is -j^2 times slot 4, so t2 must differ from (a0 - aD)/j. The numerator is j
    // times the velocity surplus of the direct profile at aD; with a positive slot 4 it has to be
    // zero or negative, since the pause above aD can only add velocity.
    t[3] = (-a0*aD + (1.0/2.0)*a0_2 - aD*af + aD*j*tf + aD_2 + (1.0/2.0)*af_2 + j*v0 - j*vf)/(j*(-a0 + aD + j*t2));
    t[4] = (a0 - aD - j*t2)/j;
    // Takes the rest of tf after the ramps and the pause. It is written over the same divisor as
    // slot 3 and is therefore singular at the same t2.
    t[5] = (-2*a0*aD + a0*af - a0*j*t2 - a0*j*tf + (1.0/2.0)*a0_2 + 2*aD*j*t2 + aD_2 - af*j*t2 - 1.0/2.0*af_2 - j*v0 + j*vf + j_2*t2*tf)/(j*(-a0 + aD + j*t2));
    t[6] = (-aD + af)/j;
}

// s2_acc0_acc1: end-position condition as a polynomial in K
static inline int s2_acc0_acc1_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double aU = f.aU;
    const double aD = f.aD;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double aD_2 = aD*aD;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double tf_2 = tf*tf;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    c[0] = (a0 - af)*pow(aD - aU, 2)*(12*a0*aD*aU + 8*a0*aD*af - 6*a0*aD_2 - 8*a0*aU*af + 6*a0*aU_2 - 3*a0*af_2 - 4*a0_2*aD - 8*a0_2*aU + 3*a0_2*af + 3*a0_3 - 12*aD*aU*af - 12*aD*aU_2 + 8*aD*af_2 + 12*aD_2*aU - 6*aD_2*af + 4*aU*af_2 + 6*aU_2*af - 3*af_3);
    // Zero when a0 equals af, which turns the equation linear although 2 is still returned. All
    // three coefficients also contain (aD - aU)^2, so equal plateaus leave nothing to solve.
    c[1] = -12*pow(aD - aU, 2)*(-2*a0*aD*aU*tf - 2*a0*aU*v0 + 2*a0*aU*vf + a0_2*aD*tf + a0_2*v0 - a0_2*vf + 2*aD*aU*af*tf + aD*aU_2*tf + 2*aD*af*v0 - 2*aD*af*vf - aD_2*aU*tf - aD_2*v0 + aD_2*vf - aU*af_2*tf + aU_2*v0 - aU_2*vf - af_2*v0 + af_2*vf);
    c[2] = 12*pow(aD - aU, 2)*(aD*aU*tf_2 - 2*aD*pd + 2*aD*tf*v0 + 2*aU*pd - 2*aU*tf*vf - 2*v0*vf + v0_2 + vf_2);
    // Rest to rest with aU = 1, aD = -1, tf = 6 and pd = 6 the coefficients are 0, 576, -576. The
    // single root K = 1 means a jerk of 1 and reproduces the profile with six phases of length 1.
    return 2;
}
// Both plateau levels and the duration are fixed, and the jerk gives way. The ramp times scale
// with K, so j is not read. The jerk belonging to the result is 1/K and has to be taken from the
// root, since it is not among the outputs.
static inline void s2_acc0_acc1_times(const FamilyArgs& f, double K, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double aU = f.aU;
    const double aD = f.aD;
    const double a0_2 = a0*a0;
    const double aD_2 = aD*aD;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    t[0] = K*(-a0 + aU);
    // Both holds come from two linear conditions, duration and end velocity, solved together. aD -
    // aU is the determinant, so the plateaus must differ. For K = 1, tf = 6, aU = 1, aD = -1 and
    // rest at both ends it gives (2 + 1 + 1 - 6)/(-2) = 1.
    t[1] = (K*a0*aD - 1.0/2.0*K*a0_2 - 2*K*aD*aU - K*aD*af + K*aD_2 + K*aU_2 + (1.0/2.0)*K*af_2 + aD*tf + v0 - vf)/(aD - aU);
    t[2] = K*aU;
    t[3] = 0;
    t[4] = -K*aD;
    t[5] = (-K*a0*aU + (1.0/2.0)*K*a0_2 - 2*K*aD*aU + K*aD_2 + K*aU*af + K*aU_2 - 1.0/2.0*K*af_2 - aU*tf - v0 + vf)/(aD - aU);
    t[6] = K*(-aD + af);
}

// s2_acc1_udud: end-position condition as a polynomial in t2
static inline int s2_acc1_udud_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double aU_2 = aU*aU;
    const double aU_3 = aU*aU*aU;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double tf_2 = tf*tf;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    // The polynomial mirrors the uddu variant with the final plateau at aU. Its last two
    // coefficients contain a0 - aU and its square, so a start already at aU makes t2 = 0 a double
    // root.
    c[0] = 6*j_4*(-2*a0*aU + a0_2 + 2*aU*af + 2*aU*j*tf - af_2 + 2*j*v0 - 2*j*vf);
    c[1] = -4*j_3*(6*a0*aU*af + 6*a0*aU*j*tf + 9*a0*aU_2 - 3*a0*af_2 + 6*a0*j*v0 - 6*a0*j*vf - 12*a0_2*aU + 4*a0_3 + 6*aU*af*j*tf + 6*aU*af_2 - 6*aU*j*v0 + 6*aU*j*vf + 3*aU*j_2*tf_2 - 9*aU_2*af - 9*aU_2*j*tf - 3*af_2*j*tf - af_3 + 6*j_2*pd - 6*j_2*tf*vf);
    c[2] = 3*j_2*(24*a0*aU*af*j*tf + 16*a0*aU*af_2 - 8*a0*aU*j*v0 + 8*a0*aU*j*vf + 12*a0*aU*j_2*tf_2 - 20*a0*aU_2*af - 20*a0*aU_2*j*tf - 12*a0*aU_3 - 12*a0*af_2*j*tf - 4*a0*af_3 + 24*a0*j_2*pd - 24*a0*j_2*tf*vf + 4*a0_2*aU*af + 4*a0_2*aU*j*tf + 28*a0_2*aU_2 - 2*a0_2*af_2 + 4*a0_2*j*v0 - 4*a0_2*j*vf - 20*a0_3*aU + 5*a0_4 + 8*aU*af*j*v0 - 8*aU*af*j*vf + 8*aU*af_2*j*tf - 24*aU*j_2*pd + 8*aU*j_2*tf*v0 + 16*aU*j_2*tf*vf - 16*aU_2*af*j*tf - 8*aU_2*af_2 - 8*aU_2*j_2*tf_2 + 12*aU_3*af + 12*aU_3*j*tf - 4*af_2*j*v0 + 4*af_2*j*vf + af_4 - 8*j_2*v0*vf + 4*j_2*v0_2 + 4*j_2*vf_2);
    c[3] = -6*j*(a0 - aU)*(12*a0*aU*af*j*tf + 6*a0*aU*af_2 + 6*a0*aU*j_2*tf_2 - 6*a0*aU_2*af - 6*a0*aU_2*j*tf - 2*a0*aU_3 - 6*a0*af_2*j*tf - 2*a0*af_3 + 12*a0*j_2*pd - 12*a0*j_2*tf*vf + 6*a0_2*aU_2 - 4*a0_3*aU + a0_4 + 8*aU*af*j*v0 - 8*aU*af*j*vf + 2*aU*af_2*j*tf - 2*aU*af_3 - 12*aU*j_2*pd + 8*aU*j_2*tf*v0 + 4*aU*j_2*tf*vf - 4*aU_2*af*j*tf - 4*aU_2*j*v0 + 4*aU_2*j*vf - 2*aU_2*j_2*tf_2 + 2*aU_3*af + 2*aU_3*j*tf - 4*af_2*j*v0 + 4*af_2*j*vf + af_4 - 8*j_2*v0*vf + 4*j_2*v0_2 + 4*j_2*vf_2);
    c[4] = pow(a0 - aU, 2)*(24*a0*aU*af*j*tf + 12*a0*aU*af_2 + 12*a0*aU*j_2*tf_2 - 12*a0*aU_2*af - 12*a0*aU_2*j*tf - 12*a0*af_2*j*tf - 4*a0*af_3 + 24*a0*j_2*pd - 24*a0*j_2*tf*vf + 6*a0_2*aU_2 - 4*a0_3*aU + a0_4 + 24*aU*af*j*v0 - 24*aU*af*j*vf - 8*aU*af_3 - 24*aU*j_2*pd + 24*aU*j_2*tf*v0 + 6*aU_2*af_2 - 12*aU_2*j*v0 + 12*aU_2*j*vf - 12*af_2*j*v0 + 12*af_2*j*vf + 3*af_4 - 24*j_2*v0*vf + 12*j_2*v0_2 + 12*j_2*vf_2);
    return 4;
}
// Falls to a0 - j*t2, holds there, then climbs to aU, holds again and ramps down to af. Lowering
// the acceleration first lets the profile lose position early and regain velocity late.
static inline void s2_acc1_udud_times(const FamilyArgs& f, double t2, double* t) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double aU = f.aU;
    const double a0_2 = a0*a0;
    const double aU_2 = aU*aU;
    const double af_2 = af*af;
    const double j_2 = j*j;
    t[0] = 0;
    t[1] = 0;
    t[2] = t2;
    // The divisor is j^2 times slot 4, the climb back to aU, so that climb must not be zero. The
    // numerator is j times the velocity surplus of the profile without the low hold, which this
    // hold at j*t4 below aU has to take away.
    t[3] = (a0*aU + 2*a0*j*t2 - 1.0/2.0*a0_2 + aU*af - 2*aU*j*t2 + aU*j*tf - aU_2 - 1.0/2.0*af_2 + j*v0 - j*vf - j_2*pow(t2, 2))/(j*(-a0 + aU + j*t2));
    t[4] = (-a0 + aU + j*t2)/j;
    t[5] = (2*a0*aU - a0*af + a0*j*t2 - a0*j*tf - 1.0/2.0*a0_2 - 2*aU*j*t2 - aU_2 + af*j*t2 + (1.0/2.0)*af_2 - j*v0 + j*vf - j_2*pow(t2, 2) + j_2*t2*tf)/(j*(-a0 + aU + j*t2));
    t[6] = (aU - af)/j;
}

// s2_vel_uddu: end-position condition as a polynomial in t0
static inline int s2_vel_uddu_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double a0_5 = a0*a0*a0*a0*a0;
    const double a0_6 = a0*a0*a0*a0*a0*a0;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double af_6 = af*af*af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double j_5 = j*j*j*j*j;
    const double pd_2 = pd*pd;
    const double tf_2 = tf*tf;
    const double v0_2 = v0*v0;
    const double v0_3 = v0*v0*v0;
    const double vf_2 = vf*vf;
    const double vf_3 = vf*vf*vf;
    // Rest to rest with j = 1 the polynomial is -72 times (t0^2*tf - 2*t0^3 - pd)*(t0^2*tf - pd).
    // The first factor belongs to t4 = t0, the second to t4 = -t0. With tf = 5 and pd = 3, t0 = 1
    // is valid, while t0 = 0.775 only fits a negative t4 and must be discarded.
    c[0] = 144*j_5*(a0 - af + j*tf);
    c[1] = 36*j_4*(-16*a0*af + 16*a0*j*tf + 15*a0_2 + 4*af*j*tf + af_2 + 6*j*v0 - 6*j*vf - 2*j_2*tf_2);
    c[2] = 24*j_3*(24*a0*af*j*tf + 6*a0*af_2 + 36*a0*j*v0 - 36*a0*j*vf - 12*a0*j_2*tf_2 - 33*a0_2*af + 33*a0_2*j*tf + 29*a0_3 - 6*af*j*v0 + 6*af*j*vf - 2*af_3 - 6*j_2*pd + 6*j_2*tf*v0);
    c[3] = 6*j_2*(-48*a0*af*j*v0 + 48*a0*af*j*vf - 16*a0*af_3 - 48*a0*j_2*pd + 48*a0*j_2*tf*v0 + 120*a0_2*af*j*tf + 30*a0_2*af_2 + 180*a0_2*j*v0 - 180*a0_2*j*vf - 60*a0_2*j_2*tf_2 - 76*a0_3*af + 76*a0_3*j*tf + 61*a0_4 - 24*af*j_2*pd + 48*af*j_2*tf*v0 - 24*af*j_2*tf*vf + 12*af_2*j*v0 - 12*af_2*j*vf + 8*af_3*j*tf + af_4 - 72*j_2*v0*vf + 36*j_2*v0_2 + 36*j_2*vf_2 + 24*j_3*pd*tf - 24*j_3*tf_2*v0);
    c[4] = 12*a0*j*(-12*a0*af*j*v0 + 12*a0*af*j*vf - 4*a0*af_3 - 12*a0*j_2*pd + 12*a0*j_2*tf*v0 + 24*a0_2*af*j*tf + 6*a0_2*af_2 + 36*a0_2*j*v0 - 36*a0_2*j*vf - 12*a0_2*j_2*tf_2 - 10*a0_3*af + 10*a0_3*j*tf + 7*a0_4 - 24*af*j_2*pd + 48*af*j_2*tf*v0 - 24*af*j_2*tf*vf + 12*af_2*j*v0 - 12*af_2*j*vf + 8*af_3*j*tf + af_4 - 72*j_2*v0*vf + 36*j_2*v0_2 + 36*j_2*vf_2 + 24*j_3*pd*tf - 24*j_3*tf_2*v0);
    c[5] = -72*a0_2*af*j_2*pd + 144*a0_2*af*j_2*tf*v0 - 72*a0_2*af*j_2*tf*vf + 36*a0_2*af_2*j*v0 - 36*a0_2*af_2*j*vf + 24*a0_2*af_3*j*tf + 3*a0_2*af_4 - 216*a0_2*j_2*v0*vf + 108*a0_2*j_2*v0_2 + 108*a0_2*j_2*vf_2 + 72*a0_2*j_3*pd*tf - 72*a0_2*j_3*tf_2*v0 - 24*a0_3*af*j*v0 + 24*a0_3*af*j*vf - 8*a0_3*af_3 - 24*a0_3*j_2*pd + 24*a0_3*j_2*tf*v0 + 36*a0_4*af*j*tf + 9*a0_4*af_2 + 54*a0_4*j*v0 - 54*a0_4*j*vf - 18*a0_4*j_2*tf_2 - 12*a0_5*af + 12*a0_5*j*tf + 7*a0_6 - 144*af*j_3*pd*v0 + 144*af*j_3*pd*vf - 144*af*j_3*tf*v0*vf + 144*af*j_3*tf*v0_2 - 72*af_2*j_2*v0*vf + 36*af_2*j_2*v0_2 + 36*af_2*j_2*vf_2 - 48*af_3*j_2*pd + 48*af_3*j_2*tf*v0 + 6*af_4*j*v0 - 6*af_4*j*vf + af_6 + 216*j_3*v0*vf_2 - 216*j_3*v0_2*vf + 72*j_3*v0_3 - 72*j_3*vf_3 + 144*j_4*pd*tf*v0 - 72*j_4*pd_2 - 72*j_4*tf_2*v0_2;
    return 5;
}
// s2_vel_uddu: end-velocity condition as a polynomial in t4
static inline int s2_vel_uddu_elim(const FamilyArgs& f, double t0, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double af_2 = af*af;
    const double j_2 = j*j;
    // With c[1] zero the roots are plus and minus the same value, and only the non-negative one
    // can be a duration. The end position must then be checked with it, because the polynomial in
    // t0 also accepts the other sign. A negative c[2] means no real t4 exists for this t0.
    c[0] = -2*j_2;
    c[1] = 0;
    c[2] = 4*a0*j*t0 + a0_2 + af_2 + 2*j*v0 - 2*j*vf + 2*j_2*pow(t0, 2);
    return 2;
}
// Expects t0 and t4 as a matching pair, t4 taken from the velocity condition for this same t0.
// Neither peak is held, so a0 + j*t0 and -j*t4 are results to compare with the acceleration
// limits.
static inline void s2_vel_uddu_times(const FamilyArgs& f, double t0, double t4, double* t) {
    const double a0 = f.a0;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    t[0] = t0;
    t[1] = 0;
    t[2] = a0/j + t0;
    // Fills the duration between the two bumps. For tf = 5, j = 1, rest at both ends and t0 = t4 =
    // 1 it gives 5 - 4 = 1.
    t[3] = (-a0 - af + j*(-2*t0 - 2*t4 + tf))/j;
    t[4] = t4;
    t[5] = 0;
    t[6] = af/j + t4;
}

// s2_vel_udud: end-position condition as a polynomial in t0
static inline int s2_vel_udud_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double a0_5 = a0*a0*a0*a0*a0;
    const double a0_6 = a0*a0*a0*a0*a0*a0;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double af_6 = af*af*af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double j_5 = j*j*j*j*j;
    const double j_6 = j*j*j*j*j*j;
    const double pd_2 = pd*pd;
    const double tf_2 = tf*tf;
    const double v0_2 = v0*v0;
    const double v0_3 = v0*v0*v0;
    const double vf_2 = vf*vf;
    const double vf_3 = vf*vf*vf;
    // Unlike in the uddu variant the sixth-degree term survives, and for nonzero j it is always
    // positive, so the degree never drops. Roots again cover both signs of t4.
    c[0] = 144*j_6;
    c[1] = 144*j_5*(5*a0 - af - j*tf);
    c[2] = 36*j_4*(-16*a0*af - 16*a0*j*tf + 39*a0_2 + 4*af*j*tf - af_2 + 6*j*v0 - 6*j*vf + 2*j_2*tf_2);
    c[3] = 24*j_3*(24*a0*af*j*tf - 6*a0*af_2 + 36*a0*j*v0 - 36*a0*j*vf + 12*a0*j_2*tf_2 - 33*a0_2*af - 33*a0_2*j*tf + 55*a0_3 - 6*af*j*v0 + 6*af*j*vf + 2*af_3 + 6*j_2*pd - 6*j_2*tf*v0);
    c[4] = 6*j_2*(-48*a0*af*j*v0 + 48*a0*af*j*vf + 16*a0*af_3 + 48*a0*j_2*pd - 48*a0*j_2*tf*v0 + 120*a0_2*af*j*tf - 30*a0_2*af_2 + 180*a0_2*j*v0 - 180*a0_2*j*vf + 60*a0_2*j_2*tf_2 - 76*a0_3*af - 76*a0_3*j*tf + 101*a0_4 - 24*af*j_2*pd + 48*af*j_2*tf*v0 - 24*af*j_2*tf*vf - 12*af_2*j*v0 + 12*af_2*j*vf - 8*af_3*j*tf + af_4 - 72*j_2*v0*vf + 36*j_2*v0_2 + 36*j_2*vf_2 - 24*j_3*pd*tf + 24*j_3*tf_2*v0);
    c[5] = 12*a0*j*(-12*a0*af*j*v0 + 12*a0*af*j*vf + 4*a0*af_3 + 12*a0*j_2*pd - 12*a0*j_2*tf*v0 + 24*a0_2*af*j*tf - 6*a0_2*af_2 + 36*a0_2*j*v0 - 36*a0_2*j*vf + 12*a0_2*j_2*tf_2 - 10*a0_3*af - 10*a0_3*j*tf + 11*a0_4 - 24*af*j_2*pd + 48*af*j_2*tf*v0 - 24*af*j_2*tf*vf - 12*af_2*j*v0 + 12*af_2*j*vf - 8*af_3*j*tf + af_4 - 72*j_2*v0*vf + 36*j_2*v0_2 + 36*j_2*vf_2 - 24*j_3*pd*tf + 24*j_3*tf_2*v0);
    c[6] = -72*a0_2*af*j_2*pd + 144*a0_2*af*j_2*tf*v0 - 72*a0_2*af*j_2*tf*vf - 36*a0_2*af_2*j*v0 + 36*a0_2*af_2*j*vf - 24*a0_2*af_3*j*tf + 3*a0_2*af_4 - 216*a0_2*j_2*v0*vf + 108*a0_2*j_2*v0_2 + 108*a0_2*j_2*vf_2 - 72*a0_2*j_3*pd*tf + 72*a0_2*j_3*tf_2*v0 - 24*a0_3*af*j*v0 + 24*a0_3*af*j*vf + 8*a0_3*af_3 + 24*a0_3*j_2*pd - 24*a0_3*j_2*tf*v0 + 36*a0_4*af*j*tf - 9*a0_4*af_2 + 54*a0_4*j*v0 - 54*a0_4*j*vf + 18*a0_4*j_2*tf_2 - 12*a0_5*af - 12*a0_5*j*tf + 11*a0_6 - 144*af*j_3*pd*v0 + 144*af*j_3*pd*vf - 144*af*j_3*tf*v0*vf + 144*af*j_3*tf*v0_2 + 72*af_2*j_2*v0*vf - 36*af_2*j_2*v0_2 - 36*af_2*j_2*vf_2 + 48*af_3*j_2*pd - 48*af_3*j_2*tf*v0 + 6*af_4*j*v0 - 6*af_4*j*vf - af_6 + 216*j_3*v0*vf_2 - 216*j_3*v0_2*vf + 72*j_3*v0_3 - 72*j_3*vf_3 - 144*j_4*pd*tf*v0 + 72*j_4*pd_2 + 72*j_4*tf_2*v0_2;
    return 6;
}
// s2_vel_udud: end-velocity condition as a polynomial in t4
static inline int s2_vel_udud_elim(const FamilyArgs& f, double t0, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double af_2 = af*af;
    const double j_2 = j*j;
    // Opposite sign to the uddu variant: both bumps now add velocity, so a larger t0 leaves a
    // smaller t4. With a zero start, af = 0, j = 1, vf = 5 and t0 = 1 the equation is 2*t4^2 - 8 =
    // 0, giving t4 = 2. A positive c[2] means t0 alone already overshoots vf.
    c[0] = 2*j_2;
    c[1] = 0;
    c[2] = 4*a0*j*t0 + a0_2 - af_2 + 2*j*v0 - 2*j*vf + 2*j_2*pow(t0, 2);
    return 2;
}
// Two positive bumps separated by a cruise at zero acceleration. Slot 2 brings the first bump back
// to zero, and slot 6 ends at af, so it needs j*t4 >= af.
static inline void s2_vel_udud_times(const FamilyArgs& f, double t0, double t4, double* t) {
    const double a0 = f.a0;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    t[0] = t0;
    t[1] = 0;
    t[2] = a0/j + t0;
    t[3] = (-a0 + af - j*(2*t0 + 2*t4 - tf))/j;
    t[4] = t4;
    t[5] = 0;
    t[6] = -af/j + t4;
}

// s2_none_rest: end-position condition as a polynomial in K
static inline int s2_none_rest_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double pd = f.pd;
    const double tf = f.tf;
    const double tf_2 = tf*tf;
    const double tf_3 = tf*tf*tf;
    // K is tf^3/(32*(pd - v0*tf - a0*tf^2/2)), and its sign follows the displacement still missing
    // after coasting at a0. If nothing is missing this coefficient is zero and no finite K exists.
    // From rest with tf = 4 and pd = 2 the coefficients are -64 and 64, so K = 1.
    c[0] = 16*a0*tf_2 - 32*pd + 32*tf*v0;
    c[1] = tf_3;
    return 1;
}
// The phase split is a fixed quarter, half, quarter, whatever K is; K only sets the jerk. Such a
// profile returns to its starting acceleration and gains exactly a0*tf, so it fits only if af
// equals a0 and vf equals v0 + a0*tf. Neither of the two functions tests this.
static inline void s2_none_rest_times(const FamilyArgs& f, double K, double* t) {
    (void)K;
    const double tf = f.tf;
    t[0] = (1.0/4.0)*tf;
    t[1] = 0;
    t[2] = (1.0/2.0)*tf;
    t[3] = 0;
    t[4] = 0;
    t[5] = 0;
    t[6] = (1.0/4.0)*tf;
}

// s2_none_cruise: end-position condition as a polynomial in t0
static inline int s2_none_cruise_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double pd = f.pd;
    const double tf = f.tf;
    const double tf_2 = tf*tf;
    // j has been eliminated: the end velocity requires j*t0^2 = vf - v0 - a0*tf, and the jerk
    // follows from that once t0 is known. If that velocity change is zero the coefficient
    // vanishes. From rest with vf = 1, tf = 3 and pd = 2 the coefficients are -2 and 2, so t0 = 1
    // and the jerk is 1.
    c[0] = 2*(a0*tf + v0 - vf);
    c[1] = -a0*tf_2 - 2*pd + 2*tf*vf;
    return 1;
}
// A symmetric bump followed by a hold at the starting acceleration, so the profile ends at a0 and
// suits only af equal to a0. af is not read.
static inline void s2_none_cruise_times(const FamilyArgs& f, double t0, double* t) {
    const double tf = f.tf;
    t[0] = t0;
    t[1] = 0;
    t[2] = t0;
    // Becomes negative once t0 exceeds half the duration, where the bump no longer fits into tf.
    t[3] = -2*t0 + tf;
    t[4] = 0;
    t[5] = 0;
    t[6] = 0;
}

// s2_none_0234: end-position condition as a polynomial in t0
static inline int s2_none_0234_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double tf_2 = tf*tf;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    c[0] = 12*j_4;
    c[1] = 24*j_3*(a0 - af - j*tf);
    c[2] = -12*j_2*(4*a0*af + 4*a0*j*tf - 2*a0_2 - 2*af*j*tf - 2*af_2 + 2*j*v0 - 2*j*vf - j_2*tf_2);
    c[3] = 8*j*(6*a0*af*j*tf + 3*a0*af_2 + 3*a0*j_2*tf_2 - 3*a0_2*af - 3*a0_2*j*tf + a0_3 - 3*af_2*j*tf - af_3 + 6*j_2*pd - 6*j_2*tf*vf);
    c[4] = -12*a0*af_2*j*tf - 4*a0*af_3 + 24*a0*j_2*pd - 24*a0*j_2*tf*vf + 12*a0_2*af*j*tf + 6*a0_2*af_2 + 6*a0_2*j_2*tf_2 - 4*a0_3*af - 4*a0_3*j*tf + a0_4 - 24*af*j_2*pd + 24*af*j_2*tf*v0 + 6*af_2*j_2*tf_2 + 4*af_3*j*tf + af_4 - 24*j_2*v0*vf + 12*j_2*v0_2 + 12*j_2*vf_2 - 24*j_3*pd*tf + 12*j_3*tf_2*v0 + 12*j_3*tf_2*vf;
    return 4;
}
// s2_none_0234: end-velocity condition as a polynomial in t2
static inline int s2_none_0234_elim(const FamilyArgs& f, double t0, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double af_2 = af*af;
    const double j_2 = j*j;
    // Equal to -2*j^2 times slot 3. Without a hold, slots 2 and 4 are one ramp and moving the
    // split changes no velocity, so t2 is undetermined and this coefficient is zero.
    c[0] = 2*j*(a0 - af + 2*j*t0 - j*tf);
    c[1] = 2*a0*af - 2*a0*j*t0 + 2*a0*j*tf - a0_2 + 2*af*j*t0 - af_2 + 2*j*v0 - 2*j*vf - 2*j_2*pow(t0, 2) + 2*j_2*t0*tf;
    return 1;
}
// Rises for t0, then falls to af in two parts with a hold between them. For a zero start, af = 0,
// j = 1, vf = 5, tf = 5 and t0 = 2 the velocity condition is -2*t2 + 2 = 0, so t2 = 1 and slots 3
// and 4 are both 1.
static inline void s2_none_0234_times(const FamilyArgs& f, double t0, double t2, double* t) {
    const double a0 = f.a0;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    t[0] = t0;
    t[1] = 0;
    t[2] = t2;
    // Depends on t0 but not on t2, because slots 2 and 4 together always take (a0 - af)/j + t0. t2
    // has to lie between 0 and that sum for both ramps to be non-negative.
    t[3] = (-a0 + af - j*(2*t0 - tf))/j;
    t[4] = (a0 - af + j*(t0 - t2))/j;
    t[5] = 0;
    t[6] = 0;
}

// s2_none_2346: end-position condition as a polynomial in t2
static inline int s2_none_2346_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double a0_5 = a0*a0*a0*a0*a0;
    const double a0_6 = a0*a0*a0*a0*a0*a0;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double af_5 = af*af*af*af*af;
    const double af_6 = af*af*af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double pd_2 = pd*pd;
    const double tf_2 = tf*tf;
    const double tf_3 = tf*tf*tf;
    const double tf_4 = tf*tf*tf*tf;
    const double v0_2 = v0*v0;
    const double v0_3 = v0*v0*v0;
    const double vf_2 = vf*vf;
    const double vf_3 = vf*vf*vf;
    // The quartic covers both signs of the eliminated t4, so a root t2 counts only if the position
    // condition also holds with the non-negative t4.
    c[0] = 18*j_4*(-2*a0*af + 2*a0*j*tf + a0_2 + 2*af*j*tf + af_2 + 4*j*v0 - 4*j*vf - j_2*tf_2);
    c[1] = -12*j_3*(-6*a0*af*j*tf + 6*a0*af_2 + 6*a0*j*v0 - 6*a0*j*vf + 3*a0*j_2*tf_2 - 6*a0_2*af + 6*a0_2*j*tf + 2*a0_3 - 6*af*j*v0 + 6*af*j*vf + 9*af*j_2*tf_2 - 2*af_3 + 12*j_2*pd + 6*j_2*tf*v0 - 18*j_2*tf*vf - 3*j_3*tf_3);
    c[2] = 18*j_2*(-8*a0*af*j*v0 + 8*a0*af*j*vf + 6*a0*af*j_2*tf_2 + 4*a0*af_2*j*tf - 4*a0*af_3 + 12*a0*j_2*pd + 8*a0*j_2*tf*v0 - 20*a0*j_2*tf*vf - 2*a0*j_3*tf_3 - 8*a0_2*af*j*tf + 6*a0_2*af_2 + 4*a0_2*j*v0 - 4*a0_2*j*vf + 4*a0_2*j_2*tf_2 - 4*a0_3*af + 4*a0_3*j*tf + a0_4 - 12*af*j_2*pd + 8*af*j_2*tf*v0 + 4*af*j_2*tf*vf + 4*af*j_3*tf_3 + 4*af_2*j*v0 - 4*af_2*j*vf - 2*af_2*j_2*tf_2 + af_4 - 16*j_2*v0*vf + 8*j_2*v0_2 + 8*j_2*vf_2 + 12*j_3*pd*tf - 4*j_3*tf_2*v0 - 8*j_3*tf_2*vf - j_4*tf_4);
    c[3] = -6*j*(-48*a0*af*j_2*pd + 48*a0*af*j_2*tf*vf + 24*a0*af*j_3*tf_3 + 12*a0*af_2*j*v0 - 12*a0*af_2*j*vf - 12*a0*af_2*j_2*tf_2 - 8*a0*af_3*j*tf + 5*a0*af_4 - 24*a0*j_2*v0*vf + 12*a0*j_2*v0_2 + 12*a0*j_2*vf_2 + 48*a0*j_3*pd*tf - 48*a0*j_3*tf_2*vf - 6*a0*j_4*tf_4 - 12*a0_2*af*j*v0 + 12*a0_2*af*j*vf + 18*a0_2*af_2*j*tf - 10*a0_2*af_3 + 24*a0_2*j_2*pd + 12*a0_2*j_2*tf*v0 - 36*a0_2*j_2*tf*vf - 16*a0_3*af*j*tf + 10*a0_3*af_2 + 4*a0_3*j*v0 - 4*a0_3*j*vf + 8*a0_3*j_2*tf_2 - 5*a0_4*af + 5*a0_4*j*tf + a0_5 + 24*af*j_2*v0*vf - 12*af*j_2*v0_2 - 12*af*j_2*vf_2 - 24*af*j_3*pd*tf + 36*af*j_3*tf_2*v0 - 12*af*j_3*tf_2*vf + 24*af_2*j_2*pd - 12*af_2*j_2*tf*v0 - 12*af_2*j_2*tf*vf - 4*af_3*j*v0 + 4*af_3*j*vf + 4*af_3*j_2*tf_2 + af_4*j*tf - af_5 + 24*j_3*pd*v0 - 24*j_3*pd*vf - 48*j_3*tf*v0*vf + 12*j_3*tf*v0_2 + 36*j_3*tf*vf_2 + 12*j_4*pd*tf_2 - 12*j_4*tf_3*v0);
    c[4] = 144*a0*af*j_2*v0*vf - 72*a0*af*j_2*v0_2 - 72*a0*af*j_2*vf_2 - 144*a0*af*j_3*pd*tf + 216*a0*af*j_3*tf_2*v0 - 72*a0*af*j_3*tf_2*vf + 144*a0*af_2*j_2*pd - 72*a0*af_2*j_2*tf*v0 - 72*a0*af_2*j_2*tf*vf - 24*a0*af_3*j*v0 + 24*a0*af_3*j*vf + 24*a0*af_3*j_2*tf_2 + 6*a0*af_4*j*tf - 6*a0*af_5 + 144*a0*j_3*pd*v0 - 144*a0*j_3*pd*vf - 288*a0*j_3*tf*v0*vf + 72*a0*j_3*tf*v0_2 + 216*a0*j_3*tf*vf_2 + 72*a0*j_4*pd*tf_2 - 72*a0*j_4*tf_3*v0 - 144*a0_2*af*j_2*pd + 144*a0_2*af*j_2*tf*vf + 72*a0_2*af*j_3*tf_3 + 36*a0_2*af_2*j*v0 - 36*a0_2*af_2*j*vf - 36*a0_2*af_2*j_2*tf_2 - 24*a0_2*af_3*j*tf + 15*a0_2*af_4 - 72*a0_2*j_2*v0*vf + 36*a0_2*j_2*v0_2 + 36*a0_2*j_2*vf_2 + 144*a0_2*j_3*pd*tf - 144*a0_2*j_3*tf_2*vf - 18*a0_2*j_4*tf_4 - 24*a0_3*af*j*v0 + 24*a0_3*af*j*vf + 36*a0_3*af_2*j*tf - 20*a0_3*af_3 + 48*a0_3*j_2*pd + 24*a0_3*j_2*tf*v0 - 72*a0_3*j_2*tf*vf - 24*a0_4*af*j*tf + 15*a0_4*af_2 + 6*a0_4*j*v0 - 6*a0_4*j*vf + 12*a0_4*j_2*tf_2 - 6*a0_5*af + 6*a0_5*j*tf + a0_6 - 144*af*j_3*pd*v0 + 144*af*j_3*pd*vf - 144*af*j_3*tf*v0*vf + 144*af*j_3*tf*v0_2 - 72*af_2*j_2*v0*vf + 36*af_2*j_2*v0_2 + 36*af_2*j_2*vf_2 - 48*af_3*j_2*pd + 48*af_3*j_2*tf*v0 + 6*af_4*j*v0 - 6*af_4*j*vf + af_6 + 216*j_3*v0*vf_2 - 216*j_3*v0_2*vf + 72*j_3*v0_3 - 72*j_3*vf_3 + 144*j_4*pd*tf*v0 - 72*j_4*pd_2 - 72*j_4*tf_2*v0_2;
    return 4;
}
// s2_none_2346: end-velocity condition as a polynomial in t4
static inline int s2_none_2346_elim(const FamilyArgs& f, double t2, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double af_2 = af*af;
    const double j_2 = j*j;
    // Solves to a t4 of either sign; the non-negative value is the phase time. With a0 = v0 = af =
    // 0, j = 1, vf = -5, tf = 5 and t2 = 1 the constant c[2] is 2, so t4 = 1.
    c[0] = -2*j_2;
    c[1] = 0;
    c[2] = -2*a0*af - 2*a0*j*t2 + 2*a0*j*tf + a0_2 + 2*af*j*t2 + af_2 + 2*j*v0 - 2*j*vf + 2*j_2*pow(t2, 2) - 2*j_2*t2*tf;
    return 2;
}
// Falls in two steps with a hold at a0 - j*t2, then rises to af. Continuing the example with t2 =
// t4 = 1, slot 3 is 5 - 4 = 1 and slot 6 is 2, which adds up to the duration of 5.
static inline void s2_none_2346_times(const FamilyArgs& f, double t2, double t4, double* t) {
    const double a0 = f.a0;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    t[0] = 0;
    t[1] = 0;
    t[2] = t2;
    t[3] = (a0 - af - j*(2*t2 + 2*t4 - tf))/j;
    t[4] = t4;
    t[5] = 0;
    t[6] = (-a0 + af + j*(t2 + t4))/j;
}

// s2_none_0256: end-position condition as a polynomial in t2
static inline int s2_none_0256_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double tf_2 = tf*tf;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    c[0] = 12*j_4;
    c[1] = -24*j_3*(a0 - af + j*tf);
    // With E = a0 - af + j*tf the polynomial is 12*j^2*t2^2*(E - j*t2)^2 + c[4]. Real roots
    // therefore need c[4] <= 0, and they come in pairs t2 and E/j - t2.
    c[2] = 12*j_2*pow(a0 - af + j*tf, 2);
    c[3] = 0;
    c[4] = -12*a0*af_2*j*tf + 4*a0*af_3 - 24*a0*j_2*pd + 24*a0*j_2*tf*vf + 12*a0_2*af*j*tf - 6*a0_2*af_2 - 6*a0_2*j_2*tf_2 + 4*a0_3*af - 4*a0_3*j*tf - a0_4 + 24*af*j_2*pd - 24*af*j_2*tf*v0 - 6*af_2*j_2*tf_2 + 4*af_3*j*tf - af_4 + 24*j_2*v0*vf - 12*j_2*v0_2 - 12*j_2*vf_2 - 24*j_3*pd*tf + 12*j_3*tf_2*v0 + 12*j_3*tf_2*vf;
    return 4;
}
// s2_none_0256: end-velocity condition as a polynomial in t0
static inline int s2_none_0256_elim(const FamilyArgs& f, double t2, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double af_2 = af*af;
    const double j_2 = j*j;
    // Twice j times E, where E = a0 - af + j*tf. It is zero when a constant +j over the whole of
    // tf just leads from a0 to af; then t0 cannot be found from this condition.
    c[0] = 2*j*(a0 - af + j*tf);
    c[1] = -2*a0*af - 2*a0*j*t2 + 2*a0*j*tf + a0_2 + 2*af*j*t2 + af_2 + 2*j*v0 - 2*j*vf + 2*j_2*pow(t2, 2) - 2*j_2*t2*tf;
    return 1;
}
// Note the argument order: t2, the polynomial's unknown, comes first and t0 second. With a0 = v0 =
// af = 0, vf = -1, j = 1, tf = 5 and t2 = 2 the velocity condition is 10*t0 - 10 = 0, so t0 = 1.
static inline void s2_none_0256_times(const FamilyArgs& f, double t2, double t0, double* t) {
    const double a0 = f.a0;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    t[0] = t0;
    t[1] = 0;
    t[2] = t2;
    t[3] = 0;
    t[4] = 0;
    // Hold at the valley after the falling ramp. The paired root E/j - t2 gives the same value
    // with the opposite sign, so only one root of each pair is usable unless the hold is zero. In
    // the example t2 = 2 gives 1 and its partner t2 = 3 gives -1.
    t[5] = (a0 - af - j*(2*t2 - tf))/j;
    t[6] = (-a0 + af - j*(t0 - t2))/j;
}

// s2_none_0124: end-position condition as a polynomial in t0
static inline int s2_none_0124_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double a0_3 = a0*a0*a0;
    const double a0_4 = a0*a0*a0*a0;
    const double a0_5 = a0*a0*a0*a0*a0;
    const double a0_6 = a0*a0*a0*a0*a0*a0;
    const double af_2 = af*af;
    const double af_3 = af*af*af;
    const double af_4 = af*af*af*af;
    const double af_5 = af*af*af*af*af;
    const double af_6 = af*af*af*af*af*af;
    const double j_2 = j*j;
    const double j_3 = j*j*j;
    const double j_4 = j*j*j*j;
    const double pd_2 = pd*pd;
    const double tf_2 = tf*tf;
    const double tf_3 = tf*tf*tf;
    const double tf_4 = tf*tf*tf*tf;
    const double v0_2 = v0*v0;
    const double v0_3 = v0*v0*v0;
    const double vf_2 = vf*vf;
    const double vf_3 = vf*vf*vf;
    // This and c[1] share the factor a0 - af + j*tf, so when af equals a0 + j*tf both vanish and
    // the degree falls to 2 or less although 4 is returned.
    c[0] = 18*j_4*pow(a0 - af + j*tf, 2);
    c[1] = 36*j_4*(a0 - af + j*tf)*(2*af*tf - j*tf_2 + 2*v0 - 2*vf);
    c[2] = 6*j_2*(18*a0*af*j_2*tf_2 - 24*a0*af_2*j*tf + 8*a0*af_3 - 12*a0*j_2*pd + 12*a0*j_2*tf*vf - 6*a0*j_3*tf_3 + 24*a0_2*af*j*tf - 12*a0_2*af_2 - 12*a0_2*j_2*tf_2 + 8*a0_3*af - 8*a0_3*j*tf - 2*a0_4 + 12*af*j_2*pd + 24*af*j_2*tf*v0 - 36*af*j_2*tf*vf - 12*af*j_3*tf_3 + 6*af_2*j_2*tf_2 + 8*af_3*j*tf - 2*af_4 - 24*j_2*v0*vf + 12*j_2*v0_2 + 12*j_2*vf_2 - 12*j_3*pd*tf - 12*j_3*tf_2*v0 + 24*j_3*tf_2*vf + 3*j_4*tf_4);
    c[3] = -6*j*(-48*a0*af*j_2*pd + 48*a0*af*j_2*tf*vf + 24*a0*af*j_3*tf_3 + 12*a0*af_2*j*v0 - 12*a0*af_2*j*vf - 12*a0*af_2*j_2*tf_2 - 8*a0*af_3*j*tf + 5*a0*af_4 - 24*a0*j_2*v0*vf + 12*a0*j_2*v0_2 + 12*a0*j_2*vf_2 + 48*a0*j_3*pd*tf - 48*a0*j_3*tf_2*vf - 6*a0*j_4*tf_4 - 12*a0_2*af*j*v0 + 12*a0_2*af*j*vf + 18*a0_2*af_2*j*tf - 10*a0_2*af_3 + 24*a0_2*j_2*pd + 12*a0_2*j_2*tf*v0 - 36*a0_2*j_2*tf*vf - 16*a0_3*af*j*tf + 10*a0_3*af_2 + 4*a0_3*j*v0 - 4*a0_3*j*vf + 8*a0_3*j_2*tf_2 - 5*a0_4*af + 5*a0_4*j*tf + a0_5 + 24*af*j_2*v0*vf - 12*af*j_2*v0_2 - 12*af*j_2*vf_2 - 24*af*j_3*pd*tf + 36*af*j_3*tf_2*v0 - 12*af*j_3*tf_2*vf + 24*af_2*j_2*pd - 12*af_2*j_2*tf*v0 - 12*af_2*j_2*tf*vf - 4*af_3*j*v0 + 4*af_3*j*vf + 4*af_3*j_2*tf_2 + af_4*j*tf - af_5 + 24*j_3*pd*v0 - 24*j_3*pd*vf - 48*j_3*tf*v0*vf + 12*j_3*tf*v0_2 + 36*j_3*tf*vf_2 + 12*j_4*pd*tf_2 - 12*j_4*tf_3*v0);
    c[4] = -144*a0*af*j_2*v0*vf + 72*a0*af*j_2*v0_2 + 72*a0*af*j_2*vf_2 + 144*a0*af*j_3*pd*tf - 216*a0*af*j_3*tf_2*v0 + 72*a0*af*j_3*tf_2*vf - 144*a0*af_2*j_2*pd + 72*a0*af_2*j_2*tf*v0 + 72*a0*af_2*j_2*tf*vf + 24*a0*af_3*j*v0 - 24*a0*af_3*j*vf - 24*a0*af_3*j_2*tf_2 - 6*a0*af_4*j*tf + 6*a0*af_5 - 144*a0*j_3*pd*v0 + 144*a0*j_3*pd*vf + 288*a0*j_3*tf*v0*vf - 72*a0*j_3*tf*v0_2 - 216*a0*j_3*tf*vf_2 - 72*a0*j_4*pd*tf_2 + 72*a0*j_4*tf_3*v0 + 144*a0_2*af*j_2*pd - 144*a0_2*af*j_2*tf*vf - 72*a0_2*af*j_3*tf_3 - 36*a0_2*af_2*j*v0 + 36*a0_2*af_2*j*vf + 36*a0_2*af_2*j_2*tf_2 + 24*a0_2*af_3*j*tf - 15*a0_2*af_4 + 72*a0_2*j_2*v0*vf - 36*a0_2*j_2*v0_2 - 36*a0_2*j_2*vf_2 - 144*a0_2*j_3*pd*tf + 144*a0_2*j_3*tf_2*vf + 18*a0_2*j_4*tf_4 + 24*a0_3*af*j*v0 - 24*a0_3*af*j*vf - 36*a0_3*af_2*j*tf + 20*a0_3*af_3 - 48*a0_3*j_2*pd - 24*a0_3*j_2*tf*v0 + 72*a0_3*j_2*tf*vf + 24*a0_4*af*j*tf - 15*a0_4*af_2 - 6*a0_4*j*v0 + 6*a0_4*j*vf - 12*a0_4*j_2*tf_2 + 6*a0_5*af - 6*a0_5*j*tf - a0_6 + 144*af*j_3*pd*v0 - 144*af*j_3*pd*vf + 144*af*j_3*tf*v0*vf - 144*af*j_3*tf*v0_2 + 72*af_2*j_2*v0*vf - 36*af_2*j_2*v0_2 - 36*af_2*j_2*vf_2 + 48*af_3*j_2*pd - 48*af_3*j_2*tf*v0 - 6*af_4*j*v0 + 6*af_4*j*vf - af_6 - 216*j_3*v0*vf_2 + 216*j_3*v0_2*vf - 72*j_3*v0_3 + 72*j_3*vf_3 - 144*j_4*pd*tf*v0 + 72*j_4*pd_2 + 72*j_4*tf_2*v0_2;
    return 4;
}
// s2_none_0124: end-velocity condition as a polynomial in t2
static inline int s2_none_0124_elim(const FamilyArgs& f, double t0, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double af_2 = af*af;
    const double j_2 = j*j;
    // t2 follows as plus or minus the root of c[2]/(2*j^2), and the non-negative value is the
    // phase time. From a zero start with af = 1, vf = 2.5, j = 1, tf = 4 and t0 = 1, c[2] is 2 and
    // t2 = 1.
    c[0] = -2*j_2;
    c[1] = 0;
    c[2] = -2*a0*af + 2*a0*j*t0 + 2*a0*j*tf + a0_2 - 2*af*j*t0 + af_2 + 2*j*v0 - 2*j*vf + 2*j_2*t0*tf;
    return 2;
}
// A held bump followed by a second rise from the valley to af, with no hold at the valley. For the
// example with t0 = t2 = 1 all of slots 0, 1, 2 and 4 are 1. t0 and t2 have to be a matching pair,
// as slot 4 closes only the acceleration.
static inline void s2_none_0124_times(const FamilyArgs& f, double t0, double t2, double* t) {
    const double a0 = f.a0;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    t[0] = t0;
    t[1] = (a0 - af - j*(2*t2 - tf))/j;
    t[2] = t2;
    t[3] = 0;
    t[4] = (-a0 + af - j*(t0 - t2))/j;
    t[5] = 0;
    t[6] = 0;
}

// s2_none_012_sym: residual of V as a polynomial in t0
static inline int s2_none_012_sym_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double tf = f.tf;
    const double j = f.j;
    // This is the velocity condition j*t0*(tf - t0) = vf - v0 - a0*tf. Its roots add up to tf. For
    // j = 1, tf = 3, a zero start and vf = 2 they are 1 and 2, and only the smaller leaves a
    // non-negative hold.
    c[0] = -j;
    c[1] = j*tf;
    c[2] = a0*tf + v0 - vf;
    return 2;
}
// Equal ramps make the acceleration symmetric about the middle of the profile. It therefore ends
// at a0 and covers tf*(v0 + vf)/2 for any root. pd and af are not read, so their agreement with
// these values has to be established separately.
static inline void s2_none_012_sym_times(const FamilyArgs& f, double t0, double* t) {
    const double tf = f.tf;
    t[0] = t0;
    t[1] = -2*t0 + tf;
    t[2] = t0;
    t[3] = 0;
    t[4] = 0;
    t[5] = 0;
    t[6] = 0;
}

// s2_none_026: residual of V as a polynomial in t0
static inline int s2_none_026_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    const double a0_2 = a0*a0;
    const double af_2 = af*af;
    const double j_2 = j*j;
    const double tf_2 = tf*tf;
    // Equal to 8*j^2 times slot 2. A zero middle ramp means constant +j throughout, where t0 no
    // longer affects the end velocity.
    c[0] = 4*j*(a0 - af + j*tf);
    c[1] = -2*a0*af + 2*a0*j*tf + a0_2 + 2*af*j*tf + af_2 + 4*j*v0 - 4*j*vf - j_2*tf_2;
    return 1;
}
// The jerk is at full value the whole time. Acceleration and duration already fix slot 2, and
// velocity fixes t0, so nothing is left to adjust the position: pd is not read and the end
// position has to be compared with it afterwards.
static inline void s2_none_026_times(const FamilyArgs& f, double t0, double* t) {
    const double a0 = f.a0;
    const double af = f.af;
    const double tf = f.tf;
    const double j = f.j;
    t[0] = t0;
    t[1] = 0;
    // Time spent at -j. Over tf the net change of acceleration is j*(tf - 2*t2), which has to
    // equal af - a0. With a0 = af = 0, v0 = vf = 0, j = 1 and tf = 4 it is 2, and both outer ramps
    // are 1.
    t[2] = (1.0/2.0)*(a0 - af + j*tf)/j;
    t[3] = 0;
    t[4] = 0;
    t[5] = 0;
    t[6] = (1.0/2.0)*(-a0 + af - 2*j*t0 + j*tf)/j;
}

// s2_none_012_free: end-position condition as a polynomial in K
static inline int s2_none_012_free_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    // Zero for a0 equal to af, and c[1] is zero with it. The remaining constant then only says
    // whether pd equals tf*(v0 + vf)/2, so K cannot be determined; that is the symmetric shape,
    // which is solved with a given j instead.
    c[0] = -pow(a0 - af, 3);
    c[1] = 3*(a0 - af)*(a0*tf + af*tf + 2*v0 - 2*vf);
    // Example: a zero start, af = 1, vf = 5.5, tf = 4 and pd = 55/6 give the coefficients 1, 21,
    // -22. The roots are K = 1 and K = -22, that is jerks of opposite sign.
    c[2] = -6*(-2*pd + tf*v0 + tf*vf);
    return 2;
}
// s2_none_012_free: end-velocity condition as a polynomial in t0
static inline int s2_none_012_free_elim(const FamilyArgs& f, double K, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double a0_2 = a0*a0;
    const double af_2 = af*af;
    c[0] = -2;
    // The roots sum to tf - K*(a0 - af), and slot 1 equals that sum minus 2*t0, hence the other
    // root minus the chosen one. Only the smaller root gives a non-negative hold. In the example
    // with K = 1 the roots are 2 and 3.
    c[1] = -2*(K*a0 - K*af - tf);
    c[2] = K*(2*K*a0*af - K*a0_2 - K*af_2 + 2*a0*tf + 2*v0 - 2*vf);
    return 2;
}
// K must be the value t0 was solved with, since the acceleration and duration conditions are built
// into slots 1 and 2 through it. For K = 1 and t0 = 2 in the example the slots are 2, 1, 1; the
// larger root 3 would give a hold of -1.
static inline void s2_none_012_free_times(const FamilyArgs& f, double K, double t0, double* t) {
    const double a0 = f.a0;
    const double af = f.af;
    const double tf = f.tf;
    t[0] = t0;
    t[1] = -K*a0 + K*af - 2*t0 + tf;
    t[2] = K*a0 - K*af + t0;
    t[3] = 0;
    t[4] = 0;
    t[5] = 0;
    t[6] = 0;
}

// s2_none_016_free: end-position condition as a polynomial in K
static inline int s2_none_016_free_poly(const FamilyArgs& f, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double pd = f.pd;
    const double tf = f.tf;
    const double a0_2 = a0*a0;
    const double af_2 = af*af;
    const double tf_2 = tf*tf;
    const double v0_2 = v0*v0;
    const double vf_2 = vf*vf;
    // For a0 equal to af this and c[1] vanish, and the cubic becomes linear at most. No jerk phase
    // is then possible in this shape, since both ramps go in the same direction.
    c[0] = pow(a0 - af, 4);
    c[1] = 4*tf*pow(a0 - af, 3);
    c[2] = 24*a0*pd - 24*a0*tf*vf + 6*a0_2*tf_2 - 24*af*pd + 24*af*tf*v0 + 6*af_2*tf_2 - 24*v0*vf + 12*v0_2 + 12*vf_2;
    c[3] = -12*tf*(-2*pd + tf*v0 + tf*vf);
    return 3;
}
// s2_none_016_free: end-velocity condition as a polynomial in t0
static inline int s2_none_016_free_elim(const FamilyArgs& f, double K, double* c) {
    const double v0 = f.v0;
    const double a0 = f.a0;
    const double vf = f.vf;
    const double af = f.af;
    const double tf = f.tf;
    const double a0_2 = a0*a0;
    const double af_2 = af*af;
    // Twice the hold time of slot 1. With no hold the two ramps merge into one and their split has
    // no effect on the velocity, so t0 is undetermined and this is zero.
    c[0] = 2*(K*a0 - K*af + tf);
    c[1] = K*(-2*K*a0*af + K*a0_2 + K*af_2 + 2*a0*tf + 2*v0 - 2*vf);
    return 1;
}
// Both ramps have the same jerk sign, around a hold at a0 + t0/K, and their total length is K*(af
// - a0). K must therefore have the sign of af - a0. From a zero start with af = 2, vf = 3, tf = 3
// and pd = 10/3, K = 1 is a root, and t0 = 1 makes all three phases 1.
static inline void s2_none_016_free_times(const FamilyArgs& f, double K, double t0, double* t) {
    const double a0 = f.a0;
    const double af = f.af;
    const double tf = f.tf;
    t[0] = t0;
    t[1] = K*a0 - K*af + tf;
    t[2] = 0;
    t[3] = 0;
    t[4] = 0;
    t[5] = 0;
    // What remains of the total ramp time after t0. t0 has to stay between 0 and K*(af - a0),
    // otherwise one of the two ramps is negative.
    t[6] = -K*a0 + K*af - t0;
}

}  // namespace otg_families

#endif
