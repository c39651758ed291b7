// Identification of the sensor's load (weight, centre of mass, zero offsets)
// from the wrenches measured at four poses.
#include <math.h>
#include <string.h>

#include "force_sensor.h"
#include "libalgo_interface.h"
#include "matrix_tool.h"
#include "qvix_kinematics.h"
#include "qvix_mathfuncs.h"

namespace {

const int kPoses = 4;
const double kSamePoseRad = 0.087;
const float kForceResidual = 4.0f; // N
const float kTorqueResidual = 0.2f; // Nm
// The rank test alone counts rounding residue as rank; a direction the poses
// cannot observe must also show as a small last pivot.
const double kMinPivotRatio = 1e-2;
// The weight and the offset along the mean gravity direction trade off
// against each other unless the sensor sees gravity from directions that
// differ enough: the RMS distance of the four unit directions from their
// mean must reach 0.3 (about 17 degrees of spread).
const double kMinGravitySpread = 0.3;
// A one-axis fit divides the two readings' difference by the difference of
// the sensor axis' vertical components: below 0.3, 0.3 N of noise already
// moves the weight by 2 N.
const float kMinAxisTiltDifference = 0.3f;

AlgoMatrix algo_zero(int rows, int cols)
{
    AlgoMatrix m;
    memset(&m, 0, sizeof(m));
    m.rows = rows;
    m.cols = cols;
    return m;
}

bool finite_block(const AlgoMatrix& m)
{
    for (int i = 0; i < m.rows; ++i)
        for (int j = 0; j < m.cols; ++j)
            if (!isfinite(m.data[i][j]))
                return false;
    return true;
}

// Last pivot of the leading 3 x 3 block under complete pivoting, relative
// to the first.
bool well_conditioned(const AlgoMatrix& N)
{
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = N.data[i][j];
    double first = 0.0, last = 0.0;
    for (int k = 0; k < 3; ++k) {
        int pr = k, pc = k;
        for (int i = k; i < 3; ++i)
            for (int j = k; j < 3; ++j)
                if (fabs(a[i][j]) > fabs(a[pr][pc])) {
                    pr = i;
                    pc = j;
                }
        for (int j = 0; j < 3; ++j) {
            const double t = a[k][j];
            a[k][j] = a[pr][j];
            a[pr][j] = t;
        }
        for (int i = 0; i < 3; ++i) {
            const double t = a[i][k];
            a[i][k] = a[i][pc];
            a[i][pc] = t;
        }
        const double p = a[k][k];
        if (k == 0)
            first = fabs(p);
        last = fabs(p);
        if (p == 0.0)
            return false;
        for (int i = k + 1; i < 3; ++i) {
            const double f = a[i][k] / p;
            for (int j = k; j < 3; ++j)
                a[i][j] -= f * a[k][j];
        }
    }
    return last >= kMinPivotRatio * first;
}

// Least-squares solution of A x = b through the normal matrix N (A^T A, as
// the caller prepared it); false when N is not of full rank or the solution
// is not finite.
bool normal_solve(const AlgoMatrix& A, const AlgoMatrix& b, const AlgoMatrix& N, float x[3])
{
    if (!finite_block(N) || algo_rank(N) != 3 || !well_conditioned(N))
        return false;
    const AlgoMatrix s = algo_matrix_tool_m(algo_matrix_tool_inv(N), algo_matrix_tool_m(algo_matrix_tool_t(A), b));
    for (int i = 0; i < 3; ++i) {
        x[i] = s.data[i][0];
        if (!isfinite(x[i]))
            return false;
    }
    return true;
}

// Truncated toward zero to three decimals, as the rank test is meant to see it.
float three_decimals(float v)
{
    return static_cast<float>(static_cast<int>(v * 1000.0f) / 1000.0);
}

void cross3(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void mat3_vec(const Matrix& R, const float v[3], float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = R.data[i][0] * v[0] + R.data[i][1] * v[1] + R.data[i][2] * v[2];
}

Matrix flange_rotation(const float q[7])
{
    return matrix_T2R(forward_kinematics_world_to_flange(q));
}

// Spread of the gravity direction as the sensor saw it over the poses.
bool gravity_spread(const Matrix R[kPoses])
{
    double u[kPoses][3], mean[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < kPoses; ++k)
        for (int i = 0; i < 3; ++i) {
            u[k][i] = R[k].data[2][i];  // the world z axis in the sensor frame
            mean[i] += u[k][i] / kPoses;
        }
    double s = 0.0;
    for (int k = 0; k < kPoses; ++k)
        for (int i = 0; i < 3; ++i)
            s += (u[k][i] - mean[i]) * (u[k][i] - mean[i]) / kPoses;
    return sqrt(s) >= kMinGravitySpread;
}

bool poses_distinct(const sensor_calibration& rec, int dof)
{
    const int n = dof > 7 ? 7 : dof;
    for (int a = 0; a < kPoses; ++a) {
        for (int b = a + 1; b < kPoses; ++b) {
            bool same = true;
            for (int j = 0; j < n && same; ++j) {
                const double d = static_cast<double>(rec.joint_angle[a].joint[j]) - rec.joint_angle[b].joint[j];
                same = fabs(d) < kSamePoseRad;
            }
            if (same)
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" {

int comput_sensor_center(sensor_calibration* rec)
{
    if (rec == nullptr)
        return FAILED_CALIBRATION;
    switch (libalgo_get_sensor_type()) {
    case _SF:
    case ISF:
        return comput_sixdim_sensor_center(rec);
    case _ZF:
        return comput_onedim_sensor_center(rec);
    default:
        return FAILED_CALIBRATION;
    }
}

int comput_sixdim_sensor_center(sensor_calibration* rec)
{
    if (rec == nullptr)
        return FAILED_CALIBRATION;

    float f[kPoses][6];
    Matrix R[kPoses];
    float Fb[kPoses][3];
    for (int k = 0; k < kPoses; ++k) {
        force_sensor_data_frame_revise(rec->f_6[k].f, f[k]);
        R[k] = flange_rotation(rec->joint_angle[k].joint);
        mat3_vec(R[k], f[k], Fb[k]);
    }

    // The world-frame force differs between poses only by the rotated force
    // offset: (R_k - R_k+1) f0 = Fb_k - Fb_k+1.
    AlgoMatrix A = algo_zero(9, 3), b = algo_zero(9, 1);
    for (int k = 0; k < kPoses - 1; ++k)
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                A.data[3 * k + i][j] = R[k].data[i][j] - R[k + 1].data[i][j];
            b.data[3 * k + i][0] = Fb[k][i] - Fb[k + 1][i];
        }
    const AlgoMatrix N = algo_matrix_tool_m(algo_matrix_tool_t(A), A);
    if (!finite_block(N))
        return FAILED_CALIBRATION;
    // The rank is judged on three decimals; the solution uses N as it is.
    AlgoMatrix N3 = N;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            N3.data[i][j] = three_decimals(N.data[i][j]);

    const int dof = libalgo_get_rbt_dof();
    if (dof < 1 || !poses_distinct(*rec, dof) || !gravity_spread(R))
        return FAILED_CALIBRATION;

    Algo_Center_G c = rec->Center;
    float x[3];
    if (algo_rank(N3) != 3 || !normal_solve(A, b, N, x))
        return FAILED_CALIBRATION;

    float g[kPoses][3];
    double W = 0.0;
    for (int k = 0; k < kPoses; ++k) {
        for (int i = 0; i < 3; ++i)
            g[k][i] = f[k][i] - x[i];
        float w[3];
        mat3_vec(R[k], g[k], w);
        W += sqrt(static_cast<double>(w[0]) * w[0] + static_cast<double>(w[1]) * w[1] +
                  static_cast<double>(w[2]) * w[2]);
    }
    W *= 0.25;

    // Torque differences: tau_k - tau_k+1 = r x (g_k - g_k+1) = -[dg]x r.
    AlgoMatrix A2 = algo_zero(9, 3), b2 = algo_zero(9, 1);
    for (int k = 0; k < kPoses - 1; ++k) {
        const float dx = g[k][0] - g[k + 1][0], dy = g[k][1] - g[k + 1][1], dz = g[k][2] - g[k + 1][2];
        const float blk[3][3] = {{0.0f, dz, -dy}, {-dz, 0.0f, dx}, {dy, -dx, 0.0f}};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                A2.data[3 * k + i][j] = blk[i][j];
            b2.data[3 * k + i][0] = f[k][3 + i] - f[k + 1][3 + i];
        }
    }
    float r[3];
    if (!normal_solve(A2, b2, algo_matrix_tool_m(algo_matrix_tool_t(A2), A2), r))
        return FAILED_CALIBRATION;

    float rg0[3];
    cross3(r, g[0], rg0);
    for (int i = 0; i < 3; ++i) {
        c.f0[i] = x[i];
        c.f0[3 + i] = f[0][3 + i] - rg0[i];
    }
    c.rx = r[0];
    c.ry = r[1];
    c.rz = r[2];
    memset(&c.G_b, 0, sizeof(c.G_b));
    c.G_b.irow = 3;
    c.G_b.iline = 1;
    c.G_b.data[2][0] = static_cast<float>(-W);
    rec->Center = c;

    // Every pose must be explained by the identified load.
    for (int k = 0; k < kPoses; ++k) {
        const float Gw[3] = {0.0f, 0.0f, c.G_b.data[2][0]};
        const Matrix Ri = matrix_inv(R[k]);
        float gs[3];
        mat3_vec(Ri, Gw, gs);
        float rgs[3];
        cross3(r, gs, rgs);
        for (int i = 0; i < 3; ++i) {
            if (fabsf(gs[i] + c.f0[i] - f[k][i]) > kForceResidual)
                return FAILED_CALIBRATION;
            if (fabsf(rgs[i] + c.f0[3 + i] - f[k][3 + i]) > kTorqueResidual)
                return FAILED_CALIBRATION;
        }
    }
    return SUCCESSFUL_CALIBRATION;
}

int comput_onedim_sensor_center(sensor_calibration* rec)
{
    if (rec == nullptr)
        return FAILED_CALIBRATION;
    float f0[6], f1[6];
    force_sensor_data_frame_revise(rec->f_6[0].f, f0);
    force_sensor_data_frame_revise(rec->f_6[1].f, f1);
    const float Fz0 = f0[2], Fz1 = f1[2];
    // how much of the weight each pose's sensor axis sees
    const float B = flange_rotation(rec->joint_angle[0].joint).data[2][2];
    const float C = flange_rotation(rec->joint_angle[1].joint).data[2][2];
    if (!(fabsf(B - C) >= kMinAxisTiltDifference))
        return FAILED_CALIBRATION;

    Algo_Center_G& c = rec->Center;
    memset(c.f0, 0, sizeof(c.f0));
    c.f0[2] = (Fz0 * C - Fz1 * B) / (C - B);
    float W;
    if (fabsf(B) > 0.001f)
        W = -(Fz0 - c.f0[2]) / B;
    else if (fabsf(C) > 0.001f)
        W = -(Fz1 - c.f0[2]) / C;
    else
        return FAILED_CALIBRATION;
    // A load pulls the sensor down: a weight of zero or less is a misreading.
    if (!isfinite(W) || !isfinite(c.f0[2]) || !(W > 0.0f))
        return FAILED_CALIBRATION;
    c.rx = c.ry = c.rz = 0.0f;
    memset(&c.G_b, 0, sizeof(c.G_b));
    c.G_b.irow = 3;
    c.G_b.iline = 1;
    c.G_b.data[2][0] = -W;
    return SUCCESSFUL_CALIBRATION;
}

}  // extern "C"
