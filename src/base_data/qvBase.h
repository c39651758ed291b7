// Process-wide state of the controller and the records that travel with it.
// QvBaseData has static members only; users name them through the class.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "qv_joint_otg.h"
#include "qv_motion_management.h"
#include "qv_queue.h"
#include "qv_spi.h"

struct BasePos {
    float x;
    float y;
    float z;
};

struct BaseOrt {
    float w;
    float x;
    float y;
    float z;
};

struct BaseEuler {
    float rx;
    float ry;
    float rz;
};

// Same layout as the algorithm library's Pose: metres, radians.
struct BasePose {
    BasePos pos;
    BaseOrt ort;
    BaseEuler euler;
};

// Same layout as the algorithm library's Coord.
struct BaseCoord {
    float x;
    float y;
    float z;
    float rx;
    float ry;
    float rz;
};

struct PayLoad {
    float load;
    float cx;
    float cy;
    float cz;
};

struct ToolFrame {
    std::string name;
    BaseCoord frame;
    PayLoad load;
};

struct ArmConfigInfo {
    float installationPosture[3];
    float initialPosture[10];
    bool fenceEnable;
    bool virtualWallEnable;
    int collision_stage;
    bool selfCollisionEnable;
    std::string endTool_softwareVersion;
    std::string endTool_hardWareVersion;
    float tail_max_line_speed;
    float tail_max_line_acc;
    float tail_max_angular_speed;
    float tail_max_angular_acc;
    float joint_zero_offset[10];
    int robot_power;
    int controller_voltage;
    int teach_frame_type;
};

// Reach-report key.
struct MoveInfo {
    uint32_t source_id;
    uint32_t move_id;
    uint32_t connect;
};

enum CtrlWorkMode {
    CTRL_MODE_INIT = 0,
    CTRL_MODE_WAIT_CFG = 1,
    CTRL_MODE_IDL = 2,
    CTRL_MODE_MOTION = 3,
    CTRL_MODE_UPGRADE = 4,
    CTRL_MODE_PROGRAM = 5
};

enum CurrentMode {
    WORK_MODE_REAL = 0,
    WORK_MODE_SIMULATION = 1
};

enum CTRL_ERROR {
    ENUM_IK_ERROR = 4099,
    ENUM_OVERSPEED_ERROR = 4103,
    ENUM_COLLOSION_ERROR = 4109,
    ENUM_CICULAR_ERROR = 4113,
    ENUM_INTERSECTION_ERROR = 4117,
    ENUM_ALGO_ERROR = 4118
};

enum JOINT_SERVO_MODE {
    ENUM_POS_SERVO_MODE = 0,
    ENUM_CURRENT_SERVO_MODE = 1,
    ENUM_SPEED_SERVO_MODE = 2
};

enum JointMode {
    SOURCE_ID_TRAJECTORY_REACH = 65282,
    SOURCE_ID_UART = 65283,
    SOURCE_ID_GRIPPER = 65284,
    SOURCE_ID_LIFT = 65285,
    SOURCE_ID_EXPAND = 65286,
    SOURCE_ID_DEX = 65287
};
// Reach reports caused by the end keys.
constexpr uint32_t SOURCE_ID_END_KEY = 65281;

