// Force-sensor pipeline and load identification on a synthetic sensor: a
// known load (mass, centre of mass, zero offsets) at known poses gives the
// raw readings; frames are checked against rotations built here by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include "force_sensor.h"
#include "libalgo_interface.h"
#include "qvix_kinematics.h"

namespace {

// Builds wrench readings from a known load, sends them through the library's smoothing, load
// identification and frame changes, and compares the outcome with plain double arithmetic.
// reading() is the common data source: calibration_record() collects it into pose sets, settle()
// pushes it through the smoothing window, and the tests look for the Load they started from.
// Robot, sensor, calibration and samples live in the library between calls, so the fixture selects
// a pair and clears the calibration around each test. A test has to select first, calibrate next,
// and feed samples before it reads a wrench or shifts the zero.
const double kG = 9.81;

struct Rot {
    double m[3][3];
};

// Returns Rz * Ry * Rx, which turns about the fixed x axis first, then y, then z. With rz a
// quarter turn and the rest zero, the x axis goes to y. The products are added up in place, so ZY
// and R must start at zero.
Rot euler_rot(double rx, double ry, double rz)
{
    const double cx = std::cos(rx), sx = std::sin(rx), cy = std::cos(ry), sy = std::sin(ry), cz = std::cos(rz),
                 sz = std::sin(rz);
    const double X[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const double Y[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    const double Z[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    double ZY[3][3] = {};
    Rot R = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                ZY[i][j] += Z[i][k] * Y[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                R.m[i][j] += ZY[i][k] * X[k][j];
    return R;
}

// Takes the rotation part of the library's forward kinematics for the selected robot, so select()
// must come first. Synthetic readings and expected frames both depend on it, which means an error
// in the kinematics itself would not show up here.
Rot flange_rot(const float q[7])
{
    const Matrix T = forward_kinematics_world_to_flange(q);
    Rot R;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R.m[i][j] = T.data[i][j];
    return R;
}

// With transposed set it applies the inverse rotation, for example base to flange. out must not be
// the same array as v, because entries of out are written while v is still being read.
void mul(const Rot& R, const double v[3], double out[3], bool transposed = false)
{
    for (int i = 0; i < 3; ++i) {
        out[i] = 0.0;
        for (int j = 0; j < 3; ++j)
            out[i] += (transposed ? R.m[j][i] : R.m[i][j]) * v[j];
    }
}

void cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Force entries come first in f0 and torque entries last. The centre of mass and the offsets are
// given in the sensor frame after any half-turn revision.
struct Load {
    double mass;
    double com[3];
    double f0[6];
};

// Its weight is 1.2 * 9.81 = 11.772 N, about four times the largest force offset.
const Load kLoad = {1.2, {0.012, -0.021, 0.047}, {2.0, -1.5, 3.0, 0.12, -0.06, 0.2}};

// The sensor's reading at q: the load's weight and the offsets, plus an
// external wrench given in the sensor frame. A sensor whose frame is turned
// half a revolution about z reports Fx, Fy, Tx, Ty negated.
void reading(const Load& L, const float q[7], const double ext[6], bool turned, float out[6])
{
    // Gravity points down in the base frame and is brought into the flange frame; its torque is
    // com × weight. For kLoad with the flange aligned to the base, Fz is -11.772 + 3.0 = -8.772 N
    // and Tx is 0.021 * 11.772 + 0.12, about 0.367 Nm.
    const double G[3] = {0.0, 0.0, -L.mass * kG};
    double g[3], cg[3];
    mul(flange_rot(q), G, g, true);
    cross(L.com, g, cg);
    for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(g[i] + L.f0[i] + ext[i]);
        out[3 + i] = static_cast<float>(cg[i] + L.f0[3 + i] + ext[3 + i]);
    }
    // Comes last so that offsets and external wrench are negated along with the weight. The
    // library's own frame revision then brings back exactly the values the Load describes.
    if (turned)
        for (int i : {0, 1, 3, 4})
            out[i] = -out[i];
}

const double kNoExt[6] = {0, 0, 0, 0, 0, 0};

// Four clearly different tilts for the identification. Arms with six joints use the first six
// columns.
const float kPoses[4][7] = {
    {0.0f, 0.3f, -0.4f, 0.2f, 0.9f, 0.1f, 0.0f},
    {0.8f, -0.5f, 0.6f, -1.2f, -0.7f, 1.4f, 0.3f},
    {-0.6f, 0.9f, 0.2f, 1.6f, 0.4f, -0.9f, -0.5f},
    {1.5f, -0.2f, -0.9f, -0.4f, 1.5f, 2.4f, 0.8f},
};
// Not one of the calibration poses, so compensation is tested where the fit has seen no data.
const float kCheckPose[7] = {-1.1f, 0.4f, 0.7f, 0.9f, -1.0f, 0.5f, 0.2f};

// Fills four poses and their noise-free readings. Only the first dof joints are copied; the rest
// stay zero from the memset, which also gives the padding a fixed value for tests that compare
// whole records byte by byte.
sensor_calibration calibration_record(const Load& L, bool turned, int dof)
{
    sensor_calibration rec;
    std::memset(&rec, 0, sizeof rec);
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < dof; ++j)
            rec.joint_angle[k].joint[j] = kPoses[k][j];
        reading(L, rec.joint_angle[k].joint, kNoExt, turned, rec.f_6[k].f);
    }
    return rec;
}

// Loading this all-zero calibration switches compensation off, since it has neither weight nor
// offsets.
Algo_Center_G zero_center()
{
    Algo_Center_G c;
    std::memset(&c, 0, sizeof c);
    return c;
}

// Fills the five-sample smoothing with one reading and runs the pipeline.
FORCE_DATA_PURE settle(const float w[6], const float q[7])
{
    // The smoothing moves on once per pipeline call, so each sample is set and then run. After
    // five rounds the window holds nothing but w; after four, an older sample would still count
    // for a fifth of the result.
    FORCE_DATA_PURE out = {};
    for (int i = 0; i < 5; ++i) {
        set_force_sensor_data(w);
        out = force_data_takeoff_extra_force_choose_coordinate_system(q);
    }
    return out;
}

// Compares bytes, so a calibration that was recomputed to nearly equal values counts as changed.
// The refusal tests need this strictness.
bool same_center(const Algo_Center_G& a, const Algo_Center_G& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// turned has to agree with what the library does for this robot and sensor, because reading() uses
// it to produce the raw, unrevised data.
struct ModelSensor {
    const char* name;
    RobotType robot;
    SensorType sensor;
    bool turned; // the sensor frame is revised by half a turn
};

void PrintTo(const ModelSensor& m, std::ostream* os)
{
    *os << m.name;
}

class ForceSensorTest : public ::testing::Test {
protected:
    // Clears the calibration after switching, so that a load identified for an earlier pair isn't
    // subtracted from the new sensor's readings.
    void select(RobotType robot, SensorType sensor)
    {
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(robot, sensor), 0);
        libalgo_set_sensor_calibration_data_zero_shift(zero_center());
    }
    void SetUp() override { select(VO65, _SF); }
    // Leaves the library without a sensor and without a calibration, so later tests don't inherit
    // an identified load.
    void TearDown() override
    {
        libalgo_set_sensor_calibration_data_zero_shift(zero_center());
        libalgo_set_robot_and_sensor_type(VO65, _B);
    }
    // Tool and work frames with rotations, so that the three frames differ.
    void set_frames()
    {
        const Coord tool = {0.01f, 0.02f, 0.15f, 0.3f, -0.5f, 1.1f};
        const Coord work = {0.4f, -0.2f, 0.1f, -0.2f, 0.4f, 2.0f};
        libalgo_set_tool_cs_params(&tool);
        libalgo_set_work_cs_params(&work);
        // Keeps the same rotations on the test side for expect_frames(). Only the angles are kept,
        // as the pipeline turns the wrench into these frames without moving its reference point.
        tool_R = euler_rot(tool.rx, tool.ry, tool.rz);
        work_R = euler_rot(work.rx, work.ry, work.rz);
    }
    // The sensor-frame wrench v as the tool and work frames see it.
    void expect_frames(const FORCE_DATA_PURE& out, const double v[6], const float q[7], double ftol, double ttol)
    {
        // The tool view is tool_R transposed times v. The work view goes through the base: flange
        // rotation first, then work_R transposed. Force and torque are turned separately with no
        // lever-arm term, each with its own tolerance.
        const Rot Rf = flange_rot(q);
        for (int part = 0; part < 2; ++part) {
            const double tol = part == 0 ? ftol : ttol;
            double t[3], w[3], wf[3];
            mul(tool_R, v + 3 * part, t, true);
            mul(Rf, v + 3 * part, wf);
            mul(work_R, wf, w, true);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(out.f_sensor[3 * part + i], v[3 * part + i], tol) << "sensor " << 3 * part + i;
                EXPECT_NEAR(out.f_tool[3 * part + i], t[i], tol) << "tool " << 3 * part + i;
                EXPECT_NEAR(out.f_work[3 * part + i], w[i], tol) << "work " << 3 * part + i;
            }
        }
    }
    Rot tool_R = euler_rot(0, 0, 0), work_R = euler_rot(0, 0, 0);
};

TEST_F(ForceSensorTest, RawStorageBySensorType)
{
    const float w[6] = {1, 2, 3, 4, 5, 6};
    float out[6];
    set_force_sensor_data(w);
    get_force_sensor_data(out);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], w[i]);
    set_imu_sensor_data(w);
    get_imu_sensor_data(out);
    EXPECT_EQ(out[4], 0.0f) << "only an integrated sensor keeps inertial data";

    select(VO65, _ZF);
    set_force_sensor_data(w);
    get_force_sensor_data(out);
    // A one-axis sensor keeps Fz alone; the other five channels are stored as zero whatever was
    // sent.
    const float zf[6] = {0, 0, 3, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], zf[i]);

    select(VO65, ISF);
    set_imu_sensor_data(w);
    get_imu_sensor_data(out);
    EXPECT_EQ(out[4], 5.0f);
}

