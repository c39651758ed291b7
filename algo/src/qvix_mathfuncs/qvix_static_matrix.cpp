// Fixed-size helpers, the heap matrix, the third-order low-pass and the
// rigid-motion functions.
#include "qvix_static_matrix.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Storage is row by row. The cast makes the index product size_t, so it cannot overflow int; the
// indices themselves are not checked.
float& at(DynMatrix* M, int i, int j) { return M->data[static_cast<size_t>(i) * M->cols + j]; }
float at(const DynMatrix* M, int i, int j) { return M->data[static_cast<size_t>(i) * M->cols + j]; }

// The exported functions call this before touching data, which is why a null result from one of
// them can be passed straight into the next.
bool valid(const DynMatrix* M) { return M != nullptr && M->data != nullptr && M->rows > 0 && M->cols > 0; }

bool same_shape(const DynMatrix* A, const DynMatrix* B) { return A->rows == B->rows && A->cols == B->cols; }

size_t count(const DynMatrix* M) { return static_cast<size_t>(M->rows) * static_cast<size_t>(M->cols); }

// Writes six decimals with a space before each value. readDynMatrix can parse this back, but
// digits beyond the sixth decimal are lost, so 0.0000001 becomes 0.
void write_rows(FILE* out, const DynMatrix* M)
{
    for (int i = 0; i < M->rows; ++i) {
        for (int j = 0; j < M->cols; ++j) std::fprintf(out, " %f", static_cast<double>(at(M, i, j)));
        std::fputc('\n', out);
    }
}

// Releases the listed temporaries; null entries are skipped.
void release(DynMatrix* a, DynMatrix* b = nullptr, DynMatrix* c = nullptr, DynMatrix* d = nullptr)
{
    // The pointers are parameters passed by value, so the caller's own variables are not reset and
    // must not be used afterwards.
    freeDynMatrix(&a);
    freeDynMatrix(&b);
    freeDynMatrix(&c);
    freeDynMatrix(&d);
}

}  // namespace

extern "C" {

/* ---- fixed-size functions ---- */

int getSign(float x)
{
    if (x > 1e-6f) return 1;
    if (x < -1e-6f) return -1;
    return 0;
}

// Each element is read before it is written, so out may be the same array as a or b.
void add_VEC3(const VEC3 a, const VEC3 b, VEC3 out)
{
    for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}

void sub_VEC3(const VEC3 a, const VEC3 b, VEC3 out)
{
    for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

void mul_VEC3_scalar(VEC3 v, float k)
{
    for (int i = 0; i < 3; ++i) v[i] *= k;
}

void mul_MAT3X3_scalar(MAT3X3 M, float k)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M[i][j] *= k;
}

// v must have a non-zero length, since 0/0 would fill out with NaN. The length is taken before the
// first write, so out may be v itself.
void unit_VEC3(const VEC3 v, VEC3 out)
{
    const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) out[i] = v[i] / n;
}

// out must be a different array from a and b, because out[0] is written while later lines still
// read a[0] and b[0].
void cross_VEC3(const VEC3 a, const VEC3 b, VEC3 out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void initEyeMat_MAT3X3(MAT3X3 M)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M[i][j] = i == j ? 1.0f : 0.0f;
}

// out must not be A: the first writes would overwrite elements that have yet to be read.
void transpose_MAT3X3(const MAT3X3 A, MAT3X3 out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[j][i] = A[i][j];
}

void transpose_MAT6X6(const MAT6X6 A, MAT6X6 out)
{
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) out[j][i] = A[i][j];
}

void transpose_MAT6X7(const MAT6X7 A, MAT7X6 out)
{
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 7; ++j) out[j][i] = A[i][j];
}

// out must be separate from both factors, as their elements are read again after the first result
// is stored. The same holds for the other products below.
void mult_MAT3X3(const MAT3X3 A, const MAT3X3 B, MAT3X3 out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) s += A[i][k] * B[k][j];
            out[i][j] = s;
        }
}

void mult_MAT4X4(const MAT4X4 A, const MAT4X4 B, MAT4X4 out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += A[i][k] * B[k][j];
            out[i][j] = s;
        }
}

