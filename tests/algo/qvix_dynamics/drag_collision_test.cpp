// Joint-torque drag law, model-based collision check and the estimators.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dyn_internal.h"
#include "dyn_test_util.h"
#include "libalgo_interface.h"
#include "qvix_dynamics.h"
#include "qvix_universal_kin.h"

namespace {

using dt::kDeg;

const float kTable[7][5] = {{0}};
const float kNoK[7] = {0};

// Packs the 49 floats the library expects: five values per joint from index 0, then seven ki from
// 35 and seven kl from 42. Row 2, column 1 (joint 3) lands at 5 * 2 + 1 = 11.
void send_identification(const float rows[7][5], const float ki[7], const float kl[7])
{
    float p[49];
    for (int j = 0; j < 7; ++j) {
        for (int k = 0; k < 5; ++k)
            p[5 * j + k] = rows[j][k];
        p[35 + j] = ki[j];
        p[42 + j] = kl[j];
    }
    libalgo_set_dynamics_identification_params(p);
}

// Fixed conversion of VO65 without identified model, as the drag law's table
// gives it: joints 1, 2 halved, then c1 * c2 * 0.001.
float vo65_current(int j, float torque)
{
    const float c1 = j < 3 ? 0.01f : 0.0125f;
    const float c2 = j < 2 ? 16129.0f : 15000.0f;
    // On joint 4, 10 Nm gives 10 * 0.0125 * 15000 * 0.001 = 1.875 A.
    return (j < 2 ? 0.5f : 1.0f) * torque * c1 * c2 * 0.001f;
}

struct DragFixture : ::testing::Test {
    void SetUp() override
    {
        // Must come first: selecting a model clears the application settings, so parameters, model
        // type or factors sent earlier would be lost.
        dt::select(VO65);
        // Coulomb 2 Nm and viscous 0.5 Nm s/rad on every joint, model type 1.
        float rows[7][5];
        for (auto& r : rows) {
            r[0] = 2.0f;
            r[1] = 0.5f;
            r[2] = r[3] = r[4] = 0.0f;
        }
        send_identification(rows, kNoK, kNoK);
        libalgo_set_dynamics_model_type(1);
        // Ones leave the expected torques unscaled. The first seven entries multiply the model
        // torque of joints 1 to 7, which the conversion test uses to reach an exact 10 Nm.
        const float factor[14] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        libalgo_set_drag_regulation_factor(factor);
    }

    // Runs the drag law until the means have settled; returns the currents.
    std::vector<float> settle(const float* q_user, const float* v, int calls = 30)
    {
        // One sample is fed and then evaluated repeatedly, so the sliding means converge to it.
        // The default of 30 calls is more than the 20 samples of the friction mean.
        dt::feed(q_user, v, nullptr);
        float c[8] = {0};
        // last_result keeps the code of the final call alone. If calls are refused, the currents
        // stay at the zeros they started from.
        for (int i = 0; i < calls; ++i)
            last_result = libalgo_dyn_drag_teaching(c, 0.002f);
        libalgo_dyn_get_total_state(&state);
        return std::vector<float>(c, c + 8);
    }

    // Link plus load torque without friction, taken from the state that settle() stored; call
    // settle() first, or it reads zeros.
    float model_torque(int j) const { return state.tau_link[j] + state.tau_load[j]; }

