/*
 * Exercises the simulated bridge through full SPI exchanges: frames built here go out in the
 * transmit half, and the parsed receive half is compared with what the bridge was told to report.
 * The fixture's exchange helper checks the framing of each reply, so the tests look only at the
 * contents. Tests reach behind the SPI link through qv_sim::bridge() to queue frames, collect
 * received records or attach a bus device.
 */
#include <cstring>
#include <vector>

#include "qv_fdcan_exchange.h"
#include "qv_spi.h"
#include "sim_fixture.h"

namespace {

CanFdDataCmd frame(uint32_t can_id, uint8_t com) {
    CanFdDataCmd f;
    // Clears padding and unused data as well, because the tests compare whole records with memcmp.
    std::memset(&f, 0, sizeof(f));
    f.head_1 = 0x55;
    f.head_2 = 0xAA;
    f.len = 4;
    f.can_id = can_id;
    f.com = com;
    f.cycle = 1;
    // Keeps the low byte of the id, so 0x201 stores 0x01 and records with different low bytes also
    // differ in their payload.
    f.data[0] = (uint8_t)can_id;
    f.end_1 = 0x0D;
    f.end_2 = 0x0A;
    return f;
}

class SimBridgeExchange : public SimHw {
protected:
    void SetUp() override {
        SimHw::SetUp();
        spi_ = qv_hal_spi_init(SPI_DEV, 50000000);
        ASSERT_NE(spi_, nullptr);
    }
    void TearDown() override {
        qv_hal_spi_close(spi_);
        SimHw::TearDown();
    }
    // One exchange through the device layer; the reply must be well framed.
    FdcanRxHalf exchange(const CanFdDataCmd* first = nullptr, const CanFdDataCmd* second = nullptr) {
        std::vector<uint8_t> tx(FDCAN_EXCHANGE_SIZE), rx(FDCAN_EXCHANGE_SIZE);
        qv_fdcan_build_tx(tx.data(), first, second);
        // EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value;
        // a failed check is recorded and the exchange goes on.
        EXPECT_EQ(spi_write_read_data(spi_, tx.data(), rx.data(), FDCAN_EXCHANGE_SIZE), 1000);
        EXPECT_EQ(rx[0], 0xAA);
        EXPECT_EQ(rx[1], 0x55);
        EXPECT_EQ(rx[998], 0xAA);
        EXPECT_EQ(rx[999], 0xAA);
        FdcanRxHalf half;
        // A non-zero fill, so that a field the parser leaves unset shows up instead of passing for
        // a genuine zero.
        std::memset(&half, 0xEE, sizeof(half));
        EXPECT_EQ(qv_fdcan_read_rx(rx.data(), FDCAN_EXCHANGE_SIZE, &half), 0);
        return half;
    }

    QVHalSpiDev* spi_ = nullptr;
};

} // namespace

TEST_F(SimBridgeExchange, PowerReadingsOnlyWithRelayOn) {
    FdcanRxHalf off = exchange();
    EXPECT_EQ(off.count, 0);
    EXPECT_EQ(off.fifo1, 0);
    EXPECT_EQ(off.fifo2, 0);
    EXPECT_EQ(off.vout_current + off.temperature + off.arm_current + off.arm_voltage, 0);
    for (uint8_t flag : off.lost_flag) EXPECT_EQ(flag, 0);

    qv_gpio_ctrl(IO_POWER_RELAY, 1);
    FdcanRxHalf on = exchange();
    // Scaled as the feedback parser scales them: a 48 V arm drawing some current.
    EXPECT_NEAR(on.arm_voltage * 0.022778, 48.0, 1.0);
    // At this scale 48 V is a raw reading of about 2107, and the tolerance of 1 V allows roughly
    // 44 counts either way.
    EXPECT_GT(on.arm_current * 10.716, 0.0);
    EXPECT_GT(on.vout_current, 0);
    EXPECT_GT(on.temperature, 0);

    qv_gpio_ctrl(IO_POWER_RELAY, 0);
    FdcanRxHalf again = exchange();
    EXPECT_EQ(again.vout_current + again.temperature + again.arm_current + again.arm_voltage, 0);
    EXPECT_EQ(qv_sim::bridge().exchanges(), 3u);
}

