// Fences: the set-up results, the placement tests and the cyclic checks
// against a sampled brute-force reference over random poses of every model,
// the joint points against KDL frames, and hand-made contacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <kdl/frames.hpp>

#include "libalgo_interface.h"
#include "oracle.h"
#include "qvix_safety.h"
#include "qvix_safety_fence.h"

namespace {

using namespace oracle;

// Read before any test can set a fence up.
const int kFenceTypeAtStart = libalgo_get_fence_type();

// Bounds are narrowed to single precision and stored without any check of their order, so the
// tests can also build invalid boxes with it. Zeroing first gives the plane points a defined
// value.
FenceGeometry box_geometry(double x0, double x1, double y0, double y1, double z0, double z1)
{
    FenceGeometry g;
    std::memset(&g, 0, sizeof g);
    g.x_min = static_cast<float>(x0);
    g.x_max = static_cast<float>(x1);
    g.y_min = static_cast<float>(y0);
    g.y_max = static_cast<float>(y1);
    g.z_min = static_cast<float>(z0);
    g.z_max = static_cast<float>(z1);
    return g;
}

Pos P(double x, double y, double z)
{
    Pos p = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    return p;
}

FenceGeometry plane_geometry(Pos p1, Pos p2, Pos p3)
{
    FenceGeometry g;
    std::memset(&g, 0, sizeof g);
    g.p1 = p1;
    g.p2 = p2;
    g.p3 = p3;
    return g;
}

// The bounds are read back from the single precision geometry, so the reference measures against
// the very box handed to the library and not the one first drawn in double.
Box box_of(const FenceGeometry& g)
{
    return Box{{g.x_min, g.y_min, g.z_min}, {g.x_max, g.y_max, g.z_max}};
}

// The plane as the reference sees it: unit normal and a point.
struct RefPlane {
    // n has unit length, which makes signed_distance a length in metres, positive on the side n
    // points to.
    V n, p;
    double signed_distance(V x) const { return dot(n, x - p); }
};

RefPlane ref_plane(const FenceGeometry& g)
{
    // Worked out in double from the narrowed points. The points must not lie on one line, or the
    // division by the length of n has nothing to divide by.
    const V n = cross(v(g.p2) - v(g.p1), v(g.p3) - v(g.p1));
    return RefPlane{(1.0 / norm(n)) * n, v(g.p1)};
}

// Serves the calls where the pose has no bearing on the result, such as removing the fence.
const float kNoJoints[8] = {0};

// A fence installed with no placement test: the set-up under a robot type
// without a fence model accepts anything valid.
void install_untested(int32_t fence_type, const FenceGeometry& g)
{
    // Type and mounting are saved first because the fence is installed under another robot type.
    // The type is put back before the mounting, so the mounting set last is the one that holds.
    const int type = libalgo_get_robot_type();
    Euler mount;
    libalgo_get_robot_install_angle(&mount);
    libalgo_set_robot_and_sensor_type(UNIVERSAL, _B);
    ASSERT_EQ(libalgo_set_fence_para(fence_type, 0, 0, &g, kNoJoints), 0);
    // The fence has to survive this change of type, since the callers check it under the original
    // model.
    libalgo_set_robot_and_sensor_type(static_cast<RobotType>(type), _B);
    libalgo_set_robot_install_angle(&mount);
}

// The bodies each test looks at, as a list of capsules (a sphere is a
// capsule of one point) with their radii.
struct Body {
    V a, b;
    double r;
    std::string what;
};

// first_joint and first_link leave out the bodies nearest the base when a test does not look at
// them. The what labels are also keys: others_clear finds the body to skip by this text.
std::vector<Body> bodies(const ModelRadii& m, const Envelope& e, int first_joint, int first_link)
{
    std::vector<Body> out;
    for (int i = first_joint; i < 4; ++i)
        out.push_back({e.ja[i], e.jb[i], m.joint[i], "joint " + std::to_string(i)});
    for (int j = first_link; j < m.arm_links; ++j)
        out.push_back({e.la[j], e.lb[j], m.link[j], "link " + std::to_string(j)});
    for (int k = 0; k < e.count; ++k)
        out.push_back({e.sphere[k], e.sphere[k], e.sphere_r[k], "sphere " + std::to_string(k)});
    // Tool links share the arrays la and lb with the arm links and start at index m.arm_links,
    // while their radii sit in tool_r from index 0.
    for (int k = 0; k < e.tool_links; ++k)
        out.push_back({e.la[m.arm_links + k], e.lb[m.arm_links + k], e.tool_r[k], "tool link " + std::to_string(k)});
    return out;
}

// Box fence: contact of any body with the surface.
Verdict box_reference(const ModelRadii& m, const Envelope& e, const Box& box)
{
    // The distance is taken to the surface, so a body wholly inside the box and away from its
    // faces counts as clear, just like one wholly outside.
    Verdict out;
    for (const Body& b : bodies(m, e, 0, 0))
        out.add(sample_axis(b.a, b.b, [&](V p) { return to_box_surface(box, p); }), b.r);
    return out;
}

// Plane fence: every joint capsule, the links from 1 (not the base column).
Verdict plane_reference(const ModelRadii& m, const Envelope& e, const RefPlane& pl)
{
    // Link 0 is left out here but not in relation_reference, so a plane close to the base column
    // can be clear for the cyclic check and still be refused at placement.
    Verdict out;
    for (const Body& b : bodies(m, e, 0, 1))
        out.add(sample_axis(b.a, b.b, [&](V p) { return std::fabs(pl.signed_distance(p)); }), b.r);
    return out;
}

// Overlap with the solid box, for the outside placement.
Verdict solid_reference(const ModelRadii& m, const Envelope& e, const Box& box)
{
    // With the surface distance of box_reference a body swallowed by the box would read as clear.
    // Measuring to the solid box makes it an overlap.
    Verdict out;
    for (const Body& b : bodies(m, e, 0, 0))
        out.add(sample_axis(b.a, b.b, [&](V p) { return to_solid_box(box, p); }), b.r);
    return out;
}

// Side of the whole envelope: +1 or -1 when every body keeps clear on that
// side, 0 when one touches or the bodies lie on both sides; 2 undecided.
int relation_reference(const ModelRadii& m, const Envelope& e, const RefPlane& pl)
{
    // The placement of a plane asks for more than no contact, so both signs are followed at once:
    // pos and neg each start as possible and fall when a body rules them out.
    const double eps = Verdict::kFloat;
    bool pos = true, neg = true, touch = false, near = false;
    for (const Body& b : bodies(m, e, 0, 0)) {
        double lo = INFINITY, hi = -INFINITY;
        const int n = 801;
        for (int i = 0; i < n; ++i) {
            const double s = pl.signed_distance(b.a + (static_cast<double>(i) / (n - 1)) * (b.b - b.a));
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        // Half the spacing of the samples, by which the true extreme may pass the sampled one. For
        // an axis of 0.4 m it is 0.5 * 0.4 / 800 = 0.00025 m.
        const double slack = 0.5 * norm(b.b - b.a) / (n - 1);
        // A body wholly on the positive side only rules out the negative one. Once bodies have
        // been found on both sides, both flags are false with no touch recorded.
        if (lo > b.r + slack + eps) {
            neg = false;
        } else if (hi < -(b.r + slack + eps)) {
            pos = false;
        } else {
            // This body is not surely clear on either side. Samples of opposite sign prove a
            // crossing even with both ends far away: lo = -0.1 and hi = 0.2 touch at any radius.
            // The remaining cases lie within the rounding margin.
            pos = neg = false;
            if (std::min(std::fabs(lo), std::fabs(hi)) < b.r - eps || lo * hi <= 0.0)
                touch = true;
            else
                near = true;
        }
    }
    // A certain touch settles the answer whatever the other bodies do, so it is asked before the
    // undecided case.
    if (touch)
        return 0;
    if (near)
        return 2;
    if (pos)
        return 1;
    if (neg)
        return -1;
    return 0;  // clear bodies on both sides
}

// The body points of the placement tests, per model.
using JointPoints = void (*)(const float*, int);

// Models with the same body points share a function. A type not listed falls through to the one
// for RAV72, so a new model needs its own case here.
JointPoints joint_points_of(RobotType t)
{
    switch (t) {
    case VO65:
        return calc_joint_points_VO65;
    case DI75:
        return calc_joint_points_DI75;
    case ZUZ63OD:
    case DOD63UV:
        return calc_joint_points_ZUZ63OD;
    case ZOD65:
    case ZAD63:
        return calc_joint_points_ZOD65;
    case RIV62:
        return calc_joint_points_RIV62;
    default:
        return calc_joint_points_RAV72;
    }
}

// How far the envelope reaches out of the box, radii included (0 when
// every body lies inside): a capsule is the hull of its two end spheres.
double sticking_out(const ModelRadii& m, const Envelope& e, const Box& box)
{
    // Starting from 0 means the result is never negative, and a body that just touches a face from
    // inside adds nothing. An end at x = 0.9 with radius 0.15 against a bound of 1.0 gives 0.05.
    double worst = 0.0;
    for (const Body& b : bodies(m, e, 0, 0))
        for (V p : {b.a, b.b}) {
            const double c[3] = {p.x, p.y, p.z};
            for (int i = 0; i < 3; ++i)
                worst = std::max(worst, std::max(box.lo[i] - (c[i] - b.r), (c[i] + b.r) - box.hi[i]));
        }
    return worst;
}

bool inside_reference(const ModelRadii& m, const Envelope& e, const Box& b)
{
    // Touching a bound still counts as inside, since only a positive excess puts the envelope out.
    return sticking_out(m, e, b) <= 0.0;
}

V random_point_of(const Envelope& e, std::mt19937& rng)
{
    // Joint capsule 0 is left out, so boxes and planes are placed about the parts that move and
    // not about the base.
    std::vector<V> pts;
    for (int i = 1; i < 4; ++i) {
        pts.push_back(e.ja[i]);
        pts.push_back(e.jb[i]);
    }
    for (int k = 0; k < e.count; ++k)
        pts.push_back(e.sphere[k]);
    return pts[rng() % pts.size()];
}

// Robot type, mounting, tool envelope and fence are state of the library that outlives a test. The
// fixture therefore sets the model before each test and puts VO65, an empty envelope and no fence
// back afterwards.
class FenceModel : public ::testing::TestWithParam<ModelRadii> {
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
        libalgo_set_fence_para(2, 0, 0, nullptr, kNoJoints);
    }
};

struct Tally {
    int contact = 0, clear = 0, undecided = 0;
};

TEST_P(FenceModel, ChecksAndPlacementsMatchSampledReference)
{
    const ModelRadii& m = GetParam();
    // The seed depends on the model, so each model gets its own sequence, and a failing trial
    // comes back with the same number on the next run.
    std::mt19937 rng(4321 + m.type);
    std::uniform_real_distribution<double> u(-1.0, 1.0), size(0.01, 0.4), big(0.3, 1.2);
    Tally box_t, plane_t, outside_t, relation_t, inside_t;
    for (int trial = 0; trial < 160; ++trial) {
        random_envelope(rng);
        if (trial % 3 == 0)
            random_mount(rng);
        float q[8] = {0};
        random_pose(rng, q);
        // Tool and mounting are not passed in, so the envelope must be built after both have been
        // drawn and before they change again.
        const Envelope e = envelope(m, q);
        const std::string tag = "trial " + std::to_string(trial);

        // a box near some part of the arm, installed without a test
        const double reach = trial % 2 == 0 ? 0.1 : 0.5;  // near, or anywhere about the arm
        const V c = random_point_of(e, rng) + V{reach * u(rng), reach * u(rng), reach * u(rng)};
        const double hx = size(rng), hy = size(rng), hz = size(rng);
        const FenceGeometry box = box_geometry(c.x - hx, c.x + hx, c.y - hy, c.y + hy, c.z - hz, c.z + hz);
        // Mode 2 installs a box without a placement test. With mode 0 a box that cuts the arm
        // would be refused, and the check below would run on the fence before it.
        ASSERT_EQ(libalgo_set_fence_para(FENCE_CUBOID, 2, 0, &box, q), 0);
        {
            const int got = isCollision_fence_tool(q);
            const Verdict want = box_reference(m, e, box_of(box));
            // The library is judged only where the sampled verdict is certain. A body within the
            // margin of the surface is just counted, so rounding cannot make the test fail.
            if (want.contact) {
                ++box_t.contact;
                EXPECT_EQ(got, 0) << "box contact missed, " << tag;
            } else if (want.clear) {
                ++box_t.clear;
                EXPECT_EQ(got, 1) << "false box contact, " << tag;
            } else {
                ++box_t.undecided;
            }
        }

        // the same box as an outside placement at this pose
        {
            // Side 1 asks for the robot outside the box. Result 1 is a refusal for the pose, not
            // for the box itself, whose bounds are valid by construction.
            const int got = libalgo_set_fence_para(FENCE_CUBOID, 0, 1, &box, q);
            const bool inside = inside_reference(m, e, box_of(box));
            const Verdict overlap = solid_reference(m, e, box_of(box));
            // An arm wholly inside is named on its own because it is the plainest wrong side,
            // though the solid box reference finds it as overlap as well.
            if (inside || overlap.contact) {
                ++outside_t.contact;
                EXPECT_EQ(got, 1) << "outside accepted while overlapping, " << tag;
            } else if (overlap.clear) {
                ++outside_t.clear;
                EXPECT_EQ(got, 0) << "outside refused while clear, " << tag;
            } else {
                ++outside_t.undecided;
            }
        }

        // a large box as an inside placement
        {
            const V k{0.3 * u(rng), 0.3 * u(rng), 0.3 * u(rng)};
            // Half sizes from 0.3 to 1.2 m about a point near the base give some boxes that hold
            // the whole arm and some that do not.
            const double bx = big(rng), by = big(rng), bz = big(rng);
            const FenceGeometry g = box_geometry(k.x - bx, k.x + bx, k.y - by, k.y + by, k.z - bz, k.z + bz);
            const int got = libalgo_set_fence_para(FENCE_CUBOID, 0, 0, &g, q);
            const bool inside = inside_reference(m, e, box_of(g));
            // The end spheres decide this exactly with no sampling, so there is no undecided case
            // and that count stays 0.
            ++(inside ? inside_t.clear : inside_t.contact);
            EXPECT_EQ(got, inside ? 0 : 1) << "inside placement, " << tag;
        }

        // a plane through some part of the arm
        V n{u(rng), u(rng), u(rng)};
        n = (1.0 / norm(n)) * n;
        // The point starts within 0.08 m per axis of some body. In odd trials it also moves up to
        // 0.6 m along the normal, which gives planes that miss the arm.
        const V p0 = random_point_of(e, rng) + V{0.08 * u(rng), 0.08 * u(rng), 0.08 * u(rng)} +
                     (trial % 2 == 0 ? 0.0 : 0.6 * u(rng)) * n;
        // The helper axis must not be parallel to n, or the cross product vanishes. If n.x is 0.9
        // or more in size, n.y is at most sqrt(1 - 0.81) = 0.44, so the y axis is well off n.
        V e1 = cross(n, std::fabs(n.x) < 0.9 ? V{1, 0, 0} : V{0, 1, 0});
        e1 = (1.0 / norm(e1)) * e1;
        const V e2 = cross(n, e1);
        const FenceGeometry plane = plane_geometry(P(p0.x, p0.y, p0.z), P(p0.x + 0.5 * e1.x, p0.y + 0.5 * e1.y, p0.z + 0.5 * e1.z),
                                                   P(p0.x + 0.5 * e2.x, p0.y + 0.5 * e2.y, p0.z + 0.5 * e2.z));
        // Built from the rounded points and not from n and p0, because over a base of 0.5 m
        // rounding tilts the plane slightly from the one drawn.
        const RefPlane pl = ref_plane(plane);
        // Many of these planes cut the arm and would be refused by the placement test, so they go
        // in by way of the robot type without a fence model.
        install_untested(FENCE_SINGLE_PLANE, plane);
        {
            const int got = isCollision_fence_tool(q);
            const Verdict want = plane_reference(m, e, pl);
            if (want.contact) {
                ++plane_t.contact;
                EXPECT_EQ(got, 0) << "plane contact missed, " << tag;
            } else if (want.clear) {
                ++plane_t.clear;
                EXPECT_EQ(got, 1) << "false plane contact, " << tag;
            } else {
                ++plane_t.undecided;
            }
        }
        {
            const int got = libalgo_set_fence_para(FENCE_SINGLE_PLANE, 0, 0, &plane, q);
            const int want = relation_reference(m, e, pl);
            if (want == 2) {
                ++relation_t.undecided;
            } else {
                ++(want == 0 ? relation_t.contact : relation_t.clear);
                // A plane is accepted with the arm on either side, so 1 and -1 both map to result
                // 0, and only a touch or bodies on both sides map to 1.
                EXPECT_EQ(got, want == 0 ? 1 : 0) << "plane placement, " << tag;
            }
        }
    }
    const Tally* all[] = {&box_t, &plane_t, &outside_t, &relation_t, &inside_t};
    const char* names[] = {"box", "plane", "outside", "relation", "inside"};
    for (int i = 0; i < 5; ++i) {
        // Every kind of check must have met both outcomes and decided nearly all of its 160
        // trials, or agreement with the reference would mean little.
        EXPECT_GT(all[i]->contact, 5) << names[i];
        EXPECT_GT(all[i]->clear, 5) << names[i];
        EXPECT_LT(all[i]->undecided, 15) << names[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Models, FenceModel, ::testing::ValuesIn(models()),
                         [](const ::testing::TestParamInfo<ModelRadii>& i) { return model_name(i.param); });

// In-limit poses of every model, half with a random tool: a box near the
// arm is checked against every body of the envelope, and the same box as an
// outside placement, or a large box as an inside placement, is accepted only
// when the whole envelope keeps out of it or inside it, so that the cyclic
// check then finds no contact at those joints.
TEST_P(FenceModel, BoxChecksAndPlacementsSeeEveryBodyOverInLimitPoses)
{
    const ModelRadii& m = GetParam();
    std::mt19937 rng(9100 + m.type);
    std::uniform_real_distribution<double> u(-1.0, 1.0), size(0.01, 0.4), big(0.3, 1.2);
    const int kPoses = 2000;
    MissTally t;
    int outside_ok = 0, outside_overlap = 0, inside_ok = 0, inside_out = 0, accepted_in_contact = 0;
    double worst_out = 0.0;
    for (int trial = 0; trial < kPoses; ++trial) {
        float q[8];
        random_sweep_pose(rng, trial, m.joints, q);
        const Envelope e = envelope(m, q);

        const double reach = trial % 2 == 0 ? 0.1 : 0.5;
        const V c = random_point_of(e, rng) + V{reach * u(rng), reach * u(rng), reach * u(rng)};
        const double hx = size(rng), hy = size(rng), hz = size(rng);
        const FenceGeometry box = box_geometry(c.x - hx, c.x + hx, c.y - hy, c.y + hy, c.z - hz, c.z + hz);
        ASSERT_EQ(libalgo_set_fence_para(FENCE_CUBOID, 2, 0, &box, q), 0);
        const int got = isCollision_fence_tool(q);
        Verdict want;
        // With 101 samples an axis of 0.4 m is sampled every 4 mm, so no point is more than 2 mm
        // from a sample. The margin of 0.005 is the 5 mm named in the printed line.
        for (const Body& b : bodies(m, e, 0, 0))
            want.add(sample_axis(b.a, b.b, [&](V p) { return to_box_surface(box_of(box), p); }, 101), b.r, 0.005);
        t.add(want, got);

        if (libalgo_set_fence_para(FENCE_CUBOID, 0, 1, &box, q) == 0) {
            ++outside_ok;
            Verdict overlap;
            for (const Body& b : bodies(m, e, 0, 0))
                overlap.add(sample_axis(b.a, b.b, [&](V p) { return to_solid_box(box_of(box), p); }, 101), b.r);
            outside_overlap += overlap.contact;
            // The accepted box is now the active fence, so the cyclic check at the same joints
            // must report clear. Otherwise a fence just accepted would stop the robot where it
            // stands.
            accepted_in_contact += isCollision_fence_tool(q) != 1;
        }

        const V k = random_point_of(e, rng) + V{0.3 * u(rng), 0.3 * u(rng), 0.3 * u(rng)};
        const double bx = big(rng), by = big(rng), bz = big(rng);
        const FenceGeometry g = box_geometry(k.x - bx, k.x + bx, k.y - by, k.y + by, k.z - bz, k.z + bz);
        if (libalgo_set_fence_para(FENCE_CUBOID, 0, 0, &g, q) == 0) {
            ++inside_ok;
            const double out = sticking_out(m, e, box_of(g));
            // The reference works in double and the library in single precision, so an excess of
            // up to 1e-5 m is taken as rounding.
            inside_out += out > 1e-5;
            worst_out = std::max(worst_out, out);
            accepted_in_contact += isCollision_fence_tool(q) != 1;
        }
    }
    std::printf("%s box: %d of %d poses more than 5 mm into the surface, %d reported clear (%.1f %%, worst %.1f mm), "
                "%d false contacts of %d clear; outside accepted %d, %d overlapping; inside accepted %d, %d sticking "
                "out (worst %.3f m); %d accepted set-ups in contact\n",
                m.name, t.deep, kPoses, t.missed, 100.0 * t.missed / std::max(t.deep, 1), 1000 * t.worst,
                t.false_contacts, t.clears, outside_ok, outside_overlap, inside_ok, inside_out, worst_out,
                accepted_in_contact);
    // These must be exactly zero over all poses. The minimum counts after them make sure there
    // were enough deep contacts and accepted boxes to judge.
    EXPECT_EQ(t.missed, 0);
    EXPECT_EQ(t.false_contacts, 0);
    EXPECT_EQ(outside_overlap, 0);
    EXPECT_EQ(inside_out, 0);
    EXPECT_EQ(accepted_in_contact, 0);
    EXPECT_GT(t.deep, 100);
    EXPECT_GT(outside_ok, 100);
    EXPECT_GT(inside_ok, 30);
}

// Frames 0..n built with KDL from the configured DH record and mounting.
std::vector<KDL::Frame> kdl_frames(int joints, bool standard, const float* q)
{
    DH dh;
    libalgo_get_dh_value(&dh);
    Euler mount;
    libalgo_get_robot_install_angle(&mount);
    // Entry 0 is the mounting alone and entry k the frame after joint k, so the frame numbers in
    // the table below index this vector directly.
    std::vector<KDL::Frame> f(1, KDL::Frame(KDL::Rotation::RPY(mount.rx, mount.ry, mount.rz)));
    for (int j = 0; j < joints; ++j) {
        const double theta = static_cast<double>(q[j]) + dh.offset[j];
        // The same a, alpha and d give different frames under the standard and the Craig rule, so
        // the flag has to match the way the model's record is meant.
        f.push_back(f.back() * (standard ? KDL::Frame::DH(dh.a[j], dh.alpha[j], dh.d[j], theta)
                                         : KDL::Frame::DH_Craig1989(dh.a[j], dh.alpha[j], dh.d[j], theta)));
    }
    return f;
}

// Two opposite corners of a body, in the coordinates of the named frame. They move with that frame
// and are the same for every pose.
struct PairRow {
    int frame;
    double lower[3], upper[3];
};

struct JointPointCase {
    RobotType type;
    int joints;
    bool standard;
    PairRow pair[3];
};

const JointPointCase kJointPointCases[] = {
    {VO65, 6, false, {{3, {-0.034, 0, -0.0552}, {0, 0, 0}}, {5, {-0.03, 0, -0.04463}, {0.03, 0, 0.03129}}, {6, {0, 0, -0.029}, {0, 0, 0}}}},
    {DI75, 7, true, {{4, {-0.034, -0.0552, 0}, {0.034, 0.03222, 0}}, {6, {-0.03, -0.04463, 0}, {0.03, 0.03129, 0}}, {7, {-0.03, 0, -0.029}, {0.03, 0, 0}}}},
    {ZUZ63OD, 6, false, {{3, {-0.036, 0, -0.108}, {0.036, 0, 0.024}}, {5, {-0.0285, 0, -0.081}, {0, 0, 0.019}}, {6, {0, 0, -0.029}, {0, 0, 0}}}},
    {ZOD65, 6, false, {{3, {0, -0.036, -0.0716}, {0, 0.036, 0.0293}}, {4, {-0.035, 0, -0.03}, {0, 0, 0.1005}}, {6, {0, -0.0295, -0.1}, {0, 0.0295, 0}}}},
    {RIV62, 6, false, {{3, {0, -0.033, -0.0716}, {0, 0.033, 0.023}}, {4, {-0.0245, 0, -0.023}, {0, 0, 0.075}}, {6, {0, -0.0245, -0.023}, {0, 0.0245, 0}}}},
    {RAV72, 7, false, {{4, {0, 0, -0.038}, {0, 0, 0.038}}, {6, {0, 0, -0.035}, {0, 0, 0.035}}, {7, {0, 0, -0.04}, {0, 0, 0}}}},
};

void expect_at(const Pos& got, const KDL::Vector& want, const std::string& what)
{
    // The tolerance of 2e-5 m leaves room for the rounding of a chain of up to seven joints in
    // single precision against KDL in double.
    EXPECT_NEAR(got.x, want.x(), 2e-5) << what;
    EXPECT_NEAR(got.y, want.y(), 2e-5) << what;
    EXPECT_NEAR(got.z, want.z(), 2e-5) << what;
}

TEST(FenceJointPoints, MatchKdlFramesForEveryModel)
{
    std::mt19937 rng(3);
    const ToolSphere spheres[2] = {{0.03f, 0.01f, 0.02f, 0.12f}, {0.02f, -0.03f, 0.0f, 0.22f}};
    for (const JointPointCase& c : kJointPointCases) {
        ASSERT_EQ(libalgo_set_robot_and_sensor_type(c.type, _B), 0);
        clear_envelope();
        for (int i = 0; i < 2; ++i)
            libalgo_set_tool_envelope(i, &spheres[i]);
        // The spheres have to be set before this call, whose count tells the joint point function
        // how many sphere slots to fill.
        const int count = update_ToolSpheresModel();
        for (int trial = 0; trial < 3; ++trial) {
            random_mount(rng);
            float q[7];
            random_pose(rng, q);
            // The results land in PJA_min and PJB_max: slots 0 to 2 hold the joint pairs and the
            // spheres follow in PJA_min from slot 3.
            joint_points_of(c.type)(q, count);
            const std::vector<KDL::Frame> f = kdl_frames(c.joints, c.standard, q);
            const std::string tag = std::to_string(c.type) + " trial " + std::to_string(trial);
            for (int k = 0; k < 3; ++k) {
                const PairRow& r = c.pair[k];
                expect_at(PJA_min[k], f[r.frame] * KDL::Vector(r.lower[0], r.lower[1], r.lower[2]), tag + " lower");
                expect_at(PJB_max[k], f[r.frame] * KDL::Vector(r.upper[0], r.upper[1], r.upper[2]), tag + " upper");
            }
            // Sphere centres are given in the last frame, so the expected point is that frame
            // applied to the offset.
            for (int i = 0; i < count; ++i)
                expect_at(PJA_min[3 + i], f.back() * KDL::Vector(spheres[i].x, spheres[i].y, spheres[i].z), tag + " sphere");
            // without spheres the sphere slots keep what they held
            const Pos kept = PJA_min[3];
            float q2[7];
            random_pose(rng, q2);
            // A count of 0 must leave slot 3 untouched although the pose has changed. The bytes
            // are compared, so even a rewrite with a slightly different value would show.
            joint_points_of(c.type)(q2, 0);
            EXPECT_EQ(std::memcmp(&kept, &PJA_min[3], sizeof kept), 0) << tag;
        }
    }
    clear_envelope();
    libalgo_set_robot_and_sensor_type(VO65, _B);
}

// A box that just holds the whole envelope, radii included, each face
// touched, is inside; 1e-4 m less on any side and it is not.
TEST(FencePlacement, InsideWithEveryBoundTouched)
{
    libalgo_set_robot_and_sensor_type(ZOD65, _B);
    clear_envelope();
    const ToolSphere s0 = {0.04f, 0.0f, 0.0f, 0.15f}, s1 = {0.03f, 0.05f, 0.0f, 0.3f};
    libalgo_set_tool_envelope(0, &s0);
    libalgo_set_tool_envelope(1, &s1);
    ASSERT_EQ(update_ToolSpheresModel(), 2);
    const float q[8] = {0.3f, -0.5f, 1.1f, 0.2f, 0.7f, -0.4f, 0, 0};
    const ModelRadii* m = nullptr;
    for (const ModelRadii& c : models())
        if (c.type == ZOD65)
            m = &c;
    ASSERT_NE(m, nullptr);
    const Envelope e = envelope(*m, q);
    // Without a tool link the box would be tested against fewer kinds of body than the check
    // handles.
    ASSERT_GT(e.tool_links, 0);
    // bounds in single precision, as the check compares them
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const Body& b : bodies(*m, e, 0, 0))
        for (V p : {b.a, b.b}) {
            // Each end is narrowed first and the radius added in single precision afterwards.
            // Another order could differ in the last bit, and a box meant to touch would then cut
            // the envelope.
            const float c[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
            const float r = static_cast<float>(b.r);
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], c[i] - r);
                hi[i] = std::max(hi[i], c[i] + r);
            }
        }
    FenceGeometry g = box_geometry(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    // Called directly with the two spheres and then through the set-up, where 0 means inside and
    // accepted in both.
    EXPECT_EQ(is_Robot_inside_zod65(&g, q, 2), 0);
    EXPECT_EQ(libalgo_set_fence_para(FENCE_CUBOID, 0, 0, &g, q), 0);
    // The six bounds are walked as consecutive floats in the order x_min, x_max, y_min and so on.
    // Even steps raise a lower bound and odd steps reduce an upper one: step 3 takes 1e-4 off
    // y_max.
    float* bound = &g.x_min;
    for (int i = 0; i < 6; ++i) {
        FenceGeometry t = g;
        (&t.x_min)[i] = bound[i] + (i % 2 == 0 ? 1e-4f : -1e-4f);
        EXPECT_EQ(is_Robot_inside_zod65(&t, q, 2), 1) << "bound " << i;
    }
    clear_envelope();
    libalgo_set_robot_and_sensor_type(VO65, _B);
    libalgo_set_fence_para(2, 0, 0, nullptr, kNoJoints);
}

// VO65 straight up with a slab through the upper arm alone: the box check
// sees the contact and the outside placement refuses the slab.
TEST(FencePlacement, SlabThroughTheUpperArm)
{
    libalgo_set_robot_and_sensor_type(VO65, _B);
    clear_envelope();
    const float q[8] = {0};
    // The slab reaches 1 m to each side, so its edges are far from the upright arm and the contact
    // is with the two level faces at 0.30 and 0.36 m.
    const FenceGeometry slab = box_geometry(-1, 1, -1, 1, 0.30, 0.36);
    EXPECT_EQ(libalgo_set_fence_para(FENCE_CUBOID, 0, 1, &slab, q), 1);
    // The refused placement above did not install the slab, so it is set again in mode 2 before
    // the cyclic check can see it.
    ASSERT_EQ(libalgo_set_fence_para(FENCE_CUBOID, 2, 0, &slab, q), 0);
    EXPECT_EQ(isCollision_fence_tool(q), 0);
    libalgo_set_fence_para(2, 0, 0, nullptr, kNoJoints);
}

bool same_fence(const FenceConfig& a, const FenceConfig& b)
{
    // All bytes are compared, including fields the current fence type does not use, so a refused
    // set-up that changed any of them would be noticed.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The set-up results in one table, each row on the fence the rows before
// left active: a refused set-up keeps the fence accepted before.
TEST(FenceSetup, ResultsAndTheActiveFence)
{
    EXPECT_EQ(kFenceTypeAtStart, FENCE_NONE);
    libalgo_set_robot_and_sensor_type(VO65, _B);
    clear_envelope();
    const ToolSphere s = {0.03f, 0.0f, 0.0f, 0.12f};
    libalgo_set_tool_envelope(0, &s);
    const float q[8] = {0.2f, -0.4f, 0.9f, 0.1f, 0.6f, 0.3f, 0, 0};
    // Entry 0 has to be the record for VO65, the type set above, or the envelope would belong to
    // another arm.
    const ModelRadii& m = models()[0];
    const Envelope e = envelope(m, q);
    // the elbow, and a plane just above the highest point of the arm
    const V elbow = e.ja[1];
    double top = -INFINITY, bottom = INFINITY;
    for (int i = 0; i < 4; ++i) {
        top = std::max({top, e.ja[i].z, e.jb[i].z});
        bottom = std::min({bottom, e.ja[i].z, e.jb[i].z});
    }
    // The elbow must lie more than 0.1 m from the highest and the lowest joint point, so a level
    // plane at its height surely has parts of the arm on both sides.
    ASSERT_GT(elbow.z, bottom + 0.1);
    ASSERT_LT(elbow.z, top - 0.1);

    const FenceGeometry around = box_geometry(-2, 2, -2, 2, -2, 2);
    const FenceGeometry far = box_geometry(4, 5, 4, 5, 4, 5);
    const FenceGeometry at_elbow = box_geometry(elbow.x - 0.05, elbow.x + 0.05, elbow.y - 0.05, elbow.y + 0.05,
                                                elbow.z - 0.05, elbow.z + 0.05);
    const FenceGeometry flat_x = box_geometry(1, 1, 0, 1, 0, 1);
    const FenceGeometry flat_z = box_geometry(0, 1, 0, 1, 2, -2);
    const FenceGeometry nan_box = box_geometry(NAN, 1, 0, 1, 0, 1);
    // The next two are the same plane z = -1 with two points swapped. Their normals point up and
    // down, and both must be accepted since the order of the points is free.
    const FenceGeometry floor_up = plane_geometry(P(0, 0, -1), P(1, 0, -1), P(0, 1, -1));
    const FenceGeometry floor_down = plane_geometry(P(0, 0, -1), P(0, 1, -1), P(1, 0, -1));
    const FenceGeometry through_elbow = plane_geometry(P(0, 0, elbow.z), P(1, 0, elbow.z), P(0, 1, elbow.z));
    const FenceGeometry collinear = plane_geometry(P(0, 0, 0), P(1, 1, 1), P(2, 2, 2));

    // Result 0 is an accepted fence and 1 a refusal for the pose. Invalid box bounds give 2 and
    // plane points on one line give 3, but mode 1 with side 1 also gives 2 for a valid box.
    struct Row {
        const char* what;
        int32_t type, mode, side;
        const FenceGeometry* g;
        int32_t want;
    } rows[] = {
        {"inside a box around the arm", 0, 0, 0, &around, 0},
        {"inside a far box: wrong side", 0, 0, 0, &far, 1},
        {"outside a far box", 0, 0, 1, &far, 0},
        {"outside a box around the arm: wrong side", 0, 0, 1, &around, 1},
        {"outside a box at the elbow", 0, 0, 1, &at_elbow, 1},
        {"refused without a test, inside", 0, 1, 0, &far, 1},
        {"refused without a test, outside", 0, 1, 1, &far, 2},
        {"other placement mode", 0, 2, 0, &at_elbow, 0},
        {"other robot side", 0, 0, 7, &around, 0},
        {"x_min equal to x_max", 0, 0, 1, &flat_x, 2},
        {"z_min above z_max", 0, 0, 0, &flat_z, 2},
        {"bound not a number", 0, 0, 0, &nan_box, 2},
        {"plane far below, one order", 1, 0, 0, &floor_up, 0},
        {"plane far below, other order", 1, 1, 1, &floor_down, 0},
        {"plane through the elbow", 1, 0, 0, &through_elbow, 1},
        {"collinear plane points", 1, 0, 0, &collinear, 3},
        {"box again", 0, 0, 1, &far, 0},
        {"no fence", 2, 0, 0, &far, 0},
        {"box after no fence", 0, 0, 0, &around, 0},
        {"negative fence type", -3, 1, 1, nullptr, 0},
    };
    // The expected record starts as a copy of the library's own, so fields that no row sets
    // already agree in the comparison of bytes.
    FenceConfig active = libalgo_get_fence_para();
    for (const Row& r : rows) {
        const int32_t got = libalgo_set_fence_para(r.type, r.mode, r.side, r.g, q);
        EXPECT_EQ(got, r.want) << r.what;
        // Only an accepted row moves the expected record on. A box replaces just the six bounds
        // and a plane just its three points, so the values of the other shape stay stored. Type,
        // mode and side are kept as given, even -3, 2 or 7.
        if (r.want == 0) {
            active.fence_type = r.type;
            active.placement_mode = r.mode;
            active.robot_side = r.side;
            std::memcpy(active.joints, q, sizeof active.joints);
            if (r.type == 0)
                std::memcpy(&active.geometry.x_min, &r.g->x_min, 6 * sizeof(float));
            if (r.type == 1) {
                active.geometry.p1 = r.g->p1;
                active.geometry.p2 = r.g->p2;
                active.geometry.p3 = r.g->p3;
            }
        }
        EXPECT_TRUE(same_fence(libalgo_get_fence_para(), active)) << r.what;
        EXPECT_EQ(libalgo_get_fence_type(), active.fence_type) << r.what;
    }
    // A null geometry gets the result of an invalid shape of its type, and null joints get the
    // result of a failed placement. None of the three may change the active fence.
    EXPECT_EQ(libalgo_set_fence_para(0, 0, 0, nullptr, q), 2);
    EXPECT_EQ(libalgo_set_fence_para(1, 0, 0, nullptr, q), 3);
    EXPECT_EQ(libalgo_set_fence_para(0, 0, 0, &around, nullptr), 1);
    EXPECT_TRUE(same_fence(libalgo_get_fence_para(), active));

    // without a fence model every valid fence is accepted whatever the pose
    const RobotType none[] = {UNIVERSAL, DUR63I, DAZ63IVI};
    // These models skip the placement test, so even a plane through the elbow is accepted. The
    // shape itself is still checked, hence 2 for the flat box and 3 for the points on a line.
    for (RobotType t : none) {
        libalgo_set_robot_and_sensor_type(t, _B);
        EXPECT_EQ(libalgo_set_fence_para(0, 0, 1, &around, q), 0) << t;
        EXPECT_EQ(libalgo_set_fence_para(1, 0, 0, &through_elbow, q), 0) << t;
        EXPECT_EQ(libalgo_set_fence_para(0, 0, 0, &flat_x, q), 2) << t;
        EXPECT_EQ(libalgo_set_fence_para(1, 0, 0, &collinear, q), 3) << t;
    }
    clear_envelope();
    libalgo_set_robot_and_sensor_type(VO65, _B);
    libalgo_set_fence_para(2, 0, 0, nullptr, kNoJoints);
}

// Hand-made contacts on an arm without a tool (VO65 unless a test picks
// another), each found among random poses where the one body in question is
// the only one near the fence.
class FenceContact : public ::testing::Test {
protected:
    void SetUp() override
    {
        use(VO65);
        clear_envelope();
    }
    // Type and radii record are changed together, so m always describes the model the library is
    // set to, provided that the type is listed in models().
    void use(RobotType t)
    {
        libalgo_set_robot_and_sensor_type(t, _B);
        for (const ModelRadii& c : models())
            if (c.type == t)
                m = &c;
    }
    void TearDown() override
    {
        libalgo_set_robot_and_sensor_type(VO65, _B);
        libalgo_set_fence_para(2, 0, 0, nullptr, kNoJoints);
    }

    const ModelRadii* m = &models()[0];

    // The first random pose for which make() builds a fence; q is filled in.
    template <typename Make>
    bool find(float q[8], Make make)
    {
        // The fixed seed makes the search give the same pose on each run. A caller's geometry is
        // filled in by make, so on success it belongs to the pose left in q.
        std::mt19937 rng(77);
        for (int trial = 0; trial < 20000; ++trial) {
            random_pose(rng, q);
            // The last two entries are cleared before the envelope is built, so the pose found and
            // the pose checked later are the same in all eight values.
            q[6] = q[7] = 0.0f;
            if (make(envelope(*m, q)))
                return true;
        }
        return false;
    }

    // every body but the one named keeps clear of the fence by 5 mm
    static bool others_clear(const std::vector<Body>& all, const std::string& skip,
                             const std::function<double(V)>& dist)
    {
        // Skipping goes by label: a name that is not in the list would require every body to be
        // clear, and the search would then fail.
        for (const Body& b : all) {
            if (b.what == skip)
                continue;
            const Sampled s = sample_axis(b.a, b.b, dist);
            // The slack is taken off the sampled minimum so that the 5 mm hold between the samples
            // too.
            if (s.min - s.slack < b.r + 0.005)
                return false;
        }
        return true;
    }
};

// The face x = const of a half-space box cuts the ZUZ63OD elbow capsule
// (joint capsule 1, 0.132 m long, radius 0.036) square through its middle.
TEST_F(FenceContact, FaceCuttingAJointCapsuleBetweenItsClearEnds)
{
    use(ZUZ63OD);
    FenceGeometry g;
    float q[8];
    ASSERT_TRUE(find(q, [&](const Envelope& e) {
        const V d = e.jb[1] - e.ja[1];
        // The axis must lie within about 18 degrees of x. Each end is then at least 0.066 * 0.95 =
        // 0.0627 m from the middle face, well beyond the radius of 0.036.
        if (std::fabs(d.x) < 0.95 * norm(d))
            return false;
        const double mid = 0.5 * (e.ja[1].x + e.jb[1].x);
        // The other five faces are metres away, so only the one through the middle of the capsule
        // can matter.
        g = box_geometry(mid, mid + 5, -5, 5, -5, 5);
        const Box b = box_of(g);
        return others_clear(bodies(*m, e, 1, 2), "joint 1", [&](V p) { return to_box_surface(b, p); });
    }));
    const Cuboid c = {g.x_min, g.x_max, g.y_min, g.y_max, g.z_min, g.z_max};
    // both end spheres keep clear of the face; the axis crosses it
    EXPECT_EQ(isP_Cube(&c, PJA[1].x, PJA[1].y, PJA[1].z, 0.036f), 1);
    EXPECT_EQ(isP_Cube(&c, PJB[1].x, PJB[1].y, PJB[1].z, 0.036f), 1);
    // This is the one primitive of the three called here that sees the contact, so the capsule
    // check would miss it if it tested only the end spheres.
    EXPECT_EQ(check_intersection(&c, PJA[1].x, PJA[1].y, PJA[1].z, PJB[1].x, PJB[1].y, PJB[1].z), 0);
    ASSERT_EQ(libalgo_set_fence_para(FENCE_CUBOID, 2, 0, &g, q), 0);
    EXPECT_EQ(isCollision_fence_tool(q), 0);
    // The general check and the function for this model must agree.
    EXPECT_EQ(isCollision_cuboid_fence_tool_ZUZ63OD(q), 0);
    // the fence kept after a refused set-up is the one checked
    const FenceGeometry invalid = box_geometry(1, 0, 0, 1, 0, 1);
    EXPECT_EQ(libalgo_set_fence_para(FENCE_CUBOID, 0, 0, &invalid, q), 2);
    EXPECT_EQ(isCollision_fence_tool(q), 0);
    // no fence, and models without a fence model, are clear
    ASSERT_EQ(libalgo_set_fence_para(2, 0, 0, &g, q), 0);
    EXPECT_EQ(isCollision_fence_tool(q), 1);
    // The fence is put back first, so the clear results below come from the missing fence model
    // and not from a missing fence.
    ASSERT_EQ(libalgo_set_fence_para(FENCE_CUBOID, 2, 0, &g, q), 0);
    const RobotType none[] = {UNIVERSAL, DUR63I, DAZ63IVI};
    for (RobotType t : none) {
        libalgo_set_robot_and_sensor_type(t, _B);
        EXPECT_EQ(isCollision_fence_tool(q), 1) << t;
    }
    use(ZUZ63OD);
    // Null joints are reported as contact. The model has to be switched back before this, since
    // the types in the loop return clear.
    EXPECT_EQ(isCollision_fence_tool(nullptr), 0);
}

// The axis of link 2 passes 15 mm beside a vertical box edge: it meets no
// face, its end spheres keep clear, only the edge is within its radius.
TEST_F(FenceContact, EdgeBesideALinkCapsule)
{
    FenceGeometry g;
    float q[8];
    ASSERT_TRUE(find(q, [&](const Envelope& e) {
        const V d = e.lb[2] - e.la[2];
        const double h = std::hypot(d.x, d.y);
        // The axis must be within about 37 degrees of level and run nearly diagonally between x
        // and y, so that both faces at the box edge slope away from it.
        if (h < 0.8 * norm(d) || std::fabs(std::fabs(d.x) - std::fabs(d.y)) > 0.1 * h)
            return false;
        const V mid = 0.5 * (e.la[2] + e.lb[2]);
        V w{-d.y / h, d.x / h, 0};  // horizontal, across the axis
        // The edge stands 0.015 m from the middle of the axis, half the link radius of 0.03, so
        // the contact is well clear of rounding.
        const V apex = mid + 0.015 * w;
        // The box grows from the edge away from the axis. For w = (0.7, -0.7) x runs from apex.x
        // up by 5 and y from apex.y down by 5, which makes the apex the nearest corner.
        g = box_geometry(w.x > 0 ? apex.x : apex.x - 5, w.x > 0 ? apex.x + 5 : apex.x,
                         w.y > 0 ? apex.y : apex.y - 5, w.y > 0 ? apex.y + 5 : apex.y, -5, 5);
        const Box b = box_of(g);
        return others_clear(bodies(*m, e, 1, 2), "link 2", [&](V p) { return to_box_surface(b, p); });
    }));
    const Cuboid c = {g.x_min, g.x_max, g.y_min, g.y_max, g.z_min, g.z_max};
    EXPECT_EQ(check_intersection(&c, PLA[2].x, PLA[2].y, PLA[2].z, PLB[2].x, PLB[2].y, PLB[2].z), 1);
    EXPECT_EQ(isP_Cube(&c, PLA[2].x, PLA[2].y, PLA[2].z, 0.03f), 1);
    EXPECT_EQ(isP_Cube(&c, PLB[2].x, PLB[2].y, PLB[2].z, 0.03f), 1);
    // The three calls before this one all report clear, so only the edge test can bring the check
    // below to contact.
    EXPECT_EQ(isLink2CuboidCollision(&c, 0.03f, PLA[2].x, PLA[2].y, PLA[2].z, PLB[2].x, PLB[2].y, PLB[2].z), 0);
    ASSERT_EQ(libalgo_set_fence_para(FENCE_CUBOID, 2, 0, &g, q), 0);
    EXPECT_EQ(isCollision_fence_tool(q), 0);
}

// A plane square to link 2 through its middle: both ends are far from it,
// the capsule crosses it.
TEST_F(FenceContact, PlaneBetweenTheEndsOfALinkCapsule)
{
    FenceGeometry g;
    float q[8];
    ASSERT_TRUE(find(q, [&](const Envelope& e) {
        const V d = e.lb[2] - e.la[2];
        const V n = (1.0 / norm(d)) * d;
        const V mid = 0.5 * (e.la[2] + e.lb[2]);
        V e1 = cross(n, std::fabs(n.x) < 0.9 ? V{1, 0, 0} : V{0, 1, 0});
        e1 = (1.0 / norm(e1)) * e1;
        const V e2 = cross(n, e1);
        g = plane_geometry(P(mid.x, mid.y, mid.z), P(mid.x + e1.x, mid.y + e1.y, mid.z + e1.z),
                           P(mid.x + e2.x, mid.y + e2.y, mid.z + e2.z));
        const RefPlane pl = ref_plane(g);
        // The list starts at joint 0 and link 1, the same set of bodies as in plane_reference.
        return others_clear(bodies(*m, e, 0, 1), "link 2", [&](V p) { return std::fabs(pl.signed_distance(p)); });
    }));
    const Plane pl = getPlaneFromPoints(g.p1.x, g.p1.y, g.p1.z, g.p2.x, g.p2.y, g.p2.z, g.p3.x, g.p3.y, g.p3.z);
    // Both ends are farther from the plane than the radius of 0.03, so testing the two end spheres
    // alone would report clear.
    EXPECT_GT(pointToPlaneDistance(PLA[2].x, PLA[2].y, PLA[2].z, pl.A, pl.B, pl.C, pl.D), 0.03f);
    EXPECT_GT(pointToPlaneDistance(PLB[2].x, PLB[2].y, PLB[2].z, pl.A, pl.B, pl.C, pl.D), 0.03f);
    install_untested(FENCE_SINGLE_PLANE, g);
    EXPECT_EQ(isCollision_fence_tool(q), 0);
    EXPECT_EQ(isCollision_singlefence_tool_VO65(q), 0);
}

// A plane square to the wrist capsule beyond the flange: just over its
// radius away is clear, 0.1 mm nearer is contact.
TEST_F(FenceContact, PlaneAtTheWristCapsuleRadius)
{
    struct Row {
        double gap;
        // Exactly one radius away counts as contact, so the clear row adds 2e-6 m to stay on the
        // far side of it after rounding to single precision.
        int want;
    } rows[] = {{0.03 + 2e-6, 1}, {0.0299, 0}};
    for (const Row& row : rows) {
        FenceGeometry g;
        float q[8];
        ASSERT_TRUE(find(q, [&](const Envelope& e) {
            const V d = e.jb[3] - e.ja[3];
            const V n = (1.0 / norm(d)) * d;
            // The plane stands square to the axis beyond the end jb, so jb is the nearest point of
            // the capsule's axis and its distance is the gap itself.
            const V o = e.jb[3] + row.gap * n;
            V e1 = cross(n, std::fabs(n.x) < 0.9 ? V{1, 0, 0} : V{0, 1, 0});
            e1 = (1.0 / norm(e1)) * e1;
            const V e2 = cross(n, e1);
            g = plane_geometry(P(o.x, o.y, o.z), P(o.x + e1.x, o.y + e1.y, o.z + e1.z), P(o.x + e2.x, o.y + e2.y, o.z + e2.z));
            const RefPlane pl = ref_plane(g);
            return others_clear(bodies(*m, e, 0, 1), "joint 3", [&](V p) { return std::fabs(pl.signed_distance(p)); });
        }));
        install_untested(FENCE_SINGLE_PLANE, g);
        EXPECT_EQ(isCollision_fence_tool(q), row.want) << row.gap;
    }
}

}  // namespace