TEST_F(ForceSensorTest, FrameRevisionOnlyForTheTurnedIntegratedSensor)
{
    // The pairs separate the two conditions: ZUZ63OD with _SF and VO65 with ISF both pass data
    // unchanged, so neither the robot nor the sensor alone triggers the turn.
    const struct {
        RobotType robot;
        SensorType sensor;
        bool turned;
    } cases[] = {{ZUZ63OD, ISF, true}, {DOD63UV, ISF, true}, {ZUZ63OD, _SF, false}, {VO65, ISF, false}, {DI75, _B, false}};
    const float w[6] = {1, 2, 3, 4, 5, 6};
    for (const auto& c : cases) {
        select(c.robot, c.sensor);
        float out[6];
        force_sensor_data_frame_revise(w, out);
        for (int i = 0; i < 6; ++i) {
            // Half a turn about z flips x and y and keeps z, for force and torque alike: 1, 2, 3,
            // 4, 5, 6 becomes -1, -2, 3, -4, -5, 6.
            const bool negated = c.turned && (i == 0 || i == 1 || i == 3 || i == 4);
            EXPECT_NEAR(out[i], negated ? -w[i] : w[i], 2e-6) << c.robot << "/" << c.sensor << " " << i;
        }
    }
}

TEST_F(ForceSensorTest, WrenchTransformationMovesAndTurnsTheWrench)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int k = 0; k < 20; ++k) {
        // Position and angles of frame b seen from frame a. The expected force is R transposed
        // times F, and the expected torque is R transposed times (tau - p × F). With p = (0.1, 0,
        // 0) and F = (0, 0, 10), p × F is (0, -1, 0), so the torque about the new origin gains 1
        // about y.
        const float pose[6] = {0.2f * u(rng), 0.2f * u(rng), 0.2f * u(rng), 3 * u(rng), 1.5f * u(rng), 3 * u(rng)};
        const float w[6] = {10 * u(rng), 10 * u(rng), 10 * u(rng), u(rng), u(rng), u(rng)};
        float W[36];
        get_wrench_transformation_matrix_a_to_b(pose, W);
        const Rot R = euler_rot(pose[3], pose[4], pose[5]);
        const double p[3] = {pose[0], pose[1], pose[2]};
        const double F[3] = {w[0], w[1], w[2]};
        double pF[3], tau[3], Fe[3], te[3];
        cross(p, F, pF);
        for (int i = 0; i < 3; ++i)
            tau[i] = w[3 + i] - pF[i];
        mul(R, F, Fe, true);
        mul(R, tau, te, true);
        for (int i = 0; i < 6; ++i) {
            double got = 0.0;
            // The matrix is stored by rows, with force before torque in both rows and columns.
            for (int j = 0; j < 6; ++j)
                got += W[i * 6 + j] * w[j];
            EXPECT_NEAR(got, i < 3 ? Fe[i] : te[i - 3], 1e-4) << k << " " << i;
        }
    }
}

