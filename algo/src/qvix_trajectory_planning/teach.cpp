// Jog and step motions. A jog plans one rest-to-rest half-sine profile over
// its whole range on its first call; holding the key walks along it, the
// release jumps to its deceleration (never inside the acceleration).
#include "teach.h"

#include <math.h>
#include <string.h>

#include "libalgo_interface.h"
#include "qvix_kinematics.h"
#include "qvix_mathfuncs.h"

namespace {

// One record serves one jog at a time. It does not hold the joint index or the direction, so both
// must stay the same from one initialization to the next.
TEACH_JOINT Teach_Joint;
float start_angle;
float ratio_joint;

// Shared by the work-frame and the tool-frame position jog; whichever is called first after the
// initialization makes the plan.
TEACH_TIP Teach_Tip;
Pose start_pose_tip;
float ratio_tip;

TEACH_ROTATE Teach_Rotate;
Pose start_pose_rotate;
float ratio_rotate;

// The planned travel of a position jog with the key held throughout; the tool jog also divides by
// it to get the fraction travelled.
constexpr float kTipRange = 10.0f;     // m
constexpr float kRotateRange = 100.0f; // rad

int joint_count()
{
    // The count is kept within 0 to TRAJECTORY_JOINTS, so it is a valid bound for a joint index
    // even when the library reports a negative or larger number.
    int dof = libalgo_get_rbt_dof();
    if (dof < 0)
        return 0;
    return dof > TRAJECTORY_JOINTS ? TRAJECTORY_JOINTS : dof;
}

bool finite_all(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!isfinite(v[i]))
            return false;
    return true;
}

bool finite_pose(const Pose& p)
{
    // The quaternion is not tested, because the jogs read only the position and the Euler angles
    // of their start pose.
    const float c[6] = {p.position.x, p.position.y, p.position.z, p.euler.rx, p.euler.ry, p.euler.rz};
    return finite_all(c, 6);
}

float clamp_ratio(float r)
{
    // Written as a negated comparison so that a NaN ratio also becomes 0. A ratio of 1.5 becomes
    // 1, hence a jog never plans above the configured limits.
    if (!(r > 0.0f))
        return 0.0f;
    return r > 1.0f ? 1.0f : r;
}

// The jog pattern on one profile whose values run from 0 to length.
// value holds the previous period's distance and receives this period's.
int jog_step(int* k, int* finished, const SINE_SPEED_PROFILE* p, float length, int state,
             float* value, float* speed)
{
    // The counter k starts at 0 and the profile is sampled at k = 0 to N inclusive, so a jog held
    // to its end takes N + 1 calls.
    const int N1 = p->acc_cycles, N2 = p->cruise_cycles, N = p->total_cycles;
    if (*finished) {
        *speed = 0.0f;
        // Calls after the end leave value alone, so the caller keeps commanding the final position
        // at zero speed.
        return 2;
    }
    if (state == TEACH_CONTINUE || state == TEACH_OVER) {
        // A release skips what is left of the cruise. With N1 = 10, N2 = 80 and N = 100, a release
        // at k = 30 goes on at k = 90. A release at k = 4 first finishes the acceleration and
        // jumps when k reaches 10, so the speed never breaks off halfway up the ramp. Once k is 90
        // or more, braking simply continues.
        if (state == TEACH_OVER && *k >= N1 && *k < N1 + N2)
            *k = N1 + N2;
        *value = look_ahead_algorithm_ac_and_de_length(*k, p, speed, 0.0f, length, 0.0f, 0.0f,
                                                       *value);
        // The last cycle of a released jog reports exactly zero speed, whatever the profile
        // evaluation left there.
        if (state == TEACH_OVER && *k == N)
            *speed = 0.0f;
        ++*k;
        // The sample for k = N has already been written to value at this point, so the end is
        // reported together with the last position, not one call later.
        if (*k > N) {
            *finished = 1;
            return 2;
        }
        return 0;
    }
    *speed = 0.0f;
    // Any other state holds the jog: neither k nor value changes, so a later TEACH_CONTINUE
    // resumes at the same cycle.
    return *k >= N ? 2 : 0;
}

