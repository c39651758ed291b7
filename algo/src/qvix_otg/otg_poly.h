// Polynomials of a degree fixed at compile time for the profile solvers: the
// same arithmetic as poly_eval, poly_derivative and root_finding_safe_newton,
// inlined and unrolled.
#ifndef OTG_POLY_H
#define OTG_POLY_H

#include <cmath>

#include "otg_define.h"

namespace otg_poly {

constexpr double kEps = 2.220446049250313e-16;

// std::fmax and std::fmin, NaN rules included, without the call into libm
// that the compiler makes for them.
inline double max_of(double a, double b) { return (a > b || b != b) ? a : b; }
inline double min_of(double a, double b) { return (a < b || b != b) ? a : b; }

// N coefficients, highest degree first.
template <int N>
inline double eval(const double* c, double x) {
    if constexpr (N <= 0) {
        return 0.0;
    } else {
        if (std::fabs(x) < kEps) {
            return c[N - 1];
        }
        if (x == 1.0) {
            double sum = 0.0;
            for (int i = 0; i < N; ++i) {
                sum += c[i];
            }
            return sum;
        }
        double value = 0.0;
        for (int i = 0; i < N; ++i) {
            value = value * x + c[i];
        }
        return value;
    }
}

template <int N>
inline void derivative(const double* c, double* out) {
    for (int i = 0; i < N - 1; ++i) {
        out[i] = static_cast<double>(N - 1 - i) * c[i];
    }
}

inline void insert(RootSet* set, double x) {
    if (x >= 0.0 && set->count < 10) {
        set->roots[set->count++] = x;
    }
}

// Stable ascending sort of a few values.
inline void sort(double* v, int n) {
    for (int i = 1; i < n; ++i) {
        const double x = v[i];
        int k = i - 1;
        while (k >= 0 && v[k] > x) {
            v[k + 1] = v[k];
            --k;
        }
        v[k + 1] = x;
    }
}

// Bracketed Newton iteration on [lo, hi] of a polynomial with N coefficients.
template <int N>
inline double safe_newton(const double* c, double lo, double hi) {
    const double flo = eval<N>(c, lo);
    const double fhi = eval<N>(c, hi);
    if (flo == 0.0) {
        return lo;
    }
    if (fhi == 0.0) {
        return hi;
    }
    double deriv[N];
    derivative<N>(c, deriv);
    double xl = lo, xh = hi;
    if (flo > 0.0) {
        xl = hi;
        xh = lo;
    }
    double x = (lo + hi) / 2.0;
    double dx_old = std::fabs(hi - lo);
    double dx = dx_old;
    double f = eval<N>(c, x);
    double df = eval<N - 1>(deriv, x);
    for (int it = 0; it < 128; ++it) {
        const bool leaves = ((x - xh) * df - f) * ((x - xl) * df - f) > 0.0;
        if (leaves || std::fabs(2.0 * f) > std::fabs(dx_old * df)) {
            dx_old = dx;
            dx = (xh - xl) / 2.0;
            const double prev = x;
            x = xl + dx;
            if (prev == x) {
                break;
            }
        } else {
            dx_old = dx;
            dx = f / df;
            const double prev = x;
            x -= dx;
            if (prev == x) {
                break;
            }
        }
        if (std::fabs(dx) < 1e-14) {
            break;
        }
        f = eval<N>(c, x);
        df = eval<N - 1>(deriv, x);
        if (f < 0.0) {
            xl = x;
        } else {
            xh = x;
        }
    }
    return x;
}

// One Newton step on a polynomial of degree DEG when it lowers |P|; f is P(x)
// on entry and P of the result on exit.
template <int DEG>
inline double polish(const double* c, const double* d, double x, double* f) {
    const double df = eval<DEG>(d, x);
    if (std::fabs(df) > kEps) {
        const double nx = x - *f / df;
        if (std::isfinite(nx)) {
            const double fn = eval<DEG + 1>(c, nx);
            if (std::fabs(fn) <= std::fabs(*f)) {
                *f = fn;
                return nx;
            }
        }
    }
    return x;
}

}  // namespace otg_poly

#endif
