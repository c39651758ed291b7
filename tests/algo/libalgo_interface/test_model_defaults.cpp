// Factory defaults as the store reports them, checked against values typed
// here from the product data sheets (not read from the library's tables).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "libalgo_interface.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The product is formed in double and rounded to float once at the end. The tests compare with ==,
// so doing the arithmetic in float could miss the stored value by one step.
float rad(double deg)
{
    return static_cast<float>(deg * kPi / 180.0);
}

// A snapshot of what the getters report after one load. Tests can hold two of these and compare
// models or sensors, which the store itself cannot offer because it holds one model at a time.
struct Loaded {
    DH dh;
    float max[8], min[8], vel[8], acc[8];
    float dir[8];
    DynParam dyn;
    TcpCfg tcp;
    int dof;
};

Loaded load(RobotType type, SensorType sensor)
{
    Loaded l;
    // Clearing first gives a known zero to entries that a getter might leave unwritten.
    std::memset(&l, 0, sizeof(l));
    // EXPECT is used because googletest's ASSERT macros need a function returning void. If the
    // load fails, the getters below still run and the snapshot holds whatever they report.
    EXPECT_EQ(libalgo_set_robot_and_sensor_type(type, sensor), 0);
    libalgo_get_dh_value(&l.dh);
    libalgo_get_jointlim_max(l.max);
    libalgo_get_jointlim_min(l.min);
    libalgo_get_joint_vel_maxlim(l.vel);
    libalgo_get_joint_acc_maxlim(l.acc);
    // 42 is no valid direction, so an entry still holding it was not written by the getter.
    for (float& d : l.dir)
        d = 42.0f;
    libalgo_get_joint_direction(l.dir);
    libalgo_get_dynamics_params(&l.dyn);
    libalgo_get_tcp_config(&l.tcp);
    l.dof = libalgo_get_rbt_dof();
    return l;
}

// One row of expected defaults. d and a are compared as typed, while alpha, offset and the joint
// limits are typed in degrees and go through rad(). These vectors hold one entry per joint, so
// they must not be indexed at dof or above.
struct FullModel {
    RobotType type;
    int dof;
    std::vector<double> d, a, alpha, offset;
    std::vector<double> max, min, vel, acc;
    std::vector<float> dir; // seven entries
    // One inner vector of ten values per link, with Ixx first, Ixy second, m*cz ninth and the mass
    // last. An empty outer vector means the model has no link data and zeros are expected.
    std::vector<std::vector<float>> links;
};