struct Mat3 {
    float m[3][3];
};

Mat3 mul(const Mat3& a, const Mat3& b)
{
    // The product is not commutative: mul(a, b) applied to a vector turns it by b first and then
    // by a.
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

Mat3 from_matrix(const Matrix& M)
{
    Mat3 r;
    // Only the upper left 3x3 block is read, so a 4x4 transform can be passed to get its rotation
    // part.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = M.data[i][j];
    return r;
}

Mat3 from_array(const float* a)
{
    Mat3 r;
    // The arrays are row-major, as in to_array: element (1, 2) is at index 5. Both functions must
    // keep the same layout, or R0 would come back transposed.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a[3 * i + j];
    return r;
}

void to_array(const Mat3& r, float* a)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[3 * i + j] = r.m[i][j];
}

// Rotation by phi about the unit axis a.
Mat3 rodrigues(const float a[3], float phi)
{
    // The axis must have unit length, otherwise the result is no rotation. For axis (0, 0, 1) and
    // a quarter turn, s = 1 and v = 1 give the rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
    const float c = cosf(phi), s = sinf(phi), v = 1.0f - c;
    Mat3 r;
    r.m[0][0] = c + v * a[0] * a[0];
    r.m[0][1] = v * a[0] * a[1] - s * a[2];
    r.m[0][2] = v * a[0] * a[2] + s * a[1];
    r.m[1][0] = v * a[1] * a[0] + s * a[2];
    r.m[1][1] = c + v * a[1] * a[1];
    r.m[1][2] = v * a[1] * a[2] - s * a[0];
    r.m[2][0] = v * a[2] * a[0] - s * a[1];
    r.m[2][1] = v * a[2] * a[1] + s * a[0];
    r.m[2][2] = c + v * a[2] * a[2];
    return r;
}

Euler zyx_angles(const Mat3& R)
{
    Euler e;
    // The angles are those of R = Rz * Ry * Rx. The square root is never negative, so ry stays
    // within a quarter turn either side of zero, while rx and rz cover the full circle.
    e.rx = atan2f(R.m[2][1], R.m[2][2]);
    e.ry = atan2f(-R.m[2][0], sqrtf(R.m[2][1] * R.m[2][1] + R.m[2][2] * R.m[2][2]));
    e.rz = atan2f(R.m[1][0], R.m[0][0]);
    return e;
}

Matrix translation(float x, float y, float z)
{
    Matrix t = unit_matrix(4);
    t.data[0][3] = x;
    t.data[1][3] = y;
    t.data[2][3] = z;
    return t;
}

// Work frame <- base <- installation <- flange <- tool, times extra.
Matrix tcp_in_work(const float* joints, Matrix extra)
{
    Matrix tool, install, work_inv;
    libalgo_get_tool_cs_matrix(&tool);
    libalgo_get_robot_install_angle_matrix(&install);
    libalgo_get_work_cs_to_base_matrix(&work_inv);
    const Matrix tcp = matrix_m(forward_kinematics_e(joints), tool);
    // The extra transform stands rightmost, so a translation passed there runs along the tool's
    // own axes, not along those of the work frame.
    return matrix_m(work_inv, matrix_m(install, matrix_m(tcp, extra)));
}

// The chosen rotation axis: RZ before RY before RX; -1 when none is set.
int chosen_axis(const int s[3])
{
    // The test is for nonzero, so a key of -1 selects its axis as well: {-1, 0, 1} gives 2, and
    // the other key is ignored.
    if (s[2] != 0)
        return 2;
    if (s[1] != 0)
        return 1;
    if (s[0] != 0)
        return 0;
    return -1;
}

