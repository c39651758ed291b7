/*
 * Keeps the robot's configuration and latest feedback in one file-static record that the exported
 * functions write and read by copy. Choosing a model zeroes that record and loads the model's
 * defaults, so tool, work frame, payload, mounting and user limits have to be set after it.
 * Setters for frames and mounting also compute the matrices and gravity vector that belong to
 * them, which keeps the getters plain copies. Joint feedback arrives in the user convention and is
 * stored with the DH offsets added, while a second copy stays unshifted. Most pointer arguments
 * may be null, in which case the call does nothing.
 */
#include "libalgo_interface.h"

#include <math.h>
#include <string.h>

#include "qvix_mathfuncs.h"
#include "robot_default_params.h"

namespace {

constexpr int kJoints = ALGO_MAX_JOINTS;
constexpr int kDhSetJoints = 7; // the application's DH records carry seven joints
constexpr double kPi = 3.14159265358979323846264338327950288;

// tool_matrix, work_to_base_matrix, install_matrix and gravity are derived from tool, work and
// install_angle. Change them only together, as the setters do, or the getters will disagree with
// each other.
struct RobotRecord {
    DH dh;
    RobotType robot_type;
    SensorType sensor_type;
    PayloadCfg payload;
    TcpCfg tcp;
    JointCfgData joint[kJoints];
    RobotState feedback; // positions in the modeling convention
    Euler install_angle;
    Coord tool;
    Coord work;
    Matrix tool_matrix;
    Matrix work_to_base_matrix;
    Matrix install_matrix;
    DynParam dyn;
    float direction[kJoints];
    float collision_threshold[7][3];
    float planning_joint_cmd[kJoints];
    float planning_joint_cur[kJoints]; // user convention
    int16_t dof;
    float period;
    float gravity[3];
    uint16_t safety_level;
    int32_t system_all_dof;
    int32_t avoid_singularity;
    int32_t dynamics_model_type;
};

// Static storage starts zeroed, so dof is 0 until a model loads and loops over the active joints
// do nothing.
RobotRecord robot;
// Snapshots of the last model that loaded; a reset does not clear them.
DH dh_default;
DynParam dyn_param_default;

// Number of active joints, held to 0..8 so that loops and copies sized by it stay inside the
// eight-slot arrays.
int dof_joints()
{
    const int n = robot.dof;
    return n < 0 ? 0 : (n > kJoints ? kJoints : n);
}

// Computed in double and rounded once, so limits and DH angles carry only a single rounding to
// float.
float deg_to_rad(double deg)
{
    return static_cast<float>(deg * kPi / 180.0);
}

Matrix identity4()
{
    return unit_matrix(4);
}

// Homogeneous transform with rotation R and translation (x, y, z): it takes coordinates given in
// the described frame to its parent. Clearing T first supplies the zeros of the bottom row.
Matrix frame_matrix(float x, float y, float z, float rx, float ry, float rz)
{
    const Matrix R = euler_to_matrix(rx, ry, rz);
    Matrix T;
    memset(&T, 0, sizeof(T));
    T.irow = 4;
    T.iline = 4;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            T.data[i][j] = R.data[i][j];
    T.data[0][3] = x;
    T.data[1][3] = y;
    T.data[2][3] = z;
    T.data[3][3] = 1.0f;
    return T;
}

} // namespace

