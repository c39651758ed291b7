// Conversions between the library's single-precision Pose and row-major 4x4
// homogeneous matrices of doubles.
#include <cmath>

#include "otg_interface.h"

namespace {

// Row-major index: the translation in column 3 sits at elements 3, 7 and 11.
inline double& at(double* m, int r, int c) { return m[4 * r + c]; }
inline double at(const double* m, int r, int c) { return m[4 * r + c]; }

void set_identity(double m[16]) {
    for (int i = 0; i < 16; ++i) {
        // Multiples of 5 are the diagonal elements 0, 5, 10 and 15.
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    }
}

}  // namespace

extern "C" {

// Angles are in radians and widened from float before the trigonometry. set_identity supplies the
// bottom row, which is not written again.
void otg_euler_pose_to_matrix(const Pose* pose, double matrix[16]) {
    const double rx = pose->euler.rx, ry = pose->euler.ry, rz = pose->euler.rz;
    const double cx = std::cos(rx), sx = std::sin(rx);
    const double cy = std::cos(ry), sy = std::sin(ry);
    const double cz = std::cos(rz), sz = std::sin(rz);
    set_identity(matrix);
    // R = Rz * Ry * Rx
    at(matrix, 0, 0) = cz * cy;
    at(matrix, 0, 1) = cz * sy * sx - sz * cx;
    at(matrix, 0, 2) = cz * sy * cx + sz * sx;
    at(matrix, 1, 0) = sz * cy;
    at(matrix, 1, 1) = sz * sy * sx + cz * cx;
    at(matrix, 1, 2) = sz * sy * cx - cz * sx;
    at(matrix, 2, 0) = -sy;
    at(matrix, 2, 1) = cy * sx;
    at(matrix, 2, 2) = cy * cx;
    at(matrix, 0, 3) = pose->position.x;
    at(matrix, 1, 3) = pose->position.y;
    at(matrix, 2, 3) = pose->position.z;
}

// The quaternion need not have unit length, because its squared norm is divided out through s. For
// w = 0 and z = 2, n2 is 4 and s is 0.5, which gives the diagonal -1, -1, 1 of a half turn about
// z.
void otg_quat_pose_to_matrix(const Pose* pose, double matrix[16]) {
    const double w = pose->quaternion.w, x = pose->quaternion.x;
    const double y = pose->quaternion.y, z = pose->quaternion.z;
    const double n2 = w * w + x * x + y * y + z * z;
    set_identity(matrix);
    // A quaternion near zero has no direction to normalise. The rotation then stays the identity,
    // while the translation is still set.
    if (n2 > 1e-6) {
        const double s = 2.0 / n2;
        at(matrix, 0, 0) = 1.0 - s * (y * y + z * z);
        at(matrix, 0, 1) = s * (x * y - w * z);
        at(matrix, 0, 2) = s * (x * z + w * y);
        at(matrix, 1, 0) = s * (x * y + w * z);
        at(matrix, 1, 1) = 1.0 - s * (x * x + z * z);
        at(matrix, 1, 2) = s * (y * z - w * x);
        at(matrix, 2, 0) = s * (x * z - w * y);
        at(matrix, 2, 1) = s * (y * z + w * x);
        at(matrix, 2, 2) = 1.0 - s * (x * x + y * y);
    }
    at(matrix, 0, 3) = pose->position.x;
    at(matrix, 1, 3) = pose->position.y;
    at(matrix, 2, 3) = pose->position.z;
}

// Expects a pure rotation in the upper 3x3 block; scale or shear is not removed.
Quat otg_matrix_to_quat(const double matrix[16]) {
    const double m00 = at(matrix, 0, 0), m11 = at(matrix, 1, 1), m22 = at(matrix, 2, 2);
    const double trace = m00 + m11 + m22;
    double w, x, y, z;
    // The branches select the quaternion component of largest magnitude. s is four times that
    // component and divides the others, so it stays well away from zero. A half turn about z has
    // trace -1 and m22 = 1, reaches the last branch with s = 4, and yields z = 1 and w = 0.
    if (trace >= m00 && trace >= m11 && trace >= m22) {
        const double s = 2.0 * std::sqrt(1.0 + trace);
        w = s / 4.0;
        x = (at(matrix, 2, 1) - at(matrix, 1, 2)) / s;
        y = (at(matrix, 0, 2) - at(matrix, 2, 0)) / s;
        z = (at(matrix, 1, 0) - at(matrix, 0, 1)) / s;
    } else if (m00 >= m11 && m00 >= m22) {
        const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        w = (at(matrix, 2, 1) - at(matrix, 1, 2)) / s;
        x = s / 4.0;
        y = (at(matrix, 0, 1) + at(matrix, 1, 0)) / s;
        z = (at(matrix, 0, 2) + at(matrix, 2, 0)) / s;
    } else if (m11 >= m22) {
        const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        w = (at(matrix, 0, 2) - at(matrix, 2, 0)) / s;
        x = (at(matrix, 0, 1) + at(matrix, 1, 0)) / s;
        y = s / 4.0;
        z = (at(matrix, 1, 2) + at(matrix, 2, 1)) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        w = (at(matrix, 1, 0) - at(matrix, 0, 1)) / s;
        x = (at(matrix, 0, 2) + at(matrix, 2, 0)) / s;
        y = (at(matrix, 1, 2) + at(matrix, 2, 1)) / s;
        z = s / 4.0;
    }
    Quat q;
    q.w = static_cast<float>(w);
    q.x = static_cast<float>(x);
    q.y = static_cast<float>(y);
    q.z = static_cast<float>(z);
    return q;
}

// Inverse of the Rz * Ry * Rx composition in otg_euler_pose_to_matrix. The square root is the
// magnitude of cos(ry), so ry lies within a quarter turn either way.
Euler otg_matrix_to_euler(const double matrix[16]) {
    constexpr double kGimbal = 0.9999989867210388;
    const double r00 = at(matrix, 0, 0), r01 = at(matrix, 0, 1), r10 = at(matrix, 1, 0);
    const double r11 = at(matrix, 1, 1), r20 = at(matrix, 2, 0), r21 = at(matrix, 2, 1);
    const double r22 = at(matrix, 2, 2);
    double rx, rz;
    const double ry = std::atan2(-r20, std::sqrt(r00 * r00 + r10 * r10));
    // Within about 0.0014 rad of ry at a quarter turn, rx and rz act about the same axis and only
    // their sum or difference is defined. rz is set to zero and rx takes the whole angle.
    if (r20 > kGimbal) {
        rz = 0.0;
        rx = -std::atan2(r01, r11);
    } else if (r20 < -kGimbal) {
        rz = 0.0;
        rx = std::atan2(r01, r11);
    } else {
        rx = std::atan2(r21, r22);
        rz = std::atan2(r10, r00);
    }
    double angles[3] = {rx, ry, rz};
    for (double& a : angles) {
        // Moves angles near -pi to the positive side, so noise around a half turn does not flip
        // the sign: -3.14 becomes about 3.143.
        if (a < -3.13) {
            a += 2.0 * M_PI;
        }
    }
    Euler e;
    e.rx = static_cast<float>(angles[0]);
    e.ry = static_cast<float>(angles[1]);
    e.rz = static_cast<float>(angles[2]);
    return e;
}

// Difference from m1 to m2 as translation plus rotation vector, returning the angle. The
// translation is in the common base frame, but the rotation comes from transpose(R1) * R2 and is
// therefore expressed in the frame of m1.
double otg_angle_axis_diff(const double m1[16], const double m2[16], double diff[6]) {
    for (int i = 0; i < 3; ++i) {
        diff[i] = at(m2, i, 3) - at(m1, i, 3);
    }
    double r[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            r[i][k] = at(m1, 0, i) * at(m2, 0, k) + at(m1, 1, i) * at(m2, 1, k) +
                      at(m1, 2, i) * at(m2, 2, k);
        }
    }
    // This vector is the rotation axis times 2 * sin(angle), and trace - 1 is 2 * cos(angle).
    // atan2 of the two is accurate over the whole range from 0 to pi. A quarter turn about z gives
    // (0, 0, 2) and trace 1, hence atan2(2, 0) = pi / 2.
    const double w[3] = {r[2][1] - r[1][2], r[0][2] - r[2][0], r[1][0] - r[0][1]};
    const double wn = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const double trace = r[0][0] + r[1][1] + r[2][2];
    // The sine vanishes both without rotation and at a half turn; the trace, 3 or -1, tells them
    // apart.
    if (wn < 1e-16) {
        if (trace > 0.0) {
            diff[3] = diff[4] = diff[5] = 0.0;
            return 0.0;
        }
        // half turn: the axis follows from the diagonal, R = 2*k*k^T - I
        for (int i = 0; i < 3; ++i) {
            const double k2 = (r[i][i] + 1.0) / 2.0;
            diff[3 + i] = M_PI * std::sqrt(k2 > 0.0 ? k2 : 0.0);
        }
        return M_PI;
    }
    const double angle = std::atan2(wn, trace - 1.0);
    for (int i = 0; i < 3; ++i) {
        diff[3 + i] = w[i] / wn * angle;
    }
    return angle;
}

