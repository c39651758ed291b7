// Capsule envelope: end points against link frames built with KDL from the
// configured DH record, the forward kinematics' flange, and the tool-link
// rules on a straight arm whose frames are exact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <kdl/frames.hpp>

#include "libalgo_interface.h"
#include "qvix_kinematics.h"
#include "qvix_safety.h"

namespace {

using EndPoints = ToolLinkInfo (*)(const float*, int);

// frame indexes the vector returned by kdl_frames: 0 is the base after the mounting rotation, k
// the frame behind joint k, and the last one the flange.
struct LocalPoint {
    int frame;
    double x, y, z;
};

struct ExpectedCapsule {
    LocalPoint start, end;
};

// type selects the arm in the library, while routine and table are called directly, so the three
// must belong together or the comparison is meaningless.
struct ModelCase {
    const char* name;
    RobotType type;
    EndPoints routine;
    int joints;
    // Chooses the DH convention in kdl_frames: true for the standard form, false for Craig's
    // modified form. It decides which local axis a joint turns about, and so how the table is
    // written.
    bool standard;
    // joint capsules 0..3, then the arm links, in the frames of the arm
    std::vector<ExpectedCapsule> (*table)(const DH&);
};

// The capsule tables as the arm's envelope is drawn; d(k), a(k) are the DH
// values of joint k counted from 1.
#define d(k) static_cast<double>(dh.d[(k) - 1])
// Both macros expand to a name dh, so they work only where the DH parameter is called that. The
// index counts from 1: a(3) reads dh.a[2].
#define a(k) static_cast<double>(dh.a[(k) - 1])

// In Craig's form z of frame k is the axis of joint k, so the joint capsules lie along local z.
// Joint k's offset d(k) appears in frame k-1 as -sin(alpha) * d on y, which is why links that
// follow d(4) and d(6) run along y.
std::vector<ExpectedCapsule> vo65_table(const DH& dh)
{
    return {{{2, 0, 0, -0.05301}, {2, 0, 0, 0.03369}},     {{3, 0, 0, -0.0552}, {3, 0, 0, 0.03222}},
            {{5, 0, 0, -0.04463}, {5, 0, 0, 0.03129}},     {{6, 0, 0, -0.029}, {6, 0, 0, 0}},
            {{0, 0, 0, 0}, {0, 0, 0, d(1) - 0.0405}},      {{2, 0.0405, 0, 0}, {2, a(3) - 0.034, 0, 0}},
            {{3, 0, -0.034, 0}, {3, 0, -(d(4) - 0.03), 0}}, {{5, 0, -0.03, 0}, {5, 0, -(d(6) - 0.029), 0}}};
}

// In the standard form joint k turns about z of frame k-1. Seen from frame k after a twist of 90
// degrees, that axis is y, so the first three joint capsules lie along y, while the links that
// follow d(3), d(5) and d(7) run along z.
std::vector<ExpectedCapsule> di75_table(const DH& dh)
{
    return {{{2, 0, -0.05301, 0}, {2, 0, 0.03369, 0}},  {{4, 0, -0.0552, 0}, {4, 0, 0.03222, 0}},
            {{6, 0, -0.04463, 0}, {6, 0, 0.03129, 0}},  {{7, 0, 0, -0.029}, {7, 0, 0, 0}},
            {{0, 0, 0, 0}, {0, 0, 0, d(1) - 0.0405}},   {{2, 0, 0, 0.0405}, {2, 0, 0, d(3) - 0.034}},
            {{4, 0, 0, 0.034}, {4, 0, 0, d(5) - 0.03}}, {{6, 0, 0, 0.03}, {6, 0, 0, d(7) - 0.029}}};
}

// The forearm is shifted by a(4) along x because Craig's form applies a(4) in frame 3 before the
// offset d(4). Two models share this table; their lengths come from their own DH records.
std::vector<ExpectedCapsule> zuz63od_table(const DH& dh)
{
    return {{{2, 0, 0, -0.115}, {2, 0, 0, 0.008}},         {{3, 0, 0, -0.108}, {3, 0, 0, 0.024}},
            {{5, 0, 0, -0.081}, {5, 0, 0, 0.019}},         {{6, 0, 0, -0.029}, {6, 0, 0, 0}},
            {{0, 0, 0, 0}, {0, 0, 0, d(1)}},               {{2, 0.042, 0, -0.073}, {2, a(3) - 0.036, 0, -0.073}},
            {{3, a(4), 0, 0}, {3, a(4), -(d(4) - 0.0285), 0}}, {{5, 0, 0.0285, 0}, {5, 0, d(6) - 0.029, 0}}};
}

// Nine rows instead of eight: the four joint capsules are followed by five arm links. check_pose
// derives the link count from the table size, so a row added or dropped moves the expected slots
// of the tool links.
std::vector<ExpectedCapsule> zod65_table(const DH& dh)
{
    return {{{2, 0, 0, -0.0953}, {2, 0, 0, 0.02}},
            {{3, 0, 0, -0.0716}, {3, 0, 0, 0.0293}},
            {{4, 0, 0, -0.03}, {4, 0, 0, 0.1005}},
            {{6, 0, 0, -0.0295}, {6, 0, 0, 0}},
            {{0, 0, 0, 0}, {0, 0, 0, d(1)}},
            {{2, 0.042, 0, -0.0503}, {2, a(3) - 0.036, 0, -0.0503}},
            {{3, 0.036, 0, 0}, {3, a(4) - 0.035, 0, 0}},
            {{4, 0, -0.035, 0}, {4, 0, -(d(5) - 0.0295), 0}},
            {{5, 0, -0.0295, 0}, {5, 0, d(6) - 0.0295, 0}}};
}

// Uses the same frames and axes as zod65_table, row by row, with different margins.
std::vector<ExpectedCapsule> riv62_table(const DH& dh)
{
    return {{{2, 0, 0, -0.08}, {2, 0, 0, 0.017}},
            {{3, 0, 0, -0.0716}, {3, 0, 0, 0.023}},
            {{4, 0, 0, -0.023}, {4, 0, 0, 0.075}},
            {{6, 0, 0, -0.0245}, {6, 0, 0, 0}},
            {{0, 0, 0, 0}, {0, 0, 0, d(1)}},
            {{2, 0.033, 0, -0.035}, {2, a(3) - 0.033, 0, -0.035}},
            {{3, 0.033, 0, 0}, {3, a(4) - 0.0245, 0, 0}},
            {{4, 0, -0.0245, 0}, {4, 0, -(d(5) - 0.0245), 0}},
            {{5, 0, -0.0245, 0}, {5, 0, d(6) - 0.0245, 0}}};
}

// Seven joints, yet in Craig's form, so the joint capsules are on z again. The last link is given
// from the flange backwards, and its length does not depend on d(7): (d(7) + 0.016) - (d(7) -
// 0.032) = 0.048.
std::vector<ExpectedCapsule> rav72_table(const DH& dh)
{
    return {{{2, 0, 0, -0.045}, {2, 0, 0, 0.045}},         {{4, 0, 0, -0.038}, {4, 0, 0, 0.038}},
            {{6, 0, 0, -0.035}, {6, 0, 0, 0.035}},         {{7, 0, 0, -0.04}, {7, 0, 0, 0}},
            {{0, 0, 0, 0}, {0, 0, 0, d(1) - 0.045}},       {{2, 0, -0.045, 0}, {2, 0, -d(3), 0}},
            {{5, 0, 0, -(d(5) - 0.045)}, {5, 0, 0, -0.032}}, {{7, 0, 0, -(d(7) + 0.016)}, {7, 0, 0, -(d(7) - 0.032)}}};
}

#undef d
#undef a

void PrintTo(const ModelCase& m, std::ostream* os)
{
    *os << m.name;
}

const ModelCase kModels[] = {
    {"VO65", VO65, calc_all_end_points_VO65, 6, false, vo65_table},
    {"DI75", DI75, calc_all_end_points_DI75, 7, true, di75_table},
    {"ZUZ63OD", ZUZ63OD, calc_all_end_points_ZUZ63OD, 6, false, zuz63od_table},
    {"DOD63UV", DOD63UV, calc_all_end_points_ZUZ63OD, 6, false, zuz63od_table},
    {"ZOD65", ZOD65, calc_all_end_points_ZOD65, 6, false, zod65_table},
    {"ZAD63", ZAD63, calc_all_end_points_ZOD65, 6, false, zod65_table},
    {"RIV62", RIV62, calc_all_end_points_RIV62, 6, false, riv62_table},
    {"RAV72", RAV72, calc_all_end_points_RAV72, 7, false, rav72_table},
};

// A zero radius marks an entry as unused. The store belongs to the library and outlives a test, so
// without this, spheres from one test would show up in the next.
void clear_envelope()
{
    const ToolSphere none = {0, 0, 0, 0};
    for (int i = 0; i < SAFETY_TOOL_SPHERES; ++i)
        libalgo_set_tool_envelope(i, &none);
}

// Frames 0..n of the arm built with KDL: the mounting rotation, then one DH
// link per joint.
std::vector<KDL::Frame> kdl_frames(const ModelCase& m, const float* q)
{
    // The DH record and the mounting are read back from the library, so the reference follows
    // whatever is configured at that moment. Both must be set before this runs.
    DH dh;
    libalgo_get_dh_value(&dh);
    Euler mount;
    libalgo_get_robot_install_angle(&mount);
    std::vector<KDL::Frame> f(1, KDL::Frame(KDL::Rotation::RPY(mount.rx, mount.ry, mount.rz)));
    for (int j = 0; j < m.joints; ++j) {
        // The configured joint offset is part of the angle; leaving it out would turn all later
        // frames for any arm with a nonzero offset.
        const double theta = static_cast<double>(q[j]) + dh.offset[j];
        // Multiplying on the right applies the link in the frame of the previous joint. The result
        // holds joints + 1 frames, so f.back() is the flange.
        f.push_back(f.back() * (m.standard ? KDL::Frame::DH(dh.a[j], dh.alpha[j], dh.d[j], theta)
                                           : KDL::Frame::DH_Craig1989(dh.a[j], dh.alpha[j], dh.d[j], theta)));
    }
    return f;
}

void expect_at(const Pos& got, const KDL::Vector& want, const std::string& what)
{
    // Wider than float rounding of a single value, because the routines chain up to seven float
    // transforms. The reference is computed in double.
    const double tol = 2e-5;
    EXPECT_NEAR(got.x, want.x(), tol) << what;
    EXPECT_NEAR(got.y, want.y(), tol) << what;
    EXPECT_NEAR(got.z, want.z(), tol) << what;
}

KDL::Vector world(const std::vector<KDL::Frame>& f, const LocalPoint& p)
{
    return f[p.frame] * KDL::Vector(p.x, p.y, p.z);
}

class EnvelopeModelTest : public ::testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override
    {
        // A fatal assertion here keeps the test body from running against the DH record of another
        // arm.
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(GetParam().type, _B), 0);
        clear_envelope();
    }
    void TearDown() override
    {
        // The selected arm and the envelope are shared library state, so they are put back for the
        // tests that run afterwards.
        clear_envelope();
        libalgo_set_robot_and_sensor_type(VO65, _B);
    }

    // Capsules and tool spheres of the routine at q against the KDL frames;
    // the flange frame is also checked against the forward kinematics.
    void check_pose(const float* q, const std::string& tag)
    {
        const ModelCase& m = GetParam();
        // Must come before the routine: it packs the envelope entries into tool_spheres_para and
        // returns how many there are, and the routine is told that number.
        const int count = update_ToolSpheresModel();
        const ToolLinkInfo info = m.routine(q, count);
        const std::vector<KDL::Frame> f = kdl_frames(m, q);
        DH dh;
        libalgo_get_dh_value(&dh);
        const std::vector<ExpectedCapsule> table = m.table(dh);
        // The routine has left its results in the shared arrays PJA, PJB, PLA and PLB, so these
        // have to be compared before another routine call overwrites them.
        for (int c = 0; c < SAFETY_JOINT_CAPSULES; ++c) {
            expect_at(PJA[c], world(f, table[c].start), tag + " joint capsule start " + std::to_string(c));
            expect_at(PJB[c], world(f, table[c].end), tag + " joint capsule end " + std::to_string(c));
        }
        const int links = static_cast<int>(table.size()) - SAFETY_JOINT_CAPSULES;
        for (int l = 0; l < links; ++l) {
            expect_at(PLA[l], world(f, table[SAFETY_JOINT_CAPSULES + l].start), tag + " link start " + std::to_string(l));
            expect_at(PLB[l], world(f, table[SAFETY_JOINT_CAPSULES + l].end), tag + " link end " + std::to_string(l));
        }
        // Tool sphere centres follow the joint capsules in PJA. They are stored in flange
        // coordinates, hence the multiplication by the last frame.
        for (int i = 0; i < count; ++i) {
            const ToolSphere& s = tool_spheres_para[i];
            expect_at(PJA[SAFETY_JOINT_CAPSULES + i], f.back() * KDL::Vector(s.x, s.y, s.z),
                      tag + " tool sphere " + std::to_string(i));
        }
        // the spheres below are spaced apart, so every tool link is built
        ASSERT_EQ(info.count, count) << tag;
        // Tool links follow the arm links, so the first one sits at index links: 4 for an
        // eight-row table, 5 for a nine-row one.
        if (count > 0) {
            expect_at(PLA[links], f.back().p, tag + " flange link start");
            expect_at(PLB[links], f.back() * KDL::Vector(tool_spheres_para[0].x, tool_spheres_para[0].y,
                                                         tool_spheres_para[0].z),
                      tag + " flange link end");
        }

        // The forward kinematics gets seven values whatever the arm; on a six-joint arm the last
        // one stays 0.
        float q7[7] = {0};
        for (int j = 0; j < m.joints; ++j)
            q7[j] = q[j];
        const Matrix F = forward_kinematics_world_to_flange(q7);
        // The rotation is compared too, because the last joint capsule lies on the flange z axis
        // and would not move if the flange were turned about it.
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(F.data[r][3], f.back().p(r), 2e-5) << tag << " flange position " << r;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(F.data[r][c], f.back().M(r, c), 2e-5) << tag << " flange rotation " << r << c;
        }
    }
};

