/*
 * Flashes one arm joint in three steps: a handshake into its bootloader, one frame for each image
 * block, then the start command. Each step sends a frame and polls with empty exchanges; the
 * parser stores the node's answer in gJointAck, and the wait's condition reads that slot. A slot
 * keeps its value until it is overwritten, so joint_update clears it before the handshake and for
 * each block. The exchanges share g_rx, so only one job may run at a time.
 */
#include "qv_mcu_joint_update.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "qv_fdcan_data.h"
#include "qv_gpio.h"
#include "qv_joint_regsiters.h"
#include "qv_log.h"
#include "qv_mcu_end_update.h"
#include "qv_mcu_isp_update.h"
#include "qv_mcu_update.h"

// Indexed by node number; the reply parser fills slots 1 to 7.
int gJointAck[JOINT_UPDATE_NODES] = {};
int gCurrentUpdateJoint = 0;

namespace {

constexpr int kMaxNode = 7;

uint8_t g_rx[FDCAN_EXCHANGE_SIZE];

void send_request(int n, uint8_t value)
{
    // An answer carries the same first two bytes, with the acknowledgement in place of value.
    uint8_t d[3] = {0x02, JOINT_CMD_BOOT, value};
    send_fdcan_direct((uint32_t)n, d, sizeof(d), g_rx);
}

bool wait_ack(int polls, std::chrono::microseconds pause, const std::function<bool()>& done)
{
    return update_wait_ack(g_rx, polls, pause, funcPortocolFdcanJointUpdateReciveData, done);
}

} // namespace

int joint_get_ack(int id)
{
    if (id < 0 || id >= JOINT_UPDATE_NODES) {
        QV_LOG(ELOG_LVL_ERROR, "joint id is err %d", id);
        // Equal to UPDATE_ACK_NONE, so a bad id reads as no answer.
        return 0;
    }
    return gJointAck[id];
}

void joint_set_ack(int id, int ack)
{
    if (id < 0 || id >= JOINT_UPDATE_NODES) {
        QV_LOG(ELOG_LVL_ERROR, "joint id is err %d", id);
        return;
    }
    gJointAck[id] = ack;
}

int funcPortocolFdcanJointUpdateReciveData(const uint8_t* data_rx, int size)
{
    if (data_rx == nullptr || size < (int)FDCAN_EXCHANGE_SIZE)
        return -1;
    FdcanRxHalf half;
    // An unreadable half counts as no reply, and polling goes on.
    if (qv_fdcan_read_rx(data_rx, (uint32_t)size, &half) != 0)
        return 0;
    for (int i = 0; i < half.count; ++i) {
        const CanFdDataCmd& r = half.records[i];
        // Only the first bus carries the joints being updated.
        if (r.com != ARM_DEVICE1 || r.len < 3 || r.can_id <= JOINT_UPDATE_REPLY_CANID ||
            r.can_id > JOINT_UPDATE_REPLY_CANID + kMaxNode)
            continue;
        if (r.data[0] != 0x02 || r.data[1] != JOINT_CMD_BOOT)
            continue;
        // Id 0x103 gives node 3; the range test above keeps node within 1 to 7.
        int node = (int)(r.can_id - JOINT_UPDATE_REPLY_CANID);
        const int ack = update_ack_of(r.data[2]);
        // Unknown bytes leave the slot alone; of several answers in one half, the last one stays.
        if (ack != UPDATE_ACK_NONE)
            joint_set_ack(node, ack);
    }
    return 0;
}

