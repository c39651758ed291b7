/* Jog and step motions. A jog is initialised once, then stepped once per
 * control period with TEACH_CONTINUE while the key is held and TEACH_OVER
 * from the release on, until it returns 2. Steps are one-shot target poses.
 * Radians, metres, seconds; Cartesian poses are in the work frame. */
#ifndef TEACH_H
#define TEACH_H

#include "trajectory_planning.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    POSITIVE = 1,
    NEGATIVE = -1
} TEACH_DIRECTION;

typedef enum {
    TEACH_CONTINUE = 0,
    TEACH_OVER = 1
} TEACH_STATE;

/* Result of a jog step whose start (angle, pose or limits) is not finite:
 * nothing is commanded, the caller's angle or pose is left as it was. */
#define TEACH_REFUSED (-1)

/* Single-joint jog. */
typedef struct {
    int k;
    SINE_SPEED_PROFILE profile;
    float range;       /* signed distance from the start angle to the limit */
    float threshold;   /* a range below it means the joint is at its limit */
    float angle;       /* current command */
    float last_angle;  /* command of the previous period */
    float distance;    /* profile value of the last period */
    float start;       /* start angle, clamped into the limits */
    float speed;       /* signed jog speed */
    float acc;         /* signed jog acceleration */
    int planned;
    int finished;
} TEACH_JOINT;

/* Position jog. */
typedef struct {
    int k;
    SINE_SPEED_PROFILE profile;
    float s;                /* distance travelled, m */
    int signal_sum;
    float start_position[3];
    float end_point[3];     /* tool frame: 10 m along the jog direction */
    float end_euler[3];
    int planned;
    int finished;
} TEACH_TIP;

/* Orientation jog. */
typedef struct {
    int k;
    SINE_SPEED_PROFILE profile;
    float phi;              /* angle turned, rad */
    float R0[9];            /* start orientation, row-major */
    float axis[3];
    float Rr[9];            /* rotation of the last period */
    float R[9];             /* resulting orientation */
    int signal_sum;
    float range;            /* +-100 rad */
    float speed;
    float acc;
    int planned;
    int finished;
} TEACH_ROTATE;

void initialize_one_joint_press_the_button(float start_angle, float ratio);
/* 0 moving, 2 finished (limit reached, range used up or stopped),
 * TEACH_REFUSED. */
int one_joint_press_the_button(int joint, int direction, int state, float* speed, float* angle);
/* The release of the single-joint jog on a copy of its record. */
TEACH_JOINT stop_sinf(TEACH_JOINT record, float* speed, float upper, float lower);

void initialize_teach_position(Pose start_pose, float ratio);
/* signals: X, Y, Z, each -1, 0 or 1. *target keeps the caller's quaternion. */
int teach_position(int mode, const float* joints, const int signals[3], int state, float* speed,
                   Pose* target);
int teach_position_press_the_button(const int signals[3], int state, float* speed, Pose* target);
int teach_position_press_the_button_tool(const float* joints, const int signals[3], int state,
                                         float* speed, Pose* target);

void initialize_teach_attitude(Pose start_pose, float ratio);
/* signals: RX, RY, RZ, each -1, 0 or 1. */
int teach_attitude(int mode, const int signals[3], int state, float* speed, Pose* target);
int Rodrigues_rotate(const int signals[3], int state, float* speed, Pose* target);
int Rodrigues_rotate_tool(const int signals[3], int state, float* speed, Pose* target);

Pose step_position(const float* joints, int mode, int direction, float length);
Pose step_pos_tool(const float* joints, int direction, float length);
Pose step_attitude(const float* joints, int mode, int direction, float angle);
/* axis: three 0/1 flags (RX, RY, RZ). */
Euler Rodrigues_rotate_simplify(const int axis[3], Coord work, float rx, float ry, float rz,
                                float angle);
Euler Rodrigues_rotate_simplify_tool(const int axis[3], Coord tool, float rx, float ry, float rz,
                                     float angle);

#ifdef __cplusplus
}
#endif

#endif /* TEACH_H */
