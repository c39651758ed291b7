// Dense value matrix: construction, access, products, vectors, conversions.
#include "qvix_matrix.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// A 0 x 0 shape is how a size mismatch is reported, so callers have to check rows or cols.
Mat empty_of(Mat m)
{
    m.rows = 0;
    m.cols = 0;
    return m;
}

// Takes the longer side as the length, but its users index column 0, so vectors should be stored
// as columns.
int vec_len(const Mat& v) { return v.rows > v.cols ? v.rows : v.cols; }

// Capacity of each half in merge_sort, which caps the sortable length at 2000.
constexpr int kSortHalf = 1000;

}  // namespace

extern "C" {

// Clearing the full record also matters for mat_is_equal, which compares the unused storage too.
Mat mat_init(int rows, int cols)
{
    Mat m;
    std::memset(&m, 0, sizeof m);
    m.rows = rows;
    m.cols = cols;
    return m;
}

Mat mat_zeros(int rows, int cols) { return mat_init(rows, cols); }

// A rectangular shape gets ones up to the shorter side.
Mat mat_eye(int rows, int cols)
{
    Mat m = mat_init(rows, cols);
    const int n = rows < cols ? rows : cols;
    for (int i = 0; i < n; ++i) m.data[i][i] = 1.0f;
    return m;
}

Mat vec_zeros(int n) { return mat_init(n, 1); }

Mat vec_init(int n) { return mat_init(n, 1); }

// The shape of A must be set beforehand, as it determines how many values are read. They are
// packed by rows: for a 2 x 3 matrix, values[3] lands in row 1, column 0.
void mat_set_value(Mat* A, const float* values)
{
    if (A == nullptr || values == nullptr) return;
    for (int i = 0; i < A->rows; ++i)
        for (int j = 0; j < A->cols; ++j) A->data[i][j] = values[i * A->cols + j];
}

// Row and column numbers count from 1 here and in the getters, setters and swaps that follow,
// whereas data is indexed from 0. Passing 0 would address storage before the first row.
Mat mat_get_Mrow_i(Mat A, int i)
{
    Mat r = mat_init(1, A.cols);
    for (int j = 0; j < A.cols; ++j) r.data[0][j] = A.data[i - 1][j];
    return r;
}

Mat mat_get_Mcol_j(Mat A, int j)
{
    Mat c = mat_init(A.rows, 1);
    for (int i = 0; i < A.rows; ++i) c.data[i][0] = A.data[i][j - 1];
    return c;
}

// Copies as many entries as r has columns; the width of A is not consulted.
void mat_set_Mrow_i(Mat r, int i, Mat* A)
{
    if (A == nullptr) return;
    for (int j = 0; j < r.cols; ++j) A->data[i - 1][j] = r.data[0][j];
}

void mat_set_Mcol_j(Mat c, int j, Mat* A)
{
    if (A == nullptr) return;
    for (int i = 0; i < c.rows; ++i) A->data[i][j - 1] = c.data[i][0];
}

void swap_row(Mat* A, int i, int k)
{
    if (A == nullptr) return;
    for (int j = 0; j < A->cols; ++j) {
        const float t = A->data[i - 1][j];
        A->data[i - 1][j] = A->data[k - 1][j];
        A->data[k - 1][j] = t;
    }
}

void swap_col(Mat* A, int j, int k)
{
    if (A == nullptr) return;
    for (int i = 0; i < A->rows; ++i) {
        const float t = A->data[i][j - 1];
        A->data[i][j - 1] = A->data[i][k - 1];
        A->data[i][k - 1] = t;
    }
}

Mat mat_T2R(Mat T)
{
    Mat R = mat_init(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) R.data[i][j] = T.data[i][j];
    return R;
}

Mat mat_T2p(Mat T)
{
    Mat p = mat_init(3, 1);
    for (int i = 0; i < 3; ++i) p.data[i][0] = T.data[i][3];
    return p;
}

// Returns T as given; no inversion happens here.
Mat mat_homogen_trans_inv(Mat T) { return T; }

// Accumulates in float with fused multiply-add, so each term is rounded once. If the inner sizes
// differ, the result is 0 x 0.
Mat mat_mult(Mat A, Mat B)
{
    Mat C = mat_init(A.rows, B.cols);
    if (A.cols != B.rows) return empty_of(C);
    for (int i = 0; i < A.rows; ++i) {
        for (int j = 0; j < B.cols; ++j) {
            float x = 0.0f;
            for (int k = 0; k < A.cols; ++k) x = std::fma(A.data[i][k], B.data[k][j], x);
            C.data[i][j] = x;
        }
    }
    return C;
}

Mat mat_T(Mat A)
{
    Mat T = mat_init(A.cols, A.rows);
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) T.data[j][i] = A.data[i][j];
    return T;
}

