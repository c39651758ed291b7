// Plain records exchanged between movarc and the publish/subscribe facade.
//
// Each record mirrors one topic type member for member in standard types, so
// the controller never touches a DDS type. Both sides are built from this one
// header; records cross the library boundary by value. Records declare no
// constructor of their own: members with an initialiser below start with it,
// the others are zero only after value initialisation ({}).
#ifndef MOVTOPIC_IDLTOSTRUCT_H
#define MOVTOPIC_IDLTOSTRUCT_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Frame {

struct CoordData
{
    float m_x = 0;
    float m_y = 0;
    float m_z = 0;
    float m_rx = 0;
    float m_ry = 0;
    float m_rz = 0;
};

struct PayLoadData
{
    float m_load = 0;
    float m_cx = 0;
    float m_cy = 0;
    float m_cz = 0;
};

struct CoordWorkData
{
    std::string m_name;
    CoordData m_coord_data;
};

struct CoordToolData
{
    std::string m_name;
    CoordData m_coord_data;
    PayLoadData m_payload_data;
};

struct AutoCaliData
{
    std::string m_name;
    int32_t m_index = 0;
};

struct CoordWorkListUpdateData
{
    std::vector<CoordWorkData> m_work_frame;
};

struct CoordToolListUpdateData
{
    std::vector<CoordToolData> m_tool_frame;
};

struct SetAutoToolFrameData
{
    std::string m_tool_name;
    float m_weight = 0;
    std::array<float, 3> m_position{};
};

}  // namespace Frame

namespace ParameterConfig {

enum ParamTypeEnum : uint32_t
{
    TYPE_INT_ENUM = 0,
    TYPE_STRING_ENUM = 1,
    TYPE_FLOAT_ENUM = 2,
};

struct SetValueData
{
    ParamTypeEnum m_type = TYPE_INT_ENUM;
    std::string m_param;
    std::string m_string_value;
    int32_t m_int_value;
    float m_float_value;
};

struct ParamSetValueData
{
    std::string m_command;
    std::vector<SetValueData> m_value;
};

struct GetValueData
{
    std::string m_node;
    std::string m_param;
};

// The integers come before the numbers here, unlike the topic type.
struct SetArrayData
{
    std::string m_string_array;
    std::array<int32_t, 10> m_int_array;
    std::array<float, 10> m_float_array;
};

struct ParameSetArrayData
{
    std::string m_command;
    std::vector<SetArrayData> m_array;
    std::vector<uint8_t> m_u8array;
};

}  // namespace ParameterConfig

namespace MoveConfig {

enum move_ctl_data : uint32_t
{
    TEACH_STOP_ENUM = 0,
    MOVE_STOP_ENUM = 1,
    MOVE_SLOW_STOP_ENUM = 2,
    MOVE_PAUSE_ENUM = 3,
    MOVE_CONTINUE_ENUM = 4,
    MOVE_EMERGENCY_STOP_ENUM = 5,
};

struct MoveJData
{
    int32_t m_source_id;
    int32_t m_id;
    std::array<float, 10> m_joint;
    float m_v;
    float m_r;
    int32_t m_trajectory_connect;
};

struct PoseData
{
    float m_x;
    float m_y;
    float m_z;
    float m_Rx;
    float m_Ry;
    float m_Rz;
};

struct MoveLData
{
    int32_t m_source_id;
    int32_t m_id;
    PoseData m_pose_info;
    std::array<float, 10> m_joint;
    float m_v;
    float m_r;
    int32_t m_trajectory_connect;
};

struct MoveCData
{
    int32_t m_source_id;
    int32_t m_id;
    PoseData m_pose_via;
    PoseData m_pose_to;
    std::array<float, 10> m_joint;
    float m_v;
    float m_r;
    int32_t m_loop;
    int32_t m_trajectory_connect;
};

struct TeachData
{
    int32_t m_source_id = 0;
    std::string m_type;
    int32_t m_joint = 0;
    int32_t m_pos = 0;
    int32_t m_euler = 0;
    int32_t m_direction = 0;
    int32_t m_speed = 0;
};

struct ConfigData
{
    int32_t m_source_id = 0;
    move_ctl_data m_command;
};

struct TeachNormalData
{
    int32_t m_source_id = 0;
    int32_t m_type;
    int32_t m_joint = 0;
    int32_t m_pos = 0;
    int32_t m_euler = 0;
    int32_t m_direction = 0;
    float m_speed = 0;
    int32_t m_coord_type;
};

struct TeachStepData
{
    int32_t m_source_id = 0;
    int32_t m_type;
    int32_t m_joint = 0;
    int32_t m_pos = 0;
    int32_t m_euler = 0;
    int32_t m_direction = 0;
    float m_step = 0;
    float m_speed = 0;
    int32_t m_coord_type;
};

struct MoveReachData
{
    int32_t m_source_id;
    int32_t m_move_id;
    int32_t m_connect;
};

struct MoveTrajecttoryConnectData
{
    int32_t m_star_plan;
};

struct SetStartMutiDragTeachData
{
    int32_t m_mode;
    int32_t m_type;
    std::array<int32_t, 6> m_freeAxes;
    int32_t m_frame;
    int32_t m_singularWall;
};

struct ForcePositionControlData
{
    int32_t m_sensor;
    int32_t m_frame;
    std::array<int32_t, 6> m_axis_force_control_mode;
    std::array<float, 6> m_axis_desired_force;
    std::array<float, 6> m_axis_limit_vel;
};

struct MoveCanfdData
{
    int32_t m_mode;
    std::array<float, 10> m_joint_target;
    int32_t m_follow;
    int32_t m_expand_flag;
    float m_expand_joint;
    int32_t m_type;
    std::array<float, 7> m_position_target;
    ForcePositionControlData m_force_position;
};

}  // namespace MoveConfig

