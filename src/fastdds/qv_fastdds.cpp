/*
 * Connects the arm to its DDS topics: pthread_fastdds opens the port, registers the callbacks and
 * then loops, publishing the arm's status and running the slow joint chores. Motion callbacks
 * check the request, build a motion object and hand it to the state machine in QvBaseData;
 * configuration callbacks write QvBaseData or send joint commands. Shared data is guarded by the
 * one mutex behind qv_algo_library_mutex, and a callback that also needs the state machine's mutex
 * takes the library mutex first. g_dds_ready turns true after the last subscription, and the
 * report functions that test it send nothing before then.
 */
#include "qv_fastdds.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "qv_algorithm.h"
#include "qv_drag.h"
#include "qv_fastdds_pub_observer.h"
#include "qv_fdcan_data.h"
#include "qv_gpio.h"
#include "qv_joint_cfg.h"
#include "qv_log.h"
#include "qv_motion_gate.h"
#include "qv_main.h"
#include "qv_motion_interlock.h"
#include "qv_motion_watchdog.h"
#include "qv_passthrough.h"
#include "qv_passthrough_current.h"
#include "qv_teach.h"
#include "qv_thread_run.h"
#include "qv_trajectory_planning.h"

QVFastddsPubSub motionPubSub;
ThreadSafeQueue<int> gQueueJointEnable;

// base_pose copies sizeof(BasePose) bytes straight out of a Pose, so the two sizes have to agree.
// The check covers size only: reordering fields of equal size would still compile and silently
// swap values.
static_assert(sizeof(BasePose) == sizeof(Pose), "BasePose mirrors the library's Pose");
static_assert(sizeof(BaseCoord) == sizeof(Coord), "BaseCoord mirrors the library's Coord");

namespace {

// A relative path, so it resolves against the working directory of the process and not against the
// place of the binary.
const char* const PORT_FILE = "../../../data/port_num.txt";
constexpr uint32_t DEFAULT_PORT = 22000;

const char* const CTRL_BUILD_ID = "5e32f53";
const char* const CTRL_VERSION = "V1.0.3.1";
const char* const ALGO_VERSION = "1.4.11";

// Goes into the connect field of a reach report to mark a move that was refused. pub_move_reach
// casts that field to int32_t, so subscribers see the negative number -16777215.
constexpr uint32_t REACH_FAILED = 0xFF000001;

// Publications before publish_init has finished would race the facade's
// set-up; until then the publishers only record.
std::atomic<bool> g_dds_ready{false};

int64_t now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

SystemConfig::SoftwareVersionData version_record(const char* name, const std::string& build,
                                                 const std::string& version)
{
    SystemConfig::SoftwareVersionData v;
    v.m_soft_name = name;
    v.m_build_time = build;
    v.m_version = version;
    return v;
}

// The empty initialiser zeroes the quaternion, so the pose carries its attitude in the Euler
// angles alone. func_moveL, func_moveJ_P, func_moveS and func_moveC all pass their poses through
// here.
BasePose pose_of(const MoveConfig::PoseData& p)
{
    BasePose b = {};
    b.pos = {p.m_x, p.m_y, p.m_z};
    b.euler = {p.m_Rx, p.m_Ry, p.m_Rz};
    return b;
}

// A byte copy, not a field-by-field one: it relies on both structs having the same layout, of
// which the static_assert above checks the size.
BasePose base_pose(const Pose& p)
{
    BasePose b;
    std::memcpy(&b, &p, sizeof(b));
    return b;
}

Arm::PoseData pose_record(const Pose& p)
{
    Arm::PoseData r;
    r.m_position = {p.position.x, p.position.y, p.position.z};
    r.m_quaternion = {p.quaternion.w, p.quaternion.x, p.quaternion.y, p.quaternion.z};
    r.m_euler_angles = {p.euler.rx, p.euler.ry, p.euler.rz};
    return r;
}

// f must point at six readable floats; the array length is not checked here.
Arm::SixForceData force_record(const float* f)
{
    return {f[0], f[1], f[2], f[3], f[4], f[5]};
}

// out must hold ten floats. Slots above the joint count are set to 0: with six joints, slots 6 to
// 9 become 0 whatever the message carried there, so leftover values do not travel on with the
// move.
void joint_array(const std::array<float, 10>& in, float* out)
{
    int n = qv_dof10();
    for (int i = 0; i < 10; i++)
        out[i] = i < n ? in[i] : 0.0f;
}

} // namespace

bool qv_fastdds_ready()
{
    return g_dds_ready;
}

// Returns the force mutex itself, so the "library" and "force" guards below are one and the same
// lock. std::mutex is not recursive: a function that takes it must not be called by a thread that
// already holds it.
std::mutex& qv_algo_library_mutex()
{
    return QvBaseData::force_mtx_;
}

// ---------------------------------------------------------------- timers

bool check_time_ms(timeHandle* handle)
{
    // The comparison is strict, so a period of 2 fires once at least 3 ms have passed. A handle
    // that starts with last_time 0 fires on its first call, because the wall clock is far beyond
    // any period used here.
    int64_t now = now_ms();
    if (now > handle->last_time + (int64_t)handle->times) {
        handle->last_time = now;
        return true;
    }
    return false;
}

// run executes on the caller's thread, so a long job holds up the other timers of the same loop.
// last_time is set before run starts, which makes the period count from start to start.
void qv_loop_cycle(timeHandle* handle, void (*run)())
{
    if (check_time_ms(handle))
        run();
}

// ---------------------------------------------------------------- port

uint32_t getHWaddrNumber()
{
    // A missing file is no fatal error: the default port is returned and the thread still comes
    // up.
    std::ifstream in(PORT_FILE);
    if (!in) {
        QV_LOG(ELOG_LVL_ERROR, "load file %s is error", PORT_FILE);
        return DEFAULT_PORT;
    }
    std::string word;
    in >> word;
    in.close();
    QV_LOG(ELOG_LVL_INFO, "load file %s", PORT_FILE);
    // A word that is no number, or one outside 32 bits, keeps the default.
    errno = 0;
    char* end = nullptr;
    // The word is read as hexadecimal, while DEFAULT_PORT is written in decimal. Parsing stops at
    // the first character that is no hex digit, so "12G" counts as 0x12, which is 18. An empty
    // word, or one that starts with no digit, is caught by end or by the empty test.
    long long v = std::strtoll(word.c_str(), &end, 16);
    if (word.empty() || end == word.c_str() || errno == ERANGE || v > INT32_MAX || v < INT32_MIN) {
        QV_LOG(ELOG_LVL_ERROR, "load file %s is error", PORT_FILE);
        return DEFAULT_PORT;
    }
    uint32_t result = (uint32_t)(int32_t)v;
    // Small numbers are lifted out of the low port range: "10" is 16 and becomes 20016, while
    // "7D0" is exactly 2000 and stays as it is.
    if (result < 2000)
        result += 20000;
    QV_LOG(ELOG_LVL_INFO, "result is %d", (int)result);
    return result;
}

// ---------------------------------------------------------------- reports

namespace {

// The reports a JointReportsHeld of this thread keeps back; null when none.
thread_local std::vector<Joint::ConfigData>* t_held_reports = nullptr;

// Holding comes before the readiness test, so a held report is kept even while DDS is not ready.
// Readiness is then judged when the holder releases it, and a report released too early is
// dropped.
void publish_joint_config(const Joint::ConfigData& c)
{
    if (t_held_reports != nullptr)
        t_held_reports->push_back(c);
    else if (g_dds_ready)
        motionPubSub.joint_config_publish(c);
}

} // namespace

// Only the outermost holder of a thread owns the list. A nested one sees the pointer already set,
// remembers outer_ as false and leaves both list and release to the outer one. Declared before a
// lock guard, a holder is destroyed after it, so its reports go out once that lock is free.
JointReportsHeld::JointReportsHeld() : outer_(t_held_reports == nullptr)
{
    if (outer_)
        t_held_reports = new std::vector<Joint::ConfigData>;
}

JointReportsHeld::~JointReportsHeld()
{
    if (!outer_)
        return;
    // The thread's pointer must be cleared before the loop. Otherwise publish_joint_config would
    // append to the very vector being iterated, sending nothing and invalidating the iterators.
    std::vector<Joint::ConfigData>* held = t_held_reports;
    t_held_reports = nullptr;
    for (const Joint::ConfigData& c : *held)
        publish_joint_config(c);
    delete held;
}

// The type of the argument selects the field: a float travels in m_value, an int in m_cmd2 through
// the overload below. Changing a variable from one type to the other therefore moves the number to
// another field for the receiver.
void update_cfg(int cmd, int id, float value)
{
    Joint::ConfigData c{};
    c.m_id = id;
    c.m_cmd = cmd;
    c.m_value = value;
    publish_joint_config(c);
}

void update_cfg(int cmd, int id, int value)
{
    Joint::ConfigData c{};
    c.m_id = id;
    c.m_cmd = cmd;
    c.m_cmd2 = value;
    publish_joint_config(c);
}

// Both buses share one id range on the topic: joint 3 is reported as 3 for bus 1 and as 13 for bus
// 2.
static int report_id(uint8_t com, int id)
{
    return com == 2 ? id + 10 : id;
}

void update_joint_speed(uint8_t com, int id, float value)
{
    // The record is kept whether or not DDS is ready, and it gets bus and id separately. Only the
    // published message uses the merged id from report_id. The four functions that follow work the
    // same way.
    qv_pub_keep_joint_report(UPDATE_JOINT_HARD_MAX_SPEED, com, id, value);
    update_cfg(UPDATE_JOINT_HARD_MAX_SPEED, report_id(com, id), value);
}

