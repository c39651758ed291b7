/* Online trajectory generator: jerk-limited, time-synchronised motions of up
 * to eight axes, sampled once per control period. No state of its own: all of
 * it lives in the caller's InputParameter and OutputParameter records. */
#ifndef OTG_INTERFACE_H
#define OTG_INTERFACE_H

#include "otg_define.h"
#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One control period: 0 Working, 1 Finished, or the negative Result of a failed calculation. */
int otg_update(InputParameter* input, OutputParameter* output);
int calculate(InputParameter* input, OutputParameter* output);
/* Taken by value, so the whole record with its eight-axis vectors is copied on each call and no
   change made to it here reaches the caller. */
bool validate_input(InputParameter input);
bool is_equals(InputParameter* a, InputParameter* b);
int calculate_trajectory(InputParameter* input, OutputParameter* output);

/* The [2] is not enforced by the language: the caller must supply room for two durations and two
   jerks. The remaining arguments are all plain doubles, so a swapped pair of limits still
   compiles. */
void get_position_brake_trajectory(double t_brakes[2], double j_brakes[2], double v0, double a0,
                                   double vMax, double vMin, double aMax, double aMin, double jMax);
void acceleration_brake(double t_brakes[2], double j_brakes[2], double v0, double a0,
                        double vMax, double vMin, double aMax, double aMin, double jMax);
void velocity_brake(double t_brakes[2], double j_brakes[2], double v0, double a0,
                    double vMax, double vMin, double aMax, double aMin, double jMax);
double v_at_t(double v0, double a0, double j, double t);
/* Ramping a0 to zero at jerk magnitude |j| takes |a0|/|j| and shifts the velocity by a0^2/(2|j|):
   a0 = 2 and |j| = 4 give 0.5. */
double v_at_a_zero(double v0, double a0, double j);

bool calculate_block(DurationBlock* block, Profile candidates[], uint64_t* count);
/* The blocked intervals are open, so their ends are reachable: with t_fastest 2 and an interval
   (3, 5), the durations 3 and 5 are possible, 4 is not. */
bool is_blocked(DurationBlock* block, double t);
/* The slowest axis alone does not fix the common duration. If its t_fastest is 2.0 and another
   axis is blocked on (1.5, 2.5), the earliest time both can reach is 2.5. */
bool synchronize(int dof, DurationBlock blocks[], double* duration, int* limiting_axis,
                 Profile out[], bool discrete, double min_duration, double dT);
bool otg_is_phase_synchronizable(InputParameter* input, const double* vMax, const double* vMin,
                                 const double* aMax, const double* aMin, const double* jMax,
                                 Direction limiting_direction, int limiting_axis,
                                 double* new_vel, double* new_acc_x, double* new_acc_y,
                                 double* new_jerk);
/* No input record is passed, so the time and the profiles to sample must already be in output. */
void at_time(OutputParameter* output);
void otg_sort(int descending, double* values, int count);

/* Profiles of one axis. */
void integrate(double t, double p0, double v0, double a0, double j, double* p, double* v, double* a);
void set_boundray(Profile* profile, double p0, double v0, double a0, double pf, double vf, double af);
bool otg_check_position_profile_typeA(Profile* profile, double j, double vL, double aU, double aD);
bool otg_check_position_profile_typeB(Profile* profile, double j, double vL, double aU, double aD,
                                      double jMax);

/* The record keeps derived values such as pd and the powers of a0 and af beside the raw inputs.
   Changing one input field directly would leave them stale; initialise again instead. */
void position_step1_init(Step1Input* in, double p0, double v0, double a0, double pf, double vf,
                         double af, double vMax, double vMin, double aMax, double aMin, double jMax);
void profile_buffer_clear(Step1Input* in);
/* Yields the reachable durations and not just the fastest profile, because synchronisation may
   need this axis to move more slowly. */
