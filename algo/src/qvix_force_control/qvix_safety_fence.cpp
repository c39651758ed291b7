// Fences: set-up with its placement tests, and the cyclic contact checks of
// the arm's capsule envelope against the active box or plane.
#include "qvix_safety_fence.h"

#include <string.h>

#include "libalgo_interface.h"
#include "qvix_mathfuncs.h"
#include "qvix_safety.h"

extern "C" {
// Lower points of the kBodyPairs body pairs, then the tool sphere centres from index 3.
// joint_points fills these, separately from the capsule ends in PJA and PJB.
Pos PJA_min[8];
Pos PJB_max[3];
}

namespace {

const int kMaxJoints = 7;
const int kBodyPairs = 3;

struct Offset {
    float x, y, z;
};

struct BodyPair {
    // Frame index as in the envelope tables: 0 is the mounted base, k the frame after joint k.
    // Both offsets are in that frame.
    int frame;
    Offset lower, upper;
};

struct FenceModel {
    int joints;
    bool standard;  // standard DH link transforms instead of modified
    // Must be the function of the same arm: it fills the global end points that the radii below
    // are matched with by index.
    ToolLinkInfo (*end_points)(const float*, int);
    // Must equal arm_links in that arm's envelope table. With 4 here and 5 there, the last arm
    // link would be taken for the first tool link and paired with its radius.
    int arm_links;
    float joint_radius[SAFETY_JOINT_CAPSULES];
    // Index 0 is the base column. Models with four links leave the last entry at 0, and loops stop
    // at arm_links.
    float link_radius[5];
    BodyPair pair[kBodyPairs];
};

const FenceModel kVO65 = {6, false, calc_all_end_points_VO65, 4,
                          {0.0405f, 0.034f, 0.03f, 0.03f}, {0.055f, 0.04f, 0.03f, 0.03f},
                          {{3, {-0.034f, 0, -0.0552f}, {0, 0, 0}},
                           {5, {-0.03f, 0, -0.04463f}, {0.03f, 0, 0.03129f}},
                           {6, {0, 0, -0.029f}, {0, 0, 0}}}};
const FenceModel kDI75 = {7, true, calc_all_end_points_DI75, 4,
                          {0.0405f, 0.034f, 0.03f, 0.03f}, {0.055f, 0.04f, 0.03f, 0.03f},
                          {{4, {-0.034f, -0.0552f, 0}, {0.034f, 0.03222f, 0}},
                           {6, {-0.03f, -0.04463f, 0}, {0.03f, 0.03129f, 0}},
                           {7, {-0.03f, 0, -0.029f}, {0.03f, 0, 0}}}};
const FenceModel kZUZ63OD = {6, false, calc_all_end_points_ZUZ63OD, 4,
                             {0.042f, 0.036f, 0.0285f, 0.0285f}, {0.055f, 0.042f, 0.035f, 0.029f},
                             {{3, {-0.036f, 0, -0.108f}, {0.036f, 0, 0.024f}},
                              {5, {-0.0285f, 0, -0.081f}, {0, 0, 0.019f}},
                              {6, {0, 0, -0.029f}, {0, 0, 0}}}};
const FenceModel kZOD65 = {6, false, calc_all_end_points_ZOD65, 5,
                           {0.042f, 0.036f, 0.035f, 0.0295f}, {0.055f, 0.045f, 0.0375f, 0.029f, 0.029f},
                           {{3, {0, -0.036f, -0.0716f}, {0, 0.036f, 0.0293f}},
                            {4, {-0.035f, 0, -0.03f}, {0, 0, 0.1005f}},
                            {6, {0, -0.0295f, -0.1f}, {0, 0.0295f, 0}}}};
const FenceModel kRIV62 = {6, false, calc_all_end_points_RIV62, 5,
                           {0.033f, 0.033f, 0.0245f, 0.0245f}, {0.055f, 0.045f, 0.0375f, 0.029f, 0.029f},
                           {{3, {0, -0.033f, -0.0716f}, {0, 0.033f, 0.023f}},
                            {4, {-0.0245f, 0, -0.023f}, {0, 0, 0.075f}},
                            {6, {0, -0.0245f, -0.023f}, {0, 0.0245f, 0}}}};
const FenceModel kRAV72 = {7, false, calc_all_end_points_RAV72, 4,
                           {0.045f, 0.045f, 0.032f, 0.032f}, {0.055f, 0.045f, 0.032f, 0.032f},
                           {{4, {0, 0, -0.038f}, {0, 0, 0.038f}},
                            {6, {0, 0, -0.035f}, {0, 0, 0.035f}},
                            {7, {0, 0, -0.04f}, {0, 0, 0}}}};

// No fence until a set-up is accepted; constant-initialised, so it holds
// before any other static initialiser runs.
FenceConfig fence_para = {FENCE_NONE, {}, 0, 0, {}};

// The TAV family picks its geometry by robot type.
const FenceModel& tav_model()
{
    // Looked up on each call, so the shared ZOD65 entry points follow the configured arm. Any type
    // other than ZOD65 and ZAD63 gets the RIV62 model.
    const int type = libalgo_get_robot_type();
    return type == ZOD65 || type == ZAD63 ? kZOD65 : kRIV62;
}

const FenceModel* model_of(int type)
{
    // DOD63UV and ZAD63 borrow the geometry of a sister type. Null means that no model exists,
    // which callers have to check before use.
    switch (type) {
    case VO65:
        return &kVO65;
    case DI75:
        return &kDI75;
    case ZUZ63OD:
    case DOD63UV:
        return &kZUZ63OD;
    case ZOD65:
    case ZAD63:
        return &kZOD65;
    case RIV62:
        return &kRIV62;
    case RAV72:
        return &kRAV72;
    default:
        return nullptr;
    }
}

int clamp_count(int count)
{
    return count < 0 ? 0 : (count > SAFETY_TOOL_SPHERES ? SAFETY_TOOL_SPHERES : count);
}

Pos in_frame(const Matrix& T, float x, float y, float z)
{
    Pos p;
    p.x = T.data[0][0] * x + T.data[0][1] * y + T.data[0][2] * z + T.data[0][3];
    p.y = T.data[1][0] * x + T.data[1][1] * y + T.data[1][2] * z + T.data[1][3];
    p.z = T.data[2][0] * x + T.data[2][1] * y + T.data[2][2] * z + T.data[2][3];
    return p;
}

void joint_points(const FenceModel& m, const float* q, int count)
{
    // Without joints the points of the previous call stay in place.
    if (q == nullptr)
        return;
    count = clamp_count(count);
    DH dh;
    libalgo_get_dh_value(&dh);
    Matrix frames[kMaxJoints + 1];
    libalgo_get_robot_install_angle_matrix(&frames[0]);
    // The same chain as in end_points: the install matrix first, then one link transform per
    // joint, each in the DH convention of the model.
    for (int k = 1; k <= m.joints; ++k) {
        const int j = k - 1;
        const float theta = q[j] + dh.offset[j];
        const Matrix L = m.standard ? standard_dh(theta, dh.d[j], dh.a[j], dh.alpha[j])
                                    : modified_dh(theta, dh.d[j], dh.a[j], dh.alpha[j]);
        frames[k] = matrix_m(frames[k - 1], L);
    }
    for (int k = 0; k < kBodyPairs; ++k) {
        const BodyPair& p = m.pair[k];
        PJA_min[k] = in_frame(frames[p.frame], p.lower.x, p.lower.y, p.lower.z);
        PJB_max[k] = in_frame(frames[p.frame], p.upper.x, p.upper.y, p.upper.z);
    }
    for (int i = 0; i < count; ++i) {
        const ToolSphere& s = tool_spheres_para[i];
        PJA_min[kBodyPairs + i] = in_frame(frames[m.joints], s.x, s.y, s.z);
    }
}

Cuboid cuboid_of(const FenceGeometry& g)
{
    // Filled by position, so the order here has to follow the members of Cuboid.
    Cuboid c = {g.x_min, g.x_max, g.y_min, g.y_max, g.z_min, g.z_max};
    return c;
}

bool within(float v, float lo, float hi)
{
    // Faces count as inside, and a value that is not a number fails both comparisons and so counts
    // as outside.
    return lo <= v && v <= hi;
}

bool in_box(const Cuboid& b, const Pos& p)
{
    return within(p.x, b.x_min, b.x_max) && within(p.y, b.y_min, b.y_max) && within(p.z, b.z_min, b.z_max);
}

// A sphere of radius r about p lies in the box, faces touched allowed.
bool sphere_in_box(const Cuboid& b, const Pos& p, float r)
{
    // Each side of the sphere is held against both faces. For a box from 0 to 1, a centre at 0.1
    // with radius 0.1 passes because it just touches, while a centre at 0.5 with radius 0.6 fails
    // at -0.1.
    return within(p.x - r, b.x_min, b.x_max) && within(p.x + r, b.x_min, b.x_max) &&
           within(p.y - r, b.y_min, b.y_max) && within(p.y + r, b.y_min, b.y_max) &&
           within(p.z - r, b.z_min, b.z_max) && within(p.z + r, b.z_min, b.z_max);
}

// A capsule is the hull of its two end spheres, and the box is convex.
bool capsule_in_box(const Cuboid& b, const Pos& a, const Pos& e, float r)
{
    return sphere_in_box(b, a, r) && sphere_in_box(b, e, r);
}

// The whole envelope, every capsule and sphere with its radius, inside the
// box: body points alone let a capsule stick out of it.
int inside(const FenceModel& m, const FenceGeometry* box, const float* q, int count)
{
    // 0 means wholly inside and 1 means not, so missing input is refused like an arm that sticks
    // out.
    if (box == nullptr || q == nullptr)
        return 1;
    count = clamp_count(count);
    joint_points(m, q, count);
    // Has to run before the loops below, which read the end points it leaves in the global arrays.
    // Only the tool link radii come back in the result.
    const ToolLinkInfo tool = m.end_points(q, count);
    const Cuboid b = cuboid_of(*box);
    for (int i = 0; i < SAFETY_JOINT_CAPSULES; ++i)
        if (!capsule_in_box(b, PJA[i], PJB[i], m.joint_radius[i]))
            return 1;
    // Starts at the base column, which must fit too: with the base origin at z = 0 and its radius
    // of 0.055, z_min has to be -0.055 or lower.
    for (int j = 0; j < m.arm_links; ++j)
        if (!capsule_in_box(b, PLA[j], PLB[j], m.link_radius[j]))
            return 1;
    for (int k = 0; k < count; ++k)
        if (!sphere_in_box(b, PJA[SAFETY_JOINT_CAPSULES + k], tool_spheres_para[k].radius))
            return 1;
    for (int k = 0; k < tool.count; ++k)
        if (!capsule_in_box(b, PLA[m.arm_links + k], PLB[m.arm_links + k], tool.radius[k]))
            return 1;
    return 0;
}

// A capsule meets the surface of the box when its axis crosses a face, or
// comes within its radius of a face at an end or of an edge in between:
// the nearest points of a segment and a rectangle lie on one of these.
bool capsule_meets_surface(const Cuboid& b, float r, const Pos& a, const Pos& e)
{
    // The geometry helpers report a hit as 0, hence the comparisons. The end spheres come first,
    // then the edges, then the axis crossing a face; the first hit ends the test.
    return isP_Cube(&b, a.x, a.y, a.z, r) == 0 || isP_Cube(&b, e.x, e.y, e.z, r) == 0 ||
           isLink2CuboidCollision(&b, r, a.x, a.y, a.z, e.x, e.y, e.z) == 0 ||
           check_intersection(&b, a.x, a.y, a.z, e.x, e.y, e.z) == 0;
}

// Clear of the surface and one end inside: the whole capsule is inside.
bool capsule_overlaps_box(const Cuboid& b, float r, const Pos& a, const Pos& e)
{
    return capsule_meets_surface(b, r, a, e) || in_box(b, a);
}

bool sphere_meets_surface(const Cuboid& b, float r, const Pos& c)
{
    return isP_Cube(&b, c.x, c.y, c.z, r) == 0;
}

// Every body of the envelope against a box: the joint capsules, the arm
// links with the base column, the tool spheres and the tool links. solid:
// overlap with the whole box rather than contact with its surface.
bool box_contact(const FenceModel& m, const Cuboid& b, int count, const ToolLinkInfo& tool, bool solid)
{
    // Relies on the global end points of the same pose from which tool was returned. Another
    // end_points call in between would pair the radii with the wrong capsules.
    auto capsule = [&](float r, const Pos& a, const Pos& e) {
        return solid ? capsule_overlaps_box(b, r, a, e) : capsule_meets_surface(b, r, a, e);
    };
    for (int i = 0; i < SAFETY_JOINT_CAPSULES; ++i)
        if (capsule(m.joint_radius[i], PJA[i], PJB[i]))
            return true;
    for (int k = 0; k < count; ++k) {
        const Pos& c = PJA[SAFETY_JOINT_CAPSULES + k];
        const float r = tool_spheres_para[k].radius;
        // A sphere deep inside the box touches no face, so only the solid test on its centre finds
        // it.
        if (sphere_meets_surface(b, r, c) || (solid && in_box(b, c)))
            return true;
    }
    // Includes the base column at index 0, which plane_check leaves out.
    for (int j = 0; j < m.arm_links; ++j)
        if (capsule(m.link_radius[j], PLA[j], PLB[j]))
            return true;
    for (int k = 0; k < tool.count; ++k)
        if (capsule(tool.radius[k], PLA[m.arm_links + k], PLB[m.arm_links + k]))
            return true;
    return false;
}

int outside(const FenceModel& m, const FenceGeometry& box, const float* q, int count)
{
    // 0 means clear of the box and 1 means refused, the same sense as inside.
    if (q == nullptr)
        return 1;
    count = clamp_count(count);
    if (inside(m, &box, q, count) == 0)
        return 1;
    // Computed again because inside passes back only its verdict, not the tool links. The pose is
    // the same, so the global arrays get the same points.
    const ToolLinkInfo tool = m.end_points(q, count);
    // Solid, because a link or tool sphere lying wholly within the box never meets its surface and
    // would otherwise pass as outside.
    return box_contact(m, cuboid_of(box), count, tool, true) ? 1 : 0;
}

// Distance of a segment from a plane: 0 when its ends are on different
// sides or on the plane, else that of the nearer end.
float segment_plane_distance(const Plane& pl, const Pos& a, const Pos& e)
{
    const int sa = getPointSideOfPlane(a.x, a.y, a.z, pl.A, pl.B, pl.C, pl.D);
    const int se = getPointSideOfPlane(e.x, e.y, e.z, pl.A, pl.B, pl.C, pl.D);
    // The sides multiply to -1 when the ends are on opposite sides and to 0 when one is on the
    // plane; in both cases the axis meets the plane.
    if (sa * se <= 0)
        return 0.0f;
    const float da = pointToPlaneDistance(a.x, a.y, a.z, pl.A, pl.B, pl.C, pl.D);
    const float de = pointToPlaneDistance(e.x, e.y, e.z, pl.A, pl.B, pl.C, pl.D);
    // With both ends on one side the distance changes linearly along the axis, so the minimum is
    // at an end: 0.2 and 0.05 give 0.05.
    return da < de ? da : de;
}

// Side of every tested end and centre, each clear of the plane by its
// radius: +1 or -1 when all agree, else 0.
struct SideTally {
    // Held by reference, so the plane must outlive the tally.
    const Plane& pl;
    // 0 until the first point is accepted; that point fixes the side which the others must share.
    int side;
    // Once set it stays set, and later points are skipped.
    bool split;