void update_joint_acc(uint8_t com, int id, float value)
{
    qv_pub_keep_joint_report(UPDATE_JOINT_HARD_MAX_ACC, com, id, value);
    update_cfg(UPDATE_JOINT_HARD_MAX_ACC, report_id(com, id), value);
}

void update_joint_pos_min(uint8_t com, int id, float value)
{
    QV_LOG(ELOG_LVL_INFO, "com%d pos_min Joint%d is %f", com, id, value);
    qv_pub_keep_joint_report(UPDATE_JOINT_HARD_MIN_POS, com, id, value);
    update_cfg(UPDATE_JOINT_HARD_MIN_POS, report_id(com, id), value);
}

void update_joint_pos_max(uint8_t com, int id, float value)
{
    QV_LOG(ELOG_LVL_INFO, "com%d pos_max Joint %d is %f", com, id, value);
    qv_pub_keep_joint_report(UPDATE_JOINT_HARD_MAX_POS, com, id, value);
    update_cfg(UPDATE_JOINT_HARD_MAX_POS, report_id(com, id), value);
}

// The kept copy is converted to float, while the published one stays an int and so lands in
// m_cmd2.
void update_joint_version(uint8_t com, int id, int value)
{
    qv_pub_keep_joint_report(UPDATE_JOINT_HARD_VERSION, com, id, (float)value);
    update_cfg(UPDATE_JOINT_HARD_VERSION, report_id(com, id), value);
}

// Concerns the whole arm, so the joint id is a fixed 0 and receivers have to tell it apart by the
// command code.
void update_drag_finish(int num)
{
    qv_pub_keep_drag_finish(num);
    update_cfg(UPDATE_DRAG_FINISH, 0, num);
}

// ---------------------------------------------------------------- handshake

int request_config_supply_class(float v)
{
    // Both bounds are exclusive: 24 V gives 1, 48 V gives 2, and a reading of exactly 20 or 28
    // gives 0 like everything else outside the two windows. A reading that is not a number also
    // fails every comparison and gives 0.
    if (v > 20 && v < 28)
        return 1;
    if (v > 44 && v < 52)
        return 2;
    return 0;
}

// Splits the word into one byte and two half-bytes and prints them in hex: 0x1234 becomes
// "V12.3.4" and 0x010A becomes "V1.0.a". The longest result has seven characters, so the buffer
// cannot overflow.
std::string end_version_text(uint16_t s)
{
    char text[32];
    snprintf(text, sizeof(text), "V%x.%x.%x", (s >> 8) & 0xFF, (s >> 4) & 0xF, s & 0xF);
    return text;
}

// Sends up to three records, one each for controller, tool board and algorithm. The controller's
// version is logged even when DDS is not ready. For the tool board, branch travels in the
// build-time field and soft_name in the version field.
void update_version_cfg(SoftwareBuildInfo& version)
{
    SystemConfig::SoftwareVersionData ctrl = version_record("CTRL_VERSION", CTRL_BUILD_ID, CTRL_VERSION);
    if (g_dds_ready)
        motionPubSub.sys_software_version_publish(ctrl);
    QV_LOG(ELOG_LVL_INFO, "m_build_time %s", ctrl.m_build_time.c_str());
    QV_LOG(ELOG_LVL_INFO, "m_version %s", ctrl.m_version.c_str());
    if (!g_dds_ready)
        return;
    motionPubSub.sys_software_version_publish(version_record("END_VERSION", version.branch, version.soft_name));
    motionPubSub.sys_software_version_publish(version_record("ALGO_VERSION", "", ALGO_VERSION));
}

void pub_version(SoftwareBuildInfo version)
{
    update_version_cfg(version);
    // The bus parser writes the joints' versions under the force mutex.
    int n;
    // The versions are copied to a local array so that the mutex is free again before the
    // publishing starts. n is taken under the same lock, so the second loop reads only the slots
    // that were filled.
    int hard[10];
    {
        std::lock_guard<std::mutex> force(qv_algo_library_mutex());
        n = qv_dof10();
        for (int i = 0; i < n; i++)
            hard[i] = (int)QvBaseData::joint_info[i].hard_version;
    }
    for (int i = 0; i < n; i++)
        update_cfg(UPDATE_JOINT_HARD_VERSION, i, hard[i]);
}

// The loop calls this once a second while it waits for configuration, so the request repeats until
// func_ask_config moves the work mode on. The version records go out with each request.
void pub_request_config()
{
    // The bus parser writes the supply readings and the tool board's
    // versions under the force mutex.
    float v;
    uint16_t soft, hard;
    {
        std::lock_guard<std::mutex> force(qv_algo_library_mutex());
        v = QvBaseData::arm_voltage;
        soft = QvBaseData::ending_status.software_version;
        hard = QvBaseData::ending_status.hardware_version;
    }
    int supply = request_config_supply_class(v);
    QV_LOG(ELOG_LVL_INFO, "QvBaseData::arm_voltage :%f requestConfigData.m_arm_voltage is %d", v, supply);
    Arm::RequestConfigData r{};
    r.m_source = 2;
    r.m_target = 1;
    r.m_end_hard_version = hard;
    r.m_arm_voltage = supply;
    if (g_dds_ready)
        motionPubSub.request_config_publish(r);
    SoftwareBuildInfo end_version;
    end_version.soft_name = end_version_text(soft);
    QV_LOG(ELOG_LVL_INFO, "end_version.soft_name is %d hardversion 0x%02x", soft, hard);
    pub_version(end_version);
}

const std::function<void(Arm::AskConfigData)> func_ask_config = [](Arm::AskConfigData ask) {
    QV_LOG(ELOG_LVL_INFO, "ask_status = %d", ask.m_status);
    // Answers only messages with target 2 and status 2; the controller's own requests carry target
    // 1 and source 2.
    if (ask.m_target != 2 || ask.m_status != 2)
        return;
    // Neither start control before bring-up has finished nor break into a
    // firmware update.
    CtrlWorkMode mode = QvBaseData::work_mode;
    if (mode != CTRL_MODE_WAIT_CFG && mode != CTRL_MODE_MOTION) {
        QV_LOG(ELOG_LVL_INFO, "ask config ignored in work mode %d", (int)mode);
        return;
    }
    for (int i = 0; i < 10; i++) {
        const JointInfo& j = QvBaseData::joint_info[i];
        // An id of 0 marks a slot that has no joint data, so no limits are reported for it. Joints
        // of the second bus pass 2 as the bus number and appear to receivers as ids 10 to 19.
        if (j.id != 0) {
            update_joint_speed(1, i, j.speed_max);
            update_joint_acc(1, i, j.acc_max);
            update_joint_pos_min(1, i, j.pos_min);
            update_joint_pos_max(1, i, j.pos_max);
        }
        const JointInfo& k = QvBaseData::fdcan2_info[i];
        if (k.id != 0) {
            update_joint_speed(2, i, k.speed_max);
            update_joint_acc(2, i, k.acc_max);
            update_joint_pos_min(2, i, k.pos_min);
            update_joint_pos_max(2, i, k.pos_max);
        }
    }
    // Set last, so the limits are reported before the loop turns from requesting configuration to
    // publishing status. A repeated ask in motion mode sends the limits again and leaves the mode
    // unchanged.
    QvBaseData::work_mode = CTRL_MODE_MOTION;
};

// ---------------------------------------------------------------- joints

void joint_enable_start(int id)
{
    // Only queues the joint. joint_enable_loop enables it later from the DDS thread, which spaces
    // out the power-ups.
    gQueueJointEnable.enqueue(id);
}

void joint_enable_loop()
{
    // Takes at most one id per call. Called on a 2000 ms timer, it switches on one joint in each
    // period; an empty queue costs nothing.
    int id = 0;
    if (!gQueueJointEnable.try_dequeue(id))
        return;
    QV_LOG(ELOG_LVL_INFO, "joint_enable_loop joint %d enable", id);
    funcConfigJointEnable(ARM_DEVICE1, (uint8_t)id, true);
}

void joint_enable_clear()
{
    gQueueJointEnable.clear();
}

namespace {

// Counts an online joint's delay down; true once, when its information is due.
bool joint_info_due(JointInfo& j)
{
    // While a joint is off line its counter is held at 5. Once on line, four polls bring it down
    // to 1 and the fifth returns true and leaves 0, where it rests until the joint drops out
    // again. At one poll every 500 ms that is roughly 2.5 s of settling time.
    if (!j.online) {
        j.update_info = 5;
        return false;
    }
    if (j.update_info > 1)
        j.update_info--;
    else if (j.update_info == 1) {
        j.update_info = 0;
        return true;
    }
    return false;
}

// Registers 68 and 70 are the same pair that expand_joint reads back after it has written a limit,
// so both paths refresh the same values.
void read_joint_info(ARM_DEVICE com, int i)
{
    funcGeneralJointregistRead(com, i, 66, 1);
    funcGeneralJointregistRead(com, i, 65, 1);
    funcGeneralJointregistRead(com, i, 68, 2);
    funcGeneralJointregistRead(com, i, 70, 2);
}

} // namespace

void joint_info_get()
{
    // The bus parser sets the joints on line under the force mutex; the
    // requests only queue frames, which comes later in the lock order.
    std::lock_guard<std::mutex> force(qv_algo_library_mutex());
    for (int i = 0; i < qv_dof10(); i++) {
        if (joint_info_due(QvBaseData::joint_info[i])) {
            QV_LOG(ELOG_LVL_INFO, "update info com1 [%d]", i);
            funcGeneralJointregistRead(ARM_DEVICE1, i, 3, 1);
            read_joint_info(ARM_DEVICE1, i);
            funcWriteToMcuValue(1, 1, (uint8_t)i);
        }
        // The second bus is checked independently of the first, so slot i can be due on either,
        // both or neither. It gets neither the read of register 3 nor the MCU write that the first
        // bus gets.
        if (joint_info_due(QvBaseData::fdcan2_info[i])) {
            QV_LOG(ELOG_LVL_INFO, "update info com2 [%d]", i);
            read_joint_info(ARM_DEVICE2, i);
        }
    }
}