// Builds a matrix from a translation and a rotation vector whose length is the angle in radians,
// the layout otg_angle_axis_diff writes.
void otg_rodrigues_transform(const double x[6], double matrix[16]) {
    set_identity(matrix);
    at(matrix, 0, 3) = x[0];
    at(matrix, 1, 3) = x[1];
    at(matrix, 2, 3) = x[2];
    const double theta = std::sqrt(x[3] * x[3] + x[4] * x[4] + x[5] * x[5]);
    // Without a usable length there is no axis to divide out, so the rotation stays the identity.
    if (theta < 1e-16) {
        return;
    }
    const double k[3] = {x[3] / theta, x[4] / theta, x[5] / theta};
    const double c = std::cos(theta), s = std::sin(theta), v = 1.0 - c;
    // Rodrigues formula: cosine on the diagonal, the axis products times 1 - cos, and the sine
    // terms with opposite signs across the diagonal. A vector (0, 0, pi / 2) gives -1 at (0, 1)
    // and 1 at (1, 0).
    at(matrix, 0, 0) = c + k[0] * k[0] * v;
    at(matrix, 0, 1) = k[0] * k[1] * v - k[2] * s;
    at(matrix, 0, 2) = k[0] * k[2] * v + k[1] * s;
    at(matrix, 1, 0) = k[1] * k[0] * v + k[2] * s;
    at(matrix, 1, 1) = c + k[1] * k[1] * v;
    at(matrix, 1, 2) = k[1] * k[2] * v - k[0] * s;
    at(matrix, 2, 0) = k[2] * k[0] * v - k[1] * s;
    at(matrix, 2, 1) = k[2] * k[1] * v + k[0] * s;
    at(matrix, 2, 2) = c + k[2] * k[2] * v;
}

}  // extern "C"
