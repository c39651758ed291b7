// The tool's Modbus-RTU tunnel: a request frame into the tool board's write area.
#pragma once

#include "idltostruct.h"

// The "modbus_tool_rtu_send" command of the parameter topic.
void modbus_tool_rtu_send(const ParameterConfig::ParamSetValueData& d);
