/* Small transform utilities shared by the seven-axis solvers. */
#ifndef QVIX_IKINE_UTILS_H
#define QVIX_IKINE_UTILS_H

#include "qvix_matrix.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Product of two homogeneous transforms held as 16 floats in row order;
 * only their first three rows are read, out's last row is (0, 0, 0, 1).
 * out may be A or B. */
void marr_m(const float* A, const float* B, float* out);

/* 1 when the first column of v has a norm below 1e-10 (or v has no rows). */
int utils_is_zero_vec(Mat v);

/* 6 x 1: position of B minus position of A, then the rotation vector of
 * B_rot x A_rot^T (A to B in base coordinates). */
Mat utils_angle_axis_diff(Mat A, Mat B);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_IKINE_UTILS_H */
