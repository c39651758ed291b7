// Self-collision against a sampled brute-force reference over random poses
// of every model, and the pair rules on hand-made geometry.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include "libalgo_interface.h"
#include "oracle.h"
#include "qvix_safety.h"
#include "qvix_safety_self_collision.h"

namespace {

using namespace oracle;

// Capsule a-b against capsule c-d: the axis of the first sampled, the
// second taken whole.
Sampled capsules(V a, V b, V c, V d)
{
    return sample_axis(a, b, [&](V p) { return point_segment(p, c, d); });
}

Sampled sphere_capsule(V centre, V a, V b)
{
    return sample_axis(a, b, [&](V p) { return norm(p - centre); });
}

// The pairs that can meet: joint capsules two or more places apart and
// against the tool spheres; the arm links against the joint capsules not at
// their ends, the tool spheres and, but for the last link, the tool links;
// on ZUZ63OD also arm links 0-2, 0-3 and 1-3.
Verdict reference(const ModelRadii& m, const Envelope& e)
{
    Verdict out;
    double body[9];
    for (int j = 0; j < 4; ++j)
        body[j] = m.joint[j];
    for (int k = 0; k < e.count; ++k)
        body[4 + k] = e.sphere_r[k];
    for (int a = 0; a < 4; ++a)
        for (int b = a + 2; b < 4 + e.count; ++b)
            out.add(b < 4 ? capsules(e.ja[a], e.jb[a], e.ja[b], e.jb[b]) : sphere_capsule(e.sphere[b - 4], e.ja[a], e.jb[a]),
                    body[a] + body[b]);
    const int L = m.arm_links;
    for (int i = 0; i < L; ++i) {
        for (int j = 0; j < 4; ++j)
            if (j != i && j != i - 1)
                out.add(capsules(e.la[i], e.lb[i], e.ja[j], e.jb[j]), m.link[i] + m.joint[j]);
        for (int k = 0; k < e.count; ++k)
            out.add(sphere_capsule(e.sphere[k], e.la[i], e.lb[i]), m.link[i] + e.sphere_r[k]);
        if (i < L - 1)
            for (int t = 0; t < e.tool_links; ++t)
                out.add(capsules(e.la[i], e.lb[i], e.la[L + t], e.lb[L + t]), m.link[i] + e.tool_r[t]);
    }
    if (m.type == ZUZ63OD || m.type == DOD63UV) {
        const int pairs[3][2] = {{0, 2}, {0, 3}, {1, 3}};
        for (const auto& p : pairs)
            out.add(capsules(e.la[p[0]], e.lb[p[0]], e.la[p[1]], e.lb[p[1]]), m.link[p[0]] + m.link[p[1]]);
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

// On ZUZ63OD the arm links are tested against each other; the same two
// links brought together on VO65 are not. Base link 0 and forearm link 2
// meet when the elbow folds the forearm back down the column.
TEST_F(SelfCollisionRules, ArmLinkPairsOnlyOnZuz63od)
{
    struct Row {
        RobotType type;
        int want;
    } rows[] = {{ZUZ63OD, 0}, {VO65, 1}};
    for (const Row& row : rows) {
        libalgo_set_robot_and_sensor_type(row.type, _B);
        const ModelRadii* m = nullptr;
        for (const ModelRadii& c : models())
            if (c.type == row.type)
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
            // every other pair of this model must keep clear
            ModelRadii vo = *m;
            vo.type = VO65;
            const Verdict rest = reference(vo, e);
            if (!rest.clear)
                continue;
            found = true;
            EXPECT_EQ(isCollision_self_tool(q), row.want) << row.type;
        }
        EXPECT_TRUE(found) << row.type;
    }
}

}  // namespace