enum JointCfgCmd {
    JOINT_CFG_SET_MAX_SPEED = 1,
    JOINT_CFG_SET_MAX_ACC = 2,
    JOINT_CFG_SET_MIN_POS = 3,
    JOINT_CFG_SET_MAX_POS = 4,
    JOINT_CFG_SET_HARD_MAX_SPEED = 5,
    JOINT_CFG_SET_HARD_MAX_ACC = 6,
    JOINT_CFG_SET_HARD_MIN_POS = 7,
    JOINT_CFG_SET_HARD_MAX_POS = 8,
    JOINT_CFG_SET_ENABLE = 9,
    JOINT_CFG_SET_ZERO = 10,
    JOINT_CFG_CLEAR_ERROR = 11,
    JOINT_CFG_SET_RUN_LIMIT_MODE = 12,
    JOINT_CFG_SET_RUN_DIRECTION = 13,
    JOINT_CFG_SET_ALL = 14,
    UPDATE_JOINT_HARD_MAX_SPEED = 15,
    UPDATE_JOINT_HARD_MAX_ACC = 16,
    UPDATE_JOINT_HARD_MIN_POS = 17,
    UPDATE_JOINT_HARD_MAX_POS = 18,
    UPDATE_JOINT_HARD_VERSION = 19,
    UPDATE_DRAG_FINISH = 30,
    JOINT_CFG_SET_EXPAND_ENABLE = 40,
    JOINT_CFG_SET_EXPAND_ZERO = 41,
    JOINT_CFG_SET_EXPAND_CLEAR_ERROR = 42,
    JOINT_CFG_SET_EXPAND_LIMIT = 43
};

enum e_arm_status {
    E_ARM_IDLE = 0,
    E_Joint_Mode = 1,
    E_Circle_Mode = 2,
    E_Line_Mode = 3,
    E_Spline_mode = 4,
    E_Blend_Circle_Mode = 5,
    E_Move_Through_Joint = 6,
    E_Move_Through_Pose = 7,
    E_Move_Through_Force_Pose = 8,
    E_Nurbs_Mode = 9,
    E_Blend_JJBezier_Mode = 10,
    E_Blend_JLBezier_Mode = 11,
    E_Blend_CJBezier_Mode = 12,
    E_Blend_LJBezier_Mode = 13,
    E_Blend_JCBezier_Mode = 14,
    E_Blend_LCBezier_Mode = 15,
    E_Blend_CCBezier_Mode = 16,
    E_Blend_LLCircle_Mode = 17,
    E_Blend_CLBezier_Mode = 18,
    E_Blend_Bezier_Mode = 19,
    E_Blend_Bezier_End_Mode = 20,
    E_ARM_EMERGENCY_STOP = 64,
    E_ARM_SLOW_STOP = 65,
    E_ARM_PAUSE = 66,
    E_Move_Through_Current = 80,
    E_ARM_CURRENT_DRAG = 96,
    E_ARM_SENSOR_DRAG = 97,
    E_ARM_TEACH = 112
};

// One joint command set of one control tick.
struct __attribute__((packed)) JointPosServoCmd {
    uint8_t cmd;
    JOINT_SERVO_MODE mode;
    uint8_t id[10];
    uint8_t com;
    uint8_t servo_cycle;
    float pos[10];
    uint8_t speed_feed_forward_flag;
    uint8_t current_feed_forward_flag;
    float speed_feed_forward[10];
    int32_t current_feed_forward[10];
};
static_assert(sizeof(JOINT_SERVO_MODE) == 4, "servo mode is 4 bytes");
static_assert(sizeof(JointPosServoCmd) == 139, "JointPosServoCmd is 139 bytes");

struct Dynamics_Parameter {
    float fc[10];
    float fv[10];
    float vs[10];
    float of[10];
    float kf[10];
    float ki[10];
    float kl[10];
    float p_tao_link[10];
    float p_tao_f[10];
    float coef[3][10];
};

enum RE_TYPE {
    Re_Joint = 0,
    Re_Gripper_Close = 1,
    Re_Gripper_Open = 2,
    Re_Gripper_Stop = 3
};

struct JOINT {
    RE_TYPE Type;
    uint8_t servo_cycle;
    float joint[10];
};

constexpr int RE_TRAJECTORY_MAX_STEPS = 300000;

struct RE_TRAJECTORY {
    uint8_t button_state;
    int Exe_Num;
    int Total_Num;
    JOINT Joint[RE_TRAJECTORY_MAX_STEPS];
};

struct SIX_FORCE_CFG {
    uint8_t en_able;
    uint8_t sensor;
    uint8_t frame;
    uint8_t axis_force_control_mode[6];
    float axis_desired_force[6];
    float axis_limit_vel[6];
};

