// The parameter-command dispatcher of "paramsetvaluetopic": one named command
// per sample, its values read by position.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "qv_algorithm.h"
#include "qv_drag.h"
#include "qv_ending.h"
#include "qv_fastdds.h"
#include "qv_fastdds_modbus.h"
#include "qv_joint_regsiters.h"
#include "qv_log.h"
#include "qv_motion_interlock.h"
#include "qv_motion_watchdog.h"
#include "qv_mcu_joint_update.h"
#include "qv_mcu_update.h"
#include "qv_motion_gate.h"
#include "qv_passthrough_current.h"
#include "qv_retrajectory.h"
#include "qv_six_force.h"
#include "sim_arm.h"

namespace {

using ParameterConfig::ParamSetValueData;
using Values = std::vector<ParameterConfig::SetValueData>;

// Source id of the reach reports of a replay started from here.
constexpr int REPLAY_SOURCE_ID = 65281;
// Expansion-axis generator: one axis, one step every 2 ms.
constexpr int EXPAND_OTG_STEP_MS = 2;
// Defaults of an axis found by "set_expand_version".
constexpr float LIFT_SPEED_MAX = 12500, LIFT_ACC_MAX = 5000;
// Only the simulated axes get these position limits from set_expand_version. An axis found online
// on the bus keeps the pos_min and pos_max already in its entry.
constexpr float SIM_LIFT_POS_MAX = 100000;
constexpr float SIM_JOINT_POS_MIN = -170000, SIM_JOINT_POS_MAX = 1700000;
constexpr float SIM_JOINT_SPEED_MAX = 1250, SIM_JOINT_ACC_MAX = 500;

// Handlers that check or change the running mode first take this object's state_machine_mutex.
// Where they also use currentMontion directly, they take its Mutex second, and that order has to
// stay the same everywhere.
qvStateMachine& machine()
{
    return QvBaseData::qvMotionHandle;
}

bool simulation()
{
    return QvBaseData::current_mode == WORK_MODE_SIMULATION;
}

// The commands that read a fixed number of leading values refuse fewer.
bool at_least(const ParamSetValueData& d, size_t n)
{
    if (d.m_value.size() >= n)
        return true;
    QV_LOG(ELOG_LVL_ERROR, "%s param.m_value.size is error", d.m_command.c_str());
    return false;
}

// The name for the log is passed in because it can differ from the command text:
// "set_install_pose" is reported as "set_install_pos". Unlike at_least, extra values are refused
// too.
bool exactly(const ParamSetValueData& d, size_t n, const char* error_name)
{
    if (d.m_value.size() == n)
        return true;
    QV_LOG(ELOG_LVL_ERROR, "%s param.m_value.size is error", error_name);
    return false;
}

// The running mode number (0 none) and a refusal line when one runs.
bool no_mode_runs(const char* what)
{
    // The callers hold state_machine_mutex across this check and the change that follows it, so no
    // other request holding that lock can start a mode in between. Calling it without the lock
    // would make the answer stale at once.
    int mode = machine().funCurrentMode();
    if (mode == 0)
        return true;
    QV_LOG(ELOG_LVL_ERROR, "%s refused while mode %d runs", what, mode);
    return false;
}

// ---------------------------------------------------------------- configuration

void set_install_pose(const ParamSetValueData& d)
{
    if (!exactly(d, 3, "set_install_pos"))
        return;
    const Values& v = d.m_value;
    QV_LOG(ELOG_LVL_INFO, "x:%f,y:%f,z:%f", v[0].m_float_value, v[1].m_float_value, v[2].m_float_value);
    // Calls into the algorithm library go under this lock, which other threads also take for the
    // state they share with the library.
    std::lock_guard<std::mutex> library(qv_algo_library_mutex());
    invoke_libalgo_set_robot_install_angle(v[0].m_float_value, v[1].m_float_value, v[2].m_float_value);
}

void voltage_type(const ParamSetValueData& d)
{
    if (!exactly(d, 1, "voltage_type"))
        return;
    QV_LOG(ELOG_LVL_INFO, "param.m_value[0].m_int_value = %d", d.m_value[0].m_int_value);
}

void set_arm_run_mode(const ParamSetValueData& d)
{
    if (!exactly(d, 1, "set_arm_run_mode"))
        return;
    int32_t mode = d.m_value[0].m_int_value;
    QV_LOG(ELOG_LVL_INFO, "set_arm_run_mode = %d", mode);
    // Commands computed on the mirror must not reach the real joints, nor the
    // other way round.
    std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
    if (!no_mode_runs("set_arm_run_mode"))
        return;
    // Zero selects the real arm and every other value the simulation, so 2 or -1 simulates just as
    // 1 does.
    QvBaseData::current_mode = mode != 0 ? WORK_MODE_SIMULATION : WORK_MODE_REAL;
}

// Five groups of dof values, joint j of group g at g * dof + j.
void set_dynamics(const ParamSetValueData& d, bool automatic)
{
    const char* name = automatic ? "set_dynamic_auto_compensation" : "set_dynamic_compensation";
    QV_LOG(ELOG_LVL_INFO, "%s", name);
    if (automatic)
        QV_LOG(ELOG_LVL_INFO, "param.m_value.size()");
    const int n = qv_dof10();
    // The count depends on the configured arm: with n = 6 exactly 30 values are needed, and joint
    // 2 of group 3 is read from index 3 * 6 + 2 = 20. The check has to come first because the
    // lambda below indexes without one.
    if (!exactly(d, (size_t)(5 * n), name))
        return;
    auto at = [&](int g, int j) { return d.m_value[(size_t)(g * n + j)].m_float_value; };
    std::lock_guard<std::mutex> library(qv_algo_library_mutex());
    Dynamics_Parameter& p = QvBaseData::dynamic;
    // The two commands share the layout but fill different fields. The automatic one writes fc,
    // fv, vs, of and kf. The other writes p_tao_link, p_tao_f and the three rows of coef, which
    // come from groups 2, 3 and 4.
    for (int j = 0; j < n; j++) {
        if (automatic) {
            p.fc[j] = at(0, j);
            p.fv[j] = at(1, j);
            p.vs[j] = at(2, j);
            p.of[j] = at(3, j);
            p.kf[j] = at(4, j);
            QV_LOG(ELOG_LVL_INFO, "set_dynamic_compensation_kf[%d] = %f", j, p.kf[j]);
        } else {
            p.p_tao_link[j] = at(0, j);
            p.p_tao_f[j] = at(1, j);
            for (int row = 0; row < 3; row++)
                p.coef[row][j] = at(2 + row, j);
        }
    }
    // The whole shared structure is handed over, so the fields belonging to the other command go
    // along with the values they already had. The library lock is still held, which keeps the
    // update and the hand-over in one piece.
    invoke_libalgo_set_dynamics_identification_params(p);
}

void set_sales_mode(const ParamSetValueData& d)
{
    QV_LOG(ELOG_LVL_INFO, "set_sales_mode");
    if (d.m_value.size() == 1)
        QV_LOG(ELOG_LVL_INFO, "set_sales_mode = %d", d.m_value[0].m_int_value);
    // The first value is stored whatever the count, while the log line above needs exactly one
    // value. An empty list leaves the mode as it was.
    if (!d.m_value.empty())
        QvBaseData::sale_mode = d.m_value[0].m_int_value;
}

void set_lift_version(const ParamSetValueData& d)
{
    QV_LOG(ELOG_LVL_INFO, "set_lift_version");
    if (d.m_value.size() == 1)
        QV_LOG(ELOG_LVL_INFO, "set_lift_version = %s", d.m_value[0].m_string_value.c_str());
}

void set_robot(const ParamSetValueData& d)
{
    if (!at_least(d, 3))
        return;
    const std::string model = d.m_value[0].m_string_value;
    const std::string sensor = d.m_value[1].m_string_value;
    const int32_t joints = d.m_value[2].m_int_value;
    // The library lock is taken before the request lock. Code that needs both at once must keep
    // this order, or two threads could each hold one and wait for the other forever.
    std::lock_guard<std::mutex> library(qv_algo_library_mutex());
    std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
    // A new model clears the library's whole configuration.
    if (!no_mode_runs("set_robot"))
        return;
    // The library's own joint count for the pair of model and sensor decides, with 0 meaning the
    // pair is unknown. Both refusals come before any shared field is written, so a rejected
    // command leaves the configured arm untouched.
    int dof = invoke_robot_default_dof(model, sensor);
    if (dof == 0) {
        QV_LOG(ELOG_LVL_ERROR, "set_robot model %s sensor %s is not supported", model.c_str(), sensor.c_str());
        return;
    }
    // The sender's count is only a cross-check: for a model with 6 joints, a command that says 7
    // is refused rather than corrected.
    if (joints != dof) {
        QV_LOG(ELOG_LVL_ERROR, "set_robot dof %d is error, model %s has %d", joints, model.c_str(), dof);
        return;
    }
    QvBaseData::arm_type = model;
    QvBaseData::sener_type = sensor;
    QvBaseData::dof = (uint8_t)joints;
    if (invoke_libalgo_set_robot_type(QvBaseData::arm_type, QvBaseData::sener_type) != 0)
        QV_LOG(ELOG_LVL_ERROR, "set_robot library refused %s %s", model.c_str(), sensor.c_str());
    QV_LOG(ELOG_LVL_INFO, "QvBaseData::sener_type %s", QvBaseData::sener_type.c_str());
    // Done last, once the type, sensor and joint count of the new model are stored.
    if (qv_sim::active())
        qv_sim::load_arm_model();
}

void stop_force_position(const ParamSetValueData&)
{
    {
        std::lock_guard<std::mutex> library(qv_algo_library_mutex());
        QvBaseData::force_cfg.en_able = 0;
    }
    QV_LOG(ELOG_LVL_INFO, "stop six force");
}

void set_hybrid_force_control(const ParamSetValueData& d)
{
    if (d.m_value.size() != 6) {
        QV_LOG(ELOG_LVL_ERROR, "set_hybrid_force_control size is error %d", (int)d.m_value.size());
        return;
    }
    const Values& v = d.m_value;
    // The values fill the structure in its declared order, so reordering its members would
    // silently change what each position of the command means.
    FORCE_POSITION_HYBRID_CONTROL_PARAM p = {v[0].m_float_value, v[1].m_float_value, v[2].m_float_value,
                                             v[3].m_float_value, v[4].m_float_value, v[5].m_float_value};
    // Declared outside the block so that the lock covers the library call alone and the logging
    // below runs without it.
    int result;
    {
        std::lock_guard<std::mutex> library(qv_algo_library_mutex());
        result = invoke_libalgo_set_force_position_hybrid_control_param(&p);
    }
    if (result != 0) {
        QV_LOG(ELOG_LVL_ERROR, "set_hybrid_force_control is error M %f B %f K %f M %f B %f K %f", p.force_M,
               p.force_B, p.force_K, p.torque_M, p.torque_B, p.torque_K);
        return;
    }
    QV_LOG(ELOG_LVL_INFO, "set_hybrid_force_control M %f B %f K %f M %f B %f K %f", p.force_M, p.force_B,
           p.force_K, p.torque_M, p.torque_B, p.torque_K);
}

// ---------------------------------------------------------------- firmware update

// No job may start over a running motion or over another job.
bool update_allowed(const char* what)
{
    if (!no_mode_runs(what))
        return false;
    // A non-zero en_able marks a job in progress. Callers hold state_machine_mutex, so two update
    // commands cannot both find it zero and both go on.
    if (QvBaseData::updateManage.en_able != 0) {
        QV_LOG(ELOG_LVL_ERROR, "%s refused while update %s runs", what, QvBaseData::updateManage.name.c_str());
        return false;
    }
    return true;
}

void set_update(const ParamSetValueData& d)
{
    // The first value names what is updated and the second is the path of the image. A sample with
    // another count is dropped without a log line.
    if (d.m_value.size() != 2)
        return;
    const std::string& name = d.m_value[0].m_string_value;
    const std::string& path = d.m_value[1].m_string_value;
    QV_LOG(ELOG_LVL_INFO, "set_update file_name %s", path.c_str());
    if (!qv_update_name_known(name)) {
        QV_LOG(ELOG_LVL_ERROR, "set_update name %s is error", name.c_str());
        return;
    }
    // The image is read as the job reads it, before anything changes.
    int len = 0;
    // This read only proves that the file can be loaded; the buffer is released right away and the
    // job gets the path, not the data. It happens before the request lock is taken, so a slow disk
    // does not hold up other commands.
    uint8_t* image = read_file(path.c_str(), &len);
    if (image == nullptr) {
        QV_LOG(ELOG_LVL_ERROR, "set_update file %s is error", path.c_str());
        return;
    }
    free(image);
    std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
    if (!update_allowed("set_update"))
        return;
    // Name and path are in place before en_able goes up, and qv_update_enter runs with the request
    // lock still held. Raising en_able first would announce a job whose fields still describe the
    // previous one.
    UPDATE_MANAGE& u = QvBaseData::updateManage;
    u.name = name;
    u.file_path = path;
    u.en_able = 1;
    qv_update_enter();
}

void start_update_joint(const ParamSetValueData&)
{
    {
        // The lock covers the check and the entry into the update state, and the block ends before
        // joint_init, which therefore runs without it.
        std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
        if (!update_allowed("start_update_joint"))
            return;
        qv_update_enter();
    }
    joint_init();
}

// ---------------------------------------------------------------- modes

void start_drag_teach(const ParamSetValueData& d)
{
    if (!exactly(d, 1, "start_drag_teach"))
        return;
    drag_teach_config(DragTeachCurrent);
    QV_LOG(ELOG_LVL_INFO, "start_drag_teach = %d", d.m_value[0].m_int_value);
}

void stop_drag_teach(const ParamSetValueData&)
{
    drag_teach_config(DragTeachNone);
    QV_LOG(ELOG_LVL_INFO, "stop_drag_teach");
}

void run_drag_trajectory(const ParamSetValueData&)
{
    QV_LOG(ELOG_LVL_INFO, "run_drag_trajectory");
    // The bool picks the overload that takes a source id and a flag. drag_trajectory_origin uses
    // the same one with the sender's id and false, while set_start_drag uses the overload that
    // takes a file name.
    retrajectory_start(REPLAY_SOURCE_ID, true);
}

// A pause never turns a stop back into a motion that continue resumes, and
// continue resumes only a paused mode.
void pause_or_continue(bool pause)
{
    {
        // Both locks are held from reading the pointer to setting the status, so the mode that was
        // checked is the one that changes. The request lock comes first, as in
        // set_canfd_force_config.
        std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
        std::lock_guard<std::mutex> lock(machine().Mutex);
        qvMontionManagement* m = machine().currentMontion;
        if (m != nullptr) {
            // With PAUSE current, continue sets CONTINUE; with STOP or SLOW_STOP current, neither
            // command changes anything. A continue sent to a mode that is not paused is ignored as
            // well, though the log line below is written in all these cases.
            FunStatus s = m->funcGetCurrenStatus();
            if (pause && s != STOP && s != SLOW_STOP)
                m->funcSetCurrenStatus(PAUSE);
            else if (!pause && s == PAUSE)
                m->funcSetCurrenStatus(CONTINUE);
        }
    }
    QV_LOG(ELOG_LVL_INFO, "%s", pause ? "pause_drag_trajectory" : "continue_drag_trajectory");
}

void stop_drag_trajectory(const ParamSetValueData&)
{
    QV_LOG(ELOG_LVL_INFO, "stop_drag_trajectory");
    // funcStopAndClearStatus is called with the request lock held here and in
    // set_current_canfd_enable, so a stop cannot fall in the middle of another command's check and
    // start.
    std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
    machine().funcStopAndClearStatus();
}

void drag_trajectory_origin(const ParamSetValueData& d)
{
    if (d.m_value.empty())
        return;
    retrajectory_start(d.m_value[0].m_int_value, false);
    QV_LOG(ELOG_LVL_INFO, "drag_trajectory_origin");
}

void start_multi_drag_teach(const ParamSetValueData& d)
{
    if (!exactly(d, 3, "start_multi_drag_teach"))
        return;
    QV_LOG(ELOG_LVL_INFO, "start_multi_drag_teach mode = %d, singularWall = %d", d.m_value[0].m_int_value,
           d.m_value[1].m_int_value);
}

void set_start_drag(const ParamSetValueData& d)
{
    if (d.m_value.size() != 2)
        return;
    // The file name comes first and the source id second, the reverse of the order in which a
    // reader of the other replay commands might expect the id.
    const std::string& file = d.m_value[0].m_string_value;
    int32_t source = d.m_value[1].m_int_value;
    QV_LOG(ELOG_LVL_INFO, "set_start_drag file_name %s", file.c_str());
    QV_LOG(ELOG_LVL_INFO, "set_start_drag source id %d", source);
    // The replay refuses a name with a folder part.
    retrajectory_start(file, source, 0);
}

void set_canfd_force_config(const ParamSetValueData& d)
{
    if (!at_least(d, 1))
        return;
    int32_t enable = d.m_value[0].m_int_value;
    {
        // The flag and the initialisation share one hold of the lock. Code that reads the flag
        // under the same lock therefore never sees force control enabled before it has been
        // initialised.
        std::lock_guard<std::mutex> library(qv_algo_library_mutex());
        QvBaseData::canfd_force_enable = enable;
        if (enable == 1)
            invoke_initialize_force_control();
    }
    // Only 1 means enabled; 0, 2 or -1 all take this path, although the value is stored as sent.
    // The library lock was released above, so it is not held together with the two locks taken
    // here.
    if (enable != 1) {
        std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
        std::lock_guard<std::mutex> lock(machine().Mutex);
        qvMontionManagement* m = machine().currentMontion;
        // Turning the force option off ends a passthrough motion only. Another running mode, or
        // none at all, is left alone.
        if (m != nullptr && m->funCurrentMode() == WORK_MODE_PASSTHROUGH)
            m->funcSetCurrenStatus(STOP);
    }
    QV_LOG(ELOG_LVL_INFO, "QvBaseData::canfd_force_enable %d", enable);
}

void set_current_canfd_enable(const ParamSetValueData& d)
{
    if (d.m_value.size() != 1) {
        QV_LOG(ELOG_LVL_ERROR, "set_current_canfd_enable size is error %d", (int)d.m_value.size());
        return;
    }
    // Held to the end of the function, so the mode read next is still the current one when it is
    // stopped or when the new one is installed.
    std::lock_guard<std::mutex> requests(machine().state_machine_mutex);
    int mode = machine().funCurrentMode();
    if (d.m_value[0].m_int_value == 0) {
        QV_LOG(ELOG_LVL_INFO, "passthroughCurrent stop");
        // A stop for the current stream must not end some other motion, so it acts only if that
        // stream is the mode running.
        if (mode == WORK_MODE_PASSTHROUGH_CURRENT)
            machine().funcStopAndClearStatus();
        return;
    }
    // A start needs an idle machine. This also refuses a second start while the current stream is
    // already running, so its object is not replaced in mid-stream.
    if (mode != 0) {
        QV_LOG(ELOG_LVL_INFO, "funCurrentMode is error %d", mode);
        return;
    }
    if (!motion_gate_open("current stream") || !motion_may_move("current streaming"))
        return;
    QV_LOG(ELOG_LVL_INFO, "passthroughCurrent start");
    // The object is passed to the state machine as its current mode and is not deleted here. The
    // watchdog is told about it before startConfig runs, and all three steps happen under the
    // request lock.
    qvPassthroughCurrent* current = new qvPassthroughCurrent();
    machine().setCurrentClass(current);
    motion_watchdog_own(current);
    // The control tick cannot step the new mode before the mutex is released.
    current->startConfig();
}

void emergency_stop_state(const ParamSetValueData& d)
{
    if (!at_least(d, 3))
        return;
    const Values& v = d.m_value;
    bool button = v[0].m_int_value != 0;
    bool io_hard = v[1].m_int_value != 0;
    bool io_soft = v[2].m_int_value != 0;
    // The flags first: no command may start between the stop and them.
    EmergencyStopInfo& e = QvBaseData::emergency_stop;
    // Any non-zero value counts as pressed. Three zeros clear the flags and do nothing more: no
    // motion that was stopped earlier is resumed from here.
    e.button_soft_stop = button;
    e.io_hard_stop = io_hard;
    e.io_soft_stop = io_soft;
    // A waiting mode must not start after the stop either.
    if (button || io_hard || io_soft)
        motion_stop(false, "emergency stop");
    QV_LOG(ELOG_LVL_INFO, "emergency_stop_state button_soft_stop: %d", (int)button);
    QV_LOG(ELOG_LVL_INFO, "emergency_stop_state io_hard_stop: %d", (int)io_hard);
    QV_LOG(ELOG_LVL_INFO, "emergency_stop_state io_soft_stop: %d", (int)io_soft);
}

// ---------------------------------------------------------------- tool board

void set_tool_voltage(const ParamSetValueData& d)
{
    if (!exactly(d, 1, "set_tool_voltage"))
        return;
    // The value goes out before the save request; in the opposite order the save would be
    // requested while the register still held the earlier setting.
    ending_write_reg(ENDING_REG_POWER_OUTPUT, d.m_value[0].m_int_value);
    ending_write_reg(ENDING_REG_SAVE_TO_FLASH, 1);
}

void set_tool_do_state(const ParamSetValueData& d)
{
    if (!exactly(d, 2, "set_tool_DO_state"))
        return;
    int32_t io = d.m_value[0].m_int_value;
    int32_t state = d.m_value[1].m_int_value;
    // The outputs are numbered from 1 in the command but from 0 in the state registers, so io 1
    // drives DO_STATE_0 and io 2 drives DO_STATE_1. The mode register is set to 1 before the state
    // is written.
    if (io == 1) {
        ending_write_reg(ENDING_REG_IO1_Mode, 1);
        ending_write_reg(ENDING_REG_DO_STATE_0, state);
    } else if (io == 2) {
        ending_write_reg(ENDING_REG_IO2_Mode, 1);
        ending_write_reg(ENDING_REG_DO_STATE_1, state);
    } else {
        QV_LOG(ELOG_LVL_ERROR, "set_tool_DO_state io_num = %d, state = %d", io, state);
    }
}

void set_tool_io_mode(const ParamSetValueData& d)
{
    if (!exactly(d, 2, "set_tool_IO_mode"))
        return;
    int32_t io = d.m_value[0].m_int_value;
    int32_t mode = d.m_value[1].m_int_value;
    // An io number other than 1 or 2 writes no register and is only logged.
    if (io == 1)
        ending_write_reg(ENDING_REG_IO1_Mode, mode);
    else if (io == 2)
        ending_write_reg(ENDING_REG_IO2_Mode, mode);
    else
        QV_LOG(ELOG_LVL_INFO, "set_tool_IO_mode io_num = %d, state = %d", io, mode);
}

void get_soft_version(const ParamSetValueData&)
{
    unsigned soft;
    {
        // The version is copied out under the lock that guards ending_status, and formatting and
        // publishing follow without it.
        std::lock_guard<std::mutex> library(qv_algo_library_mutex());
        soft = QvBaseData::ending_status.software_version;
    }
    char name[16];
    // The number is printed in hexadecimal, so 291 (0x123) becomes "V123". Even eight hex digits
    // with the letter and the terminator take 10 of the 16 bytes.
    snprintf(name, sizeof(name), "V%x", soft);
    SoftwareBuildInfo version;
    version.soft_name = name;
    QV_LOG(ELOG_LVL_INFO, "get_soft_version %s", name);
    pub_version(version);
}

// The tool, the reach key and the hand settings are read by the control tick
// and the bus parser under the library lock; they are written under it too.
void use_tool(int device)
{
    std::lock_guard<std::mutex> library(qv_algo_library_mutex());
    QvBaseData::toolDevice = device;
}

void use_gripper()
{
    // Channel 1 and tool device 1 belong to the gripper, channel 2 and device 2 to the hand. The
    // gripper commands come through here before their own registers, so the channel is already
    // switched when those are written.
    ending_write_reg(ENDING_REG_OUTPUT_CHANNEL, 1);
    use_tool(1);
    ending_read_data(ENDING_REG_GRIPPER_STATE, 8);
}

void use_hand()
{
    ending_write_reg(ENDING_REG_OUTPUT_CHANNEL, 2);
    use_tool(2);
}

// Ties the tool motion to a source and the sender's move id, and resets the third field to 0. The
// gripper and hand commands call it after their register writes, and each call replaces the key of
// the motion before.
void reach_key(uint32_t source, int32_t move_id)
{
    std::lock_guard<std::mutex> library(qv_algo_library_mutex());
    QvBaseData::gripper_reach_info_pub = {source, (uint32_t)move_id, 0};
}

void set_gripper_route(const ParamSetValueData& d)
{
    if (!at_least(d, 2))
        return;
    use_gripper();
    ending_write_reg(ENDING_REG_SAVE_TO_FLASH, 1);
    ending_write_reg(ENDING_REG_GRIPPER_MIN_LIMIT, d.m_value[0].m_int_value);
    ending_write_reg(ENDING_REG_GRIPPER_MAX_LIMIT, d.m_value[1].m_int_value);
    // The gripper limits have a save register of their own, separate from
    // ENDING_REG_SAVE_TO_FLASH, and it is written once both limits are out.
    ending_write_reg(ENDING_REG_GRIPPER_SAVE_FLASH, 1);
}

void set_tool_rs485_state(const ParamSetValueData& d)
{
    if (!at_least(d, 1))
        return;
    // Only the low 16 bits count: 65537 is handled as 1, while -1 becomes 65535, matches no branch
    // and writes nothing.
    uint16_t state = (uint16_t)d.m_value[0].m_int_value;
    QV_LOG(ELOG_LVL_INFO, "set_tool_RS485_state %d", state);
    // The Modbus register is zeroed before the channel is given to the gripper (1) or the hand
    // (2). toolDevice is not touched here; only use_tool changes it.
    if (state == 1 || state == 2) {
        ending_write_reg(ENDING_REG_MODBUS_RTU, 0);
        ending_write_reg(ENDING_REG_OUTPUT_CHANNEL, state);
    } else if (state == 0) {
        // The rate rides in the second value.
        if (!at_least(d, 2))
            return;
        // Both values are known to exist by now, so a sample without the rate leaves the board as
        // it was. The channel is switched first and the rate then goes into the same register that
        // the other states set to 0.
        ending_write_reg(ENDING_REG_OUTPUT_CHANNEL, 0);
        QV_LOG(ELOG_LVL_INFO, "set_tool_RS485_bourd %d", d.m_value[1].m_int_value);
        ending_write_reg(ENDING_REG_MODBUS_RTU, d.m_value[1].m_int_value);
    }
}

void modbus_tool_rtu(const ParamSetValueData& d)
{
    modbus_tool_rtu_send(d);
}

void set_gripper_state(const ParamSetValueData& d)
{
    if (!at_least(d, 5))
        return;
    // By position the values are the action, the speed, the force, the choice of continuous catch
    // and the move id.
    const Values& v = d.m_value;
    int32_t action = v[0].m_int_value;
    use_gripper();
    ending_write_reg(ENDING_REG_GRIPPER_SPEED, v[1].m_int_value);
    // A force of 0 means keep the force already set, so the register is skipped instead of being
    // written with 0.
    if (v[2].m_int_value != 0)
        ending_write_reg(ENDING_REG_GRIPPER_FORCE, v[2].m_int_value);
    // Speed and force are written before this, since writing 1 to one of these registers is what
    // requests the motion. Action 0 releases and action 1 catches, in the continuous form when the
    // fourth value is not 0.
    if (action == 0)
        ending_write_reg(ENDING_REG_GRIPPER_RELEASE, 1);
    else if (action == 1)
        ending_write_reg(v[3].m_int_value != 0 ? ENDING_REG_GRIPPER_CATCH_CONTINUE : ENDING_REG_GRIPPER_CATCH, 1);
    reach_key(SOURCE_ID_GRIPPER, v[4].m_int_value);
}

void set_gripper_position(const ParamSetValueData& d)
{
    if (!at_least(d, 2))
        return;
    use_gripper();
    ending_write_reg(ENDING_REG_SAVE_TO_FLASH, 1);
    QV_LOG(ELOG_LVL_INFO, "set_gripper_position:%d ", d.m_value[0].m_int_value);
    ending_write_reg(ENDING_REG_GRIPPER_SET_POS, d.m_value[0].m_int_value);
    reach_key(SOURCE_ID_GRIPPER, d.m_value[1].m_int_value);
}

// Shared by the gesture and action commands, which differ only in the register r that receives the
// sequence number.
void hand_sequence(const ParamSetValueData& d, uint8_t r)
{
    if (!at_least(d, 2))
        return;
    use_hand();
    ending_write_reg(ENDING_REG_SAVE_TO_FLASH, 1);
    // Cleared before the new number is written, so a status left over from the previous sequence
    // is not taken for this one.
    ending_write_reg(ENDING_REG_HAND_STATUS, 0);
    ending_write_reg(r, d.m_value[0].m_int_value);
    reach_key(SOURCE_ID_DEX, d.m_value[1].m_int_value);
}

void set_hand_speed(const ParamSetValueData& d)
{
    if (!at_least(d, 1))
        return;
    std::lock_guard<std::mutex> library(qv_algo_library_mutex());
    // The speed is only stored under the lock and no register is written, whereas set_hand_force
    // both stores its value and sends it.
    QvBaseData::ending_status.hand_speed = (uint16_t)d.m_value[0].m_int_value;
}

void set_hand_force(const ParamSetValueData& d)
{
    if (!at_least(d, 1))
        return;
    int32_t force = d.m_value[0].m_int_value;
    {
        // The block must close before use_hand is called, because use_hand takes the same mutex
        // through use_tool. A std::mutex cannot be locked twice by one thread, so widening this
        // scope would hang the command.
        std::lock_guard<std::mutex> library(qv_algo_library_mutex());
        QvBaseData::ending_status.hand_force = (uint16_t)force;
    }
    use_hand();
    ending_write_reg(ENDING_REG_HAND_FORCE, force);
}

// ---------------------------------------------------------------- expansion axis

bool expand_mode()
{
    // The other modes have no axis to drive, so a move command sent in them ends in usable_axis.
    CustomExpandMode m = QvBaseData::custom_arm_info.mode;
    return m == CUSTOM_EXPAND_MODE_LIFT || m == CUSTOM_EXPAND_MODE_JOINT;
}

bool lift_mode()
{
    return QvBaseData::custom_arm_info.mode == CUSTOM_EXPAND_MODE_LIFT;
}

// The axis's entry of the second bus; null while no axis is usable.
JointInfo* expand_entry(int* id)
{
    const CustomArmInfo& c = QvBaseData::custom_arm_info;
    *id = lift_mode() ? c.lift_id : c.expand_id;
    // The bus table is searched over ids 0 to 9, so a larger id must not be used as an index. The
    // id is stored before this test because usable_axis logs it even when the result is null.
    if (!c.online || *id > 9)
        return nullptr;
    return &QvBaseData::fdcan2_info[*id];
}

// Speed in percent of the axis's limit, never above it.
float expand_speed(int32_t percent, const JointInfo& e)
{
    if (percent > 100)
        percent = 100;
    if (percent < -100)
        percent = -100;
    // The sign is kept, since set_expand_speed reads the direction from it. With a limit of 12500,
    // 50 gives 6250, -40 gives -5000 and 150 is held at 12500. Dividing by 100.0 avoids integer
    // division, which would turn everything below 100 percent into 0.
    return (float)(percent / 100.0 * e.software_speed_max);
}

void expand_move(int32_t source, const JointInfo& e, float speed, float target)
{
    JointOtg& otg = QvBaseData::qvOtg;
    // The status decides what may happen: a stream owns the axis and the move is refused, a
    // running generator only gets a new target, and in the remaining states it is started first.
    // While it runs, the speed and acceleration from its start stay in force, as the speed passed
    // here is not used.
    int status = otg.get_status();
    if (status == OTG_PASSTHROUGH) {
        QV_LOG(ELOG_LVL_ERROR, "expand axis is driven by a stream");
        return;
    }
    if (status != OTG_RUNNING) {
        // The generator cannot start without a speed; a still axis holds anyway.
        if (!(std::fabs(speed) > 0)) {
            // The negated comparison brings NaN here as well as zero, since a comparison with NaN
            // is false.
            QV_LOG(ELOG_LVL_INFO, "expand axis not started, speed %f", speed);
            return;
        }
        // The generator takes its per-axis values by pointer, and with one axis each local serves
        // as an array of one. It starts from the position the axis reports now, so the first step
        // does not jump.
        float pos = e.pos;
        float zero = 0;
        float acc = e.software_acc_max;
        otg.start(EXPAND_OTG_STEP_MS, 1, &pos, &zero, &speed, &acc);
    }
    // Reached both after a fresh start and while already running, which is how a new target
    // redirects a move without stopping it.
    otg.update_target(source, &target);
}

void set_expand_version(const ParamSetValueData& d)
{
    if (d.m_value.size() != 1) {
        QV_LOG(ELOG_LVL_INFO, "set_expand_version size is error");
        return;
    }
    QV_LOG(ELOG_LVL_INFO, "set_expand_version");
    int32_t mode = d.m_value[0].m_int_value;
    if (mode < CUSTOM_EXPAND_MODE_IDLE || mode >= CUSTOM_EXPAND_MODE_MAX) {
        QV_LOG(ELOG_LVL_ERROR, "set_expand_version mode %d is error", mode);
        return;
    }
    CustomArmInfo& c = QvBaseData::custom_arm_info;
    JointInfo* bus = QvBaseData::fdcan2_info;
    // The mode is stored before the search, so if no axis is found the mode is still the new one,
    // with online false. expand_entry then returns null and the move commands are refused.
    c.mode = (CustomExpandMode)mode;
    // Found again from the entries of this search only.
    c.online = false;
    if (mode == CUSTOM_EXPAND_MODE_LIFT) {
        c.lift_id = 0;
        // The loop does not stop at the first hit: with entries 2 and 5 online, both get the lift
        // limits and lift_id ends as 5. The joint search below breaks at its first hit and would
        // choose 2.
        for (int i = 0; i < 10; i++) {
            if (!bus[i].online)
                continue;
            c.lift_id = (uint8_t)i;
            c.online = true;
            bus[i].software_speed_max = LIFT_SPEED_MAX;
            bus[i].software_acc_max = LIFT_ACC_MAX;
            QV_LOG(ELOG_LVL_INFO, "QvBaseData::custom_arm_info.lift_id is %d", i);
        }
        // Id 0 stands for no lift found, which is why the simulated lift is placed at entry 1. It
        // also needs a position range, because jogs and range checks read pos_min and pos_max.
        if (c.lift_id == 0 && simulation()) {
            c.lift_id = 1;
            c.online = true;
            bus[1].software_speed_max = LIFT_SPEED_MAX;
            bus[1].software_acc_max = LIFT_ACC_MAX;
            bus[1].pos_min = 0;
            bus[1].pos_max = SIM_LIFT_POS_MAX;
            QV_LOG(ELOG_LVL_INFO, "QvBaseData::custom_arm_info.lift_id is %d", 1);
        }
    } else if (mode == CUSTOM_EXPAND_MODE_JOINT) {
        for (int i = 0; i < 10; i++) {
            QV_LOG(ELOG_LVL_INFO, "QvBaseData::fdcan2_info[%d].online = %d", i, (int)bus[i].online);
            if (!bus[i].online)
                continue;
            c.expand_id = (uint8_t)i;
            c.online = true;
            // A real joint takes its software limits from the figures in its own bus entry, where
            // a lift gets the fixed defaults.
            bus[i].software_speed_max = bus[i].speed_max;
            bus[i].software_acc_max = bus[i].acc_max;
            QV_LOG(ELOG_LVL_INFO, "QvBaseData::custom_arm_info.expand_id is %d", i);
            break;
        }
        // Here online is tested and not the id, because 0 is a valid id for a joint and is the one
        // the simulated axis uses.
        if (!c.online && simulation()) {
            c.expand_id = 0;
            c.online = true;
            bus[0].pos_min = SIM_JOINT_POS_MIN;
            bus[0].pos_max = SIM_JOINT_POS_MAX;
            bus[0].software_speed_max = SIM_JOINT_SPEED_MAX;
            bus[0].software_acc_max = SIM_JOINT_ACC_MAX;
            QV_LOG(ELOG_LVL_INFO, "QvBaseData::custom_arm_info.expand_id is %d", 0);
        }
    }
    QV_LOG(ELOG_LVL_INFO, "set_expand_version is %d", mode);
}

void set_expand_config(const ParamSetValueData& d)
{
    if (d.m_value.size() != 3) {
        QV_LOG(ELOG_LVL_INFO, "set_expand_config size is error");
        return;
    }
    // Acceleration comes first and speed second; the third value is only logged.
    float acc = d.m_value[0].m_float_value;
    float speed = d.m_value[1].m_float_value;
    QV_LOG(ELOG_LVL_INFO, "set_expand_config acc:%f,speed:%f,version:%f", acc, speed, d.m_value[2].m_float_value);
    // The generator takes these as its limits.
    if (!(acc >= 0 && acc < 1e30f) || !(speed >= 0 && speed < 1e30f)) {
        // Negative values, NaN and anything from 1e30 upwards end here, before a limit is stored.
        // The conditions are written as negated ranges because NaN fails every comparison.
        QV_LOG(ELOG_LVL_ERROR, "set_expand_config acc %f speed %f is error", acc, speed);
        return;
    }
    CustomArmInfo& c = QvBaseData::custom_arm_info;
    // Kept in the arm info even when no axis mode is selected. The bus entry, from which
    // expand_speed and expand_move take their limits, is updated only in the lift and joint modes.
    c.speed_max = speed;
    c.acc_max = acc;
    if (!expand_mode())
        return;
    int id = lift_mode() ? c.lift_id : c.expand_id;
    if (id > 9)
        return;
    // Reached without a look at the online flag, so the entry chosen by id gets the limits even
    // while no axis is usable.
    QvBaseData::fdcan2_info[id].software_speed_max = speed;
    QvBaseData::fdcan2_info[id].software_acc_max = acc;
}

// The axis a jog (or a position move) drives, or null: outside the lift and
// joint modes a zero speed stops the generator; an unusable entry is logged.
JointInfo* usable_axis(int32_t percent, bool jog)
{
    // The caller gets null in this case whether or not the generator was stopped, so it has
    // nothing further to do. The jog flag only chooses the text of the log lines below.
    if (!expand_mode()) {
        if (percent == 0)
            QvBaseData::qvOtg.stop();
        return nullptr;
    }
    int id = 0;
    JointInfo* e = expand_entry(&id);
    if (e != nullptr)
        return e;
    if (jog && lift_mode())
        QV_LOG(ELOG_LVL_ERROR, "set_lift_pos id is 0 QvBaseData::custom_arm_info.lift_id is %d", id);
    else if (jog)
        QV_LOG(ELOG_LVL_INFO, "expand_id id is 0 QvBaseData::custom_arm_info.expand_id is %d", id);
    else if (lift_mode())
        QV_LOG(ELOG_LVL_ERROR, "set_expand_pos id is offline QvBaseData::custom_arm_info.lift_id is %d", id);
    else
        QV_LOG(ELOG_LVL_ERROR, "expand_id id offline QvBaseData::custom_arm_info.expand_id is %d", id);
    return nullptr;
}

void set_expand_speed(const ParamSetValueData& d)
{
    if (!at_least(d, 2))
        return;
    int32_t source = d.m_value[0].m_int_value;
    int32_t percent = d.m_value[1].m_int_value;
    JointInfo* e = usable_axis(percent, true);
    if (e == nullptr)
        return;
    // Zero percent ends the jog by stopping the generator, before the direction test below, which
    // would otherwise send a zero speed towards pos_min.
    if (percent == 0) {
        QvBaseData::qvOtg.stop();
        return;
    }
    float speed = expand_speed(percent, *e);
    float target = e->pos_max;
    // A jog is a move to the end of the range, and the sign of the speed chooses the end. With -40
    // percent of 12500 the speed is -5000, so the target becomes pos_min and the generator gets
    // 5000.
    if (!(speed > 0)) {
        target = e->pos_min;
        speed = -speed;
    }
    QV_LOG(ELOG_LVL_INFO, "set_expand_pos speed %f target %f", speed, target);
    expand_move(source, *e, speed, target);
}

void set_expand_pos(const ParamSetValueData& d)
{
    if (!at_least(d, 3))
        return;
    int32_t source = d.m_value[0].m_int_value;
    int32_t percent = d.m_value[1].m_int_value;
    float target = d.m_value[2].m_float_value;
    JointInfo* e = usable_axis(percent, false);
    if (e == nullptr)
        return;
    float speed = expand_speed(percent, *e);
    QV_LOG(ELOG_LVL_INFO, "set_lift_pos speed %f info->speed_max %f", speed, e->software_speed_max);
    // In lift mode zero percent stops the generator outright. In joint mode the present position
    // becomes the target: a running generator is sent there, and an idle one is not started
    // because the speed is 0.
    if (percent == 0) {
        if (lift_mode()) {
            QvBaseData::qvOtg.stop();
            return;
        }
        // The axis holds where it is.
        target = e->pos;
    } else if (!(target >= e->pos_min && target <= e->pos_max)) {
        // A target outside the range is refused, not clamped, and NaN is refused too because the
        // range test is negated. The ends themselves are allowed.
        QV_LOG(ELOG_LVL_ERROR, "set_expand_pos target %f is outside %f to %f", target, e->pos_min, e->pos_max);
        return;
    }
    expand_move(source, *e, speed, target);
}

// ---------------------------------------------------------------- the table

struct Command {
    const char* text;
    // A plain function pointer, so the lambdas in the table must not capture anything; what a
    // handler needs comes from the sample or from shared state.
    void (*run)(const ParamSetValueData&);
};

// In the order of the comparisons; the first equal text wins.
const Command kCommands[] = {
    {"set_install_pose", set_install_pose},
    {"voltage_type", voltage_type},
    {"set_arm_run_mode", set_arm_run_mode},
    {"set_dynamic_compensation", [](const ParamSetValueData& d) { set_dynamics(d, false); }},
    {"set_dynamic_auto_compensation", [](const ParamSetValueData& d) { set_dynamics(d, true); }},
    {"set_sales_mode", set_sales_mode},
    {"set_lift_version", set_lift_version},
    {"clear_joint_odom", [](const ParamSetValueData&) { QV_LOG(ELOG_LVL_INFO, "clear_joint_odom"); }},
    {"start_drag_teach", start_drag_teach},
    {"stop_drag_teach", stop_drag_teach},
    {"run_drag_trajectory", run_drag_trajectory},
    {"pause_drag_trajectory", [](const ParamSetValueData&) { pause_or_continue(true); }},
    {"continue_drag_trajectory", [](const ParamSetValueData&) { pause_or_continue(false); }},
    {"stop_drag_trajectory", stop_drag_trajectory},
    {"drag_trajectory_origin", drag_trajectory_origin},
    {"start_multi_drag_teach", start_multi_drag_teach},
    {"set_stop_six_dimensional_force_auto_calibration",
     [](const ParamSetValueData& d) {
         six_force_stop();
         QV_LOG(ELOG_LVL_INFO, "%s", d.m_command.c_str());
     }},
    {"set_six_dimensional_force_calibration",
     [](const ParamSetValueData& d) { QV_LOG(ELOG_LVL_INFO, "%s", d.m_command.c_str()); }},
    {"set_tool_voltage", set_tool_voltage},
    {"set_tool_DO_state", set_tool_do_state},
    {"set_tool_IO_mode", set_tool_io_mode},
    {"set_start_drag", set_start_drag},
    {"get_soft_version", get_soft_version},
    {"set_expand_version", set_expand_version},
    {"set_expand_config", set_expand_config},
    {"stop_force_position", stop_force_position},
    {"set_robot", set_robot},
    {"set_update", set_update},
    {"start_update_joint", start_update_joint},
    {"set_gripper_route", set_gripper_route},
    {"set_tool_RS485_state", set_tool_rs485_state},
    {"modbus_tool_rtu_send", modbus_tool_rtu},
    {"set_gripper_state", set_gripper_state},
    {"set_gripper_position", set_gripper_position},
    {"set_gesture_sequence", [](const ParamSetValueData& d) { hand_sequence(d, ENDING_REG_HAND_GESTURE); }},
    {"set_action_sequence", [](const ParamSetValueData& d) { hand_sequence(d, ENDING_REG_HAND_SEQ); }},
    {"set_hand_speed", set_hand_speed},
    {"set_hand_force", set_hand_force},
    {"set_expand_speed", set_expand_speed},
    {"set_expand_pos", set_expand_pos},
    {"set_canfd_force_config", set_canfd_force_config},
    {"set_hybrid_force_control", set_hybrid_force_control},
    {"set_current_canfd_enable", set_current_canfd_enable},
    {"emergency_stop_state", emergency_stop_state},
};

} // namespace

