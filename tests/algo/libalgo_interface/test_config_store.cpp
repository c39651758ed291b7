// Setters, getters and the conversions made at set time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "libalgo_interface.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The store is reached through free functions without a handle, so settings outlive a test.
// Loading VO65 before each one gives a six-axis arm with its defaults to start from, and a fatal
// failure here makes googletest skip the test body.
class ConfigStore : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0); }
};

// Independent oracle: R = Rz(c) Ry(b) Rx(a) multiplied out in double.
void euler_zyx(double a, double b, double c, double R[3][3])
{
    // The rotation about x is applied first and the one about z last, all about fixed axes. The
    // third row of the product is (-sin b, cos b sin a, cos b cos a), which is the row the gravity
    // checks depend on.
    const double Rx[3][3] = {{1, 0, 0}, {0, cos(a), -sin(a)}, {0, sin(a), cos(a)}};
    const double Ry[3][3] = {{cos(b), 0, sin(b)}, {0, 1, 0}, {-sin(b), 0, cos(b)}};
    const double Rz[3][3] = {{cos(c), -sin(c), 0}, {sin(c), cos(c), 0}, {0, 0, 1}};
    // T collects Ry * Rx by addition, so it has to start at zero.
    double T[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                T[i][j] += Ry[i][k] * Rx[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The caller passes R uninitialised, so each element is cleared before its sum is
            // built.
            R[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                R[i][j] += Rz[i][k] * T[k][j];
        }
}

TEST_F(ConfigStore, InstallAngleGivesMatrixAndGravity)
{
    struct Case {
        float rx, ry, rz;
        float g[3];
    };
    // Expected gravity is -9.81 times the third row of R. With ry = 90 degrees that row is (-1, 0,
    // 0), giving +9.81 on x; with rx = 180 degrees it is (0, 0, -1), giving +9.81 on z. A turn
    // about z alone leaves gravity as it was.
    const Case cases[] = {
        {0.0f, static_cast<float>(kPi / 2), 0.0f, {9.81f, 0.0f, 0.0f}},
        {static_cast<float>(kPi / 2), 0.0f, 0.0f, {0.0f, -9.81f, 0.0f}},
        {static_cast<float>(kPi), 0.0f, 0.0f, {0.0f, 0.0f, 9.81f}},
        {0.0f, 0.0f, 1.2f, {0.0f, 0.0f, -9.81f}},
    };
    for (const Case& c : cases) {
        const Euler e = {c.rx, c.ry, c.rz};
        libalgo_set_robot_install_angle(&e);
        float g[3];
        libalgo_get_robot_gravity_acc(g);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(g[i], c.g[i], 1e-5);
        // A rotation keeps the length of a vector, so the magnitude must stay 9.81 whatever the
        // mounting.
        EXPECT_NEAR(std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]), 9.81, 1e-5);
        Matrix m;
        libalgo_get_robot_install_angle_matrix(&m);
        // The matrix is homogeneous 4x4. Mounting has no translation, so the last column and the
        // last row are zero apart from the 1 in the corner.
        ASSERT_EQ(m.irow, 4);
        ASSERT_EQ(m.iline, 4);
        double R[3][3];
        euler_zyx(c.rx, c.ry, c.rz, R);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(m.data[i][j], R[i][j], 1e-6);
            EXPECT_EQ(m.data[i][3], 0.0f);
            EXPECT_EQ(m.data[3][i], 0.0f);
        }
        EXPECT_EQ(m.data[3][3], 1.0f);
        Euler back;
        libalgo_get_robot_install_angle(&back);
        // The angle must come back exactly as it was set. Working it out from the matrix would not
        // do, since at ry = 90 degrees the angles rx and rz cannot be told apart.
        EXPECT_EQ(back.ry, c.ry);
    }
}