// ---------------------------------------------------------------- checksum

namespace {

// Low and high bytes of the CRC-16 table of the reflected polynomial 0xA001.
struct CrcTables {
    // The names follow the order on the wire: hi holds the low byte of each table entry and lo the
    // high byte. For index 1 the entry is 0xC0C1, so hi[1] is 0xC1 and lo[1] is 0xC0. Built at
    // compile time, so the table costs no start-up work.
    uint8_t hi[256];
    uint8_t lo[256];
    constexpr CrcTables() : hi(), lo()
    {
        for (int i = 0; i < 256; i++) {
            uint16_t c = (uint16_t)i;
            // Shifts out one bit per step and folds in the polynomial whenever that bit was 1,
            // which gives the remainder of the single byte i.
            for (int b = 0; b < 8; b++)
                c = (c & 1) ? (uint16_t)((c >> 1) ^ 0xA001) : (uint16_t)(c >> 1);
            hi[i] = (uint8_t)(c & 0xFF);
            lo[i] = (uint8_t)(c >> 8);
        }
    }
};
constexpr CrcTables kCrc;
const uint8_t* const auchCRCHi = kCrc.hi;
const uint8_t* const auchCRCLo = kCrc.lo;

} // namespace

// Table-driven CRC-16 with start value 0xFFFF, the form used by Modbus RTU. The result is
// byte-swapped so that its upper byte is the one sent first: for the single byte 0x00 the index is
// 0xFF, both tables give 0x40, and the result is 0xBF40, where the plain CRC value is 0x40BF. A
// length of 0 returns 0xFFFF.
uint16_t CRC_Compute(const uint8_t* puchMsg, uint16_t usDataLen)
{
    uint8_t hi = 0xFF;
    uint8_t lo = 0xFF;
    for (uint16_t n = 0; n < usDataLen; n++) {
        uint8_t index = hi ^ puchMsg[n];
        hi = lo ^ auchCRCHi[index];
        lo = auchCRCLo[index];
    }
    return (uint16_t)(hi << 8 | lo);
}

void FastDDSUpdateAlogInfo() {}

// ---------------------------------------------------------------- status

float controller_temperature(float v)
{
    // r is 1 when v is about 1.6; its logarithm is then 0, the quotient is 1029511.95 / 3453 =
    // 298.15 and t is 25. The function returns twice t, so 50 in this case. v must stay below 5,
    // where the divisor reaches 0, and above 0 for the logarithm.
    float r = (100.0f * v) / (47.0f * (5.0f - v));
    double t = 1029511.95 / (3453.0 - 298.15 * std::log((double)r)) - 273.15;
    return (float)(2.0 * t);
}

// The caller must hold the library mutex, as pub_arm_status does: the record mixes many values
// that other threads write, and the kinematics calls use the algorithm library. This function does
// not lock by itself, because a second lock in the same thread would hang.
Arm::ArmStatusData arm_status_record()
{
    Arm::ArmStatusData s{};
    float joints[10] = {};
    // The joints' own states whatever the power: an unpowered arm shows its
    // joints off line. Only the simulation switch's mirror has none to show.
    bool forced = QvBaseData::current_mode != WORK_MODE_REAL;
    // Fills joints along the way; the forward kinematics further down needs it complete. Slots
    // above the joint count stay 0 there.
    for (int i = 0; i < qv_dof10(); i++) {
        const JointInfo& j = QvBaseData::joint_info[i];
        Arm::JointInfoData& o = s.m_joints[i];
        o.m_id = i;
        o.m_model = j.model;
        o.m_version = j.version;
        o.m_current_angle = j.pos;
        o.m_temperature = j.temperature;
        o.m_current = j.current;
        o.m_voltage = j.voltage;
        o.m_speed = j.speed;
        o.m_acc = j.acc;
        joints[i] = j.pos;
        if (forced) {
            // Fixed values that show every joint as enabled, free of errors and on line. The
            // measured values above, such as angle and current, are reported unchanged even then.
            o.m_en_flag = 1;
            o.m_err_flag = 0;
            o.m_brake = 1;
            o.m_online = true;
        } else {
            o.m_en_flag = j.en_flag;
            o.m_err_flag = j.err_flag;
            o.m_brake = j.brake;
            o.m_online = j.online;
        }
        s.m_work_mode = QvBaseData::arm_status;
    }
    const CustomArmInfo& c = QvBaseData::custom_arm_info;
    // k selects the second-bus slot that stands for the expansion axis. It stays 0 when neither
    // expansion mode is set, and an id above 9 also falls back to 0 so that the array access below
    // stays in range.
    int k = 0;
    if (c.mode == CUSTOM_EXPAND_MODE_LIFT)
        k = c.lift_id;
    else if (c.mode == CUSTOM_EXPAND_MODE_JOINT)
        k = c.expand_id;
    if (k > 9)
        k = 0;
    const JointInfo& e = QvBaseData::fdcan2_info[k];
    // The last slot of the record is reserved for the expansion axis and is written after the
    // joint loop. The list is positional, so its order has to match the declaration order of the
    // struct.
    s.m_joints[9] = {k,     e.en_flag, e.err_flag,   e.brake,   e.model, e.version, e.pos,
                     e.temperature, e.current, e.voltage, e.speed, e.acc, e.online};

    Pose p = invoke_forward_kinematics(joints);
    s.m_pose_data = pose_record(p);
    // More than a report: this also refreshes the shared arm_pose, so the stored pose is only as
    // recent as the last status record.
    QvBaseData::arm_pose = base_pose(p);
    s.m_world_pose_data = pose_record(invoke_forward_kinematics_for_unity(joints));

    const sram_con_data_t& t = QvBaseData::ending_status;
    s.m_end_data.m_io1_mode = t.io_mode11;
    s.m_end_data.m_io2_mode = t.io_model2;
    s.m_end_data.m_io1_status = t.di_state_0;
    s.m_end_data.m_io2_status = t.di_state_1;
    const gripper_info_s& g = t.gripper_info;
    s.m_gripper_state.m_enable = g.enable;
    s.m_gripper_state.m_id = g.id;
    s.m_gripper_state.m_status = g.status;
    s.m_gripper_state.m_error = g.error;
    s.m_gripper_state.m_run_mode = g.run_mode;
    s.m_gripper_state.m_current_force = g.current_force;
    s.m_gripper_state.m_temperature = g.temperature;
    s.m_gripper_state.m_actpos = g.actpos;
    const dexterousHand_info_s& h = t.dexter_info;
    for (int j = 0; j < 6; j++) {
        // The register bytes come in pairs, low byte first: 0x34 followed by 0x12 gives 0x1234.
        // For the six channels, bytes 0 to 11 are positions, 12 to 23 angles, 24 to 35 forces, and
        // 36 to 41 hold one status byte each.
        s.m_hand_state.pos[j] = h.regist[2 * j] | h.regist[2 * j + 1] << 8;
        s.m_hand_state.ang[j] = h.regist[12 + 2 * j] | h.regist[12 + 2 * j + 1] << 8;
        s.m_hand_state.force[j] = h.regist[24 + 2 * j] | h.regist[24 + 2 * j + 1] << 8;
        s.m_hand_state.status[j] = h.regist[36 + j];
    }
    s.m_hand_state.err = h.error_code;

    s.m_error_code = QvBaseData::sys_err;
    s.m_trajectory_count = 0;
    s.m_force_native = force_record(QvBaseData::force);
    s.m_force_zero = force_record(QvBaseData::force_zero);
    s.m_force_work = force_record(QvBaseData::force_work);
    s.m_force_tool = force_record(QvBaseData::force_tool);
    s.m_arm_current = QvBaseData::arm_current;
    s.m_temperature = controller_temperature(QvBaseData::temperature);
    s.m_vout_current = QvBaseData::vout_current;
    s.m_arm_voltage = QvBaseData::arm_voltage;
    return s;
}

void pub_arm_status()
{
    // Remembers across calls whether the link is down, so an outage is logged and passed to the
    // watchdog once and not at every status period. It returns to 0 at the first publish that
    // succeeds.
    static int publish_status = 0;
    Arm::ArmStatusData s;
    {
        // The lock covers only the gathering of the data. The publish and the watchdog call below
        // work on the finished copy, so a slow transport does not block the other users of the
        // mutex.
        std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
        s = arm_status_record();
    }
    uint8_t rc = motionPubSub.arm_status_publish(s);
    if (rc != 0) {
        if (publish_status == 0) {
            QV_LOG(ELOG_LVL_ERROR, "communication is down");
            publish_status = 1;
            motion_watchdog_status_lost();
        }
    } else if (publish_status == 1) {
        QV_LOG(ELOG_LVL_INFO, "pub_request_config");
        publish_status = 0;
    }
}

void pub_move_reach(MoveInfo move_info)
{
    // The report is kept before the readiness test, so it is recorded even when nothing can be
    // sent yet.
    qv_pub_keep_move_reach(move_info);
    MoveConfig::MoveReachData r{};
    r.m_source_id = (int32_t)move_info.source_id;
    r.m_move_id = (int32_t)move_info.move_id;
    r.m_connect = (int32_t)move_info.connect;
    if (g_dds_ready)
        motionPubSub.move_reach_publish(r);
}

