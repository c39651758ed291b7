/*
 * Forms the layer between callers that work in degrees and a motion library that works in radians,
 * covering setup, kinematics, jogging, interpolation and force sensing. Joint arrays are copied
 * into local buffers and converted before the library sees them, and joint results are converted
 * on the way back. Feedback, TCP limits and the joint count come from the shared QvBaseData, and
 * the overspeed-checked inverse kinematics reports failures there through sys_err. Jog, drag and
 * interpolation calls come with separate initialize calls that pass the starting state to the
 * library.
 */
#include "qv_algorithm.h"

#include <cstring>
#include <map>

#include "force_sensor.h"
#include "force_sensor_drag.h"
#include "libalgo_interface.h"
#include "qvBase.h"
#include "qv_algorithm_observer.h"
#include "qv_algorithm_units.h"
#include "qv_log.h"
#include "robot_default_params.h"
#include "qvix_ikine.h"
#include "qvix_ikine_global.h"
#include "qvix_kinematics.h"
#include "qvix_mathfuncs.h"
#include "qvix_universal_kin.h"
#include "Interpolation.h"

using namespace qv_units;

// ---- configuration and feedback ----

int invoke_libalgo_init() { return libalgo_init(); }

// Several names may share one type, as "REV73_E" and "DI75" both give DI75. A name not in the
// table gives VO65, so the result alone cannot tell a real VO65 from an unknown model.
RobotType invoke_robot_type_of(const std::string& model)
{
    static const std::map<std::string, RobotType> kModels = {
        {"VO65", VO65},     {"DI75", DI75},       {"DUR63I", DUR63I},   {"ZUZ63OD", ZUZ63OD},
        {"DUD63", DOD63UV}, {"ZOD65", ZOD65},     {"RIV62", RIV62},     {"RAV72", RAV72},
        {"ZAD63", ZAD63},   {"REV73_E", DI75},    {"RID73_U", DI75},    {"UNIVERSA", UNIVERSAL},
    };
    auto it = kModels.find(model);
    return it == kModels.end() ? VO65 : it->second;
}

// Falls back to _B for an unknown name, with the same ambiguity as the model lookup.
SensorType invoke_sensor_type_of(const std::string& sensor)
{
    static const std::map<std::string, SensorType> kSensors = {
        {"B", _B}, {"ZF", _ZF}, {"6F", _SF}, {"6FB", ISF}};
    auto it = kSensors.find(sensor);
    return it == kSensors.end() ? _B : it->second;
}

// Returns the joint count for a model and sensor pair, or 0 when either name is unknown, the model
// has no defaults, or the pair is not allowed. For example, model "XYZ" resolves to VO65, but the
// name differs, so the answer is 0.
int invoke_robot_default_dof(const std::string& model, const std::string& sensor)
{
    RobotType type = invoke_robot_type_of(model);
    SensorType kind = invoke_sensor_type_of(sensor);
    // Unknown names map to the first entries; only their own names mean them.
    if ((type == VO65 && model != "VO65") || (kind == _B && sensor != "B"))
        return 0;
    const RobotDefaultParams* m = robot_default_params((uint32_t)type);
    if (m == nullptr)
        return 0;
    // The range test must stay ahead of the sensor_ok lookup, since it keeps the index inside the
    // table. Models marked any_sensor skip both tests.
    if (!m->any_sensor && ((uint32_t)kind >= ROBOT_DEFAULT_SENSOR_COUNT || !m->sensor_ok[kind]))
        return 0;
    return m->dof;
}

// Unknown names are not refused here: they select VO65 and _B. A caller that needs to reject them
// can first check that invoke_robot_default_dof does not return 0.
int invoke_libalgo_set_robot_type(std::string model, std::string sensor)
{
    return libalgo_set_robot_and_sensor_type(invoke_robot_type_of(model),
                                             invoke_sensor_type_of(sensor));
}

void invoke_libalgo_set_control_loop_period(float period) { libalgo_set_control_loop_period(period); }

float invoke_libalgo_get_control_loop_period() { return libalgo_get_control_loop_period(); }

// Converts the caller's table in place, so afterwards it holds radians. Passing the same table
// again without refilling it would convert the angles twice.
int invoke_libalgo_set_dh_params(DH* dh)
{
    for (int i = 0; i < ALGO_MAX_JOINTS; i++) {
        dh->alpha[i] = rad(dh->alpha[i]);
        dh->offset[i] = rad(dh->offset[i]);
    }
    libalgo_set_dh_params(dh);
    return 0;
}

