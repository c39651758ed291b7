/* Fixed 9 x 9 value matrix for the load-identification least squares.
 * Results are zeroed records with only the leading rows x cols block filled;
 * dimensions stay within 9 (caller's duty). */
#ifndef MATRIX_TOOL_H
#define MATRIX_TOOL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ALGO_MATRIX_DIM 9

typedef struct {
    int32_t rows;
    int32_t cols;
    float data[ALGO_MATRIX_DIM][ALGO_MATRIX_DIM];
} AlgoMatrix;

AlgoMatrix algo_matrix_tool_t(AlgoMatrix A);
/* Product over A.cols terms; A.cols must equal B.rows. */
AlgoMatrix algo_matrix_tool_m(AlgoMatrix A, AlgoMatrix B);
/* Inverse of the leading A.rows x A.rows block; the caller ensures full rank. */
AlgoMatrix algo_matrix_tool_inv(AlgoMatrix A);
/* Rank (0..3) of the leading 3 x 3 block; entries below 1e-4 count as 0. */
int algo_rank(AlgoMatrix A);

#ifdef __cplusplus
}
#endif

#endif /* MATRIX_TOOL_H */
