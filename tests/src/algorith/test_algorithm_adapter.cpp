// The adapters: name tables, unit conversions, error codes and what reaches
// the library, read back through the library's own getters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../qv_motion_management/motion_test_util.h"
#include "libalgo_interface.h"
#include "qv_algorithm.h"

using mtest::LogWatch;

namespace {

// Radians per degree. Expected library values are degrees times this factor, and a division by it
// goes back.
constexpr double kDeg = M_PI / 180.0;

// The library and QvBaseData keep their state in globals, so it is reset on both sides of each
// test. Without that, the robot type or limits set by one test would leak into the next.
class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override { mtest::reset_motion_state(); }
    void TearDown() override { mtest::reset_motion_state(); }
};

// Needs no fixture, as it only looks names up. A name that matches no entry falls back to VO65 or
// _B without an error. The match is exact: "UNIVERSA" gives UNIVERSAL while "UNIVERSAL" falls
// back, and "6FB" gives ISF while "6fb" falls back. An enumerator's own spelling need not be a key
// either, as DOD63UV is reached through "DUD63".
TEST(AdapterNames, ModelAndSensorTables)
{
    struct {
        const char* name;
        RobotType type;
    } models[] = {{"VO65", VO65},       {"DI75", DI75},         {"DUR63I", DUR63I},
                  {"ZUZ63OD", ZUZ63OD}, {"DUD63", DOD63UV},     {"ZOD65", ZOD65},
                  {"RIV62", RIV62},     {"RAV72", RAV72},       {"ZAD63", ZAD63},
                  {"REV73_E", DI75},    {"RID73_U", DI75},      {"UNIVERSA", UNIVERSAL},
                  {"UNIVERSAL", VO65},  {"DAZ63IVI", VO65},     {"", VO65},
                  {"vo65", VO65},       {"DOD63UV", VO65}};
    for (const auto& m : models)
        EXPECT_EQ(invoke_robot_type_of(m.name), m.type) << m.name;
    struct {
        const char* name;
        SensorType type;
    } sensors[] = {{"B", _B}, {"ZF", _ZF}, {"6F", _SF}, {"6FB", ISF}, {"6fb", _B}, {"", _B}};
    for (const auto& s : sensors)
        EXPECT_EQ(invoke_sensor_type_of(s.name), s.type) << s.name;
}

// RID73_U shares the library type DI75 with REV73_E. The seven joints are read from the library,
// so the selection must have taken effect there and not just in the adapter.
TEST_F(AdapterTest, RobotSelectionReachesTheLibrary)
{
    EXPECT_EQ(invoke_libalgo_set_robot_type("RID73_U", "6F"), 0);
    EXPECT_EQ(libalgo_get_robot_type(), DI75);
    EXPECT_EQ(libalgo_get_sensor_type(), _SF);
    EXPECT_EQ(libalgo_get_rbt_dof(), 7);
}

// The setter converts alpha and offset in place, so the caller's record holds radians afterwards
// and passing it a second time would convert it twice. For i = 1 an alpha of 90 becomes 1.5708,
// and for i = 2 an offset of -60 becomes -1.0472. The lengths in d pass through unchanged.
TEST_F(AdapterTest, DhAnglesBecomeRadiansInTheCallersRecord)
{
    DH dh = {};
    libalgo_get_dh_value(&dh);
    DH given = dh;
    for (int i = 0; i < 6; i++) {
        given.alpha[i] = 90.0f * (i % 2);
        given.offset[i] = -30.0f * i;
    }
    EXPECT_EQ(invoke_libalgo_set_dh_params(&given), 0);
    DH back = {};
    libalgo_get_dh_value(&back);
    for (int i = 0; i < 6; i++) {
        EXPECT_NEAR(given.alpha[i], 90.0 * (i % 2) * kDeg, 1e-6);
        EXPECT_NEAR(back.offset[i], -30.0 * i * kDeg, 1e-6);
        EXPECT_FLOAT_EQ(back.d[i], dh.d[i]);
    }
}

