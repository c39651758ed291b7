// Pause and slow stop: each axis of the running segment brakes along the
// segment's own path with a half-sine deceleration. Braking never starts
// inside an acceleration phase; an axis already decelerating follows its own
// profile; an axis without room enough leaves the segment with speed and
// brakes on in the next one.
#include "pause.h"

#include <math.h>
#include <string.h>

#include "force_position_hybrid.h"
#include "libalgo_interface.h"
#include "pause_replay.h"
#include "qvix_kinematics.h"
#include "qvix_mathfuncs.h"

namespace {

// Brings the arm to rest over repeated calls of algo_pause or algo_slow_stop, each yielding one
// set-point until flag_finish is PAUSE_OVER. run_pause brakes on the replay if that applies;
// otherwise it binds Plan to the trajectory table and dispatches on the segment's mode.
// pause_cartesian and pause_joint pass their axes to pause_sin, which advances one axis by a cycle
// and tracks it in a state number. After a PAUSE_JUMP the axes brake at once on the next segment.
// Plan stays bound between calls, so null means that no pause on the table is under way.
constexpr double kPi = 3.141592653589793;

TRAJECTORY_PLAN* Plan = nullptr;
// Spline parameter at which a segment starts, indexed by a - 1 like the other segment data and
// loaded by initialize_pause.
float knots_pause[TRAJECTORY_MAX_POINTS];
// Cycle numbers within the joints' profiles. They are kept per joint because pause_sin restarts a
// joint's count at 1 when its braking begins, and joints can begin at different cycles.
int ni_joint[TRAJECTORY_JOINTS];
int ni_joint_second[TRAJECTORY_JOINTS];

// Per-joint braking data that the segment table has no room for: where the
// braking began and the end speed of the braking, for both moves, and the
// length the second move still has to brake over.
float joint_brake_start[TRAJECTORY_JOINTS];
float joint_end_speed[TRAJECTORY_JOINTS];
float second_brake_start[TRAJECTORY_JOINTS];
float second_end_speed[TRAJECTORY_JOINTS];
float second_brake_length[TRAJECTORY_JOINTS];

// Clamped to 0 .. TRAJECTORY_JOINTS, since the result bounds loops over arrays of that size.
int joint_count()
{
    int dof = libalgo_get_rbt_dof();
    if (dof < 0)
        return 0;
    return dof > TRAJECTORY_JOINTS ? TRAJECTORY_JOINTS : dof;
}

// The running segment, or -1 when the table has none.
int current_segment()
{
    // Segment a runs from point[a - 1] to point[a], so 1 is the lowest valid number. Its own data
    // sits at index a - 1, while the junction speeds at a - 1 and a are those at its start and its
    // end.
    const int a = Plan->trajectory_point_number;
    if (a < 1 || a >= Plan->point_count || a >= TRAJECTORY_MAX_POINTS)
        return -1;
    return a;
}

bool has_next_segment(int a)
{
    return a + 1 < Plan->point_count && a + 1 < TRAJECTORY_MAX_POINTS;
}

// Puts the joints in state 0 at the cycle the running move has reached, with the full move length
// as braking length, so that pause_sin carries on along the planned profile until braking begins.
void reset_joint_counters()
{
    TRAJECTORY_PLAN* P = Plan;
    const int a = P->trajectory_point_number;
    const int n = P->joint_cycle + P->joint_cycle_offset;
    // The second move of a blend counts from its own start: at cycle 120 with the blend starting
    // at 100 it stands at 20. Before the blend the difference is negative and becomes 0, which
    // pause_joint reads as not started.
    int second = n - P->joint_blend_start_cycle;
    if (second < 0)
        second = 0;
    for (int i = 0; i < TRAJECTORY_JOINTS; ++i) {
        P->joint_pause_state[i] = 0;
        P->joint_pause_state_next[i] = 0;
        ni_joint[i] = n;
        ni_joint_second[i] = second;
        P->joint_brake_length[i] = P->joint_move.distance[i];
        second_brake_length[i] = P->joint_move_next.distance[i];
        joint_brake_start[i] = 0.0f;
        second_brake_start[i] = 0.0f;
        joint_end_speed[i] = 0.0f;
        second_end_speed[i] = 0.0f;
        if (a >= 0 && a + 1 < TRAJECTORY_MAX_POINTS) {
            joint_end_speed[i] = P->joint_junction_speed[a][i];
            second_end_speed[i] = P->joint_junction_speed[a + 1][i];
        }
    }
}

// Starts both axes with the segment's whole length and planned end speed. pause_sin overwrites
// these once braking begins, so they have to be loaded anew for a new segment.
void set_cartesian_lengths()
{
    TRAJECTORY_PLAN* P = Plan;
    const int a = P->trajectory_point_number;
    if (a < 1 || a >= TRAJECTORY_MAX_POINTS)
        return;
    P->pos_brake_length = P->pos_length[a - 1];
    P->att_brake_length = P->att_length[a - 1];
    P->seg_end_pos_speed = P->pos_junction_speed[a];
    P->seg_end_att_speed = P->att_junction_speed[a];
}

Quat scaled_sum(float ka, const Quat& a, float kb, const Quat& b)
{
    Quat q;
    q.w = ka * a.w + kb * b.w;
    q.x = ka * a.x + kb * b.x;
    q.y = ka * a.y + kb * b.y;
    q.z = ka * a.z + kb * b.z;
    return q;
}

// Orientation after turning theta of the segment's angle Theta.
Quat segment_orientation(int a, float theta)
{
    const Quat q0 = Plan->point[a - 1][0].quaternion;
    const Quat q1 = Plan->point[a][0].quaternion;
    const float Theta = Plan->att_length[a - 1];
    // For a tiny angle, or one whose sine is 0, the weights below cannot be formed and the start
    // orientation stands.
    if (Theta < 1e-5f)
        return q0;
    const float s = sinf(Theta);
    if (s == 0.0f)
        return q0;
    // Spherical interpolation: with Theta = 1 and theta = 0.5 both weights are 0.479 / 0.841 =
    // 0.570. The result is then scaled back to unit length.
    Quat q = scaled_sum(sinf(Theta - theta) / s, q0, sinf(theta) / s, q1);
    const float n = sqrtf(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (n > 0.0f)
        q = scaled_sum(1.0f / n, q, 0.0f, q);
    return q;
}

enum class Kind { Line, Circle, Nurbs, Bezier };

// What s measures depends on the kind: an angle on an arc, a curve parameter on a spline run, a
// path length on a line.
Pos segment_position(Kind kind, int a, float s)
{
    const TRAJECTORY_PLAN* P = Plan;
    const Pos p0 = P->point[a - 1][0].position, p1 = P->point[a][0].position;
    const float L = P->pos_length[a - 1];
    switch (kind) {
    case Kind::Circle: {
        const CIRCLE_PARAM& c = P->segment_circle[a - 1];
        const Pos o = P->point[a - 1][1].position;
        const float phi = c.start_angle + c.direction * s;
        const float cu = c.centre_u + c.radius * cosf(phi), cv = c.centre_v + c.radius * sinf(phi);
        Pos p;
        p.x = o.x + cu * c.axis_u[0] + cv * c.axis_v[0];
        p.y = o.y + cu * c.axis_u[1] + cv * c.axis_v[1];
        p.z = o.z + cu * c.axis_u[2] + cv * c.axis_v[2];
        return p;
    }
    case Kind::Nurbs: {
        // s counts from this segment's knot, not from the start of the run, with curve_param as a
        // further offset. pos_cycle reaches de_boor_nurbs as its cycle, so the run's working
        // copies are rebuilt while it is below 2.
        const float u = knots_pause[a - 1] + (s > 0.0f ? s : 0.0f) + P->curve_param;
        return de_boor_nurbs(static_cast<int>(P->nurbs_start[a - 1]),
                             static_cast<int>(P->nurbs_count[a - 1]),
                             static_cast<int>(P->nurbs_run[a - 1]), P->pos_cycle, u, p1.x, p1.y,
                             p1.z);
    }
    case Kind::Bezier: {
        if (s >= L || L <= 0.0f)
            return p1;
        // s counts from where the last continue resumed the curve.
        const float a0[3] = {p0.x, p0.y, p0.z}, a3[3] = {p1.x, p1.y, p1.z};
        const float u = s + P->curve_param;
        return accelerated_newton_raphson(1000, a0, a3, u * P->inv_pos_length, u, 1e-7f);
    }
    case Kind::Line:
    default: {
        // A segment without length has no fraction to form; its end point is the answer.
        if (L <= 0.0f)
            return p1;
        const float f = s / L;
        Pos p;
        p.x = p0.x + (p1.x - p0.x) * f;
        p.y = p0.y + (p1.y - p0.y) * f;
        p.z = p0.z + (p1.z - p0.z) * f;
        return p;
    }
    }
}

// Into the next segment with the speed the braking left: the reached speeds
// become that segment's start speeds and the planner sets up its profiles.
void jump_to_next(const float* joints, bool leaving_arc)
{
    TRAJECTORY_PLAN* P = Plan;
    const int a = P->trajectory_point_number;
    P->pos_junction_speed[a] = P->pos_speed;
    P->att_junction_speed[a] = P->att_speed;
    if (leaving_arc) {
        // The arc ran in angle; the table holds path speeds between segments.
        const float R = P->segment_circle[a - 1].radius;
        // Both ends of the arc are converted: 2 rad/s on a radius of 0.3 m becomes 0.6 m/s.
        P->pos_junction_speed[a - 1] *= R;
        P->pos_junction_speed[a] *= R;
    }
    // Segment a + 1 keeps its data at index a, so from here on the old a addresses the new
    // segment.
    P->trajectory_point_number = a + 1;
    P->pos_cycle = 0;
    P->att_cycle = 0;
    P->joint_cycle = 0;
    P->pos_done = 0.0f;
    P->att_done = 0.0f;
    P->arc_done = 0.0f;
    P->curve_param = 0.0f;
    P->pos_profile_start = 0.0f;
    P->att_profile_start = 0.0f;
    P->pos_brake_start = 0.0f;
    P->att_brake_start = 0.0f;
    P->joint_blend_start_cycle = 0;
    // A CIRCLE_ERROR is left standing; any other status is reset for the new segment.
    if (P->segment_circle[a].status != CIRCLE_ERROR)
        P->segment_circle[a].status = NO_ERROR;
    // Joints that are not supplied stay 0. pause_state is still 4 while the planner runs;
    // run_pause has it replaced by 5 only afterwards.
    float q[8] = {0};
    const int dof = joint_count();
    for (int i = 0; i < dof && joints != nullptr; ++i)
        q[i] = joints[i];
    (void)Trajectory_Planning(q);
}

// One axis as pause_sin sees it. The pointers lead into the plan, so progress made in one cycle is
// there in the next; the plain floats are inputs only.
struct AxisRefs {
    SINE_SPEED_PROFILE* profile;
    int* k;
    float* brake_start;
    float* remaining;
    float* end_speed;
    int* state;
    float* speed;
    float* done;
    float acc;
    float vmax;
    float profile_start;
    // Speed at the segment's start, not at the start of the braking.
    float v_start;
};

void brake_axis(const AxisRefs& r)
{
    *r.done = pause_sin(r.profile, r.k, r.brake_start, r.remaining, r.end_speed, r.state, r.speed,
                        *r.done, r.acc, r.vmax, r.profile_start, r.v_start);
}

// One cycle for a segment with a position axis, an orientation axis or both. The axes are advanced
// first, the pose is computed from the distances reached, and only then are the cycle counts
// raised or the jump made, so the returned pose still belongs to segment a.
TRAJECTORY_OUT pause_cartesian(Kind kind, const float* joints)
{
    TRAJECTORY_OUT out;
    memset(&out, 0, sizeof(out));
    TRAJECTORY_PLAN* P = Plan;
    const int a = current_segment();
    if (a < 0) {
        out.flag_finish = PAUSE_OVER;
        return out;
    }
    const float L = P->pos_length[a - 1], Theta = P->att_length[a - 1];
    const bool arc = kind == Kind::Circle;
    // An arc is measured by its angle, with a profile and limits of its own; cycle count, state
    // and braking lengths are the same fields as for other position motion.
    float* s = arc ? &P->arc_done : &P->pos_done;
    const AxisRefs pos = {arc ? &P->arc_profile : &P->pos_profile,
                          &P->pos_cycle,
                          &P->pos_brake_start,
                          &P->pos_brake_length,
                          &P->seg_end_pos_speed,
                          &P->pause_state,
                          &P->pos_speed,
                          s,
                          arc ? P->arc_acc : P->pos_acc[a - 1],
                          arc ? P->arc_vmax : P->pos_vmax[a - 1],
                          P->pos_profile_start,
                          P->pos_junction_speed[a - 1]};
    const AxisRefs att = {&P->att_profile,    &P->att_cycle,         &P->att_brake_start,
                          &P->att_brake_length, &P->seg_end_att_speed, &P->att_pause_state,
                          &P->att_speed,      &P->att_done,          P->att_acc[a - 1],
                          P->att_vmax[a - 1], P->att_profile_start,  P->att_junction_speed[a - 1]};

    // Lengths below 1e-5 count as no motion. If both are that small the position axis is used, so
    // at least one axis is active.
    const bool brake_pos = Theta < 1e-5f || L >= 1e-5f;
    const bool brake_att = Theta >= 1e-5f;
    bool over = false;
    if (!brake_att) {
        if (*s >= L) {
            P->pause_state = 1000;
            over = true;
        } else {
            brake_axis(pos);
        }
    } else if (!brake_pos) {
        if (P->att_done >= Theta)
            over = true;
        else
            brake_axis(att);
    } else {
        // With both axes active each brakes on its own schedule. One that has come to rest is
        // skipped and holds its value until the other is done.
        if (*s >= L && P->att_done >= Theta) {
            over = true;
        } else {
            if (P->pause_state != -1)
                brake_axis(pos);
            if (P->att_pause_state != -1)
                brake_axis(att);
        }
    }
    // Leaving with speed is only possible into a segment that exists.
    if (P->pause_state == 4 && !has_next_segment(a))
        P->pause_state = -1;
    if (P->att_pause_state == 4 && !has_next_segment(a))
        P->att_pause_state = -1;

    // An inactive axis takes its value from the table: the end point for the position, the start
    // point for the orientation.
    out.pose_cmd.position = brake_pos ? segment_position(kind, a, *s) : P->point[a][0].position;
    out.pose_cmd.quaternion = brake_att ? segment_orientation(a, P->att_done)
                                        : P->point[a - 1][0].quaternion;
    const Quat& q = out.pose_cmd.quaternion;
    out.pose_cmd.euler = quat_to_euler(q.w, q.x, q.y, q.z);
    out.v_pos = P->pos_speed;
    out.v_attitude = P->att_speed;

    // State 1000 marks a position that ran to the segment's end, -1 one that was braked to rest.
    // An inactive axis counts as resting, or it would hold the pause open.
    const bool pos_rest = !brake_pos || P->pause_state == -1 || P->pause_state == 1000;
    const bool att_rest = !brake_att || P->att_pause_state == -1;
    if (over || (pos_rest && att_rest)) {
        out.flag_finish = PAUSE_OVER;
        out.point_number = a;
        return out;
    }
    if (brake_pos)
        ++P->pos_cycle;
    if (brake_att)
        ++P->att_cycle;
    // Only the position's state 4 leads into the next segment. An orientation in state 4 just
    // holds its angle: pause_sin takes none of its motion branches for it and sets -1 on the next
    // call.
    if (P->pause_state == 4) {
        const ARM_CTRL_MODES m = P->segment_mode[a - 1];
        jump_to_next(joints, m == Circle_Mode || m == Blend_LLCircle_Mode);
        out.flag_finish = PAUSE_JUMP;
    } else {
        out.flag_finish = PAUSE_CONTINUE;
    }
    out.point_number = 0;
    return out;
}

// Whether the running segment has not produced a step yet.
bool segment_not_started(int a)
{
    const ARM_CTRL_MODES m = Plan->segment_mode[a - 1];
    // Joint moves have their own cycle count, and an offset counts as progress, as it does in
    // reset_joint_counters.
    if (m == Joint_Mode || m == Blend_JJBezier_Mode)
        return Plan->joint_cycle == 0 && Plan->joint_cycle_offset == 0;
    return Plan->pos_cycle == 0 && Plan->att_cycle == 0;
}

// Braking along a Cartesian segment waits for its cruise. Blends and spline
// runs, and moves that accelerate into the next segment without a cruise,
// would carry the braking into segments planned for a speed the braking
// does not have.
bool cannot_brake_in_segment(const TRAJECTORY_PLAN* P, int a)
{
    const ARM_CTRL_MODES m = P->segment_mode[a - 1];
    if (m == Blend_LLCircle_Mode || m == Blend_Bezier_Mode || m == Nurbs_Mode)
        return true;
    if (m != Line_Mode && m != Circle_Mode)
        return false;
    // A segment that has not taken a step is left to run_pause, which has a branch for it.
    if (P->pos_cycle <= 0 && P->att_cycle <= 0)
        return false;
    const SINE_SPEED_PROFILE& p = m == Circle_Mode ? P->arc_profile : P->pos_profile;
    // Without cruise cycles there is no stretch between acceleration and deceleration in which
    // pause_sin could begin its braking.
    return p.total_cycles > 0 && p.cruise_cycles == 0 && P->seg_end_pos_speed > 0.0f;
}

// A pause inside a joint move brakes on the replay of the planned
// set-points, and so does every pause once a replay runs.
bool use_replay(const float* joints)
{
    if (replay_active())
        return true;
    // A pause already braking on the table stays there until it ends; changing over midway would
    // lose its braking state.
    if (Plan != nullptr)
        return false;
    const TRAJECTORY_PLAN* P = libalgo_get_trajectory_data();
    const int a = P->trajectory_point_number;
    if (a < 1 || a >= P->point_count || a >= TRAJECTORY_MAX_POINTS)
        return false;
    const ARM_CTRL_MODES m = P->segment_mode[a - 1];
    // replay_begin comes last so that it runs only for a segment that calls for the replay. If it
    // returns false, run_pause brakes on the table instead.
    return (m == Joint_Mode || m == Blend_JJBezier_Mode || cannot_brake_in_segment(P, a)) &&
           replay_begin(joints);
}

// Yields one set-point per call. A jump keeps Plan bound for the next call, an end releases it,
// and slow_stop decides whether the rest of the trajectory is dropped or prepared for continuing.
TRAJECTORY_OUT run_pause(const float* joints, bool slow_stop)
{
    if (use_replay(joints)) {
        TRAJECTORY_OUT out = replay_brake(joints);
        // An error ends the pause, whatever progress the replay reported.
        if (out.err_code != 0)
            out.flag_finish = PAUSE_OVER;
        if (out.flag_finish == PAUSE_OVER) {
            // After a plain pause without error both the table and the replay are left in place.
            if (slow_stop || out.err_code != 0) {
                libalgo_clear_trajectory_data();
                replay_reset();
            }
            initialize_force_position_pause();
        }
        return out;
    }
    // Remembers that this call began the pause: the check for a segment still at its start applies
    // to that call alone.
    bool made_binding = false;
    if (Plan == nullptr) {
        initialize_pause();
        made_binding = true;
    }
    TRAJECTORY_PLAN* P = Plan;
    TRAJECTORY_OUT out;
    memset(&out, 0, sizeof(out));
    int a = current_segment();
    ARM_CTRL_MODES mode = a > 0 ? P->segment_mode[a - 1] : None_Mode;
    bool braked = true;

    if (made_binding && a > 0 && segment_not_started(a)) {
        const bool joint_seg = mode == Joint_Mode || mode == Blend_JJBezier_Mode;
        // The planned start speed tells the two cases apart. Above 0 the tool crosses this point
        // in motion, and standing still here would be a step in speed. Joint segments and segments
        // without length take the branch for rest.
        const bool moving = !joint_seg && (P->pos_junction_speed[a - 1] > 0.0f ||
                                           P->att_junction_speed[a - 1] > 0.0f) &&
                            (P->pos_length[a - 1] >= 1e-5f || P->att_length[a - 1] >= 1e-5f);
        if (moving) {
            // Passing the segment's start at speed: let the planner set the
            // segment up as after a jump, then brake on it at once.
            P->pause_state = 4;
            float q[8] = {0};
            const int dof = joint_count();
            for (int i = 0; i < dof && joints != nullptr; ++i)
                q[i] = joints[i];
            (void)Trajectory_Planning(q);
            // Replaces state 4 by 5, with which pause_sin brakes from the first cycle without
            // waiting for a cruise.
            initialize_next_trajectory_pause();
        } else {
            // At rest at the segment's start: nothing to brake.
            const int dof = joint_count();
            for (int i = 0; i < dof && joints != nullptr; ++i) {
                out.joint_cmd[i] = joints[i];
                P->joint_angle[i] = joints[i];
                P->joint_angle_next[i] = P->point_joint[a][i];
            }
            out.pose_cmd = forward_kinematics(out.joint_cmd);
            if (!joint_seg) {
                // The planned start replaces the computed pose, which carries the rounding of the
                // kinematics.
                out.pose_cmd.position = P->point[a - 1][0].position;
                out.pose_cmd.quaternion = P->point[a - 1][0].quaternion;
            }
            out.flag_finish = PAUSE_OVER;
            out.point_number = a;
            // braked is still true here, so a plain pause goes through Trajectory_continue as
            // after a real braking.
            goto finish;
        }
    }

    switch (mode) {
    case Joint_Mode:
    case Blend_JJBezier_Mode:
        out = pause_joint();
        break;
    case Line_Mode:
        out = pause_stright(joints);
        break;
    case Circle_Mode:
    case Blend_LLCircle_Mode:
        out = pause_circle(joints);
        break;
    case Nurbs_Mode:
        out = pause_nurbs(joints);
        break;
    case Blend_Bezier_Mode:
        out = pause_bezier(joints);
        break;
    default:
        // Nothing to brake on: the pause is over at once. A later call (the
        // pause jumped into such a segment) ends it too, so that the caller
        // is never left waiting for a PAUSE_OVER that cannot come.
        memset(&out, 0, sizeof(out));
        out.flag_finish = PAUSE_OVER;
        out.err_code = made_binding ? 1 : 0;
        braked = false;
        break;
    }

finish:
    P->last_position[0] = out.pose_cmd.position.x;
    P->last_position[1] = out.pose_cmd.position.y;
    P->last_position[2] = out.pose_cmd.position.z;
    // mode was read on entry and names the segment this set-point lies in, whereas the ordinal
    // below uses the point number as it stands after a jump or an advance.
    out.corrent_condition = mode;
    {
        const int cur = P->trajectory_point_number;
        out.incomePointNumber =
            cur >= 1 && cur <= TRAJECTORY_MAX_POINTS ? static_cast<uint32_t>(P->source_ordinal[cur - 1])
                                                     : 0u;
    }
    if (!slow_stop) {
        const Quat& q = out.pose_cmd.quaternion;
        out.pose_cmd.euler = quat_to_euler(q.w, q.x, q.y, q.z);
    }
    // Plan stays bound, so the next call finds state 5 and goes on braking in the new segment.
    if (out.flag_finish == PAUSE_JUMP) {
        initialize_next_trajectory_pause();
        return out;
    }
    // A slow stop clears the table; a plain pause hands its last set-point to Trajectory_continue.
    // That step is left out when the mode offered nothing to brake on.
    if (out.flag_finish == PAUSE_OVER) {
        if (slow_stop)
            libalgo_clear_trajectory_data();
        else if (braked)
            (void)Trajectory_continue(&out);
        initialize_force_position_pause();
        // Makes the next call begin a new pause with freshly loaded counters.
        Plan = nullptr;
    }
    return out;
}

}  // namespace

// Advances one axis by a cycle and returns its new distance. States: 0 on the planned profile, 5
// brake at once, 1 braking, 3 in the planned deceleration, 4 at the end with speed left, -1 at
// rest. A pause during acceleration stays in 0 until k reaches N1, then goes to 1 if there is a
// cruise and to 3 if there is none. The caller has to raise k between calls.
extern "C" float pause_sin(SINE_SPEED_PROFILE* profile, int* k, float* brake_start,
                           float* remaining, float* end_speed, int* state, float* speed,
                           float done, float acc, float vmax, float profile_start, float v_start)
{
    // Taken before the profile may be replaced below. N is read after that, so the end test
    // applies to the braking profile.
    const int N1 = profile->acc_cycles, N2 = profile->cruise_cycles;
    float dist = done;
    if (*state == 0 && *k < N1) {
        // The acceleration phase is never cut: the segment's own profile runs on.
        dist = look_ahead_algorithm_ac_and_de_length(*k, profile, speed, profile_start, *remaining,
                                                     *end_speed, v_start, done);
    } else if ((*k >= N1 && *k < N1 + N2 && (*state == 0 || *state == 1)) || *state == 5) {
        *state = 1;
        const double v = *speed;
        // Length left in the segment, counted from where the profile began: remaining 0.8 with
        // done 0.6 and profile_start 0.1 leaves 0.3.
        const double L = static_cast<double>(*remaining) - (done - profile_start);
        // acc is a divisor below, so a value of 0 has to leave here as well.
        if (v == 0.0 || acc == 0.0f) {
            // Already at rest where the braking would begin.
            *state = -1;
            *end_speed = 0.0f;
            *remaining = static_cast<float>(L);
            *speed = 0.0f;
            return done;
        }
        // Distance in which a half-sine deceleration with peak acc takes v to 0: it lasts pi * v /
        // (2 * acc) at a mean speed of v / 2. For v = 0.5 and acc = 1 that is 0.196.
        const double d = kPi * v * v / (4.0 * acc);
        // True when L and d have the same sign and L is the longer, so it also holds for a move
        // with negative acc and L: L = -0.3 and d = -0.196 give about 0.02.
        if ((L - d) * d > 0.0) {
            *remaining = static_cast<float>(d);
            *end_speed = 0.0f;
        } else {
            // Too little room: the same relation, solved for the speed left after L. With v = 0.5,
            // acc = 1 and L = 0.1 it is sqrt(0.25 - 0.127) = 0.35. The sign of v is kept, and a
            // value below 0 under the root becomes 0.
            const double r = v * v - 4.0 * acc * L / kPi;
            *end_speed = static_cast<float>((v < 0.0 ? -1.0 : 1.0) * sqrt(r > 0.0 ? r : 0.0));
            *remaining = static_cast<float>(L);
        }
        *profile = look_ahead_algorithm_ac_and_de_N(1, acc, vmax, *remaining, *end_speed,
                                                    static_cast<float>(v));
        *k = 1;
        *brake_start = done;
    } else if (*k >= N1 + N2 && (*state == 0 || *state == 3)) {
        *state = 3;
        dist = look_ahead_algorithm_ac_and_de_length(*k, profile, speed, profile_start, *remaining,
                                                     *end_speed, v_start, done);
    }
    // The braking profile counts from 0, so brake_start is taken off the distance going in and
    // added to the result.
    if (*state == 1)
        dist = *brake_start + look_ahead_algorithm_ac_and_de_length(
                                  *k, profile, speed, 0.0f, *remaining, *end_speed, v_start,
                                  done - *brake_start);
    const int N = profile->total_cycles;
    // At the end of the profile, speed left over gives state 4 and otherwise the axis rests. An
    // end speed of up to 1e-6 counts as none.
    if (fabsf(*end_speed) > 1e-6f && (*state == 1 || *state == 3)) {
        if (*k >= N)
            *state = 4;
    } else if (*k >= N) {
        *state = -1;
    }
    return dist;
}

extern "C" void initialize_pause(void)
{
    // Bound first, because the two helpers called at the end reach the table through it.
    Plan = libalgo_get_trajectory_data();
    libalgo_get_all_nurbs_knots(knots_pause);
    Plan->pause_state = 0;
    Plan->att_pause_state = 0;
    Plan->pos_brake_start = 0.0f;
    Plan->att_brake_start = 0.0f;
    reset_joint_counters();
    set_cartesian_lengths();
}

// Has to follow the change of trajectory_point_number and the planner's work, because counters,
// lengths and end speeds are read from the segment that number names. Does nothing when Plan is
// null.
extern "C" void initialize_next_trajectory_pause(void)
{
    if (Plan == nullptr)
        return;
    Plan->pause_state = 5;
    // The orientation brakes on the new segment as well; from a standing
    // start it is at rest at once.
    Plan->att_pause_state = 5;
    reset_joint_counters();
    set_cartesian_lengths();
}

extern "C" TRAJECTORY_OUT pause_stright(const float* joints)
{
    return pause_cartesian(Kind::Line, joints);
}

extern "C" TRAJECTORY_OUT pause_circle(const float* joints)
{
    return pause_cartesian(Kind::Circle, joints);
}

extern "C" TRAJECTORY_OUT pause_nurbs(const float* joints)
{
    return pause_cartesian(Kind::Nurbs, joints);
}

extern "C" TRAJECTORY_OUT pause_bezier(const float* joints)
{
    return pause_cartesian(Kind::Bezier, joints);
}

// One cycle of braking for a joint move and for the second move blended into it, if that had
// begun. The joints brake independently; once all of them rest, the table is adjusted so that the
// motion can be taken up from the place reached.
extern "C" TRAJECTORY_OUT pause_joint(void)
{
    TRAJECTORY_OUT out;
    memset(&out, 0, sizeof(out));
    if (Plan == nullptr)
        return out;
    TRAJECTORY_PLAN* P = Plan;
    const int a = current_segment();
    if (a < 0) {
        out.flag_finish = PAUSE_OVER;
        return out;
    }
    const int dof = joint_count();
    JOINT_MOVE* cur = &P->joint_move;
    JOINT_MOVE* nxt = &P->joint_move_next;
    float reached[TRAJECTORY_JOINTS] = {0};

    for (int i = 0; i < dof; ++i) {
        // A joint without travel stands on its target and rests from the first cycle.
        if (cur->distance[i] == 0.0f) {
            reached[i] = cur->target[i];
            P->joint_pause_state[i] = -1;
            P->joint_speed[i] = 0.0f;
        } else if (P->joint_pause_state[i] == -1 || P->joint_pause_state[i] == 4) {
            // The profiles run in angles without joint_offset, which is subtracted here and added
            // again for the command.
            reached[i] = P->joint_angle[i] - P->joint_offset[i];
            P->joint_speed[i] = 0.0f;
        } else {
            reached[i] = pause_sin(&P->joint_plan[i], &ni_joint[i], &joint_brake_start[i],
                                   &P->joint_brake_length[i], &joint_end_speed[i],
                                   &P->joint_pause_state[i], &P->joint_speed[i],
                                   P->joint_angle[i] - P->joint_offset[i], cur->max_acc[i],
                                   cur->max_speed[i], cur->start[i],
                                   P->joint_junction_speed[a - 1][i]);
        }
        P->joint_angle[i] = reached[i] + P->joint_offset[i];
        out.joint_cmd[i] = P->joint_angle[i];
        out.joint_velocity[i] = P->joint_speed[i];
        ++ni_joint[i];
    }
    ++P->joint_cycle;

    // The counter is 0 only if the pause came before the blend's second move took a step, and it
    // is raised only while second is true. A second move that had not begun therefore does not
    // start during the pause.
    const bool second = P->segment_mode[a - 1] == Blend_JJBezier_Mode && ni_joint_second[0] != 0 &&
                        a + 1 < TRAJECTORY_MAX_POINTS;
    for (int i = 0; i < dof; ++i) {
        if (!second) {
            // No second move runs: it stands at its start, the segment's end,
            // which is what the continuation offsets the next plan by.
            P->joint_pause_state_next[i] = -1;
            P->joint_angle_next[i] = P->point_joint[a][i];
            continue;
        }
        float angle;
        float speed = 0.0f;
        const SINE_SPEED_PROFILE* p = &P->joint_plan_next[i];
        const bool done_state =
            P->joint_pause_state_next[i] == -1 || P->joint_pause_state_next[i] == 4;
        // Past the end of its profile, or without travel, the second move stands on its target.
        if ((ni_joint_second[i] > p->total_cycles && P->joint_pause_state_next[i] == 0) ||
            nxt->distance[i] == 0.0f) {
            angle = nxt->target[i];
            P->joint_pause_state_next[i] = -1;
            P->joint_speed_next[i] = 0.0f;
        } else if (done_state) {
            angle = P->joint_angle_next[i];
            P->joint_speed_next[i] = 0.0f;
        } else {
            angle = pause_sin(&P->joint_plan_next[i], &ni_joint_second[i], &second_brake_start[i],
                              &second_brake_length[i], &second_end_speed[i],
                              &P->joint_pause_state_next[i], &P->joint_speed_next[i],
                              P->joint_angle_next[i], nxt->max_acc[i], nxt->max_speed[i],
                              nxt->start[i], P->joint_junction_speed[a][i]);
        }
        speed = P->joint_speed_next[i];
        P->joint_angle_next[i] = angle;
        out.joint_cmd_second[i] = angle;
        out.joint_velocity_second[i] = speed;
        // Only the second move's displacement is added: with the first move at 30 and the second
        // gone from 40 to 42, the command is 32.
        out.joint_cmd[i] += angle - nxt->start[i];
        out.joint_velocity[i] += speed;
        ++ni_joint_second[i];
    }

    // A joint that reached its target with speed left has nowhere to brake
    // on: it counts as at rest.
    bool all_rest = true;
    // Both moves of a joint have to be at rest. With a joint count of 0 the loop leaves all_rest
    // true and the pause ends at once.
    for (int i = 0; i < dof; ++i) {
        const int s1 = P->joint_pause_state[i], s2 = P->joint_pause_state_next[i];
        if ((s1 != -1 && s1 != 4) || (s2 != -1 && s2 != 4))
            all_rest = false;
    }
    if (!all_rest) {
        out.flag_finish = PAUSE_CONTINUE;
        out.point_number = 0;
        return out;
    }

    for (int i = 0; i < dof; ++i)
        cur->distance[i] = 0.0f;
    float& f = P->joint_blend_fraction[a - 1];
    // The blend point, a fraction of the whole segment, is converted to a fraction of the way that
    // is left. With Pa = 0, E = 10, f = 0.8 and a stop at R = 5, the blend point 8 lies at (8 - 5)
    // / 5 = 0.6. A stop beyond it gives a negative value, which becomes 0.
    if (f != 0.0f) {
        for (int i = 0; i < dof; ++i) {
            const float E = P->point_joint[a][i], R = reached[i];
            // The first joint with more than 1e-4 still to go decides for the segment, since E - R
            // is the divisor.
            if (fabsf(E - R) > 1e-4f) {
                const float Pa = P->point_joint[a - 1][i];
                float nf = (Pa + (E - Pa) * f - R) / (E - R);
                f = nf > 0.0f ? nf : 0.0f;
                break;
            }
        }
    }
    bool at_target = true, second_moved = false;
    for (int i = 0; i < dof; ++i) {
        if (fabsf(reached[i] - cur->target[i]) > 1e-4f)
            at_target = false;
        if (second && fabsf(P->joint_angle_next[i] - nxt->start[i]) > 1e-6f)
            second_moved = true;
    }
    // Either the first move is complete or the second has already displaced the joints, so the
    // motion belongs to the next segment: the second move's limits become the current ones and the
    // point number goes up.
    if (at_target || second_moved) {
        for (int i = 0; i < dof; ++i) {
            P->joint_angle[i] = reached[i];
            cur->max_speed[i] = nxt->max_speed[i];
            cur->max_acc[i] = nxt->max_acc[i];
            if (a + 1 < TRAJECTORY_MAX_POINTS) {
                P->joint_speed[i] = P->joint_junction_speed[a + 1][i];
                // A second move that stood still gets the end of the next segment here; one that
                // has moved keeps the angle it reached.
                if (!second_moved)
                    P->joint_angle_next[i] = P->point_joint[a + 1][i];
            }
        }
        ++P->trajectory_point_number;
    }
    out.flag_finish = PAUSE_OVER;
    // Read after the possible increment, so it can be one higher than the segment in which the
    // braking took place.
    out.point_number = P->trajectory_point_number;
    return out;
}

// Meant to be called once per cycle until PAUSE_OVER. The trajectory is kept for continuing,
// unless the replay reports an error.
extern "C" TRAJECTORY_OUT algo_pause(const float* joints)
{
    return run_pause(joints, false);
}

// Brakes the same way as algo_pause but clears the trajectory at the end, so there is nothing left
// to continue.
extern "C" TRAJECTORY_OUT algo_slow_stop(const float* joints)
{
    return run_pause(joints, true);
}