int chosen_flag(const int axis[3])
{
    // A null pointer counts as no axis, which makes the step functions return their angles
    // unchanged.
    if (axis == nullptr)
        return -1;
    return chosen_axis(axis);
}

}  // namespace

/* ---- single-joint jog -------------------------------------------------- */

extern "C" void initialize_one_joint_press_the_button(float angle, float ratio)
{
    // Clearing the record resets planned, k and finished, so the next press makes a new plan.
    // Without this call a finished jog stays finished.
    memset(&Teach_Joint, 0, sizeof(Teach_Joint));
    start_angle = angle;
    ratio_joint = clamp_ratio(ratio);
}

extern "C" TEACH_JOINT stop_sinf(TEACH_JOINT record, float* speed, float upper, float lower)
{
    float v = 0.0f;
    // The exact comparison works because the limit itself is assigned to the angle wherever the
    // jog is clamped. A joint standing on a limit ends its jog at once instead of braking.
    if (record.angle != upper && record.angle != lower) {
        record.last_angle = record.angle;
        jog_step(&record.k, &record.finished, &record.profile, record.range, TEACH_OVER,
                 &record.distance, &v);
        record.angle = record.start + record.distance;
    } else {
        record.finished = 1;
    }
    if (speed != nullptr)
        *speed = v;
    // The record comes in by value and goes back as a copy, so nothing changes until the caller
    // stores the result.
    return record;
}

extern "C" int one_joint_press_the_button(int joint, int direction, int state, float* speed,
                                          float* angle)
{
    TEACH_JOINT* r = &Teach_Joint;
    float v = 0.0f;
    if (joint < 0 || joint >= joint_count() || (direction != POSITIVE && direction != NEGATIVE)) {
        // Bad arguments stop the jog call without planning: the speed is zero and the angle is the
        // last commanded one, or the start angle before a plan exists.
        if (speed != nullptr)
            *speed = 0.0f;
        if (angle != nullptr)
            *angle = r->planned ? r->angle : start_angle;
        return 2;
    }
    float up[8] = {0}, low[8] = {0}, vel[8] = {0}, acc[8] = {0};
    libalgo_get_jointlim_max(up);
    libalgo_get_jointlim_min(low);
    libalgo_get_joint_vel_maxlim(vel);
    libalgo_get_joint_acc_maxlim(acc);
    const float upper = up[joint], lower = low[joint];
    // A jog from a broken angle or with broken limits would command
    // non-finite angles: refused, the caller's angle left as it was.
    if (!isfinite(start_angle) || !isfinite(upper) || !isfinite(lower) || !(upper >= lower) ||
        !isfinite(vel[joint]) || !(vel[joint] > 0.0f) || !isfinite(acc[joint]) ||
        !(acc[joint] > 0.0f)) {
        if (speed != nullptr)
            *speed = 0.0f;
        return TEACH_REFUSED;
    }
    // The limit in the direction of travel is both the end of the plan and the clamp below.
    const bool positive = direction == POSITIVE;
    const float limit = positive ? upper : lower;

    // Start, range and profile are fixed on the first call; later calls only walk along them.
    if (!r->planned) {
        r->planned = 1;
        // A start outside the limits is moved onto the nearer one, so the range never points
        // against the direction of the key.
        float s = start_angle;
        if (s > upper)
            s = upper;
        if (s < lower)
            s = lower;
        r->start = s;
        r->angle = r->last_angle = s;
        r->threshold = 0.001f;
        // The range carries the sign of the motion. From 1.0 with limits of -2.5 and 2.5 it is 1.5
        // for the positive key and -3.5 for the negative one.
        r->range = limit - s;
        r->speed = vel[joint] * ratio_joint;
        r->acc = acc[joint] * ratio_joint;
        // Speed and acceleration must have the same sign as the range, since the profile is
        // planned on signed values.
        if (!positive) {
            r->speed = -r->speed;
            r->acc = -r->acc;
        }
        r->profile = look_ahead_algorithm_ac_and_de_N(0, r->acc, r->speed, r->range, 0.0f, 0.0f);
    }

    int result;
    // With less than 0.001 left there is nothing worth ramping: the joint is put on the limit and
    // the jog ends.
    if (state == TEACH_CONTINUE && fabsf(r->range) < r->threshold) {
        r->angle = limit;
        r->finished = 1;
        v = 0.0f;
        result = 2;
    } else if (state == TEACH_CONTINUE) {
        r->last_angle = r->angle;
        // The distance is measured from the start, so the angle is rebuilt from r->start each
        // period and not summed up step by step.
        result = jog_step(&r->k, &r->finished, &r->profile, r->range, state, &r->distance, &v);
        r->angle = r->start + r->distance;
    } else if (state == TEACH_OVER) {
        *r = stop_sinf(*r, &v, upper, lower);
        // stop_sinf drops the return value of jog_step, so the end has to be read from the
        // finished flag.
        result = r->finished ? 2 : 0;
    } else {
        v = 0.0f;
        result = r->k >= r->profile.total_cycles ? 2 : 0;
    }
    // Adding the start and the distance can round to just past the limit. The angle is then set to
    // the limit exactly, which the comparison in stop_sinf relies on.
    if ((positive && r->angle > upper) || (!positive && r->angle < lower)) {
        r->angle = limit;
        r->finished = 1;
        v = 0.0f;
        result = 2;
    }
    if (speed != nullptr)
        *speed = v;
    if (angle != nullptr)
        *angle = r->angle;
    return result;
}

