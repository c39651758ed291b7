// Heap matrix: construction, arithmetic, text format, LU solve, right division.
// Every object is released through DynPtr, so the sanitizer build reports any
// allocation the library itself fails to free.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "qvix_static_matrix.h"

namespace {

// The tests call the heap matrix library through its raw-pointer functions and hold the returned
// matrices in DynPtr, whose deleter hands them to freeDynMatrix. Operands come from make for
// worked numbers and from random_dyn for seeded random ones, and at reads single entries back.
// Several refusals, where null is expected, are wrapped in a DynPtr as well, so an unexpected
// matrix would still be released. Functions that take a DynMatrix** get the address of a separate
// raw pointer, because a unique_ptr does not expose its own. The solver tests check results by
// multiplying back or against hand-worked solutions.
struct DynFree {
    // freeDynMatrix nulls the pointer it is given, which here is the by-value parameter.
    // unique_ptr skips the deleter when it holds null.
    void operator()(DynMatrix* m) const { freeDynMatrix(&m); }
};
using DynPtr = std::unique_ptr<DynMatrix, DynFree>;

// v must hold rows * cols values in row order: only its bare pointer is passed on, so a short
// vector would be read past its end.
DynPtr make(int rows, int cols, std::vector<float> v)
{
    DynPtr m(initDynMatrix(rows, cols));
    EXPECT_EQ(oneDimArrayToDynMatrix(v.data(), m.get()), 0);
    return m;
}

// Storage is row-major: in a 2 x 3 matrix, (1, 2) reads data[1 * 3 + 2] = data[5]. Indices are not
// checked.
float at(const DynPtr& m, int i, int j) { return m->data[i * m->cols + j]; }

DynPtr random_dyn(std::mt19937& rng, int rows, int cols)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    DynPtr m(initDynMatrix(rows, cols));
    for (int i = 0; i < rows * cols; ++i) m->data[i] = u(rng);
    return m;
}

// The process id keeps test processes running at the same time off each other's files; tag
// separates the files within one process.
std::string temp_path(const char* tag)
{
    return std::string(MOVARC_BINARY_DIR) + "/dynmatrix_" + tag + "_" + std::to_string(getpid()) + ".txt";
}

// Binary mode keeps line ends untranslated, which the byte-exact comparison relies on. A file that
// cannot be opened yields an empty string.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(DynMatrix, ConstructionAndRefusals)
{
    DynPtr z(initDynMatrix(2, 3));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->rows, 2);
    EXPECT_EQ(z->cols, 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(z->data[i], 0.0f);
    EXPECT_EQ(initDynMatrix(0, 3), nullptr);
    EXPECT_EQ(initDynMatrix(2, -1), nullptr);
    EXPECT_EQ(initEyeDynMatrix(2, 3), nullptr);
    DynPtr I(initEyeDynMatrix(3, 3));
    EXPECT_EQ(at(I, 1, 1), 1.0f);
    EXPECT_EQ(at(I, 1, 2), 0.0f);

    // Held raw, not in a DynPtr, so that the test can see the caller's pointer being nulled.
    DynMatrix* p = initDynMatrix(1, 1);
    EXPECT_EQ(freeDynMatrix(&p), 1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(freeDynMatrix(&p), 1);  // already null
}

TEST(DynMatrix, ArithmeticAndMismatches)
{
    const DynPtr A = make(2, 3, {1, 2, 3, 4, 5, 6});
    const DynPtr B = make(3, 2, {1, 0, 0, 1, 1, 1});
    const DynPtr C(multiplyDynMatrix(A.get(), B.get()));
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->rows, 2);
    EXPECT_EQ(C->cols, 2);
    // Row 0 of A times column 0 of B: 1*1 + 2*0 + 3*1 = 4. Entry (1, 1) is 4*0 + 5*1 + 6*1 = 11.
    EXPECT_EQ(at(C, 0, 0), 4.0f);
    EXPECT_EQ(at(C, 1, 1), 11.0f);
    EXPECT_EQ(DynPtr(multiplyDynMatrix(A.get(), A.get())), nullptr);

    const DynPtr T(transposeDynMatrix(A.get()));
    EXPECT_EQ(T->rows, 3);
    EXPECT_EQ(at(T, 2, 1), 6.0f);
    const DynPtr S(addDynMatrix(A.get(), A.get()));
    EXPECT_EQ(at(S, 1, 2), 12.0f);
    const DynPtr D(subDynMatrix(A.get(), A.get()));
    EXPECT_EQ(at(D, 1, 2), 0.0f);
    EXPECT_EQ(DynPtr(addDynMatrix(A.get(), B.get())), nullptr);
    EXPECT_EQ(DynPtr(subDynMatrix(A.get(), B.get())), nullptr);

    DynPtr K(copyDynMatrix(A.get()));
    // k is a second pointer to the matrix K owns, so the call has to scale in place; a replaced
    // matrix would leave K dangling.
    DynMatrix* k = K.get();
    mulDynMatrixScalar(&k, -2);
    EXPECT_EQ(at(K, 0, 2), -6.0f);
    EXPECT_EQ(at(A, 0, 2), 3.0f);  // the copy is independent

    // The root of the summed squares: sqrt(1 + 4 + 4 + 16) = 5.
    EXPECT_FLOAT_EQ(normDynMatrix(make(2, 2, {1, 2, 2, 4}).get()), 5.0f);
    EXPECT_FLOAT_EQ(getDotProdDynVec(A.get(), A.get()), 91.0f);
    // Both operands hold six values, but 2 x 3 against 3 x 2 is still a mismatch and gives -1.
    EXPECT_EQ(getDotProdDynVec(A.get(), B.get()), -1.0f);
}