// The initialisers follow the member order of FullModel: d, a, alpha, offset, then max, min, vel,
// acc, then dir and links. The numbers hold for the sensor code _B; other sensors change the last
// d and the last link, and for DAZ63IVI the first d as well.
const FullModel kFull[] = {
    {VO65, 6,
     {0.2405, 0, 0, 0.21, 0, 0.144},
     {0, 0, 0.256, 0, 0, 0},
     {0, 90, 0, 90, -90, 90},
     {0, 90, 90, 0, 0, 0},
     {178, 130, 135, 178, 128, 360},
     {-178, -130, -135, -178, -128, -360},
     {180, 180, 225, 225, 225, 225},
     {1000, 1000, 1000, 1000, 1000, 1000},
     {1, 1, 1, 1, 1, 1, 1},
     {{0.0029285f, -3.26e-5f, -5.8e-6f, 0.0025064f, 4.79e-5f, 0.001756f, 0.0007414f, 0.0117825f, -0.0162234f, 1.51f},
      {0.0017116f, -3.83e-5f, 0.0023149f, 0.0705147f, 6.5e-6f, 0.0700362f, 0.3036925f, 0.0001703f, -0.0027522f, 1.653f},
      {0.0072599f, 3e-6f, -3e-7f, 0.0003719f, 4.45e-5f, 0.0072288f, 2.11e-5f, -0.0654162f, 0.0029323f, 0.726f},
      {0.000794f, -8e-7f, -7e-7f, 0.0005962f, -3.48e-5f, 0.0004862f, 4.7e-6f, -0.0063651f, -0.0053955f, 0.671f},
      {0.0053756f, 2.7e-6f, -3e-7f, 0.0002853f, 1.42e-5f, 0.0053598f, 2.07e-5f, -0.0541985f, 0.0015049f, 0.647f},
      {5.09e-5f, -3.1e-6f, -7e-7f, 4.74e-5f, 4e-7f, 6.04e-5f, -5.41e-5f, 2.73e-5f, -0.0011557f, 0.107f}}},
    {DI75, 7,
     {0.2405, 0, 0.256, 0, 0.21, 0, 0.144},
     {0, 0, 0, 0, 0, 0, 0},
     {-90, 90, -90, 90, -90, 90, 0},
     {0, 0, 0, 0, 0, 0, 0},
     {178, 130, 178, 135, 178, 128, 360},
     {-178, -130, -178, -135, -178, -128, -360},
     {180, 180, 225, 225, 225, 225, 225},
     {1000, 1000, 1000, 1000, 1000, 1000, 1000},
     {1, 1, 1, 1, 1, 1, 1},
     {{0.0029207f, 1.47e-5f, -4.1e-6f, 0.0024769f, -2.85e-5f, 0.0017279f, 0.0003793f, -0.0208917f, -0.0156613f, 1.574f},
      {0.0174042f, -4.35e-5f, -3.3e-6f, 0.0009274f, 0.0001085f, 0.0173198f, -0.0004345f, -0.1299732f, 0.0064854f, 1.217f},
      {0.002099f, 2.3e-6f, -4.2e-6f, 0.0016412f, -9.35e-5f, 0.0011826f, 3.3e-6f, -0.0115418f, -0.0125696f, 1.11f},
      {0.0062046f, -8e-7f, -6e-7f, 0.0003884f, 4.31e-5f, 0.0061629f, -3.4e-6f, -0.0579907f, 0.0032517f, 0.685f},
      {0.0007786f, 2.3e-6f, -9e-7f, 0.0005902f, -3.53e-5f, 0.0004739f, 4.83e-5f, -0.008008f, -0.0054354f, 0.619f},
      {0.0044999f, -8e-7f, -4e-7f, 0.0002948f, 1.28e-5f, 0.0044783f, -8.4e-6f, -0.0472714f, 0.001697f, 0.602f},
      {5.09e-5f, -3.1e-6f, -7e-7f, 4.74e-5f, 4e-7f, 6.04e-5f, -5.41e-5f, 2.73e-5f, -0.0011557f, 0.107f}}},
    {ZUZ63OD, 6,
     {0.172, 0, 0, 0.405, 0, 0.115},
     {0, -0.086, 0.38, 0.069, 0, 0},
     {0, -90, 0, 90, -90, -90},
     {0, -90, 90, 0, 180, 180},
     {178, 178, 145, 178, 178, 360},
     {-178, -178, -178, -178, -178, -360},
     {180, 180, 225, 225, 225, 225},
     {1000, 1000, 1000, 1000, 1000, 1000},
     {1, -1, 1, 1, 1, 1, 1},
     {{0.0034621f, -0.0037653f, -4.62e-5f, 0.0126432f, -5e-5f, 0.0135768f, -0.125728f, -0.0439282f, -0.0127451f, 1.837f},
      {0.0186648f, -6e-7f, 0.0308041f, 0.1035685f, -3e-7f, 0.0867226f, 0.3344002f, -4e-6f, -0.1857355f, 2.006f},
      {0.0064328f, 0.0038699f, 1.76e-5f, 0.0070942f, -1.76e-5f, 0.0092571f, 0.0654954f, -0.0578456f, -0.0347038f, 1.961f},
      {0.0530076f, 0.0f, 1e-7f, 0.0507543f, -0.0050898f, 0.0028746f, 0.0f, -0.0422476f, -0.2214644f, 1.201f},
      {0.0027325f, -2.1e-6f, 4e-7f, 0.0008298f, -2.3e-6f, 0.0023843f, -3.18e-5f, 0.0309298f, -0.0126619f, 1.026f},
      {5.09e-5f, -3.1e-6f, -7e-7f, 4.74e-5f, 4e-7f, 6.04e-5f, -5.41e-5f, 2.73e-5f, -0.0011557f, 0.107f}}},
    {DAZ63IVI, 6,
     {0.162, -0.0084, 0, 0.405, 0, 0.115},
     {0, -0.086, 0.38, 0.069, 0, 0},
     {0, -90, 0, 90, -90, 90},
     {0, -90, 90, 0, 0, 0},
     {178, 178, 145, 178, 178, 360},
     {-178, -178, -178, -178, -178, -360},
     {180, 180, 225, 225, 225, 225},
     {1000, 1000, 1000, 1000, 1000, 1000},
     {1, -1, 1, 1, 1, 1, 1},
     {}},
    {ZOD65, 6,
     {0.1625, 0, 0, -0.05888, 0.11, 0.0795},
     {0, -0.086, 0.26, 0.24, 0, 0},
     {0, -90, 0, 0, 90, -90},
     {0, -90, 0, 90, 0, 0},
     {180, 180, 145, 140, 180, 180},
     {-180, -180, -160, -140, -180, -180},
     {180, 180, 225, 225, 225, 225},
     {1000, 1000, 1000, 1000, 1000, 1000},
     {1, -1, 1, -1, 1, 1, 1},
     {{0.00364822f, 2.288e-5f, 2.549e-5f, 0.00497528f, -1.052e-5f, 0.00261177f, -0.01666848f, 4.126e-5f, -0.05047054f, 1.50782f},
      {0.00782098f, 4.84e-6f, -0.00760459f, 0.02970938f, 4.19e-6f, 0.0240738f, 0.11769592f, -2.354e-5f, -0.10591921f, 2.022748f},
      {0.0019227f, -1.315e-5f, 0.00201095f, 0.03871853f, -4.83e-6f, 0.03812209f, 0.17494419f, -0.00017702f, 0.00341532f, 1.8858232f},
      {0.00120262f, 2.7e-7f, -7e-7f, 0.00032497f, 0.0f, 0.00116342f, -2.297e-5f, -0.01993015f, 0.00216718f, 0.5700811f},
      {0.00098715f, -5e-8f, 7.5e-7f, 0.00042817f, 6.41e-6f, 0.00088638f, -2.547e-5f, 0.01452562f, -0.00472423f, 0.6413858f},
      {5.092e-5f, -3.14e-6f, -7e-7f, 4.742e-5f, 3.9e-7f, 6.035e-5f, -5.414e-5f, 2.729e-5f, -0.00115571f, 0.107f}}},
    {RIV62, 6,
     {0.136, 0, 0, -0.0585, 0.071, 0.0707},
     {0, -0.07, 0.148, 0.136, 0, 0},
     {0, -90, 0, 0, 90, -90},
     {0, -90, 0, 90, 0, 0},
     {180, 180, 145, 140, 180, 180},
     {-180, -180, -160, -140, -180, -180},
     {225, 225, 225, 180, 180, 180},
     {1000, 1000, 1000, 1000, 1000, 1000},
     {1, -1, 1, -1, 1, 1, 1},
     {{0.00134184f, -0.00114153f, 4.12e-6f, 0.00372308f, -7.1e-7f, 0.00398045f, -0.043047f, -0.01610675f, -0.01085741f, 1.19575f},
      {0.00194355f, -1.24e-6f, -0.00323597f, 0.01559952f, -5.7e-7f, 0.01411699f, 0.0964989f, 0.0f, -0.0318978f, 0.8055f},
      {0.00018558f, -2.2e-6f, -0.00024912f, 0.00502369f, -2e-7f, 0.00503443f, 0.0389872f, 0.0f, -0.000826f, 0.413f},
      {0.00016669f, -5.2e-7f, -3.5e-7f, 7.367e-5f, -8.1e-7f, 0.00015889f, -2.386e-5f, -0.00400848f, 0.00081124f, 0.2386f},
      {0.00022497f, -6.6e-7f, -3.3e-7f, 9.383e-5f, -5.7e-7f, 0.00021149f, -2.633e-5f, 0.00442344f, -0.00113219f, 0.2633f},
      {3.227e-5f, -5e-8f, -2e-8f, 3.193e-5f, -3e-8f, 2.437e-5f, 0.0f, -6.67e-6f, -0.00097382f, 0.0667f}}},
    {RAV72, 7,
     {0.218, 0, 0.28, 0, 0.2525, 0, 0.0905},
     {0, 0, 0, 0.04, -0.019, 0, 0.067},
     {0, -90, 90, 90, -90, 90, 90},
     {0, 0, 0, 0, 0, 90, 0},
     {172, 105, 172, 55, 172, 120, 172},
     {-172, -105, -172, -170, -172, -90, -172},
     {180, 180, 180, 180, 225, 225, 225},
     {1000, 1000, 1000, 1000, 1000, 1000, 1000},
     {-1, 1, -1, 1, -1, 1, -1},
     {{0.0006195f, -6e-7f, -3e-7f, 0.0007587f, -7e-7f, 0.000455f, 1.53e-5f, 0.0004118f, -0.0042976f, 0.849f},
      {0.0158304f, -5e-7f, -3e-7f, 0.0008312f, -2e-6f, 0.0157387f, 0.0f, -0.107864f, 0.0013261f, 0.954f},
      {0.0018848f, -6.72e-5f, -1.35e-5f, 0.0033928f, -1.4e-6f, 0.0022381f, 0.0373528f, 0.0016382f, -0.0126686f, 1.166f},
      {0.0077807f, 3.1e-6f, 1e-7f, 0.0002088f, 2.48e-5f, 0.0077779f, -5.06e-5f, 0.060887f, -0.0002079f, 0.501f},
      {0.0006878f, 4e-7f, -1e-7f, 0.0006477f, 2.1e-6f, 0.0001199f, -2e-6f, -0.0001369f, -0.0080891f, 0.164f},
      {0.0014685f, 0.0015068f, 1.45e-5f, 0.0024229f, -1.03e-5f, 0.0035498f, 0.0309828f, -0.0225391f, -0.0002153f, 0.92f},
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}},
    {ZAD63, 6,
     {0.1625, 0, 0, -0.0589, 0.11, 0.0795},
     {0, -0.086, 0.41, 0.38, 0, 0},
     {0, -90, 0, 0, 90, -90},
     {0, -90, 0, 90, 0, 0},
     {178, 135, 158, 178, 178, 360},
     {-178, -178, -168, -178, -178, -360},
     {180, 180, 225, 225, 225, 225},
     {1000, 1000, 1000, 1000, 1000, 1000},
     {1, -1, 1, -1, 1, 1, 1},
     {{0.00392295f, -4.566e-5f, -7.25e-6f, 0.00553266f, -6.02e-6f, 0.00275274f, -0.01955172f, -0.00016026f, -0.05544996f, 1.6026f},
      {0.01160922f, -1.77e-5f, -0.02288889f, 0.11125816f, -1.374e-5f, 0.10269743f, 0.34816885f, -0.00028169f, -0.1552112f, 2.8169f},
      {0.00304621f, -1.438e-5f, -0.00581338f, 0.13609096f, -8.59e-6f, 0.1351077f, 0.4305177f, -0.00026857f, 0.01450278f, 2.6857f},
      {0.00135891f, -7e-8f, -1e-7f, 0.00032571f, -7e-7f, 0.00132187f, 0.0f, -0.0224375f, 0.0023125f, 0.625f},
      {0.00112205f, -1e-8f, -1.6e-7f, 0.00041635f, -4.73e-6f, 0.00102587f, 0.0f, 0.01658778f, -0.00445038f, 0.6743f},
      {5.092e-5f, -3.14e-6f, -7e-7f, 4.742e-5f, 3.9e-7f, 6.035e-5f, -5.414e-5f, 2.729e-5f, -0.00115571f, 0.107f}}},
    {UNIVERSAL, 7,
     {0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0},
     {360, 360, 360, 360, 360, 360, 360},
     {-360, -360, -360, -360, -360, -360, -360},
     {300, 300, 300, 300, 300, 300, 300},
     {1000, 1000, 1000, 1000, 1000, 1000, 1000},
     {1, 1, 1, 1, 1, 1, 1},
     {}},
    {DOD63UV, 6,
     {0.1625, 0, 0, 0.405, 0, 0.1151},
     {0, -0.086, 0.38, 0.069, 0, 0},
     {0, -90, 0, 90, -90, -90},
     {0, -90, 90, 0, 180, 180},
     {178, 178, 145, 178, 178, 360},
     {-178, -178, -178, -178, -178, -360},
     {180, 180, 225, 225, 225, 225},
     {1000, 1000, 1000, 1000, 1000, 1000},
     {1, -1, 1, 1, 1, 1, 1},
     {{0.0031507f, -1.8e-5f, -1.36e-5f, 0.004868f, 6.6e-6f, 0.0028337f, -0.0206129f, 0.0001598f, -0.0476174f, 1.5979f},
      {0.0167282f, -1.78e-5f, 0.0260772f, 0.1027531f, 1.26e-5f, 0.0884501f, 0.3283349f, 0.000299f, -0.2009482f, 2.9903f},
      {0.0031167f, 0.0005088f, -1e-6f, 0.0040839f, 3.8e-6f, 0.0024552f, 0.0195408f, -0.0075992f, -0.0398958f, 1.357f},
      {0.1283524f, -4.3e-6f, -5.23e-5f, 0.1259608f, -0.0046301f, 0.0036819f, -0.0001864f, -0.0428628f, -0.4401823f, 1.8636f},
      {0.0032994f, -1e-6f, 0.0f, 0.0010082f, 3e-7f, 0.0027454f, 0.0001023f, 0.03334f, -0.015545f, 1.0227f},
      {5.09e-5f, -3.1e-6f, -7e-7f, 4.74e-5f, 4e-7f, 6.04e-5f, -5.41e-5f, 2.73e-5f, -0.0011557f, 0.107f}}},
};

