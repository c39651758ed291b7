/*
 * Drives the GPIO, SPI and serial functions of the device layer and compares their results with
 * what the simulator recorded. Faults are injected per ioctl to reach the error paths, and the
 * fixture's descriptor baseline then shows whether a path left something open. Each test closes
 * its handles before it calls expect_no_leak, since an open handle would count as a leak. The last
 * test repeats the device calls while the open() spy watches for paths under /dev.
 */
#include <errno.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <linux/spi/spidev.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "open_spy.h"
#include "qv_hw_ops.h"
#include "qv_spi.h"
#include "qv_uart.h"
#include "sim_fixture.h"

using qv_sim::GpioEdge;

// ---- GPIO ----------------------------------------------------------------

TEST_F(SimHw, ChipsOpenOnSimulatedDescriptors) {
    for (int fd : fd_gpiochip) EXPECT_GT(fd, 0);
}

struct LineCase {
    io_type type;
    int chip;
    int line;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one in SimHw.
class GpioLine : public SimHw, public ::testing::WithParamInterface<LineCase> {};

TEST_P(GpioLine, DrivesItsChipAndLine) {
    const LineCase c = GetParam();
    EXPECT_EQ(qv_gpio_ctrl(c.type, 1), 0);
    EXPECT_EQ(qv_gpio_ctrl(c.type, 0), 0);
    std::vector<GpioEdge> want = {{c.chip, c.line, 1}, {c.chip, c.line, 0}};
    EXPECT_EQ(qv_sim::gpio_edges(), want);
    expect_no_leak();
}

INSTANTIATE_TEST_SUITE_P(Table, GpioLine,
                         ::testing::Values(LineCase{IO_DOUT1, 2, 11}, LineCase{IO_DOUT2, 2, 10},
                                           LineCase{IO_DOUT4, 2, 2}, LineCase{IO_POWER_5V, 1, 0},
                                           LineCase{IO_POWER_RELAY, 1, 3},
                                           LineCase{IO_MCU_RESET, 4, 5},
                                           LineCase{IO_MCU_BOOT0, 1, 10}));

TEST_F(SimHw, HighLineSetHighAgainDoesNotPulse) {
    qv_gpio_ctrl(IO_POWER_RELAY, 1);
    qv_gpio_ctrl(IO_POWER_RELAY, 1);
    // Two requests but one edge: the second must not let the line drop, which for a relay would
    // interrupt the power.
    std::vector<GpioEdge> want = {{1, 3, 1}};
    EXPECT_EQ(qv_sim::gpio_edges(), want);
    EXPECT_EQ(qv_sim::gpio_level(1, 3), 1);
}

TEST_F(SimHw, LineWithoutRowDoesNothing) {
    EXPECT_EQ(qv_gpio_ctrl(IO_POWER_DETECT, 1), 0);
    // The 0 returned here does not come from a line, so a caller cannot tell it from a low input.
    EXPECT_EQ(qv_gpio_read(IO_POWER_DETECT), 0);
    EXPECT_TRUE(qv_sim::gpio_edges().empty());
}

TEST_F(SimHw, FailedRequestsLeaveLineAndDescriptorsAlone) {
    // With the line request refused, qv_gpio_ctrl still returns 0 and only the missing edge shows
    // the failure, whereas qv_gpio_read reports -1.
    qv_sim::fail_ioctl(GPIO_GET_LINEHANDLE_IOCTL, EBUSY);
    EXPECT_EQ(qv_gpio_ctrl(IO_DOUT1, 1), 0);
    EXPECT_EQ(qv_gpio_read(IO_DIN1), -1);
    EXPECT_TRUE(qv_sim::gpio_edges().empty());
    qv_sim::clear_faults();

    // Now the line request succeeds and the transfer after it fails. A line descriptor is already
    // open at that point, so the error path has to close it for the leak check to pass.
    qv_sim::fail_ioctl(GPIOHANDLE_SET_LINE_VALUES_IOCTL, EIO);
    qv_sim::fail_ioctl(GPIOHANDLE_GET_LINE_VALUES_IOCTL, EIO);
    qv_gpio_ctrl(IO_DOUT1, 1);
    EXPECT_EQ(qv_gpio_read(IO_DIN1), -1);
    expect_no_leak();
}

TEST_F(SimHw, ReadGivesInputLevel) {
    qv_sim::set_gpio_input(1, 5, 1);
    EXPECT_EQ(qv_gpio_read(IO_DIN1), 1);
    // Only the line behind IO_DIN1 was raised, so a 0 here shows that the two inputs are read
    // separately.
    EXPECT_EQ(qv_gpio_read(IO_DIN2), 0);
    qv_sim::set_gpio_input(1, 5, 0);
    EXPECT_EQ(qv_gpio_read(IO_DIN1), 0);
    expect_no_leak();
}

// ---- SPI -----------------------------------------------------------------

TEST_F(SimHw, SpiInitSetsModeBitsAndSpeed) {
    QVHalSpiDev* spi = qv_hal_spi_init(SPI_DEV, 50000000);
    ASSERT_NE(spi, nullptr);
    EXPECT_EQ(spi->speed, 50000000u);
    // The handle's id is the descriptor, which is also the simulator's key for the settings.
    qv_sim::SpiSettings s = qv_sim::spi_settings(spi->id);
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.mode, 0u);
    EXPECT_EQ(s.bits, 8);
    EXPECT_EQ(s.max_speed_hz, 50000000u);
    qv_hal_spi_close(spi);
    expect_no_leak();
    // An unknown device yields no handle, and a transfer on a null handle returns 0 instead of
    // touching the buffers.
    EXPECT_EQ(qv_hal_spi_init("/dev/spidev9.9", 50000000), nullptr);
    EXPECT_EQ(spi_write_read_data(nullptr, nullptr, nullptr, 1000), 0);
}

