/* The trajectory planner: input ring, segment table accessors, half-sine
 * speed profiles and joint moves, corner blending, look-ahead and the spline
 * path. One implicit instance over file-static records; motion thread only.
 * Units: metres, radians, seconds. None of these functions logs. */
#ifndef TRAJECTORY_PLANNING_H
#define TRAJECTORY_PLANNING_H

#include <stdint.h>

#include "qvix_mathfuncs.h"
#include "robot_define.h"
#include "trajectory_define.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    TRAJECTORY_CONTINUE = 0,
    TRAJECTORY_SECTION_OVER = 1,
    TRAJECTORY_ALL_OVER = 2,
    PAUSE_OVER = 3,
    PAUSE_CONTINUE = 4,
    PAUSE_JUMP = 5
} TRAJECTORY_FINISH_FLAG;

/* One set-point of the planner (and of pause, stops and streaming). */
typedef struct {
    Pose pose_cmd;
    float joint_cmd[8];
    float joint_cmd_second[8];
    float joint_velocity[8];
    float joint_velocity_second[8];
    float v_pos;
    float v_attitude;
    int flag_finish;
    int err_code;
    int interpolation_state_flag;
    int point_number;
    ARM_CTRL_MODES corrent_condition;
    uint32_t incomePointNumber;
} TRAJECTORY_OUT;

/* ---- input ring ------------------------------------------------------ */

int create_queue_point(int capacity);     /* 1, or 0 when allocation fails */
int full_queue_point(void);
int empty_queue_point(void);
int enqueue_point(const PLAN_INPUT_POINT* point);   /* 1, or 0 when full */
int dequeue_point(PLAN_INPUT_POINT* point);         /* 1, or 0 when empty */
int get_length_point(void);
void clear_queue_point(void);

int initialize_trajectory(void);
int libalgo_add_queue_point(const PLAN_INPUT_POINT* point);
void libalgo_clear_queue_point(void);
int libalgo_get_trajectory_end_point_number(void);

/* ---- planning and per-cycle interpolation ------------------------------ */

/* Drains the ring into the segment table; error is a TRAJECTORY_ERROR. */
PRE_PLANNING_OUT Trajectory_Pre_Planning(void);
/* One set-point of the running segment; joints are the measured angles (rad). */
TRAJECTORY_OUT Trajectory_Planning(const float joints[8]);
/* Rebases the paused segment at the rest point of last; returns the capped
 * end speed of that segment. */
float Trajectory_continue(TRAJECTORY_OUT* last);

/* ---- segment table --------------------------------------------------- */

/* The spline tables: knots and control points of every spline run. */
extern float knots_plan[TRAJECTORY_MAX_POINTS];
extern Pos p_control_plan[NURBS_CONTROL_CAPACITY];

int libalgo_get_trajectory_point_number(void);
TRAJECTORY_PLAN* libalgo_get_trajectory_data(void);
void libalgo_clear_trajectory_data(void);
void libalgo_get_all_nurbs_knots(float* dst);
/* Writes dst[3] .. dst[3 + count - 1]; the first three entries are the caller's. */
void libalgo_get_nurbs_knots(float* dst, int index, int count);
void libalgo_get_nurbs_p_control(Pos* dst, int first, int count, int run);
void copy_pos_and_joint_data_to_endpoint(const PLAN_INPUT_POINT* point);
int max(int a, int b);

/* ---- half-sine speed profiles and joint moves ------------------------- */

/* flag 0 accumulates the cruise from the previous value (SINE_FULL_STEP). */
SINE_SPEED_PROFILE look_ahead_algorithm_ac_and_de_N(int flag, float amax, float vmax, float length,
                                                     float v_end, float v_start);
/* Position p0 + travelled distance at cycle n; prev is the value of cycle n - 1. */
float look_ahead_algorithm_ac_and_de_length(int n, const SINE_SPEED_PROFILE* profile, float* speed,
                                            float p0, float length, float v_end, float v_start,
                                            float prev);
/* Covers length in the given phase counts; may lower *v_end. */
SINE_SPEED_PROFILE look_ahead_algorithm_ac_and_de_N_synchronization(int acc_cycles, int cruise_cycles,
                                                                     int dec_cycles, float* v_end,
                                                                     int flag, float length,
                                                                     float v_start);

