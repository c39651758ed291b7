/* Records of the trajectory planner: queued points, the input ring, speed
 * profiles, arcs and the segment table.
 * Units: metres, radians, seconds; quaternions (w, x, y, z). */
#ifndef TRAJECTORY_DEFINE_H
#define TRAJECTORY_DEFINE_H

#include <stdint.h>

#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TRAJECTORY_MAX_POINTS 300
#define TRAJECTORY_QUEUE_CAPACITY 300
#define TRAJECTORY_JOINTS 7
/* A run of n spline points needs n + 2 control points; the worst case is one
 * run of 299 points plus two more for every further run. */
#define NURBS_CONTROL_CAPACITY (TRAJECTORY_MAX_POINTS + 2 + 2 * (TRAJECTORY_MAX_POINTS / 2))

typedef enum {
    None_Mode = 0,
    Joint_Mode = 1,
    Circle_Mode = 2,
    Line_Mode = 3,
    Spline_mode = 4,
    Blend_Circle_Mode = 5,
    Move_Through_Joint = 6,
    Move_Through_Pose = 7,
    Move_Through_Force_Pose = 8,
    Nurbs_Mode = 9,
    Blend_JJBezier_Mode = 10,
    Blend_JLBezier_Mode = 11,
    Blend_CJBezier_Mode = 12,
    Blend_LJBezier_Mode = 13,
    Blend_JCBezier_Mode = 14,
    Blend_LCBezier_Mode = 15,
    Blend_CCBezier_Mode = 16,
    Blend_LLCircle_Mode = 17,
    Blend_CLBezier_Mode = 18,
    Blend_Bezier_Mode = 19,
    Blend_Bezier_End_Mode = 20
} ARM_CTRL_MODES;

typedef enum {
    NO_ERROR = 0,
    NULL_ERROR = 1,
    CIRCLE_ERROR = 2,
    CONTINUE_CIRCLE = 3,
    BLEND_ERROR = 4
} TRAJECTORY_ERROR;

/* One queued motion command. */
typedef struct {
    Pose pose_ahead[2]; /* arcs: [0] via point, [1] end point */
    float joint[7];
    float Blend_r_new;
    ARM_CTRL_MODES input_condition;
    int loop;
    float Blend_r;
    float ratio_v;
    float ratio_a;
    float V_start;
    int iblend;
} PLAN_INPUT_POINT;

typedef struct {
    float blend[TRAJECTORY_MAX_POINTS];
    uint8_t error;
    int warning;
} PRE_PLANNING_OUT;

/* Ring of queued points: empty when front == rear, full when one slot is
 * left, so capacity - 1 points fit. */
typedef struct {
    PLAN_INPUT_POINT* base;
    int front;
    int rear;
    int capacity;
} PLAN_INPUT_QUEUE;

typedef enum {
    SINE_FULL = 0,
    SINE_ACC_ONLY = 1,
    SINE_DEC_ONLY = 2,
    SINE_ACC_DEC = 3,
    SINE_FULL_STEP = 4
} SINE_PROFILE_KIND;

/* One half-sine acceleration profile, planned in whole control periods. */
typedef struct {
    int32_t acc_cycles;
    int32_t cruise_cycles;
    int32_t dec_cycles;
    int32_t total_cycles;
    float acc_omega;
    float acc_omega_inv;
    float dec_omega;
    float dec_omega_inv;
    float acc_distance;
    float residual;
    float dec_distance;
    float acc_time;
    float dec_start_time;
    float dec_time;
    float peak_speed;
    float acc_peak;
    float dec_peak;
    uint8_t profile_kind;
} SINE_SPEED_PROFILE;

/* A circular arc; a point at polar angle t is
 * arc_origin + (centre_u + radius cos t) axis_u + (centre_v + radius sin t) axis_v. */
typedef struct {
    uint8_t status;
    float axis_u[3];
    float axis_v[3];
    float radius;
    float direction;
    float centre_u;
    float centre_v;
    float arc_angle;
    float start_angle;
    float end_angle;
    float arc_origin[3];
} CIRCLE_PARAM;

/* One joint move: per joint start, target, limits and distance. */
typedef struct {
    float start[7];
    float target[7];
    float max_speed[7];
    float max_acc[7];
    float distance[7];
} JOINT_MOVE;

/* Cartesian velocity (linear, angular) at the end point of a segment that
 * meets a Bezier transition, and the orientation rates derived from it. */
typedef struct {
    float velocity[6];
    Quat dq;
    float vom;
} BLEND_RECORD;

