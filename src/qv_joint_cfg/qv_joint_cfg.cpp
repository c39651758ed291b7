/*
 * Turns joint settings given in degrees into register writes for the drives and limits for the
 * motion library. Register settings are converted to raw units and sent as radio or general
 * frames, position limits being wrapped in a disable and a save. Software limits send no frame:
 * they are stored in the first-bus records and handed to the library as a full set, with one joint
 * changed. The shared state is QvBaseData::joint_info, whose ten records bound every index used on
 * it here.
 */
#include "qv_joint_cfg.h"

#include <cmath>

#include "qv_algorithm.h"
#include "qv_fdcan_data.h"
#include "qv_joint_regsiters.h"
#include "qv_log.h"

namespace {

constexpr int kJointRecords = 10;
// Joints whose speed and acceleration registers can be set one by one.
constexpr uint8_t kMaxRegisterJoint = 7;

// Saturates instead of wrapping: a limit beyond the register's range must not
// arrive in the joint as a small or negative one.
int32_t to_i32(double v)
{
    // Only NaN differs from itself. It is mapped to 0 because converting it to an integer is
    // undefined.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return (int32_t)std::trunc(v);
}

uint16_t to_u16(double v)
{
    // Written as a negated comparison so that NaN ends up at 0 together with zero and negative
    // values.
    if (!(v > 0.0))
        return 0;
    if (v >= 65535.0)
        return 65535;
    return (uint16_t)std::trunc(v);
}

using LimitField = float JointInfo::*;
using LimitAdapter = void (*)(const float*);

// Stores the limit in the first-bus record(s) the index names: one joint
// below 10, every record for "all joints".
void store_position_limit(ARM_DEVICE device, uint8_t id, LimitField field, float value)
{
    // Position limits for the second bus are sent to the drive but not recorded here.
    if (device != ARM_DEVICE1)
        return;
    if (id == JOINT_INDEX_ALL) {
        for (JointInfo& j : QvBaseData::joint_info)
            j.*field = value;
    } else if (id < kJointRecords) {
        QvBaseData::joint_info[id].*field = value;
    }
}

// The order matters: the joint is disabled, the limit written, and then saved. The record is
// updated first, without waiting for the drive to answer. The joint is left disabled, so the
// caller has to enable it again.
void radio_position_limit(ARM_DEVICE device, uint8_t id, uint8_t reg, LimitField field, float value)
{
    store_position_limit(device, id, field, value);
    funcRadioRegisterWrite(device, id, JOINT_CMD_ENABLE, 0);
    funcRadioRegisterWriteInt(device, id, reg, joint_pos_to_register(value));
    funcRadioRegisterWrite(device, id, JOINT_CMD_SAVE, 1);
}

// Same sequence as the radio version, sent through general register writes instead.
void general_position_limit(ARM_DEVICE device, uint8_t id, uint8_t reg, LimitField field, float value)
{
    store_position_limit(device, id, field, value);
    funcGeneralJointregistWrite(device, id, JOINT_CMD_ENABLE, 0);
    funcGeneralJointregistWriteInt(device, id, reg, joint_pos_to_register(value));
    funcGeneralJointregistWrite(device, id, JOINT_CMD_SAVE, 1);
}

// The library's limits of the field in the adapter's units (degrees), for
// the eight joints it holds.
void library_limits(LimitField field, float* v)
{
    // Position limits are used as the library returns them, whereas speed and acceleration come in
    // radians and are converted, 1 rad giving about 57.3 degrees. The field pointer selects the
    // getter, and any field not named here falls through to acceleration, so a new limit needs its
    // own branch.
    if (field == &JointInfo::software_pos_max) {
        invoke_libalgo_get_jointlim_max(v);
        return;
    }
    if (field == &JointInfo::software_pos_min) {
        invoke_libalgo_get_jointlim_min(v);
        return;
    }
    float r[8] = {};
    if (field == &JointInfo::software_speed_max)
        invoke_libalgo_get_joint_vel_maxlim(r);
    else
        invoke_libalgo_get_joint_acc_maxlim(r);
    for (int i = 0; i < 8; ++i)
        v[i] = (float)(r[i] * 57.2957795130823);
}

// Only joint id changes: the other joints keep the limits in force. Their
// records may never have been set, and zero limits would clamp them.
void hand_to_algorithm(uint8_t id, LimitField field, LimitAdapter adapter)
{
    // Sized for ten joints while the library fills eight, so entries 8 and 9 are zero unless id
    // names one of them.
    float v[kJointRecords] = {};
    library_limits(field, v);
    // The record must already hold the new value, as both callers ensure by storing it before this
    // call.
    v[id] = QvBaseData::joint_info[id].*field;
    adapter(v);
}

// Common path of the per-joint software limits. With a dof of 6, ids 0 to 6 are accepted, 6 being
// the expansion axis. The error text is used as a format string and must take exactly one integer.
void software_limit(uint8_t id, float value, LimitField field, LimitAdapter adapter, const char* error)
{
    // Index dof is the expansion axis; the records end at 10 whatever dof says.
    if (id > QvBaseData::dof || id >= kJointRecords) {
        QV_LOG(ELOG_LVL_ERROR, error, id);
        return;
    }
    QvBaseData::joint_info[id].*field = value;
    hand_to_algorithm(id, field, adapter);
}

// Same as software_limit, but the index is always dof, so callers need not know where the
// expansion axis sits.
void expand_limit(float value, LimitField field, LimitAdapter adapter, const char* error)
{
    uint8_t id = QvBaseData::dof;
    if (id >= kJointRecords) {
        QV_LOG(ELOG_LVL_ERROR, error, id);
        return;
    }
    QvBaseData::joint_info[id].*field = value;
    hand_to_algorithm(id, field, adapter);
}

} // namespace