TEST_P(EnvelopeModelTest, ZeroJointsNoTool)
{
    const float q[7] = {0};
    check_pose(q, "zero");
}

TEST_P(EnvelopeModelTest, RandomPosesWithMountingAndToolSpheres)
{
    // Each entry is radius, x, y, z. The spacing leaves every link in place: sphere 0 is 0.12 from
    // the flange, spheres 0 and 1 are 0.086 apart against radii summing to 0.05, and spheres 1 and
    // 2 are 0.084 apart against 0.035.
    const ToolSphere spheres[3] = {{0.03f, 0.01f, 0.0f, 0.12f}, {0.02f, 0.0f, 0.03f, 0.2f}, {0.015f, 0.05f, 0.0f, 0.26f}};
    for (int i = 0; i < 3; ++i)
        libalgo_set_tool_envelope(i, &spheres[i]);
    // Adding the type gives each model its own repeatable poses.
    std::mt19937 rng(7 + GetParam().type);
    std::uniform_real_distribution<float> ang(-2.5f, 2.5f);
    for (int trial = 0; trial < 3; ++trial) {
        // Up to 0.75 rad about each axis. The angles go into the library before check_pose, which
        // reads them back for the reference.
        const Euler mount = {0.3f * ang(rng), 0.3f * ang(rng), 0.3f * ang(rng)};
        libalgo_set_robot_install_angle(&mount);
        float q[7];
        for (float& v : q)
            v = ang(rng);
        check_pose(q, "random " + std::to_string(trial));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, EnvelopeModelTest, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& i) { return std::string(i.param.name); });

