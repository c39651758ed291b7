// Whole turns of joint angles, shared by the six- and seven-axis solvers.
#ifndef IKINE_TURNS_H
#define IKINE_TURNS_H

#include <math.h>

namespace ikine {

// The whole turn of v inside [lower, upper] that lies nearest to ref, or NaN
// (inside no range) when no turn fits. extra: turns the caller adds to the
// joint afterwards, counted for the range only.
inline float nearest_turn_inside(float v, float ref, float lower, float upper, float extra = 0.0f)
{
    constexpr float kTurn = 6.28318530717959f;
    // Inside and within half a turn of the reference: every other turn is
    // farther.
    if (lower <= v + extra && v + extra <= upper && fabsf(v - ref) <= 0.5f * kTurn)
        return v;
    float best = NAN;
    float best_dist = INFINITY;
    for (int turn = -2; turn <= 2; ++turn) {
        const float x = v + static_cast<float>(turn) * kTurn;
        if (!(lower <= x + extra && x + extra <= upper))
            continue;
        const float dist = fabsf(x - ref);
        if (dist < best_dist) {
            best_dist = dist;
            best = x;
        }
    }
    return best;
}

// Beyond this no reference is a joint position; its whole turns would
// drown the solution in rounding. A value that is not a number fails too.
constexpr float kMaxReference = 100.0f; // rad

inline bool usable_reference(const float* ref, int n)
{
    for (int k = 0; k < n; ++k)
        if (!(fabsf(ref[k]) <= kMaxReference))
            return false;
    return true;
}

} // namespace ikine

#endif // IKINE_TURNS_H
