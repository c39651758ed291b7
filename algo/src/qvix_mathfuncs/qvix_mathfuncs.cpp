/*
 * Small-matrix and rotation algebra on records passed and returned by value. The same templates
 * serve the 4 x 4 Matrix and the 7 x 7 MatrixDim7, and the C-linkage functions pick the record and
 * its storage size. Rotations act on column vectors, with Euler angles composed as Rz * Ry * Rx;
 * quaternion-to-Euler conversion passes through the rotation matrix, and pose conversion adds the
 * translation column. No state is shared between calls. Inverses do not report singular input: a
 * zero pivot or determinant shows up as inf or NaN in the result.
 */
#include "qvix_mathfuncs.h"

#include <math.h>
#include <string.h>

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

/* Dimensions beyond the storage are clamped so that a bad count can never
 * index outside the record. */
template <int N>
int clamp_dim(int n)
{
    return n < 0 ? 0 : (n > N ? N : n);
}

// Clears the whole record, so entries beyond the shape set later read as zero.
template <typename M>
M zeroed()
{
    M m;
    memset(&m, 0, sizeof(m));
    return m;
}

// The result has A's rows and B's columns, and the inner length is A.iline. B.irow is not
// consulted, so B must match: a 4 x 4 times a 4 x 1 gives a 4 x 1.
template <typename M, int N>
M product(const M& A, const M& B)
{
    M C = zeroed<M>();
    const int r = clamp_dim<N>(A.irow), c = clamp_dim<N>(B.iline), inner = clamp_dim<N>(A.iline);
    C.irow = static_cast<int16_t>(r);
    C.iline = static_cast<int16_t>(c);
    for (int i = 0; i < r; ++i) {
        for (int j = 0; j < c; ++j) {
            double acc = 0.0;
            for (int k = 0; k < inner; ++k) {
                // The product is rounded to float and only the sum runs in double; widening the
                // factors would change the low bits.
                const float p = A.data[i][k] * B.data[k][j];
                acc += p;
            }
            C.data[i][j] = static_cast<float>(acc);
        }
    }
    return C;
}

// A positive op adds, while zero or a negative op subtracts. The shape comes from A, and B is read
// at the same positions.
template <typename M, int N>
M elementwise_sum(const M& A, const M& B, int op)
{
    M C = zeroed<M>();
    const int r = clamp_dim<N>(A.irow), c = clamp_dim<N>(A.iline);
    C.irow = static_cast<int16_t>(r);
    C.iline = static_cast<int16_t>(c);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j)
            C.data[i][j] = op > 0 ? A.data[i][j] + B.data[i][j] : A.data[i][j] - B.data[i][j];
    return C;
}

template <typename M, int N>
M scaled(const M& A, float k)
{
    M C = zeroed<M>();
    const int r = clamp_dim<N>(A.irow), c = clamp_dim<N>(A.iline);
    C.irow = static_cast<int16_t>(r);
    C.iline = static_cast<int16_t>(c);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j)
            C.data[i][j] = k * A.data[i][j];
    return C;
}

template <typename M, int N>
M transposed(const M& A)
{
    M C = zeroed<M>();
    const int r = clamp_dim<N>(A.irow), c = clamp_dim<N>(A.iline);
    C.irow = static_cast<int16_t>(c);
    C.iline = static_cast<int16_t>(r);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j)
            C.data[j][i] = A.data[i][j];
    return C;
}

// An n beyond the storage is clamped: n = 9 with N = 4 gives the 4 x 4 identity.
template <typename M, int N>
M identity(int n)
{
    M C = zeroed<M>();
    n = clamp_dim<N>(n);
    C.irow = static_cast<int16_t>(n);
    C.iline = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i)
        C.data[i][i] = 1.0f;
    return C;
}

template <typename M, int N>
void swap_rows(M& a, int r1, int r2, int n)
{
    for (int j = 0; j < n; ++j) {
        const float t = a.data[r1][j];
        a.data[r1][j] = a.data[r2][j];
        a.data[r2][j] = t;
    }
}

template <typename M, int N>
void swap_cols(M& a, int c1, int c2, int n)
{
    for (int i = 0; i < n; ++i) {
        const float t = a.data[i][c1];
        a.data[i][c1] = a.data[i][c2];
        a.data[i][c2] = t;
    }
}

/* In-place Gauss-Jordan exchange with complete pivoting; no singularity
 * test, a zero pivot propagates inf/NaN. */