class SpiSetupFault : public SimHw, public ::testing::WithParamInterface<unsigned long> {};

// Fails one setup ioctl per case. Both ways of opening the device must report it, with null from
// qv_hal_spi_init and 1 from open_spi, and neither may keep the descriptor opened before the
// failing step.
TEST_P(SpiSetupFault, FreesHandleAndDescriptor) {
    qv_sim::fail_ioctl(GetParam(), EINVAL);
    EXPECT_EQ(qv_hal_spi_init(SPI_DEV, 50000000), nullptr);
    int fd = 0;
    EXPECT_EQ(open_spi(SPI_DEV, &fd), 1);
    expect_no_leak();
}

INSTANTIATE_TEST_SUITE_P(EachStep, SpiSetupFault,
                         ::testing::Values(SPI_IOC_WR_MODE32, SPI_IOC_RD_MODE32,
                                           SPI_IOC_WR_BITS_PER_WORD, SPI_IOC_RD_BITS_PER_WORD,
                                           SPI_IOC_WR_MAX_SPEED_HZ, SPI_IOC_RD_MAX_SPEED_HZ));

TEST_F(SimHw, OpenSpiReplacesTheDescriptor) {
    int fd = 0;
    ASSERT_EQ(open_spi(SPI_DEV, &fd), 0);
    EXPECT_TRUE(qv_sim::spi_settings(fd).open);
    int first = fd;
    // The variable still holds the first descriptor, which open_spi must close before storing the
    // new one; a plain overwrite would leak it.
    ASSERT_EQ(open_spi(SPI_DEV, &fd), 0);
    EXPECT_FALSE(qv_sim::spi_settings(first).open);
    // A failed open also gives up the old descriptor and stores -1, so the caller has nothing left
    // to close.
    EXPECT_EQ(open_spi("/dev/spidev9.9", &fd), 1);
    EXPECT_EQ(fd, -1);
    expect_no_leak();
}

// ---- Serial --------------------------------------------------------------

TEST_F(SimHw, UartInitSetsRaw8E1AndKeepsTheRest) {
    QVHalUartDev* uart = qv_hal_uart_init("/dev/ttyS0", 57600);
    ASSERT_NE(uart, nullptr);
    // The simulation hands out descriptors above 255: the handle keeps them whole.
    EXPECT_GT(uart->id, 255);
    EXPECT_EQ(uart->speed, 57600u);
    EXPECT_STREQ(uart->dev, "/dev/ttyS0");
    struct termios t;
    ASSERT_TRUE(qv_sim::serial_termios("/dev/ttyS0", &t));
    EXPECT_EQ(cfgetospeed(&t), (speed_t)B57600);
    EXPECT_EQ(cfgetispeed(&t), (speed_t)B57600);
    EXPECT_EQ(t.c_cflag & CSIZE, (tcflag_t)CS8);
    // PARENB set with PARODD clear means even parity, and CSTOPB clear means one stop bit. CREAD
    // enables the receiver and CLOCAL ignores the modem control lines.
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CSTOPB | CREAD | CLOCAL),
              (tcflag_t)(PARENB | CREAD | CLOCAL));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHOE | ISIG), 0u);
    // This flag was set on the port beforehand, so it survives only if init reads the current
    // settings and modifies them instead of starting from a blank termios.
    EXPECT_NE(t.c_iflag & ICRNL, 0u) << "fields outside the line settings are kept";

    // The zero byte in the middle shows that the length, not a terminator, decides how much is
    // sent.
    const uint8_t bytes[] = {0x7F, 0x00, 0xFF};
    EXPECT_EQ(qv_hal_uart_send(uart, bytes, sizeof(bytes)), 3);
    EXPECT_EQ(qv_sim::serial_written("/dev/ttyS0"), std::vector<uint8_t>(bytes, bytes + 3));
    uint8_t in[16];
    // Nothing is waiting on the line, so both 0 and a negative result are accepted, but the call
    // must return.
    EXPECT_LE(qv_hal_uart_recive(uart, in, sizeof(in)), 0);
    qv_hal_uart_close(uart);
    expect_no_leak();

    // A null handle gives -1000, which cannot be confused with a byte count.
    EXPECT_EQ(qv_hal_uart_send(nullptr, bytes, 3), -1000);
    EXPECT_EQ(qv_hal_uart_recive(nullptr, in, 3), -1000);
    EXPECT_EQ(qv_hal_uart_init("/dev/nonexistent", 57600), nullptr);
}