TEST_F(ForceSensorTest, OriginShiftAndItsSmoothing)
{
    const struct {
        SensorType sensor;
        float offset;
    } cases[] = {{_SF, 0.0245f}, {ISF, 0.0138f}, {_B, 0.0f}};
    for (const auto& c : cases) {
        select(VO65, c.sensor);
        float w[6] = {};
        for (int i = 0; i < 5; ++i) {
            // The call replaces s with the shifted wrench, so it is set up afresh each round;
            // otherwise the shift would pile up. Five rounds also push the previous sensor's
            // samples out of the mean.
            float s[6] = {4.0f, -8.0f, 12.0f, 0.0f, 0.0f, 0.0f};
            libalgo_get_origin_calibration_force(s);
            std::memcpy(w, s, sizeof w);
        }
        // The shift is tau - p × F with p = (0, 0, offset). For _SF this gives Tx = 0.0245 * -8 =
        // -0.196 and Ty = -0.0245 * 4 = -0.098; without a sensor the offset is zero and nothing
        // changes.
        const float want[6] = {4.0f, -8.0f, 12.0f, c.offset * -8.0f, -c.offset * 4.0f, 0.0f};
        float mean[6];
        libalgo_get_origin_calibration_and_filter_force(mean);
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(w[i], want[i], 1e-5) << c.sensor << " " << i;
            EXPECT_NEAR(mean[i], want[i], 1e-5) << c.sensor << " " << i;
        }
    }
    // the calibration smoothing is the mean of the last five samples
    select(VO65, _B);
    // Six samples pass through a window of five, leaving 2 to 6 with a mean of 20 / 5 = 4. A
    // window that still held the first sample would give 3.5.
    for (int v = 1; v <= 6; ++v) {
        float s[6] = {static_cast<float>(v), 0, 0, 0, 0, 0};
        libalgo_get_origin_calibration_force(s);
    }
    float mean[6];
    libalgo_get_origin_calibration_and_filter_force(mean);
    EXPECT_FLOAT_EQ(mean[0], 4.0f);
}

TEST_F(ForceSensorTest, WithoutCalibrationThePipelineRotatesTheSmoothedRawWrench)
{
    set_frames();
    const float w[6] = {3.0f, -2.0f, 7.0f, 0.3f, 0.1f, -0.2f};
    // No calibration is loaded, so neither weight nor offset is removed, and the sensor frame
    // should show w itself.
    const FORCE_DATA_PURE out = settle(w, kCheckPose);
    const double v[6] = {w[0], w[1], w[2], w[3], w[4], w[5]};
    expect_frames(out, v, kCheckPose, 1e-4, 1e-5);

    // the smoothing advances per call: the mean of the last five readings
    const float w2[6] = {8.0f, -2.0f, 7.0f, 0.3f, 0.1f, -0.2f};
    set_force_sensor_data(w2);
    const FORCE_DATA_PURE next = force_data_takeoff_extra_force_choose_coordinate_system(kCheckPose);
    // Four samples of 3 and one of 8 are in the window: (12 + 8) / 5 = 4.
    EXPECT_NEAR(next.f_sensor[0], 4.0f, 1e-5);

    // the tool frame in the work frame at the joints of the last call
    const Matrix T = libalgo_get_matrix_work_to_tool();
    const Rot Rf = flange_rot(kCheckPose);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The product is work_R transposed, flange rotation, tool_R: from tool to flange to
            // base to work. The call takes no joints, which is why it must follow a pipeline call
            // at kCheckPose.
            double want = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    want += work_R.m[k][i] * Rf.m[k][l] * tool_R.m[l][j];
            EXPECT_NEAR(T.data[i][j], want, 1e-5);
        }
}

class LoadCalibrationTest : public ForceSensorTest, public ::testing::WithParamInterface<ModelSensor> {};

