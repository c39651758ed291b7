// What the simulated drives report of their current on the bus.
#include <cmath>
#include <cstring>
#include <vector>

#include "libalgo_interface.h"
#include "qv_fdcan_exchange.h"
#include "qv_spi.h"
#include "sim_dynamics.h"
#include "sim_fixture.h"

namespace {

class SimDriveCurrentTest : public SimHw {
protected:
    void SetUp() override {
        SimHw::SetUp();
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(VO65, _B), 0);
        model_ = qv_sim::arm_model_from_store();
        ASSERT_TRUE(model_.valid);
    }
    void TearDown() override {
        PayloadCfg none = {};
        libalgo_set_payload_params(&none);
        SimHw::TearDown();
    }
    qv_sim::ArmModel model_;
};

// One frame out, then the replies of a few exchanges.
std::vector<CanFdDataCmd> exchange(QVHalSpiDev* spi, uint32_t id, std::vector<uint8_t> data) {
    CanFdDataCmd f;
    std::memset(&f, 0, sizeof(f));
    f.head_1 = 0x55;
    f.head_2 = 0xAA;
    f.len = (uint8_t)data.size();
    f.can_id = id;
    f.com = 1;
    std::memcpy(f.data, data.data(), data.size());
    f.end_1 = 0x0D;
    f.end_2 = 0x0A;
    std::vector<CanFdDataCmd> got;
    std::vector<uint8_t> tx(1000), rx(1000);
    for (int i = 0; i < 6; i++) {
        qv_fdcan_build_tx(tx.data(), i == 0 ? &f : nullptr, nullptr);
        spi_write_read_data(spi, tx.data(), rx.data(), 1000);
        FdcanRxHalf half;
        if (qv_fdcan_read_rx(rx.data(), 1000, &half) == 0) got.insert(got.end(), half.records, half.records + half.count);
    }
    return got;
}

int32_t status_current(const std::vector<CanFdDataCmd>& replies, uint32_t id) {
    for (const CanFdDataCmd& r : replies) {
        if (r.can_id == id) {
            int32_t c;
            std::memcpy(&c, r.data, 4);
            return c;
        }
    }
    ADD_FAILURE() << "no status " << std::hex << id;
    return 0;
}

} // namespace

TEST_F(SimDriveCurrentTest, DrivesReportTheModelCurrentPlusAnExternalTorque) {
    QVHalSpiDev* spi = qv_hal_spi_init(SPI_DEV, 50000000);
    ASSERT_NE(spi, nullptr);
    qv_sim::nodes().set_arm_model(model_);
    qv_sim::nodes().set_current_noise(0, 1);
    qv_gpio_ctrl(IO_POWER_5V, 1);
    qv_gpio_ctrl(IO_POWER_RELAY, 1);
    for (uint32_t n = 0; n < 6; n++) exchange(spi, n + 1, {0x02, 0x49, 0x00});
    std::vector<uint8_t> poll(24, 0);
    poll[23] = 2;
    EXPECT_EQ(status_current(exchange(spi, 0x7F, poll), 0x83), 0); // braked: nothing of its own
    exchange(spi, 2, {0x02, 10, 1, 0});
    const double zero[6] = {};
    double ma[7];
    qv_sim::drive_currents(model_, zero, zero, zero, ma);
    EXPECT_NEAR(status_current(exchange(spi, 0x7F, poll), 0x83), ma[1], 1.0);
    qv_sim::nodes().set_external_torque(1, 5.0);
    EXPECT_NEAR(status_current(exchange(spi, 0x7F, poll), 0x83), ma[1] + 5.0 / model_.nm_per_ma[1], 1.0);
    qv_sim::nodes().set_external_current(1, 300);
    EXPECT_NEAR(status_current(exchange(spi, 0x7F, poll), 0x83), ma[1] + 5.0 / model_.nm_per_ma[1] + 300, 1.0);
    qv_sim::nodes().set_current_noise(20, 7);
    for (int k = 0; k < 5; k++)
        EXPECT_NEAR(status_current(exchange(spi, 0x7F, poll), 0x83), ma[1] + 5.0 / model_.nm_per_ma[1] + 300,
                    21.0);
    qv_hal_spi_close(spi);
}