    // Three things split the tally: a centre on the plane, a centre nearer than its radius
    // (is_point_to_plane gives 0), or a side other than the one already found. After +1, a point
    // at -1 makes the result 0 for good.
    void add(const Pos& p, float r)
    {
        if (split)
            return;
        const int s = getPointSideOfPlane(p.x, p.y, p.z, pl.A, pl.B, pl.C, pl.D);
        if (s == 0 || is_point_to_plane(p.x, p.y, p.z, r, pl.A, pl.B, pl.C, pl.D) == 0 ||
            (side != 0 && s != side)) {
            split = true;
            return;
        }
        side = s;
    }
};

int relation(const FenceModel& m, const float* q, int count, const Plane& pl)
{
    // 0 is also the answer for an arm the plane cuts, so placement refuses a missing pose in the
    // same way.
    if (q == nullptr)
        return 0;
    count = clamp_count(count);
    const ToolLinkInfo tool = m.end_points(q, count);
    SideTally t = {pl, 0, false};
    // Testing the ends is enough: if both are on one side and clear by the radius, so is every
    // point between them.
    for (int i = 0; i < SAFETY_JOINT_CAPSULES; ++i) {
        t.add(PJA[i], m.joint_radius[i]);
        t.add(PJB[i], m.joint_radius[i]);
    }
    // The base column counts here, so a plane through it is refused at set-up.
    for (int j = 0; j < m.arm_links; ++j) {
        t.add(PLA[j], m.link_radius[j]);
        t.add(PLB[j], m.link_radius[j]);
    }
    for (int k = 0; k < count; ++k)
        t.add(PJA[SAFETY_JOINT_CAPSULES + k], tool_spheres_para[k].radius);
    // a tool link can bulge past the spheres it joins
    for (int k = 0; k < tool.count; ++k) {
        t.add(PLA[m.arm_links + k], tool.radius[k]);
        t.add(PLB[m.arm_links + k], tool.radius[k]);
    }
    // The side comes back as a sign; placement accepts either one.
    return t.split ? 0 : t.side;
}

int relation_points(const FenceModel& m, const float* q, int count, float x1, float y1, float z1, float x2,
                    float y2, float z2, float x3, float y3, float z3)
{
    return relation(m, q, count, getPlaneFromPoints(x1, y1, z1, x2, y2, z2, x3, y3, z3));
}

// A not-a-number distance is no clearance.
bool closer(float distance, float r)
{
    // Touching exactly is still clear: a distance of 0.04 against a radius of 0.04 gives false.
    return !(distance >= r);
}

int cuboid_check(const FenceModel& m, const float* q)
{
    // The cyclic checks answer 1 for clear and 0 for contact, the reverse of inside and outside. A
    // missing pose therefore reads as contact.
    if (q == nullptr)
        return 0;
    const Cuboid b = cuboid_of(libalgo_get_fence_para().geometry);
    // Read afresh in every check, so a changed tool envelope takes effect at once. It must precede
    // end_points, which uses the sphere table.
    const int count = update_ToolSpheresModel();
    const ToolLinkInfo tool = m.end_points(q, count);
    // Surface contact only, so one test serves an arm working inside the box and one working
    // around it.
    return box_contact(m, b, count, tool, false) ? 0 : 1;
}

// Joint capsules, the arm links from 1 on (not the base column), the tool
// spheres and the tool links, each as its whole segment.
int plane_check(const FenceModel& m, const float* q)
{
    // As in cuboid_check, no joints gives 0, which is reported as contact.
    if (q == nullptr)
        return 0;
    const int count = update_ToolSpheresModel();
    const ToolLinkInfo tool = m.end_points(q, count);
    const FenceGeometry g = libalgo_get_fence_para().geometry;
    // Worked out from the active fence's three points on each call; no plane equation is stored
    // with the fence.
    const Plane pl = getPlaneFromPoints(g.p1.x, g.p1.y, g.p1.z, g.p2.x, g.p2.y, g.p2.z, g.p3.x, g.p3.y, g.p3.z);
    for (int i = 0; i < SAFETY_JOINT_CAPSULES; ++i)
        if (closer(segment_plane_distance(pl, PJA[i], PJB[i]), m.joint_radius[i]))
            return 0;
    for (int k = 0; k < count; ++k) {
        const Pos& c = PJA[SAFETY_JOINT_CAPSULES + k];
        if (closer(pointToPlaneDistance(c.x, c.y, c.z, pl.A, pl.B, pl.C, pl.D), tool_spheres_para[k].radius))
            return 0;
    }
    // Link 0 is fixed to the base, so its distance from the plane does not depend on q. It is
    // judged once, at set-up, by relation.
    for (int j = 1; j < m.arm_links; ++j)
        if (closer(segment_plane_distance(pl, PLA[j], PLB[j]), m.link_radius[j]))
            return 0;
    for (int k = 0; k < tool.count; ++k)
        if (closer(segment_plane_distance(pl, PLA[m.arm_links + k], PLB[m.arm_links + k]), tool.radius[k]))
            return 0;
    return 1;
}

int32_t placement(const FenceConfig& f, const FenceModel& m, int count)
{
    // The pose stored in the fence is the one tested; setup has already turned away a call without
    // joints.
    const float* q = f.joints;
    // A plane ignores placement_mode and robot_side: the arm may stand on either side, provided
    // that all of it does.
    if (f.fence_type == FENCE_SINGLE_PLANE) {
        const FenceGeometry& g = f.geometry;
        const int r = relation_points(m, q, count, g.p1.x, g.p1.y, g.p1.z, g.p2.x, g.p2.y, g.p2.z, g.p3.x,
                                      g.p3.y, g.p3.z);
        return r == 1 || r == -1 ? 0 : 1;
    }
    // Mode 0 judges the given pose: side 0 requires the arm inside the box, side 1 clear of it.
    if (f.placement_mode == 0 && f.robot_side == 0)
        return inside(m, &f.geometry, q, count);
    if (f.placement_mode == 0 && f.robot_side == 1)
        return outside(m, f.geometry, q, count);
    // Mode 1 yields a non-zero code without looking at the pose, so such a box does not become
    // active.
    if (f.placement_mode == 1 && f.robot_side == 0)
        return 1;
    if (f.placement_mode == 1 && f.robot_side == 1)
        return 2;
    // Other combinations of mode and side are accepted without a pose test.
    return 0;
}

// Returns 0 to accept. Otherwise 2 stands for a missing or invalid box, 3 for missing or unusable
// plane points, and 1 for missing joints or a pose that does not fit. Placement can also return 2,
// for mode 1 with side 1.
int32_t setup(FenceConfig& f, const FenceGeometry* geometry, const float* joints)
{
    if (f.fence_type == FENCE_CUBOID) {
        if (geometry == nullptr)
            return 2;
        const FenceGeometry& g = *geometry;
        // Only the bounds are copied; the plane points in f stay as they were.
        f.geometry.x_min = g.x_min;
        f.geometry.x_max = g.x_max;
        f.geometry.y_min = g.y_min;
        f.geometry.y_max = g.y_max;
        f.geometry.z_min = g.z_min;
        f.geometry.z_max = g.z_max;
        // written so that a bound that is not a number makes the box invalid
        if (!(g.x_min < g.x_max) || !(g.y_min < g.y_max) || !(g.z_min < g.z_max))
            return 2;
    } else if (f.fence_type == FENCE_SINGLE_PLANE) {
        if (geometry == nullptr)
            return 3;
        const FenceGeometry& g = *geometry;
        f.geometry.p1 = g.p1;
        f.geometry.p2 = g.p2;
        f.geometry.p3 = g.p3;
        // Tested before placement, which builds a plane from these points and needs them to define
        // one.
        if (isCoplanar(g.p1.x, g.p1.y, g.p1.z, g.p2.x, g.p2.y, g.p2.z, g.p3.x, g.p3.y, g.p3.z) == 1)
            return 3;
    }
    const FenceModel* m = model_of(libalgo_get_robot_type());
    // Refreshed before the type is looked at, and its count goes on to placement, so the pose is
    // judged with the tool now configured.
    const int count = update_ToolSpheresModel();
    // Other types need neither geometry nor joints, which is how FENCE_NONE is accepted and
    // replaces an active fence.
    if (f.fence_type != FENCE_CUBOID && f.fence_type != FENCE_SINGLE_PLANE)
        return 0;
    if (joints == nullptr)
        return 1;
    // An arm without a model gets no pose test; isCollision_fence_tool likewise reports clear for
    // it.
    if (m == nullptr)
        return 0;
    return placement(f, *m, count);
}

}  // namespace