TEST_P(LoadCalibrationTest, RecoversTheLoadAndCompensatesIt)
{
    const ModelSensor& m = GetParam();
    // Replaces the default pair chosen by SetUp(). It must come before the record is built, since
    // both the kinematics and the joint count depend on the robot.
    select(m.robot, m.sensor);
    set_frames();
    sensor_calibration rec = calibration_record(kLoad, m.turned, libalgo_get_rbt_dof());
    // The record is also an output: on success the library writes the identified values into
    // rec.Center, which is compared with the stored calibration next.
    ASSERT_EQ(libalgo_set_sensor_calibration_data(&rec), SUCCESSFUL_CALIBRATION);

    const Algo_Center_G c = libalgo_get_sensor_calibration_data();
    EXPECT_TRUE(same_center(c, rec.Center));
    EXPECT_NEAR(c.G_b.data[0][0], 0.0, 1e-9);
    EXPECT_NEAR(c.G_b.data[1][0], 0.0, 1e-9);
    // G_b is the weight as a vector in the base frame, so x and y vanish and z is negative: about
    // -11.772 N, which divides back to 1.2 kg.
    EXPECT_NEAR(-c.G_b.data[2][0] / kG, kLoad.mass, 1e-3);
    EXPECT_NEAR(c.rx, kLoad.com[0], 1e-3);
    EXPECT_NEAR(c.ry, kLoad.com[1], 1e-3);
    EXPECT_NEAR(c.rz, kLoad.com[2], 1e-3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(c.f0[i], kLoad.f0[i], 1e-2) << i;
        EXPECT_NEAR(c.f0[3 + i], kLoad.f0[3 + i], 1e-3) << i;
    }

    // at a fifth pose, with sensor noise, only the noise is left
    std::mt19937 rng(11);
    // Averaging five samples brings the force noise down from 0.02 to about 0.009, so the limit of
    // 0.1 N leaves wide room for it and for the small error of the fit.
    std::normal_distribution<double> fn(0.0, 0.02), tn(0.0, 0.001);
    float w[6];
    reading(kLoad, kCheckPose, kNoExt, m.turned, w);
    FORCE_DATA_PURE out = {};
    for (int i = 0; i < 5; ++i) {
        float noisy[6];
        for (int k = 0; k < 6; ++k)
            noisy[k] = w[k] + static_cast<float>(k < 3 ? fn(rng) : tn(rng));
        set_force_sensor_data(noisy);
        out = force_data_takeoff_extra_force_choose_coordinate_system(kCheckPose);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out.f_work[i], 0.0, 0.1) << i;
        EXPECT_NEAR(out.f_work[3 + i], 0.0, 0.01) << i;
    }

    // an external wrench comes out whole in all three frames
    const double ext[6] = {5.0, -3.0, 10.0, 0.5, 0.2, -0.4};
    // Offsets and weight are subtracted while the applied wrench must remain, so this catches a
    // compensation that removes too much. settle() also clears the noisy samples from the window.
    reading(kLoad, kCheckPose, ext, m.turned, w);
    out = settle(w, kCheckPose);
    expect_frames(out, ext, kCheckPose, 0.05, 0.005);
}

INSTANTIATE_TEST_SUITE_P(Sensors, LoadCalibrationTest,
                         ::testing::Values(ModelSensor{"VO65_SF", VO65, _SF, false},
                                           ModelSensor{"ZUZ63OD_ISF", ZUZ63OD, ISF, true},
                                           ModelSensor{"DOD63UV_ISF", DOD63UV, ISF, true},
                                           ModelSensor{"DI75_ISF", DI75, ISF, false},
                                           ModelSensor{"ZOD65_SF", ZOD65, _SF, false}),
                         [](const ::testing::TestParamInfo<ModelSensor>& i) { return std::string(i.param.name); });

// Records that the identification must refuse; each starts from the good one.
struct BadRecord {
    // A name for the test report and a function that damages a good record in one particular way.
    const char* name;
    void (*spoil)(sensor_calibration&);
};

void PrintTo(const BadRecord& b, std::ostream* os)
{
    *os << b.name;
}

// Recomputes the readings after the poses were edited, so forces and poses still agree and the
// refusal can only come from the geometry of the poses.
void reread(sensor_calibration& r)
{
    for (int k = 0; k < 4; ++k)
        reading(kLoad, r.joint_angle[k].joint, kNoExt, false, r.f_6[k].f);
}

const BadRecord kBadRecords[] = {
    {"two_poses_within_0_087", [](sensor_calibration& r) {
         // Every joint of pose 2 is 0.08 away from pose 1, just inside 0.087, so the two count as
         // the same pose even though no joint angle is equal.
         for (int j = 0; j < 6; ++j)
             r.joint_angle[2].joint[j] = r.joint_angle[1].joint[j] + (j % 2 ? 0.08f : -0.08f);
         reread(r);
     }},
    {"poses_differ_only_in_joint_7", [](sensor_calibration& r) {
         // The record is for a six-joint arm, so the difference of 2.0 in joint 7 moves nothing. A
         // distance check over all seven entries would wrongly take the poses as distinct.
         for (int j = 0; j < 6; ++j)
             r.joint_angle[3].joint[j] = r.joint_angle[0].joint[j];
         r.joint_angle[3].joint[6] = 2.0f;
         reread(r);
     }},
    {"rank_two_turns_about_one_horizontal_axis", [](sensor_calibration& r) {
         // only the shoulder moves: the offset along its axis is unobservable
         for (int k = 1; k < 4; ++k) {
             std::memcpy(r.joint_angle[k].joint, r.joint_angle[0].joint, sizeof r.joint_angle[k].joint);
             // Joint 2 moves by 0.6, 1.2 and 1.8 from pose 0, far beyond the pose-distance limit,
             // so the distance check is not what refuses this record.
             r.joint_angle[k].joint[1] += 0.6f * k;
         }
         reread(r);
     }},
    {"com_fit_singular", [](sensor_calibration& r) {
         // poses 2 and 3 repeat poses 0 and 1 turned about the vertical:
         // the load is seen from two directions only
         std::memcpy(r.joint_angle[2].joint, r.joint_angle[0].joint, sizeof r.joint_angle[2].joint);
         std::memcpy(r.joint_angle[3].joint, r.joint_angle[1].joint, sizeof r.joint_angle[3].joint);
         // The added turn of 1.0 keeps the four poses apart in joint space, so the refusal has to
         // come from the fit and not from the check for repeated poses.
         r.joint_angle[2].joint[0] += 1.0f;
         r.joint_angle[3].joint[0] += 1.0f;
         reread(r);
     }},
    {"residual_above_4N", [](sensor_calibration& r) { r.f_6[2].f[2] += 12.0f; }},
    {"residual_above_0_2Nm", [](sensor_calibration& r) { r.f_6[1].f[5] += 1.5f; }},
    {"non_finite_force", [](sensor_calibration& r) { r.f_6[3].f[1] = NAN; }},
    {"non_finite_torque", [](sensor_calibration& r) { r.f_6[0].f[4] = INFINITY; }},
};