    DynMotionState state = {};
    int last_result = 0;
};

// One position and speed of joint 1 with the law expected there. Counted inward from the limit of
// 178 degrees, the wall starts after 3 degrees (175) and the soft zone after 15 (163); 163 itself
// still counts as free.
struct WallCase {
    const char* name;
    float q_deg;   // joint 1, modeling = user (limits +-178 degrees)
    float v;       // feedback velocity, rad/s
    int law;       // 0 free (T + F), 1 soft toward limit (T - F), 2 soft still (T), 3 wall, -1 beyond limit
};

class DragWalls : public DragFixture, public ::testing::WithParamInterface<WallCase> {};

TEST_P(DragWalls, LawByZone)
{
    const WallCase& c = GetParam();
    float q[8] = {0, 0.2f, 0.3f, 0, 0.5f, 0};
    float v[8] = {0};
    q[0] = c.q_deg * kDeg;
    v[0] = c.v;
    // Settle elsewhere first so that the wall error starts from 0.
    float q0[8] = {0, 0.2f, 0.3f, 0, 0.5f, 0};
    settle(q0, v);
    const std::vector<float> cur = settle(q, v, 30);
    // Beyond the limit the call must fail and leave the caller's buffer alone, hence the fill
    // value 7 that has to survive.
    if (c.law == -1) {
        float out[8] = {7, 7, 7, 7, 7, 7, 7, 7};
        EXPECT_EQ(libalgo_dyn_drag_teaching(out, 0.002f), -1);
        EXPECT_EQ(out[0], 7.0f);
        return;
    }
    ASSERT_EQ(last_result, 0);
    const float T = model_torque(0);
    const float F = state.tau_friction[0]; // the 20-sample mean has settled
    float torque = 0.0f;
    switch (c.law) {
    case 0:
        torque = T + F;
        break;
    case 1:
        // Friction has the sign of the motion, so subtracting it brakes a joint moving toward its
        // limit, where the free law would help it along.
        torque = T - F;
        break;
    case 2:
        torque = T;
        break;
    case 3: {
        const float wall = (c.q_deg > 0 ? 175.0f : -175.0f) * kDeg;
        // Spring toward the wall with damping on the velocity. At 176 degrees and rest the
        // distance is -1 degree or -0.01745 rad, so e = -0.349 and the wall adds 20 * e = -6.98
        // Nm, pushing the joint back.
        const float e = 20.0f * (wall - q[0]) - 2.0f * state.fb_dq[0];
        torque = T + 20.0f * e; // the previous error equals this one now
        break;
    }
    }
    EXPECT_NEAR(cur[0], vo65_current(0, torque), 1e-4f) << "T " << T << " F " << F;
}

// In the soft zone the direction decides: at 170 degrees, moving up subtracts friction, while
// standing still or moving down gives T alone. The lower side mirrors this.
INSTANTIATE_TEST_SUITE_P(Zones, DragWalls,
                         ::testing::Values(WallCase{"Free", 100.0f, 0.2f, 0}, WallCase{"FreeAtSoftBoundary", 163.0f, 0.0f, 0},
                                           WallCase{"UpperSoftMovingUp", 170.0f, 0.2f, 1},
                                           WallCase{"UpperSoftStill", 170.0f, 0.0f, 2},
                                           WallCase{"UpperSoftMovingDown", 170.0f, -0.2f, 2},
                                           WallCase{"LowerSoftMovingDown", -170.0f, -0.2f, 1},
                                           WallCase{"LowerSoftMovingUp", -170.0f, 0.2f, 2},
                                           WallCase{"UpperWall", 176.0f, 0.0f, 3},
                                           WallCase{"LowerWall", -176.5f, 0.1f, 3},
                                           WallCase{"BeyondUpperLimit", 178.5f, 0.0f, -1},
                                           WallCase{"BeyondLowerLimit", -178.5f, 0.0f, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two joints in their walls: each keeps its own previous error, so the
// derivative part appears once, on entry.
TEST_F(DragFixture, WallErrorsArePerJoint)
{
    float v[8] = {0};
    float q0[8] = {0, 0.2f, 0.3f, 0, 0.5f, 0};
    // Both joints start outside their walls, so their stored previous errors are 0 when the walls
    // are entered.
    settle(q0, v);
    // Joint 1 is 1 degree into its upper wall and joint 4 is 2 degrees into its lower one, so the
    // two errors differ in sign and size.
    float q[8] = {176 * kDeg, 0.2f, 0.3f, -177 * kDeg, 0.5f, 0};
    dt::feed(q, v, nullptr);
    float c1[8], c2[8];
    ASSERT_EQ(libalgo_dyn_drag_teaching(c1, 0.002f), 0);
    DynMotionState s1;
    // The state is read after each call because the model torque can still shift while the means
    // take in the new pose; each current is compared with the torques of its own call.
    libalgo_dyn_get_total_state(&s1);
    ASSERT_EQ(libalgo_dyn_drag_teaching(c2, 0.002f), 0);
    DynMotionState s2;
    libalgo_dyn_get_total_state(&s2);
    const float e0 = 20.0f * (175 * kDeg - q[0]);
    const float e3 = 12.0f * (-175 * kDeg - q[3]);
    // On entry the derivative part sees the whole error. For joint 1, e0 = -0.349, so the wall
    // adds 30 * e0 = -10.5 Nm, and -7.0 Nm on the second call.
    EXPECT_NEAR(c1[0], vo65_current(0, s1.tau_link[0] + s1.tau_load[0] + 20 * e0 + 10 * e0), 1e-4f);
    EXPECT_NEAR(c1[3], vo65_current(3, s1.tau_link[3] + s1.tau_load[3] + 12 * e3 + 2 * e3), 1e-4f);
    EXPECT_NEAR(c2[0], vo65_current(0, s2.tau_link[0] + s2.tau_load[0] + 20 * e0), 1e-4f);
    // For joint 4, e3 = 12 * 0.0349 = 0.419: 14 * e3 = 5.9 Nm on entry, then 12 * e3 = 5.0 Nm. A
    // previous error shared with joint 1 would leave a derivative part here.
    EXPECT_NEAR(c2[3], vo65_current(3, s2.tau_link[3] + s2.tau_load[3] + 12 * e3), 1e-4f);
}

// Limits narrower than 15 degrees: walls lie outside, only the free law and
// the limit check remain.
TEST_F(DragFixture, NarrowRangeHasNoWalls)
{
    float hi[8], lo[8];
    // Both arrays are read first so that the other joints keep their limits when the whole array
    // is written back.
    libalgo_get_jointlim_max(hi);
    libalgo_get_jointlim_min(lo);
    hi[0] = 5 * kDeg;
    lo[0] = -5 * kDeg;
    libalgo_set_jointlim_max(hi);
    libalgo_set_jointlim_min(lo);
    float v[8] = {0.2f};
    // Even 0.1 degree from either limit the expected torque is the free T + F, with no braking and
    // no push back.
    for (float deg : {-4.9f, 0.0f, 4.9f}) {
        float q[8] = {deg * kDeg, 0.2f, 0.3f, 0, 0.5f, 0};
        const std::vector<float> c = settle(q, v);
        ASSERT_EQ(last_result, 0);
        EXPECT_NEAR(c[0], vo65_current(0, model_torque(0) + state.tau_friction[0]), 1e-4f) << deg;
    }
    float q[8] = {5.5f * kDeg, 0.2f, 0.3f, 0, 0.5f, 0};
    // A single call is enough: the limit check has to act on the new position at once, not after
    // the means have settled.
    settle(q, v, 1);
    EXPECT_EQ(last_result, -1);
}

// The worked numbers: 10 Nm on joint 1 gives 0.80645 A, on joint 3 1.5 A.
TEST_F(DragFixture, Vo65FixedConversion)
{
    const Euler on_wall = {1.5707963f, 0, 0}; // joint 1 then carries gravity
    libalgo_set_robot_install_angle(&on_wall);
    float v[8] = {0};
    float q[8] = {0.7f, 0.3f, 0.4f, 0.1f, 0.5f, 0};
    settle(q, v);
    const float T0 = model_torque(0), T2 = model_torque(2);
    // These guards keep the divisions by T0 and T2 below well conditioned; a pose without gravity
    // torque would make the factors useless.
    ASSERT_GT(std::fabs(T0), 0.5f);
    ASSERT_GT(std::fabs(T2), 0.5f);
    // Scales the torques so that factor times torque is exactly 10 Nm on joints 1 and 3, whatever
    // the link data give for this pose.
    const float factor[14] = {10 / T0, 1, 10 / T2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    libalgo_set_drag_regulation_factor(factor);
    float c[8];
    ASSERT_EQ(libalgo_dyn_drag_teaching(c, 0.002f), 0);
    EXPECT_NEAR(c[0], 0.80645f, 2e-5f);
    EXPECT_NEAR(c[2], 1.5f, 2e-5f);
}

// ZUZ63OD's second joint turns the other way; the identified model switches
// to the torque constants.
TEST(DragConversion, DirectionAndIdentifiedModel)
{
    dt::select(ZUZ63OD);
    const Euler on_wall = {1.5707963f, 0, 0};
    libalgo_set_robot_install_angle(&on_wall);
    const float factor[14] = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    libalgo_set_drag_regulation_factor(factor);
    float q[8] = {0.7f, 0.3f, 0.4f, 0.1f, 0.5f, 0};
    dt::feed(q, nullptr, nullptr);
    float c[8];
    // Repeats the same sample so that the torques read afterwards belong to this pose.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(libalgo_dyn_drag_teaching(c, 0.002f), 0);
    DynMotionState s;
    libalgo_dyn_get_total_state(&s);
    const float T1 = s.tau_link[1] + s.tau_load[1], T2 = s.tau_link[2] + s.tau_load[2];
    // The table differs from VO65 in two places: joint 2 has a negative sign, and joint 3 uses
    // 0.0125 instead of 0.01. So 10 Nm gives -0.806 A on joint 2 and 1.875 A on joint 3.
    EXPECT_NEAR(c[1], -0.5f * T1 * 0.01f * 16129 * 0.001f, 1e-4f);
    EXPECT_NEAR(c[2], T2 * 0.0125f * 15000 * 0.001f, 1e-4f);
    // The pose is unchanged, so T1 and T2 stay valid and just the conversion changes: 10 Nm now
    // gives -1.43 A on joint 2 and 3.33 A on joint 3.
    libalgo_set_dynamics_model_type(2);
    ASSERT_EQ(libalgo_dyn_drag_teaching(c, 0.002f), 0);
    EXPECT_NEAR(c[1], T1 / -7.0f, 1e-4f);
    EXPECT_NEAR(c[2], T2 / 3.0f, 1e-4f);
}

TEST(DragConversion, TypesWithoutDataWriteNoCurrent)
{
    // Two different reasons for the same refusal: UNIVERSAL loads with 7 dof but has no drag data,
    // while DUR63I is not loaded at all and leaves dof 0.
    for (RobotType t : {UNIVERSAL, DUR63I}) {
        libalgo_set_robot_and_sensor_type(t, _B);
        dt::feed(nullptr, nullptr, nullptr);
        float c[8] = {3, 3, 3, 3, 3, 3, 3, 3};
        EXPECT_EQ(libalgo_dyn_drag_teaching(c, 0.002f), -1);
        for (float x : c)
            EXPECT_EQ(x, 3.0f);
    }
}

// --- Model-based collision check -------------------------------------------

TEST(Debounce, PersistentHitFromClearCounters)
{
    // From cleared counters the report comes on the twelfth hit in a row, the shortest delay the
    // later tests accept.
    dyn::Debounce d = {0, 0, 0};
    for (int k = 1; k <= 11; ++k)
        EXPECT_EQ(dyn::debounce_step(&d, 1), 0) << k;
    EXPECT_EQ(dyn::debounce_step(&d, 1), -1);
}

TEST(Debounce, FirstReportAfterAnyQuietPeriod)
{
    // The delay depends on how many quiet steps came before the fault, so 60 different lengths are
    // tried. This gives the range of 12 to 23 that the collision tests below rely on.
    for (int quiet = 0; quiet < 60; ++quiet) {
        dyn::Debounce d = {0, 0, 0};
        for (int k = 0; k < quiet; ++k)
            ASSERT_EQ(dyn::debounce_step(&d, 0), 0);
        // Zero stands for no report within 40 hits, which then fails the lower bound of 12.
        int first = 0;
        for (int k = 1; k <= 40 && first == 0; ++k)
            if (dyn::debounce_step(&d, 1) == -1)
                first = k;
        EXPECT_GE(first, 12) << quiet;
        EXPECT_LE(first, 23) << quiet;
    }
}

TEST(Debounce, IsolatedHitsNeverReport)
{
    // Puts gap quiet steps between single hits. The densest pattern, gap 1, is a hit on every
    // second step, and 400 steps must still pass without a report.
    for (int gap = 1; gap <= 14; ++gap) {
        dyn::Debounce d = {0, 0, 0};
        for (int k = 0; k < 400; ++k)
            ASSERT_EQ(dyn::debounce_step(&d, k % (gap + 1) == 0 ? 1 : 0), 0) << gap << " " << k;
    }
}

// A model-based arm at rest with a measured torque err Nm above the model
// on one joint.
struct CollisionFixture : ::testing::Test {
    // Works in two passes: the first, without currents, yields the model torque of the pose; the
    // second feeds currents that reproduce this torque plus err on one joint. It leaves the level
    // at 0, so the caller must set one before a report can come.
    void prepare(RobotType type, int joint, float err, const float* v_fb, const float thr[7][3])
    {
        dt::select(type);
        libalgo_set_user_collision_threshold(thr);
        q_[0] = 0.3f;
        q_[1] = -0.4f;
        q_[2] = 0.5f;
        q_[4] = 0.6f;
        dt::feed(q_, v_fb, nullptr);
        // Level 0 switches reporting off while the state still advances, so the means can fill
        // without a false hit.
        libalgo_set_safety_level(0);
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(libalgo_dyn_collision_detection(0.004f), 0);
        DynMotionState s;
        libalgo_dyn_get_total_state(&s);
        float k[8], lf[8];
        Dynamics_Parameter fr[8];
        ASSERT_EQ(dyn_get_robot_identification_data(type, lf, k, fr), 0);
        float cur[8] = {0};
        // Dividing the model torque by the torque constant makes measured and modelled torque
        // equal, so these joints have no error. The loop ends at the dof because k has no use
        // beyond it.
        for (int j = 0; j < libalgo_get_rbt_dof(); ++j)
            cur[j] = s.tau_total[j] / k[j];
        // With 7 Nm/A on joint 1 of ZOD65, an err of 9 Nm becomes 9 / 7 = 1.29 A on top of the
        // model current.
        cur[joint] = (s.tau_total[joint] + err) / k[joint];
        dt::feed(q_, v_fb, cur);
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(libalgo_dyn_collision_detection(0.004f), 0);
        // Quiet checks clear the debounce whatever earlier tests left.
    }

    // Checks until the first -1 (0 when none within max).
    int first_report(int level, int max)
    {
        // The level stays set after the return. With max 0 the function just sets the level and
        // runs no check.
        libalgo_set_safety_level(level);
        for (int k = 1; k <= max; ++k)
            if (libalgo_dyn_collision_detection(0.004f) == -1)
                return k;
        return 0;
    }

    float q_[8] = {0};
};

// One speed and torque error for joint 1, with the expected outcome. The speed picks the threshold
// column, the error is then held against that limit.
struct BandCase {
    const char* name;
    float v_fb;  // feedback velocity of every joint (doubled by the check)
    float err;   // Nm on joint 1
    bool hit;
};

class CollisionBands : public CollisionFixture, public ::testing::WithParamInterface<BandCase> {};

// ZOD65 joint 1: thresholds 1, 3, 6 Nm; level 1 (factor 5) and the
// acceleration floor 2 x 1.75: limits 8.5, 18.5, 33.5 Nm.
TEST_P(CollisionBands, ThresholdBySpeed)
{
    const BandCase& c = GetParam();
    float thr[7][3];
    // The other joints get a limit far out of reach, so a report can only come from joint 1.
    for (auto& t : thr)
        t[0] = t[1] = t[2] = 1000.0f;
    thr[0][0] = 1.0f;
    thr[0][1] = 3.0f;
    thr[0][2] = 6.0f;
    float v[8];
    for (float& x : v)
        x = c.v_fb;
    prepare(ZOD65, 0, c.err, v, thr);
    first_report(0, 0);
    // Bring the debounce to rest with quiet checks at a harmless level.
    const float quiet[7][3] = {{1e6f, 1e6f, 1e6f}, {1e6f, 1e6f, 1e6f}, {1e6f, 1e6f, 1e6f}, {1e6f, 1e6f, 1e6f},
                               {1e6f, 1e6f, 1e6f}, {1e6f, 1e6f, 1e6f}, {1e6f, 1e6f, 1e6f}};
    libalgo_set_user_collision_threshold(quiet);
    ASSERT_EQ(first_report(1, 30), 0);
    // The fed sample stays the same, so swapping the thresholds makes the error count from the
    // very next check, and the delay can be measured from there.
    libalgo_set_user_collision_threshold(thr);
    const int first = first_report(1, 30);
    if (c.hit) {
        EXPECT_GE(first, 12);
        EXPECT_LE(first, 23);
    } else {
        EXPECT_EQ(first, 0);
    }
}

// The edge rows bracket the first speed boundary: 0.0099 doubled is 0.0198 and still low, so 9 Nm
// exceeds 8.5; 0.0101 gives 0.0202, the middle band, where 9 Nm stays under 18.5. The negative row
// shows that the size of the error counts, not its sign.
INSTANTIATE_TEST_SUITE_P(Bands, CollisionBands,
                         ::testing::Values(BandCase{"LowHit", 0.0f, 9.0f, true}, BandCase{"LowQuiet", 0.0f, 8.0f, false},
                                           BandCase{"LowEdge", 0.0099f, 9.0f, true},
                                           BandCase{"MiddleQuiet", 0.0101f, 9.0f, false},
                                           BandCase{"MiddleHit", 0.05f, 19.0f, true},
                                           BandCase{"HighQuiet", 0.08f, 19.0f, false},
                                           BandCase{"HighHit", 0.1f, 34.0f, true},
                                           BandCase{"Negative", 0.0f, -9.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CollisionFixture, LevelZeroIsOffButTheStateAdvances)
{
    float thr[7][3] = {{0.1f, 0.1f, 0.1f}};
    // An error of 500 Nm would be a hit at any active level, so silence here shows that the check
    // is off.
    prepare(ZOD65, 1, 500.0f, nullptr, thr);
    for (int level : {0, 9}) {
        libalgo_set_safety_level(static_cast<uint16_t>(level)); // 9 is refused: stays 0
        DynMotionState before, after;
        libalgo_dyn_get_total_state(&before);
        // Gives 0.1 rad in the first round and 1.0 in the second, both different from the position
        // held before, so the state comparison below cannot pass by chance.
        const float x = 0.1f * (level + 1);
        const float q2[8] = {x, x, x, x, x, x};
        dt::feed(q2, nullptr, nullptr);
        for (int k = 0; k < 30; ++k)
            EXPECT_EQ(libalgo_dyn_collision_detection(0.004f), 0);
        libalgo_dyn_get_total_state(&after);
        EXPECT_NE(after.fb_q[0], before.fb_q[0]);
    }
}

// Joint 7 takes the low band of the wrist joints: an error on it is
// reported like one on joint 6.
TEST_F(CollisionFixture, SeventhJointIsChecked)
{
    float thr[7][3];
    for (auto& t : thr)
        t[0] = t[1] = t[2] = 1.0f;
    // Indexes 6 and 5 are joints 7 and 6; both must report within the same range of checks.
    for (int joint : {6, 5}) {
        prepare(RAV72, joint, 500.0f, nullptr, thr);
        const int first = first_report(8, 40);
        EXPECT_GE(first, 12) << joint;
        EXPECT_LE(first, 23) << joint;
    }
    // Below its limit (level 8: 0.6 x 1 Nm + 1.75 Nm) joint 7 stays quiet.
    prepare(RAV72, 6, 2.2f, nullptr, thr);
    EXPECT_EQ(first_report(8, 40), 0);
}

// A sample with a value that is not a number is refused before it enters
// the sliding means: the checks on it report nothing, drag teaching fails
// without writing a current, and the good samples after it work as before.
TEST_F(CollisionFixture, NotANumberSampleLeavesTheDynamicsWorking)
{
    float thr[7][3];
    for (auto& t : thr)
        t[0] = t[1] = t[2] = 1.0f;
    prepare(ZOD65, 1, 210.0f, nullptr, thr);
    const float factor[14] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    libalgo_set_drag_regulation_factor(factor);
    int first = first_report(8, 40);
    EXPECT_GE(first, 12);
    EXPECT_LE(first, 23);

    // Keeps a copy of the sample that carries the 210 Nm fault; each bad sample below is this copy
    // with one value replaced.
    RobotState good;
    libalgo_get_robot_feedback_data(&good);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int field = 0; field < 5; ++field) {
        RobotState bad = good;
        float* f[5] = {bad.fb_position, bad.ref_position, bad.fb_velocity, bad.fb_current, bad.fb_temperature};
        // Spoils joint 3 of one field per round, with NaN for the even fields and infinity for the
        // odd ones, so both kinds of non-finite value are covered.
        f[field][2] = field % 2 == 0 ? nan : std::numeric_limits<float>::infinity();
        libalgo_update_feedback_data(&bad);
        // The same fault in a good sample reports within 23 checks, so 30 silent ones show that
        // the bad sample was not evaluated.
        EXPECT_EQ(first_report(8, 30), 0) << field;
        float cur[8];
        for (float& c : cur)
            c = 42.0f;
        EXPECT_NE(libalgo_dyn_drag_teaching(cur, 0.002f), 0) << field;
        for (float c : cur)
            EXPECT_EQ(c, 42.0f) << field;
    }

    libalgo_update_feedback_data(&good);
    // The delay must again be 12 to 23, so the refused samples left no hits behind that would
    // shorten it.
    first = first_report(8, 40);
    EXPECT_GE(first, 12);
    EXPECT_LE(first, 23);
    float cur[8] = {0};
    EXPECT_EQ(libalgo_dyn_drag_teaching(cur, 0.002f), 0);
    DynMotionState st;
    libalgo_dyn_get_total_state(&st);
    double moved = 0.0;
    for (int j = 0; j < 6; ++j) {
        // A NaN that had entered a running sum would stay in it, so finite values here show that
        // the means were kept clear of it.
        EXPECT_TRUE(std::isfinite(st.fb_tau[j]) && std::isfinite(st.fb_dq[j]) && std::isfinite(st.tau_total[j]));
        // Takes the largest current over the joints, to show that drag teaching writes real output
        // again and not just zeros.
        moved = std::fmax(moved, std::fabs(cur[j]));
    }
    EXPECT_GT(moved, 0.01);
}

// The identified model moves VO65 to the model-based check.
TEST_F(CollisionFixture, IdentifiedVo65UsesModelCheck)
{
    float thr[7][3];
    for (auto& t : thr)
        t[0] = t[1] = t[2] = 1.0f;
    const float quiet[7][3] = {{1e6f, 1e6f, 1e6f}, {1e6f, 1e6f, 1e6f}, {1e6f, 1e6f, 1e6f}, {1e6f, 1e6f, 1e6f},
                               {1e6f, 1e6f, 1e6f}, {1e6f, 1e6f, 1e6f}, {1e6f, 1e6f, 1e6f}};
    dt::select(VO65);
    libalgo_set_dynamics_model_type(2);
    // Follows the selection and the model type, as selecting clears both. The wide thresholds let
    // the debounce run idle before the fault starts.
    libalgo_set_user_collision_threshold(quiet);
    const float cur[8] = {0, 20.0f};
    dt::feed(q_, nullptr, cur);
    ASSERT_EQ(first_report(5, 30), 0);
    libalgo_set_user_collision_threshold(thr);
    // The current-based model would need its 100 warm-up checks first.
    const int first = first_report(5, 40);
    EXPECT_GE(first, 12);
    // At most 23 checks is far below the 100 of the current-based warm-up, so a report this early
    // must come from the model-based check.
    EXPECT_LE(first, 23);
}

TEST(CollisionCheck, FirstReportOnTheTwelfthCheckFromStart)
{
    // The debounce counters live on between tests in one process. A fresh one starts them at zero,
    // which allows the exact count of 12 instead of the range.
    dt::in_fresh_process([] {
        libalgo_set_robot_and_sensor_type(ZOD65, _B);
        float thr[7][3];
        for (auto& t : thr)
            t[0] = t[1] = t[2] = 1.0f;
        libalgo_set_user_collision_threshold(thr);
        libalgo_set_safety_level(3);
        RobotState s = {};
        s.fb_current[1] = 40.0f;
        libalgo_update_feedback_data(&s);
        // The torque constants come from the first identification query.
        const float tau[8] = {0};
        // Called for its side effect; the converted currents are not used.
        float c[8];
        dyn_Nm_to_A(tau, c);
        for (int k = 1; k <= 11; ++k)
            if (libalgo_dyn_collision_detection(0.004f) != 0)
                return false;
        return libalgo_dyn_collision_detection(0.004f) == -1;
    });
}

// --- Estimators -------------------------------------------------------------

TEST(Estimators, ImpedanceAndExternalTorque)
{
    dt::select(ZAD63);
    const float q[8] = {0.3f, -0.4f, 0.5f, 0.2f, 0.6f, -0.1f};
    const float cur[8] = {1, 2, 3, -1, -2, 0.5f};
    dt::feed(q, nullptr, cur);
    float tau_ext[8], c[8];
    // Repeats the estimate until the means hold this sample alone, so that the raw currents can be
    // used in the expected value.
    for (int i = 0; i < 12; ++i)
        libalgo_dyn_external_torque_estimation(tau_ext, 0.004f);
    DynMotionState s;
    libalgo_dyn_get_total_state(&s);
    const float k[6] = {7, -7, 3, -3, 3, 3};
    // Measured minus modelled torque. On joint 2 the measured part is 2 A * -7 = -14 Nm, the sign
    // coming from the joint's direction.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(tau_ext[i], cur[i] * k[i] - s.tau_total[i], 1e-4f) << i;

    float target[8];
    // An offset of 0.1 rad from the filtered position gives a spring torque of 2 Nm on joints 1 to
    // 3 and 1 Nm on joints 4 to 6.
    for (int i = 0; i < 6; ++i)
        target[i] = s.fb_q[i] + 0.1f;
    libalgo_dyn_joint_impedance_control(target, c, 0.004f);
    // Read again because the expected value needs the link and load torques as they stand after
    // the control call.
    libalgo_dyn_get_total_state(&s);
    const float kp[6] = {20, 20, 20, 10, 10, 10};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(c[i] * k[i], kp[i] * 0.1f + s.tau_link[i] + s.tau_load[i], 1e-4f) << i;
}

// An external wrench w at the flange shows as J^T w in the joint torques;
// the estimate recovers w. At a wrist singularity it refuses.
TEST(Estimators, ExternalWrench)
{
    dt::select(ZOD65);
    const float q[8] = {0.3f, -0.4f, 0.5f, 0.2f, 0.6f, -0.1f};
    dt::feed(q, nullptr, nullptr);
    float tau[8];
    for (int i = 0; i < 12; ++i)
        libalgo_dyn_external_torque_estimation(tau, 0.004f);
    DynMotionState s;
    libalgo_dyn_get_total_state(&s);
    const float w[6] = {5, -3, 8, 0.5f, -1, 0.7f};
    const float k[6] = {7, -7, 3, -3, 3, 3};
    for (int frame : {1, 0}) {
        // Frame 1 takes the wrench in the flange frame and frame 0 in the base frame, so each
        // needs its own Jacobian, at the filtered position.
        const MatrixDim7 J = frame ? kin_calc_jacobe_Jn(s.fb_q, "modeling") : kin_calc_jacobe_J0(s.fb_q, "modeling");
        float cur[8] = {0};
        for (int j = 0; j < 6; ++j) {
            double t = s.tau_total[j];
            for (int r = 0; r < 6; ++r)
                t += J.data[r][j] * w[r];
            cur[j] = static_cast<float>(t / k[j]);
        }
        dt::feed(q, nullptr, cur);
        float out[6] = {0};
        // The currents of the previous frame must leave the means before the result is compared;
        // each call on the way has to succeed as well.
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(libalgo_dyn_external_force_estimation(frame, out, 0.004f), 0);
        for (int r = 0; r < 6; ++r)
            EXPECT_NEAR(out[r], w[r], 2e-2f) << "frame " << frame << " row " << r;
    }
    // Wrist axes 4 and 6 aligned.
    float qs[8] = {0.3f, -0.4f, 0.5f, 0.2f, 0.0f, -0.1f};
    DH dh;
    libalgo_get_dh_value(&dh);
    // The joint offset is added to the user angle, so its negative brings joint 5 to zero in the
    // model.
    qs[4] = -dh.offset[4];
    dt::feed(qs, nullptr, nullptr);
    float out[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(libalgo_dyn_external_force_estimation(1, out, 0.004f), -1);
    // A refused estimate must not touch the output, so the 9 written beforehand remains.
    EXPECT_EQ(out[0], 9.0f);
}

} // namespace