extern "C" {

int32_t libalgo_set_fence_para(int32_t fence_type, int32_t placement_mode, int32_t robot_side,
                               const FenceGeometry* geometry, const float joints[8])
{
    // Built on a copy: the half of the geometry this type does not use
    // stays as the active fence has it, and a refused fence never becomes
    // active.
    FenceConfig f = fence_para;
    f.fence_type = fence_type;
    f.placement_mode = placement_mode;
    f.robot_side = robot_side;
    // The size comes from the member, so the caller's array must be full length even for an arm
    // with six joints.
    if (joints != nullptr)
        memcpy(f.joints, joints, sizeof(f.joints));
    else
        memset(f.joints, 0, sizeof(f.joints));
    // The pointer goes along with the copy because zeroed joints in f look the same as a real zero
    // pose; only the pointer tells setup that none were given.
    const int32_t result = setup(f, geometry, joints);
    // The active fence is replaced in this one place, after every test has passed.
    if (result == 0)
        fence_para = f;
    return result;
}

FenceConfig libalgo_get_fence_para(void)
{
    // Returned by value, so a caller's copy does not follow a later set-up.
    return fence_para;
}

int32_t libalgo_get_fence_type(void)
{
    return fence_para.fence_type;
}

void calc_joint_points_VO65(const float* q, int count)
{
    joint_points(kVO65, q, count);
}

void calc_joint_points_DI75(const float* q, int count)
{
    joint_points(kDI75, q, count);
}

void calc_joint_points_ZUZ63OD(const float* q, int count)
{
    joint_points(kZUZ63OD, q, count);
}

// Uses the ZOD65 table whatever robot is configured, unlike the inside, outside and relation
// functions of this name, which go through tav_model.
void calc_joint_points_ZOD65(const float* q, int count)
{
    joint_points(kZOD65, q, count);
}

void calc_joint_points_RIV62(const float* q, int count)
{
    joint_points(kRIV62, q, count);
}

void calc_joint_points_RAV72(const float* q, int count)
{
    joint_points(kRAV72, q, count);
}

// 0 means that the whole envelope is inside, 1 that some part is not or that an argument is
// missing. The other arms' versions answer the same way.
int is_Robot_inside_vo65(const FenceGeometry* box, const float* q, int count)
{
    return inside(kVO65, box, q, count);
}

int is_Robot_inside_di75(const FenceGeometry* box, const float* q, int count)
{
    return inside(kDI75, box, q, count);
}

int is_Robot_inside_zuz63OD(const FenceGeometry* box, const float* q, int count)
{
    return inside(kZUZ63OD, box, q, count);
}

int is_Robot_inside_zod65(const FenceGeometry* box, const float* q, int count)
{
    // Serves ZOD65, ZAD63 and RIV62; tav_model picks the geometry from the configured type.
    return inside(tav_model(), box, q, count);
}

int is_Robot_inside_rav72(const FenceGeometry* box, const float* q, int count)
{
    return inside(kRAV72, box, q, count);
}

// 0 means clear of the box. The box comes by value here, so only the joints can be missing.
int is_Robot_outside_vo65(FenceGeometry box, const float* q, int count)
{
    return outside(kVO65, box, q, count);
}

int is_Robot_outside_di75(FenceGeometry box, const float* q, int count)
{
    return outside(kDI75, box, q, count);
}

int is_Robot_outside_zuz63OD(FenceGeometry box, const float* q, int count)
{
    return outside(kZUZ63OD, box, q, count);
}

int is_Robot_outside_zod65(FenceGeometry box, const float* q, int count)
{
    return outside(tav_model(), box, q, count);
}

int is_Robot_outside_rav72(FenceGeometry box, const float* q, int count)
{
    return outside(kRAV72, box, q, count);
}

// +1 or -1 when the whole envelope is on one side of the plane through the three points, 0 when it
// is cut, too near, or no joints are given.
int relation_of_VO65_and_plane(const float* q, int count, float x1, float y1, float z1, float x2, float y2,
                               float z2, float x3, float y3, float z3)
{
    return relation_points(kVO65, q, count, x1, y1, z1, x2, y2, z2, x3, y3, z3);
}

int relation_of_DI75_and_plane(const float* q, int count, float x1, float y1, float z1, float x2, float y2,
                               float z2, float x3, float y3, float z3)
{
    return relation_points(kDI75, q, count, x1, y1, z1, x2, y2, z2, x3, y3, z3);
}

int relation_of_ZUZ63OD_and_plane(const float* q, int count, float x1, float y1, float z1, float x2,
                                  float y2, float z2, float x3, float y3, float z3)
{
    return relation_points(kZUZ63OD, q, count, x1, y1, z1, x2, y2, z2, x3, y3, z3);
}

int relation_of_ZOD65_and_plane(const float* q, int count, float x1, float y1, float z1, float x2,
                                float y2, float z2, float x3, float y3, float z3)
{
    return relation_points(tav_model(), q, count, x1, y1, z1, x2, y2, z2, x3, y3, z3);
}

int relation_of_RAV72_and_plane(const float* q, int count, float x1, float y1, float z1, float x2,
                                float y2, float z2, float x3, float y3, float z3)
{
    return relation_points(kRAV72, q, count, x1, y1, z1, x2, y2, z2, x3, y3, z3);
}

int isCollision_fence_tool(const float* q)
{
    const int type = libalgo_get_robot_type();
    const int fence = libalgo_get_fence_type();
    // With neither fence type active no check runs and this value stands, so the answer is clear.
    int clear = 1;
    switch (type) {
    case VO65:
        clear = fence == FENCE_CUBOID ? isCollision_cuboid_fence_tool_VO65(q)
                                      : (fence == FENCE_SINGLE_PLANE ? isCollision_singlefence_tool_VO65(q) : 1);
        break;
    case DI75:
        clear = fence == FENCE_CUBOID ? isCollision_cuboid_fence_tool_DI75(q)
                                      : (fence == FENCE_SINGLE_PLANE ? isCollision_singlefence_tool_DI75(q) : 1);
        break;
    case ZUZ63OD:
    case DOD63UV:
        clear = fence == FENCE_CUBOID
                    ? isCollision_cuboid_fence_tool_ZUZ63OD(q)
                    : (fence == FENCE_SINGLE_PLANE ? isCollision_singlefence_tool_QV63II(q) : 1);
        break;
    // Three types share one pair of checks, and tav_model separates their geometry again inside
    // them.
    case ZOD65:
    case RIV62:
    case ZAD63:
        clear = fence == FENCE_CUBOID ? isCollision_cuboid_fence_tool_ZOD65(q)
                                      : (fence == FENCE_SINGLE_PLANE ? isCollision_singlefence_tool_ZOD65(q) : 1);
        break;
    case RAV72:
        clear = fence == FENCE_CUBOID ? isCollision_cuboid_fence_tool_RAV72(q)
                                      : (fence == FENCE_SINGLE_PLANE ? isCollision_singlefence_tool_RAV72(q) : 1);
        break;
    default:
        return 1;  // no fence model for this robot
    }
    // Anything but an explicit 1 from a check is passed on as contact.
    return clear == 1 ? 1 : 0;
}

// 1 means clear and 0 contact with the surface of the active box. Each call refreshes the tool
// spheres and rewrites the global end points.
int isCollision_cuboid_fence_tool_VO65(const float* q)
{
    return cuboid_check(kVO65, q);
}

int isCollision_cuboid_fence_tool_DI75(const float* q)
{
    return cuboid_check(kDI75, q);
}

int isCollision_cuboid_fence_tool_ZUZ63OD(const float* q)
{
    return cuboid_check(kZUZ63OD, q);
}

int isCollision_cuboid_fence_tool_ZOD65(const float* q)
{
    // The model is chosen at call time, so an RIV62 is checked with its own radii and links.
    return cuboid_check(tav_model(), q);
}

int isCollision_cuboid_fence_tool_RAV72(const float* q)
{
    return cuboid_check(kRAV72, q);
}

// Judges against the plane of the active fence, with the same 1 for clear and 0 for contact as the
// box checks.
int isCollision_singlefence_tool_VO65(const float* q)
{
    return plane_check(kVO65, q);
}

int isCollision_singlefence_tool_DI75(const float* q)
{
    return plane_check(kDI75, q);
}

int isCollision_singlefence_tool_QV63II(const float* q)
{
    // Same geometry as the ZUZ63OD box check; the dispatcher uses it for both ZUZ63OD and DOD63UV.
    return plane_check(kZUZ63OD, q);
}

int isCollision_singlefence_tool_ZOD65(const float* q)
{
    return plane_check(tav_model(), q);
}

int isCollision_singlefence_tool_RAV72(const float* q)
{
    return plane_check(kRAV72, q);
}

}  // extern "C"
