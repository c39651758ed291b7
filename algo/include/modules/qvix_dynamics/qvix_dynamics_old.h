/* Current-based collision model for VO65, ZUZ63OD and DI75 without an
 * identified dynamics model: torque from motor current, gear ratio and torque
 * constant against the closed-form arm model, rotor inertia and friction. */
#ifndef QVIX_DYNAMICS_OLD_H
#define QVIX_DYNAMICS_OLD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DYN_COLLISION_JOINTS 7
#define DYN_COLLISION_HISTORY 10

/* Histories are oldest first. All zero at start and after a collision. */
typedef struct {
    int32_t n; /* call counter: warm-up, then held at 101 */
    float ddq[DYN_COLLISION_JOINTS][DYN_COLLISION_HISTORY];
    float dq[DYN_COLLISION_JOINTS][DYN_COLLISION_HISTORY];
    float current[DYN_COLLISION_JOINTS][DYN_COLLISION_HISTORY]; /* mA */
    float friction[DYN_COLLISION_JOINTS][DYN_COLLISION_HISTORY];
    float dq_filtered[DYN_COLLISION_JOINTS];
    float friction_filtered[DYN_COLLISION_JOINTS];
    int32_t flags[DYN_COLLISION_HISTORY];
    int32_t flag_sum;
} DynCollisionModelState;

/* speed in rpm (deg/s / 6), position in modeling rad, current in mA,
 * allowance in Nm. The result is the state's newest flag and flag sum. */
void dynamic_complete_65(const float speed[], const float position[], DynCollisionModelState* state,
                         const float current[], const float allowance[], float dt);
void dynamic_complete_63(const float speed[], const float position[], DynCollisionModelState* state,
                         const float current[], const float allowance[], float dt);
void dynamic_complete_75(const float speed[], const float position[], DynCollisionModelState* state,
                         const float current[], const float allowance[], float dt);

/* s1 oldest, s10 newest: mean of the newest n (1..9), trimmed mean (n >= 10),
 * otherwise 0. */
float filter(int n, float s1, float s2, float s3, float s4, float s5, float s6, float s7, float s8, float s9,
             float s10);
int sign_private(float x);
void joint_dynamic(const float acceleration[], float torque[]);
void f_dynamic_six(const float velocity[], float friction[]);
void f_dynamic_seven(const float velocity[], float friction[]);
void parameter_collision_six(float threshold[][3]);
void parameter_collision_seven(float threshold[][3]);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_DYNAMICS_OLD_H */
