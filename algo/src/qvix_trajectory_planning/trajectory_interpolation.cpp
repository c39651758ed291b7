// Per-cycle interpolation of the segment table: one set-point per control
// period, and the rebasing of a paused segment.
#include <math.h>
#include <string.h>

#include "arc_limits.h"
#include "libalgo_interface.h"
#include "pause_replay.h"
#include "qvix_kinematics.h"
#include "qvix_mathfuncs.h"
#include "trajectory_planning.h"

namespace {

constexpr double kPi = 3.141592653589793;
// A path length, arc angle or orientation angle below this counts as no travel: that channel gets
// no profile, so the divisions by L and A further down never see a value near zero.
constexpr float kTiny = 1e-5f;

// For these two kinds pos_length, the arc profile and its progress are angles in radians, so
// speeds have to be converted by the radius whenever they cross into or out of the shared junction
// table.
bool is_arc(ARM_CTRL_MODES m)
{
    return m == Circle_Mode || m == Blend_LLCircle_Mode;
}

// f is not clamped: 0 gives a, 1 gives b, and a value outside that range extrapolates along the
// same line.
Pos lerp(const Pos& a, const Pos& b, float f)
{
    Pos p = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
    return p;
}

// Spherical interpolation over the segment's angle A, phi travelled.
Quat sphere(const Quat& q0, const Quat& q1, float A, float phi)
{
    // The weights sin(A - phi)/sin(A) and sin(phi)/sin(A) give q0 at phi = 0 and q1 at phi = A;
    // halfway through A = 1 both are 0.479/0.841 = 0.570. The result has unit length only if A is
    // the angle between the two quaternions as 4-vectors, because nothing is normalised here. A
    // sine of exactly zero would divide by zero, so the end orientation is returned instead.
    const double s = sin(static_cast<double>(A));
    if (s == 0.0)
        return q1;
    const double a = sin(static_cast<double>(A) - phi) / s, b = sin(static_cast<double>(phi)) / s;
    Quat q = {static_cast<float>(a * q0.w + b * q1.w), static_cast<float>(a * q0.x + b * q1.x),
              static_cast<float>(a * q0.y + b * q1.y), static_cast<float>(a * q0.z + b * q1.z)};
    return q;
}

// Gives roll, pitch and yaw for NURBS segments only; planner_step converts lines and Bezier blends
// with quat_to_euler.
Euler spline_euler(const Quat& q)
{
    Euler e;
    e.rx = atan2f(2.0f * (q.w * q.x + q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    float s = 2.0f * (q.w * q.y - q.z * q.x);
    // Rounding can push s slightly past 1 near a pitch of 90 degrees, and asinf would then return
    // NaN.
    s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
    e.ry = asinf(s);
    e.rz = atan2f(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    return e;
}

void to_array(const Pos& p, float out[3])
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Metres per unit of a segment's planned length (arcs are planned in angle).
float length_scale(const TRAJECTORY_PLAN* plan, int j)
{
    // An arc of 0.5 rad on a 0.2 m radius is 0.5 * 0.2 = 0.1 m. A blend arc takes its radius from
    // ll_arc_radius, a plain circle from its circle record.
    if (plan->segment_mode[j] == Blend_LLCircle_Mode)
        return plan->ll_arc_radius[j];
    if (plan->segment_mode[j] == Circle_Mode)
        return plan->segment_circle[j].radius;
    return 1.0f;
}

// After a continue lowered the junction speed at point a, the segments
// beyond must still reach theirs: a half-sine ramp over L changes v^2 by at
// most 4 a L / pi.
void reach_forward(TRAJECTORY_PLAN* plan, int a)
{
    // point_count is capped to the table size so that the j + 1 accesses stay inside the arrays.
    const int count = plan->point_count < TRAJECTORY_MAX_POINTS ? plan->point_count
                                                                : TRAJECTORY_MAX_POINTS;
    for (int j = a; j + 1 < count; ++j) {
        // Joint moves have no path speed to pass on, so the chain of dependent junctions ends at
        // the first one.
        const ARM_CTRL_MODES m = plan->segment_mode[j];
        if (m == Joint_Mode || m == Blend_JJBezier_Mode)
            break;
        const double L = static_cast<double>(plan->pos_length[j]) * length_scale(plan, j);
        const double vp = plan->pos_junction_speed[j];
        // From rest with a = 1 and L = 0.5 the highest reachable speed is sqrt(4 * 0.5 / pi) =
        // 0.80. The fmax calls keep a negative acceleration or length from making the root NaN;
        // such a segment simply cannot gain speed.
        const double lim_p = sqrt(vp * vp + 4.0 * fmax(plan->pos_acc[j], 0.0f) * fmax(L, 0.0) / kPi);
        const double va = plan->att_junction_speed[j];
        const double lim_a = sqrt(va * va + 4.0 * fmax(plan->att_acc[j], 0.0f) *
                                                fmax(plan->att_length[j], 0.0f) / kPi);
        bool changed = false;
        // Speeds are only ever lowered here, so a junction that was planned slower for another
        // reason keeps its value.
        if (plan->pos_junction_speed[j + 1] > lim_p) {
            plan->pos_junction_speed[j + 1] = static_cast<float>(lim_p);
            changed = true;
        }
        if (plan->att_junction_speed[j + 1] > lim_a) {
            plan->att_junction_speed[j + 1] = static_cast<float>(lim_a);
            changed = true;
        }
        // Each limit depends only on the speed at the segment's start. Once neither speed at j + 1
        // has dropped, nothing further along can be affected.
        if (!changed)
            break;
    }
}

// The shorter of two profiles is stretched to the longer one's length in
// periods by a lower speed limit: it keeps its start speed and its
// acceleration limit and ends at rest; the few periods the limit cannot
// settle go to its cruise.
void stretch(TRAJECTORY_PLAN* plan, int k, SINE_SPEED_PROFILE* p, int target, float length,
             float acc, float vmax, float v_start, float* junction_end)
{
    // This first try uses the full speed limit but ends at rest. If that already takes target
    // periods or more, both the search and the cruise padding are skipped and this profile is used
    // as it is.
    SINE_SPEED_PROFILE best = look_ahead_algorithm_ac_and_de_N(1, acc, vmax, length, 0.0f, v_start);
    float lo = 0.0f, hi = vmax;
    // Bisection on the speed limit, relying on a lower limit giving more periods. lo is a limit
    // that is too slow or yields no profile (zero periods), hi one that still fits in target; best
    // follows hi, so it never exceeds target during the search. Forty halvings exhaust float
    // precision in practice.
    for (int i = 0; i < 40 && best.total_cycles < target; ++i) {
        const float mid = 0.5f * (lo + hi);
        const SINE_SPEED_PROFILE q = look_ahead_algorithm_ac_and_de_N(1, acc, mid, length, 0.0f, v_start);
        if (q.total_cycles > target || q.total_cycles == 0) {
            lo = mid;
        } else {
            hi = mid;
            best = q;
        }
    }
    // Periods are whole numbers, so the search may stop just short. With target 100 and a best of
    // 98 that has 40 cruise periods, the profile is rebuilt with 42. It replaces best only if it
    // hits the target exactly and still ends at rest.
    if (best.total_cycles < target) {
        float v_end = 0.0f;
        const int n1 = best.acc_cycles, n2 = best.cruise_cycles;
        const int n3 = best.total_cycles - n1 - n2;
        const SINE_SPEED_PROFILE q = look_ahead_algorithm_ac_and_de_N_synchronization(
            n1, n2 + target - best.total_cycles, n3, &v_end, 1, length, v_start);
        if (q.total_cycles == target && v_end == 0.0f)
            best = q;
    }
    *p = best;
    *junction_end = 0.0f;
    // The junction at k is now zero, so the speeds stored beyond it may be out of reach from a
    // standstill and have to be lowered before the next segment is planned.
    reach_forward(plan, k);
}

// A freshly computed profile starts at step 1, or at step 0 while a pause
// brakes on into this segment.
int first_step(const TRAJECTORY_PLAN* plan)
{
    return plan->pause_state == 4 ? 0 : 1;
}

// Result of one period. An absent channel keeps its done flag true, so it cannot hold up the end
// of the segment. s is in the unit of pos_length: radians on an arc, path length elsewhere.
struct Step {
    bool has_pos = false, has_att = false;
    bool pos_done = true, att_done = true;
    float s = 0.0f, phi = 0.0f;
};

// Computes (on the first period) and evaluates the profiles of a Cartesian
// segment: the path quantity (a length, an arc angle or a curve parameter)
// and the orientation angle.
Step run_profiles(TRAJECTORY_PLAN* plan, int k, bool arc, bool with_att)
{
    Step st;
    const int seg = k - 1;
    const float L = plan->pos_length[seg];
    const float A = plan->att_length[seg];
    st.has_pos = L >= kTiny;
    st.has_att = with_att && A >= kTiny;
    // Arcs have their own profile and limits in radians, which planner_step must have set before
    // this call on a new arc.
    SINE_SPEED_PROFILE* pp = arc ? &plan->arc_profile : &plan->pos_profile;
    const float pacc = arc ? plan->arc_acc : plan->pos_acc[seg];
    const float pvmax = arc ? plan->arc_vmax : plan->pos_vmax[seg];

    // Only channels that have something to travel are asked, because the counter of an absent one
    // never moves. Both counters are incremented later in this same call, so even a start at step
    // 0 is planned just once.
    const bool fresh = (!st.has_pos || plan->pos_cycle == 0) && (!st.has_att || plan->att_cycle == 0);
    if (fresh) {
        if (st.has_pos) {
            *pp = look_ahead_algorithm_ac_and_de_N(1, pacc, pvmax, L, plan->pos_junction_speed[k],
                                                   plan->pos_junction_speed[seg]);
            plan->pos_cycle = first_step(plan);
        }
        if (st.has_att) {
            plan->att_profile =
                look_ahead_algorithm_ac_and_de_N(1, plan->att_acc[seg], plan->att_vmax[seg], A,
                                                 plan->att_junction_speed[k],
                                                 plan->att_junction_speed[seg]);
            plan->att_cycle = first_step(plan);
        }
        // Position and orientation should finish together: with 80 periods for the path and 120
        // for the rotation, the path profile is slowed to 120. The stretched channel ends at rest,
        // so its junction speed at k is rewritten as well.
        if (st.has_pos && st.has_att && pp->total_cycles != plan->att_profile.total_cycles) {
            if (pp->total_cycles < plan->att_profile.total_cycles)
                stretch(plan, k, pp, plan->att_profile.total_cycles, L, pacc, pvmax,
                        plan->pos_junction_speed[seg], &plan->pos_junction_speed[k]);
            else
                stretch(plan, k, &plan->att_profile, pp->total_cycles, A, plan->att_acc[seg],
                        plan->att_vmax[seg], plan->att_junction_speed[seg],
                        &plan->att_junction_speed[k]);
        }
        // Taken after the stretching, which may have set one of these end speeds to zero.
        plan->seg_end_pos_speed = plan->pos_junction_speed[k];
        plan->seg_end_att_speed = plan->att_junction_speed[k];
        if (st.has_att)
            plan->inv_att_length = 1.0f / A;
    }
    if (st.has_pos) {
        // The progress of the previous period goes in as the last argument and is replaced by the
        // new one. Trajectory_continue later reads it to find how much of the segment was covered.
        float* done = arc ? &plan->arc_done : &plan->pos_done;
        st.s = look_ahead_algorithm_ac_and_de_length(
            plan->pos_cycle, pp, &plan->pos_speed, plan->pos_profile_start, L,
            plan->pos_junction_speed[k], plan->pos_junction_speed[seg], *done);
        *done = st.s;
        plan->pos_cycle++;
        // The counter already points at the next period here: with 50 periods, step 50 is
        // evaluated, the counter becomes 51 and the channel is done. A channel that finishes first
        // keeps being evaluated with steps beyond its total until the other one ends.
        st.pos_done = plan->pos_cycle > pp->total_cycles;
    } else {
        // Clears the speed left behind by an earlier segment.
        plan->pos_speed = 0.0f;
    }
    if (st.has_att) {
        st.phi = look_ahead_algorithm_ac_and_de_length(
            plan->att_cycle, &plan->att_profile, &plan->att_speed, plan->att_profile_start, A,
            plan->att_junction_speed[k], plan->att_junction_speed[seg], plan->att_done);
        plan->att_done = st.phi;
        plan->att_cycle++;
        st.att_done = plan->att_cycle > plan->att_profile.total_cycles;
    } else {
        plan->att_speed = 0.0f;
    }
    return st;
}

// Plans a joint move or joint blend on its first period, then lets joint_space evaluate the
// current one. The q buffer handed to joint_pre_plan holds seven start angles followed by seven
// target angles.
void joint_segment(TRAJECTORY_PLAN* plan, int k, const float* joints, TRAJECTORY_OUT* out)
{
    const int seg = k - 1;
    const ARM_CTRL_MODES m = plan->segment_mode[seg];
    float q[14];
    if (m == Joint_Mode) {
        // A non-zero joint_cycle_offset means a preceding blend has already run part of this move,
        // so planning again from the measured joints would break the motion.
        if (plan->joint_cycle == 0 && plan->joint_cycle_offset == 0) {
            memset(plan->joint_offset, 0, sizeof(plan->joint_offset));
            memcpy(plan->joint_start, joints, sizeof(plan->joint_start));
            memcpy(q, plan->joint_start, sizeof(float) * 7);
            memcpy(q + 7, plan->point_joint[k], sizeof(float) * 7);
            const JOINT_PROFILES p = joint_pre_plan(q, plan);
            memcpy(plan->joint_plan, p.joint, sizeof(plan->joint_plan));
        }
    } else if (plan->joint_cycle == 0) {
        // A joint-joint blend: the second move is planned beside the first.
        const bool resumed = plan->pos_cycle == -1;
        // A pos_cycle of -1 is the mark Trajectory_continue leaves behind. It forces the first
        // move to be planned again even when periods were already carried over.
        if (plan->joint_cycle_offset == 0 || resumed) {
            // After a Cartesian move the stored joints of its end are only the
            // branch it was given: the blend starts where the arm stands.
            const ARM_CTRL_MODES before = seg >= 1 ? plan->segment_mode[seg - 1] : None_Mode;
            // On a resume Trajectory_continue has already stored the stop angles in this point, so
            // the measurement must not overwrite them.
            if (!resumed && before != Joint_Mode && before != Blend_JJBezier_Mode)
                memcpy(plan->point_joint[seg], joints, sizeof(plan->point_joint[seg]));
            memcpy(plan->joint_start, plan->point_joint[seg], sizeof(plan->joint_start));
            memcpy(q, plan->joint_start, sizeof(float) * 7);
            memcpy(q + 7, plan->point_joint[k], sizeof(float) * 7);
            const JOINT_PROFILES p = joint_pre_plan(q, plan);
            memcpy(plan->joint_plan, p.joint, sizeof(plan->joint_plan));
        }
        int lead = -1;
        // A joint that does not move has a plan with zero periods and cannot time the blend, so
        // the first one that moves does. With 200 periods and a fraction of 0.75 the blend starts
        // at period 150; if no joint moves, the previous start cycle stays.
        for (int i = 0; i < TRAJECTORY_JOINTS; ++i)
            if (plan->joint_plan[i].total_cycles > 0) {
                lead = i;
                break;
            }
        if (lead >= 0)
            plan->joint_blend_start_cycle = static_cast<int>(
                plan->joint_plan[lead].total_cycles * plan->joint_blend_fraction[seg]);
        // The last point of the table has no second move to blend into.
        if (k + 1 < plan->point_count) {
            // On a resume the second move starts from the angles it had reached, not from the
            // corner point, since it may already have been under way.
            memcpy(plan->joint_start_next, resumed ? plan->joint_angle_next : plan->point_joint[k],
                   sizeof(plan->joint_start_next));
            memcpy(q, plan->joint_start_next, sizeof(float) * 7);
            memcpy(q + 7, plan->point_joint[k + 1], sizeof(float) * 7);
            plan->joint_cycle = 1;  // selects the second slot
            const JOINT_PROFILES p = joint_pre_plan(q, plan);
            memcpy(plan->joint_plan_next, p.joint, sizeof(plan->joint_plan_next));
            for (int i = 0; i < TRAJECTORY_JOINTS; ++i)
                if (plan->joint_plan_next[i].total_cycles > 0) {
                    plan->joint_blend_next_cycle = static_cast<int>(
                        plan->joint_plan_next[i].total_cycles * plan->joint_blend_fraction[k]);
                    break;
                }
        }
        // Consumes the resume mark, so a later start is not mistaken for a resume.
        plan->pos_cycle = 0;
    }
    // A fresh segment counts its periods from 1; after a blend hand-over the
    // offset carries the periods already run.
    if (plan->joint_cycle == 0)
        plan->joint_cycle = 1;
    const TRAJECTORY_OUT j = joint_space(plan);
    memcpy(out->joint_cmd, j.joint_cmd, sizeof(out->joint_cmd));
    memcpy(out->joint_cmd_second, j.joint_cmd_second, sizeof(out->joint_cmd_second));
    memcpy(out->joint_velocity, j.joint_velocity, sizeof(out->joint_velocity));
    memcpy(out->joint_velocity_second, j.joint_velocity_second,
           sizeof(out->joint_velocity_second));
    // Only the joint fields and the finish flag are taken over; the caller fills in the rest of
    // the output.
    out->flag_finish = j.flag_finish;
    plan->joint_cycle++;
}

}  // namespace

// Produces one set-point. The segment k - 1 runs from point k - 1 to point k, where k is
// trajectory_point_number, and all progress lives in the shared plan, so each successful call
// advances the motion by one control period.
TRAJECTORY_OUT planner_step(const float joints[8])
{
    TRAJECTORY_OUT out;
    memset(&out, 0, sizeof(out));
    TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    int k = plan->trajectory_point_number;
    const int count = plan->point_count < TRAJECTORY_MAX_POINTS ? plan->point_count
                                                                : TRAJECTORY_MAX_POINTS;
    // With no valid target point, or without joint values, the table is cleared and the motion is
    // reported as over, with no error code.
    if (k < 1 || k >= count || joints == nullptr) {
        libalgo_clear_trajectory_data();
        out.flag_finish = TRAJECTORY_ALL_OVER;
        return out;
    }
    const int seg = k - 1;
    const ARM_CTRL_MODES m = plan->segment_mode[seg];
    // A broken period or a broken measurement at the start of a joint move
    // would be planned into non-finite set-points: the motion fails instead.
    const float T = libalgo_get_control_loop_period();
    // The joints matter only on the period that plans a joint move from them, so they are checked
    // only then, and only up to the robot's number of axes. On failure the plan is left untouched
    // and k does not advance.
    bool sound = isfinite(T) && T > 0.0f;
    if (m == Joint_Mode && plan->joint_cycle == 0 && plan->joint_cycle_offset == 0)
        for (int i = 0; i < TRAJECTORY_JOINTS && i < libalgo_get_rbt_dof(); ++i)
            sound = sound && isfinite(joints[i]);
    if (!sound) {
        out.err_code = NULL_ERROR;
        out.point_number = k;
        out.corrent_condition = m;
        out.incomePointNumber = static_cast<uint32_t>(plan->source_ordinal[seg]);
        return out;
    }
    const Pose& P0 = plan->point[seg][0];
    const Pose& P1 = plan->point[k][0];
    const float L = plan->pos_length[seg];
    const float A = plan->att_length[seg];
    bool done = false;
    bool euler = false, euler_spline = false;
    float radius = 0.0f;

    if (m == Joint_Mode || m == Blend_JJBezier_Mode) {
        joint_segment(plan, k, joints, &out);
        done = out.flag_finish == TRAJECTORY_SECTION_OVER;
    } else if (m == Line_Mode || m == Blend_Bezier_Mode || m == Nurbs_Mode || is_arc(m)) {
        if (L < kTiny && A < kTiny) {
            // Nothing to travel: the point itself, in one period.
            out.pose_cmd.position = P1.position;
            out.pose_cmd.quaternion = P1.quaternion;
            done = true;
        } else {
            CIRCLE_PARAM* c = &plan->segment_circle[seg];
            const bool arc = is_arc(m);
            // Has to be read before run_profiles, which moves the counters off zero.
            const bool fresh = plan->pos_cycle == 0 && plan->att_cycle == 0;
            if (arc) {
                radius = c->radius;
                if (fresh) {
                    if (c->status == CIRCLE_ERROR) {
                        out.err_code = CIRCLE_ERROR;
                        out.point_number = k;
                        out.corrent_condition = m;
                        out.incomePointNumber = static_cast<uint32_t>(plan->source_ordinal[seg]);
                        return out;
                    }
                    // Written as a negation so that a NaN radius is refused too; the radius is a
                    // divisor just below.
                    if (!(radius > 0.0f)) {
                        out.err_code = CIRCLE_ERROR;
                        out.point_number = k;
                        out.corrent_condition = m;
                        out.incomePointNumber = static_cast<uint32_t>(plan->source_ordinal[seg]);
                        return out;
                    }
                    // A continued arc keeps the angular limits computed when it first started.
                    if (c->status != CONTINUE_CIRCLE) {
                        const ARC_LIMITS l = arc_limits(plan->pos_vmax[seg], plan->pos_acc[seg], radius);
                        plan->arc_vmax = l.vmax / radius;
                        plan->arc_acc = l.acc / radius;
                    }
                    // Junction speeds are stored along the path, but the arc profile needs them
                    // per radian: 0.1 m/s on a 0.2 m radius becomes 0.5 rad/s. This may happen
                    // only once per start, hence the fresh test around it.
                    plan->pos_junction_speed[seg] /= radius;
                    plan->pos_junction_speed[k] /= radius;
                }
            }
            if (m == Blend_Bezier_Mode && fresh && L >= kTiny) {
                // After a continue L is only what is left; the curve keeps its full length.
                plan->inv_pos_length = 1.0f / (L + plan->curve_param);
                // The first segment has no preceding blend, so no start velocity is passed.
                const float* ds = seg >= 1 ? plan->blend_record[seg - 1].velocity : nullptr;
                calculateControlPoint(P0, ds, P1, plan->blend_record[seg].velocity);
            }
            const int step = plan->pos_cycle;  // the step evaluated in this period
            const Step st = run_profiles(plan, k, arc, true);
            done = st.pos_done && st.att_done;

            Pos pos = P1.position;
            if (st.has_pos) {
                if (arc) {
                    // The circle lies in the plane of axis_u and axis_v, with its centre at
                    // (centre_u, centre_v) measured from point[seg][1]. The angle is kept in
                    // double and only the plane coordinates are narrowed to float.
                    const double alpha = c->start_angle + c->direction * static_cast<double>(st.s);
                    const float cu = static_cast<float>(c->centre_u + radius * cos(alpha));
                    const float cv = static_cast<float>(c->centre_v + radius * sin(alpha));
                    const Pos& o = plan->point[seg][1].position;
                    pos.x = o.x + cu * c->axis_u[0] + cv * c->axis_v[0];
                    pos.y = o.y + cu * c->axis_u[1] + cv * c->axis_v[1];
                    pos.z = o.z + cu * c->axis_u[2] + cv * c->axis_v[2];
                } else if (m == Blend_Bezier_Mode) {
                    // From the last step on, pos keeps P1.position, so the blend ends exactly on
                    // its point and stays there while the orientation finishes.
                    if (step < plan->pos_profile.total_cycles) {
                        float p0[3], p3[3];
                        to_array(P0.position, p0);
                        to_array(P1.position, p3);
                        // For a curve 0.30 long that was paused at 0.12, a resumed s of 0.05 means
                        // 0.17 along the whole curve, so the starting guess for the solver is 0.17
                        // / 0.30 = 0.57.
                        const float s = st.s + plan->curve_param;
                        pos = accelerated_newton_raphson(1000, p0, p3, s * plan->inv_pos_length, s,
                                                         1e-7f);
                    }
                } else if (m == Nurbs_Mode) {
                    const int first = static_cast<int>(plan->nurbs_start[seg]);
                    const int n = static_cast<int>(plan->nurbs_count[seg]);
                    const int run = static_cast<int>(plan->nurbs_run[seg]);
                    const float s = st.s > 0.0f ? st.s : 0.0f;
                    // Three parts make up the curve parameter: progress since the last start, the
                    // knot value where this segment begins, and the part covered before a pause.
                    const float u = s + knots_plan[seg] + plan->curve_param;
                    const int last = first + n - 1;
                    const Pos& e = plan->point[last >= 0 && last < TRAJECTORY_MAX_POINTS ? last : k][0]
                                       .position;
                    pos = de_boor_nurbs(first, n, run, step, u, e.x, e.y, e.z);
                } else {
                    // After a continue both P0 and L describe only the remaining line, so the
                    // fraction runs from 0 to 1 again.
                    pos = lerp(P0.position, P1.position, st.s / L);
                }
            }
            out.pose_cmd.position = pos;
            out.pose_cmd.quaternion =
                st.has_att ? sphere(P0.quaternion, P1.quaternion, A, st.phi) : P0.quaternion;
            if (!st.has_pos && !arc && m != Nurbs_Mode)
                out.pose_cmd.position = P1.position;
            out.v_pos = st.has_pos ? plan->pos_speed : 0.0f;
            out.v_attitude = st.has_att ? plan->att_speed : 0.0f;
            // Euler angles are filled in for these cases only; arcs, and lines that only move or
            // only turn, leave them at zero.
            if (m == Nurbs_Mode)
                euler_spline = true;
            else if ((m == Line_Mode && st.has_pos && st.has_att) ||
                     (m == Blend_Bezier_Mode && st.has_att))
                euler = true;
        }
    }
    // Any other kind yields nothing and makes no progress.

    if (euler)
        out.pose_cmd.euler = quat_to_euler(out.pose_cmd.quaternion.w, out.pose_cmd.quaternion.x,
                                           out.pose_cmd.quaternion.y, out.pose_cmd.quaternion.z);
    else if (euler_spline)
        out.pose_cmd.euler = spline_euler(out.pose_cmd.quaternion);
    memcpy(plan->last_joint_cmd, out.joint_cmd, sizeof(plan->last_joint_cmd));
    to_array(out.pose_cmd.position, plan->last_position);
    out.incomePointNumber = static_cast<uint32_t>(plan->source_ordinal[seg]);
    // Segments flagged in nurbs_line are reported as NURBS to the caller although they are run as
    // their own kind m.
    out.corrent_condition = plan->nurbs_line[seg] ? Nurbs_Mode : m;

    if (done) {
        if (m != Joint_Mode) {
            // The speed actually reached at the end becomes the start speed of the next segment.
            // On an arc it is turned back into path speed: 0.5 rad/s * 0.2 m = 0.1 m/s.
            plan->pos_junction_speed[k] = is_arc(m) ? radius * out.v_pos : out.v_pos;
            plan->att_junction_speed[k] = out.v_attitude;
            // Drops a CONTINUE_CIRCLE mark, which applied only to the resumed run of this arc.
            if (is_arc(m))
                plan->segment_circle[seg].status = NO_ERROR;
        }
        // The zeroed counters are what make the next call plan the following segment, and the
        // zeroed progress keeps this segment's travel out of it.
        memset(plan->joint_offset, 0, sizeof(plan->joint_offset));
        plan->joint_cycle = 0;
        plan->pos_profile_start = 0.0f;
        plan->att_profile_start = 0.0f;
        plan->att_done = 0.0f;
        plan->pos_cycle = 0;
        plan->att_cycle = 0;
        plan->pos_done = 0.0f;
        plan->arc_done = 0.0f;
        plan->curve_param = 0.0f;
        ++k;
        plan->trajectory_point_number = k;
        out.flag_finish = TRAJECTORY_SECTION_OVER;
    } else if (m != Joint_Mode && m != Blend_JJBezier_Mode) {
        // Joint segments keep the flag that joint_space returned.
        out.flag_finish = TRAJECTORY_CONTINUE;
    }
    // With 4 points, finishing the segment to point 3 raises k to 4 and ends the motion. The table
    // is cleared only now, after everything the output needs has been read from it.
    if (k >= count) {
        libalgo_clear_trajectory_data();
        out.point_number = 0;
        out.flag_finish = TRAJECTORY_ALL_OVER;
    } else {
        out.point_number = k;
    }
    out.err_code = 0;
    out.interpolation_state_flag = 0;
    return out;
}

// One call per control period. Each planner result is passed to replay_note, which includes the
// error and finish results.
extern "C" TRAJECTORY_OUT Trajectory_Planning(const float joints[8])
{
    // After a pause inside a joint move the motion resumes on the replay of
    // its own set-points.
    if (replay_active())
        return replay_resume(joints);
    const TRAJECTORY_OUT out = planner_step(joints);
    replay_note(out);
    return out;
}

// Rebases the segment that was interrupted so that the next planner_step plans only its remainder,
// starting from rest. last must be the set-point at which the motion stopped; for joint moves its
// pose is also filled in. Returns the allowed speed at the segment's end point, or 0 if last is
// null or its point is outside the table.
extern "C" float Trajectory_continue(TRAJECTORY_OUT* last)
{
    if (last == nullptr)
        return 0.0f;
    TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    const int a = last->point_number;
    const int k = a - 1;
    if (a < 1 || a >= TRAJECTORY_MAX_POINTS || a >= plan->point_count)
        return 0.0f;
    plan->trajectory_point_number = a;
    const ARM_CTRL_MODES m = plan->segment_mode[k];
    if (m == Joint_Mode || m == Blend_JJBezier_Mode) {
        last->pose_cmd = forward_kinematics(last->joint_cmd);
        for (int i = 0; i < TRAJECTORY_JOINTS; ++i) {
            // The second move's distance from its corner point: 0.35 rad reached against a corner
            // at 0.30 gives an offset of 0.05. The start of the first move is then set to where
            // that move stopped.
            plan->joint_offset[i] = plan->joint_angle_next[i] - plan->point_joint[a][i];
            plan->point_joint[a - 1][i] = plan->joint_angle[i];
        }
        // Tells joint_segment that this is a resume; with joint_cycle at zero it replans an
        // interrupted blend on its next call.
        plan->pos_cycle = -1;
        plan->joint_cycle = 0;
    } else if (m == Line_Mode || m == Blend_Bezier_Mode || m == Nurbs_Mode) {
        // A Bezier keeps its start point so that its control points rebuild
        // unchanged; it resumes curve_param along the same curve.
        if (m != Blend_Bezier_Mode)
            plan->point[k][0].position = last->pose_cmd.position;
        plan->point[k][0].quaternion = last->pose_cmd.quaternion;
        // A 0.30 path stopped at 0.12 has 0.18 left.
        plan->pos_length[k] -= plan->pos_done;
        plan->att_length[k] -= plan->att_done;
        plan->pos_junction_speed[k] = 0.0f;
        plan->att_junction_speed[k] = 0.0f;
        plan->pos_cycle = 0;
        plan->att_cycle = 0;
        if (m != Line_Mode) {
            // Added rather than assigned, so repeated pauses on the same curve accumulate.
            plan->curve_param += plan->pos_done;
            plan->pos_speed = 0.0f;
            plan->att_speed = 0.0f;
        }
    } else if (is_arc(m)) {
        CIRCLE_PARAM* c = &plan->segment_circle[k];
        c->status = CONTINUE_CIRCLE;
        plan->point[k][0].quaternion = last->pose_cmd.quaternion;
        plan->pos_junction_speed[k] = 0.0f;
        // While the arc ran, this speed was per radian. It goes back to path speed because
        // planner_step will divide by the radius again on the fresh start; the zero at k needs no
        // conversion.
        plan->pos_junction_speed[a] *= c->radius;
        plan->pos_acc[k] *= c->radius;
        // arc_done counts from the beginning of the arc, so only the part since the last start is
        // taken off. An arc of 2.0 rad paused at 0.5 has 1.5 left; paused again at 0.9 it loses
        // 0.9 - 0.5 = 0.4 and has 1.1 left.
        plan->pos_length[k] -= plan->arc_done - plan->pos_profile_start;
        plan->pos_profile_start = plan->arc_done;
        plan->att_length[k] -= plan->att_done;
        plan->att_junction_speed[k] = 0.0f;
        plan->pos_cycle = 0;
        plan->att_cycle = 0;
    }
    // The highest speed reachable from rest over the remaining length, which is the limit of
    // reach_forward with a zero start speed. For 0.18 at an acceleration of 1 it is 2 * sqrt(0.18
    // / pi) = 0.48; a negative remainder gives zero instead of NaN.
    const double c = static_cast<double>(plan->pos_length[k]) * plan->pos_acc[k] / kPi;
    const float cap = static_cast<float>(2.0 * sqrt(c > 0.0 ? c : 0.0));
    plan->pos_junction_speed[a] = min(cap, plan->pos_junction_speed[a]);
    // The orientation restarts from rest too.
    if (m != Joint_Mode && m != Blend_JJBezier_Mode) {
        const double ca = static_cast<double>(plan->att_length[k]) * plan->att_acc[k] / kPi;
        plan->att_junction_speed[a] =
            min(static_cast<float>(2.0 * sqrt(ca > 0.0 ? ca : 0.0)), plan->att_junction_speed[a]);
        // Must come after both caps, since it carries the lowered speeds at point a on to the
        // segments behind it.
        reach_forward(plan, a);
    }
    return plan->pos_junction_speed[a];
}
