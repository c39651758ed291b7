// Virtual walls. Agent centres come from the closed-form forward kinematics
// here, and joint torques are checked against J^T F with J taken by finite
// differences of that kinematics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include "motion_support.h"
#include "qvix_kinematics.h"
#include "qvix_virtualWall.h"

namespace {

using motion_test::Joints;

// Expected values are worked out in double and cast to float only where a wall parameter or a Pos
// is filled, so rounding in the oracle stays well below the test tolerances.
struct V3 {
    double x, y, z;
};

V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator*(double k, V3 a)
{
    return {k * a.x, k * a.y, k * a.z};
}
double dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double len(V3 a)
{
    return std::sqrt(dot(a, a));
}

V3 flange_origin(const Joints& q)
{
    // The fourth column of the homogeneous transform is the flange origin in the world.
    const Matrix T = forward_kinematics_world_to_flange(q.data());
    return {T.data[0][3], T.data[1][3], T.data[2][3]};
}

V3 flange_z(const Joints& q)
{
    // The third column of the rotation part is the flange z axis expressed in the world, already
    // of unit length, so agent11 can scale it by metres directly.
    const Matrix T = forward_kinematics_world_to_flange(q.data());
    return {T.data[0][2], T.data[1][2], T.data[2][2]};
}

// Column j of the flange point's Jacobian by central differences.
V3 flange_jacobian_column(const Joints& q, int j)
{
    // A central difference has an error of order h squared. A much smaller step would lose its
    // digits, because the joint angles are floats.
    const float h = 1e-3f;
    Joints a = q, b = q;
    a[j] += h;
    b[j] -= h;
    return (1.0 / (2.0 * h)) * (flange_origin(a) - flange_origin(b));
}

// VO65 agent 11: 0.03 m behind the flange along its z axis, radius 0.03.
V3 agent11(const Joints& q)
{
    return flange_origin(q) + (-0.03) * flange_z(q);
}

// The memset leaves the fields not named here at zero, among them dragScope and robotStatus. With
// the TCP-only crash object and the empty tool envelope from select_arm, agent 11 is the one agent
// a VO65 arms, so a test can put the whole push down to it.
VirtualWallParam sphere_wall(V3 centre, float radius, int dragType = FT_SENSOR_DRAG_TEACHING)
{
    VirtualWallParam p;
    std::memset(&p, 0, sizeof p);
    p.dragType = dragType;
    p.crashObject = CRASH_OBJECT_ONLY_TCP;
    p.wallType = VIRTUAL_WALL_SPHERE;
    p.centrePoint = Pos{static_cast<float>(centre.x), static_cast<float>(centre.y), static_cast<float>(centre.z)};
    p.sphereRadius = radius;
    // Filled for a sphere as well, because the refusal cases switch wallType alone and keep these
    // sizes.
    p.cuboidSize[0] = p.cuboidSize[1] = p.cuboidSize[2] = 4.0f;
    return p;
}

// Sizes are full edge lengths along the world axes: a size of 1.0 puts the faces 0.5 m from the
// centre. The radius of 1.0 passed on is just a filler for the sphere field.
VirtualWallParam box_wall(V3 centre, V3 size)
{
    VirtualWallParam p = sphere_wall(centre, 1.0f);
    p.wallType = VIRTUAL_WALL_CUBOID;
    p.cuboidSize[0] = static_cast<float>(size.x);
    p.cuboidSize[1] = static_cast<float>(size.y);
    p.cuboidSize[2] = static_cast<float>(size.z);
    return p;
}

// Returns the exact set of armed indices, so a comparison catches an extra agent as well as an
// absent one.
std::set<int> armed()
{
    std::set<int> s;
    for (int i = 0; i < VIRTUAL_WALL_AGENTS; ++i)
        if (virtualWallObj.agentCrashFlag[i] == 1)
            s.insert(i);
    return s;
}

// The wall state lives in the global virtualWallObj, so it is reset both before and after each
// test; otherwise a wall armed in one test would still push in the next.
class VirtualWall : public ::testing::Test {
protected:
    void SetUp() override
    {
        motion_test::select_arm(VO65, _SF);
        // Must follow select_arm, since the feedback store adds the DH offsets of the arm selected
        // at that moment.
        motion_test::set_feedback(q_);
        initVirtualWallGlobalVariables();
    }
    void TearDown() override { initVirtualWallGlobalVariables(); }