TEST(ModelDefaults, EveryRowOfEveryModelWithoutSensor)
{
    // Each pass loads a model over the previous one, so values left behind by a seven-axis arm
    // would show up in the unused entries of a six-axis arm.
    for (const FullModel& m : kFull) {
        SCOPED_TRACE(m.type);
        const Loaded l = load(m.type, _B);
        // A wrong joint count ends the test here, because the comparisons below are cut at m.dof.
        ASSERT_EQ(l.dof, m.dof);
        for (int j = 0; j < 8; ++j) {
            // Entries past the last joint must be exactly zero. The conditional also keeps the
            // short vectors from being read past their end, since the table value is evaluated
            // just when j is in range.
            const bool in = j < m.dof;
            EXPECT_EQ(l.dh.d[j], in ? static_cast<float>(m.d[j]) : 0.0f) << j;
            EXPECT_EQ(l.dh.a[j], in ? static_cast<float>(m.a[j]) : 0.0f) << j;
            EXPECT_EQ(l.dh.alpha[j], in ? rad(m.alpha[j]) : 0.0f) << j;
            EXPECT_EQ(l.dh.offset[j], in ? rad(m.offset[j]) : 0.0f) << j;
            EXPECT_EQ(l.max[j], in ? rad(m.max[j]) : 0.0f) << j;
            EXPECT_EQ(l.min[j], in ? rad(m.min[j]) : 0.0f) << j;
            EXPECT_EQ(l.vel[j], in ? rad(m.vel[j]) : 0.0f) << j;
            EXPECT_EQ(l.acc[j], in ? rad(m.acc[j]) : 0.0f) << j;
        }
        // Directions are compared for seven joints even on a six-axis arm, where the unused
        // seventh is +1 and not zero like the other arrays.
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(l.dir[j], m.dir[j]) << j;
        EXPECT_EQ(l.dir[7], 42.0f); // the getter copies seven signs
        for (size_t link = 0; link < 8; ++link)
            for (int k = 0; k < 10; ++k) {
                // Links beyond those listed are expected to be zero, which covers both the unused
                // slots and the models with an empty list.
                const float expect = link < m.links.size() ? m.links[link][k] : 0.0f;
                // The store keeps the links flat, ten values each: the mass of the second link is
                // at 10 * 1 + 9 = 19. The message counts links from 1.
                EXPECT_EQ(l.dyn.link_dyn_param[10 * link + k], expect) << "link " << link + 1 << " value " << k;
            }
        // The Cartesian limits are the same for each model in the table, so they are written here
        // and not in the rows.
        EXPECT_EQ(l.tcp.linear_vel_limit, 0.25f);
        EXPECT_EQ(l.tcp.linear_acc_limit, 1.6f);
        EXPECT_EQ(l.tcp.angular_vel_limit, 0.6f);
        EXPECT_EQ(l.tcp.angular_acc_limit, 4.0f);
        // Loading a model leaves the gravity factors and the first identification parameter of
        // each joint at zero until they are set by a caller.
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(l.dyn.k_g[j], 0.0f);
            EXPECT_EQ(l.dyn.joint_param[j][0], 0.0f);
        }
    }
}

