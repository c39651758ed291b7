#include "qv_sys_init.h"

#include "qvBase.h"
#include "qv_log.h"

// The rails stay as they are until power sequencing is built.
void qv_power_init()
{
}

// Without the bus bring-up the controller goes straight to waiting for its
// configuration.
void qv_sys_init()
{
    QvBaseData::work_mode = CTRL_MODE_INIT;
    QvBaseData::work_mode = CTRL_MODE_WAIT_CFG;
    QV_LOG(ELOG_LVL_INFO, "work mode WAIT_CFG");
}
