// DH link transforms, the chain in its frames, Jacobians (KDL and finite
// differences) and the singularity classes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainjnttojacsolver.hpp>

#include "kin_test_util.h"
#include "libalgo_interface.h"
#include "qvix_kinematics.h"
#include "qvix_universal_kin.h"

namespace {

using kt::kPi;

// All other fields are zero, the joint offset included, so the angle passed next to this record is
// the joint angle itself.
DH one_link(float a, float alpha, float d)
{
    DH dh = {};
    dh.a[0] = a;
    dh.alpha[0] = alpha;
    dh.d[0] = d;
    return dh;
}

TEST(LinkTransforms, MatchKdlConventions)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int k = 0; k < 50; ++k) {
        const DH dh = one_link(u(rng), u(rng), u(rng));
        const float q[1] = {u(rng)};
        // The modified form is compared with KDL's Craig convention and the standard form with
        // KDL's DH. The same random link goes through both, so mixing up the two conventions would
        // fail here.
        EXPECT_LT(kt::frame_error(kin_get_MDH_Ti(0, &dh, q), KDL::Frame::DH_Craig1989(dh.a[0], dh.alpha[0], dh.d[0], q[0])), 1e-6);
        EXPECT_LT(kt::frame_error(kin_get_SDH_Ti(0, &dh, q), KDL::Frame::DH(dh.a[0], dh.alpha[0], dh.d[0], q[0])), 1e-6);
    }
}

// The exact flag tells whether sine and cosine of the twist are expected to be snapped to
// precisely 0, 1 or -1.
struct TwistCase {
    float alpha;
    bool exact;
};

class TwistSpecialValues : public ::testing::TestWithParam<TwistCase> {};

TEST_P(TwistSpecialValues, ExactZerosAndOnesOnlyNearSpecialTwists)
{
    const DH dh = one_link(0.1f, GetParam().alpha, 0.2f);
    // The angle has to be zero: in the modified form entry (2,1) is cos(q) * sin(alpha), which
    // equals the sine only when cos(q) is 1.
    const float q[1] = {0.0f};
    for (const Matrix& T : {kin_get_MDH_Ti(0, &dh, q), kin_get_SDH_Ti(0, &dh, q)}) {
        // Entry (2,2) is cos(alpha); (2,1) carries sin(alpha) at q = 0.
        const float c = T.data[2][2], s = T.data[2][1];
        // Compared without a tolerance on purpose. The twist 1.5708 misses a quarter turn by about
        // 3.7e-6, so its plain cosine is about -3.7e-6 and counts as exact only when the link
        // function rounds it to 0.
        auto exact = [](float v) { return v == 0.0f || v == 1.0f || v == -1.0f; };
        // Both values have to be exact. For a twist of 2e-5 the cosine already rounds to 1 in
        // float, but the sine stays at 2e-5, so the case counts as not exact.
        EXPECT_EQ(exact(c) && exact(s), GetParam().exact) << c << " " << s;
    }
}

// The cases lie on both sides of the snapping range: 5e-6 from a special twist is still snapped,
// while 2e-5 is not.
INSTANTIATE_TEST_SUITE_P(Twists, TwistSpecialValues,
                         ::testing::Values(TwistCase{0.0f, true}, TwistCase{5e-6f, true}, TwistCase{1.5708f, true},
                                           TwistCase{-1.5708f, true}, TwistCase{3.14159f, true},
                                           TwistCase{-3.14159f, true}, TwistCase{1.5708f + 2e-5f, false},
                                           TwistCase{2e-5f, false}, TwistCase{0.5f, false}));

TEST(LinkTransforms, BadIndexGivesEmptyMatrix)
{
    const DH dh = {};
    const float q[8] = {0};
    // Index 8 is one past the last link and -1 lies before the first. A row count of 0 is how the
    // link functions report a bad index or a null record.
    EXPECT_EQ(kin_get_MDH_Ti(8, &dh, q).irow, 0);
    EXPECT_EQ(kin_get_SDH_Ti(-1, &dh, q).irow, 0);
    EXPECT_EQ(kin_get_MDH_Ti(0, nullptr, q).irow, 0);
}

