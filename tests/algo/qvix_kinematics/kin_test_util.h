// Shared helpers of the kinematics tests: model selection, random joints,
// and the KDL chain built from the DH record held by the configuration store.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <kdl/chain.hpp>
#include <kdl/frames.hpp>

#include "libalgo_interface.h"

namespace kt {

constexpr double kPi = 3.14159265358979323846;

// The name doubles as the suffix of a parameterized test, so keep it unique and free of spaces and
// punctuation.
struct Model {
    RobotType type;
    const char* name;
};

// Every model that has default parameters.
inline const std::vector<Model>& models_with_defaults()
{
    // Built once on first use; the returned reference stays valid for the whole run.
    static const std::vector<Model> m = {
        {VO65, "VO65"},     {DI75, "DI75"},   {ZUZ63OD, "ZUZ63OD"}, {DAZ63IVI, "DAZ63IVI"},
        {ZOD65, "ZOD65"},   {RIV62, "RIV62"}, {RAV72, "RAV72"},     {ZAD63, "ZAD63"},
        {UNIVERSAL, "UNIVERSAL"}, {DOD63UV, "DOD63UV"},
    };
    return m;
}

// The return code is dropped, so tests of a refused model call the library function directly.
inline void select(RobotType type)
{
    libalgo_set_robot_and_sensor_type(type, _B);
}

// The universal arm has an all-zero default table; give it a geometry.
inline void give_universal_geometry(std::mt19937& rng)
{
    std::uniform_real_distribution<float> len(-0.3f, 0.3f), ang(-3.0f, 3.0f);
    DH dh;
    libalgo_get_dh_value(&dh);
    // The twists mix zero, quarter and half turns with the general angles 0.4 and 1.1, so both
    // special and ordinary values are covered.
    const float twists[] = {0.0f, -1.5707963f, 1.5707963f, 0.4f, -1.5707963f, 3.1415927f, 1.1f};
    for (int i = 0; i < 7; ++i) {
        dh.d[i] = len(rng);
        dh.a[i] = len(rng);
        dh.alpha[i] = twists[i];
        dh.offset[i] = ang(rng);
    }
    libalgo_set_dh_params(&dh);
}

// Six-axis arms and RAV72 use modified DH; the other seven-axis models use the standard form.
inline bool uses_modified_dh()
{
    return libalgo_get_rbt_dof() == 6 || libalgo_get_robot_type() == RAV72;
}

// The arm's chain as the store describes it; joint values are modeling angles.
inline KDL::Chain kdl_chain()
{
    DH dh;
    libalgo_get_dh_value(&dh);
    const int n = libalgo_get_rbt_dof();
    KDL::Chain chain;
    for (int i = 0; i < n; ++i) {
        if (uses_modified_dh()) {
            // Modified DH applies a and alpha before the joint turns, while a KDL segment turns
            // its joint first. The link is therefore split into a fixed segment and a rotating one
            // that carries d.
            chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), KDL::Frame::DH_Craig1989(dh.a[i], dh.alpha[i], 0.0, 0.0)));
            chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::RotZ), KDL::Frame(KDL::Vector(0.0, 0.0, dh.d[i]))));
        } else {
            // Standard DH starts with the joint rotation, so one segment is enough.
            chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::RotZ), KDL::Frame::DH(dh.a[i], dh.alpha[i], dh.d[i], 0.0)));
        }
    }
    return chain;
}

inline KDL::Frame kdl_frame(const Matrix& m)
{
    KDL::Frame f;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            f.M(i, j) = m.data[i][j];
        f.p(i) = m.data[i][3];
    }
    return f;
}

// The vector has eight entries whatever n is, with zeros after the first n, so n must not exceed
// 8. Joint limits are not considered.
inline std::vector<float> random_joints(std::mt19937& rng, int n, double span = kPi)
{
    std::uniform_real_distribution<double> u(-span, span);
    std::vector<float> q(8, 0.0f);
    for (int i = 0; i < n; ++i)
        q[i] = static_cast<float>(u(rng));
    return q;
}

inline std::vector<double> modeling(const std::vector<float>& q)
{
    DH dh;
    libalgo_get_dh_value(&dh);
    std::vector<double> m(q.size());
    // Entries past the eighth have no offset and pass unchanged.
    for (size_t i = 0; i < q.size(); ++i)
        m[i] = static_cast<double>(q[i]) + (i < 8 ? dh.offset[i] : 0.0f);
    return m;
}

// Returns the largest absolute difference over the nine rotation entries and the three position
// entries, so one tolerance covers both. Rotation off by 1e-6 and position by 2e-5 gives 2e-5.
inline double frame_error(const Matrix& m, const KDL::Frame& f)
{
    double e = 0.0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            e = std::fmax(e, std::fabs(m.data[i][j] - f.M(i, j)));
        e = std::fmax(e, std::fabs(m.data[i][3] - f.p(i)));
    }
    return e;
}

} // namespace kt