Mat mat_add(Mat A, Mat B)
{
    Mat C = mat_init(A.rows, A.cols);
    if (A.rows != B.rows || A.cols != B.cols) return empty_of(C);
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) C.data[i][j] = A.data[i][j] + B.data[i][j];
    return C;
}

Mat mat_sub(Mat A, Mat B)
{
    Mat C = mat_init(A.rows, A.cols);
    if (A.rows != B.rows || A.cols != B.cols) return empty_of(C);
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) C.data[i][j] = A.data[i][j] - B.data[i][j];
    return C;
}

// A is the function's own copy, so it is scaled in place and the caller's matrix stays as it was.
Mat mat_kM(Mat A, float k)
{
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) A.data[i][j] *= k;
    return A;
}

// Works both ways: a row or column vector becomes a diagonal matrix, and a matrix gives its
// diagonal as a column. A 1 x 1 input matches no branch and gives 0 x 0.
Mat mat_diag(Mat A)
{
    if (A.rows == 1 && A.cols > 1) {
        Mat D = mat_init(A.cols, A.cols);
        for (int i = 0; i < A.cols; ++i) D.data[i][i] = A.data[0][i];
        return D;
    }
    if (A.cols == 1 && A.rows > 1) {
        Mat D = mat_init(A.rows, A.rows);
        for (int i = 0; i < A.rows; ++i) D.data[i][i] = A.data[i][0];
        return D;
    }
    if (A.rows > 1 && A.cols > 1) {
        const int n = A.rows < A.cols ? A.rows : A.cols;
        Mat d = mat_init(n, 1);
        for (int i = 0; i < n; ++i) d.data[i][0] = A.data[i][i];
        return d;
    }
    return mat_init(0, 0);
}

float mat_trace(Mat A)
{
    const int n = A.rows < A.cols ? A.rows : A.cols;
    float t = 0.0f;
    for (int i = 0; i < n; ++i) t += A.data[i][i];
    return t;
}

// NaN entries lose every comparison and are passed over; an empty matrix gives 0.
float mat_find_abs_max(Mat A)
{
    float m = 0.0f;
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j)
            if (std::fabs(A.data[i][j]) > m) m = std::fabs(A.data[i][j]);
    return m;
}

// The start value 1e10 is also the result for an empty matrix or when no magnitude is below it.
float mat_find_abs_min(Mat A)
{
    float m = 1e10f;
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j)
            if (std::fabs(A.data[i][j]) < m) m = std::fabs(A.data[i][j]);
    return m;
}

// Returns -1 for a non-square matrix, otherwise 1 or 0. Entries are compared exactly, so a
// rounding difference counts as asymmetry.
int mat_is_hermitian(Mat A)
{
    if (A.rows != A.cols) return -1;
    for (int i = 0; i < A.rows; ++i)
        for (int j = i + 1; j < A.cols; ++j)
            if (A.data[i][j] != A.data[j][i]) return 0;
    return 1;
}

int mat_is_equal(Mat A, Mat B) { return std::memcmp(&A, &B, sizeof(Mat)) == 0 ? 1 : 0; }

void mat_print(Mat A)
{
    std::printf("Mat = \n");
    for (int i = 0; i < A.rows; ++i) {
        std::printf("\t");
        for (int j = 0; j < A.cols; ++j) std::printf("%lf,\t", static_cast<double>(A.data[i][j]));
        std::printf("\n");
    }
}

float vec_norm2(Mat v)
{
    const int n = vec_len(v);
    float s = 0.0f;
    for (int i = 0; i < n; ++i) s = std::fma(v.data[i][0], v.data[i][0], s);
    return std::sqrt(s);
}

float vec_normInf(Mat v)
{
    const int n = vec_len(v);
    float m = 0.0f;
    for (int i = 0; i < n; ++i)
        if (std::fabs(v.data[i][0]) > m) m = std::fabs(v.data[i][0]);
    return m;
}

// The length comes from a alone, so b must be at least as long.
float vec_dot(Mat a, Mat b)
{
    const int n = vec_len(a);
    float s = 0.0f;
    for (int i = 0; i < n; ++i) s = std::fma(a.data[i][0], b.data[i][0], s);
    return s;
}