TEST(DynMatrix, CrossBlocksAndCopies)
{
    const DynPtr x = make(3, 1, {1, 0, 0}), y = make(3, 1, {0, 1, 0});
    const DynPtr z(getCrossDynVec(x.get(), y.get()));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(at(z, 2, 0), 1.0f);
    const DynPtr r1 = make(1, 3, {1, 0, 0}), r2 = make(1, 3, {0, 1, 0});
    // Three elements are not enough: the vectors must be 3 x 1 columns, and 1 x 3 rows are
    // refused.
    EXPECT_EQ(DynPtr(getCrossDynVec(r1.get(), r2.get())), nullptr);

    const DynPtr M = make(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The arguments are first row, first column, row count, column count, so this takes 5 6 / 8 9.
    const DynPtr sub(getSubDynMatrix(M.get(), 1, 1, 2, 2));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(at(sub, 0, 0), 5.0f);
    EXPECT_EQ(at(sub, 1, 1), 9.0f);
    // Rows 2 and 3 are asked of a matrix whose last row is 2. The next two calls overrun the
    // columns and start at a negative row.
    EXPECT_EQ(DynPtr(getSubDynMatrix(M.get(), 2, 0, 2, 1)), nullptr);
    EXPECT_EQ(DynPtr(getSubDynMatrix(M.get(), 0, 2, 1, 2)), nullptr);
    EXPECT_EQ(DynPtr(getSubDynMatrix(M.get(), -1, 0, 1, 1)), nullptr);

    DynPtr dst(initDynMatrix(3, 3));
    DynMatrix* d = dst.get();
    // Copies 4 5 / 7 8, which starts at (1, 0) in M, to (0, 1) in dst, so the 8 lands at (1, 2).
    EXPECT_EQ(assignSubDynMatrix(&d, 0, 1, M.get(), 1, 0, 2, 2), 0);
    EXPECT_EQ(at(dst, 0, 1), 4.0f);
    EXPECT_EQ(at(dst, 1, 2), 8.0f);
    EXPECT_EQ(at(dst, 0, 0), 0.0f);
    // Here the block overruns the destination's rows; in the next call it overruns the source's
    // columns.
    EXPECT_EQ(assignSubDynMatrix(&d, 2, 2, M.get(), 0, 0, 2, 1), -1);
    EXPECT_EQ(assignSubDynMatrix(&d, 0, 0, M.get(), 2, 2, 1, 2), -1);
    // overlapping block inside one matrix
    DynPtr self = make(1, 4, {1, 2, 3, 4});
    DynMatrix* s = self.get();
    // Elements 0..2 move to 1..3. The result must be 1 1 2 3; a plain forward copy would reread
    // what it had just written and give 1 1 1 1.
    EXPECT_EQ(assignSubDynMatrix(&s, 0, 1, self.get(), 0, 0, 1, 3), 0);
    EXPECT_EQ(at(self, 0, 1), 1.0f);
    EXPECT_EQ(at(self, 0, 3), 3.0f);

    DynPtr src = make(3, 3, {9, 8, 7, 6, 5, 4, 3, 2, 1});
    DynMatrix* sp = src.get();
    EXPECT_EQ(setDynMatrix(&d, &sp), 0);
    EXPECT_EQ(at(dst, 2, 2), 1.0f);
    DynPtr wrong(initDynMatrix(2, 3));
    DynMatrix* wp = wrong.get();
    EXPECT_EQ(setDynMatrix(&d, &wp), -1);
    // The refused 2 x 3 source leaves the earlier contents in place.
    EXPECT_EQ(at(dst, 2, 2), 1.0f);

    float flat[9];
    EXPECT_EQ(DynMatrixToOneDimArray(M.get(), flat), 0);
    EXPECT_EQ(flat[5], 6.0f);
    EXPECT_EQ(DynMatrixToOneDimArray(nullptr, flat), -1);
    EXPECT_EQ(oneDimArrayToDynMatrix(flat, nullptr), -1);
}

TEST(DynMatrix, FourByFourConversions)
{
    MAT4X4 T = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {0, 0, 0, 1}};
    DynPtr D(initDynMatrix(4, 4));
    DynMatrix* d = D.get();
    EXPECT_EQ(MAT4X4ToDynMatrix(T, &d), 0);
    EXPECT_EQ(at(D, 2, 3), 12.0f);
    MAT4X4 back = {};
    EXPECT_EQ(DynMatrixToMAT4X4(D.get(), back), 0);
    EXPECT_EQ(back[1][2], 7.0f);

    DynPtr W(initDynMatrix(4, 3));
    DynMatrix* w = W.get();
    // The destination must already be 4 x 4; it is not resized to fit.
    EXPECT_EQ(MAT4X4ToDynMatrix(T, &w), -1);
    EXPECT_EQ(DynMatrixToMAT4X4(W.get(), back), -1);
    DynMatrix* none = nullptr;
    EXPECT_EQ(MAT4X4ToDynMatrix(T, &none), -1);
}