bool get_profile_step1(Step1Input* in, Profile* work, DurationBlock* out);
void step1_acc0_acc1_vel(Step1Input* in, Profile* work, double vL, double aU, double aD, double j);
void step1_acc1_vel(Step1Input* in, Profile* work, double vL, double aU, double aD, double j);
void step1_acc0_vel(Step1Input* in, Profile* work, double vL, double aU, double aD, double j);
void step1_vel(Step1Input* in, Profile* work, double vL, double aU, double aD, double j);
void step1_acc0_acc1(Step1Input* in, Profile* work, double vL, double aU, double aD, double j);
void step1_acc1(Step1Input* in, Profile* work, double vL, double aU, double aD, double j);
void step1_acc0(Step1Input* in, Profile* work, double vL, double aU, double aD, double j);
void step1_none(Step1Input* in, Profile* work, double vL, double aU, double aD, double j);
void step1_none_two_step(Step1Input* in, Profile* work, double vL, double aU, double aD, double j);
void step1_acc0_two_step(Step1Input* in, Profile* work, double vL, double aU, double aD, double j);
void step1_vel_two_step(Step1Input* in, Profile* work, double vL, double aU, double aD, double j);

/* Unlike step 1, the duration tf is prescribed here, and its powers are stored too, so a new tf
   needs a new call. */
void position_step2_init(Step2Input* in, double tf, double p0, double v0, double a0, double pf,
                         double vf, double af, double vMax, double vMin, double aMax, double aMin,
                         double jMax);
bool get_profile_step2(Step2Input* in, Profile* out);
bool check_all(Step2Input* in, Profile* out, double vL, double aU, double aD, double j);
bool step2_acc0_acc1_vel(Step2Input* in, Profile* out, double vL, double aU, double aD, double j);
bool step2_acc0_vel(Step2Input* in, Profile* out, double vL, double aU, double aD, double j);
bool step2_acc1_vel(Step2Input* in, Profile* out, double vL, double aU, double aD, double j);
bool step2_vel(Step2Input* in, Profile* out, double vL, double aU, double aD, double j);
bool step2_acc0(Step2Input* in, Profile* out, double vL, double aU, double aD, double j);
bool step2_acc1(Step2Input* in, Profile* out, double vL, double aU, double aD, double j);
bool step2_acc0_acc1(Step2Input* in, Profile* out, double vL, double aU, double aD, double j);
bool step2_none(Step2Input* in, Profile* out, double vL, double aU, double aD, double j);

/* Polynomial roots; coefficients highest degree first. */
RootSet solve_cubic(double a, double b, double c, double d);
int solve_resolvent(double* x, double* y, double* z, double a, double b, double c);
/* The leading coefficient 1 is implied, so divide a general quartic by its own first. For x^4 -
   5x^2 + 4 pass 0, -5, 0, 4; of the roots -2, -1, 1, 2 a RootSet holds 1 and 2. */
RootSet solve_quart_monic(double a, double b, double c, double d);
/* A set has ten slots, and its count must be 0 before the first insertion. */
void root_insert(RootSet* set, double x);
double poly_eval(int n, const double* coefficients, double x);
/* Coefficients 2, -3, 1 become 4, -3, one entry fewer. */
void poly_derivative(int n, const double* coefficients, double* out);
void poly_monic_derivative(int n, const double* coefficients, double* out);
/* lo and hi should enclose a root with values of opposite sign; the bracket is what keeps Newton
   steps from running away where the slope is small. */
double root_finding_safe_newton(int n, const double* coefficients, double lo, double hi);
double root_finding_MABK(int n, const double* coefficients, double lo, double hi);

/* Pose conversions; matrices are row-major 4x4 homogeneous transforms. */
void otg_euler_pose_to_matrix(const Pose* pose, double matrix[16]);
void otg_quat_pose_to_matrix(const Pose* pose, double matrix[16]);
/* q and -q describe the same rotation, so compare or interpolate results only after aligning their
   signs. */
Quat otg_matrix_to_quat(const double matrix[16]);
Euler otg_matrix_to_euler(const double matrix[16]);
/* Position difference m2 - m1 and the rotation R1^T*R2 as axis times angle; returns the angle. */
double otg_angle_axis_diff(const double m1[16], const double m2[16], double diff[6]);
/* x is laid out like diff above: position, then axis times angle. A rotation part (0, 0, pi/2) is
   a quarter turn about z; a zero one has no axis and means no rotation. */
void otg_rodrigues_transform(const double x[6], double matrix[16]);

#ifdef __cplusplus
}
#endif

#endif