TEST_F(ConfigStore, InstallGravityIsBaseFrameImageOfWorldGravity)
{
    // With three non-zero angles, a transposed matrix or a wrong multiplication order gives a
    // different vector, which the single-axis cases above might not reveal.
    const Euler e = {0.4f, -0.7f, 2.1f};
    libalgo_set_robot_install_angle(&e);
    double R[3][3];
    euler_zyx(e.rx, e.ry, e.rz, R);
    float g[3];
    libalgo_get_robot_gravity_acc(g);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(g[i], R[2][i] * -9.81, 1e-5); // R^T (0, 0, -9.81)
}

TEST_F(ConfigStore, ToolFrameMatrixAndWorkFrameInverse)
{
    // The first frame is a pure shift, the second mixes everything, and the third has angles
    // beyond 90 degrees.
    const Coord frames[] = {
        {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.1f, -0.2f, 0.35f, 0.3f, -0.4f, 1.9f},
        {-0.5f, 0.25f, 0.0f, 3.0f, 1.2f, -2.5f},
    };
    for (const Coord& f : frames) {
        libalgo_set_tool_cs_params(&f);
        libalgo_set_work_cs_params(&f);
        Matrix tool, work;
        libalgo_get_tool_cs_matrix(&tool);
        // The tool matrix is the frame itself, [R p], while the work matrix is the inverse, [R^T
        // -R^T p]. The same input goes to both setters so that the two conventions can be compared
        // side by side.
        libalgo_get_work_cs_to_base_matrix(&work);
        ASSERT_EQ(work.irow, 4);
        ASSERT_EQ(work.iline, 4);
        double R[3][3];
        euler_zyx(f.rx, f.ry, f.rz, R);
        const double p[3] = {f.x, f.y, f.z};
        for (int i = 0; i < 3; ++i) {
            double t = 0;
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(tool.data[i][j], R[i][j], 1e-6);
                // The inverse of a rotation is its transpose, hence the swapped indices.
                EXPECT_NEAR(work.data[i][j], R[j][i], 1e-6);
                // t builds row i of -R^T p. For the first frame R is the identity and p is (1, 0,
                // 0), so t is -1 in the first row.
                t -= R[j][i] * p[j];
            }
            EXPECT_NEAR(tool.data[i][3], p[i], 1e-7);
            EXPECT_NEAR(work.data[i][3], t, 1e-6);
        }
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(tool.data[3][j], j == 3 ? 1.0f : 0.0f);
            EXPECT_EQ(work.data[3][j], j == 3 ? 1.0f : 0.0f);
        }
        Coord back;
        libalgo_get_work_cs_params(&back);
        // The parameters must come back bit for bit, untouched by the matrix computed from them.
        EXPECT_EQ(std::memcmp(&back, &f, sizeof(Coord)), 0);
        libalgo_get_tool_cs_params(&back);
        EXPECT_EQ(std::memcmp(&back, &f, sizeof(Coord)), 0);
    }
    // The plain shift: base (1, 0, 0) is the work frame's origin.
    const Coord shift = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    libalgo_set_work_cs_params(&shift);
    Matrix work;
    libalgo_get_work_cs_to_base_matrix(&work);
    EXPECT_EQ(work.data[0][3], -1.0f);
    // A negated zero passes here as well, because -0.0f compares equal to 0.0f.
    EXPECT_EQ(work.data[1][3], 0.0f);
    EXPECT_EQ(work.data[2][3], 0.0f);
}

