/*
 * Reprograms the coprocessor through its serial bootloader. mcu_update reads the image, resets the
 * chip with BOOT0 high, synchronises, erases, writes the image block by block, and resets it with
 * BOOT0 low to run the application. Each step needs the one before it, and the first failure ends
 * the run through fail. All transfers share the port in gMcuUpdateUart, which has to be open
 * before any of the bootloader commands.
 */
#include "qv_mcu_isp_update.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "qv_gpio.h"
#include "qv_log.h"
#include "qv_mcu_update.h"

// Opened by mcu_isp_init and set back to null on closing, so that the next update opens it afresh.
QVHalUartDev* gMcuUpdateUart = nullptr;

namespace {

constexpr int kSyncRounds = 10;
constexpr int kAckReads = 1000;
constexpr int kReadSize = 10;
constexpr uint8_t kSync = 0x7F;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int send(const uint8_t* data, uint32_t size)
{
    int n = qv_hal_uart_send(gMcuUpdateUart, data, size);
    // A partial send counts as a failure, since the bootloader would be left waiting for the rest
    // of the frame.
    if (n != (int)size) {
        QV_LOG(ELOG_LVL_ERROR, "uart send %u bytes gave %d", size, n);
        return -1;
    }
    return 0;
}

// The bootloader's answer to the last command: the first byte read decides.
int wait_ack()
{
    uint8_t buf[kReadSize];
    // With 10 ms after each empty read, the pauses alone allow about 10 s for an answer, which
    // also has to cover the erase.
    for (int i = 0; i < kAckReads; ++i) {
        int n = qv_hal_uart_recive(gMcuUpdateUart, buf, sizeof(buf));
        if (n > 0) {
            if (buf[0] == MCU_ISP_ACK)
                return 0;
            QV_LOG(ELOG_LVL_ERROR, "wait ack is error %02X", buf[0]);
            return -1;
        }
        sleep_ms(10);
    }
    QV_LOG(ELOG_LVL_ERROR, "wait_ack timeout");
    return -1;
}

int command(uint8_t cmd)
{
    // A command travels with its bitwise complement as a check: 0x31 is followed by 0xCE.
    const uint8_t c[2] = {cmd, (uint8_t)~cmd};
    return send(c, 2) == 0 ? wait_ack() : -1;
}

int mcu_isp_handshark()
{
    // Up to ten rounds of about one second each. Silence or a wrong answer leads to another sync
    // byte, while a failed send gives up at once.
    for (int round = 0; round < kSyncRounds; ++round) {
        if (send(&kSync, 1) != 0)
            return -1;
        sleep_ms(1000);
        // Zeroed because the log below prints all ten bytes even when fewer arrived.
        uint8_t buf[kReadSize] = {};
        int n = qv_hal_uart_recive(gMcuUpdateUart, buf, sizeof(buf));
        if (n <= 0)
            continue;
        if (buf[0] == MCU_ISP_ACK) {
            QV_LOG(ELOG_LVL_INFO, "mcu_isp_handshark sucess");
            return 0;
        }
        QV_LOG(ELOG_LVL_INFO, "read len is %d", n);
        QV_LOG(ELOG_LVL_INFO,
               "recive data is 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x",
               buf[0], buf[1], buf[2], buf[3], buf[4], buf[5], buf[6], buf[7], buf[8], buf[9]);
    }
    return -1;
}

// One write-memory command: address, then N - 1, the data and their checksum.
int write_block(uint32_t addr, const uint8_t* data, int n)
{
    // The length is sent as n - 1 in one byte, so 256 is the largest block (sent as 255) and 0
    // cannot be expressed.
    if (n < 1 || n > 256)
        return -1;
    if (command(0x31) != 0)
        return -1;
    // The address goes high byte first, followed by the XOR of its four bytes: 0x08000100 gives
    // 0x08 ^ 0x01 = 0x09.
    uint8_t a[5] = {(uint8_t)(addr >> 24), (uint8_t)(addr >> 16), (uint8_t)(addr >> 8), (uint8_t)addr, 0};
    a[4] = (uint8_t)(a[0] ^ a[1] ^ a[2] ^ a[3]);
    if (send(a, 5) != 0 || wait_ack() != 0)
        return -1;
    // Room for the length byte, 256 data bytes and the checksum.
    uint8_t frame[258];
    frame[0] = (uint8_t)(n - 1);
    // The checksum starts from the length byte, so it covers that too: two bytes 0x10 and 0x20
    // give 0x01 ^ 0x10 ^ 0x20 = 0x31.
    uint8_t x = frame[0];
    for (int i = 0; i < n; ++i) {
        frame[1 + i] = data[i];
        x ^= data[i];
    }
    frame[1 + n] = x;
    if (send(frame, (uint32_t)n + 2) != 0)
        return -1;
    return wait_ack();
}

void close_port()
{
    qv_hal_uart_close(gMcuUpdateUart);
    gMcuUpdateUart = nullptr;
}

// Common exit for failures after the image was read: it takes over the image, closes the port and
// returns mcu_update's error code.
int fail(uint8_t* image)
{
    free(image);
    close_port();
    QV_LOG(ELOG_LVL_ERROR, "mcu_update ISP_STATE_ERROR");
    return 1;
}

} // namespace

int mcu_boot0_hight() { return qv_gpio_ctrl(IO_MCU_BOOT0, 1); }

int mcu_boot0_low() { return qv_gpio_ctrl(IO_MCU_BOOT0, 0); }

