/* General dense matrix of up to 20 x 20 floats, passed and returned by value.
 * A failed dimension check yields an empty Mat (rows = cols = 0). Row and
 * column numbers given to the access functions count from 1. Nothing here
 * allocates on the heap; keeping dimensions within 20 is the caller's duty. */
#ifndef QVIX_MATRIX_H
#define QVIX_MATRIX_H

#include <stdint.h>

#include "qvix_mathfuncs.h"
#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MAT_MAX_DIM 20

typedef struct {
    int32_t rows;
    int32_t cols;
    float data[MAT_MAX_DIM][MAT_MAX_DIM];
} Mat;

/* Construction and access */
Mat mat_init(int rows, int cols);
Mat mat_zeros(int rows, int cols);
Mat mat_eye(int rows, int cols);
Mat vec_zeros(int n);
Mat vec_init(int n);
void mat_set_value(Mat* A, const float* values);
Mat mat_get_Mrow_i(Mat A, int i);
Mat mat_get_Mcol_j(Mat A, int j);
void mat_set_Mrow_i(Mat r, int i, Mat* A);
void mat_set_Mcol_j(Mat c, int j, Mat* A);
void swap_row(Mat* A, int i, int k);
void swap_col(Mat* A, int j, int k);
Mat mat_T2R(Mat T);
Mat mat_T2p(Mat T);
Mat mat_homogen_trans_inv(Mat T);

/* Arithmetic and tests */
Mat mat_mult(Mat A, Mat B);
Mat mat_T(Mat A);
Mat mat_add(Mat A, Mat B);
Mat mat_sub(Mat A, Mat B);
Mat mat_kM(Mat A, float k);
Mat mat_diag(Mat A);
float mat_trace(Mat A);
float mat_find_abs_max(Mat A);
float mat_find_abs_min(Mat A);
int mat_is_hermitian(Mat A);
int mat_is_equal(Mat A, Mat B);
void mat_print(Mat A);

/* Vectors (column 0 of the first n rows) */
float vec_norm2(Mat v);
float vec_normInf(Mat v);
float vec_dot(Mat a, Mat b);
Mat vec_add(Mat a, Mat b);
Mat vec_sub(Mat a, Mat b);
Mat vec_minus(Mat v);
Mat vec_kV(Mat v, float k);
Mat vec_add_scalar(Mat v, float k);
int vec_is_zeros(Mat v);
Mat vec3x3_cross(Mat a, Mat b);
Mat vec_to_skew(Mat v);
Mat skew_to_vec(Mat S);
Mat vec_vex(Mat S);
void array_cross(const float a[3], const float b[3], float out[3]);

/* Conversions and transform differences */
Mat matrix_to_mat(Matrix M);
Matrix mat_to_matrix(Mat A);
Mat matrix_more_to_mat(MatrixDim7 M);
MatrixDim7 mat_to_matrix_more(Mat A);
Mat vec_Tdiff(Mat T1, Mat T2);
Mat vec_angle_axis_diff(Mat T1, Mat T2);
/* Stable sort of up to 2000 values; descending for any non-zero flag. */
void merge_sort(int descending, float* data, int n);

/* Inverses, determinant, rank and decompositions */
int mat_inv(Mat A, Mat* out);
float mat_det(Mat A);
float directCalculateDetA(Mat A);
int mat_rank(Mat A, int transpose, float tol);
int mat_lu(Mat A, Mat* L, Mat* U, float tol);
void mat_qr(Mat A, Mat* Q, Mat* R);
int mat_eig(Mat A, int max_iter, Mat* out, float tol);
int mat_hermitian_eig(Mat A, int max_iter, Mat* values, Mat* vectors, float tol);
void mat_svd(Mat A, Mat* U, Mat* S, Mat* V);
Mat mat_pinv_svd(Mat A);
Mat mat_pinv(Mat A);
float mat_cond(Mat A);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_MATRIX_H */
