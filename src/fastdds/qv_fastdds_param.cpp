// The parameter-command dispatcher of "paramsetvaluetopic".
#include "qv_fastdds.h"
#include "qv_fastdds_modbus.h"

#include "qv_log.h"

const std::function<void(ParameterConfig::ParamSetValueData)> func_param_config =
    [](ParameterConfig::ParamSetValueData d) {
        QV_LOG(ELOG_LVL_DEBUG, "param command %s not handled", d.m_command.c_str());
    };

int set_hand_follow(uint16_t type, std::array<uint16_t, 6> angles)
{
    (void)type;
    (void)angles;
    return 0;
}
