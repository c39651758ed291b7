// The bridge's reset and boot-select pins and its serial bootloader, driven
// through the device layer as the controller drives them.
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "qv_fdcan_exchange.h"
#include "qv_spi.h"
#include "qv_uart.h"
#include "sim_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Mode = qv_sim::SimBridge::Mode;

// Holds the SPI and the serial handle together, since the tests tell the bridge's modes apart by
// which of the two answers. The base SetUp runs first because it resets the simulator, and the
// base TearDown runs last, after both handles are closed.
class SimBootloader : public SimHw {
protected:
    void SetUp() override {
        SimHw::SetUp();
        spi_ = qv_hal_spi_init(SPI_DEV, 50000000);
        uart_ = qv_hal_uart_init("/dev/ttyS0", 57600);
        ASSERT_NE(spi_, nullptr);
        ASSERT_NE(uart_, nullptr);
    }
    void TearDown() override {
        qv_hal_spi_close(spi_);
        qv_hal_uart_close(uart_);
        SimHw::TearDown();
    }
    // True when the SPI side answers with a framed receive half.
    bool spi_alive() {
        Bytes tx(FDCAN_EXCHANGE_SIZE), rx(FDCAN_EXCHANGE_SIZE);
        // Two null records make an exchange without frames, so the probe puts nothing on the bus.
        qv_fdcan_build_tx(tx.data(), nullptr, nullptr);
        spi_write_read_data(spi_, tx.data(), rx.data(), FDCAN_EXCHANGE_SIZE);
        FdcanRxHalf half;
        return qv_fdcan_read_rx(rx.data(), FDCAN_EXCHANGE_SIZE, &half) == 0;
    }
    // BOOT0 is set first because its level at the rising reset edge decides what starts. The reset
    // line may still be low, so it is raised before the pulse; the 0 and 1 that follow then give a
    // real falling and rising edge.
    void pulse_reset(int boot0) {
        qv_gpio_ctrl(IO_MCU_BOOT0, (uint8_t)boot0);
        qv_gpio_ctrl(IO_MCU_RESET, 1);
        qv_gpio_ctrl(IO_MCU_RESET, 0);
        qv_gpio_ctrl(IO_MCU_RESET, 1);
    }
    // Sends bytes and returns what the bootloader answers within 100 ms.
    Bytes talk(const Bytes& out, std::size_t want = 1) {
        if (!out.empty()) qv_hal_uart_send(uart_, out.data(), (uint32_t)out.size());
        Bytes got;
        // Up to 100 reads, with a 1 ms sleep after each empty one. It stops once the wanted count
        // is reached, so with the default of 1 a longer answer may come back incomplete, and an
        // empty result means silence for the whole time.
        for (int i = 0; i < 100 && got.size() < want; i++) {
            uint8_t buf[16];
            int n = qv_hal_uart_recive(uart_, buf, sizeof(buf));
            if (n > 0) got.insert(got.end(), buf, buf + n);
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }
    QVHalSpiDev* spi_ = nullptr;
    QVHalUartDev* uart_ = nullptr;
};

const Bytes kAck = {0x79};
const Bytes kNack = {0x1F};

} // namespace

TEST_F(SimBootloader, ResetAndBoot0SelectWhatRuns) {
    EXPECT_EQ(qv_sim::bridge().mode(), Mode::Application);
    EXPECT_TRUE(spi_alive());
    EXPECT_TRUE(talk({0x7F}).empty()); // the serial line is dead in the application
    qv_gpio_ctrl(IO_MCU_RESET, 1); // a start with BOOT0 low: the application again
    EXPECT_EQ(qv_sim::bridge().mode(), Mode::Application);

    qv_gpio_ctrl(IO_MCU_RESET, 0);
    EXPECT_EQ(qv_sim::bridge().mode(), Mode::Reset);
    EXPECT_FALSE(spi_alive());

    // BOOT0 is raised while reset is held low, so the next rising edge already sees it.
    qv_gpio_ctrl(IO_MCU_BOOT0, 1);
    qv_gpio_ctrl(IO_MCU_RESET, 1);
    EXPECT_EQ(qv_sim::bridge().mode(), Mode::Bootloader);
    EXPECT_FALSE(spi_alive());
    EXPECT_EQ(talk({0x7F}), kAck);

    // BOOT0 alone changes nothing until the next reset edge
    qv_gpio_ctrl(IO_MCU_BOOT0, 0);
    EXPECT_EQ(qv_sim::bridge().mode(), Mode::Bootloader);
    pulse_reset(0);
    EXPECT_EQ(qv_sim::bridge().mode(), Mode::Application);
    EXPECT_TRUE(spi_alive());
}