void pub_update_state()
{
    const UPDATE_MANAGE& u = QvBaseData::updateManage;
    qv_pub_keep_update_state(u.en_able, u.rate);
    ParameterConfig::ParamSetValueData d;
    // Receivers have to find the four values by position: en_able, name, file_path, rate. A new
    // value therefore belongs at the end.
    d.m_command = "update_state";
    ParameterConfig::SetValueData v{};
    v.m_type = ParameterConfig::TYPE_INT_ENUM;
    v.m_int_value = u.en_able;
    d.m_value.push_back(v);
    v = {};
    v.m_type = ParameterConfig::TYPE_STRING_ENUM;
    v.m_string_value = u.name;
    d.m_value.push_back(v);
    v.m_string_value = u.file_path;
    d.m_value.push_back(v);
    // Clears the string left over from file_path, so that the integer entry does not carry it
    // along.
    v = {};
    v.m_type = ParameterConfig::TYPE_INT_ENUM;
    v.m_int_value = u.rate;
    d.m_value.push_back(v);
    if (g_dds_ready)
        motionPubSub.param_set_value_publish(d);
}

void pub_modbus_back(ModbusBack modbus_back)
{
    qv_pub_keep_modbus_back(modbus_back);
    Arm::ModBusData m;
    m.m_modbus_cmd = (int32_t)modbus_back.cmd_num;
    m.m_source_id = (int32_t)modbus_back.source_id;
    // Number and count come from the shared record, while the payload comes from the argument, so
    // both must describe the same reply when this is called.
    m.m_modbus_number = (int32_t)QvBaseData::modbus_back_info_pub.data_num;
    uint32_t count = QvBaseData::modbus_back_info_pub.data_count;
    const uint32_t cap = sizeof(modbus_back.data) / sizeof(modbus_back.data[0]);
    // Keeps a count larger than the buffer from reading past the end of data. Each element then
    // contributes its low byte only: 0x1FF is sent as 0xFF.
    if (count > cap)
        count = cap;
    for (uint32_t i = 0; i < count; i++)
        m.m_modbus_data.push_back((uint8_t)(modbus_back.data[i] & 0xFF));
    if (g_dds_ready)
        motionPubSub.modbus_publish(m);
    // Cleared last, because the message above still needs the value.
    QvBaseData::modbus_back_info_pub.data_num = 0;
}

// ---------------------------------------------------------------- motion commands

namespace {

qvStateMachine& machine()
{
    return QvBaseData::qvMotionHandle;
}

FunStatus current_status()
{
    return machine().funcGetCurrenStatus();
}

// Works on a copy, so the caller's info keeps its own connect value. Source and move id stay the
// same, which lets the sender match the failure to its request.
void report_refused(const MoveInfo& info)
{
    MoveInfo r = info;
    r.connect = REACH_FAILED;
    pub_move_reach(r);
}

// Adds one planned move to the running planned-motion mode or to a new one.
// A refused move queues nothing and is reported failed at once; a move that
// waits for more points leaves the mode collecting.
// finite: the joints and poses of the move are all finite numbers.
template <typename Add>
void planned_move(const MoveInfo& info, float v, float r, int32_t connect, bool finite, Add add)
{
    // The order is library mutex first, then state machine mutex, the same as in the jog, step and
    // stream callbacks. Taking them the other way round anywhere could deadlock. Both are held
    // until the move is queued, so the mode cannot change between the test and the installation.
    std::lock_guard<std::mutex> library(qv_algo_library_mutex());
    std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
    int mode = machine().funCurrentMode();
    // A move may start from idle or join a running planned motion. Any other mode, such as a jog
    // or a stream, refuses it.
    if (mode != 0 && mode != WORK_MODE_TRAJECTORY) {
        QV_LOG(ELOG_LVL_ERROR, "funCurrentMode is error %d", mode);
        report_refused(info);
        return;
    }
    if (!motion_gate_open("move") || !finite) {
        report_refused(info);
        return;
    }
    // The speed has to be above 0, while r only has to be finite; 0 is accepted for it.
    if (!std::isfinite(v) || v <= 0 || !std::isfinite(r)) {
        QV_LOG(ELOG_LVL_ERROR, "move refused v %f r %f", v, r);
        report_refused(info);
        return;
    }
    if (!motion_may_move("move")) {
        report_refused(info);
        return;
    }
    qvMotionTrajectoryPlanning* plan = nullptr;
    bool created = false;
    if (mode == WORK_MODE_TRAJECTORY) {
        // The cast is valid only because the mode was just found to be the planned-motion one and
        // the held mutex keeps that object current.
        plan = static_cast<qvMotionTrajectoryPlanning*>(machine().getCurrentClass());
    } else {
        plan = new qvMotionTrajectoryPlanning();
        created = true;
    }
    // A non-zero result means that nothing was queued. Only a plan created in this call is
    // deleted; one taken from the state machine is still running earlier moves and belongs to it.
    if (add(*plan) != 0) {
        QV_LOG(ELOG_LVL_ERROR, "move refused source %u id %u", info.source_id, info.move_id);
        report_refused(info);
        if (created)
            delete plan;
        return;
    }
    // A new plan passes to the state machine here and must not be deleted after this line. With
    // connect 0 the collected points are started at once; any other value leaves the plan waiting
    // for more points or for func_moveStart.
    machine().setCurrentClass(plan);
    if (connect == 0)
        plan->funStartConfig();
}

bool finite_pose(const MoveConfig::PoseData& p, const char* what)
{
    const float v[6] = {p.m_x, p.m_y, p.m_z, p.m_Rx, p.m_Ry, p.m_Rz};
    return motion_values_finite(v, 6, what);
}

// Looks at the first qv_dof10() entries only; joint_array has already set the rest to 0.
bool finite_joints(const float* joints, const char* what)
{
    return motion_values_finite(joints, qv_dof10(), what);
}

MoveInfo move_info(int32_t source, int32_t id)
{
    MoveInfo m = {};
    m.source_id = (uint32_t)source;
    m.move_id = (uint32_t)id;
    return m;
}

// The modes that the jog stop command may end. Planned and other motions need one of the stop
// commands in func_move_config.
bool stoppable_by_teach_stop(int mode)
{
    return mode == WORK_MODE_TEACH || mode == WORK_MODE_DRAG || mode == WORK_MODE_PASSTHROUGH_CURRENT;
}

} // namespace

// The lambda captures joints and d by reference, which holds because planned_move calls it before
// it returns. Mind the argument order: planned_move takes v before r, while the funAdd functions
// take r before v.
const std::function<void(MoveConfig::MoveJData)> func_moveJ = [](MoveConfig::MoveJData d) {
    float joints[10];
    joint_array(d.m_joint, joints);
    planned_move(move_info(d.m_source_id, d.m_id), d.m_v, d.m_r, d.m_trajectory_connect,
                 finite_joints(joints, "movej joint"), [&](qvMotionTrajectoryPlanning& p) {
                     return p.funAddMoveJ(joints, d.m_r, d.m_v, move_info(d.m_source_id, d.m_id));
                 });
};

const std::function<void(MoveConfig::MoveLData)> func_moveL = [](MoveConfig::MoveLData d) {
    float joints[10];
    joint_array(d.m_joint, joints);
    // Pose and joints both have to be finite, because both are handed to the planner. The && skips
    // the joint check when the pose has already failed.
    planned_move(move_info(d.m_source_id, d.m_id), d.m_v, d.m_r, d.m_trajectory_connect,
                 finite_pose(d.m_pose_info, "movel pose") && finite_joints(joints, "movel joint"),
                 [&](qvMotionTrajectoryPlanning& p) {
                     return p.funAddMoveL(pose_of(d.m_pose_info), d.m_r, d.m_v,
                                          move_info(d.m_source_id, d.m_id), joints);
                 });
};

// A pose without a joint solution adds no point; the mode is installed all
// the same and pre-planning decides.
const std::function<void(MoveConfig::MoveLData)> func_moveJ_P = [](MoveConfig::MoveLData d) {
    planned_move(move_info(d.m_source_id, d.m_id), d.m_v, d.m_r, d.m_trajectory_connect,
                 finite_pose(d.m_pose_info, "movejp pose"), [&](qvMotionTrajectoryPlanning& p) {
                     return p.funAddMoveJ_P(pose_of(d.m_pose_info), d.m_r, d.m_v,
                                            move_info(d.m_source_id, d.m_id));
                 });
};

const std::function<void(MoveConfig::MoveLData)> func_moveS = [](MoveConfig::MoveLData d) {
    planned_move(move_info(d.m_source_id, d.m_id), d.m_v, d.m_r, d.m_trajectory_connect,
                 finite_pose(d.m_pose_info, "moves pose"), [&](qvMotionTrajectoryPlanning& p) {
                     return p.funAddMoveN(pose_of(d.m_pose_info), d.m_r, d.m_v,
                                          move_info(d.m_source_id, d.m_id));
                 });
};

const std::function<void(MoveConfig::MoveCData)> func_moveC = [](MoveConfig::MoveCData d) {
    planned_move(move_info(d.m_source_id, d.m_id), d.m_v, d.m_r, d.m_trajectory_connect,
                 finite_pose(d.m_pose_via, "movec via pose") && finite_pose(d.m_pose_to, "movec pose"),
                 [&](qvMotionTrajectoryPlanning& p) {
                     return p.funAddMoveC(pose_of(d.m_pose_via), pose_of(d.m_pose_to), d.m_r, d.m_v,
                                          move_info(d.m_source_id, d.m_id), d.m_loop);
                 });
};

const std::function<void(MoveConfig::MoveTrajecttoryConnectData)> func_moveStart =
    [](MoveConfig::MoveTrajecttoryConnectData d) {
        // Starts the points collected by moves that came with a non-zero connect; a message with 0
        // changes nothing.
        if (d.m_star_plan == 0)
            return;
        std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
        // currentMontion is accessed directly here, so the machine's own Mutex is needed on top of
        // the request mutex, and the pointer may be null when no motion is installed.
        std::lock_guard<std::mutex> lock(machine().Mutex);
        if (machine().currentMontion != nullptr)
            machine().currentMontion->funcSetCurrenStatus(CONFIG);
    };