template <typename M, int N>
M gauss_jordan_inverse(const M& A)
{
    // The size is taken from irow and iline is ignored. A size that does not fit is not clamped
    // here; the argument comes back unchanged.
    const int n = A.irow;
    if (n <= 0 || n > N)
        return A;
    M a = zeroed<M>();
    a.irow = static_cast<int16_t>(n);
    a.iline = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a.data[i][j] = A.data[i][j];

    int prow[N], pcol[N];
    for (int k = 0; k < n; ++k) {
        int br = k, bc = k;
        // The search starts from the diagonal entry and needs a strictly larger one to replace it,
        // so ties cause no needless swap.
        float best = fabsf(a.data[k][k]);
        for (int i = k; i < n; ++i) {
            for (int j = k; j < n; ++j) {
                const float m = fabsf(a.data[i][j]);
                if (m > best) {
                    best = m;
                    br = i;
                    bc = j;
                }
            }
        }
        // The swaps are recorded because the result is the inverse of the permuted matrix until
        // they are undone.
        prow[k] = br;
        pcol[k] = bc;
        if (br != k)
            swap_rows<M, N>(a, k, br, n);
        if (bc != k)
            swap_cols<M, N>(a, k, bc, n);

        // The pivot is kept in double because its cell is overwritten last. For [[4, 2], [2, 2]]
        // the first step gives [[0.25, -0.5], [0.5, 1]] and the second [[0.5, -0.5], [-0.5, 1]],
        // the inverse.
        const double p = a.data[k][k];
        // The other entries need the row and column of k before they change.
        for (int i = 0; i < n; ++i) {
            if (i == k)
                continue;
            for (int j = 0; j < n; ++j) {
                if (j == k)
                    continue;
                a.data[i][j] = static_cast<float>(
                    static_cast<double>(a.data[i][j]) -
                    static_cast<double>(a.data[i][k]) * static_cast<double>(a.data[k][j]) / p);
            }
        }
        // The pivot column is divided by p, whereas the pivot row below is divided and negated.
        // Swapping the two signs would break the exchange.
        for (int i = 0; i < n; ++i)
            if (i != k)
                a.data[i][k] = static_cast<float>(static_cast<double>(a.data[i][k]) / p);
        for (int j = 0; j < n; ++j)
            if (j != k)
                a.data[k][j] = static_cast<float>(-static_cast<double>(a.data[k][j]) / p);
        a.data[k][k] = static_cast<float>(1.0 / p);
    }
    // Undoes the swaps from last to first. Inversion exchanges the roles of rows and columns, so a
    // recorded row swap is undone on columns and a column swap on rows.
    for (int k = n - 1; k >= 0; --k) {
        if (prow[k] != k)
            swap_cols<M, N>(a, k, prow[k], n);
        if (pcol[k] != k)
            swap_rows<M, N>(a, k, pcol[k], n);
    }
    return a;
}

// Moves angles just above -pi to the positive side, so that a heading near a half turn does not
// jump between -pi and pi. For example -3.14 becomes about 3.143, while -3.12 stays. Results of
// atan2f thus end up between -3.13 and about 3.153.
float wrap_angle(float a)
{
    if (a < -3.13f)
        return static_cast<float>(static_cast<double>(a) + kTwoPi);
    return a;
}

float det3(const float m[3][3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

} // namespace

extern "C" {

Matrix matrix_m(Matrix A, Matrix B)
{
    return product<Matrix, 4>(A, B);
}

Matrix matrix_a(Matrix A, Matrix B, int op)
{
    return elementwise_sum<Matrix, 4>(A, B, op);
}

Matrix matrix_m_num(Matrix A, float k)
{
    return scaled<Matrix, 4>(A, k);
}

Matrix matrix_t(Matrix A)
{
    return transposed<Matrix, 4>(A);
}

Matrix matrix_inv(Matrix A)
{
    return gauss_jordan_inverse<Matrix, 4>(A);
}

// Inverse by cofactors: the transposed cofactor matrix over the determinant. It reads all 16
// entries whatever irow and iline say and uses no pivoting, unlike matrix_inv.
Matrix matrix_inv_full_rank(Matrix A)
{
    const float(*m)[4] = A.data;
    float c[4][4]; // cofactors
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The minor is the matrix without row i and column j; mi and mj advance only on kept
            // rows and columns, which packs the rest into 3 x 3.
            float minor[3][3];
            int mi = 0;
            for (int r = 0; r < 4; ++r) {
                if (r == i)
                    continue;
                int mj = 0;
                for (int s = 0; s < 4; ++s) {
                    if (s == j)
                        continue;
                    minor[mi][mj++] = m[r][s];
                }
                ++mi;
            }
            const float d = det3(minor);
            c[i][j] = ((i + j) % 2 == 0) ? d : -d;
        }
    }
    // Expansion along the first row. The cofactors already carry their signs, so the terms are all
    // added.
    const float det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2] + m[0][3] * c[0][3];
    const double inv_det = 1.0 / static_cast<double>(det);
    Matrix R = zeroed<Matrix>();
    R.irow = 4;
    R.iline = 4;
    // The index order c[j][i] performs the transposition that the adjugate needs.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            R.data[i][j] = static_cast<float>(c[j][i] * inv_det);
    return R;
}