/* ---- position jog -------------------------------------------------------- */

extern "C" void initialize_teach_position(Pose start_pose, float ratio)
{
    memset(&Teach_Tip, 0, sizeof(Teach_Tip));
    start_pose_tip = start_pose;
    ratio_tip = clamp_ratio(ratio);
}

namespace {

void plan_tip(const int signals[3])
{
    TEACH_TIP* r = &Teach_Tip;
    TcpCfg tcp;
    libalgo_get_tcp_config(&tcp);
    // Set here for both position jogs, so every check that may refuse the jog has to come before
    // this call; a refused press can then be tried again.
    r->planned = 1;
    r->signal_sum = signals[0] + signals[1] + signals[2];
    r->start_position[0] = start_pose_tip.position.x;
    r->start_position[1] = start_pose_tip.position.y;
    r->start_position[2] = start_pose_tip.position.z;
    // Only the speed follows the ratio; the jog keeps the full acceleration.
    r->profile = look_ahead_algorithm_ac_and_de_N(0, tcp.linear_acc_limit,
                                                  tcp.linear_vel_limit * ratio_tip, kTipRange,
                                                  0.0f, 0.0f);
}

bool valid_signals(const int* s)
{
    if (s == nullptr)
        return false;
    // The signals are used as multipliers and signs, so anything but -1, 0 or 1 would scale the
    // motion.
    for (int i = 0; i < 3; ++i)
        if (s[i] < -1 || s[i] > 1)
            return false;
    return true;
}

}  // namespace

extern "C" int teach_position_press_the_button(const int signals[3], int state, float* speed,
                                               Pose* target)
{
    TEACH_TIP* r = &Teach_Tip;
    if (!valid_signals(signals) || target == nullptr)
        return 2;
    if (!finite_pose(start_pose_tip))
        return TEACH_REFUSED;
    if (!r->planned)
        plan_tip(signals);
    float v = 0.0f;
    const int result = jog_step(&r->k, &r->finished, &r->profile, kTipRange, state, &r->s, &v);
    // Each pressed axis moves by s: signals (1, 0, -1) with s = 0.2 shift x by 0.2 and z by -0.2.
    // The signals are read on every call, so they must stay the same until the jog has ended,
    // braking included.
    target->position.x = r->start_position[0] + r->s * static_cast<float>(signals[0]);
    target->position.y = r->start_position[1] + r->s * static_cast<float>(signals[1]);
    target->position.z = r->start_position[2] + r->s * static_cast<float>(signals[2]);
    target->euler = start_pose_tip.euler;
    if (speed != nullptr)
        *speed = v;
    return result;
}

