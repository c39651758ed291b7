// Virtual walls: the configuration record, the per-model agent tables and
// the arming of agents.
#include <string.h>

#include "libalgo_interface.h"
#include "qvix_safety_global.h"
#include "qvix_virtualWall.h"

// Shared state of both halves of the feature: the setup calls below fill it, and the force code
// reads walls, gains, offsets and flags straight from it. There is no locking here, so a setup
// call must not overlap a force computation.
VirtualWallObj virtualWallObj;

namespace {

// Corner signs about the box centre. The order is a contract with the box controller, which takes
// V4 - V0, V1 - V0 and V3 - V0 as the -x, +y and -z edges. Reordering the rows would turn the
// inward pushes of the faces around.
const float factory_cuboidModel_vertexIndex[8][3] = {
    {+1, -1, +1}, {+1, +1, +1}, {+1, +1, -1}, {+1, -1, -1},
    {-1, -1, +1}, {-1, +1, +1}, {-1, +1, -1}, {-1, -1, -1},
};

// Radii in metres, indexed by link agent. Agents 2k and 2k + 1 sit on link frame k and share a
// radius in all these tables. The zeros at the end fill places that have no link agent on this
// arm.
const float factory_VO65_extend_agent_sphere_radius[16] = {0.05f, 0.05f, 0.05f, 0.05f, 0.04f, 0.04f, 0.035f, 0.035f,
                                                           0.03f, 0.03f, 0.03f, 0.03f, 0.0f,  0.0f,  0.0f,   0.0f};
const float factory_DI75_extend_agent_sphere_radius[16] = {0.05f, 0.05f,  0.05f,  0.05f, 0.05f, 0.05f,
                                                           0.04f, 0.04f,  0.035f, 0.035f, 0.03f, 0.03f,
                                                           0.03f, 0.03f,  0.0f,   0.0f};
const float factory_ZUZ63OD_extend_agent_sphere_radius[16] = {0.045f, 0.045f, 0.045f, 0.045f, 0.045f, 0.045f,
                                                              0.045f, 0.045f, 0.035f, 0.035f, 0.03f,  0.03f,
                                                              0.0f,   0.0f,   0.0f,   0.0f};
const float factory_ZOD65_extend_agent_sphere_radius[16] = {0.045f, 0.045f, 0.045f, 0.045f, 0.045f, 0.045f,
                                                            0.03f,  0.03f,  0.03f,  0.03f,  0.03f,  0.03f,
                                                            0.0f,   0.0f,   0.0f,   0.0f};
const float factory_RIV62_extend_agent_sphere_radius[16] = {0.035f, 0.035f, 0.035f, 0.035f, 0.035f, 0.035f,
                                                            0.025f, 0.025f, 0.025f, 0.025f, 0.025f, 0.025f,
                                                            0.0f,   0.0f,   0.0f,   0.0f};
const float factory_RAV72_extend_agent_sphere_radius[16] = {0.04f, 0.04f, 0.04f, 0.04f, 0.04f, 0.04f, 0.04f, 0.04f,
                                                            0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.0f,  0.0f};

// Signed shift in metres of an agent from its link frame's origin, along the axis that the force
// code's axis table picks. Agents which that table puts at the origin have 0.0 here, so a value
// changed there would have no effect.
const float factory_VO65_extend_agent_sphere_offset[16] = {-0.083f, 0.0f,   -0.035f, 0.015f, -0.045f, 0.02f,
                                                           -0.13f,  -0.08f, -0.035f, 0.02f,  -0.07f,  -0.03f,
                                                           0.0f,    0.0f,   0.0f,    0.0f};
const float factory_DI75_extend_agent_sphere_offset[16] = {0.083f, 0.0f,  -0.035f, 0.015f, 0.13f, 0.08f,
                                                           -0.045f, 0.02f, 0.13f,  0.08f,  -0.035f, 0.02f,
                                                           -0.07f, -0.03f, 0.0f,   0.0f};
const float factory_ZUZ63OD_extend_agent_sphere_offset[16] = {-0.083f, 0.0f,    -0.09f,  0.0f, -0.08f, 0.0f,
                                                              -0.405f, -0.305f, -0.058f, 0.0f, -0.07f, -0.03f,
                                                              0.0f,    0.0f,    0.0f,    0.0f};
const float factory_ZOD65_extend_agent_sphere_offset[16] = {-0.083f, 0.0f, -0.07f,  -0.015f, -0.055f, 0.015f,
                                                            0.095f,  0.0f, -0.015f, 0.0f,    -0.04f,  -0.03f,
                                                            0.0f,    0.0f, 0.0f,    0.0f};
const float factory_RIV62_extend_agent_sphere_offset[16] = {-0.04f, 0.0f, -0.06f,  -0.005f, -0.06f, 0.0f,
                                                            0.065f, 0.0f, -0.015f, 0.0f,    -0.04f, -0.025f,
                                                            0.0f,   0.0f, 0.0f,    0.0f};
const float factory_RAV72_extend_agent_sphere_offset[16] = {-0.08f, 0.0f,   -0.005f, 0.005f, -0.18f, -0.06f,
                                                            -0.01f, 0.005f, -0.18f,  -0.06f, -0.01f, 0.01f,
                                                            -0.07f, -0.03f, 0.0f,    0.0f};

// Arming tables: 1 = the agent may be armed.
const int FTSensorDragTeaching_factory_VO65_agent_crashParam[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                    0, 1, 0, 0, 1, 1, 1, 1, 1, 0};
// On the seven-axis arms the last link frame carries agents 12 and 13, so the flange-side entry is
// 13 here, where the six-axis table above uses 11.
const int FTSensorDragTeaching_factory_DI75_agent_crashParam[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                    0, 0, 0, 1, 1, 1, 1, 1, 1, 0};
const int DynDragTeaching_factory_VO65_agent_crashParam[20] = {0, 0, 0, 0, 1, 1, 0, 0, 1, 1,
                                                               0, 1, 0, 0, 1, 1, 1, 1, 1, 0};
const int DynDragTeaching_factory_ZOD65_agent_crashParam[20] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 0,
                                                                0, 1, 0, 0, 1, 1, 1, 1, 1, 0};
