// Inverse, determinant, rank and the factorisations of the value matrix.
#include <cmath>
#include <cstdio>

#include "qvix_matrix.h"

namespace {

// Largest finite float; mat_inv compares its multipliers with it to catch overflow to infinity.
constexpr float kFloatMax = 3.4028235e38f;

int min_dim(const Mat& A) { return A.rows < A.cols ? A.rows : A.cols; }

void exchange_rows(Mat& W, int a, int b, int n)
{
    if (a == b) return;
    for (int j = 0; j < n; ++j) {
        const float t = W.data[a][j];
        W.data[a][j] = W.data[b][j];
        W.data[b][j] = t;
    }
}

void exchange_cols(Mat& W, int a, int b, int n)
{
    if (a == b) return;
    for (int i = 0; i < n; ++i) {
        const float t = W.data[i][a];
        W.data[i][a] = W.data[i][b];
        W.data[i][b] = t;
    }
}

// Laplace expansion along the first of the rows row0.. over the listed columns.
// Zero entries are skipped only when the whole matrix is finite, where their
// term is exactly zero anyway; this keeps sparse fallbacks from going factorial.
float laplace(const Mat& A, int row0, const int* cols, int m, bool finite)
{
    if (m == 1) return A.data[row0][cols[0]];
    if (m == 2) {
        const float a00 = A.data[row0][cols[0]], a01 = A.data[row0][cols[1]];
        const float a10 = A.data[row0 + 1][cols[0]], a11 = A.data[row0 + 1][cols[1]];
        return std::fma(a00, a11, -(a01 * a10));
    }
    int sub[MAT_MAX_DIM];
    float sum = 0.0f;
    for (int i = 0; i < m; ++i) {
        const float a = A.data[row0][cols[i]];
        if (finite && a == 0.0f) continue;
        int k = 0;
        for (int j = 0; j < m; ++j)
            if (j != i) sub[k++] = cols[j];
        const float term = a * laplace(A, row0 + 1, sub, m - 1, finite);
        // The sign follows the position i within cols, not the matrix column number, because cols
        // has already lost the columns used by the rows above.
        sum += (i & 1) ? -term : term;
    }
    return sum;
}

// A matrix one column wide has nothing above the diagonal and gives 0. NaN entries fail the
// comparison and are passed over.
float strict_upper_abs_max(const Mat& R)
{
    float m = 0.0f;
    for (int i = 0; i < R.rows; ++i)
        for (int j = i + 1; j < R.cols; ++j)
            if (std::fabs(R.data[i][j]) > m) m = std::fabs(R.data[i][j]);
    return m;
}

// Unshifted QR iteration shared by both eigen solvers; V collects the Q factors
// when given.
Mat qr_iterate(Mat B, int max_iter, float tol, Mat* V)
{
    if (max_iter < 1) max_iter = 1;
    Mat Q, R;
    for (int it = 0; it < max_iter; ++it) {
        mat_qr(B, &Q, &R);
        // R*Q equals Q^T*B*Q, so the eigenvalues stay the same from step to step. For a symmetric
        // matrix R tends to a diagonal, which is what the exit test measures.
        B = mat_mult(R, Q);
        // V is updated before the exit test, so it also includes the Q that belongs to the
        // returned R. The caller must start it as the identity.
        if (V != nullptr) *V = mat_mult(*V, Q);
        if (strict_upper_abs_max(R) < tol) break;
    }
    return R;
}

}  // namespace

