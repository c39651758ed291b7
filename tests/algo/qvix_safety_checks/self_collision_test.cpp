// Self-collision against a sampled brute-force reference over random poses
// of every model, and the pair rules on hand-made geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "libalgo_interface.h"
#include "oracle.h"
#include "qvix_safety.h"
#include "qvix_safety_self_collision.h"

namespace {

using namespace oracle;

// Every body of the envelope in one list, each as a capsule (a sphere is a
// capsule of one point).
struct Body {
    char kind;  // 'J' joint capsule, 'L' arm link, 'S' tool sphere, 'T' tool link
    int index;
    V a, b;
    double r;
};

std::vector<Body> all_bodies(const ModelRadii& m, const Envelope& e)
{
    std::vector<Body> out;
    for (int j = 0; j < 4; ++j)
        out.push_back({'J', j, e.ja[j], e.jb[j], m.joint[j]});
    for (int i = 0; i < m.arm_links; ++i)
        out.push_back({'L', i, e.la[i], e.lb[i], m.link[i]});
    for (int k = 0; k < e.count; ++k)
        out.push_back({'S', k, e.sphere[k], e.sphere[k], e.sphere_r[k]});
    for (int t = 0; t < e.tool_links; ++t)
        out.push_back({'T', t, e.la[m.arm_links + t], e.lb[m.arm_links + t], e.tool_r[t]});
    return out;
}

// Bodies that meet by construction: joint capsules one link apart, a link
// and the joint capsules at its two ends, links that share a joint, the
// tool's bodies among themselves, and the tool against the flange capsule
// and the last link, which carry it (sphere 0 sits on the flange; later
// spheres are held off the flange capsule).
bool adjacent(const ModelRadii& m, const Body& x, const Body& y)
{
    const Body& p = x.kind <= y.kind ? x : y;  // J < L < S < T
    const Body& q = x.kind <= y.kind ? y : x;
    const bool tool_p = p.kind == 'S' || p.kind == 'T';
    if (tool_p)
        return true;
    if (p.kind == 'J' && q.kind == 'J')
        return std::abs(p.index - q.index) == 1;
    if (p.kind == 'J' && q.kind == 'L')
        return p.index == q.index || p.index == q.index - 1;
    if (p.kind == 'L' && q.kind == 'L')
        return std::abs(p.index - q.index) == 1;
    if (p.kind == 'J' && p.index == 3)
        return q.kind == 'T' || q.index == 0;
    if (p.kind == 'L' && p.index == m.arm_links - 1)
        return q.kind == 'T';
    return false;
}

Sampled body_distance(const Body& x, const Body& y, int n)
{
    return sample_axis(x.a, x.b, [&](V p) { return point_segment(p, y.a, y.b); }, n);
}

// Every pair that is not adjacent, sampled; skip leaves one pair out.
Verdict reference(const ModelRadii& m, const Envelope& e, int n = 801, double margin = 0.0,
                  const char* skip = nullptr)
{
    Verdict out;
    const std::vector<Body> b = all_bodies(m, e);
    for (size_t i = 0; i < b.size(); ++i)
        for (size_t j = i + 1; j < b.size(); ++j) {
            if (adjacent(m, b[i], b[j]))
                continue;
            if (skip != nullptr && (std::string{b[i].kind, static_cast<char>('0' + b[i].index), '-', b[j].kind,
                                                static_cast<char>('0' + b[j].index)}) == skip)
                continue;
            out.add(body_distance(b[i], b[j], n), b[i].r + b[j].r, margin);
        }
    return out;
}

class SelfCollisionModel : public ::testing::TestWithParam<ModelRadii> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(GetParam().type, _B), 0);
        clear_envelope();
    }
    void TearDown() override
    {
        clear_envelope();
        libalgo_set_robot_and_sensor_type(VO65, _B);
    }
};