typedef struct {
    SINE_SPEED_PROFILE joint[7];
} JOINT_PROFILES;

/* joints: seven start angles, then seven targets. */
JOINT_PROFILES joint_pre_plan(const float joints[14], TRAJECTORY_PLAN* plan);
TRAJECTORY_OUT joint_space(TRAJECTORY_PLAN* plan);
int max_num(const int* values);

/* ---- corner blending, Bezier transitions, arcs ------------------------- */

typedef struct {
    float position[3];
    float quaternion[4];
    float euler[3];
} BLEND_POINT;

/* A blend point on an arc and the middle of the arc that remains. */
typedef struct {
    BLEND_POINT blend;
    BLEND_POINT middle;
} BLEND_POINT_C;

typedef struct {
    float blend_start[3];
    float middle[3];
    float blend_end[3];
    float start_quaternion[4];
    float end_quaternion[4];
    float radius;
} BLEND_ARC;

int find_blend_point_l(Pose a, Pose b, float r, BLEND_POINT* out);
BLEND_POINT_C find_blend_point_c(Pose start, Pos middle, Pose end, int type, int flag, float r);
float cal_blend_ct(float chord, float radius);
int find_R_point(const float* corner, const float* far_end, float* out, float r);
float point_R(const float* corner, const float* far_end, float s, float r);
BLEND_ARC straight_straight(Pose p0, Pose p1, Pose p2, float r);
/* Largest blend distance at the corner point index - 1 (index = point_count).
 * a, b: parts of the previous and next segments already taken at their far
 * ends. Rebuilt arc records are stored in the table. */
float blend_rmax(int index, TRAJECTORY_PLAN* plan, const PLAN_INPUT_POINT* next, float a, float b,
                 const float prev_start[3], const float corner[3], uint8_t* status);
CIRCLE_PARAM circle(float sx, float sy, float sz, float mx, float my, float mz, float ex, float ey,
                    float ez);
CIRCLE_PARAM circle_trajectory(int a, const TRAJECTORY_PLAN* plan, const float start[3]);

/* Directions are six floats: linear, then angular velocity. */
void calculateControlPoint(Pose start, const float start_dir[6], Pose end, const float end_dir[6]);
void calculateControlPoint_position(const float p0[3], const float ds[3], const float p3[3],
                                    const float de[3]);
void calculateControlPoint_attitude(Pose start, const float w0[3], Pose end, const float w3[3]);
Pos calculateBezierPoint_position(const float p0[3], const float p3[3], float t);
Pos Derivative_Bezier(const float p0[3], const float p3[3], float t);
float DerivativeNorm(const float p0[3], const float p3[3], float t);
float simpsonIntegration_bezier_position(const float p0[3], const float p3[3], float ta, float tb,
                                         float eps);
float simpsonIntegration_bezier_position_length(Pose start, const float start_dir[6], Pose end,
                                                const float end_dir[6], float t0, float t1);
Pos accelerated_newton_raphson(int iterations, const float p0[3], const float p3[3], float t_guess,
                               float s, float tol);
Pos velocity_blend(const float a[3], const float b[3]);
float length_joint(const float* q_start, const float* q_end, const float p_start[3],
                   const float p_end[3]);
void dq2dpos(const float* q, const float* dq, float out[6]);
Quat dpos2dq(TRAJECTORY_PLAN* plan, int k, float* dq, float* vom);

/* Offered by the library; the controller does not call them. */
int cal_blend_jj(const float qc[7], const float dq_in[7], const float dq_out[7], float d_in,
                 float v_in, float d_out, float v_out, int cycle, float q_out[7]);
Quat cubic_bezier_quat(Quat q0, Quat q1, Quat q2, Quat q3, float t);
Quat calculateBezierPoint_attitude(Quat q0, Quat q3, float t);
float derivative_bezier_attitude(Quat q0, Quat q3, float t);
float simpsonIntegration_bezier_attitude(Quat q0, Quat q3, float ta, float tb, float eps);
float simpsonIntegration_bezier_attitude_length(Pose start, const float w0[3], Pose end,
                                                const float w3[3], float t0, float t1);
