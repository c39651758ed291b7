/* Serial port of the coprocessor's bootloader. */
#ifndef QV_UART_H
#define QV_UART_H

#include <stdint.h>
#include <termios.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QV_UART_DEV_NAME_SIZE 20

typedef struct {
    int id; /* descriptor; an int, so that descriptors above 255 survive */
    uint32_t speed;
    char dev[QV_UART_DEV_NAME_SIZE]; /* empty when the name does not fit */
} QVHalUartDev;

QVHalUartDev* qv_hal_uart_init(const char* dev, uint32_t speed);
/* Closes the descriptor and frees the handle; null is ignored. */
void qv_hal_uart_close(QVHalUartDev* dev);
/* 0, or -1 when the port's settings cannot be read or written. */
int qv_set_serial_port(int fd, int baudrate);
/* The speed code of a baud rate; rates outside the table give B115200. */
speed_t qv_uart_baud_code(int baudrate);
int qv_hal_uart_send(QVHalUartDev* dev, const void* data, uint32_t size);
int qv_hal_uart_recive(QVHalUartDev* dev, void* data, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif /* QV_UART_H */
