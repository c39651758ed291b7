#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qv_fdcan_exchange.h"

namespace {

using Buf = std::vector<uint8_t>;

CanFdDataCmd record(uint32_t can_id, uint8_t com, uint8_t len) {
    CanFdDataCmd r;
    std::memset(&r, 0, sizeof(r));
    r.head_1 = 0x55;
    r.head_2 = 0xAA;
    r.len = len;
    r.can_id = can_id;
    r.com = com;
    r.cycle = 2;
    for (uint8_t i = 0; i < len; i++) r.data[i] = (uint8_t)(0xA0 + i);
    r.end_1 = 0x0D;
    r.end_2 = 0x0A;
    return r;
}

// The record's bytes as they must appear at `at` in a buffer.
void expect_record_at(const Buf& buf, size_t at, const CanFdDataCmd& r) {
    EXPECT_EQ(buf[at + 0], 0x55);
    EXPECT_EQ(buf[at + 1], 0xAA);
    EXPECT_EQ(buf[at + 2], r.len);
    EXPECT_EQ(buf[at + 3], r.can_id & 0xFF);
    EXPECT_EQ(buf[at + 4], (r.can_id >> 8) & 0xFF);
    EXPECT_EQ(buf[at + 5], (r.can_id >> 16) & 0xFF);
    EXPECT_EQ(buf[at + 6], (r.can_id >> 24) & 0xFF);
    EXPECT_EQ(buf[at + 7], r.com);
    EXPECT_EQ(buf[at + 8], r.cycle);
    for (int i = 0; i < 64; i++) EXPECT_EQ(buf[at + 9 + i], r.data[i]) << "data " << i;
    EXPECT_EQ(buf[at + 73], 0x0D);
    EXPECT_EQ(buf[at + 74], 0x0A);
}

struct TxCase {
    const char* name;
    bool first;
    bool second;
    int count;
    size_t first_at;  // 0: not present
    size_t second_at;
};

class TxHalf : public ::testing::TestWithParam<TxCase> {};

TEST_P(TxHalf, HeadCountRecordsTailAndZerosElsewhere) {
    const TxCase c = GetParam();
    CanFdDataCmd a = record(0x12345678, 1, 64), b = record(0x201, 2, 8);
    Buf buf(1000, 0xEE);
    EXPECT_EQ(qv_fdcan_build_tx(buf.data(), c.first ? &a : nullptr, c.second ? &b : nullptr),
              c.count);
    std::vector<bool> named(1000, false);
    auto name = [&](size_t at, size_t n) {
        for (size_t i = at; i < at + n; i++) named[i] = true;
    };
    EXPECT_EQ(buf[0], 0x55);
    EXPECT_EQ(buf[1], 0xAA);
    EXPECT_EQ(buf[2], c.count);
    EXPECT_EQ(buf[998], 0x55);
    EXPECT_EQ(buf[999], 0x55);
    name(0, 3);
    name(998, 2);
    if (c.first_at != 0) {
        expect_record_at(buf, c.first_at, a);
        name(c.first_at, 75);
    }
    if (c.second_at != 0) {
        expect_record_at(buf, c.second_at, b);
        name(c.second_at, 75);
    }
    for (size_t i = 0; i < buf.size(); i++) {
        if (!named[i]) {
            EXPECT_EQ(buf[i], 0) << "offset " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Records, TxHalf,
                         ::testing::Values(TxCase{"empty", false, false, 0, 0, 0},
                                           TxCase{"first", true, false, 1, 10, 0},
                                           TxCase{"second", false, true, 1, 0, 10},
                                           TxCase{"both", true, true, 2, 10, 110}),
                         [](const ::testing::TestParamInfo<TxCase>& i) { return i.param.name; });

// A receive half written byte by byte from the layout.
Buf rx_half(uint8_t announced) {
    Buf buf(1000, 0);
    buf[0] = 0xAA;
    buf[1] = 0x55;
    buf[2] = announced;
    buf[3] = 7;
    buf[4] = 2;
    for (int i = 0; i < 10 && 10 + 100 * i + 75 <= 910; i++) {
        CanFdDataCmd r = record(0x82 + i, 1, 23);
        std::memcpy(&buf[10 + 100 * i], &r, sizeof(r));
    }
    const uint16_t power[4] = {0x0102, 0x0304, 0x0506, 0x0837};
    for (int k = 0; k < 4; k++) {
        buf[910 + 2 * k] = power[k] & 0xFF;
        buf[911 + 2 * k] = power[k] >> 8;
    }
    for (int j = 0; j < 10; j++) buf[918 + j] = (uint8_t)(j % 3 == 0 ? j + 1 : 0);
    buf[998] = 0xAA;
    buf[999] = 0xAA;
    return buf;
}

TEST(RxHalf, ReadsLevelsReadingsFlagsAndClampsCountToNine) {
    Buf buf = rx_half(12);
    FdcanRxHalf rx;
    ASSERT_EQ(qv_fdcan_read_rx(buf.data(), 1000, &rx), 0);
    EXPECT_EQ(rx.announced, 12);
    EXPECT_EQ(rx.count, 9);
    EXPECT_EQ(rx.fifo1, 7);
    EXPECT_EQ(rx.fifo2, 2);
    EXPECT_EQ(rx.vout_current, 0x0102);
    EXPECT_EQ(rx.temperature, 0x0304);
    EXPECT_EQ(rx.arm_current, 0x0506);
    EXPECT_EQ(rx.arm_voltage, 0x0837);
    for (int j = 0; j < 10; j++) EXPECT_EQ(rx.lost_flag[j], j % 3 == 0 ? j + 1 : 0) << j;
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(rx.records[i].can_id, 0x82u + i);
        EXPECT_EQ(rx.records[i].len, 23);
        EXPECT_EQ(rx.records[i].data[22], 0xA0 + 22);
    }
    rx_half(3).swap(buf);
    ASSERT_EQ(qv_fdcan_read_rx(buf.data(), 1000, &rx), 0);
    EXPECT_EQ(rx.count, 3);
}

struct BadRx {
    const char* name;
    size_t offset;  // byte spoiled; 1000: none
    uint32_t size;
};

class RxRejected : public ::testing::TestWithParam<BadRx> {};

TEST_P(RxRejected, LeavesResultUntouched) {
    Buf buf = rx_half(1);
    if (GetParam().offset < buf.size()) buf[GetParam().offset] ^= 0xFF;
    FdcanRxHalf rx;
    std::memset(&rx, 0x5A, sizeof(rx));
    EXPECT_EQ(qv_fdcan_read_rx(buf.data(), GetParam().size, &rx), -1);
    EXPECT_EQ(rx.count, 0x5A);
    EXPECT_EQ(rx.fifo1, 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Frames, RxRejected,
                         ::testing::Values(BadRx{"head0", 0, 1000}, BadRx{"head1", 1, 1000},
                                           BadRx{"tail998", 998, 1000},
                                           BadRx{"tail999", 999, 1000},
                                           BadRx{"short", 1000, 999}),
                         [](const ::testing::TestParamInfo<BadRx>& i) { return i.param.name; });

TEST(RxHalf, NullBuffersAreRejected) {
    FdcanRxHalf rx;
    EXPECT_EQ(qv_fdcan_read_rx(nullptr, 1000, &rx), -1);
    EXPECT_EQ(qv_fdcan_build_rx(nullptr, &rx), -1);
    EXPECT_EQ(qv_fdcan_build_tx(nullptr, nullptr, nullptr), -1);
    FdcanTxHalf tx;
    EXPECT_EQ(qv_fdcan_read_tx(nullptr, 1000, &tx), -1);
}

// The bridge side: what one end builds, the other reads back.
TEST(ExchangeRoundTrip, BridgeHelpersMatchControllerHelpers) {
    CanFdDataCmd a = record(0x83, 1, 5), b = record(0x502, 2, 15);
    Buf tx(1000);
    qv_fdcan_build_tx(tx.data(), &a, &b);
    FdcanTxHalf got_tx;
    ASSERT_EQ(qv_fdcan_read_tx(tx.data(), 1000, &got_tx), 0);
    ASSERT_EQ(got_tx.count, 2);
    EXPECT_EQ(std::memcmp(&got_tx.records[0], &a, sizeof(a)), 0);
    EXPECT_EQ(std::memcmp(&got_tx.records[1], &b, sizeof(b)), 0);

    FdcanRxHalf in;
    std::memset(&in, 0, sizeof(in));
    in.count = 12;  // more than fit: nine go out
    for (int i = 0; i < 9; i++) in.records[i] = record(0xF2 + i, 1, 3);
    in.fifo1 = 11;
    in.arm_voltage = 2107;
    in.lost_flag[3] = 1;
    Buf rx(1000, 0xEE);
    ASSERT_EQ(qv_fdcan_build_rx(rx.data(), &in), 0);
    EXPECT_EQ(rx[2], 9);
    EXPECT_EQ(rx[916], 2107 & 0xFF);
    EXPECT_EQ(rx[917], 2107 >> 8);
    EXPECT_EQ(rx[921], 1);
    EXPECT_EQ(rx[900], 0);
    FdcanRxHalf out;
    ASSERT_EQ(qv_fdcan_read_rx(rx.data(), 1000, &out), 0);
    EXPECT_EQ(out.count, 9);
    EXPECT_EQ(out.fifo1, 11);
    EXPECT_EQ(out.arm_voltage, 2107);
    EXPECT_EQ(std::memcmp(&out.records[8], &in.records[8], sizeof(CanFdDataCmd)), 0);
}

} // namespace
