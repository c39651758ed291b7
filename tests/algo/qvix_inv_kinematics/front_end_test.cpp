// Front end: target frame, dispatch, last-joint clamp, over-speed test,
// seven-axis search settings and the shared transform utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <eigen3/Eigen/Dense>

#include "ik_test_util.h"
#include "qvix_ikine.h"
#include "qvix_ikine_global.h"
#include "qvix_ikine_utils.h"
#include "qvix_mathfuncs.h"

namespace {

// Checks the inverse-kinematics front end and its helpers against Eigen references in double
// precision, forward kinematics or fixed return codes. Solver tests turn a joint vector into a
// target pose, solve it from a reference joint vector, then check the return code and the output.
// The library keeps the robot model, work frame and search settings between calls, so a test
// selects its model before using anything that depends on it. Refusals are proved by filling the
// output with 42 and finding it unchanged. Rotations are composed as Rz * Ry * Rx, the Euler order
// expected of the library.
Eigen::Matrix3d zyx(double rx, double ry, double rz)
{
    return (Eigen::AngleAxisd(rz, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(ry, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(rx, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// Fills the Euler angles and the quaternion from the same three angles, so both describe one
// rotation and a test can spoil either of them and still know the right answer.
Pose make_pose(float x, float y, float z, float rx, float ry, float rz)
{
    Pose p;
    p.position = {x, y, z};
    p.euler = {rx, ry, rz};
    p.quaternion = euler_to_quat(rx, ry, rz);
    return p;
}

TEST(TargetFrame, WorkFrameIsUndone)
{
    ikt::select(VO65);
    const Pose p = make_pose(0.3f, -0.2f, 0.5f, 0.4f, -0.3f, 1.1f);
    // Flag 0 takes the rotation from the quaternion. This comparison needs an identity work frame
    // after the selection, since only then is the base target the pose itself.
    const Matrix plain = calc_Tbase2tool_from_Pose(p, 0);
    const Matrix P = pose_quat_to_transformation_matrix(p);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(plain.data[i][j], P.data[i][j], 1e-6);

    // From here on the pose counts as given in the work frame. The offset and the two rotations
    // are nonzero, so a swapped product order or a missing inverse would show up in the matrix.
    const Coord work = {0.1f, 0.2f, 0.3f, 0.5f, 0.0f, -0.4f};
    libalgo_set_work_cs_params(&work);
    const Matrix T = calc_Tbase2tool_from_Pose(p, 0);
    Eigen::Matrix4d Wf = Eigen::Matrix4d::Identity(), Pe = Eigen::Matrix4d::Identity();
    Wf.block<3, 3>(0, 0) = zyx(work.rx, work.ry, work.rz);
    Wf.block<3, 1>(0, 3) = Eigen::Vector3d(work.x, work.y, work.z);
    Pe.block<3, 3>(0, 0) = zyx(p.euler.rx, p.euler.ry, p.euler.rz);
    Pe.block<3, 1>(0, 3) = Eigen::Vector3d(p.position.x, p.position.y, p.position.z);
    // The work frame stands on the left: it carries work coordinates into base coordinates. The
    // reference is built from the Euler angles, while the call above reads the quaternion.
    const Eigen::Matrix4d ref = Wf * Pe;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(T.data[i][j], ref(i, j), 1e-5);
}

TEST(TargetFrame, EulerFlagIgnoresTheQuaternion)
{
    ikt::select(VO65);
    Pose p = make_pose(0.3f, -0.2f, 0.5f, 0.4f, -0.3f, 1.1f);
    const Matrix with_quat = calc_Tbase2tool_from_Pose(p, 0);
    // Zeroed only after the quaternion result has been taken, so agreement of the next call with
    // it can come only from the Euler angles.
    p.quaternion = {0.0f, 0.0f, 0.0f, 0.0f};
    const Matrix from_euler = calc_Tbase2tool_from_Pose(p, 1);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(from_euler.data[i][j], with_quat.data[i][j], 1e-6);
    // Any flag other than 1 reads the (now zero) quaternion.
    const Matrix other = calc_Tbase2tool_from_Pose(p, 2);
    // Largest difference over the rotation block; the translation is left out because the flag
    // only chooses the source of the rotation. fmax drops a NaN operand, so NaN entries would not
    // raise the result.
    double diff = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            diff = std::fmax(diff, std::fabs(other.data[i][j] - from_euler.data[i][j]));
    EXPECT_GT(diff, 0.1);
}

TEST(Dispatch, TypesWithoutSolverLeaveTheOutputAlone)
{
    // The cast value 42 stands for a type outside the handled ones. The arguments are valid here,
    // so -4 reports the missing solver and not bad input, which gives -1.
    for (RobotType type : {DUR63I, UNIVERSAL, static_cast<RobotType>(42)}) {
        libalgo_set_robot_and_sensor_type(type, _B);
        const float ref[8] = {0};
        const Pose p = make_pose(0.3f, 0.0f, 0.5f, 3.14f, 0.0f, 0.0f);
        float out[8];
        for (float& v : out)
            v = 42.0f;
        EXPECT_EQ(inverse_kinematics(ref, &p, out, 1), -4) << type;
        for (float v : out)
            EXPECT_EQ(v, 42.0f);
    }
}

TEST(Dispatch, NullArgumentsAreRefused)
{
    // A model that has a solver is selected, so the -1 is due to the one null argument in each
    // call and not to the dispatch.
    ikt::select(VO65);
    const float ref[8] = {0};
    float out[8];
    const Pose p = make_pose(0.3f, 0.0f, 0.5f, 3.14f, 0.0f, 0.0f);
    EXPECT_EQ(inverse_kinematics(nullptr, &p, out, 1), -1);
    EXPECT_EQ(inverse_kinematics(ref, nullptr, out, 1), -1);
    EXPECT_EQ(inverse_kinematics(ref, &p, nullptr, 1), -1);
}

// Input that names no pose or no joint position: refused with -1 by the
// front end and by the six-axis solvers called directly, the output left
// as it was. A quaternion that is (nearly) zero is no rotation.
TEST(DegenerateInput, RefusedWithTheOutputUntouched)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (RobotType type : {VO65, ZUZ63OD, DAZ63IVI, ZOD65, RIV62, DI75, RAV72}) {
        ikt::select(type);
        for (int strategy : {0, 1}) {
            ikine_set_7dof_solver_search_strategy(strategy);
            const float q[8] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, -0.2f, 0.1f, 0};
            // The target is the pose of the reference itself, so the unspoiled pair is solvable
            // and a refusal below can only come from the single value changed in that case.
            const Pose good = forward_kinematics(q);
            std::vector<std::pair<Pose, std::vector<float>>> cases;
            const std::vector<float> ref(q, q + 8);
            // The second quaternion is not exactly zero: its squared length is 5e-7, a length of
            // about 7e-4, and it must still be refused.
            for (const Quat quat : {Quat{0, 0, 0, 0}, Quat{5e-4f, 5e-4f, 0, 0}, Quat{nan, 0, 0, 1}, Quat{1, inf, 0, 0}}) {
                Pose p = good;
                p.quaternion = quat;
                cases.push_back({p, ref});
            }
            Pose moved = good;
            moved.position.y = nan;
            cases.push_back({moved, ref});
            // 1e30 is finite, so a test for NaN and infinity alone would let it through; the
            // reference also needs a magnitude check.
            for (const float bad : {nan, inf, -inf, 1e30f}) {
                for (int joint : {0, 4, 5}) {
                    std::vector<float> r = ref;
                    r[joint] = bad;
                    cases.push_back({good, r});
                }
            }
            // The case number in a failure message decodes as follows: 0 to 3 are the quaternions,
            // 4 the position, and from 5 on three joints per bad value. Case 12 is 5 + 2 * 3 + 1,
            // so -inf in r[4].
            for (size_t c = 0; c < cases.size(); ++c) {
                float out[8];
                for (float& v : out)
                    v = 42.0f;
                EXPECT_EQ(inverse_kinematics(cases[c].second.data(), &cases[c].first, out, 0), -1)
                    << type << " case " << c;
                for (float v : out)
                    EXPECT_EQ(v, 42.0f) << type << " case " << c;
            }
            // The good target is still solved.
            float out[8] = {0};
            // Guards against a front end that refuses everything, and shows that the refused calls
            // before it left nothing behind that stops a normal solve.
            EXPECT_EQ(inverse_kinematics(q, &good, out, 0), 0) << type;
        }
    }

    // The six-axis solvers on their own: a target or a reference with a
    // value that is not a number.
    using Solver = int (*)(Matrix, const float*, float*);
    // The solvers take no model argument, so each is paired with the type that must be selected
    // before it is called.
    const struct {
        RobotType type;
        Solver solve;
    } solvers[] = {{VO65, inverse_kinematics_qv6},
                   {ZUZ63OD, inverse_kinematics_dud63_2},
                   {DAZ63IVI, inverse_kinematics_dud63_3},
                   {ZAD63, inverse_kinematics_tav6}};
    for (const auto& s : solvers) {
        ikt::select(s.type);
        const float q[8] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, -0.2f, 0, 0};
        const Matrix good = forward_kinematics_e(q);
        for (int c = 0; c < 3; ++c) {
            // Target and reference are copied afresh on each pass, so exactly one value is bad: a
            // translation entry, a rotation entry or the sixth reference joint.
            Matrix target = good;
            float ref[8];
            std::copy(q, q + 8, ref);
            if (c == 0)
                target.data[1][3] = nan;
            else if (c == 1)
                target.data[0][0] = nan;
            else
                ref[5] = nan;
            float out[8];
            for (float& v : out)
                v = 42.0f;
            EXPECT_EQ(s.solve(target, ref, out), -1) << s.type << " case " << c;
            for (float v : out)
                EXPECT_EQ(v, 42.0f) << s.type << " case " << c;
        }
    }
}

// The last-joint reference just past +-2 pi is taken as +-2 pi. Target: the
// pose of joint 6 at +-0.02 (one turn away from +-6.303).
struct ClampCase {
    // Joint 6 angle from which the target pose is computed; the reference differs from the target
    // joints only in this joint.
    float target_q6;
    float ref_q6;
    int expected;
};

class LastJointClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(LastJointClamp, Vo65)
{
    ikt::select(VO65);
    const ClampCase& c = GetParam();
    const float q[8] = {0.3f, 0.4f, 0.5f, 0.3f, 0.6f, c.target_q6, 0, 0};
    float ref[8];
    std::copy(q, q + 8, ref);
    ref[5] = c.ref_q6;
    const Pose target = forward_kinematics(q);
    float out[8] = {0};
    EXPECT_EQ(inverse_kinematics(ref, &target, out, 0), c.expected);
    if (c.expected == 0) {
        // Poses are compared, not joints, because a flipped wrist reaches the same target with
        // different joint values.
        EXPECT_LT(ikt::pose_error(forward_kinematics(out), target), 1e-4);
    }
}

// Clamped (6.30, -6.29, -6.30) or exactly 2 pi: no turn is counted and the
// wrist flips to stay inside the limits. Not clamped (+-6.32): the whole turn
// is counted, and joint 6 takes the turn that keeps it inside the limits.
INSTANTIATE_TEST_SUITE_P(Rows, LastJointClamp,
                         ::testing::Values(ClampCase{0.02f, 6.30f, 0}, ClampCase{0.02f, 6.283185f, 0},
                                           ClampCase{0.02f, 6.32f, 0}, ClampCase{-0.02f, -6.29f, 0},
                                           ClampCase{-0.02f, -6.30f, 0}, ClampCase{-0.02f, -6.32f, 0}));

// Over-speed test: VO65 limits (180, 180, 225, ... deg/s), period 0.002 s.
struct OverspeedCase {
    const char* name;
    // Increment per joint in rad. The list may be shorter than the joint vector; joints past its
    // end do not move.
    std::vector<float> step;
    float ratio;
    // 0 when the step is allowed, otherwise the number of the offending joint counted from 1.
    int expected;
};

class Overspeed : public ::testing::TestWithParam<OverspeedCase> {};

TEST_P(Overspeed, FirstJointTooFast)
{
    ikt::select(VO65);
    // The thresholds in the rows are worked out for this period, so the test stops here if it
    // differs.
    ASSERT_FLOAT_EQ(libalgo_get_control_loop_period(), 0.002f);
    const float from[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0, 0};
    float to[8];
    for (int i = 0; i < 8; ++i)
        to[i] = from[i] + (i < static_cast<int>(GetParam().step.size()) ? GetParam().step[i] : 0.0f);
    EXPECT_EQ(joint_overspeed_judgment(from, to, GetParam().ratio), GetParam().expected);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The allowed step is limit * period * ratio. Joint 1: 180 deg/s is 3.1416 rad/s, times 0.002 s
// and 5 gives 0.0314 rad, so 0.031 passes and 0.0315 fails. Joint 3: 225 deg/s gives 0.0393 rad,
// so 0.039 passes and 0.040 fails. The sign of a step does not matter. With a negative, zero or
// NaN ratio any movement is refused, but a negative one still accepts equal vectors. A NaN step is
// refused as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, Overspeed,
    ::testing::Values(OverspeedCase{"Equal", {}, 5.0f, 0},
                      OverspeedCase{"WithinJoint1", {0.031f, -0.031f}, 5.0f, 0},
                      OverspeedCase{"Joint1", {0.0315f}, 5.0f, 1},
                      OverspeedCase{"Joint3FasterLimit", {0.03f, 0.03f, 0.039f}, 5.0f, 0},
                      OverspeedCase{"Joint3", {0.0f, 0.0f, -0.040f, 0.05f}, 5.0f, 3},
                      OverspeedCase{"NegativeRatioAnyStep", {0.0f, 0.0f, 0.0f, 1e-5f}, -1.0f, 4},
                      OverspeedCase{"NegativeRatioEqual", {}, -1.0f, 0},
                      OverspeedCase{"ZeroRatio", {0.0f, 1e-6f}, 0.0f, 2},
                      OverspeedCase{"NaNRatio", {0.0f, 0.0f, 1e-4f}, kNaN, 3},
                      OverspeedCase{"NaNStep", {0.0f, 0.0f, 0.0f, 0.0f, kNaN}, 5.0f, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Overspeed, MissingVectorIsNeverAllowed)
{
    // The -1 differs from both 0 and a joint number, so a caller that tests only for positive
    // results would take a missing vector for an allowed step.
    ikt::select(VO65);
    const float q[8] = {0};
    EXPECT_EQ(joint_overspeed_judgment(nullptr, q, 5.0f), -1);
    EXPECT_EQ(joint_overspeed_judgment(q, nullptr, 5.0f), -1);
}

TEST(SearchSettings, StrategyAndRange)
{
    // Choosing a strategy also resets the range: 1 gives the narrow 0.013, while 0 and the
    // unlisted value 2 give 3.14.
    ikine_set_7dof_solver_search_strategy(0);
    EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 0);
    EXPECT_FLOAT_EQ(ikine_get_solution_range_di75(), 3.14f);
    ikine_set_7dof_solver_search_strategy(1);
    EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 1);
    EXPECT_FLOAT_EQ(ikine_get_solution_range_di75(), 0.013f);
    ikine_set_7dof_solver_search_strategy(2);
    EXPECT_FLOAT_EQ(ikine_get_solution_range_di75(), 3.14f);

    // The coupling works the other way too: setting a range picks the strategy. 1.0 selects 1, 1.5
    // selects 0, and NaN ends up at 1.
    ikine_set_solution_range_di75(1.0f);
    EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 1);
    EXPECT_FLOAT_EQ(ikine_get_solution_range_di75(), 1.0f);
    ikine_set_solution_range_di75(1.5f);
    EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 0);
    ikine_set_solution_range_di75(kNaN);
    EXPECT_EQ(ikine_get_7dof_solver_search_strategy(), 1);
    // The settings outlive the test, so the strategy is set once more to replace the NaN range
    // with the default of strategy 1.
    ikine_set_7dof_solver_search_strategy(1);
}

// Angles and offsets lie within +-2. C++ leaves the evaluation order of the u(rng) arguments open,
// so even with a fixed seed a test must not rely on particular matrices.
Eigen::Matrix4d random_transform(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    Eigen::Matrix4d T = Eigen::Matrix4d::Identity();
    T.block<3, 3>(0, 0) = zyx(u(rng), u(rng), u(rng));
    T.block<3, 1>(0, 3) = Eigen::Vector3d(u(rng), u(rng), u(rng));
    return T;
}

TEST(Utils, MarrMultipliesHomogeneousTransforms)
{
    std::mt19937 rng(9);
    for (int k = 0; k < 20; ++k) {
        const Eigen::Matrix4d A = random_transform(rng), B = random_transform(rng);
        float a[16], b[16], out[16];
        for (int i = 0; i < 16; ++i) {
            // Row-major layout: i = 7 is row 1, column 3, the y translation.
            a[i] = static_cast<float>(A(i / 4, i % 4));
            b[i] = static_cast<float>(B(i / 4, i % 4));
        }
        a[12] = b[13] = 7.0f; // the last rows are not read
        const Eigen::Matrix4d C = A * B;
        marr_m(a, b, out);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(out[i], C(i / 4, i % 4), 1e-5);
        // The output overlaps the first input, so entries must not be overwritten while still
        // needed. The last row is compared too: a[12] still holds 7 here and has to come out as 0.
        marr_m(a, b, a); // in place
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(a[i], C(i / 4, i % 4), 1e-5);
    }
}

TEST(Utils, ZeroVector)
{
    Mat v = vec_zeros(3);
    EXPECT_EQ(utils_is_zero_vec(v), 1);
    // Brackets the tolerance on an entry: 1e-9 counts as nonzero and 1e-11 as zero. An empty
    // matrix, checked last, counts as a zero vector.
    v.data[2][0] = 1e-9f;
    EXPECT_EQ(utils_is_zero_vec(v), 0);
    v.data[2][0] = 1e-11f;
    EXPECT_EQ(utils_is_zero_vec(v), 1);
    EXPECT_EQ(utils_is_zero_vec(mat_init(0, 0)), 1);
}

Mat to_mat(const Eigen::Matrix4d& T)
{
    Mat m = mat_zeros(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.data[i][j] = static_cast<float>(T(i, j));
    return m;
}

TEST(Utils, AngleAxisDifference)
{
    std::mt19937 rng(13);
    for (int k = 0; k < 50; ++k) {
        const Eigen::Matrix4d A = random_transform(rng);
        Eigen::Matrix4d B = random_transform(rng);
        // Argument order sets the sign: the result leads from A to B, with the translation B - A
        // in rows 0 to 2 and the rotation vector of B * A^T in rows 3 to 5.
        const Mat d = utils_angle_axis_diff(to_mat(A), to_mat(B));
        ASSERT_EQ(d.rows, 6);
        ASSERT_EQ(d.cols, 1);
        const Eigen::AngleAxisd aa(Eigen::Matrix3d(B.block<3, 3>(0, 0) * A.block<3, 3>(0, 0).transpose()));
        const Eigen::Vector3d rv = aa.angle() * aa.axis();
        if (aa.angle() > 3.1)
            continue; // near pi the axis sign is arbitrary
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(d.data[i][0], B(i, 3) - A(i, 3), 1e-5);
            EXPECT_NEAR(d.data[3 + i][0], rv(i), 2e-4);
        }
    }
    // Equal rotations and a half turn about x.
    const Eigen::Matrix4d A = Eigen::Matrix4d::Identity();
    // At zero angle the axis is undefined; a division by the vanishing sine would give NaN, which
    // fails this comparison.
    EXPECT_NEAR(utils_angle_axis_diff(to_mat(A), to_mat(A)).data[3][0], 0.0f, 1e-7);
    Eigen::Matrix4d H = Eigen::Matrix4d::Identity();
    // H becomes diag(1, -1, -1), a rotation by pi. Its antisymmetric part is zero, so the axis
    // cannot be read from there, yet the result must be (pi, 0, 0).
    H(1, 1) = H(2, 2) = -1.0;
    const Mat h = utils_angle_axis_diff(to_mat(A), to_mat(H));
    EXPECT_NEAR(h.data[3][0], ikt::kPi, 1e-6);
    EXPECT_NEAR(h.data[4][0], 0.0, 1e-6);
    EXPECT_NEAR(h.data[5][0], 0.0, 1e-6);
    // An input that is not 4x4 is answered with a matrix of zero rows, which callers can test for.
    EXPECT_EQ(utils_angle_axis_diff(mat_init(3, 3), to_mat(A)).rows, 0);
}

} // namespace