TEST(ModelDefaults, Vo65FirstJointLimitIsTheNearestFloat)
{
    const Loaded l = load(VO65, _B);
    EXPECT_NEAR(l.max[0], 3.1066861f, 1e-7);
    // 178 degrees is about 3.1066861 rad. The line above allows a small error; this one demands
    // the float nearest to the double result, so rounding at an intermediate step would fail.
    EXPECT_EQ(l.max[0], static_cast<float>(178.0 * kPi / 180.0));
}

// Expected flange length, meaning the d of the last joint, for each sensor.
struct FlangeRow {
    RobotType type;
    int dof;
    // The index is the numeric value of SensorType, in the order _B, _ZF, _SF, ISF, because the
    // test casts its loop counter to that type. Reordering the enum would break the rows.
    float by_sensor[4]; // 0 where the sensor is not supported
};

// Each sensor adds the same length to whichever arm it is fitted to: 0.008, 0.0285 and 0.0172 over
// the _B value. For VO65 that gives 0.144, 0.152, 0.1725 and 0.1612, and a new row can be checked
// the same way.
const FlangeRow kFlange[] = {
    {VO65, 6, {0.144f, 0.152f, 0.1725f, 0.1612f}},
    {DI75, 7, {0.144f, 0.152f, 0.1725f, 0.1612f}},
    {ZUZ63OD, 6, {0.115f, 0.123f, 0.1435f, 0.1322f}},
    {DAZ63IVI, 6, {0.115f, 0.123f, 0.1435f, 0.0f}},
    {ZOD65, 6, {0.0795f, 0.0875f, 0.108f, 0.0967f}},
    {ZAD63, 6, {0.0795f, 0.0875f, 0.108f, 0.0967f}},
    {DOD63UV, 6, {0.1151f, 0.1231f, 0.1436f, 0.1323f}},
};

