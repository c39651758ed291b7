/* Full-duplex SPI transfers with the CAN-FD bridge. */
#ifndef QV_SPI_H
#define QV_SPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SPI_DEV "/dev/spidev1.0"

typedef struct {
    int id; /* descriptor, -1 while closed */
    uint32_t speed;
} QVHalSpiDev;

extern uint32_t spi_mode;
extern uint8_t spi_bits;
extern uint32_t spi_speed;

QVHalSpiDev* qv_hal_spi_init(const char* dev, uint32_t speed);
/* Closes the descriptor and frees the handle; null is ignored. */
void qv_hal_spi_close(QVHalSpiDev* dev);
int open_spi(const char* device, int* fd_spi);
int spi_write_read_data(QVHalSpiDev* dev, void* tx, uint8_t* rx, uint32_t len);

#ifdef __cplusplus
}
#endif

#endif /* QV_SPI_H */