class FailedCalibrationTest : public ForceSensorTest, public ::testing::WithParamInterface<BadRecord> {};

// Loads a good calibration first so there is something to lose, then checks that the bad record is
// refused, that the stored bytes are unchanged, and that the pipeline still cancels the load with
// them.
TEST_P(FailedCalibrationTest, FailsAndKeepsTheCalibrationInForce)
{
    sensor_calibration good = calibration_record(kLoad, false, 6);
    ASSERT_EQ(libalgo_set_sensor_calibration_data(&good), SUCCESSFUL_CALIBRATION);
    const Algo_Center_G before = libalgo_get_sensor_calibration_data();

    sensor_calibration bad = calibration_record(kLoad, false, 6);
    GetParam().spoil(bad);
    EXPECT_EQ(libalgo_set_sensor_calibration_data(&bad), FAILED_CALIBRATION);
    EXPECT_TRUE(same_center(libalgo_get_sensor_calibration_data(), before));

    float w[6];
    reading(kLoad, kCheckPose, kNoExt, false, w);
    const FORCE_DATA_PURE out = settle(w, kCheckPose);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out.f_work[i], 0.0, i < 3 ? 0.05 : 0.005) << i;
}

INSTANTIATE_TEST_SUITE_P(Records, FailedCalibrationTest, ::testing::ValuesIn(kBadRecords),
                         [](const ::testing::TestParamInfo<BadRecord>& i) { return std::string(i.param.name); });

TEST_F(ForceSensorTest, NoIdentificationWithoutASensor)
{
    select(VO65, _B);
    sensor_calibration rec = calibration_record(kLoad, false, 6);
    // Kept to show that a refused call leaves the caller's record untouched. The record itself
    // would be accepted for a six-axis sensor, so the missing sensor is the reason for the
    // refusal.
    const sensor_calibration copy = rec;
    EXPECT_EQ(libalgo_set_sensor_calibration_data(&rec), FAILED_CALIBRATION);
    EXPECT_EQ(std::memcmp(&rec, &copy, sizeof rec), 0);
    EXPECT_EQ(libalgo_set_sensor_calibration_data(nullptr), FAILED_CALIBRATION);
}

TEST_F(ForceSensorTest, SixAxisZeroShiftAbsorbsADriftedOffset)
{
    sensor_calibration rec = calibration_record(kLoad, false, 6);
    ASSERT_EQ(libalgo_set_sensor_calibration_data(&rec), SUCCESSFUL_CALIBRATION);
    Load drifted = kLoad;
    const double drift[6] = {1.5, -0.7, 2.2, 0.05, 0.03, -0.08};
    for (int i = 0; i < 6; ++i)
        drifted.f0[i] += drift[i];
    float w[6];
    reading(drifted, kCheckPose, kNoExt, false, w);
    // Samples must be settled before the zero shift, which receives only the joints and so has to
    // take the force from readings already fed in. At this point the drift of 2.2 N still shows in
    // Fz.
    FORCE_DATA_PURE out = settle(w, kCheckPose);
    EXPECT_NEAR(out.f_sensor[2], drift[2], 0.02);

    force_sensor_zero_shift_processing(kCheckPose);
    out = settle(w, kCheckPose);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out.f_sensor[i], 0.0, 1e-3) << i;
    const Algo_Center_G c = libalgo_get_sensor_calibration_data();
    // Only the offsets may absorb the drift. If weight or centre of mass changed as well,
    // compensation would be right at this pose and wrong at others.
    EXPECT_FLOAT_EQ(c.rx, rec.Center.rx);
    EXPECT_FLOAT_EQ(c.G_b.data[2][0], rec.Center.G_b.data[2][0]);
}

// One-axis sensor: only Fz is measured; the fit uses poses 0 and 1.
class OneAxisTest : public ForceSensorTest {
protected:
    void SetUp() override { select(VO65, _ZF); }
    // Weighs 7.848 N. Centre of mass and the other offsets are zero because a one-axis sensor
    // could not observe them.
    Load load = {0.8, {0, 0, 0}, {0, 0, 1.7, 0, 0, 0}};
    // Fills poses 0 and 1 and leaves the other two zero. The readings still contain all six
    // channels; the identification has to ignore everything but Fz.
    sensor_calibration record(const float q0[7], const float q1[7])
    {
        sensor_calibration rec;
        std::memset(&rec, 0, sizeof rec);
        std::memcpy(rec.joint_angle[0].joint, q0, 7 * sizeof(float));
        std::memcpy(rec.joint_angle[1].joint, q1, 7 * sizeof(float));
        for (int k = 0; k < 2; ++k)
            reading(load, rec.joint_angle[k].joint, kNoExt, false, rec.f_6[k].f);
        return rec;
    }
};