void mult_MAT6X6(const MAT6X6 A, const MAT6X6 B, MAT6X6 out)
{
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 6; ++k) s += A[i][k] * B[k][j];
            out[i][j] = s;
        }
}

void mult_MAT3X3_VEC3(const MAT3X3 M, const VEC3 v, VEC3 out)
{
    for (int i = 0; i < 3; ++i) out[i] = M[i][0] * v[0] + M[i][1] * v[1] + M[i][2] * v[2];
}

void mult_MAT6X6_VEC6(const MAT6X6 M, const VEC6 v, VEC6 out)
{
    for (int i = 0; i < 6; ++i) {
        float s = 0.0f;
        for (int k = 0; k < 6; ++k) s += M[i][k] * v[k];
        out[i] = s;
    }
}

void mult_MAT7X6_VEC6(const MAT7X6 M, const VEC6 v, VEC7 out)
{
    for (int i = 0; i < 7; ++i) {
        float s = 0.0f;
        for (int k = 0; k < 6; ++k) s += M[i][k] * v[k];
        out[i] = s;
    }
}

void mult_MAT6X7_VEC7(const MAT6X7 M, const VEC7 v, VEC6 out)
{
    for (int i = 0; i < 6; ++i) {
        float s = 0.0f;
        for (int k = 0; k < 7; ++k) s += M[i][k] * v[k];
        out[i] = s;
    }
}

// Copies an nrows by ncols block without range checks: row + nrows and col + ncols may be at most
// 6, and srow + nrows and scol + ncols at most 3.
void assign_MAT3X3_to_MAT6X6(MAT6X6 D, int row, int col, const MAT3X3 S, int srow, int scol, int nrows, int ncols)
{
    for (int i = 0; i < nrows; ++i)
        for (int j = 0; j < ncols; ++j) D[row + i][col + j] = S[srow + i][scol + j];
}

// Fills an existing 4x4 matrix and does not allocate one; any other shape gives -1 and leaves it
// unchanged.
int MAT4X4ToDynMatrix(const MAT4X4 M, DynMatrix** D)
{
    if (D == nullptr || !valid(*D) || (*D)->rows != 4 || (*D)->cols != 4) return -1;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) at(*D, i, j) = M[i][j];
    return 0;
}

int DynMatrixToMAT4X4(const DynMatrix* D, MAT4X4 out)
{
    if (!valid(D) || D->rows != 4 || D->cols != 4) return -1;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i][j] = at(D, i, j);
    return 0;
}

/* ---- DynMatrix ---- */

DynMatrix* initDynMatrix(int rows, int cols)
{
    if (rows <= 0 || cols <= 0) return nullptr;
    DynMatrix* M = static_cast<DynMatrix*>(std::malloc(sizeof(DynMatrix)));
    if (M == nullptr) return nullptr;
    // calloc zeroes the elements, and initEyeDynMatrix depends on that because it sets the
    // diagonal alone.
    M->data = static_cast<float*>(std::calloc(static_cast<size_t>(rows) * static_cast<size_t>(cols), sizeof(float)));
    if (M->data == nullptr) {
        std::free(M);
        return nullptr;
    }
    M->rows = rows;
    M->cols = cols;
    return M;
}

// Resets the caller's pointer, so a second call on the same variable does nothing. The result is 1
// in either case.
int freeDynMatrix(DynMatrix** p)
{
    if (p == nullptr || *p == nullptr) return 1;
    std::free((*p)->data);
    std::free(*p);
    *p = nullptr;
    return 1;
}

DynMatrix* copyDynMatrix(const DynMatrix* M)
{
    if (!valid(M)) return nullptr;
    DynMatrix* C = initDynMatrix(M->rows, M->cols);
    if (C != nullptr) std::memcpy(C->data, M->data, count(M) * sizeof(float));
    return C;
}

DynMatrix* initEyeDynMatrix(int n, int m)
{
    if (n != m) return nullptr;
    DynMatrix* I = initDynMatrix(n, n);
    if (I != nullptr)
        for (int i = 0; i < n; ++i) at(I, i, i) = 1.0f;
    return I;
}

