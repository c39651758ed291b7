// What the simulated drives report of their current on the bus.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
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

namespace {

// Drives in current servo mode: the arm joints move under their torques.
class SimCurrentModeTest : public SimDriveCurrentTest {
protected:
    void SetUp() override {
        SimDriveCurrentTest::SetUp();
        spi_ = qv_hal_spi_init(SPI_DEV, 50000000);
        ASSERT_NE(spi_, nullptr);
        qv_sim::nodes().set_arm_model(model_);
        qv_sim::nodes().set_current_noise(0, 1);
        qv_gpio_ctrl(IO_POWER_5V, 1);
        qv_gpio_ctrl(IO_POWER_RELAY, 1);
        for (uint32_t n = 0; n < 6; n++) {
            exchange(spi_, n + 1, {0x02, 0x49, 0x00});
            exchange(spi_, n + 1, {0x02, 10, 1, 0});
        }
    }
    void TearDown() override {
        qv_hal_spi_close(spi_);
        SimDriveCurrentTest::TearDown();
    }
    void set_mode(uint8_t mode) {
        for (uint32_t n = 0; n < 6; n++) exchange(spi_, n + 1, {0x02, 48, mode, 0});
    }
    // The currents that hold the arm still where it stands, mA.
    std::vector<int32_t> hold() {
        double pos[7] = {}, none[7] = {}, ma[7] = {};
        for (int n = 0; n < 6; n++) pos[n] = qv_sim::nodes().joint(n).pos;
        qv_sim::drive_currents(model_, pos, none, none, ma);
        return std::vector<int32_t>(ma, ma + 6);
    }
    // Commands these currents for about ms milliseconds of bus traffic.
    void drive(const std::vector<int32_t>& ma, int ms) {
        std::vector<uint8_t> d(48, 0);
        for (size_t n = 0; n < ma.size(); n++) std::memcpy(&d[4 * n], &ma[n], 4);
        d[47] = 1;
        for (int i = 0; i < ms; i++) {
            exchange(spi_, 0x4F, d);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Holds the arm until every joint has come to rest.
    void settle() {
        for (int i = 0; i < 200; i++) {
            bool rest = true;
            for (int n = 0; n < 6; n++) rest = rest && qv_sim::nodes().joint(n).speed == 0;
            if (rest) return;
            drive(hold(), 10);
        }
        ADD_FAILURE() << "the arm does not come to rest";
    }
    // Moves the arm in position mode to q (degrees).
    void move_to(const std::vector<double>& q) {
        std::vector<uint8_t> d(64, 0);
        for (size_t n = 0; n < q.size(); n++) {
            int32_t v = (int32_t)std::lround(q[n] * 10000);
            std::memcpy(&d[8 * n], &v, 4);
        }
        for (size_t n = q.size(); n < 7; n++) std::memset(&d[8 * n], 0xFF, 8);
        d[63] = 1;
        for (int i = 0; i < 1000; i++) {
            exchange(spi_, 0x2F, d);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            bool there = true;
            for (size_t n = 0; n < q.size(); n++) there = there && std::fabs(qv_sim::nodes().joint(n).pos - q[n]) < 1e-6;
            if (there) return;
        }
        ADD_FAILURE() << "the arm did not reach its pose";
    }
    std::vector<double> positions() {
        std::vector<double> p;
        for (int n = 0; n < 6; n++) p.push_back(qv_sim::nodes().joint(n).pos);
        return p;
    }
    QVHalSpiDev* spi_ = nullptr;
};

struct TorqueCase {
    const char* name;
    int joint;
    double extra_nm;    // commanded beyond the holding current
    double external_nm; // pushed from outside
    int way;            // the way the joint turns; 0: it stays
};

TEST_F(SimCurrentModeTest, JointsTurnUnderTheTorqueBeyondWhatHoldsThem) {
    const TorqueCase cases[] = {
        {"held", 0, 0, 0, 0},
        {"pushed", 0, 0, 2.0, 1},
        {"pushed back", 0, 0, -2.0, -1},
        {"commanded", 0, 2.0, 0, 1},
        {"push and command cancel", 0, -2.0, 2.0, 0},
        {"below static friction", 0, 0, 0.1, 0},
        {"wrist pushed", 5, 0, 1.0, 1},
    };
    move_to({0, -10, 80, 0, 60, 0});
    set_mode(1);
    settle();
    for (const TorqueCase& c : cases) {
        std::vector<int32_t> ma = hold();
        ma[c.joint] += (int32_t)std::lround(c.extra_nm / model_.nm_per_ma[c.joint]);
        qv_sim::nodes().set_external_torque(c.joint, c.external_nm);
        std::vector<double> before = positions();
        drive(ma, 150);
        qv_sim::nodes().set_external_torque(c.joint, 0);
        std::vector<double> after = positions();
        for (int n = 0; n < 6; n++) {
            double moved = after[n] - before[n];
            if (n == c.joint && c.way != 0)
                EXPECT_GT(moved * c.way, 0.5) << c.name;
            else // the push and the command start a frame apart
                EXPECT_NEAR(moved, 0.0, 0.05) << c.name << " joint " << n;
        }
        settle();
    }
}

TEST_F(SimCurrentModeTest, UnheldJointFallsAndTheDriveLimitStopsIt) {
    move_to({0, -10, 80, 0, 60, 0});
    // Drive limits of the shoulder at -13 and -7 degrees.
    std::vector<uint8_t> lo = {0x02, 68}, hi = {0x02, 70};
    for (int k = 0; k < 4; k++) {
        lo.push_back((uint8_t)((uint32_t)-130000 >> (8 * k)));
        hi.push_back((uint8_t)((uint32_t)-70000 >> (8 * k)));
    }
    exchange(spi_, 2, lo);
    exchange(spi_, 2, hi);
    set_mode(1);
    std::vector<int32_t> ma = hold();
    ASSERT_GT(std::abs(ma[1]), 100) << "the shoulder carries the arm";
    // Without its holding current the shoulder falls the other way.
    int way = ma[1] > 0 ? -1 : 1;
    ma[1] = 0;
    drive(ma, 400);
    qv_sim::JointView j = qv_sim::nodes().joint(1);
    const double stop = way > 0 ? -7.0 : -13.0;
    EXPECT_DOUBLE_EQ(j.pos, stop);
    EXPECT_EQ(j.speed, 0.0);

    // Back in position mode the drive holds there, with no jump.
    set_mode(3);
    std::vector<uint8_t> poll(24, 0);
    poll[23] = 15;
    for (int i = 0; i < 50; i++) {
        exchange(spi_, 0x7F, poll);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_DOUBLE_EQ(qv_sim::nodes().joint(1).pos, stop);
    EXPECT_DOUBLE_EQ(qv_sim::nodes().joint(1).target, stop);
    EXPECT_EQ(qv_sim::nodes().joint(1).err, qv_sim::SimNodes::kLimitErr);
}

// Whatever it is commanded, a drive in position mode stops dead at its own
// position-limit registers and raises its limit error, as a real one does;
// clearing the error keeps it there.
TEST_F(SimCurrentModeTest, PositionSetPointsStopAtTheDriveLimit) {
    move_to({0, -10, 80, 0, 60, 0});
    // Drive limits of the base joint at -20 and 20 degrees.
    std::vector<uint8_t> lo = {0x02, 68}, hi = {0x02, 70};
    for (int k = 0; k < 4; k++) {
        lo.push_back((uint8_t)((uint32_t)-200000 >> (8 * k)));
        hi.push_back((uint8_t)((uint32_t)200000 >> (8 * k)));
    }
    exchange(spi_, 1, lo);
    exchange(spi_, 1, hi);
    struct Case {
        double target, stop;
    } cases[] = {{50, 20}, {-1000, -20}, {10, 10}};
    for (const Case& c : cases) {
        std::vector<uint8_t> d(64, 0);
        int32_t v = (int32_t)std::lround(c.target * 10000);
        std::memcpy(&d[0], &v, 4);
        for (int n = 1; n < 7; n++) std::memset(&d[8 * n], 0xFF, 8);
        d[63] = 1;
        // 180 deg/s at most: half a second covers the way to either limit.
        for (int i = 0; i < 500; i++) {
            exchange(spi_, 0x2F, d);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        qv_sim::JointView j = qv_sim::nodes().joint(0);
        EXPECT_DOUBLE_EQ(j.pos, c.stop) << c.target;
        EXPECT_EQ(j.speed, 0.0) << c.target;
        EXPECT_EQ(j.err, c.stop != c.target ? qv_sim::SimNodes::kLimitErr : 0) << c.target;
        exchange(spi_, 1, {0x02, 15, 1, 0}); // clear the error
        EXPECT_EQ(qv_sim::nodes().joint(0).err, 0);
    }
}

} // namespace
