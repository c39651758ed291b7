// 9 x 9 value matrix: transpose, product, double-precision inverse, 3 x 3 rank.
#include "matrix_tool.h"

#include <cmath>
#include <cstring>

namespace {

// Clears the entire record before the shape goes in, so entries beyond rows x cols read as zero.
// The shape is stored as given; both counts must fit within ALGO_MATRIX_DIM.
AlgoMatrix zeroed(int rows, int cols)
{
    AlgoMatrix m;
    std::memset(&m, 0, sizeof m);
    m.rows = rows;
    m.cols = cols;
    return m;
}

}  // namespace

extern "C" {

AlgoMatrix algo_matrix_tool_t(AlgoMatrix A)
{
    AlgoMatrix T = zeroed(A.cols, A.rows);
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) T.data[j][i] = A.data[i][j];
    return T;
}

// The inner length comes from A.cols alone, so B must have that many rows.
AlgoMatrix algo_matrix_tool_m(AlgoMatrix A, AlgoMatrix B)
{
    AlgoMatrix C = zeroed(A.rows, B.cols);
    for (int i = 0; i < A.rows; ++i) {
        for (int j = 0; j < B.cols; ++j) {
            double s = 0.0;
            for (int k = 0; k < A.cols; ++k) {
                // Each product is rounded to float before it joins the double sum. Multiplying in
                // double instead would change the low bits of the results.
                const float p = A.data[i][k] * B.data[k][j];
                s += static_cast<double>(p);
            }
            C.data[i][j] = static_cast<float>(s);
        }
    }
    return C;
}

// In-place Gauss-Jordan with complete pivoting. Each step moves the largest remaining entry to the
// diagonal and exchanges it, and the final loop undoes the swaps. A singular matrix leaves a zero
// pivot, and the division then spreads inf or NaN.
AlgoMatrix algo_matrix_tool_inv(AlgoMatrix A)
{
    const int n = A.rows;
    float W[ALGO_MATRIX_DIM][ALGO_MATRIX_DIM];
    std::memcpy(W, A.data, sizeof W);
    int rk[ALGO_MATRIX_DIM], ck[ALGO_MATRIX_DIM];
    double g[ALGO_MATRIX_DIM], h[ALGO_MATRIX_DIM];

    auto swap_rows = [&](int a, int b) {
        if (a == b) return;
        for (int j = 0; j < n; ++j) {
            const float t = W[a][j];
            W[a][j] = W[b][j];
            W[b][j] = t;
        }
    };
    auto swap_cols = [&](int a, int b) {
        if (a == b) return;
        for (int i = 0; i < n; ++i) {
            const float t = W[i][a];
            W[i][a] = W[i][b];
            W[i][b] = t;
        }
    };

    for (int k = 0; k < n; ++k) {
        float best = 0.0f;
        int r = k, c = k;
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j)
                if (std::fabs(W[i][j]) > best) {
                    best = std::fabs(W[i][j]);
                    r = i;
                    c = j;
                }
        rk[k] = r;
        ck[k] = c;
        swap_rows(r, k);
        swap_cols(c, k);

        // g is the negated pivot row over p and h the pivot column, both saved before row and
        // column k are cleared. One update h[m] * g[l] then yields all four cases: 1/p at the
        // pivot, -row/p, column/p, and the usual elimination elsewhere.
        const double p = W[k][k];
        for (int l = 0; l < n; ++l) {
            if (l == k) {
                g[l] = 1.0 / p;
                h[l] = 1.0;
            } else {
                g[l] = -static_cast<double>(W[k][l]) / p;
                h[l] = W[l][k];
            }
        }
        for (int l = 0; l < n; ++l) {
            W[k][l] = 0.0f;
            W[l][k] = 0.0f;
        }
        for (int m = 0; m < n; ++m)
            for (int l = 0; l < n; ++l) W[m][l] = static_cast<float>(h[m] * g[l] + static_cast<double>(W[m][l]));
    }
    // A row swap in A is a column swap in its inverse, so the recorded rows drive column swaps and
    // vice versa, last swap first. For [[2, 1], [0, 4]] the pivot 4 moves to the front, and
    // undoing that gives [[0.5, -0.125], [0, 0.25]].
    for (int k = n - 1; k >= 0; --k) {
        swap_cols(rk[k], k);
        swap_rows(ck[k], k);
    }

    AlgoMatrix out = zeroed(n, A.cols);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) out.data[i][j] = W[i][j];
    return out;
}

// Counts pivots of the upper-left 3 x 3 block and never reads rows or cols. Input entries below
// 1e-4 in magnitude become zero first, so diag(1, 0.00001, 1) has rank 2.
int algo_rank(AlgoMatrix A)
{
    float M[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M[i][j] = std::fabs(A.data[i][j]) < 1e-4f ? 0.0f : A.data[i][j];

    int rank = 0;
    for (int c = 0; c < 3 && rank < 3; ++c) {
        // rank doubles as the next pivot row: a column without a pivot is skipped and leaves that
        // row free for the next column.
        const int top = rank;
        int piv = top;
        for (int i = top + 1; i < 3; ++i)
            if (std::fabs(M[i][c]) > std::fabs(M[piv][c])) piv = i;
        if (M[piv][c] == 0.0f) continue;
        if (piv != top)
            for (int j = 0; j < 3; ++j) {
                const float t = M[piv][j];
                M[piv][j] = M[top][j];
                M[top][j] = t;
            }
        const float p = M[top][c];
        for (int i = 0; i < 3; ++i) {
            if (i == top) continue;
            const float f = M[i][c] / p;
            for (int j = 0; j < 3; ++j) M[i][j] -= f * M[top][j];
        }
        for (int j = 0; j < 3; ++j) M[top][j] /= p;
        ++rank;
    }
    return rank;
}

}  // extern "C"