// Division is done in double and the result truncated toward zero, so a fraction of a register
// step is dropped rather than rounded.
int32_t joint_pos_to_register(float degrees) { return to_i32((double)degrees / JOINT_POS_UNIT); }

uint16_t joint_speed_to_register(float degrees_per_second)
{
    // The register is unsigned, so a negative speed becomes 0 and one too large becomes 65535.
    return to_u16((double)degrees_per_second / JOINT_SPEED_UNIT);
}

uint16_t joint_acc_to_register(float degrees_per_second2)
{
    return to_u16((double)degrees_per_second2 * JOINT_ACC_PER_UNIT);
}

// Switches all joints of the first bus with one write to the common index. Speed mode and unknown
// modes are only logged; no frame goes out.
void funcConfigJointServoMode(JOINT_SERVO_MODE mode)
{
    switch (mode) {
    case ENUM_POS_SERVO_MODE:
        QV_LOG(ELOG_LVL_INFO, "change ENUM_POS_SERVO_MODE");
        funcRadioRegisterWrite(ARM_DEVICE1, JOINT_INDEX_ALL, JOINT_CMD_MODE, JOINT_MODE_POSITION);
        break;
    case ENUM_CURRENT_SERVO_MODE:
        QV_LOG(ELOG_LVL_INFO, "change ENUM_CURRENT_SERVO_MODE");
        funcRadioRegisterWrite(ARM_DEVICE1, JOINT_INDEX_ALL, JOINT_CMD_MODE, JOINT_MODE_CURRENT);
        break;
    case ENUM_SPEED_SERVO_MODE:
        QV_LOG(ELOG_LVL_INFO, " speed mode not support");
        break;
    default:
        QV_LOG(ELOG_LVL_INFO, " mode %d not support", (int)mode);
        break;
    }
}

void funcConfigJointEnable(ARM_DEVICE device, uint8_t id, bool enable)
{
    funcRadioRegisterWrite(device, id, JOINT_CMD_ENABLE, enable ? 1 : 0);
}

void funcGeneralConfigJointEnable(ARM_DEVICE device, uint8_t id, bool enable)
{
    funcGeneralJointregistWriteInt(device, id, JOINT_CMD_ENABLE, enable ? 1 : 0);
}

void funcConfigJointClearError(ARM_DEVICE device, uint8_t id)
{
    funcRadioRegisterWrite(device, id, JOINT_CMD_CLEAR_ERR, 1);
}

void funcGeneralConfigJointClearError(ARM_DEVICE device, uint8_t id)
{
    funcGeneralJointregistWrite(device, id, JOINT_CMD_CLEAR_ERR, 1);
}

// The joint is disabled before its zero is set, and the save comes last so that it covers the new
// zero. It is not enabled again here.
void funcConfigJointZeroPos(ARM_DEVICE device, uint8_t id)
{
    funcRadioRegisterWrite(device, id, JOINT_CMD_ENABLE, 0);
    funcRadioRegisterWrite(device, id, JOINT_CMD_ZERO_POS, 1);
    funcRadioRegisterWrite(device, id, JOINT_CMD_SAVE, 1);
}