namespace {

// Reads eight entries whatever the arm's joint count, so callers must supply eight floats even for
// a shorter arm.
void all8_to_rad(const float* in, float out[8])
{
    for (int i = 0; i < 8; i++)
        out[i] = rad(in[i]);
}

void all8_to_deg(const float in[8], float* out)
{
    for (int i = 0; i < 8; i++)
        out[i] = deg(in[i]);
}

} // namespace

// The keep call receives the caller's own degrees, while the library receives the converted copy.
// The other limit setters follow the same pattern, so a new limit needs both calls.
void invoke_libalgo_set_jointlim_max(const float* joint_max)
{
    qv_algorithm_keep_limit(LIMIT_POS_MAX, joint_max);
    float v[8];
    all8_to_rad(joint_max, v);
    libalgo_set_jointlim_max(v);
}

void invoke_libalgo_set_jointlim_min(const float* joint_min)
{
    qv_algorithm_keep_limit(LIMIT_POS_MIN, joint_min);
    float v[8];
    all8_to_rad(joint_min, v);
    libalgo_set_jointlim_min(v);
}

void invoke_libalgo_get_jointlim_max(float* joint_max)
{
    // Starting from zeros means any slot the library does not fill comes back as 0 degrees rather
    // than as stack contents.
    float v[8] = {};
    libalgo_get_jointlim_max(v);
    all8_to_deg(v, joint_max);
}

void invoke_libalgo_get_jointlim_min(float* joint_min)
{
    float v[8] = {};
    libalgo_get_jointlim_min(v);
    all8_to_deg(v, joint_min);
}

void invoke_libalgo_set_joint_vel_maxlim(const float* vel_max)
{
    qv_algorithm_keep_limit(LIMIT_VEL_MAX, vel_max);
    float v[8];
    all8_to_rad(vel_max, v);
    libalgo_set_joint_vel_maxlim(v);
}

void invoke_libalgo_set_joint_acc_maxlim(const float* acc_max)
{
    qv_algorithm_keep_limit(LIMIT_ACC_MAX, acc_max);
    float v[8];
    all8_to_rad(acc_max, v);
    libalgo_set_joint_acc_maxlim(v);
}

void invoke_libalgo_get_joint_vel_maxlim(float* vel_max) { libalgo_get_joint_vel_maxlim(vel_max); }

void invoke_libalgo_get_joint_acc_maxlim(float* acc_max) { libalgo_get_joint_acc_maxlim(acc_max); }

void invoke_libalgo_set_robot_install_angle(float u, float v, float h)
{
    Euler e = {rad(u), rad(v), rad(h)};
    libalgo_set_robot_install_angle(&e);
}

void invoke_libalgo_get_robot_install_angle(float* u, float* v, float* h)
{
    // All three outputs are required: if one is null, nothing is written and the library is not
    // asked.
    if (u == nullptr || v == nullptr || h == nullptr)
        return;
    Euler e = {};
    // The divisor is pi/180, so 1.5708 radians comes back as about 90 degrees.
    libalgo_get_robot_install_angle(&e);
    *u = (float)(e.rx / 0.017453292519943295);
    *v = (float)(e.ry / 0.017453292519943295);
    *h = (float)(e.rz / 0.017453292519943295);
}

// A tool carries both a frame and a load, and the two are sent together so that the payload mass
// and centre of mass change with the tool.
void invoke_libalgo_set_tool_cs_params(ToolFrame tool)
{
    Coord c = {tool.frame.x, tool.frame.y, tool.frame.z,
               tool.frame.rx, tool.frame.ry, tool.frame.rz};
    libalgo_set_tool_cs_params(&c);
    PayloadCfg p = {};
    p.mass = tool.load.load;
    p.com[0] = tool.load.cx;
    p.com[1] = tool.load.cy;
    p.com[2] = tool.load.cz;
    libalgo_set_payload_params(&p);
}

void invoke_libalgo_set_work_cs_params(BaseCoord work)
{
    Coord c;
    // The assertion compares sizes only. Reordering fields in either struct would still compile
    // and would silently mix up the axes in the copy below.
    static_assert(sizeof(c) == sizeof(work), "BaseCoord has the layout of Coord");
    std::memcpy(&c, &work, sizeof(c));
    libalgo_set_work_cs_params(&c);
}