TEST(ModelDefaults, SensorSetsFlangeLengthAndNothingElseInTheGeometry)
{
    for (const FlangeRow& r : kFlange) {
        // The _B variant is the reference. It is copied out before the loop, since each load below
        // overwrites the store.
        const Loaded base = load(r.type, _B);
        for (int s = 0; s < 4; ++s) {
            // Zero marks an unsupported pair. The load must fail with -1, and there is nothing to
            // compare afterwards.
            if (r.by_sensor[s] == 0.0f) {
                EXPECT_EQ(libalgo_set_robot_and_sensor_type(r.type, static_cast<SensorType>(s)), -1);
                continue;
            }
            SCOPED_TRACE(testing::Message() << "type " << r.type << " sensor " << s);
            const Loaded l = load(r.type, static_cast<SensorType>(s));
            // The flange belongs to the last joint, which is index 5 on a six-axis arm and index 6
            // on a seven-axis one.
            EXPECT_EQ(l.dh.d[r.dof - 1], r.by_sensor[s]);
            // The first and the last d are left out: the last is the flange itself, and the first
            // is handled below because one model changes it.
            for (int j = 1; j < r.dof - 1; ++j)
                EXPECT_EQ(l.dh.d[j], base.dh.d[j]);
            // DAZ63IVI has a base height that depends on the sensor, which the next test covers.
            if (r.type != DAZ63IVI) {
                EXPECT_EQ(l.dh.d[0], base.dh.d[0]);
            }
            // The arrays are compared as bytes over eight entries, so the unused tail has to match
            // as well.
            EXPECT_EQ(std::memcmp(l.dh.a, base.dh.a, sizeof(l.dh.a)), 0);
            EXPECT_EQ(std::memcmp(l.dh.alpha, base.dh.alpha, sizeof(l.dh.alpha)), 0);
            EXPECT_EQ(std::memcmp(l.max, base.max, sizeof(l.max)), 0);
            // Only the flange link's inertia changes with the sensor.
            EXPECT_EQ(std::memcmp(l.dyn.link_dyn_param, base.dyn.link_dyn_param, sizeof(float) * 10 * (r.dof - 1)),
                      0);
        }
    }
}