TEST_P(SelfCollisionModel, MatchesSampledReferenceOverRandomPoses)
{
    const ModelRadii& m = GetParam();
    std::mt19937 rng(1234 + m.type);
    int contacts = 0, clears = 0, undecided = 0;
    for (int trial = 0; trial < 300; ++trial) {
        random_envelope(rng);
        if (trial % 3 == 0)
            random_mount(rng);
        float q[7];
        random_pose(rng, q);
        const int got = isCollision_self_tool(q);
        const Verdict want = reference(m, envelope(m, q));
        if (want.contact) {
            ++contacts;
            EXPECT_EQ(got, 0) << "missed contact, trial " << trial;
        } else if (want.clear) {
            ++clears;
            EXPECT_EQ(got, 1) << "false contact, trial " << trial;
        } else {
            ++undecided;
        }
    }
    // both answers must have been exercised for the comparison to mean much
    EXPECT_GT(contacts, 30);
    EXPECT_GT(clears, 30);
    EXPECT_LT(undecided, 30);
}

INSTANTIATE_TEST_SUITE_P(Models, SelfCollisionModel, ::testing::ValuesIn(models()),
                         [](const ::testing::TestParamInfo<ModelRadii>& i) { return model_name(i.param); });

class SelfCollisionRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        libalgo_set_robot_and_sensor_type(VO65, _B);
        clear_envelope();
    }
    void TearDown() override
    {
        clear_envelope();
        libalgo_set_robot_and_sensor_type(VO65, _B);
    }

    // The flange position and z axis at q, from the envelope's last joint capsule.
    void flange(const float* q, V* origin, V* axis)
    {
        calc_all_end_points_VO65(q, 0);
        *origin = v(PJB[3]);
        const V d = v(PJB[3]) - v(PJA[3]);
        *axis = (1.0 / norm(d)) * d;
    }
};

TEST_F(SelfCollisionRules, ModelsWithoutEnvelopeAreAlwaysClear)
{
    const RobotType none[] = {DUR63I, DAZ63IVI, UNIVERSAL};
    const float q[7] = {0.0f, 2.5f, -2.8f, 0.0f, 3.0f, 0.0f, 0.0f};
    const ToolSphere big = {0.5f, 0.0f, 0.0f, 0.0f};
    libalgo_set_tool_envelope(0, &big);
    for (RobotType t : none) {
        libalgo_set_robot_and_sensor_type(t, _B);
        EXPECT_EQ(isCollision_self_tool(q), 1) << t;
        EXPECT_EQ(isCollision_self_tool(nullptr), 1) << t;
    }
    libalgo_set_robot_and_sensor_type(VO65, _B);
    EXPECT_EQ(isCollision_self_tool(nullptr), 0);
}

// A sphere on the flange axis: sphere 0 is allowed to overlap the flange's
// own capsule, a later sphere is not; spheres may overlap one another.
TEST_F(SelfCollisionRules, ToolSpheresAgainstTheFlangeCapsuleAndEachOther)
{
    const float q[6] = {0.0f, 0.3f, 0.6f, 0.0f, 0.8f, 0.0f};
    // sphere 0 overlaps the flange capsule but no other body
    const ToolSphere s0 = {0.015f, 0.0f, 0.0f, 0.04f};
    libalgo_set_tool_envelope(0, &s0);
    EXPECT_EQ(isCollision_self_tool(q), 1);
    // the same sphere as entry 1 behind a harmless sphere 0 far out
    const ToolSphere far = {0.01f, 0.0f, 0.0f, 0.3f};
    libalgo_set_tool_envelope(0, &far);
    libalgo_set_tool_envelope(1, &s0);
    EXPECT_EQ(isCollision_self_tool(q), 0);
    // two spheres overlapping each other, away from the arm
    const ToolSphere a = {0.03f, 0.0f, 0.0f, 0.15f}, b = {0.03f, 0.0f, 0.0f, 0.17f};
    libalgo_set_tool_envelope(0, &a);
    libalgo_set_tool_envelope(1, &b);
    EXPECT_EQ(isCollision_self_tool(q), 1);
}