    Joints q_ = motion_test::kRegular;
};

TEST_F(VirtualWall, UnconfiguredModuleAddsNothing)
{
    // Wipes even the values that SetUp's reset has put in place. This is a different state from a
    // reset one: the getter below reports crashObject 0, while the refusal tests find 1 after a
    // reset.
    std::memset(&virtualWallObj, 0, sizeof virtualWallObj);
    FORCE_DATA_PURE w;
    for (int i = 0; i < 6; ++i)
        w.f_sensor[i] = w.f_tool[i] = w.f_work[i] = 1.0f + i;
    // A copy for a byte-wise comparison, which fails on any change to the wrench, however small.
    const FORCE_DATA_PURE before = w;
    EXPECT_EQ(libalgo_set_virtual_wall_force_ft_sensor_drag(&w), 0);
    EXPECT_EQ(std::memcmp(&w, &before, sizeof w), 0);
    // Prefilled with 9 so that the zeros expected below must have been written by the getters and
    // cannot be left over from the caller.
    float tau[7] = {9, 9, 9, 9, 9, 9, 9}, cur[7] = {9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(libalgo_get_virtual_wall_joint_torque_dyn_drag(tau), 0);
    EXPECT_EQ(libalgo_get_virtual_wall_joint_current_dyn_drag(cur), 0);
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(tau[j], 0.0f);
        EXPECT_EQ(cur[j], 0.0f);
    }
    VirtualWallParam p;
    // The same idea for the struct: a field the getter does not write would keep its 0x5a bytes
    // and fail the checks for zero.
    std::memset(&p, 0x5a, sizeof p);
    EXPECT_EQ(libalgo_get_virtual_wall_param(&p), 0);
    EXPECT_EQ(p.dragType, 0);
    EXPECT_EQ(p.crashObject, 0);
    EXPECT_EQ(p.wallType, 0);
    EXPECT_EQ(p.sphereRadius, 0.0f);
    EXPECT_EQ(p.robotStatus, 0);
}

// A penetration depth d of agent 11 into a sphere wall, made by choosing the
// wall radius; the push is g K d toward the wall centre.
struct SphereCase {
    const char* name;
    int dragType;
    double depth;
    double gain; // g K of the model and drag type
    // The robotStatus that libalgo_set_virtual_wall_param writes back into the caller's struct,
    // which is why the test passes p by pointer and reads it afterwards.
    int status;
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const SphereCase& c)
{
    return os << c.name;
}

class SpherePenetration : public VirtualWall, public ::testing::WithParamInterface<SphereCase> {};

TEST_P(SpherePenetration, PushGrowsWithDepthAndTorquesAreJTransposeF)
{
    const SphereCase& c = GetParam();
    const V3 centre = {0.0, 0.0, 0.2};
    const V3 a = agent11(q_);
    const double r = 0.03;
    // Inside: d = r - (R - D); outside: d = (D - R) + r. Both give R = D + r - d.
    const double R = len(a - centre) + r - c.depth;
    VirtualWallParam p = sphere_wall(centre, static_cast<float>(R), c.dragType);
    ASSERT_EQ(libalgo_set_virtual_wall_param(&p), 0);
    // Asserted first because getVirtualWallForce would mix in the push of any other armed agent,
    // and the single-agent formula below would no longer hold.
    ASSERT_EQ(armed(), (std::set<int>{11}));
    EXPECT_EQ(p.robotStatus, c.status);

    float wrench[6], tau[7];
    getVirtualWallForce(wrench, tau);
    // Depths up to 1 mm give no push. Past that the full depth counts, not the part beyond the
    // band: 5 mm gives 810 x 0.005 = 4.05 N, not 3.24 N. The extra 1e-6 keeps float rounding of
    // the radius from deciding the case.
    const bool counted = c.depth > 0.001 + 1e-6;
    const double m = counted ? c.gain * c.depth : 0.0;
    // Unit vector from the agent to the wall centre. It points inward on both sides of the
    // surface, so one formula covers agents inside and outside the sphere.
    const V3 n = (1.0 / len(centre - a)) * (centre - a);
    const V3 F = m * n;
    EXPECT_NEAR(wrench[0], F.x, 1e-3 * m + 1e-4);
    EXPECT_NEAR(wrench[1], F.y, 1e-3 * m + 1e-4);
    EXPECT_NEAR(wrench[2], F.z, 1e-3 * m + 1e-4);
    // The push is taken to act at the flange point, not at the agent centre 3 cm behind it, hence
    // the flange Jacobian. The relative tolerance is twice that of the force to leave room for the
    // finite differences.
    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(tau[j], dot(flange_jacobian_column(q_, j), F), 2e-3 * m + 1e-4) << "joint " << j;
    // The VO65 has six joints. tau starts uninitialised, so the seventh entry must be written as
    // zero by the call.
    EXPECT_EQ(tau[6], 0.0f);
}

// Status and push are judged separately: WithinDeadBand expects status 1 with no force, while
// JointTorqueDragShallow expects status 0 with a push of 3000 x 0.005 = 15 N.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpherePenetration,
    ::testing::Values(SphereCase{"WithinDeadBand", FT_SENSOR_DRAG_TEACHING, 0.0008, 810.0, 1},
                      SphereCase{"FiveMillimetres", FT_SENSOR_DRAG_TEACHING, 0.005, 810.0, 1},
                      // 3 x 270 N/m x 1 cm = 8.1 N
                      SphereCase{"OneCentimetre", FT_SENSOR_DRAG_TEACHING, 0.01, 810.0, 1},
                      SphereCase{"CentreOutside", FT_SENSOR_DRAG_TEACHING, 0.05, 810.0, 1},
                      SphereCase{"JointTorqueDragShallow", DYN_DRAG_TEACHING, 0.005, 3000.0, 0},
                      SphereCase{"JointTorqueDragDeep", DYN_DRAG_TEACHING, 0.02, 3000.0, 1}),
    [](const ::testing::TestParamInfo<SphereCase>& i) { return std::string(i.param.name); });

