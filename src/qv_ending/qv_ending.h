// The tool board: its request queue, the tool area of the radio frames and
// the decoding of its status frames into the register mirror.
#pragma once

#include <cstdint>

// Largest Modbus reply the mirror's read area holds.
constexpr int ENDING_MODBUS_READ_MAX = 32;

// Queues a write of len (1 or 2) registers; -1 for more.
int ending_write_data(uint8_t addr, uint8_t len, const uint16_t* data);
// Queues a write of one register.
int ending_write_reg(uint8_t addr, uint16_t value);
int ending_read_data(uint8_t addr, uint8_t len);
// Fills the tool area of a radio frame with selector ack.
void ending_data_handle(uint32_t can_id, uint8_t ack, uint8_t* data);
// One status frame of the tool board (64 data bytes).
void endding_recive_data_handle(uint8_t* data, int len);

union float_uint8 {
    float f;
    uint8_t b[4];
};

union int_uint8 {
    int32_t i;
    uint8_t b[4];
};

float uint8_to_float(const uint8_t* data);
int uint8_to_int(const uint8_t* data);
void float_to_uint8(float value, uint8_t* data);
void int_to_uint8(int value, uint8_t* data);
