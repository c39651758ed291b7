// Force-sensor front end: raw storage, frame revision, load compensation in
// the sensor, tool and work frames, origin shift and zero shift.
#include <math.h>
#include <string.h>

#include "force_sensor.h"
#include "libalgo_interface.h"
#include "qvix_kinematics.h"
#include "qvix_mathfuncs.h"
#include "qvix_static_matrix.h"
#include "utils_extra_filter.h"

namespace {

const int kWindow = 5;

sensor_calibration sensor_data_global;
float force_sensor_data[6];
float imu_sensor_data[6];
// Two banks, so that the calibration samples in sensor_filter do not mix with the raw samples of
// the control path in force_filter.
SlidingAverageBank force_filter;
SlidingAverageBank sensor_filter;
float sensor_filter_force[6];
int originCalibration_first_flag = 1;
// Cache of the last flange pose, written by libalgo_set_matrix_world_to_flange. The work frame
// calculations read it, so it must be set for the current joints before they run.
Matrix Tworld_flange_now;
Matrix Rworld_flange_now;

const float factory_SF_FTSensor_origin_pose[6] = {0.0f, 0.0f, 0.0245f, 0.0f, 0.0f, 0.0f};
const float factory_ISF_FTSensor_origin_pose[6] = {0.0f, 0.0f, 0.0138f, 0.0f, 0.0f, 0.0f};
const float factory_QV63II_ISF_frame_revise_pose[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -3.1415927f};
const float zero_pose[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

// out must not be the same array as in: out[0] is written while later rows still read in[0]. A
// zero pose gives the identity, so the wrench passes unchanged.
void transform_wrench(const float pose[6], const float in[6], float out[6])
{
    float W[36];
    get_wrench_transformation_matrix_a_to_b(pose, W);
    for (int i = 0; i < 6; ++i) {
        double s = 0.0;
        for (int j = 0; j < 6; ++j)
            s += static_cast<double>(W[i * 6 + j]) * in[j];
        out[i] = static_cast<float>(s);
    }
}

void smooth_raw(float out[6])
{
    for (int i = 0; i < 6; ++i)
        out[i] = get_sliding_window_avg(static_cast<uint8_t>(i), kWindow, &force_filter, force_sensor_data[i]);
}

// G_b as a proper 3 x 1 column: a calibration never made leaves it all zero,
// header included.
Matrix weight_column(const Algo_Center_G& c)
{
    Matrix G;
    memset(&G, 0, sizeof(G));
    G.irow = 3;
    G.iline = 1;
    for (int i = 0; i < 3; ++i)
        G.data[i][0] = c.G_b.data[i][0];
    return G;
}

Matrix column(const float v[3])
{
    Matrix m;
    memset(&m, 0, sizeof(m));
    m.irow = 3;
    m.iline = 1;
    for (int i = 0; i < 3; ++i)
        m.data[i][0] = v[i];
    return m;
}

void rotate(const Matrix& R, const float in[3], float out[3])
{
    const Matrix r = matrix_m(R, column(in));
    for (int i = 0; i < 3; ++i)
        out[i] = r.data[i][0];
}

// Load weight in the sensor frame for the flange rotation R.
void weight_in_sensor(const Matrix& R, const Algo_Center_G& c, float g[3])
{
    // The inverse rotation brings the weight from fixed axes into sensor axes. With G_b (0, 0,
    // -10) an identity R gives g = (0, 0, -10); a flange turned half round about x gives (0, 0,
    // 10).
    const Matrix v = matrix_m(matrix_inv(R), weight_column(c));
    for (int i = 0; i < 3; ++i)
        g[i] = v.data[i][0];
}

void cross3(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

Matrix flange_rotation(const float q[7])
{
    return matrix_T2R(forward_kinematics_world_to_flange(q));
}

bool finite_wrench(const float w[6])
{
    for (int i = 0; i < 6; ++i)
        if (!isfinite(w[i]))
            return false;
    return true;
}

}  // namespace

extern "C" {

// A null sample sets the stored wrench to zero, unlike a non-finite one, which changes nothing.
void set_force_sensor_data(const float w[6])
{
    if (w == nullptr) {
        memset(force_sensor_data, 0, sizeof(force_sensor_data));
        return;
    }
    // A one-axis sensor delivers the third channel: only w[2] is tested and kept, so a bad value
    // in the others cannot block a good sample.
    const bool one_axis = libalgo_get_sensor_type() == _ZF;
    // A sample that is not a number is refused: the last good one stays.
    if (one_axis ? !isfinite(w[2]) : !finite_wrench(w))
        return;
    memset(force_sensor_data, 0, sizeof(force_sensor_data));
    if (one_axis)
        force_sensor_data[2] = w[2];
    else
        memcpy(force_sensor_data, w, sizeof(force_sensor_data));
}

void get_force_sensor_data(float out[6])
{
    if (out != nullptr)
        memcpy(out, force_sensor_data, sizeof(force_sensor_data));
}

// Clears first, so null data or a sensor other than ISF leaves zeros rather than an old reading.
void set_imu_sensor_data(const float s[6])
{
    memset(imu_sensor_data, 0, sizeof(imu_sensor_data));
    if (s != nullptr && libalgo_get_sensor_type() == ISF)
        memcpy(imu_sensor_data, s, sizeof(imu_sensor_data));
}

void get_imu_sensor_data(float out[6])
{
    if (out != nullptr)
        memcpy(out, imu_sensor_data, sizeof(imu_sensor_data));
}

// A session starts its smoothing afresh.
void initialize_force_data(void)
{
    memset(&force_filter, 0, sizeof(force_filter));
}

void initialize_force_calibration_data(void)
{
    memset(&sensor_filter, 0, sizeof(sensor_filter));
    memset(sensor_filter_force, 0, sizeof(sensor_filter_force));
}

void force_sensor_data_frame_revise(const float in[6], float out[6])
{
    if (in == nullptr || out == nullptr)
        return;
    const int robot = libalgo_get_robot_type();
    // The half turn needs both an arm of these two types and the ISF sensor; other combinations
    // use the zero pose, which changes nothing.
    const bool turned = (robot == ZUZ63OD || robot == DOD63UV) && libalgo_get_sensor_type() == ISF;
    float tmp[6];
    transform_wrench(turned ? factory_QV63II_ISF_frame_revise_pose : zero_pose, in, tmp);
    memcpy(out, tmp, sizeof(tmp));
}

void libalgo_set_matrix_world_to_flange(const float q[7])
{
    if (q == nullptr)
        return;
    Tworld_flange_now = forward_kinematics_world_to_flange(q);
    Rworld_flange_now = matrix_T2R(Tworld_flange_now);
}

// Chains the work, flange and tool poses. The flange part is the cached one, so the result is only
// as fresh as the last libalgo_set_matrix_world_to_flange call.
Matrix libalgo_get_matrix_work_to_tool(void)
{
    Matrix work, tool;
    libalgo_get_work_cs_to_base_matrix(&work);
    libalgo_get_tool_cs_matrix(&tool);
    return matrix_m(matrix_m(work, Tworld_flange_now), tool);
}

void roEuler2Matrix(const float e[3], float R[9])
{
    if (e == nullptr || R == nullptr)
        return;
    const Matrix m = euler_to_matrix(e[0], e[1], e[2]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R[i * 3 + j] = m.data[i][j];
}

void roPoseEuler2Matrix(const float pose[6], float T[16])
{
    if (pose == nullptr || T == nullptr)
        return;
    float R[9];
    roEuler2Matrix(pose + 3, R);
    memset(T, 0, 16 * sizeof(float));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            T[i * 4 + j] = R[i * 3 + j];
        T[i * 4 + 3] = pose[i];
    }
    T[15] = 1.0f;
}

void get_wrench_transformation_matrix_a_to_b(const float pose[6], float W[36])
{
    if (pose == nullptr || W == nullptr)
        return;
    float T[16];
    roPoseEuler2Matrix(pose, T);
    MAT4X4 T4;
    memcpy(T4, T, sizeof(T4));
    MAT6X6 Ad, AdT;
    // A wrench maps with the transposed adjoint of the pose, because the power, force times speed,
    // must come out the same in both frames.
    roAdjointT(T4, Ad);
    transpose_MAT6X6(Ad, AdT);
    memcpy(W, AdT, sizeof(AdT));
}

// Order matters: the samples are smoothed and revised first, since f0 and the load are subtracted
// in the revised axes. Updating the cached flange pose is a side effect that the work frame
// conversion and the start of a drag session depend on.
void get_force_data_after_takeoff_extra_force(const float q[7], float out[6])
{
    if (q == nullptr || out == nullptr)
        return;
    const Algo_Center_G& c = sensor_data_global.Center;
    float smoothed[6], rev[6];
    smooth_raw(smoothed);
    force_sensor_data_frame_revise(smoothed, rev);
    libalgo_set_matrix_world_to_flange(q);
    float g[3];
    weight_in_sensor(Rworld_flange_now, c, g);
    const float r[3] = {c.rx, c.ry, c.rz};
    float rg[3];
    cross3(r, g, rg);
    // Zero offset and load weight come off the force, zero offset and the weight's moment r x g
    // off the torque. A z force of 15 with f0 2 and g 10 leaves 3; r (0, 0, 0.1) and g (10, 0, 0)
    // give the moment (0, 1, 0).
    for (int i = 0; i < 3; ++i) {
        out[i] = rev[i] - c.f0[i] - g[i];
        out[3 + i] = rev[3 + i] - c.f0[3 + i] - rg[i];
    }
}

FORCE_DATA_PURE force_data_takeoff_extra_force_choose_coordinate_system(const float q[7])
{
    FORCE_DATA_PURE out;
    memset(&out, 0, sizeof(out));
    if (q == nullptr)
        return out;
    // Runs first because it refreshes Tworld_flange_now, which Rw below is built from.
    get_force_data_after_takeoff_extra_force(q, out.f_sensor);

    Matrix tool, work;
    libalgo_get_tool_cs_matrix(&tool);
    libalgo_get_work_cs_to_base_matrix(&work);
    const Matrix Rt_inv = matrix_inv(matrix_T2R(tool));
    const Matrix Rw = matrix_T2R(matrix_m(work, Tworld_flange_now));
    // Part 0 is the force, part 1 the torque. Both are only rotated: the torque keeps the
    // reference point it has in f_sensor and is not moved to the tool tip.
    for (int part = 0; part < 2; ++part) {
        rotate(Rt_inv, out.f_sensor + 3 * part, out.f_tool + 3 * part);
        rotate(Rw, out.f_sensor + 3 * part, out.f_work + 3 * part);
    }
    return out;
}

// Replaces w with the wrench shifted by the pose for the sensor type, unsmoothed; the smoothed one
// is kept for libalgo_get_origin_calibration_and_filter_force.
void libalgo_get_origin_calibration_force(float w[6])
{
    if (w == nullptr)
        return;
    if (originCalibration_first_flag) {
        originCalibration_first_flag = 0;
        memset(&sensor_filter, 0, sizeof(sensor_filter));
    }
    const int sensor = libalgo_get_sensor_type();
    const float* pose = sensor == _SF ? factory_SF_FTSensor_origin_pose
                        : sensor == ISF ? factory_ISF_FTSensor_origin_pose
                                        : zero_pose;
    // A sample that is not a number is refused before the smoothing; the
    // caller gets the last good one back.
    static float last_shifted[6];
    if (!finite_wrench(w)) {
        memcpy(w, last_shifted, sizeof(last_shifted));
        return;
    }
    float shifted[6];
    transform_wrench(pose, w, shifted);
    memcpy(last_shifted, shifted, sizeof(shifted));
    for (int i = 0; i < 6; ++i)
        sensor_filter_force[i] = get_sliding_window_avg(static_cast<uint8_t>(i), kWindow, &sensor_filter, shifted[i]);
    memcpy(w, shifted, sizeof(shifted));
}

void libalgo_get_origin_calibration_and_filter_force(float out[6])
{
    if (out != nullptr)
        memcpy(out, sensor_filter_force, sizeof(sensor_filter_force));
}

CALIBRATION_RESULT libalgo_set_sensor_calibration_data(sensor_calibration* rec)
{
    if (rec == nullptr)
        return FAILED_CALIBRATION;
    // A failed identification never replaces the load that is working.
    if (comput_sensor_center(rec) != SUCCESSFUL_CALIBRATION)
        return FAILED_CALIBRATION;
    // comput_sensor_center works on the caller's record, so the copy is taken only after it has
    // succeeded.
    sensor_data_global = *rec;
    return SUCCESSFUL_CALIBRATION;
}

Algo_Center_G libalgo_get_sensor_calibration_data(void)
{
    return sensor_data_global.Center;
}

void libalgo_set_sensor_calibration_data_zero_shift(Algo_Center_G c)
{
    sensor_data_global.Center = c;
}

void force_sensor_zero_shift_processing(const float q[7])
{
    const int sensor = libalgo_get_sensor_type();
    if (sensor == _SF || sensor == ISF)
        six_dimensional_force_zero(q);
    else if (sensor == _ZF)
        one_dimensional_force_zero(q);
}

// Solves the compensation for f0 so that the present wrench comes out as zero: a reading of 15
// with weight 10 stores 5, and 15 - 5 - 10 is 0. Whatever presses on the tool at this moment is
// stored as offset too, so the arm must be free of contact.
void six_dimensional_force_zero(const float q[7])
{
    if (q == nullptr)
        return;
    Algo_Center_G c = sensor_data_global.Center;
    float smoothed[6], rev[6];
    smooth_raw(smoothed);
    force_sensor_data_frame_revise(smoothed, rev);
    float g[3];
    weight_in_sensor(flange_rotation(q), c, g);
    const float r[3] = {c.rx, c.ry, c.rz};
    float rg[3];
    cross3(r, g, rg);
    for (int i = 0; i < 3; ++i) {
        c.f0[i] = rev[i] - g[i];
        c.f0[3 + i] = rev[3 + i] - rg[i];
    }
    libalgo_set_sensor_calibration_data_zero_shift(c);
}

void one_dimensional_force_zero(const float q[7])
{
    if (q == nullptr)
        return;
    Algo_Center_G c = sensor_data_global.Center;
    float smoothed[6], rev[6];
    smooth_raw(smoothed);
    force_sensor_data_frame_revise(smoothed, rev);
    // B is the vertical part of the sensor axis, 1 or -1 when upright and 0 when horizontal. With
    // a weight entry of 10 and B 0.5 the load shows as 5, and a reading of 7 gives the offset 2.
    const float B = flange_rotation(q).data[2][2];
    // a sensor axis near the horizontal barely sees the load
    if (fabsf(B) < 0.1f)
        return;
    // The other five channels hold no reading from a one-axis sensor, so their offsets go to zero
    // instead of keeping old values.
    memset(c.f0, 0, sizeof(c.f0));
    c.f0[2] = rev[2] - B * c.G_b.data[2][0];
    libalgo_set_sensor_calibration_data_zero_shift(c);
}

}  // extern "C"