TEST_F(ConfigStore, DragFactorsReplaceNearZeroModelFactorBelowDof)
{
    struct Case {
        int joint;
        float k_g;
        float stored;
    };
    // A gravity factor with a magnitude below 0.001 becomes 1, and the bound itself is kept. The
    // rule goes by magnitude: -0.0009 is replaced while -0.002 stays. Joint index 5 is the last
    // one below dof 6, so index 6 keeps its zero.
    const Case cases[] = {
        {2, 0.0f, 1.0f}, {2, 0.0005f, 1.0f}, {2, -0.0009f, 1.0f}, {2, -0.002f, -0.002f},
        {2, 0.001f, 0.001f}, {5, 0.0f, 1.0f}, {6, 0.0f, 0.0f}, // joint 7 of a six-axis arm
    };
    for (const Case& c : cases) {
        float f[14];
        // The setter takes one flat array: seven gravity factors followed by seven friction
        // factors.
        for (int j = 0; j < 7; ++j) {
            f[j] = 0.5f;
            f[7 + j] = 0.0f; // friction factors are kept as given, zero included
        }
        f[c.joint] = c.k_g;
        libalgo_set_drag_regulation_factor(f);
        DynParam d;
        libalgo_get_dynamics_params(&d);
        SCOPED_TRACE(testing::Message() << "joint " << c.joint << " k_g " << c.k_g);
        EXPECT_EQ(d.k_g[c.joint], c.stored);
        EXPECT_EQ(d.k_f[c.joint], 0.0f);
        // The store has an eighth slot which the fourteen inputs do not reach, so it keeps its
        // zero.
        EXPECT_EQ(d.k_g[7], 0.0f);
    }
}

TEST_F(ConfigStore, ScalarSettersWithTheirResultCodes)
{
    struct ModelCase {
        int in, out;
    };
    // In these cases 2 is taken as given and anything else falls back to 1. The return value is
    // the type now in force, not an error code.
    for (const ModelCase& c : {ModelCase{0, 1}, ModelCase{1, 1}, ModelCase{2, 2}, ModelCase{5, 1}, ModelCase{-2, 1}}) {
        EXPECT_EQ(libalgo_set_dynamics_model_type(c.in), c.out);
        EXPECT_EQ(libalgo_get_dynamics_model_type(), c.out);
    }

    struct LevelCase {
        int level, rc, stored;
    };
    // Levels 0 to 8 are accepted. A rejected level leaves the previous one in place, so the rows
    // depend on their order: 9 and -1 still read back 3, and the last row still reads back 0.
    const LevelCase levels[] = {{3, 0, 3}, {9, -1, 3}, {-1, -1, 3}, {8, 0, 8}, {0, 0, 0}, {65535, -1, 0}};
    for (const LevelCase& c : levels) {
        // The casts turn -1 into 65535, and 65535 ends up as 65535 too, so both rows pass the same
        // argument.
        EXPECT_EQ(libalgo_set_safety_level(static_cast<uint16_t>(static_cast<int16_t>(c.level))), c.rc) << c.level;
        EXPECT_EQ(libalgo_get_safety_level(), c.stored);
    }

    struct DofCase {
        int n, rc, stored;
    };
    // A refused count keeps the one before it, so 5 and -1 both read back the 6 set by the first
    // row.
    const DofCase dofs[] = {{6, 0, 6}, {5, -1, 6}, {-1, -1, 6}, {7, 0, 7}};
    for (const DofCase& c : dofs) {
        EXPECT_EQ(libalgo_set_system_all_dof(c.n), c.rc) << c.n;
        EXPECT_EQ(libalgo_get_system_all_dof(), c.stored);
    }

    libalgo_set_control_loop_period(0.001f);
    EXPECT_EQ(libalgo_get_control_loop_period(), 0.001f);
    libalgo_set_is_avoid_Singularity(1);
    EXPECT_EQ(libalgo_get_is_avoid_Singularity(), 1);
}