TEST(DhTransforms, MatchKdlAndZeroAnglesArePureTranslations)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (int k = 0; k < 50; ++k) {
        const float th = u(rng), d = 0.1f * u(rng), a = 0.1f * u(rng), al = u(rng);
        // The argument orders differ: the library takes theta, d, a, alpha and KDL takes a, alpha,
        // d, theta. Swapping two floats would still compile.
        const Matrix S = standard_dh(th, d, a, al), M = modified_dh(th, d, a, al);
        const KDL::Frame ks = KDL::Frame::DH(a, al, d, th), km = KDL::Frame::DH_Craig1989(a, al, d, th);
        ASSERT_EQ(S.irow, 4);
        ASSERT_EQ(M.iline, 4);
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(S.data[r][3], ks.p(r), 1e-6);
            EXPECT_NEAR(M.data[r][3], km.p(r), 1e-6);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(S.data[r][c], ks.M(r, c), 1e-6);
                EXPECT_NEAR(M.data[r][c], km.M(r, c), 1e-6);
            }
        }
        EXPECT_EQ(S.data[3][3], 1.0f);
        EXPECT_EQ(M.data[3][0], 0.0f);
    }
    // With both angles 0 the sine is exactly 0 and the cosine exactly 1, so the first three
    // columns can be compared without tolerance. In both conventions the translation is then (a,
    // 0, d) = (0.3, 0, 0.2).
    const Matrix S = standard_dh(0, 0.2f, 0.3f, 0), M = modified_dh(0, 0.2f, 0.3f, 0), I = T_eye();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(S.data[r][c], I.data[r][c]);
            EXPECT_EQ(M.data[r][c], I.data[r][c]);
        }
    EXPECT_FLOAT_EQ(S.data[0][3], 0.3f);
    EXPECT_FLOAT_EQ(S.data[2][3], 0.2f);
    EXPECT_FLOAT_EQ(M.data[0][3], 0.3f);
    EXPECT_FLOAT_EQ(M.data[2][3], 0.2f);
}