// Holds reset low for 100 ms, then waits 300 ms so that the chip is up before anyone talks to it.
int mcu_reset()
{
    qv_gpio_ctrl(IO_MCU_RESET, 0);
    sleep_ms(100);
    qv_gpio_ctrl(IO_MCU_RESET, 1);
    sleep_ms(300);
    return 0;
}

int mcu_isp_up()
{
    // BOOT0 has to be set before the reset, because its level as the chip comes out of reset
    // selects bootloader or application.
    mcu_boot0_low();
    return mcu_reset();
}

int mcu_isp_init()
{
    // A port that is already open is reused.
    if (gMcuUpdateUart == nullptr)
        gMcuUpdateUart = qv_hal_uart_init(MCU_ISP_UART_DEV, MCU_ISP_BAUD);
    if (gMcuUpdateUart == nullptr) {
        QV_LOG(ELOG_LVL_ERROR, "mcu update fail  open uart error");
        return -1;
    }
    mcu_boot0_hight();
    mcu_reset();
    return 0;
}

int mcu_isp_erase()
{
    static const uint8_t kGlobal[2] = {0xFF, 0x00};
    if (command(0x43) != 0)
        return -1;
    // The erase takes two exchanges: the command is acknowledged first, then the selection bytes,
    // 0xFF with its complement, get an answer of their own.
    if (send(kGlobal, 2) != 0)
        return -1;
    return wait_ack();
}

int mcu_isp_program_bin(const uint8_t* image, int len)
{
    if (image == nullptr || len <= 0)
        return -1;
    // Whole blocks go first and the remainder follows at the address right after them; an image
    // shorter than one block is written by the tail step alone.
    int blocks = len / MCU_ISP_BLOCK;
    for (int i = 0; i < blocks; ++i) {
        if (write_block(MCU_ISP_FLASH_BASE + (uint32_t)(MCU_ISP_BLOCK * i), image + MCU_ISP_BLOCK * i,
                        MCU_ISP_BLOCK) != 0)
            return -1;
        // Progress runs from 15 towards 95 by block index: four blocks report 15, 35, 55 and 75.
        qv_update_progress((uint8_t)(15 + 80 * i / blocks));
    }
    int rest = len % MCU_ISP_BLOCK;
    // The tail is part of the image like every block before it.
    if (rest > 0 && write_block(MCU_ISP_FLASH_BASE + (uint32_t)(MCU_ISP_BLOCK * blocks),
                                image + MCU_ISP_BLOCK * blocks, rest) != 0)
        return -1;
    return 0;
}

int mcu_update(const char* file)
{
    QV_LOG(ELOG_LVL_INFO, "mcu_update start");
    qv_update_progress(1);

    // The image is checked before the coprocessor leaves its application.
    int len = 0;
    uint8_t* image = read_file(file, &len);
    if (image == nullptr) {
        QV_LOG(ELOG_LVL_ERROR, "ISP_STATE_UPGRADING error");
        QV_LOG(ELOG_LVL_ERROR, "mcu_update ISP_STATE_ERROR");
        qv_update_refused();
        return 1;
    }

    if (mcu_isp_init() != 0) {
        QV_LOG(ELOG_LVL_ERROR, "ISP_STATE_INIT error");
        qv_update_progress(5);
        return fail(image);
    }
    QV_LOG(ELOG_LVL_INFO, "ISP_STATE_INIT sucess");
    qv_update_progress(5);
    qv_update_progress(6);

    if (mcu_isp_handshark() != 0) {
        QV_LOG(ELOG_LVL_ERROR, "ISP_STATE_HANDSHARK error");
        qv_update_progress(8);
        return fail(image);
    }
    QV_LOG(ELOG_LVL_INFO, "ISP_STATE_HANDSHARK sucess");
    qv_update_progress(8);
    qv_update_progress(9);

    if (mcu_isp_erase() != 0) {
        QV_LOG(ELOG_LVL_ERROR, "ISP_STATE_ERASE error");
        qv_update_progress(11);
        return fail(image);
    }
    QV_LOG(ELOG_LVL_INFO, "ISP_STATE_ERASE sucess");
    qv_update_progress(11);

    qv_update_progress(15);
    if (mcu_isp_program_bin(image, len) != 0) {
        QV_LOG(ELOG_LVL_ERROR, "mcu_isp_program_bin error");
        QV_LOG(ELOG_LVL_ERROR, "ISP_STATE_UPGRADING error");
        return fail(image);
    }
    QV_LOG(ELOG_LVL_INFO, "ISP_STATE_UPGRADING sucess");
    // The image is no longer needed once written, and the steps below do not go through fail,
    // which would free it again.
    free(image);

    mcu_isp_up();
    QV_LOG(ELOG_LVL_INFO, "ISP_STATE_COMPLETED sucess");
    close_port();
    qv_update_progress(100);
    return 0;
}

// Echoes whatever arrived, at most 1024 bytes per call, and returns the number read; an empty or
// failed read is passed on unchanged.
int uart0_recive_data_handle()
{
    uint8_t buf[1024];
    int n = qv_hal_uart_recive(gMcuUpdateUart, buf, sizeof(buf));
    if (n <= 0)
        return n;
    QV_LOG(ELOG_LVL_INFO, "read len is %d", n);
    qv_hal_uart_send(gMcuUpdateUart, buf, (uint32_t)n);
    return n;
}