const std::function<void(MoveConfig::TeachNormalData)> func_move_teach_normal = [](MoveConfig::TeachNormalData t) {
    QV_LOG(ELOG_LVL_INFO, "TeachNormalData teach.m_type %d teach.m_direction %d teach.m_coord_type %d", t.m_type,
           t.m_direction, t.m_coord_type);
    std::lock_guard<std::mutex> library(qv_algo_library_mutex());
    std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
    int mode = machine().funCurrentMode();
    // A jog starts only from idle. Refusals are logged but send no reach report, unlike those of
    // func_move_teach_step.
    if (mode != 0) {
        QV_LOG(ELOG_LVL_ERROR, "jog refused: motion mode %d runs", mode);
        return;
    }
    if (!motion_gate_open("jog") || !motion_values_finite(&t.m_speed, 1, "jog speed"))
        return;
    if (!motion_may_move("jog"))
        return;
    qvMotionTeach* teach = new qvMotionTeach();
    bool dir = t.m_direction == 1;
    bool ok = false;
    // Joints are numbered from 1 to dof, while the position and Euler axes run from 0 to 2. An
    // unknown type or an index out of range enters no branch, leaves ok false and so ends in the
    // refusal below.
    if (t.m_type == 1 && t.m_joint >= 1 && t.m_joint <= QvBaseData::dof) {
        ok = teach->startJointTeach(t.m_joint, dir, t.m_speed) == 0;
        QV_LOG(ELOG_LVL_INFO, "teach.m_joint %d ,teach.m_direction %d,teach.m_speed %f", t.m_joint, t.m_direction,
               t.m_speed);
    } else if (t.m_type == 2 && t.m_pos >= 0 && t.m_pos <= 2) {
        ok = teach->startPosTeach(t.m_pos, dir, t.m_speed, t.m_coord_type) == 0;
        QV_LOG(ELOG_LVL_INFO, "teach.m_pos %d ,teach.m_direction %d,teach.m_speed %f", t.m_pos, t.m_direction,
               t.m_speed);
    } else if (t.m_type == 3 && t.m_euler >= 0 && t.m_euler <= 2) {
        ok = teach->startOrtTeach(t.m_euler, dir, t.m_speed, t.m_coord_type) == 0;
        QV_LOG(ELOG_LVL_INFO, "teach.m_euler %d ,teach.m_direction %d,teach.m_speed %f", t.m_euler, t.m_direction,
               t.m_speed);
    }
    if (!ok) {
        QV_LOG(ELOG_LVL_ERROR, "jog refused: type %d joint %d pos %d euler %d speed %f", t.m_type, t.m_joint,
               t.m_pos, t.m_euler, t.m_speed);
        // The object has not been given to the state machine yet, so it has to be freed here.
        delete teach;
        return;
    }
    machine().setCurrentClass(teach);
    // Registers the jog with the watchdog, whose writer-left handler is attached to this topic in
    // pthread_fastdds: a jog runs on without further messages, so the loss of its sender has to be
    // able to end it.
    motion_watchdog_own(teach);
};

const std::function<void(MoveConfig::TeachStepData)> func_move_teach_step = [](MoveConfig::TeachStepData t) {
    QV_LOG(ELOG_LVL_INFO, "TeachStepData teach.m_direction %d teach.m_type %d", t.m_direction, t.m_type);
    // A step carries no move id, so its reports use 0 and can be matched by source id only.
    MoveInfo info = move_info(t.m_source_id, 0);
    std::lock_guard<std::mutex> library(qv_algo_library_mutex());
    std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
    int mode = machine().funCurrentMode();
    if (mode != 0) {
        QV_LOG(ELOG_LVL_ERROR, "step refused: motion mode %d runs", mode);
        report_refused(info);
        return;
    }
    if (!motion_gate_open("step")) {
        report_refused(info);
        return;
    }
    // Same index ranges as for a jog: joints from 1, axes from 0 to 2. Checked before anything is
    // allocated, so the refusals up to here have nothing to free.
    bool valid = (t.m_type == 1 && t.m_joint >= 1 && t.m_joint <= QvBaseData::dof) ||
                 (t.m_type == 2 && t.m_pos >= 0 && t.m_pos <= 2) ||
                 (t.m_type == 3 && t.m_euler >= 0 && t.m_euler <= 2);
    if (!valid) {
        QV_LOG(ELOG_LVL_ERROR, "step refused: type %d joint %d pos %d euler %d", t.m_type, t.m_joint, t.m_pos,
               t.m_euler);
        report_refused(info);
        return;
    }
    // The step may be negative and its sign gives the direction; m_direction is only logged. The
    // speed must be above 0.
    if (!std::isfinite(t.m_speed) || t.m_speed <= 0 || !std::isfinite(t.m_step)) {
        QV_LOG(ELOG_LVL_ERROR, "step refused speed %f step %f", t.m_speed, t.m_step);
        report_refused(info);
        return;
    }
    if (!motion_may_move("step")) {
        report_refused(info);
        return;
    }
    qvMotionTrajectoryPlanning* plan = new qvMotionTrajectoryPlanning();
    float joints[10] = {};
    for (int i = 0; i < qv_dof10(); i++)
        joints[i] = QvBaseData::joint_info[i].pos;
    int rc = -1;
    if (t.m_type == 1) {
        // A joint step is relative to the measured position. With m_joint 3 and m_step 5,
        // joints[2] grows by 5 and the other joints keep their present values as targets.
        joints[t.m_joint - 1] += t.m_step;
        rc = plan->funAddMoveJ(joints, 0, t.m_speed, info);
    } else {
        Pose target;
        if (t.m_type == 2) {
            target = invoke_step_position(joints, (COORDINATE_SYSTERM_MODE)t.m_coord_type,
                                          (COORDINATE_SYSTERM_DIRECTION)t.m_pos, t.m_step);
        } else {
            QV_LOG(ELOG_LVL_INFO, "teach.m_coord_type %d dir %d teach.m_step %f", t.m_coord_type, t.m_euler + 3,
                   t.m_step);
            // The rotation axes follow the three translations in the direction enumeration, so
            // Euler index 0 becomes 3 and index 2 becomes 5.
            target = invoke_step_attitude(joints, (COORDINATE_SYSTERM_MODE)t.m_coord_type,
                                          (COORDINATE_SYSTERM_DIRECTION)(t.m_euler + 3), t.m_step);
            QV_LOG(ELOG_LVL_INFO, "pose.euler.rx %f pose.euler.ry %f pose.euler.rz %f", target.euler.rx,
                   target.euler.ry, target.euler.rz);
        }
        BasePose pose = base_pose(target);
        // Drops the quaternion so that the target is given by its Euler angles alone, in the same
        // form pose_of produces for the ordinary moves.
        pose.ort = {0, 0, 0, 0};
        rc = plan->funAddMoveL(pose, 0, t.m_speed, info);
    }
    if (rc != 0) {
        QV_LOG(ELOG_LVL_ERROR, "step refused source %u", info.source_id);
        report_refused(info);
        delete plan;
        return;
    }
    plan->funStartConfig();
    machine().setCurrentClass(plan);
};

const std::function<void(MoveConfig::ConfigData)> func_move_config = [](MoveConfig::ConfigData c) {
    // This first reading is for the log only and is made without the lock. The mode that decides
    // is read again below, once the mutex is held, since the motion may have ended in between.
    int mode = machine().funCurrentMode();
    QV_LOG(ELOG_LVL_INFO, "ConfigData config.m_command %d current mode %d", (int)c.m_command, mode);
    std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
    mode = machine().funCurrentMode();
    if (mode == 0) {
        QV_LOG(ELOG_LVL_INFO, "ConfigData command %d: no motion runs", (int)c.m_command);
        return;
    }
    FunStatus status = current_status();
    switch (c.m_command) {
    case MoveConfig::TEACH_STOP_ENUM:
        if (stoppable_by_teach_stop(mode))
            machine().funcStopAndClearStatus();
        else
            QV_LOG(ELOG_LVL_INFO, "jog stop does not apply to mode %d", mode);
        break;
    case MoveConfig::MOVE_PAUSE_ENUM:
        QV_LOG(ELOG_LVL_INFO, "ConfigData pause");
        // A pause must not turn a stop back into a motion that continue resumes.
        if (status == STOP || status == SLOW_STOP) {
            QV_LOG(ELOG_LVL_INFO, "pause ignored while stopping %d", (int)status);
            break;
        }
        machine().funcSetCurrenStatus(PAUSE);
        break;
    case MoveConfig::MOVE_CONTINUE_ENUM:
        // Only a paused motion can be continued, so a late or repeated continue cannot disturb one
        // that is running or stopping.
        if (status != PAUSE) {
            QV_LOG(ELOG_LVL_INFO, "continue ignored in status %d", (int)status);
            break;
        }
        // The two kinds of motion resume through different states: a WORK_MODE_RETRAJECTORY motion
        // is set to CONTINUE, the others go straight back to LOOP.
        machine().funcSetCurrenStatus(mode == WORK_MODE_RETRAJECTORY ? CONTINUE : LOOP);
        break;
    case MoveConfig::MOVE_SLOW_STOP_ENUM:
        motion_stop_locked(true, "slow stop command");
        break;
    case MoveConfig::MOVE_STOP_ENUM:
    case MoveConfig::MOVE_EMERGENCY_STOP_ENUM:
        motion_stop_locked(false, "stop command");
        break;
    // An unknown command is treated as an immediate stop, so a command added to the protocol stops
    // the arm until it gets its own case here.
    default:
        QV_LOG(ELOG_LVL_INFO, "ConfigData command %d is unknown: stop", (int)c.m_command);
        motion_stop_locked(false, "stop command");
        break;
    }
};

