/*
 * Base fixture that gives each test a freshly reset simulator with GPIO initialised, and a
 * descriptor count to check for leaks against.
 */
#ifndef SIM_FIXTURE_H
#define SIM_FIXTURE_H

#include <gtest/gtest.h>

#include "qv_gpio.h"
#include "sim_arm.h"

class SimHw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv_sim::active());
        qv_sim::reset();
        qv_gpio_init();
        // Taken after qv_gpio_init, so descriptors that it keeps open are part of the baseline and
        // not reported as leaks.
        base_fds_ = qv_sim::open_descriptors();
    }
    void TearDown() override { qv_sim::clear_faults(); }
    // No descriptor of the device layer was left open.
    void expect_no_leak() { EXPECT_EQ(qv_sim::open_descriptors(), base_fds_); }

    int base_fds_ = 0;
};

#endif
