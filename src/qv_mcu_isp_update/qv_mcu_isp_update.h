// The coprocessor's firmware update over its serial bootloader (ST's
// USART protocol: sync, global erase, write memory), and its boot lines.
#pragma once

#include <cstdint>

#include "qv_uart.h"

enum IspState {
    ISP_STATE_IDLE = 0,
    ISP_STATE_INIT = 1,
    ISP_STATE_HANDSHARK = 2,
    ISP_STATE_ERASE = 3,
    ISP_STATE_UPGRADING = 4,
    ISP_STATE_COMPLETED = 5,
    ISP_STATE_ERROR = 6
};

constexpr const char* MCU_ISP_UART_DEV = "/dev/ttyS0";
constexpr uint32_t MCU_ISP_BAUD = 57600;
constexpr uint32_t MCU_ISP_FLASH_BASE = 0x08000000;
constexpr int MCU_ISP_BLOCK = 240;
constexpr uint8_t MCU_ISP_ACK = 0x79;

// The serial port of the running job, null outside one.
extern QVHalUartDev* gMcuUpdateUart;

// 0 done, 1 failed.
int mcu_update(const char* file);
// Coprocessor into its run mode: BOOT0 low and a reset pulse. Returns 0.
int mcu_isp_up();
// Reset pulse: 100 ms low, then 300 ms for the start.
int mcu_reset();
int mcu_boot0_hight();
int mcu_boot0_low();
// Opens the serial port, BOOT0 high, reset pulse; 0, or -1 without a port.
int mcu_isp_init();
// Global erase; 0 or -1.
int mcu_isp_erase();
// Writes the image from the start of flash; 0 or -1.
int mcu_isp_program_bin(const uint8_t* image, int len);
// Reads what the port holds (up to 1024 bytes) and echoes it back.
int uart0_recive_data_handle();
