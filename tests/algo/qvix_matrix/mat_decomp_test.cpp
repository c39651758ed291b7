// Value matrix: inverse, determinant, rank, LU, QR, eigen, SVD, pseudo-inverses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "mat_test_util.h"
#include "qvix_matrix.h"

using mt::DMat;
using mt::make;

namespace {

// Random square matrix with a dominant diagonal: well conditioned, nonzero pivots.
DMat well_conditioned(std::mt19937& rng, int n)
{
    DMat a = mt::random_d(rng, n, n);
    // Adds n with the sign the entry already has, so the two never cancel: for n = 4, -0.3 becomes
    // -4.3 and 0.3 becomes 4.3.
    for (int i = 0; i < n; ++i) a[i][i] += (a[i][i] < 0 ? -1.0 : 1.0) * n;
    return a;
}

double orthogonality_error(const DMat& q)
{
    // Compares Q^T Q with an identity of the column count, so q must have at least one row. It
    // measures whether the columns are orthonormal.
    return mt::max_abs_diff(mt::mul(mt::tr(q), q), mt::eye(static_cast<int>(q[0].size())));
}

}  // namespace

struct InvCase {
    const char* name;
    int n;
    float a[4];
    // 1 means inverted and -1 singular. The expected inverse below is read for result 1 only, so
    // the other rows can leave it empty.
    int result;
    float inv[4];
};

class MatInvTable : public testing::TestWithParam<InvCase> {};

TEST_P(MatInvTable, ResultAndOutput)
{
    const InvCase c = GetParam();
    Mat A = mat_init(c.n, c.n);
    // Reads n * n values from an array of four, so a table row may use n up to 2.
    mat_set_value(&A, c.a);
    // A recognisable 1 x 1 value: if it survives, a failed call has left the output alone.
    Mat out = make(1, 1, {42});
    EXPECT_EQ(mat_inv(A, &out), c.result);
    if (c.result == 1) {
        ASSERT_EQ(out.rows, 2);
        ASSERT_EQ(out.cols, 2);
        // Maps the flat index to row and column: i = 2 is row 1, column 0.
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out.data[i / 2][i % 2], c.inv[i]) << i;
    } else {
        EXPECT_EQ(out.rows, 1);  // untouched
        EXPECT_EQ(out.data[0][0], 42.0f);
    }
}

// The antidiagonal row has 0 in the first place, so it can be inverted only by choosing another
// pivot. In the singular row the second pivot vanishes: 4 - 2 * 2 = 0.
INSTANTIATE_TEST_SUITE_P(
    TwoByTwo, MatInvTable,
    testing::Values(InvCase{"antidiagonal", 2, {0, 2, 3, 0}, 1, {0, 1.0f / 3, 0.5f, 0}},
                    InvCase{"full_pivot", 2, {1, 2, 3, 4}, 1, {-2, 1, 1.5f, -0.5f}},
                    InvCase{"singular", 2, {1, 2, 2, 4}, -1, {}},
                    InvCase{"zero", 2, {0, 0, 0, 0}, -1, {}}),
    [](const testing::TestParamInfo<InvCase>& i) { return std::string(i.param.name); });

TEST(MatInv, NonSquareIsRefused)
{
    Mat out = make(1, 1, {42});
    // Not square gives 0, a third code besides 1 and -1. Since -1 counts as true, callers must
    // compare with 1 instead of testing the result as a condition.
    EXPECT_EQ(mat_inv(mat_init(2, 3), &out), 0);
    EXPECT_EQ(out.data[0][0], 42.0f);
}

TEST(MatInv, RandomMatricesUpToSeven)
{
    std::mt19937 rng(1);
    for (int n = 1; n <= 7; ++n) {
        for (int trial = 0; trial < 5; ++trial) {
            // a permuted dominant diagonal makes the full pivot search move rows and columns
            DMat a = well_conditioned(rng, n);
            // Moves the first trial % n rows to the end. For n = 3 and trial 1 the large entries
            // then sit at (0, 1), (1, 2) and (2, 0), away from the diagonal.
            std::rotate(a.begin(), a.begin() + (trial % n), a.end());
            Mat inv;
            ASSERT_EQ(mat_inv(mt::from_d(a), &inv), 1);
            // One product implies the other only in exact arithmetic; with rounding both residuals
            // are measured.
            EXPECT_LT(mt::max_abs_diff(mt::mul(a, mt::to_d(inv)), mt::eye(n)), 2e-5) << n;
            EXPECT_LT(mt::max_abs_diff(mt::mul(mt::to_d(inv), a), mt::eye(n)), 2e-5) << n;
        }
    }
}

