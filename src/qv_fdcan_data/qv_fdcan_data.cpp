// Exchanges with the bridge: one 1000-byte full-duplex SPI transfer each.
#include "qv_fdcan_data.h"

#include <cstring>
#include <mutex>

#include "qv_log.h"
#include "qv_spi.h"

namespace {

// Only the lazy open is guarded: two threads may exchange at the change of
// a work mode, and neither may open a second handle.
std::mutex g_spi_open_mtx;

QVHalSpiDev* spi_handle()
{
    std::lock_guard<std::mutex> lock(g_spi_open_mtx);
    if (QvBaseData::spi_dev == nullptr)
        QvBaseData::spi_dev = qv_hal_spi_init(SPI_DEV, 50000000);
    return QvBaseData::spi_dev;
}

void transfer(uint8_t* tx, uint8_t* rx)
{
    spi_write_read_data(spi_handle(), tx, rx, FDCAN_EXCHANGE_SIZE);
}

} // namespace

QVHalSpiDev* spi_init() { return spi_handle(); }

int send_fdcan_data(int* mcu_can0_send_buf_size, int* mcu_can1_send_buf_size)
{
    uint8_t tx[FDCAN_EXCHANGE_SIZE];
    uint8_t rx[FDCAN_EXCHANGE_SIZE] = {};
    CanFdDataCmd first, second;
    bool has_first = QvBaseData::queue_canfd0_cmd.try_dequeue(first);
    bool has_second = QvBaseData::queue_canfd1_cmd.try_dequeue(second);
    qv_fdcan_build_tx(tx, has_first ? &first : nullptr, has_second ? &second : nullptr);
    transfer(tx, rx);
    funcPortocolFdcanReciveData(rx, FDCAN_EXCHANGE_SIZE, mcu_can0_send_buf_size, mcu_can1_send_buf_size);
    return 0;
}

int send_fdcan_direct(uint32_t can_id, uint8_t* data, uint8_t data_len, uint8_t* recive_data)
{
    if (can_id != 0 && (data_len > 64 || (data == nullptr && data_len > 0))) {
        QV_LOG(ELOG_LVL_ERROR, "send_fdcan_direct bad frame id %x len %d", can_id, data_len);
        return -1;
    }
    uint8_t tx[FDCAN_EXCHANGE_SIZE];
    uint8_t spare[FDCAN_EXCHANGE_SIZE];
    if (can_id != 0) {
        CanFdDataCmd r = qv_fdcan_record(can_id, (uint8_t)data_len, ARM_DEVICE1, 1,
                                         data_len > 0 ? data : nullptr);
        qv_fdcan_build_tx(tx, &r, nullptr);
    } else {
        qv_fdcan_build_tx(tx, nullptr, nullptr);
    }
    uint8_t* rx = recive_data != nullptr ? recive_data : spare;
    std::memset(rx, 0, FDCAN_EXCHANGE_SIZE);
    transfer(tx, rx);
    return 0;
}

int send_fdcan_data_read(int* mcu_can0_send_buf_size, int* mcu_can1_send_buf_size)
{
    uint8_t tx[FDCAN_EXCHANGE_SIZE];
    uint8_t rx[FDCAN_EXCHANGE_SIZE] = {};
    qv_fdcan_build_tx(tx, nullptr, nullptr);
    transfer(tx, rx);
    funcPortocolFdcanReciveData(rx, FDCAN_EXCHANGE_SIZE, mcu_can0_send_buf_size, mcu_can1_send_buf_size);
    return 0;
}