const int DynDragTeaching_factory_DI75_agent_crashParam[20] = {0, 0, 0, 0, 0, 0, 1, 1, 0, 0,
                                                               1, 1, 0, 1, 1, 1, 1, 1, 1, 0};
const int DynDragTeaching_factory_RAV72_agent_crashParam[20] = {0, 0, 0, 0, 0, 0, 1, 1, 0, 0,
                                                                1, 1, 1, 1, 1, 1, 1, 1, 1, 0};

// These masks are ANDed with an arming table, so a 1 here can't arm an agent that the table leaves
// at 0. Entry 19, for example, is 1 in all three masks but 0 in all the arming tables, and so
// stays unarmed.
const int CrashObject_wholeRobot[20] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const int CrashObject_onlyTCP_dof6[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1};
const int CrashObject_onlyTCP_dof7[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};

// Bundles what differs between arm models, so that supporting another model means one more record
// and one more case in agent_model. The pointers refer to constant tables in this namespace and
// own nothing.
struct AgentModel {
    const float* radius;
    const float* offset;
    // Index of the first agent on the last link frame: 10 on six-axis arms (frame 5) and 12 on
    // seven-axis arms (frame 6).
    int sensor_entry;         // offset entry replaced by the sensor's length
    const float* sensor_offset; // _ZF, _SF, ISF
    // Gains are kept per drag type because the force code also scales the stiffness by drag type.
    // The two sets can't be swapped for each other.
    WallSpringDamper ft_gain;
    WallSpringDamper dyn_gain;
    const int* ft_arming;
    const int* dyn_arming;
};

// Indexed by sensor type minus _ZF, so the order of the three values has to follow the order of
// the sensor enum.
const float kLongSensorOffsets[3] = {-0.078f, -0.0985f, -0.0872f};
const float kShortSensorOffsets[3] = {-0.048f, -0.0685f, -0.0572f};

const AgentModel kVO65 = {factory_VO65_extend_agent_sphere_radius, factory_VO65_extend_agent_sphere_offset, 10,
                          kLongSensorOffsets, {5.0f, 270.0f}, {50.0f, 3000.0f},
                          FTSensorDragTeaching_factory_VO65_agent_crashParam,
                          DynDragTeaching_factory_VO65_agent_crashParam};
const AgentModel kDI75 = {factory_DI75_extend_agent_sphere_radius, factory_DI75_extend_agent_sphere_offset, 12,
                          kLongSensorOffsets, {5.0f, 250.0f}, {50.0f, 2500.0f},
                          FTSensorDragTeaching_factory_DI75_agent_crashParam,
                          DynDragTeaching_factory_DI75_agent_crashParam};
