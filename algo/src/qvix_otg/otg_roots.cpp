// Real polynomial roots for the profile solvers: closed forms up to degree
// four, bracketed iterations for the isolated roots of higher degrees.
#include <cmath>

#include "otg_interface.h"
#include "otg_poly.h"

namespace {

// Double machine epsilon, used as an absolute threshold: coefficients and discriminants below it
// count as zero, whatever the scale of the polynomial.
constexpr double kEps = 2.220446049250313e-16;
// Bounds both the residual and the bracket width at which root_finding_MABK stops.
constexpr double kRootTol = 1e-14;

// Falls back to the linear root when a vanishes and adds nothing when b vanishes too. A zero
// discriminant inserts the same root twice, so callers must tolerate duplicates.
void solve_quadratic(RootSet* set, double a, double b, double c) {
    if (std::fabs(a) < kEps) {
        if (std::fabs(b) > kEps) {
            root_insert(set, -c / b);
        }
        return;
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc >= 0.0) {
        const double s = std::sqrt(disc);
        root_insert(set, (s - b) / (2.0 * a));
        root_insert(set, (-b - s) / (2.0 * a));
    }
}

// roots of x^2 + p*x + q as used by the quartic's factorisation
void solve_monic_quadratic(RootSet* set, double p, double q) {
    // A discriminant within this band counts as zero, so a double root survives when rounding
    // pushes it slightly negative.
    constexpr double kDiscTol = 3.552713678800501e-15;
    const double disc = p * p - 4.0 * q;
    if (disc > kDiscTol) {
        const double s = std::sqrt(disc);
        root_insert(set, (-p + s) / 2.0);
        root_insert(set, (-p - s) / 2.0);
    } else if (disc >= -kDiscTol) {
        root_insert(set, -p / 2.0);
    }
}

// Returns 0 for zero, so a zero value matches neither a positive nor a negative one.
double sign_of(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

}  // namespace

extern "C" {

// Keeps roots in insertion order, unsorted and with duplicates. Once the array is full, further
// roots are dropped silently.
void root_insert(RootSet* set, double x) {
    // The negated comparison also rejects NaN, which x < 0.0 would let through.
    if (!(x >= 0.0)) {
        return;
    }
    if (set->count < static_cast<int32_t>(sizeof(set->roots) / sizeof(set->roots[0]))) {
        set->roots[set->count++] = x;
    }
}

RootSet solve_cubic(double a, double b, double c, double d) {
    RootSet set = {};
    // With no constant term x factors out, leaving a*x^2 + b*x + c. Testing this before the
    // leading coefficient still works when a vanishes too, since solve_quadratic handles the
    // linear case.
    if (std::fabs(d) < kEps) {
        root_insert(&set, 0.0);
        solve_quadratic(&set, a, b, c);
        return set;
    }
    if (std::fabs(a) < kEps) {
        solve_quadratic(&set, b, c, d);
        return set;
    }
    // Substituting x = t - s gives t^3 + p*t + 2q = 0, and the sign of D tells how many real roots
    // it has. For x^3 - 6x^2 + 11x - 6: p = -1, q = 0, D = -1/27 and s = -2.
    const double p = (a * c - b * b / 3.0) / (a * a);
    const double q = (27.0 * a * a * d + 2.0 * b * b * b - 9.0 * a * b * c) / (54.0 * a * a * a);
    const double D = p * p * p / 27.0 + q * q;
    const double s = b / (3.0 * a);
    if (D > kEps) {
        const double sq = std::sqrt(D);
        const double w1 = -q + sq;
        const double w2 = -q - sq;
        // Taking the candidate of larger magnitude avoids cancellation and keeps u away from zero
        // for the division below.
        const double u = std::cbrt(std::fabs(w1) > std::fabs(w2) ? w1 : w2);
        root_insert(&set, u - p / (3.0 * u) - s);
    } else if (D < -kEps) {
        // Cosine and sine of 30 degrees, the values for q near zero, where phi is 90 degrees and
        // the quotient below would blow up. In the example above r = 0.577, giving the roots 3, 1
        // and 2.
        double cos3 = 0.8660254037844387;
        double sin3 = 0.49999999999999994;
        if (q < -kEps) {
            const double phi = std::atan(std::sqrt(-D) / (-q));
            cos3 = std::cos(phi / 3.0);
            sin3 = std::sin(phi / 3.0);
        } else if (q > kEps) {
            // The arctangent is negative here; adding pi puts phi between 90 and 180 degrees.
            const double phi = std::atan(std::sqrt(-D) / (-q)) + M_PI;
            cos3 = std::cos(phi / 3.0);
            sin3 = std::sin(phi / 3.0);
        }
        const double r = std::cbrt(std::sqrt(q * q - D));
        const double sqrt3 = std::sqrt(3.0);
        root_insert(&set, 2.0 * r * cos3 - s);
        root_insert(&set, -r * cos3 - sqrt3 * r * sin3 - s);
        root_insert(&set, -r * cos3 + sqrt3 * r * sin3 - s);
    } else {
        // A double root at -m - s is inserted once. For x^3 - 6x^2 + 9x - 4, q = -1 and s = -2
        // give m = 1 and the roots 4 and 1.
        const double m = std::cbrt(-q);
        root_insert(&set, 2.0 * m - s);
        root_insert(&set, -m - s);
    }
    return set;
}

// Solves x^3 + a*x^2 + b*x + c. A result of 3 means three real roots, 2 means y and z hold the
// same root, and 1 means only x is a root, with y and z the real and imaginary parts of the
// complex pair.
int solve_resolvent(double* x, double* y, double* z, double a, double b, double c) {
    const double A = a / 3.0;
    const double Q = A * A - b / 3.0;
    const double R = ((2.0 * A * A - b) * A + c) / 2.0;
    const double Q3 = Q * Q * Q;
    if (R * R < Q3) {
        double ratio = R / (Q * std::sqrt(Q));
        // Rounding can push the ratio just outside [-1, 1], where acos returns NaN.
        ratio = ratio < -1.0 ? -1.0 : (ratio > 1.0 ? 1.0 : ratio);
        const double theta = std::acos(ratio) / 3.0;
        const double sq = std::sqrt(Q);
        const double ct = std::cos(theta);
        const double st = std::sin(theta);
        *x = -2.0 * sq * ct - A;
        *y = -2.0 * sq * (-ct / 2.0 - st * 0.8660254037844386) - A;
        *z = -2.0 * sq * (-ct / 2.0 + st * 0.8660254037844386) - A;
        return 3;
    }
    const double g = std::cbrt(std::sqrt(R * R - Q3) + std::fabs(R));
    // C is zero only when Q and R both vanish, a triple root at -A; the tests below then avoid
    // dividing by it.
    const double C = R < 0.0 ? g : -g;
    const double h = C == 0.0 ? C : C + Q / C;
    const double w = C == 0.0 ? 0.0 : (C - Q / C) * std::sqrt(3.0) / 2.0;
    *x = h - A;
    *y = -h / 2.0 - A;
    if (std::fabs(w) < kEps) {
        *z = *y;
        return 2;
    }
    *z = w;
    return 1;
}

// Solves x^4 + a*x^3 + b*x^2 + c*x + d by splitting it into (x^2 + p1*x + q1)(x^2 + p2*x + q2),
// where y = q1 + q2 is a root of the resolvent cubic.
RootSet solve_quart_monic(double a, double b, double c, double d) {
    RootSet set = {};
    if (std::fabs(d) < kEps && std::fabs(c) < kEps) {
        root_insert(&set, 0.0);
        const double disc = a * a - 4.0 * b;
        if (disc > kEps) {
            const double s = std::sqrt(disc);
            root_insert(&set, (-a + s) / 2.0);
            root_insert(&set, (-a - s) / 2.0);
        } else if (disc >= -kEps) {
            root_insert(&set, -a / 2.0);
        }
        return set;
    }
    // What remains is x * (x^3 + c), whose real roots are 0 and the cube root of -c.
    if (std::fabs(d) < kEps && std::fabs(a) < kEps && std::fabs(b) < kEps) {
        root_insert(&set, 0.0);
        root_insert(&set, -std::cbrt(c));
        return set;
    }
    double r[3];
    const int n = solve_resolvent(&r[0], &r[1], &r[2], -b, a * c - 4.0 * d,
                                  4.0 * b * d - a * a * d - c * c);
    double y = r[0];
    if (n > 1) {
        // With one real root, r[1] and r[2] are parts of a complex number and must not be chosen
        // as y.
        const int real_count = n == 3 ? 3 : 2;
        for (int i = 1; i < real_count; ++i) {
            if (std::fabs(r[i]) > std::fabs(y)) {
                y = r[i];
            }
        }
    }
    // q1 and q2 have sum y and product d. For roots 1, 2, 3, 4 (a = -10, b = 35, c = -50, d = 24),
    // y = 14 gives D = 100, q1 = 12, q2 = 2, p1 = -7 and p2 = -3.
    const double D = y * y - 4.0 * d;
    double p1, p2, q1, q2;
    if (std::fabs(D) < kEps) {
        q1 = q2 = y / 2.0;
        // Equal q values would make the general formula divide by zero, so p1 and p2 come from
        // their sum a and product b - y.
        const double disc = a * a - 4.0 * (b - y);
        if (std::fabs(disc) < kEps) {
            p1 = p2 = a / 2.0;
        } else {
            const double s = std::sqrt(disc);
            p1 = (a + s) / 2.0;
            p2 = (a - s) / 2.0;
        }
    } else {
        const double s = std::sqrt(D);
        q1 = (y + s) / 2.0;
        q2 = (y - s) / 2.0;
        p1 = (a * q1 - c) / (q1 - q2);
        p2 = (c - a * q2) / (q1 - q2);
    }
    solve_monic_quadratic(&set, p1, q1);
    solve_monic_quadratic(&set, p2, q2);
    return set;
}

// Takes n coefficients, highest power first, so the degree is n - 1. Horner's scheme turns {2, -3,
// 1} at x = 2 into 2, 1, 3.
double poly_eval(int n, const double* coefficients, double x) {
    if (n <= 0) {
        return 0.0;
    }
    if (std::fabs(x) < kEps) {
        return coefficients[n - 1];
    }
    if (x == 1.0) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            sum += coefficients[i];
        }
        return sum;
    }
    double value = 0.0;
    for (int i = 0; i < n; ++i) {
        value = value * x + coefficients[i];
    }
    return value;
}