TEST_F(VirtualWall, SphereDampingUsesTheLinkPointSpeedOfTwiceTheFeedbackVelocity)
{
    const Joints dq = {0.1f, -0.2f, 0.15f, 0.3f, -0.1f, 0.2f, 0.0f};
    motion_test::set_feedback(q_, dq);
    const V3 centre = {0.0, 0.0, 0.2};
    const V3 a = agent11(q_);
    VirtualWallParam p = sphere_wall(centre, static_cast<float>(len(a - centre) + 0.03 - 0.01));
    ASSERT_EQ(libalgo_set_virtual_wall_param(&p), 0);
    // Sums J_j times 2 dq_j over the six joints, which gives the flange point's velocity at twice
    // the feedback speed.
    V3 v = {0, 0, 0};
    for (int j = 0; j < 6; ++j)
        v = v + (2.0 * dq[j]) * flange_jacobian_column(q_, j);
    float wrench[6], tau[7];
    getVirtualWallForce(wrench, tau);
    // Spring part 810 x 0.01 = 8.1 N plus 5 N per m/s of speed. The speed enters as a length
    // without sign, so damping adds to the push whichever way the arm moves. Only the magnitude of
    // the force is compared.
    const double expect = 810.0 * 0.01 + 5.0 * len(v);
    EXPECT_NEAR(std::sqrt(wrench[0] * wrench[0] + wrench[1] * wrench[1] + wrench[2] * wrench[2]), expect,
                1e-3 * expect);
}

// Agent 11 placed against an axis box; the push of each face is along its
// inward normal, g K times that axis's depth.
struct BoxCase {
    const char* name;
    V3 from_centre; // agent centre minus box centre
    V3 size;
    V3 push;        // expected force / (g K)
    double depth;
};

std::ostream& operator<<(std::ostream& os, const BoxCase& c)
{
    return os << c.name;
}