extern "C" {

// Gauss-Jordan elimination in place with full pivoting. Returns 1 on success, 0 for a non-square
// matrix or a null out, and -1 when a multiplier turns NaN or infinite; out is written on success
// alone.
int mat_inv(Mat A, Mat* out)
{
    if (A.rows != A.cols || out == nullptr) return 0;
    const int n = A.rows;
    Mat W = A;
    int rk[MAT_MAX_DIM], ck[MAT_MAX_DIM];
    float g[MAT_MAX_DIM], h[MAT_MAX_DIM];
    for (int k = 0; k < n; ++k) {
        // If the remaining block is all zero, best stays 0 and so does the pivot, and the
        // divisions below then give NaN or infinity and end the call with -1.
        float best = 0.0f;
        int r = k, c = k;
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j)
                if (std::fabs(W.data[i][j]) > best) {
                    best = std::fabs(W.data[i][j]);
                    r = i;
                    c = j;
                }
        rk[k] = r;
        ck[k] = c;
        exchange_rows(W, r, k, n);
        exchange_cols(W, c, k, n);

        const float p = W.data[k][k];
        for (int l = 0; l < n; ++l) {
            if (l == k) {
                g[l] = 1.0f / p;
                h[l] = 1.0f;
            } else {
                g[l] = -W.data[k][l] / p;
                h[l] = W.data[l][k];
            }
            if (std::isnan(g[l]) || std::fabs(g[l]) > kFloatMax) return -1;
        }
        // Row and column k can be cleared because g and h already hold them. The update below then
        // fills in 1/p at the pivot, g along the row and h/p down the column.
        for (int l = 0; l < n; ++l) {
            W.data[k][l] = 0.0f;
            W.data[l][k] = 0.0f;
        }
        for (int m = 0; m < n; ++m)
            for (int l = 0; l < n; ++l) W.data[m][l] = std::fma(h[m], g[l], W.data[m][l]);
    }
    // Swaps are undone in reverse order with the roles exchanged, since a row swap in A is a
    // column swap in its inverse. For {{0, 2}, {4, 0}} the rows are swapped first, the reduced
    // result is {{0.25, 0}, {0, 0.5}}, and swapping its columns gives {{0, 0.25}, {0.5, 0}}.
    for (int k = n - 1; k >= 0; --k) {
        exchange_cols(W, rk[k], k, n);
        exchange_rows(W, ck[k], k, n);
    }
    *out = W;
    return 1;
}

// An empty or non-square matrix gives 0 here, whereas mat_det returns 1 for an empty one and
// infinity for a non-square one.
float directCalculateDetA(Mat A)
{
    if (A.rows != A.cols || A.rows <= 0) return 0.0f;
    bool finite = true;
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j)
            if (!std::isfinite(A.data[i][j])) finite = false;
    int cols[MAT_MAX_DIM];
    for (int j = 0; j < A.cols; ++j) cols[j] = j;
    return laplace(A, 0, cols, A.rows, finite);
}

// Eliminates below the diagonal without swapping rows, so the determinant is the plain product of
// the pivots. For {{2, 1}, {4, 5}} f is 2, the last pivot is 5 - 2*1 = 3 and the result is 6.
float mat_det(Mat A)
{
    if (A.rows != A.cols) {
        std::fputs("A is not a square matrix.", stderr);
        return INFINITY;
    }
    const int n = A.rows;
    if (n <= 0) return 1.0f;
    if (n == 1) return A.data[0][0];
    Mat W = A;
    for (int k = 0; k < n - 1; ++k) {
        // Subtracting a multiple of one row from another keeps the determinant, so the partly
        // reduced W can be expanded in place of A.
        if (W.data[k][k] == 0.0f) return directCalculateDetA(W);
        for (int i = k + 1; i < n; ++i) {
            const float f = W.data[i][k] / W.data[k][k];
            for (int j = k; j < n; ++j) W.data[i][j] = std::fma(-W.data[k][j], f, W.data[i][j]);
        }
    }
    float det = W.data[0][0];
    for (int i = 1; i < n; ++i) det *= W.data[i][i];
    return det;
}

int mat_rank(Mat A, int transpose, float tol)
{
    if (transpose == 1) A = mat_T(A);
    const int m = A.rows, n = A.cols;
    const int kmax = m < n ? m : n;
    int k = 0;
    for (; k < kmax; ++k) {
        int r = k;
        float best = std::fabs(A.data[k][k]);
        for (int i = k + 1; i < m; ++i)
            if (std::fabs(A.data[i][k]) > best) {
                best = std::fabs(A.data[i][k]);
                r = i;
            }
        // The negated test also stops the loop when the pivot or the tolerance is NaN.
        if (!(best > tol)) break;
        exchange_rows(A, r, k, n);
        for (int i = k + 1; i < m; ++i) {
            const float f = A.data[i][k] / A.data[k][k];
            for (int j = 0; j < n; ++j) A.data[i][j] -= f * A.data[k][j];
        }
    }
    return k;
}

