/*
 * Logs and keeps the CAN id given for the lift; the other functions ignore their arguments and do
 * nothing.
 */
#include "qv_lift.h"

#include "qv_log.h"

uint8_t lift_canid = 0;

void lift_online(uint8_t canid)
{
    QV_LOG(ELOG_LVL_INFO, "config lift canid %d", canid);
    lift_canid = canid;
}

void lift_data_handle(uint32_t, uint8_t, uint8_t*) {}
void lift_read_data(uint8_t, uint8_t) {}
int lift_write_data(uint8_t, uint8_t, const uint16_t*) { return 0; }
int config_lift_start_run() { return 0; }