// Writes n - 1 coefficients: {1, -6, 11, -6} becomes {3, -12, 11}.
void poly_derivative(int n, const double* coefficients, double* out) {
    for (int i = 0; i < n - 1; ++i) {
        out[i] = static_cast<double>(n - 1 - i) * coefficients[i];
    }
}

// Divides the derivative by n - 1 so that it stays monic. The leading input coefficient is taken
// to be 1 and never read.
void poly_monic_derivative(int n, const double* coefficients, double* out) {
    if (n < 2) {
        return;
    }
    out[0] = 1.0;
    for (int i = 1; i < n - 1; ++i) {
        out[i] = static_cast<double>(n - 1 - i) * coefficients[i] / static_cast<double>(n - 1);
    }
}

// The coefficient count is a template argument, so each supported size from 1 to 11 needs its own
// case.
double root_finding_safe_newton(int n, const double* coefficients, double lo, double hi) {
    switch (n) {
        case 1: return otg_poly::safe_newton<1>(coefficients, lo, hi);
        case 2: return otg_poly::safe_newton<2>(coefficients, lo, hi);
        case 3: return otg_poly::safe_newton<3>(coefficients, lo, hi);
        case 4: return otg_poly::safe_newton<4>(coefficients, lo, hi);
        case 5: return otg_poly::safe_newton<5>(coefficients, lo, hi);
        case 6: return otg_poly::safe_newton<6>(coefficients, lo, hi);
        case 7: return otg_poly::safe_newton<7>(coefficients, lo, hi);
        case 8: return otg_poly::safe_newton<8>(coefficients, lo, hi);
        case 9: return otg_poly::safe_newton<9>(coefficients, lo, hi);
        case 10: return otg_poly::safe_newton<10>(coefficients, lo, hi);
        case 11: return otg_poly::safe_newton<11>(coefficients, lo, hi);
        default:
            // a polynomial without coefficients is zero everywhere
            return lo;
    }
}

