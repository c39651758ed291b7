/* Small-matrix and rotation toolkit of the algorithm library. */
#ifndef QVIX_MATHFUNCS_H
#define QVIX_MATHFUNCS_H

#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Up to 7 x 7, row-major; Jacobians and the spline fit use it. */
typedef struct {
    int16_t irow;
    int16_t iline;
    float data[7][7];
} MatrixDim7;

/* 4 x 4 family. Results carry their own irow/iline; unused cells are zero. */
Matrix matrix_m(Matrix A, Matrix B);
Matrix matrix_a(Matrix A, Matrix B, int op);
Matrix matrix_m_num(Matrix A, float k);
Matrix matrix_t(Matrix A);
Matrix matrix_inv(Matrix A);
Matrix matrix_inv_full_rank(Matrix A);
Matrix matrix_inv_coordinate_system(Matrix T);
Matrix matrix_T2R(Matrix T);
Matrix zero_matrix(int rows, int cols);
Matrix unit_matrix(int n);
Matrix cross(Matrix a, Matrix b);

int qv_sign(float v);
float my_atan2f(float y, float x);

Matrix rotx(float angle);
Matrix roty(float angle);
Matrix rotz(float angle);

/* Rotations: R = Rz(rz) * Ry(ry) * Rx(rx); quaternions (w, x, y, z). */
Matrix euler_to_matrix(float rx, float ry, float rz);
Euler matrix_to_euler(Matrix R);
Quat euler_to_quat(float rx, float ry, float rz);
Matrix quat_to_matrix(float w, float x, float y, float z);
Euler quat_to_euler(float w, float x, float y, float z);
Quat matrix_to_quat(Matrix R);

Matrix pose_euler_to_transformation_matrix(Pose p);
Matrix pose_quat_to_transformation_matrix(Pose p);
Pose transformation_matrix_to_pose(Matrix T);

Quat quaternion_interpolation(float theta, float phi, Quat q0, Quat q1);

/* 7 x 7 family. */
MatrixDim7 unit_matrix_dim7(int n);
MatrixDim7 matrix_m_dim7(MatrixDim7 A, MatrixDim7 B);
MatrixDim7 matrix_inv_dim7(MatrixDim7 A);
MatrixDim7 matrix_m_num_dim7(MatrixDim7 A, float k);
MatrixDim7 matrix_a_dim7(MatrixDim7 A, MatrixDim7 B, int op);
MatrixDim7 matrix_t_dim7(MatrixDim7 A);
/* Inverse of a 7 x 7 with unit first and last rows and tridiagonal rows 1..5. */
MatrixDim7 simp_matrix_inv77(MatrixDim7 A);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_MATHFUNCS_H */