TEST(MatDet, EdgeTable)
{
    EXPECT_FLOAT_EQ(mat_det(make(2, 2, {0, 1, 1, 0})), -1.0f);  // zero first pivot
    // An empty matrix has determinant 1, the value of an empty product. directCalculateDetA
    // returns 0 for the same input, so the two are not interchangeable there.
    EXPECT_EQ(mat_det(mat_init(0, 0)), 1.0f);
    EXPECT_EQ(mat_det(make(1, 1, {-3.5f})), -3.5f);
    EXPECT_FLOAT_EQ(mat_det(make(3, 3, {2, 0, 0, 0, 3, 0, 0, 0, 4})), 24.0f);

    // The capture must start before the call, because the message for a non-square matrix goes to
    // stderr. The call still returns, with +infinity as the value.
    testing::internal::CaptureStderr();
    const float d = mat_det(mat_init(3, 2));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "A is not a square matrix.");
    EXPECT_TRUE(std::isinf(d) && d > 0);
}

TEST(MatDet, CofactorRuleEdges)
{
    // A non-square or empty matrix gives 0, the same value as a singular one, so this result does
    // not identify an error.
    EXPECT_EQ(directCalculateDetA(mat_init(2, 3)), 0.0f);
    EXPECT_EQ(directCalculateDetA(mat_init(0, 0)), 0.0f);
    EXPECT_EQ(directCalculateDetA(make(1, 1, {7})), 7.0f);
    EXPECT_FLOAT_EQ(directCalculateDetA(make(2, 2, {1, 2, 3, 4})), -2.0f);
    // NaN in a row-0 zero's minor is not lost
    EXPECT_TRUE(std::isnan(directCalculateDetA(make(3, 3, {0, 1, 0, 1, NAN, 0, 0, 1, 1}))));
}

TEST(MatDet, RandomMatricesAgainstDoubleCofactors)
{
    std::mt19937 rng(2);
    for (int n = 1; n <= 7; ++n) {
        for (int trial = 0; trial < 4; ++trial) {
            DMat a = mt::random_d(rng, n, n, -2.0, 2.0);
            if (trial == 3 && n > 1) a[0][0] = 0.0;  // forces the cofactor route
            const double ref = mt::cofactor_det(a);
            // The allowance grows with n squared, and with the size of the determinant once that
            // exceeds 1: for n = 7 and a determinant of 50 it is 1e-5 * 50 * 49 = 0.0245.
            const double tol = 1e-5 * std::max(1.0, std::fabs(ref)) * n * n;
            EXPECT_NEAR(mat_det(mt::from_d(a)), ref, tol) << n;
            EXPECT_NEAR(directCalculateDetA(mt::from_d(a)), ref, tol) << n;
        }
    }
}

TEST(MatDet, SparseZeroPivotFallbackStaysFast)
{
    // a 20 x 20 permutation: every leading pivot is zero
    Mat P = mat_init(20, 20);
    // Row i has its 1 in the next column and row 19 wraps round to column 0. A full cofactor
    // expansion of order 20 has 20!, about 2.4e18, terms, so the test ends in reasonable time only
    // if the fallback avoids nearly all of them.
    for (int i = 0; i < 20; ++i) P.data[i][(i + 1) % 20] = 1.0f;
    EXPECT_FLOAT_EQ(mat_det(P), -1.0f);  // a 20-cycle is an odd permutation
}

// One rank query. The values are stored row by row and there is room for nine, so rows * cols must
// not exceed 9; tol is the threshold passed to mat_rank.
struct MatRankCase {
    const char* name;
    int rows, cols;
    float a[9];
    int transpose;
    float tol;
    int rank;
};

class MatRankTable : public testing::TestWithParam<MatRankCase> {};

TEST_P(MatRankTable, Rank)
{
    const MatRankCase c = GetParam();
    Mat A = mat_init(c.rows, c.cols);
    mat_set_value(&A, c.a);
    EXPECT_EQ(mat_rank(A, c.transpose, c.tol), c.rank);
}