// Rows are not exchanged, so no permutation is returned and each pivot u[k][k] that is divided by
// must be non-zero.
int mat_lu(Mat A, Mat* L, Mat* U, float tol)
{
    if (L == nullptr || U == nullptr) return 0;
    Mat l = mat_eye(A.rows, A.rows);
    Mat u = A;
    for (int k = 0; k + 1 < A.cols; ++k) {
        for (int i = k + 1; i < A.rows; ++i) {
            const float f = u.data[i][k] / u.data[k][k];
            l.data[i][k] = f;
            for (int j = k; j < A.cols; ++j) u.data[i][j] = std::fma(-f, u.data[k][j], u.data[i][j]);
        }
    }
    *L = l;
    *U = u;
    // L and U are already stored at this point, so a result of 0 can come with filled outputs. The
    // size test must precede the read of the last element, whose index would otherwise be
    // negative.
    if (A.rows <= 0 || A.cols <= 0) return 0;
    return std::fabs(u.data[A.rows - 1][A.cols - 1]) >= tol ? 1 : 0;
}

// Householder reflections: r collects them from the left and q from the right, which keeps q*r
// equal to A throughout. Either output may be null.
void mat_qr(Mat A, Mat* Q, Mat* R)
{
    const int m = A.rows;
    Mat q = mat_eye(m, m);
    Mat r = A;
    const int steps = min_dim(A);
    for (int k = 0; k < steps; ++k) {
        Mat v = vec_zeros(m - k);
        for (int a = 0; a < m - k; ++a) v.data[a][0] = r.data[k + a][k];
        // A zero diagonal entry takes the + sign: with no shift the reflection
        // would not clear the column below it.
        const float nv = vec_norm2(v);
        // Adding the norm with the sign of the entry avoids cancellation. For the column (3, 4)
        // the norm is 5, v becomes (8, 4), and the reflection leaves (-5, 0), so diagonal entries
        // of R can be negative.
        v.data[0][0] += v.data[0][0] < 0.0f ? -nv : nv;
        const float nu = vec_norm2(v);
        if (nu == 0.0f) continue;  // column already zero: nothing to reflect
        v = vec_kV(v, 1.0f / nu);
        Mat H = mat_eye(m, m);
        for (int a = 0; a < m - k; ++a)
            for (int b = 0; b < m - k; ++b) H.data[k + a][k + b] -= 2.0f * v.data[a][0] * v.data[b][0];
        r = mat_mult(H, r);
        q = mat_mult(q, H);
    }
    if (Q != nullptr) *Q = q;
    if (R != nullptr) *R = r;
}

int mat_eig(Mat A, int max_iter, Mat* out, float tol)
{
    if (A.rows != A.cols || out == nullptr) return 0;
    const Mat R = qr_iterate(A, max_iter, tol, nullptr);
    Mat d = vec_zeros(A.rows);
    // R's diagonal carries the arbitrary signs of the reflections, so the magnitude is reported.
    for (int i = 0; i < A.rows; ++i) d.data[i][0] = std::fabs(R.data[i][i]);
    *out = d;
    return 1;
}

int mat_hermitian_eig(Mat A, int max_iter, Mat* values, Mat* vectors, float tol)
{
    if (mat_is_hermitian(A) != 1 || values == nullptr || vectors == nullptr) return -1;
    const int n = A.rows;
    Mat V = mat_eye(A.rows, A.cols);
    const Mat R = qr_iterate(A, max_iter, tol, &V);
    Mat d = vec_zeros(n);
    for (int i = 0; i < n; ++i) {
        float di = R.data[i][i];
        // the reflections leave the sign of each diagonal entry undetermined
        const Mat shifted = mat_sub(A, mat_kM(mat_eye(n, n), di));
        if (std::fabs(mat_det(shifted)) > 1e-16f) di = -di;
        d.data[i][0] = di;
    }
    *values = d;
    *vectors = V;
    return 0;
}

