// The array commands of "paramsetarraytopic" and the six-axis calibration report.
#include "qv_fastdds.h"
#include "qv_fastdds_pub_calls.h"

#include "qv_log.h"

const std::function<void(ParameterConfig::ParameSetArrayData)> func_parameter_config_sub =
    [](ParameterConfig::ParameSetArrayData d) {
        QV_LOG(ELOG_LVL_DEBUG, "array command %s not handled", d.m_command.c_str());
    };

void pub_six_cfg(const FORCE_SET_POSE& pose, int state)
{
    qv_pub_keep_six_cfg(pose, state);
}
