// Rigid-body models against Orocos KDL's recursive Newton-Euler solver and
// against the gradient of the potential energy.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainidsolver_recursive_newton_euler.hpp>

#include "dyn_model.h"
#include "dyn_test_util.h"
#include "dyn_universal_model.h"
#include "libalgo_interface.h"
#include "qvix_universal_kin.h"

namespace {

using ModelFn = void (*)(DynMotionState*, const float*);

// Maps a robot type to the closed-form routine under test. The grouping must stay in step with
// read_lengths(), which lists the lengths each routine uses. The default branch serves ZOD65,
// RIV62 and ZAD63 from the model list, so a type added to that list without a case of its own is
// checked against the tav6 routine.
ModelFn closed_form_of(RobotType t)
{
    switch (t) {
    case VO65:
        return libalgo_dyn_calc_link_dynamics_vo65;
    case DI75:
        return libalgo_dyn_calc_link_dynamics_di75;
    case ZUZ63OD:
    case DOD63UV:
        return libalgo_dyn_calc_link_dynamics_qv63II;
    case DAZ63IVI:
        return libalgo_dyn_calc_link_dynamics_qv63III;
    case RAV72:
        return libalgo_dyn_calc_link_dynamics_rav72;
    default:
        return libalgo_dyn_calc_link_dynamics_tav6;
    }
}

// DH lengths each closed form is built from; flattened index a0..a7 = 0..7,
// d0..d7 = 8..15.
std::vector<int> read_lengths(RobotType t)
{
    switch (t) {
    case VO65:
        // Decodes to a[2], d[3] and d[5], since 8 + 3 = 11 stands for d[3] and 8 + 5 = 13 for
        // d[5].
        return {2, 8 + 3, 8 + 5};
    case DI75:
        // No entry below 8 appears here, so the comparison chain for DI75 has every a set to zero.
        return {8 + 2, 8 + 4, 8 + 6};
    case ZUZ63OD:
    case DOD63UV:
        return {1, 2, 3, 8 + 3, 8 + 5};
    case DAZ63IVI:
        return {1, 2, 3, 8 + 1, 8 + 3, 8 + 5};
    case RAV72:
        return {3, 4, 6, 8 + 2, 8 + 4, 8 + 6};
    default:
        return {1, 2, 3, 8 + 3, 8 + 4, 8 + 5};
    }
}

// Runs KDL's inverse dynamics once and returns one torque per moving joint. The chain has two
// segments per joint, but only the RotZ ones count in getNrOfJoints(), so n is the arm's joint
// count with or without a payload segment. A null ddq stands for zero accelerations; q and dq must
// hold at least n values.
std::vector<double> kdl_torques(const KDL::Chain& chain, const float* q, const float* dq, const float* ddq,
                                const float g[3])
{
    const unsigned n = chain.getNrOfJoints();
    KDL::ChainIdSolver_RNE solver(chain, KDL::Vector(g[0], g[1], g[2]));
    KDL::JntArray jq(n), jdq(n), jddq(n), tau(n);
    for (unsigned i = 0; i < n; ++i) {
        jq(i) = q[i];
        jdq(i) = dq[i];
        jddq(i) = ddq ? ddq[i] : 0.0;
    }
    // External wrenches are given per segment, not per joint: 2n entries without a payload and 2n
    // + 1 with one. KDL answers a wrong size with a negative code, which the check on the return
    // value turns into a test failure.
    KDL::Wrenches f(chain.getNrOfSegments(), KDL::Wrench::Zero());
    EXPECT_GE(solver.CartToJnt(jq, jdq, jddq, f, tau), 0);
    return std::vector<double>(tau.data.data(), tau.data.data() + n);
}

// DAZ63IVI has no link parameters of its own; give it some to make the
// comparison mean something.
void links_of_model(float links[80], std::mt19937& rng)
{
    // The library returns the parameters of the currently selected robot, so dt::select() has to
    // run first. For every type but DAZ63IVI the function ends here without drawing from rng.
    libalgo_get_link_dynamics_params(links);
    if (libalgo_get_robot_type() != DAZ63IVI)
        return;
    std::uniform_real_distribution<float> m(0.5f, 3.0f), c(-0.1f, 0.1f), i(0.002f, 0.05f);
    for (int l = 0; l < 7; ++l) {
        float* P = links + 10 * l;
        // The mass comes before the loop because P[6] to P[8] hold mass times centre of mass, not
        // the centre itself. With a mass of 2 and a drawn centre of 0.05, the entry is 0.1.
        P[9] = m(rng);
        for (int k = 6; k < 9; ++k)
            P[k] = P[9] * c(rng);
        // Diagonal inertia about the joint origin, from 0.052 to 0.1. The products of inertia
        // below stay at 0.001, small beside it.
        P[0] = i(rng) + 0.05f;
        P[3] = i(rng) + 0.05f;
        P[5] = i(rng) + 0.05f;
        P[1] = P[2] = P[4] = 0.001f;
    }
}

// The library computes in float and KDL in double, so the bound has an absolute part for torques
// near zero and a relative part for large ones. A reference of 50 allows 0.002 + 0.005 = 0.007.
void expect_close(const std::vector<double>& ref, const float* ours, int n, const std::string& what)
{
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(ours[i], ref[i], 2e-3 + 1e-4 * std::fabs(ref[i])) << what << " joint " << i;
}

class ClosedFormVsKdl : public ::testing::TestWithParam<dt::Model> {};

// Random lengths (the family's twists kept): the closed form equals KDL on
// the chain of the lengths it reads; the other lengths have no effect.
TEST_P(ClosedFormVsKdl, ArmAndPayloadTorques)
{
    const RobotType type = GetParam().type;
    // Adding the type gives each model its own repeatable random stream; the other two suites
    // start from 200 and 300.
    std::mt19937 rng(100 + type);
    dt::select(type);
    const int n = libalgo_get_rbt_dof();
    float links[80];
    links_of_model(links, rng);
    float g[3];
    libalgo_get_robot_gravity_acc(g);
    const std::vector<int> used = read_lengths(type);
    std::uniform_real_distribution<float> len(-0.4f, 0.4f), ang(-3.0f, 3.0f), vel(-2.0f, 2.0f);
    for (int k = 0; k < 40; ++k) {
        DH dh;
        libalgo_get_dh_value(&dh);
        // Round 0 keeps the default table. Later rounds overwrite a and d of the first seven rows
        // only, so the twists read from the library survive from round to round, which matters
        // because the closed forms are tied to them.
        if (k > 0) {
            for (int i = 0; i < 7; ++i) {
                dh.a[i] = len(rng);
                dh.d[i] = len(rng);
            }
            libalgo_set_dh_params(&dh);
        }
        // The library keeps the full random table while KDL gets this copy with the unread lengths
        // set to zero. A closed form that did use one of those lengths would then disagree with
        // KDL. For VO65 and i = 3, only u = 11 matches, so d[3] stays and a[3] becomes zero.
        DH kept = dh;
        for (int i = 0; i < 8; ++i) {
            bool ua = false, ud = false;
            for (int u : used) {
                ua = ua || u == i;
                ud = ud || u == 8 + i;
            }
            // d of joint 1 only shifts the chain along the first axis.
            if (!ua)
                kept.a[i] = 0.0f;
            if (!ud && i != 0)
                kept.d[i] = 0.0f;
        }
        const PayloadCfg p = dt::random_payload(rng);
        // The closed form takes no payload argument, so the payload must be in the library's store
        // before the call.
        libalgo_set_payload_params(&p);
        DynMotionState s = {};
        for (int i = 0; i < n; ++i) {
            s.fb_q[i] = ang(rng);
            s.fb_dq[i] = vel(rng);
        }
        // Only positions and velocities are filled in, so the KDL runs below pass a null ddq to
        // compare the same motion.
        closed_form_of(type)(&s, links);
        const std::vector<double> twist = dt::chain_twists(dh, n);
        const std::vector<double> arm = kdl_torques(dt::kdl_chain(kept, twist, links, n, nullptr), s.fb_q, s.fb_dq,
                                                    nullptr, g);
        const std::vector<double> all = kdl_torques(dt::kdl_chain(kept, twist, links, n, &p), s.fb_q, s.fb_dq,
                                                    nullptr, g);
        expect_close(arm, s.tau_link, n, "link");
        // KDL gives one total for arm plus payload, so the two parts are added before comparing.
        // Since tau_link was checked alone above, a mismatch that shows up only here points to
        // tau_load.
        float sum[8];
        for (int i = 0; i < n; ++i)
            sum[i] = s.tau_link[i] + s.tau_load[i];
        expect_close(all, sum, n, "link+load");
        // Stops at the first bad configuration, so one defect doesn't print a message for every
        // joint of all 40 rounds.
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, ClosedFormVsKdl, ::testing::ValuesIn(dt::models_with_dynamics()),
                         [](const auto& info) { return std::string(info.param.name); });

class UniversalVsKdl : public ::testing::TestWithParam<dt::Model> {};

// The recursive model on each default table, with accelerations and a
// tilted gravity vector.
TEST_P(UniversalVsKdl, WithAccelerations)
{
    const RobotType type = GetParam().type;
    std::mt19937 rng(200 + type);
    dt::select(type);
    const int n = libalgo_get_rbt_dof();
    float links[80];
    links_of_model(links, rng);
    DH dh;
    // Read once, because nothing in this test changes the table; the library and the KDL chain
    // therefore work from the same geometry.
    libalgo_get_dh_value(&dh);
    std::uniform_real_distribution<float> ang(-3.0f, 3.0f), vel(-2.0f, 2.0f), acc(-5.0f, 5.0f);
    // Passed to the model directly instead of through the store. All three components are
    // non-zero, so a mistake along any base axis shows up in the torques.
    const float g[3] = {1.2f, -3.4f, -8.9f};
    for (int k = 0; k < 40; ++k) {
        const PayloadCfg p = dt::random_payload(rng);
        libalgo_set_payload_params(&p);
        float q[8] = {0}, dq[8] = {0}, ddq[8] = {0}, link[8] = {0}, load[8] = {0};
        for (int i = 0; i < n; ++i) {
            q[i] = ang(rng);
            dq[i] = vel(rng);
            ddq[i] = acc(rng);
        }
        // Besides filling link and load, this run leaves behind the motion that the payload
        // regressor uses. The regressor call further down takes only q, so it must follow this
        // call with the same q.
        libalgo_dyn_calculate_dynamics_universal_model(q, dq, ddq, link, load, g, links);
        const std::vector<double> twist = dt::chain_twists(dh, n);
        expect_close(kdl_torques(dt::kdl_chain(dh, twist, links, n, nullptr), q, dq, ddq, g), link, n, "link");
        float sum[8];
        for (int i = 0; i < n; ++i)
            sum[i] = link[i] + load[i];
        expect_close(kdl_torques(dt::kdl_chain(dh, twist, links, n, &p), q, dq, ddq, g), sum, n, "link+load");

        // The payload regressor reproduces the payload torques: J^T An pi.
        const Mat Y = libalgo_dyn_get_payload_regression_matrix(q, 1);
        ASSERT_EQ(Y.rows, n);
        ASSERT_EQ(Y.cols, 10);
        // The regressor multiplies parameters taken about the flange origin, whereas PayloadCfg
        // gives inertia about the centre of mass, so each term is shifted by the parallel-axis
        // rule. A mass of 2 centred at (0, 0, 0.1) adds 0.02 to the xx and yy terms and nothing to
        // zz. The order is mass, three first moments, then xx, xy, xz, yy, yz, zz, matching the
        // regressor's columns.
        const float m = p.mass, cx = p.com[0], cy = p.com[1], cz = p.com[2];
        const float pi[10] = {m,
                              m * cx,
                              m * cy,
                              m * cz,
                              p.inertia[0] + m * (cy * cy + cz * cz),
                              p.inertia[1] - m * cx * cy,
                              p.inertia[2] - m * cx * cz,
                              p.inertia[3] + m * (cx * cx + cz * cz),
                              p.inertia[4] - m * cy * cz,
                              p.inertia[5] + m * (cx * cx + cy * cy)};
        // The reference is the recursive model's own load torque, which the link+load comparison
        // has already tied to KDL.
        for (int i = 0; i < n; ++i) {
                double t = 0.0;
                for (int c = 0; c < 10; ++c)
                    t += Y.data[i][c] * pi[c];
                EXPECT_NEAR(t, load[i], 2e-3 + 1e-4 * std::fabs(load[i])) << "regressor joint " << i;
            }
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, UniversalVsKdl, ::testing::ValuesIn(dt::models_with_dynamics()),
                         [](const auto& info) { return std::string(info.param.name); });

// A universal arm with a random geometry and random link parameters.
TEST(UniversalModel, RandomGeometryMatchesKdl)
{
    std::mt19937 rng(7);
    dt::select(UNIVERSAL);
    std::uniform_real_distribution<float> len(-0.3f, 0.3f), ang(-3.0f, 3.0f), m(0.3f, 3.0f), c(-0.1f, 0.1f),
        in(0.01f, 0.05f);
    DH dh;
    libalgo_get_dh_value(&dh);
    // The set mixes right angles with 0.4, 1.1 and a half turn, so a shortcut that holds only for
    // perpendicular axes would fail.
    const float twists[7] = {0.0f, -1.5707963f, 1.5707963f, 0.4f, -1.5707963f, 3.1415927f, 1.1f};
    for (int i = 0; i < 7; ++i) {
        dh.a[i] = len(rng);
        dh.d[i] = len(rng);
        dh.alpha[i] = twists[i];
    }
    libalgo_set_dh_params(&dh);
    float links[80] = {0};
    for (int l = 0; l < 7; ++l) {
        float* P = links + 10 * l;
        P[9] = m(rng);
        for (int k = 6; k < 9; ++k)
            P[k] = P[9] * c(rng);
        // These values run from 0.06 to 0.1. The heaviest link, 3 with a centre 0.1 off along two
        // axes, needs 3 * 0.02 = 0.06 for its offset alone, so the diagonal inertia left about the
        // centre of mass doesn't fall below zero.
        P[0] = in(rng) + 0.05f;
        P[3] = in(rng) + 0.05f;
        P[5] = in(rng) + 0.05f;
        P[1] = 0.002f;
        P[2] = -0.001f;
        P[4] = 0.0015f;
    }
    const float g[3] = {0.0f, 0.0f, -9.81f};
    const PayloadCfg p = dt::random_payload(rng);
    libalgo_set_payload_params(&p);
    for (int k = 0; k < 30; ++k) {
        float q[8] = {0}, dq[8] = {0}, ddq[8] = {0}, link[8] = {0}, load[8] = {0};
        for (int i = 0; i < 7; ++i) {
            q[i] = ang(rng);
            dq[i] = ang(rng);
            ddq[i] = 2.0f * ang(rng);
        }
        libalgo_dyn_calculate_dynamics_universal_model(q, dq, ddq, link, load, g, links);
        float sum[8];
        for (int i = 0; i < 7; ++i)
            sum[i] = link[i] + load[i];
        // For a type other than DI75 this returns the alpha column unchanged.
        const std::vector<double> twist = dt::chain_twists(dh, 7);
        expect_close(kdl_torques(dt::kdl_chain(dh, twist, links, 7, &p), q, dq, ddq, g), sum, 7, "universal");
    }
}

// Potential energy of the links and the payload, from KDL's frames.
double potential(const KDL::Chain& chain, const std::vector<double>& q, const float* links, int n,
                 const PayloadCfg& p, const float g[3])
{
    // Sums -m g·p over the links and the payload, so a mass raised by 1 against a gravity of 9.81
    // gains 9.81 m. The chain must come without a payload segment, since the payload is added
    // separately at the last link.
    KDL::ChainFkSolverPos_recursive fk(chain);
    KDL::JntArray jq(n);
    for (int i = 0; i < n; ++i)
        jq(i) = q[i];
    const KDL::Vector gv(g[0], g[1], g[2]);
    double V = 0.0;
    for (int i = 0; i < n; ++i) {
        KDL::Frame f;
        // Each joint owns two segments, so the frame of link i is the one after segment 2(i + 1):
        // 2 for the first link, 4 for the second.
        fk.JntToCart(jq, f, 2 * (i + 1));
        const float* P = links + 10 * i;
        const KDL::Vector h(P[6], P[7], P[8]);
        // h already contains the mass and is only rotated, while the frame origin still has to be
        // multiplied by P[9].
        V -= KDL::dot(gv, P[9] * f.p + f.M * h);
        if (i == n - 1)
            V -= KDL::dot(gv, p.mass * (f.p + f.M * KDL::Vector(p.com[0], p.com[1], p.com[2])));
    }
    return V;
}

class GravityIsEnergyGradient : public ::testing::TestWithParam<dt::Model> {};

// With fb_dq left at zero there are no velocity terms, so the closed form must return the
// derivative of the potential energy for each joint. This checks the gravity part without KDL's
// dynamics solver; only its forward kinematics is used.
TEST_P(GravityIsEnergyGradient, AtRest)
{
    const RobotType type = GetParam().type;
    std::mt19937 rng(300 + type);
    dt::select(type);
    const int n = libalgo_get_rbt_dof();
    float links[80];
    links_of_model(links, rng);
    float g[3];
    libalgo_get_robot_gravity_acc(g);
    DH dh;
    libalgo_get_dh_value(&dh);
    const KDL::Chain chain = dt::kdl_chain(dh, dt::chain_twists(dh, n), links, n, nullptr);
    std::uniform_real_distribution<float> ang(-3.0f, 3.0f);
    for (int k = 0; k < 20; ++k) {
        const PayloadCfg p = dt::random_payload(rng);
        libalgo_set_payload_params(&p);
        DynMotionState s = {};
        for (int i = 0; i < n; ++i)
            s.fb_q[i] = ang(rng);
        closed_form_of(type)(&s, links);
        for (int i = 0; i < n; ++i) {
            // The angles are copied into doubles before the step is applied. Near 3 a float
            // resolves only about 2.4e-7, a quarter of the 1e-6 step, which would spoil the
            // difference.
            std::vector<double> qp(s.fb_q, s.fb_q + n), qm = qp;
            const double h = 1e-6;
            qp[i] += h;
            qm[i] -= h;
            const double grad = (potential(chain, qp, links, n, p, g) - potential(chain, qm, links, n, p, g)) / (2 * h);
            EXPECT_NEAR(s.tau_link[i] + s.tau_load[i], grad, 2e-3 + 1e-4 * std::fabs(grad)) << "joint " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, GravityIsEnergyGradient, ::testing::ValuesIn(dt::models_with_dynamics()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClosedForms, NoGravityAtRestGivesZero)
{
    dt::select(ZAD63);
    float links[80];
    libalgo_get_link_dynamics_params(links);
    const PayloadCfg p = {2.0f, {0.01f, 0.02f, 0.05f}, {0.01f, 0, 0, 0.01f, 0, 0.01f}, 0.0f};
    libalgo_set_payload_params(&p);
    DynMotionState s = {};
    for (int i = 0; i < 6; ++i)
        s.fb_q[i] = 0.3f * (i + 1);
    libalgo_dyn_calc_link_dynamics_tav6(&s, links);
    // A control for the zeros expected below: under normal gravity both links and payload load the
    // second joint, so a later zero can't come from empty parameters.
    EXPECT_GT(std::fabs(s.tau_link[1]), 1.0f);
    EXPECT_GT(std::fabs(s.tau_load[1]), 1.0f);
    // The store has no zero-gravity setting; the recursive model takes g.
    const float zero[3] = {0, 0, 0};
    float dq[8] = {0}, ddq[8] = {0}, link[8], load[8];
    libalgo_dyn_calculate_dynamics_universal_model(s.fb_q, dq, ddq, link, load, zero, links);
    // The comparison is exact because every term of the recursion has a zero factor once gravity,
    // velocity and acceleration are all zero.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(link[i], 0.0f);
        EXPECT_EQ(load[i], 0.0f);
    }
}

// One mass and whether it should count as a payload; the cases lie on both sides of the cutoff,
// and a tiny negative mass is treated like none.
struct PayloadCase {
    float mass;
    bool computed;
};

class PayloadThreshold : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(PayloadThreshold, TinyMassGivesNoLoadTorque)
{
    dt::select(VO65);
    float links[80];
    libalgo_get_link_dynamics_params(links);
    // A far centre of mass makes the small mass visible.
    const PayloadCfg p = {GetParam().mass, {1000.0f, 500.0f, 200.0f}, {0, 0, 0, 0, 0, 0}, 0.0f};
    libalgo_set_payload_params(&p);
    DynMotionState s = {};
    for (int i = 0; i < 6; ++i)
        s.fb_q[i] = 0.4f + 0.2f * i;
    libalgo_dyn_calc_link_dynamics_vo65(&s, links);
    // With a lever arm of order 1000, a mass of 0.00002 weighs about 0.0002 and gives torques near
    // 0.2. Even 0.000005 would give about 0.05, so an exact zero shows that the load was skipped
    // and not merely small.
    float worst = 0.0f;
    for (int i = 0; i < 6; ++i)
        worst = std::fmax(worst, std::fabs(s.tau_load[i]));
    if (GetParam().computed)
        EXPECT_GT(worst, 1e-3f);
    else
        EXPECT_EQ(worst, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Masses, PayloadThreshold,
                         ::testing::Values(PayloadCase{0.000005f, false}, PayloadCase{-0.000005f, false},
                                           PayloadCase{0.00002f, true}, PayloadCase{0.0f, false}));

TEST(ClosedForms, Daz63iviDefaultsHaveNoArmTorque)
{
    dt::select(DAZ63IVI);
    float links[80];
    libalgo_get_link_dynamics_params(links);
    const PayloadCfg p = {1.5f, {0.0f, 0.0f, 0.05f}, {0.01f, 0, 0, 0.01f, 0, 0.01f}, 0.0f};
    libalgo_set_payload_params(&p);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int k = 0; k < 10; ++k) {
        DynMotionState s = {};
        for (int i = 0; i < 6; ++i) {
            s.fb_q[i] = u(rng);
            s.fb_dq[i] = u(rng);
        }
        libalgo_dyn_calc_link_dynamics_qv63III(&s, links);
        float load = 0.0f;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(s.tau_link[i], 0.0f);
            load = std::fmax(load, std::fabs(s.tau_load[i]));
        }
        // Shows that the routine did run: the link torques are zero because DAZ63IVI has empty
        // link parameters, which is also why links_of_model() makes some up.
        EXPECT_GT(load, 0.01f);
    }
}

// The regressor before any recursive run is all zero: a fresh process.
TEST(PayloadRegressor, ZeroBeforeFirstRunAndShapes)
{
    // Earlier tests in the same process may already have run the recursive model, hence the child.
    // Its checks are gathered in one bool because the exit code is all that comes back to the
    // parent.
    dt::in_fresh_process([] {
        libalgo_set_robot_and_sensor_type(RAV72, _B);
        const float q[8] = {0.1f, 0.2f, 0.3f, -0.4f, 0.5f, 0.6f, 0.7f, 0};
        // The second argument picks the form: 0 gives six wrench rows, 1 gives one row per joint,
        // seven for RAV72.
        const Mat A = libalgo_dyn_get_payload_regression_matrix(q, 0);
        bool ok = A.rows == 6 && A.cols == 10;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 10; ++j)
                ok = ok && A.data[i][j] == 0.0f;
        const Mat Y = libalgo_dyn_get_payload_regression_matrix(q, 1);
        return ok && Y.rows == 7 && Y.cols == 10;
    });
    // Force rows carry no inertia, moment rows no mass.
    dt::select(VO65);
    float links[80];
    libalgo_get_link_dynamics_params(links);
    float q[8] = {0.3f, -0.5f, 0.7f, 0.2f, -0.9f, 1.1f, 0, 0}, dq[8] = {1, -1, 0.5f, 2, -0.3f, 1}, ddq[8] = {1, 2, 3, -1, -2, 0.5f};
    float link[8], load[8];
    const float g[3] = {0, 0, -9.81f};
    // A run with every joint moving fills the regressor, so the zeros checked next come from its
    // structure and not from a resting arm.
    libalgo_dyn_calculate_dynamics_universal_model(q, dq, ddq, link, load, g, links);
    const Mat A = libalgo_dyn_get_payload_regression_matrix(q, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 4; c < 10; ++c)
            EXPECT_EQ(A.data[r][c], 0.0f);
    for (int r = 3; r < 6; ++r)
        EXPECT_EQ(A.data[r][0], 0.0f);
}

} // namespace