TEST(ModelDefaults, Daz63iviBaseHeightFollowsSensorAndHasNoLinks)
{
    struct Case {
        SensorType s;
        float d0;
    };
    // The base height is 0.162 with _B and 0.172 with _ZF or _SF. The remaining geometry checked
    // here is the same for the three.
    for (const Case& c : {Case{_B, 0.162f}, Case{_ZF, 0.172f}, Case{_SF, 0.172f}}) {
        const Loaded l = load(DAZ63IVI, c.s);
        EXPECT_EQ(l.dh.d[0], c.d0);
        EXPECT_EQ(l.dh.d[1], -0.0084f);
        EXPECT_EQ(l.dh.offset[4], 0.0f);
        for (float v : l.dyn.link_dyn_param)
            EXPECT_EQ(v, 0.0f);
    }
    // A failed load does not keep the previous arm. DAZ63IVI was loaded successfully just before,
    // yet the joint count must now be 0.
    EXPECT_EQ(libalgo_set_robot_and_sensor_type(DAZ63IVI, ISF), -1);
    EXPECT_EQ(libalgo_get_rbt_dof(), 0);
}

// Flange-link variants: spot cells of both families, all three variants.
TEST(ModelDefaults, FlangeLinkVariantBySensor)
{
    // Three of the ten link values are enough to tell the variants apart: the first inertia term,
    // the first moment along z and the mass.
    struct Case {
        RobotType type;
        SensorType s;
        int link; // 1-based
        float ixx, mcz, m;
    };
    // _SF and ISF share one flange link of 0.248, _ZF has 0.15 and _B has 0.107. The models fall
    // into two families whose tables are rounded differently: Ixx for _B is 5.09e-5 on DI75 but
    // 5.092e-5 on ZOD65, so their values are not interchangeable under exact comparison.
    const Case cases[] = {
        {VO65, _SF, 6, 0.0003088f, -0.0067513f, 0.248f},
        {VO65, ISF, 6, 0.0003088f, -0.0067513f, 0.248f},
        {DI75, _ZF, 7, 8.24e-5f, -0.0020675f, 0.15f},
        {DI75, _B, 7, 5.09e-5f, -0.0011557f, 0.107f},
        {ZUZ63OD, ISF, 6, 0.0003088f, -0.0067513f, 0.248f},
        {DOD63UV, _ZF, 6, 8.24e-5f, -0.0020675f, 0.15f},
        {ZOD65, _B, 6, 5.092e-5f, -0.00115571f, 0.107f},
        {ZOD65, _ZF, 6, 8.238e-5f, -0.00206745f, 0.15f},
        {ZAD63, _SF, 6, 0.00030884f, -0.0067513f, 0.248f},
        {ZAD63, ISF, 6, 0.00030884f, -0.0067513f, 0.248f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " sensor " << c.s);
        const Loaded l = load(c.type, c.s);
        // The link number starts at 1, so link 6 begins at 10 * 5 = 50, which puts its m*cz at 58
        // and its mass at 59.
        const float* v = l.dyn.link_dyn_param + 10 * (c.link - 1);
        EXPECT_EQ(v[0], c.ixx);
        EXPECT_EQ(v[8], c.mcz);
        EXPECT_EQ(v[9], c.m);
        // The flange link is the last one. What follows must be zero: 60 to 79 on a six-axis arm,
        // 70 to 79 on a seven-axis one.
        for (int k = 10 * c.link; k < 80; ++k)
            EXPECT_EQ(l.dyn.link_dyn_param[k], 0.0f);
    }
    // Two more cells from the finer-rounded family, Ixy and m*cy of link 6, cover values which the
    // three columns above leave out.
    const Loaded l = load(ZOD65, _SF);
    EXPECT_EQ(l.dyn.link_dyn_param[50 + 1], -3.78e-6f);
    EXPECT_EQ(l.dyn.link_dyn_param[50 + 7], 5.878e-5f);
}