TEST_F(ConfigStore, DhSetterCopiesSevenJointsAndKeepsErrorTerms)
{
    DH comp;
    std::memset(&comp, 0, sizeof(comp));
    // Each joint gets its own error term, 0.01 for the first up to 0.08 for the eighth, so a
    // shifted copy would be noticed.
    for (int j = 0; j < 8; ++j)
        comp.err_d[j] = comp.err_a[j] = comp.err_alpha[j] = comp.err_theta[j] = 0.01f * (j + 1);
    comp.d[0] = 99.0f; // not a compensation term
    // The compensation goes in before the nominal values, because the point is that the second
    // setter leaves it alone.
    libalgo_set_dh_compensation_value(&comp);

    DH in;
    for (int j = 0; j < 8; ++j) {
        in.d[j] = 1.0f + j;
        in.a[j] = 2.0f + j;
        in.alpha[j] = 3.0f + j;
        in.offset[j] = 4.0f + j;
        // These error terms must be ignored. If the setter copied the whole struct, -5 would show
        // up in the checks below.
        in.err_d[j] = in.err_a[j] = in.err_alpha[j] = in.err_theta[j] = -5.0f;
    }
    libalgo_set_dh_params(&in);
    DH out;
    libalgo_get_dh_value(&out);
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(out.d[j], in.d[j]);
        EXPECT_EQ(out.a[j], in.a[j]);
        EXPECT_EQ(out.alpha[j], in.alpha[j]);
        EXPECT_EQ(out.offset[j], in.offset[j]);
        EXPECT_FLOAT_EQ(out.err_d[j], 0.01f * (j + 1));
        EXPECT_FLOAT_EQ(out.err_theta[j], 0.01f * (j + 1));
    }
    // The eighth entries belong to no arm and stay.
    EXPECT_EQ(out.d[7], 0.0f);
    EXPECT_EQ(out.offset[7], 0.0f);
    // The eighth error term was given as 0.08 but must not arrive, since compensation also covers
    // seven joints.
    EXPECT_EQ(out.err_d[7], 0.0f);
    // The nominal values no longer match the model, so the check must report 0.
    EXPECT_EQ(libalgo_check_dh_params_is_default(), 0);

    DH got;
    // Filling the bytes with 0x7f gives a huge but finite float. It can be compared with ==, which
    // a NaN marker could not, and it shows which fields the getter leaves unwritten.
    std::memset(&got, 0x7f, sizeof(got));
    const float marker = got.d[0];
    libalgo_get_dh_compensation_value(&got);
    // The getter fills in just the error terms of seven joints, so d and the eighth entry keep the
    // marker.
    EXPECT_EQ(got.d[0], marker);
    EXPECT_FLOAT_EQ(got.err_a[6], 0.07f);
    EXPECT_EQ(got.err_a[7], marker);

    // Going back to the defaults replaces the nominal values and the error terms together, after
    // which the check reports 1 again.
    libalgo_set_dh_params_default();
    libalgo_get_dh_value(&out);
    EXPECT_EQ(libalgo_check_dh_params_is_default(), 1);
    EXPECT_EQ(out.err_d[0], 0.0f); // the snapshot carries zero error terms
    EXPECT_FLOAT_EQ(out.d[0], 0.2405f);
}

TEST_F(ConfigStore, DhCheckSeesTheSmallestChangeBelowDofOnly)
{
    DH dh;
    libalgo_get_dh_value(&dh);
    dh.alpha[6] = 1.0f; // beyond dof 6
    libalgo_set_dh_params(&dh);
    EXPECT_EQ(libalgo_check_dh_params_is_default(), 1);
    // nextafter moves the value by a single float step, so the check has to compare exactly and
    // not within a tolerance. The changed alpha of the seventh joint is still in place and still
    // does not count.
    dh.a[2] = std::nextafter(dh.a[2], 1.0f);
    libalgo_set_dh_params(&dh);
    EXPECT_EQ(libalgo_check_dh_params_is_default(), 0);
}