// Null in gives null out, which mrdivide uses to pass a failed solve along without a separate
// test.
DynMatrix* transposeDynMatrix(const DynMatrix* M)
{
    if (!valid(M)) return nullptr;
    DynMatrix* T = initDynMatrix(M->cols, M->rows);
    if (T != nullptr)
        for (int i = 0; i < M->rows; ++i)
            for (int j = 0; j < M->cols; ++j) at(T, j, i) = at(M, i, j);
    return T;
}

// The result is a new matrix, so A and B may be the same object. Null inputs or mismatched inner
// sizes give null.
DynMatrix* multiplyDynMatrix(const DynMatrix* A, const DynMatrix* B)
{
    if (!valid(A) || !valid(B) || A->cols != B->rows) return nullptr;
    DynMatrix* C = initDynMatrix(A->rows, B->cols);
    if (C == nullptr) return nullptr;
    for (int i = 0; i < A->rows; ++i)
        for (int j = 0; j < B->cols; ++j) {
            float s = 0.0f;
            for (int k = 0; k < A->cols; ++k) s += at(A, i, k) * at(B, k, j);
            at(C, i, j) = s;
        }
    return C;
}

DynMatrix* addDynMatrix(const DynMatrix* A, const DynMatrix* B)
{
    if (!valid(A) || !valid(B) || !same_shape(A, B)) return nullptr;
    DynMatrix* C = initDynMatrix(A->rows, A->cols);
    if (C != nullptr)
        for (size_t i = 0; i < count(A); ++i) C->data[i] = A->data[i] + B->data[i];
    return C;
}

DynMatrix* subDynMatrix(const DynMatrix* A, const DynMatrix* B)
{
    if (!valid(A) || !valid(B) || !same_shape(A, B)) return nullptr;
    DynMatrix* C = initDynMatrix(A->rows, A->cols);
    if (C != nullptr)
        for (size_t i = 0; i < count(A); ++i) C->data[i] = A->data[i] - B->data[i];
    return C;
}

// Scales in place; an invalid matrix is skipped without any report to the caller.
void mulDynMatrixScalar(DynMatrix** p, float k)
{
    if (p == nullptr || !valid(*p)) return;
    for (size_t i = 0; i < count(*p); ++i) (*p)->data[i] *= k;
}

// Square root of the sum of all squared elements. An invalid matrix gives 0, the same value as a
// matrix of zeros.
float normDynMatrix(const DynMatrix* M)
{
    if (!valid(M)) return 0.0f;
    float s = 0.0f;
    for (size_t i = 0; i < count(M); ++i) s += M->data[i] * M->data[i];
    return std::sqrt(s);
}

// Shapes must match exactly, so a 3x1 and a 1x3 vector are refused. The error value -1 can also be
// a genuine product, so callers who need to tell them apart must check the shapes first.
float getDotProdDynVec(const DynMatrix* a, const DynMatrix* b)
{
    if (!valid(a) || !valid(b) || !same_shape(a, b)) return -1.0f;
    float s = 0.0f;
    for (size_t i = 0; i < count(a); ++i) s += a->data[i] * b->data[i];
    return s;
}

// Accepts 3x1 columns alone; their three consecutive floats can be handed to cross_VEC3 as they
// are.
DynMatrix* getCrossDynVec(const DynMatrix* a, const DynMatrix* b)
{
    if (!valid(a) || !valid(b) || a->rows != 3 || a->cols != 1 || b->rows != 3 || b->cols != 1) return nullptr;
    DynMatrix* c = initDynMatrix(3, 1);
    if (c != nullptr) cross_VEC3(a->data, b->data, c->data);
    return c;
}

// row and col count from 0 and the block must lie wholly inside M. For a 4x4 matrix, row 1 with
// nrows 3 just fits, while row 2 with nrows 3 gives null.
DynMatrix* getSubDynMatrix(const DynMatrix* M, int row, int col, int nrows, int ncols)
{
    if (!valid(M) || row < 0 || col < 0 || nrows <= 0 || ncols <= 0 || row + nrows > M->rows ||
        col + ncols > M->cols)
        return nullptr;
    DynMatrix* S = initDynMatrix(nrows, ncols);
    if (S != nullptr)
        for (int i = 0; i < nrows; ++i)
            for (int j = 0; j < ncols; ++j) at(S, i, j) = at(M, row + i, col + j);
    return S;
}