// In the dependent rows, subtracting twice the first leaves 2 - 2 * 1 = 0 and 4 - 2 * 2 = 0, so
// one pivot remains. The wide matrix has three columns but cannot exceed rank 2, its row count.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatRankTable,
    testing::Values(MatRankCase{"first_column_without_pivot", 2, 2, {0, 1, 0, 0}, 0, 0.01f, 0},
                    MatRankCase{"identity3", 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0.01f, 3},
                    MatRankCase{"dependent_rows", 2, 2, {1, 2, 2, 4}, 0, 0.01f, 1},
                    MatRankCase{"transposed_first_column", 2, 2, {0, 1, 0, 0}, 1, 0.01f, 1},
                    MatRankCase{"wide_full", 2, 3, {1, 0, 5, 0, 1, 7}, 0, 0.01f, 2},
                    MatRankCase{"pivot_below_tol", 2, 2, {0.01f, 0, 0, 1}, 0, 0.02f, 0}),
    [](const testing::TestParamInfo<MatRankCase>& i) { return std::string(i.param.name); });

TEST(MatRank, RandomProductsOfKnownRank)
{
    std::mt19937 rng(3);
    for (int trial = 0; trial < 20; ++trial) {
        std::uniform_int_distribution<int> dim(1, 7);
        const int m = dim(rng), n = dim(rng);
        const int r = std::uniform_int_distribution<int>(1, std::min(m, n))(rng);
        // A product through an inner dimension of r cannot have a rank above r, and random factors
        // reach it in practice. r is capped by the smaller outer dimension.
        const DMat a = mt::mul(mt::random_d(rng, m, r), mt::random_d(rng, r, n));
        EXPECT_EQ(mat_rank(mt::from_d(a), 0, 1e-3f), r) << m << "x" << n;
        // The flag makes the function work on the transpose of its argument, which here is a
        // again, so the expected rank is the same.
        EXPECT_EQ(mat_rank(mt::from_d(mt::tr(a)), 1, 1e-3f), r);
    }
}

TEST(MatLu, WorkedExampleAndRandomFactorisations)
{
    Mat L, U;
    // The factor is 6 / 4 = 1.5 and the second pivot 3 - 1.5 * 3 = -1.5. These numbers are exact
    // in float, so the exact comparison below is fair.
    EXPECT_EQ(mat_lu(make(2, 2, {4, 3, 6, 3}), &L, &U, 1e-6f), 1);
    EXPECT_EQ(mat_is_equal(L, make(2, 2, {1, 0, 1.5f, 1})), 1);
    EXPECT_EQ(mat_is_equal(U, make(2, 2, {4, 3, 0, -1.5f})), 1);
    EXPECT_EQ(mat_lu(make(2, 2, {1, 2, 2, 4}), &L, &U, 1e-6f), 0);  // last pivot 0

    std::mt19937 rng(4);
    for (int n = 1; n <= 7; ++n) {
        // The factors multiply back to a itself, with no row permutation, so the input must supply
        // usable pivots in their given order. The dominant diagonal does that.
        const DMat a = well_conditioned(rng, n);
        ASSERT_EQ(mat_lu(mt::from_d(a), &L, &U, 1e-6f), 1);
        for (int i = 0; i < n; ++i) {
            // L must have exact ones and zeros, while the lower part of U is only required to
            // vanish within rounding. Code that reads U should not expect exact zeros there.
            EXPECT_EQ(L.data[i][i], 1.0f);
            for (int j = i + 1; j < n; ++j) EXPECT_EQ(L.data[i][j], 0.0f);
            for (int j = 0; j < i; ++j) EXPECT_NEAR(U.data[i][j], 0.0f, 1e-5f);
        }
        EXPECT_LT(mt::max_abs_diff(mt::mul(mt::to_d(L), mt::to_d(U)), a), 1e-5) << n;
    }
}

TEST(MatQr, RandomShapesUpToSeven)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 30; ++trial) {
        std::uniform_int_distribution<int> dim(1, 7);
        const int m = dim(rng), n = dim(rng);
        const DMat a = mt::random_d(rng, m, n);
        Mat Q, R;
        mat_qr(mt::from_d(a), &Q, &R);
        // This is the full factorisation: Q is square with the row count of A, and R keeps the
        // shape of A.
        ASSERT_EQ(Q.rows, m);
        ASSERT_EQ(Q.cols, m);
        ASSERT_EQ(R.rows, m);
        ASSERT_EQ(R.cols, n);
        EXPECT_LT(orthogonality_error(mt::to_d(Q)), 1e-5);
        EXPECT_LT(mt::max_abs_diff(mt::mul(mt::to_d(Q), mt::to_d(R)), a), 1e-5);
        // The bound min(i, n) covers tall matrices too: below row n every column of R has to be
        // zero.
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < std::min(i, n); ++j) EXPECT_NEAR(R.data[i][j], 0.0f, 1e-5f);
    }
}

