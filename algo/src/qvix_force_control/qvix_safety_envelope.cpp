// Capsule end points of each arm model, the tool spheres on the flange and
// the tool links that bridge the gaps between them.
#include <math.h>
#include <string.h>

#include "libalgo_interface.h"
#include "qvix_mathfuncs.h"
#include "qvix_safety.h"

extern "C" {
// The first SAFETY_JOINT_CAPSULES slots hold capsule starts, paired by index with PJB; the tool
// sphere centres follow. end_points overwrites them on each call with a joint vector, so they
// describe the last pose computed and must be read before the next one.
Pos PJA[SAFETY_JOINT_CAPSULES + SAFETY_TOOL_SPHERES];
Pos PJB[SAFETY_JOINT_CAPSULES];
// Arm links come first, then the tool links, so the first tool link sits at the model's arm_links:
// index 4 for VO65, 5 for ZOD65.
Pos PLA[SAFETY_LINK_CAPSULES];
Pos PLB[SAFETY_LINK_CAPSULES];
// Only the first n entries are current, n being the last result of update_ToolSpheresModel; later
// ones may be left from an earlier tool.
ToolSphere tool_spheres_para[SAFETY_TOOL_SPHERES];
}

namespace {

const int kMaxJoints = 7;
const int kArmLinksMax = 5;
// Clearance of the flange itself: a first sphere closer than its radius
// plus this needs no link from the flange.
const float kFlangeClearance = 0.03f;

// One coordinate: k + s * (DH d or a of joint j, counted from 1).
struct Term {
    float k;
    signed char s;
    char kind; // 0, 'd' or 'a'
    signed char j;
};

constexpr Term K(float k)
{
    // Kind 0 makes term_value return k without reading the DH table.
    return Term{k, 0, 0, 0};
}
constexpr Term D(int j, float k = 0.0f)
{
    return Term{k, 1, 'd', static_cast<signed char>(j)};
}
constexpr Term minusD(int j, float k = 0.0f)
{
    // Gives k - d: with d4 = 0.21, minusD(4, 0.03f) is -0.18, a point 0.03 short of the full
    // length on the negative axis.
    return Term{k, -1, 'd', static_cast<signed char>(j)};
}
constexpr Term A(int j, float k = 0.0f)
{
    return Term{k, 1, 'a', static_cast<signed char>(j)};
}

struct FramePoint {
    // 0 is the mounted base and k the frame after joint k. It must not exceed the model's joints,
    // as end_points fills no frame beyond that.
    int frame;
    Term x, y, z;
};

struct Capsule {
    FramePoint start, end;
};

struct EnvelopeModel {
    int joints;
    bool standard; // standard DH link transforms instead of modified
    // Entries of link in use, and also the offset in PLA and PLB at which the tool links start.
    int arm_links;
    Capsule joint[SAFETY_JOINT_CAPSULES];
    Capsule link[kArmLinksMax];
};

// The capsule tables; a minus sign in front of a DH term reads -(d - k) as
// minusD(j, k).
const EnvelopeModel kVO65 = {
    6, false, 4,
    {{{2, K(0), K(0), K(-0.05301f)}, {2, K(0), K(0), K(0.03369f)}},
     {{3, K(0), K(0), K(-0.0552f)}, {3, K(0), K(0), K(0.03222f)}},
     {{5, K(0), K(0), K(-0.04463f)}, {5, K(0), K(0), K(0.03129f)}},
     {{6, K(0), K(0), K(-0.029f)}, {6, K(0), K(0), K(0)}}},
    {{{0, K(0), K(0), K(0)}, {0, K(0), K(0), D(1, -0.0405f)}},
     {{2, K(0.0405f), K(0), K(0)}, {2, A(3, -0.034f), K(0), K(0)}},
     {{3, K(0), K(-0.034f), K(0)}, {3, K(0), minusD(4, 0.03f), K(0)}},
     {{5, K(0), K(-0.03f), K(0)}, {5, K(0), minusD(6, 0.029f), K(0)}}},
};

// In standard DH a frame's z axis lies along the next joint's axis, so the first three joint
// capsules run along y here, where the modified tables run them along z.
const EnvelopeModel kDI75 = {
    7, true, 4,
    {{{2, K(0), K(-0.05301f), K(0)}, {2, K(0), K(0.03369f), K(0)}},
     {{4, K(0), K(-0.0552f), K(0)}, {4, K(0), K(0.03222f), K(0)}},
     {{6, K(0), K(-0.04463f), K(0)}, {6, K(0), K(0.03129f), K(0)}},
     {{7, K(0), K(0), K(-0.029f)}, {7, K(0), K(0), K(0)}}},
    {{{0, K(0), K(0), K(0)}, {0, K(0), K(0), D(1, -0.0405f)}},
     {{2, K(0), K(0), K(0.0405f)}, {2, K(0), K(0), D(3, -0.034f)}},
     {{4, K(0), K(0), K(0.034f)}, {4, K(0), K(0), D(5, -0.03f)}},
     {{6, K(0), K(0), K(0.03f)}, {6, K(0), K(0), D(7, -0.029f)}}},
};

const EnvelopeModel kZUZ63OD = {
    6, false, 4,
    {{{2, K(0), K(0), K(-0.115f)}, {2, K(0), K(0), K(0.008f)}},
     {{3, K(0), K(0), K(-0.108f)}, {3, K(0), K(0), K(0.024f)}},
     {{5, K(0), K(0), K(-0.081f)}, {5, K(0), K(0), K(0.019f)}},
     {{6, K(0), K(0), K(-0.029f)}, {6, K(0), K(0), K(0)}}},
    {{{0, K(0), K(0), K(0)}, {0, K(0), K(0), D(1)}},
     {{2, K(0.042f), K(0), K(-0.073f)}, {2, A(3, -0.036f), K(0), K(-0.073f)}},
     {{3, A(4), K(0), K(0)}, {3, A(4), minusD(4, 0.0285f), K(0)}},
     {{5, K(0), K(0.0285f), K(0)}, {5, K(0), D(6, -0.029f), K(0)}}},
};

const EnvelopeModel kZOD65 = {
    6, false, 5,
    {{{2, K(0), K(0), K(-0.0953f)}, {2, K(0), K(0), K(0.02f)}},
     {{3, K(0), K(0), K(-0.0716f)}, {3, K(0), K(0), K(0.0293f)}},
     {{4, K(0), K(0), K(-0.03f)}, {4, K(0), K(0), K(0.1005f)}},
     {{6, K(0), K(0), K(-0.0295f)}, {6, K(0), K(0), K(0)}}},
    {{{0, K(0), K(0), K(0)}, {0, K(0), K(0), D(1)}},
     {{2, K(0.042f), K(0), K(-0.0503f)}, {2, A(3, -0.036f), K(0), K(-0.0503f)}},
     {{3, K(0.036f), K(0), K(0)}, {3, A(4, -0.035f), K(0), K(0)}},
     {{4, K(0), K(-0.035f), K(0)}, {4, K(0), minusD(5, 0.0295f), K(0)}},
     {{5, K(0), K(-0.0295f), K(0)}, {5, K(0), D(6, -0.0295f), K(0)}}},
};

const EnvelopeModel kRIV62 = {
    6, false, 5,
    {{{2, K(0), K(0), K(-0.08f)}, {2, K(0), K(0), K(0.017f)}},
     {{3, K(0), K(0), K(-0.0716f)}, {3, K(0), K(0), K(0.023f)}},
     {{4, K(0), K(0), K(-0.023f)}, {4, K(0), K(0), K(0.075f)}},
     {{6, K(0), K(0), K(-0.0245f)}, {6, K(0), K(0), K(0)}}},
    {{{0, K(0), K(0), K(0)}, {0, K(0), K(0), D(1)}},
     {{2, K(0.033f), K(0), K(-0.035f)}, {2, A(3, -0.033f), K(0), K(-0.035f)}},
     {{3, K(0.033f), K(0), K(0)}, {3, A(4, -0.0245f), K(0), K(0)}},
     {{4, K(0), K(-0.0245f), K(0)}, {4, K(0), minusD(5, 0.0245f), K(0)}},
     {{5, K(0), K(-0.0245f), K(0)}, {5, K(0), D(6, -0.0245f), K(0)}}},
};

// The last two links are measured back from their own frame. The fourth runs from z = -0.016 - d7
// to 0.032 - d7, so it stays 0.048 long whatever d7 is.
const EnvelopeModel kRAV72 = {
    7, false, 4,
    {{{2, K(0), K(0), K(-0.045f)}, {2, K(0), K(0), K(0.045f)}},
     {{4, K(0), K(0), K(-0.038f)}, {4, K(0), K(0), K(0.038f)}},
     {{6, K(0), K(0), K(-0.035f)}, {6, K(0), K(0), K(0.035f)}},
     {{7, K(0), K(0), K(-0.04f)}, {7, K(0), K(0), K(0)}}},
    {{{0, K(0), K(0), K(0)}, {0, K(0), K(0), D(1, -0.045f)}},
     {{2, K(0), K(-0.045f), K(0)}, {2, K(0), minusD(3), K(0)}},
     {{5, K(0), K(0), minusD(5, 0.045f)}, {5, K(0), K(0), K(-0.032f)}},
     {{7, K(0), K(0), minusD(7, -0.016f)}, {7, K(0), K(0), minusD(7, 0.032f)}}},
};

float term_value(const Term& t, const DH& dh)
{
    // The range test keeps j - 1 inside the DH arrays. With d1 = 0.24, D(1, -0.0405f) passes it
    // and yields 0.1995.
    if (t.kind == 0 || t.j < 1 || t.j > kMaxJoints)
        return t.k;
    const float v = t.kind == 'd' ? dh.d[t.j - 1] : dh.a[t.j - 1];
    return t.k + static_cast<float>(t.s) * v;
}

// (x, y, z) given in frame T, carried to the base.
Pos in_frame(const Matrix& T, float x, float y, float z)
{
    Pos p;
    p.x = T.data[0][0] * x + T.data[0][1] * y + T.data[0][2] * z + T.data[0][3];
    p.y = T.data[1][0] * x + T.data[1][1] * y + T.data[1][2] * z + T.data[1][3];
    p.z = T.data[2][0] * x + T.data[2][1] * y + T.data[2][2] * z + T.data[2][3];
    return p;
}

Pos frame_point(const FramePoint& fp, const Matrix* frames, const DH& dh)
{
    return in_frame(frames[fp.frame], term_value(fp.x, dh), term_value(fp.y, dh), term_value(fp.z, dh));
}

ToolLinkInfo end_points(const EnvelopeModel& m, const float* q, int count)
{
    ToolLinkInfo info;
    // Zeroed first, so that a call without joints reports no tool links. The global end points
    // then keep their previous values.
    memset(&info, 0, sizeof(info));
    if (q == nullptr)
        return info;
    if (count < 0)
        count = 0;
    // Both bounds matter: count indexes tool_spheres_para and the tail of PJA, which have room for
    // SAFETY_TOOL_SPHERES spheres.
    if (count > SAFETY_TOOL_SPHERES)
        count = SAFETY_TOOL_SPHERES;

    DH dh;
    libalgo_get_dh_value(&dh);
    Matrix frames[kMaxJoints + 1];
    // The chain starts from the mounting orientation, so a tilted or hanging arm gets its end
    // points in the same base coordinates as an upright one.
    libalgo_get_robot_install_angle_matrix(&frames[0]);
    // Frames count from 1 and the joint arrays from 0. Each frame builds on the one before it, so
    // the order cannot change.
    for (int k = 1; k <= m.joints; ++k) {
        const int j = k - 1;
        const float theta = q[j] + dh.offset[j];
        const Matrix L = m.standard ? standard_dh(theta, dh.d[j], dh.a[j], dh.alpha[j])
                                    : modified_dh(theta, dh.d[j], dh.a[j], dh.alpha[j]);
        frames[k] = matrix_m(frames[k - 1], L);
    }
    const Matrix& flange = frames[m.joints];

    for (int c = 0; c < SAFETY_JOINT_CAPSULES; ++c) {
        PJA[c] = frame_point(m.joint[c].start, frames, dh);
        PJB[c] = frame_point(m.joint[c].end, frames, dh);
    }
    for (int l = 0; l < m.arm_links; ++l) {
        PLA[l] = frame_point(m.link[l].start, frames, dh);
        PLB[l] = frame_point(m.link[l].end, frames, dh);
    }
    // Sphere centres are given in the flange frame and move with the last joint.
    for (int i = 0; i < count; ++i) {
        const ToolSphere& s = tool_spheres_para[i];
        PJA[SAFETY_JOINT_CAPSULES + i] = in_frame(flange, s.x, s.y, s.z);
    }

    // Tool links close the gaps along flange -> sphere 0 -> sphere 1 ...
    int n = 0;
    // Called at most once for the flange and once for each neighbouring pair, so n never exceeds
    // count. PLA, PLB and info.radius are filled with the same n, which keeps ends and radius
    // matched.
    auto add_link = [&](Pos a, Pos b, float radius) {
        PLA[m.arm_links + n] = a;
        PLB[m.arm_links + n] = b;
        info.radius[n] = radius;
        ++n;
    };
    if (count >= 1) {
        const ToolSphere& s0 = tool_spheres_para[0];
        const float reach = s0.radius + kFlangeClearance;
        // The centre is still in flange coordinates, so its length is the distance from the
        // flange. A radius of 0.05 gives a reach of 0.08; a centre 0.1 away then gets a link of
        // radius 0.04.
        if (sqrtf(s0.x * s0.x + s0.y * s0.y + s0.z * s0.z) > reach)
            add_link(in_frame(flange, 0.0f, 0.0f, 0.0f), PJA[SAFETY_JOINT_CAPSULES], reach * 0.5f);
    }
    for (int i = 1; i < count; ++i) {
        const Pos a = PJA[SAFETY_JOINT_CAPSULES + i - 1];
        const Pos b = PJA[SAFETY_JOINT_CAPSULES + i];
        const float reach = tool_spheres_para[i - 1].radius + tool_spheres_para[i].radius;
        // Spheres that touch or overlap leave no gap. Radii 0.05 and 0.03 reach 0.08, so centres
        // 0.1 apart are joined by a link of radius 0.04, the mean of the two.
        if (distance_p2p(a, b) > reach)
            add_link(a, b, reach * 0.5f);
    }
    info.count = n;
    return info;
}

}  // namespace

