// Self-collision of the arm and its tool: every pair of capsules that the
// joints can bring together, each against the sum of its two radii. Left
// out are only neighbours that meet at a joint by construction, and the
// tool's bodies among themselves, which the flange holds fixed.
#include "qvix_safety_self_collision.h"

#include "libalgo_interface.h"
#include "qvix_safety.h"

namespace {

const int kBodies = SAFETY_JOINT_CAPSULES + SAFETY_TOOL_SPHERES;

struct SelfModel {
    ToolLinkInfo (*end_points)(const float*, int);
    int arm_links;
    float joint_radius[SAFETY_JOINT_CAPSULES];
    float link_radius[5];
};

const SelfModel kVO65 = {calc_all_end_points_VO65, 4, {0.0405f, 0.034f, 0.03f, 0.03f},
                         {0.055f, 0.04f, 0.03f, 0.03f}};
const SelfModel kDI75 = {calc_all_end_points_DI75, 4, {0.0405f, 0.034f, 0.03f, 0.03f},
                         {0.055f, 0.04f, 0.03f, 0.03f}};
const SelfModel kZUZ63OD = {calc_all_end_points_ZUZ63OD, 4, {0.042f, 0.036f, 0.0285f, 0.0285f},
                            {0.055f, 0.042f, 0.035f, 0.029f}};
const SelfModel kZOD65 = {calc_all_end_points_ZOD65, 5, {0.042f, 0.036f, 0.035f, 0.0295f},
                          {0.055f, 0.045f, 0.0375f, 0.029f, 0.029f}};
const SelfModel kRIV62 = {calc_all_end_points_RIV62, 5, {0.033f, 0.033f, 0.0245f, 0.0245f},
                          {0.055f, 0.045f, 0.0375f, 0.029f, 0.029f}};
const SelfModel kRAV72 = {calc_all_end_points_RAV72, 4, {0.045f, 0.045f, 0.032f, 0.032f},
                          {0.055f, 0.045f, 0.032f, 0.032f}};

// A distance that is not a number proves no clearance.
bool too_close(float distance, float reach)
{
    return !(distance >= reach);
}

int check(const SelfModel& m, const float* q, int count)
{
    if (q == nullptr)
        return 0;
    if (count < 0)
        count = 0;
    if (count > SAFETY_TOOL_SPHERES)
        count = SAFETY_TOOL_SPHERES;
    const ToolLinkInfo tool = m.end_points(q, count);
    const int L = m.arm_links;

    float body[kBodies] = {0};
    float link[SAFETY_LINK_CAPSULES] = {0};
    for (int j = 0; j < SAFETY_JOINT_CAPSULES; ++j)
        body[j] = m.joint_radius[j];
    for (int k = 0; k < count; ++k)
        body[SAFETY_JOINT_CAPSULES + k] = tool_spheres_para[k].radius;
    for (int i = 0; i < L; ++i)
        link[i] = m.link_radius[i];
    for (int k = 0; k < tool.count; ++k)
        link[L + k] = tool.radius[k];

    // Joint capsules against the bodies two or more places further on; the
    // neighbours share a link and always overlap.
    const int bodies = SAFETY_JOINT_CAPSULES + count;
    for (int a = 0; a < SAFETY_JOINT_CAPSULES; ++a) {
        for (int b = a + 2; b < bodies; ++b) {
            const float d = b < SAFETY_JOINT_CAPSULES ? distance_ls2ls(PJA[a], PJB[a], PJA[b], PJB[b])
                                                      : distance_p2ls(PJA[b], PJA[a], PJB[a]);
            if (too_close(d, body[a] + body[b]))
                return 0;
        }
    }

    for (int i = 0; i < L; ++i) {
        for (int j = 0; j < SAFETY_JOINT_CAPSULES; ++j) {
            if (j == i - 1 || j == i)
                continue;  // the capsules at the link's own ends
            if (too_close(distance_ls2ls(PLA[i], PLB[i], PJA[j], PJB[j]), link[i] + body[j]))
                return 0;
        }
        for (int k = 0; k < count; ++k) {
            const int b = SAFETY_JOINT_CAPSULES + k;
            if (too_close(distance_p2ls(PJA[b], PLA[i], PLB[i]), link[i] + body[b]))
                return 0;
        }
        if (i == L - 1)
            break;  // the last arm link carries the tool
        for (int t = 0; t < tool.count; ++t) {
            if (too_close(distance_ls2ls(PLA[i], PLB[i], PLA[L + t], PLB[L + t]), link[i] + link[L + t]))
                return 0;
        }
    }

    // Arm links two or more places apart; neighbours share a joint.
    for (int i = 0; i < L; ++i)
        for (int j = i + 2; j < L; ++j)
            if (too_close(distance_ls2ls(PLA[i], PLB[i], PLA[j], PLB[j]), link[i] + link[j]))
                return 0;

    // Tool links against the joint capsules the arm can swing into them;
    // the flange capsule carries the tool.
    for (int t = 0; t < tool.count; ++t)
        for (int j = 0; j < SAFETY_JOINT_CAPSULES - 1; ++j)
            if (too_close(distance_ls2ls(PLA[L + t], PLB[L + t], PJA[j], PJB[j]), link[L + t] + body[j]))
                return 0;
    return 1;
}

}  // namespace

extern "C" {

int isCollision_self_tool(const float* q)
{
    const int type = libalgo_get_robot_type();
    const int count = update_ToolSpheresModel();
    int clear;
    switch (type) {
    case VO65:
        clear = isCollision_self_tool_VO65(q, count);
        break;
    case DI75:
        clear = isCollision_self_tool_DI75(q, count);
        break;
    case ZUZ63OD:
    case DOD63UV:
        clear = isCollision_self_tool_ZUZ63OD(q, count);
        break;
    case ZOD65:
    case RIV62:
    case ZAD63:
        clear = isCollision_self_tool_ZOD65(q, count);
        break;
    case RAV72:
        clear = isCollision_self_tool_RAV72(q, count);
        break;
    default:
        return 1;  // no envelope for this model
    }
    return clear == 1 ? 1 : 0;
}

int isCollision_self_tool_VO65(const float* q, int count)
{
    return check(kVO65, q, count);
}

int isCollision_self_tool_DI75(const float* q, int count)
{
    return check(kDI75, q, count);
}

int isCollision_self_tool_ZUZ63OD(const float* q, int count)
{
    return check(kZUZ63OD, q, count);
}

int isCollision_self_tool_ZOD65(const float* q, int count)
{
    const int type = libalgo_get_robot_type();
    return check(type == ZOD65 || type == ZAD63 ? kZOD65 : kRIV62, q, count);
}

int isCollision_self_tool_RAV72(const float* q, int count)
{
    return check(kRAV72, q, count);
}

}  // extern "C"
