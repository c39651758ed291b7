// Parameter commands as a peer sends them: typed values, and the command
// handed to the dispatcher as the receive thread hands it.
#ifndef PARAM_TEST_UTIL_H
#define PARAM_TEST_UTIL_H

#include <string>
#include <utility>
#include <vector>

#include "qv_fastdds.h"

namespace ptest {

using ParameterConfig::ParamSetValueData;
using ParameterConfig::SetValueData;

inline SetValueData I(int v)
{
    SetValueData s{};
    s.m_type = ParameterConfig::TYPE_INT_ENUM;
    s.m_int_value = v;
    return s;
}

inline SetValueData F(float v)
{
    SetValueData s{};
    s.m_type = ParameterConfig::TYPE_FLOAT_ENUM;
    s.m_float_value = v;
    return s;
}

inline SetValueData S(const std::string& v)
{
    SetValueData s{};
    s.m_type = ParameterConfig::TYPE_STRING_ENUM;
    s.m_string_value = v;
    return s;
}

inline void send(const std::string& command, std::vector<SetValueData> values = {})
{
    ParamSetValueData d;
    d.m_command = command;
    d.m_value = std::move(values);
    func_param_config(d);
}

} // namespace ptest

#endif