TEST_F(SimBootloader, EraseAndWriteMemory) {
    qv_sim::SimIsp& isp = qv_sim::bridge().isp();
    pulse_reset(1);
    EXPECT_TRUE(talk({0x43, 0xBC}).empty()) << "commands wait for the sync byte";
    EXPECT_EQ(talk({0x7F}), kAck);
    EXPECT_EQ(talk({0x43, 0xBD}), kNack); // bad complement
    // A command is followed by its complement: 0x43 ^ 0xBC is 0xFF, while 0xBD gives 0xFE and is
    // refused. The refusal does not cost the sync, so the retry works at once.
    EXPECT_EQ(talk({0x43, 0xBC}), kAck);
    // The first acknowledgement accepts only the command; the old contents stay until the two
    // bytes of the next stage arrive.
    EXPECT_EQ(isp.flash(qv_sim::SimIsp::kFlashBase, 1), Bytes{qv_sim::SimIsp::kOldFirmware});
    EXPECT_EQ(talk({0xFF, 0x00}), kAck); // after the erase time
    EXPECT_EQ(isp.erases(), 1);
    EXPECT_EQ(isp.flash(qv_sim::SimIsp::kFlashBase, 2), (Bytes{0xFF, 0xFF}));

    struct Case {
        Bytes addr;
        Bytes data; // N - 1, data, checksum
        Bytes answers;
    };
    // An address is four bytes, high byte first, then their XOR: 0x08 ^ 0x10 is 0x18, but 0x08 ^
    // 0x20 is 0x28, so 0x27 fails. The data checksum includes the length byte: 0x00 ^ 0x55 is
    // 0x55, so 0x54 fails.
    const Case cases[] = {
        {{0x08, 0x00, 0x00, 0x10, 0x18}, {0x02, 0xA1, 0xB2, 0xC3, 0x02 ^ 0xA1 ^ 0xB2 ^ 0xC3}, {0x79, 0x79, 0x79}},
        {{0x08, 0x00, 0x00, 0x20, 0x27}, {}, {0x79, 0x1F}},                      // bad address checksum
        {{0x20, 0x00, 0x00, 0x00, 0x20}, {}, {0x79, 0x1F}},                      // not flash
        {{0x08, 0x00, 0x00, 0x30, 0x38}, {0x00, 0x55, 0x54}, {0x79, 0x79, 0x1F}}, // bad data checksum
    };
    for (const Case& c : cases) {
        Bytes got = talk({0x31, 0xCE});
        Bytes more = talk(c.addr);
        got.insert(got.end(), more.begin(), more.end());
        // Here more still holds the answer to the address. Data goes out only after an
        // acknowledgement; after a refusal the bootloader expects a command again and would take
        // the data for one.
        if (more == kAck) {
            more = talk(c.data);
            got.insert(got.end(), more.begin(), more.end());
        }
        EXPECT_EQ(got, c.answers);
    }
    // Three bytes were written, so the fourth still reads as erased.
    EXPECT_EQ(isp.flash(0x08000010, 4), (Bytes{0xA1, 0xB2, 0xC3, 0xFF}));
    // Data with a wrong checksum must not reach the flash, and the write log below holds only the
    // accepted write.
    EXPECT_EQ(isp.flash(0x08000030, 1), Bytes{0xFF});
    ASSERT_EQ(isp.writes().size(), 1u);
    EXPECT_EQ(isp.writes()[0].addr, 0x08000010u);
    EXPECT_EQ(isp.writes()[0].len, 3u);
}

TEST_F(SimBootloader, Knobs) {
    qv_sim::SimIsp& isp = qv_sim::bridge().isp();
    pulse_reset(1);
    isp.set_garbage_syncs(1);
    // Asks for three bytes so that the whole garbage answer is collected. The setting covers one
    // sync only, and the next one is acknowledged normally.
    EXPECT_EQ(talk({0x7F}, 3), (Bytes{0x00, 0xFF, 0x1E}));
    EXPECT_EQ(talk({0x7F}), kAck);
    isp.set_nack_erase(true);
    EXPECT_EQ(talk({0x43, 0xBC}), kAck);
    // The erase command itself is still accepted; the refusal comes at the second stage, and the
    // erase count stays 0.
    EXPECT_EQ(talk({0xFF, 0x00}), kNack);
    EXPECT_EQ(isp.erases(), 0);
    // With 0 the very first write is refused, at its data stage, although the checksum 0x00 ^ 0x11
    // = 0x11 is right.
    isp.set_nack_write(0);
    EXPECT_EQ(talk({0x31, 0xCE}), kAck);
    EXPECT_EQ(talk({0x08, 0x00, 0x00, 0x00, 0x08}), kAck);
    EXPECT_EQ(talk({0x00, 0x11, 0x11}), kNack);

    // A new start makes the bootloader wait for the sync byte again; the session above was already
    // synchronised.
    pulse_reset(1);
    isp.set_no_sync(true);
    EXPECT_TRUE(talk({0x7F}).empty());
}
