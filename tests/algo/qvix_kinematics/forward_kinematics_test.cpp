// Forward kinematics front ends and closed forms, with Orocos KDL as the
// independent chain.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <kdl/chainfksolverpos_recursive.hpp>

#include "kin_test_util.h"
#include "libalgo_interface.h"
#include "qvix_kinematics.h"
#include "qvix_mathfuncs.h"
#include "qvix_universal_kin.h"

namespace {

using kt::kPi;

// The frame is the bare product of the links, without mount, work frame or tool. The chain is
// rebuilt from the DH record the store holds at the moment of the call, so a test has to store its
// parameters first.
KDL::Frame kdl_flange(const std::vector<float>& q)
{
    const KDL::Chain chain = kt::kdl_chain();
    KDL::ChainFkSolverPos_recursive fk(chain);
    // The chain's links are built with a zero joint angle, so the offsets have to enter here
    // through the joint values.
    const std::vector<double> m = kt::modeling(q);
    KDL::JntArray jq(chain.getNrOfJoints());
    // The vector holds eight angles for joints drawn by random_joints, and only the first
    // getNrOfJoints() are read. A modified-DH link adds two segments, but one has no joint, so the
    // joint count still equals the number of axes.
    for (unsigned i = 0; i < chain.getNrOfJoints(); ++i)
        jq(i) = m[i];
    KDL::Frame f;
    fk.JntToCart(jq, f);
    return f;
}

TEST(ForwardKinematics, Vo65AtZeroJoints)
{
    kt::select(VO65);
    const float q[7] = {0};
    const Matrix F = forward_kinematics_e(q);
    EXPECT_EQ(F.irow, 4);
    EXPECT_EQ(F.iline, 4);
    EXPECT_NEAR(F.data[0][3], 0.0f, 1e-6);
    EXPECT_NEAR(F.data[1][3], 0.0f, 1e-6);
    EXPECT_NEAR(F.data[2][3], 0.8505f, 1e-6);
    // At zero joints the flange is turned by half a turn about z: x and y point backwards and z
    // stays up.
    const float diag[3] = {-1.0f, -1.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(F.data[i][j], i == j ? diag[i] : 0.0f, 1e-6) << i << "," << j;
    // The bottom row is compared exactly, since 0 and 1 are constants of a homogeneous matrix and
    // not rounded results.
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(F.data[3][j], j == 3 ? 1.0f : 0.0f);
}

// Every model's default table: our chain and the closed form agree with KDL.
class DefaultTableVsKdl : public ::testing::TestWithParam<kt::Model> {};

TEST_P(DefaultTableVsKdl, FlangeAgrees)
{
    // The seed depends on the type, so each model gets its own joint sequence and a failure can be
    // repeated.
    std::mt19937 rng(11 + GetParam().type);
    kt::select(GetParam().type);
    if (GetParam().type == UNIVERSAL)
        kt::give_universal_geometry(rng);
    const int n = libalgo_get_rbt_dof();
    // With zero axes the chain is the identity on both sides and the comparison would prove
    // nothing, so the test stops here.
    ASSERT_GT(n, 0);
    double worst_chain = 0.0, worst_closed = 0.0;
    for (int k = 0; k < 300; ++k) {
        const std::vector<float> q = kt::random_joints(rng, n);
        // One reference serves both comparisons: the general DH chain and the arm's closed form
        // must each match it on the same joints.
        const KDL::Frame ref = kdl_flange(q);
        worst_chain = std::fmax(worst_chain, kt::frame_error(kin_universal_kinematics_Tn(q.data(), "machine", "T0n"), ref));
        worst_closed = std::fmax(worst_closed, kt::frame_error(forward_kinematics_e(q.data()), ref));
    }
    EXPECT_LT(worst_chain, 1e-5);
    EXPECT_LT(worst_closed, 1e-5);
}

// The lambda turns the model's name into the test's suffix, so names have to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Models, DefaultTableVsKdl, ::testing::ValuesIn(kt::models_with_defaults()),
                         [](const auto& info) { return std::string(info.param.name); });

// Random lengths (twists of each family kept): the closed forms still equal
// the chain; lengths a family does not read have no effect.
struct FamilyCase {
    RobotType type;
    const char* name;
    // Zero-based indices into dh.d and dh.a of the lengths that the closed form of this type must
    // ignore.
    std::vector<int> unread_d;
    std::vector<int> unread_a;
};

class ClosedFormRandomLengths : public ::testing::TestWithParam<FamilyCase> {};

// Two records do the work. The closed form runs on one where every length is random, and the KDL
// chain, which uses every length, runs on a copy with the unread ones set to zero. They agree only
// if the closed form reads the remaining lengths correctly and ignores the listed ones. For VO65,
// d[1] might be 0.3 in the first record and is 0 in the second.
TEST_P(ClosedFormRandomLengths, MatchesKdlAndIgnoresUnreadLengths)
{
    const FamilyCase& c = GetParam();
    std::mt19937 rng(7 + c.type);
    std::uniform_real_distribution<float> len(-0.4f, 0.4f);
    kt::select(c.type);
    const int n = libalgo_get_rbt_dof();
    DH dh;
    // The record is read from the store so that twists and offsets keep the model's defaults; only
    // d and a are overwritten below.
    libalgo_get_dh_value(&dh);
    for (int i = 0; i < n; ++i) {
        dh.d[i] = len(rng);
        dh.a[i] = len(rng);
    }
    DH read_only = dh;
    for (int i : c.unread_d)
        read_only.d[i] = 0.0f;
    for (int i : c.unread_a)
        read_only.a[i] = 0.0f;
    for (int k = 0; k < 100; ++k) {
        const std::vector<float> q = kt::random_joints(rng, n);
        // The store holds a single record, so the order matters: the reduced one must be in place
        // while kdl_flange builds its chain, and the full one while the closed form runs.
        libalgo_set_dh_params(&read_only);
        const KDL::Frame ref = kdl_flange(q);
        libalgo_set_dh_params(&dh);
        ASSERT_LT(kt::frame_error(forward_kinematics_e(q.data()), ref), 1e-5) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Families, ClosedFormRandomLengths,
    ::testing::Values(FamilyCase{VO65, "vo65", {1, 2, 4}, {0, 1, 3, 4, 5}},
                      FamilyCase{ZUZ63OD, "dud63_2", {1, 2, 4}, {0, 4, 5}},
                      FamilyCase{ZOD65, "tav6", {1, 2}, {0, 4, 5}},
                      FamilyCase{DI75, "di75", {1, 3, 5}, {0, 1, 2, 3, 4, 5, 6}},
                      FamilyCase{RAV72, "plx7", {1, 3, 5}, {0, 1, 2, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ForwardKinematics, DazTableCarriesTheClosedFormsLastTwist)
{
    // The default table carries the closed form's last twist of +90 degrees,
    // so chain and closed form give the same flange. The closed form keeps
    // its twists whatever the table says; the chain follows the table.
    kt::select(DAZ63IVI);
    std::mt19937 rng(3);
    const std::vector<float> q = kt::random_joints(rng, 6);
    const Matrix closed = forward_kinematics_e(q.data());
    DH dh;
    libalgo_get_dh_value(&dh);
    // The sign of this twist is what the rest of the test turns on, so it is pinned before being
    // flipped.
    EXPECT_NEAR(dh.alpha[5], kPi / 2, 1e-6);
    EXPECT_LT(kt::frame_error(kin_universal_kinematics_Tn(q.data(), "machine", "T0n"), kdl_flange(q)), 1e-5);
    EXPECT_LT(kt::frame_error(closed, kdl_flange(q)), 1e-5);

    // Flipping the stored twist separates the two paths: the DH chain has to move with the table,
    // while the closed form has to stay where it was.
    dh.alpha[5] = static_cast<float>(-kPi / 2);
    libalgo_set_dh_params(&dh);
    const Matrix chain = kin_universal_kinematics_Tn(q.data(), "machine", "T0n");
    const Matrix still = forward_kinematics_e(q.data());
    double diff = 0.0, same = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            diff = std::fmax(diff, std::fabs(closed.data[i][j] - chain.data[i][j]));
            same = std::fmax(same, std::fabs(closed.data[i][j] - still.data[i][j]));
        }
    // A gap of 0.1 is far above float rounding, so it shows a real change of the chain. The closed
    // form is held to exact equality, because the same inputs run through the same arithmetic.
    EXPECT_GT(diff, 0.1);
    EXPECT_EQ(same, 0.0);

    // d[1] belongs to this family.
    dh.d[1] = 0.05f;
    // The record still carries the flipped twist, which was just shown to have no effect on the
    // closed form, so a new x position can come only from d[1].
    libalgo_set_dh_params(&dh);
    EXPECT_NE(forward_kinematics_e(q.data()).data[0][3], closed.data[0][3]);
}

TEST(ForwardKinematics, Vo65IgnoresUnreadLengthsAndTwists)
{
    kt::select(VO65);
    const float q[6] = {0.3f, -0.2f, 0.5f, 0.1f, -0.7f, 1.2f};
    const Matrix base = forward_kinematics_e(q);
    DH dh;
    libalgo_get_dh_value(&dh);
    // One unread value of each kind is changed: a[0] and d[1] are also in the VO65 lists of the
    // random-length test, and alpha[2] is a twist the closed form fixes itself. As none of them
    // enters the result, the matrices must match bit for bit.
    dh.a[0] = 0.1f;
    dh.d[1] = 0.2f;
    dh.alpha[2] = 0.7f;
    libalgo_set_dh_params(&dh);
    const Matrix changed = forward_kinematics_e(q);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(base.data[i][j], changed.data[i][j]);
}

TEST(ForwardKinematics, Dur63iUsesTheVo65ClosedForm)
{
    kt::select(VO65);
    DH vo;
    // The VO65 record and its flange must be taken before the type is switched, since the refused
    // selection below provides no parameters to compare with.
    libalgo_get_dh_value(&vo);
    const float q[6] = {0.1f, 0.2f, -0.3f, 0.4f, 0.5f, -0.6f};
    const Matrix expected = forward_kinematics_e(q);
    // DUR63I has no defaults: the store keeps dof 0 but the type is recorded.
    EXPECT_NE(libalgo_set_robot_and_sensor_type(DUR63I, _B), 0);
    // Changing a twist as well shows that the result comes from the closed form. A DH chain would
    // follow the new value.
    vo.alpha[1] = 0.0f; // twists are fixed in the closed form
    // Storing the VO65 record gives the DUR63I type the same lengths and offsets, so exact
    // equality can be expected.
    libalgo_set_dh_params(&vo);
    const Matrix got = forward_kinematics_e(q);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(got.data[i][j], expected.data[i][j]);
}

TEST(ForwardKinematics, UniversalFollowsItsDhChain)
{
    // The universal arm goes through the DH chain: twists and the seventh
    // joint matter.
    std::mt19937 rng(5);
    kt::select(UNIVERSAL);
    // This has to follow the selection, because it edits the record that the selection loaded.
    kt::give_universal_geometry(rng);
    const std::vector<float> q = kt::random_joints(rng, 7);
    EXPECT_LT(kt::frame_error(forward_kinematics_e(q.data()), kdl_flange(q)), 1e-5);
    // This front end returns the rotation of W * I * F, so comparing it with the bare flange
    // rotation relies on the work frame and the mount being identity here.
    const Matrix R = forward_kinematics_rotate_flange(q.data());
    const KDL::Frame f = kdl_flange(q);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(R.data[i][j], f.M(i, j), 1e-5);
}

// The front ends compose W, I, F and T; the reference composes the same
// frames in KDL (double precision).
class FrontEnds : public ::testing::TestWithParam<RobotType> {
protected:
    void SetUp() override
    {
        kt::select(GetParam());
        // The tool, work and mount rotations are all non-zero and differ from each other, so a
        // missing factor or a swapped order in a product shows up in the result.
        const Coord tool = {0.01f, -0.02f, 0.12f, 0.3f, -0.2f, 0.9f};
        const Coord work = {0.4f, 0.1f, -0.2f, 0.05f, 0.1f, -0.6f};
        const Euler mount = {0.4f, -0.3f, 0.2f};
        libalgo_set_tool_cs_params(&tool);
        libalgo_set_work_cs_params(&work);
        libalgo_set_robot_install_angle(&mount);
        // The frames are read back from the store as matrices, not rebuilt from the angles. The
        // tests therefore check how the front ends compose them, independent of the Euler
        // convention.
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

// A rotation result has a 3 by 3 header but sits in 4 by 4 storage. The unused row and column must
// be zero, the corner [3][3] included, so such a matrix cannot serve as a homogeneous transform.
void expect_rotation_only(const Matrix& R, const KDL::Rotation& ref)
{
    EXPECT_EQ(R.irow, 3);
    EXPECT_EQ(R.iline, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(R.data[i][j], ref(i, j), 1e-5);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(R.data[k][3], 0.0f);
        EXPECT_EQ(R.data[3][k], 0.0f);
    }
}

void expect_pose(const Pose& p, const KDL::Frame& ref)
{
    EXPECT_NEAR(p.position.x, ref.p.x(), 1e-5);
    EXPECT_NEAR(p.position.y, ref.p.y(), 1e-5);
    EXPECT_NEAR(p.position.z, ref.p.z(), 1e-5);
    double x, y, z, w;
    ref.M.GetQuaternion(x, y, z, w);
    // A quaternion and its negative describe the same rotation, so the reference is flipped to the
    // side of the result. For the identity returned as w = -1 against a reference of w = 1, the
    // dot product is -1 and the expected w becomes -1.
    const double sign = (w * p.quaternion.w + x * p.quaternion.x + y * p.quaternion.y + z * p.quaternion.z) < 0 ? -1 : 1;
    EXPECT_NEAR(p.quaternion.w, sign * w, 1e-5);
    EXPECT_NEAR(p.quaternion.x, sign * x, 1e-5);
    EXPECT_NEAR(p.quaternion.y, sign * y, 1e-5);
    EXPECT_NEAR(p.quaternion.z, sign * z, 1e-5);
}

TEST_P(FrontEnds, ComposeWorkMountFlangeTool)
{
    std::mt19937 rng(21);
    const int n = libalgo_get_rbt_dof();
    for (int k = 0; k < 20; ++k) {
        const std::vector<float> q = kt::random_joints(rng, n);
        // The flange comes from the library's own closed form, so an error in the arm model
        // cancels out and only the composition is tested.
        const KDL::Frame F = kt::kdl_frame(forward_kinematics_e(q.data()));
        expect_pose(forward_kinematics(q.data()), W * I * F * T);
        // The Unity front end leaves out the work frame, and its pose and its matrix T_BT must
        // describe the same transform.
        const Pose_data unity = forward_kinematics_for_unity(q.data());
        expect_pose(unity.pose, I * F * T);
        EXPECT_LT(kt::frame_error(unity.T_BT, I * F * T), 1e-5);
        // Despite the name, the work frame is not part of this result: it is mount times flange
        // only.
        EXPECT_LT(kt::frame_error(forward_kinematics_world_to_flange(q.data()), I * F), 1e-5);
        const Pos p = forward_kinematics_pos(q.data());
        const KDL::Vector pw = (W * I * F * T).p;
        EXPECT_NEAR(p.x, pw.x(), 1e-5);
        EXPECT_NEAR(p.y, pw.y(), 1e-5);
        EXPECT_NEAR(p.z, pw.z(), 1e-5);
        // The calibration position also leaves out the work frame, unlike forward_kinematics_pos
        // above.
        const Pos pc = forward_kinematics_pos_calibration(q.data());
        const KDL::Vector pb = (I * F * T).p;
        EXPECT_NEAR(pc.x, pb.x(), 1e-5);
        EXPECT_NEAR(pc.y, pb.y(), 1e-5);
        EXPECT_NEAR(pc.z, pb.z(), 1e-5);
        expect_rotation_only(forward_kinematics_rotate(q.data()), (W * I * F * T).M);
        expect_rotation_only(forward_kinematics_rotate_flange(q.data()), (W * I * F).M);
    }
}

TEST_P(FrontEnds, IdentityWorkFrameMakesUnityEqualWorld)
{
    // With an all-zero work frame W becomes the identity, so W * I * F * T and I * F * T are the
    // same pose. The quaternions are compared without sign matching, so both front ends must also
    // pick the same sign.
    const Coord none = {0, 0, 0, 0, 0, 0};
    libalgo_set_work_cs_params(&none);
    const float q[7] = {0.2f, -0.4f, 0.6f, -0.8f, 1.0f, -1.2f, 0.3f};
    const Pose a = forward_kinematics(q);
    const Pose b = forward_kinematics_for_unity(q).pose;
    EXPECT_NEAR(a.position.x, b.position.x, 1e-6);
    EXPECT_NEAR(a.position.y, b.position.y, 1e-6);
    EXPECT_NEAR(a.position.z, b.position.z, 1e-6);
    EXPECT_NEAR(a.quaternion.w, b.quaternion.w, 1e-6);
    EXPECT_NEAR(a.quaternion.x, b.quaternion.x, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Models, FrontEnds, ::testing::Values(VO65, DI75, ZUZ63OD, DAZ63IVI, ZOD65, RAV72));

TEST(ForwardKinematics, RotationMembersHeaders)
{
    kt::select(RAV72);
    const float q[7] = {0.1f, 0.2f, 0.3f, -0.4f, 0.5f, 0.6f, 0.7f};
    const Matrix r7 = forward_kinematics_rotate_plx7(q);
    EXPECT_EQ(r7.irow, 3);
    EXPECT_EQ(r7.iline, 3);
    const Matrix F7 = forward_kinematics_e_plx7(q);
    const Pos p7 = forward_kinematics_pos_plx7(q);
    // The comparison is exact: the position function has to produce the very floats of the full
    // flange matrix.
    EXPECT_EQ(p7.x, F7.data[0][3]);
    EXPECT_EQ(p7.z, F7.data[2][3]);

    kt::select(VO65);
    forward_kinematics_e(q); // refreshes the members' copy of the DH record
    const Matrix r6 = forward_kinematics_rotate_vo65(q);
    // This member reports a 4 by 4 header, where the plx7 one reports 3 by 3. Its last row and
    // column are still zero, corner included, so the header alone does not tell whether a matrix
    // is homogeneous.
    EXPECT_EQ(r6.irow, 4);
    EXPECT_EQ(r6.iline, 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r6.data[k][3], 0.0f);
        EXPECT_EQ(r6.data[3][k], 0.0f);
    }
    // The position does not depend on the last joint.
    float q2[6] = {0.1f, 0.2f, 0.3f, -0.4f, 0.5f, 2.0f};
    // Both arrays agree in the first five joints and differ only in the last, 0.7 against 2.0, so
    // the positions must be bit-equal.
    const Pos a = forward_kinematics_pos_vo65(q);
    const Pos b = forward_kinematics_pos_vo65(q2);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

} // namespace
