// Helpers of the dynamics tests: model selection, feedback records, and the
// arm as a KDL chain built from the configured DH table and link parameters.
#pragma once

#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <kdl/chain.hpp>
#include <kdl/frames.hpp>

#include "libalgo_interface.h"

namespace dt {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDeg = 0.017453292519943295f;

struct Model {
    RobotType type;
    const char* name;
};

inline void PrintTo(const Model& m, std::ostream* os)
{
    *os << m.name;
}

inline const std::vector<Model>& models_with_dynamics()
{
    static const std::vector<Model> m = {
        {VO65, "VO65"},   {DI75, "DI75"},   {ZUZ63OD, "ZUZ63OD"}, {DAZ63IVI, "DAZ63IVI"}, {ZOD65, "ZOD65"},
        {RIV62, "RIV62"}, {RAV72, "RAV72"}, {ZAD63, "ZAD63"},     {DOD63UV, "DOD63UV"},
    };
    return m;
}

inline void select(RobotType type)
{
    ASSERT_EQ(libalgo_set_robot_and_sensor_type(type, _B), 0);
}

// Feedback in the user convention; the store adds the DH offsets.
inline void feed(const float* q_user, const float* dq, const float* current, const float* ref_user = nullptr)
{
    RobotState s = {};
    for (int i = 0; i < 8; ++i) {
        s.fb_position[i] = q_user ? q_user[i] : 0.0f;
        s.ref_position[i] = ref_user ? ref_user[i] : s.fb_position[i];
        s.fb_velocity[i] = dq ? dq[i] : 0.0f;
        s.fb_current[i] = current ? current[i] : 0.0f;
    }
    libalgo_update_feedback_data(&s);
}

// Twists of the dynamics chain: the DH table in modified form, the
// standard-form DI75 table shifted by one joint.
inline std::vector<double> chain_twists(const DH& dh, int n)
{
    std::vector<double> t(n);
    for (int i = 0; i < n; ++i)
        t[i] = libalgo_get_robot_type() == DI75 ? (i == 0 ? 0.0 : dh.alpha[i - 1]) : dh.alpha[i];
    return t;
}

// Link parameters (about the joint-frame origin) as a KDL body.
inline KDL::RigidBodyInertia body(const float* P)
{
    const double m = P[9];
    if (m <= 0.0)
        return KDL::RigidBodyInertia::Zero();
    const KDL::Vector c(P[6] / m, P[7] / m, P[8] / m);
    const double cc = KDL::dot(c, c);
    // Back from the origin to the centre of mass.
    const KDL::RotationalInertia Ic(P[0] - m * (cc - c.x() * c.x()), P[3] - m * (cc - c.y() * c.y()),
                                    P[5] - m * (cc - c.z() * c.z()), P[1] + m * c.x() * c.y(),
                                    P[2] + m * c.x() * c.z(), P[4] + m * c.y() * c.z());
    return KDL::RigidBodyInertia(m, c, Ic);
}

inline KDL::RigidBodyInertia payload_body(const PayloadCfg& p)
{
    const KDL::RotationalInertia Ic(p.inertia[0], p.inertia[3], p.inertia[5], p.inertia[1], p.inertia[2],
                                    p.inertia[4]);
    return KDL::RigidBodyInertia(p.mass, KDL::Vector(p.com[0], p.com[1], p.com[2]), Ic);
}

// One fixed segment Rx(alpha) Tx(a), then the joint with Tz(d) and the link.
inline KDL::Chain kdl_chain(const DH& dh, const std::vector<double>& twist, const float* links, int n,
                            const PayloadCfg* payload)
{
    KDL::Chain chain;
    for (int i = 0; i < n; ++i) {
        chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None),
                                      KDL::Frame::DH_Craig1989(dh.a[i], twist[i], 0.0, 0.0)));
        chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::RotZ), KDL::Frame(KDL::Vector(0.0, 0.0, dh.d[i])),
                                      body(links + 10 * i)));
    }
    if (payload != nullptr)
        chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), KDL::Frame::Identity(), payload_body(*payload)));
    return chain;
}

inline PayloadCfg random_payload(std::mt19937& rng)
{
    std::uniform_real_distribution<float> m(0.2f, 4.0f), c(-0.12f, 0.12f), i(0.001f, 0.02f), o(-0.002f, 0.002f);
    PayloadCfg p = {};
    p.mass = m(rng);
    for (float& v : p.com)
        v = c(rng);
    p.inertia[0] = i(rng);
    p.inertia[3] = i(rng);
    p.inertia[5] = i(rng);
    p.inertia[1] = o(rng);
    p.inertia[2] = o(rng);
    p.inertia[4] = o(rng);
    return p;
}

// Runs body in a fresh process, so that every file-static record starts at
// its initial value; the child's exit code 0 means success.
inline void in_fresh_process(const std::function<bool()>& body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(body() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace dt
