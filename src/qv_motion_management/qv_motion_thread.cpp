#include "qv_motion_thread.h"

#include <chrono>
#include <thread>

#include "qvBase.h"
#include "qv_fdcan_data.h"
#include "qv_mcu_update.h"

namespace {

// First-bus FIFO level above which the configuration wait lets the bridge drain.
constexpr int kWaitCfgFifoLimit = 2;

} // namespace

// Performs the exchanges of bring-up and configuration wait and runs the
// firmware jobs; the control tick of MOTION comes later.
void pthread_motion_management()
{
    int fifo0 = 0;
    int fifo1 = 0;
    for (;;) {
        switch (QvBaseData::work_mode) {
        case CTRL_MODE_UPGRADE:
            qv_update_dispatch();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            break;
        case CTRL_MODE_WAIT_CFG:
            funcRadioStatusRead();
            send_fdcan_data(&fifo0, &fifo1);
            if (fifo0 > kWaitCfgFifoLimit)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            break;
        case CTRL_MODE_INIT:
            send_fdcan_data(&fifo0, &fifo1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            break;
        default:
            std::this_thread::sleep_for(std::chrono::seconds(1));
            break;
        }
    }
}
