// DH chain of the configured arm, its Jacobians and the singularity classes.
#include "qvix_universal_kin.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "libalgo_interface.h"

namespace {

constexpr double kHalfPi = 1.5707963267949;
constexpr double kPi = 3.141592653589793;
constexpr int kChainMax = ALGO_MAX_JOINTS;
constexpr int kJacobianMax = 7;

Matrix identity4()
{
    return unit_matrix(4);
}

Matrix empty_matrix()
{
    Matrix m;
    memset(&m, 0, sizeof(m));
    return m;
}

// Partial products of the last chain computation.
Matrix T02 = identity4();
// T05 and T06 are written once a chain reaches joint 5 or 6; a shorter chain leaves them as they
// were.
Matrix T05 = identity4();
Matrix T06 = identity4();

float d_shoulder = 0.05f;
float q_elbow = 0.1745329f;
float q_wrist = 0.1745329f;

// The tolerance takes in rounded records: 1.5708 is 3.7e-6 above kHalfPi and still counts as 90
// degrees.
bool near(float alpha, double value)
{
    return fabsf(static_cast<float>(static_cast<double>(alpha) - value)) < 1e-5f;
}

// Exact values for the twists arms are built with, so that the transforms
// carry exact zeros and ones.
void twist_cos_sin(float alpha, float& ca, float& sa)
{
    if (fabsf(alpha) < 1e-5f) {
        ca = 1.0f;
        sa = 0.0f;
    } else if (near(alpha, kHalfPi)) {
        ca = 0.0f;
        sa = 1.0f;
    } else if (near(alpha, -kHalfPi)) {
        ca = 0.0f;
        sa = -1.0f;
    } else if (near(alpha, kPi) || near(alpha, -kPi)) {
        ca = -1.0f;
        sa = 0.0f;
    } else {
        ca = cosf(alpha);
        sa = sinf(alpha);
    }
}

bool is_modeling(const char* convention)
{
    return convention != nullptr && strcmp(convention, "modeling") == 0;
}

bool matches(const char* frame, const char* name)
{
    return frame != nullptr && strcmp(frame, name) == 0;
}

// theta already holds the offsets where the convention wants them, so the link functions must not
// add them again.
struct ChainSetup {
    DH dh;
    int n;
    bool modified;
    float theta[kChainMax];
};

ChainSetup chain_setup(const float* q, const char* convention, int max_joints)
{
    ChainSetup s;
    libalgo_get_dh_value(&s.dh);
    int n = libalgo_get_rbt_dof();
    if (n < 0)
        n = 0;
    if (n > max_joints)
        n = max_joints;
    s.n = n;
    const uint8_t type = static_cast<uint8_t>(libalgo_get_robot_type());
    // Modified DH puts the twist before the joint turn, standard DH after it, so the same numbers
    // describe different arms. DI75 with seven joints takes the standard form here; the chain and
    // the Jacobian must both follow this flag.
    s.modified = n == 6 || type == RAV72;
    const bool add_offset = !is_modeling(convention);
    for (int i = 0; i < kChainMax; ++i)
        s.theta[i] = i < n ? q[i] + (add_offset ? s.dh.offset[i] : 0.0f) : 0.0f;
    return s;
}

Matrix link(const ChainSetup& s, int i)
{
    return s.modified ? kin_get_MDH_Ti(i, &s.dh, s.theta) : kin_get_SDH_Ti(i, &s.dh, s.theta);
}

MatrixDim7 empty_jacobian()
{
    MatrixDim7 J;
    memset(&J, 0, sizeof(J));
    return J;
}

} // namespace