// Copies the elements and keeps both matrices separately owned; neither pointer changes.
int setDynMatrix(DynMatrix** dst, DynMatrix** src)
{
    if (dst == nullptr || src == nullptr || !valid(*dst) || !valid(*src) || !same_shape(*dst, *src)) return -1;
    if (*dst != *src) std::memmove((*dst)->data, (*src)->data, count(*src) * sizeof(float));
    return 0;
}

int assignSubDynMatrix(DynMatrix** dst, int row, int col, const DynMatrix* src, int srow, int scol, int nrows,
                       int ncols)
{
    if (dst == nullptr || !valid(*dst) || !valid(src)) return -1;
    const DynMatrix* D = *dst;
    if (nrows < 0 || ncols < 0 || row < 0 || col < 0 || srow < 0 || scol < 0) return -1;
    if (row + nrows > D->rows || col + ncols > D->cols || srow + nrows > src->rows || scol + ncols > src->cols)
        return -1;
    // A block copied within one matrix may overlap itself: stage it first.
    DynMatrix* block = nullptr;
    // getSubDynMatrix refuses empty blocks, so staging is skipped for them. The copy loop then has
    // nothing to do and the call still succeeds.
    if (nrows > 0 && ncols > 0) {
        block = getSubDynMatrix(src, srow, scol, nrows, ncols);
        if (block == nullptr) return -1;
    }
    for (int i = 0; i < nrows; ++i)
        for (int j = 0; j < ncols; ++j) at(*dst, row + i, col + j) = at(block, i, j);
    freeDynMatrix(&block);
    return 0;
}

// out must have room for rows*cols floats, which are written row by row.
int DynMatrixToOneDimArray(const DynMatrix* M, float* out)
{
    if (!valid(M) || out == nullptr) return -1;
    std::memcpy(out, M->data, count(M) * sizeof(float));
    return 0;
}

// M must already have its final shape, because its size decides how many floats are read from in.
int oneDimArrayToDynMatrix(const float* in, DynMatrix* M)
{
    if (!valid(M) || in == nullptr) return -1;
    std::memcpy(M->data, in, count(M) * sizeof(float));
    return 0;
}

// Success is 1 here, whereas writeDynMatrix reports 0.
int printDynMatrix(const DynMatrix* M)
{
    if (!valid(M)) return -1;
    std::printf("DynMatrix size %dx%d\n", M->rows, M->cols);
    write_rows(stdout, M);
    return 1;
}

int writeDynMatrix(const DynMatrix* M, const char* path)
{
    if (!valid(M) || path == nullptr) return -1;
    FILE* f = std::fopen(path, "w");
    if (f == nullptr) return -1;
    write_rows(f, M);
    // The error state has to be read before fclose, which ends the life of the stream. fclose is
    // checked too, because buffered output may fail only when it is flushed. It comes first in the
    // condition so the file is closed either way.
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed) return -1;
    return 0;
}

// Reads rows*cols numbers, row by row; line breaks count as ordinary white space and anything
// after the last number is ignored. The caller owns the result.
DynMatrix* readDynMatrix(const char* path, int rows, int cols)
{
    if (path == nullptr) return nullptr;
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        std::fprintf(stderr, "Error: Cannot open %s\n", path);
        return nullptr;
    }
    DynMatrix* M = initDynMatrix(rows, cols);
    if (M != nullptr) {
        for (size_t i = 0; i < count(M); ++i) {
            // a token that is not a number fails like a short file
            if (std::fscanf(f, "%f", &M->data[i]) != 1) {
                // This sets M to null, so the loop must be left at once, before its condition
                // reads M again. The file is still closed below and null is returned.
                freeDynMatrix(&M);
                break;
            }
        }
    }
    std::fclose(f);
    return M;
}

