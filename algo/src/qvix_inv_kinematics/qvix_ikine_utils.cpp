// Transform utilities shared by the seven-axis solvers.
#include "qvix_ikine_utils.h"

#include <math.h>
#include <string.h>

extern "C" {

// The last rows of A and B are not read but taken as 0 0 0 1. The product is built in r, so out
// may be A or B itself.
void marr_m(const float* A, const float* B, float* out)
{
    if (A == nullptr || B == nullptr || out == nullptr)
        return;
    float r[16];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            float acc = 0.0f;
            for (int k = 0; k < 3; ++k)
                acc += A[i * 4 + k] * B[k * 4 + j];
            r[i * 4 + j] = acc;
        }
        r[i * 4 + 3] += A[i * 4 + 3];
    }
    r[12] = r[13] = r[14] = 0.0f;
    r[15] = 1.0f;
    memcpy(out, r, sizeof(r));
}

int utils_is_zero_vec(Mat v)
{
    const int rows = v.rows < 0 ? 0 : (v.rows > MAT_MAX_DIM ? MAT_MAX_DIM : v.rows);
    double sum = 0.0;
    for (int i = 0; i < rows; ++i)
        sum += static_cast<double>(v.data[i][0]) * v.data[i][0];
    return sqrt(sum) < 1e-10 ? 1 : 0;
}

// Entries 0 to 2 hold the move from A to B, entries 3 to 5 the rotation vector of B times A
// transposed.
Mat utils_angle_axis_diff(Mat A, Mat B)
{
    if (A.rows < 3 || A.cols < 4 || B.rows < 3 || B.cols < 4)
        return mat_init(0, 0);
    Mat d = vec_zeros(6);
    float R[3][3];
    for (int i = 0; i < 3; ++i) {
        d.data[i][0] = B.data[i][3] - A.data[i][3];
        for (int j = 0; j < 3; ++j) {
            float acc = 0.0f;
            for (int k = 0; k < 3; ++k)
                acc += B.data[i][k] * A.data[j][k];
            R[i][j] = acc;
        }
    }
    Mat v = vec_zeros(3);
    // v is the axis times twice the sine of the angle, and tr - 1 is twice the cosine. For a
    // quarter turn about z, v = (0, 0, 2) and tr = 1, so k = (pi/2) / 2 and the result is (0, 0,
    // pi/2).
    v.data[0][0] = R[2][1] - R[1][2];
    v.data[1][0] = R[0][2] - R[2][0];
    v.data[2][0] = R[1][0] - R[0][1];
    const float tr = R[0][0] + R[1][1] + R[2][2];
    const float half_pi = 1.5707963267948966f;
    if (utils_is_zero_vec(v)) {
        // v also vanishes at a half turn, where the trace is -1 instead of 3; a half turn about x
        // gives (pi, 0, 0).
        if (!(tr > 0.0f)) {
            for (int i = 0; i < 3; ++i)
                d.data[3 + i][0] = (R[i][i] + 1.0f) * half_pi;
        }
        return d;
    }
    const float n = sqrtf(v.data[0][0] * v.data[0][0] + v.data[1][0] * v.data[1][0] + v.data[2][0] * v.data[2][0]);
    const float k = atan2f(n, tr - 1.0f) / n;
    for (int i = 0; i < 3; ++i)
        d.data[3 + i][0] = v.data[i][0] * k;
    return d;
}

} // extern "C"