void mat_svd(Mat A, Mat* U, Mat* S, Mat* V)
{
    const Mat At = mat_T(A);
    // mat_hermitian_eig leaves its outputs alone when it refuses the input, so these starting
    // values are what the rest of the function would then work with.
    Mat l1 = vec_zeros(0), l2 = vec_zeros(0);
    Mat u = mat_eye(A.rows, A.rows), v = mat_eye(A.cols, A.cols);
    mat_hermitian_eig(mat_mult(A, At), 1000, &l1, &u, 1e-16f);
    mat_hermitian_eig(mat_mult(At, A), 1000, &l2, &v, 1e-16f);

    Mat s = mat_init(A.rows, A.cols);
    const int k = l1.rows < l2.rows ? l1.rows : l2.rows;
    // Eigenvalues of A*A^T are squared singular values; fabs keeps a small or sign-flipped
    // negative out of the square root.
    for (int i = 0; i < k; ++i) s.data[i][i] = std::sqrt(std::fabs(l1.data[i][0]));
    for (int i = 0; i < k; ++i) {
        const Mat ui = mat_get_Mcol_j(u, i + 1);
        const Mat vi = mat_get_Mcol_j(v, i + 1);
        // U and V come from separate eigen problems, so their column signs need not agree. A*v =
        // s*u must hold for each pair, and u is negated where -u fits better.
        const Mat Av = mat_mult(A, vi);
        const float r = vec_norm2(mat_sub(Av, mat_kM(ui, s.data[i][i])));
        // Single-precision eigenvectors leave residuals near 1e-5 even with the
        // right sign, so the flip must also fit better than the column kept.
        if (r > 1e-5f && vec_norm2(mat_add(Av, mat_kM(ui, s.data[i][i]))) < r)
            mat_set_Mcol_j(vec_minus(ui), i + 1, &u);
    }
    if (U != nullptr) *U = u;
    if (S != nullptr) *S = s;
    if (V != nullptr) *V = v;
}

Mat mat_pinv_svd(Mat A)
{
    Mat U, S, V;
    mat_svd(A, &U, &S, &V);
    Mat P = mat_init(A.cols, A.rows);
    const int k = min_dim(A);
    for (int i = 0; i < k; ++i)
        if (std::fabs(S.data[i][i]) > 1e-5f) P.data[i][i] = 1.0f / S.data[i][i];
    return mat_mult(mat_mult(V, P), mat_T(U));
}

// Uses the plain inverse for a square matrix, (A^T*A)^-1*A^T for a tall one and A^T*(A*A^T)^-1 for
// a wide one. This needs full rank; if mat_inv fails, the result is mat_init(0, 0).
Mat mat_pinv(Mat A)
{
    Mat res = mat_init(A.cols, A.rows);
    Mat inv;
    const Mat At = mat_T(A);
    if (A.rows == A.cols) {
        if (mat_inv(A, &inv) != 1) return mat_init(0, 0);
        res = inv;
    } else if (A.rows > A.cols) {
        if (mat_inv(mat_mult(At, A), &inv) != 1) return mat_init(0, 0);
        res = mat_mult(inv, At);
    } else {
        if (mat_inv(mat_mult(A, At), &inv) != 1) return mat_init(0, 0);
        res = mat_mult(At, inv);
    }
    return res;
}

float mat_cond(Mat A)
{
    const int k = min_dim(A);
    if (k <= 0) return NAN;
    Mat l;
    mat_eig(mat_mult(mat_T(A), A), 1000, &l, 1e-10f);
    // The eigenvalues of A^T*A are squared singular values, hence the root: 16 and 4 give 2. The
    // first and last of the leading k are taken as largest and smallest, relying on the order in
    // which the QR iteration settles. For a wide A the entries past k are the extra zeros.
    return std::sqrt(l.data[0][0] / l.data[k - 1][0]);
}

}  // extern "C"