int joint_init()
{
    // Both supplies are off for 100 ms. The 5 V supply returns first, and the relay closes only
    // after the coprocessor has been put into its run mode.
    qv_gpio_ctrl(IO_POWER_5V, 0);
    qv_gpio_ctrl(IO_POWER_RELAY, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    qv_gpio_ctrl(IO_POWER_5V, 1);
    mcu_isp_up();
    qv_gpio_ctrl(IO_POWER_RELAY, 1);
    return 0;
}

int joint_update(int n, const char* file)
{
    const std::chrono::milliseconds ms(1);
    const std::chrono::microseconds block_pause(10);
    if (n < 1 || n > kMaxNode) {
        QV_LOG(ELOG_LVL_ERROR, "joint id is err %d", n);
        return -1;
    }
    gCurrentUpdateJoint = n;
    QV_LOG(ELOG_LVL_INFO, "joint_id %d filename %s", n, file != nullptr ? file : "");

    // The image is checked before the joint is asked into its bootloader.
    int len = 0;
    uint8_t* image = read_file(file, &len);
    if (image == nullptr) {
        QV_LOG(ELOG_LVL_ERROR, "JOINT_STATE_UPGRADING error");
        qv_update_refused();
        return -1;
    }

    // A reply left from an earlier job must not pass for this handshake.
    gJointAck[n] = UPDATE_ACK_NONE;
    send_request(n, BOOT_CMD_HANDSHAKE);
    // Only READY ends this wait; other answers are stored and polling continues, for at least 3 s
    // in all.
    if (!wait_ack(UPDATE_ACK_POLLS, ms, [n] { return gJointAck[n] == UPDATE_ACK_READY; })) {
        QV_LOG(ELOG_LVL_ERROR, "joint wait ack timeout");
        QV_LOG(ELOG_LVL_ERROR, "JOINT_STATE_HANDSHARK error");
        free(image);
        return 1;
    }
    qv_update_progress(5);
    QV_LOG(ELOG_LVL_INFO, "JOINT_STATE_HANDSHARK sucess");

    QV_LOG(ELOG_LVL_INFO, "JOINT_STATE_UPGRADING start file_name is %s", file);
    QV_LOG(ELOG_LVL_INFO, "file size is %d", len);
    for (int off = 0; off < len; off += UPDATE_BLOCK_SIZE) {
        uint8_t block[UPDATE_BLOCK_SIZE];
        int k = update_block(image, len, off, block);
        send_fdcan_direct(JOINT_UPDATE_BLOCK_CANID + (uint32_t)n, block, sizeof(block), g_rx);
        // Otherwise READY, or the previous block's answer, would pass for this block's.
        gJointAck[n] = UPDATE_ACK_NONE;
        // Any known acknowledgement releases the next block. A block is sent once, so a timeout
        // ends the job.
        if (!wait_ack(UPDATE_ACK_POLLS, block_pause, [n] { return gJointAck[n] != UPDATE_ACK_NONE; })) {
            QV_LOG(ELOG_LVL_ERROR, "joint wait ack timeout");
            QV_LOG(ELOG_LVL_ERROR, "JOINT_STATE_UPGRADING error");
            free(image);
            return -1;
        }
        // Maps the written bytes to 5..95: with len 150 the three blocks report 43, 81 and 95.
        qv_update_progress((uint8_t)(5 + 90 * (off + k) / len));
    }
    // The start step does not need the image, so its failure path has nothing to free.
    free(image);
    qv_update_progress(95);
    QV_LOG(ELOG_LVL_INFO, "joint_program_bin sucess");
    QV_LOG(ELOG_LVL_INFO, "JOINT_STATE_UPGRADING sucess");

    send_request(n, BOOT_CMD_START);
    // A BLOCK answer still in the slot does not satisfy this wait, which lasts at least 10 s
    // before giving up.
    if (!wait_ack(UPDATE_START_POLLS, ms, [n] { return gJointAck[n] == UPDATE_ACK_STARTED; })) {
        QV_LOG(ELOG_LVL_ERROR, "joint wait ack timeout");
        QV_LOG(ELOG_LVL_ERROR, "JOINT_STATE_COMPLETED error");
        return 2;
    }
    qv_update_progress(100);
    QV_LOG(ELOG_LVL_INFO, "JOINT_STATE_COMPLETED sucess");
    return 0;
}