TEST_F(ConfigStore, FeedbackIsStoredInModelingAngles)
{
    DH dh;
    libalgo_get_dh_value(&dh); // VO65: offsets 0, 90, 90, 0, 0, 0 degrees
    RobotState s;
    std::memset(&s, 0, sizeof(s));
    for (int j = 0; j < 8; ++j) {
        // Reference positions have another scale and sign than the feedback positions, so swapping
        // the two would be caught.
        s.fb_position[j] = 0.1f * j;
        s.ref_position[j] = -0.2f * j;
        s.fb_current[j] = 1.5f;
    }
    s.joint_enable_state = 0x3f;
    s.fb_force.Fz = 4.0f;
    // Offsets beyond dof must not leak into entries 6 and 7.
    dh.offset[6] = 1.0f;
    libalgo_set_dh_params(&dh);
    // The offsets are added when the feedback is stored, so the DH values must be set before this
    // call.
    libalgo_update_feedback_data(&s);

    RobotState back;
    libalgo_get_robot_feedback_data(&back);
    float cur[8];
    // The planner's joint values stay in user angles, without the offset, while the feedback
    // record is read back in modeling angles.
    libalgo_get_trajectory_planning_joint_cur(cur);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(back.fb_position[j], s.fb_position[j] + dh.offset[j]);
        EXPECT_EQ(back.ref_position[j], s.ref_position[j] + dh.offset[j]);
        EXPECT_EQ(cur[j], s.fb_position[j]);
    }
    // Joint 2 carries an offset of 90 degrees: 0.1 + 1.5708 = 1.6708. Joint 1 has none and stays
    // at 0.
    EXPECT_FLOAT_EQ(back.fb_position[1], static_cast<float>(0.1 + kPi / 2));
    EXPECT_FLOAT_EQ(back.fb_position[0], 0.0f);
    // Beyond dof 6 the feedback positions are copied without an offset, even though offset[6] was
    // set to 1, and the planner entries are zero.
    for (int j = 6; j < 8; ++j) {
        EXPECT_EQ(back.fb_position[j], s.fb_position[j]);
        EXPECT_EQ(cur[j], 0.0f);
    }
    // Fields that are not angles pass through unchanged.
    EXPECT_EQ(back.fb_current[3], 1.5f);
    EXPECT_EQ(back.joint_enable_state, 0x3f);
    EXPECT_EQ(back.fb_force.Fz, 4.0f);

    // A joint reported at user angle 0 with offset pi/2 sits at pi/2.
    std::memset(&s, 0, sizeof(s));
    libalgo_update_feedback_data(&s);
    libalgo_get_robot_feedback_data(&back);
    libalgo_get_trajectory_planning_joint_cur(cur);
    EXPECT_FLOAT_EQ(back.fb_position[2], static_cast<float>(kPi / 2));
    EXPECT_EQ(cur[2], 0.0f);
}

// This is a plain TEST because the fixture would load a model, and the case needs the state after
// a failed load.
TEST(ConfigStoreNoModel, FeedbackWithoutModelIsAPlainCopy)
{
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(DUR63I, _B), -1);
    RobotState s;
    std::memset(&s, 0, sizeof(s));
    s.fb_position[0] = 0.5f;
    libalgo_update_feedback_data(&s);
    RobotState back;
    libalgo_get_robot_feedback_data(&back);
    EXPECT_EQ(back.fb_position[0], 0.5f);
    float cur[8];
    libalgo_get_trajectory_planning_joint_cur(cur);
    // With no joints configured nothing is handed to the planner, so its entry is zero although
    // the feedback says 0.5.
    EXPECT_EQ(cur[0], 0.0f);
    // Zero is accepted as the joint count while no model is loaded.
    EXPECT_EQ(libalgo_set_system_all_dof(0), 0);
}

TEST_F(ConfigStore, JointDirectionKeepsSignOnZeroAndNaN)
{
    // Zero and NaN are not less than zero, so they count as +1. Just the sign matters: 2.5 becomes
    // 1 and -0.001 becomes -1. The -1 for the seventh joint is beyond dof 6 and reads back as +1.
    const float in[8] = {0.0f, -3.0f, 2.5f, NAN, -0.001f, 0.0f, -1.0f, -1.0f};
    libalgo_set_joint_direction(in);
    // The 9s mark entries the getter does not write.
    float out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    libalgo_get_joint_direction(out);
    const float expect[7] = {1, -1, 1, 1, -1, 1, 1}; // joint 7 is beyond dof 6
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ(out[j], expect[j]) << j;
    EXPECT_EQ(out[7], 9.0f); // seven signs only
}

