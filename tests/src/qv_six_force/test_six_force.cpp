// The load calibration on a sensor that sees a known load: four poses, each
// settled for 1000 ms, and the identified load against the one simulated.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../qv_motion_management/motion_test_util.h"
#include "force_sensor.h"
#include "qv_motion_management.h"
#include "qv_six_force.h"

using mtest::LogWatch;

namespace {

// A load of mass kMass whose centre sits at kCentre in the sensor frame,
// on a sensor with offsets kOffset.
constexpr double kMass = 1.5, kG = 9.81;
const double kCentre[3] = {0.01, -0.02, 0.05};
const double kOffset[6] = {0.4, -0.3, 1.2, 0.02, -0.01, 0.03};
// The sensor's origin above its measuring point (the six-axis sensor's).
constexpr double kOriginZ = 0.0245;

void cross(const double* a, const double* b, double* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The raw wrench the sensor reports at joints q (degrees); about_origin:
// the moment about the sensor's origin instead of its measuring point.
void sensor_wrench(const float* q, float* out, bool about_origin = false)
{
    Pose p = invoke_forward_kinematics(q);
    double w = p.quaternion.w, x = p.quaternion.x, y = p.quaternion.y, z = p.quaternion.z;
    double R[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                      {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                      {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    double g[3];
    for (int i = 0; i < 3; i++)
        g[i] = R[2][i] * -kMass * kG; // R^T (0, 0, -m g)
    double t[3];
    cross(kCentre, g, t);
    double f[3] = {g[0] + kOffset[0], g[1] + kOffset[1], g[2] + kOffset[2]};
    const double origin[3] = {0, 0, about_origin ? 0.0 : kOriginZ};
    double shift[3];
    cross(origin, f, shift);
    for (int i = 0; i < 3; i++) {
        out[i] = (float)f[i];
        out[3 + i] = (float)(t[i] + kOffset[3 + i] + shift[i]);
    }
}

class SixForce : public ::testing::Test {
protected:
    void SetUp() override
    {
        mtest::reset_motion_state();
        invoke_libalgo_set_robot_type("VO65", "6F");
        const float start[6] = {0, 0, 90, 0, 60, 0};
        for (int j = 0; j < 6; j++)
            QvBaseData::joint_info[j].pos = start[j];
    }
    void TearDown() override { mtest::reset_motion_state(); }

    float poses[4][10] = {{0, 0, 90, 0, 90, 0},
                          {0, 0, 90, 0, 0, 0},
                          {0, 0, 90, 90, 45, 0},
                          {30, -20, 70, -60, 30, 90}};

    // Ticks the state machine with the arm following its commands exactly.
    // Returns the ticks run; quiet[k] counts the ticks without a command
    // after the arm arrived at pose k.
    int run(int max_ticks, int quiet[4])
    {
        qvStateMachine& sm = QvBaseData::qvMotionHandle;
        int k = 0, pose = -1;
        while (sm.funCurrentMode() != 0 && k++ < max_ticks) {
            sensor_wrench(QvBaseData::joints_current, QvBaseData::force);
            bool looping = sm.funcGetCurrenStatus() == LOOP;
            if (sm.funcRun() != 0)
                sm.funcDelete();
            JointPosServoCmd c;
            if (QvBaseData::queue_joint_cmd.try_dequeue(c)) {
                for (int j = 0; j < 6; j++) {
                    QvBaseData::joint_info[j].pos = c.pos[j];
                    QvBaseData::joints_current[j] = c.pos[j];
                }
                pose = -1;
                for (int p = 0; p < 4; p++)
                    if (std::memcmp(c.pos, poses[p], 6 * sizeof(float)) == 0)
                        pose = p;
            } else if (pose >= 0 && looping) {
                quiet[pose]++;
            }
        }
        return k;
    }
};

TEST_F(SixForce, IdentifiesTheSimulatedLoad)
{
    for (int j = 0; j < 6; j++)
        QvBaseData::joints_current[j] = QvBaseData::joint_info[j].pos;
    LogWatch log;
    ASSERT_EQ(six_force_start(poses), 0);
    int quiet[4] = {};
    run(200000, quiet);
    ASSERT_EQ(QvBaseData::qvMotionHandle.funCurrentMode(), 0);
    for (int p = 0; p < 4; p++)
        EXPECT_EQ(quiet[p], 1000) << p; // 1000 ms of settling at 1 ms per tick

    // One report, with the four poses, the wrench recorded at each and the result.
    auto reports = qv_pub_calls().six_cfg;
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second, 1);
    EXPECT_EQ(log.count("six force result is 1"), 1);
    const FORCE_SET_POSE& set = reports[0].first;
    for (int p = 0; p < 4; p++) {
        float want[6];
        sensor_wrench(poses[p], want, true);
        for (int j = 0; j < 6; j++)
            EXPECT_FLOAT_EQ(set.target[p][j], poses[p][j]) << p << " " << j;
        EXPECT_EQ(set.target[p][6], 0.0f) << p;
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(set.force_data[p][k], want[k], 1e-4) << p << " " << k;
        for (int k = 3; k < 6; k++)
            EXPECT_NEAR(set.force_data[p][k], want[k], 1e-5) << p << " " << k;
    }
    Algo_Center_G c = libalgo_get_sensor_calibration_data();
    EXPECT_NEAR(c.rx, kCentre[0], 1e-3);
    EXPECT_NEAR(c.ry, kCentre[1], 1e-3);
    EXPECT_NEAR(c.rz, kCentre[2], 1e-3);
    EXPECT_NEAR(c.G_b.data[2][0], -kMass * kG, 1e-2);
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(c.f0[i], kOffset[i], 1e-3) << i;
}

TEST_F(SixForce, StopAbandonsAndAnotherModeBlocksTheStart)
{
    ASSERT_EQ(six_force_start(poses), 0);
    EXPECT_EQ(six_force_start(poses), -1);
    int quiet[4] = {};
    run(300, quiet);
    six_force_stop();
    // The arm brakes from its way to the first pose (at most 20 deg/s at
    // 600 deg/s^2), then the calibration is reported failed.
    run(10, quiet);
    EXPECT_NE(QvBaseData::qvMotionHandle.funCurrentMode(), 0);
    run(100, quiet);
    EXPECT_EQ(QvBaseData::qvMotionHandle.funCurrentMode(), 0);
    ASSERT_EQ(qv_pub_calls().six_cfg.size(), 1u);
    EXPECT_EQ(qv_pub_calls().six_cfg[0].second, 0);
    six_force_stop(); // nothing runs: nothing happens
    run(10, quiet);
    EXPECT_EQ(qv_pub_calls().six_cfg.size(), 1u);
}

} // namespace