extern "C" int teach_position_press_the_button_tool(const float* joints, const int signals[3],
                                                    int state, float* speed, Pose* target)
{
    TEACH_TIP* r = &Teach_Tip;
    if (!valid_signals(signals) || target == nullptr)
        return 2;
    if (!finite_pose(start_pose_tip))
        return TEACH_REFUSED;
    if (!r->planned) {
        // The joints are needed only for the plan; once it exists they are not read and may be
        // null.
        if (joints == nullptr)
            return 2;
        if (!finite_all(joints, joint_count()))
            return TEACH_REFUSED;
        plan_tip(signals);
        // The end point is the tool point shifted by the full range along the tool axes, expressed
        // in the work frame. Computing it once fixes the line, so later joint motion cannot bend
        // it.
        const Matrix end = tcp_in_work(
            joints, translation(kTipRange * static_cast<float>(signals[0]),
                                kTipRange * static_cast<float>(signals[1]),
                                kTipRange * static_cast<float>(signals[2])));
        r->end_point[0] = end.data[0][3];
        r->end_point[1] = end.data[1][3];
        r->end_point[2] = end.data[2][3];
        const Euler e = zyx_angles(from_matrix(end));
        r->end_euler[0] = e.rx;
        r->end_euler[1] = e.ry;
        r->end_euler[2] = e.rz;
    }
    float v = 0.0f;
    const int result = jog_step(&r->k, &r->finished, &r->profile, kTipRange, state, &r->s, &v);
    // The profile distance becomes a fraction of the line from start to end: s = 0.5 gives f =
    // 0.05. Signals passed after the first call no longer affect the direction.
    const float f = r->s / kTipRange;
    target->position.x = r->start_position[0] + (r->end_point[0] - r->start_position[0]) * f;
    target->position.y = r->start_position[1] + (r->end_point[1] - r->start_position[1]) * f;
    target->position.z = r->start_position[2] + (r->end_point[2] - r->start_position[2]) * f;
    // A position jog keeps the orientation of its start pose throughout.
    target->euler = start_pose_tip.euler;
    if (speed != nullptr)
        *speed = v;
    return result;
}

extern "C" int teach_position(int mode, const float* joints, const int signals[3], int state,
                              float* speed, Pose* target)
{
    if (mode == WORK_MODE)
        return teach_position_press_the_button(signals, state, speed, target);
    if (mode == TOOL_MODE)
        return teach_position_press_the_button_tool(joints, signals, state, speed, target);
    // An unknown mode plans nothing and leaves speed and target untouched.
    return 0;
}

/* ---- orientation jog ----------------------------------------------------- */

extern "C" void initialize_teach_attitude(Pose start_pose, float ratio)
{
    memset(&Teach_Rotate, 0, sizeof(Teach_Rotate));
    start_pose_rotate = start_pose;
    ratio_rotate = clamp_ratio(ratio);
}

