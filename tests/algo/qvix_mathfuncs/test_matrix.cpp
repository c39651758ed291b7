// The 4 x 4 and 7 x 7 value matrices, against Eigen in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include <eigen3/Eigen/Dense>

#include "qvix_mathfuncs.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Copies e into the top left corner of the fixed array, rounding each value to float. N takes no
// part in the copy, so the caller must keep e within the storage of M.
template <typename M, int N>
M fill(const Eigen::MatrixXd& e)
{
    M m;
    // Zeroes the cells outside e as well, since only rows() x cols() cells are written below and
    // the rest would otherwise hold indeterminate values.
    std::memset(&m, 0, sizeof(m));
    m.irow = static_cast<int16_t>(e.rows());
    m.iline = static_cast<int16_t>(e.cols());
    for (int i = 0; i < e.rows(); ++i)
        for (int j = 0; j < e.cols(); ++j)
            m.data[i][j] = static_cast<float>(e(i, j));
    return m;
}

// Widens the used irow x iline block to double, which is exact, so differences are taken against
// Eigen without further rounding. Cells outside the block are dropped, which is why expect_clean
// looks at them separately.
template <typename M>
Eigen::MatrixXd used(const M& m)
{
    Eigen::MatrixXd e(m.irow, m.iline);
    for (int i = 0; i < m.irow; ++i)
        for (int j = 0; j < m.iline; ++j)
            e(i, j) = m.data[i][j];
    return e;
}

// Cells outside irow x iline must be zero.
template <typename M, int N>
void expect_clean(const M& m)
{
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            if (i >= m.irow || j >= m.iline) {
                // A failed ASSERT here leaves only this helper, not the calling test; the
                // HasFailure() checks in the loops are what stop the test afterwards.
                ASSERT_EQ(m.data[i][j], 0.0f) << i << "," << j;
            }
}

// Rounds every entry to float and back, so that the reference is computed from exactly the values
// fill() hands over. Without it the input rounding would count as an error of the function under
// test.
Eigen::MatrixXd as_float(const Eigen::MatrixXd& e)
{
    return e.cast<float>().cast<double>();
}