// Tool envelope and tool links on an arm whose link frames are pure
// translations up the base z axis, so that every distance below is exact.
class ToolLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        libalgo_set_robot_and_sensor_type(VO65, _B);
        DH dh;
        // Clearing the record also zeroes the twists and joint offsets, so nothing rotates. The
        // three lengths are exact in binary and add up to 0.25 + 0.25 + 0.125 = 0.625, which
        // flange_z must match.
        std::memset(&dh, 0, sizeof dh);
        dh.d[0] = 0.25f;
        dh.d[3] = 0.25f;
        dh.d[5] = 0.125f;
        libalgo_set_dh_params(&dh);
        clear_envelope();
    }
    void TearDown() override
    {
        clear_envelope();
        libalgo_set_robot_and_sensor_type(VO65, _B);
    }
    void set(int i, float r, float x, float y, float z)
    {
        const ToolSphere s = {r, x, y, z};
        // A fatal assertion in a helper leaves the helper alone; the calling test goes on after a
        // failure here.
        ASSERT_NE(libalgo_set_tool_envelope(i, &s), nullptr);
    }
    const float q[7] = {0};
    const float flange_z = 0.625f;
};

TEST_F(ToolLinkTest, EnvelopeStoreRejectsBadIndexAndNull)
{
    const ToolSphere s = {0.1f, 1, 2, 3};
    ToolSphere* stored = libalgo_set_tool_envelope(2, &s);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->z, 3.0f);
    EXPECT_EQ(libalgo_set_tool_envelope(5, &s), nullptr);
    EXPECT_EQ(libalgo_set_tool_envelope(-1, &s), nullptr);
    EXPECT_EQ(libalgo_set_tool_envelope(0, nullptr), nullptr);
    // The value 9 is a marker: if it survives the call with index 7, the getter left the output
    // untouched.
    ToolSphere out = {9, 9, 9, 9};
    libalgo_get_tool_envelope(7, &out);
    EXPECT_EQ(out.radius, 9.0f);
    libalgo_get_tool_envelope(2, &out);
    EXPECT_EQ(out.radius, 0.1f);
    EXPECT_EQ(out.y, 2.0f);
}

