/*
 * Drives and reads single board lines by type. A call looks the type up in gIoList, asks the
 * chip's descriptor for a one-line handle, moves one value through that handle and closes it
 * again, so no line stays requested between calls. qv_gpio_init has to run first, because the
 * lookup yields chip descriptors that it fills in. Device access goes through the qv_hw_ops table,
 * so the same path serves the simulation.
 */
#include "qv_gpio.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <stdio.h>
#include <string.h>

#include "qv_hw_ops.h"
#include "qv_log.h"

int fd_gpiochip[QV_GPIO_CHIP_NUM] = {0, 0, 0, 0, 0};

io_ctrl gIoList[QV_GPIO_LINE_NUM] = {
    {IO_POWER_5V, &fd_gpiochip[1], 0},   {IO_POWER_12V, &fd_gpiochip[1], 1},
    {IO_POWER_24V, &fd_gpiochip[1], 2},  {IO_POWER_RELAY, &fd_gpiochip[1], 3},
    {IO_POWER_RELAY1, &fd_gpiochip[1], 4}, {IO_DIN1, &fd_gpiochip[1], 5},
    {IO_DIN2, &fd_gpiochip[1], 6},       {IO_DIN3, &fd_gpiochip[1], 7},
    {IO_DIN4, &fd_gpiochip[1], 8},       {IO_DIN5, &fd_gpiochip[1], 9},
    {IO_DOUT1, &fd_gpiochip[2], 11},     {IO_DOUT2, &fd_gpiochip[2], 10},
    {IO_DOUT3, &fd_gpiochip[2], 3},      {IO_DOUT4, &fd_gpiochip[2], 2},
    {IO_MCU_RESET, &fd_gpiochip[4], 5},  {IO_MCU_BOOT0, &fd_gpiochip[1], 10},
};

// Searches by type because the enum value is not the row index: IO_POWER_DETECT has no row, so
// IO_DIN1 has value 6 but sits at index 5. Callers must handle the null result.
static const io_ctrl* find_line(io_type type) {
    for (const io_ctrl& row : gIoList) {
        if (row.type == type) return &row;
    }
    return nullptr;
}

// Requests a one-line handle; returns its descriptor or -1 after logging.
static int request_line(const io_ctrl* io, uint32_t flags, uint8_t value) {
    struct gpiohandle_request req;
    memset(&req, 0, sizeof(req));
    req.lineoffsets[0] = (uint32_t)io->gpio_pin;
    req.flags = flags;
    // Takes effect only for output requests; qv_gpio_read passes 0 as a filler.
    req.default_values[0] = value;
    req.lines = 1;
    if (qv_hw_ops()->ioctl(*io->gpio_chip, GPIO_GET_LINEHANDLE_IOCTL, &req) < 0) {
        QV_LOG(ELOG_LVL_ERROR, "GPIO_GET_LINEHANDLE_IOCTL error %s", strerror(errno));
        return -1;
    }
    // The kernel filled in this new descriptor, separate from the chip's; the caller owns it and
    // must close it.
    return req.fd;
}

int qv_gpio_init(void) {
    const QvHwOps* ops = qv_hw_ops();
    for (int i = 0; i < QV_GPIO_CHIP_NUM; i++) {
        // 0 marks a chip not opened yet, so a repeated init does not open it twice and leak the
        // first descriptor.
        if (fd_gpiochip[i] == 0) {
            char path[32];
            snprintf(path, sizeof(path), "/dev/gpiochip%d", i);
            fd_gpiochip[i] = ops->open(path, O_RDONLY);
            if (fd_gpiochip[i] < 0) {
                QV_LOG(ELOG_LVL_ERROR, "gpiochip%d open error", i);
            }
        }
    }
    for (int i = 0; i < QV_GPIO_CHIP_NUM; i++) {
        QV_LOG(ELOG_LVL_INFO, "gpiochip %d fd %d", i, fd_gpiochip[i]);
    }
    return 0;
}

int qv_gpio_ctrl(io_type type, uint8_t value) {
    const io_ctrl* io = find_line(type);
    if (io == nullptr) {
        QV_LOG(ELOG_LVL_ERROR, "io ctrl error type %d", (int)type);
        return 0;
    }
    // The request already carries the wanted level, so a line that is high
    // stays high instead of pulsing low while the handle is taken.
    int fd = request_line(io, GPIOHANDLE_REQUEST_OUTPUT, value);
    if (fd < 0) return 0;
    struct gpiohandle_data data;
    memset(&data, 0, sizeof(data));
    data.values[0] = value;
    const QvHwOps* ops = qv_hw_ops();
    if (ops->ioctl(fd, GPIOHANDLE_SET_LINE_VALUES_IOCTL, &data) < 0) {
        QV_LOG(ELOG_LVL_ERROR, "GPIOHANDLE_SET_LINE_VALUES_IOCTL error");
    }
    // Closed after a failed set too: a handle left open would keep the line busy and make the next
    // request for it fail.
    ops->close(fd);
    QV_LOG(ELOG_LVL_INFO, "gIoList chip %d pin %d value %d", *io->gpio_chip, io->gpio_pin, value);
    return 0;
}

int qv_gpio_read(io_type type) {
    const io_ctrl* io = find_line(type);
    if (io == nullptr) return 0;
    // The request also switches the line's direction to input, so reading an output type such as
    // IO_DOUT1 stops the board driving that line.
    int fd = request_line(io, GPIOHANDLE_REQUEST_INPUT, 0);
    if (fd < 0) return -1;
    struct gpiohandle_data data;
    memset(&data, 0, sizeof(data));
    const QvHwOps* ops = qv_hw_ops();
    // Stays -1 if the ioctl below fails, which keeps a failed read apart from a low level of 0.
    int level = -1;
    if (ops->ioctl(fd, GPIOHANDLE_GET_LINE_VALUES_IOCTL, &data) < 0) {
        QV_LOG(ELOG_LVL_ERROR, "GPIOHANDLE_GET_LINE_VALUES_IOCTL error");
    } else {
        level = data.values[0];
    }
    ops->close(fd);
    return level;
}