// Pose 0 sees 0.7 of the weight along the sensor axis, this one all of it,
// the other way round.
const float kSensorDown[7] = {0, 0.3f, 0.98f, 0, 1.86f, 0, 0};

TEST_F(OneAxisTest, FitsWeightAndOffsetAndCompensatesFz)
{
    // Each pose gives Fz = f0 - W * r, where r is the sensor axis's vertical component. Pose 0
    // with r near 0.7 reads about -3.8 N and kSensorDown with r = -1 reads 9.55 N, so the
    // difference of 13.3 N over 1.7 gives W = 7.85 N.
    sensor_calibration rec = record(kPoses[0], kSensorDown);
    ASSERT_EQ(libalgo_set_sensor_calibration_data(&rec), SUCCESSFUL_CALIBRATION);
    const Algo_Center_G c = libalgo_get_sensor_calibration_data();
    EXPECT_NEAR(-c.G_b.data[2][0] / kG, load.mass, 1e-4);
    EXPECT_NEAR(c.f0[2], load.f0[2], 1e-4);
    // What the sensor can't measure stays exactly zero instead of receiving an estimate.
    EXPECT_EQ(c.rx, 0.0f);
    EXPECT_EQ(c.f0[0], 0.0f);

    float w[6];
    reading(load, kCheckPose, kNoExt, false, w);
    const FORCE_DATA_PURE out = settle(w, kCheckPose);
    // Fx, Fy are not measured: what is left is the weight along those axes, negated
    const double G[3] = {0, 0, -load.mass * kG};
    double g[3];
    mul(flange_rot(kCheckPose), G, g, true);
    EXPECT_NEAR(out.f_sensor[0], -g[0], 1e-4);
    EXPECT_NEAR(out.f_sensor[1], -g[1], 1e-4);
    EXPECT_NEAR(out.f_sensor[2], 0.0, 1e-4);
    for (int i = 3; i < 6; ++i)
        EXPECT_NEAR(out.f_sensor[i], 0.0f, 1e-6);
}

TEST_F(OneAxisTest, SameTiltFailsAndKeepsTheCalibration)
{
    sensor_calibration good = record(kPoses[0], kSensorDown);
    ASSERT_EQ(libalgo_set_sensor_calibration_data(&good), SUCCESSFUL_CALIBRATION);
    const Algo_Center_G before = libalgo_get_sensor_calibration_data();
    // Both poses give the same Fz equation, so weight and offset can't be told apart, however
    // exact the readings are.
    float turned[7];
    std::memcpy(turned, kPoses[0], sizeof turned);
    turned[0] += 1.0f; // about the vertical: the sensor axis keeps its tilt
    sensor_calibration bad = record(kPoses[0], turned);
    EXPECT_EQ(libalgo_set_sensor_calibration_data(&bad), FAILED_CALIBRATION);
    EXPECT_TRUE(same_center(libalgo_get_sensor_calibration_data(), before));
}

TEST_F(OneAxisTest, ZeroShiftOnlyWhileTheAxisSeesTheLoad)
{
    sensor_calibration rec = record(kPoses[0], kSensorDown);
    ASSERT_EQ(libalgo_set_sensor_calibration_data(&rec), SUCCESSFUL_CALIBRATION);
    Load drifted = load;
    drifted.f0[2] += 0.9;

    // the wrist turned a quarter: the flange axis lies horizontal
    const float level[7] = {0, 0, 0, 0, 1.5707963f, 0, 0};
    // The zero shift applies only when the flange axis has a vertical component of at least 0.1.
    // These assertions confirm that the two poses really lie on either side of that limit.
    ASSERT_LT(std::fabs(flange_rot(level).m[2][2]), 0.1);
    float w[6];
    reading(drifted, level, kNoExt, false, w);
    settle(w, level);
    // Near the horizontal the request is ignored and the calibration must stay byte for byte as it
    // was, even though the drift is present in the samples.
    force_sensor_zero_shift_processing(level);
    EXPECT_TRUE(same_center(libalgo_get_sensor_calibration_data(), rec.Center));

    ASSERT_GE(std::fabs(flange_rot(kCheckPose).m[2][2]), 0.1);
    reading(drifted, kCheckPose, kNoExt, false, w);
    settle(w, kCheckPose);
    force_sensor_zero_shift_processing(kCheckPose);
    // The offset takes up the whole drift: 1.7 + 0.9 = 2.6 N.
    EXPECT_NEAR(libalgo_get_sensor_calibration_data().f0[2], drifted.f0[2], 1e-4);
    EXPECT_NEAR(settle(w, kCheckPose).f_sensor[2], 0.0, 1e-4);
}

}  // namespace