class MatrixProperty : public testing::Test {
protected:
    // The seed is fixed and gtest builds a new fixture for each test, so a test draws the same
    // sequence whichever others run.
    std::mt19937 rng{7331u};
    int dim(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    Eigen::MatrixXd random(int r, int c)
    {
        std::uniform_real_distribution<double> u(-2.0, 2.0);
        Eigen::MatrixXd e(r, c);
        for (int i = 0; i < r; ++i)
            for (int j = 0; j < c; ++j)
                e(i, j) = u(rng);
        return as_float(e);
    }
    // Well conditioned but with pivots off the diagonal.
    Eigen::MatrixXd invertible(int n)
    {
        Eigen::MatrixXd e;
        // Redraws until the determinant is at least 0.2 in magnitude and no entry of the inverse
        // exceeds 20, which keeps float errors small enough for absolute tolerances. The
        // determinant comes first, so inverse() is not evaluated for a matrix that is singular or
        // nearly so. For n = 1 this means an entry of at least 0.2, hence an inverse of at most 5.
        do {
            e = random(n, n);
        } while (std::fabs(e.determinant()) < 0.2 || e.inverse().cwiseAbs().maxCoeff() > 20);
        return e;
    }
};

TEST_F(MatrixProperty, ProductSumScaleTransposeMatchReference)
{
    for (int it = 0; it < 3000; ++it) {
        // Independent sizes give mostly non-square shapes, so swapped row and column counts show
        // up. A2 shares the shape of A because it is only added and subtracted.
        const int r = dim(1, 4), k = dim(1, 4), c = dim(1, 4);
        const Eigen::MatrixXd A = random(r, k), B = random(k, c), A2 = random(r, k);
        const Matrix P = matrix_m(fill<Matrix, 4>(A), fill<Matrix, 4>(B));
        ASSERT_EQ(P.irow, r);
        ASSERT_EQ(P.iline, c);
        expect_clean<Matrix, 4>(P);
        EXPECT_LT((used(P) - A * B).cwiseAbs().maxCoeff(), 1e-5);

        // The last argument picks the operation by sign: 1 adds, while 0 and -3 both subtract. A
        // negative value must not be taken as true.
        const Matrix S = matrix_a(fill<Matrix, 4>(A), fill<Matrix, 4>(A2), 1);
        const Matrix D = matrix_a(fill<Matrix, 4>(A), fill<Matrix, 4>(A2), 0);
        const Matrix Dn = matrix_a(fill<Matrix, 4>(A), fill<Matrix, 4>(A2), -3);
        EXPECT_LT((used(S) - (A + A2)).cwiseAbs().maxCoeff(), 1e-6);
        EXPECT_LT((used(D) - (A - A2)).cwiseAbs().maxCoeff(), 1e-6);
        EXPECT_LT((used(Dn) - (A - A2)).cwiseAbs().maxCoeff(), 1e-6);
        const Matrix K = matrix_m_num(fill<Matrix, 4>(A), -1.5f);
        EXPECT_LT((used(K) - (-1.5 * A)).cwiseAbs().maxCoeff(), 1e-6);
        const Matrix T = matrix_t(fill<Matrix, 4>(A));
        ASSERT_EQ(T.irow, k);
        ASSERT_EQ(T.iline, r);
        // Transposing only moves floats, so the comparison is exact, with no tolerance.
        EXPECT_EQ(used(T), A.transpose());
        expect_clean<Matrix, 4>(T);
        // Ends the loop after the first bad round; EXPECT failures and those inside helpers only
        // get recorded and would repeat for thousands of rounds.
        if (HasFailure())
            break;
    }
}

TEST(MatrixProduct, CellsAccumulateInDoublePrecision)
{
    // Summed in float, 1e8 + 1 - 1e8 would lose the 1.
    Matrix A = zero_matrix(1, 3), B = zero_matrix(3, 1);
    // Floats near 1e8 are 8 apart, so 1e8 + 1 rounds back to 1e8 and a float sum would end at 0. A
    // double holds 100000001 exactly, and the sum ends at 1.
    A.data[0][0] = 1e8f;
    A.data[0][1] = 1.0f;
    A.data[0][2] = -1e8f;
    B.data[0][0] = B.data[1][0] = B.data[2][0] = 1.0f;
    EXPECT_EQ(matrix_m(A, B).data[0][0], 1.0f);

    MatrixDim7 a = {}, b = {};
    a.irow = 1;
    a.iline = 3;
    b.irow = 3;
    b.iline = 1;
    a.data[0][0] = 1e8f;
    a.data[0][1] = 1.0f;
    a.data[0][2] = -1e8f;
    b.data[0][0] = b.data[1][0] = b.data[2][0] = 1.0f;
    EXPECT_EQ(matrix_m_dim7(a, b).data[0][0], 1.0f);
}

TEST_F(MatrixProperty, InverseByCompletePivotingMatchesReference)
{
    for (int it = 0; it < 3000; ++it) {
        const int n = dim(1, 4);
        const Eigen::MatrixXd A = invertible(n);
        Matrix in = fill<Matrix, 4>(A);
        // The order comes from irow alone: with n = 3 the input claims to be 3 x 1, and the result
        // must still be 3 x 3.
        in.iline = 1; // not read
        const Matrix inv = matrix_inv(in);
        ASSERT_EQ(inv.irow, n);
        ASSERT_EQ(inv.iline, n);
        expect_clean<Matrix, 4>(inv);
        EXPECT_LT((used(inv) - A.inverse()).cwiseAbs().maxCoeff(), 2e-4) << A;
        if (HasFailure())
            break;
    }
    for (int it = 0; it < 2000; ++it) {
        const int n = dim(1, 7);
        const Eigen::MatrixXd A = invertible(n);
        const MatrixDim7 inv = matrix_inv_dim7(fill<MatrixDim7, 7>(A));
        ASSERT_EQ(inv.irow, n);
        expect_clean<MatrixDim7, 7>(inv);
        // The bound is wider than the 2e-4 used for orders up to 4, as elimination up to order 7
        // gathers more rounding.
        EXPECT_LT((used(inv) - A.inverse()).cwiseAbs().maxCoeff(), 5e-4) << A;
        if (HasFailure())
            break;
    }
}

TEST_F(MatrixProperty, ClosedFormInversesMatchReference)
{
    for (int it = 0; it < 3000; ++it) {
        const Eigen::MatrixXd A = invertible(4);
        const Matrix inv = matrix_inv_full_rank(fill<Matrix, 4>(A));
        ASSERT_EQ(inv.irow, 4);
        ASSERT_EQ(inv.iline, 4);
        EXPECT_LT((used(inv) - A.inverse()).cwiseAbs().maxCoeff(), 2e-4);

        // A homogeneous transform whose block need not be orthonormal.
        Eigen::MatrixXd T = Eigen::MatrixXd::Identity(4, 4);
        // With a block that is not orthonormal, transposing it would give a wrong inverse, so the
        // match with T.inverse() needs a true 3 x 3 inverse.
        T.block(0, 0, 3, 3) = invertible(3);
        T.block(0, 3, 3, 1) = random(3, 1);
        Matrix Tm = fill<Matrix, 4>(T);
        // Only the copy is changed; T keeps its 0 there, so the reference is unaffected. The
        // result must still get its own bottom row, checked exactly below.
        Tm.data[3][0] = 5.0f; // the bottom row is not read
        const Matrix Ti = matrix_inv_coordinate_system(Tm);
        ASSERT_EQ(Ti.irow, 4);
        EXPECT_LT((used(Ti) - T.inverse()).cwiseAbs().maxCoeff(), 2e-4);
        EXPECT_EQ(Ti.data[3][0], 0.0f);
        EXPECT_EQ(Ti.data[3][3], 1.0f);
        if (HasFailure())
            break;
    }
}

TEST_F(MatrixProperty, SevenFamilyMatchesReference)
{
    for (int it = 0; it < 2000; ++it) {
        const int r = dim(1, 7), k = dim(1, 7), c = dim(1, 7);
        const Eigen::MatrixXd A = random(r, k), B = random(k, c), A2 = random(r, k);
        const MatrixDim7 P = matrix_m_dim7(fill<MatrixDim7, 7>(A), fill<MatrixDim7, 7>(B));
        ASSERT_EQ(P.irow, r);
        ASSERT_EQ(P.iline, c);
        expect_clean<MatrixDim7, 7>(P);
        EXPECT_LT((used(P) - A * B).cwiseAbs().maxCoeff(), 1e-5);
        // A flag of 2 adds just as 1 does in the 4 x 4 test, so the value need not be exactly 1.
        const MatrixDim7 S = matrix_a_dim7(fill<MatrixDim7, 7>(A), fill<MatrixDim7, 7>(A2), 2);
        const MatrixDim7 D = matrix_a_dim7(fill<MatrixDim7, 7>(A), fill<MatrixDim7, 7>(A2), 0);
        EXPECT_LT((used(S) - (A + A2)).cwiseAbs().maxCoeff(), 1e-6);
        EXPECT_LT((used(D) - (A - A2)).cwiseAbs().maxCoeff(), 1e-6);
        // Scaling by 0.25, a power of two, only changes the exponent of a float, which allows the
        // tighter bound.
        EXPECT_LT((used(matrix_m_num_dim7(fill<MatrixDim7, 7>(A), 0.25f)) - 0.25 * A).cwiseAbs().maxCoeff(), 1e-7);
        const MatrixDim7 T = matrix_t_dim7(fill<MatrixDim7, 7>(A));
        EXPECT_EQ(used(T), A.transpose());
        expect_clean<MatrixDim7, 7>(T);
        if (HasFailure())
            break;
    }
}

TEST_F(MatrixProperty, BandedInverseOfTheSplineSystem)
{
    for (int it = 0; it < 2000; ++it) {
        Eigen::MatrixXd M = Eigen::MatrixXd::Zero(7, 7);
        // Rows 0 and 6 are unit rows, so the first and last unknowns equal their right-hand sides
        // and only rows 1 to 5 couple neighbours.
        M(0, 0) = 1;
        M(6, 6) = 1;
        std::uniform_real_distribution<double> off(-1.0, 1.0), diag(2.5, 4.0);
        for (int i = 1; i <= 5; ++i) {
            M(i, i - 1) = off(rng);
            // The diagonal is at least 2.5 in magnitude while its two neighbours add up to at most
            // 2, so each row is strictly dominant and the matrix is invertible without row swaps.
            // The margin of 0.5 keeps the entries of the inverse at about 2 or less, which suits
            // the 1e-5 bound. The random sign covers negative pivots too.
            M(i, i) = (off(rng) < 0 ? -1 : 1) * diag(rng);
            M(i, i + 1) = off(rng);
        }
        M = as_float(M);
        MatrixDim7 in = fill<MatrixDim7, 7>(M);
        // Only the tridiagonal cells of rows 1..5 are read.
        in.data[0][3] = 9.0f;
        // The band of row 2 is columns 1 to 3, so column 5 lies outside it. M keeps its zeros, so
        // using any of these planted values would break the match with M.inverse().
        in.data[2][5] = 9.0f;
        in.data[6][0] = 9.0f;
        in.data[3][3 + 3] = -9.0f;
        const MatrixDim7 inv = simp_matrix_inv77(in);
        ASSERT_EQ(inv.irow, 7);
        ASSERT_EQ(inv.iline, 7);
        EXPECT_LT((used(inv) - M.inverse()).cwiseAbs().maxCoeff(), 1e-5);
        // The inverse of a matrix whose end rows are unit rows has the same end rows, and they
        // must come out exact, not merely close.
        for (int j = 0; j < 7; ++j) {
            EXPECT_EQ(inv.data[0][j], j == 0 ? 1.0f : 0.0f);
            EXPECT_EQ(inv.data[6][j], j == 6 ? 1.0f : 0.0f);
        }
        if (HasFailure())
            break;
    }
}

// One row of the table: the name labels failures, and check holds the assertions, which run when
// the table test calls it.
struct EdgeCase {
    const char* name;
    std::function<void()> check;
};

// Fills a zeroed r x c matrix row by row from at most r * c values; a shorter list leaves the
// remaining cells zero. With c = 2 the third value has k = 2 and lands in row 1, column 0.
Matrix from_rows(int r, int c, std::initializer_list<float> v)
{
    Matrix m = zero_matrix(r, c);
    int k = 0;
    for (float x : v) {
        m.data[k / c][k % c] = x;
        ++k;
    }
    return m;
}

// Compares all 16 cells, not just the used block, so leftovers outside it count as differences. A
// tolerance of 0 demands equal values.
void expect_same(const Matrix& a, const Matrix& b, double tol)
{
    ASSERT_EQ(a.irow, b.irow);
    ASSERT_EQ(a.iline, b.iline);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.data[i][j], b.data[i][j], tol) << i << "," << j;
}