// Frame strings, checked against KDL compositions.
class ChainFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        kt::select(VO65);
        const Coord tool = {0.0f, 0.03f, 0.1f, 0.2f, 0.0f, -0.5f};
        const Coord work = {0.3f, -0.1f, 0.05f, 0.0f, 0.2f, 0.7f};
        const Euler mount = {0.0f, 0.5f, 0.1f};
        libalgo_set_tool_cs_params(&tool);
        libalgo_set_work_cs_params(&work);
        libalgo_set_robot_install_angle(&mount);
        // The references use the matrices the store derived from the settings, so the tests below
        // check the composition and not the angle convention.
        Matrix m;
        libalgo_get_tool_cs_matrix(&m);
        T = kt::kdl_frame(m);
        libalgo_get_work_cs_to_base_matrix(&m);
        W = kt::kdl_frame(m);
        libalgo_get_robot_install_angle_matrix(&m);
        I = kt::kdl_frame(m);
    }
    KDL::Frame T, W, I;
};

TEST_F(ChainFrames, EveryFrameString)
{
    const float q[6] = {0.3f, -0.5f, 0.7f, 0.2f, -1.1f, 0.4f};
    // The references are built on the chain's own flange, and the next line ties that flange to
    // the closed form.
    const KDL::Frame F = kt::kdl_frame(kin_universal_kinematics_Tn(q, "machine", "T0n"));
    EXPECT_LT(kt::frame_error(forward_kinematics_e(q), F), 1e-6);
    // The strings are matched as a whole. A name outside the known set, such as "T0nx" or the
    // empty string, does not fail but yields work frame times mount, the same as "T0". A mistyped
    // name therefore returns a valid-looking matrix of the wrong frame.
    struct {
        const char* name;
        KDL::Frame ref;
    } cases[] = {
        {"T0t", F * T},      {"Tbn", I * F},         {"Tbt", I * F * T}, {"Twn", W * I * F},
        {"Twt", W * I * F * T}, {"T06", F},          {"T0", W * I},      {"T0nx", W * I},
        {"", W * I},         {"anything", W * I},
    };
    for (const auto& c : cases)
        EXPECT_LT(kt::frame_error(kin_universal_kinematics_Tn(q, "machine", c.name), c.ref), 1e-5) << c.name;
    // A null name is accepted and takes the same fallback as an unknown one.
    EXPECT_LT(kt::frame_error(kin_universal_kinematics_Tn(q, "machine", nullptr), W * I), 1e-5);
}

TEST_F(ChainFrames, PartialProductsAndModelingConvention)
{
    DH dh;
    libalgo_get_dh_value(&dh);
    const float q[6] = {0.3f, -0.5f, 0.7f, 0.2f, -1.1f, 0.4f};
    // The same pose in the modeling convention: user angle plus the offset of the DH record.
    float m[6];
    for (int i = 0; i < 6; ++i)
        m[i] = q[i] + dh.offset[i];
    KDL::Frame ref = KDL::Frame::Identity();
    std::vector<KDL::Frame> partial;
    for (int i = 0; i < 6; ++i) {
        // The link function takes modeling angles and adds no offset itself, so it is fed m and
        // not q.
        ref = ref * kt::kdl_frame(kin_get_MDH_Ti(i, &dh, m));
        // Entry i holds the product up to link i + 1, so partial[1] is the reference for T02 and
        // partial[4] the one for T05.
        partial.push_back(ref);
    }
    // Here the offsets are already in the angles, and the convention string has to say so. The two
    // calls below pass user angles, and "user" must act like "machine".
    EXPECT_LT(kt::frame_error(kin_universal_kinematics_Tn(m, "modeling", "T02"), partial[1]), 1e-6);
    EXPECT_LT(kt::frame_error(kin_universal_kinematics_Tn(q, "machine", "T05"), partial[4]), 1e-6);
    EXPECT_LT(kt::frame_error(kin_universal_kinematics_Tn(q, "user", "T06"), partial[5]), 1e-6);
    // "modelingX" is not "modeling": offsets are added again.
    EXPECT_GT(kt::frame_error(kin_universal_kinematics_Tn(m, "modelingX", "T0n"), partial[5]), 1e-3);
}