// Copies the limits as they stand at the time of the call, so it has to be called again after
// arm_config changes. The initializers are positional and must follow the field order of TcpCfg.
void invoke_set_tcp_cpnfig()
{
    TcpCfg cfg = {QvBaseData::arm_config.tail_max_line_speed,
                  QvBaseData::arm_config.tail_max_line_acc,
                  QvBaseData::arm_config.tail_max_angular_speed,
                  QvBaseData::arm_config.tail_max_angular_acc};
    libalgo_set_tcp_config(&cfg);
}

int invoke_libalgo_set_safety_level(short level) { return libalgo_set_safety_level((uint16_t)level); }

int invoke_libalgo_set_dynamics_model_type(int type) { return libalgo_set_dynamics_model_type(type); }

int invoke_libalgo_get_dynamics_model_type() { return libalgo_get_dynamics_model_type(); }

// Flattens the per-joint parameters into the array layouts the library takes, sends them, then
// reads the values back purely to log them.
void invoke_libalgo_set_dynamics_identification_params(Dynamics_Parameter p)
{
    libalgo_set_dynamics_model_type(2);
    // Two blocks of seven: link factors in 0 to 6 and the p_tao_f factors in 7 to 13. Joint index
    // 2 therefore uses slots 2 and 9.
    float factor[14];
    for (int j = 0; j < 7; j++) {
        factor[j] = p.p_tao_link[j];
        factor[7 + j] = p.p_tao_f[j];
    }
    libalgo_set_drag_regulation_factor(factor);
    for (int j = 0; j < 6; j++)
        QV_LOG(ELOG_LVL_INFO, "dynamic %d fc %f fv %f vs %f of %f kf %f", j, p.fc[j], p.fv[j],
               p.vs[j], p.of[j], p.kf[j]);
    // The first 35 slots are grouped by joint, five values each; ki then fills 35 to 41 and kl 42
    // to 48. For joint index 2, fv lands in 5 * 2 + 1 = 11 and ki in 37.
    float params[49];
    for (int j = 0; j < 7; j++) {
        params[5 * j + 0] = p.fc[j];
        params[5 * j + 1] = p.fv[j];
        params[5 * j + 2] = p.vs[j];
        params[5 * j + 3] = p.of[j];
        params[5 * j + 4] = p.kf[j];
        params[35 + j] = p.ki[j];
        params[42 + j] = p.kl[j];
    }
    libalgo_set_dynamics_identification_params(params);
    // The source is indexed by coefficient first and the library's table by joint first, so this
    // transposes: coef[1][4] goes to threshold[4][1].
    float threshold[7][3];
    for (int j = 0; j < 7; j++)
        for (int b = 0; b < 3; b++)
            threshold[j][b] = p.coef[b][j];
    libalgo_set_user_collision_threshold(threshold);

    DynParam dp = {};
    libalgo_get_dynamics_params(&dp);
    for (int j = 0; j < 8; j++)
        QV_LOG(ELOG_LVL_INFO, "libalgo_get_dynamics_params %d k_g %f k_f %f k_l %f k_i %f", j,
               dp.k_g[j], dp.k_f[j], dp.k_l[j], dp.k_i[j]);
    // The library keeps seven joints; the eighth row stays the zero the
    // buffer was given.
    float back[8][3] = {};
    libalgo_get_user_collision_threshold(back);
    for (int j = 0; j < 8; j++)
        QV_LOG(ELOG_LVL_INFO, "libalgo_get_user_collision_threshold %d %f %f %f", j, back[j][0],
               back[j][1], back[j][2]);
    QV_LOG(ELOG_LVL_INFO, "robot_type %d sensor_type %d", libalgo_get_robot_type(),
           libalgo_get_sensor_type());
}

// Builds one snapshot of commanded and measured joint state from QvBaseData and hands it to the
// library, with angles and speeds changed from degrees to radians.
void invoke_libalgo_update_feedback_data()
{
    int n = libalgo_get_rbt_dof();
    // The loop below handles at most seven joints. A larger count returns early and leaves the
    // library with its previous feedback.
    if (n > 7)
        return;
    RobotState s;
    // Joints beyond the arm's count are never written below, so they must start as zero.
    std::memset(&s, 0, sizeof(s));
    int16_t enabled = 0;
    for (int j = 0; j < n; j++) {
        const JointInfo& ji = QvBaseData::joint_info[j];
        s.ref_position[j] = rad(QvBaseData::joints_cmd[j]);
        s.fb_position[j] = rad(ji.pos);
        s.fb_velocity[j] = rad(ji.speed);
        // Scales by a thousandth: a reading of 1500 is passed on as 1.5.
        s.fb_current[j] = (float)(ji.current * 0.001);
        s.fb_temperature[j] = ji.temperature;
        s.fb_voltage[j] = ji.voltage;
        // One bit per joint, set while that joint reports itself enabled.
        if (ji.en_flag != 0)
            enabled = (int16_t)(enabled | (1 << j));
    }
    // With only joints 0 and 2 enabled the mask is 1 | 4 = 5.
    s.joint_enable_state = enabled;
    libalgo_update_feedback_data(&s);
}