// Builds L with a unit diagonal and U column by column, without row exchanges. For {{2, 1}, {4,
// 5}} the first column gives u00 = 2 and l10 = 2, the second u01 = 1 and u11 = 5 - 2*1 = 3. *L and
// *U must be null or valid matrices on entry, because the old ones are freed.
int LUdecomposition(const DynMatrix* A, DynMatrix** L, DynMatrix** U, int* flag)
{
    if (!valid(A) || L == nullptr || U == nullptr) return -1;
    if (A->rows != A->cols) return -1;
    const int n = A->rows;
    DynMatrix* l = initEyeDynMatrix(n, n);
    DynMatrix* u = initDynMatrix(n, n);
    if (l == nullptr || u == nullptr) {
        release(l, u);
        return -1;
    }
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k <= j; ++k) {
            float s = at(A, k, j);
            for (int m = 0; m < k; ++m) s -= at(l, k, m) * at(u, m, j);
            at(u, k, j) = s;
        }
        for (int k = j + 1; k < n; ++k) {
            // A pivot too small to divide by is replaced by 1e-6 and reported through flag. flag
            // is not cleared here, so the caller must reset it beforehand. The last pivot has no
            // rows below it and does not pass through this test.
            if (std::fabs(at(u, j, j)) < 1e-6f) {
                if (flag != nullptr) *flag = 1;
                at(u, j, j) = 1e-6f;
            }
            float s = at(A, k, j);
            for (int m = 0; m < j; ++m) s -= at(l, k, m) * at(u, m, j);
            at(l, k, j) = s * (1.0f / at(u, j, j));
        }
    }
    // The old outputs are freed once the new factors are complete, so a failed call leaves them as
    // they were.
    freeDynMatrix(L);
    freeDynMatrix(U);
    *L = l;
    *U = u;
    return 0;
}

// Solves A*X = B for all columns of B from one factorisation. The caller owns X; null means bad
// shapes, no memory or a result that is not finite.
DynMatrix* solverLU(const DynMatrix* A, const DynMatrix* B, int* flag)
{
    if (!valid(A) || !valid(B) || A->rows != B->rows) return nullptr;
    // A non-square system is turned into the normal equations A^T*A*X = A^T*B, the least-squares
    // form. A^T*A is square, so the recursion goes one level deep.
    if (A->rows != A->cols) {
        DynMatrix* At = transposeDynMatrix(A);
        DynMatrix* AtA = multiplyDynMatrix(At, A);
        DynMatrix* AtB = multiplyDynMatrix(At, B);
        DynMatrix* X = (AtA != nullptr && AtB != nullptr) ? solverLU(AtA, AtB, flag) : nullptr;
        release(At, AtA, AtB);
        return X;
    }
    const int n = A->rows;
    DynMatrix* L = nullptr;
    DynMatrix* U = nullptr;
    if (LUdecomposition(A, &L, &U, flag) != 0) return nullptr;
    DynMatrix* X = initDynMatrix(n, B->cols);
    DynMatrix* y = initDynMatrix(n, 1);
    bool ok = X != nullptr && y != nullptr;
    for (int i = 0; ok && i < B->cols; ++i) {
        // Forward substitution solves L*y = b. With the factors of {{2, 1}, {4, 5}} and b = (3,
        // 9), y is (3, 9 - 2*3) = (3, 3).
        for (int j = 0; j < n; ++j) {
            float s = at(B, j, i);
            for (int k = 0; k < j; ++k) s -= at(L, j, k) * y->data[k];
            y->data[j] = s / at(L, j, j);
        }
        // Back substitution solves U*x = y from the last row up, since each row needs the unknowns
        // after it. Continuing the example, x1 = 3/3 = 1 and x0 = (3 - 1*1)/2 = 1.
        for (int j = n - 1; j >= 0 && ok; --j) {
            float s = y->data[j];
            for (int k = j + 1; k < n; ++k) s -= at(U, j, k) * at(X, k, i);
            at(X, j, i) = s / at(U, j, j);
            // Catches a zero last pivot, which the factorisation leaves in U and which makes this
            // division infinite or NaN.
            if (!std::isfinite(at(X, j, i))) ok = false;
        }
    }
    release(L, U, y);
    if (!ok) freeDynMatrix(&X);
    return X;
}

