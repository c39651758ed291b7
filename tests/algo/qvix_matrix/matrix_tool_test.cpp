// 9 x 9 value matrix: transpose, product, double-precision inverse, 3 x 3 rank.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "matrix_tool.h"

namespace {

// Checks the matrix routines against hand-worked results and checks inverses by multiplying them
// back. make fills the leading rows x cols block and leaves the rest of the fixed storage zero.
// Results are expected to keep that form, which expect_zero_outside verifies cell by cell. Ranks
// run from a table of named 3 x 3 cases.
AlgoMatrix make(int rows, int cols, std::initializer_list<float> v)
{
    AlgoMatrix m{};
    m.rows = rows;
    m.cols = cols;
    auto it = v.begin();
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) m.data[i][j] = *it++;
    return m;
}

void expect_zero_outside(const AlgoMatrix& m)
{
    for (int i = 0; i < ALGO_MATRIX_DIM; ++i)
        for (int j = 0; j < ALGO_MATRIX_DIM; ++j) {
            // Either index past the block is enough: for a 3 x 2 result both [0][2] and [3][0]
            // must be zero.
            if (i >= m.rows || j >= m.cols) {
                EXPECT_EQ(m.data[i][j], 0.0f) << i << "," << j;
            }
        }
}

}  // namespace

TEST(AlgoMatrixTool, TransposeAndProductShapes)
{
    AlgoMatrix A = make(2, 3, {1, 2, 3, 4, 5, 6});
    A.data[8][8] = 77;  // garbage outside the used block must not leak into results
    const AlgoMatrix T = algo_matrix_tool_t(A);
    EXPECT_EQ(T.rows, 3);
    EXPECT_EQ(T.cols, 2);
    // The last value of A, at [1][2], lands here.
    EXPECT_EQ(T.data[2][1], 6.0f);
    expect_zero_outside(T);

    const AlgoMatrix P = algo_matrix_tool_m(A, make(3, 2, {1, 0, 0, 1, 1, 1}));
    EXPECT_EQ(P.rows, 2);
    EXPECT_EQ(P.cols, 2);
    // Row {1, 2, 3} times column {1, 0, 1} is 1 + 3 = 4, and times {0, 1, 1} it is 2 + 3 = 5.
    EXPECT_EQ(P.data[0][0], 4.0f);
    EXPECT_EQ(P.data[0][1], 5.0f);
    EXPECT_EQ(P.data[1][0], 10.0f);
    EXPECT_EQ(P.data[1][1], 11.0f);
    expect_zero_outside(P);
}

TEST(AlgoMatrixTool, ProductSumsInDouble)
{
    // 1e8 + 1 - 1e8 cancels to 0 in a float running sum, to 1 in double
    const AlgoMatrix P = algo_matrix_tool_m(make(1, 3, {1e8f, 1, -1e8f}), make(3, 1, {1, 1, 1}));
    EXPECT_EQ(P.data[0][0], 1.0f);
}

TEST(AlgoMatrixTool, InverseOfRandomMatricesUpToNine)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int n = 1; n <= 9; ++n) {
        AlgoMatrix A{};
        A.rows = A.cols = n;
        // The added 3 makes one entry per column dominant. From n = 3 on it lies off the diagonal,
        // so the inverse cannot rely on large diagonal pivots.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) A.data[i][j] = u(rng) + (i == (j + 2) % n ? 3.0f : 0.0f);
        const AlgoMatrix X = algo_matrix_tool_inv(A);
        EXPECT_EQ(X.rows, n);
        EXPECT_EQ(X.cols, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double s = 0.0;
                // Summing in double keeps the rounding of this check well below the tolerance.
                for (int k = 0; k < n; ++k) s += static_cast<double>(A.data[i][k]) * X.data[k][j];
                EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-5) << n;
            }
        expect_zero_outside(X);
    }
    const AlgoMatrix X = algo_matrix_tool_inv(make(2, 2, {1, 2, 3, 4}));
    // The determinant is 1 * 4 - 2 * 3 = -2, and {4, -2, -3, 1} divided by it gives the four
    // values.
    EXPECT_FLOAT_EQ(X.data[0][0], -2.0f);
    EXPECT_FLOAT_EQ(X.data[0][1], 1.0f);
    EXPECT_FLOAT_EQ(X.data[1][0], 1.5f);
    EXPECT_FLOAT_EQ(X.data[1][1], -0.5f);
}

// a is row-major. name becomes the test name unchanged, so it may hold only letters, digits and
// underscores.
struct AlgoRankCase {
    const char* name;
    float a[9];
    int rank;
};

class AlgoRankTable : public testing::TestWithParam<AlgoRankCase> {};

TEST_P(AlgoRankTable, Rank)
{
    const AlgoRankCase c = GetParam();
    AlgoMatrix A{};
    A.rows = A.cols = 3;
    // Index 5, for example, goes to row 1, column 2.
    for (int i = 0; i < 9; ++i) A.data[i / 3][i % 3] = c.a[i];
    EXPECT_EQ(algo_rank(A), c.rank);
}

// The tiny entry shows that rank uses a tolerance, not a comparison with exact zero. The zero
// first column and zero first row make the search for a pivot move on instead of stopping there.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlgoRankTable,
    testing::Values(AlgoRankCase{"two_dependent_rows", {1, 2, 3, 2, 4, 6, 1, 0, 0}, 2},
                    AlgoRankCase{"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 3},
                    AlgoRankCase{"tiny_entry_is_zero", {1, 0, 0, 0, 1, 0, 0, 0, 0.00005f}, 2},
                    AlgoRankCase{"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
                    AlgoRankCase{"first_column_zero", {0, 1, 2, 0, 3, 4, 0, 5, 7}, 2},
                    AlgoRankCase{"one_row", {0, 0, 0, 2, 4, 6, 1, 2, 3}, 1}),
    [](const testing::TestParamInfo<AlgoRankCase>& i) { return std::string(i.param.name); });
