// Speed of the bus hot path: one exchange with the simulated bridge, and the
// parse of a receive half holding nine joint status records.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "qvBase.h"
#include "qv_fdcan_data.h"
#include "qv_gpio.h"

namespace {

// The device backend is chosen at its first use.
const bool kSim = [] {
    setenv("MOVARC_HW", "sim", 1);
    return true;
}();

void BM_SendFdcanDataRound(benchmark::State& state)
{
    qv_gpio_init();
    qv_gpio_ctrl(IO_POWER_5V, 1);
    qv_gpio_ctrl(IO_POWER_RELAY, 1);
    int fifo0 = 0, fifo1 = 0;
    for (auto _ : state) {
        funcRadioStatusRead();
        send_fdcan_data(&fifo0, &fifo1);
    }
    QvBaseData::queue_canfd0_cmd.clear();
    benchmark::DoNotOptimize(fifo0);
}
BENCHMARK(BM_SendFdcanDataRound)->UseRealTime();

void BM_ParseFullReceiveHalf(benchmark::State& state)
{
    std::vector<uint8_t> rx(1000, 0);
    FdcanRxHalf half;
    std::memset(&half, 0, sizeof(half));
    half.count = 9;
    half.arm_voltage = 2107;
    for (int i = 0; i < 9; i++) {
        CanFdDataCmd& r = half.records[i];
        r.head_1 = 0x55;
        r.head_2 = 0xAA;
        r.len = 23;
        r.can_id = i == 5 ? 0x5FE : (i == 7 ? 0x87 : 0x82 + (i % 7));
        r.com = 1;
        int32_t pos = 100000 * i;
        std::memcpy(r.data + 8, &pos, 4);
        r.end_1 = 0x0D;
        r.end_2 = 0x0A;
    }
    qv_fdcan_build_rx(rx.data(), &half);
    int fifo0 = 0, fifo1 = 0;
    for (auto _ : state) {
        funcPortocolFdcanReciveData(rx.data(), 1000, &fifo0, &fifo1);
        benchmark::ClobberMemory();
    }
    QvBaseData::queue_canfd0_cmd.clear();
    QvBaseData::queue_ending_cmd.clear();
}
BENCHMARK(BM_ParseFullReceiveHalf);

} // namespace
