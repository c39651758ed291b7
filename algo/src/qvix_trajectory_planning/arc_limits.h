// Path limits on a circular arc. Internal to the planner.
#ifndef ARC_LIMITS_H
#define ARC_LIMITS_H

struct ARC_LIMITS {
    float vmax;  // m/s along the path
    float acc;   // m/s^2 along the path
};

// The centripetal v^2 / R adds to the acceleration along the path: half the
// limit at most goes to it, and the rest, sqrt(1 - 1/4) of it, to the path.
ARC_LIMITS arc_limits(float vmax, float acc, float radius);

#endif
