// Firmware update of the tool board through its bus bootloader (boot-control
// register 24, image blocks on CAN id 0x7FE, replies on 0x1FE).
#pragma once

#include <cstdint>

#include "qv_mcu_update.h"

enum EndState {
    END_STATE_IDLE = 0,
    END_STATE_INIT = 1,
    END_STATE_HANDSHARK = 2,
    END_STATE_UPGRADING = 3,
    END_STATE_COMPLETED = 4,
    END_STATE_ERROR = 5
};

constexpr uint32_t END_UPDATE_BLOCK_CANID = 0x7FE;

extern int gEndAck;

// 0 done, 1 no handshake, -1 image not read or not written, 2 the new
// application did not report its start.
int end_update(const char* file);
// The tool board's power sequence: rails off, 100 ms, 5 V on, 2 s, relay on.
int end_init();
int end_get_ack();
void end_set_ack(int ack);
// Takes the tool board's bootloader replies of one receive half; -1 for a
// missing or short buffer.
int funcPortocolFdcanUpdateReciveData(const uint8_t* data_rx, int size);