const AgentModel kZUZ63OD = {factory_ZUZ63OD_extend_agent_sphere_radius, factory_ZUZ63OD_extend_agent_sphere_offset,
                             10, kLongSensorOffsets, {5.0f, 250.0f}, {5.0f, 3000.0f},
                             FTSensorDragTeaching_factory_VO65_agent_crashParam,
                             DynDragTeaching_factory_VO65_agent_crashParam};
const AgentModel kZOD65 = {factory_ZOD65_extend_agent_sphere_radius, factory_ZOD65_extend_agent_sphere_offset, 10,
                           kShortSensorOffsets, {5.0f, 260.0f}, {10.0f, 2000.0f},
                           FTSensorDragTeaching_factory_VO65_agent_crashParam,
                           DynDragTeaching_factory_ZOD65_agent_crashParam};
// With both gains at zero the walls still report contact and depth for this arm, but the computed
// push is zero in either drag type.
const AgentModel kRIV62 = {factory_RIV62_extend_agent_sphere_radius, factory_RIV62_extend_agent_sphere_offset, 10,
                           kShortSensorOffsets, {0.0f, 0.0f}, {0.0f, 0.0f},
                           FTSensorDragTeaching_factory_VO65_agent_crashParam,
                           DynDragTeaching_factory_ZOD65_agent_crashParam};
const AgentModel kRAV72 = {factory_RAV72_extend_agent_sphere_radius, factory_RAV72_extend_agent_sphere_offset, 12,
                           kLongSensorOffsets, {0.0f, 0.0f}, {5.0f, 3000.0f},
                           FTSensorDragTeaching_factory_DI75_agent_crashParam,
                           DynDragTeaching_factory_RAV72_agent_crashParam};

// Maps a robot type to its record; some types share one, as ZAD63 does with ZOD65. A null result
// is the signal for an unsupported arm, and update_robotAgentModel turns it into -8.
const AgentModel* agent_model(int robot)
{
    switch (robot) {
    case VO65: return &kVO65;
    case DI75: return &kDI75;
    case ZUZ63OD:
    case DOD63UV: return &kZUZ63OD;
    case ZOD65:
    case ZAD63: return &kZOD65;
    case RIV62: return &kRIV62;
    case RAV72: return &kRAV72;
    default: return nullptr;
    }
}

// Together with six_axis_tcp_mask this covers all the types agent_model knows. A type added there
// needs a place in one of the two, or the TCP choice would leave its agents unmasked.
bool seven_axis_tcp_mask(int robot)
{
    return robot == DI75 || robot == RAV72;
}

bool six_axis_tcp_mask(int robot)
{
    return robot == VO65 || robot == ZUZ63OD || robot == ZOD65 || robot == RIV62 || robot == ZAD63 ||
           robot == DOD63UV;
}

// Status rule: joint-torque drag only counts a penetration of more than 1 cm.
int reported_status(const float q[7])
{
    // Entries of unarmed agents come back as 0, so they can't trip the threshold below.
    float depths[VIRTUAL_WALL_AGENTS];
    int status = 0;
    getRobotStatusAboutVirtualWall(q, depths, &status);
    if (virtualWallObj.dragType != DYN_DRAG_TEACHING)
        return status;
    // The status from the call is dropped here, since it is already 1 at first touch. An armed
    // agent 0.008 deep gives 0, one 0.02 deep gives 1. The 1e-6 margin keeps rounding at exactly
    // 0.01 from counting.
    for (int i = 0; i < VIRTUAL_WALL_AGENTS; ++i)
        if (virtualWallObj.agentCrashFlag[i] == 1 && depths[i] - 0.01f > 1e-6f)
            return 1;
    return 0;
}

}  // namespace