extern "C" {

// Fills the record from the model table and returns 0, or -1 for an unknown model or a sensor the
// model does not accept. Both checks come before the first write, so a refusal leaves the record
// and the default snapshots untouched. The DH compensation values are not written here.
int lib_internal_set_robot_default_config(uint32_t type, uint32_t sensor)
{
    const RobotDefaultParams* m = robot_default_params(type);
    if (m == nullptr)
        return -1;
    // any_sensor skips the table lookup. Otherwise the range test must stand before the index into
    // sensor_ok.
    if (!m->any_sensor && (sensor >= ROBOT_DEFAULT_SENSOR_COUNT || !m->sensor_ok[sensor]))
        return -1;

    const int dof = m->dof;
    for (int j = 0; j < kJoints; ++j) {
        robot.dh.d[j] = m->d[j];
        robot.dh.a[j] = m->a[j];
        robot.dh.alpha[j] = deg_to_rad(m->alpha_deg[j]);
        robot.dh.offset[j] = deg_to_rad(m->offset_deg[j]);
    }
    // Has to follow the loop above, which writes the general value into the same slot. The last
    // active joint is dof - 1, so index 5 on a six-joint arm.
    if (m->flange_by_sensor)
        robot.dh.d[dof - 1] = m->flange_d[sensor];
    if (m->first_d_by_sensor)
        robot.dh.d[0] = m->first_d[sensor];
    robot.dof = static_cast<int16_t>(dof);

    for (int j = 0; j < kJoints; ++j) {
        robot.joint[j].jointlim_max = deg_to_rad(m->pos_max_deg[j]);
        robot.joint[j].jointlim_min = deg_to_rad(m->pos_min_deg[j]);
        robot.joint[j].joint_vel_maxlim = deg_to_rad(m->vel_deg[j]);
        robot.joint[j].joint_acc_maxlim = deg_to_rad(m->acc_deg[j]);
        robot.direction[j] = m->direction[j];
    }
    robot.tcp = robot_default_tcp;

    // Cleared first so that links past n_links read as zero rather than keeping the previous
    // model's values.
    memset(robot.dyn.link_dyn_param, 0, sizeof(robot.dyn.link_dyn_param));
    for (int l = 0; l < m->n_links; ++l)
        for (int k = 0; k < ROBOT_DEFAULT_LINK_VALUES; ++k)
            robot.dyn.link_dyn_param[l * ROBOT_DEFAULT_LINK_VALUES + k] = m->links[l][k];
    // Replaces the last link's whole block with the one for the fitted sensor. With ten values per
    // link and six joints, that is entries 50 to 59.
    if (m->flange_links != nullptr) {
        const float* v = m->flange_links[robot_default_flange_variant(sensor)];
        for (int k = 0; k < ROBOT_DEFAULT_LINK_VALUES; ++k)
            robot.dyn.link_dyn_param[(dof - 1) * ROBOT_DEFAULT_LINK_VALUES + k] = v[k];
    }

    // Taken after the sensor-dependent overrides, so restoring the defaults brings back the values
    // for this sensor too.
    dh_default = robot.dh;
    dyn_param_default = robot.dyn;
    return 0;
}

// Full reset followed by a model load. Whatever the user configured before is lost, even when the
// load then fails with -1; in that case dof stays 0 while the type getters still report the
// requested selectors.
int libalgo_set_robot_and_sensor_type(RobotType type, SensorType sensor)
{
    memset(&robot, 0, sizeof(robot));
    robot.period = 0.002f;
    robot.gravity[0] = 0.0f;
    robot.gravity[1] = 0.0f;
    robot.gravity[2] = -9.81f;
    // The zeroed tool, work and install settings mean "no offset", whose matrix is the identity;
    // the all-zero matrix left by memset would collapse every point.
    robot.tool_matrix = identity4();
    robot.work_to_base_matrix = identity4();
    robot.install_matrix = identity4();
    robot.robot_type = type;
    robot.sensor_type = sensor;
    return lib_internal_set_robot_default_config(static_cast<uint32_t>(type), static_cast<uint32_t>(sensor));
}

int libalgo_init(void)
{
    return libalgo_set_robot_and_sensor_type(VO65, _B);
}

int libalgo_clear(void)
{
    return libalgo_init();
}

int libalgo_get_robot_type(void)
{
    return robot.robot_type;
}

int libalgo_get_sensor_type(void)
{
    return robot.sensor_type;
}

int libalgo_get_rbt_dof(void)
{
    return static_cast<uint16_t>(robot.dof);
}

// Stores the mounting angles with their rotation matrix and re-expresses gravity in the tilted
// base frame.
void libalgo_set_robot_install_angle(const Euler* angle)
{
    if (angle == nullptr)
        return;
    robot.install_angle = *angle;
    robot.install_matrix = frame_matrix(0.0f, 0.0f, 0.0f, angle->rx, angle->ry, angle->rz);
    // Gravity is the transposed mounting rotation applied to (0, 0, -9.81), that is, -9.81 times
    // the third row of Rz * Ry * Rx. rz therefore drops out. Hanging upside down with rx = pi
    // gives cx = -1 and gravity[2] = +9.81.
    const float cx = cosf(angle->rx), sx = sinf(angle->rx);
    const float cy = cosf(angle->ry), sy = sinf(angle->ry);
    robot.gravity[0] = 9.81f * sy;
    robot.gravity[1] = -9.81f * cy * sx;
    robot.gravity[2] = -9.81f * cy * cx;
}

void libalgo_get_robot_install_angle(Euler* angle)
{
    if (angle != nullptr)
        *angle = robot.install_angle;
}

void libalgo_get_robot_install_angle_matrix(Matrix* m)
{
    if (m != nullptr)
        *m = robot.install_matrix;
}

void libalgo_get_robot_gravity_acc(float gravity[3])
{
    if (gravity != nullptr)
        memcpy(gravity, robot.gravity, sizeof(robot.gravity));
}

void libalgo_set_payload_params(const PayloadCfg* payload)
{
    if (payload != nullptr)
        robot.payload = *payload;
}

void libalgo_get_payload_params(PayloadCfg* payload)
{
    if (payload != nullptr)
        *payload = robot.payload;
}

// The matrix is rebuilt with the parameters, so tool poses and tool_matrix stay in step.
void libalgo_set_tool_cs_params(const Coord* tool)
{
    if (tool == nullptr)
        return;
    robot.tool = *tool;
    robot.tool_matrix = frame_matrix(tool->x, tool->y, tool->z, tool->rx, tool->ry, tool->rz);
}

void libalgo_get_tool_cs_params(Coord* tool)
{
    if (tool != nullptr)
        *tool = robot.tool;
}

void libalgo_get_tool_cs_matrix(Matrix* m)
{
    if (m != nullptr)
        *m = robot.tool_matrix;
}

// Stores the work frame as given together with its inverse transform, built directly from the
// transposed rotation instead of a general matrix inversion.
void libalgo_set_work_cs_params(const Coord* work)
{
    if (work == nullptr)
        return;
    robot.work = *work;
    // Kept inverted: every cycle maps base poses into the work frame.
    const Matrix R = euler_to_matrix(work->rx, work->ry, work->rz);
    const float p[3] = {work->x, work->y, work->z};
    Matrix W;
    memset(&W, 0, sizeof(W));
    W.irow = 4;
    W.iline = 4;
    // Swapped indices transpose R, and the last column becomes -R^T * p. With the work origin at
    // (1, 0, 0) and rz = 90 degrees, the base point (1, 2, 0) maps to (2, 0, 0).
    for (int i = 0; i < 3; ++i) {
        double acc = 0.0;
        for (int j = 0; j < 3; ++j) {
            W.data[i][j] = R.data[j][i];
            acc += R.data[j][i] * p[j];
        }
        W.data[i][3] = static_cast<float>(-acc);
    }
    W.data[3][3] = 1.0f;
    robot.work_to_base_matrix = W;
}

void libalgo_get_work_cs_params(Coord* work)
{
    if (work != nullptr)
        *work = robot.work;
}

void libalgo_get_work_cs_to_base_matrix(Matrix* m)
{
    if (m != nullptr)
        *m = robot.work_to_base_matrix;
}

// Accepts levels 0 to 8; a higher one returns -1 and keeps the current level.
int libalgo_set_safety_level(uint16_t level)
{
    if (level > 8)
        return -1;
    robot.safety_level = level;
    return 0;
}

int libalgo_get_safety_level(void)
{
    return robot.safety_level;
}

// Replaces only the nominal parameters of the first seven joints. The compensation values and the
// eighth slot keep their contents.
void libalgo_set_dh_params(const DH* dh)
{
    if (dh == nullptr)
        return;
    for (int j = 0; j < kDhSetJoints; ++j) {
        robot.dh.d[j] = dh->d[j];
        robot.dh.a[j] = dh->a[j];
        robot.dh.alpha[j] = dh->alpha[j];
        robot.dh.offset[j] = dh->offset[j];
    }
}

void libalgo_get_dh_value(DH* dh)
{
    if (dh != nullptr)
        *dh = robot.dh;
}

// Counterpart of the nominal setter: writes the err fields alone. The matching getter likewise
// leaves the other fields of the caller's record as they were.
void libalgo_set_dh_compensation_value(const DH* dh)
{
    if (dh == nullptr)
        return;
    for (int j = 0; j < kDhSetJoints; ++j) {
        robot.dh.err_d[j] = dh->err_d[j];
        robot.dh.err_a[j] = dh->err_a[j];
        robot.dh.err_alpha[j] = dh->err_alpha[j];
        robot.dh.err_theta[j] = dh->err_theta[j];
    }
}

void libalgo_get_dh_compensation_value(DH* dh)
{
    if (dh == nullptr)
        return;
    for (int j = 0; j < kDhSetJoints; ++j) {
        dh->err_d[j] = robot.dh.err_d[j];
        dh->err_a[j] = robot.dh.err_a[j];
        dh->err_alpha[j] = robot.dh.err_alpha[j];
        dh->err_theta[j] = robot.dh.err_theta[j];
    }
}

// Copies the entire record, so the compensation values also return to what they were when the
// model loaded.
void libalgo_set_dh_params_default(void)
{
    robot.dh = dh_default;
}

void libalgo_get_dh_params_default(DH* dh)
{
    if (dh != nullptr)
        *dh = dh_default;
}

// Returns 1 when the nominal parameters of the active joints match the loaded model. Compensation
// values are not compared, and with no active joints the answer is 1.
int libalgo_check_dh_params_is_default(void)
{
    const int n = dof_joints();
    for (int j = 0; j < n; ++j) {
        const float diff[4] = {robot.dh.a[j] - dh_default.a[j], robot.dh.d[j] - dh_default.d[j],
                               robot.dh.alpha[j] - dh_default.alpha[j],
                               robot.dh.offset[j] - dh_default.offset[j]};
        // The negated test makes a value that is not a number count as changed, which a plain >=
        // comparison would miss.
        for (float v : diff)
            if (!(fabs(static_cast<double>(v)) < 1e-10))
                return 0;
    }
    return 1;
}

// The caller's array holds ten floats per active joint, so 60 for a six-joint arm. Links beyond
// the active joints are not touched, and before a model loads nothing is copied.
void libalgo_set_link_dynamics_params(const float* params)
{
    if (params != nullptr)
        memcpy(robot.dyn.link_dyn_param, params, sizeof(float) * 10 * dof_joints());
}

void libalgo_get_link_dynamics_params(float* params)
{
    if (params != nullptr)
        memcpy(params, robot.dyn.link_dyn_param, sizeof(float) * 10 * dof_joints());
}

// Restores the link values alone; joint friction terms and the k factors stay as set.
void libalgo_set_link_dynamics_params_default(void)
{
    memcpy(robot.dyn.link_dyn_param, dyn_param_default.link_dyn_param, sizeof(float) * 10 * dof_joints());
}

void libalgo_get_link_dynamics_params_default(float* params)
{
    if (params != nullptr)
        memcpy(params, dyn_param_default.link_dyn_param, sizeof(float) * 10 * dof_joints());
}

void libalgo_get_dynamics_params(DynParam* param)
{
    if (param != nullptr)
        *param = robot.dyn;
}

// Expects 49 floats: five per joint for seven joints, then seven k_i, then seven k_l. Joint index
// 2 thus takes entries 10 to 14, 37 and 44.
void libalgo_set_dynamics_identification_params(const float* params)
{
    if (params == nullptr)
        return;
    for (int j = 0; j < 7; ++j) {
        for (int k = 0; k < 5; ++k)
            robot.dyn.joint_param[j][k] = params[5 * j + k];
        robot.dyn.k_i[j] = params[35 + j];
        robot.dyn.k_l[j] = params[42 + j];
    }
}

// The first seven entries go to k_g and the next seven to k_f.
void libalgo_set_drag_regulation_factor(const float factor[14])
{
    if (factor == nullptr)
        return;
    for (int j = 0; j < 7; ++j) {
        robot.dyn.k_g[j] = factor[j];
        robot.dyn.k_f[j] = factor[7 + j];
    }
    // A vanishing model-torque factor would switch drag compensation off.
    const int n = dof_joints();
    // Compared by magnitude: 0.0005 becomes 1, while -0.5 is kept. Only active joints are
    // adjusted.
    for (int j = 0; j < n; ++j)
        if (fabs(static_cast<double>(robot.dyn.k_g[j])) < 0.001)
            robot.dyn.k_g[j] = 1.0f;
}

// Anything other than 2 selects model 1, and the stored choice is returned. After a reset the
// getter reports 0 until this has been called.
int libalgo_set_dynamics_model_type(int type)
{
    robot.dynamics_model_type = (type == 2) ? 2 : 1;
    return robot.dynamics_model_type;
}

int libalgo_get_dynamics_model_type(void)
{
    return robot.dynamics_model_type;
}

// Period in seconds; choosing a model sets it back to 0.002.
void libalgo_set_control_loop_period(float period)
{
    robot.period = period;
}

float libalgo_get_control_loop_period(void)
{
    return robot.period;
}

void libalgo_set_tcp_config(const TcpCfg* cfg)
{
    if (cfg != nullptr)
        robot.tcp = *cfg;
}

// Hands back the caller's own pointer, never one into the record, so changes to the result do not
// alter the configuration.
TcpCfg* libalgo_get_tcp_config(TcpCfg* cfg)
{
    if (cfg != nullptr)
        *cfg = robot.tcp;
    return cfg;
}

void libalgo_set_joint_config(int16_t joint, const JointCfgData* cfg)
{
    if (cfg != nullptr && joint >= 0 && joint < kJoints)
        robot.joint[joint] = *cfg;
}

// For an index outside 0..7 the output is left unwritten, with no error reported.
void libalgo_get_joint_config(int16_t joint, JointCfgData* cfg)
{
    if (cfg != nullptr && joint >= 0 && joint < kJoints)
        *cfg = robot.joint[joint];
}

// Generates a setter and getter pair for one member of the joint limits. Both cover eight entries
// whatever the arm's joint count, so the caller's array must have that size.
#define JOINT_MEMBER_ACCESS(setter, getter, member)                                                    \
    void setter(const float lim[8])                                                                    \
    {                                                                                                  \
        if (lim != nullptr)                                                                            \
            for (int j = 0; j < kJoints; ++j)                                                          \
                robot.joint[j].member = lim[j];                                                        \
    }                                                                                                  \
    void getter(float lim[8])                                                                          \
    {                                                                                                  \
        if (lim != nullptr)                                                                            \
            for (int j = 0; j < kJoints; ++j)                                                          \
                lim[j] = robot.joint[j].member;                                                        \
    }

JOINT_MEMBER_ACCESS(libalgo_set_jointlim_max, libalgo_get_jointlim_max, jointlim_max)
JOINT_MEMBER_ACCESS(libalgo_set_jointlim_min, libalgo_get_jointlim_min, jointlim_min)
JOINT_MEMBER_ACCESS(libalgo_set_joint_vel_maxlim, libalgo_get_joint_vel_maxlim, joint_vel_maxlim)
JOINT_MEMBER_ACCESS(libalgo_set_joint_acc_maxlim, libalgo_get_joint_acc_maxlim, joint_acc_maxlim)

#undef JOINT_MEMBER_ACCESS

void libalgo_get_modeling_jointlim_max(float lim[8])
{
    // Shifts the user limit by the DH offset: a limit of 1.0 with an offset of -1.5 gives -0.5.
    // Computed on request, so a change of the offsets shows at once.
    if (lim != nullptr)
        for (int j = 0; j < kJoints; ++j)
            lim[j] = robot.joint[j].jointlim_max + robot.dh.offset[j];
}

void libalgo_get_modeling_jointlim_min(float lim[8])
{
    if (lim != nullptr)
        for (int j = 0; j < kJoints; ++j)
            lim[j] = robot.joint[j].jointlim_min + robot.dh.offset[j];
}

// Stores a feedback sample, with measured and reference positions moved to the modeling convention
// for the active joints. The offsets in force now are used; changing them later affects only the
// next sample.
void libalgo_update_feedback_data(const RobotState* state)
{
    if (state == nullptr)
        return;
    // The whole copy must come first, since the loop then overwrites the positions with shifted
    // ones. Slots past the active joints keep the values as received.
    robot.feedback = *state;
    const int n = dof_joints();
    for (int j = 0; j < n; ++j) {
        robot.planning_joint_cur[j] = state->fb_position[j];
        robot.feedback.fb_position[j] = state->fb_position[j] + robot.dh.offset[j];
        robot.feedback.ref_position[j] = state->ref_position[j] + robot.dh.offset[j];
    }
}

void libalgo_get_robot_feedback_data(RobotState* state)
{
    if (state != nullptr)
        *state = robot.feedback;
}

void libalgo_set_joint_direction(const float* direction)
{
    if (direction == nullptr)
        return;
    const int n = dof_joints();
    for (int j = 0; j < n; ++j) {
        // Only the sign is used, so 0.3 is stored as 1. Zero leaves the joint's present direction
        // in place.
        if (direction[j] > 0.0f)
            robot.direction[j] = 1.0f;
        else if (direction[j] < 0.0f)
            robot.direction[j] = -1.0f;
    }
}

void libalgo_get_joint_direction(float* direction)
{
    // Copies seven entries although the record holds eight, so the caller's array needs room for
    // seven.
    if (direction != nullptr)
        memcpy(direction, robot.direction, sizeof(float) * 7);
}

void libalgo_set_user_collision_threshold(const float threshold[7][3])
{
    // The size is taken from the record's member because the parameter is really a pointer, whose
    // sizeof would not cover the 21 floats.
    if (threshold != nullptr)
        memcpy(robot.collision_threshold, threshold, sizeof(robot.collision_threshold));
}

void libalgo_get_user_collision_threshold(float threshold[7][3])
{
    if (threshold != nullptr)
        memcpy(threshold, robot.collision_threshold, sizeof(robot.collision_threshold));
}

void libalgo_set_trajectory_planning_joint_cmd(const float cmd[8])
{
    if (cmd != nullptr)
        memcpy(robot.planning_joint_cmd, cmd, sizeof(robot.planning_joint_cmd));
}

void libalgo_get_trajectory_planning_joint_cmd(float cmd[8])
{
    if (cmd != nullptr)
        memcpy(cmd, robot.planning_joint_cmd, sizeof(robot.planning_joint_cmd));
}

// Joint angles without the DH offsets, as saved by the last feedback update; there is no separate
// setter.
void libalgo_get_trajectory_planning_joint_cur(float cur[8])
{
    if (cur != nullptr)
        memcpy(cur, robot.planning_joint_cur, sizeof(robot.planning_joint_cur));
}

// The total may not be smaller than the arm's own joint count: with seven joints, 6 returns -1 and
// changes nothing, while 7 or 8 is stored.
int libalgo_set_system_all_dof(int dof)
{
    if (dof < robot.dof)
        return -1;
    robot.system_all_dof = dof;
    return 0;
}

int libalgo_get_system_all_dof(void)
{
    return robot.system_all_dof;
}

void libalgo_set_is_avoid_Singularity(int flag)
{
    robot.avoid_singularity = flag;
}

int libalgo_get_is_avoid_Singularity(void)
{
    return robot.avoid_singularity;
}

} // extern "C"