struct MULTI_DRAG_TEACH {
    uint8_t force_frame;
    uint8_t axis_force_control_mode[6];
    uint8_t virtual_wall_enable_flag;
};

struct UPDATE_MANAGE {
    uint8_t en_able;
    std::string name;
    std::string file_path;
    uint8_t rate;
};

enum CustomExpandMode {
    CUSTOM_EXPAND_MODE_IDLE = 0,
    CUSTOM_EXPAND_MODE_LIFT = 1,
    CUSTOM_EXPAND_MODE_JOINT = 2,
    CUSTOM_EXPAND_MODE_ALOHA = 3,
    CUSTOM_EXPAND_MODE_MAX = 4
};

struct CustomArmInfo {
    CustomExpandMode mode;
    uint8_t lift_id;
    uint8_t expand_id;
    bool online;
    float speed_max;
    float acc_max;
};

struct EmergencyStopInfo {
    bool button_soft_stop;
    bool io_soft_stop;
    bool io_hard_stop;
};

struct packedData {
    uint8_t di_state_1 : 1;
    uint8_t hand_status : 1;
    uint8_t gripper_over_state : 1;
    uint8_t di_state_0 : 1;
    uint8_t button_state : 1;
    uint8_t drag_teach : 1;
    uint8_t io_model2 : 1;
    uint8_t io_mode11 : 1;
};
static_assert(sizeof(packedData) == 1, "packedData is one byte");

// ---- bus and device records ----

enum ARM_DEVICE {
    ARM_DEVICE1 = 1, // first bus: arm joints and tool board
    ARM_DEVICE2 = 2, // second bus: lift or expansion axis
    ARM_MCU = 3      // the bridge itself
};

// One CAN-FD frame as it travels in the frame queues and inside an exchange.
struct __attribute__((packed)) CanFdDataCmd {
    uint8_t head_1;
    uint8_t head_2;
    uint8_t len;
    uint32_t can_id;
    uint8_t com;
    uint8_t cycle;
    uint8_t data[64];
    uint8_t end_1;
    uint8_t end_2;
};
static_assert(sizeof(CanFdDataCmd) == 75, "CanFdDataCmd is 75 bytes");
static_assert(offsetof(CanFdDataCmd, can_id) == 3 && offsetof(CanFdDataCmd, data) == 9 &&
                  offsetof(CanFdDataCmd, end_1) == 73,
              "CanFdDataCmd layout");

// One pending tool-board register request.
struct __attribute__((packed)) CanFdEndingCmd {
    uint8_t addr;
    uint8_t len;
    uint8_t WR; // 1 read, 2 write
    ARM_DEVICE com;
    uint8_t data[64];
};
static_assert(sizeof(ARM_DEVICE) == 4, "ARM_DEVICE is 4 bytes");

struct JointInfo {
    int id;
    int en_flag;
    uint16_t err_flag;
    int brake;
    int model;
    int version;
    float pos;
    float temperature;
    float current;
    float voltage;
    float speed;
    float acc;
    float pos_min;
    float pos_max;
    float speed_max;
    float acc_max;
    float software_pos_min;
    float software_pos_max;
    float software_speed_max;
    float software_acc_max;
    int direction;
    uint16_t hard_version;
    bool online;
    uint32_t update_info;
};

struct ModbusInfo {
    uint32_t source_id;
    uint32_t device_num;
    uint32_t address_num;
    uint32_t cmd_num;
};

struct ModbusBack {
    uint32_t source_id;
    uint32_t cmd_num;
    uint32_t data_num;
    uint32_t data_count;
    uint32_t data[248];
    bool read_flage;
};

struct __attribute__((packed)) gripper_info_s {
    uint16_t enable;
    uint16_t id;
    uint16_t status;
    uint16_t error;
    uint16_t run_mode;
    int16_t current_force;
    uint16_t temperature;
    int16_t actpos;
    uint16_t reserver[8];
};
static_assert(sizeof(gripper_info_s) == 32, "gripper_info_s is 16 registers");