TEST(MatQr, ZeroDiagonalAndZeroColumnStayTriangularAndFinite)
{
    Mat Q, R;
    // The leading entry is 0 but the one below it is not, so the step must still bring the column
    // to the top and clear R[1][0].
    const Mat swap = make(2, 2, {0, 1, 1, 0});
    mat_qr(swap, &Q, &R);
    EXPECT_NEAR(R.data[1][0], 0.0f, 1e-7f);
    EXPECT_LT(mt::max_abs_diff(mt::mul(mt::to_d(Q), mt::to_d(R)), mt::to_d(swap)), 1e-6);

    const Mat zeroCol = make(3, 2, {0, 1, 0, 2, 0, 3});
    mat_qr(zeroCol, &Q, &R);
    // Normalising an all-zero column would give 0 / 0. Finiteness is asserted first because a NaN
    // can go unnoticed in a maximum of absolute differences.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) ASSERT_TRUE(std::isfinite(R.data[i][j]));
    EXPECT_LT(mt::max_abs_diff(mt::mul(mt::to_d(Q), mt::to_d(R)), mt::to_d(zeroCol)), 1e-6);
    EXPECT_NEAR(R.data[2][1], 0.0f, 1e-6f);
}

TEST(MatEig, EdgeTable)
{
    Mat out = make(1, 1, {42});
    EXPECT_EQ(mat_eig(mat_init(2, 3), 10, &out, 1e-6f), 0);
    EXPECT_EQ(out.data[0][0], 42.0f);

    // A diagonal matrix already shows its eigenvalues, so a limit of one iteration must be enough
    // to report success.
    EXPECT_EQ(mat_eig(make(2, 2, {3, 0, 0, 1}), 1, &out, 1e-6f), 1);
    ASSERT_EQ(out.rows, 2);
    EXPECT_FLOAT_EQ(out.data[0][0], 3.0f);
    EXPECT_FLOAT_EQ(out.data[1][0], 1.0f);

    // The eigenvalues are 2 + 1 = 3 and 2 - 1 = 1. This matrix needs real iterations, so the limit
    // is higher and the results are compared within 1e-5.
    EXPECT_EQ(mat_eig(make(2, 2, {2, 1, 1, 2}), 200, &out, 1e-7f), 1);
    EXPECT_NEAR(out.data[0][0], 3.0f, 1e-5f);
    EXPECT_NEAR(out.data[1][0], 1.0f, 1e-5f);
}

TEST(MatEig, SymmetricWithKnownSpectrum)
{
    std::mt19937 rng(6);
    for (int n = 2; n <= 7; ++n) {
        // distinct magnitudes, mixed signs; the ratio bounds the convergence rate
        std::vector<double> lam;
        // For n = 3 this gives 6, -4.5 and 3. The closest neighbours in size occur at n = 7 with a
        // ratio of 7 / 8, which 1000 iterations reduce to nothing.
        for (int i = 0; i < n; ++i) lam.push_back((i % 2 ? -1.0 : 1.0) * (n + 1 - i) * 1.5);
        const DMat q = mt::random_orthogonal(rng, n);
        DMat D(n, std::vector<double>(n, 0.0));
        for (int i = 0; i < n; ++i) D[i][i] = lam[i];
        // Q D Q^T has exactly the chosen values as eigenvalues and the columns of q as
        // eigenvectors, so no second solver is needed as reference.
        DMat a = mt::mul(mt::mul(q, D), mt::tr(q));
        for (int i = 0; i < n; ++i)  // exact symmetry in float
            for (int j = 0; j < i; ++j) a[i][j] = a[j][i] = static_cast<float>(a[j][i]);
        const Mat A = mt::from_d(a);

        Mat mags;
        ASSERT_EQ(mat_eig(A, 1000, &mags, 1e-6f), 1);
        std::vector<double> got, want;
        for (int i = 0; i < n; ++i) {
            got.push_back(mags.data[i][0]);
            // mat_eig is compared by magnitude, so the signs of the negative eigenvalues are not
            // checked here. Sorting both lists removes any dependence on output order.
            want.push_back(std::fabs(lam[i]));
        }
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << n;

        Mat vals, vecs;
        // Success is 0 here, whereas mat_eig reports success with 1; the two results must not be
        // tested in the same way.
        ASSERT_EQ(mat_hermitian_eig(A, 1000, &vals, &vecs, 1e-6f), 0);
        EXPECT_LT(orthogonality_error(mt::to_d(vecs)), 1e-4);
        const DMat AV = mt::mul(a, mt::to_d(vecs));
        for (int j = 0; j < n; ++j) {
            // Looks for the signed value in the list, in any position, so unlike the magnitude
            // check above this one notices a lost minus sign.
            EXPECT_TRUE(std::any_of(lam.begin(), lam.end(),
                                    [&](double l) { return std::fabs(l - vals.data[j][0]) < 1e-3; }))
                << "value " << vals.data[j][0] << " n " << n;
            // Checks A v = lambda v column by column, which ties value j to vector j. Correct
            // values paired with the wrong vectors would fail.
            for (int i = 0; i < n; ++i) EXPECT_NEAR(AV[i][j], vals.data[j][0] * vecs.data[i][j], 1e-3);
        }
    }
}