// Spot cells of the models not listed row by row above.
TEST(ModelDefaults, SpotCellsOfTheOtherModels)
{
    // One expected number, addressed by the name of an array in Loaded and a position in it.
    struct Cell {
        RobotType type;
        const char* what;
        // Counts from zero. For "link" it is the flat position among the 80 link values, so 59
        // means link 6, value 9.
        int j;
        float expect;
    };
    // The cells lean towards places where models differ or signs matter, such as ZAD63, whose
    // joint 2 runs from -178 to 135 degrees and joint 3 from -168 to 158. The index 7 cell of
    // UNIVERSAL checks that the slot after the seventh joint stays zero.
    const Cell cells[] = {
        {DI75, "d", 2, 0.256f},
        {DI75, "d", 4, 0.21f},
        {DI75, "alpha", 0, rad(-90)},
        {DI75, "alpha", 6, 0.0f},
        {DI75, "max", 3, rad(135)},
        {DI75, "min", 6, rad(-360)},
        {DI75, "vel", 6, rad(225)},
        {DI75, "link", 11, -4.35e-5f},      // link 2 Ixy
        {DI75, "link", 59, 0.602f},         // link 6 mass
        {ZOD65, "d", 3, -0.05888f},
        {ZOD65, "a", 3, 0.24f},
        {ZOD65, "offset", 3, rad(90)},
        {ZOD65, "min", 2, rad(-160)},
        {ZOD65, "dir", 3, -1.0f},
        {ZOD65, "link", 29, 1.8858232f},
        {ZOD65, "link", 32, -7e-7f},
        {ZAD63, "d", 3, -0.0589f},
        {ZAD63, "a", 2, 0.41f},
        {ZAD63, "max", 1, rad(135)},
        {ZAD63, "min", 1, rad(-178)},
        {ZAD63, "max", 2, rad(158)},
        {ZAD63, "min", 2, rad(-168)},
        {ZAD63, "link", 18, -0.1552112f},  // link 2 m*cz
        {ZAD63, "link", 49, 0.6743f},
        {DOD63UV, "d", 0, 0.1625f},
        {DOD63UV, "d", 5, 0.1151f},
        {DOD63UV, "offset", 5, rad(180)},
        {DOD63UV, "dir", 1, -1.0f},
        {DOD63UV, "link", 39, 1.8636f},
        {DOD63UV, "link", 30, 0.1283524f},
        {DAZ63IVI, "offset", 5, 0.0f},
        {DAZ63IVI, "min", 2, rad(-178)},
        {DAZ63IVI, "max", 2, rad(145)},
        {DAZ63IVI, "a", 3, 0.069f},
        {UNIVERSAL, "max", 6, rad(360)},
        {UNIVERSAL, "min", 0, rad(-360)},
        {UNIVERSAL, "vel", 3, rad(300)},
        {UNIVERSAL, "acc", 6, rad(1000)},
        {UNIVERSAL, "max", 7, 0.0f},
        {UNIVERSAL, "d", 6, 0.0f},
        {UNIVERSAL, "dir", 6, 1.0f},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.what << "[" << c.j << "]");
        // The model is loaded again for each cell, so the rows can stand in any order.
        const Loaded l = load(c.type, _B);
        // Converting to std::string makes == compare the text. Comparing the char pointers
        // directly would compare addresses.
        const std::string w = c.what;
        // A name that matches no branch leaves NaN here. NaN is unequal to everything, so a
        // mistyped row fails and is not skipped.
        float got = NAN;
        if (w == "d")
            got = l.dh.d[c.j];
        else if (w == "a")
            got = l.dh.a[c.j];
        else if (w == "alpha")
            got = l.dh.alpha[c.j];
        else if (w == "offset")
            got = l.dh.offset[c.j];
        else if (w == "max")
            got = l.max[c.j];
        else if (w == "min")
            got = l.min[c.j];
        else if (w == "vel")
            got = l.vel[c.j];
        else if (w == "acc")
            got = l.acc[c.j];
        else if (w == "dir")
            got = l.dir[c.j];
        else if (w == "link")
            got = l.dyn.link_dyn_param[c.j];
        EXPECT_EQ(got, c.expect);
    }
}