namespace {

// A sample that is not a number is refused before the smoothing: the last
// good one stays, and the wrench keeps finite.
TEST_F(ForceSensorTest, NonFiniteSampleLeavesTheWrenchFinite)
{
    for (SensorType sensor : {_SF, _ZF}) {
        select(VO65, sensor);
        const float good[6] = {3.0f, -2.0f, 7.0f, 0.3f, 0.1f, -0.2f};
        settle(good, kCheckPose);
        for (float bad : {NAN, INFINITY, -INFINITY}) {
            // The bad value also sits in Fz, the one channel a one-axis sensor keeps, so both
            // sensor types have to reject the sample.
            const float w[6] = {bad, 1.0f, bad, 0.0f, bad, 0.0f};
            set_force_sensor_data(w);
            float raw[6];
            get_force_sensor_data(raw);
            // The sample is refused as a whole: entry 1 was finite, yet it keeps the earlier -2
            // instead of taking 1.
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(raw[i], sensor == _ZF && i != 2 ? 0.0f : good[i]) << sensor << " " << i;
            FORCE_DATA_PURE out = force_data_takeoff_extra_force_choose_coordinate_system(kCheckPose);
            for (int i = 0; i < 6; ++i)
                ASSERT_TRUE(std::isfinite(out.f_work[i])) << sensor << " " << i;
            // Continues with good samples, because a single bad value inside the smoothing would
            // still be spoiling the output during these calls.
            out = settle(good, kCheckPose);
            for (int i = 0; i < 6; ++i)
                ASSERT_TRUE(std::isfinite(out.f_work[i])) << sensor << " " << i;
        }
        // the calibration path likewise
        float s[6] = {NAN, 0, 0, 0, 0, 0};
        libalgo_get_origin_calibration_force(s);
        float mean[6];
        libalgo_get_origin_calibration_and_filter_force(mean);
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(std::isfinite(mean[i])) << i;
    }
}

// A load of 2 kg, read with uniform noise of up to 0.3 N on every force
// component and 0.01 Nm on every torque component.
const Load kTwoKg = {2.0, {0.01, -0.02, 0.05}, {2.0, -1.5, 3.0, 0.12, -0.06, 0.2}};
// Hard limits and not standard deviations, which is what lets the one-axis test assert exact error
// bounds.
const double kForceNoise = 0.3, kTorqueNoise = 0.01;

// Passes the noise in as an external wrench, so it is added after weight and offsets. The draw is
// uniform within the two limits, and the sensor frame is taken as not turned.
void noisy_reading(const Load& L, const float q[7], std::mt19937& rng, float out[6])
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    double ext[6];
    for (int i = 0; i < 6; ++i)
        ext[i] = (i < 3 ? kForceNoise : kTorqueNoise) * u(rng);
    reading(L, q, ext, false, out);
}

// The stored z component is negative for a weight pulling down, so the sign is flipped: an
// ordinary load gives a positive value and a lifting one a negative value.
double weight_of(const Algo_Center_G& c)
{
    return -c.G_b.data[2][0];
}

// One-axis fit over random pose pairs: accepted fits have a positive weight
// within 2 x noise / |B - C| of the true one, and pairs whose sensor axes
// see gravity too alike are refused.
TEST_F(ForceSensorTest, OneAxisCalibrationOverNoisyRandomPairs)
{
    select(VO65, _ZF);
    std::mt19937 rng(33);
    std::uniform_real_distribution<float> a(-3.0f, 3.0f);
    const double W = kTwoKg.mass * kG;
    int accepted = 0, negative = 0;
    double worst = 0.0;
    for (int n = 0; n < 2000; ++n) {
        sensor_calibration rec;
        std::memset(&rec, 0, sizeof rec);
        for (int k = 0; k < 2; ++k) {
            for (int j = 0; j < 6; ++j)
                rec.joint_angle[k].joint[j] = a(rng);
            noisy_reading(kTwoKg, rec.joint_angle[k].joint, rng, rec.f_6[k].f);
        }
        // Vertical components of the sensor axis at the two poses. The weight is (Fz1 - Fz0) / (B
        // - C), so everything about the fit's accuracy depends on their distance.
        const double B = flange_rot(rec.joint_angle[0].joint).m[2][2];
        const double C = flange_rot(rec.joint_angle[1].joint).m[2][2];
        if (libalgo_set_sensor_calibration_data(&rec) != SUCCESSFUL_CALIBRATION)
            continue;
        ++accepted;
        const double w = weight_of(rec.Center);
        negative += w <= 0.0;
        worst = std::max(worst, std::fabs(w - W) / W);
        EXPECT_GT(w, 0.0) << n;
        EXPECT_GE(std::fabs(B - C), 0.3 - 1e-6) << n;
        // Each reading is off by at most 0.3 N and their difference by at most 0.6 N. At the
        // smallest accepted distance of 0.3 the weight may be wrong by 2 N out of 19.62. The extra
        // 1e-3 covers float rounding.
        EXPECT_LE(std::fabs(w - W), 2 * kForceNoise / std::fabs(B - C) + 1e-3) << n;
        // The offset is (B * Fz1 - C * Fz0) / (B - C), so the noise enters scaled by |B| and |C|.
        EXPECT_LE(std::fabs(rec.Center.f0[2] - kTwoKg.f0[2]),
                  kForceNoise * (std::fabs(B) + std::fabs(C)) / std::fabs(B - C) + 1e-3)
            << n;
    }
    std::printf("one-axis: %d of 2000 accepted, %d with weight <= 0, worst weight error %.1f %%\n", accepted,
                negative, 100 * worst);
    // Without this, an identification that refused every pair would meet all the bounds above.
    EXPECT_GT(accepted, 1000);
}