void funcGeneralConfigJointZeroPos(ARM_DEVICE device, uint8_t id)
{
    funcGeneralJointregistWrite(device, id, JOINT_CMD_ENABLE, 0);
    funcGeneralJointregistWrite(device, id, JOINT_CMD_ZERO_POS, 1);
    funcGeneralJointregistWrite(device, id, JOINT_CMD_SAVE, 1);
}

void funcConfigJointMaxLimit(ARM_DEVICE device, uint8_t id, float value)
{
    radio_position_limit(device, id, JOINT_CMD_MAX_POSITION, &JointInfo::pos_max, value);
}

void funcGeneralConfigJointMaxLimit(ARM_DEVICE device, uint8_t id, float value)
{
    general_position_limit(device, id, JOINT_CMD_MAX_POSITION, &JointInfo::pos_max, value);
}

void funcConfigJointMinLimit(ARM_DEVICE device, uint8_t id, float value)
{
    radio_position_limit(device, id, JOINT_CMD_MIN_POSITION, &JointInfo::pos_min, value);
}

void funcGeneralConfigJointMinLimit(ARM_DEVICE device, uint8_t id, float value)
{
    general_position_limit(device, id, JOINT_CMD_MIN_POSITION, &JointInfo::pos_min, value);
}

// Takes single joints 0 to 7; a larger id is logged and changes nothing. Unlike the position
// limits, the write is neither preceded by a disable nor followed by a save.
void funcConfigJointMaxSpeed(ARM_DEVICE device, uint8_t id, float value)
{
    if (id > kMaxRegisterJoint) {
        QV_LOG(ELOG_LVL_ERROR, "set speed error %d", id);
        return;
    }
    QvBaseData::joint_info[id].speed_max = value;
    funcRadioRegisterWrite(device, id, JOINT_CMD_MAX_SPEED, joint_speed_to_register(value));
}

// Follows the same rules as the speed limit, with the value multiplied into register steps instead
// of divided.
void funcConfigJointMaxACC(ARM_DEVICE device, uint8_t id, float value)
{
    if (id > kMaxRegisterJoint) {
        QV_LOG(ELOG_LVL_ERROR, "set acc error %d", id);
        return;
    }
    QvBaseData::joint_info[id].acc_max = value;
    funcRadioRegisterWrite(device, id, JOINT_CMD_MAX_ACC, joint_acc_to_register(value));
}

// The device argument of this and the next three setters is ignored: the limit always goes into
// the first-bus record and on to the library.
void funcConfigJointSoftwareMaxLimit(ARM_DEVICE, uint8_t id, float value)
{
    software_limit(id, value, &JointInfo::software_pos_max, invoke_libalgo_set_jointlim_max,
                   "set max limit error %d");
}

void funcConfigJoinSoftwaretMinLimit(ARM_DEVICE, uint8_t id, float value)
{
    software_limit(id, value, &JointInfo::software_pos_min, invoke_libalgo_set_jointlim_min,
                   "set min limit error %d");
}

void funcConfigJointSoftwareMaxSpeed(ARM_DEVICE, uint8_t id, float value)
{
    software_limit(id, value, &JointInfo::software_speed_max, invoke_libalgo_set_joint_vel_maxlim,
                   "set speed error %d");
}

void funcConfigJointSoftwareMaxACC(ARM_DEVICE, uint8_t id, float value)
{
    software_limit(id, value, &JointInfo::software_acc_max, invoke_libalgo_set_joint_acc_maxlim,
                   "set acc error %d");
}

// The four expansion setters differ only in the field and library setter they pair. The two must
// match, since the field also decides which current limits are read back before one entry is
// replaced.
void funcConfigExpandMaxLimit(float value)
{
    expand_limit(value, &JointInfo::software_pos_max, invoke_libalgo_set_jointlim_max,
                 "set max limit error %d");
}

void funcConfigExpandMinLimit(float value)
{
    expand_limit(value, &JointInfo::software_pos_min, invoke_libalgo_set_jointlim_min,
                 "set min limit error %d");
}

void funcConfigExpandMaxSpeed(float value)
{
    expand_limit(value, &JointInfo::software_speed_max, invoke_libalgo_set_joint_vel_maxlim,
                 "set speed error %d");
}

void funcConfigExpandMaxACC(float value)
{
    expand_limit(value, &JointInfo::software_acc_max, invoke_libalgo_set_joint_acc_maxlim,
                 "set acc error %d");
}
