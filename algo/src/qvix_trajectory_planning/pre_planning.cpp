// Pre-planning: the queued points become the segment table, with corner
// blends, spline runs, speed limits and look-ahead junction speeds.
#include <math.h>
#include <string.h>

#include "arc_limits.h"
#include "libalgo_interface.h"
#include "pause_replay.h"
#include "qvix_kinematics.h"
#include "trajectory_planning.h"

namespace {

// Clamps the reported joint count to 0..TRAJECTORY_JOINTS, so that loops over it stay inside the
// joint rows of the plan. A negative count means that no joint is looped over.
int joint_count()
{
    const int dof = libalgo_get_rbt_dof();
    if (dof < 0)
        return 0;
    return dof > TRAJECTORY_JOINTS ? TRAJECTORY_JOINTS : dof;
}

bool usable_limit(float v)
{
    // NaN and infinity fail isfinite and zero fails the comparison, so a limit that passes can be
    // divided by.
    return isfinite(v) && v > 0.0f;
}

// A zero or broken ratio or limit gives an empty speed profile, which
// reaches its end in one period: the arm would jump to the target.
bool move_is_plannable(const PLAN_INPUT_POINT& p, const TcpCfg& tcp)
{
    if (!usable_limit(p.ratio_v) || !usable_limit(p.ratio_a))
        return false;
    // A joint move is judged by the joint limits and a Cartesian one by the tool limits. The
    // Cartesian test asks for all four tool limits, even when the move only shifts or only turns
    // the tool.
    if (p.input_condition == Joint_Mode) {
        float vel[8] = {0}, acc[8] = {0};
        libalgo_get_joint_vel_maxlim(vel);
        libalgo_get_joint_acc_maxlim(acc);
        const int dof = joint_count();
        for (int i = 0; i < dof; ++i)
            if (!usable_limit(vel[i]) || !usable_limit(acc[i]))
                return false;
        return true;
    }
    return usable_limit(tcp.linear_vel_limit) && usable_limit(tcp.linear_acc_limit) &&
           usable_limit(tcp.angular_vel_limit) && usable_limit(tcp.angular_acc_limit);
}

bool finite_pose(const Pose& p)
{
    const float c[7] = {p.position.x,   p.position.y,   p.position.z,  p.quaternion.w,
                        p.quaternion.x, p.quaternion.y, p.quaternion.z};
    for (float v : c)
        if (!isfinite(v))
            return false;
    // Squared length of the quaternion. (0, 0, 0, 0) gives 0 and fails, (0.5, 0.5, 0.5, 0.5) gives
    // 1 and passes. A quaternion that is not of unit length can pass too; nothing is normalised
    // here.
    const float n = p.quaternion.w * p.quaternion.w + p.quaternion.x * p.quaternion.x +
                    p.quaternion.y * p.quaternion.y + p.quaternion.z * p.quaternion.z;
    return n > 1e-6f;
}

// Non-finite values would be planned into non-finite set-points, and a joint
// target outside the joint's range cannot be reached.
bool point_is_sound(const PLAN_INPUT_POINT& p)
{
    const bool joint_move = p.input_condition == Joint_Mode;
    // Only the four plain move kinds may come from the queue. The blend kinds are made by
    // try_blend, and blend_kind has no partner for them.
    if (!joint_move && p.input_condition != Line_Mode && p.input_condition != Circle_Mode &&
        p.input_condition != Nurbs_Mode)
        return false;
    // pose_ahead[0] is the target of a line but the via point of an arc, whose end is in
    // pose_ahead[1], so an arc needs both poses.
    if (!finite_pose(p.pose_ahead[0]) ||
        (p.input_condition == Circle_Mode && !finite_pose(p.pose_ahead[1])))
        return false;
    if (!isfinite(p.Blend_r) || p.Blend_r < 0.0f || !isfinite(p.V_start))
        return false;
    float up[8] = {0}, low[8] = {0};
    libalgo_get_jointlim_max(up);
    libalgo_get_jointlim_min(low);
    const int dof = joint_count();
    for (int i = 0; i < dof; ++i) {
        if (!isfinite(p.joint[i]))
            return false;
        // The range is tested only where low < up, so a joint whose two limits are equal, such as
        // both zero, is not range-checked. Standing exactly on a limit is allowed. The joint
        // values of a Cartesian move must be finite but may lie outside the range.
        if (joint_move && low[i] < up[i] && (p.joint[i] > up[i] || p.joint[i] < low[i]))
            return false;
    }
    return true;
}

bool usable_period()
{
    // The profile planning divides by the period, so a zero, negative or non-finite one has to be
    // refused before any point is planned.
    const float T = libalgo_get_control_loop_period();
    return isfinite(T) && T > 0.0f;
}

void pos_to(const Pos& p, float out[3])
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

Pose pose_of(const BLEND_POINT& b)
{
    Pose p;
    memset(&p, 0, sizeof(p));
    p.position = {b.position[0], b.position[1], b.position[2]};
    p.quaternion = {b.quaternion[0], b.quaternion[1], b.quaternion[2], b.quaternion[3]};
    return p;
}

Pose fk_pose(const float* q7)
{
    // The joint row goes into a zeroed eight-element buffer, so the elements past the row are zero
    // when forward_kinematics gets them.
    float q[8] = {0};
    memcpy(q, q7, sizeof(float) * TRAJECTORY_JOINTS);
    return forward_kinematics(q);
}

void store_point(TRAJECTORY_PLAN* plan, int k, const Pose& pose, const float* joints)
{
    // Only the pose at index 0 is written. Index 1 belongs to the via or middle point of an arc
    // starting at this row and stays as it is. Raising point_count is left to the caller.
    plan->point[k][0].position = pose.position;
    plan->point[k][0].quaternion = pose.quaternion;
    memcpy(plan->point_joint[k], joints, sizeof(plan->point_joint[k]));
}

// The queued point itself; for an arc the via point goes to the point the
// arc starts from and the end point is stored.
void store_queued(TRAJECTORY_PLAN* plan, const PLAN_INPUT_POINT& x)
{
    // point_count must still be the row the new point takes, because the via point goes to the row
    // before it. The callers raise the count after this call.
    const int k = plan->point_count;
    if (x.input_condition == Circle_Mode) {
        if (k >= 1)
            plan->point[k - 1][1] = x.pose_ahead[0];
        PLAN_INPUT_POINT end = x;
        end.pose_ahead[0] = x.pose_ahead[1];
        copy_pos_and_joint_data_to_endpoint(&end);
    } else {
        copy_pos_and_joint_data_to_endpoint(&x);
    }
}

void book_segment(TRAJECTORY_PLAN* plan, int seg, const PLAN_INPUT_POINT& x, int ordinal)
{
    // Segment seg runs from point seg to point seg + 1. The ordinal is the position in the queue,
    // which falls behind the table row once a blend has added a point.
    plan->segment_mode[seg] = x.input_condition;
    plan->segment_ratio_v[seg] = x.ratio_v;
    plan->segment_ratio_a[seg] = x.ratio_a;
    plan->segment_loop[seg] = x.loop;
    plan->source_ordinal[seg] = ordinal;
}

void move_limits(TRAJECTORY_PLAN* plan, int seg, float ratio_v, const TcpCfg& tcp)
{
    // ratio_v scales the speeds only. The accelerations go in unscaled, and ratio_a is kept apart
    // in segment_ratio_a by book_segment.
    plan->pos_vmax[seg] = tcp.linear_vel_limit * ratio_v;
    plan->att_vmax[seg] = tcp.angular_vel_limit * ratio_v;
    plan->pos_acc[seg] = tcp.linear_acc_limit;
    plan->att_acc[seg] = tcp.angular_acc_limit;
}

// Picks the transition for a corner from the two move kinds that meet there. A spline on either
// side gives None_Mode, so that corner is not blended.
ARM_CTRL_MODES blend_kind(ARM_CTRL_MODES prev, ARM_CTRL_MODES next)
{
    switch (prev) {
    case Joint_Mode:
        if (next == Joint_Mode)
            return Blend_JJBezier_Mode;
        if (next == Line_Mode)
            return Blend_JLBezier_Mode;
        if (next == Circle_Mode)
            return Blend_JCBezier_Mode;
        break;
    case Line_Mode:
        if (next == Joint_Mode)
            return Blend_LJBezier_Mode;
        if (next == Circle_Mode)
            return Blend_LCBezier_Mode;
        if (next == Line_Mode)
            return Blend_LLCircle_Mode;
        break;
    case Circle_Mode:
        if (next == Joint_Mode)
            return Blend_CJBezier_Mode;
        if (next == Circle_Mode)
            return Blend_CCBezier_Mode;
        if (next == Line_Mode)
            return Blend_CLBezier_Mode;
        break;
    default:
        break;
    }
    return None_Mode;
}

bool is_joint(ARM_CTRL_MODES m)
{
    // blend_joint_joint re-marks a joint move without changing what it is, so both marks count.
    return m == Joint_Mode || m == Blend_JJBezier_Mode;
}

// One side of a Cartesian blend: the blend point and, on an arc, the middle
// of the arc that remains.
struct Side {
    Pose pose;
    float joints[TRAJECTORY_JOINTS];
    // middle has a meaning only while arc is true; for the other moves it stays zeroed.
    bool arc;
    Pose middle;
};

// Blend start on the segment that ends at the corner c (from point c - 1).
Side blend_start(const TRAJECTORY_PLAN* plan, int c, float r)
{
    Side s;
    memset(&s, 0, sizeof(s));
    const ARM_CTRL_MODES mode = plan->segment_mode[c - 1];
    // The corner's joints are the preset. Only the joint branch replaces them, so on a line or an
    // arc the blend start carries the joint values of the corner.
    memcpy(s.joints, plan->point_joint[c], sizeof(s.joints));
    if (mode == Joint_Mode) {
        // The search measures r from its second argument.
        find_R_point(plan->point_joint[c - 1], plan->point_joint[c], s.joints, r);
        s.pose = fk_pose(s.joints);
    } else if (mode == Circle_Mode) {
        // The 1 goes with an arc that ends at the corner; blend_end passes 2 for an arc that
        // starts there. Any positive loop is reduced to 1.
        const BLEND_POINT_C b =
            find_blend_point_c(plan->point[c - 1][0], plan->point[c - 1][1].position,
                               plan->point[c][0], 1, plan->segment_loop[c - 1] > 0 ? 1 : 0, r);
        s.pose = pose_of(b.blend);
        s.middle = pose_of(b.middle);
        s.arc = true;
    } else {
        BLEND_POINT b;
        find_blend_point_l(plan->point[c - 1][0], plan->point[c][0], r, &b);
        s.pose = pose_of(b);
    }
    return s;
}

// Blend end on the new move x, which starts at the corner c.
Side blend_end(const TRAJECTORY_PLAN* plan, int c, const PLAN_INPUT_POINT& x, float r)
{
    Side s;
    memset(&s, 0, sizeof(s));
    memcpy(s.joints, plan->point_joint[c], sizeof(s.joints));
    if (x.input_condition == Joint_Mode) {
        // The corner is the second argument again, so r is measured from it, now along the new
        // move. That move is not in the table yet, so its target is read from x.
        find_R_point(x.joint, plan->point_joint[c], s.joints, r);
        s.pose = fk_pose(s.joints);
    } else if (x.input_condition == Circle_Mode) {
        const BLEND_POINT_C b = find_blend_point_c(plan->point[c][0], x.pose_ahead[0].position,
                                                   x.pose_ahead[1], 2, x.loop > 0 ? 1 : 0, r);
        s.pose = pose_of(b.blend);
        s.middle = pose_of(b.middle);
        s.arc = true;
    } else {
        BLEND_POINT b;
        find_blend_point_l(x.pose_ahead[0], plan->point[c][0], r, &b);
        s.pose = pose_of(b);
    }
    return s;
}

// Joint-joint corner: no point is added; the previous move is re-marked and
// the overlap is described by the blend ends and the fraction of the move.
void blend_joint_joint(TRAJECTORY_PLAN* plan, int c, const PLAN_INPUT_POINT& x, float r)
{
    float start[TRAJECTORY_JOINTS], end[TRAJECTORY_JOINTS];
    memcpy(start, plan->point_joint[c], sizeof(start));
    memcpy(end, plan->point_joint[c], sizeof(end));
    find_R_point(plan->point_joint[c - 1], plan->point_joint[c], start, r);
    find_R_point(x.joint, plan->point_joint[c], end, r);
    memcpy(plan->blend_joint_end[c], end, sizeof(end));
    plan->segment_mode[c - 1] = Blend_JJBezier_Mode;
    const int dof = joint_count();
    for (int i = 0; i < dof; ++i) {
        const float from = plan->point_joint[c - 1][i], to = plan->point_joint[c][i];
        // The fraction comes from the first joint that travels more than 0.0001, because a joint
        // standing still would divide by almost zero. With from = 0, to = 2 and start = 1.8 it is
        // 0.9. If no joint moves, the field keeps its value.
        if (fabsf(to - from) > 0.0001f) {
            plan->joint_blend_fraction[c - 1] = (start[i] - from) / (to - from);
            break;
        }
    }
}

// Room for the blend's extra point and for every point still queued.
bool room_for_blend(const TRAJECTORY_PLAN* plan)
{
    // x has already left the queue, so the 2 stands for the blend's extra point and the target of
    // x. With 10 points stored and 3 still queued, 15 rows are needed.
    return plan->point_count + 2 + get_length_point() <= TRAJECTORY_MAX_POINTS;
}

// Corner c = point_count - 1 between the stored segment and the move x.
// Returns true when the points were stored (blend made).
bool try_blend(TRAJECTORY_PLAN* plan, const PLAN_INPUT_POINT& x, int l, const TcpCfg& tcp)
{
    // Apart from the joint-joint case, the rejections come before the points and segments are
    // changed, so after a false return the caller can store the move as an unblended one.
    const int pc = plan->point_count;
    const int c = pc - 1;
    const ARM_CTRL_MODES kind = blend_kind(plan->segment_mode[c - 1], x.input_condition);
    if (kind == None_Mode)
        return false;
    float radius = 0.0f;
    uint8_t flag = 0;
    // blend_ratio and blend_radius are indexed by queue position. The corner was queued as l - 1,
    // while its row c may be higher because of earlier blends.
    if (plan->blend_ratio[l - 1] != 0.0f) {
        float prev_start[3], corner[3];
        pos_to(plan->point[c - 1][0].position, prev_start);
        pos_to(plan->point[c][0].position, corner);
        // The radius used at the corner before this one. Both corners take their length from the
        // move between them, so blend_rmax is given it along with the geometry.
        const float a = l >= 2 ? plan->blend_radius[l - 2] : 0.0f;
        radius = blend_rmax(pc, plan, &x, a, 0.0f, prev_start, corner, &flag) *
                 plan->blend_ratio[l - 1];
    }
    // Stays zero on the rejections below, so the next corner does not count a blend that was not
    // made.
    plan->blend_radius[l - 1] = 0.0f;
    // The negated test turns away NaN as well as a tiny radius.
    if (!(radius > 0.001f))
        return false;

    if (kind == Blend_JJBezier_Mode) {
        blend_joint_joint(plan, c, x, radius);
        plan->blend_radius[l - 1] = radius;
        return false;  // the new move is stored as it is
    }
    // Without room the corner stays unblended; the motion itself is not refused.
    if (!room_for_blend(plan))
        return false;

    Side b1, b2;
    BLEND_ARC arc;
    memset(&arc, 0, sizeof(arc));
    if (kind == Blend_LLCircle_Mode) {
        arc = straight_straight(plan->point[c - 1][0], plan->point[c][0], x.pose_ahead[0], radius);
        if (arc.radius == 0.0f)
            return false;
        memset(&b1, 0, sizeof(b1));
        memset(&b2, 0, sizeof(b2));
        b1.pose.position = {arc.blend_start[0], arc.blend_start[1], arc.blend_start[2]};
        b1.pose.quaternion = {arc.start_quaternion[0], arc.start_quaternion[1],
                              arc.start_quaternion[2], arc.start_quaternion[3]};
        // The blend then starts with the orientation the previous move started with. That move
        // shifts the tool without turning it, and the turn falls to the blend.
        if (plan->blend_ratio[l - 1] >= 0.8f && flag == 1)
            b1.pose.quaternion = plan->point[c - 1][0].quaternion;
        b2.pose.position = {arc.blend_end[0], arc.blend_end[1], arc.blend_end[2]};
        b2.pose.quaternion = {arc.end_quaternion[0], arc.end_quaternion[1], arc.end_quaternion[2],
                              arc.end_quaternion[3]};
        // No joint values are worked out for the two blend ends; both take those of the corner.
        memcpy(b1.joints, plan->point_joint[c], sizeof(b1.joints));
        memcpy(b2.joints, plan->point_joint[c], sizeof(b2.joints));
    } else {
        b1 = blend_start(plan, c, radius);
        b2 = blend_end(plan, c, x, radius);
    }

    // The previous move now ends at the blend start.
    if (b1.arc)
        plan->point[c - 1][1] = b1.middle;
    // Row c stops being the corner here. straight_straight, blend_start and blend_end read the
    // corner from it, so they have to run before this.
    store_point(plan, c, b1.pose, b1.joints);

    // The blend segment, from the blend start to the blend end.
    const int blend_seg = c;
    plan->segment_mode[blend_seg] = kind;
    plan->segment_loop[blend_seg] = 0;
    plan->source_ordinal[blend_seg] = l;
    // A line running into an arc takes the ratios of the new move; the other kinds keep those of
    // the previous one.
    const bool keep_new = kind == Blend_LCBezier_Mode;
    plan->segment_ratio_v[blend_seg] = keep_new ? x.ratio_v : plan->segment_ratio_v[c - 1];
    plan->segment_ratio_a[blend_seg] = keep_new ? x.ratio_a : plan->segment_ratio_a[c - 1];
    if (kind == Blend_LLCircle_Mode) {
        plan->point[c][1].position = {arc.middle[0], arc.middle[1], arc.middle[2]};
        plan->ll_arc_radius[blend_seg] = arc.radius;
    }
    store_point(plan, c + 1, b2.pose, b2.joints);

    float d3[3] = {b2.pose.position.x - b1.pose.position.x, b2.pose.position.y - b1.pose.position.y,
                   b2.pose.position.z - b1.pose.position.z};
    const float d = sqrtf(d3[0] * d3[0] + d3[1] * d3[1] + d3[2] * d3[2]);
    // Short blends are slowed in proportion to the straight distance between their ends: d = 0.02
    // gives 0.5. At 0.04 the factor reaches 1, so there is no jump in the scale.
    const float scale = d < 0.04f ? 25.0f * d : 1.0f;
    const float r = plan->segment_ratio_v[blend_seg] > x.ratio_v ? plan->segment_ratio_v[blend_seg]
                                                                  : x.ratio_v;
    // With ratios 0.6 and 0.8 and d = 0.02 this is min(0.8, 0.5) = 0.5.
    const float f = min(r, scale);
    plan->pos_vmax[blend_seg] = tcp.linear_vel_limit * f;
    plan->att_vmax[blend_seg] = tcp.angular_vel_limit * f;
    plan->pos_acc[blend_seg] = tcp.linear_acc_limit;
    plan->att_acc[blend_seg] = tcp.angular_acc_limit;

    // The rest of the new move, from the blend end to its target.
    const int rest = c + 1;
    book_segment(plan, rest, x, l);
    // Set between the steps because store_queued takes its row from the count: the target goes to
    // row rest + 1 and the via point of an arc to row rest.
    plan->point_count = rest + 1;
    store_queued(plan, x);
    // The via point just stored belongs to the full arc. The shortened arc needs the middle of
    // what remains, so this must follow store_queued.
    if (b2.arc)
        plan->point[rest][1] = b2.middle;
    plan->point_count = rest + 2;
    plan->blend_radius[l - 1] = radius;
    return true;
}

// Spline clean-up and runs: knots, control points and parameter-unit limits.
int plan_spline_runs(TRAJECTORY_PLAN* plan)
{
    const int pc = plan->point_count;
    // Ends as the end row of the last zero-length spline segment, or 0 if there is none. Such a
    // segment becomes a line, which also splits the run it lies in.
    int warning = 0;
    for (int j = 0; j + 1 < pc; ++j) {
        if (plan->segment_mode[j] != Nurbs_Mode)
            continue;
        const Pos& a = plan->point[j][0].position;
        const Pos& b = plan->point[j + 1][0].position;
        if (fabsf(a.x - b.x) < 1e-5f && fabsf(a.y - b.y) < 1e-5f && fabsf(a.z - b.z) < 1e-5f) {
            plan->segment_mode[j] = Line_Mode;
            warning = j + 1;
        }
    }
    memset(knots_plan, 0, sizeof(knots_plan));
    memset(p_control_plan, 0, sizeof(p_control_plan));
    float knots[TRAJECTORY_MAX_POINTS + 6];
    Pos ctrl[TRAJECTORY_MAX_POINTS + 2];
    int run = 0;
    for (int j = 0; j + 1 < pc;) {
        if (plan->segment_mode[j] != Nurbs_Mode) {
            ++j;
            continue;
        }
        // e ends on the last point of the run. With spline segments 2, 3 and 4, j is 2, e is 5 and
        // n is 4 points.
        int e = j;
        while (e + 1 < pc && plan->segment_mode[e] == Nurbs_Mode)
            ++e;
        const int n = e - j + 1;
        for (int s = j; s < e; ++s) {
            plan->nurbs_start[s] = static_cast<float>(j);
            plan->nurbs_run[s] = static_cast<float>(run);
            plan->nurbs_count[s] = static_cast<float>(n);
        }
        // A lone spline segment has just two points and is run as a line. It uses up no run
        // number.
        if (n == 2) {
            plan->segment_mode[j] = Line_Mode;
            plan->nurbs_line[j] = 1;
            j = e;
            continue;
        }
        calc_knots(n, plan, knots, j);
        for (int i = 0; i < n; ++i)
            knots_plan[j + i] = knots[3 + i];
        calc_points_ctrl_all(n, plan, ctrl, j);
        // A run of n points has n + 2 control points, so its slots shift by two for each run
        // before it. Run 0 on points 0 to 3 fills slots 0 to 5. The next run starts at point 4 or
        // later, as another segment lies between, and so at slot 4 + 2 = 6 or later.
        for (int i = 0; i < n + 2 && j + 2 * run + i < NURBS_CONTROL_CAPACITY; ++i)
            p_control_plan[j + 2 * run + i] = ctrl[i];
        const float L = simpsonIntegration_nurbs_position_length(j, n, run, 0.0f, 1.0f);
        if (L > 0.0f && isfinite(L)) {
            plan->inv_pos_length = 1.0f / L;
            // The curve leaves and reaches its end points at rest, so it runs
            // faster than its mean rate L somewhere between: the limits are
            // scaled by the fastest rate, so that the tool keeps its limits.
            float peak = L;
            const int samples = 16 * (n - 1);
            for (int i = 0; i <= samples; ++i) {
                const float rate = derivative(n, static_cast<float>(i) / samples);
                if (rate > peak && isfinite(rate))
                    peak = rate;
            }
            // A speed limit of 0.5 and a peak rate of 2 give 0.25 in parameter units, which is 0.5
            // again at the fastest place of the curve.
            const float inv = 1.0f / peak;
            for (int s = j; s < e; ++s) {
                plan->pos_acc[s] *= inv;
                plan->pos_vmax[s] *= inv;
            }
        }
        ++run;
        j = e;
    }
    return warning;
}

bool is_arc(ARM_CTRL_MODES m)
{
    return m == Circle_Mode || m == Blend_LLCircle_Mode;
}

// Junction speeds; arcs hold their angle, the speed pass needs their length.
void plan_junction_speeds(TRAJECTORY_PLAN* plan)
{
    const int pc = plan->point_count;
    float radius[TRAJECTORY_MAX_POINTS] = {0};
    float acc[TRAJECTORY_MAX_POINTS], vmax[TRAJECTORY_MAX_POINTS];
    // The arc limits go into local copies for the position pass, so the limits stored in the plan
    // stay as the earlier steps set them.
    memcpy(acc, plan->pos_acc, sizeof(acc));
    memcpy(vmax, plan->pos_vmax, sizeof(vmax));
    for (int j = 0; j + 1 < pc; ++j) {
        if (!is_arc(plan->segment_mode[j]))
            continue;
        radius[j] = plan->segment_mode[j] == Blend_LLCircle_Mode ? plan->ll_arc_radius[j]
                                                                  : plan->segment_circle[j].radius;
        // An angle of 1.5 on a radius of 0.2 becomes a length of 0.3 for the pass; the division
        // after the pass gives 1.5 back.
        plan->pos_length[j] *= radius[j];
        if (radius[j] > 0.0f) {
            const ARC_LIMITS l = arc_limits(plan->pos_vmax[j], plan->pos_acc[j], radius[j]);
            vmax[j] = l.vmax;
            acc[j] = l.acc;
        }
    }
    for (int g = 0; g < plan->pos_group_count; ++g)
        look_ahead_algorithm_v(acc, vmax, g, plan, plan->pos_junction_speed[0]);
    for (int j = 0; j + 1 < pc; ++j)
        if (radius[j] > 0.0f)
            plan->pos_length[j] /= radius[j];
    for (int g = 0; g < plan->att_group_count; ++g)
        look_ahead_algorithm_vom(plan->att_acc, plan->att_vmax, g, plan,
                                 plan->att_junction_speed[0]);
}

// Joint speeds where a joint move meets a Bezier transition.
void plan_joint_blend_speeds(TRAJECTORY_PLAN* plan)
{
    const int segs = plan->point_count - 1;
    const int dof = joint_count();
    for (int i = 0; i < segs; ++i) {
        const ARM_CTRL_MODES m = plan->segment_mode[i];
        const ARM_CTRL_MODES next = i + 1 < segs ? plan->segment_mode[i + 1] : None_Mode;
        int from = -1;  // the joint move whose direction the record holds
        // Both cases concern the junction at point i + 1: either joint move i runs into a
        // transition, or transition i runs into joint move i + 1.
        if (is_joint(m) && (next == Blend_JLBezier_Mode || next == Blend_JCBezier_Mode))
            from = i;
        else if ((m == Blend_CJBezier_Mode || m == Blend_LJBezier_Mode) && is_joint(next))
            from = i + 1;
        if (from < 0)
            continue;
        float dq[8] = {0};
        for (int j = 0; j < dof; ++j)
            dq[j] = plan->point_joint[from + 1][j] - plan->point_joint[from][j];
        float vom = 0.0f;
        // dq goes in as the travel of the joint move, which gives the direction, and is stored
        // after the call as the joint speeds at the junction.
        const Quat rate = dpos2dq(plan, i, dq, &vom);
        plan->blend_record[i].dq = rate;
        plan->blend_record[i].vom = vom;
        for (int j = 0; j < dof; ++j)
            plan->joint_junction_speed[i + 1][j] = dq[j];
    }
    for (int i = 0; i < segs; ++i) {
        if (plan->segment_mode[i] != Blend_JJBezier_Mode)
            continue;
        // joint_space lays the two moves of a joint-joint corner over each other in time, so the
        // first is planned to a stop and the second from rest. The start is zeroed only after
        // another joint move; a speed set above for a transition before it survives.
        memset(plan->joint_junction_speed[i + 1], 0, sizeof(plan->joint_junction_speed[i + 1]));
        if (i >= 1 && is_joint(plan->segment_mode[i - 1]))
            memset(plan->joint_junction_speed[i], 0, sizeof(plan->joint_junction_speed[i]));
    }
}

PRE_PLANNING_OUT refuse(PRE_PLANNING_OUT out, uint8_t error)
{
    // Drops the rest of the queue together with the half-built table, so neither is carried into
    // the next motion.
    clear_queue_point();
    libalgo_clear_trajectory_data();
    out.error = error;
    out.warning = 0;
    return out;
}

}  // namespace