// Desired forces and speed limits go straight into the controller's
// integrators: a value that is not a number or a negative limit is refused.
static bool force_values_ok(const std::array<float, 6>& desired, const std::array<float, 6>& limits,
                            const char* what)
{
    for (int i = 0; i < 6; i++) {
        // Desired forces may have either sign, and a speed limit of 0 is accepted. The first bad
        // axis ends the check, so the log names only that one.
        if (!std::isfinite(desired[i]) || !std::isfinite(limits[i]) || limits[i] < 0.0f) {
            QV_LOG(ELOG_LVL_ERROR, "%s axis %d desired force %f or limit_vel %f is error", what, i, desired[i],
                   limits[i]);
            return false;
        }
    }
    return true;
}

const std::function<void(MoveConfig::MoveCanfdData)> func_move_canfd_sub = [](MoveConfig::MoveCanfdData d) {
    std::lock_guard<std::mutex> library(qv_algo_library_mutex());
    std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
    int mode = machine().funCurrentMode();
    int n = qv_dof10();
    bool follow = d.m_follow != 0;
    // A stream at the servo rate would log every sample: once per burst.
    static RefusalBurst interlocked;
    if (!checkMotionEnable()) {
        // first() lets only the first refusal of a burst reach the interlock check, and clear()
        // below rearms it as soon as motion is enabled again. The static object is touched only
        // with both mutexes held.
        if (interlocked.first())
            motion_interlock_ok("stream");
        return;
    }
    interlocked.clear();
    if (d.m_mode == 3) {
        // Current samples never start a motion: the current mode has to be running already. In the
        // other direction, the mode test below refuses joint, pose and force samples while it
        // runs.
        if (mode != WORK_MODE_PASSTHROUGH_CURRENT) {
            QV_LOG(ELOG_LVL_ERROR, "passthroughHandle current is error %d", mode);
            return;
        }
        std::vector<float> currents(d.m_joint_target.begin(), d.m_joint_target.begin() + n);
        static_cast<qvPassthroughCurrent*>(machine().getCurrentClass())->update_current(currents);
        motion_watchdog_own(machine().getCurrentClass());
        return;
    }
    if (mode != 0 && mode != WORK_MODE_PASSTHROUGH) {
        QV_LOG(ELOG_LVL_ERROR, "passthroughHandle is error %d", mode);
        return;
    }
    if (d.m_mode == 1 && d.m_type != 0 && d.m_type != 1) {
        QV_LOG(ELOG_LVL_ERROR, "passthroughHandle pose type is error %d", d.m_type);
        return;
    }
    // Frame and force values are checked before a stream object exists, so a bad sample changes
    // neither the shared configuration nor the state machine.
    if (d.m_mode == 2 && d.m_force_position.m_frame != WORK_MODE && d.m_force_position.m_frame != TOOL_MODE) {
        QV_LOG(ELOG_LVL_ERROR, "force frame is error %d", d.m_force_position.m_frame);
        return;
    }
    if (d.m_mode == 2 && !force_values_ok(d.m_force_position.m_axis_desired_force,
                                          d.m_force_position.m_axis_limit_vel, "force position stream"))
        return;
    // The gate is asked only for the sample that opens a stream; later samples skip this check but
    // still pass the motion-enable check above.
    if (mode == 0 && !motion_gate_open("stream"))
        return;
    qvPassthrough* stream = nullptr;
    if (mode == 0) {
        QV_LOG(ELOG_LVL_INFO, "new qvPassthrough start");
        stream = new qvPassthrough();
        QV_LOG(ELOG_LVL_INFO, "new qvPassthrough ok");
    } else {
        stream = static_cast<qvPassthrough*>(machine().getCurrentClass());
    }
    if (d.m_mode == 0) {
        // With six joints this takes slots 0 to 5, and slot 6 is added when the expansion flag is
        // set. An arm with ten joints has no slot left for it.
        std::vector<float> joints(d.m_joint_target.begin(), d.m_joint_target.begin() + n);
        // The expansion axis rides in the slot after the arm's joints.
        if (d.m_expand_flag != 0 && n < 10)
            joints.push_back(d.m_joint_target[n]);
        // A refused first sample leaves no stream behind.
        if (stream->update_joint(joints, follow) != 0 && mode == 0) {
            delete stream;
            return;
        }
    } else if (d.m_mode == 1) {
        BasePose pose = {};
        pose.pos = {d.m_position_target[0], d.m_position_target[1], d.m_position_target[2]};
        // Type 1 reads a quaternion from slots 3 to 6, type 0 reads Euler angles from slots 3 to
        // 5. The other types were refused above, and the field that is not used stays 0.
        if (d.m_type == 1)
            pose.ort = {d.m_position_target[3], d.m_position_target[4], d.m_position_target[5],
                        d.m_position_target[6]};
        else
            pose.euler = {d.m_position_target[3], d.m_position_target[4], d.m_position_target[5]};
        stream->update_pos(pose, follow, d.m_type);
    } else if (d.m_mode == 2) {
        // Replaces the frame that func_force_position may have stored, so the latest force sample
        // decides which frame applies.
        QvBaseData::force_cfg.frame = (uint8_t)d.m_force_position.m_frame;
        std::vector<float> target;
        // The type sets how many values count as target: 6 for type 0, 7 for type 1, and for type
        // 2 the number of joints but never more than 7.
        if (d.m_type == 0)
            target.assign(d.m_position_target.begin(), d.m_position_target.begin() + 6);
        else if (d.m_type == 1)
            target.assign(d.m_position_target.begin(), d.m_position_target.begin() + 7);
        else if (d.m_type == 2)
            target.assign(d.m_position_target.begin(), d.m_position_target.begin() + std::min(n, 7));
        std::array<uint8_t, 6> modes;
        std::array<float, 6> desired;
        std::array<float, 6> limits;
        for (int i = 0; i < 6; i++) {
            modes[i] = (uint8_t)d.m_force_position.m_axis_force_control_mode[i];
            desired[i] = d.m_force_position.m_axis_desired_force[i];
            limits[i] = d.m_force_position.m_axis_limit_vel[i];
        }
        stream->update_force_pos(QvBaseData::force_cfg.frame, target, follow, d.m_type, modes, desired, limits);
    }
    machine().setCurrentClass(stream);
    // Done for every accepted sample, not just the first, so the watchdog hears of each one.
    motion_watchdog_own(stream);
};

// ---------------------------------------------------------------- configuration commands

namespace {

// Only the work and tool frames are accepted. Callers test this before they take the lock or write
// to the configuration.
bool force_frame_ok(int32_t frame, const char* what)
{
    if (frame == WORK_MODE || frame == TOOL_MODE)
        return true;
    QV_LOG(ELOG_LVL_ERROR, "%s force frame is error %d", what, frame);
    return false;
}

// Ids 0 to 9 index the ten-slot joint arrays. JOINT_INDEX_ALL passes only where the caller allows
// it, which is for clearing errors.
bool joint_id_ok(const Joint::ConfigData& c, bool all_allowed)
{
    if ((c.m_id >= 0 && c.m_id <= 9) || (all_allowed && c.m_id == JOINT_INDEX_ALL))
        return true;
    QV_LOG(ELOG_LVL_ERROR, "joint config cmd %d m_id %d is out of range", c.m_cmd, c.m_id);
    return false;
}

void set_joint_enable(const Joint::ConfigData& c)
{
    if (c.m_id < 0 || c.m_id > 9) {
        QV_LOG(ELOG_LVL_ERROR, "JOINT_CFG_SET_ENABLE m_id is over %d", c.m_id);
        return;
    }
    // Switching off is sent at once, while switching on goes through the queue. For that the
    // command value has to be exactly 1 and the joint's brake flag 1; otherwise the request has no
    // effect.
    if (c.m_cmd2 == 0) {
        funcConfigJointEnable(ARM_DEVICE1, (uint8_t)c.m_id, false);
        return;
    }
    bool braked;
    {
        std::lock_guard<std::mutex> force(qv_algo_library_mutex());
        braked = QvBaseData::joint_info[c.m_id].brake == 1;
    }
    if (c.m_cmd2 == 1 && braked)
        joint_enable_start(c.m_id);
}

void set_all_joints(const Joint::ConfigData& c)
{
    // The joints' enable flags come from the bus parser, under the force mutex.
    std::lock_guard<std::mutex> force(qv_algo_library_mutex());
    // Throws away enables still waiting from earlier commands; without this, a joint switched off
    // here could come back on a few seconds later.
    joint_enable_clear();
    std::vector<int> to_enable;
    for (int i = 0; i < qv_dof10(); i++) {
        const JointInfo& j = QvBaseData::joint_info[i];
        // 0 switches a joint off, 1 switches it on if it is still off, and any other value leaves
        // it as it is. The joints to switch on are collected first, because their number decides
        // how they are started.
        if (c.m_data[i] == 0)
            funcConfigJointEnable(ARM_DEVICE1, (uint8_t)i, false);
        else if (c.m_data[i] == 1 && j.en_flag == 0)
            to_enable.push_back(i);
        QV_LOG(ELOG_LVL_INFO, "enable[%d] = %d  brak %d", i, c.m_data[i], j.en_flag);
    }
    // More than three at once would load the supply: one every 2 s then.
    if (to_enable.size() > 3) {
        // Six joints, for example, go through the queue and need up to about 12 s in all, while
        // three are sent directly in the other branch.
        for (int i : to_enable)
            joint_enable_start(i);
    } else {
        for (int i : to_enable)
            funcConfigJointEnable(ARM_DEVICE1, (uint8_t)i, true);
    }
}

void expand_joint(const Joint::ConfigData& c)
{
    int mode = QvBaseData::custom_arm_info.mode;
    QV_LOG(ELOG_LVL_INFO, "mode %d joint id %d enable %d", mode, c.m_id, c.m_cmd2);
    if (!joint_id_ok(c, c.m_cmd == JOINT_CFG_SET_EXPAND_CLEAR_ERROR))
        return;
    // A lift is driven through the funcGeneral calls and an expansion joint through the funcConfig
    // ones. In any other expansion mode both flags are false and no enable, zero, clear or limit
    // command is sent.
    bool lift = mode == CUSTOM_EXPAND_MODE_LIFT;
    bool joint = mode == CUSTOM_EXPAND_MODE_JOINT;
    uint8_t id = (uint8_t)c.m_id;
    switch (c.m_cmd) {
    case JOINT_CFG_SET_EXPAND_ENABLE:
        if (lift)
            funcGeneralConfigJointEnable(ARM_DEVICE2, id, c.m_cmd2 != 0);
        else if (joint)
            funcConfigJointEnable(ARM_DEVICE2, id, c.m_cmd2 != 0);
        break;
    case JOINT_CFG_SET_EXPAND_ZERO:
        if (lift)
            funcGeneralConfigJointZeroPos(ARM_DEVICE2, id);
        else if (joint)
            funcConfigJointZeroPos(ARM_DEVICE2, id);
        break;
    case JOINT_CFG_SET_EXPAND_CLEAR_ERROR:
        if (lift)
            funcGeneralConfigJointClearError(ARM_DEVICE2, id);
        else if (joint)
            funcConfigJointClearError(ARM_DEVICE2, id);
        break;
    default: // JOINT_CFG_SET_EXPAND_LIMIT
        // m_cmd2 chooses the side: 1 writes the upper limit from m_value, anything else the lower
        // one.
        if (c.m_cmd2 == 1) {
            if (lift)
                funcGeneralConfigJointMaxLimit(ARM_DEVICE2, id, c.m_value);
            else if (joint)
                funcConfigJointMaxLimit(ARM_DEVICE2, id, c.m_value);
        } else {
            if (lift)
                funcGeneralConfigJointMinLimit(ARM_DEVICE2, id, c.m_value);
            else if (joint)
                funcConfigJointMinLimit(ARM_DEVICE2, id, c.m_value);
        }
        // Reads both registers back after the write, so that the stored limits follow what the
        // drive reports.
        funcGeneralJointregistRead(ARM_DEVICE2, id, 68, 2);
        funcGeneralJointregistRead(ARM_DEVICE2, id, 70, 2);
        break;
    }
}

} // namespace

