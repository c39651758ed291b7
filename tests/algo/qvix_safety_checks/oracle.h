// Brute-force reference for the collision checks: the capsule radii of every
// model as the envelope is drawn, and minimum distances taken over finely
// sampled points of a capsule axis, with the sampling error bounded.
#ifndef QVIX_SAFETY_CHECKS_ORACLE_H
#define QVIX_SAFETY_CHECKS_ORACLE_H

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "libalgo_interface.h"
#include "qvix_safety.h"
#include "qvix_safety_global.h"

namespace oracle {

struct V {
    double x, y, z;
};

inline V v(const Pos& p)
{
    return V{p.x, p.y, p.z};
}
inline V operator-(V a, V b)
{
    return V{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V operator+(V a, V b)
{
    return V{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V operator*(double s, V a)
{
    return V{s * a.x, s * a.y, s * a.z};
}
inline double dot(V a, V b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V cross(V a, V b)
{
    return V{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(V a)
{
    return std::sqrt(dot(a, a));
}

// Nearest point of a segment by clamped projection.
inline double point_segment(V p, V a, V b)
{
    const V d = b - a;
    const double dd = dot(d, d);
    double t = dd > 0.0 ? dot(p - a, d) / dd : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    return norm(p - (a + t * d));
}

struct Box {
    double lo[3], hi[3];
};

inline double excess(double x, double lo, double hi)
{
    return x < lo ? lo - x : (x > hi ? x - hi : 0.0);
}

inline bool in_box(const Box& b, V p)
{
    const double c[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i)
        if (c[i] < b.lo[i] || c[i] > b.hi[i])
            return false;
    return true;
}

inline double to_solid_box(const Box& b, V p)
{
    const double c[3] = {p.x, p.y, p.z};
    double s = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double e = excess(c[i], b.lo[i], b.hi[i]);
        s += e * e;
    }
    return std::sqrt(s);
}

inline double to_box_surface(const Box& b, V p)
{
    if (!in_box(b, p))
        return to_solid_box(b, p);
    const double c[3] = {p.x, p.y, p.z};
    double m = INFINITY;
    for (int i = 0; i < 3; ++i)
        m = std::min(m, std::min(c[i] - b.lo[i], b.hi[i] - c[i]));
    return m;
}

// Any distance to a set changes by at most the step between two samples,
// so the true minimum lies within half a step below the sampled one.
struct Sampled {
    double min;
    double slack;
};

template <typename F>
Sampled sample_axis(V a, V b, F dist, int n = 801)
{
    Sampled s = {INFINITY, 0.5 * norm(b - a) / (n - 1)};
    for (int i = 0; i < n; ++i)
        s.min = std::min(s.min, dist(a + (static_cast<double>(i) / (n - 1)) * (b - a)));
    return s;
}

// Contact is certain when a body comes closer than its reach, clearance
// when even the lowest possible minimum keeps clear; in between the pose is
// too near the boundary to judge.
struct Verdict {
    bool contact = false;
    bool clear = true;
    double depth = 0.0;  // deepest certain contact
    static constexpr double kFloat = 2e-5;

    // margin: how far into contact a body must come to count as contact
    void add(Sampled s, double reach, double margin = 0.0)
    {
        if (s.min < reach - kFloat - margin) {
            contact = true;
            depth = std::max(depth, reach - s.min);
        }
        if (!(s.min - s.slack > reach + kFloat))
            clear = false;
    }
};

// A check (1 clear, 0 contact) against the reference over many poses:
// contacts beyond the reference's margin that the check calls clear, and
// poses clear of every body that it calls contact.
struct MissTally {
    int deep = 0, missed = 0, clears = 0, false_contacts = 0;
    double worst = 0.0;

    void add(const Verdict& want, int got)
    {
        if (want.contact) {
            ++deep;
            if (got != 0) {
                ++missed;
                worst = std::max(worst, want.depth);
            }
        } else if (want.clear) {
            ++clears;
            false_contacts += got != 1;
        }
    }
};

// Capsule radii of the arm models: joint capsules 0..3, then the arm links.
struct ModelRadii {
    const char* name;
    RobotType type;
    ToolLinkInfo (*end_points)(const float*, int);
    int joints;
    int arm_links;
    double joint[4];
    double link[5];
};

inline const std::vector<ModelRadii>& models()
{
    static const std::vector<ModelRadii> m = {
        {"VO65", VO65, calc_all_end_points_VO65, 6, 4, {0.0405, 0.034, 0.03, 0.03}, {0.055, 0.04, 0.03, 0.03}},
        {"DI75", DI75, calc_all_end_points_DI75, 7, 4, {0.0405, 0.034, 0.03, 0.03}, {0.055, 0.04, 0.03, 0.03}},
        {"ZUZ63OD", ZUZ63OD, calc_all_end_points_ZUZ63OD, 6, 4, {0.042, 0.036, 0.0285, 0.0285},
         {0.055, 0.042, 0.035, 0.029}},
        {"DOD63UV", DOD63UV, calc_all_end_points_ZUZ63OD, 6, 4, {0.042, 0.036, 0.0285, 0.0285},
         {0.055, 0.042, 0.035, 0.029}},
        {"ZOD65", ZOD65, calc_all_end_points_ZOD65, 6, 5, {0.042, 0.036, 0.035, 0.0295},
         {0.055, 0.045, 0.0375, 0.029, 0.029}},
        {"ZAD63", ZAD63, calc_all_end_points_ZOD65, 6, 5, {0.042, 0.036, 0.035, 0.0295},
         {0.055, 0.045, 0.0375, 0.029, 0.029}},
        {"RIV62", RIV62, calc_all_end_points_RIV62, 6, 5, {0.033, 0.033, 0.0245, 0.0245},
         {0.055, 0.045, 0.0375, 0.029, 0.029}},
        {"RAV72", RAV72, calc_all_end_points_RAV72, 7, 4, {0.045, 0.045, 0.032, 0.032},
         {0.055, 0.045, 0.032, 0.032}},
    };
    return m;
}

inline std::string model_name(const ModelRadii& m)
{
    return m.name;
}

inline void PrintTo(const ModelRadii& m, std::ostream* os)
{
    *os << m.name;
}

inline void clear_envelope()
{
    const ToolSphere none = {0, 0, 0, 0};
    for (int i = 0; i < SAFETY_TOOL_SPHERES; ++i)
        libalgo_set_tool_envelope(i, &none);
}

// A tool of up to five spheres strung out from the flange; unused entries
// are scattered among the used ones.
inline void random_envelope(std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    clear_envelope();
    const int spheres = static_cast<int>(rng() % 6);
    float z = 0.02f;
    int placed = 0;
    for (int i = 0; i < SAFETY_TOOL_SPHERES && placed < spheres; ++i) {
        if (spheres < SAFETY_TOOL_SPHERES && u(rng) < 0.2f)
            continue;
        const float r = 0.01f + 0.035f * u(rng);
        z += 0.02f + 0.1f * u(rng);
        const ToolSphere s = {r, 0.1f * (u(rng) - 0.5f), 0.1f * (u(rng) - 0.5f), z};
        libalgo_set_tool_envelope(i, &s);
        ++placed;
    }
}

inline void random_pose(std::mt19937& rng, float q[7])
{
    std::uniform_real_distribution<float> a(-3.1f, 3.1f);
    for (int j = 0; j < 7; ++j)
        q[j] = a(rng);
}

inline void random_mount(std::mt19937& rng)
{
    std::uniform_real_distribution<float> a(-0.6f, 0.6f);
    const Euler mount = {(rng() % 2) ? a(rng) : 0.0f, (rng() % 2) ? a(rng) : 0.0f, a(rng)};
    libalgo_set_robot_install_angle(&mount);
}

// Joint angles uniform within the configured model's limits.
inline void random_pose_in_limits(std::mt19937& rng, int joints, float q[8])
{
    float lo[8], hi[8];
    libalgo_get_jointlim_min(lo);
    libalgo_get_jointlim_max(hi);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int j = 0; j < 8; ++j)
        q[j] = j < joints ? lo[j] + (hi[j] - lo[j]) * u(rng) : 0.0f;
}

// The sweeps' draw: every other pose without a tool, the rest with a random
// one, the joints within their limits.
inline void random_sweep_pose(std::mt19937& rng, int trial, int joints, float q[8])
{
    if (trial % 2 == 0)
        clear_envelope();
    else
        random_envelope(rng);
    random_pose_in_limits(rng, joints, q);
}

// The points the checks read, as the model's end-point routine writes them.
struct Envelope {
    int count = 0;  // tool spheres
    V ja[4], jb[4];
    V la[10], lb[10];
    V sphere[5];
    double sphere_r[5];
    int tool_links = 0;
    double tool_r[5];
};

inline Envelope envelope(const ModelRadii& m, const float* q)
{
    Envelope e;
    e.count = update_ToolSpheresModel();
    const ToolLinkInfo t = m.end_points(q, e.count);
    for (int i = 0; i < 4; ++i) {
        e.ja[i] = v(PJA[i]);
        e.jb[i] = v(PJB[i]);
    }
    for (int i = 0; i < m.arm_links + t.count; ++i) {
        e.la[i] = v(PLA[i]);
        e.lb[i] = v(PLB[i]);
    }
    for (int k = 0; k < e.count; ++k) {
        e.sphere[k] = v(PJA[4 + k]);
        e.sphere_r[k] = tool_spheres_para[k].radius;
    }
    e.tool_links = t.count;
    for (int k = 0; k < t.count; ++k)
        e.tool_r[k] = t.radius[k];
    return e;
}

}  // namespace oracle

#endif  // QVIX_SAFETY_CHECKS_ORACLE_H