TEST(MatHermitianEig, RefusesNonSymmetricAndNonSquare)
{
    // Two different marks, so the checks at the end show that neither output was written and that
    // they were not exchanged.
    Mat v = make(1, 1, {42}), w = make(1, 1, {43});
    EXPECT_EQ(mat_hermitian_eig(make(2, 2, {1, 2, 3, 1}), 10, &v, &w, 1e-6f), -1);
    EXPECT_EQ(mat_hermitian_eig(mat_init(2, 3), 10, &v, &w, 1e-6f), -1);
    EXPECT_EQ(v.data[0][0], 42.0f);
    EXPECT_EQ(w.data[0][0], 43.0f);
}

TEST(MatSvd, ReconstructsRandomMatricesWithKnownSingularValues)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 24; ++trial) {
        std::uniform_int_distribution<int> dim(1, 7);
        const int m = dim(rng), n = dim(rng), k = std::min(m, n);
        std::vector<double> sigma;
        // For k = 3 this gives 2.8, 2.2 and 1.6: descending, distinct and well away from zero.
        for (int i = 0; i < k; ++i) sigma.push_back(1.0 + 0.6 * (k - i));
        const DMat a = mt::with_singular_values(rng, m, n, sigma);
        Mat U, S, V;
        mat_svd(mt::from_d(a), &U, &S, &V);
        ASSERT_EQ(U.rows, m);
        ASSERT_EQ(S.rows, m);
        ASSERT_EQ(S.cols, n);
        ASSERT_EQ(V.rows, n);
        EXPECT_LT(orthogonality_error(mt::to_d(U)), 1e-4) << m << "x" << n;
        EXPECT_LT(orthogonality_error(mt::to_d(V)), 1e-4) << m << "x" << n;
        // Compares position by position, so the singular values must come out positive and in
        // descending order.
        for (int i = 0; i < k; ++i) EXPECT_NEAR(S.data[i][i], sigma[i], 1e-4) << m << "x" << n;
        // mat_svd returns V itself, not its transpose, so V has to be transposed to rebuild A.
        const DMat usv = mt::mul(mt::mul(mt::to_d(U), mt::to_d(S)), mt::tr(mt::to_d(V)));
        EXPECT_LT(mt::max_abs_diff(usv, a), 1e-4) << m << "x" << n;
    }
}

namespace {

// The four Moore-Penrose conditions, in double.
void expect_moore_penrose(const DMat& a, const Mat& P, double tol, const std::string& what)
{
    // The pseudo-inverse of an m x n matrix is n x m. The shape is asserted first because the
    // products below need matching sizes.
    ASSERT_EQ(P.rows, static_cast<int>(a[0].size())) << what;
    ASSERT_EQ(P.cols, static_cast<int>(a.size())) << what;
    const DMat x = mt::to_d(P);
    // The four conditions together determine the pseudo-inverse uniquely, so no reference inverse
    // is needed and rank-deficient matrices can be checked in the same way.
    const DMat ax = mt::mul(a, x), xa = mt::mul(x, a);
    EXPECT_LT(mt::max_abs_diff(mt::mul(ax, a), a), tol) << what << " A X A = A";
    EXPECT_LT(mt::max_abs_diff(mt::mul(xa, x), x), tol) << what << " X A X = X";
    EXPECT_LT(mt::max_abs_diff(mt::tr(ax), ax), tol) << what << " (A X)^T = A X";
    EXPECT_LT(mt::max_abs_diff(mt::tr(xa), xa), tol) << what << " (X A)^T = X A";
}

}  // namespace