const EdgeCase kEdges[] = {
    {"swap matrix is its own inverse",
     [] {
         // Both diagonal entries are 0, so elimination that took the diagonal as pivot would
         // divide by zero at once.
         const Matrix s = from_rows(2, 2, {0, 1, 1, 0});
         expect_same(matrix_inv(s), s, 0);
     }},
    {"identity inverts to identity",
     [] {
         expect_same(matrix_inv(unit_matrix(4)), unit_matrix(4), 0);
         expect_same(matrix_inv_full_rank(unit_matrix(4)), unit_matrix(4), 0);
         MatrixDim7 i7 = matrix_inv_dim7(unit_matrix_dim7(7));
         for (int i = 0; i < 7; ++i)
             for (int j = 0; j < 7; ++j)
                 EXPECT_EQ(i7.data[i][j], i == j ? 1.0f : 0.0f);
     }},
    {"a non-positive order returns the input",
     [] {
         Matrix m = from_rows(2, 2, {1, 2, 3, 4});
         m.irow = 0;
         const Matrix r = matrix_inv(m);
         // The whole object is compared, so the values 1 to 4 must come back along with the count
         // of 0, not a cleared matrix.
         EXPECT_EQ(std::memcmp(&r, &m, sizeof(m)), 0);
         m.irow = -1;
         const Matrix r2 = matrix_inv(m);
         EXPECT_EQ(std::memcmp(&r2, &m, sizeof(m)), 0);
     }},
    {"a singular matrix yields non-finite entries, no crash",
     [] {
         // The second row is twice the first: with 4 as the first pivot, the remaining cell is 1 -
         // 2 * 2 / 4 = 0, and dividing by it gives infinities or NaN.
         const Matrix r = matrix_inv(from_rows(2, 2, {1, 2, 2, 4}));
         // One non-finite entry is enough to pass, so a caller looking for singular input has to
         // test all the entries.
         EXPECT_FALSE(std::isfinite(r.data[0][0]) && std::isfinite(r.data[0][1]) && std::isfinite(r.data[1][0]) &&
                      std::isfinite(r.data[1][1]));
     }},
    {"inverse of Rz(pi/2) shifted by x",
     [] {
         Matrix T = unit_matrix(4);
         const Matrix R = rotz(static_cast<float>(kPi / 2));
         for (int i = 0; i < 3; ++i)
             for (int j = 0; j < 3; ++j)
                 T.data[i][j] = R.data[i][j];
         T.data[0][3] = 1.0f;
         const Matrix Ti = matrix_inv_coordinate_system(T);
         const Matrix Rm = rotz(static_cast<float>(-kPi / 2));
         for (int i = 0; i < 3; ++i)
             for (int j = 0; j < 3; ++j)
                 EXPECT_NEAR(Ti.data[i][j], Rm.data[i][j], 1e-7);
         EXPECT_NEAR(Ti.data[0][3], 0.0, 1e-7);
         // The inverse translation is minus the transposed rotation times (1, 0, 0). That product
         // is (0, -1, 0), so the shift along x comes back as +1 along y.
         EXPECT_NEAR(Ti.data[1][3], 1.0, 1e-7);
         EXPECT_NEAR(Ti.data[2][3], 0.0, 1e-7);
     }},
    {"rotation block of a transform",
     [] {
         Matrix T = from_rows(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1});
         const Matrix R = matrix_T2R(T);
         EXPECT_EQ(R.irow, 3);
         EXPECT_EQ(R.iline, 3);
         EXPECT_EQ(R.data[2][2], 11.0f);
         // T holds 4 in this cell, so a zero shows that the translation column was not carried
         // over with the block.
         EXPECT_EQ(R.data[0][3], 0.0f);
         EXPECT_EQ(R.data[3][3], 0.0f);
     }},
    {"zero, unit and cross",
     [] {
         const Matrix z = zero_matrix(3, 2);
         EXPECT_EQ(z.irow, 3);
         EXPECT_EQ(z.iline, 2);
         const Matrix u = unit_matrix(3);
         EXPECT_EQ(u.irow, 3);
         EXPECT_EQ(u.data[2][2], 1.0f);
         EXPECT_EQ(u.data[3][3], 0.0f);
         const Matrix c = cross(from_rows(3, 1, {1, 0, 0}), from_rows(3, 1, {0, 1, 0}));
         EXPECT_EQ(c.irow, 3);
         EXPECT_EQ(c.iline, 1);
         EXPECT_EQ(c.data[2][0], 1.0f);
         // By hand this is (2 - 12, 1.5 + 1, 4 + 1) = (-10, 2.5, 5), so each component differs and
         // a swapped index or sign would show.
         const Matrix d = cross(from_rows(3, 1, {1, -2, 3}), from_rows(3, 1, {0.5f, 4, -1}));
         const Eigen::Vector3d e = Eigen::Vector3d(1, -2, 3).cross(Eigen::Vector3d(0.5, 4, -1));
         for (int i = 0; i < 3; ++i)
             EXPECT_NEAR(d.data[i][0], e(i), 1e-6);
     }},
    {"a product ignores B's row count",
     [] {
         Matrix A = from_rows(2, 2, {1, 2, 3, 4});
         Matrix B = from_rows(2, 1, {5, 6});
         // A has 2 columns while B now claims 4 rows; the mismatch is not rejected, and the first
         // cell is still 1 * 5 + 2 * 6 = 17.
         B.irow = 4;
         const Matrix C = matrix_m(A, B);
         EXPECT_EQ(C.irow, 2);
         EXPECT_EQ(C.iline, 1);
         EXPECT_EQ(C.data[0][0], 17.0f);
         EXPECT_EQ(C.data[1][0], 39.0f);
     }},
    {"counts beyond the storage are clamped",
     [] {
         Matrix A = unit_matrix(4);
         // The two functions treat an oversized count differently: the product cuts 9 down to 4,
         // whereas the inverse hands its input back with irow still 9.
         A.irow = 9;
         A.iline = 9;
         const Matrix C = matrix_m(A, A);
         EXPECT_EQ(C.irow, 4);
         EXPECT_EQ(C.iline, 4);
         const Matrix I = matrix_inv(A);
         EXPECT_EQ(I.irow, 9); // returned unchanged
     }},
};

TEST(MatrixEdges, Table)
{
    for (const EdgeCase& c : kEdges) {
        // The trace lives for one iteration and adds the case name to failures raised in helpers.
        // An ASSERT inside a case ends only that case, and the loop goes on.
        SCOPED_TRACE(c.name);
        c.check();
    }
}

} // namespace
