/* GPIO lines of the controller board: power rails, the coprocessor's reset
 * and boot lines, digital inputs and outputs, reached through the GPIO
 * character devices. */
#ifndef QV_GPIO_H
#define QV_GPIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    IO_POWER_5V = 0,
    IO_POWER_12V = 1,
    IO_POWER_24V = 2,
    IO_POWER_RELAY = 3,
    IO_POWER_RELAY1 = 4,
    IO_POWER_DETECT = 5,
    IO_DIN1 = 6,
    IO_DIN2 = 7,
    IO_DIN3 = 8,
    IO_DIN4 = 9,
    IO_DIN5 = 10,
    IO_DOUT1 = 11,
    IO_DOUT2 = 12,
    IO_DOUT3 = 13,
    IO_DOUT4 = 14,
    IO_MCU_RESET = 15,
    IO_MCU_BOOT0 = 16,
} io_type;

typedef struct {
    io_type type;
    int* gpio_chip; /* the chip's entry in fd_gpiochip */
    int gpio_pin;   /* line offset on that chip */
} io_ctrl;

#define QV_GPIO_CHIP_NUM 5
#define QV_GPIO_LINE_NUM 16

/* Descriptors of /dev/gpiochip0 .. /dev/gpiochip4, 0 until opened. */
extern int fd_gpiochip[QV_GPIO_CHIP_NUM];
extern io_ctrl gIoList[QV_GPIO_LINE_NUM];

int qv_gpio_init(void);
int qv_gpio_ctrl(io_type type, uint8_t value);
/* The line level, 0 for a type without a line, -1 when the line cannot be read. */
int qv_gpio_read(io_type type);

#ifdef __cplusplus
}
#endif

#endif /* QV_GPIO_H */
