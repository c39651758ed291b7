// Rigid-motion functions against Rodrigues and quaternion references in double.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "qvix_static_matrix.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Wraps the array so that a matrix can be returned by value.
struct Rot {
    double m[3][3];
};

// Builds cos·I + (1 − cos)·k·kᵀ + sin·[k], with k the normalised axis. Callers may pass an axis of
// any length except zero, which would divide by zero.
Rot rodrigues(const double axis[3], double angle)
{
    const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double k[3] = {axis[0] / n, axis[1] / n, axis[2] / n};
    const double c = std::cos(angle), s = std::sin(angle), v = 1 - c;
    Rot r;
    r.m[0][0] = c + k[0] * k[0] * v;
    r.m[0][1] = k[0] * k[1] * v - k[2] * s;
    r.m[0][2] = k[0] * k[2] * v + k[1] * s;
    r.m[1][0] = k[1] * k[0] * v + k[2] * s;
    r.m[1][1] = c + k[1] * k[1] * v;
    r.m[1][2] = k[1] * k[2] * v - k[0] * s;
    r.m[2][0] = k[2] * k[0] * v - k[1] * s;
    r.m[2][1] = k[2] * k[1] * v + k[0] * s;
    r.m[2][2] = c + k[2] * k[2] * v;
    return r;
}

void to_f(const Rot& r, MAT3X3 out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = static_cast<float>(r.m[i][j]);
}

void expect_rot_near(const MAT3X3 R, const Rot& ref, double tol)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(R[i][j], ref.m[i][j], tol) << i << "," << j;
}

// Three independent normal draws, once normalised, favour no direction. The axis comes back with
// unit length, so axis times angle is directly the rotation vector. The angle starts at 0.01,
// which keeps the samples away from the identity, where the axis is undefined.
void random_axis_angle(std::mt19937& rng, double axis[3], double& angle, double max_angle)
{
    std::normal_distribution<double> g;
    for (int i = 0; i < 3; ++i) axis[i] = g(rng);
    const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (int i = 0; i < 3; ++i) axis[i] /= n;
    angle = std::uniform_real_distribution<double>(0.01, max_angle)(rng);
}

}  // namespace