TEST_F(ToolLinkTest, EmptyEnvelopeBuildsNoToolLink)
{
    EXPECT_EQ(update_ToolSpheresModel(), 0);
    // With no tool link the whole radius table must read 0, so values from an earlier call cannot
    // leak through.
    const ToolLinkInfo info = calc_all_end_points_VO65(q, 0);
    EXPECT_EQ(info.count, 0);
    for (float r : info.radius)
        EXPECT_EQ(r, 0.0f);
}

TEST_F(ToolLinkTest, EntriesInUseArePackedToTheFront)
{
    struct {
        float radius;
        // The limit lies just above 1e-6: that radius is still ignored, while 2e-6 already counts.
        bool in_use;
    } cases[] = {{0.0f, false}, {1e-6f, false}, {2e-6f, true}, {0.05f, true}};
    for (const auto& c : cases) {
        clear_envelope();
        set(3, c.radius, 0, 0, 1);
        EXPECT_EQ(update_ToolSpheresModel(), c.in_use ? 1 : 0) << c.radius;
    }
    // a negative radius, or one that is not a number, is refused and the
    // entry keeps what it held
    for (float bad : {-1e-6f, -2e-6f, -0.05f, NAN, INFINITY}) {
        clear_envelope();
        set(3, 0.02f, 0, 0, 1);
        const ToolSphere s = {bad, 0, 0, 1};
        EXPECT_EQ(libalgo_set_tool_envelope(3, &s), nullptr) << bad;
        ToolSphere out;
        libalgo_get_tool_envelope(3, &out);
        EXPECT_EQ(out.radius, 0.02f) << bad;
    }
    // A valid radius does not help when the centre has a NaN coordinate.
    const ToolSphere far = {0.02f, NAN, 0, 1};
    EXPECT_EQ(libalgo_set_tool_envelope(3, &far), nullptr);
    clear_envelope();
    set(1, 0.01f, 1, 0, 0);
    set(3, 0.03f, 3, 0, 0);
    // Entries 1 and 3 move to positions 0 and 1 in their original order, so an index into
    // tool_spheres_para is not an index into the envelope.
    ASSERT_EQ(update_ToolSpheresModel(), 2);
    EXPECT_EQ(tool_spheres_para[0].radius, 0.01f);
    EXPECT_EQ(tool_spheres_para[0].x, 1.0f);
    EXPECT_EQ(tool_spheres_para[1].radius, 0.03f);
    EXPECT_EQ(tool_spheres_para[1].x, 3.0f);
}