// The partial products outlive a call. T06 is answered from the stored product of link 6, and only
// a chain that reaches that link renews it.
TEST(Chain, ShortChainKeepsThePreviousT06)
{
    kt::select(VO65);
    const float q[7] = {0.3f, -0.5f, 0.7f, 0.2f, -1.1f, 0.4f, 0.0f};
    // This run fills the stored products. For a six-axis arm T0n equals T06, so the matrix is also
    // the value expected at the end.
    const Matrix full = kin_universal_kinematics_Tn(q, "machine", "T0n");
    // A chain of fewer than six links (here none: a refused model) does not
    // reach link 6, so the stored product stays.
    libalgo_set_robot_and_sensor_type(DUR63I, _B);
    kin_universal_kinematics_Tn(q, "machine", "T0n");
    // The query itself also runs with zero links, so it must return the old product and not an
    // identity.
    EXPECT_LT(kt::frame_error(kin_universal_kinematics_Tn(q, "machine", "T06"), kt::kdl_frame(full)), 1e-7);
}

TEST(Chain, NoJointsIsIdentity)
{
    libalgo_set_robot_and_sensor_type(DUR63I, _B); // refused: dof 0
    // The angles are far from zero, so the identity can come only from the missing links.
    const float q[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_LT(kt::frame_error(kin_universal_kinematics_Tn(q, "machine", "T0n"), KDL::Frame::Identity()), 1e-7);
    // Without axes the Jacobian keeps its six rows but has zero columns, so loops over iline
    // simply do nothing.
    const MatrixDim7 J = kin_calc_jacobe_Jn(q, "machine");
    EXPECT_EQ(J.irow, 6);
    EXPECT_EQ(J.iline, 0);
}

// Jacobians against KDL (reference point at the end, base or end frame).
class JacobianVsKdl : public ::testing::TestWithParam<kt::Model> {};

// KDL gives each Jacobian in base axes with the reference point at the chain's end. The test turns
// these into the library's three forms: Jn at the flange in flange axes, Jt at the tool in tool
// axes, and J0 at the tool in work axes. Rows 0 to 2 are linear and 3 to 5 angular.
TEST_P(JacobianVsKdl, FlangeToolAndWorkFrames)
{
    std::mt19937 rng(31 + GetParam().type);
    kt::select(GetParam().type);
    if (GetParam().type == UNIVERSAL)
        kt::give_universal_geometry(rng);
    const Coord tool = {0.02f, 0.0f, 0.15f, 0.0f, 0.3f, 0.1f};
    const Coord work = {0.1f, 0.2f, 0.0f, 0.0f, 0.0f, 0.4f};
    const Euler mount = {0.1f, -0.2f, 0.0f};
    libalgo_set_tool_cs_params(&tool);
    libalgo_set_work_cs_params(&work);
    libalgo_set_robot_install_angle(&mount);
    Matrix m;
    libalgo_get_tool_cs_matrix(&m);
    const KDL::Frame T = kt::kdl_frame(m);
    libalgo_get_work_cs_to_base_matrix(&m);
    const KDL::Frame W = kt::kdl_frame(m);
    libalgo_get_robot_install_angle_matrix(&m);
    const KDL::Frame I = kt::kdl_frame(m);

    // The chain copies the DH record into its segments, so it must be built after the model is
    // selected and the universal geometry is stored.
    const KDL::Chain chain = kt::kdl_chain();
    KDL::Chain with_tool = chain;
    // The fixed segment adds no joint; it only moves the end of the chain, and with it the
    // Jacobian's reference point, to the tool. The copy keeps the plain chain usable for the
    // flange.
    with_tool.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), T));
    KDL::ChainFkSolverPos_recursive fk(chain), fk_t(with_tool);
    KDL::ChainJntToJacSolver jac(chain), jac_t(with_tool);
    const int n = libalgo_get_rbt_dof();
    double worst = 0.0;
    for (int k = 0; k < 300; ++k) {
        const std::vector<float> q = kt::random_joints(rng, n);
        const std::vector<double> mq = kt::modeling(q);
        KDL::JntArray jq(n);
        for (int i = 0; i < n; ++i)
            jq(i) = mq[i];
        KDL::Frame F, FT;
        fk.JntToCart(jq, F);
        fk_t.JntToCart(jq, FT);
        KDL::Jacobian Jn(n), Jt(n), J0(n);
        jac.JntToJac(jq, Jn);
        jac_t.JntToJac(jq, Jt);
        J0 = Jt;
        J0.changeBase((W * I).M);
        // changeBase only rotates the columns and leaves the reference point alone. The inverse
        // flange rotation takes them from base to flange axes.
        Jn.changeBase(F.M.Inverse());
        Jt.changeBase(FT.M.Inverse());

        const MatrixDim7 ours[3] = {kin_calc_jacobe_Jn(q.data(), "machine"), kin_calc_jacobe_Jt(q.data(), "machine"),
                                    kin_calc_jacobe_J0(q.data(), "machine")};
        // The order must match the array above: flange, tool, work.
        const KDL::Jacobian* refs[3] = {&Jn, &Jt, &J0};
        for (int w = 0; w < 3; ++w) {
            ASSERT_EQ(ours[w].irow, 6);
            // The column count has to equal the number of axes before the entries are compared.
            ASSERT_EQ(ours[w].iline, n);
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < n; ++c)
                    worst = std::fmax(worst, std::fabs(ours[w].data[r][c] - (*refs[w])(r, c)));
        }
    }
    EXPECT_LT(worst, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Models, JacobianVsKdl, ::testing::ValuesIn(kt::models_with_defaults()),
                         [](const auto& info) { return std::string(info.param.name); });

