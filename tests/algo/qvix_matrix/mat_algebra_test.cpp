// Value matrix: construction, access, products, vectors, conversions, sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "mat_test_util.h"
#include "qvix_matrix.h"

using mt::make;

namespace {

// Rounded to float, the precision of the results it is compared with. As an angle for the double
// reference it is slightly off, so a quarter turn built from it has tiny non-zero cosines.
constexpr float kPi = 3.14159265358979f;

// Builds a 4 x 4 transform from an axis, an angle in radians and a position. The axis may have any
// length except zero, which would divide by zero and fill the rotation with NaN.
Mat transform(double axis_x, double axis_y, double axis_z, double angle, float px, float py, float pz)
{
    // Rodrigues in double as the reference rotation
    const double n = std::sqrt(axis_x * axis_x + axis_y * axis_y + axis_z * axis_z);
    const double k[3] = {axis_x / n, axis_y / n, axis_z / n};
    const double c = std::cos(angle), s = std::sin(angle), v = 1.0 - c;
    // The identity supplies the bottom row 0, 0, 0, 1; the rotation and position written below
    // leave that row alone.
    Mat T = mat_eye(4, 4);
    // Each entry combines c on the diagonal, v times the product of two axis parts, and s times
    // the cross-product matrix. A quarter turn about z has c = 0, s = 1, v = 1, giving R[0][1] =
    // -1 and R[1][0] = 1.
    const double R[3][3] = {{c + k[0] * k[0] * v, k[0] * k[1] * v - k[2] * s, k[0] * k[2] * v + k[1] * s},
                            {k[1] * k[0] * v + k[2] * s, c + k[1] * k[1] * v, k[1] * k[2] * v - k[0] * s},
                            {k[2] * k[0] * v - k[1] * s, k[2] * k[1] * v + k[0] * s, c + k[2] * k[2] * v}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) T.data[i][j] = static_cast<float>(R[i][j]);
    T.data[0][3] = px;
    T.data[1][3] = py;
    T.data[2][3] = pz;
    return T;
}

}  // namespace

TEST(MatConstruction, ZeroesWholeStorageAndEyeFillsLeadingDiagonal)
{
    const Mat e = mat_eye(2, 3);
    EXPECT_EQ(e.rows, 2);
    EXPECT_EQ(e.cols, 3);
    // Walks the full storage, not only the 2 x 3 block, because mat_is_equal also compares cells
    // outside the used block. Leftover values there would make equal matrices differ.
    for (int i = 0; i < MAT_MAX_DIM; ++i)
        for (int j = 0; j < MAT_MAX_DIM; ++j) EXPECT_EQ(e.data[i][j], (i == j && i < 2) ? 1.0f : 0.0f);
    EXPECT_EQ(mat_is_equal(mat_zeros(3, 4), mat_init(3, 4)), 1);
    const Mat v = vec_init(5);
    EXPECT_EQ(v.rows, 5);
    EXPECT_EQ(v.cols, 1);
}

