// The DDS side of the controller: the facade object, the DDS service thread
// with its timers and the configuration handshake, the reports the other
// subsystems trigger, and the command callbacks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "FastDDSPubSub.h"
#include "idltostruct.h"
#include "qvBase.h"
#include "qv_fastdds_pub.h"
#include "qv_queue.h"

// The one facade of the process; it creates no DDS entity before publish_init.
extern QVFastddsPubSub motionPubSub;
// Joints of the first bus waiting to be enabled, one every 2 s.
extern ThreadSafeQueue<int> gQueueJointEnable;

// Version record of the tool board.
struct SoftwareBuildInfo {
    std::string soft_name;
    std::string commitId;
    std::string branch;
};

// A millisecond timer on the real-time clock.
struct timeHandle {
    int64_t last_time;
    uint32_t times;
};

// The algorithm library keeps one implicit instance in static records, so
// every thread but the motion thread enters it under this lock. It is the
// force mutex, which the control tick holds for its whole tick.
// Lock order: this lock (the force mutex), the state-machine mutex, the state
// machine's inner mutex, the mutex of a single queue or mode buffer, the log.
std::mutex& qv_algo_library_mutex();

void pthread_fastdds();
// True once the DDS thread has set up the facade and its callbacks.
bool qv_fastdds_ready();

uint32_t getHWaddrNumber();
bool check_time_ms(timeHandle* handle);
void qv_loop_cycle(timeHandle* handle, void (*run)());

void pub_request_config();
void update_version_cfg(SoftwareBuildInfo& version);
void pub_version(SoftwareBuildInfo version);
void update_cfg(int cmd, int id, float value);
void update_cfg(int cmd, int id, int value);

void joint_enable_start(int id);
void joint_enable_loop();
void joint_enable_clear();
void joint_info_get();

uint16_t CRC_Compute(const uint8_t* puchMsg, uint16_t usDataLen);
void FastDDSUpdateAlogInfo();

// The dexterous hand's follow targets: type 1 positions, 2 angles. Returns 0.
int set_hand_follow(uint16_t type, std::array<uint16_t, 6> angles);

// What the published records are built from; the publishers send them.
int request_config_supply_class(float volts);
std::string end_version_text(uint16_t software_version);
Arm::ArmStatusData arm_status_record();
float controller_temperature(float divider_volts);

// The 23 callbacks, in the order the DDS thread registers them.
extern const std::function<void(MoveConfig::MoveJData)> func_moveJ;
extern const std::function<void(MoveConfig::MoveLData)> func_moveL;
extern const std::function<void(MoveConfig::MoveCData)> func_moveC;
extern const std::function<void(MoveConfig::MoveLData)> func_moveJ_P;
extern const std::function<void(MoveConfig::MoveLData)> func_moveS;
extern const std::function<void(MoveConfig::TeachNormalData)> func_move_teach_normal;
extern const std::function<void(MoveConfig::ConfigData)> func_move_config;
extern const std::function<void(MoveConfig::MoveTrajecttoryConnectData)> func_moveStart;
extern const std::function<void(MoveConfig::TeachStepData)> func_move_teach_step;
extern const std::function<void(Joint::ConfigData)> func_joint_config;
extern const std::function<void(Arm::ArmConfigInfoData)> func_arm_speed_config;
extern const std::function<void(Arm::SetArmInitPoseData)> func_arm_initpos_config;
extern const std::function<void(ParameterConfig::ParamSetValueData)> func_param_config;
extern const std::function<void(SystemConfig::OPerateArmData)> func_operatearm_config;
extern const std::function<void(Arm::SetDHData)> func_set_dh_config;
extern const std::function<void(Arm::AskConfigData)> func_ask_config;
extern const std::function<void(Arm::SetZeroOffsetData)> func_set_joint_zero_offset;
extern const std::function<void(Frame::CoordWorkData)> func_current_work_frame;
extern const std::function<void(Frame::CoordToolData)> func_current_tool_frame;
extern const std::function<void(ParameterConfig::ParameSetArrayData)> func_parameter_config_sub;
extern const std::function<void(MoveConfig::SetStartMutiDragTeachData)> func_multi_drag_sub;
extern const std::function<void(MoveConfig::ForcePositionControlData)> func_force_position;
extern const std::function<void(MoveConfig::MoveCanfdData)> func_move_canfd_sub;
