// The simulated arm's dynamics against the controller's own arm model.
#include <cmath>
#include <cstring>
#include <vector>

#include "dyn_data.h"
#include "dyn_model.h"
#include "libalgo_interface.h"
#include "sim_dynamics.h"
#include <gtest/gtest.h>

namespace {

class SimDynamicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
        model_ = qv_sim::arm_model_from_store();
        ASSERT_TRUE(model_.valid);
    }
    void TearDown() override {
        PayloadCfg none = {};
        libalgo_set_payload_params(&none);
    }
    qv_sim::ArmModel model_;
};

} // namespace

TEST_F(SimDynamicsTest, NewtonEulerAgreesWithTheControllersVo65Model) {
    PayloadCfg load = {1.5f, {0.01f, -0.02f, 0.05f}, {0.002f, 0, 0, 0.002f, 0, 0.001f}, 0};
    libalgo_set_payload_params(&load);
    model_ = qv_sim::arm_model_from_store();
    float links[70];
    dyn_get_robot_link_dynamics_params(links);
    const double states[3][2][6] = {{{0, 1.57, 1.57, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
                                    {{0.3, 1.2, 2.0, -0.4, 0.8, 0.2}, {0.5, -0.3, 0.8, 1.0, -0.6, 0.4}},
                                    {{-1.0, 0.5, 2.4, 1.1, -0.9, 2.0}, {-1.2, 0.9, -0.5, 0.2, 1.5, -2.0}}};
    for (const auto& st : states) {
        DynMotionState ms;
        std::memset(&ms, 0, sizeof(ms));
        for (int i = 0; i < 6; i++) {
            ms.fb_q[i] = (float)st[0][i];
            ms.fb_dq[i] = (float)st[1][i];
        }
        libalgo_dyn_calc_link_dynamics_vo65(&ms, links);
        double link[7], payload[7];
        qv_sim::rne(model_, st[0], st[1], nullptr, link, payload);
        for (int i = 0; i < 6; i++) {
            EXPECT_NEAR(link[i], ms.tau_link[i], 1e-3) << i;
            EXPECT_NEAR(payload[i], ms.tau_load[i], 1e-3) << i;
        }
    }
}

TEST_F(SimDynamicsTest, AccelerationAddsTheArmsInertia) {
    const double q[6] = {0, 0.2, 1.57, 0, 0, 0}, dq[6] = {};
    const double ddq[6] = {2.0, 0, 0, 0, 0, 0};
    double still[7], moving[7], load[7];
    qv_sim::rne(model_, q, dq, nullptr, still, load);
    qv_sim::rne(model_, q, dq, ddq, moving, load);
    // Turning the base takes torque on the base joint only, in the sense of the push.
    EXPECT_GT(moving[0] - still[0], 0.1);
    EXPECT_NEAR(moving[1], still[1], 0.05);
}

TEST_F(SimDynamicsTest, HeldShoulderDrawsItsGravityTorqueAsCurrent) {
    // Drive angles in degrees; the model adds the home offsets (0, 90, 90, 0, 0, 0).
    const double pos[6] = {0, -60, 0, 0, 0, 0}, speed[6] = {}, acc[6] = {};
    double ma[7];
    qv_sim::drive_currents(model_, pos, speed, acc, ma);
    const double q[6] = {0, M_PI / 6, M_PI / 2, 0, 0, 0}, dq[6] = {};
    double link[7], load[7];
    qv_sim::rne(model_, q, dq, nullptr, link, load);
    // The current-based check reads joint 2 as 2 x 100 x 6.2e-5 Nm per mA
    // against twice the modelled link torque.
    EXPECT_NEAR(ma[1], 2 * link[1] / (2 * 100 * 6.2e-5), 1.0);
    EXPECT_GT(std::fabs(ma[1]), 100.0);
}

