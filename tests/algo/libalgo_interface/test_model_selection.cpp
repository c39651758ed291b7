// Which (robot type, sensor) pairs load defaults, and what a reset leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "libalgo_interface.h"

namespace {

// Typed from the product table: dof per type and the sensors each accepts
// (_B, _ZF, _SF, ISF); 0 dof means the type is refused.
struct PairRow {
    // Kept as a plain int since the rows also hold 11 and -1; the test casts it to RobotType at
    // the call.
    int type;
    int dof;
    // Indexed by the sensor value itself, so it may be read only for sensors 0 to 3.
    bool sensor[4];
    // Drops the range check on the sensor: type 9 is expected to load even with sensor 4, 7 or -1.
    bool any_sensor;
};

const PairRow kPairs[] = {
    {0, 6, {true, true, true, true}, false},     // VO65
    {1, 7, {true, true, true, true}, false},     // DI75
    {2, 0, {false, false, false, false}, false}, // DUR63I
    {3, 6, {true, true, true, true}, false},     // ZUZ63OD
    {4, 6, {true, true, true, false}, false},    // DAZ63IVI
    {5, 6, {true, true, true, true}, false},     // ZOD65
    {6, 6, {true, false, false, false}, false},  // RIV62
    {7, 7, {true, false, false, false}, false},  // RAV72
    {8, 6, {true, true, true, true}, false},     // ZAD63
    {9, 7, {true, true, true, true}, true},      // UNIVERSAL
    {10, 6, {true, true, true, true}, false},    // DOD63UV
    {11, 0, {false, false, false, false}, false},
    {-1, 0, {false, false, false, false}, false},
};

const int kSensors[] = {0, 1, 2, 3, 4, 7, -1};

// Compares without a tolerance, so a matrix computed from small leftover angles fails. The size is
// tested first, and another shape returns false before an entry is read.
bool is_identity4(const Matrix& m)
{
    if (m.irow != 4 || m.iline != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m.data[i][j] != (i == j ? 1.0f : 0.0f))
                return false;
    return true;
}

TEST(ModelSelection, SupportedPairMatrixGivesResultAndDof)
{
    for (const PairRow& row : kPairs) {
        for (int sensor : kSensors) {
            const bool in_range = sensor >= 0 && sensor <= 3;
            // The short circuit keeps sensors 4, 7 and -1 from indexing the array. Type 4 with
            // sensor 3 is in range but false in its row, so -1 is expected; type 9 with sensor 7
            // passes through any_sensor and expects 0 and dof 7.
            const bool ok = row.dof > 0 && (row.any_sensor || (in_range && row.sensor[sensor]));
            // Start from a loaded model so that a refusal visibly drops dof to 0.
            ASSERT_EQ(libalgo_set_robot_and_sensor_type(DI75, _B), 0);
            const int rc = libalgo_set_robot_and_sensor_type(static_cast<RobotType>(row.type),
                                                             static_cast<SensorType>(sensor));
            SCOPED_TRACE(testing::Message() << "type " << row.type << " sensor " << sensor);
            EXPECT_EQ(rc, ok ? 0 : -1);
            EXPECT_EQ(libalgo_get_rbt_dof(), ok ? row.dof : 0);
            // The requested type and sensor are stored even when the pair is refused, so these
            // getters do not tell whether a model is loaded; the dof does.
            EXPECT_EQ(libalgo_get_robot_type(), row.type);
            EXPECT_EQ(libalgo_get_sensor_type(), sensor);
            // A refusal must also wipe the live values of the DI75 loaded just before, in all
            // eight slots and not just up to the dof.
            if (!ok) {
                DH dh;
                libalgo_get_dh_value(&dh);
                float lim[8];
                libalgo_get_jointlim_max(lim);
                TcpCfg tcp;
                libalgo_get_tcp_config(&tcp);
                for (int j = 0; j < 8; ++j) {
                    EXPECT_EQ(dh.d[j], 0.0f);
                    EXPECT_EQ(dh.offset[j], 0.0f);
                    EXPECT_EQ(lim[j], 0.0f);
                }
                EXPECT_EQ(tcp.linear_vel_limit, 0.0f);
            }
        }
    }
}

TEST(ModelSelection, InitAndClearSelectVo65WithoutSensor)
{
    // Starts from a model with 7 dof, so the 6 read below can only come from libalgo_init.
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(RAV72, _B), 0);
    EXPECT_EQ(libalgo_init(), 0);
    EXPECT_EQ(libalgo_get_robot_type(), VO65);
    EXPECT_EQ(libalgo_get_sensor_type(), _B);
    EXPECT_EQ(libalgo_get_rbt_dof(), 6);
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(DI75, _SF), 0);
    EXPECT_EQ(libalgo_clear(), 0);
    EXPECT_EQ(libalgo_get_robot_type(), VO65);
    EXPECT_EQ(libalgo_get_rbt_dof(), 6);
}