struct __attribute__((packed)) dexterousHand_info_s {
    uint8_t cmd;
    uint8_t error_code;
    uint8_t regist[54];
};
static_assert(sizeof(dexterousHand_info_s) == 56, "dexterousHand_info_s is 28 registers");

// Mirror of the tool board's 215 16-bit registers; register n at byte 2n.
struct __attribute__((packed)) sram_con_data_t {
    volatile uint16_t reserve1;
    volatile uint16_t sys_id;
    volatile uint16_t hardware_version;
    volatile uint16_t software_version;
    volatile uint16_t sys_model_id2;
    volatile uint16_t sys_model_id3;
    volatile uint16_t sys_bps_canfd;
    volatile uint16_t sys_voltage_output;
    volatile uint16_t rs485_bps;
    volatile uint16_t can_bps;
    volatile uint16_t rs232_bps;
    volatile uint16_t sys_output_channel;
    volatile uint16_t sys_save_to_flase;
    volatile uint16_t sys_err;
    volatile uint16_t sys_error_clear;
    volatile uint16_t modbus_rtu;
    volatile uint16_t teach_io;
    volatile uint16_t trajectory_reacord;
    volatile uint16_t di_state_0;
    volatile uint16_t di_state_1;
    volatile uint16_t do_state_0;
    volatile uint16_t do_state_1;
    volatile uint16_t ai_state;
    volatile uint16_t ao_state;
    volatile uint16_t reserve3;
    volatile uint16_t pwm_on_state;
    volatile uint16_t pwm_led_on_state;
    volatile uint16_t pwm_fhz;
    volatile uint16_t pwm_dpulse;
    volatile uint16_t io_mode11;
    volatile uint16_t io_model2;
    volatile uint16_t reserve10;
    volatile uint16_t grippre_id;
    volatile uint16_t gripper_min_limit;
    volatile uint16_t gripper_max_limit;
    volatile uint16_t gripper_save_flase;
    volatile uint16_t gripper_speed;
    volatile uint16_t gripper_force;
    volatile uint16_t gripper_catch;
    volatile uint16_t gripper_catch_continue;
    volatile uint16_t gripper_relese;
    volatile uint16_t gripper_set_pos;
    volatile uint16_t gripper_over_state;
    volatile uint16_t gripper_griper_stop;
    volatile uint16_t z_force_ofset;
    volatile int32_t z_force_fz;
    volatile uint16_t z_force_zero_state;
    volatile uint16_t force_sensor_state;
    volatile uint16_t force_sensor_clear;
    volatile uint16_t force_sensor_ask;
    volatile uint16_t six_force[12];
    volatile uint16_t gripper_catch_force;
    volatile uint16_t hand_id;
    volatile uint16_t clear_error;
    volatile uint16_t gesture_no_set;
    volatile uint16_t hand_status;
    volatile uint32_t one_force_coefficient;
    volatile uint16_t reservers3[3];
    volatile uint16_t hand_speed;
    volatile uint16_t hand_force;
    volatile uint16_t hand_seq_num;
    volatile uint16_t reservers4[2];
    volatile uint16_t radio_frame_count;
    volatile uint16_t check_angle;
    volatile uint16_t current_angle[6];
    volatile uint16_t target_angle[6];
    volatile uint16_t modbus_write_len;
    volatile uint16_t modbus_read_len;
    volatile uint16_t reservers5[2];
    volatile uint16_t modbus_write_area[16];
    volatile uint8_t modbus_read_area[32];
    gripper_info_s gripper_info;
    volatile uint16_t modbus_read_area1[16];
    volatile uint16_t hand_operate;
    volatile uint16_t hand_target[6];
    dexterousHand_info_s dexter_info;
    volatile uint16_t six_force_manu;
    volatile uint16_t six_force_version;
    volatile uint16_t six_force_new[12];
    volatile int16_t asm330_value[6];
};
static_assert(sizeof(sram_con_data_t) == 430, "tool-board mirror is 215 registers");
static_assert(offsetof(sram_con_data_t, z_force_fz) == 2 * 45 &&
                  offsetof(sram_con_data_t, six_force) == 2 * 51 &&
                  offsetof(sram_con_data_t, one_force_coefficient) == 2 * 68 &&
                  offsetof(sram_con_data_t, current_angle) == 2 * 80 &&
                  offsetof(sram_con_data_t, modbus_write_area) == 2 * 96 &&
                  offsetof(sram_con_data_t, modbus_read_area) == 2 * 112 &&
                  offsetof(sram_con_data_t, gripper_info) == 2 * 128 &&
                  offsetof(sram_con_data_t, modbus_read_area1) == 2 * 144 &&
                  offsetof(sram_con_data_t, hand_target) == 2 * 161 &&
                  offsetof(sram_con_data_t, dexter_info) == 2 * 167 &&
                  offsetof(sram_con_data_t, six_force_manu) == 2 * 195 &&
                  offsetof(sram_con_data_t, six_force_new) == 2 * 197 &&
                  offsetof(sram_con_data_t, asm330_value) == 2 * 209,
              "tool-board register numbers");

