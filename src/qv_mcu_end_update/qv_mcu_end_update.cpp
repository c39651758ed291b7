/*
 * Updates the tool board over the bus: a handshake request, the image in blocks that are each
 * acknowledged, then a request to start the new application. Requests and blocks go out directly,
 * and their replies land in the shared buffer g_rx. The receive parser reduces those replies to
 * one code in gEndAck, on which each wait tests its own condition. Buffer and code are plain
 * shared state, so one update runs at a time.
 */
#include "qv_mcu_end_update.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "qv_fdcan_data.h"
#include "qv_gpio.h"
#include "qv_joint_regsiters.h"
#include "qv_log.h"
#include "qv_mcu_update.h"

int gEndAck = UPDATE_ACK_NONE;

namespace {

uint8_t g_rx[FDCAN_EXCHANGE_SIZE];

void send_request(uint8_t value)
{
    uint8_t d[4] = {0x02, ENDING_REG_BOOT, value, 0x00};
    send_fdcan_direct(ENDING_NODE_ID, d, sizeof(d), g_rx);
}

bool wait_ack(int polls, std::chrono::microseconds pause, const std::function<bool()>& done)
{
    return update_wait_ack(g_rx, polls, pause, funcPortocolFdcanUpdateReciveData, done);
}

} // namespace

int end_get_ack() { return gEndAck; }

void end_set_ack(int ack) { gEndAck = ack; }

int funcPortocolFdcanUpdateReciveData(const uint8_t* data_rx, int size)
{
    if (data_rx == nullptr || size < (int)FDCAN_EXCHANGE_SIZE)
        return -1;
    FdcanRxHalf half;
    // A half that cannot be read gives 0, the same as one without a reply; -1 is kept for a bad
    // buffer.
    if (qv_fdcan_read_rx(data_rx, (uint32_t)size, &half) != 0)
        return 0;
    for (int i = 0; i < half.count; ++i) {
        // Only replies from the tool board on the first bus that name the boot-control register
        // get through; the length test comes before the data bytes are read.
        const CanFdDataCmd& r = half.records[i];
        if (r.can_id != CANID_ENDING_GENERAL_REPLY || r.com != ARM_DEVICE1 || r.len < 4)
            continue;
        if (r.data[0] != 0x02 || r.data[1] != ENDING_REG_BOOT || r.data[3] != 0x00)
            continue;
        // An unknown code leaves the previous ack standing instead of clearing it.
        const int ack = update_ack_of(r.data[2]);
        if (ack != UPDATE_ACK_NONE)
            gEndAck = ack;
    }
    return 0;
}

int end_init()
{
    qv_gpio_ctrl(IO_POWER_5V, 0);
    qv_gpio_ctrl(IO_POWER_RELAY, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    qv_gpio_ctrl(IO_POWER_5V, 1);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    qv_gpio_ctrl(IO_POWER_RELAY, 1);
    return 0;
}

int end_update(const char* file)
{
    const std::chrono::milliseconds ms(1);
    // The image is checked before the board is asked into its bootloader.
    int len = 0;
    // The buffer belongs to this function from here on, and each later way out has to free it.
    uint8_t* image = read_file(file, &len);
    if (image == nullptr) {
        QV_LOG(ELOG_LVL_ERROR, "END_STATE_UPGRADING error");
        qv_update_refused();
        return -1;
    }

    // Cleared before the request, so that a ready code left from an earlier run cannot pass for
    // this handshake.
    gEndAck = UPDATE_ACK_NONE;
    send_request(BOOT_CMD_HANDSHAKE);
    if (!wait_ack(UPDATE_ACK_POLLS, ms, [] { return gEndAck == UPDATE_ACK_READY; })) {
        QV_LOG(ELOG_LVL_ERROR, "end wait ack timeout");
        QV_LOG(ELOG_LVL_ERROR, "END_STATE_HANDSHARK error");
        free(image);
        return 1;
    }
    QV_LOG(ELOG_LVL_INFO, "END_STATE_HANDSHARK sucess");

    QV_LOG(ELOG_LVL_INFO, "END_STATE_UPGRADING start file_name is %s", file);
    QvBaseData::updateManage.rate = 5;
    for (int off = 0; off < len; off += UPDATE_BLOCK_SIZE) {
        qv_update_progress(QvBaseData::updateManage.rate);
        uint8_t block[UPDATE_BLOCK_SIZE];
        // The last piece may be shorter than a block. The frame still has full block size, while n
        // counts only image bytes and feeds the progress below.
        int n = update_block(image, len, off, block);
        send_fdcan_direct(END_UPDATE_BLOCK_CANID, block, sizeof(block), g_rx);
        // Each block needs its own ack, so the code of the block before is wiped here.
        gEndAck = UPDATE_ACK_NONE;
        if (!wait_ack(UPDATE_ACK_POLLS, ms, [] { return gEndAck != UPDATE_ACK_NONE; })) {
            QV_LOG(ELOG_LVL_ERROR, "end wait ack timeout");
            QV_LOG(ELOG_LVL_ERROR, "END_STATE_UPGRADING error");
            free(image);
            return -1;
        }
        // Writing covers 5 to 95 percent: 500 of 1000 bytes give 5 + 45 = 50. The value is
        // reported at the top of the next pass, and the final 95 after the loop.
        QvBaseData::updateManage.rate = (uint8_t)(5 + 90 * (off + n) / len);
    }
    qv_update_progress(QvBaseData::updateManage.rate);
    free(image);
    QV_LOG(ELOG_LVL_INFO, "end_program_bin sucess");
    QV_LOG(ELOG_LVL_INFO, "END_STATE_UPGRADING sucess");

    send_request(BOOT_CMD_START);
    // This wait asks for the started code itself, because gEndAck may still hold the ack of the
    // last block.
    if (!wait_ack(UPDATE_START_POLLS, ms, [] { return gEndAck == UPDATE_ACK_STARTED; })) {
        QV_LOG(ELOG_LVL_ERROR, "end wait ack timeout");
        QV_LOG(ELOG_LVL_ERROR, "END_STATE_COMPLETED error");
        return 2;
    }
    QV_LOG(ELOG_LVL_INFO, "end wait ack sucess");
    qv_update_progress(100);
    QV_LOG(ELOG_LVL_INFO, "END_STATE_COMPLETED sucess");
    return 0;
}