TEST(MatAccess, OneBasedRowsColumnsAndSwaps)
{
    Mat A = make(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Row and column arguments count from 1 while data counts from 0, so row 2 is data[1] and
    // starts with 4.
    const Mat r2 = mat_get_Mrow_i(A, 2);
    EXPECT_EQ(r2.rows, 1);
    EXPECT_EQ(r2.cols, 3);
    EXPECT_EQ(r2.data[0][0], 4.0f);
    EXPECT_EQ(r2.data[0][2], 6.0f);
    const Mat c3 = mat_get_Mcol_j(A, 3);
    EXPECT_EQ(c3.rows, 3);
    EXPECT_EQ(c3.data[0][0], 3.0f);
    EXPECT_EQ(c3.data[2][0], 9.0f);

    mat_set_Mrow_i(make(1, 2, {-1, -2}), 1, &A);  // only r.cols entries are copied
    EXPECT_EQ(A.data[0][0], -1.0f);
    EXPECT_EQ(A.data[0][1], -2.0f);
    EXPECT_EQ(A.data[0][2], 3.0f);
    // Writes the second column, data[i][1], so the rows are now (-1, 10, 3), (4, 11, 6) and (7,
    // 12, 9).
    mat_set_Mcol_j(make(3, 1, {10, 11, 12}), 2, &A);
    EXPECT_EQ(A.data[0][1], 10.0f);
    EXPECT_EQ(A.data[2][1], 12.0f);

    swap_row(&A, 1, 3);
    EXPECT_EQ(A.data[0][0], 7.0f);
    EXPECT_EQ(A.data[2][0], -1.0f);
    // The row swap has put (7, 12, 9) on top; exchanging columns 1 and 3 turns it into (9, 12, 7).
    swap_col(&A, 1, 3);
    EXPECT_EQ(A.data[0][0], 9.0f);
    EXPECT_EQ(A.data[0][2], 7.0f);

    Mat B = mat_init(2, 2);
    const float vals[] = {1, 2, 3, 4};
    // The flat array is read row by row using the matrix's own column count, so the third value
    // opens row 2. The dimensions must be set before the call.
    mat_set_value(&B, vals);
    EXPECT_EQ(B.data[1][0], 3.0f);
    EXPECT_EQ(B.data[0][2], 0.0f);
}

TEST(MatProduct, DimensionRulesAndFusedAccumulation)
{
    // The inner sizes 3 and 2 do not match. The error is reported as a 0 x 0 result, so a caller
    // has to look at the dimensions before using the data.
    const Mat bad = mat_mult(mat_init(2, 3), mat_init(2, 3));
    EXPECT_EQ(bad.rows, 0);
    EXPECT_EQ(bad.cols, 0);
    // Row 1 gives 1 * 1 + 2 * 0 + 3 * -1 = -2 and row 2 gives 4 - 6 = -2.
    const Mat ok = mat_mult(make(2, 3, {1, 2, 3, 4, 5, 6}), make(3, 1, {1, 0, -1}));
    EXPECT_EQ(ok.rows, 2);
    EXPECT_EQ(ok.cols, 1);
    EXPECT_EQ(ok.data[0][0], -2.0f);
    EXPECT_EQ(ok.data[1][0], -2.0f);

    // -1 + (1 + 2^-13)(1 - 2^-13) is exactly -2^-26; a separately rounded
    // product would lose it and give 0.
    const float e = std::ldexp(1.0f, -13);
    // The -1 comes first in the sum, so the second product meets it at full length. That product
    // is 1 - 2^-26, too long for a 24-bit float, and would round to 1 before the addition.
    const Mat p = mat_mult(make(1, 2, {1, 1 + e}), make(2, 1, {-1, 1 - e}));
    EXPECT_EQ(p.data[0][0], -std::ldexp(1.0f, -26));
    EXPECT_EQ(vec_dot(make(2, 1, {1, 1 + e}), make(2, 1, {-1, 1 - e})), -std::ldexp(1.0f, -26));
}

TEST(MatProduct, RandomProductsMatchDoubleReference)
{
    std::mt19937 rng(11);
    for (int trial = 0; trial < 20; ++trial) {
        std::uniform_int_distribution<int> dim(1, 7);
        // k is the shared inner dimension, so the product is always defined; shapes down to a
        // single row or column occur too.
        const int m = dim(rng), k = dim(rng), n = dim(rng);
        const mt::DMat a = mt::random_d(rng, m, k), b = mt::random_d(rng, k, n);
        const Mat c = mat_mult(mt::from_d(a), mt::from_d(b));
        ASSERT_EQ(c.rows, m);
        ASSERT_EQ(c.cols, n);
        EXPECT_LT(mt::max_abs_diff(mt::to_d(c), mt::mul(a, b)), 1e-5);
        const Mat t = mat_T(mt::from_d(a));
        // Transposing only moves values, so doing it twice must restore the matrix bit for bit,
        // and the exact comparison is justified.
        EXPECT_EQ(mat_is_equal(mat_T(t), mt::from_d(a)), 1);
    }
}

TEST(MatArithmetic, SumsScalingAndMismatch)
{
    const Mat A = make(2, 2, {1, 2, 3, 4}), B = make(2, 2, {4, 3, 2, 1});
    const Mat s = mat_add(A, B), d = mat_sub(A, B), k = mat_kM(A, -2);
    EXPECT_EQ(s.data[0][0], 5.0f);
    EXPECT_EQ(s.data[1][1], 5.0f);
    EXPECT_EQ(d.data[0][0], -3.0f);
    EXPECT_EQ(d.data[1][0], 1.0f);
    EXPECT_EQ(k.data[1][1], -8.0f);
    // A shape mismatch yields an empty matrix, the same signal as in mat_mult.
    EXPECT_EQ(mat_add(A, mat_init(2, 3)).rows, 0);
    EXPECT_EQ(mat_sub(A, mat_init(3, 2)).cols, 0);
    // The trace of a 2 x 3 matrix is taken over its leading diagonal, 1 + 2 = 3; reading any of
    // the 9s would spoil the sum.
    EXPECT_FLOAT_EQ(mat_trace(make(2, 3, {1, 9, 9, 9, 2, 9})), 3.0f);
}

TEST(MatDiag, FollowsTheShapeOfItsArgument)
{
    // A 1 x 1 matrix could be read as a vector or as a square matrix, and it is refused with an
    // empty result, as is a matrix without rows.
    EXPECT_EQ(mat_diag(make(1, 1, {5})).rows, 0);
    EXPECT_EQ(mat_diag(mat_init(0, 3)).rows, 0);
    const Mat fromCol = mat_diag(make(3, 1, {1, 2, 3}));
    EXPECT_EQ(mat_is_equal(fromCol, make(3, 3, {1, 0, 0, 0, 2, 0, 0, 0, 3})), 1);
    const Mat fromRow = mat_diag(make(1, 2, {7, 8}));
    EXPECT_EQ(mat_is_equal(fromRow, make(2, 2, {7, 0, 0, 8})), 1);
    // Neither dimension is 1, so the direction reverses: the diagonal is extracted into a column
    // whose length is the smaller dimension, here 3.
    const Mat d = mat_diag(make(3, 4, {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0}));
    EXPECT_EQ(mat_is_equal(d, make(3, 1, {1, 2, 3})), 1);
}

TEST(MatTests, AbsExtremesHermitianAndEquality)
{
    // With no entries to scan, the minimum comes back as 1e10 and the maximum as 0. A caller
    // cannot tell this maximum from that of a zero matrix.
    EXPECT_EQ(mat_find_abs_min(mat_init(0, 0)), 1e10f);
    EXPECT_EQ(mat_find_abs_max(mat_init(0, 0)), 0.0f);
    EXPECT_EQ(mat_find_abs_max(make(2, 2, {1, -6, 3, 2})), 6.0f);
    EXPECT_EQ(mat_find_abs_min(make(2, 2, {1, -6, -0.5f, 2})), 0.5f);
    // The result has three values: 1 for symmetric, 0 for not symmetric and -1 for not square.
    // Testing it for non-zero would accept a non-square matrix.
    EXPECT_EQ(mat_is_hermitian(mat_init(2, 3)), -1);
    // 2.0000001 rounds to 2 in single precision: take the next float above 2
    EXPECT_EQ(mat_is_hermitian(make(2, 2, {1, 2, std::nextafter(2.0f, 3.0f), 1})), 0);
    EXPECT_EQ(mat_is_hermitian(make(2, 2, {1, 2, 2, 1})), 1);

    Mat a = make(2, 2, {1, 2, 3, 4});
    // Copies the whole structure, unused cells included, so the two start out identical
    // everywhere.
    Mat b = a;
    EXPECT_EQ(mat_is_equal(a, b), 1);
    b.data[5][5] = 1.0f;  // a cell outside the used block still counts
    EXPECT_EQ(mat_is_equal(a, b), 0);
}

TEST(MatPrint, WritesHeaderAndTabbedRows)
{
    testing::internal::CaptureStdout();
    // Every value is followed by a comma and a tab, even the last of its row, and is printed with
    // six decimals. The expected text below depends on both.
    mat_print(make(2, 2, {1, 2, 3, -4.5f}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Mat = \n\t1.000000,\t2.000000,\t\n\t3.000000,\t-4.500000,\t\n");
}

TEST(MatVectors, NormsDotsAndEntrywiseOps)
{
    EXPECT_EQ(vec_normInf(make(3, 1, {3, -7, 5})), 7.0f);
    EXPECT_EQ(vec_normInf(make(1, 1, {-2})), 2.0f);
    EXPECT_EQ(vec_normInf(mat_init(0, 0)), 0.0f);
    EXPECT_FLOAT_EQ(vec_norm2(make(2, 1, {3, 4})), 5.0f);
    EXPECT_EQ(vec_is_zeros(vec_zeros(3)), 1);
    // The zero test is exact and has no tolerance: 1e-6 already counts as non-zero.
    EXPECT_EQ(vec_is_zeros(make(3, 1, {0, 1e-6f, 0})), 0);

    Mat a = make(2, 2, {1, 9, 2, 9});  // column 1 is carried unchanged
    const Mat b = make(2, 1, {10, 20});
    Mat r = vec_add(a, b);
    EXPECT_EQ(r.data[0][0], 11.0f);
    EXPECT_EQ(r.data[1][0], 22.0f);
    EXPECT_EQ(r.data[0][1], 9.0f);
    r = vec_sub(a, b);
    EXPECT_EQ(r.data[1][0], -18.0f);
    // Negation, scaling and scalar addition also act on the first column alone, so they are no
    // substitute for the matrix versions when there are several columns.
    r = vec_minus(a);
    EXPECT_EQ(r.data[0][0], -1.0f);
    EXPECT_EQ(r.data[0][1], 9.0f);
    r = vec_kV(a, 3);
    EXPECT_EQ(r.data[1][0], 6.0f);
    r = vec_add_scalar(a, 0.5f);
    EXPECT_EQ(r.data[0][0], 1.5f);
    EXPECT_EQ(r.data[1][1], 9.0f);
}

TEST(MatVectors, CrossSkewAndVex)
{
    const Mat a = make(3, 1, {1, 2, 3}), b = make(3, 1, {-2, 0.5f, 4});
    // Worked out below: (8 - 1.5, -6 - 4, 0.5 + 4) = (6.5, -10, 4.5).
    const Mat c = vec3x3_cross(a, b);
    // the skew matrix applied to b is the cross product
    const Mat Sb = mat_mult(vec_to_skew(a), b);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c.data[i][0], Sb.data[i][0]);
    EXPECT_FLOAT_EQ(c.data[0][0], 2 * 4 - 3 * 0.5f);
    EXPECT_FLOAT_EQ(c.data[1][0], 3 * -2 - 1 * 4);
    EXPECT_FLOAT_EQ(c.data[2][0], 1 * 0.5f - 2 * -2);
    // For (1, 2, 3) the skew matrix holds S[2][1] = 1, S[0][2] = 2 and S[1][0] = 3, with the
    // opposite signs mirrored across the diagonal. No rounding is involved, so the round trip is
    // exact.
    EXPECT_EQ(mat_is_equal(skew_to_vec(vec_to_skew(a)), a), 1);
    // vex takes the antisymmetric part only
    const Mat S = mat_add(vec_to_skew(a), mat_eye(3, 3));
    EXPECT_EQ(mat_is_equal(vec_vex(S), a), 1);

    float out[3];
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    // x cross y is z, which fixes the handedness: swapped operands would give -1 in the last
    // place.
    array_cross(x, y, out);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(MatConversions, SmallMatrixRoundTrips)
{
    Matrix M{};
    M.irow = 3;
    // iline holds the number of columns and irow the number of rows; the checks on cols and rows
    // below depend on this reading.
    M.iline = 2;
    M.data[0][0] = 1;
    M.data[2][1] = 6;
    M.data[3][3] = 99;  // outside the used block
    const Mat A = matrix_to_mat(M);
    EXPECT_EQ(A.rows, 3);
    EXPECT_EQ(A.cols, 2);
    EXPECT_EQ(A.data[2][1], 6.0f);
    // The copy is bounded by the declared 3 x 2 size, so the 99 must not travel along. In the Mat
    // it would make a later equality test fail.
    EXPECT_EQ(A.data[3][3], 0.0f);
    const Matrix back = mat_to_matrix(A);
    EXPECT_EQ(back.irow, 3);
    EXPECT_EQ(back.iline, 2);
    EXPECT_EQ(back.data[2][1], 6.0f);
    EXPECT_EQ(back.data[3][3], 0.0f);

    MatrixDim7 D{};
    // With 7 rows and 6 columns, a conversion that exchanged the two counts would drop data[6][5],
    // which is why the marked value sits there.
    D.irow = 7;
    D.iline = 6;
    D.data[6][5] = -3;
    const Mat B = matrix_more_to_mat(D);
    EXPECT_EQ(B.rows, 7);
    EXPECT_EQ(B.data[6][5], -3.0f);
    const MatrixDim7 D2 = mat_to_matrix_more(B);
    EXPECT_EQ(D2.iline, 6);
    EXPECT_EQ(D2.data[6][5], -3.0f);
    EXPECT_EQ(D2.data[6][6], 0.0f);
}

TEST(MatTransform, PartsAndTheIdentityInverse)
{
    const Mat T = transform(0, 0, 1, kPi / 2, 1, 2, 3);
    // Splits the transform into its upper left 3 x 3 block and its last column without the bottom
    // 1. The values are copied, so they compare exactly.
    const Mat R = mat_T2R(T), p = mat_T2p(T);
    EXPECT_EQ(R.rows, 3);
    EXPECT_EQ(R.cols, 3);
    EXPECT_EQ(R.data[1][0], T.data[1][0]);
    EXPECT_EQ(p.rows, 3);
    EXPECT_EQ(p.cols, 1);
    EXPECT_EQ(p.data[2][0], 3.0f);
    EXPECT_EQ(mat_is_equal(mat_homogen_trans_inv(T), T), 1);
}

TEST(MatTransform, SmallDisplacementDifference)
{
    const Mat T1 = transform(0, 0, 1, kPi / 2, 0, 0, 0);
    const Mat T2 = transform(0, 0, 1, kPi / 2, 1, 0, 0);
    const Mat d = vec_Tdiff(T1, T2);
    ASSERT_EQ(d.rows, 6);
    // The move along base x is expressed in the frame of T1, which is turned by a quarter about z;
    // there it points along -y. Rows 0 to 2 hold the position part and rows 3 to 5 the rotation
    // part.
    const float expected[6] = {0, -1, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.data[i][0], expected[i], 1e-6f) << i;
    // a small rotation about x seen from T1's frame
    const Mat T3 = mat_mult(T1, transform(1, 0, 0, 1e-3, 0, 0, 0));
    const Mat r = vec_Tdiff(T1, T3);
    EXPECT_NEAR(r.data[3][0], 1e-3f, 1e-6f);
    EXPECT_NEAR(r.data[4][0], 0.0f, 1e-6f);
}

// The axis need not be of unit length, because both the builder and the expectation divide by its
// norm. The angle is in radians.
struct AngleAxisCase {
    const char* name;
    double ax, ay, az, angle;
};

class MatAngleAxisDiff : public testing::TestWithParam<AngleAxisCase> {};

TEST_P(MatAngleAxisDiff, MatchesAxisTimesAngleInTheBaseFrame)
{
    const AngleAxisCase c = GetParam();
    // A tilted start orientation keeps the base frame and T1's own frame apart; with the identity,
    // a result given in the wrong frame would still pass.
    const Mat T1 = transform(0.3, -0.2, 0.9, 0.7, 0.5f, -1.0f, 2.0f);
    // T2 = rotation applied in the base frame on top of T1, moved by (1, 2, 3)
    Mat T2 = mat_mult(transform(c.ax, c.ay, c.az, c.angle, 0, 0, 0), T1);
    // The product above also rotated T1's position, so it is overwritten with (0.5, -1, 2) + (1,
    // 2, 3) = (1.5, 1, 5).
    T2.data[0][3] = 1.5f;
    T2.data[1][3] = 1.0f;
    T2.data[2][3] = 5.0f;
    const Mat d = vec_angle_axis_diff(T1, T2);
    ASSERT_EQ(d.rows, 6);
    EXPECT_NEAR(d.data[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(d.data[1][0], 2.0f, 1e-6f);
    EXPECT_NEAR(d.data[2][0], 3.0f, 1e-6f);
    const double n = std::sqrt(c.ax * c.ax + c.ay * c.ay + c.az * c.az);
    // The expected rotation vector is the unit axis times the angle. For the oblique case the
    // length is 3, giving (1, 2, -2) / 3 * 2.5 = (0.833, 1.667, -1.667).
    const double w[3] = {c.ax / n * c.angle, c.ay / n * c.angle, c.az / n * c.angle};
    // The tolerance is set by the 3.1 rad case: sin 3.1 is about 0.04, so the antisymmetric part
    // of the rotation is small and its rounding error grows about 24 times when scaled back.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d.data[3 + i][0], w[i], 2e-4) << i;
}

// Angles stay between 0 and pi, since a larger turn would come back as a shorter one about the
// opposite axis. The names become part of the test names, so they must be unique and use letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rotations, MatAngleAxisDiff,
                         testing::Values(AngleAxisCase{"zero", 0, 0, 1, 0.0},
                                         AngleAxisCase{"quarter_z", 0, 0, 1, kPi / 2},
                                         AngleAxisCase{"small_x", 1, 0, 0, 1e-3},
                                         AngleAxisCase{"oblique", 1, 2, -2, 2.5},
                                         AngleAxisCase{"near_half", -1, 1, 0.5, 3.1}),
                         [](const testing::TestParamInfo<AngleAxisCase>& i) { return std::string(i.param.name); });

TEST(MatAngleAxisDiffEdges, EqualTransformsAndHalfTurns)
{
    const Mat I = mat_eye(4, 4);
    // Without a rotation there is no axis, and the result must be exact zeros instead of the NaN
    // that 0 / 0 would give.
    const Mat z = vec_angle_axis_diff(I, I);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(z.data[i][0], 0.0f);

    // At a half turn the matrix is symmetric, so its antisymmetric part is zero and says nothing
    // about the axis. The diagonal still does: (R[i][i] + 1) / 2 gives 0, 0, 1, the z axis.
    const Mat Hz = make(4, 4, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const Mat h = vec_angle_axis_diff(I, Hz);
    EXPECT_FLOAT_EQ(h.data[3][0], 0.0f);
    EXPECT_FLOAT_EQ(h.data[4][0], 0.0f);
    EXPECT_FLOAT_EQ(h.data[5][0], kPi);

    // exact half turn about the oblique axis (1, 1, 0)/sqrt 2: R = 2 n n^T - I
    const Mat Hxy = make(4, 4, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1});
    // A half turn about n equals one about -n, so either sign is a correct answer. The checks use
    // the length and the absolute value, pi / sqrt 2 = 2.221, and then demand that x and y carry
    // the same sign.
    const Mat o = vec_angle_axis_diff(I, Hxy);
    const float mag = std::sqrt(o.data[3][0] * o.data[3][0] + o.data[4][0] * o.data[4][0] +
                                o.data[5][0] * o.data[5][0]);
    EXPECT_NEAR(mag, kPi, 1e-5f);
    EXPECT_NEAR(std::fabs(o.data[3][0]), kPi / std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(o.data[3][0], o.data[4][0], 1e-6f);
    EXPECT_NEAR(o.data[5][0], 0.0f, 1e-6f);
}

TEST(MatMergeSort, SmallTables)
{
    float a[] = {3, 1, 2};
    // The first argument selects the direction, 0 for ascending and 1 for descending. The array is
    // sorted in place.
    merge_sort(0, a, 3);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[1], 2.0f);
    EXPECT_EQ(a[2], 3.0f);
    float b[] = {3, 1, 2};
    merge_sort(1, b, 3);
    EXPECT_EQ(b[0], 3.0f);
    EXPECT_EQ(b[1], 2.0f);
    EXPECT_EQ(b[2], 1.0f);
    float one[] = {5};
    merge_sort(0, one, 1);
    EXPECT_EQ(one[0], 5.0f);
}

TEST(MatMergeSort, MatchesStableSortUpToCapacity)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> val(-20, 20);
    // 17 forces merges of uneven runs, and 2000 is the largest length that is still sorted.
    for (int n : {2, 17, 1000, 2000}) {
        for (int desc : {0, 1}) {
            // +0 and -0 compare equal, so their order exposes stability
            std::vector<float> v(n);
            for (auto& x : v) {
                const int r = val(rng);
                // Splits the zeros into both signs at random; with values from -20 to 20 there are
                // plenty of them at the larger sizes.
                x = r == 0 ? ((rng() & 1) ? 0.0f : -0.0f) : static_cast<float>(r);
            }
            std::vector<float> ref = v;
            if (desc)
                std::stable_sort(ref.begin(), ref.end(), std::greater<float>());
            else
                std::stable_sort(ref.begin(), ref.end());
            merge_sort(desc, v.data(), n);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(v[i], ref[i]) << n << " " << i;
                // ASSERT_EQ treats -0 and +0 as equal, so the sign bit has to be compared
                // separately to detect reordered ties.
                ASSERT_EQ(std::signbit(v[i]), std::signbit(ref[i])) << n << " " << i;
            }
        }
    }
}

TEST(MatMergeSort, BeyondCapacityLeavesDataUnchanged)
{
    std::vector<float> v(2001);
    // Filled with 2001 down to 1, one element over capacity and in reverse order, so even a
    // partial sort would change it.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(v.size() - i);
    const std::vector<float> before = v;
    // The refusal is silent, so a caller must check the length itself or it will go on with
    // unsorted data.
    merge_sort(0, v.data(), static_cast<int>(v.size()));
    EXPECT_EQ(v, before);
}