extern "C" {

// Packs the used slots together and returns their number: with slots 0 and 2 set, they become
// entries 0 and 1 and the result is 2. Run it before the end points are computed, and pass its
// result as their count.
int update_ToolSpheresModel(void)
{
    int n = 0;
    for (int i = 0; i < SAFETY_TOOL_SPHERES; ++i) {
        ToolSphere s;
        // A slot that the call leaves untouched then has radius 0 and is skipped below.
        memset(&s, 0, sizeof(s));
        libalgo_get_tool_envelope(i, &s);
        if (fabsf(s.radius) > 1e-6f)
            tool_spheres_para[n++] = s;
    }
    return n;
}

// Turn by theta and shift by d about the old z, then shift by a and turn by alpha about the new x.
// The shift a is therefore rotated by theta, giving a * ct and a * st in the last column.
Matrix standard_dh(float theta, float d, float a, float alpha)
{
    const float ct = cosf(theta), st = sinf(theta);
    const float ca = cosf(alpha), sa = sinf(alpha);
    Matrix T = T_eye();
    T.data[0][0] = ct;
    T.data[0][1] = -st * ca;
    T.data[0][2] = st * sa;
    T.data[0][3] = a * ct;
    T.data[1][0] = st;
    T.data[1][1] = ct * ca;
    T.data[1][2] = -ct * sa;
    T.data[1][3] = a * st;
    T.data[2][0] = 0.0f;
    T.data[2][1] = sa;
    T.data[2][2] = ca;
    T.data[2][3] = d;
    return T;
}

// Here a and alpha act first, about the old x, and theta and d afterwards about the new z. So a
// stays unrotated while d is tilted: alpha = 90 degrees puts the origin at (a, -d, 0).
Matrix modified_dh(float theta, float d, float a, float alpha)
{
    const float ct = cosf(theta), st = sinf(theta);
    const float ca = cosf(alpha), sa = sinf(alpha);
    Matrix T = T_eye();
    T.data[0][0] = ct;
    T.data[0][1] = -st;
    T.data[0][2] = 0.0f;
    T.data[0][3] = a;
    T.data[1][0] = st * ca;
    T.data[1][1] = ct * ca;
    T.data[1][2] = -sa;
    T.data[1][3] = -sa * d;
    T.data[2][0] = st * sa;
    T.data[2][1] = ct * sa;
    T.data[2][2] = ca;
    T.data[2][3] = ca * d;
    return T;
}

// The DH builders overwrite only the upper three rows and rely on this for the bottom row 0 0 0 1
// and the size fields.
Matrix T_eye(void)
{
    Matrix T;
    memset(&T, 0, sizeof(T));
    T.irow = 4;
    T.iline = 4;
    for (int i = 0; i < 4; ++i)
        T.data[i][i] = 1.0f;
    return T;
}

// All six model entry points share this signature, because the fence models hold them as a
// function pointer.
ToolLinkInfo calc_all_end_points_VO65(const float* q, int count)
{
    return end_points(kVO65, q, count);
}

ToolLinkInfo calc_all_end_points_DI75(const float* q, int count)
{
    return end_points(kDI75, q, count);
}

ToolLinkInfo calc_all_end_points_ZUZ63OD(const float* q, int count)
{
    return end_points(kZUZ63OD, q, count);
}

ToolLinkInfo calc_all_end_points_ZOD65(const float* q, int count)
{
    return end_points(kZOD65, q, count);
}

ToolLinkInfo calc_all_end_points_RIV62(const float* q, int count)
{
    return end_points(kRIV62, q, count);
}

ToolLinkInfo calc_all_end_points_RAV72(const float* q, int count)
{
    return end_points(kRAV72, q, count);
}

}  // extern "C"
