/*
 * Opens and configures SPI devices and runs full-duplex transfers on them. There are two ways in:
 * qv_hal_spi_init returns an owned handle, which spi_write_read_data uses and qv_hal_spi_close
 * frees, while open_spi works on a bare descriptor kept by the caller. Both pass through
 * spi_setup, which shares the three settings below with the transfer code.
 */
#include "qv_spi.h"

#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <string.h>
#include <sys/ioctl.h>

#include <new>

#include "qv_hw_ops.h"
#include "qv_log.h"

// The ioctls take the addresses of these three, and each read-back overwrites its variable with
// what the driver reports. A later set-up therefore starts from the values the previous one read.
uint32_t spi_mode = 0;
uint8_t spi_bits = 8;
uint32_t spi_speed = 50000000;

// Mode, word size and clock in the order the driver wants them, each read back.
static bool spi_setup(int fd) {
    const QvHwOps* ops = qv_hw_ops();
    if (ops->ioctl(fd, SPI_IOC_WR_MODE32, &spi_mode) < 0) {
        QV_LOG(ELOG_LVL_ERROR, "can't set spi mode");
        return false;
    }
    if (ops->ioctl(fd, SPI_IOC_RD_MODE32, &spi_mode) < 0) {
        QV_LOG(ELOG_LVL_ERROR, "can't get spi mode");
        return false;
    }
    if (ops->ioctl(fd, SPI_IOC_WR_BITS_PER_WORD, &spi_bits) < 0) {
        QV_LOG(ELOG_LVL_ERROR, "can't set bits per word");
        return false;
    }
    if (ops->ioctl(fd, SPI_IOC_RD_BITS_PER_WORD, &spi_bits) < 0) {
        QV_LOG(ELOG_LVL_ERROR, "can't get bits per word");
        return false;
    }
    if (ops->ioctl(fd, SPI_IOC_WR_MAX_SPEED_HZ, &spi_speed) < 0) {
        QV_LOG(ELOG_LVL_ERROR, "can't set max speed hz");
        return false;
    }
    if (ops->ioctl(fd, SPI_IOC_RD_MAX_SPEED_HZ, &spi_speed) < 0) {
        QV_LOG(ELOG_LVL_ERROR, "can't get max speed hz");
        return false;
    }
    return true;
}

QVHalSpiDev* qv_hal_spi_init(const char* dev, uint32_t speed) {
    if (dev == nullptr) return nullptr;
    // The nothrow form turns exhausted memory into a null return instead of an exception leaving
    // the function.
    QVHalSpiDev* handle = new (std::nothrow) QVHalSpiDev;
    if (handle == nullptr) return nullptr;
    handle->id = -1;
    handle->speed = speed;
    const QvHwOps* ops = qv_hw_ops();
    handle->id = ops->open(dev, O_RDWR);
    if (handle->id < 0) {
        delete handle;
        return nullptr;
    }
    // On failure the descriptor is closed before the handle that holds it is deleted; the caller
    // gets either a configured device or null.
    if (!spi_setup(handle->id)) {
        ops->close(handle->id);
        delete handle;
        return nullptr;
    }
    QV_LOG(ELOG_LVL_INFO, "spi 初始化成功\n");
    return handle;
}

// Frees the handle itself, so the pointer must not be used afterwards; null is accepted.
void qv_hal_spi_close(QVHalSpiDev* dev) {
    if (dev == nullptr) return;
    if (dev->id >= 0) qv_hw_ops()->close(dev->id);
    delete dev;
}

int open_spi(const char* device, int* fd_spi) {
    if (device == nullptr || fd_spi == nullptr) return 1;
    const QvHwOps* ops = qv_hw_ops();
    // The test is > 0, so a variable still at 0 does not get standard input closed. An old
    // descriptor goes before the new open, so a failure after this point leaves -1 in its place.
    if (*fd_spi > 0) {
        ops->close(*fd_spi);
        *fd_spi = -1;
    }
    int fd = ops->open(device, O_RDWR);
    if (fd < 0) return 1;
    if (!spi_setup(fd)) {
        ops->close(fd);
        return 1;
    }
    *fd_spi = fd;
    return 0;
}

int spi_write_read_data(QVHalSpiDev* dev, void* tx, uint8_t* rx, uint32_t len) {
    if (dev == nullptr) return 0;
    struct spi_ioc_transfer tr;
    // Clears the fields not set below, such as the delay, which the driver would otherwise read as
    // stack garbage.
    memset(&tr, 0, sizeof(tr));
    tr.tx_buf = (unsigned long)tx;
    tr.rx_buf = (unsigned long)rx;
    // One length serves both directions: each byte sent clocks one in, so a non-null rx needs room
    // for len bytes.
    tr.len = len;
    tr.speed_hz = spi_speed;
    tr.bits_per_word = spi_bits;
    tr.cs_change = 0; // release chip select after the message
    // With spidev this is the number of bytes transferred, or negative on failure; the 0 above
    // stands for a null device.
    return qv_hw_ops()->ioctl(dev->id, SPI_IOC_MESSAGE(1), &tr);
}
