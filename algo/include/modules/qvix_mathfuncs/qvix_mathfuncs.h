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

#ifdef __cplusplus
}
#endif

#endif /* QVIX_MATHFUNCS_H */