TEST_F(AdapterTest, LimitsInDegreesLibraryInRadians)
{
    // The two entries not listed are zero, and only the first eight are compared. Reading through
    // both getters separates the conversions: 170 degrees is 2.967 in the library and 170 again
    // through the adapter.
    const float max_deg[10] = {170, 120, 150, 180, 90, 360, 10, 20};
    invoke_libalgo_set_jointlim_max(max_deg);
    float lib[8] = {};
    libalgo_get_jointlim_max(lib);
    float back[8] = {};
    invoke_libalgo_get_jointlim_max(back);
    for (int i = 0; i < 8; i++) {
        EXPECT_NEAR(lib[i], max_deg[i] * kDeg, 1e-6) << i;
        EXPECT_NEAR(back[i], max_deg[i], 1e-4) << i;
    }
    // The setter converts but its getter does not, so the pair is no round trip: 225 goes in and
    // 3.927 comes out.
    const float vel_deg[10] = {180, 180, 180, 225, 225, 225, 0, 0};
    invoke_libalgo_set_joint_vel_maxlim(vel_deg);
    float vel[8] = {};
    invoke_libalgo_get_joint_vel_maxlim(vel); // radians, unconverted
    EXPECT_NEAR(vel[3], 225 * kDeg, 1e-6);
}

TEST_F(AdapterTest, InstallAngleRoundTripAndNullPointer)
{
    // Degrees go in and the library holds radians: -20 is stored as -0.349.
    invoke_libalgo_set_robot_install_angle(10, -20, 30);
    Euler e = {};
    libalgo_get_robot_install_angle(&e);
    EXPECT_NEAR(e.ry, -20 * kDeg, 1e-6);
    float u = 1, v = 2, h = 3;
    // One null pointer makes the getter write nothing at all. The other two outputs keep their
    // starting values 1 and 3, which differ from the stored 10 and 30 so that a partial write
    // would show.
    invoke_libalgo_get_robot_install_angle(&u, nullptr, &h);
    EXPECT_EQ(u, 1);
    EXPECT_EQ(h, 3);
    invoke_libalgo_get_robot_install_angle(&u, &v, &h);
    EXPECT_NEAR(u, 10, 1e-4);
    EXPECT_NEAR(v, -20, 1e-4);
    EXPECT_NEAR(h, 30, 1e-4);
}

TEST_F(AdapterTest, ToolPayloadAndTcpLimits)
{
    // The frame is passed on without conversion, so rz stays 0.3. The first load value arrives as
    // the mass and the fourth as the third centre of mass coordinate; the inertia is left at zero.
    ToolFrame tool;
    tool.frame = {0.01f, 0.02f, 0.15f, 0.1f, 0.2f, 0.3f};
    tool.load = {1.5f, 0.001f, 0.002f, 0.05f};
    invoke_libalgo_set_tool_cs_params(tool);
    Coord c = {};
    libalgo_get_tool_cs_params(&c);
    EXPECT_FLOAT_EQ(c.z, 0.15f);
    EXPECT_FLOAT_EQ(c.rz, 0.3f);
    PayloadCfg p = {};
    libalgo_get_payload_params(&p);
    EXPECT_FLOAT_EQ(p.mass, 1.5f);
    EXPECT_FLOAT_EQ(p.com[2], 0.05f);
    EXPECT_FLOAT_EQ(p.inertia[0], 0.0f);

    // invoke_set_tcp_cpnfig takes no arguments and reads these global fields, so they have to be
    // set before the call.
    QvBaseData::arm_config.tail_max_line_speed = 0.5f;
    QvBaseData::arm_config.tail_max_line_acc = 2.0f;
    QvBaseData::arm_config.tail_max_angular_speed = 1.5f;
    QvBaseData::arm_config.tail_max_angular_acc = 3.0f;
    invoke_set_tcp_cpnfig();
    TcpCfg t = {};
    libalgo_get_tcp_config(&t);
    EXPECT_FLOAT_EQ(t.linear_vel_limit, 0.5f);
    EXPECT_FLOAT_EQ(t.angular_acc_limit, 3.0f);
}