const std::function<void(Arm::SetArmInitPoseData)> func_arm_initpos_config = [](Arm::SetArmInitPoseData d) {
    std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
    for (int i = 0; i < qv_dof10(); i++)
        QvBaseData::arm_config.initialPosture[i] = d.m_joint[i];
};

const std::function<void(Arm::SetZeroOffsetData)> func_set_joint_zero_offset = [](Arm::SetZeroOffsetData d) {
    for (int i = 0; i < qv_dof10(); i++)
        QV_LOG(ELOG_LVL_INFO, "offset_data[%d] = %f\n", i, d.m_offset[i]);
};

const std::function<void(MoveConfig::SetStartMutiDragTeachData)> func_multi_drag_sub =
    [](MoveConfig::SetStartMutiDragTeachData d) {
        if (!force_frame_ok(d.m_frame, "multiDragTeach"))
            return;
        {
            std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
            QvBaseData::multiDragTeach.force_frame = (uint8_t)d.m_frame;
            QvBaseData::multiDragTeach.virtual_wall_enable_flag = (uint8_t)d.m_singularWall;
            for (int i = 0; i < 6; i++) {
                QvBaseData::multiDragTeach.axis_force_control_mode[i] = (uint8_t)d.m_freeAxes[i];
                QV_LOG(ELOG_LVL_INFO, "multiDragTeach  mode %d", QvBaseData::multiDragTeach.axis_force_control_mode[i]);
            }
        }
        // Called after the block above has released the mutex and with the configuration complete.
        // The mutex cannot be taken twice by one thread, so the block should not be widened to
        // cover this call.
        drag_teach_config(DragTeachCustom);
    };

const std::function<void(Frame::CoordWorkData)> func_current_work_frame = [](Frame::CoordWorkData d) {
    const Frame::CoordData& c = d.m_coord_data;
    BaseCoord work = {c.m_x, c.m_y, c.m_z, c.m_rx, c.m_ry, c.m_rz};
    {
        std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
        invoke_libalgo_set_work_cs_params(work);
    }
    QV_LOG(ELOG_LVL_INFO, "set work frame");
};

const std::function<void(Frame::CoordToolData)> func_current_tool_frame = [](Frame::CoordToolData d) {
    const Frame::CoordData& c = d.m_coord_data;
    const Frame::PayLoadData& p = d.m_payload_data;
    ToolFrame tool;
    tool.frame = {c.m_x, c.m_y, c.m_z, c.m_rx, c.m_ry, c.m_rz};
    tool.load = {p.m_load, p.m_cx, p.m_cy, p.m_cz};
    {
        std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
        invoke_libalgo_set_tool_cs_params(tool);
    }
    QV_LOG(ELOG_LVL_INFO, "set tool frame");
};

const std::function<void(Arm::SetDHData)> func_set_dh_config = [](Arm::SetDHData d) {
    DH dh = {};
    // The loop ends at the smaller of joint count and library size, so neither too many joints nor
    // too small a DH table overruns. Rows that are not filled stay 0.
    for (int i = 0; i < qv_dof10() && i < ALGO_MAX_JOINTS; i++) {
        dh.d[i] = d.m_dh[i].m_d;
        dh.a[i] = d.m_dh[i].m_a;
        dh.alpha[i] = d.m_dh[i].m_alpha;
        dh.offset[i] = d.m_dh[i].m_offset;
    }
    std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
    invoke_libalgo_set_dh_params(&dh);
};

const std::function<void(SystemConfig::OPerateArmData)> func_operatearm_config = [](SystemConfig::OPerateArmData d) {
    if (d.m_command == "power") {
        QV_LOG(ELOG_LVL_INFO, "power = %d", d.m_status);
        if (d.m_status != 0) {
            qv_gpio_ctrl(IO_POWER_5V, 1);
            // The relay follows the 5 V supply by two seconds. The sleep runs without the mutex,
            // so other users are not held up, but this callback does not return until it is over.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            qv_gpio_ctrl(IO_POWER_RELAY, 1);
            std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
            QvBaseData::arm_config.robot_power = 1;
        } else {
            // Motion has to be stopped while the joints still have power; only then are the two
            // outputs switched off.
            motion_gate_stop_first("power off");
            qv_gpio_ctrl(IO_POWER_5V, 0);
            qv_gpio_ctrl(IO_POWER_RELAY, 0);
            // Replies the bridge still holds arrive in the next exchanges and
            // would mark the joints on line again.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
            QvBaseData::arm_config.robot_power = 0;
            // Marking the joints off line also resets their countdown in joint_info_due, so their
            // registers are read again after the next power-up.
            for (JointInfo& j : QvBaseData::joint_info)
                j.online = false;
        }
    } else if (d.m_command == "clear_system_err") {
        // Clears the joints, the MCU and the stored system error together. Here the MCU is sent
        // 255, while clearing a single joint in func_joint_config sends that joint's id.
        funcConfigJointClearError(ARM_DEVICE1, JOINT_INDEX_ALL);
        funcWriteToMcuValue(1, 1, 255);
        QvBaseData::sys_err = 0;
        QV_LOG(ELOG_LVL_INFO, "clear_system_err ");
    } else if (d.m_command == "self_collision_enable") {
        QV_LOG(ELOG_LVL_INFO, "self_collision_enable = %d", d.m_status);
    } else if (d.m_command == "clear_joint_odom") {
        QV_LOG(ELOG_LVL_INFO, "clear_joint_odom ");
    }
};

const std::function<void(MoveConfig::ForcePositionControlData)> func_force_position =
    [](MoveConfig::ForcePositionControlData d) {
        if (!force_frame_ok(d.m_frame, "force position"))
            return;
        // Both checks run before the lock and before the first write, so a refused message leaves
        // the previous force configuration fully in place.
        if (!force_values_ok(d.m_axis_desired_force, d.m_axis_limit_vel, "force position"))
            return;
        std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
        SIX_FORCE_CFG& f = QvBaseData::force_cfg;
        f.en_able = 1;
        f.sensor = (uint8_t)d.m_sensor;
        f.frame = (uint8_t)d.m_frame;
        for (int i = 0; i < 6; i++) {
            f.axis_force_control_mode[i] = (uint8_t)d.m_axis_force_control_mode[i];
            f.axis_desired_force[i] = d.m_axis_desired_force[i];
            f.axis_limit_vel[i] = d.m_axis_limit_vel[i];
            QV_LOG(ELOG_LVL_INFO, "start six force mode %d force %f limit_vel %f ", f.axis_force_control_mode[i],
                   f.axis_desired_force[i], f.axis_limit_vel[i]);
        }
        QV_LOG(ELOG_LVL_INFO, "start six force %d %d ", f.sensor, f.frame);
        // Comes last and still under the lock, once every axis has its new values, so that no
        // half-written configuration is in place when it runs.
        invoke_force_init();
    };