TEST_F(ToolLinkTest, FlangeLinkOnlyBeyondTheClearance)
{
    const float r0 = 0.0625f;
    // The link appears once the centre is farther from the flange than 0.0625 + 0.03 = 0.0925.
    // Exactly at that distance there is none; at 0.0935 there is one.
    const float reach = r0 + 0.03f;
    struct {
        float z;
        int links;
    } cases[] = {{reach - 0.01f, 0}, {reach, 0}, {reach + 0.001f, 1}};
    for (const auto& c : cases) {
        set(0, r0, 0, 0, c.z);
        ASSERT_EQ(update_ToolSpheresModel(), 1);
        const ToolLinkInfo info = calc_all_end_points_VO65(q, 1);
        ASSERT_EQ(info.count, c.links) << c.z;
        // The sphere centre is written whether or not a link is built.
        EXPECT_FLOAT_EQ(PJA[4].z, flange_z + c.z);
        if (c.links == 1) {
            // The link is as thick as the mean of the sphere radius and 0.03, here 0.04625.
            EXPECT_FLOAT_EQ(info.radius[0], reach * 0.5f);
            EXPECT_FLOAT_EQ(PLA[4].z, flange_z);
            EXPECT_FLOAT_EQ(PLB[4].z, flange_z + c.z);
        }
    }
}