// Jacobian column from central differences of a pose: the velocity of the
// origin, and the angular rate from dR/dq * R^T (a skew matrix).
void difference_column(const Matrix& Tp, const Matrix& Tm, const Matrix& T0, double step, double col[6])
{
    // The step is the full distance between the two poses, not half of it, so no factor of two
    // appears.
    for (int i = 0; i < 3; ++i)
        col[i] = (Tp.data[i][3] - Tm.data[i][3]) / step;
    double S[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            S[r][c] = 0.0;
            // Indexing T0 as [c][x] multiplies by the transposed rotation.
            for (int x = 0; x < 3; ++x)
                S[r][c] += (Tp.data[r][x] - Tm.data[r][x]) / step * T0.data[c][x];
        }
    // In a skew matrix the rates about x, y and z sit at (2,1), (0,2) and (1,0). At R = I, a unit
    // rate about z gives S[1][0] = 1 and therefore col[5] = 1.
    col[3] = S[2][1];
    col[4] = S[0][2];
    col[5] = S[1][0];
}

// Columns of the work-frame Jacobian are the joint-rate derivatives of our
// own tool pose.
TEST(Jacobian, CentralDifferencesOfOwnKinematics)
{
    for (RobotType type : {VO65, DI75, ZAD63, RAV72}) {
        kt::select(type);
        // The offset tool gives the linear rows a lever arm, so a Jacobian taken at the flange
        // would not pass.
        const Coord tool = {0.0f, 0.05f, 0.1f, 0.4f, 0.0f, 0.0f};
        libalgo_set_tool_cs_params(&tool);
        std::mt19937 rng(41 + type);
        const int n = libalgo_get_rbt_dof();
        for (int k = 0; k < 20; ++k) {
            std::vector<float> q = kt::random_joints(rng, n);
            const MatrixDim7 J = kin_calc_jacobe_J0(q.data(), "machine");
            const float h = 1e-3f;
            for (int j = 0; j < n; ++j) {
                // Only joint j is moved, by h to each side, so the difference isolates column j.
                std::vector<float> qp = q, qm = q;
                qp[j] += h;
                qm[j] -= h;
                const Matrix Tp = kin_universal_kinematics_Tn(qp.data(), "machine", "Twt");
                const Matrix Tm = kin_universal_kinematics_Tn(qm.data(), "machine", "Twt");
                const Matrix T0 = kin_universal_kinematics_Tn(q.data(), "machine", "Twt");
                double col[6];
                // The step is taken from the two stored floats, since adding 1e-3 to a joint angle
                // rounds and the real distance is not exactly 0.002. Dividing by that nominal
                // value would add an avoidable error.
                difference_column(Tp, Tm, T0, static_cast<double>(qp[j]) - qm[j], col);
                // The tolerance is wider than in the KDL comparison because pose rounding is
                // divided by the small step: 1e-7 over 0.002 is already 5e-5.
                for (int i = 0; i < 6; ++i)
                    EXPECT_NEAR(J.data[i][j], col[i], 5e-4) << type << " " << j << " row " << i;
            }
        }
    }
}

