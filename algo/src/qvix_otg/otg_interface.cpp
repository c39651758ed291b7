// Online trajectory generator: stepping, validation, braking into the limits,
// blocked durations and the synchronisation of the axes.
#include "otg_interface.h"
#include "otg_poly.h"
#include "otg_profile_check.h"

#include <cmath>
#include <cstring>

namespace {

// Spacing of doubles at 1.0, used as an absolute bound. Two values of magnitude 1 or more that
// differ by less than this are identical, so the comparisons against it are practically exact for
// larger numbers.
constexpr double kEps = 2.220446049250313e-16;
// A minimum limit this close to zero counts as not given: valid_input skips its sign check, and
// calculate_trajectory replaces it by the negated maximum.
constexpr double kUnsetLimit = 2.220446049250313e-14;
constexpr double kBrakeMargin = 2.2e-14;
// Serves two checks: how far the time must run past the duration before otg_update reports
// Finished, and how far an axis may stray from proportional motion in the phase check.
constexpr double kFinishTol = 2.220446049250313e-15;
// Longest accepted motion, in the same unit as dT; anything longer ends in ErrTrajDuration.
constexpr double kMaxDuration = 7600.0;
// Placeholder for a candidate an axis does not have. Being the largest finite double, it sorts
// behind the real durations in synchronize.
constexpr double kNoCandidate = 1.7976931348623157e308;

bool is_set(double limit) { return std::fabs(limit) > kUnsetLimit; }

// Refuses infinities as well as NaN, so a practically unlimited axis needs a large finite limit
// instead of infinity.
bool finite_axis(const InputParameter& in, int i) {
    const double values[] = {in.current_position[i], in.current_velocity[i],
                             in.current_acceleration[i], in.target_position[i],
                             in.target_velocity[i], in.target_acceleration[i],
                             in.max_velocity[i], in.max_acceleration[i], in.max_jerk[i],
                             in.min_velocity[i], in.min_acceleration[i]};
    for (double v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

// Evaluates one axis at a time counted from the start of the motion. Up to two brake phases run
// first, then the seven planned phases, whose t_sum clock starts at zero only when the brake has
// ended.
void sample_profile(const Profile& p, double time, double* pos, double* vel, double* acc) {
    if (p.t_brake > kEps && time < p.t_brake) {
        const int k = time >= p.t_brakes[0] ? 1 : 0;
        const double local = k == 1 ? time - p.t_brakes[0] : time;
        integrate(local, p.p_brakes[k], p.v_brakes[k], p.a_brakes[k], p.j_brakes[k], pos, vel, acc);
        return;
    }
    const double t = p.t_brake > kEps ? time - p.t_brake : time;
    // An axis may finish before the common duration, for instance without synchronisation. From
    // then on it reports its exact target state instead of extrapolating the last phase.
    if (t >= p.t_sum[6]) {
        *pos = p.pf;
        *vel = p.vf;
        *acc = p.af;
        return;
    }
    int k = 0;
    for (int i = 1; i <= 6; ++i) {
        // The half-open test can only match a phase of positive length, so empty phases are
        // skipped. With t_sum starting 1, 1, 2 a time of 1.5 selects phase 2 with a local time of
        // 0.5. A time up to t_sum[0] matches nothing and keeps k at 0.
        if (p.t_sum[i - 1] < t && t <= p.t_sum[i]) {
            k = i;
            break;
        }
    }
    const double local = k == 0 ? t : t - p.t_sum[k - 1];
    integrate(local, p.p[k], p.v[k], p.a[k], p.j[k], pos, vel, acc);
}

// Recursive merge sort that copies both halves to the stack. The buffers hold 100 values each, so
// count must not exceed 200; otg_sort enforces that for its callers.
void merge_sort(int descending, double* values, int count) {
    if (count <= 1) {
        return;
    }
    double left[100];
    double right[100];
    const int nl = count / 2;
    const int nr = count - nl;
    std::memcpy(left, values, sizeof(double) * static_cast<size_t>(nl));
    std::memcpy(right, values + nl, sizeof(double) * static_cast<size_t>(nr));
    merge_sort(descending, left, nl);
    merge_sort(descending, right, nr);
    int i = 0, k = 0, n = 0;
    while (i < nl && k < nr) {
        // Taking the left value on a tie keeps equal values in their order.
        const bool take_left = descending ? left[i] >= right[k] : left[i] <= right[k];
        values[n++] = take_left ? left[i++] : right[k++];
    }
    while (i < nl) {
        values[n++] = left[i++];
    }
    while (k < nr) {
        values[n++] = right[k++];
    }
}

// Orders two profiles into a gap of durations the axis cannot meet. The slower profile is kept
// because it realises the right edge, the first duration that is possible again after the gap;
// synchronize hands out exactly this profile.
void form_interval(BlockedInterval* interval, const Profile& a, const Profile& b) {
    const double da = a.t_sum[6] + a.t_brake;
    const double db = b.t_sum[6] + b.t_brake;
    if (da < db) {
        interval->left = da;
        interval->right = db;
        interval->profile = b;
    } else {
        interval->left = db;
        interval->right = da;
        interval->profile = a;
    }
}

// t_sum[6] covers only the planned phases, so the brake in front of them has to be added to get
// the whole time the axis needs.
double duration_of(const Profile& p) { return p.t_sum[6] + p.t_brake; }

bool valid_input(const InputParameter& in);

// One motion found by two families: durations equal within a tolerance that
// is relative for durations above one second (long cruises round accordingly).
bool same_duration(const Profile& a, const Profile& b, double tol) {
    // Compares the planned phases without the brake. With tol 1e-12, two motions of about 50 may
    // differ by 5e-11, while two motions below 1 may differ by 1e-12.
    return std::fabs(a.t_sum[6] - b.t_sum[6]) < tol * otg_poly::max_of(1.0, otg_poly::max_of(a.t_sum[6], b.t_sum[6]));
}

}  // namespace

extern "C" {

double v_at_t(double v0, double a0, double j, double t) { return v0 + t * (a0 + j * t / 2.0); }

// Velocity left once a jerk of -j has taken the acceleration to zero. For a0 = 2 and j = 1 the
// ramp lasts 2 and adds 4 - 2 = 2, which is a0 * a0 / (2 * j).
double v_at_a_zero(double v0, double a0, double j) { return v0 + a0 * a0 / (2.0 * j); }

// Brings the velocity back to v_hi with a jerk of -j, followed by a hold at a_lo when the ramp
// alone is not enough. For the lower side the caller swaps each pair of limits and negates jMax,
// so v_hi then holds the minimum. The caller has zeroed both arrays, which is why the hold runs
// with zero jerk.
void velocity_brake(double t_brakes[2], double j_brakes[2], double v0, double a0, double vMax,
                    double vMin, double aMax, double aMin, double jMax) {
    // (vMax, vMin, aMax, aMin, jMax) is the limit set (v_hi, v_lo, a_hi, a_lo, j)
    const double v_hi = vMax, v_lo = vMin, a_lo = aMin, j = jMax;
    (void)aMax;
    j_brakes[0] = -j;
    // t1 is the time at which the ramp reaches v_hi. t2 is the latest moment to turn round so that
    // bringing the acceleration back to zero ends at v_lo. A negative radicand gives NaN, which
    // min_of ignores in favour of the other time.
    const double t1 = std::sqrt(a0 * a0 + 2.0 * j * (v0 - v_hi)) / std::fabs(j) + a0 / j;
    const double t2 = std::sqrt(j * (v0 - v_lo) + a0 * a0 / 2.0) / std::fabs(j) + a0 / j;
    const double t = otg_poly::min_of(t1, t2);
    // Time until the acceleration arrives at a_lo. If the goal comes earlier, one phase is enough.
    const double tA = (a0 - a_lo) / j;
    if (t <= tA) {
        t_brakes[0] = otg_poly::max_of(t - kBrakeMargin, 0.0);
        return;
    }
    t_brakes[0] = otg_poly::max_of(tA - kBrakeMargin, 0.0);
    const double v = v_at_t(v0, a0, -j, tA);
    // The first term is the hold that reaches v_hi, the second the longest hold that can still
    // ramp out at v_lo. Example with v0 = 2, a0 = 0, velocity limits 1 and -1, a_lo = -1 and j =
    // 1: the ramp takes 1 and leaves v = 1.5, the terms are 0.5 and 2, and a hold of 0.5 ends at
    // velocity 1.
    const double hold = otg_poly::min_of(-(v - v_hi) / a_lo, a_lo / (2.0 * j) - (v - v_lo) / a_lo);
    t_brakes[1] = hold > 0.0 ? hold : 0.0;
}

// Handles an acceleration beyond a_hi. It compares two velocities on the ramp down: vA, when a_hi
// is reached, and vZ, when the acceleration is zero. If even vZ lies beyond v_hi, stopping at a_hi
// would be too late and velocity_brake takes over.
void acceleration_brake(double t_brakes[2], double j_brakes[2], double v0, double a0, double vMax,
                        double vMin, double aMax, double aMin, double jMax) {
    const double v_hi = vMax, v_lo = vMin, a_hi = aMax, j = jMax;
    const double tA = (a0 - a_hi) / j;
    const double vA = v_at_t(v0, a0, -j, tA);
    const double vZ = v_at_t(v0, a0, -j, a0 / j);
    const bool passes_hi = j > 0.0 ? vZ > v_hi : vZ < v_hi;
    if (passes_hi) {
        velocity_brake(t_brakes, j_brakes, v0, a0, vMax, vMin, aMax, aMin, jMax);
        return;
    }
    j_brakes[0] = -j;
    // The added margin puts the acceleration marginally inside a_hi, so rounding does not leave it
    // beyond the limit.
    t_brakes[0] = tA + kBrakeMargin;
    // The velocity is still short of v_lo here, so a_hi is held until v_lo is reached, but no
    // longer than a later ramp-out can end at v_hi.
    const bool passes_lo = j > 0.0 ? vA < v_lo : vA > v_lo;
    if (passes_lo) {
        // each side uses its own velocity limit, so asymmetric limits hold as well
        const double hold = otg_poly::min_of(-(vA - v_lo) / a_hi - kBrakeMargin,
                                      -a_hi / (2.0 * j) - (vA - v_hi) / a_hi);
        t_brakes[1] = hold > 0.0 ? hold : 0.0;
    }
}

// Decides whether an axis starts outside its limits, or is bound to leave them, and fills up to
// two phases that lead back. Acceleration is tested before velocity, so the velocity branches can
// rely on a0 lying within aMin and aMax. Both times stay zero if no brake is needed or a limit is
// practically zero.
void get_position_brake_trajectory(double t_brakes[2], double j_brakes[2], double v0, double a0,
                                   double vMax, double vMin, double aMax, double aMin, double jMax) {
    t_brakes[0] = t_brakes[1] = 0.0;
    j_brakes[0] = j_brakes[1] = 0.0;
    if (std::fabs(jMax) <= kBrakeMargin || std::fabs(aMax) <= kBrakeMargin ||
        std::fabs(aMin) <= kBrakeMargin) {
        return;
    }
    // Velocity change while a0 is ramped to zero at full jerk. With v0 = 0.9, a0 = 1, vMax = 1 and
    // jMax = 2 it is 0.25, so the axis would peak at 1.15 and must brake although v0 itself is
    // still allowed.
    const double a_ramp = a0 * a0 / (2.0 * jMax);
    if (a0 > aMax) {
        acceleration_brake(t_brakes, j_brakes, v0, a0, vMax, vMin, aMax, aMin, jMax);
    } else if (a0 < aMin) {
        // Mirrored call: swapped limits and a negative jerk let the same formulas treat the lower
        // side.
        acceleration_brake(t_brakes, j_brakes, v0, a0, vMin, vMax, aMin, aMax, -jMax);
    } else if ((v0 > vMax && v0 - a_ramp > vMin) || (a0 > 0.0 && v0 + a_ramp > vMax)) {
        velocity_brake(t_brakes, j_brakes, v0, a0, vMax, vMin, aMax, aMin, jMax);
    } else if ((v0 < vMin && v0 + a_ramp < vMax) || (a0 < 0.0 && v0 - a_ramp < vMin)) {
        velocity_brake(t_brakes, j_brakes, v0, a0, vMin, vMax, aMin, aMax, -jMax);
    }
}

// Turns the distinct motions found for one axis into the durations it can meet: a fastest time and
// up to two gaps. An odd count is needed, one profile for the fastest time and a pair for each
// gap. Durations of 2, 3 and 5 mean that 2 to 3 is possible, 3 to 5 is blocked, and from 5 on it
// is possible again.
bool calculate_block(DurationBlock* block, Profile candidates[], uint64_t* count) {
    uint64_t n = *count;
    if (n == 1) {
        block->fastest = candidates[0];
        block->t_fastest = duration_of(candidates[0]);
        return true;
    }
    if (n == 2) {
        // two distinct motions would need a third to bound what lies between
        if (same_duration(candidates[0], candidates[1], 1e-12)) {
            block->fastest = candidates[0];
            block->t_fastest = duration_of(candidates[0]);
            return true;
        }
        return false;
    }
    if (n == 4) {
        auto same_motion = [candidates](int a, int b, double tol) {
            return same_duration(candidates[a], candidates[b], tol) &&
                   candidates[a].direction != candidates[b].direction;
        };
        // Four candidates are accepted only if one motion was found twice, with equal duration but
        // opposite direction. One copy is removed, which leaves three. The array and the count of
        // the caller change with it.
        if (same_motion(0, 1, 7.105427357601002e-15)) {
            candidates[1] = candidates[2];
            candidates[2] = candidates[3];
        } else if (same_motion(2, 3, 5.684341886080802e-14) ||
                   same_motion(0, 3, 5.684341886080802e-14)) {
            // candidate 3 dropped
        } else {
            return false;
        }
        n = 3;
        *count = 3;
    }
    if (n != 3 && n != 5) {
        return false;
    }
    int k = 0;
    double best = duration_of(candidates[0]);
    for (int i = 1; i < static_cast<int>(n); ++i) {
        const double d = duration_of(candidates[i]);
        if (d < best) {
            best = d;
            k = i;
        }
    }
    block->fastest = candidates[k];
    block->t_fastest = best;
    const int m = static_cast<int>(n);
    if (n == 3) {
        // The modulo picks the two candidates other than k; for k = 2 these are 0 and 1.
        form_interval(&block->blocked_a, candidates[(k + 1) % 3], candidates[(k + 2) % 3]);
        block->has_blocked_a = true;
        return true;
    }
    const Profile& c1 = candidates[(k + 1) % m];
    const Profile& c2 = candidates[(k + 2) % m];
    const Profile& c3 = candidates[(k + 3) % m];
    const Profile& c4 = candidates[(k + 4) % m];
    // The four remaining candidates are paired in cyclic order from k, not by duration. The result
    // therefore depends on the order in which the caller lists them, so do not sort the array
    // beforehand.
    if (c1.direction == c2.direction) {
        form_interval(&block->blocked_a, c1, c2);
        form_interval(&block->blocked_b, c3, c4);
    } else {
        form_interval(&block->blocked_a, c1, c4);
        form_interval(&block->blocked_b, c2, c3);
    }
    block->has_blocked_a = true;
    block->has_blocked_b = true;
    return true;
}

// The intervals are open: their edges are durations of real profiles and remain usable.
bool is_blocked(DurationBlock* block, double t) {
    if (t < block->t_fastest) {
        return true;
    }
    if (!block->has_blocked_a) {
        return false;
    }
    if (block->blocked_a.left < t && t < block->blocked_a.right) {
        return true;
    }
    // Tested without looking at has_blocked_b. This works because calculate_trajectory sets both
    // bounds to zero beforehand, and an empty interval contains no time.
    return block->blocked_b.left < t && t < block->blocked_b.right;
}

// Finds the shortest duration that no axis blocks and that is not below min_duration. An axis can
// only become free at its fastest time or at the end of a gap, so testing those values and
// min_duration is enough. Only the profile of the limiting axis is written to out; the others are
// left to the caller.
bool synchronize(int dof, DurationBlock blocks[], double* duration, int* limiting_axis,
                 Profile out[], bool discrete, double min_duration, double dT) {
    if (dof <= 0 || dof > OTG_MAX_DOF) {
        return false;
    }
    double values[3 * OTG_MAX_DOF + 1];
    int order[3 * OTG_MAX_DOF + 1];
    const int n = 3 * dof + 1;
    for (int i = 0; i < dof; ++i) {
        values[3 * i] = blocks[i].t_fastest;
        values[3 * i + 1] = blocks[i].has_blocked_a ? blocks[i].blocked_a.right : kNoCandidate;
        values[3 * i + 2] = blocks[i].has_blocked_b ? blocks[i].blocked_b.right : kNoCandidate;
    }
    const bool has_min = std::fabs(min_duration) > kEps;
    values[3 * dof] = has_min ? min_duration : kNoCandidate;
    if (discrete) {
        // Rounds up to whole cycles, so 0.0101 with dT = 0.004 becomes 0.012. This must precede
        // the blocked test, since rounding can move a value into a gap. A placeholder may overflow
        // to infinity here and still sorts last.
        for (int i = 0; i < n; ++i) {
            values[i] = dT * std::ceil(values[i] / dT);
        }
    }
    for (int i = 0; i < n; ++i) {
        order[i] = i;
    }
    // stable insertion sort of the indices by value
    for (int i = 1; i < n; ++i) {
        const int idx = order[i];
        int k = i - 1;
        // The strict comparison keeps ties in index order. min_duration has the highest index, so
        // an axis with the same duration comes before it.
        while (k >= 0 && values[order[k]] > values[idx]) {
            order[k + 1] = order[k];
            --k;
        }
        order[k + 1] = idx;
    }
    // The result cannot be below any axis's fastest time. There are dof of those, so the largest
    // has at least dof - 1 values in front of it and the earlier positions can be skipped.
    for (int pos = dof - 1; pos < n; ++pos) {
        const int idx = order[pos];
        const double value = values[idx];
        bool blocked = false;
        for (int i = 0; i < dof && !blocked; ++i) {
            blocked = is_blocked(&blocks[i], value);
        }
        if (blocked || min_duration > value) {
            continue;
        }
        *duration = value;
        // min_duration decided, so no axis limits the motion and no profile is handed out. With -1
        // the caller's loops then treat each axis as one to be fitted.
        if (idx == 3 * dof) {
            *limiting_axis = -1;
            return true;
        }
        // Undoes the layout of values: index 7 is axis 2, entry 1, hence the profile at the end of
        // its first gap.
        const int axis = idx / 3;
        *limiting_axis = axis;
        const int which = idx % 3;
        out[axis] = which == 0 ? blocks[axis].fastest
                               : (which == 1 ? blocks[axis].blocked_a.profile
                                             : blocks[axis].blocked_b.profile);
        return true;
    }
    return false;
}

// Tests whether the axes can move along a straight line as scaled copies of the limiting axis.
// Start and target velocities and accelerations must be proportional to the distances, and the
// scaled limits must fit the axis's own. The output arrays get no entry for the limiting axis, and
// after a false result they may be partly filled.
bool otg_is_phase_synchronizable(InputParameter* input, const double* vMax, const double* vMin,
                                 const double* aMax, const double* aMin, const double* jMax,
                                 Direction limiting_direction, int limiting_axis, double* new_vel,
                                 double* new_acc_x, double* new_acc_y, double* new_jerk) {
    const int dof = input->dof;
    if (limiting_axis < 0 || limiting_axis >= dof || dof > OTG_MAX_DOF) {
        return false;
    }
    double pd[OTG_MAX_DOF];
    int first = -1;
    for (int i = 0; i < dof; ++i) {
        pd[i] = input->target_position[i] - input->current_position[i];
        // The first axis that really moves supplies the ratios, which avoids a division by a zero
        // distance.
        if (first < 0 && std::fabs(pd[i]) > kEps) {
            first = i;
        }
    }
    const int L = limiting_axis;
    if (first < 0 || !(std::fabs(pd[L]) > kEps)) {
        return false;
    }
    const double rv0 = input->current_velocity[first] / pd[first];
    const double ra0 = input->current_acceleration[first] / pd[first];
    const double rvf = input->target_velocity[first] / pd[first];
    const double raf = input->target_acceleration[first] / pd[first];
    const bool up = limiting_direction == UP;
    const double vL = up ? vMax[L] : vMin[L];
    const double aXL = up ? aMax[L] : aMin[L];
    const double aYL = up ? aMin[L] : aMax[L];
    const double jL = up ? jMax[L] : -jMax[L];
    for (int i = 0; i < dof; ++i) {
        if (i == L) {
            continue;
        }
        const double s = pd[i] / pd[L];
        // Besides proportionality this demands that no other axis travels further than the
        // limiting one.
        if (std::fabs(input->current_velocity[i] - rv0 * pd[i]) > kFinishTol ||
            std::fabs(input->current_acceleration[i] - ra0 * pd[i]) > kFinishTol ||
            std::fabs(input->target_velocity[i] - rvf * pd[i]) > kFinishTol ||
            std::fabs(input->target_acceleration[i] - raf * pd[i]) > kFinishTol ||
            std::fabs(s) > 1.0) {
            return false;
        }
        // Picks the limits that apply in the axis's own direction. With distances 2 and -1 and
        // axis 0 limiting upwards, s is -0.5 and axis 1 moves down. A vMax of 1 on axis 0 gives
        // new_vel[1] = -0.5, which is checked against vMin[1].
        const bool own_upper = (up && s >= 0.0) || (!up && s <= 0.0);
        const double v_i = own_upper ? vMax[i] : vMin[i];
        const double aX_i = own_upper ? aMax[i] : aMin[i];
        const double aY_i = own_upper ? aMin[i] : aMax[i];
        const double j_i = own_upper ? jMax[i] : -jMax[i];
        new_vel[i] = s * vL;
        new_acc_x[i] = s * aXL;
        new_acc_y[i] = s * aYL;
        new_jerk[i] = s * jL;
        if (std::fabs(v_i) < std::fabs(new_vel[i]) || std::fabs(aX_i) < std::fabs(new_acc_x[i]) ||
            std::fabs(aY_i) < std::fabs(new_acc_y[i]) || std::fabs(j_i) < std::fabs(new_jerk[i])) {
            return false;
        }
    }
    return true;
}

void at_time(OutputParameter* output) {
    const int dof = output->dof;
    for (int i = 0; i < dof && i < OTG_MAX_DOF; ++i) {
        const Profile& p = output->profiles[i];
        // Past the end the target is copied directly, so the final state carries no integration
        // error. This also covers a zero duration, for which no phases were computed.
        if (output->time >= output->duration) {
            output->new_position[i] = p.pf;
            output->new_velocity[i] = p.vf;
            output->new_acceleration[i] = p.af;
            continue;
        }
        sample_profile(p, output->time, &output->new_position[i], &output->new_velocity[i],
                       &output->new_acceleration[i]);
    }
}

// Only the first 200 values are sorted, in line with the buffers of merge_sort; any beyond them
// stay where they are.
void otg_sort(int descending, double* values, int count) {
    if (count > 200) {
        count = 200;
    }
    merge_sort(descending, values, count);
}

// Decides in otg_update whether the running motion is still the requested one. Only the first dof
// entries of each vector count.
bool is_equals(InputParameter* a, InputParameter* b) {
    if (a->dof != b->dof) {
        return false;
    }
    if (a->dof <= 0) {
        return true;
    }
    if (a->synchronization != b->synchronization) {
        return false;
    }
    const int dof = a->dof > OTG_MAX_DOF ? OTG_MAX_DOF : a->dof;
    const Vector* va[] = {&a->current_position, &a->current_velocity, &a->current_acceleration,
                          &a->target_position, &a->target_velocity, &a->target_acceleration,
                          &a->max_velocity, &a->max_acceleration, &a->max_jerk,
                          &a->min_velocity, &a->min_acceleration};
    const Vector* vb[] = {&b->current_position, &b->current_velocity, &b->current_acceleration,
                          &b->target_position, &b->target_velocity, &b->target_acceleration,
                          &b->max_velocity, &b->max_acceleration, &b->max_jerk,
                          &b->min_velocity, &b->min_acceleration};
    for (int k = 0; k < 11; ++k) {
        for (int i = 0; i < dof; ++i) {
            // Written as a negated less-than so that NaN counts as a difference and leads to a new
            // calculation, where validation refuses it.
            if (!(std::fabs((*va[k])[i] - (*vb[k])[i]) < kEps)) {
                return false;
            }
        }
    }
    return true;
}

bool validate_input(InputParameter in) { return valid_input(in); }

}  // extern "C"

namespace {

bool valid_input(const InputParameter& in) {
    if (in.dof < 0 || in.dof > OTG_MAX_DOF) {
        return false;
    }
    // The negated comparison also catches a NaN in dT. A negative min_duration passes and has no
    // effect, because synchronize never goes below the fastest times.
    if (!(in.dT > 0.0) || !std::isfinite(in.dT) || !std::isfinite(in.min_duration)) {
        return false;
    }
    for (int i = 0; i < in.dof; ++i) {
        if (!finite_axis(in, i)) {
            return false;
        }
        const double vMax = in.max_velocity[i], aMax = in.max_acceleration[i];
        const double jMax = in.max_jerk[i];
        const double vMin = in.min_velocity[i], aMin = in.min_acceleration[i];
        const bool v_set = is_set(vMin), a_set = is_set(aMin);
        if (!(vMax > kEps)) {
            return false;
        }
        if (v_set && !(vMin < -kEps)) {
            return false;
        }
        if (!(aMax > kEps)) {
            return false;
        }
        if (a_set && !(aMin < -kEps)) {
            return false;
        }
        if (!(jMax > kEps)) {
            return false;
        }
        const double vf = in.target_velocity[i], af = in.target_acceleration[i];
        if (v_set ? !(vMin <= vf && vf <= vMax) : !(std::fabs(vf) <= vMax)) {
            return false;
        }
        if (a_set ? !(aMin <= af && af <= aMax) : !(std::fabs(af) <= aMax)) {
            return false;
        }
        // on both sides: ramping af to zero must stay below vMax and above vMin
        const double v_lo = v_set ? vMin : -vMax;
        // Largest target acceleration that can still be ramped to zero within the velocity limit.
        // With vMax = 1, vf = 0.5 and jMax = 1 it is 1, so an af of 1.2 is refused. At vf = vMax
        // only af = 0 is left.
        const double reach_hi = std::sqrt(2.0 * jMax * (vMax - vf));
        const double reach_lo = std::sqrt(2.0 * jMax * (vf - v_lo));
        if (!(reach_hi >= std::fabs(af)) || !(reach_lo >= std::fabs(af))) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" {

// Plans in three stages: each axis alone with its brake and fastest profile, then the common
// duration, then the remaining axes fitted to it. Input must have passed valid_input, since dof
// indexes fixed arrays here without a test. A dof of zero passes validation but ends in
// ErrSyncCalc.
int calculate_trajectory(InputParameter* input, OutputParameter* output) {
    // only what is read before it is written: the interval bounds and flags
    DurationBlock blocks[OTG_MAX_DOF];
    const int dof = input->dof;
    for (int i = 0; i < dof; ++i) {
        DurationBlock& b = blocks[i];
        b.t_fastest = 0.0;
        b.blocked_a.left = b.blocked_a.right = b.blocked_b.left = b.blocked_b.right = 0.0;
        b.has_blocked_a = b.has_blocked_b = false;
    }
    // State of each axis after its brake, kept because step 2 has to start from there and not from
    // the measured state.
    double p_after[OTG_MAX_DOF] = {}, v_after[OTG_MAX_DOF] = {}, a_after[OTG_MAX_DOF] = {};
    for (int i = 0; i < dof; ++i) {
        Profile& prof = output->profiles[i];
        std::memset(&prof, 0, sizeof(prof));
        prof.pf = input->target_position[i];
        prof.vf = input->target_velocity[i];
        prof.af = input->target_acceleration[i];
        if (!is_set(input->min_velocity[i])) {
            // The derived limit is written into the caller's input and so reaches current_input as
            // well. A caller that resets it to zero every cycle makes is_equals fail and forces a
            // recalculation each time.
            input->min_velocity[i] = -input->max_velocity[i];
        }
        if (!is_set(input->min_acceleration[i])) {
            input->min_acceleration[i] = -input->max_acceleration[i];
        }
        const double vMax = input->max_velocity[i], vMin = input->min_velocity[i];
        const double aMax = input->max_acceleration[i], aMin = input->min_acceleration[i];
        const double jMax = input->max_jerk[i];
        get_position_brake_trajectory(prof.t_brakes, prof.j_brakes, input->current_velocity[i],
                                      input->current_acceleration[i], vMax, vMin, aMax, aMin, jMax);
        prof.t_brake = prof.t_brakes[0] + prof.t_brakes[1];
        double p = input->current_position[i], v = input->current_velocity[i];
        double a = input->current_acceleration[i];
        for (int k = 0; k < 2; ++k) {
            if (!(prof.t_brakes[k] > 0.0)) {
                break;
            }
            // Start state of this brake phase, from which sample_profile integrates with a time
            // local to the phase.
            prof.a_brakes[k] = a;
            prof.v_brakes[k] = v;
            prof.p_brakes[k] = p;
            integrate(prof.t_brakes[k], p, v, a, prof.j_brakes[k], &p, &v, &a);
        }
        p_after[i] = p;
        v_after[i] = v;
        a_after[i] = a;
        Step1Input step1;
        position_step1_init(&step1, p, v, a, prof.pf, prof.vf, prof.af, vMax, vMin, aMax, aMin, jMax);
        if (!get_profile_step1(&step1, &prof, &blocks[i])) {
            return ErrStep1;
        }
        output->independent_min_durations[i] = blocks[i].t_fastest;
    }
    int limiting = -1;
    const bool discrete = input->duration_discretization == Discrete;
    if (!synchronize(dof, blocks, &output->duration, &limiting, output->profiles, discrete,
                     input->min_duration, input->dT)) {
        return ErrSyncCalc;
    }
    if (output->duration > kMaxDuration) {
        return ErrTrajDuration;
    }
    // Already at the target. The profiles hold the target state, and at_time returns it because
    // any later time is past the duration.
    if (std::fabs(output->duration) < kEps) {
        return 0;
    }
    if (input->synchronization == NoneOtg) {
        for (int i = 0; i < dof; ++i) {
            if (i != limiting) {
                output->profiles[i] = blocks[i].fastest;
            }
        }
        return 0;
    }
    // Phase synchronisation needs a real limiting axis to copy, so it is skipped when min_duration
    // set the duration.
    if (input->synchronization == Phase && limiting >= 0) {
        // the scaled profiles start at the current state: only without a brake on any axis
        bool any_brake = false;
        for (int i = 0; i < dof; ++i) {
            any_brake = any_brake || output->profiles[i].t_brake > 0.0;
        }
        double nv[OTG_MAX_DOF], nax[OTG_MAX_DOF], nay[OTG_MAX_DOF], nj[OTG_MAX_DOF];
        const Profile& lp = output->profiles[limiting];
        if (!any_brake &&
            otg_is_phase_synchronizable(input, input->max_velocity, input->min_velocity,
                                        input->max_acceleration, input->min_acceleration,
                                        input->max_jerk, lp.direction, limiting, nv, nax, nay, nj)) {
            bool ok = true;
            for (int i = 0; i < dof && ok; ++i) {
                if (i == limiting) {
                    continue;
                }
                Profile& prof = output->profiles[i];
                for (int k = 0; k < 7; ++k) {
                    // Equal phase times on each axis keep the path straight; only the jerk
                    // differs, scaled by the ratio of the distances.
                    prof.t[k] = lp.t[k];
                }
                set_boundray(&prof, input->current_position[i], input->current_velocity[i],
                             input->current_acceleration[i], input->target_position[i],
                             input->target_velocity[i], input->target_acceleration[i]);
                prof.jerk_signs = lp.jerk_signs;
                prof.limits = NONE;
                // the scaled limits, and the axis's own on both sides
                const double sv = std::fabs(nv[i]);
                // A negative scale swaps the roles of the two accelerations. With s = -0.5 and
                // limits 4 and -2 on the limiting axis they become -2 and 1, so they are sorted
                // before the axis's own limits narrow them.
                const double lo = otg_poly::max_of(otg_poly::min_of(nax[i], nay[i]), input->min_acceleration[i]);
                const double hi = otg_poly::min_of(otg_poly::max_of(nax[i], nay[i]), input->max_acceleration[i]);
                ok = otg_check_profile_within(&prof, nj[i], otg_poly::max_of(-sv, input->min_velocity[i]),
                                              otg_poly::min_of(sv, input->max_velocity[i]), lo, hi);
                prof.limits = lp.limits;
            }
            // If any axis fails the check, control falls through to time synchronisation, which
            // goes over the non-limiting axes again.
            if (ok) {
                return 0;
            }
        }
    }
    for (int i = 0; i < dof; ++i) {
        if (i == limiting) {
            continue;
        }
        Profile& prof = output->profiles[i];
        const DurationBlock& b = blocks[i];
        // The brake runs first, so only the rest of the common duration is left for the planned
        // phases.
        const double tf = output->duration - prof.t_brake;
        // An axis that ends at rest can arrive early and wait, so it takes its fastest profile.
        // One with a target velocity or acceleration must arrive at the common time.
        if (input->synchronization == TimeIfNecessary &&
            std::fabs(input->target_velocity[i]) < kEps &&
            std::fabs(input->target_acceleration[i]) < kEps) {
            prof = b.fastest;
        } else if (std::fabs(tf - b.t_fastest) < kEps) {
            prof = b.fastest;
        } else if (b.has_blocked_a && std::fabs(tf - b.blocked_a.right) < kEps) {
            prof = b.blocked_a.profile;
        } else if (b.has_blocked_b && std::fabs(tf - b.blocked_b.right) < kEps) {
            prof = b.blocked_b.profile;
        } else {
            Step2Input step2;
            position_step2_init(&step2, tf, p_after[i], v_after[i], a_after[i], prof.pf, prof.vf,
                                prof.af, input->max_velocity[i], input->min_velocity[i],
                                input->max_acceleration[i], input->min_acceleration[i],
                                input->max_jerk[i]);
            if (!get_profile_step2(&step2, &prof)) {
                return ErrStep2;
            }
        }
    }
    return 0;
}

// Validates before planning and commits afterwards: only a successful plan replaces current_input
// and restarts the clock. On an error both keep their old values.
int calculate(InputParameter* input, OutputParameter* output) {
    if (!valid_input(*input)) {
        return ErrInput;
    }
    const int result = calculate_trajectory(input, output);
    if (result != 0) {
        return result;
    }
    output->current_input = *input;
    output->time = 0.0;
    output->new_calculation = true;
    return 0;
}

// One control cycle: clean tiny inputs, replan if the request changed, advance by dT, sample, and
// feed the sample back as the next current state. The caller passes the same input and output
// again each cycle; editing a target or limit in between starts a new plan from the present state.
int otg_update(InputParameter* input, OutputParameter* output) {
    const int dof = input->dof;
    const InputParameter& last = output->current_input;
    for (int i = 0; i < dof && i < OTG_MAX_DOF; ++i) {
        // Tiny values are cleaned only where the caller put them; the state this
        // generator sampled itself stays as it is, otherwise every zero crossing
        // near the end of a motion would recalculate from a state far below the
        // solvers' tolerances.
        if (std::fabs(input->current_velocity[i]) < 1e-8 &&
            input->current_velocity[i] != last.current_velocity[i]) {
            input->current_velocity[i] = 0.0;
        }
        if (std::fabs(input->current_acceleration[i]) < 1e-8 &&
            input->current_acceleration[i] != last.current_acceleration[i]) {
            input->current_acceleration[i] = 0.0;
        }
        // An axis at rest within 1e-8 of its target gets the target moved onto it, which avoids
        // planning a vanishingly small motion.
        if (std::fabs(input->target_position[i] - input->current_position[i]) < 1e-8 &&
            input->current_velocity[i] == 0.0 && input->current_acceleration[i] == 0.0) {
            input->target_position[i] = input->current_position[i];
        }
    }
    // Cleared before the comparison, since calculate sets it again when it succeeds.
    output->new_calculation = false;
    output->dof = dof;
    const double dT = input->dT;
    if (!is_equals(input, &output->current_input)) {
        const int result = calculate(input, output);
        if (result != 0) {
            return result;
        }
    }
    // After a new plan the clock stands at zero, so the first sample already lies one cycle into
    // the motion.
    output->time += dT;
    at_time(output);
    for (int i = 0; i < dof && i < OTG_MAX_DOF; ++i) {
        // The sample goes to input and current_input alike. If only one were updated, is_equals
        // would see a change on the next call and replan every cycle.
        input->current_position[i] = output->current_input.current_position[i] =
            output->new_position[i];
        input->current_velocity[i] = output->current_input.current_velocity[i] =
            output->new_velocity[i];
        input->current_acceleration[i] = output->current_input.current_acceleration[i] =
            output->new_acceleration[i];
    }
    // Reaching the duration exactly still returns Working. With a duration of 1 and dT = 0.5 the
    // second call delivers the target and the third reports Finished.
    return output->time > output->duration + kFinishTol ? Finished : Working;
}

}  // extern "C"