TEST_F(ToolLinkTest, TouchingSpheresGetNoLinkAndTheNextLinkTakesTheNextNumber)
{
    // sphere 0 needs the flange link; 0-1 touch exactly; 1-2 are apart
    set(0, 0.125f, 0, 0, 0.5f);
    set(1, 0.125f, 0, 0, 0.75f);
    set(2, 0.0625f, 0, 0, 1.0f);
    // The gap between spheres 0 and 1 is 0.25, exactly 0.125 + 0.125 in binary, so this really
    // tests equality. Spheres 1 and 2 are also 0.25 apart, but their radii sum to 0.1875, so they
    // get a link.
    ASSERT_EQ(update_ToolSpheresModel(), 3);
    const ToolLinkInfo info = calc_all_end_points_VO65(q, 3);
    ASSERT_EQ(info.count, 2);
    EXPECT_FLOAT_EQ(info.radius[0], (0.125f + 0.03f) * 0.5f);
    EXPECT_FLOAT_EQ(info.radius[1], (0.125f + 0.0625f) * 0.5f);
    EXPECT_EQ(info.radius[2], 0.0f);
    // Index 5 is tool link 1 behind the four arm links. The skipped pair leaves no hole, so a link
    // number does not tell which spheres it joins.
    EXPECT_FLOAT_EQ(PLA[5].z, flange_z + 0.75f);
    EXPECT_FLOAT_EQ(PLB[5].z, flange_z + 1.0f);
}

TEST_F(ToolLinkTest, FiveSpacedSpheresFillTheLinkTableAfterTheArmLinks)
{
    struct {
        RobotType type;
        EndPoints routine;
        int arm_links;
    } models[] = {{ZOD65, calc_all_end_points_ZOD65, 5}, {RAV72, calc_all_end_points_RAV72, 4}};
    for (const auto& m : models) {
        libalgo_set_robot_and_sensor_type(m.type, _B);
        clear_envelope();
        for (int i = 0; i < 5; ++i)
            set(i, 0.01f, 0, 0, 0.1f * (i + 1));
        ASSERT_EQ(update_ToolSpheresModel(), 5);
        const float qz[7] = {0.1f, -0.2f, 0.3f, 0.4f, -0.5f, 0.6f, 0.7f};
        // A run without tools records the arm links. The second run must leave them unchanged,
        // which shows that the tool links start behind them.
        m.routine(qz, 0);
        Pos arm[5];
        std::memcpy(arm, PLA, sizeof arm);
        const ToolLinkInfo info = m.routine(qz, 5);
        ASSERT_EQ(info.count, 5);
        // arm holds five entries, but a four-link arm uses its fifth slot for the first tool link,
        // so the comparison stops at arm_links.
        for (int l = 0; l < m.arm_links; ++l) {
            EXPECT_EQ(PLA[l].x, arm[l].x);
            EXPECT_EQ(PLA[l].z, arm[l].z);
        }
        // the first tool link starts at the flange, the others at a sphere
        EXPECT_NEAR(distance_p2p(PLA[m.arm_links], PJB[3]), 0.0f, 1e-6f);
        for (int k = 1; k < 5; ++k) {
            EXPECT_NEAR(distance_p2p(PLA[m.arm_links + k], PJA[4 + k - 1]), 0.0f, 1e-6f);
            EXPECT_NEAR(distance_p2p(PLB[m.arm_links + k], PJA[4 + k]), 0.0f, 1e-6f);
            // Equal radii average to themselves: (0.01 + 0.01) / 2 = 0.01. Link 0 is left out
            // because its radius also involves the flange value 0.03.
            EXPECT_FLOAT_EQ(info.radius[k], 0.01f);
        }
    }
}

TEST_F(ToolLinkTest, CountIsClampedAndNullJointsWriteNothing)
{
    for (int i = 0; i < 5; ++i)
        set(i, 0.01f, 0, 0, 0.1f * (i + 1));
    ASSERT_EQ(update_ToolSpheresModel(), 5);
    // Counts outside the range are limited, not refused: 9 acts as 5 and -3 as 0.
    EXPECT_EQ(calc_all_end_points_VO65(q, 9).count, 5);
    EXPECT_EQ(calc_all_end_points_VO65(q, -3).count, 0);
    // The earlier calls filled PJA, so an unchanged value afterwards shows that the null call
    // returned before writing this entry.
    const Pos before = PJA[0];
    const ToolLinkInfo none = calc_all_end_points_VO65(nullptr, 5);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(PJA[0].z, before.z);
}

}  // namespace
