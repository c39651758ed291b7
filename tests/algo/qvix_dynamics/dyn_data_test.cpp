// Identification data, motion state, friction laws and the total-dynamics hub.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dyn_data.h"
#include "dyn_friction.h"
#include "dyn_model.h"
#include "dyn_test_util.h"
#include "libalgo_interface.h"
#include "qvix_dynamics.h"

namespace {

// One input and the sign expected for it. The values show that the dead band includes its edge:
// 0.001 still gives 0, while 0.0011 gives 1.
struct SignCase {
    float x;
    float s;
};

class PrivateSign : public ::testing::TestWithParam<SignCase> {};

TEST_P(PrivateSign, DeadBand)
{
    EXPECT_EQ(private_sign(GetParam().x), GetParam().s);
}

INSTANTIATE_TEST_SUITE_P(Values, PrivateSign,
                         ::testing::Values(SignCase{0.0f, 0}, SignCase{0.001f, 0}, SignCase{-0.001f, 0},
                                           SignCase{0.0011f, 1}, SignCase{-0.0011f, -1}, SignCase{5.0f, 1}));

// One evaluation of a friction law: the record, the model type, the joint velocity and the link
// torque, with the friction they must yield.
struct FrictionCase {
    // Becomes the suffix of the generated test name, so it has to be unique in the table and use
    // only characters that gtest accepts there.
    const char* name;
    Dynamics_Parameter rec;
    int type;
    float v;
    float tau_link;
    float expected; // NaN: the law yields NaN
};

class FrictionLaws : public ::testing::TestWithParam<FrictionCase> {};

TEST_P(FrictionLaws, Value)
{
    const FrictionCase& c = GetParam();
    // An all-zero second record keeps the temperature term out of the result, so the expected
    // values depend on rec alone.
    const Dynamics_Parameter zero = {0, 0, 0, 0, 0};
    const float f = dyn_calc_friction(&c.rec, &zero, c.type, c.v, 40.0f, c.tau_link);
    // NaN compares unequal to everything, itself included, so EXPECT_NEAR could never pass for it
    // and the case needs its own branch.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(f)) << f;
    else
        EXPECT_NEAR(f, c.expected, 1e-5f);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Type 1 is fc * sign(v) + fv * v: 2 + 0.5 * 0.2 = 2.1. At v = 0.001 the sign is 0 and only 0.5 *
// 0.001 = 0.0005 remains. A coefficient as large as 150 or -101 makes the whole result 0. Type 2
// with v = 0.25 and vs = 0.5 gives 1 + 2 * (1 - exp(-0.5)) + 0.3 + 0.1 * 20 = 4.087. For -0.25 the
// offset 0.3 keeps its sign while the other terms flip, giving -3.487. With vs = 0 at rest the
// exponent is 0 / 0, hence NaN.
INSTANTIATE_TEST_SUITE_P(
    Table, FrictionLaws,
    ::testing::Values(
        FrictionCase{"Viscous", {2, 0.5f, 1, 0, 0}, 1, 0.2f, 0, 2.1f},
        FrictionCase{"ViscousNegative", {2, 0.5f, 1, 0, 0}, 1, -0.2f, 0, -2.1f},
        FrictionCase{"ViscousInDeadBand", {2, 0.5f, 1, 0, 0}, 1, 0.001f, 0, 0.0005f},
        FrictionCase{"CoulombTooLarge", {150, 0.5f, 1, 0, 0}, 1, 0.7f, 0, 0},
        FrictionCase{"ViscousTooLarge", {2, -101, 1, 0, 0}, 1, 0.7f, 0, 0},
        FrictionCase{"Exponential", {1, 2, 0.5f, 0.3f, 0.1f}, 2, 0.25f, -20, 1 + 2 * (1 - std::exp(-0.5f)) + 0.3f + 2},
        FrictionCase{"ExponentialNegative", {1, 2, 0.5f, 0.3f, 0.1f}, 2, -0.25f, 20,
                     -(1 + 2 * (1 - std::exp(-0.5f))) + 0.3f - 2},
        FrictionCase{"ExponentialZeroScale", {1, 2, 0, 0, 0}, 2, 0.0f, 0, kNaN},
        FrictionCase{"NoModel", {2, 0.5f, 1, 0, 0}, 0, 0.2f, 0, 0},
        FrictionCase{"UnknownModel", {2, 0.5f, 1, 0, 0}, 3, 0.2f, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrictionLaws, TemperatureTermIsZero)
{
    // Nonzero coefficients, velocity, torque and temperature show that the zero result does not
    // come from zero inputs.
    const Dynamics_Parameter p = {5, 5, 5, 5, 5};
    EXPECT_EQ(dyn_calc_temperature_friction(&p, 1.0f, 2.0f, 80.0f), 0.0f);
    // The array starts uninitialised, so the loop below relies on the call filling all eight
    // records, not just one per joint.
    Dynamics_Parameter out[8];
    EXPECT_EQ(dyn_get_robot_friction_temperature_params(3, out), 0);
    for (const auto& r : out)
        EXPECT_EQ(r.fc + r.fv + r.vs + r.of + r.kf, 0.0f);
}

// Expected defaults for one robot type. The constants are magnitudes; the sign comes from
// direction, which always lists seven joints even for types with fewer.
struct IdentCase {
    RobotType type;
    std::vector<float> direction;
    std::vector<float> constant;
};

class IdentificationTables : public ::testing::TestWithParam<IdentCase> {};

TEST_P(IdentificationTables, DefaultsPerType)
{
    const IdentCase& c = GetParam();
    dt::select(c.type);
    const int n = libalgo_get_rbt_dof();
    float lf[8], k[8];
    Dynamics_Parameter fr[8];
    // Must be an ASSERT: on failure the three output arrays would still be uninitialised when the
    // loops below read them.
    ASSERT_EQ(dyn_get_robot_identification_data(c.type, lf, k, fr), 0);
    float dir[8];
    dyn_get_torque_direction(dir);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(dir[i], c.direction[i]) << i;
    // The direction array has eight slots, and the one past the last joint has to be written as 0.
    EXPECT_EQ(dir[7], 0.0f);
    for (int i = 0; i < n; ++i) {
        // The default constant already carries the joint direction. For RAV72 joint 0 this is 4.3
        // * -1 = -4.3.
        EXPECT_FLOAT_EQ(k[i], c.constant[i] * c.direction[i]) << i;
        EXPECT_EQ(lf[i], 0.0f);
        EXPECT_EQ(fr[i].fc, 0.0f);
        // The default velocity scale is 1 and not 0, because the exponential law divides by it and
        // a zero scale yields NaN at rest.
        EXPECT_EQ(fr[i].vs, 1.0f);
    }
}

const std::vector<float> kStd = {7, 7, 3, 3, 3, 3, 3};

INSTANTIATE_TEST_SUITE_P(
    Types, IdentificationTables,
    ::testing::Values(IdentCase{VO65, {1, 1, 1, 1, 1, 1, 1}, kStd}, IdentCase{DI75, {1, 1, 1, 1, 1, 1, 1}, kStd},
                      IdentCase{ZUZ63OD, {1, -1, 1, 1, 1, 1, 1}, kStd},
                      IdentCase{DAZ63IVI, {1, -1, 1, 1, 1, 1, 1}, kStd},
                      IdentCase{DOD63UV, {1, -1, 1, 1, 1, 1, 1}, kStd},
                      IdentCase{ZOD65, {1, -1, 1, -1, 1, 1, 1}, kStd}, IdentCase{ZAD63, {1, -1, 1, -1, 1, 1, 1}, kStd},
                      IdentCase{RIV62,
                                {1, -1, 1, -1, 1, 1, 1},
                                {3.7712f, 3.7712f, 3.7712f, 4.0659f, 4.0659f, 4.0659f, 4.0659f}},
                      IdentCase{RAV72, {-1, 1, -1, 1, -1, 1, -1}, {4.3f, 4.3f, 4.3f, 4.3f, 7.5f, 7.5f, 7.5f}}));

TEST(IdentificationData, TypesWithoutDataWriteNothing)
{
    dt::select(VO65);
    // The last two values are plain integers, covering numbers above and below the accepted types.
    for (int type : {static_cast<int>(DUR63I), static_cast<int>(UNIVERSAL), 11, -1}) {
        float lf[8], k[8];
        Dynamics_Parameter fr[8];
        // 99 is a marker that no default uses, so any write by the failing call would show up.
        for (int i = 0; i < 8; ++i)
            lf[i] = k[i] = 99.0f;
        fr[0].fc = 99.0f;
        EXPECT_EQ(dyn_get_robot_identification_data(type, lf, k, fr), -1) << type;
        EXPECT_EQ(lf[0], 99.0f);
        EXPECT_EQ(k[0], 99.0f);
        EXPECT_EQ(fr[0].fc, 99.0f);
    }
}

// 49 values: friction rows of joints 0..6, then k_i, then k_l.
void send_identification(const float rows[7][5], const float ki[7], const float kl[7])
{
    float p[49];
    for (int j = 0; j < 7; ++j) {
        // Five values per joint, so rows[2][3] lands in p[13]. The rows fill indices 0 to 34,
        // which is why k_i starts at 35 and k_l at 42.
        for (int k = 0; k < 5; ++k)
            p[5 * j + k] = rows[j][k];
        p[35 + j] = ki[j];
        p[42 + j] = kl[j];
    }
    libalgo_set_dynamics_identification_params(p);
}

TEST(IdentificationData, TorqueConstantAndFrictionRules)
{
    dt::select(ZOD65); // direction -1 on joint 2 shows the default sign
    const float rows[7][5] = {{2, 0.5f, 0, 0, 0}, {2, 0.5f, 0.3f, 0, 0}, {0.00005f, 0.00005f, 0, 1, 0},
                              {0, 0.2f, 0, 0, 0},  {3, 1, 0.2f, 0.1f, 0.2f}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    const float ki[7] = {0.5f, 12.0f, -4.0f, 1.0f, 10.0f, 0.99f, 0};
    const float kl[7] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0};
    send_identification(rows, ki, kl);
    libalgo_set_dynamics_model_type(1);
    float lf[8], k[8];
    Dynamics_Parameter fr[8];
    ASSERT_EQ(dyn_get_robot_identification_data(ZOD65, lf, k, fr), 0);
    const float k_expected[6] = {7, -7, -4, 1, 10, 3};
    const float lf_expected[6] = {0, 0, 0.3f, 0.4f, 0.5f, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(k[i], k_expected[i]) << i;
        EXPECT_FLOAT_EQ(lf[i], lf_expected[i]) << i;
    }
    // Model type 1: a velocity scale in the record means the default record.
    EXPECT_EQ(fr[0].fc, 2.0f);
    EXPECT_EQ(fr[1].fc, 0.0f);
    EXPECT_EQ(fr[1].vs, 1.0f);
    EXPECT_EQ(fr[2].of, 0.0f); // both coefficients below 0.0001
    // One coefficient above the threshold is enough to keep a record: fc is 0 here, but fv = 0.2
    // saves it.
    EXPECT_EQ(fr[3].fv, 0.2f);
    EXPECT_EQ(fr[4].fc, 0.0f);
    // The parameters are not sent again. The records refused under type 1 reappear under type 2,
    // so the stored values must outlive the filtering.
    libalgo_set_dynamics_model_type(2);
    ASSERT_EQ(dyn_get_robot_identification_data(ZOD65, lf, k, fr), 0);
    EXPECT_EQ(fr[1].vs, 0.3f);
    EXPECT_EQ(fr[4].kf, 0.2f);
    // The rule for tiny coefficients holds for both model types, so the offset of 1 is dropped
    // here too.
    EXPECT_EQ(fr[2].of, 0.0f);
}

TEST(MotionState, FirstCallAndZeroHistory)
{
    // The motion state keeps history between calls, so first-call behaviour can only be observed
    // in a process where no other test has run it. The lambda reports through its return value,
    // which is why the checks are collected in ok.
    dt::in_fresh_process([] {
        libalgo_set_robot_and_sensor_type(VO65, _B);
        float lf[8], k[8];
        Dynamics_Parameter fr[8];
        // Supplies the torque constants k that the fb_tau check needs below.
        dyn_get_robot_identification_data(VO65, lf, k, fr);
        const float q[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
        const float v[8] = {0.5f, -0.5f, 1, 1, 1, 1};
        const float c[8] = {1, 1, 1, 1, 1, 1};
        RobotState s = {};
        for (int i = 0; i < 6; ++i) {
            s.fb_position[i] = q[i];
            s.ref_position[i] = q[i];
            s.fb_velocity[i] = v[i];
            s.fb_current[i] = c[i];
            s.fb_temperature[i] = 30.0f;
        }
        bool ok = true;
        DynMotionState st = {};
        // Twelve calls cover the ramp-up of a ten-sample mean whose history starts at zero, plus
        // two settled calls.
        for (int call = 1; call <= 12; ++call) {
            // The reference moves at 1 rad/s from the second call on.
            for (int i = 0; i < 6; ++i)
                s.ref_position[i] = q[i] + 0.002f * (call - 1);
            libalgo_update_feedback_data(&s);
            dyn_get_motion_state(&st, 0.002f);
            // After call 3 only three of ten samples are filled, so a velocity of 0.5 reads as
            // 0.15.
            const float frac = call >= 10 ? 1.0f : call / 10.0f;
            for (int i = 0; i < 6; ++i) {
                ok = ok && std::fabs(st.fb_dq[i] - v[i] * frac) < 1e-5f;
                ok = ok && std::fabs(st.fb_tau[i] - k[i] * frac) < 1e-4f;
                ok = ok && std::fabs(st.fb_temp[i] - 30.0f * frac) < 1e-4f;
                // The reference velocity lags one call behind, since the first call has no
                // previous position to difference. It reaches 1 at call 11.
                const float ref_frac = call >= 11 ? 1.0f : (call - 1) / 10.0f;
                // The tolerance is wider because dividing a position difference by 0.002 magnifies
                // float rounding 500 times.
                ok = ok && std::fabs(st.ref_dq[i] - ref_frac) < 2e-3f;
                if (call == 1)
                    ok = ok && st.ref_dq[i] == 0.0f && st.ref_ddq[i] == 0.0f && st.fb_ddq[i] == 0.0f;
                // Acceleration is the plain difference of the averaged velocity. For joint 0 that
                // goes from 0.05 to 0.10 in 0.002 s, which is 25.
                if (call == 2)
                    ok = ok && std::fabs(st.fb_ddq[i] - 0.1f * v[i] / 0.002f) < 0.05f;
            }
            if (!ok)
                fprintf(stderr, "call %d fb_dq %f fb_tau %f ref_dq %f\n", call, st.fb_dq[0], st.fb_tau[0], st.ref_dq[0]);
        }
        return ok;
    });
}

// Hub on a model with friction: the total is the sum of its parts, NaN
// friction becomes 0, mode 1 doubles the velocity.
TEST(TotalDynamics, SumsModelAndFriction)
{
    dt::select(ZOD65);
    const float rows[7][5] = {{2, 0.5f, 0, 0, 0}, {2, 0.5f, 0, 0, 0}, {2, 0.5f, 0, 0, 0}, {2, 0.5f, 0, 0, 0},
                              {2, 0.5f, 0, 0, 0}, {2, 0.5f, 0, 0, 0}, {0, 0, 0, 0, 0}};
    // Zero constants are out of range, so the defaults apply and the load factors are 0. The total
    // then has no load-dependent friction term.
    const float ki[7] = {0}, kl[7] = {0};
    send_identification(rows, ki, kl);
    libalgo_set_dynamics_model_type(1);
    const float q[8] = {0.3f, -0.4f, 0.5f, 0.2f, 0.6f, -0.1f};
    const float v[8] = {0.2f, 0.2f, -0.2f, 0.2f, 0.2f, 0.2f};
    dt::feed(q, v, nullptr);
    // More calls than the ten-sample window holds, so the averaged velocities have settled on the
    // fed values before they are compared.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(libalgo_dyn_calc_total_dynamics(0, 0.002f), 0);
    DynMotionState s;
    libalgo_dyn_get_total_state(&s);
    const float dir[6] = {1, -1, 1, -1, 1, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(s.fb_dq[i], v[i] * dir[i], 1e-5f);
        // Friction follows the velocity after the direction is applied: joint 1 is fed 0.2, turns
        // at -0.2 and gets -2.1.
        EXPECT_NEAR(s.tau_friction[i], 2.1f * (v[i] * dir[i] > 0 ? 1 : -1), 1e-4f);
        EXPECT_NEAR(s.tau_total[i], s.tau_link[i] + s.tau_load[i] + s.tau_friction[i], 1e-5f);
    }
    // The model sees the state's own positions and velocities.
    DynMotionState m = s;
    libalgo_dyn_calc_link_dynamics_tav6(&m, [] {
        // Static because the lambda returns a pointer to it, which must stay valid during the
        // call.
        static float l[80];
        libalgo_get_link_dynamics_params(l);
        return l;
    }());
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(m.tau_link[i], s.tau_link[i], 1e-5f);

    // One call is enough because the average has already settled. Doubling 0.2 to 0.4 raises the
    // friction to 2 + 0.5 * 0.4 = 2.2.
    ASSERT_EQ(libalgo_dyn_calc_total_dynamics(1, 0.002f), 0);
    libalgo_dyn_get_total_state(&s);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(s.fb_dq[i], 2 * v[i] * dir[i], 1e-5f);
        EXPECT_NEAR(s.tau_friction[i], (2 + 0.5f * 0.4f) * (v[i] * dir[i] > 0 ? 1 : -1), 1e-4f);
    }
    // Back in mode 0 a single call restores the plain velocity, so the doubled value must not
    // enter the averaging history.
    ASSERT_EQ(libalgo_dyn_calc_total_dynamics(0, 0.002f), 0);
    libalgo_dyn_get_total_state(&s);
    EXPECT_NEAR(s.fb_dq[0], v[0], 1e-5f);

    // Type 2 with a zero velocity scale at rest: NaN friction becomes 0, and
    // the load term follows |tau_load| * k_l * sign(v).
    const float rows2[7][5] = {{1, 2, 0, 0, 0}, {1, 2, 0, 0, 0}, {1, 2, 0, 0, 0}, {1, 2, 0, 0, 0},
                               {1, 2, 0, 0, 0}, {1, 2, 0, 0, 0}, {0, 0, 0, 0, 0}};
    // The constants have to be in the accepted range here, otherwise the load factors of 0.5 would
    // be replaced by 0.
    const float ki2[7] = {5, 5, 5, 5, 5, 5, 0}, kl2[7] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0};
    send_identification(rows2, ki2, kl2);
    libalgo_set_dynamics_model_type(2);
    const PayloadCfg p = {2.0f, {0.0f, 0.0f, 0.1f}, {0, 0, 0, 0, 0, 0}, 0};
    libalgo_set_payload_params(&p);
    dt::feed(q, nullptr, nullptr);
    // The earlier velocities must leave the averaging window completely. Any residue would make
    // the joint move and the 0 / 0 case would not arise.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(libalgo_dyn_calc_total_dynamics(0, 0.002f), 0);
    libalgo_dyn_get_total_state(&s);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(s.tau_friction[i], 0.0f);
        EXPECT_TRUE(std::isfinite(s.tau_total[i]));
        EXPECT_NEAR(s.tau_total[i], s.tau_link[i] + s.tau_load[i], 1e-5f);
    }
    dt::feed(q, v, nullptr);
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(libalgo_dyn_calc_total_dynamics(0, 0.002f), 0);
    libalgo_dyn_get_total_state(&s);
    for (int i = 0; i < 6; ++i) {
        const float sg = v[i] * dir[i] > 0 ? 1.0f : -1.0f;
        // Dividing by the zero scale gives infinity, exp(-infinity) is 0 and the factor 1 - 0 is
        // 1, so the friction is 1 + 2 = 3 with the sign of the velocity.
        const float fric = sg * (1 + 2) + 0.0f; // vs = 0: the exponential is saturated
        const float load = 0.5f * std::fabs(s.tau_load[i]) * sg;
        EXPECT_NEAR(s.tau_friction[i], fric, 1e-4f) << i;
        // The load-dependent part is added to tau_total only; tau_friction reports the law without
        // it.
        EXPECT_NEAR(s.tau_total[i], s.tau_link[i] + s.tau_load[i] + fric + load, 1e-4f) << i;
    }
}

TEST(TotalDynamics, TypesWithoutDataKeepTheTorques)
{
    dt::select(VO65);
    const float q[8] = {0.3f, -0.4f, 0.5f, 0.2f, 0.6f, -0.1f};
    dt::feed(q, nullptr, nullptr);
    ASSERT_EQ(libalgo_dyn_calc_total_dynamics(0, 0.002f), 0);
    DynMotionState before;
    libalgo_dyn_get_total_state(&before);
    for (RobotType t : {DUR63I, UNIVERSAL}) {
        // The type is switched directly, with the VO65 torques still in the hub, so the test can
        // see that a failed call leaves them alone.
        libalgo_set_robot_and_sensor_type(t, _B);
        const float q2[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        dt::feed(q2, nullptr, nullptr);
        EXPECT_EQ(libalgo_dyn_calc_total_dynamics(1, 0.002f), -1);
        DynMotionState after;
        libalgo_dyn_get_total_state(&after);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(after.tau_total[i], before.tau_total[i]);
            EXPECT_EQ(after.tau_link[i], before.tau_link[i]);
            EXPECT_EQ(after.tau_load[i], before.tau_load[i]);
        }
        if (t == UNIVERSAL) { // the state itself advanced
            EXPECT_NEAR(after.fb_q[0], 1.0f, 1e-6f);
        }
        // No constant to divide by: zero currents and a failure.
        const float tau[8] = {10, 10, 10, 10, 10, 10, 10};
        // Starts at 5 so that the zeros checked below must have been written by the failing call.
        float c[8] = {5, 5, 5, 5, 5, 5, 5, 5};
        EXPECT_EQ(dyn_Nm_to_A(tau, c), -1);
        for (int i = 0; i < libalgo_get_rbt_dof(); ++i)
            EXPECT_EQ(c[i], 0.0f);
    }
}

// The result is the number of joints converted. Each current is torque over signed constant: 4.3 /
// -4.3 = -1 on joint 0 and 15 / 7.5 = 2 on joint 5.
TEST(NmToA, DividesByTheTorqueConstant)
{
    dt::select(RAV72);
    const float tau[8] = {4.3f, 8.6f, -4.3f, 1, 7.5f, 15, 7.5f, 99};
    float c[8] = {0};
    // A marker in the slot past the seventh joint: the torque of 99 there must not be converted or
    // the slot overwritten.
    c[7] = 42.0f;
    EXPECT_EQ(dyn_Nm_to_A(tau, c), 7);
    const float expected[7] = {-1, 2, 1, 1 / 4.3f, -1, 2, -1};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(c[i], expected[i], 1e-5f) << i;
    EXPECT_EQ(c[7], 42.0f);
}

} // namespace
