// Quaternion arithmetic against Eigen, and the slerp derivatives against
// central differences of the slerp itself.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include <eigen3/Eigen/Dense>

#include "quaternion_function.h"

namespace {

Quat Q(float w, float x, float y, float z)
{
    Quat q;
    q.w = w;
    q.x = x;
    q.y = y;
    q.z = z;
    return q;
}

Quat from_eigen(const Eigen::Quaterniond& e)
{
    return Q(static_cast<float>(e.w()), static_cast<float>(e.x()), static_cast<float>(e.y()),
             static_cast<float>(e.z()));
}

// This Eigen constructor takes w first, although coeffs() stores x, y, z, w.
Eigen::Quaterniond to_eigen(const Quat& q)
{
    return Eigen::Quaterniond(q.w, q.x, q.y, q.z);
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. The tests rely on this to pin which sign a function returns.
void expect_quat(const Quat& q, double w, double x, double y, double z, double tol)
{
    EXPECT_NEAR(q.w, w, tol);
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
}

void expect_quat(const Quat& q, const Quat& e, double tol)
{
    expect_quat(q, e.w, e.x, e.y, e.z, tol);
}

struct EdgeCase {
    const char* name;
    std::function<void()> check;
};

// These three all have norm 1. The dots with kA differ only in sign, so kB exercises the case that
// keeps the sign and kC the one that flips it.
const Quat kA = Q(0.5f, 0.5f, -0.5f, 0.5f);
const Quat kB = Q(0.8f, 0.0f, 0.6f, 0.0f); // dot(kA, kB) = 0.1
const Quat kC = Q(-0.8f, 0.0f, 0.0f, 0.6f); // dot(kA, kC) = -0.1

const EdgeCase kEdges[] = {
    {"slerp of q and -q returns q",
     [] { expect_quat(my_slerp(kA, multi_cq(-1.0f, kA), 0.4f), kA, 0); }},
    {"slerp of nearly equal quaternions returns q0",
     [] {
         // The two lie about 1e-5 apart, so their cosine is below 1 by roughly 4e-11, far finer
         // than float can resolve there. No usable angle can be had from it, and the result is q0
         // whatever t is.
         const Quat b = norm_quat(Q(0.5f, 0.5f, -0.5f, 0.50001f));
         expect_quat(my_slerp(kA, b, 0.7f), kA, 0);
     }},
    {"slerp ends: q0 at 0, q1 or -q1 at 1",
     [] {
         expect_quat(my_slerp(kA, kB, 0.0f), kA, 1e-6);
         expect_quat(my_slerp(kA, kB, 1.0f), kB, 1e-6);
         // The dot of kA and kC is -0.1, so the shorter arc ends at -kC, the same rotation with
         // the opposite sign.
         expect_quat(my_slerp(kA, kC, 1.0f), multi_cq(-1.0f, kC), 1e-6);
     }},
    {"exp of the zero vector, log of the identity",
     [] {
         expect_quat(exp_omiga(0, 0, 0), 1, 0, 0, 0, 0);
         expect_quat(log_quat(Q(1, 0, 0, 0)), 0, 0, 0, 0, 0);
         // Here the vector part is zero and gives no axis to scale, so the result has to be a
         // plain zero instead of 0 / 0.
         expect_quat(log_quat(Q(-1, 0, 0, 0)), 0, 0, 0, 0, 0);
     }},
    {"log of a unit quaternion whose w rounds above 1 stays finite",
     [] {
         // acos of a value above 1 is NaN, which the result must not carry. The angle counts as
         // zero, so the 1e-4 in x does not come through either.
         const Quat l = log_quat(Q(1.0000001f, 1e-4f, 0, 0));
         EXPECT_TRUE(std::isfinite(l.x));
         EXPECT_NEAR(l.x, 0.0, 1e-6);
     }},
    {"norm of the zero quaternion is zero",
     [] {
         // Dividing by the length would be 0 / 0 here, so the zero quaternion must come back as it
         // is. The next one has length 5, giving 3 / 5 and -4 / 5.
         expect_quat(norm_quat(Q(0, 0, 0, 0)), 0, 0, 0, 0, 0);
         expect_quat(norm_quat(Q(0, 3, 0, -4)), 0, 0.6, 0, -0.8, 1e-7);
     }},
    {"conjugate, scaling and dot",
     [] {
         expect_quat(inv_quat(kA), 0.5, -0.5, 0.5, -0.5, 0);
         expect_quat(multi_cq(2.0f, kB), 1.6, 0, 1.2, 0, 1e-7);
         EXPECT_NEAR(dot_quat(kA, kB), 0.1, 1e-7);
         expect_quat(multi_q0q1(kA, inv_quat(kA)), 1, 0, 0, 0, 1e-7);
     }},
    {"length of equal quaternions is zero",
     [] {
         Quat s = kA;
         EXPECT_EQ(length_om(&s, kA), 0.0f);
         expect_quat(s, kA, 0);
     }},
    {"length of q against -q flips the stored one and is zero",
     [] {
         Quat s = multi_cq(-1.0f, kA);
         // The stored quaternion is passed by pointer because the call may negate it. Once flipped
         // to kA the dot is 1, and acos(1) is 0.
         EXPECT_EQ(length_om(&s, kA), 0.0f);
         expect_quat(s, kA, 0);
     }},
    {"length of quaternions a tenth apart",
     [] {
         Quat s = kC;
         // The dot of -0.1 becomes 0.1 after the flip, so the length is acos(0.1), about 1.47, the
         // same as for kB, which needs no flip.
         EXPECT_NEAR(length_om(&s, kA), std::acos(0.1), 1e-6);
         expect_quat(s, multi_cq(-1.0f, kC), 0);
         Quat t = kB;
         EXPECT_NEAR(length_om(&t, kA), std::acos(0.1), 1e-6);
         expect_quat(t, kB, 0);
     }},
    {"same direction keeps a dot of exactly zero",
     [] {
         Quat s = Q(0, 1, 0, 0);
         // At a dot of 0 neither sign is nearer, and the stored value stays. The second call has a
         // dot of -1 and must flip it.
         same_direction_om(&s, Q(1, 0, 0, 0));
         expect_quat(s, 0, 1, 0, 0, 0);
         same_direction_om(&s, Q(0, -1, 0, 0));
         expect_quat(s, 0, -1, 0, 0, 0);
     }},
    {"slerp derivatives vanish for equal ends",
     [] {
         // Equal ends span no arc, so a division by its sine would be 0 / 0; both derivatives must
         // return exact zeros.
         expect_quat(d_slerp(kA, kA, 0.3f, 2.0f), 0, 0, 0, 0, 0);
         EXPECT_EQ(d_slerp_vom(kA, kA, 0.3f, Q(0.1f, 0.2f, 0.3f, 0.4f)), 0.0f);
         const Quat n = norm_quat(Q(0.3f, -0.1f, 0.9f, 0.2f));
         // n.n rounds to 1 +- 1 ulp, far outside the angle threshold.
         expect_quat(d_slerp(n, n, 0.0f, 1.0f), 0, 0, 0, 0, 0);
         EXPECT_EQ(d_slerp_vom(n, n, 0.2f, Q(0.1f, 0.2f, 0.3f, 0.4f)), 0.0f);
     }},
    {"rate of a zero angular velocity is zero",
     [] {
         const float w0[3] = {0, 0, 0};
         expect_quat(Veulr2Vq(kA, w0), 0, 0, 0, 0, 0);
         // Starting from 9 makes a missing write visible, since zeros could otherwise be there by
         // chance.
         float w[3] = {9, 9, 9};
         Vquat2Veulr(kA, Q(0, 0, 0, 0), w);
         EXPECT_EQ(w[0], 0.0f);
         EXPECT_EQ(w[2], 0.0f);
     }},
};

TEST(QuaternionEdges, Table)
{
    for (const EdgeCase& c : kEdges) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

class QuaternionProperty : public testing::Test {
protected:
    std::mt19937 rng{4242u};
    double uni(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
    // Normalising four independent normal samples gives directions spread evenly over the unit
    // sphere, which uniform samples from a cube would not.
    Eigen::Quaterniond unit()
    {
        std::normal_distribution<double> n(0.0, 1.0);
        return Eigen::Quaterniond(n(rng), n(rng), n(rng), n(rng)).normalized();
    }
};

TEST_F(QuaternionProperty, ProductIsHamilton)
{
    for (int i = 0; i < 3000; ++i) {
        const Eigen::Quaterniond a(uni(-2, 2), uni(-2, 2), uni(-2, 2), uni(-2, 2));
        const Eigen::Quaterniond b(uni(-2, 2), uni(-2, 2), uni(-2, 2), uni(-2, 2));
        const Quat fa = from_eigen(a), fb = from_eigen(b);
        // The reference uses the rounded floats converted back, so both products start from the
        // same inputs. These are not of unit length, so the product must not normalise.
        const Eigen::Quaterniond e = to_eigen(fa) * to_eigen(fb);
        expect_quat(multi_q0q1(fa, fb), e.w(), e.x(), e.y(), e.z(), 1e-5);
    }
}

TEST_F(QuaternionProperty, SlerpTakesTheShorterArc)
{
    for (int i = 0; i < 3000; ++i) {
        const Eigen::Quaterniond a = unit(), b = unit();
        const double t = uni(0, 1);
        const Quat fa = from_eigen(a), fb = from_eigen(b);
        Eigen::Quaterniond ea = to_eigen(fa), eb = to_eigen(fb);
        // Repeats in the reference the sign choice my_slerp makes, so both follow the arc of at
        // most 90 degrees between the four-component vectors.
        if (ea.dot(eb) < 0)
            eb.coeffs() = -eb.coeffs();
        const double th = std::acos(std::min(1.0, ea.dot(eb)));
        // The reference divides by sin(th), which is unreliable for nearly equal ends; the edge
        // table covers that case.
        if (th < 1e-3)
            continue;
        // Reference in double: the geodesic on the shorter arc.
        const Eigen::Vector4d r =
            (std::sin((1 - t) * th) * ea.coeffs() + std::sin(t * th) * eb.coeffs()) / std::sin(th);
        const Quat q = my_slerp(fa, fb, static_cast<float>(t));
        expect_quat(q, r.w(), r.x(), r.y(), r.z(), 1e-4);
        EXPECT_NEAR(std::sqrt(dot_quat(q, q)), 1.0, 1e-4);
    }
}

TEST_F(QuaternionProperty, ExpAndLogAreInverse)
{
    for (int i = 0; i < 3000; ++i) {
        Eigen::Vector3d a(uni(-1, 1), uni(-1, 1), uni(-1, 1));
        // Below pi the logarithm is unique, since acos gives back an angle between 0 and pi. A
        // length of 3.5 would return as about 2.78 along the opposite direction.
        a *= uni(0.01, 3.0) / a.norm(); // |a| below pi
        const Quat e = exp_omiga(static_cast<float>(a.x()), static_cast<float>(a.y()), static_cast<float>(a.z()));
        // A unit quaternion rotating by 2|a| about a.
        const Eigen::Quaterniond ref(Eigen::AngleAxisd(2 * a.norm(), a.normalized()));
        expect_quat(e, ref.w(), ref.x(), ref.y(), ref.z(), 2e-6);
        const Quat l = log_quat(e);
        EXPECT_EQ(l.w, 0.0f);
        // Wider than the bound for exp, because acos magnifies rounding by 1 / sin|a|, which is
        // about 100 at |a| = 0.01.
        EXPECT_NEAR(l.x, a.x(), 2e-4);
        EXPECT_NEAR(l.y, a.y(), 2e-4);
        EXPECT_NEAR(l.z, a.z(), 2e-4);
        if (HasFailure())
            break;
    }
}

TEST_F(QuaternionProperty, AngularVelocityAndQuaternionRate)
{
    for (int i = 0; i < 3000; ++i) {
        const Quat q = from_eigen(unit());
        const float w[3] = {static_cast<float>(uni(-3, 3)), static_cast<float>(uni(-3, 3)),
                            static_cast<float>(uni(-3, 3))};
        const Quat dq = Veulr2Vq(q, w);
        // The rate is half of q times the pure quaternion (0, w). With w on the right it is the
        // angular velocity in the rotated frame; swapping the factors would mean the fixed frame.
        const Eigen::Quaterniond e = to_eigen(q) * Eigen::Quaterniond(0, w[0], w[1], w[2]);
        expect_quat(dq, 0.5 * e.w(), 0.5 * e.x(), 0.5 * e.y(), 0.5 * e.z(), 1e-5);
        float back[3];
        Vquat2Veulr(q, dq, back);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k], w[k], 1e-4);
        if (HasFailure())
            break;
    }
}

TEST_F(QuaternionProperty, SlerpDerivativesMatchFiniteDifferences)
{
    int checked = 0;
    for (int i = 0; i < 3000; ++i) {
        Quat q0 = from_eigen(unit()), q1 = from_eigen(unit());
        // Puts q1 in the same half as q0 first, so that theta is the angle of the arc my_slerp
        // follows and the differences below do not cross a sign flip.
        same_direction_om(&q1, q0);
        const float theta = std::acos(std::min(1.0f, dot_quat(q0, q1)));
        if (theta < 0.05f)
            continue;
        // s is an arc length from 0 to theta, not a fraction, so it is divided by theta for
        // my_slerp. It stays at least 0.05 * 0.05 = 0.0025 from either end, more than h, so s - h
        // and s + h remain inside the arc.
        const float s = static_cast<float>(uni(0.05, 0.95)) * theta;
        const float ds = static_cast<float>(uni(-2, 2));
        const float h = 1e-3f;
        const Quat p = my_slerp(q0, q1, (s + h) / theta), m = my_slerp(q0, q1, (s - h) / theta);
        // (p - m) / (2h) is the derivative by arc length, and the factor ds turns it into a rate.
        // With ds = 2, k is 1000.
        const double k = ds / (2.0 * h);
        const Quat d = d_slerp(q0, q1, s, ds);
        expect_quat(d, k * (p.w - m.w), k * (p.x - m.x), k * (p.y - m.y), k * (p.z - m.z), 2e-3 * (1 + std::fabs(ds)));
        // The bound below is relative to ds and would shrink towards zero with it; at 0.1 it is
        // still 2e-4.
        if (std::fabs(ds) > 0.1f) {
            // d_slerp_vom undoes d_slerp: given the quaternion rate at s, it returns the arc speed
            // ds with its sign.
            EXPECT_NEAR(d_slerp_vom(q0, q1, s, d), ds, 2e-3 * std::fabs(ds));
        }
        ++checked;
        if (HasFailure())
            break;
    }
    // Guards against the skip above quietly emptying the test, as nearly all random pairs are
    // farther apart than 0.05.
    EXPECT_GT(checked, 2500);
}

TEST_F(QuaternionProperty, LengthIsHalfTheRotationAngle)
{
    for (int i = 0; i < 3000; ++i) {
        const Eigen::Quaterniond a = unit(), b = unit();
        Quat s = from_eigen(b);
        const Quat q = from_eigen(a);
        // angularDistance() gives the full rotation angle and ignores the sign of either
        // quaternion, so half of it is the arc length_om returns after its flip.
        const double ref = to_eigen(q).angularDistance(to_eigen(s)) / 2;
        const float l = length_om(&s, q);
        if (ref > 1e-3) {
            EXPECT_NEAR(l, ref, 1e-3);
        }
        // Holds for every pair, however close, because length_om leaves s on the same side as q; a
        // dot of exactly zero is allowed.
        EXPECT_GE(dot_quat(s, q), 0.0f);
    }
}

} // namespace