// Finds X with X*B = A. Multiplying by B^T and transposing gives (B*B^T)*X^T = B*A^T, which
// solverLU can handle, and its solution is transposed back. A and B need equal column counts; X
// has as many rows as A and as many columns as B has rows.
DynMatrix* mrdivide(const DynMatrix* A, const DynMatrix* B, int* flag)
{
    if (!valid(A) || !valid(B) || A->cols != B->cols) return nullptr;
    DynMatrix* Bt = transposeDynMatrix(B);
    DynMatrix* At = transposeDynMatrix(A);
    DynMatrix* BBt = multiplyDynMatrix(B, Bt);
    DynMatrix* BAt = multiplyDynMatrix(B, At);
    DynMatrix* Y = (BBt != nullptr && BAt != nullptr) ? solverLU(BBt, BAt, flag) : nullptr;
    DynMatrix* X = transposeDynMatrix(Y);
    release(Bt, At, BBt, BAt);
    freeDynMatrix(&Y);
    return X;
}

/* ---- third-order low-pass ---- */

void set_LPF3(LPF3* f)
{
    if (f != nullptr) std::memset(f, 0, sizeof *f);
}

// Computes a[0]*y = b[0]*x + b[1..3] times past inputs - a[1..3] times past outputs, where index 0
// of the history is the most recent sample. With b[0] = b[1] = 0.5, a[0] = 1 and the rest 0, the
// inputs 2 and 4 give 1 and then 0.5*2 + 0.5*4 = 3.
float dataFilt_f_LPF3(LPF3* f, float x)
{
    float acc = 0.0f;
    acc = std::fma(f->b[1], f->x[0], acc);
    acc = std::fma(-f->a[1], f->y[0], acc);
    acc = std::fma(f->b[2], f->x[1], acc);
    acc = std::fma(-f->a[2], f->y[1], acc);
    acc = std::fma(f->b[3], f->x[2], acc);
    acc = std::fma(-f->a[3], f->y[2], acc);
    acc = std::fma(f->b[0], x, acc);
    const float y = acc / f->a[0];
    // The shift runs from the oldest slot down, or the newest value would be copied into every
    // slot. It must follow the sum, which needs the history from before this sample.
    for (int i = 3; i > 0; --i) {
        f->x[i] = f->x[i - 1];
        f->y[i] = f->y[i - 1];
    }
    f->x[0] = x;
    f->y[0] = y;
    return y;
}

void set_LPF3_double(LPF3_double* f)
{
    if (f != nullptr) std::memset(f, 0, sizeof *f);
}

// Same recurrence as the float variant, but history and sum stay in double. The result is narrowed
// on return alone, so float rounding does not feed back through y.
float dataFilt_f_LPF3_double(LPF3_double* f, float x)
{
    const double xd = x;
    double acc = 0.0;
    acc = std::fma(f->b[1], f->x[0], acc);
    acc = std::fma(-f->a[1], f->y[0], acc);
    acc = std::fma(f->b[2], f->x[1], acc);
    acc = std::fma(-f->a[2], f->y[1], acc);
    acc = std::fma(f->b[3], f->x[2], acc);
    acc = std::fma(-f->a[3], f->y[2], acc);
    acc = std::fma(f->b[0], xd, acc);
    const double y = acc / f->a[0];
    for (int i = 3; i > 0; --i) {
        f->x[i] = f->x[i - 1];
        f->y[i] = f->y[i - 1];
    }
    f->x[0] = xd;
    f->y[0] = y;
    return static_cast<float>(y);
}

/* ---- rigid motion ---- */

void roVecToso3(const VEC3 w, MAT3X3 out)
{
    out[0][0] = 0.0f;
    out[0][1] = -w[2];
    out[0][2] = w[1];
    out[1][0] = w[2];
    out[1][1] = 0.0f;
    out[1][2] = -w[0];
    out[2][0] = -w[1];
    out[2][1] = w[0];
    out[2][2] = 0.0f;
}

void roRpToTrans(const MAT3X3 R, const VEC3 p, MAT4X4 T)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) T[i][j] = R[i][j];
        T[i][3] = p[i];
    }
    T[3][0] = T[3][1] = T[3][2] = 0.0f;
    T[3][3] = 1.0f;
}

void roTransToRp(const MAT4X4 T, MAT3X3 R, VEC3 p)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) R[i][j] = T[i][j];
        p[i] = T[i][3];
    }
}