const std::function<void(Arm::ArmConfigInfoData)> func_arm_speed_config = [](Arm::ArmConfigInfoData d) {
    QV_LOG(ELOG_LVL_INFO,
           "tail_max_line_speed = %f,tail_max_line_acc=%f,tail_max_angular_speed=%f,tail_max_angular_acc=%f,"
           "collision_stage=%d",
           d.m_tail_max_line_speed, d.m_tail_max_line_acc, d.m_tail_max_angular_speed, d.m_tail_max_angular_acc,
           d.m_collision_stage);
    std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
    ArmConfigInfo& a = QvBaseData::arm_config;
    a.collision_stage = d.m_collision_stage;
    a.tail_max_line_speed = d.m_tail_max_line_speed;
    a.tail_max_line_acc = d.m_tail_max_line_acc;
    a.tail_max_angular_speed = d.m_tail_max_angular_speed;
    a.tail_max_angular_acc = d.m_tail_max_angular_acc;
    invoke_set_tcp_cpnfig();
};

// Disables an enabled joint of the arm.
static bool disables_a_joint(const Joint::ConfigData& c)
{
    if (c.m_cmd != JOINT_CFG_SET_ENABLE && c.m_cmd != JOINT_CFG_SET_ALL)
        return false;
    // Only for these commands: our own joint reports come back on this topic,
    // delivered in the thread that published them, which may hold this lock.
    std::lock_guard<std::mutex> force(qv_algo_library_mutex());
    // Counts only a joint that is enabled now: switching off one that is already off must not stop
    // a running motion. The id is tested before it indexes the array.
    if (c.m_cmd == JOINT_CFG_SET_ENABLE)
        return c.m_cmd2 == 0 && c.m_id >= 0 && c.m_id < qv_dof10() && QvBaseData::joint_info[c.m_id].en_flag != 0;
    for (int i = 0; i < qv_dof10(); i++)
        if (c.m_data[i] == 0 && QvBaseData::joint_info[i].en_flag != 0)
            return true;
    return false;
}

const std::function<void(Joint::ConfigData)> func_joint_config = [](Joint::ConfigData c) {
    // The order matters: first the gate may reject the command, then motion is stopped if a live
    // joint would lose power, and only then is the command carried out.
    if (!motion_gate_joint_config_allowed(c.m_cmd))
        return;
    if (disables_a_joint(c))
        motion_gate_stop_first("joint disable");
    switch (c.m_cmd) {
    // These commands share the id check and the lock further down. The cases that return call
    // helpers which take the mutex themselves, so they have to finish before it is locked here.
    // The controller's own reports end in the default case and do nothing.
    case JOINT_CFG_SET_MAX_SPEED:
    case JOINT_CFG_SET_MAX_ACC:
    case JOINT_CFG_SET_MIN_POS:
    case JOINT_CFG_SET_MAX_POS:
    case JOINT_CFG_SET_HARD_MAX_SPEED:
    case JOINT_CFG_SET_HARD_MAX_ACC:
    case JOINT_CFG_SET_HARD_MIN_POS:
    case JOINT_CFG_SET_HARD_MAX_POS:
    case JOINT_CFG_SET_ZERO:
    case JOINT_CFG_CLEAR_ERROR:
        break;
    case JOINT_CFG_SET_ENABLE:
        set_joint_enable(c);
        return;
    case JOINT_CFG_SET_RUN_DIRECTION: {
        std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
        // Takes one direction per joint from m_data, so m_id has no meaning for this command and
        // is not checked.
        for (int i = 0; i < qv_dof10(); i++) {
            QvBaseData::joint_info[i].direction = c.m_data[i];
            QV_LOG(ELOG_LVL_INFO, "direction[%d] = %d", i, QvBaseData::joint_info[i].direction);
        }
        return;
    }
    case JOINT_CFG_SET_ALL:
        set_all_joints(c);
        return;
    case JOINT_CFG_SET_EXPAND_ENABLE:
    case JOINT_CFG_SET_EXPAND_ZERO:
    case JOINT_CFG_SET_EXPAND_CLEAR_ERROR:
    case JOINT_CFG_SET_EXPAND_LIMIT:
        expand_joint(c);
        return;
    default: // run-limit mode, our own reports and unknown codes
        return;
    }
    if (!joint_id_ok(c, c.m_cmd == JOINT_CFG_CLEAR_ERROR))
        return;
    uint8_t id = (uint8_t)c.m_id;
    std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
    // Each command that breaks out of the first switch needs its own case here, because the
    // default clears the joint's errors. Adding one above and forgetting it below would clear
    // errors in place of the wanted setting.
    switch (c.m_cmd) {
    case JOINT_CFG_SET_MAX_SPEED: funcConfigJointSoftwareMaxSpeed(ARM_DEVICE1, id, c.m_value); break;
    case JOINT_CFG_SET_MAX_ACC: funcConfigJointSoftwareMaxACC(ARM_DEVICE1, id, c.m_value); break;
    case JOINT_CFG_SET_MIN_POS: funcConfigJoinSoftwaretMinLimit(ARM_DEVICE1, id, c.m_value); break;
    case JOINT_CFG_SET_MAX_POS: funcConfigJointSoftwareMaxLimit(ARM_DEVICE1, id, c.m_value); break;
    case JOINT_CFG_SET_HARD_MAX_SPEED: funcConfigJointMaxSpeed(ARM_DEVICE1, id, c.m_value); break;
    case JOINT_CFG_SET_HARD_MAX_ACC: funcConfigJointMaxACC(ARM_DEVICE1, id, c.m_value); break;
    case JOINT_CFG_SET_HARD_MIN_POS: funcConfigJointMinLimit(ARM_DEVICE1, id, c.m_value); break;
    case JOINT_CFG_SET_HARD_MAX_POS: funcConfigJointMaxLimit(ARM_DEVICE1, id, c.m_value); break;
    case JOINT_CFG_SET_ZERO: funcConfigJointZeroPos(ARM_DEVICE1, id); break;
    default: // JOINT_CFG_CLEAR_ERROR
        funcConfigJointClearError(ARM_DEVICE1, id);
        funcWriteToMcuValue(1, 1, id);
        break;
    }
};

// ---------------------------------------------------------------- the thread

void pthread_fastdds()
{
    // Must come first, since the subscriptions below need the initialised object. Callbacks may
    // already arrive while the rest are being registered; reports that test g_dds_ready are then
    // not sent.
    motionPubSub.publish_init(getHWaddrNumber());
    // What a peer started ends with the peer.
    motionPubSub.move_teach_normal_unmatched(motion_watchdog_writer_left);
    motionPubSub.move_canfd_unmatched(motion_watchdog_writer_left);
    motionPubSub.param_set_value_unmatched(motion_watchdog_writer_left);
    motionPubSub.movej_sub(func_moveJ);
    motionPubSub.movel_sub(func_moveL);
    motionPubSub.movec_sub(func_moveC);
    motionPubSub.movejp_sub(func_moveJ_P);
    motionPubSub.moves_sub(func_moveS);
    motionPubSub.move_teach_normal_sub(func_move_teach_normal);
    motionPubSub.move_config_sub(func_move_config);
    motionPubSub.move_trajecttory_connect_sub(func_moveStart);
    motionPubSub.move_teach_step_sub(func_move_teach_step);
    motionPubSub.joint_config_sub(func_joint_config);
    motionPubSub.arm_config_info_sub(func_arm_speed_config);
    motionPubSub.set_arm_init_pose_sub(func_arm_initpos_config);
    motionPubSub.param_set_value_sub(func_param_config);
    motionPubSub.sys_operate_arm_sub(func_operatearm_config);
    motionPubSub.arm_set_dh_sub(func_set_dh_config);
    motionPubSub.ask_config_sub(func_ask_config);
    motionPubSub.arm_set_zero_offset_sub(func_set_joint_zero_offset);
    motionPubSub.coord_work_sub(func_current_work_frame);
    motionPubSub.coord_tool_sub(func_current_tool_frame);
    motionPubSub.param_set_array_sub(func_parameter_config_sub);
    motionPubSub.move_set_start_mutidrag_teach_sub(func_multi_drag_sub);
    motionPubSub.force_position_control_sub(func_force_position);
    motionPubSub.move_canfd_sub(func_move_canfd_sub);
    // From here on the report functions really publish. pub_arm_status does not test this flag
    // itself; the loop below calls it only after this point.
    g_dds_ready = true;

    // Counts the passes spent waiting for the tool board's version. Each pass sleeps at least 1
    // ms, so the limit of 5000 passes means at least 5 s.
    uint32_t timeout = 0;
    // Each handle holds the time of its last run and its period in ms. Starting at 0 makes every
    // job due on the first pass that reaches it.
    timeHandle initHandleTime = {0, 1000};
    timeHandle armStatusHandleTime = {0, 2};
    timeHandle JointEnableTime = {0, 2000};
    timeHandle JointInfoGetTime = {0, 500};
    while (qv_thread_running(QV_THREAD_DDS)) {
        CtrlWorkMode mode = QvBaseData::work_mode;
        if (mode == CTRL_MODE_INIT) {
            // bring-up: nothing periodic
        } else if (mode == CTRL_MODE_WAIT_CFG) {
            bool versioned;
            {
                std::lock_guard<std::mutex> force(qv_algo_library_mutex());
                versioned = QvBaseData::ending_status.hardware_version != 0;
            }
            // Once the version is known, or the wait has run out, the configuration is requested
            // once a second. After a timeout the request goes out with the version fields as they
            // are, so a silent tool board does not block start-up.
            if (versioned || timeout > 4999) {
                qv_loop_cycle(&initHandleTime, pub_request_config);
            } else {
                timeout++;
                QV_LOG(ELOG_LVL_INFO, "get hardware version timeout %d", timeout);
            }
        } else {
            qv_loop_cycle(&armStatusHandleTime, pub_arm_status);
        }
        // These two run in every work mode, bring-up included, so queued joints are enabled and
        // joint registers are read before any configuration has arrived.
        qv_loop_cycle(&JointEnableTime, joint_enable_loop);
        qv_loop_cycle(&JointInfoGetTime, joint_info_get);
        std::this_thread::sleep_for(std::chrono::microseconds(1000));
    }
}