// ---- kinematics, dynamics and safety ----

Pose invoke_forward_kinematics(const float* joints)
{
    float q[7];
    joints_to_rad(joints, q, 7);
    Pose p = forward_kinematics(q);
    // The Euler angles are recomputed from the quaternion, so both describe the same orientation
    // in the returned pose.
    p.euler = quat_to_euler(p.quaternion.w, p.quaternion.x, p.quaternion.y, p.quaternion.z);
    return p;
}

Matrix invoke_forward_kinematics_e(const float* joints)
{
    float q[7];
    joints_to_rad(joints, q, 7);
    return forward_kinematics_e(q);
}

Pose invoke_forward_kinematics_for_unity(const float* joints)
{
    float q[7];
    joints_to_rad(joints, q, 7);
    return forward_kinematics_for_unity(q).pose;
}

namespace {

// Shared solver path for both public inverse kinematics calls; they differ in the search strategy
// they pass. q_in is the starting joint position in degrees. A result of 0 means q_out holds
// degrees; any other value is the solver's own code, and q_out must not be read as a solution.
int ik(const float* q_in, const Pose* target, float* q_out, uint8_t flag, int strategy)
{
    float q[7];
    joints_to_rad(q_in, q, 7);
    // The strategy is set again before every solve because the two callers want different ones,
    // and a value left by the other would otherwise still apply. Arms with another joint count
    // ignore the argument.
    if (QvBaseData::dof == 7)
        ikine_set_7dof_solver_search_strategy(strategy);
    int r = inverse_kinematics(q, target, q_out, flag);
    if (r != 0)
        return r;
    joints_to_deg_in_place(q_out);
    return 0;
}

} // namespace

// Solves, then rejects a solution that lies too far from q_in for the joint speed limits. It
// returns the solver's code on a failed solve and -3 on overspeed, recording a matching sys_err in
// each case. Success does not clear an earlier sys_err.
int invoke_inverse_kinematics_with_judgment_overspeed(const float* q_in, const Pose* target,
                                                      float* q_out, uint8_t flag)
{
    int r = ik(q_in, target, q_out, flag, 1);
    if (r != 0) {
        QV_LOG(ELOG_LVL_ERROR, "ENUM_IK_ERROR error");
        QvBaseData::sys_err = ENUM_IK_ERROR;
        return r;
    }
    float from[7];
    float to[7];
    joints_to_rad(q_in, from, 7);
    // ik has already turned q_out into degrees, so it is converted back for the check, which takes
    // radians.
    joints_to_rad(q_out, to, 7);
    if (joint_overspeed_judgment(from, to, 5) != 0) {
        QvBaseData::sys_err = ENUM_OVERSPEED_ERROR;
        QV_LOG(ELOG_LVL_ERROR, "q_in %f %f %f %f %f %f", q_in[0], q_in[1], q_in[2], q_in[3],
               q_in[4], q_in[5]);
        QV_LOG(ELOG_LVL_ERROR, "q_out %f %f %f %f %f %f", q_out[0], q_out[1], q_out[2], q_out[3],
               q_out[4], q_out[5]);
        QV_LOG(ELOG_LVL_ERROR, "over speed");
        // q_out still holds the rejected solution in degrees, so callers must go by the return
        // value before moving.
        return -3;
    }
    return 0;
}

// Uses strategy 0, makes no speed check and leaves sys_err alone, so the caller has to handle a
// nonzero result itself.
int invoke_inverse_kinematics(const float* q_in, const Pose* target, float* q_out, uint8_t flag)
{
    return ik(q_in, target, q_out, flag, 0);
}

// Lets callers run the speed check with their own ratio on two joint sets in degrees. The
// overspeed-checked solve above treats any nonzero result as too fast.
int invoke_joint_overspeed_judgment(const float* q_current, const float* q_solve, float ratio)
{
    float a[7];
    float b[7];
    joints_to_rad(q_current, a, 7);
    joints_to_rad(q_solve, b, 7);
    return joint_overspeed_judgment(a, b, ratio);
}