extern "C" PRE_PLANNING_OUT Trajectory_Pre_Planning(void)
{
    PRE_PLANNING_OUT out;
    memset(&out, 0, sizeof(out));
    libalgo_clear_trajectory_data();
    // The recorded set-points belong to the old motion and have to go with its table, or a pause
    // could start from them.
    replay_reset();
    TRAJECTORY_PLAN* plan = libalgo_get_trajectory_data();
    TcpCfg tcp;
    memset(&tcp, 0, sizeof(tcp));
    libalgo_get_tcp_config(&tcp);
    plan->trajectory_point_number = 1;
    plan->reserved_4[0] = 0;
    plan->reserved_4[1] = 1;
    plan->reserved_4[2] = 1;

    if (!usable_period())
        return refuse(out, NULL_ERROR);
    PLAN_INPUT_POINT x;
    // The first point is where the motion starts and makes no segment. l counts queued points and
    // pc table rows; the two part once a blend adds a row.
    for (int l = 0; !empty_queue_point(); ++l) {
        if (!dequeue_point(&x))
            break;
        const int pc = plan->point_count;
        // The ring holds fewer points than the table; blends keep room for the rest.
        if (pc >= TRAJECTORY_MAX_POINTS || l >= TRAJECTORY_MAX_POINTS)
            return refuse(out, NULL_ERROR);
        // No move leads to the first point, so its ratios and limits are not tested.
        if (!point_is_sound(x) || (l > 0 && !move_is_plannable(x, tcp)))
            return refuse(out, NULL_ERROR);
        if (pc == 0) {
            plan->pos_junction_speed[0] = x.V_start;
            plan->blend_ratio[l] = 0.0f;
            store_queued(plan, x);
            plan->point_count = 1;
            continue;
        }
        // The second point's ratio is forced to zero and try_blend waits for three rows, so the
        // corner after the first move is not blended.
        plan->blend_ratio[l] = pc == 1 ? 0.0f : x.Blend_r;
        if (pc >= 3 && try_blend(plan, x, l, tcp)) {
            // After a blend the last segment is the rest of the new move. The blend's own limits
            // were set in try_blend.
            const int seg = plan->point_count - 2;
            move_limits(plan, seg, x.ratio_v, tcp);
            if (x.input_condition == Circle_Mode)
                plan->arc_mark[plan->point_count - 1]++;
            continue;
        }
        book_segment(plan, pc - 1, x, l);
        store_queued(plan, x);
        move_limits(plan, pc - 1, x.ratio_v, tcp);
        if (x.input_condition == Circle_Mode)
            plan->arc_mark[pc]++;
        plan->point_count = pc + 1;
    }

    if (plan->point_count == 0)
        return refuse(out, NULL_ERROR);
    if (plan->point_count >= 2)
        out.warning = plan_spline_runs(plan);

    const int8_t status = Look_ahead_algorithm(plan);
    clear_queue_point();
    if (status == CIRCLE_ERROR) {
        out.error = CIRCLE_ERROR;
        return out;
    }
    // The speed passes use the lengths, arc radii and groups of the plan, so they follow
    // Look_ahead_algorithm. A status other than CIRCLE_ERROR gets here and is returned in error.
    plan_junction_speeds(plan);
    plan_joint_blend_speeds(plan);
    // The separate Bezier kinds are merged last, because plan_joint_blend_speeds has to tell them
    // apart. The range test depends on the order of the ARM_CTRL_MODES values.
    for (int j = 0; j + 1 < plan->point_count; ++j) {
        const ARM_CTRL_MODES m = plan->segment_mode[j];
        if ((m >= Blend_JLBezier_Mode && m <= Blend_CCBezier_Mode) || m == Blend_CLBezier_Mode)
            plan->segment_mode[j] = Blend_Bezier_Mode;
    }
    out.error = static_cast<uint8_t>(status);
    return out;
}