TEST(MatPinv, EdgeTable)
{
    // For a single column the normal equations reduce to A^T / (A^T A) = (1, 1) / 2.
    const Mat p = mat_pinv(make(2, 1, {1, 1}));
    ASSERT_EQ(p.rows, 1);
    ASSERT_EQ(p.cols, 2);
    EXPECT_FLOAT_EQ(p.data[0][0], 0.5f);
    EXPECT_FLOAT_EQ(p.data[0][1], 0.5f);

    const Mat ps = mat_pinv_svd(make(2, 1, {1, 1}));
    ASSERT_EQ(ps.rows, 1);
    EXPECT_NEAR(ps.data[0][0], 0.5f, 1e-5f);
    EXPECT_NEAR(ps.data[0][1], 0.5f, 1e-5f);

    // The two columns are equal, so A^T A is filled with 1 + 4 + 9 = 14 and is singular. The
    // refusal is reported as a 0 x 0 matrix.
    const Mat twin = mat_pinv(make(3, 2, {1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(twin.rows, 0);
    EXPECT_EQ(twin.cols, 0);
    EXPECT_EQ(mat_pinv(make(2, 2, {1, 2, 2, 4})).rows, 0);
}

TEST(MatPinv, MoorePenroseOnRandomFullRankMatrices)
{
    std::mt19937 rng(8);
    for (int trial = 0; trial < 24; ++trial) {
        std::uniform_int_distribution<int> dim(1, 7);
        const int m = dim(rng), n = dim(rng), k = std::min(m, n);
        std::vector<double> sigma;
        // The values run from 1.6 to at most 5.2, a ratio of 3.25. Forming A^T A squares that to
        // about 10.6, still mild enough for the normal equations to meet 1e-4 in float.
        for (int i = 0; i < k; ++i) sigma.push_back(1.0 + 0.6 * (k - i));
        const DMat a = mt::with_singular_values(rng, m, n, sigma);
        const std::string shape = std::to_string(m) + "x" + std::to_string(n);
        // The label names the route and the shape, since both routes go through the same helper
        // with the same matrix.
        expect_moore_penrose(a, mat_pinv(mt::from_d(a)), 1e-4, "normal equations " + shape);
        expect_moore_penrose(a, mat_pinv_svd(mt::from_d(a)), 1e-4, "svd " + shape);
    }
}

TEST(MatPinv, SvdRouteHandlesExactRankDeficiency)
{
    // where the normal-equation route must refuse, the SVD route still gives
    // the pseudo-inverse (as long as the zero singular values come out below
    // its fixed 1e-5 threshold, which holds for these small cases)
    const Mat cases[] = {make(2, 2, {1, 1, 1, 1}), make(2, 2, {1, 2, 2, 4}), make(2, 2, {1, 0, 0, 0}),
                         make(2, 3, {1, 2, 3, 2, 4, 6})};
    for (const Mat& A : cases) {
        EXPECT_EQ(mat_pinv(A).rows, 0);
        expect_moore_penrose(mt::to_d(A), mat_pinv_svd(A), 1e-5,
                             "rank 1 " + std::to_string(A.rows) + "x" + std::to_string(A.cols));
    }
    const Mat P = mat_pinv_svd(make(2, 2, {1, 1, 1, 1}));
    // The all-ones matrix has the single non-zero singular value 2, so its pseudo-inverse is A^T /
    // 2^2, with 0.25 everywhere.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(P.data[i / 2][i % 2], 0.25f, 1e-6f);
}

TEST(MatCond, RatioOfExtremeSingularValues)
{
    EXPECT_NEAR(mat_cond(make(2, 2, {4, 0, 0, 1})), 4.0f, 1e-5f);
    std::mt19937 rng(10);
    for (int n = 2; n <= 7; ++n) {
        std::vector<double> sigma;
        // Evenly spaced from 4 down to 1, for n = 4 exactly 4, 3, 2, 1, so the expected ratio is 4
        // for every size. n must be at least 2, because the step divides by n - 1.
        for (int i = 0; i < n; ++i) sigma.push_back(4.0 - 3.0 * i / (n - 1));  // 4 .. 1
        const DMat a = mt::with_singular_values(rng, n, n, sigma);
        EXPECT_NEAR(mat_cond(mt::from_d(a)), 4.0f, 1e-3f) << n;
    }
}