TEST(ModelDefaults, UniversalAcceptsAnySensorCode)
{
    // The list mixes small codes with 7, 1000 and -5, which the flange table has no column for.
    // UNIVERSAL must give the same result for each.
    for (int s : {0, 3, 7, 1000, -5}) {
        // A refused load would make the checks below describe another state, so the test stops at
        // the first failure and prints the code.
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(UNIVERSAL, static_cast<SensorType>(s)), 0) << s;
        EXPECT_EQ(libalgo_get_rbt_dof(), 7);
        DH dh;
        libalgo_get_dh_value(&dh);
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(dh.d[j] + dh.a[j] + dh.alpha[j] + dh.offset[j], 0.0f);
        DynParam d;
        libalgo_get_dynamics_params(&d);
        for (float v : d.link_dyn_param)
            EXPECT_EQ(v, 0.0f);
    }
}

TEST(ModelDefaults, Vo65WithSixAxisSensor)
{
    const Loaded l = load(VO65, _SF);
    // Compared with the _B row, just the last value differs: 0.1725 in place of 0.144.
    const float d[6] = {0.2405f, 0, 0, 0.21f, 0, 0.1725f};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(l.dh.d[j], d[j]);
    // Index 59 is the mass of link 6, which rises from 0.107 to 0.248 with this sensor.
    EXPECT_EQ(l.dyn.link_dyn_param[59], 0.248f);
    EXPECT_EQ(l.dof, 6);
    // The arm has six joints, but the seventh direction is still reported, as +1.
    EXPECT_EQ(l.dir[6], 1.0f);
}

} // namespace