// Sphere 1 on the flange axis, its surface just at the flange capsule's
// radius (rounding of the frames allowing), then 1e-4 m nearer.
TEST_F(SelfCollisionRules, DistanceEqualToTheRadiiIsClear)
{
    const float q[6] = {0.0f, 0.3f, 0.6f, 0.0f, 0.8f, 0.0f};
    const ToolSphere s0 = {0.01f, 0.0f, 0.0f, 0.4f};
    libalgo_set_tool_envelope(0, &s0);
    const float r = 0.02f, joint3 = 0.03f;
    struct Row {
        float gap;
        int want;
    } rows[] = {{0.001f, 1}, {2e-6f, 1}, {-1e-4f, 0}};
    for (const Row& row : rows) {
        const ToolSphere s1 = {r, 0.0f, 0.0f, joint3 + r + row.gap};
        libalgo_set_tool_envelope(1, &s1);
        EXPECT_EQ(isCollision_self_tool(q), row.want) << "gap " << row.gap;
    }
}

// Arm links are tested against each other on every model: base link 0 and
// forearm link 2 meet when the elbow folds the forearm back down the column.
TEST_F(SelfCollisionRules, ArmLinkPairsOnEveryModel)
{
    for (RobotType type : {ZUZ63OD, VO65, ZOD65}) {
        libalgo_set_robot_and_sensor_type(type, _B);
        const ModelRadii* m = nullptr;
        for (const ModelRadii& c : models())
            if (c.type == type)
                m = &c;
        ASSERT_NE(m, nullptr);
        // search for a pose where links 0 and 2 are the only close pair
        std::mt19937 rng(99);
        bool found = false;
        for (int trial = 0; trial < 50000 && !found; ++trial) {
            float q[7];
            random_pose(rng, q);
            const Envelope e = envelope(*m, q);
            Verdict pair;
            pair.add(sample_axis(e.la[0], e.lb[0], [&](V p) { return point_segment(p, e.la[2], e.lb[2]); }),
                     m->link[0] + m->link[2]);
            if (!pair.contact)
                continue;
            if (!reference(*m, e, 801, 0.0, "L0-L2").clear)
                continue;
            found = true;
            EXPECT_EQ(isCollision_self_tool(q), 0) << type;
        }
        EXPECT_TRUE(found) << type;
    }
}

// ZOD65 with the forearm folded onto the base column's axis.
TEST_F(SelfCollisionRules, ForearmThroughTheBaseColumnOnZod65)
{
    libalgo_set_robot_and_sensor_type(ZOD65, _B);
    const float q[6] = {-0.456f, 2.173f, 2.521f, -0.555f, 1.125f, -0.823f};
    EXPECT_EQ(isCollision_self_tool(q), 0);
}

// In-limit poses of every model, half of them with a random tool: no pair
// that comes more than 5 mm into contact is reported clear, and no pose
// that the reference finds clear of every pair is reported in contact.
TEST_P(SelfCollisionModel, NoPenetrationBeyondFiveMillimetresIsReportedClear)
{
    const ModelRadii& m = GetParam();
    std::mt19937 rng(3300 + m.type);
    const int kPoses = 3000;
    MissTally t;
    for (int trial = 0; trial < kPoses; ++trial) {
        float q[8];
        random_sweep_pose(rng, trial, m.joints, q);
        const int got = isCollision_self_tool(q);
        t.add(reference(m, envelope(m, q), 101, 0.005), got);
    }
    std::printf("%s: %d of %d poses more than 5 mm in contact, %d reported clear (%.2f %% of poses, worst %.1f mm); "
                "%d false contacts of %d clear\n",
                m.name, t.deep, kPoses, t.missed, 100.0 * t.missed / kPoses, 1000 * t.worst, t.false_contacts,
                t.clears);
    EXPECT_EQ(t.missed, 0);
    EXPECT_EQ(t.false_contacts, 0);
    EXPECT_GT(t.deep, 30);
    EXPECT_GT(t.clears, 300);
}

}  // namespace