namespace {

int rotate(bool tool_frame, const int signals[3], int state, float* speed, Pose* target)
{
    TEACH_ROTATE* r = &Teach_Rotate;
    if (!valid_signals(signals) || target == nullptr)
        return 2;
    if (!finite_pose(start_pose_rotate))
        return TEACH_REFUSED;
    if (!r->planned) {
        r->planned = 1;
        const Euler& e0 = start_pose_rotate.euler;
        const Mat3 R0 = from_matrix(euler_to_matrix(e0.rx, e0.ry, e0.rz));
        // The start orientation is stored because each period turns it afresh by the whole angle
        // so far, which keeps rounding errors from building up.
        to_array(R0, r->R0);
        r->signal_sum = signals[0] + signals[1] + signals[2];
        const int i = chosen_axis(signals);
        r->axis[0] = r->axis[1] = r->axis[2] = 0.0f;
        if (i >= 0) {
            // The axis is expressed in the tool frame in both cases. The tool jog takes the unit
            // vector itself; the work jog takes row i of R0, which is the work axis i as seen from
            // the start orientation.
            for (int j = 0; j < 3; ++j)
                r->axis[j] = tool_frame ? (j == i ? 1.0f : 0.0f) : R0.m[i][j];
        }
        // The sense of turning is that of the key of the chosen axis.
        const float sense = i >= 0 && signals[i] < 0 ? -1.0f : 1.0f;
        TcpCfg tcp;
        libalgo_get_tcp_config(&tcp);
        // Range, speed and acceleration share one sign. Signals (0, 0, -1) choose axis 2 with
        // sense -1, so the range is -100. With no key set the range is 0.
        r->range = i >= 0 ? sense * kRotateRange : 0.0f;
        r->speed = sense * tcp.angular_vel_limit * ratio_rotate;
        // As in the position jog, the ratio lowers only the speed; the acceleration limit is used
        // in full.
        r->acc = sense * tcp.angular_acc_limit;
        r->profile = look_ahead_algorithm_ac_and_de_N(0, r->acc, r->speed, r->range, 0.0f, 0.0f);
    }
    float v = 0.0f;
    const int result = jog_step(&r->k, &r->finished, &r->profile, r->range, state, &r->phi, &v);
    const Mat3 Rr = rodrigues(r->axis, r->phi);
    // The rotation is multiplied on the right because its axis is given in the tool frame. With
    // row i of R0 as axis, this product equals a turn about work axis i applied to R0 from the
    // left.
    const Mat3 R = mul(from_array(r->R0), Rr);
    to_array(Rr, r->Rr);
    to_array(R, r->R);
    const Euler e = zyx_angles(R);
    // Only the orientation turns; the position stays that of the start pose.
    target->position = start_pose_rotate.position;
    target->euler = e;
    // Made from the same angles as the Euler result, so both forms describe one orientation.
    target->quaternion = euler_to_quat(e.rx, e.ry, e.rz);
    if (speed != nullptr)
        *speed = v;
    return result;
}

}  // namespace

extern "C" int Rodrigues_rotate(const int signals[3], int state, float* speed, Pose* target)
{
    return rotate(false, signals, state, speed, target);
}

extern "C" int Rodrigues_rotate_tool(const int signals[3], int state, float* speed, Pose* target)
{
    return rotate(true, signals, state, speed, target);
}

extern "C" int teach_attitude(int mode, const int signals[3], int state, float* speed,
                              Pose* target)
{
    if (mode == WORK_MODE)
        return Rodrigues_rotate(signals, state, speed, target);
    if (mode == TOOL_MODE)
        return Rodrigues_rotate_tool(signals, state, speed, target);
    return 0;
}

/* ---- steps ---------------------------------------------------------------- */

extern "C" Pose step_pos_tool(const float* joints, int direction, float length)
{
    Pose p;
    memset(&p, 0, sizeof(p));
    // Null joints give an all-zero pose, not the current one.
    if (joints == nullptr)
        return p;
    // A direction outside X to Z leaves the shift at zero, and the result is the current pose of
    // the tool point.
    float d[3] = {0.0f, 0.0f, 0.0f};
    if (direction >= X_DIRECTION && direction <= Z_DIRECTION)
        d[direction] = length;
    const Matrix M = tcp_in_work(joints, translation(d[0], d[1], d[2]));
    p.position.x = M.data[0][3];
    p.position.y = M.data[1][3];
    p.position.z = M.data[2][3];
    p.euler = zyx_angles(from_matrix(M));
    p.quaternion = euler_to_quat(p.euler.rx, p.euler.ry, p.euler.rz);
    return p;
}

