/* Records of the online trajectory generator: up to eight independent axes,
 * double precision, SI units of the axis, times in seconds. */
#ifndef OTG_DEFINE_H
#define OTG_DEFINE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OTG_MAX_DOF 8

/* One entry per axis (or per phase of a profile, index 7 = end state). */
typedef double Vector[OTG_MAX_DOF];

typedef enum {
    Working = 0,
    Finished = 1,
    Failed = -1,
    ErrInput = -2,
    ErrLimit = -3,
    ErrStep1 = -4,
    ErrStep2 = -5,
    ErrTrajDuration = -6,
    ErrSyncCalc = -7
} Result;

typedef enum {
    Phase = 0,
    Time = 1,
    TimeIfNecessary = 2,
    NoneOtg = 3
} Synchronization;

typedef enum {
    Discrete = 0,
    Continuous = 1
} DurationDiscretization;

/* Which limits a profile reaches. */
typedef enum {
    ACC0_VEL_ACC1 = 0,
    ACC0_VEL = 1,
    VEL_ACC1 = 2,
    ACC0_ACC1 = 3,
    ACC0 = 4,
    ACC1 = 5,
    VEL = 6,
    NONE = 7
} Limits;

/* UP: computed with the maximum limits, DOWN: with the minimum limits. */
typedef enum {
    UP = 0,
    DOWN = 1
} Direction;

/* Jerk pattern of the seven phases: UDDU (+j,0,-j,0,-j,0,+j), UDUD (+j,0,-j,0,+j,0,-j). */
typedef enum {
    UDDU = 0,
    UDUD = 1
} JerkSigns;

typedef struct {
    int32_t dof;
    double dT;
    double min_duration;
    Synchronization synchronization;
    DurationDiscretization duration_discretization;
    Vector current_position;
    Vector current_velocity;
    Vector current_acceleration;
    Vector target_position;
    Vector target_velocity;
    Vector target_acceleration;
    Vector max_acceleration;
    Vector max_velocity;
    Vector max_jerk;
    /* magnitude <= 2.220446049250313e-14 counts as unset (negated maximum) */
    Vector min_velocity;
    Vector min_acceleration;
} InputParameter;

typedef struct {
    Limits limits;
    Direction direction;
    JerkSigns jerk_signs;
    Vector t;      /* phase durations 0..6 */
    Vector t_sum;  /* phase end times 0..6 */
    Vector j;      /* phase jerks 0..6 */
    Vector a;      /* state at the start of phases 0..6, index 7 = end */
    Vector v;
    Vector p;
    double pf;
    double vf;
    double af;
    double t_brake;
    double t_brakes[2];
    double j_brakes[2];
    double a_brakes[2];
    double v_brakes[2];
    double p_brakes[2];
} Profile;

typedef struct {
    Profile profiles[OTG_MAX_DOF];
    Vector independent_min_durations;
    double duration;
} Trajectory;

typedef struct {
    bool new_calculation;
    int32_t dof;
    double time;
    double duration;
    double calculation_duration; /* reserved */
    Vector new_position;
    Vector new_velocity;
    Vector new_acceleration;
    Trajectory trajectory[OTG_MAX_DOF]; /* reserved */
    InputParameter current_input;
    Profile profiles[OTG_MAX_DOF];
    Vector independent_min_durations;
} OutputParameter;

typedef struct {
    double left;
    double right;
    Profile profile; /* the profile whose duration is right */
} BlockedInterval;

/* Durations one axis can reach: every t >= t_fastest outside the open intervals. */
typedef struct {
    Profile fastest;
    double t_fastest;
    BlockedInterval blocked_a;
    BlockedInterval blocked_b;
    bool has_blocked_a;
    bool has_blocked_b;
} DurationBlock;

#define OTG_STEP1_CANDIDATES 6

typedef struct {
    double p0, v0, a0, pf, vf, af, vMax, vMin, aMax, aMin, jMax;
    double pd, v0_v0, vf_vf, a0_p2, a0_p3, a0_p4, a0_p5, a0_p6;
    double af_p2, af_p3, af_p4, af_p5, af_p6, jMax_jMax;
    uint64_t count;
    Profile candidates[OTG_STEP1_CANDIDATES];
} Step1Input;

typedef struct {
    double p0, v0, a0, tf, pf, vf, af, vMax, vMin, aMax, aMin, jMax;
    double pd, tf_p2, tf_p3, tf_p4, vd, vd_vd, ad, ad_ad, v0_v0, vf_vf;
    double a0_p2, a0_p3, a0_p4, a0_p5, a0_p6, af_p2, af_p3, af_p4, af_p5, af_p6;
    double jMax_jMax, g1, g2;
} Step2Input;

/* Non-negative real roots of a polynomial. */
typedef struct {
    int32_t count;
    double roots[10];
} RootSet;

#ifdef __cplusplus
}
#endif

#endif