struct BaudCase {
    int baud;
    speed_t code;
};

class Baud : public SimHw, public ::testing::WithParamInterface<BaudCase> {};

TEST_P(Baud, PortRunsAtMappedSpeed) {
    const BaudCase c = GetParam();
    EXPECT_EQ(qv_uart_baud_code(c.baud), c.code);
    QVHalUartDev* uart = qv_hal_uart_init("/dev/ttyS1", (uint32_t)c.baud);
    ASSERT_NE(uart, nullptr);
    struct termios t;
    ASSERT_TRUE(qv_sim::serial_termios("/dev/ttyS1", &t));
    EXPECT_EQ(cfgetospeed(&t), c.code);
    EXPECT_EQ(cfgetispeed(&t), c.code);
    qv_hal_uart_close(uart);
}

// 14400 and 0 both come out as B115200: the port still opens, at that rate, instead of being
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, Baud,
    ::testing::Values(BaudCase{115200, B115200}, BaudCase{14400, B115200}, BaudCase{0, B115200},
                      BaudCase{1200, B1200}, BaudCase{1800, B1800}, BaudCase{2400, B2400},
                      BaudCase{4800, B4800}, BaudCase{9600, B9600}, BaudCase{19200, B19200},
                      BaudCase{38400, B38400}, BaudCase{57600, B57600},
                      BaudCase{230400, B230400}, BaudCase{460800, B460800},
                      BaudCase{500000, B500000}));

class UartName : public SimHw, public ::testing::WithParamInterface<size_t> {};

// Names that fit char[20] with their terminator are kept, longer ones are not;
// the handle is returned either way.
TEST_P(UartName, KeptOnlyWhenItFits) {
    std::string name = "/dev/tty";
    // The prefix has 8 characters, so a parameter below 8 would wrap the unsigned subtraction. A
    // length of 19 appends 11 letters and, with the terminator, exactly fills the 20 bytes.
    name.append(GetParam() - name.size(), 'A');
    QVHalUartDev* uart = qv_hal_uart_init(name.c_str(), 57600);
    ASSERT_NE(uart, nullptr);
    EXPECT_STREQ(uart->dev, GetParam() <= 19 ? name.c_str() : "");
    qv_hal_uart_close(uart);
}

INSTANTIATE_TEST_SUITE_P(Lengths, UartName, ::testing::Values(19u, 20u, 21u));

// ---- Nothing under /dev --------------------------------------------------

TEST_F(SimHw, NoDevNodeIsOpened) {
    int before = open_spy_total();
    // A file outside /dev proves that the spy is linked in without raising the /dev count;
    // otherwise the final zero could simply mean that nothing was being counted.
    int fd = ::open("/proc/self/stat", O_RDONLY);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(open_spy_total(), before + 1) << "the open() spy is not in place";

    // Closed and set to 0 first, so that the qv_gpio_init below starts with no chip open.
    for (int& chip : fd_gpiochip) {
        qv_hw_ops()->close(chip);
        chip = 0;
    }
    qv_gpio_init();
    qv_gpio_ctrl(IO_DOUT1, 1);
    qv_gpio_read(IO_DIN1);
    QVHalSpiDev* spi = qv_hal_spi_init(SPI_DEV, 50000000);
    std::vector<uint8_t> tx(1000), rx(1000);
    spi_write_read_data(spi, tx.data(), rx.data(), 1000);
    qv_hal_spi_close(spi);
    int spi_fd = 0;
    open_spi(SPI_DEV, &spi_fd);
    // Closed through the device layer's own table because the descriptor belongs to the
    // simulation, not to the kernel.
    qv_hw_ops()->close(spi_fd);
    QVHalUartDev* uart = qv_hal_uart_init("/dev/ttyS0", 57600);
    qv_hal_uart_send(uart, tx.data(), 4);
    qv_hal_uart_recive(uart, rx.data(), 4);
    qv_hal_uart_close(uart);

    EXPECT_EQ(open_spy_dev(), 0) << "opened " << open_spy_last_dev_path();
}