// The base-frame Jacobian of every model against central differences of the
// arm's closed-form forward kinematics: the chain that blends, force control
// and payload torques use must describe the flange the arm publishes.
class JacobianVsClosedForm : public ::testing::TestWithParam<kt::Model> {};

TEST_P(JacobianVsClosedForm, CentralDifferences)
{
    const RobotType type = GetParam().type;
    kt::select(type);
    std::mt19937 rng(61 + type);
    const int n = libalgo_get_rbt_dof();
    double worst = 0.0;
    for (int k = 0; k < 20; ++k) {
        std::vector<float> q = kt::random_joints(rng, n);
        // J0 refers to the tool point in work axes, while the differences below use the bare
        // flange. Comparing them relies on tool, work frame and mount being identity after the
        // selection.
        const MatrixDim7 J = kin_calc_jacobe_J0(q.data(), "machine");
        const Matrix T0 = forward_kinematics_e(q.data());
        const float h = 1e-3f;
        for (int j = 0; j < n; ++j) {
            std::vector<float> qp = q, qm = q;
            qp[j] += h;
            qm[j] -= h;
            // The differences are taken from the closed form, not from the DH chain behind the
            // Jacobian. A model whose table and closed form disagree would fail here, even though
            // it passes against its own chain.
            const Matrix Tp = forward_kinematics_e(qp.data());
            const Matrix Tm = forward_kinematics_e(qm.data());
            double col[6];
            difference_column(Tp, Tm, T0, static_cast<double>(qp[j]) - qm[j], col);
            for (int i = 0; i < 6; ++i)
                worst = std::fmax(worst, std::fabs(J.data[i][j] - col[i]));
        }
    }
    EXPECT_LT(worst, 2e-4) << GetParam().name;
}