TEST_F(ConfigStore, LimitsInUserAndModelingConvention)
{
    float mx[8], mn[8], v[8], a[8];
    for (int j = 0; j < 8; ++j) {
        // Each array gets its own pattern of eight values, so limits stored under the wrong kind
        // or joint do not pass.
        mx[j] = 1.0f + j;
        mn[j] = -1.0f - j;
        v[j] = 0.5f * j;
        a[j] = 10.0f + j;
    }
    libalgo_set_jointlim_max(mx);
    libalgo_set_jointlim_min(mn);
    libalgo_set_joint_vel_maxlim(v);
    libalgo_set_joint_acc_maxlim(a);
    float out[8];
    DH dh;
    libalgo_get_dh_value(&dh);
    // Limits are kept for eight entries whatever the dof, unlike the joint directions, which stop
    // at seven.
    libalgo_get_jointlim_max(out);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(out[j], mx[j]);
    libalgo_get_jointlim_min(out);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(out[j], mn[j]);
    libalgo_get_joint_vel_maxlim(out);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(out[j], v[j]);
    libalgo_get_joint_acc_maxlim(out);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(out[j], a[j]);
    // Modeling limits are the user limits plus the joint offset. Both sides do the same float
    // addition, so exact comparison works.
    libalgo_get_modeling_jointlim_max(out);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(out[j], mx[j] + dh.offset[j]);
    libalgo_get_modeling_jointlim_min(out);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(out[j], mn[j] + dh.offset[j]);
    // Joint 2 has a lower limit of -2 and an offset of 90 degrees: -2 + 1.5708 is about -0.4292.
    EXPECT_FLOAT_EQ(out[1], static_cast<float>(-2.0 + kPi / 2));

    // The joint record carries its reserved members along with the limits.
    JointCfgData cfg;
    libalgo_get_joint_config(3, &cfg);
    EXPECT_EQ(cfg.jointlim_max, 4.0f);
    EXPECT_EQ(cfg.joint_acc_maxlim, 13.0f);
    cfg.reserved_0 = 7.0f;
    cfg.reserved_16 = -7.0f;
    cfg.joint_vel_maxlim = 0.25f;
    // 7 is the last valid index. Writing there must carry over the reserved members too, which the
    // byte comparison below confirms.
    libalgo_set_joint_config(7, &cfg);
    JointCfgData back;
    libalgo_get_joint_config(7, &back);
    EXPECT_EQ(std::memcmp(&back, &cfg, sizeof(cfg)), 0);
    // The record and the array getters look at the same stored limits, so a change made through
    // one is seen through the other.
    libalgo_get_joint_vel_maxlim(out);
    EXPECT_EQ(out[7], 0.25f);
    // Seventeen floats without padding mean that memcmp compares nothing but real members.
    static_assert(sizeof(JointCfgData) == 17 * sizeof(float), "seventeen floats");

    // Indices outside 0..7 are ignored rather than written past the table.
    JointCfgData probe = cfg;
    libalgo_set_joint_config(8, &cfg);
    libalgo_set_joint_config(-1, &cfg);
    libalgo_get_joint_config(8, &probe);
    EXPECT_EQ(std::memcmp(&probe, &cfg, sizeof(cfg)), 0);
}