TEST(RigidMotion, SkewAndTransformAssembly)
{
    const VEC3 w = {1, 2, 3};
    MAT3X3 S;
    roVecToso3(w, S);
    // The skew matrix satisfies S·u = w × u, so w = (1, 2, 3) puts −3 at [0][1] and +3 at [1][0].
    const MAT3X3 expected = {{0, -3, 2}, {3, 0, -1}, {-2, 1, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(S[i][j], expected[i][j]);

    MAT3X3 R;
    const double axis[3] = {1, -1, 2};
    to_f(rodrigues(axis, 0.8), R);
    const VEC3 p = {0.5f, -1, 2};
    MAT4X4 T;
    roRpToTrans(R, p, T);
    EXPECT_EQ(T[3][0], 0.0f);
    EXPECT_EQ(T[3][3], 1.0f);
    EXPECT_EQ(T[1][3], -1.0f);
    MAT3X3 R2;
    VEC3 p2;
    roTransToRp(T, R2, p2);
    for (int i = 0; i < 3; ++i) {
        // Exact comparison, since assembling and splitting a transform should move the floats
        // without any arithmetic.
        EXPECT_EQ(p2[i], p[i]);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(R2[i][j], R[i][j]);
    }

    MAT4X4 Ti, I;
    roTransInv(T, Ti);
    // Multiplying back tests rotation and translation of the inverse together: the last column
    // vanishes when the inverse carries −Rᵀp.
    mult_MAT4X4(T, Ti, I);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(I[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
}

TEST(RigidMotion, AdjointMapsTwistsLikeConjugation)
{
    // [Ad_T V] = T [V] T^-1 with [V] = [[w]^, v; 0, 0], computed in double
    MAT3X3 R;
    const double axis[3] = {0.3, 1, -0.4};
    to_f(rodrigues(axis, 1.1), R);
    const VEC3 p = {1, -2, 0.5f};
    MAT4X4 T, Ti;
    roRpToTrans(R, p, T);
    roTransInv(T, Ti);
    MAT6X6 Ad;
    roAdjointT(T, Ad);
    EXPECT_EQ(Ad[3][0], 0.0f);  // lower-left block is zero
    // The first three components are linear and the last three angular, the same order that the
    // matrix M below and the readout of C assume.
    const VEC6 V = {0.1f, -0.2f, 0.3f, 0.7f, 0.4f, -0.5f};
    VEC6 AV;
    mult_MAT6X6_VEC6(Ad, V, AV);

    // The 4x4 form of V: the skew matrix of V[3..5] in the upper-left block, V[0..2] in the last
    // column and a zero bottom row.
    double M[4][4] = {{0, -V[5], V[4], V[0]}, {V[5], 0, -V[3], V[1]}, {-V[4], V[3], 0, V[2]}, {0, 0, 0, 0}};
    double TM[4][4] = {}, C[4][4] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) TM[i][j] += T[i][k] * M[k][j];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) C[i][j] += TM[i][k] * Ti[k][j];
    // Reads the twist back out of C: the linear part from the last column, the angular part from
    // the positive entries of the skew block, so [2][1], [0][2] and [1][0] give x, y and z.
    const double expected[6] = {C[0][3], C[1][3], C[2][3], C[2][1], C[0][2], C[1][0]};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(AV[i], expected[i], 1e-5) << i;
}

TEST(RigidMotion, ExpAndLogEdgeTable)
{
    MAT3X3 R;
    const VEC3 quarter = {0, 0, static_cast<float>(kPi / 2)};
    EXPECT_EQ(roMatrixExp3(quarter, R), 0);
    const double zaxis[3] = {0, 0, 1};
    expect_rot_near(R, rodrigues(zaxis, kPi / 2), 1e-6);
    // Pins the sign convention by itself: a positive quarter turn about z has −sin at [0][1].
    EXPECT_NEAR(R[0][1], -1.0f, 1e-6f);

    // The full formula would leave about 1e-7 at [2][1] and −1e-7 at [1][2]. The exact comparison
    // with the identity therefore requires such a small angle to be treated as no rotation.
    const VEC3 tiny = {1e-7f, 0, 0};
    roMatrixExp3(tiny, R);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(R[i][j], i == j ? 1.0f : 0.0f);

    // Starts from values that are not zero, so the zeros expected for the identity must have been
    // written by the call.
    VEC3 w = {9, 9, 9};
    MAT3X3 I;
    initEyeMat_MAT3X3(I);
    EXPECT_EQ(roMatrixLog3(I, w), 0);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[2], 0.0f);

    // At a half turn R equals its transpose, so R − Rᵀ is zero and no longer reveals the axis. It
    // has to come from the diagonal: the entry that stays +1 marks the axis, here z, and the
    // result is (0, 0, π).
    const MAT3X3 halfZ = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    EXPECT_EQ(roMatrixLog3(halfZ, w), 0);
    EXPECT_NEAR(w[0], 0.0f, 1e-7f);
    EXPECT_NEAR(w[1], 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(w[2], static_cast<float>(kPi));
    // The same rule with the +1 in the x place, then in the y place below, so that each coordinate
    // axis is selected once.
    const MAT3X3 halfX = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    EXPECT_EQ(roMatrixLog3(halfX, w), 0);
    EXPECT_FLOAT_EQ(w[0], static_cast<float>(kPi));
    const MAT3X3 halfY = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    EXPECT_EQ(roMatrixLog3(halfY, w), 0);
    EXPECT_FLOAT_EQ(w[1], static_cast<float>(kPi));

    // not a rotation: no branch of the half-turn rule applies
    const MAT3X3 minusI = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    // The capture has to start before the call that prints, and reading it back below ends it. At
    // this point w still holds (0, π, 0) from the half turn about y, so the zeros checked
    // afterwards show that a failing call overwrites its output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(roMatrixLog3(minusI, w), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "roMatrixLog3 failure!\n");
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 0.0f);
    EXPECT_EQ(w[2], 0.0f);
}

TEST(RigidMotion, ExpLogRoundTripOnRandomRotations)
{
    std::mt19937 rng(61);
    for (int trial = 0; trial < 50; ++trial) {
        double axis[3], angle;
        // The limit stays below π. Beyond it the logarithm would return the shorter rotation about
        // the opposite axis, and back could not be compared with w component by component.
        random_axis_angle(rng, axis, angle, 3.1);
        const VEC3 w = {static_cast<float>(axis[0] * angle), static_cast<float>(axis[1] * angle),
                        static_cast<float>(axis[2] * angle)};
        MAT3X3 R;
        roMatrixExp3(w, R);
        expect_rot_near(R, rodrigues(axis, angle), 2e-6);
        VEC3 back;
        ASSERT_EQ(roMatrixLog3(R, back), 0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], w[i], 2e-3) << trial;  // acos near pi loses digits
    }
}