// UNIVERSAL has no closed form of its own.
INSTANTIATE_TEST_SUITE_P(Models, JacobianVsClosedForm,
                         ::testing::Values(kt::Model{VO65, "VO65"}, kt::Model{DI75, "DI75"},
                                           kt::Model{ZUZ63OD, "ZUZ63OD"}, kt::Model{DAZ63IVI, "DAZ63IVI"},
                                           kt::Model{ZOD65, "ZOD65"}, kt::Model{RIV62, "RIV62"},
                                           kt::Model{RAV72, "RAV72"}, kt::Model{ZAD63, "ZAD63"},
                                           kt::Model{DOD63UV, "DOD63UV"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Singularity classes of configurations built on purpose (user angles).
struct SingularCase {
    const char* name;
    RobotType type;
    // User angles, one per axis: six entries for the six-axis arms and seven for DI75 and RAV72.
    std::vector<float> q;
    // 0 is regular, -1 the wrist point near the shoulder plane, -2 the stretched elbow and -3 the
    // straight or folded wrist. The first match in that order wins: with VO65 joints 2 and 3 both
    // at 0, the result is -1 and not -2.
    int expected;
};

class Singularity : public ::testing::TestWithParam<SingularCase> {
protected:
    // The thresholds are shared by the whole process, so they go back to their defaults after each
    // case.
    void TearDown() override { kin_singularity_thresholds_init(); }
};

TEST_P(Singularity, Classifies)
{
    const SingularCase& c = GetParam();
    kt::select(c.type);
    // A distance cannot be negative, so starting at -1 makes the check below prove that the
    // function wrote the value.
    float distance = -1.0f;
    EXPECT_EQ(kin_robot_singularity_analyse(c.q.data(), "machine", &distance), c.expected);
    EXPECT_GE(distance, 0.0f);
    // The distance output is optional, and leaving it out must not change the class.
    EXPECT_EQ(kin_robot_singularity_analyse(c.q.data(), "machine", nullptr), c.expected);
}

// VO65: user joint 2 of 0 puts the upper arm vertical; joint 3 of 0 is the
// stretched elbow; a bent wrist (joint 5) away from 0 and pi is regular.
INSTANTIATE_TEST_SUITE_P(
    Configurations, Singularity,
    ::testing::Values(SingularCase{"Vo65Regular", VO65, {0.0f, 0.6f, 0.9f, 0.0f, 0.8f, 0.0f}, 0},
                      SingularCase{"Vo65WristOnAxis", VO65, {0.0f, 0.5f, -1.1244f, 0.0f, 0.8f, 0.0f}, -1},
                      SingularCase{"Vo65ShoulderBeatsElbow", VO65, {0.0f, 0.0f, 0.0f, 0.0f, 0.8f, 0.0f}, -1},
                      SingularCase{"Vo65StretchedElbow", VO65, {0.0f, 0.6f, 0.0f, 0.0f, 0.8f, 0.0f}, -2},
                      SingularCase{"Vo65StraightWrist", VO65, {0.0f, 0.6f, 0.9f, 0.0f, 0.1f, 0.0f}, -3},
                      SingularCase{"Vo65FoldedWrist", VO65, {0.0f, 0.6f, 0.9f, 0.0f, -3.05f, 0.0f}, -3},
                      SingularCase{"ZuzElbowShift", ZUZ63OD, {0.0f, 0.6f, -0.169f, 0.0f, 0.8f, 0.0f}, -2},
                      SingularCase{"ZuzElbowAwayFromShiftIsRegular", ZUZ63OD, {0.0f, 0.6f, 0.2f, 0.0f, 0.8f, 0.0f}, 0},
                      SingularCase{"Rav72ElbowShift", RAV72, {0.0f, 0.6f, 0.0f, -0.214f, 0.0f, 0.8f, 0.0f}, -2},
                      SingularCase{"Rav72Wrist", RAV72, {0.0f, 0.6f, 0.0f, 0.9f, 0.0f, 0.05f, 0.0f}, -3},
                      SingularCase{"Di75Regular", DI75, {0.0f, 0.6f, 0.0f, 0.9f, 0.0f, 0.8f, 0.0f}, 0},
                      SingularCase{"Di75WristOnAxis", DI75, {0.0f, 0.5f, 0.0f, -1.1244f, 0.0f, 0.8f, 0.0f}, -1},
                      SingularCase{"Di75StretchedElbow", DI75, {0.0f, 0.6f, 0.0f, 0.0f, 0.0f, 0.8f, 0.0f}, -2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SingularityDistance, IsTheWristOffsetFromTheShoulderPlane)
{
    kt::select(VO65);
    // Turning joint 1 turns the wrist point and the plane together, so the
    // distance stays.
    const float q[6] = {0.0f, 0.6f, 0.9f, 0.0f, 0.8f, 0.0f};
    float d0 = 0.0f, d1 = 0.0f;
    kin_robot_singularity_analyse(q, "machine", &d0);
    // Only joint 1 differs from q.
    float q1[6] = {1.2f, 0.6f, 0.9f, 0.0f, 0.8f, 0.0f};
    kin_robot_singularity_analyse(q1, "machine", &d1);
    EXPECT_NEAR(d0, d1, 1e-5);
    // Rules out that the two distances agree merely because both are zero.
    EXPECT_GT(d0, 0.05f);
    // Independent check: distance of T05's origin from the plane through the
    // base z axis and the joint 2 axis.
    const Matrix T02 = kin_universal_kinematics_Tn(q, "machine", "T02");
    // The origin of T05 is the wrist point; the z column of T02 is the direction of the joint 2
    // axis.
    const Matrix T05 = kin_universal_kinematics_Tn(q, "machine", "T05");
    const KDL::Vector z2(T02.data[0][2], T02.data[1][2], T02.data[2][2]);
    // For KDL vectors the operator * is the cross product. The result is normal to both axes, and
    // it has to be normalized for the dot product to be a length.
    KDL::Vector nrm = KDL::Vector(0, 0, 1) * z2;
    nrm.Normalize();
    const KDL::Vector p(T05.data[0][3], T05.data[1][3], T05.data[2][3]);
    // The plane passes through the base origin, so projecting the wrist point on the normal gives
    // its distance. The sign is dropped because the function reports none.
    EXPECT_NEAR(d0, std::fabs(KDL::dot(p, nrm)), 1e-5);
}

TEST(SingularityThresholds, SetterOrderAndReset)
{
    kt::select(VO65);
    // Elbow at 0.19 and wrist at 0.25 are both regular under the defaults, but each falls inside
    // the wider band set below.
    const float q[6] = {0.0f, 0.6f, 0.19f, 0.0f, 0.25f, 0.0f};
    EXPECT_EQ(kin_robot_singularity_analyse(q, "machine", nullptr), 0);
    kin_set_singularity_thresholds(0.2f, 0.3f, 0.1f); // elbow, wrist, shoulder
    // Both bands now apply, 0.19 < 0.2 and 0.25 < 0.3, and the elbow is reported because it is
    // tested before the wrist.
    EXPECT_EQ(kin_robot_singularity_analyse(q, "machine", nullptr), -2);
    // With the elbow bent to 0.9 only the wrist band is left, which shows that the second argument
    // belongs to the wrist.
    const float q_w[6] = {0.0f, 0.6f, 0.9f, 0.0f, 0.25f, 0.0f};
    EXPECT_EQ(kin_robot_singularity_analyse(q_w, "machine", nullptr), -3);
    // This is part of the check and also the cleanup: the test has no fixture to restore the
    // shared thresholds.
    kin_singularity_thresholds_init();
    EXPECT_EQ(kin_robot_singularity_analyse(q_w, "machine", nullptr), 0);
}

TEST(SingularityAngles, OffsetsAreNotAddedToElbowAndWrist)
{
    kt::select(VO65);
    DH dh;
    libalgo_get_dh_value(&dh);
    const float q[6] = {0.0f, 0.6f, 0.0f, 0.0f, 0.8f, 0.0f};
    float m[6];
    for (int i = 0; i < 6; ++i)
        m[i] = q[i] + dh.offset[i];
    // Same pose; in the modeling array the elbow entry reads pi/2 and is regular.
    EXPECT_EQ(kin_robot_singularity_analyse(q, "machine", nullptr), -2);
    // The elbow entry is tested as passed in: q[2] is 0 and counts as stretched, m[2] is about
    // 1.57 and does not. The convention string does not correct for this, so callers should pass
    // user angles to get the elbow and wrist classes.
    EXPECT_EQ(kin_robot_singularity_analyse(m, "modeling", nullptr), 0);
}

// Angles that are not numbers are no regular pose: refused at the first
// test, the distance left as it was.
TEST(SingularityAngles, NotANumberIsNoRegularPose)
{
    for (RobotType type : {VO65, DI75, RAV72}) {
        kt::select(type);
        // Joint index 0 enters neither the elbow nor the wrist test, so the refusal has to work
        // for it as well.
        for (int joint : {0, 2, 4}) {
            float q[8] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, -0.2f, 0.1f, 0};
            q[joint] = std::numeric_limits<float>::quiet_NaN();
            // 7 is an arbitrary mark that shows whether the output was written.
            float dist = 7.0f;
            // The refusal shares the code -1 with the shoulder class, so the code alone does not
            // tell them apart; the untouched distance does.
            EXPECT_EQ(kin_robot_singularity_analyse(q, "machine", &dist), -1) << type << " " << joint;
            EXPECT_EQ(dist, 7.0f);
            q[joint] = std::numeric_limits<float>::infinity();
            // Infinity is tried with the modeling convention, so the refusal is covered with and
            // without added offsets.
            EXPECT_EQ(kin_robot_singularity_analyse(q, "modeling", &dist), -1) << type << " " << joint;
            EXPECT_EQ(dist, 7.0f);
        }
    }
}

} // namespace