TEST_F(AdapterTest, IdentificationParametersAreRepacked)
{
    // Each value encodes its own index, so a swapped row or joint shows up. The coefficients come
    // in as [row][joint] and are stored as [joint][row]: coef[2][3] = 33 ends up in th[3][2].
    // Likewise fc[4] = 5 becomes joint_param[4][0].
    Dynamics_Parameter p = {};
    for (int j = 0; j < 10; j++) {
        p.fc[j] = 1 + j;
        p.ki[j] = 0.1f * (j + 1);
        p.coef[0][j] = 10 + j;
        p.coef[1][j] = 20 + j;
        p.coef[2][j] = 30 + j;
    }
    LogWatch log;
    invoke_libalgo_set_dynamics_identification_params(p);
    EXPECT_EQ(invoke_libalgo_get_dynamics_model_type(), 2);
    float th[7][3] = {};
    libalgo_get_user_collision_threshold(th);
    for (int j = 0; j < 7; j++) {
        EXPECT_FLOAT_EQ(th[j][0], 10.0f + j);
        EXPECT_FLOAT_EQ(th[j][2], 30.0f + j);
    }
    DynParam dp = {};
    libalgo_get_dynamics_params(&dp);
    EXPECT_FLOAT_EQ(dp.joint_param[4][0], 5.0f);
    EXPECT_FLOAT_EQ(dp.k_i[4], 0.5f);
    // The number after "dynamic" is the zero-based index: fc[5] is 1 + 5 = 6.
    EXPECT_EQ(log.count("dynamic 5 fc 6.000000"), 1);
    EXPECT_EQ(log.count("libalgo_get_user_collision_threshold 7 0.000000 0.000000 0.000000"), 1);
    EXPECT_EQ(log.count("robot_type 0 sensor_type 0"), 1);
}

TEST_F(AdapterTest, InverseKinematicsRoundTripAndItsErrors)
{
    // The target pose is computed from these angles, so a correct solution is known beforehand.
    // The reference passed to the solver is only 0.01 degrees off, which keeps the speed check
    // quiet.
    const float q_ref[10] = {10, -20, 30, 5, 40, -15};
    float near[10] = {};
    for (int i = 0; i < 6; i++)
        near[i] = q_ref[i] + 0.01f;
    Pose target = invoke_forward_kinematics(q_ref);

    float out[10] = {};
    EXPECT_EQ(invoke_inverse_kinematics_with_judgment_overspeed(near, &target, out, 0), 0);
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(out[i], q_ref[i], 1e-2) << i;
    EXPECT_EQ(QvBaseData::sys_err, 0);

    // A solution 30 degrees away is more than five periods of motion.
    float far[10] = {};
    for (int i = 0; i < 6; i++)
        far[i] = q_ref[i] - 30;
    LogWatch log;
    // Cleared so that the angle checked below must come from this call. The overspeed error is
    // returned together with the solution, not instead of it.
    std::memset(out, 0, sizeof(out));
    EXPECT_EQ(invoke_inverse_kinematics_with_judgment_overspeed(far, &target, out, 0), -3);
    EXPECT_EQ(QvBaseData::sys_err, ENUM_OVERSPEED_ERROR);
    EXPECT_NEAR(out[0], q_ref[0], 1e-2); // degrees all the same
    EXPECT_EQ(log.count("over speed"), 1);
    // The plain adapter does not judge the speed and records nothing.
    QvBaseData::sys_err = 0;
    // sys_err was set to 0 just before; otherwise the old overspeed code would hide whether this
    // call records anything.
    EXPECT_EQ(invoke_inverse_kinematics(far, &target, out, 0), 0);
    EXPECT_EQ(QvBaseData::sys_err, 0);

    // Only x is moved, far out of the arm's reach, so no solution exists. sys_err is 0 at this
    // point, which proves that the IK code was stored by this call.
    Pose away = target;
    away.position.x = 10.0f;
    EXPECT_NE(invoke_inverse_kinematics_with_judgment_overspeed(near, &away, out, 0), 0);
    EXPECT_EQ(QvBaseData::sys_err, ENUM_IK_ERROR);
    EXPECT_EQ(log.count("ENUM_IK_ERROR error"), 1);
}