// Inverts a transform whose last row is 0 0 0 1; that row is not read. The 3 x 3 block gets a true
// inverse instead of a transpose, so scaled or sheared blocks work as well.
Matrix matrix_inv_coordinate_system(Matrix T)
{
    float a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = T.data[i][j];
    const float det = det3(a);
    float adj[3][3];
    // The entries are already in transposed order: adj[0][1] is the cofactor of a[1][0]. They can
    // therefore be divided by det in place, without swapping indices.
    adj[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    adj[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    adj[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    adj[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    adj[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    adj[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    adj[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    adj[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    adj[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    Matrix R = zeroed<Matrix>();
    R.irow = 4;
    R.iline = 4;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R.data[i][j] = adj[i][j] / det;
    // The new translation is minus the inverted block times the old one, so it has to follow the
    // block. With an identity block, (1, 2, 3) becomes (-1, -2, -3).
    for (int i = 0; i < 3; ++i) {
        double acc = 0.0;
        for (int k = 0; k < 3; ++k)
            acc += R.data[i][k] * T.data[k][3];
        R.data[i][3] = static_cast<float>(-acc);
    }
    R.data[3][3] = 1.0f;
    return R;
}

Matrix matrix_T2R(Matrix T)
{
    Matrix R = zeroed<Matrix>();
    R.irow = 3;
    R.iline = 3;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R.data[i][j] = T.data[i][j];
    return R;
}

// Counts are clamped to 0..4, so zero_matrix(5, -1) has 4 rows and 0 columns.
Matrix zero_matrix(int rows, int cols)
{
    Matrix R = zeroed<Matrix>();
    R.irow = static_cast<int16_t>(clamp_dim<4>(rows));
    R.iline = static_cast<int16_t>(clamp_dim<4>(cols));
    return R;
}

Matrix unit_matrix(int n)
{
    return identity<Matrix, 4>(n);
}

// Operands are read as columns from the first three rows, whatever their stored shape.
Matrix cross(Matrix a, Matrix b)
{
    Matrix c = zeroed<Matrix>();
    c.irow = 3;
    c.iline = 1;
    c.data[0][0] = a.data[1][0] * b.data[2][0] - a.data[2][0] * b.data[1][0];
    c.data[1][0] = a.data[2][0] * b.data[0][0] - a.data[0][0] * b.data[2][0];
    c.data[2][0] = a.data[0][0] * b.data[1][0] - a.data[1][0] * b.data[0][0];
    return c;
}

// NaN fails both comparisons and gives 0.
int qv_sign(float v)
{
    if (v > 0.0f)
        return 1;
    if (v < 0.0f)
        return -1;
    return 0;
}

// The arc cosine yields the angle in 0..pi and the sign of y picks the half-plane: y = -1, x = 0
// gives -pi/2. At the origin the quotient is 0 / 0 and the result NaN, where atan2f would return
// 0.
float my_atan2f(float y, float x)
{
    const float a = acosf(x / sqrtf(x * x + y * y));
    return y < 0.0f ? -a : a;
}

// A positive quarter turn takes y to z; roty takes z to x, and rotz takes x to y.
Matrix rotx(float angle)
{
    const float c = cosf(angle), s = sinf(angle);
    Matrix R = zeroed<Matrix>();
    R.irow = 3;
    R.iline = 3;
    R.data[0][0] = 1.0f;
    R.data[1][1] = c;
    R.data[1][2] = -s;
    R.data[2][1] = s;
    R.data[2][2] = c;
    return R;
}

Matrix roty(float angle)
{
    const float c = cosf(angle), s = sinf(angle);
    Matrix R = zeroed<Matrix>();
    R.irow = 3;
    R.iline = 3;
    R.data[0][0] = c;
    R.data[0][2] = s;
    R.data[1][1] = 1.0f;
    R.data[2][0] = -s;
    R.data[2][2] = c;
    return R;
}

Matrix rotz(float angle)
{
    const float c = cosf(angle), s = sinf(angle);
    Matrix R = zeroed<Matrix>();
    R.irow = 3;
    R.iline = 3;
    R.data[0][0] = c;
    R.data[0][1] = -s;
    R.data[1][0] = s;
    R.data[1][1] = c;
    R.data[2][2] = 1.0f;
    return R;
}

// The product Rz * Ry * Rx written out, so the rotation about x acts first on a column vector.
// matrix_to_euler relies on these exact entries, such as r31 = -sin(ry), so both must change
// together.
Matrix euler_to_matrix(float rx, float ry, float rz)
{
    const float cx = cosf(rx), sx = sinf(rx);
    const float cy = cosf(ry), sy = sinf(ry);
    const float cz = cosf(rz), sz = sinf(rz);
    Matrix R = zeroed<Matrix>();
    R.irow = 3;
    R.iline = 3;
    R.data[0][0] = cy * cz;
    R.data[0][1] = cz * sy * sx - cx * sz;
    R.data[0][2] = cz * sy * cx + sx * sz;
    R.data[1][0] = cy * sz;
    R.data[1][1] = sz * sy * sx + cx * cz;
    R.data[1][2] = sz * sy * cx - sx * cz;
    R.data[2][0] = -sy;
    R.data[2][1] = cy * sx;
    R.data[2][2] = cy * cx;
    return R;
}

Euler matrix_to_euler(Matrix R)
{
    const float r11 = R.data[0][0], r12 = R.data[0][1];
    const float r21 = R.data[1][0], r22 = R.data[1][1];
    const float r31 = R.data[2][0], r32 = R.data[2][1], r33 = R.data[2][2];
    Euler e;
    // The root equals |cos(ry)|, so ry stays within -pi/2..pi/2.
    e.ry = atan2f(-r31, sqrtf(r11 * r11 + r21 * r21));
    // At ry = -pi/2 the x and z rotations share an axis and only rx + rz can be recovered. rz is
    // set to 0 and rx takes the sum: 0.3 and 0.2 come back as 0.5 and 0.
    if (r31 > 0.999999f) {
        e.rz = 0.0f;
        e.rx = -atan2f(r12, r22);
    } else if (r31 < -0.999999f) {
        // At ry = +pi/2 it is the difference rx - rz that remains, so 0.3 and 0.2 come back as 0.1
        // and 0.
        e.rz = 0.0f;
        e.rx = atan2f(r12, r22);
    } else {
        // Both arguments carry the same positive factor cos(ry), which cancels in the quotient.
        e.rx = atan2f(r32, r33);
        e.rz = atan2f(r21, r11);
    }
    e.rx = wrap_angle(e.rx);
    e.ry = wrap_angle(e.ry);
    e.rz = wrap_angle(e.rz);
    return e;
}

// Half-angle form of the same z, y, x composition as euler_to_matrix. For rx = pi and the others
// zero the result is (0, 1, 0, 0).
Quat euler_to_quat(float rx, float ry, float rz)
{
    const float c1 = cosf(rx * 0.5f), s1 = sinf(rx * 0.5f);
    const float c2 = cosf(ry * 0.5f), s2 = sinf(ry * 0.5f);
    const float c3 = cosf(rz * 0.5f), s3 = sinf(rz * 0.5f);
    Quat q;
    q.w = c1 * c2 * c3 + s1 * s2 * s3;
    q.x = s1 * c2 * c3 - c1 * s2 * s3;
    q.y = c1 * s2 * c3 + s1 * c2 * s3;
    q.z = c1 * c2 * s3 - s1 * s2 * c3;
    return q;
}

Matrix quat_to_matrix(float w, float x, float y, float z)
{
    const float n = w * w + x * x + y * y + z * z;
    // Dividing by the squared norm makes a non-unit quaternion give the same rotation as its
    // normalized form: (0, 0, 0, 2) has s = 0.5 and yields diag(-1, -1, 1). A norm near zero sets
    // s to 0 and gives the identity.
    const float s = n > 1e-6f ? 2.0f / n : 0.0f;
    Matrix R = zeroed<Matrix>();
    R.irow = 3;
    R.iline = 3;
    R.data[0][0] = 1.0f - s * (y * y + z * z);
    R.data[0][1] = s * (x * y - w * z);
    R.data[0][2] = s * (x * z + w * y);
    R.data[1][0] = s * (x * y + w * z);
    R.data[1][1] = 1.0f - s * (x * x + z * z);
    R.data[1][2] = s * (y * z - w * x);
    R.data[2][0] = s * (x * z - w * y);
    R.data[2][1] = s * (y * z + w * x);
    R.data[2][2] = 1.0f - s * (x * x + y * y);
    return R;
}

Euler quat_to_euler(float w, float x, float y, float z)
{
    return matrix_to_euler(quat_to_matrix(w, x, y, z));
}

// Each branch takes the root for a component that is large enough and divides by s, four times
// that component, so the divisor stays away from zero. A positive trace means w exceeds 0.5;
// otherwise the largest diagonal entry names the axis component.
Quat matrix_to_quat(Matrix R)
{
    const float r11 = R.data[0][0], r12 = R.data[0][1], r13 = R.data[0][2];
    const float r21 = R.data[1][0], r22 = R.data[1][1], r23 = R.data[1][2];
    const float r31 = R.data[2][0], r32 = R.data[2][1], r33 = R.data[2][2];
    const float t = r11 + r22 + r33;
    Quat q;
    if (t > 0.0f) {
        const float s = 2.0f * sqrtf(t + 1.0f);
        q.w = s / 4.0f;
        q.x = (r32 - r23) / s;
        q.y = (r13 - r31) / s;
        q.z = (r21 - r12) / s;
    } else if (r11 > r22 && r11 > r33) {
        // For diag(1, -1, -1) the trace is -1 and s is 4, giving (0, 1, 0, 0). In this branch and
        // the next two, w takes its sign from the differences and may be negative.
        const float s = 2.0f * sqrtf(1.0f + r11 - r22 - r33);
        q.w = (r32 - r23) / s;
        q.x = s / 4.0f;
        q.y = (r12 + r21) / s;
        q.z = (r13 + r31) / s;
    } else if (r22 > r33) {
        const float s = 2.0f * sqrtf(1.0f + r22 - r11 - r33);
        q.w = (r13 - r31) / s;
        q.x = (r12 + r21) / s;
        q.y = s / 4.0f;
        q.z = (r23 + r32) / s;
    } else {
        const float s = 2.0f * sqrtf(1.0f + r33 - r11 - r22);
        q.w = (r21 - r12) / s;
        q.x = (r13 + r31) / s;
        q.y = (r23 + r32) / s;
        q.z = s / 4.0f;
    }
    return q;
}

static Matrix homogeneous(const Matrix& R, const Pos& p)
{
    Matrix T = zeroed<Matrix>();
    T.irow = 4;
    T.iline = 4;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            T.data[i][j] = R.data[i][j];
    T.data[0][3] = p.x;
    T.data[1][3] = p.y;
    T.data[2][3] = p.z;
    T.data[3][3] = 1.0f;
    return T;
}

// Uses the Euler part of the pose and ignores its quaternion; the function below does the reverse.
// The two agree only if the caller keeps both parts in step.
Matrix pose_euler_to_transformation_matrix(Pose p)
{
    return homogeneous(euler_to_matrix(p.euler.rx, p.euler.ry, p.euler.rz), p.position);
}

Matrix pose_quat_to_transformation_matrix(Pose p)
{
    return homogeneous(quat_to_matrix(p.quaternion.w, p.quaternion.x, p.quaternion.y, p.quaternion.z),
                       p.position);
}

// Fills both orientation forms from the same 3 x 3 block, so they describe one rotation.
Pose transformation_matrix_to_pose(Matrix T)
{
    Pose p;
    p.position.x = T.data[0][3];
    p.position.y = T.data[1][3];
    p.position.z = T.data[2][3];
    const Matrix R = matrix_T2R(T);
    p.quaternion = matrix_to_quat(R);
    p.euler = matrix_to_euler(R);
    return p;
}

// Slerp with angles given by the caller: theta is the whole arc and phi the part covered, so phi =
// 0 gives q0 and phi = theta gives q1. No end is negated, and sin(theta) must not be zero.
Quat quaternion_interpolation(float theta, float phi, Quat q0, Quat q1)
{
    const float a = sinf(theta - phi), b = sinf(phi), s = sinf(theta);
    Quat q;
    q.w = (a * q0.w + b * q1.w) / s;
    q.x = (a * q0.x + b * q1.x) / s;
    q.y = (a * q0.y + b * q1.y) / s;
    q.z = (a * q0.z + b * q1.z) / s;
    return q;
}

MatrixDim7 unit_matrix_dim7(int n)
{
    return identity<MatrixDim7, 7>(n);
}

MatrixDim7 matrix_m_dim7(MatrixDim7 A, MatrixDim7 B)
{
    return product<MatrixDim7, 7>(A, B);
}

// Works for a full matrix of any size from 1 to 7; simp_matrix_inv77 handles one fixed band
// structure without pivoting.
MatrixDim7 matrix_inv_dim7(MatrixDim7 A)
{
    return gauss_jordan_inverse<MatrixDim7, 7>(A);
}

MatrixDim7 matrix_m_num_dim7(MatrixDim7 A, float k)
{
    return scaled<MatrixDim7, 7>(A, k);
}

MatrixDim7 matrix_a_dim7(MatrixDim7 A, MatrixDim7 B, int op)
{
    return elementwise_sum<MatrixDim7, 7>(A, B, op);
}

MatrixDim7 matrix_t_dim7(MatrixDim7 A)
{
    return transposed<MatrixDim7, 7>(A);
}

MatrixDim7 simp_matrix_inv77(MatrixDim7 A)
{
    // Rows 1..5 are tridiagonal: l[i] x[i-1] + m[i] x[i] + u[i] x[i+1].
    // The inner 5 x 5 block T (indices 1..5) is inverted in closed form by
    // the theta/phi continuants; the unit end rows fold into columns 0 and 6.
    double l[7] = {0}, m[7] = {0}, u[7] = {0};
    // Only these three diagonals are read. Rows 0 and 6 are taken to be unit rows whatever they
    // hold.
    for (int i = 1; i <= 5; ++i) {
        l[i] = A.data[i][i - 1];
        m[i] = A.data[i][i];
        u[i] = A.data[i][i + 1];
    }
    double theta[7], phi[8];
    // theta[i] is the determinant of the block 1..i and phi[i] that of i..5, so theta[5] is the
    // determinant of T. With 4 on the diagonal and 1 beside it, theta runs 1, 4, 15, 56, 209, 780.
    theta[0] = 1.0;
    theta[1] = m[1];
    for (int i = 2; i <= 5; ++i)
        theta[i] = m[i] * theta[i - 1] - u[i - 1] * l[i] * theta[i - 2];
    phi[6] = 1.0;
    phi[5] = m[5];
    for (int i = 4; i >= 1; --i)
        phi[i] = m[i] * phi[i + 1] - u[i] * l[i + 1] * phi[i + 2];

    double tinv[7][7] = {{0}};
    // Each entry is the determinant before the smaller index times the one after the larger, with
    // the couplings between them and an alternating sign. In that example tinv[1][1] is 209/780
    // and tinv[1][2] is -56/780.
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) {
            double v;
            if (i == j) {
                v = theta[i - 1] * phi[i + 1];
            } else if (i < j) {
                double p = 1.0;
                for (int k = i; k < j; ++k)
                    p *= u[k];
                v = (((i + j) % 2) ? -1.0 : 1.0) * p * theta[i - 1] * phi[j + 1];
            } else {
                double p = 1.0;
                for (int k = j + 1; k <= i; ++k)
                    p *= l[k];
                v = (((i + j) % 2) ? -1.0 : 1.0) * p * theta[j - 1] * phi[i + 1];
            }
            tinv[i][j] = v / theta[5];
        }
    }

    MatrixDim7 R = zeroed<MatrixDim7>();
    R.irow = 7;
    R.iline = 7;
    R.data[0][0] = 1.0f;
    R.data[6][6] = 1.0f;
    // The known end values move to the right-hand side: x[0] enters row 1 through l[1] and x[6]
    // enters row 5 through u[5]. Columns 0 and 6 are therefore negated multiples of the first and
    // last columns of the inverted block.
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j)
            R.data[i][j] = static_cast<float>(tinv[i][j]);
        R.data[i][0] = static_cast<float>(-tinv[i][1] * l[1]);
        R.data[i][6] = static_cast<float>(-tinv[i][5] * u[5]);
    }
    return R;
}

} // extern "C"