// Only the rows of a are counted, and the sum is built in the local copy of a.
Mat vec_add(Mat a, Mat b)
{
    for (int i = 0; i < a.rows; ++i) a.data[i][0] += b.data[i][0];
    return a;
}

Mat vec_sub(Mat a, Mat b)
{
    for (int i = 0; i < a.rows; ++i) a.data[i][0] -= b.data[i][0];
    return a;
}

Mat vec_minus(Mat v)
{
    for (int i = 0; i < v.rows; ++i) v.data[i][0] = -v.data[i][0];
    return v;
}

Mat vec_kV(Mat v, float k)
{
    for (int i = 0; i < v.rows; ++i) v.data[i][0] *= k;
    return v;
}

Mat vec_add_scalar(Mat v, float k)
{
    for (int i = 0; i < v.rows; ++i) v.data[i][0] += k;
    return v;
}

int vec_is_zeros(Mat v) { return vec_norm2(v) < 1e-16f ? 1 : 0; }

Mat vec3x3_cross(Mat a, Mat b)
{
    float out[3];
    const float x[3] = {a.data[0][0], a.data[1][0], a.data[2][0]};
    const float y[3] = {b.data[0][0], b.data[1][0], b.data[2][0]};
    array_cross(x, y, out);
    Mat c = vec_zeros(3);
    for (int i = 0; i < 3; ++i) c.data[i][0] = out[i];
    return c;
}

// Multiplying the result by a column w gives the cross product v x w.
Mat vec_to_skew(Mat v)
{
    const float x = v.data[0][0], y = v.data[1][0], z = v.data[2][0];
    Mat S = mat_init(3, 3);
    S.data[0][1] = -z;
    S.data[0][2] = y;
    S.data[1][0] = z;
    S.data[1][2] = -x;
    S.data[2][0] = -y;
    S.data[2][1] = x;
    return S;
}

// Reads one entry of each mirrored pair, which is enough for an exactly skew matrix.
Mat skew_to_vec(Mat S)
{
    Mat v = vec_zeros(3);
    v.data[0][0] = S.data[2][1];
    v.data[1][0] = S.data[0][2];
    v.data[2][0] = S.data[1][0];
    return v;
}

// Averages the mirrored pairs, so a symmetric part cancels. For a rotation matrix this gives the
// axis times sin(angle).
Mat vec_vex(Mat S)
{
    Mat v = vec_zeros(3);
    v.data[0][0] = 0.5f * (S.data[2][1] - S.data[1][2]);
    v.data[1][0] = 0.5f * (S.data[0][2] - S.data[2][0]);
    v.data[2][0] = 0.5f * (S.data[1][0] - S.data[0][1]);
    return v;
}

// out may be a or b.
void array_cross(const float a[3], const float b[3], float out[3])
{
    // All three values are computed before the first write, which is what permits the overlap.
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

Mat matrix_to_mat(Matrix M)
{
    Mat A = mat_init(M.irow, M.iline);
    for (int i = 0; i < M.irow; ++i)
        for (int j = 0; j < M.iline; ++j) A.data[i][j] = M.data[i][j];
    return A;
}

// The storage of Matrix is 4 x 4, so A may not exceed that; nothing is clamped here.
Matrix mat_to_matrix(Mat A)
{
    Matrix M;
    std::memset(&M, 0, sizeof M);
    M.irow = static_cast<int16_t>(A.rows);
    M.iline = static_cast<int16_t>(A.cols);
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) M.data[i][j] = A.data[i][j];
    return M;
}

Mat matrix_more_to_mat(MatrixDim7 M)
{
    Mat A = mat_init(M.irow, M.iline);
    for (int i = 0; i < M.irow; ++i)
        for (int j = 0; j < M.iline; ++j) A.data[i][j] = M.data[i][j];
    return A;
}

MatrixDim7 mat_to_matrix_more(Mat A)
{
    MatrixDim7 M;
    std::memset(&M, 0, sizeof M);
    M.irow = static_cast<int16_t>(A.rows);
    M.iline = static_cast<int16_t>(A.cols);
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) M.data[i][j] = A.data[i][j];
    return M;
}