TEST_F(AdapterTest, ForwardKinematicsEulerMatchesItsQuaternion)
{
    const float q[10] = {0, 0, 90, 0, 90, 0};
    Pose p = invoke_forward_kinematics(q);
    Quat back = euler_to_quat(p.euler.rx, p.euler.ry, p.euler.rz);
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1
    // and its absolute value is compared.
    float dot = back.w * p.quaternion.w + back.x * p.quaternion.x + back.y * p.quaternion.y +
                back.z * p.quaternion.z;
    EXPECT_NEAR(std::fabs(dot), 1.0, 1e-5);
}

TEST_F(AdapterTest, QueuePointGetsAStartPointAndClampedRatios)
{
    // The ring must be empty here, because the extra start point is added only ahead of the first
    // queued move.
    invoke_initialize_trajectory();
    invoke_libalgo_clear_input_point();
    float cmd[10] = {1, 2, 3, 4, 5, 6};
    PLAN_INPUT_POINT pt = {};
    pt.input_condition = Joint_Mode;
    for (int i = 0; i < 6; i++)
        pt.joint[i] = 20.0f + i;
    pt.ratio_v = 3;
    pt.ratio_a = 0.5f;
    pt.Blend_r = 2;
    EXPECT_EQ(invoke_libalgo_add_queue_point(pt, cmd), 1);
    // One call has stored two points, the start built from cmd and then the move itself. They
    // leave in that order.
    ASSERT_EQ(libalgo_get_trajectory_end_point_number(), 2);
    PLAN_INPUT_POINT start = {};
    PLAN_INPUT_POINT move = {};
    ASSERT_EQ(dequeue_point(&start), 1);
    ASSERT_EQ(dequeue_point(&move), 1);
    EXPECT_EQ(start.input_condition, Joint_Mode);
    // The start takes its joints from cmd, here cmd[2] = 3 degrees in radians, and its pose from
    // the forward kinematics of the same angles.
    EXPECT_NEAR(start.joint[2], 3 * kDeg, 1e-6);
    EXPECT_FLOAT_EQ(start.ratio_v, 3.0f); // as given
    Pose fk = invoke_forward_kinematics(cmd);
    EXPECT_NEAR(start.pose_ahead[0].position.x, fk.position.x, 1e-6);
    EXPECT_NEAR(move.joint[5], 25 * kDeg, 1e-6);
    // Ratios and blend are limited to 1 for the move: 3 becomes 1, Blend_r 2 becomes 1, and 0.5
    // stays.
    EXPECT_FLOAT_EQ(move.ratio_v, 1.0f);
    EXPECT_FLOAT_EQ(move.ratio_a, 0.5f);
    EXPECT_FLOAT_EQ(move.Blend_r, 1.0f);
    float target[10] = {20, 21, 22, 23, 24, 25};
    // The joint move was queued without a pose, so this one was worked out from its target angles,
    // 20 to 25 degrees.
    EXPECT_NEAR(move.pose_ahead[0].position.z, invoke_forward_kinematics(target).position.z, 1e-6);

    // A line keeps its position and gets the quaternion of its Euler angles.
    PLAN_INPUT_POINT line = {};
    line.input_condition = Line_Mode;
    line.pose_ahead[0].position = {0.3f, 0.1f, 0.4f};
    line.pose_ahead[0].euler = {0.1f, 0.2f, 0.3f};
    line.ratio_v = line.ratio_a = 0.5f;
    EXPECT_EQ(invoke_libalgo_add_queue_point(line, cmd), 1);
    // Two again, because both earlier points were taken out and the line found an empty ring.
    ASSERT_EQ(libalgo_get_trajectory_end_point_number(), 2);
    dequeue_point(&start);
    dequeue_point(&move);
    Quat q = euler_to_quat(0.1f, 0.2f, 0.3f);
    EXPECT_FLOAT_EQ(move.pose_ahead[0].quaternion.w, q.w);
    EXPECT_FLOAT_EQ(move.pose_ahead[0].position.x, 0.3f);
}