class QvBaseData {
public:
    QvBaseData() = delete;

    static ThreadSafeQueue<JointPosServoCmd> queue_joint_cmd;
    static ThreadSafeQueue<JointPosServoCmd> queue_joint_canfd1_cmd;
    static ThreadSafeQueue<CanFdDataCmd> queue_canfd0_cmd;
    static ThreadSafeQueue<CanFdDataCmd> queue_canfd1_cmd;
    static ThreadSafeQueue<CanFdEndingCmd> queue_ending_cmd;
    static qvStateMachine qvMotionHandle;
    static std::string arm_type;
    static std::string sener_type;
    static uint8_t dof;
    static float period;
    static JointInfo joint_info[10];
    static BasePose arm_pose;
    static ArmConfigInfo arm_config;
    static float joints_current[10];
    static float joints_cmd[10];
    static float joints_cmd_speed[10];
    static float force[6];
    static float force_zero[6];
    static float force_work[6];
    static float force_tool[6];
    // One flag that every thread reads and several set: atomic.
    static std::atomic<CtrlWorkMode> work_mode;
    static CurrentMode current_mode;
    static Dynamics_Parameter dynamic;
    static uint8_t drag_teach;
    static RE_TRAJECTORY re_trajectory;
    static uint16_t sys_err;
    static SIX_FORCE_CFG force_cfg;
    static std::string ending_version;
    static sram_con_data_t ending_status;
    static MULTI_DRAG_TEACH multiDragTeach;
    static UPDATE_MANAGE updateManage;
    static JointInfo fdcan2_info[10];
    static MoveInfo gripper_reach_info_pub;
    static ModbusInfo modbus_receive_info_pub;
    static ModbusBack modbus_back_info_pub;
    static std::mutex fdcan1_mtx_;
    static std::condition_variable fdcan1_var;
    static bool fdcan1_ready;
    static std::mutex fdcan2_mtx_;
    static std::condition_variable fdcan2_var;
    static bool fdcan2_ready;
    static int fdcan1_fifo;
    static int fdcan2_fifo;
    static JointOtg qvOtg;
    static CustomArmInfo custom_arm_info;
    static std::mutex force_mtx_;
    static EmergencyStopInfo emergency_stop;
    static int canfd_force_enable;
    static float arm_voltage;
    static float arm_current;
    static float vout_current;
    static float temperature;
    static int sale_mode;
    static int toolDevice;
    static e_arm_status arm_status;
    static QVHalSpiDev* spi_dev;
};

// Joints a command covers: dof, at most the ten a command record holds.
inline int qv_dof10()
{
    return QvBaseData::dof > 10 ? 10 : QvBaseData::dof;
}