// Uses the transpose of R as its inverse and -R^T*p as the new position, which holds for a
// rotation matrix but not for a scaled or sheared one. With R the identity, p = (1, 2, 3) becomes
// (-1, -2, -3). out must not be T.
void roTransInv(const MAT4X4 T, MAT4X4 out)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out[i][j] = T[j][i];
        out[i][3] = -(T[0][i] * T[0][3] + T[1][i] * T[1][3] + T[2][i] * T[2][3]);
    }
    out[3][0] = out[3][1] = out[3][2] = 0.0f;
    out[3][3] = 1.0f;
}

// R goes on both diagonal blocks and [p]*R in the upper right. This matches six-vectors whose
// first three entries are linear and last three angular, the order roMatrixExp6 also uses.
void roAdjointT(const MAT4X4 T, MAT6X6 Ad)
{
    MAT3X3 R, P, PR;
    VEC3 p;
    roTransToRp(T, R, p);
    roVecToso3(p, P);
    mult_MAT3X3(P, R, PR);
    std::memset(Ad, 0, sizeof(MAT6X6));
    assign_MAT3X3_to_MAT6X6(Ad, 0, 0, R, 0, 0, 3, 3);
    assign_MAT3X3_to_MAT6X6(Ad, 3, 3, R, 0, 0, 3, 3);
    assign_MAT3X3_to_MAT6X6(Ad, 0, 3, PR, 0, 0, 3, 3);
}

// Rodrigues formula R = I + sin(theta)*W + (1 - cos(theta))*W*W, where theta is the length of w
// and W the skew matrix of the unit axis. For w = (0, 0, pi/2) this gives R[0][1] = -1 and R[1][0]
// = 1.
int roMatrixExp3(const VEC3 w, MAT3X3 R)
{
    initEyeMat_MAT3X3(R);
    const float theta = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    // Below this angle the identity is returned, which also avoids dividing by a zero length.
    if (theta < 1e-6f) return 0;
    const VEC3 axis = {w[0] / theta, w[1] / theta, w[2] / theta};
    MAT3X3 W, WW;
    roVecToso3(axis, W);
    mult_MAT3X3(W, W, WW);
    const float s = std::sin(theta), c = 1.0f - std::cos(theta);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) R[i][j] += s * W[i][j] + c * WW[i][j];
    return 0;
}

int roMatrixLog3(const MAT3X3 R, VEC3 w)
{
    w[0] = w[1] = w[2] = 0.0f;
    // The trace of a rotation is 1 + 2*cos(theta). Rounding can push c slightly past 1 or -1, so
    // the tests below keep such values away from acos.
    const float c = (R[0][0] + R[1][1] + R[2][2] - 1.0f) / 2.0f;
    if (c >= 1.0f) return 0;
    if (c > -1.0f) {
        const float theta = std::acos(c);
        // R - R^T equals 2*sin(theta) times the skew matrix of the axis. For a quarter turn about
        // z, c is 0, k is pi/4 and w[2] = pi/4*(1 + 1) = pi/2.
        const float k = theta / (2.0f * std::sin(theta));
        w[0] = k * (R[2][1] - R[1][2]);
        w[1] = k * (R[0][2] - R[2][0]);
        w[2] = k * (R[1][0] - R[0][1]);
        return 0;
    }
    const double pi = 3.14159265358979323846;
    // At half a turn R - R^T vanishes, so the axis is read from I + R, which is twice the axis
    // times its own transpose. A column whose diagonal entry is not close to zero is chosen, as
    // its root is the divisor. For diag(-1, -1, 1) k is pi/2 and w is (0, 0, pi).
    if (std::fabs(1.0f + R[2][2]) > 1e-4f) {
        const double k = pi / std::sqrt(2.0 * (1.0 + R[2][2]));
        w[0] = static_cast<float>(k * R[0][2]);
        w[1] = static_cast<float>(k * R[1][2]);
        w[2] = static_cast<float>(k * (1.0 + R[2][2]));
    } else if (std::fabs(1.0f + R[1][1]) > 1e-4f) {
        const double k = pi / std::sqrt(2.0 * (1.0 + R[1][1]));
        w[0] = static_cast<float>(k * R[0][1]);
        w[1] = static_cast<float>(k * (1.0 + R[1][1]));
        w[2] = static_cast<float>(k * R[2][1]);
    } else if (std::fabs(1.0f + R[0][0]) > 1e-4f) {
        const double k = pi / std::sqrt(2.0 * (1.0 + R[0][0]));
        w[0] = static_cast<float>(k * (1.0 + R[0][0]));
        w[1] = static_cast<float>(k * R[1][0]);
        w[2] = static_cast<float>(k * R[2][0]);
    } else {
        std::printf("roMatrixLog3 failure!\n");
        return -1;
    }
    return 0;
}