TEST(RigidMotion, SixComponentExpAndLogAreDecoupledInverses)
{
    // No rotation, so the translation column must be exactly the linear part (1, 2, 3) and the
    // rotation block exactly the identity.
    const VEC6 V = {1, 2, 3, 0, 0, 0};
    MAT4X4 T;
    roMatrixExp6(V, T);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(T[i][j], i == j ? 1.0f : 0.0f);
    EXPECT_EQ(T[0][3], 1.0f);
    EXPECT_EQ(T[2][3], 3.0f);
    EXPECT_EQ(T[3][3], 1.0f);

    // The angular part has length sqrt(0.09 + 0.36 + 0.81), about 1.12 rad. This is below π, so
    // the logarithm has one answer and can be compared with V2 directly.
    const VEC6 V2 = {-0.5f, 0.25f, 2, 0.3f, -0.6f, 0.9f};
    roMatrixExp6(V2, T);
    VEC6 back;
    EXPECT_EQ(roMatrixLog6(T, back), 0);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(back[i], V2[i], 1e-5f) << i;
}

TEST(RigidMotion, QuaternionConversionsCoverEveryBranch)
{
    // angles and axes chosen so each of the four branches of the conversion runs
    struct {
        double axis[3];
        // The trace is 1 + 2·cos(angle): about 2.76 at 0.5 rad but −0.98 at 3 rad. With a negative
        // trace the largest diagonal entry decides, and the last three axes make that x, y and z
        // in turn.
        double angle;
    } const cases[] = {{{1, 2, 3}, 0.5}, {{1, 0.1, 0.1}, 3.0}, {{0.1, 1, 0.2}, 3.0}, {{0.2, 0.1, 1}, 3.0}};
    for (const auto& c : cases) {
        MAT3X3 R;
        const Rot ref = rodrigues(c.axis, c.angle);
        to_f(ref, R);
        float q[4];
        roMatrix2Quat(R, q);
        const double n = std::sqrt(c.axis[0] * c.axis[0] + c.axis[1] * c.axis[1] + c.axis[2] * c.axis[2]);
        // Scalar part first, then the axis scaled by the sine of the half angle. Dividing by n
        // matches the normalisation inside rodrigues.
        double qref[4] = {std::cos(c.angle / 2), std::sin(c.angle / 2) * c.axis[0] / n,
                          std::sin(c.angle / 2) * c.axis[1] / n, std::sin(c.angle / 2) * c.axis[2] / n};
        // q and −q describe the same rotation, so the reference is flipped to the sign of the
        // result before the components are compared.
        const double sign = (q[0] * qref[0] + q[1] * qref[1] + q[2] * qref[2] + q[3] * qref[3]) < 0 ? -1 : 1;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], sign * qref[i], 1e-6) << c.angle << " " << i;
        MAT3X3 R2;
        roQuat2Matrix(q, R2);
        expect_rot_near(R2, ref, 1e-6);
    }

    // a non-unit quaternion is normalised on the way; tiny ones give the identity
    const float scaled[4] = {2 * 0.8775826f, 2 * 0.4794255f, 0, 0};
    MAT3X3 R;
    // The input is twice (cos 0.5, sin 0.5, 0, 0), which after normalising is a turn of 1 rad
    // about x.
    roQuat2Matrix(scaled, R);
    const double xaxis[3] = {1, 0, 0};
    expect_rot_near(R, rodrigues(xaxis, 1.0), 1e-6);
    // Zero has no direction to normalise to, while (2, 0, 0, 0) normalises to a unit scalar part.
    // Both must end in the exact identity.
    const float zero[4] = {0, 0, 0, 0}, two[4] = {2, 0, 0, 0};
    for (const float* q : {zero, two}) {
        roQuat2Matrix(q, R);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(R[i][j], i == j ? 1.0f : 0.0f);
    }
}