TEST(DynMatrixText, WriteIsByteExactAndReadsBack)
{
    const std::string path = temp_path("rw");
    const DynPtr M = make(2, 2, {1, 2, 3, 4});
    ASSERT_EQ(writeDynMatrix(M.get(), path.c_str()), 0);
    EXPECT_EQ(slurp(path), " 1.000000 2.000000\n 3.000000 4.000000\n");

    // The file stores no dimensions, so the caller supplies the shape. Small whole numbers survive
    // the six printed decimals exactly, which allows the comparison with EXPECT_EQ.
    const DynPtr R(readDynMatrix(path.c_str(), 2, 2));
    ASSERT_NE(R, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(R->data[i], M->data[i]);
    EXPECT_EQ(DynPtr(readDynMatrix(path.c_str(), 3, 2)), nullptr);  // file ends early
    const DynPtr flat(readDynMatrix(path.c_str(), 1, 3));  // any white space separates
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(at(flat, 0, 2), 3.0f);

    {
        // The enclosing block closes the stream, so the text is flushed to disk before it is read
        // back.
        std::ofstream bad(path);
        bad << " 1.0 x\n";
    }
    EXPECT_EQ(DynPtr(readDynMatrix(path.c_str(), 1, 2)), nullptr);
    std::remove(path.c_str());

    const std::string missing = temp_path("missing");
    testing::internal::CaptureStderr();
    EXPECT_EQ(DynPtr(readDynMatrix(missing.c_str(), 2, 2)), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Cannot open " + missing + "\n");
    EXPECT_EQ(writeDynMatrix(M.get(), "/nonexistent-dir/x.txt"), -1);
}

TEST(DynMatrixText, PrintUsesTheFileLayout)
{
    testing::internal::CaptureStdout();
    // Success is 1 here, whereas writeDynMatrix returns 0.
    EXPECT_EQ(printDynMatrix(make(1, 2, {-1.5f, 0}).get()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DynMatrix size 1x2\n -1.500000 0.000000\n");
}

TEST(DynMatrixLu, SmallPivotRuleOnTheSwapMatrix)
{
    const DynPtr A = make(2, 2, {0, 1, 1, 0});
    DynMatrix* L = nullptr;
    DynMatrix* U = nullptr;
    int flag = 0;
    // The zero pivot is replaced by 1e-6 and no rows are swapped. The multiplier is then 1 / 1e-6
    // = 1e6, and the last pivot is 0 - 1e6 * 1 = -1e6. flag reports the replacement.
    ASSERT_EQ(LUdecomposition(A.get(), &L, &U, &flag), 0);
    const DynPtr l(L), u(U);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(at(l, 0, 0), 1.0f);
    EXPECT_EQ(at(l, 0, 1), 0.0f);
    EXPECT_NEAR(at(l, 1, 0), 1e6f, 1.0f);
    EXPECT_EQ(at(l, 1, 1), 1.0f);
    EXPECT_EQ(at(u, 0, 0), 1e-6f);
    EXPECT_EQ(at(u, 0, 1), 1.0f);
    EXPECT_EQ(at(u, 1, 0), 0.0f);
    EXPECT_NEAR(at(u, 1, 1), -1e6f, 1.0f);

    DynMatrix* L2 = nullptr;
    DynMatrix* U2 = nullptr;
    EXPECT_EQ(LUdecomposition(DynPtr(initDynMatrix(2, 3)).get(), &L2, &U2, &flag), -1);
    EXPECT_EQ(L2, nullptr);
}

TEST(DynMatrixLu, NegativeSmallPivotBecomesPositiveAndOldFactorsAreReleased)
{
    const DynPtr A = make(2, 2, {-1e-7f, 1, 1, 1});
    DynMatrix* L = initDynMatrix(5, 5);  // replaced, and released by the call
    DynMatrix* U = nullptr;
    int flag = 0;
    ASSERT_EQ(LUdecomposition(A.get(), &L, &U, &flag), 0);
    // Ownership is taken only after the call: a DynPtr around the old 5 x 5 matrix would have
    // freed it a second time.
    const DynPtr l(L), u(U);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(L->rows, 2);
    // The pivot -1e-7 becomes +1e-6, so its sign is not kept.
    EXPECT_EQ(at(u, 0, 0), 1e-6f);
}

TEST(DynMatrixSolve, DiagonalSystemAndRandomSquareSystems)
{
    int flag = 0;
    const DynPtr X(solverLU(make(2, 2, {2, 0, 0, 4}).get(), make(2, 1, {2, 2}).get(), &flag));
    ASSERT_NE(X, nullptr);
    EXPECT_FLOAT_EQ(at(X, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(X, 1, 0), 0.5f);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(DynPtr(solverLU(make(2, 2, {2, 0, 0, 4}).get(), make(3, 1, {1, 1, 1}).get(), &flag)), nullptr);

    std::mt19937 rng(41);
    for (int n = 1; n <= 7; ++n) {
        DynPtr A = random_dyn(rng, n, n);
        // Adding n to entries from [-1, 1) makes the diagonal at least n - 1, while the other
        // entries of a row sum to at most n - 1 in size. That suits an elimination without row
        // swaps.
        for (int i = 0; i < n; ++i) A->data[i * n + i] += n;
        const DynPtr B = random_dyn(rng, n, 2);
        const DynPtr Xs(solverLU(A.get(), B.get(), &flag));
        ASSERT_NE(Xs, nullptr);
        const DynPtr AX(multiplyDynMatrix(A.get(), Xs.get()));
        for (int i = 0; i < n * 2; ++i) EXPECT_NEAR(AX->data[i], B->data[i], 1e-5f) << n;
    }
}

TEST(DynMatrixSolve, LeastSquaresOfATallSystemSolvesTheNormalEquations)
{
    // fit y = c0 + c1 t through four points; reference from the 2 x 2 normal
    // equations solved by hand in double
    const double t[4] = {0, 1, 2, 3}, y[4] = {1, 2.9, 5.1, 7.0};
    const DynPtr A = make(4, 2, {1, 0, 1, 1, 1, 2, 1, 3});
    const DynPtr b = make(4, 1, {1, 2.9f, 5.1f, 7.0f});
    int flag = 0;
    const DynPtr X(solverLU(A.get(), b.get(), &flag));
    ASSERT_NE(X, nullptr);
    double st = 0, stt = 0, sy = 0, sty = 0;
    for (int i = 0; i < 4; ++i) {
        st += t[i];
        stt += t[i] * t[i];
        sy += y[i];
        sty += t[i] * y[i];
    }
    // The sums are st = 6, stt = 14, sy = 16 and sty = 34.1, so det = 4*14 - 36 = 20, c0 = (224 -
    // 204.6) / 20 = 0.97 and c1 = (136.4 - 96) / 20 = 2.02.
    const double det = 4 * stt - st * st;
    EXPECT_NEAR(at(X, 0, 0), (stt * sy - st * sty) / det, 1e-5);
    EXPECT_NEAR(at(X, 1, 0), (4 * sty - st * sy) / det, 1e-5);
}

TEST(DynMatrixSolve, NonFiniteSolutionIsRefused)
{
    int flag = 0;
    const DynPtr A = make(2, 2, {1, 0, 0, 1});
    const DynPtr B = make(2, 1, {NAN, 1});
    EXPECT_EQ(DynPtr(solverLU(A.get(), B.get(), &flag)), nullptr);
    // These inputs are finite, but 3e38 / 1e-3 = 3e41 exceeds the float range, so the check has to
    // cover the solution and not just the operands.
    const DynPtr big = make(2, 1, {3e38f, 3e38f});
    const DynPtr tiny = make(2, 2, {1e-3f, 0, 0, 1e-3f});
    EXPECT_EQ(DynPtr(solverLU(tiny.get(), big.get(), &flag)), nullptr);
    EXPECT_EQ(DynPtr(mrdivide(make(1, 2, {NAN, 1}).get(), A.get(), &flag)), nullptr);
}

TEST(DynMatrixSolve, RightDivisionSolvesXBEqualsA)
{
    std::mt19937 rng(42);
    int flag = 0;
    for (int n = 1; n <= 6; ++n) {
        DynPtr B = random_dyn(rng, n, n);
        for (int i = 0; i < n; ++i) B->data[i * n + i] += n;
        const DynPtr A = random_dyn(rng, 3, n);
        const DynPtr X(mrdivide(A.get(), B.get(), &flag));
        ASSERT_NE(X, nullptr);
        EXPECT_EQ(X->rows, 3);
        EXPECT_EQ(X->cols, n);
        const DynPtr XB(multiplyDynMatrix(X.get(), B.get()));
        for (int i = 0; i < 3 * n; ++i) EXPECT_NEAR(XB->data[i], A->data[i], 1e-4f) << n;
    }
    // wide B: least squares, X B B^T = A B^T
    const DynPtr B = make(2, 3, {1, 0, 1, 0, 1, 1});
    // A is 1 * (1, 0, 1) + 2 * (0, 1, 1), so X = (1, 2) fits exactly and the least-squares
    // residual is zero.
    const DynPtr A = make(1, 3, {1, 2, 3});
    const DynPtr X(mrdivide(A.get(), B.get(), &flag));
    ASSERT_NE(X, nullptr);
    EXPECT_NEAR(at(X, 0, 0), 1.0f, 1e-5f);
    EXPECT_NEAR(at(X, 0, 1), 2.0f, 1e-5f);
    // X B = A needs equal column counts; here A has 3 and B has 2.
    EXPECT_EQ(DynPtr(mrdivide(A.get(), make(2, 2, {1, 0, 0, 1}).get(), &flag)), nullptr);
}