// The first call uses two slots and later ones use one each, so the limit of 299 is reached after
// 298 accepted moves. The refused calls add nothing to the sum. The ring is emptied at the end so
// that no points stay in the library.
TEST_F(AdapterTest, FullRingRefusesThePoint)
{
    invoke_initialize_trajectory();
    invoke_libalgo_clear_input_point();
    float cmd[10] = {};
    PLAN_INPUT_POINT pt = {};
    pt.input_condition = Joint_Mode;
    pt.ratio_v = pt.ratio_a = 0.5f;
    int accepted = 0;
    for (int i = 0; i < 300; i++)
        accepted += invoke_libalgo_add_queue_point(pt, cmd);
    EXPECT_EQ(accepted, 298); // plus the start point: 299 slots
    EXPECT_EQ(libalgo_get_trajectory_end_point_number(), 299);
    invoke_libalgo_clear_input_point();
}

TEST_F(AdapterTest, QuickStopWorkedNumber)
{
    // 0.5 rad/s at 10.471975 rad/s^2 and 1 ms: 48 periods, re-fitted, and
    // a braking distance of 0.5 x 0.048 / 2 rad.
    float speeds[7] = {(float)(0.5 / kDeg), 0, 0, 0, 0, 0, 0};
    float angles[7] = {10, 20, 30, 0, 0, 0, 0};
    int calls = 0;
    TRAJECTORY_OUT out = {};
    // One call is one period. The cap of 1000 keeps a planner that never finishes from hanging the
    // test.
    do {
        out = invoke_stop_joint(speeds, angles);
        calls++;
    } while (out.flag_finish != TRAJECTORY_ALL_OVER && calls < 1000);
    EXPECT_EQ(calls, 48);
    // 0.5 / 10.471975 is 0.04775 s, rounded up to 48 periods. The distance of 0.012 rad is 0.6875
    // degrees, so the joint ends near 10.6875, while a joint without speed stays where it was.
    EXPECT_NEAR(out.joint_cmd[0], 10 + 0.012 / kDeg, 1e-3);
    EXPECT_NEAR(out.joint_cmd[1], 20, 1e-4);
    EXPECT_NEAR(out.joint_velocity[0], 0, 1e-3);
}

TEST_F(AdapterTest, JogStepsInDegrees)
{
    invoke_singnal_joint_init(10, 0.2f);
    float speed = 0, angle = 0;
    float last = 10;
    for (int k = 0; k < 200; k++) {
        ASSERT_EQ(invoke_singnal_joint_working(2, POSITIVE, TEACH_CONTINUE, &speed, &angle), 0);
        // The slack of 1e-4 only absorbs rounding; the jog may not step backwards.
        EXPECT_GE(angle, last - 1e-4);
        last = angle;
    }
    EXPECT_GT(angle, 10.0f);
    // Upper bound from 200 periods of 1 ms at 180 degrees per second, which is 36 degrees, plus
    // one degree of margin: 47.
    EXPECT_LT(angle, 11.0f + 200 * 0.001 * 180);
    int finished = 0;
    // After TEACH_OVER the joint still needs periods to brake, so the call is repeated until it
    // returns 1, within a fixed limit.
    for (int k = 0; k < 5000 && !finished; k++)
        finished = invoke_singnal_joint_working(2, POSITIVE, TEACH_OVER, &speed, &angle);
    EXPECT_EQ(finished, 1);
}

TEST_F(AdapterTest, CalibrationResultIsLogged)
{
    FORCE_SET_POSE set = {};
    LogWatch log;
    // The test does not fix the outcome for this empty data set. It checks that the log agrees
    // with the returned code, where every value except 1 must be logged as failed.
    uint8_t r = invoke_libalgo_set_sensor_calibration_data(&set);
    EXPECT_EQ(log.count("sensor_calibration joint 3"), 1);
    EXPECT_EQ(log.count("calibration_result " + std::to_string(r)), 1);
    EXPECT_EQ(log.count("sensor_calibration failed"), r == 1 ? 0 : 1);
}

} // namespace