// Expects values of opposite sign at lo and hi. Each pass takes the midpoint, then a secant step
// from it, and shrinks the bracket around the sign change.
double root_finding_MABK(int n, const double* coefficients, double lo, double hi) {
    double flo = poly_eval(n, coefficients, lo);
    double fhi = poly_eval(n, coefficients, hi);
    if (flo == 0.0) {
        return lo;
    }
    if (fhi == 0.0) {
        return hi;
    }
    double x = lo;
    for (int it = 0; it < 128; ++it) {
        const double m = (lo + hi) / 2.0;
        const double fm = poly_eval(n, coefficients, m);
        if (std::fabs(fm) < kRootTol) {
            return m;
        }
        double keep, fk;
        // Keep the end whose sign differs from the midpoint's, so the root lies between the two.
        if (sign_of(fm) != sign_of(flo)) {
            keep = lo;
            fk = flo;
        } else {
            keep = hi;
            fk = fhi;
        }
        if (fk == fm) {
            return m;
        }
        // For x^2 - 2 on [1, 2], m = 1.5 and keep = 1 give x = 1.4, and the bracket becomes [1.4,
        // 1.5].
        x = m - fm * (keep - m) / (fk - fm);
        const double fx = poly_eval(n, coefficients, x);
        if (std::fabs(fx) < kRootTol) {
            return x;
        }
        double other, fo;
        if (sign_of(fx) == sign_of(fm)) {
            // The step landed on the midpoint's side, so keep stays an end. Scaling down its
            // stored value pulls later secants towards it and stops that end from stalling; fk is
            // then no longer the polynomial's true value.
            double scale = 1.0 - fx / fm;
            if (scale < 0.0) {
                scale = 0.5;
            }
            fk *= scale;
            other = keep;
            fo = fk;
        } else {
            other = m;
            fo = fm;
        }
        if (std::fabs(x - other) < kRootTol) {
            return std::fabs(fx) < std::fabs(fo) ? x : other;
        }
        // The secant point can lie on either side of the other end, so the ends are reordered to
        // keep lo below hi.
        if (x < other) {
            lo = x;
            flo = fx;
            hi = other;
            fhi = fo;
        } else {
            lo = other;
            flo = fo;
            hi = x;
            fhi = fx;
        }
    }
    return x;
}

}  // extern "C"