int invoke_kin_robot_singularity_analyse(const float* q)
{
    float r[7];
    joints_to_rad(q, r, 7);
    return kin_robot_singularity_analyse(r, "machine", nullptr);
}

Coord invoke_work_coordinate_system_calibration(multi_joint joints[3])
{
    for (int p = 0; p < 3; p++)
        for (int j = 0; j < 7; j++)
            joints[p].joint[j] = rad(joints[p].joint[j]);
    // The library has no work-frame calibration: the frame stays the identity.
    return Coord{0, 0, 0, 0, 0, 0};
}

int invoke_sf_check_error() { return 0; }

// ---- jog, step and streaming ----

int invoke_singnal_joint_init(float angle, float ratio)
{
    initialize_one_joint_press_the_button(rad(angle), ratio);
    return 0;
}

int invoke_singnal_joint_working(int joint, TEACH_DIRECTION dir, TEACH_STATE state, float* speed,
                                 float* angle)
{
    // The library's results arrive through speed and angle and are then converted in the caller's
    // memory, so neither pointer may be null.
    int r = one_joint_press_the_button(joint, dir, state, speed, angle);
    *speed = deg(*speed);
    *angle = deg(*angle);
    // Collapses the library's state to a flag: 2 becomes 1, and every other value becomes 0. The
    // position and attitude jogs below report in the same way.
    return r == 2 ? 1 : 0;
}

int invoke_position_init(Pose start, float ratio)
{
    initialize_teach_position(start, ratio);
    return 0;
}

int invoke_attitude_init(Pose start, float ratio)
{
    initialize_teach_attitude(start, ratio);
    return 0;
}

int invoke_teach_position(COORDINATE_SYSTERM_MODE mode, const float* joints, const int* signals,
                          TEACH_STATE state, float* linear_speed, Pose* target)
{
    float q[8];
    joints_to_rad(joints, q, 8);
    // mode, signals, state and the two output pointers pass straight through; only the joint
    // angles need converting.
    return teach_position(mode, q, signals, state, linear_speed, target) == 2 ? 1 : 0;
}

int invoke_teach_attitude(COORDINATE_SYSTERM_MODE mode, const int* signals, TEACH_STATE state,
                          float* angular_speed, Pose* target)
{
    return teach_attitude(mode, signals, state, angular_speed, target) == 2 ? 1 : 0;
}

Pose invoke_step_position(float* joints, COORDINATE_SYSTERM_MODE mode,
                          COORDINATE_SYSTERM_DIRECTION dir, float length)
{
    float q[8];
    joints_to_rad(joints, q, 8);
    return step_position(q, mode, dir, length);
}

Pose invoke_step_attitude(float* joints, COORDINATE_SYSTERM_MODE mode,
                          COORDINATE_SYSTERM_DIRECTION dir, float angle)
{
    float q[8];
    joints_to_rad(joints, q, 8);
    return step_attitude(q, mode, dir, angle);
}

int invoke_initialize_Interpolation_Joint(float* joints)
{
    float q[8];
    joints_to_rad(joints, q, 8);
    initialize_Interpolation_Joint(q);
    return 0;
}

void invoke_initialize_Interpolation_Cartesian(float* joints)
{
    float q[8];
    joints_to_rad(joints, q, 8);
    initialize_Interpolation_Cartesian(q);
}

// Interpolates between two joint sets in degrees. The inputs are converted into copies, so a and b
// are unchanged, unlike in the Cartesian variant.
TRAJECTORY_OUT invoke_Interpolation(int flag, float t1, float t2, float* a, float* b)
{
    float qa[8];
    float qb[8];
    joints_to_rad(a, qa, 8);
    joints_to_rad(b, qb, 8);
    // The library takes the joint sets before the times, the reverse of this wrapper's parameter
    // order. All are plain positional arguments, so keep the swap in mind when editing.
    TRAJECTORY_OUT out = Interpolation(flag, qa, qb, t1, t2);
    trajectory_out_to_deg(&out);
    return out;
}