float calculateBezierLength_attitude(Quat q0, Quat q3);
void calculateBezierLength(Pose start, const float start_dir[6], Pose end, const float end_dir[6],
                           float* position_length, float* attitude_angle);
float calculateBezierLength_position(const float p0[3], const float p3[3]);
float distance(const float a[3], const float b[3]);
float secondDerivativeNorm(const float p0[3], const float p3[3], float t);
float newton_raphson(const float p0[3], const float p3[3], const float from[3], float dist,
                     float t_guess, float tol, int iterations);
float aitken_acceleration(float x0, float x1, float x2);
void calculateControlPoint_joint(const float q0[7], const float dq0[7], const float q3[7],
                                 const float dq3[7]);
void calculateBezierPoint_joint(const float q0[7], const float q3[7], float t, float out[7]);
float calculateBezierLength_joint(const float q0[7], const float q3[7]);
float length_2joint(const float a[7], const float b[7]);
float cal_circlrcenter_r(const float a[3], const float b[3], const float c[3], float centre[3]);
float cal_circle_p(const float a[3], const float b[3], const float c[3], float centre[3],
                   float normal[3]);
void calv1chachengv2(const float a[3], const float b[3], float out[3]);
float length_euler(Euler a, Euler b);

/* ---- look-ahead ------------------------------------------------------- */

typedef struct {
    float corner_cos;
    float omega[3];
} ATTITUDE_CORNER;

int8_t Look_ahead_algorithm(TRAJECTORY_PLAN* plan);
void look_ahead_algorithm_v(const float acc[TRAJECTORY_MAX_POINTS],
                            const float vmax[TRAJECTORY_MAX_POINTS], int group,
                            TRAJECTORY_PLAN* plan, float start_speed);
void look_ahead_algorithm_vom(const float acc[TRAJECTORY_MAX_POINTS],
                              const float vmax[TRAJECTORY_MAX_POINTS], int group,
                              TRAJECTORY_PLAN* plan, float start_speed);
float position_included_angle(const float p0[3], const float p1[3], const float p2[3], float l1,
                              float l2);
float position_included_angle_circle_front(const float a[3], const float b[3], const float c[3],
                                           float l1, float l2);
float position_included_angle_circle_behind(const float a[3], const float b[3], const float c[3],
                                            float l1, float l2);
float position_included_angle_circle_circle(const float a[3], const float b[3], const float c[3],
                                            float l1, float l2);
float length_line(const float a[3], const float b[3]);
int length_circle(TRAJECTORY_PLAN* plan, int i, float* near_start, float* near_end,
                  const float start[3]);
ATTITUDE_CORNER quaternion_included_angle(TRAJECTORY_PLAN* plan, int i);
float min(float a, float b);

/* ---- spline path ------------------------------------------------------ */

int calc_knots(int n, const TRAJECTORY_PLAN* plan, float* knots, int first);
int calc_points_ctrl_all(int n, const TRAJECTORY_PLAN* plan, Pos* ctrl, int first);
int calc_points_ctrl_of_small(int n, const TRAJECTORY_PLAN* plan, Pos* ctrl, int first);
int calc_points_ctrl_one(const Pos q[7], Pos ctrl[9]);
/* out[0 .. m-5] = earlier[0 .. m-5], out[m-4 .. m] = window[4 .. 8] */
int pctrl_matching(const Pos* earlier, const Pos window[9], Pos* out, int m);
MatrixDim7 matrix_m73(MatrixDim7 a, MatrixDim7 b);
Pos de_boor_nurbs(int first, int n, int run, int cycle, float u, float end_x, float end_y,
                  float end_z);
Pos deboor(int i, int r, float u);
int check_i(int n, float u);
float derivative(int n, float u);
float simpsonIntegration(int n, float u0, float u1, float tol);
float simpsonIntegration_nurbs_position_length(int first, int n, int run, float u0, float u1);
float basis_function(int i, int p, float u);
Pos nurbs_curve(int n, float u);
int libalgo_get_size_of_keypoints_data(void);

#ifdef __cplusplus
}
#endif

#endif /* TRAJECTORY_PLANNING_H */