/* The segment table. Points are numbered from 0; segment k (from 1) runs
 * from point k-1 to point k and uses index k-1 of the per-segment arrays. */
typedef struct {
    int reserved_0;
    int trajectory_point_number;
    int point_count;
    float pos_length[TRAJECTORY_MAX_POINTS];
    float pos_brake_length;
    float att_brake_length;
    float joint_brake_length[7];
    float att_length[TRAJECTORY_MAX_POINTS];
    float pos_junction_speed[TRAJECTORY_MAX_POINTS];
    float att_junction_speed[TRAJECTORY_MAX_POINTS];
    float joint_junction_speed[TRAJECTORY_MAX_POINTS][7];
    float blend_radius[TRAJECTORY_MAX_POINTS];
    float blend_ratio[TRAJECTORY_MAX_POINTS];
    float joint_angle[7];
    float joint_angle_next[7];
    float reserved_1[7];
    float pos_speed;
    float att_speed;
    float joint_speed[7];
    float joint_speed_next[7];
    float seg_end_pos_speed;
    float seg_end_att_speed;
    CIRCLE_PARAM segment_circle[TRAJECTORY_MAX_POINTS];
    Pose point[TRAJECTORY_MAX_POINTS][2];
    ARM_CTRL_MODES segment_mode[TRAJECTORY_MAX_POINTS];
    uint8_t nurbs_line[TRAJECTORY_MAX_POINTS];
    float pos_acc[TRAJECTORY_MAX_POINTS];
    float pos_vmax[TRAJECTORY_MAX_POINTS];
    float att_acc[TRAJECTORY_MAX_POINTS];
    float att_vmax[TRAJECTORY_MAX_POINTS];
    int reserved_2;
    int pos_group_count;
    int att_group_count;
    int pos_group_start[TRAJECTORY_MAX_POINTS];
    int att_group_start[TRAJECTORY_MAX_POINTS];
    float pos_corner_cos[TRAJECTORY_MAX_POINTS];
    float att_corner_cos[TRAJECTORY_MAX_POINTS];
    JOINT_MOVE joint_move;
    JOINT_MOVE joint_move_next;
    uint8_t reserved_3[7];
    float joint_travel[7];
    int pos_cycle;
    int att_cycle;
    int joint_cycle;
    int joint_cycle_offset;
    int joint_pause_state[7];
    int joint_pause_state_next[7];
    int pause_state;
    int att_pause_state;
    float pos_brake_start;
    float pos_profile_start;
    float att_brake_start;
    float att_profile_start;
    float joint_start[7];
    float joint_start_next[7];
    SINE_SPEED_PROFILE pos_profile;
    SINE_SPEED_PROFILE att_profile;
    SINE_SPEED_PROFILE arc_profile;
    SINE_SPEED_PROFILE joint_plan[7];
    SINE_SPEED_PROFILE joint_plan_next[7];
    float pos_done;
    float arc_done;
    float att_done;
    float curve_param;
    /* spline run of each segment: first point index, run ordinal, point count */
    float nurbs_start[TRAJECTORY_MAX_POINTS];
    float nurbs_run[TRAJECTORY_MAX_POINTS];
    float nurbs_count[TRAJECTORY_MAX_POINTS];
    float arc_vmax;
    float arc_acc;
    float point_joint[TRAJECTORY_MAX_POINTS][7];
    int reserved_4[3];
    int segment_loop[TRAJECTORY_MAX_POINTS];
    int arc_mark[TRAJECTORY_MAX_POINTS];
    float reserved_5[TRAJECTORY_MAX_POINTS];
    float segment_ratio_v[TRAJECTORY_MAX_POINTS];
    float segment_ratio_a[TRAJECTORY_MAX_POINTS];
    float inv_pos_length;
    float inv_att_length;
    BLEND_RECORD blend_record[TRAJECTORY_MAX_POINTS];
    float ll_arc_radius[TRAJECTORY_MAX_POINTS];
    int source_ordinal[TRAJECTORY_MAX_POINTS];
    float last_position[3];
    float joint_blend_fraction[TRAJECTORY_MAX_POINTS];
    float blend_joint_end[TRAJECTORY_MAX_POINTS][7];
    int joint_blend_start_cycle;
    int joint_blend_next_cycle;
    float joint_offset[7];
    float last_joint_cmd[7];
} TRAJECTORY_PLAN;

#ifdef __cplusplus
}
#endif

#endif /* TRAJECTORY_DEFINE_H */
