/* Fixed-size vector and matrix helpers, the heap matrix DynMatrix, the
 * third-order low-pass LPF3 and rigid-motion functions on plain arrays.
 * Arrays are row-major; twists are (linear, angular); quaternions (w, x, y, z).
 * Outputs must not overlap inputs. Only the DynMatrix group allocates. */
#ifndef QVIX_STATIC_MATRIX_H
#define QVIX_STATIC_MATRIX_H

#include <stdint.h>

#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef float VEC3[3];
typedef float VEC7[7];
typedef float MAT3X3[3][3];
typedef float MAT4X4[4][4];
typedef float MAT6X6[6][6];
typedef float MAT6X7[6][7];
typedef float MAT7X6[7][6];

/* Heap matrix: header and rows x cols entries row-major, both owned by the
 * caller of the function that returned it and released with freeDynMatrix. */
typedef struct {
    int32_t rows;
    int32_t cols;
    float* data;
} DynMatrix;

/* Third-order IIR record: a0..a3, b0..b3, newest history entry first. */
typedef struct {
    float a[4];
    float b[4];
    float x[4];
    float y[4];
} LPF3;

typedef struct {
    double a[4];
    double b[4];
    double x[4];
    double y[4];
} LPF3_double;

/* Fixed-size functions */
int getSign(float x);
void add_VEC3(const VEC3 a, const VEC3 b, VEC3 out);
void sub_VEC3(const VEC3 a, const VEC3 b, VEC3 out);
void mul_VEC3_scalar(VEC3 v, float k);
void mul_MAT3X3_scalar(MAT3X3 M, float k);
void unit_VEC3(const VEC3 v, VEC3 out);
void cross_VEC3(const VEC3 a, const VEC3 b, VEC3 out);
void initEyeMat_MAT3X3(MAT3X3 M);
void transpose_MAT3X3(const MAT3X3 A, MAT3X3 out);
void transpose_MAT6X6(const MAT6X6 A, MAT6X6 out);
void transpose_MAT6X7(const MAT6X7 A, MAT7X6 out);
void mult_MAT3X3(const MAT3X3 A, const MAT3X3 B, MAT3X3 out);
void mult_MAT4X4(const MAT4X4 A, const MAT4X4 B, MAT4X4 out);
void mult_MAT6X6(const MAT6X6 A, const MAT6X6 B, MAT6X6 out);
void mult_MAT3X3_VEC3(const MAT3X3 M, const VEC3 v, VEC3 out);
void mult_MAT6X6_VEC6(const MAT6X6 M, const VEC6 v, VEC6 out);
void mult_MAT7X6_VEC6(const MAT7X6 M, const VEC6 v, VEC7 out);
void mult_MAT6X7_VEC7(const MAT6X7 M, const VEC7 v, VEC6 out);
/* No range check: the blocks must lie inside both arrays. */
void assign_MAT3X3_to_MAT6X6(MAT6X6 D, int row, int col, const MAT3X3 S, int srow, int scol, int nrows,
                             int ncols);
int MAT4X4ToDynMatrix(const MAT4X4 M, DynMatrix** D);
int DynMatrixToMAT4X4(const DynMatrix* D, MAT4X4 out);

/* DynMatrix: a null result or -1 reports failure, inputs stay unchanged. */
DynMatrix* initDynMatrix(int rows, int cols);
int freeDynMatrix(DynMatrix** p);
DynMatrix* copyDynMatrix(const DynMatrix* M);
DynMatrix* initEyeDynMatrix(int n, int m);
DynMatrix* transposeDynMatrix(const DynMatrix* M);
DynMatrix* multiplyDynMatrix(const DynMatrix* A, const DynMatrix* B);
DynMatrix* addDynMatrix(const DynMatrix* A, const DynMatrix* B);
DynMatrix* subDynMatrix(const DynMatrix* A, const DynMatrix* B);
void mulDynMatrixScalar(DynMatrix** p, float k);
float normDynMatrix(const DynMatrix* M);
float getDotProdDynVec(const DynMatrix* a, const DynMatrix* b);
DynMatrix* getCrossDynVec(const DynMatrix* a, const DynMatrix* b);
DynMatrix* getSubDynMatrix(const DynMatrix* M, int row, int col, int nrows, int ncols);
int setDynMatrix(DynMatrix** dst, DynMatrix** src);
int assignSubDynMatrix(DynMatrix** dst, int row, int col, const DynMatrix* src, int srow, int scol, int nrows,
                       int ncols);
int DynMatrixToOneDimArray(const DynMatrix* M, float* out);
int oneDimArrayToDynMatrix(const float* in, DynMatrix* M);
int printDynMatrix(const DynMatrix* M);
int writeDynMatrix(const DynMatrix* M, const char* path);
DynMatrix* readDynMatrix(const char* path, int rows, int cols);
/* Doolittle without row exchanges; a pivot below 1e-6 is replaced by 1e-6 and
 * reported by setting *flag to 1 (the caller clears it). Any previous *L and
 * *U are released. */
int LUdecomposition(const DynMatrix* A, DynMatrix** L, DynMatrix** U, int* flag);
DynMatrix* solverLU(const DynMatrix* A, const DynMatrix* B, int* flag);
DynMatrix* mrdivide(const DynMatrix* A, const DynMatrix* B, int* flag);

/* Third-order low-pass; a0 must be non-zero before the first step. */
void set_LPF3(LPF3* f);
float dataFilt_f_LPF3(LPF3* f, float x);
void set_LPF3_double(LPF3_double* f);
float dataFilt_f_LPF3_double(LPF3_double* f, float x);

/* Rigid motion */
void roVecToso3(const VEC3 w, MAT3X3 out);
void roRpToTrans(const MAT3X3 R, const VEC3 p, MAT4X4 T);
void roTransToRp(const MAT4X4 T, MAT3X3 R, VEC3 p);
void roTransInv(const MAT4X4 T, MAT4X4 out);
void roAdjointT(const MAT4X4 T, MAT6X6 Ad);
int roMatrixExp3(const VEC3 w, MAT3X3 R);
int roMatrixLog3(const MAT3X3 R, VEC3 w);
void roMatrixExp6(const VEC6 V, MAT4X4 T);
int roMatrixLog6(const MAT4X4 T, VEC6 V);
void roMatrix2Quat(const MAT3X3 R, float q[4]);
void roQuat2Matrix(const float q[4], MAT3X3 R);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_STATIC_MATRIX_H */