// V holds the position in entries 0 to 2 and the rotation vector in 3 to 5. The position is copied
// unchanged, without being coupled to the rotation, and roMatrixLog6 reads it back the same way.
void roMatrixExp6(const VEC6 V, MAT4X4 T)
{
    MAT3X3 R;
    roMatrixExp3(V + 3, R);
    roRpToTrans(R, V, T);
}

// The position part of V is filled even when the rotation part fails with -1.
int roMatrixLog6(const MAT4X4 T, VEC6 V)
{
    MAT3X3 R;
    roTransToRp(T, R, V);
    return roMatrixLog3(R, V + 3);
}

// Writes the scalar part first. Each branch takes the root for a component that is large enough,
// because s divides the other three and must stay well away from zero. The identity has t = 3, so
// s = 4 and q = (1, 0, 0, 0); diag(1, -1, -1) has t = -1 and takes the second branch, giving q[1]
// = 1.
void roMatrix2Quat(const MAT3X3 R, float q[4])
{
    const float t = R[0][0] + R[1][1] + R[2][2];
    if (t > 0.0f) {
        const float s = 2.0f * std::sqrt(t + 1.0f);
        q[0] = s / 4.0f;
        q[1] = (R[2][1] - R[1][2]) / s;
        q[2] = (R[0][2] - R[2][0]) / s;
        q[3] = (R[1][0] - R[0][1]) / s;
    } else if (R[0][0] > R[1][1] && R[0][0] > R[2][2]) {
        const float s = 2.0f * std::sqrt(1.0f + R[0][0] - R[1][1] - R[2][2]);
        q[0] = (R[2][1] - R[1][2]) / s;
        q[1] = s / 4.0f;
        q[2] = (R[0][1] + R[1][0]) / s;
        q[3] = (R[0][2] + R[2][0]) / s;
    } else if (R[1][1] > R[2][2]) {
        const float s = 2.0f * std::sqrt(1.0f + R[1][1] - R[0][0] - R[2][2]);
        q[0] = (R[0][2] - R[2][0]) / s;
        q[1] = (R[0][1] + R[1][0]) / s;
        q[2] = s / 4.0f;
        q[3] = (R[1][2] + R[2][1]) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + R[2][2] - R[0][0] - R[1][1]);
        q[0] = (R[1][0] - R[0][1]) / s;
        q[1] = (R[0][2] + R[2][0]) / s;
        q[2] = (R[1][2] + R[2][1]) / s;
        q[3] = s / 4.0f;
    }
}

void roQuat2Matrix(const float q[4], MAT3X3 R)
{
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    const float n = w * w + x * x + y * y + z * z;
    // Dividing by the squared length makes normalising q unnecessary: q = (0, 0, 0, 2) gives s =
    // 0.5 and R[0][0] = 1 - 0.5*4 = -1, a half turn about z. A quaternion near zero gets s = 0 and
    // so yields the identity.
    const float s = n > 1e-6f ? 2.0f / n : 0.0f;
    R[0][0] = 1.0f - s * (y * y + z * z);
    R[0][1] = s * (x * y - w * z);
    R[0][2] = s * (x * z + w * y);
    R[1][0] = s * (x * y + w * z);
    R[1][1] = 1.0f - s * (x * x + z * z);
    R[1][2] = s * (y * z - w * x);
    R[2][0] = s * (x * z - w * y);
    R[2][1] = s * (y * z + w * x);
    R[2][2] = 1.0f - s * (x * x + y * y);
}

}  // extern "C"