TEST_F(ConfigStore, IdentificationAndLinkParameters)
{
    float p[49];
    // The 49 values are laid out as seven joints of five parameters (100 to 134), then seven k_i
    // (135 to 141), then seven k_l (142 to 148). Parameter 3 of joint index 2 is 100 + 10 + 3 =
    // 113.
    for (int i = 0; i < 49; ++i)
        p[i] = 100.0f + i;
    libalgo_set_dynamics_identification_params(p);
    DynParam d;
    libalgo_get_dynamics_params(&d);
    for (int j = 0; j < 7; ++j) {
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(d.joint_param[j][k], 100.0f + 5 * j + k);
        EXPECT_EQ(d.k_i[j], 135.0f + j);
        EXPECT_EQ(d.k_l[j], 142.0f + j);
    }
    // The eighth joint slot is not part of the 49 values and stays zero.
    EXPECT_EQ(d.k_i[7], 0.0f);
    EXPECT_EQ(d.joint_param[7][0], 0.0f);
    EXPECT_FLOAT_EQ(d.link_dyn_param[9], 1.51f); // link parameters untouched

    float links[80];
    // Counting down from zero makes each value tell its own index, so entry 59 must read -59.
    for (int i = 0; i < 80; ++i)
        links[i] = -static_cast<float>(i);
    libalgo_set_link_dynamics_params(links);
    libalgo_get_dynamics_params(&d);
    // Six joints of ten values make 60 entries. The remaining 20 inputs are dropped and their
    // slots stay zero.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(d.link_dyn_param[i], links[i]);
    for (int i = 60; i < 80; ++i)
        EXPECT_EQ(d.link_dyn_param[i], 0.0f); // dof x 10 only
    float out[80] = {};
    libalgo_get_link_dynamics_params(out);
    EXPECT_EQ(out[59], -59.0f);

    // The default comes from the loaded model, so the first link's mass at index 9 and the sixth
    // link's at index 59 return.
    libalgo_set_link_dynamics_params_default();
    libalgo_get_link_dynamics_params(out);
    EXPECT_FLOAT_EQ(out[9], 1.51f);
    EXPECT_FLOAT_EQ(out[59], 0.107f);
    float def[80] = {};
    libalgo_get_link_dynamics_params_default(def);
    // The separate getter for the defaults must agree with what the reset put in place, over the
    // 60 values in use.
    EXPECT_EQ(std::memcmp(def, out, sizeof(float) * 60), 0);
}

TEST_F(ConfigStore, CopiesInAndOut)
{
    const PayloadCfg load = {1.25f, {0.01f, -0.02f, 0.03f}, {1e-3f, 0, 0, 2e-3f, 0, 3e-3f}, 0.04f};
    libalgo_set_payload_params(&load);
    PayloadCfg p;
    libalgo_get_payload_params(&p);
    EXPECT_EQ(std::memcmp(&p, &load, sizeof(p)), 0);

    const TcpCfg tcp = {0.5f, 2.0f, 1.0f, 3.0f};
    libalgo_set_tcp_config(&tcp);
    TcpCfg t;
    // The getter also returns the pointer it was given, so it can be used inside an expression.
    EXPECT_EQ(libalgo_get_tcp_config(&t), &t);
    EXPECT_EQ(std::memcmp(&t, &tcp, sizeof(t)), 0);

    float thr[7][3];
    for (int j = 0; j < 7; ++j)
        for (int k = 0; k < 3; ++k)
            thr[j][k] = 10.0f * j + k;
    libalgo_set_user_collision_threshold(thr);
    float back[7][3] = {};
    libalgo_get_user_collision_threshold(back);
    EXPECT_EQ(std::memcmp(back, thr, sizeof(thr)), 0);

    const float cmd[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The command is an eight-entry copy with no cut at dof 6, unlike the planner's current joint
    // values.
    libalgo_set_trajectory_planning_joint_cmd(cmd);
    float c[8] = {};
    libalgo_get_trajectory_planning_joint_cmd(c);
    EXPECT_EQ(std::memcmp(c, cmd, sizeof(cmd)), 0);
}

} // namespace