// The handler runs in the thread that calls this and may wait there for the library or request
// lock. Nothing is returned, so a refusal shows only in the log, and a command that matches no
// entry is dropped without a line.
const std::function<void(ParameterConfig::ParamSetValueData)> func_param_config =
    [](ParameterConfig::ParamSetValueData d) {
        for (const Command& c : kCommands) {
            // The text must match exactly, including case: "set_tool_DO_state" is found and
            // "set_tool_do_state" is not.
            if (d.m_command == c.text) {
                c.run(d);
                return;
            }
        }
    };

// Selects the hand, writes the six angles to consecutive registers from
// ENDING_REG_HAND_FOLLOW_TARGET1 on, and returns 0 in every case. The target registers must
// therefore stay adjacent and in the order of the array.
int set_hand_follow(uint16_t type, std::array<uint16_t, 6> angles)
{
    use_hand();
    for (int i = 0; i < 6; i++)
        ending_write_reg((uint8_t)(ENDING_REG_HAND_FOLLOW_TARGET1 + i), angles[(size_t)i]);
    // Written after all six targets, so the hand is not told to operate on a half-updated set.
    // Type 1 sends 1 and every other type sends 2.
    ending_write_reg(ENDING_REG_HAND_OPERATE, type == 1 ? 1 : 2);
    return 0;
}