namespace Arm {

struct DHData
{
    int32_t m_id;
    float m_alpha;
    float m_a;
    float m_d;
    float m_offset;
};

struct SetDHData
{
    std::array<DHData, 10> m_dh;
};

struct SetZeroOffsetData
{
    std::array<float, 10> m_offset;
};

struct ArmConfigInfoData
{
    float m_tail_max_line_speed;
    float m_tail_max_line_acc;
    float m_tail_max_angular_speed;
    float m_tail_max_angular_acc;
    int32_t m_collision_stage;
};

struct SetArmInitPoseData
{
    std::array<float, 10> m_joint;
};

struct JointInfoData
{
    int32_t m_id;
    int32_t m_en_flag;
    int32_t m_err_flag;
    int32_t m_brake;
    int32_t m_model;
    int32_t m_version;
    float m_current_angle;
    float m_temperature;
    float m_current;
    float m_voltage;
    float m_speed;
    float m_acc;
    bool m_online;
};

struct PosData
{
    float m_x = 0;
    float m_y = 0;
    float m_z = 0;
};

// All zero by default, m_w included: not the identity rotation.
struct QuatData
{
    float m_w = 0;
    float m_x = 0;
    float m_y = 0;
    float m_z = 0;
};

struct EulerData
{
    float m_rx = 0;
    float m_ry = 0;
    float m_rz = 0;
};

struct PoseData
{
    PosData m_position;
    QuatData m_quaternion;
    EulerData m_euler_angles;
};

struct SixForceData
{
    float m_fx = 0;
    float m_fy = 0;
    float m_fz = 0;
    float m_mx = 0;
    float m_my = 0;
    float m_mz = 0;
};

struct EndData
{
    int32_t m_io1_mode = 0;
    int32_t m_io2_mode = 0;
    int32_t m_io1_status = 0;
    int32_t m_io2_status = 0;
    int32_t m_switch_blue = 0;
    int32_t m_switch_green = 0;
    uint8_t m_eeps_enable = 0;
    uint8_t m_eeps_online = 0;
};

struct GripperStateData
{
    int32_t m_enable = 0;
    int32_t m_id = 0;
    int32_t m_status = 0;
    int32_t m_error = 0;
    int32_t m_run_mode = 0;
    int32_t m_current_force = 0;
    int32_t m_temperature = 0;
    int32_t m_actpos = 0;
    std::array<int32_t, 8> m_reserver{};
};

struct HandStateData
{
    int32_t pos[6];
    int32_t ang[6];
    int32_t force[6];
    uint8_t status[6];
    uint8_t err;
};

struct ArmStatusData
{
    JointInfoData m_joints[10] = {};
    PoseData m_pose_data;
    PoseData m_world_pose_data;
    int32_t m_error_code = 0;
    int32_t m_trajectory_count = 0;
    SixForceData m_force_native;
    SixForceData m_force_zero;
    SixForceData m_force_work;
    SixForceData m_force_tool;
    EndData m_end_data;
    int32_t m_work_mode = 0;
    GripperStateData m_gripper_state;
    HandStateData m_hand_state;
    float m_arm_current;
    float m_temperature;
    float m_vout_current;
    float m_arm_voltage;
};

struct RequestConfigData
{
    int32_t m_source;
    int32_t m_target;
    int32_t m_end_hard_version;
    int32_t m_arm_voltage;
};

struct AskConfigData
{
    int32_t m_source;
    int32_t m_target;
    int32_t m_status;
};

struct ModBusData
{
    int32_t m_modbus_cmd = 0;
    int32_t m_source_id = 0;
    int32_t m_modbus_number = 0;
    std::vector<uint8_t> m_modbus_data;
};

}  // namespace Arm

namespace SystemConfig {

struct GetContrlStateData
{
    std::string m_command;
};

struct ContrlStateData
{
    int32_t m_voltage;
    int32_t m_current;
    int32_t m_temperature;
    int32_t m_err_flag;
    int32_t m_power_state;
    int32_t m_run_time;
};

struct OPerateArmData
{
    std::string m_command;
    int32_t m_status = 0;
};

struct JointOdomData
{
    std::array<int32_t, 10> m_joint;
};

struct SoftwareVersionData
{
    std::string m_soft_name;
    std::string m_build_time;
    std::string m_version;
};

struct CustomRoboticData
{
    int32_t m_dof;
    int32_t m_tail_end;
    std::array<int32_t, 10> m_link;
    std::array<int32_t, 10> m_dir;
    int32_t m_force;
    std::array<Arm::DHData, 10> m_dh_data;
};

}  // namespace SystemConfig

namespace Joint {

struct LimitConfigData
{
    int32_t m_id;
    float m_pos_min;
    float m_pos_max;
    float m_speed_max;
    float m_acc_max;
};

struct ConfigData
{
    int32_t m_id;
    int32_t m_cmd;
    int32_t m_cmd2;
    float m_value;
    std::array<uint8_t, 512> m_data;
};

}  // namespace Joint

#endif  // MOVTOPIC_IDLTOSTRUCT_H