class BoxPenetration : public VirtualWall, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxPenetration, FacesPushInward)
{
    const BoxCase& c = GetParam();
    const V3 a = agent11(q_);
    // The box is placed around the fixed agent, so that agent centre minus box centre equals
    // from_centre and the arm keeps its pose.
    VirtualWallParam p = box_wall(a - c.from_centre, c.size);
    ASSERT_EQ(libalgo_set_virtual_wall_param(&p), 0);
    float wrench[6], tau[7];
    getVirtualWallForce(wrench, tau);
    // 810 is the sensor-drag gain, which applies because box_wall takes over the default drag type
    // of sphere_wall.
    const V3 F = 810.0 * c.push;
    EXPECT_NEAR(wrench[0], F.x, 1e-3 * len(F) + 1e-3);
    EXPECT_NEAR(wrench[1], F.y, 1e-3 * len(F) + 1e-3);
    EXPECT_NEAR(wrench[2], F.z, 1e-3 * len(F) + 1e-3);
    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(tau[j], dot(flange_jacobian_column(q_, j), F), 2e-3 * len(F) + 1e-3) << "joint " << j;

    // The controller alone reports the largest axis depth.
    Pos f;
    int contact = 0;
    float depth = 0.0f;
    const Pos centre = {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)};
    // Zero velocity removes the damping, so the controller is run on the penetration alone.
    const Pos still = {0, 0, 0};
    // Uses the box model and spring values that libalgo_set_virtual_wall_param stored above, so it
    // cannot be moved ahead of that call.
    cuboid_virtualwallController(&virtualWallObj.agent[11], &virtualWallObj.cuboidModel,
                                 &virtualWallObj.springDamper, &centre, &still, &f, &contact, &depth);
    EXPECT_NEAR(depth, c.depth, 1e-5);
    EXPECT_EQ(contact, c.depth > 0.0 ? 1 : 0);
}

