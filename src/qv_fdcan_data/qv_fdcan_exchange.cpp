#include "qv_fdcan_exchange.h"

#include <cstring>

namespace {

uint16_t get_u16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

void put_u16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)(v & 0xFF);
    p[1] = (uint8_t)(v >> 8);
}

uint8_t* record_at(uint8_t* buf, int i) {
    return buf + FDCAN_RECORD_OFFSET + FDCAN_RECORD_STRIDE * (uint32_t)i;
}

const uint8_t* record_at(const uint8_t* buf, int i) {
    return buf + FDCAN_RECORD_OFFSET + FDCAN_RECORD_STRIDE * (uint32_t)i;
}

bool framed(const uint8_t* buf, uint32_t size, uint8_t h1, uint8_t h2, uint8_t t1, uint8_t t2) {
    return buf != nullptr && size >= FDCAN_EXCHANGE_SIZE && buf[FDCAN_HEAD_OFFSET] == h1 &&
           buf[FDCAN_HEAD_OFFSET + 1] == h2 && buf[FDCAN_TAIL_OFFSET] == t1 &&
           buf[FDCAN_TAIL_OFFSET + 1] == t2;
}

} // namespace

CanFdDataCmd qv_fdcan_record(uint32_t can_id, uint8_t len, uint8_t com, uint8_t cycle,
                             const uint8_t* data)
{
    CanFdDataCmd r;
    std::memset(&r, 0, sizeof(r));
    r.head_1 = 0x55;
    r.head_2 = 0xAA;
    r.len = len > sizeof(r.data) ? sizeof(r.data) : len;
    r.can_id = can_id;
    r.com = com;
    r.cycle = cycle;
    if (data != nullptr)
        std::memcpy(r.data, data, r.len);
    r.end_1 = 0x0D;
    r.end_2 = 0x0A;
    return r;
}

int qv_fdcan_build_tx(uint8_t* buf, const CanFdDataCmd* first_bus, const CanFdDataCmd* second_bus) {
    if (buf == nullptr) return -1;
    std::memset(buf, 0, FDCAN_EXCHANGE_SIZE);
    buf[FDCAN_HEAD_OFFSET] = FDCAN_TX_HEAD_1;
    buf[FDCAN_HEAD_OFFSET + 1] = FDCAN_TX_HEAD_2;
    buf[FDCAN_TAIL_OFFSET] = FDCAN_TX_TAIL_1;
    buf[FDCAN_TAIL_OFFSET + 1] = FDCAN_TX_TAIL_2;
    int count = 0;
    for (const CanFdDataCmd* rec : {first_bus, second_bus}) {
        if (rec == nullptr) continue;
        std::memcpy(record_at(buf, count), rec, sizeof(CanFdDataCmd));
        count++;
    }
    buf[FDCAN_COUNT_OFFSET] = (uint8_t)count;
    return count;
}

int qv_fdcan_read_tx(const uint8_t* buf, uint32_t size, FdcanTxHalf* out) {
    if (out == nullptr ||
        !framed(buf, size, FDCAN_TX_HEAD_1, FDCAN_TX_HEAD_2, FDCAN_TX_TAIL_1, FDCAN_TX_TAIL_2)) {
        return -1;
    }
    int count = buf[FDCAN_COUNT_OFFSET];
    if (count > FDCAN_TX_MAX_RECORDS) count = FDCAN_TX_MAX_RECORDS;
    out->count = (uint8_t)count;
    for (int i = 0; i < count; i++) {
        std::memcpy(&out->records[i], record_at(buf, i), sizeof(CanFdDataCmd));
    }
    return 0;
}

int qv_fdcan_build_rx(uint8_t* buf, const FdcanRxHalf* in) {
    if (buf == nullptr || in == nullptr) return -1;
    std::memset(buf, 0, FDCAN_EXCHANGE_SIZE);
    buf[FDCAN_HEAD_OFFSET] = FDCAN_RX_HEAD_1;
    buf[FDCAN_HEAD_OFFSET + 1] = FDCAN_RX_HEAD_2;
    int count = in->count > FDCAN_RX_MAX_RECORDS ? FDCAN_RX_MAX_RECORDS : in->count;
    buf[FDCAN_COUNT_OFFSET] = (uint8_t)count;
    buf[FDCAN_RX_FIFO1_OFFSET] = in->fifo1;
    buf[FDCAN_RX_FIFO2_OFFSET] = in->fifo2;
    for (int i = 0; i < count; i++) {
        std::memcpy(record_at(buf, i), &in->records[i], sizeof(CanFdDataCmd));
    }
    put_u16(buf + FDCAN_RX_VOUT_CURRENT_OFFSET, in->vout_current);
    put_u16(buf + FDCAN_RX_TEMPERATURE_OFFSET, in->temperature);
    put_u16(buf + FDCAN_RX_ARM_CURRENT_OFFSET, in->arm_current);
    put_u16(buf + FDCAN_RX_ARM_VOLTAGE_OFFSET, in->arm_voltage);
    std::memcpy(buf + FDCAN_RX_LOST_FLAG_OFFSET, in->lost_flag, FDCAN_LOST_FLAG_NUM);
    buf[FDCAN_TAIL_OFFSET] = FDCAN_RX_TAIL_1;
    buf[FDCAN_TAIL_OFFSET + 1] = FDCAN_RX_TAIL_2;
    return 0;
}

int qv_fdcan_read_rx(const uint8_t* buf, uint32_t size, FdcanRxHalf* out) {
    if (out == nullptr ||
        !framed(buf, size, FDCAN_RX_HEAD_1, FDCAN_RX_HEAD_2, FDCAN_RX_TAIL_1, FDCAN_RX_TAIL_2)) {
        return -1;
    }
    out->announced = buf[FDCAN_COUNT_OFFSET];
    out->count = out->announced > FDCAN_RX_MAX_RECORDS ? FDCAN_RX_MAX_RECORDS : out->announced;
    out->fifo1 = buf[FDCAN_RX_FIFO1_OFFSET];
    out->fifo2 = buf[FDCAN_RX_FIFO2_OFFSET];
    out->vout_current = get_u16(buf + FDCAN_RX_VOUT_CURRENT_OFFSET);
    out->temperature = get_u16(buf + FDCAN_RX_TEMPERATURE_OFFSET);
    out->arm_current = get_u16(buf + FDCAN_RX_ARM_CURRENT_OFFSET);
    out->arm_voltage = get_u16(buf + FDCAN_RX_ARM_VOLTAGE_OFFSET);
    std::memcpy(out->lost_flag, buf + FDCAN_RX_LOST_FLAG_OFFSET, FDCAN_LOST_FLAG_NUM);
    for (int i = 0; i < out->count; i++) {
        std::memcpy(&out->records[i], record_at(buf, i), sizeof(CanFdDataCmd));
    }
    return 0;
}
