// Shared by the six-axis calibration tests: a load calibration set that
// identifies, built from a known load at four poses, and the identified
// record it leaves in the force library.
#ifndef SIX_CFG_TEST_UTIL_H
#define SIX_CFG_TEST_UTIL_H

#include <cstring>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "force_sensor.h"
#include "qv_algorithm.h"
#include "qv_fastdds.h"
#include "qvix_kinematics.h"

namespace sixtest {

// Whole degrees, so that a document may carry them as JSON integers.
constexpr int kPoseDeg[4][6] = {
    {0, 17, -23, 11, 52, 6},
    {46, -29, 34, -69, -40, 80},
    {-34, 52, 11, 92, 23, -52},
    {86, -11, -52, -23, 86, 138},
};

// The sensor's reading of a 1.2 kg load with its centre of mass off the
// flange axis and zero offsets, at joints q (radians).
inline void reading(const float q[7], float out[6])
{
    const double mass = 1.2, com[3] = {0.012, -0.021, 0.047};
    const double f0[6] = {2.0, -1.5, 3.0, 0.12, -0.06, 0.2};
    const Matrix T = forward_kinematics_world_to_flange(q);
    double g[3];
    for (int i = 0; i < 3; i++)
        g[i] = T.data[2][i] * -mass * 9.81; // R^T (0, 0, -m g)
    const double t[3] = {com[1] * g[2] - com[2] * g[1], com[2] * g[0] - com[0] * g[2],
                         com[0] * g[1] - com[1] * g[0]};
    for (int i = 0; i < 3; i++) {
        out[i] = (float)(g[i] + f0[i]);
        out[3 + i] = (float)(t[i] + f0[3 + i]);
    }
}

// Joints in degrees as the controller keeps them; readings at the radians
// the adapter will hand the library.
inline FORCE_SET_POSE good_set()
{
    FORCE_SET_POSE s = {};
    for (int p = 0; p < 4; p++) {
        float q[7] = {};
        for (int j = 0; j < 6; j++) {
            s.target[p][j] = (float)kPoseDeg[p][j];
            q[j] = (float)(s.target[p][j] * 0.0174532925199433);
        }
        reading(q, s.force_data[p]);
    }
    return s;
}

inline void clear_calibration()
{
    Algo_Center_G none;
    std::memset(&none, 0, sizeof(none));
    std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
    libalgo_set_sensor_calibration_data_zero_shift(none);
}

inline Algo_Center_G calibration()
{
    std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
    return libalgo_get_sensor_calibration_data();
}

inline bool same(const Algo_Center_G& a, const Algo_Center_G& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

inline bool is_zero(const Algo_Center_G& a)
{
    Algo_Center_G none;
    std::memset(&none, 0, sizeof(none));
    return same(a, none);
}

// What the library identifies from s, handed over directly; the previous
// calibration is cleared first and after.
inline Algo_Center_G direct_calibration(const FORCE_SET_POSE& s)
{
    clear_calibration();
    {
        std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
        invoke_libalgo_set_sensor_calibration_data(&s);
    }
    Algo_Center_G c = calibration();
    clear_calibration();
    return c;
}

// The document of the command, joints as integers and forces as the
// doubles of their floats.
inline nlohmann::json command_doc(const FORCE_SET_POSE& s)
{
    nlohmann::json doc = {{"command", "config_six_force_cfg"}};
    for (int p = 0; p < 4; p++) {
        for (int j = 0; j < 7; j++)
            doc["data"][p]["joints"][j] = (int)s.target[p][j];
        for (int k = 0; k < 6; k++)
            doc["data"][p]["force"][k] = (double)s.force_data[p][k];
    }
    return doc;
}

} // namespace sixtest

#endif