extern "C" Pose step_position(const float* joints, int mode, int direction, float length)
{
    Pose p;
    memset(&p, 0, sizeof(p));
    if (joints == nullptr)
        return p;
    if (mode == TOOL_MODE)
        return step_pos_tool(joints, direction, length);
    p = forward_kinematics(joints);
    // An unknown mode returns the current pose without a step, and so does an unknown direction
    // below.
    if (mode != WORK_MODE)
        return p;
    if (direction == X_DIRECTION)
        p.position.x += length;
    else if (direction == Y_DIRECTION)
        p.position.y += length;
    else if (direction == Z_DIRECTION)
        p.position.z += length;
    return p;
}

extern "C" Euler Rodrigues_rotate_simplify(const int axis[3], Coord work, float rx, float ry,
                                           float rz, float angle)
{
    // Poses are already expressed in the work frame, so the work frame's axis
    // i seen from the current orientation is row i of R.
    (void)work;
    // For an R that is a quarter turn about Z, row 0 is (0, -1, 0): the work X axis is the
    // negative Y axis of the current orientation.
    const Mat3 R = from_matrix(euler_to_matrix(rx, ry, rz));
    const int i = chosen_flag(axis);
    // With no axis chosen the angles go back as they came, with no round trip through a matrix
    // that could change their representation.
    if (i < 0) {
        Euler e = {rx, ry, rz};
        return e;
    }
    const float a[3] = {R.m[i][0], R.m[i][1], R.m[i][2]};
    // Turning about row i of R on the right is the same as turning about work axis i on the left.
    const Mat3 Rp = mul(R, rodrigues(a, angle));
    Matrix M = unit_matrix(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            M.data[r][c] = Rp.m[r][c];
    return matrix_to_euler(M);
}

extern "C" Euler Rodrigues_rotate_simplify_tool(const int axis[3], Coord tool, float rx, float ry,
                                                float rz, float angle)
{
    (void)tool;
    const Mat3 R = from_matrix(euler_to_matrix(rx, ry, rz));
    const int i = chosen_flag(axis);
    if (i < 0) {
        Euler e = {rx, ry, rz};
        return e;
    }
    // The tool axis is a plain unit vector here, because a rotation multiplied on the right
    // already acts in the current orientation's own frame.
    float a[3] = {0.0f, 0.0f, 0.0f};
    a[i] = 1.0f;
    const Mat3 Rp = mul(R, rodrigues(a, angle));
    Matrix M = unit_matrix(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            M.data[r][c] = Rp.m[r][c];
    return matrix_to_euler(M);
}

extern "C" Pose step_attitude(const float* joints, int mode, int direction, float angle)
{
    Pose p;
    memset(&p, 0, sizeof(p));
    if (joints == nullptr)
        return p;
    p = forward_kinematics(joints);
    // An invalid direction or mode returns the current pose unrotated. The range check also
    // protects the index into flags below.
    if (direction < RX_DIRECTION || direction > RZ_DIRECTION ||
        (mode != WORK_MODE && mode != TOOL_MODE))
        return p;
    int flags[3] = {0, 0, 0};
    // Relies on the three rotation directions being consecutive: RX_DIRECTION maps to flag 0 and
    // RZ_DIRECTION to flag 2.
    flags[direction - RX_DIRECTION] = 1;
    Euler e;
    if (mode == WORK_MODE) {
        Coord work;
        libalgo_get_work_cs_params(&work);
        e = Rodrigues_rotate_simplify(flags, work, p.euler.rx, p.euler.ry, p.euler.rz, angle);
    } else {
        Coord tool;
        libalgo_get_tool_cs_params(&tool);
        e = Rodrigues_rotate_simplify_tool(flags, tool, p.euler.rx, p.euler.ry, p.euler.rz, angle);
    }
    p.euler = e;
    // The quaternion from forward_kinematics belongs to the orientation before the step, so it has
    // to be rebuilt from the new angles.
    p.quaternion = euler_to_quat(e.rx, e.ry, e.rz);
    return p;
}
