// Fixed-size vector and matrix helpers against double references.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "qvix_static_matrix.h"

namespace {

// Fixed-size array helpers run on small worked inputs and on seeded random ones, writing into
// arrays the caller provides. The templates deduce their dimensions from array references, so one
// fill and one expect_product serve the square and the oblong types. Random products are
// recomputed in double, while transposes and block copies are compared exactly because they only
// move values.
template <int R, int C>
void fill(float (&m)[R][C], std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (auto& row : m)
        for (auto& x : row) x = u(rng);
}

// Shapes that do not chain fail to compile, since K is shared. Entries are below about 2 in size,
// so a sum of seven terms stays within 28, where neighbouring floats are about 2e-6 apart; the
// tolerance is absolute and sits a little above that.
template <int N, int K, int M>
void expect_product(const float (&a)[N][K], const float (&b)[K][M], const float (&out)[N][M])
{
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < M; ++j) {
            double s = 0.0;
            for (int k = 0; k < K; ++k) s += static_cast<double>(a[i][k]) * b[k][j];
            EXPECT_NEAR(out[i][j], s, 1e-5) << i << "," << j;
        }
}

}  // namespace

TEST(FixedSize, GetSignThresholds)
{
    // Values near zero count as zero: 1e-7 gives 0 on either side, while 2e-6 already gives its
    // sign.
    struct {
        float x;
        int sign;
    } const cases[] = {{1e-7f, 0}, {-1e-7f, 0}, {0.0f, 0}, {-0.5f, -1}, {2e-6f, 1}, {-2e-6f, -1}};
    for (const auto& c : cases) EXPECT_EQ(getSign(c.x), c.sign) << c.x;
}

TEST(FixedSize, Vec3Operations)
{
    const VEC3 a = {1, 2, 3}, b = {-2, 0.5f, 4};
    VEC3 out;
    add_VEC3(a, b, out);
    EXPECT_EQ(out[2], 7.0f);
    sub_VEC3(a, b, out);
    EXPECT_EQ(out[0], 3.0f);
    cross_VEC3(a, b, out);
    EXPECT_FLOAT_EQ(out[0], 2 * 4 - 3 * 0.5f);
    EXPECT_FLOAT_EQ(out[1], 3 * -2 - 1 * 4);
    EXPECT_FLOAT_EQ(out[2], 1 * 0.5f - 2 * -2);
    VEC3 v = {3, 0, 4};
    // The length is sqrt(9 + 16) = 5, giving 0.6 and 0.8.
    unit_VEC3(v, out);
    EXPECT_FLOAT_EQ(out[0], 0.6f);
    EXPECT_FLOAT_EQ(out[2], 0.8f);
    // Scales v in place, so it has to follow the unit vector check.
    mul_VEC3_scalar(v, -2);
    EXPECT_EQ(v[2], -8.0f);
    MAT3X3 M;
    initEyeMat_MAT3X3(M);
    mul_MAT3X3_scalar(M, 5);
    EXPECT_EQ(M[1][1], 5.0f);
    EXPECT_EQ(M[0][1], 0.0f);
}

TEST(FixedSize, ProductsMatchDoubleReference)
{
    std::mt19937 rng(31);
    MAT3X3 a3, b3, o3;
    fill(a3, rng);
    fill(b3, rng);
    mult_MAT3X3(a3, b3, o3);
    expect_product(a3, b3, o3);
    mult_MAT3X3(a3, a3, o3);  // both operands may be the same array
    expect_product(a3, a3, o3);

    MAT4X4 a4, b4, o4;
    fill(a4, rng);
    fill(b4, rng);
    mult_MAT4X4(a4, b4, o4);
    expect_product(a4, b4, o4);

    MAT6X6 a6, b6, o6;
    fill(a6, rng);
    fill(b6, rng);
    mult_MAT6X6(a6, b6, o6);
    expect_product(a6, b6, o6);

    // matrix-vector products as products with a one-column matrix
    float v3[3][1], v6[6][1], v7[7][1];
    fill(v3, rng);
    fill(v6, rng);
    fill(v7, rng);
    VEC3 r3;
    const VEC3 x3 = {v3[0][0], v3[1][0], v3[2][0]};
    mult_MAT3X3_VEC3(a3, x3, r3);
    float c3[3][1];
    for (int i = 0; i < 3; ++i) c3[i][0] = r3[i];
    expect_product(a3, v3, c3);

    VEC6 x6, r6;
    for (int i = 0; i < 6; ++i) x6[i] = v6[i][0];
    mult_MAT6X6_VEC6(a6, x6, r6);
    float c6[6][1];
    for (int i = 0; i < 6; ++i) c6[i][0] = r6[i];
    expect_product(a6, v6, c6);

    MAT6X7 a67;
    MAT7X6 a76;
    fill(a67, rng);
    transpose_MAT6X7(a67, a76);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 7; ++j) EXPECT_EQ(a76[j][i], a67[i][j]);
    VEC7 x7, r7;
    for (int i = 0; i < 7; ++i) x7[i] = v7[i][0];
    mult_MAT6X7_VEC7(a67, x7, r6);
    for (int i = 0; i < 6; ++i) c6[i][0] = r6[i];
    expect_product(a67, v7, c6);
    // a76 still holds the transpose of a67 made above, and x6 the vector from the 6 x 6 product.
    mult_MAT7X6_VEC6(a76, x6, r7);
    float c7[7][1];
    for (int i = 0; i < 7; ++i) c7[i][0] = r7[i];
    expect_product(a76, v6, c7);

    MAT3X3 t3;
    transpose_MAT3X3(a3, t3);
    // One off-diagonal entry is compared, since a diagonal one would match even without
    // transposing.
    EXPECT_EQ(t3[0][2], a3[2][0]);
    MAT6X6 t6;
    transpose_MAT6X6(a6, t6);
    EXPECT_EQ(t6[1][5], a6[5][1]);
}

TEST(FixedSize, AssignBlockIntoSixBySix)
{
    MAT6X6 D = {};
    const MAT3X3 S = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // The arguments are destination row and column, source, source row and column, then block
    // size: 5 6 / 8 9 goes to rows 4..5, columns 3..4.
    assign_MAT3X3_to_MAT6X6(D, 4, 3, S, 1, 1, 2, 2);
    EXPECT_EQ(D[4][3], 5.0f);
    EXPECT_EQ(D[4][4], 6.0f);
    EXPECT_EQ(D[5][3], 8.0f);
    EXPECT_EQ(D[5][4], 9.0f);
    // The neighbours above and to the right of the block must keep their zeros.
    EXPECT_EQ(D[3][3], 0.0f);
    EXPECT_EQ(D[4][5], 0.0f);
}
