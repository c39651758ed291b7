// Euler, quaternion, rotation matrix and pose conversions, with Eigen (double
// precision) as the independent reference.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include <eigen3/Eigen/Dense>

#include "qvix_mathfuncs.h"

namespace {

// Held in double for the Eigen references. The functions under test take float, and rounding pi /
// 2 to float shifts it by about 4.4e-8, which still fits the 1e-7 tolerances used for quarter
// turns.
constexpr double kPi = 3.14159265358979323846;

// The rightmost factor acts first: a vector is turned about x, then y, then z, about fixed axes.
// Reversing the factors would change the convention that the Euler checks are measured against.
Eigen::Matrix3d zyx(double rx, double ry, double rz)
{
    return (Eigen::AngleAxisd(rz, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(ry, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(rx, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// A tolerance of 0 is a valid argument, since EXPECT_NEAR accepts a difference equal to the bound;
// the identity cases use this to demand exact entries.
void expect_rot(const Matrix& m, const Eigen::Matrix3d& R, double tol)
{
    // A failed ASSERT here leaves this helper only, and the calling test carries on. The long
    // loops therefore ask HasFailure themselves.
    ASSERT_EQ(m.irow, 3);
    ASSERT_EQ(m.iline, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.data[i][j], R(i, j), tol) << i << "," << j;
    // The storage is 4 x 4 even for a 3 x 3 matrix, and the unused last row and column must be
    // exactly zero. That includes data[3][3], which is 1 in a pose matrix, so this helper cannot
    // be used on those.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(m.data[3][k], 0.0f);
        EXPECT_EQ(m.data[k][3], 0.0f);
    }
}

// Compares the numbers without wrapping, so -pi and +pi count as different although they describe
// the same turn. Callers must pass the representative they expect back.
void expect_euler(const Euler& e, double rx, double ry, double rz, double tol)
{
    EXPECT_NEAR(e.rx, rx, tol);
    EXPECT_NEAR(e.ry, ry, tol);
    EXPECT_NEAR(e.rz, rz, tol);
}

Matrix from_eigen(const Eigen::Matrix3d& R)
{
    // Zeroing first gives the fourth row and column defined values, because the loop fills the 3 x
    // 3 block only.
    Matrix m = {};
    m.irow = 3;
    m.iline = 3;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.data[i][j] = static_cast<float>(R(i, j));
    return m;
}

// One independent check of the edge table. The name is used as the failure trace, and the check
// reports through gtest expectations, not through a return value.
struct EdgeCase {
    const char* name;
    std::function<void()> check;
};

const EdgeCase kEdges[] = {
    {"round trip of a generic orientation",
     [] { expect_euler(matrix_to_euler(euler_to_matrix(0.3f, -0.2f, 2.0f)), 0.3, -0.2, 2.0, 2e-6); }},
    {"convention is Rz Ry Rx, not Rx Ry Rz",
     [] {
         // With all three angles non-zero the factor order shows in the matrix. The two quarter
         // turns below use a single axis, where order does not matter, and pin the direction of
         // rotation instead.
         expect_rot(euler_to_matrix(0.4f, 0.5f, 0.6f), zyx(0.4, 0.5, 0.6), 1e-6);
         expect_rot(euler_to_matrix(static_cast<float>(kPi / 2), 0, 0), zyx(kPi / 2, 0, 0), 1e-7);
         expect_rot(euler_to_matrix(0, 0, static_cast<float>(kPi / 2)), zyx(0, 0, kPi / 2), 1e-7);
     }},
    {"gimbal ry = -pi/2 folds rz into rx",
     [] {
         const Matrix R = from_eigen(zyx(0.5, -kPi / 2, 0.7));
         const Euler e = matrix_to_euler(R);
         // At ry = -pi/2 the x and z axes line up and the matrix depends on rx + rz alone, so the
         // split is arbitrary. The function puts the whole sum in rx: 0.5 + 0.7 = 1.2.
         expect_euler(e, 1.2, -kPi / 2, 0.0, 1e-5);
         EXPECT_EQ(e.rz, 0.0f);
     }},
    {"gimbal ry = +pi/2 keeps rx - rz",
     [] {
         const Euler e = matrix_to_euler(from_eigen(zyx(0.5, kPi / 2, 0.7)));
         // At the opposite pole only the difference is determined: 0.5 - 0.7 = -0.2. The next
         // check asks for an exact 0 in rz, which a merely small computed angle would not satisfy.
         expect_euler(e, -0.2, kPi / 2, 0.0, 1e-5);
         EXPECT_EQ(e.rz, 0.0f);
     }},
    {"angles below -3.13 come back shifted by 2 pi",
     [] {
         const Euler e = matrix_to_euler(from_eigen(zyx(-3.135, 0.1, -3.135)));
         // rx and rz are wrapped at -3.13, not at -pi: -3.135 lies below and returns as about
         // 3.1482, while -3.12 in the next case stays as it is.
         expect_euler(e, -3.135 + 2 * kPi, 0.1, -3.135 + 2 * kPi, 1e-5);
         const Euler k = matrix_to_euler(from_eigen(zyx(-3.12, 0.1, -3.12)));
         expect_euler(k, -3.12, 0.1, -3.12, 1e-5);
     }},
    {"zero and non-unit quaternions give proper rotations",
     [] {
         // A zero quaternion has no direction, and dividing by its norm would give NaN; the
         // expected result is the exact identity.
         expect_rot(quat_to_matrix(0, 0, 0, 0), Eigen::Matrix3d::Identity(), 0);
         expect_rot(quat_to_matrix(2, 0, 0, 0), Eigen::Matrix3d::Identity(), 0);
         // Eigen's four-argument constructor takes w first, the same order as quat_to_matrix. The
         // norm is sqrt(14.25), about 3.77, so a missing normalisation would be far outside the
         // tolerance.
         const Eigen::Quaterniond q(3.0, -1.0, 2.0, 0.5);
         expect_rot(quat_to_matrix(3.0f, -1.0f, 2.0f, 0.5f), q.normalized().toRotationMatrix(), 1e-6);
     }},
    {"Rx(pi) takes the x branch",
     [] {
         // The matrix is close to diag(1, -1, -1) with trace -1, so w is almost 0 and cannot serve
         // as divisor for the other parts. The x diagonal gives x = sqrt(1 + 1 + 1 + 1) / 2 = 1.
         const Quat q = matrix_to_quat(rotx(static_cast<float>(kPi)));
         EXPECT_NEAR(q.w, 0.0, 1e-7);
         EXPECT_EQ(q.x, 1.0f);
         EXPECT_NEAR(q.y, 0.0, 1e-7);
         EXPECT_NEAR(q.z, 0.0, 1e-7);
     }},
    {"branches 3 and 4 keep their sign of w",
     [] {
         // Rotations by -3 rad about y and about a z-like axis: the branch
         // makes y (or z) positive and leaves w negative.
         const Eigen::Quaterniond qy(Eigen::AngleAxisd(-3.0, Eigen::Vector3d::UnitY()));
         // The reference has w = cos 1.5 = 0.071 and y = -0.997. The result is the negated
         // quaternion, the same rotation with y positive and w = -0.071, so callers must not rely
         // on w >= 0.
         const Quat a = matrix_to_quat(from_eigen(qy.toRotationMatrix()));
         EXPECT_NEAR(a.y, -qy.y(), 1e-6);
         EXPECT_NEAR(a.w, -qy.w(), 1e-6);
         EXPECT_LT(a.w, 0.0f);
         // The small x and y parts make the other components non-zero, so the common sign flip can
         // be checked on x as well as on z and w.
         const Eigen::Quaterniond qz(Eigen::AngleAxisd(-3.0, Eigen::Vector3d(0.1, 0.2, 1.0).normalized()));
         const Quat b = matrix_to_quat(from_eigen(qz.toRotationMatrix()));
         EXPECT_NEAR(b.z, -qz.z(), 1e-6);
         EXPECT_NEAR(b.x, -qz.x(), 1e-6);
         EXPECT_NEAR(b.w, -qz.w(), 1e-6);
         EXPECT_LT(b.w, 0.0f);
     }},
    {"euler_to_quat is not sign-normalised",
     [] {
         // The half angle is 2 rad, giving w = -0.416 and z = 0.909. Flipping the result to a
         // positive w would fail both checks.
         const Quat q = euler_to_quat(0.0f, 0.0f, 4.0f); // rz beyond pi: w = cos 2 < 0
         EXPECT_NEAR(q.w, std::cos(2.0), 1e-6);
         EXPECT_NEAR(q.z, std::sin(2.0), 1e-6);
     }},
    {"sign of zero, NaN and both signs",
     [] {
         EXPECT_EQ(qv_sign(-0.0f), 0);
         EXPECT_EQ(qv_sign(0.0f), 0);
         // NaN is neither above nor below zero and therefore counts as 0. The 1e-30 case shows
         // that there is no dead band around zero.
         EXPECT_EQ(qv_sign(NAN), 0);
         EXPECT_EQ(qv_sign(1e-30f), 1);
         EXPECT_EQ(qv_sign(-2.5f), -1);
     }},
    {"my_atan2f on the axes",
     [] {
         EXPECT_NEAR(my_atan2f(0.0f, 1.0f), 0.0, 1e-7);
         EXPECT_NEAR(my_atan2f(1.0f, 0.0f), kPi / 2, 1e-6);
         EXPECT_NEAR(my_atan2f(-1.0f, 0.0f), -kPi / 2, 1e-6);
         // On the negative x axis a y of +0 must give +pi, not -pi.
         EXPECT_NEAR(my_atan2f(0.0f, -2.0f), kPi, 1e-6);
     }},
    {"pose builders read only their own orientation member",
     [] {
         Pose p = {};
         p.position = {1.0f, -2.0f, 3.0f};
         p.euler = {0.0f, 0.0f, static_cast<float>(kPi / 2)};
         // The two members disagree on purpose: the Euler angles say a quarter turn about z, the
         // quaternion says no turn. A builder that read the wrong one would give the other value
         // in data[1][0], 0 instead of 1 or the reverse.
         p.quaternion = {1.0f, 0.0f, 0.0f, 0.0f};
         const Matrix a = pose_euler_to_transformation_matrix(p);
         const Matrix b = pose_quat_to_transformation_matrix(p);
         EXPECT_NEAR(a.data[1][0], 1.0, 1e-7);
         EXPECT_EQ(b.data[1][0], 0.0f);
         // Both matrices share the same position, so the last column and the bottom row must agree
         // whichever orientation was used.
         for (const Matrix* m : {&a, &b}) {
             EXPECT_EQ(m->irow, 4);
             EXPECT_EQ(m->iline, 4);
             EXPECT_EQ(m->data[0][3], 1.0f);
             EXPECT_EQ(m->data[2][3], 3.0f);
             EXPECT_EQ(m->data[3][3], 1.0f);
             EXPECT_EQ(m->data[3][0], 0.0f);
         }
     }},
};

TEST(RotationEdges, Table)
{
    for (const EdgeCase& c : kEdges) {
        // The trace lasts for one loop pass, so a failure inside the check carries the name of its
        // own row.
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(RotationElementary, MatchAxisAngle)
{
    for (float a : {-2.5f, -0.3f, 0.0f, 1.0f, 3.1f}) {
        // The float a is widened without change for Eigen, so both sides receive the same angle
        // and the tolerance covers the error of the function alone.
        expect_rot(rotx(a), Eigen::AngleAxisd(a, Eigen::Vector3d::UnitX()).toRotationMatrix(), 1e-6);
        expect_rot(roty(a), Eigen::AngleAxisd(a, Eigen::Vector3d::UnitY()).toRotationMatrix(), 1e-6);
        expect_rot(rotz(a), Eigen::AngleAxisd(a, Eigen::Vector3d::UnitZ()).toRotationMatrix(), 1e-6);
        // The product in the stated order is the Euler matrix.
        const Matrix r = matrix_m(rotz(a), matrix_m(roty(0.5f * a), rotx(-a)));
        // The arguments are in the order rx, ry, rz, the reverse of the written product. Using -a,
        // a / 2 and a keeps the three apart, so a swapped argument shows for any non-zero a.
        const Matrix e = euler_to_matrix(-a, 0.5f * a, a);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(r.data[i][j], e.data[i][j], 1e-6);
    }
}

class RotationProperty : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test starts from the same seed and its
    // samples do not depend on which tests ran before.
    std::mt19937 rng{20240611u};
    float uni(double lo, double hi) { return static_cast<float>(std::uniform_real_distribution<double>(lo, hi)(rng)); }
    Eigen::Quaterniond random_unit()
    {
        std::normal_distribution<double> n(0.0, 1.0);
        // Four independent normal values, scaled to unit length, are spread evenly over all
        // orientations. Normalising uniform values would favour the corners of the cube.
        return Eigen::Quaterniond(n(rng), n(rng), n(rng), n(rng)).normalized();
    }
};

TEST_F(RotationProperty, EulerMatrixEulerInsideWrapRange)
{
    for (int i = 0; i < 4000; ++i) {
        // rx and rz stay above the wrap limit of -3.13, and ry stays clear of the poles, so the
        // input angles themselves must come back. At ry = 1.5 the cosine is 0.07, which magnifies
        // rounding about 14 times; hence 5e-5 for the angles against 2e-6 for the matrix.
        const float rx = uni(-3.12, 3.14), ry = uni(-1.5, 1.5), rz = uni(-3.12, 3.14);
        const Matrix R = euler_to_matrix(rx, ry, rz);
        expect_rot(R, zyx(rx, ry, rz), 2e-6);
        const Euler e = matrix_to_euler(R);
        SCOPED_TRACE(testing::Message() << rx << " " << ry << " " << rz);
        expect_euler(e, rx, ry, rz, 5e-5);
        EXPECT_GE(e.rx, -3.13f);
        EXPECT_GE(e.rz, -3.13f);
        // Stops at the first bad sample, which would otherwise be followed by thousands of similar
        // reports.
        if (HasFailure())
            break;
    }
}

TEST_F(RotationProperty, WrappedAnglesLieInRangeAndDescribeTheSameRotation)
{
    for (int i = 0; i < 3000; ++i) {
        const Eigen::Quaterniond q = random_unit();
        const Euler e = matrix_to_euler(from_eigen(q.toRotationMatrix()));
        // The upper end of the wrap window, about 3.1532: an angle just under -3.13 lands just
        // under this value after 2 pi is added.
        const float top = static_cast<float>(-3.13 + 2 * kPi);
        EXPECT_GE(e.rx, -3.13f);
        EXPECT_LE(e.rx, top);
        EXPECT_GE(e.rz, -3.13f);
        EXPECT_LE(e.rz, top);
        EXPECT_LE(std::fabs(e.ry), 1.5708f);
        // Compares rotations instead of angles, since a random orientation can lie near a pole
        // where rx and rz are poorly determined. The loose 2e-3 allows for that.
        expect_rot(euler_to_matrix(e.rx, e.ry, e.rz), q.toRotationMatrix(), 2e-3);
        if (HasFailure())
            break;
    }
}

TEST_F(RotationProperty, QuaternionMatrixQuaternionUpToSign)
{
    for (int i = 0; i < 4000; ++i) {
        const Eigen::Quaterniond q = random_unit();
        const float w = static_cast<float>(q.w()), x = static_cast<float>(q.x()), y = static_cast<float>(q.y()),
                    z = static_cast<float>(q.z());
        const Matrix R = quat_to_matrix(w, x, y, z);
        expect_rot(R, q.toRotationMatrix(), 2e-6);
        const Quat b = matrix_to_quat(R);
        // q and -q give the same matrix, so the sign cannot survive the round trip. The dot
        // product tells which of the two came back, and the factor undoes the flip before
        // comparing.
        const double sgn = (b.w * w + b.x * x + b.y * y + b.z * z) < 0 ? -1.0 : 1.0;
        EXPECT_NEAR(sgn * b.w, q.w(), 2e-5);
        EXPECT_NEAR(sgn * b.x, q.x(), 2e-5);
        EXPECT_NEAR(sgn * b.y, q.y(), 2e-5);
        EXPECT_NEAR(sgn * b.z, q.z(), 2e-5);
        if (HasFailure())
            break;
    }
}

TEST_F(RotationProperty, EulerToQuatMatchesComposedHalfAngles)
{
    for (int i = 0; i < 3000; ++i) {
        // Angles up to 4 make half angles up to 2 rad, beyond pi / 2, so the cosines change sign.
        // The components are compared without sign correction, which pins the sign of
        // euler_to_quat as well.
        const float rx = uni(-4, 4), ry = uni(-4, 4), rz = uni(-4, 4);
        const Eigen::Quaterniond e = Eigen::AngleAxisd(rz, Eigen::Vector3d::UnitZ()) *
                                     Eigen::AngleAxisd(ry, Eigen::Vector3d::UnitY()) *
                                     Eigen::AngleAxisd(rx, Eigen::Vector3d::UnitX());
        const Quat q = euler_to_quat(rx, ry, rz);
        EXPECT_NEAR(q.w, e.w(), 1e-6);
        EXPECT_NEAR(q.x, e.x(), 1e-6);
        EXPECT_NEAR(q.y, e.y(), 1e-6);
        EXPECT_NEAR(q.z, e.z(), 1e-6);
        const Euler back = quat_to_euler(q.w, q.x, q.y, q.z);
        // ry may lie outside -pi/2 to pi/2 here, so the returned angles can differ from the input
        // while the rotation is the same.
        expect_rot(euler_to_matrix(back.rx, back.ry, back.rz), zyx(rx, ry, rz), 2e-3);
        if (HasFailure())
            break;
    }
}

TEST_F(RotationProperty, PoseMatrixPose)
{
    for (int i = 0; i < 3000; ++i) {
        Pose p = {};
        p.position = {uni(-2, 2), uni(-2, 2), uni(-2, 2)};
        p.euler = {uni(-3.12, 3.14), uni(-1.5, 1.5), uni(-3.12, 3.14)};
        // Derived from the same angles, so the two builders must agree on the whole 4 x 4 matrix.
        p.quaternion = euler_to_quat(p.euler.rx, p.euler.ry, p.euler.rz);
        const Matrix T = pose_euler_to_transformation_matrix(p);
        const Matrix Tq = pose_quat_to_transformation_matrix(p);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(T.data[r][c], Tq.data[r][c], 3e-6);
        const Pose b = transformation_matrix_to_pose(T);
        // Exact equality: the position has to pass through the matrix without any arithmetic on
        // it.
        EXPECT_EQ(b.position.x, p.position.x);
        EXPECT_EQ(b.position.y, p.position.y);
        EXPECT_EQ(b.position.z, p.position.z);
        expect_euler(b.euler, p.euler.rx, p.euler.ry, p.euler.rz, 5e-5);
        const double s = (b.quaternion.w * p.quaternion.w + b.quaternion.x * p.quaternion.x +
                          b.quaternion.y * p.quaternion.y + b.quaternion.z * p.quaternion.z) < 0
                             ? -1.0
                             : 1.0;
        EXPECT_NEAR(s * b.quaternion.w, p.quaternion.w, 2e-5);
        EXPECT_NEAR(s * b.quaternion.x, p.quaternion.x, 2e-5);
        EXPECT_NEAR(s * b.quaternion.y, p.quaternion.y, 2e-5);
        EXPECT_NEAR(s * b.quaternion.z, p.quaternion.z, 2e-5);
        if (HasFailure())
            break;
    }
}

TEST_F(RotationProperty, MyAtan2fAgreesWithAtan2)
{
    for (int i = 0; i < 3000; ++i) {
        // A cosine that is off by 6e-8 near 1 already moves the angle by about sqrt(2 * 6e-8) =
        // 3.5e-4, so the tolerance cannot be much tighter.
        const float y = uni(-5, 5), x = uni(-5, 5);
        EXPECT_NEAR(my_atan2f(y, x), std::atan2(y, x), 2e-3) << y << " " << x; // acos loses bits near 0 and pi
    }
}

TEST_F(RotationProperty, QuaternionInterpolationIsSlerpWithExplicitAngles)
{
    for (int i = 0; i < 2000; ++i) {
        Eigen::Quaterniond a = random_unit(), b = random_unit();
        // Eigen's slerp takes the shorter arc by itself, whereas the tested function is handed its
        // angle. Flipping b to the same half of the sphere makes both follow one arc, with theta
        // at most pi / 2.
        if (a.dot(b) < 0)
            b.coeffs() = -b.coeffs();
        // Rounding can lift the dot product of two nearly equal unit quaternions above 1, where
        // acos returns NaN.
        const double theta = std::acos(std::min(1.0, a.dot(b)));
        // Slerp divides by sin(theta), which magnifies float rounding as the angle shrinks, so
        // nearly equal pairs are left out.
        if (theta < 0.05)
            continue;
        const double t = uni(0, 1);
        const Eigen::Quaterniond e = a.slerp(t, b);
        const Quat q0 = {static_cast<float>(a.w()), static_cast<float>(a.x()), static_cast<float>(a.y()),
                         static_cast<float>(a.z())};
        const Quat q1 = {static_cast<float>(b.w()), static_cast<float>(b.x()), static_cast<float>(b.y()),
                         static_cast<float>(b.z())};
        // The second argument is the angle already travelled, not the fraction: theta = 0.8 with t
        // = 0.25 passes 0.2.
        const Quat q = quaternion_interpolation(static_cast<float>(theta), static_cast<float>(t * theta), q0, q1);
        EXPECT_NEAR(q.w, e.w(), 5e-5);
        EXPECT_NEAR(q.x, e.x(), 5e-5);
        EXPECT_NEAR(q.y, e.y(), 5e-5);
        EXPECT_NEAR(q.z, e.z(), 5e-5);
    }
}

} // namespace