// Degenerate one-axis pairs, each refused with the calibration in force kept.
TEST_F(ForceSensorTest, OneAxisDegeneratePairsAreRefused)
{
    select(VO65, _ZF);
    const float down[7] = {0, 0.3f, 0.98f, 0, 1.86f, 0, 0}; // sensor z straight down
    const float level[7] = {0, 0, 0, 0, 1.5707963f, 0, 0};
    sensor_calibration good;
    std::memset(&good, 0, sizeof good);
    std::memcpy(good.joint_angle[0].joint, down, sizeof down);
    std::memcpy(good.joint_angle[1].joint, level, sizeof level);
    for (int k = 0; k < 2; ++k)
        reading(kTwoKg, good.joint_angle[k].joint, kNoExt, false, good.f_6[k].f);
    // Down and level give vertical components of -1 and 0, a distance of 1, so this reference fit
    // is well conditioned.
    ASSERT_EQ(libalgo_set_sensor_calibration_data(&good), SUCCESSFUL_CALIBRATION);
    EXPECT_NEAR(weight_of(good.Center), kTwoKg.mass * kG, 1e-3);
    const Algo_Center_G before = libalgo_get_sensor_calibration_data();

    // The first two cases keep a distance of 1 but use a negative mass. The other two have a
    // proper load but poses too alike: a tilt of 0.3 changes the axis component by 1 - cos 0.3 =
    // 0.045 and one of 0.05 by 0.00125, both well under 0.3.
    struct Case {
        const char* name;
        double mass;
        float tilt; // of pose 1 from straight down, about the wrist
    } cases[] = {{"negative_load", -2.0, 1.5707963f},
                 {"light_negative_load", -0.5, 1.5707963f},
                 {"nearly_parallel", 2.0, 0.3f},
                 {"tiny_tilt", 2.0, 0.05f}};
    for (const Case& c : cases) {
        sensor_calibration rec = good;
        std::memcpy(rec.joint_angle[1].joint, down, sizeof down);
        rec.joint_angle[1].joint[4] = down[4] - c.tilt;
        Load L = kTwoKg;
        L.mass = c.mass;
        // Restarted for every case, so all four see the same noise and differ only in mass and
        // tilt.
        std::mt19937 rng(7);
        for (int k = 0; k < 2; ++k)
            noisy_reading(L, rec.joint_angle[k].joint, rng, rec.f_6[k].f);
        EXPECT_EQ(libalgo_set_sensor_calibration_data(&rec), FAILED_CALIBRATION) << c.name;
        EXPECT_TRUE(same_center(libalgo_get_sensor_calibration_data(), before)) << c.name;
    }
}

// Six-axis pose sets: the sensor axis within 0.12 rad of the vertical with
// wrist rolls (the weight and the offset along the vertical trade off), and
// well spread random sets. Accepted fits hold the weight within 5 % and the
// centre of mass within 5 mm.
TEST_F(ForceSensorTest, SixAxisCalibrationOverNoisyPoseSets)
{
    select(VO65, _SF);
    const float down[7] = {0, 0.3f, 0.98f, 0, 1.86f, 0, 0};
    const double W = kTwoKg.mass * kG;
    std::mt19937 rng(61);
    // A tilt of 0.12 changes the weight's share on the sensor axis by 1 - cos 0.12 = 0.0072, about
    // 0.14 N. That is less than the 0.3 N noise, so these sets hardly separate weight from offset.
    std::uniform_real_distribution<float> roll(-3.0f, 3.0f), tilt(-0.12f, 0.12f), any(-3.0f, 3.0f);
    for (bool tiny : {true, false}) {
        int accepted = 0, off = 0;
        double worst = 0.0, worst_com = 0.0;
        for (int n = 0; n < 1000; ++n) {
            sensor_calibration rec;
            std::memset(&rec, 0, sizeof rec);
            for (int k = 0; k < 4; ++k) {
                float* q = rec.joint_angle[k].joint;
                for (int j = 0; j < 6; ++j)
                    q[j] = tiny ? down[j] : any(rng);
                // Joints 1 and 6 roll freely to make the poses look different, while joints 4 and
                // 5 move only slightly around the straight-down posture.
                if (tiny) {
                    q[0] = roll(rng);
                    q[3] += tilt(rng);
                    q[4] += tilt(rng);
                    q[5] = roll(rng);
                }
                noisy_reading(kTwoKg, q, rng, rec.f_6[k].f);
            }
            if (libalgo_set_sensor_calibration_data(&rec) != SUCCESSFUL_CALIBRATION)
                continue;
            ++accepted;
            const double err = std::fabs(weight_of(rec.Center) - W) / W;
            const double com = std::sqrt(std::pow(rec.Center.rx - kTwoKg.com[0], 2) +
                                         std::pow(rec.Center.ry - kTwoKg.com[1], 2) +
                                         std::pow(rec.Center.rz - kTwoKg.com[2], 2));
            // Counts errors above 10 % for the printed summary only; the assertion below uses the
            // tighter 5 %.
            off += err > 0.1;
            worst = std::max(worst, err);
            worst_com = std::max(worst_com, com);
            EXPECT_LE(err, 0.05) << (tiny ? "tiny tilt " : "random ") << n;
            EXPECT_LE(com, 0.005) << (tiny ? "tiny tilt " : "random ") << n;
        }
        std::printf("six-axis %s: %d of 1000 accepted, %d beyond 10 %% weight error, worst %.1f %%, "
                    "worst centre %.1f mm\n",
                    tiny ? "tilt 0.12" : "random", accepted, off, 100 * worst, 1000 * worst_com);
        // Only the random sets need a minimum number of accepted fits. Refusing every slightly
        // tilted set is a valid outcome, so no count is required for them.
        if (!tiny)
            EXPECT_GT(accepted, 500);
    }
}

// Exact data from well spread poses comes out exact.
TEST_F(ForceSensorTest, SixAxisExactDataIsIdentifiedExactly)
{
    select(VO65, _SF);
    sensor_calibration rec = calibration_record(kTwoKg, false, 6);
    ASSERT_EQ(libalgo_set_sensor_calibration_data(&rec), SUCCESSFUL_CALIBRATION);
    const Algo_Center_G c = rec.Center;
    std::printf("six-axis exact data: weight error %.4f N, offset errors %.4f %.4f %.4f N\n",
                weight_of(c) - kTwoKg.mass * kG, c.f0[0] - kTwoKg.f0[0], c.f0[1] - kTwoKg.f0[1],
                c.f0[2] - kTwoKg.f0[2]);
    // With no noise added, only float rounding remains: 2e-3 N is about 0.01 % of the 19.62 N
    // weight.
    EXPECT_NEAR(weight_of(c), kTwoKg.mass * kG, 2e-3);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(c.f0[i], kTwoKg.f0[i], i < 3 ? 2e-3 : 2e-4) << i;
}

}  // namespace