// a and b are both input and output. Each must hold ten floats, because a whole Pose is read from
// it, although only the first seven are written back.
TRAJECTORY_OUT invoke_Interpolation_Cartesian(int flag, float t1, float t2, float* a, float* b)
{
    // Position and quaternion ride in the first seven slots, as in a Pose.
    Pose pa;
    Pose pb;
    static_assert(sizeof(Pose) == 10 * sizeof(float), "Pose is ten floats");
    std::memcpy(&pa, a, sizeof(pa));
    std::memcpy(&pb, b, sizeof(pb));
    TRAJECTORY_OUT out = Interpolation_Cartesian(flag, t1, t2, &pa, &pb);
    // The interpolator may shorten a target or flip its quaternion.
    std::memcpy(a, &pa, 7 * sizeof(float));
    // Copying seven floats leaves slots 7 to 9 of the caller's array as they were passed in.
    std::memcpy(b, &pb, 7 * sizeof(float));
    return out;
}

// ---- force control ----

int invoke_initialize_drag_teaching()
{
    initialize_drag_teaching();
    return 0;
}

Pose invoke_libalgo_force_sensor_drag_teaching(float* joints, COORDINATE_SYSTERM_MODE mode,
                                               const uint8_t* axis_modes, uint8_t virtual_wall)
{
    float q[7];
    joints_to_rad(joints, q, 7);
    int32_t modes[6];
    // The modes arrive as bytes while the library takes 32-bit integers, so they are widened one
    // at a time; a block copy would pack four modes into one entry.
    for (int i = 0; i < 6; i++)
        modes[i] = axis_modes[i];
    return libalgo_force_sensor_drag_teaching(q, mode, modes, virtual_wall);
}

void invoke_libalgo_get_origin_calibration_force(float* force)
{
    libalgo_get_origin_calibration_force(force);
}

// Takes one raw force reading with the joint angles at that moment and returns the compensated
// force in up to three frames. Any output pointer may be null if that frame is not wanted. The
// return value is always 0.
int invoke_force_data_takeoff_extra_force_choose_coordinate_system(float* joints, float* force,
                                                                    float* f_sensor, float* f_work,
                                                                    float* f_tool)
{
    qv_algorithm_keep_force(joints, force);
    // The compensation call below receives only joint angles, so the reading has to be handed over
    // first for the result to belong to this sample.
    set_force_sensor_data(force);
    float q[7];
    joints_to_rad(joints, q, 7);
    FORCE_DATA_PURE d = force_data_takeoff_extra_force_choose_coordinate_system(q);
    if (f_sensor != nullptr)
        std::memcpy(f_sensor, d.f_sensor, sizeof(d.f_sensor));
    if (f_work != nullptr)
        std::memcpy(f_work, d.f_work, sizeof(d.f_work));
    if (f_tool != nullptr)
        std::memcpy(f_tool, d.f_tool, sizeof(d.f_tool));
    return 0;
}

// Calibrates the sensor from four poses, each pairing joint angles in degrees with the force
// measured there. The order matters: force_data[p] must have been taken at target[p]. The result
// is the library's code, to be compared with SUCCESSFUL_CALIBRATION rather than tested as true or
// false.
uint8_t invoke_libalgo_set_sensor_calibration_data(const FORCE_SET_POSE* data)
{
    sensor_calibration rec;
    std::memset(&rec, 0, sizeof(rec));
    for (int p = 0; p < 4; p++) {
        joints_to_rad(data->target[p], rec.joint_angle[p].joint, 7);
        std::memcpy(rec.f_6[p].f, data->force_data[p], sizeof(rec.f_6[p].f));
    }
    // Logs what the library is about to receive, so the joint angles appear in radians, not in the
    // degrees the caller supplied.
    for (int p = 0; p < 4; p++) {
        const float* j = rec.joint_angle[p].joint;
        const float* f = rec.f_6[p].f;
        QV_LOG(ELOG_LVL_INFO, "sensor_calibration joint %d %f %f %f %f %f %f", p, j[0], j[1], j[2],
               j[3], j[4], j[5]);
        QV_LOG(ELOG_LVL_INFO, "sensor_calibration force %d %f %f %f %f %f %f", p, f[0], f[1], f[2],
               f[3], f[4], f[5]);
    }
    int result = libalgo_set_sensor_calibration_data(&rec);
    QV_LOG(ELOG_LVL_INFO, "calibration_result %d", result);
    if (result != SUCCESSFUL_CALIBRATION)
        QV_LOG(ELOG_LVL_ERROR, "sensor_calibration failed %d", result);
    // Only the low eight bits of the code reach the caller; the log lines above hold the full
    // value.
    return (uint8_t)result;
}
