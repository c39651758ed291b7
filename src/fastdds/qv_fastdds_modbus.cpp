#include "qv_fastdds_modbus.h"

void modbus_tool_rtu_send(const ParameterConfig::ParamSetValueData& d)
{
    (void)d;
}