// Depth at a face is |offset| + r - size / 2, with r = 0.03. BeyondPlusX: 0.52 + 0.03 - 0.5 =
// 0.05. InsideNearPlusZ: 0.485 + 0.03 - 0.5 = 0.015. WellInside comes out negative, which means no
// contact. A depth of 0.05 gives 810 x 0.05 = 40.5 N.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxPenetration,
    ::testing::Values(
        BoxCase{"WellInside", {0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, {0, 0, 0}, 0.0},
        // 2 cm beyond the +x face with r = 3 cm: depth 5 cm, push -x.
        BoxCase{"BeyondPlusX", {0.52, 0.0, 0.0}, {1.0, 2.0, 2.0}, {-0.05, 0, 0}, 0.05},
        BoxCase{"TouchingMinusY", {0.0, -0.49, 0.0}, {2.0, 1.0, 2.0}, {0, 0.02, 0}, 0.02},
        BoxCase{"InsideNearPlusZ", {0.0, 0.0, 0.485}, {2.0, 2.0, 1.0}, {0, 0, -0.015}, 0.015},
        // Near a corner two faces push; the depth reported is the larger.
        BoxCase{"Corner", {0.52, 0.0, -0.49}, {1.0, 2.0, 1.0}, {-0.05, 0, 0.02}, 0.05}),
    [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

TEST_F(VirtualWall, SensorDragAddInTurnsTheForceIntoEachFrame)
{
    // Both an offset and a rotation, so that the tool axes differ from the flange axes and a
    // mix-up of f_tool and f_sensor shows.
    Coord tool = {0.0f, 0.0f, 0.1f, 0.3f, 0.0f, 0.5f};
    libalgo_set_tool_cs_params(&tool);
    const V3 centre = {0.0, 0.0, 0.2};
    const V3 a = agent11(q_);
    VirtualWallParam p = sphere_wall(centre, static_cast<float>(len(a - centre) + 0.03 - 0.02));
    ASSERT_EQ(libalgo_set_virtual_wall_param(&p), 0);
    float F[6], tau[7];
    libalgo_get_virtual_wall_force_ft_sensor_drag(F);
    // Guards against an empty check: with no force, the comparisons below would hold for any
    // rotation. The depth of 2 cm should give about 16.2 N.
    ASSERT_GT(std::fabs(F[0]) + std::fabs(F[1]) + std::fabs(F[2]), 1.0f);

    FORCE_DATA_PURE w;
    std::memset(&w, 0, sizeof w);
    // A torque entry preset to a value of its own shows that the add-in changes the forces and
    // leaves the torques as they were.
    w.f_sensor[3] = 0.5f;
    EXPECT_EQ(libalgo_set_virtual_wall_force_ft_sensor_drag(&w), 0);
    const Matrix T = forward_kinematics_world_to_flange(q_.data());
    Matrix Tt;
    libalgo_get_tool_cs_matrix(&Tt);
    const Matrix TT = matrix_m(T, Tt);
    for (int i = 0; i < 3; ++i) {
        double fs = 0, ft = 0;
        for (int k = 0; k < 3; ++k) {
            // The row index runs over k, so this is the transposed rotation times F: the world
            // force read along the flange axes, and in the next line along the tool axes.
            fs += T.data[k][i] * F[k];
            ft += TT.data[k][i] * F[k];
        }
        EXPECT_NEAR(w.f_sensor[i], fs, 1e-4);
        EXPECT_NEAR(w.f_tool[i], ft, 1e-4);
        EXPECT_NEAR(w.f_work[i], F[i], 1e-4); // identity work frame
    }
    EXPECT_EQ(w.f_sensor[3], 0.5f);
    EXPECT_EQ(w.f_work[4], 0.0f);
    (void)tau;
}

TEST_F(VirtualWall, ArmingAtAJointPositionLeavesTouchingAgentsOut)
{
    const V3 centre = {0.0, 0.0, 0.2};
    const V3 a = agent11(q_);
    VirtualWallParam p = sphere_wall(centre, static_cast<float>(len(a - centre) + 0.03 - 0.01));
    ASSERT_EQ(libalgo_set_virtual_wall_param(&p), 0);
    ASSERT_EQ(armed(), (std::set<int>{11}));
    // The parameter setter armed agent 11 although it was already 1 cm deep. Arming at a joint
    // position tests for contact first, so the same pose now leaves it out.
    update_agentCrashController_jointPos(q_.data());
    EXPECT_TRUE(armed().empty());
    // A pose that pulls the wrist in, clear of the wall.
    const double R = len(a - centre) + 0.03 - 0.01;
    Joints away = q_;
    bool found = false;
    // Scans joint 2 downwards and joint 3 upwards until the agent is more than 1 cm clear of the
    // wall. Testing found in both loop conditions stops the scan before away is overwritten, so it
    // still holds the pose that passed.
    for (float q1 = 0.5f; q1 > -0.6f && !found; q1 -= 0.1f)
        for (float q2 = 1.2f; q2 < 2.3f && !found; q2 += 0.1f) {
            away[1] = q1;
            away[2] = q2;
            found = len(agent11(away) - centre) + 0.03 < R - 0.01;
        }
    // Without this the last pose scanned would be used even if it touched the wall, and the arming
    // check would fail for the wrong reason.
    ASSERT_TRUE(found);
    update_agentCrashController_jointPos(away.data());
    EXPECT_EQ(armed(), (std::set<int>{11}));
}

// Which agents a configuration arms.
struct ArmingCase {
    const char* name;
    RobotType robot;
    SensorType sensor;
    int dragType;
    int crashObject;
    int toolMask; // bit t: tool sphere t present
    std::set<int> expect;
};

std::ostream& operator<<(std::ostream& os, const ArmingCase& c)
{
    return os << c.name;
}

class Arming : public ::testing::TestWithParam<ArmingCase> {};

TEST_P(Arming, ArmsTheTableMaskedByCrashObjectAndTool)
{
    const ArmingCase& c = GetParam();
    motion_test::select_arm(c.robot, c.sensor);
    motion_test::set_feedback(Joints{0.1f, 0.2f, 0.8f, 0.1f, 1.0f, 0.2f, 0.3f});
    // A tool sphere with radius zero counts as absent, and sphere t belongs to agent 14 + t. Mask
    // 0x1b has bit 2 clear, so agent 16 drops out of the expected set.
    for (int t = 0; t < 5; ++t) {
        const ToolSphere s = {(c.toolMask >> t) & 1 ? 0.02f : 0.0f, 0.0f, 0.0f, 0.05f * t};
        libalgo_set_tool_envelope(t, &s);
    }
    // A radius of 50 m encloses the whole arm, so no agent touches the wall. The armed set then
    // depends on the tables and masks alone, and robotStatus must be 0.
    VirtualWallParam p = sphere_wall({0, 0, 0}, 50.0f, c.dragType);
    p.crashObject = c.crashObject;
    ASSERT_EQ(libalgo_set_virtual_wall_param(&p), 0);
    EXPECT_EQ(armed(), c.expect);
    EXPECT_EQ(p.robotStatus, 0);
}

// In the VO65 rows, sensor drag over the whole robot arms agent 11 and the tool spheres, while
// joint drag also arms link agents 4, 5, 8 and 9. With crash object 1 the link agents are left out
// again, as the DI75 row shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arming,
    ::testing::Values(
        ArmingCase{"VO65SensorDragWholeRobot", VO65, _SF, 1, 0, 0x1f, {11, 14, 15, 16, 17, 18}},
        ArmingCase{"VO65WithoutToolSphere2", VO65, _SF, 1, 0, 0x1b, {11, 14, 15, 17, 18}},
        ArmingCase{"VO65JointDragWholeRobot", VO65, _B, 2, 0, 0x00, {4, 5, 8, 9, 11}},
        ArmingCase{"DI75JointDragOnlyTcp", DI75, _SF, 2, 1, 0x1f, {13, 14, 15, 16, 17, 18}},
        ArmingCase{"RAV72JointDragWholeRobot", RAV72, _B, 2, 0, 0x01, {6, 7, 10, 11, 12, 13, 14}},
        ArmingCase{"ZAD63UsesZOD65Tables", ZAD63, _SF, 2, 0, 0x00, {4, 5, 6, 7, 8, 11}},
        ArmingCase{"DOD63UVUsesZUZ63ODTables", DOD63UV, _SF, 2, 1, 0x00, {11}}),
    [](const ::testing::TestParamInfo<ArmingCase>& i) { return std::string(i.param.name); });

TEST(VirtualWallModel, SensorReplacesTheFlangeAgentOffset)
{
    struct {
        RobotType robot;
        SensorType sensor;
        // Index into agentOffset: 12 for DI75 and RAV72, 10 for the other arms listed. The two
        // VO65 rows differ in the sensor alone, so they show that the offset follows the sensor.
        int entry;
        float offset;
    } cases[] = {{VO65, _B, 10, -0.07f},       {VO65, _SF, 10, -0.0985f}, {DI75, _ZF, 12, -0.078f},
                 {ZOD65, ISF, 10, -0.0572f},   {RIV62, _SF, 10, -0.0685f}, {RAV72, ISF, 12, -0.0872f}};
    for (const auto& c : cases) {
        motion_test::select_arm(c.robot, c.sensor);
        initVirtualWallGlobalVariables();
        ASSERT_EQ(update_robotAgentModel(FT_SENSOR_DRAG_TEACHING), 0);
        // Exact float equality is meant here: the offset has to be the tabulated number itself,
        // not a result of arithmetic.
        EXPECT_EQ(virtualWallObj.agentOffset[c.entry], c.offset) << c.robot << "/" << c.sensor;
    }
    initVirtualWallGlobalVariables();
}

// Refused configurations: the code, and no agent armed afterwards.
struct RefusalCase {
    const char* name;
    RobotType robot;
    int wallType, dragScope, dragType, crashObject;
    int code;
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c)
{
    return os << c.name;
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ReturnsItsCodeWithNothingArmed)
{
    const RefusalCase& c = GetParam();
    motion_test::select_arm(c.robot, _SF);
    motion_test::set_feedback(motion_test::kRegular);
    // On the VO65 a valid wall goes in first, so the refused call below has an armed agent to
    // clear. The other arms refuse even this one with -8.
    VirtualWallParam ok = sphere_wall({0, 0, 0}, 50.0f);
    ASSERT_EQ(libalgo_set_virtual_wall_param(&ok), c.robot == VO65 ? 0 : -8);

    // Radius and centre differ from those of the first wall, so the values read back tell which of
    // the two configurations they came from.
    VirtualWallParam p = sphere_wall({0.1, 0.2, 0.3}, 2.5f, c.dragType);
    p.wallType = c.wallType;
    p.dragScope = c.dragScope;
    p.crashObject = c.crashObject;
    // A marker value: a refused call must leave the caller's robotStatus unwritten.
    p.robotStatus = 77;
    EXPECT_EQ(libalgo_set_virtual_wall_param(&p), c.code);
    EXPECT_TRUE(armed().empty());
    EXPECT_EQ(p.robotStatus, 77);

    VirtualWallParam back;
    std::memset(&back, 0, sizeof back);
    EXPECT_EQ(libalgo_get_virtual_wall_param(&back), 0);
    EXPECT_EQ(back.crashObject, 1); // the reset value
    EXPECT_EQ(back.robotStatus, 0);
    // After a bad drag type or wall type the getter reports drag type 0. DragType3 asked for 3, so
    // this shows that the refused value was not kept.
    if (c.code == -11 || c.code == -7) {
        EXPECT_EQ(back.dragType, 0);
    }
    if (c.code == -12) {
        // Shapes and centre are in place; only the arming step failed.
        EXPECT_EQ(back.sphereRadius, 2.5f);
        EXPECT_EQ(back.centrePoint.y, 0.2f);
        EXPECT_EQ(back.dragType, c.dragType);
    }
    initVirtualWallGlobalVariables();
}

// Each row breaks one field and keeps the others valid, so the code can be tied to a single check.
// Values on both sides of the valid range are tried, such as drag types 0 and 3 around the
// accepted 1 and 2.
INSTANTIATE_TEST_SUITE_P(Cases, Refusal,
                         ::testing::Values(RefusalCase{"WallType2", VO65, 2, 0, 1, 0, -7},
                                           RefusalCase{"WallTypeNegative", VO65, -1, 0, 1, 0, -7},
                                           RefusalCase{"DragScope2", VO65, 0, 2, 1, 0, -13},
                                           RefusalCase{"DragScopeNegative", VO65, 1, -1, 1, 0, -13},
                                           RefusalCase{"RobotDAZ63IVI", DAZ63IVI, 0, 0, 1, 0, -8},
                                           RefusalCase{"RobotUniversal", UNIVERSAL, 0, 0, 2, 0, -8},
                                           RefusalCase{"DragType0", VO65, 0, 0, 0, 0, -11},
                                           RefusalCase{"DragType3", VO65, 1, 1, 3, 0, -11},
                                           RefusalCase{"CrashObject2", VO65, 1, 0, 1, 2, -12},
                                           RefusalCase{"CrashObjectNegative", VO65, 0, 1, 2, -1, -12}),
                         [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// Link points and Jacobians of each chain: the last link point is the flange
// of the closed-form kinematics, the TCP is the flange times the tool, and
// every J(pk) is the derivative of link point k.
struct ChainCase {
    const char* name;
    RobotType robot;
    SensorType sensor;
    int dof;
    float install_rx;
};

std::ostream& operator<<(std::ostream& os, const ChainCase& c)
{
    return os << c.name;
}

class LinkChain : public ::testing::TestWithParam<ChainCase> {};

// Fills pts and the seven Jacobians for pose q. J[0] receives the matrix of the last link point
// and J[1 + k] that of point k; the agent centres are computed but dropped.
void link_points(const Joints& q, Pos pts[8], float J[7][6][7])
{
    Pos agents[VIRTUAL_WALL_AGENTS];
    // The size is spelled out because J is a pointer here and sizeof J would not cover the array.
    // Zeroing lets the caller see which matrices the library left unwritten.
    std::memset(J, 0, sizeof(float) * 7 * 6 * 7);
    getJointTranslationAndJacobMatrix(q.data(), pts, J[0], J[1], J[2], J[3], J[4], J[5], J[6], agents);
}

TEST_P(LinkChain, JacobiansAreDerivativesOfTheLinkPoints)
{
    const ChainCase& c = GetParam();
    motion_test::select_arm(c.robot, c.sensor);
    // The second angle of 0.2 tilts the base in each case, even where install_rx is zero, so the
    // link points are also checked with a base that is not upright.
    const Euler inst = {c.install_rx, 0.2f, 0.0f};
    libalgo_set_robot_install_angle(&inst);
    Coord tool = {0.01f, 0.02f, 0.12f, 0.1f, 0.2f, 0.3f};
    libalgo_set_tool_cs_params(&tool);
    initVirtualWallGlobalVariables();
    ASSERT_EQ(update_robotAgentModel(DYN_DRAG_TEACHING), 0);

    const Joints q = {0.3f, 0.5f, 0.9f, 0.2f, 1.1f, 0.4f, c.dof == 7 ? 0.6f : 0.0f};
    Pos pts[8];
    float J[7][6][7];
    link_points(q, pts, J);
    // Index 5 on six axes and 6 on seven. Slot 7 of pts holds the TCP in both cases.
    const int last = c.dof - 1;
    const V3 flange = flange_origin(q);
    EXPECT_NEAR(pts[last].x, flange.x, 1e-5);
    EXPECT_NEAR(pts[last].y, flange.y, 1e-5);
    EXPECT_NEAR(pts[last].z, flange.z, 1e-5);
    Matrix Tt;
    libalgo_get_tool_cs_matrix(&Tt);
    const Matrix tcp = matrix_m(forward_kinematics_world_to_flange(q.data()), Tt);
    EXPECT_NEAR(pts[7].x, tcp.data[0][3], 1e-5);
    EXPECT_NEAR(pts[7].y, tcp.data[1][3], 1e-5);
    EXPECT_NEAR(pts[7].z, tcp.data[2][3], 1e-5);

    const float h = 1e-3f;
    // On six axes, points 0 to 4 use J[1] to J[5] and point 5 uses J[0], which leaves J[6] out. On
    // seven axes, point 5 uses J[6] and point 6 uses J[0].
    for (int k = 0; k < c.dof; ++k) {
        // J(last) stands for the last link point; J(p5) exists on seven axes only.
        const float(*Jk)[7] = (k == last) ? J[0] : J[1 + k];
        // All seven columns are compared, so the column of a joint that does not move point k must
        // come out as zero within the tolerance.
        for (int j = 0; j < 7; ++j) {
            Joints a = q, b = q;
            a[j] += h;
            b[j] -= h;
            Pos pa[8], pb[8];
            float Ja[7][6][7], Jb[7][6][7];
            link_points(a, pa, Ja);
            link_points(b, pb, Jb);
            const double d[3] = {(pa[k].x - pb[k].x) / (2.0 * h), (pa[k].y - pb[k].y) / (2.0 * h),
                                 (pa[k].z - pb[k].z) / (2.0 * h)};
            // Rows 0 to 2 are the translational part; the rotational rows 3 to 5 are not compared
            // here.
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(Jk[r][j], d[r], 2e-3) << "point " << k << " joint " << j << " row " << r;
        }
    }
    if (c.dof == 6) {
        for (int r = 0; r < 6; ++r)
            EXPECT_EQ(J[6][r][0], 0.0f); // J(p5) left as given
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkChain,
                         ::testing::Values(ChainCase{"VO65", VO65, _SF, 6, 0.0f},
                                           ChainCase{"ZUZ63OD", ZUZ63OD, _SF, 6, 0.3f},
                                           ChainCase{"RAV72", RAV72, _B, 7, 0.0f},
                                           // The first column uses the installation frame's z axis.
                                           ChainCase{"DI75Installed", DI75, _SF, 7, 0.4f}),
                         [](const ::testing::TestParamInfo<ChainCase>& i) { return std::string(i.param.name); });

TEST(VirtualWallCurrents, AddedToTheArmsJointsOnly)
{
    motion_test::select_arm(VO65, _SF);
    motion_test::set_feedback(motion_test::kRegular);
    const V3 centre = {0.0, 0.0, 0.2};
    const V3 a = agent11(motion_test::kRegular);
    // Joint-torque drag at 1 cm depth gives a push of 3000 x 0.01 = 30 N, so the currents come
    // from a real contact.
    VirtualWallParam p = sphere_wall(centre, static_cast<float>(len(a - centre) + 0.03 - 0.01), DYN_DRAG_TEACHING);
    ASSERT_EQ(libalgo_set_virtual_wall_param(&p), 0);
    float c[7];
    libalgo_get_virtual_wall_joint_current_dyn_drag(c);
    // Starting from 1 tells adding apart from overwriting: joints 1 to 6 must end at 1 + c[j], and
    // the seventh, which this arm does not have, must stay at exactly 1.
    float cur[7] = {1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(libalgo_set_virtual_wall_joint_current_dyn_drag(cur), 0);
    for (int j = 0; j < 6; ++j)
        EXPECT_FLOAT_EQ(cur[j], 1.0f + c[j]);
    EXPECT_EQ(cur[6], 1.0f);
    // This test has no fixture to clean up after it, so it clears the global wall itself.
    initVirtualWallGlobalVariables();
}

}  // namespace