extern "C" {

// Puts the shared state back to a known start: no robot, no agent armed, no wall size. It has to
// run before update_cuboidModel, which needs the corner signs copied here.
void initVirtualWallGlobalVariables(void)
{
    memset(&virtualWallObj, 0, sizeof(virtualWallObj));
    memcpy(virtualWallObj.cuboidModel.vertexSign, factory_cuboidModel_vertexIndex,
           sizeof(factory_cuboidModel_vertexIndex));
    // One millimetre. Depths smaller than this are treated as zero by the wall controllers, and
    // the summed force skips agents that are not deeper than it.
    virtualWallObj.deadband = 0.001f;
    virtualWallObj.crashObject = CRASH_OBJECT_ONLY_TCP;
}

int update_virtualWallType(int type)
{
    // The cast folds both range checks into one: -1 becomes the largest unsigned value and is
    // refused along with 2 and above. The stored type stays as it was on refusal.
    if (static_cast<unsigned>(type) > 1u)
        return -7;
    virtualWallObj.wallType = type;
    return 0;
}

int update_virtualWallDragScope(int scope)
{
    if (static_cast<unsigned>(scope) > 1u)
        return -13;
    virtualWallObj.dragScope = scope;
    return 0;
}

// Loads the record of the connected arm into the shared state and makes dragType the active drag
// type. It returns -8 for an unsupported arm and -11 for an unknown drag type. In the second case
// robotType and the offsets are already written, while arming, gains, drag type and radii keep
// their earlier values.
int update_robotAgentModel(int dragType)
{
    virtualWallObj.robotType = libalgo_get_robot_type();
    const int sensor = libalgo_get_sensor_type();
    const AgentModel* m = agent_model(virtualWallObj.robotType);
    if (m == nullptr)
        return -8;
    // The length is that of the destination, so an offset table must have at least as many entries
    // as agentOffset.
    memcpy(virtualWallObj.agentOffset, m->offset, sizeof(virtualWallObj.agentOffset));
    // Has to follow the copy above, which would otherwise overwrite it. On a VO65 with the second
    // sensor type, entry 10 goes from -0.07 to -0.0985. Any other sensor type leaves the table's
    // own value in place.
    if (sensor >= _ZF && sensor <= ISF)
        virtualWallObj.agentOffset[m->sensor_entry] = m->sensor_offset[sensor - _ZF];

    const int* arming = nullptr;
    if (dragType == FT_SENSOR_DRAG_TEACHING) {
        arming = m->ft_arming;
        virtualWallObj.springDamper = m->ft_gain;
    } else if (dragType == DYN_DRAG_TEACHING) {
        arming = m->dyn_arming;
        virtualWallObj.springDamper = m->dyn_gain;
    } else {
        return -11;
    }
    // This only says which agents are eligible. Nothing pushes until agentCrashFlag is set, by
    // update_agentCrashController_crashObject or setVirtualWallAgentCrashController.
    memcpy(virtualWallObj.agentCrashParam, arming, sizeof(virtualWallObj.agentCrashParam));
    virtualWallObj.dragType = dragType;
    // Stops at the link agents, because the radii of the tool spheres come from
    // update_robotAgentToolModel.
    for (int i = 0; i < VIRTUAL_WALL_LINK_AGENTS; ++i)
        virtualWallObj.agent[i].radius = m->radius[i];
    return 0;
}

// Reads the tool's envelope spheres. Run it before the arming step, which drops spheres that are
// not enabled, and again after a tool change, since the values are copied.
void update_robotAgentToolModel(void)
{
    for (int t = 0; t < VIRTUAL_WALL_TOOL_AGENTS; ++t) {
        ToolSphere s;
        // Clearing first means that a sphere the library doesn't fill in reads as radius 0 and so
        // ends up disabled.
        memset(&s, 0, sizeof(s));
        libalgo_get_tool_envelope(t, &s);
        ToolAgent& a = virtualWallObj.toolAgent[t];
        a.enabled = s.radius > 1e-6f ? 1 : 0;
        a.radius = s.radius;
        // The centre is kept in tool coordinates; the kinematics moves it through the tool frame
        // for the pose at hand.
        a.centre.x = s.x;
        a.centre.y = s.y;
        a.centre.z = s.z;
        // The wall controllers take the radius from agent[], not from toolAgent[], so both copies
        // must be kept equal.
        virtualWallObj.agent[VIRTUAL_WALL_TOOL_AGENT_FIRST + t].radius = s.radius;
    }
}

void update_virtualWallCentrePoint(const Pos* p)
{
    if (p != nullptr)
        virtualWallObj.centrePoint = *p;
}

// Builds the corners as centre plus or minus half the size, along the axes of the coordinate
// frame. With centre x 0.5 and size 0.4, corner 0 gets x 0.7 and corner 4 gets x 0.3. A null
// argument leaves the old box. A zero size puts opposite faces together, which the box controller
// handles with fixed directions.
void update_cuboidModel(const Pos* centre, const float size[3])
{
    if (centre == nullptr || size == nullptr)
        return;
    CuboidModel& c = virtualWallObj.cuboidModel;
    const float ctr[3] = {centre->x, centre->y, centre->z};
    for (int v = 0; v < 8; ++v) {
        float p[3];
        for (int a = 0; a < 3; ++a)
            p[a] = ctr[a] + 0.5f * size[a] * c.vertexSign[v][a];
        c.vertex[v].x = p[0];
        c.vertex[v].y = p[1];
        c.vertex[v].z = p[2];
    }
    c.centre = *centre;
    // The size is kept beside the corners because the force code compares it with the face
    // distances to tell inside from outside.
    memcpy(c.size, size, sizeof(c.size));
}

void update_sphereModel(const Pos* centre, float radius)
{
    if (centre == nullptr)
        return;
    virtualWallObj.sphereModel.centre = *centre;
    virtualWallObj.sphereModel.radius = radius;
}

// Derives the armed flags from eligibility, the chosen mask and the tool spheres present, without
// looking at the pose. A VO65 in joint-torque drag has 4, 5, 8, 9, 11 and 14 to 18 eligible; the
// TCP mask leaves 11 and 14 to 18, less any disabled tool spheres. It relies on robotType,
// agentCrashParam and toolAgent being set already.
int update_agentCrashController_crashObject(int crashObject)
{
    int armed[VIRTUAL_WALL_AGENTS];
    // Work happens on a copy, so the -12 return leaves the armed flags and the stored choice
    // untouched.
    memcpy(armed, virtualWallObj.agentCrashParam, sizeof(armed));
    const int* mask = nullptr;
    if (crashObject == CRASH_OBJECT_WHOLE_ROBOT)
        mask = CrashObject_wholeRobot;
    else if (crashObject == CRASH_OBJECT_ONLY_TCP) {
        if (six_axis_tcp_mask(virtualWallObj.robotType))
            mask = CrashObject_onlyTCP_dof6;
        else if (seven_axis_tcp_mask(virtualWallObj.robotType))
            mask = CrashObject_onlyTCP_dof7;
    } else {
        return -12;
    }
    if (mask != nullptr)
        for (int i = 0; i < VIRTUAL_WALL_AGENTS; ++i)
            armed[i] = (armed[i] != 0 && mask[i] != 0) ? 1 : 0;
    // Runs after the mask, so that choosing the whole robot can't arm a tool sphere that has no
    // size.
    for (int t = 0; t < VIRTUAL_WALL_TOOL_AGENTS; ++t) {
        int& e = armed[VIRTUAL_WALL_TOOL_AGENT_FIRST + t];
        e = (virtualWallObj.toolAgent[t].enabled == 1 && e != 0) ? 1 : 0;
    }
    virtualWallObj.crashObject = crashObject;
    memcpy(virtualWallObj.agentCrashFlag, armed, sizeof(armed));
    return 0;
}

// Evaluates the armed agents at pose q and changes no shared state. The status is 1 as soon as one
// agent is in contact, even if its depth was rounded down to 0 by the deadband. depths must hold
// one entry per agent; status may be null.
void getRobotStatusAboutVirtualWall(const float q[7], float depths[VIRTUAL_WALL_AGENTS], int* status)
{
    Pos points[8];
    float J[7][6][7];
    Pos centres[VIRTUAL_WALL_AGENTS];
    memset(points, 0, sizeof(points));
    memset(J, 0, sizeof(J));
    memset(centres, 0, sizeof(centres));
    // The Jacobians are not used here, but the call fills them regardless and needs somewhere to
    // put them.
    getJointTranslationAndJacobMatrix(q, points, J[0], J[1], J[2], J[3], J[4], J[5], J[6], centres);
    // Depth and contact don't depend on speed, so a resting agent is enough for this test.
    const Pos still = {0.0f, 0.0f, 0.0f};
    int touching = 0;
    for (int i = 0; i < VIRTUAL_WALL_AGENTS; ++i) {
        depths[i] = 0.0f;
        if (virtualWallObj.agentCrashFlag[i] != 1)
            continue;
        Pos f = {0.0f, 0.0f, 0.0f};
        int contact = 0;
        float depth = 0.0f;
        virtualWallControl(&virtualWallObj.agent[i], &centres[i], &still, &f, &contact, &depth);
        depths[i] = depth;
        if (contact)
            ++touching;
    }
    if (status != nullptr)
        *status = touching > 0 ? 1 : 0;
}

// Re-arms the eligible agents by pose: clear of the wall means armed, touching means left out. In
// a sphere wall of radius 0.5, an agent of radius 0.05 is armed at 0.40 from the centre but not at
// 0.47, where only 0.03 of room is left.
void setVirtualWallAgentCrashController(const float q[7])
{
    Pos points[8];
    float J[7][6][7];
    Pos centres[VIRTUAL_WALL_AGENTS];
    memset(points, 0, sizeof(points));
    memset(J, 0, sizeof(J));
    memset(centres, 0, sizeof(centres));
    getJointTranslationAndJacobMatrix(q, points, J[0], J[1], J[2], J[3], J[4], J[5], J[6], centres);
    const Pos still = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < VIRTUAL_WALL_AGENTS; ++i) {
        // Agents that are not eligible are skipped without a write, so their flag keeps its
        // earlier value.
        if (virtualWallObj.agentCrashParam[i] != 1)
            continue;
        // A tool sphere that is not there has no centre: it must not push.
        const int t = i - VIRTUAL_WALL_TOOL_AGENT_FIRST;
        // t is negative for link agents and may lie past the last tool sphere, so both bounds are
        // tested before it indexes toolAgent.
        if (t >= 0 && t < VIRTUAL_WALL_TOOL_AGENTS && virtualWallObj.toolAgent[t].enabled != 1) {
            virtualWallObj.agentCrashFlag[i] = 0;
            continue;
        }
        Pos f = {0.0f, 0.0f, 0.0f};
        int contact = 0;
        float depth = 0.0f;
        virtualWallControl(&virtualWallObj.agent[i], &centres[i], &still, &f, &contact, &depth);
        // An agent already at the wall would be pushed at once: leave it out.
        virtualWallObj.agentCrashFlag[i] = contact ? 0 : 1;
    }
}