// Every application setting must be gone after a model selection.
TEST(ModelSelection, ResetClearsEverySettingAndRestoresBaseState)
{
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
    const Coord frame = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    libalgo_set_tool_cs_params(&frame);
    libalgo_set_work_cs_params(&frame);
    const Euler inst = {0.3f, 0.2f, 0.1f};
    libalgo_set_robot_install_angle(&inst);
    const PayloadCfg load = {2.0f, {0.1f, 0.2f, 0.3f}, {1, 2, 3, 4, 5, 6}, 0.05f};
    libalgo_set_payload_params(&load);
    libalgo_set_safety_level(5);
    libalgo_set_dynamics_model_type(2);
    libalgo_set_system_all_dof(9);
    libalgo_set_is_avoid_Singularity(1);
    libalgo_set_control_loop_period(0.001f);
    float factors[14];
    for (float& f : factors)
        f = 0.7f;
    libalgo_set_drag_regulation_factor(factors);
    float thr[7][3];
    for (auto& r : thr)
        r[0] = r[1] = r[2] = 3.0f;
    libalgo_set_user_collision_threshold(thr);
    RobotState fb;
    std::memset(&fb, 0, sizeof(fb));
    fb.fb_position[0] = 1.0f;
    fb.joint_enable_state = 1;
    libalgo_update_feedback_data(&fb);

    // Selects the same pair again: the reset must happen even though neither type nor sensor
    // changes.
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);

    // The period returns to a base value of 0.002, not to zero, after the 0.001 set above.
    EXPECT_EQ(libalgo_get_control_loop_period(), 0.002f);
    float g[3];
    libalgo_get_robot_gravity_acc(g);
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_EQ(g[1], 0.0f);
    // With the install angle gone, gravity lies along negative z alone.
    EXPECT_EQ(g[2], -9.81f);
    Matrix m;
    libalgo_get_tool_cs_matrix(&m);
    EXPECT_TRUE(is_identity4(m));
    libalgo_get_work_cs_to_base_matrix(&m);
    EXPECT_TRUE(is_identity4(m));
    libalgo_get_robot_install_angle_matrix(&m);
    EXPECT_TRUE(is_identity4(m));

    PayloadCfg p;
    libalgo_get_payload_params(&p);
    const PayloadCfg zero_load = {};
    // A byte comparison covers every payload field at once; a leftover in any of them fails it.
    EXPECT_EQ(std::memcmp(&p, &zero_load, sizeof(p)), 0);
    Coord c;
    libalgo_get_tool_cs_params(&c);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.rz, 0.0f);
    libalgo_get_work_cs_params(&c);
    EXPECT_EQ(c.y, 0.0f);
    Euler e;
    libalgo_get_robot_install_angle(&e);
    EXPECT_EQ(e.rx, 0.0f);
    EXPECT_EQ(libalgo_get_safety_level(), 0);
    EXPECT_EQ(libalgo_get_dynamics_model_type(), 0);
    // This count is a setting apart from the dof of the robot: it falls from 9 to 0 while
    // libalgo_get_rbt_dof still gives 6.
    EXPECT_EQ(libalgo_get_system_all_dof(), 0);
    EXPECT_EQ(libalgo_get_is_avoid_Singularity(), 0);
    EXPECT_EQ(libalgo_get_rbt_dof(), 6);

    DynParam dyn;
    libalgo_get_dynamics_params(&dyn);
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(dyn.k_g[j], 0.0f);
        EXPECT_EQ(dyn.k_f[j], 0.0f);
    }
    libalgo_get_user_collision_threshold(thr);
    // The array still holds the 3.0 sent earlier, so a zero here must have been written by the
    // getter.
    EXPECT_EQ(thr[3][1], 0.0f);
    RobotState back;
    libalgo_get_robot_feedback_data(&back);
    EXPECT_EQ(back.fb_position[0], 0.0f);
    EXPECT_EQ(back.joint_enable_state, 0);
}

TEST(ModelSelection, RefusedModelKeepsPreviousSnapshots)
{
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(ZUZ63OD, _ZF), 0);
    DH before;
    libalgo_get_dh_params_default(&before);
    float links_before[80] = {};
    libalgo_get_link_dynamics_params_default(links_before);

    EXPECT_EQ(libalgo_set_robot_and_sensor_type(DUR63I, _B), -1);
    EXPECT_EQ(libalgo_get_rbt_dof(), 0);
    DH after;
    libalgo_get_dh_params_default(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(DH)), 0);
    // A known value of the ZUZ63OD set, which rules out that the two snapshots match merely
    // because both are empty.
    EXPECT_FLOAT_EQ(after.d[5], 0.123f);

    // With dof 0 the store has nothing to compare and nothing to copy.
    EXPECT_EQ(libalgo_check_dh_params_is_default(), 1);
    libalgo_set_dh_params_default();
    DH dh;
    libalgo_get_dh_value(&dh);
    // The refusal zeroes d and offset in the live DH, as the pair matrix test checks. Equality
    // with the snapshot here therefore means that the restore does bring back the ZUZ63OD values,
    // although the dof is still 0.
    EXPECT_EQ(std::memcmp(&dh, &before, sizeof(DH)), 0);
}

TEST(ModelSelection, LoadedModelMatchesItsSnapshot)
{
    for (int type = 0; type <= 10; ++type) {
        // Type 2 is refused with every sensor and is skipped; the other ten types accept _B and
        // are compared.
        if (libalgo_set_robot_and_sensor_type(static_cast<RobotType>(type), _B) != 0)
            continue;
        SCOPED_TRACE(type);
        EXPECT_EQ(libalgo_check_dh_params_is_default(), 1);
        DH a, b;
        libalgo_get_dh_value(&a);
        libalgo_get_dh_params_default(&b);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(DH)), 0);
        for (int j = 0; j < 8; ++j) {
            // The error terms of a freshly loaded model are zero in all eight slots, so no earlier
            // calibration carries over.
            EXPECT_EQ(a.err_d[j], 0.0f);
            EXPECT_EQ(a.err_theta[j], 0.0f);
        }
    }
}

} // namespace
