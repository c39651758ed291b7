/*
 * Opens a tty as an 8E1 port at a chosen speed and hands out a heap handle that the send and
 * receive calls use. Device calls go through the table from qv_hw_ops(), so the same code runs on
 * real or simulated hardware. The handle owns its descriptor until qv_hal_uart_close, which ends
 * both.
 */
#include "qv_uart.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "qv_hw_ops.h"
#include "qv_log.h"

speed_t qv_uart_baud_code(int baudrate) {
    static const struct {
        int baud;
        speed_t code;
    } kBauds[] = {
        {1200, B1200},     {1800, B1800},     {2400, B2400},   {4800, B4800},
        {9600, B9600},     {19200, B19200},   {38400, B38400}, {57600, B57600},
        {230400, B230400}, {460800, B460800}, {500000, B500000},
    };
    for (const auto& b : kBauds) {
        if (b.baud == baudrate) return b.code;
    }
    // 115200 itself has no row and is served by this fallback, so the line must stay even if the
    // table grows.
    return B115200;
}

int qv_set_serial_port(int fd, int baudrate) {
    QV_LOG(ELOG_LVL_INFO, "set baudrate %d", baudrate);
    const QvHwOps* ops = qv_hw_ops();
    struct termios opt;
    if (ops->tcgetattr(fd, &opt) != 0) return -1;
    speed_t code = qv_uart_baud_code(baudrate);
    cfsetispeed(&opt, code);
    cfsetospeed(&opt, code);
    // 8E1, receiver on, modem lines ignored.
    opt.c_cflag |= CLOCAL | CREAD;
    opt.c_cflag &= ~(tcflag_t)CSIZE;
    opt.c_cflag |= CS8;
    opt.c_cflag |= PARENB;
    opt.c_cflag &= ~(tcflag_t)(PARODD | CSTOPB);
    opt.c_iflag &= ~(tcflag_t)(IXON | IXOFF | IXANY);
    opt.c_oflag &= ~(tcflag_t)OPOST;
    // Without ICANON a read needs no line end; without ISIG a byte such as 0x03 arrives as data
    // and raises no signal.
    opt.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ECHOE | ISIG);
    if (ops->tcsetattr(fd, TCSANOW, &opt) != 0) return -1;
    return 0;
}

QVHalUartDev* qv_hal_uart_init(const char* dev, uint32_t speed) {
    if (dev == nullptr) return nullptr;
    const QvHwOps* ops = qv_hw_ops();
    int fd = ops->open(dev, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // errno is read here, before the logging call can change it.
        fprintf(stderr, "open %s: %s\n", dev, strerror(errno));
        QV_LOG(ELOG_LVL_ERROR, "open uart %s error ", dev);
        return nullptr;
    }
    // From here a failure must close fd, as no handle owns it yet.
    if (qv_set_serial_port(fd, (int)speed) != 0) {
        QV_LOG(ELOG_LVL_ERROR, "set uart port %s error ", dev);
        ops->close(fd);
        return nullptr;
    }
    QVHalUartDev* handle = new (std::nothrow) QVHalUartDev;
    if (handle == nullptr) {
        ops->close(fd);
        return nullptr;
    }
    handle->id = fd;
    handle->speed = speed;
    memset(handle->dev, 0, sizeof(handle->dev));
    // Strictly less keeps the final zero: 19 characters fit in the 20 bytes. A longer name leaves
    // the field empty and the handle still works.
    if (strlen(dev) < sizeof(handle->dev)) {
        memcpy(handle->dev, dev, strlen(dev));
    } else {
        QV_LOG(ELOG_LVL_WARN, "dev %s name is long", dev);
    }
    return handle;
}

void qv_hal_uart_close(QVHalUartDev* dev) {
    if (dev == nullptr) return;
    if (dev->id >= 0) qv_hw_ops()->close(dev->id);
    delete dev;
}

int qv_hal_uart_send(QVHalUartDev* dev, const void* data, uint32_t size) {
    if (dev == nullptr) {
        QV_LOG(ELOG_LVL_ERROR, "dev is NULL");
        // -1000 keeps a null handle apart from the -1 of a failed write.
        return -1000;
    }
    return (int)qv_hw_ops()->write(dev->id, data, (uint16_t)size);
}

int qv_hal_uart_recive(QVHalUartDev* dev, void* data, uint32_t size) {
    if (dev == nullptr) {
        QV_LOG(ELOG_LVL_ERROR, "dev is NULL");
        return -1000;
    }
    return (int)qv_hw_ops()->read(dev->id, data, (uint16_t)size);
}