// Arms for a tool position instead of a joint pose. If no joint solution is found, the flags stay
// as they were and the solver's code is returned.
int update_agentCrashController(const Pos* toolPos)
{
    float q[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const int r = getJointPosFormToolPos(toolPos, q);
    if (r == 0)
        setVirtualWallAgentCrashController(q);
    return r;
}

void update_agentCrashController_jointPos(const float q[7])
{
    setVirtualWallAgentCrashController(q);
}

// Sets up a wall from scratch in a fixed order: model and tool data first, then geometry, then
// arming, which reads the first two. Everything is reset at the start, even for a null p, and the
// flags are written in the last step that can fail, so any error return leaves no agent armed and
// the wall force at zero.
int libalgo_set_virtual_wall_param(VirtualWallParam* p)
{
    initVirtualWallGlobalVariables();
    if (p == nullptr)
        return -7;
    int r = update_virtualWallType(p->wallType);
    if (r != 0)
        return r;
    r = update_virtualWallDragScope(p->dragScope);
    if (r != 0)
        return r;
    r = update_robotAgentModel(p->dragType);
    if (r != 0)
        return r;
    update_robotAgentToolModel();
    update_virtualWallCentrePoint(&p->centrePoint);
    // Both shapes are built around the same centre whatever the wall type; wallType decides later
    // which of them is used.
    update_cuboidModel(&p->centrePoint, p->cuboidSize);
    update_sphereModel(&p->centrePoint, p->sphereRadius);
    r = update_agentCrashController_crashObject(p->crashObject);
    if (r != 0)
        return r;
    float q[7];
    getJointPosFormRobot(q);
    // Comes after arming because unarmed agents are not counted. The caller's record is changed in
    // this one field.
    p->robotStatus = reported_status(q);
    return 0;
}

// Copies the settings out and works out robotStatus afresh from the joint feedback, so two calls
// in a row can differ in that field. A null p is accepted and gives 0.
int libalgo_get_virtual_wall_param(VirtualWallParam* p)
{
    if (p == nullptr)
        return 0;
    p->dragType = virtualWallObj.dragType;
    p->crashObject = virtualWallObj.crashObject;
    p->dragScope = virtualWallObj.dragScope;
    p->wallType = virtualWallObj.wallType;
    p->centrePoint = virtualWallObj.centrePoint;
    memcpy(p->cuboidSize, virtualWallObj.cuboidModel.size, sizeof(p->cuboidSize));
    p->sphereRadius = virtualWallObj.sphereModel.radius;
    float q[7];
    getJointPosFormRobot(q);
    p->robotStatus = reported_status(q);
    return 0;
}

}  // extern "C"