// Six-element pose difference seen from the frame of T1: the translation is rotated by R1
// transposed, and the rotation part is the axis times sin(angle). A turn of 0.1 rad about z gives
// 0.0998, so it approximates the angle only when small.
Mat vec_Tdiff(Mat T1, Mat T2)
{
    Mat d = vec_zeros(6);
    float dp[3];
    for (int r = 0; r < 3; ++r) dp[r] = T2.data[r][3] - T1.data[r][3];
    for (int i = 0; i < 3; ++i) {
        float s = 0.0f;
        for (int r = 0; r < 3; ++r) s = std::fma(T1.data[r][i], dp[r], s);
        d.data[i][0] = s;
    }
    // M = R1^T R2, only the off-diagonal entries are needed
    float M[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
            for (int r = 0; r < 3; ++r) s = std::fma(T1.data[r][i], T2.data[r][j], s);
            M[i][j] = s;
        }
    }
    d.data[3][0] = 0.5f * (M[2][1] - M[1][2]);
    d.data[4][0] = 0.5f * (M[0][2] - M[2][0]);
    d.data[5][0] = 0.5f * (M[1][0] - M[0][1]);
    return d;
}

// Pose difference in the common frame of both transforms: the translation is not rotated, and R
// takes the orientation of T1 to that of T2. Unlike vec_Tdiff, it returns the full angle times the
// axis.
Mat vec_angle_axis_diff(Mat T1, Mat T2)
{
    const Mat p1 = mat_T2p(T1), R1 = mat_T2R(T1);
    const Mat p2 = mat_T2p(T2), R2 = mat_T2R(T2);
    const Mat dp = mat_sub(p2, p1);
    const Mat R = mat_mult(R2, mat_T(R1));
    // v is 2 sin(angle) times the axis and the trace minus one is 2 cos(angle), so atan2 gives the
    // angle over 0..pi. A quarter turn about z has v = (0, 0, 2) and trace 1, hence pi/2.
    Mat v = vec_zeros(3);
    v.data[0][0] = R.data[2][1] - R.data[1][2];
    v.data[1][0] = R.data[0][2] - R.data[2][0];
    v.data[2][0] = R.data[1][0] - R.data[0][1];
    const float t = mat_trace(R);

    // v vanishes both without rotation, where the trace is 3, and at a half turn, where it is -1.
    // The sign of the trace separates them, and w stays zero in the first case.
    float w[3] = {0.0f, 0.0f, 0.0f};
    if (!vec_is_zeros(v)) {
        const float nv = vec_norm2(v);
        const float theta = std::atan2(nv, t - 1.0f);
        for (int i = 0; i < 3; ++i) w[i] = v.data[i][0] * theta / nv;
    } else if (t <= 0.0f) {
        // Half turn: R + I = 2 n n^T, so the column with the largest diagonal
        // gives the axis without losing its direction cosines.
        int c = 0;
        for (int j = 1; j < 3; ++j)
            if (R.data[j][j] > R.data[c][c]) c = j;
        float col[3];
        // Adding 1 on the diagonal forms the column of R + I. For diag(-1, -1, 1) it is (0, 0, 2),
        // which normalizes to z and gives w = (0, 0, pi).
        for (int i = 0; i < 3; ++i) col[i] = R.data[i][c] + (i == c ? 1.0f : 0.0f);
        const float nc = std::sqrt(col[0] * col[0] + col[1] * col[1] + col[2] * col[2]);
        if (nc > 0.0f)
            for (int i = 0; i < 3; ++i) w[i] = 3.14159265f * col[i] / nc;
    }

    Mat d = vec_zeros(6);
    for (int i = 0; i < 3; ++i) {
        d.data[i][0] = dp.data[i][0];
        d.data[3 + i][0] = w[i];
    }
    return d;
}

// Sorts in place, ascending when descending is 0. An n above 2000 returns with the data untouched
// and no error. Every active level holds two 1000-float buffers on the stack, about eleven levels
// deep at the largest n.
void merge_sort(int descending, float* data, int n)
{
    // Each half lives in a fixed local buffer, which bounds n.
    if (data == nullptr || n <= 1 || n > 2 * kSortHalf) return;
    float left[kSortHalf];
    float right[kSortHalf];
    const int nl = n / 2;
    // The right half takes the odd element: n = 5 splits into 2 and 3.
    const int nr = n - nl;
    std::memcpy(left, data, sizeof(float) * static_cast<size_t>(nl));
    std::memcpy(right, data + nl, sizeof(float) * static_cast<size_t>(nr));
    merge_sort(descending, left, nl);
    merge_sort(descending, right, nr);
    int i = 0, j = 0, k = 0;
    while (i < nl && j < nr) {
        // Equal values come from the left half in both directions, which keeps the sort stable.
        const bool take_left = descending == 0 ? (left[i] <= right[j]) : !(left[i] < right[j]);
        data[k++] = take_left ? left[i++] : right[j++];
    }
    while (i < nl) data[k++] = left[i++];
    while (j < nr) data[k++] = right[j++];
}

}  // extern "C"
