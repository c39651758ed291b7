/* Byte layout of the 1000-byte SPI exchange with the CAN-FD bridge: the
 * transmit half the controller writes and the receive half the bridge
 * answers with, and the helpers that build and read both. */
#ifndef QV_FDCAN_EXCHANGE_H
#define QV_FDCAN_EXCHANGE_H

#include <cstdint>

#include "qvBase.h"

constexpr uint32_t FDCAN_EXCHANGE_SIZE = 1000;
constexpr uint32_t FDCAN_HEAD_OFFSET = 0;
constexpr uint32_t FDCAN_COUNT_OFFSET = 2;
constexpr uint32_t FDCAN_RX_FIFO1_OFFSET = 3;
constexpr uint32_t FDCAN_RX_FIFO2_OFFSET = 4;
constexpr uint32_t FDCAN_RECORD_OFFSET = 10;
constexpr uint32_t FDCAN_RECORD_STRIDE = 100;
constexpr uint32_t FDCAN_RX_VOUT_CURRENT_OFFSET = 910;
constexpr uint32_t FDCAN_RX_TEMPERATURE_OFFSET = 912;
constexpr uint32_t FDCAN_RX_ARM_CURRENT_OFFSET = 914;
constexpr uint32_t FDCAN_RX_ARM_VOLTAGE_OFFSET = 916;
constexpr uint32_t FDCAN_RX_LOST_FLAG_OFFSET = 918;
constexpr uint32_t FDCAN_TAIL_OFFSET = 998;

constexpr uint8_t FDCAN_TX_HEAD_1 = 0x55;
constexpr uint8_t FDCAN_TX_HEAD_2 = 0xAA;
constexpr uint8_t FDCAN_TX_TAIL_1 = 0x55;
constexpr uint8_t FDCAN_TX_TAIL_2 = 0x55;
constexpr uint8_t FDCAN_RX_HEAD_1 = 0xAA;
constexpr uint8_t FDCAN_RX_HEAD_2 = 0x55;
constexpr uint8_t FDCAN_RX_TAIL_1 = 0xAA;
constexpr uint8_t FDCAN_RX_TAIL_2 = 0xAA;

constexpr int FDCAN_TX_MAX_RECORDS = 2;
constexpr int FDCAN_RX_MAX_RECORDS = 9;
constexpr int FDCAN_LOST_FLAG_NUM = 10;

static_assert(FDCAN_RECORD_OFFSET + FDCAN_RECORD_STRIDE * (FDCAN_RX_MAX_RECORDS - 1) +
                      sizeof(CanFdDataCmd) <=
                  FDCAN_RX_VOUT_CURRENT_OFFSET,
              "received records end before the power readings");

// What a transmit half carries.
struct FdcanTxHalf {
    uint8_t count;
    CanFdDataCmd records[FDCAN_TX_MAX_RECORDS];
};

// What a receive half carries; the power readings are the bridge's raw values.
struct FdcanRxHalf {
    uint8_t announced; // record count as the bridge wrote it
    uint8_t count;     // records actually held, at most FDCAN_RX_MAX_RECORDS
    uint8_t fifo1;     // frames waiting in the first-bus send FIFO
    uint8_t fifo2;
    uint16_t vout_current;
    uint16_t temperature;
    uint16_t arm_current;
    uint16_t arm_voltage;
    uint8_t lost_flag[FDCAN_LOST_FLAG_NUM];
    CanFdDataCmd records[FDCAN_RX_MAX_RECORDS];
};

// Fills buf (FDCAN_EXCHANGE_SIZE bytes) with a transmit half carrying the
// records that are given, the first-bus one first. Returns the record count,
// or -1 for a null buffer.
// A framed record (55 AA ... 0D 0A) with up to 64 payload bytes; data may be
// null for a payload of zeros.
CanFdDataCmd qv_fdcan_record(uint32_t can_id, uint8_t len, uint8_t com, uint8_t cycle,
                             const uint8_t* data);

int qv_fdcan_build_tx(uint8_t* buf, const CanFdDataCmd* first_bus, const CanFdDataCmd* second_bus);

// Reads a transmit half; returns 0, or -1 when size, head or tail are wrong.
// A count above FDCAN_TX_MAX_RECORDS is read as FDCAN_TX_MAX_RECORDS.
int qv_fdcan_read_tx(const uint8_t* buf, uint32_t size, FdcanTxHalf* out);

// Fills buf (FDCAN_EXCHANGE_SIZE bytes) with a receive half holding in's
// count (clamped to FDCAN_RX_MAX_RECORDS), levels, readings, flags and records.
int qv_fdcan_build_rx(uint8_t* buf, const FdcanRxHalf* in);

// Reads a receive half; returns 0, or -1 (out untouched) when size, head or
// tail are wrong.
int qv_fdcan_read_rx(const uint8_t* buf, uint32_t size, FdcanRxHalf* out);

#endif /* QV_FDCAN_EXCHANGE_H */
