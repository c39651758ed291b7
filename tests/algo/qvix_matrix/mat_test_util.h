// Shared helpers of the value-matrix tests: builders, double references.
#pragma once

#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

#include "qvix_matrix.h"

namespace mt {

using DMat = std::vector<std::vector<double>>;

// Builds float matrices for the code under test and the double references they are compared with.
// to_d and from_d cross between the two forms, while products, transposes and determinants are
// worked out on DMat alone. The random builders share a generator passed by reference, so the
// order of calls decides which numbers each one gets. Shapes are not checked: make needs at least
// rows * cols values in row order, and the double helpers expect rectangular operands of matching
// size.
inline Mat make(int rows, int cols, std::initializer_list<float> v)
{
    Mat m = mat_init(rows, cols);
    auto it = v.begin();
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) m.data[i][j] = *it++;
    return m;
}

inline DMat to_d(const Mat& m)
{
    DMat d(m.rows, std::vector<double>(m.cols));
    for (int i = 0; i < m.rows; ++i)
        for (int j = 0; j < m.cols; ++j) d[i][j] = m.data[i][j];
    return d;
}

inline Mat from_d(const DMat& d)
{
    // An empty d has no first row to measure, so it becomes a 0 x 0 matrix instead of reading
    // d[0].
    Mat m = mat_init(static_cast<int>(d.size()), d.empty() ? 0 : static_cast<int>(d[0].size()));
    for (int i = 0; i < m.rows; ++i)
        for (int j = 0; j < m.cols; ++j) m.data[i][j] = static_cast<float>(d[i][j]);
    return m;
}

inline DMat mul(const DMat& a, const DMat& b)
{
    DMat c(a.size(), std::vector<double>(b[0].size(), 0.0));
    // The inner loop runs over the rows of b, so a must have exactly that many columns.
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b[0].size(); ++j)
            for (size_t k = 0; k < b.size(); ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

inline DMat tr(const DMat& a)
{
    DMat t(a[0].size(), std::vector<double>(a.size()));
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a[0].size(); ++j) t[j][i] = a[i][j];
    return t;
}

inline DMat eye(int n)
{
    DMat I(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) I[i][i] = 1.0;
    return I;
}

inline double max_abs_diff(const DMat& a, const DMat& b)
{
    double m = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a[0].size(); ++j) m = std::max(m, std::fabs(a[i][j] - b[i][j]));
    return m;
}

inline DMat random_d(std::mt19937& rng, int rows, int cols, double lo = -1.0, double hi = 1.0)
{
    std::uniform_real_distribution<double> u(lo, hi);
    DMat d(rows, std::vector<double>(cols));
    for (auto& r : d)
        for (auto& x : r) x = static_cast<float>(u(rng));  // exactly representable in float
    return d;
}

// Random orthogonal matrix: Gram-Schmidt in double on random columns.
inline DMat random_orthogonal(std::mt19937& rng, int n)
{
    DMat a = random_d(rng, n, n);
    DMat q(n, std::vector<double>(n, 0.0));
    for (int j = 0; j < n; ++j) {
        // Columns 0 to j-1 of q are already orthonormal; v starts as column j of a and loses its
        // component along each of them.
        std::vector<double> v(n);
        for (int i = 0; i < n; ++i) v[i] = a[i][j];
        // The second pass removes what rounding leaves behind when the first one cancels most of
        // v.
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < j; ++k) {
                // The projection uses the v already reduced by earlier columns, which loses less
                // accuracy than projecting the original column.
                double d = 0.0;
                for (int i = 0; i < n; ++i) d += q[i][k] * v[i];
                for (int i = 0; i < n; ++i) v[i] -= d * q[i][k];
            }
        double nv = 0.0;
        for (double x : v) nv += x * x;
        nv = std::sqrt(nv);
        for (int i = 0; i < n; ++i) q[i][j] = v[i] / nv;
    }
    return q;
}

// Rows x cols matrix with the given singular values (descending, min(rows, cols) of them).
inline DMat with_singular_values(std::mt19937& rng, int rows, int cols, const std::vector<double>& sigma)
{
    DMat S(rows, std::vector<double>(cols, 0.0));
    // More than min(rows, cols) values would index outside S; fewer leave zero singular values and
    // so a lower rank.
    for (size_t i = 0; i < sigma.size(); ++i) S[i][i] = sigma[i];
    // Orthogonal factors on both sides change the singular vectors but not the singular values.
    return mul(mul(random_orthogonal(rng, rows), S), tr(random_orthogonal(rng, cols)));
}

// Determinant by cofactor expansion in double: an oracle independent of elimination.
inline double cofactor_det(const DMat& a)
{
    const size_t n = a.size();
    if (n == 1) return a[0][0];
    double s = 0.0;
    for (size_t c = 0; c < n; ++c) {
        DMat m;
        for (size_t i = 1; i < n; ++i) {
            std::vector<double> row;
            for (size_t j = 0; j < n; ++j)
                if (j != c) row.push_back(a[i][j]);
            m.push_back(row);
        }
        // Expands along row 0 with alternating signs: {1, 2; 3, 4} gives 1 * 4 - 2 * 3 = -2. The
        // work grows as n factorial, so keep n small.
        s += ((c % 2) ? -1.0 : 1.0) * a[0][c] * cofactor_det(m);
    }
    return s;
}

}  // namespace mt