TEST_F(SimBridgeExchange, BridgeTakesTransmitRecords) {
    CanFdDataCmd a = frame(0x201, ARM_DEVICE1), b = frame(0x601, ARM_DEVICE2);
    exchange(&a, &b);
    // An empty first slot yields no record, so this exchange adds only b. With a and b before it
    // and a after it, four records arrive in sending order.
    exchange(nullptr, &b);
    // Full duplex on one buffer, as spidev allows.
    std::vector<uint8_t> buf(FDCAN_EXCHANGE_SIZE);
    qv_fdcan_build_tx(buf.data(), &a, nullptr);
    // The reply overwrites the request in place, so the bridge must have taken the transmit half
    // before its answer lands in the buffer.
    spi_write_read_data(spi_, buf.data(), buf.data(), FDCAN_EXCHANGE_SIZE);
    FdcanRxHalf rx;
    EXPECT_EQ(qv_fdcan_read_rx(buf.data(), FDCAN_EXCHANGE_SIZE, &rx), 0);

    std::vector<CanFdDataCmd> got = qv_sim::bridge().take_received_records();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(std::memcmp(&got[0], &a, sizeof(a)), 0);
    EXPECT_EQ(std::memcmp(&got[1], &b, sizeof(b)), 0);
    EXPECT_EQ(std::memcmp(&got[2], &b, sizeof(b)), 0);
    EXPECT_EQ(std::memcmp(&got[3], &a, sizeof(a)), 0);
    // Taking the records also empties the list.
    EXPECT_TRUE(qv_sim::bridge().take_received_records().empty());
}

TEST_F(SimBridgeExchange, QueuedFramesArriveNineAtATime) {
    // The ids run from 0x82 to 0x8D. The first reply carries nine, up to 0x8A, and the second
    // starts at 0x8B with the remaining three in unchanged order.
    for (uint32_t i = 0; i < 12; i++) qv_sim::bridge().queue_receive(frame(0x82 + i, ARM_DEVICE1));
    FdcanRxHalf first = exchange();
    ASSERT_EQ(first.count, 9);
    for (int i = 0; i < 9; i++) EXPECT_EQ(first.records[i].can_id, 0x82u + i);
    FdcanRxHalf second = exchange();
    ASSERT_EQ(second.count, 3);
    EXPECT_EQ(second.records[0].can_id, 0x82u + 9);
    EXPECT_EQ(exchange().count, 0);
}

TEST_F(SimBridgeExchange, FramesReachAttachedBusDevices) {
    // Answers from inside the bridge's callback. The id raised by one tells the reply apart from
    // the frame that caused it.
    struct Echo : qv_sim::SimBusDevice {
        std::vector<CanFdDataCmd> seen;
        void on_frame(const CanFdDataCmd& f, qv_sim::SimBridge& bridge) override {
            seen.push_back(f);
            CanFdDataCmd reply = f;
            reply.can_id = f.can_id + 1;
            bridge.queue_receive(reply);
        }
    } echo;
    qv_sim::bridge().attach(&echo);
    CanFdDataCmd a = frame(0x201, ARM_DEVICE1);
    exchange(&a);
    // The frame leaves the bridge's send FIFO while the bus carries it; the
    // reply is reported in an exchange after that.
    FdcanRxHalf half;
    // Polls with empty exchanges until a frame is reported, and gives up after 100 so that a lost
    // reply fails the test instead of hanging it.
    int n = 0;
    do {
        half = exchange();
    } while (half.count == 0 && ++n < 100);
    // Detached before the assertions: a fatal one leaves the function at once, and the bridge
    // would keep a pointer to a destroyed local object.
    qv_sim::bridge().detach(&echo);
    ASSERT_EQ(echo.seen.size(), 1u);
    EXPECT_EQ(echo.seen[0].can_id, 0x201u);
    ASSERT_EQ(half.count, 1);
    EXPECT_EQ(half.records[0].can_id, 0x202u);
}