extern "C" {

// Rx(alpha) Tx(a) Rz(q) Tz(d), with q taken as it comes. An index out of range or a null argument
// gives a zero matrix with a zero header, not the identity.
Matrix kin_get_MDH_Ti(int i, const DH* dh, const float* q)
{
    if (dh == nullptr || q == nullptr || i < 0 || i >= kChainMax)
        return empty_matrix();
    float ca, sa;
    twist_cos_sin(dh->alpha[i], ca, sa);
    const float ct = cosf(q[i]), st = sinf(q[i]);
    const float a = dh->a[i], d = dh->d[i];
    Matrix T = empty_matrix();
    T.irow = 4;
    T.iline = 4;
    T.data[0][0] = ct;
    T.data[0][1] = -st;
    T.data[0][2] = 0.0f;
    T.data[0][3] = a;
    T.data[1][0] = st * ca;
    T.data[1][1] = ct * ca;
    T.data[1][2] = -sa;
    // d runs along the axis already tilted by alpha: for a twist of +90 degrees sa = 1 and ca = 0,
    // so the translation is (a, -d, 0).
    T.data[1][3] = -sa * d;
    T.data[2][0] = st * sa;
    T.data[2][1] = ct * sa;
    T.data[2][2] = ca;
    T.data[2][3] = ca * d;
    T.data[3][3] = 1.0f;
    return T;
}

Matrix kin_get_SDH_Ti(int i, const DH* dh, const float* q)
{
    if (dh == nullptr || q == nullptr || i < 0 || i >= kChainMax)
        return empty_matrix();
    float ca, sa;
    twist_cos_sin(dh->alpha[i], ca, sa);
    const float ct = cosf(q[i]), st = sinf(q[i]);
    const float a = dh->a[i], d = dh->d[i];
    Matrix T = empty_matrix();
    T.irow = 4;
    T.iline = 4;
    T.data[0][0] = ct;
    T.data[0][1] = -st * ca;
    T.data[0][2] = st * sa;
    // a is laid off after the joint turn, so unlike in the modified form it swings with q: at 90
    // degrees it points along y.
    T.data[0][3] = a * ct;
    T.data[1][0] = st;
    T.data[1][1] = ct * ca;
    T.data[1][2] = -ct * sa;
    T.data[1][3] = a * st;
    T.data[2][0] = 0.0f;
    T.data[2][1] = sa;
    T.data[2][2] = ca;
    T.data[2][3] = d;
    T.data[3][3] = 1.0f;
    return T;
}

Matrix kin_universal_kinematics_Tn(const float* q, const char* convention, const char* frame)
{
    if (q == nullptr)
        return empty_matrix();
    const ChainSetup s = chain_setup(q, convention, kChainMax);
    Matrix T0n = identity4();
    for (int i = 0; i < s.n; ++i) {
        T0n = matrix_m(T0n, link(s, i));
        if (i == 1)
            T02 = T0n;
        else if (i == 4)
            T05 = T0n;
        else if (i == 5)
            T06 = T0n;
    }

    Matrix T, W, I;
    libalgo_get_tool_cs_matrix(&T);
    libalgo_get_work_cs_to_base_matrix(&W);
    libalgo_get_robot_install_angle_matrix(&I);

    if (matches(frame, "T0n"))
        return T0n;
    if (matches(frame, "T0t"))
        return matrix_m(T0n, T);
    if (matches(frame, "Tbn"))
        return matrix_m(I, T0n);
    if (matches(frame, "Tbt"))
        return matrix_m(I, matrix_m(T0n, T));
    if (matches(frame, "Twn"))
        return matrix_m(W, matrix_m(I, T0n));
    if (matches(frame, "Twt"))
        return matrix_m(W, matrix_m(I, matrix_m(T0n, T)));
    if (matches(frame, "T02"))
        return T02;
    if (matches(frame, "T05"))
        return T05;
    if (matches(frame, "T06"))
        return T06;
    // A name not listed above, or null, ends here with the mounting frame seen from the work
    // frame, which does not depend on q.
    return matrix_m(W, I);
}

// Works backwards from the end: U is the end frame seen from joint j, and each column is the
// motion from a unit rate of that joint, in end-frame axes. With tool equal to 1, U starts as the
// tool transform, which moves the reference from the flange to the tool point.
MatrixDim7 kin_calc_jacobe_Jx(const float* q, const char* convention, int tool)
{
    if (q == nullptr)
        return empty_jacobian();
    const ChainSetup s = chain_setup(q, convention, kJacobianMax);
    Matrix U = identity4();
    if (tool == 1)
        libalgo_get_tool_cs_matrix(&U);

    MatrixDim7 J = empty_jacobian();
    J.irow = 6;
    J.iline = static_cast<int16_t>(s.n);
    for (int j = s.n - 1; j >= 0; --j) {
        // A standard DH joint turns about the z axis ahead of its own link, so that link must be
        // in U before the column is read. A modified one turns about the z axis of its own frame,
        // so its link is added afterwards.
        if (!s.modified)
            U = matrix_m(link(s, j), U);
        // Columns n, o, a, p of U: the end frame seen from joint j's axis.
        const float(*u)[4] = U.data;
        // The first three rows are z crossed with p, projected on n, o and a. With no rotation and
        // p = (L, 0, 0) the column is (0, L, 0, 0, 0, 1).
        J.data[0][j] = u[1][0] * u[0][3] - u[0][0] * u[1][3];
        J.data[1][j] = u[1][1] * u[0][3] - u[0][1] * u[1][3];
        J.data[2][j] = u[1][2] * u[0][3] - u[0][2] * u[1][3];
        J.data[3][j] = u[2][0];
        J.data[4][j] = u[2][1];
        J.data[5][j] = u[2][2];
        if (s.modified)
            U = matrix_m(link(s, j), U);
    }
    return J;
}

MatrixDim7 kin_calc_jacobe_Jn(const float* q, const char* convention)
{
    return kin_calc_jacobe_Jx(q, convention, 0);
}

MatrixDim7 kin_calc_jacobe_Jt(const float* q, const char* convention)
{
    return kin_calc_jacobe_Jx(q, convention, 1);
}

// Jt is in tool axes; the rotation of Twt turns its linear and angular halves separately into work
// axes. The reference stays at the tool point, so the translation of Twt plays no part.
MatrixDim7 kin_calc_jacobe_J0(const float* q, const char* convention)
{
    if (q == nullptr)
        return empty_jacobian();
    const Matrix Twt = kin_universal_kinematics_Tn(q, convention, "Twt");
    const MatrixDim7 Jt = kin_calc_jacobe_Jt(q, convention);
    MatrixDim7 J = empty_jacobian();
    J.irow = 6;
    J.iline = Jt.iline;
    for (int c = 0; c < Jt.iline; ++c) {
        for (int half = 0; half < 6; half += 3) {
            for (int i = 0; i < 3; ++i) {
                double acc = 0.0;
                for (int k = 0; k < 3; ++k)
                    acc += Twt.data[i][k] * Jt.data[half + k][c];
                J.data[half + i][c] = static_cast<float>(acc);
            }
        }
    }
    return J;
}

// The tests run shoulder, elbow, wrist and the first hit is returned as -1, -2 or -3, so a pose
// singular in two ways reports the earlier one.
int kin_robot_singularity_analyse(const float* q, const char* convention, float* distance)
{
    if (q == nullptr)
        return 0;
    const int dof = libalgo_get_rbt_dof();
    // Angles that are not numbers are no regular pose; say so at the first
    // test and leave the distance alone.
    for (int k = 0; k < dof && k < ALGO_MAX_JOINTS; ++k)
        if (!isfinite(q[k]))
            return -1;
    const uint8_t type = static_cast<uint8_t>(libalgo_get_robot_type());
    // The result is dropped; the call is made because it refreshes T02, T05 and T06, which are
    // read below.
    kin_universal_kinematics_Tn(q, convention, "T0n");

    const bool six = dof == 6;
    const float elbow = six ? q[2] : q[3];
    const float wrist = six ? q[4] : q[5];
    const Matrix& Tw = six ? T05 : T06;
    const float p[3] = {Tw.data[0][3], Tw.data[1][3], Tw.data[2][3]};

    // Shoulder: distance of the wrist point from the plane spanned by the
    // base z axis and the axis of joint 2.
    float z2[3] = {T02.data[0][2], T02.data[1][2], T02.data[2][2]};
    // Standard DH puts the axis of joint 3 in the third column of T02. With a 90 degree twist the
    // axis of joint 2 is the second column up to its sign, which fabsf drops below.
    if (type == DI75 && dof == 7) {
        // R x Rx(-90 deg): the new third column is the old second.
        z2[0] = T02.data[0][1];
        z2[1] = T02.data[1][1];
        z2[2] = T02.data[2][1];
    }
    // Base z crossed with the joint 2 axis, the normal of that plane. For an axis along y it is
    // (-1, 0, 0), so a wrist point at x = 0.03 has distance 0.03, under the default 0.05, and
    // yields -1.
    const float u[3] = {-z2[1], z2[0], 0.0f};
    const float norm_u = sqrtf(u[0] * u[0] + u[1] * u[1]);
    const float dist = fabsf(p[0] * u[0] + p[1] * u[1] + p[2] * u[2]) / norm_u;
    if (distance != nullptr)
        *distance = dist;
    if (d_shoulder > dist)
        return -1;

    // Moves the singular elbow angle to 0 for these types. For a six-joint ZUZ63OD at the default
    // threshold, an elbow between about -0.344 and 0.005 rad gives -2.
    double elbow_shift = 0.0;
    if (type == ZUZ63OD || type == DOD63UV)
        elbow_shift = 0.1690176847631309;
    else if (type == RAV72)
        elbow_shift = 0.2142950162183678;
    const float e = static_cast<float>(fabs(static_cast<double>(elbow) + elbow_shift));
    const float pi = static_cast<float>(kPi);
    if (q_elbow > e || q_elbow > fabsf(e - pi))
        return -2;

    // Tested near both 0 and pi: a wrist at 3.0 rad is 0.14 from pi, inside the default 0.1745,
    // and gives -3.
    const float w = fabsf(wrist);
    if (q_wrist > w || q_wrist > fabsf(w - pi))
        return -3;
    return 0;
}

// The comparisons are strict, so a threshold of 0 switches its test off. The values stay in force
// until the next call or kin_singularity_thresholds_init.
void kin_set_singularity_thresholds(float elbow, float wrist, float shoulder)
{
    q_elbow = elbow;
    q_wrist = wrist;
    d_shoulder = shoulder;
}

void kin_singularity_thresholds_init(void)
{
    // These repeat the initial values of the three variables and have to change together with
    // them.
    q_elbow = 0.1745329f;
    q_wrist = 0.1745329f;
    d_shoulder = 0.05f;
}

} // extern "C"
