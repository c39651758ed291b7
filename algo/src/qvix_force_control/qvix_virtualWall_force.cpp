// Virtual walls: link frames, agent centres and Jacobians, the sphere and box
// wall controllers, the summed wall force and its entry points.
#include <math.h>
#include <string.h>

#include "dyn_data.h"
#include "libalgo_interface.h"
#include "qvix_ikine.h"
#include "qvix_ikine_global.h"
#include "qvix_kinematics.h"
#include "qvix_mathfuncs.h"
#include "qvix_virtualWall.h"

namespace {

// Picks both the number of links, 6 or 7, and the way link transforms are built. NO_CHAIN stands
// for an unsupported arm, for which points, centres and forces come out as zero.
enum Chain { NO_CHAIN, MDH6, MDH7, SDH7 };

// The types listed here must match those in agent_axes, whose result is indexed without a null
// test once a chain has been found.
Chain chain_of(int robot)
{
    switch (robot) {
    case VO65:
    case ZUZ63OD:
    case ZOD65:
    case RIV62:
    case ZAD63:
    case DOD63UV: return MDH6;
    case RAV72: return MDH7;
    case DI75: return SDH7;
    default: return NO_CHAIN;
    }
}

bool has_force_model(int robot)
{
    return chain_of(robot) != NO_CHAIN;
}

// Spring gain factor per drag type; 0 means no push is computed.
float gain_factor(int dragType)
{
    // Multiplies the stiffness alone; the damping term is left unscaled.
    if (dragType == FT_SENSOR_DRAG_TEACHING)
        return 3.0f;
    if (dragType == DYN_DRAG_TEACHING)
        return 1.0f;
    return 0.0f;
}

// When this is false the controllers still report contact and depth, and just the push becomes
// zero.
bool computes_magnitude()
{
    return has_force_model(virtualWallObj.robotType) && gain_factor(virtualWallObj.dragType) != 0.0f;
}

// Where a link agent sits: on link frame agent / 2, shifted along one of its
// axes (0 x, 1 y, 2 z), at its origin (-1) or not at all (-2).
const int kOrigin = -1;
// An agent marked this way keeps its centre at the zero point, so the arming tables must hold 0
// for it, as they do for agents 12 and 13 on six-axis arms.
const int kNone = -2;
// Example: agent 6 belongs to frame 3, and axis 2 with the VO65 offset of -0.13 puts its centre
// 0.13 m back along that frame's z axis.
const signed char kAgentAxisVO65[14] = {2, kOrigin, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, kNone, kNone};
const signed char kAgentAxisDI75[14] = {1, kOrigin, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
const signed char kAgentAxisZUZ63OD[14] = {2, kOrigin, 2, kOrigin, 2, kOrigin, 2, 2, 2, kOrigin, 2, 2, kNone, kNone};
const signed char kAgentAxisZOD65[14] = {2, kOrigin, 2, 2, 2, 2, 2, kOrigin, 1, kOrigin, 2, 2, kNone, kNone};
const signed char kAgentAxisRAV72[14] = {2, kOrigin, 2, 2, 2, 2, 0, 0, 2, 2, 2, 2, 2, 2};

const signed char* agent_axes(int robot)
{
    switch (robot) {
    case VO65: return kAgentAxisVO65;
    case DI75: return kAgentAxisDI75;
    case ZUZ63OD:
    case DOD63UV: return kAgentAxisZUZ63OD;
    case ZOD65:
    case RIV62:
    case ZAD63: return kAgentAxisZOD65;
    case RAV72: return kAgentAxisRAV72;
    default: return nullptr;
    }
}

Pos sub(const Pos& a, const Pos& b)
{
    return Pos{a.x - b.x, a.y - b.y, a.z - b.z};
}

Pos crossp(const Pos& a, const Pos& b)
{
    return Pos{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dotp(const Pos& a, const Pos& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float norm(const Pos& a)
{
    return sqrtf(dotp(a, a));
}

Pos scaled(const Pos& a, float k)
{
    return Pos{a.x * k, a.y * k, a.z * k};
}

// Moves a point, translation included. Directions and forces go through rotate instead, which
// leaves the fourth column out.
Pos apply(const Matrix& T, const Pos& p)
{
    return Pos{T.data[0][0] * p.x + T.data[0][1] * p.y + T.data[0][2] * p.z + T.data[0][3],
               T.data[1][0] * p.x + T.data[1][1] * p.y + T.data[1][2] * p.z + T.data[1][3],
               T.data[2][0] * p.x + T.data[2][1] * p.y + T.data[2][2] * p.z + T.data[2][3]};
}

Pos column(const Matrix& T, int c)
{
    return Pos{T.data[0][c], T.data[1][c], T.data[2][c]};
}

Pos rotate(const Matrix& R, const Pos& v)
{
    return Pos{R.data[0][0] * v.x + R.data[0][1] * v.y + R.data[0][2] * v.z,
               R.data[1][0] * v.x + R.data[1][1] * v.y + R.data[1][2] * v.z,
               R.data[2][0] * v.x + R.data[2][1] * v.y + R.data[2][2] * v.z};
}

// Rows 0 to 2 are the linear part and rows 3 to 5 the angular part. The speed and torque helpers
// below rely on this split and read just the first three.
void set_column(MAT6X7 J, int j, const Pos& lin, const Pos& ang)
{
    J[0][j] = lin.x;
    J[1][j] = lin.y;
    J[2][j] = lin.z;
    J[3][j] = ang.x;
    J[4][j] = ang.y;
    J[5][j] = ang.z;
}

// Present joint state: user angles and twice the feedback velocity.
void current_state(float q[7], float dq[7])
{
    RobotState fb;
    memset(&fb, 0, sizeof(fb));
    libalgo_get_robot_feedback_data(&fb);
    DH dh;
    libalgo_get_dh_value(&dh);
    for (int j = 0; j < 7; ++j) {
        // The offset removed here is added again in getJointTranslationAndJacobMatrix, so the two
        // must stay in step. Raw feedback angles passed there would count it twice.
        q[j] = fb.fb_position[j] - dh.offset[j];
        if (dq != nullptr)
            dq[j] = 2.0f * fb.fb_velocity[j];
    }
}

struct Kinematics {
    Pos points[8];
    float J[7][6][7]; // J(last), J(p0) .. J(p5)
    Pos centres[VIRTUAL_WALL_AGENTS];
};

// Clearing first matters: the kinematics writes just the columns of joints that move a point, and
// on six-axis arms it doesn't touch J(p5) at all.
void compute(const float q[7], Kinematics& k)
{
    memset(&k, 0, sizeof(k));
    getJointTranslationAndJacobMatrix(q, k.points, k.J[0], k.J[1], k.J[2], k.J[3], k.J[4], k.J[5], k.J[6],
                                      k.centres);
}

// Jacobian and joint count an agent moves with.
void agent_link(const Kinematics& k, int agent, int robot, const float (**J)[7], int* n)
{
    // Agents 0 to 9 map to link points 0 to 4: agent 6 uses J(p3) with 4 joints. Agents 10 and 11
    // use p5 with 6 joints on seven-axis arms but the last link on six-axis arms. All higher
    // agents, tool spheres and TCP included, move with the last link.
    if (agent < 10) {
        *J = k.J[1 + agent / 2];
        *n = agent / 2 + 1;
    } else if (agent < 12 && (robot == DI75 || robot == RAV72)) {
        *J = k.J[6];
        *n = 6;
    } else {
        *J = k.J[0];
        *n = 7;
    }
}

}  // namespace

extern "C" {

Matrix MAT4X4_eye(void)
{
    return unit_matrix(4);
}

// Column 3 of a homogeneous transform is the origin and column 2 the z axis. Either output may be
// null if it isn't wanted.
void getTMatrixParam(Matrix t, Pos* origin, Pos* zaxis)
{
    if (origin != nullptr)
        *origin = column(t, 3);
    if (zaxis != nullptr)
        *zaxis = column(t, 2);
}

// Walks the chain once for pose q and derives link points, their Jacobians and the agent centres
// from the same frames. linkPoint 0 to 6 are frame origins, with 6 at zero on six-axis arms, and 7
// is the tool tip. Robot type, agent offsets and tool spheres come from the shared state, so
// update_robotAgentModel must have run before.
void getJointTranslationAndJacobMatrix(const float q[7], Pos linkPoint[8], MAT6X7 Jlast, MAT6X7 Jp0, MAT6X7 Jp1,
                                       MAT6X7 Jp2, MAT6X7 Jp3, MAT6X7 Jp4, MAT6X7 Jp5,
                                       Pos agentCentre[VIRTUAL_WALL_AGENTS])
{
    const int robot = virtualWallObj.robotType;
    const Chain chain = chain_of(robot);
    const Pos zero = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 8; ++i)
        linkPoint[i] = zero;
    for (int i = 0; i < VIRTUAL_WALL_AGENTS; ++i)
        agentCentre[i] = zero;
    // Points and centres are already zero at this stage, but the Jacobians are not written, which
    // is why callers clear them beforehand.
    if (chain == NO_CHAIN || q == nullptr)
        return;

    DH dh;
    libalgo_get_dh_value(&dh);
    Matrix tool, inst;
    libalgo_get_tool_cs_matrix(&tool);
    libalgo_get_robot_install_angle_matrix(&inst);
    float theta[ALGO_MAX_JOINTS] = {0.0f};
    for (int k = 0; k < 7; ++k)
        theta[k] = q[k] + dh.offset[k];

    const int links = chain == MDH6 ? 6 : 7;
    Matrix C[7];
    // Starting from the installation matrix makes all points and axes include the mounting, so a
    // tilted arm is tested against the wall where it really is.
    Matrix prev = inst;
    for (int k = 0; k < links; ++k) {
        const Matrix T = chain == SDH7 ? kin_get_SDH_Ti(k, &dh, theta) : kin_get_MDH_Ti(k, &dh, theta);
        C[k] = matrix_m(prev, T);
        prev = C[k];
    }
    const Matrix toolFrame = matrix_m(C[links - 1], tool);

    Pos p[7], z[7];
    for (int k = 0; k < 7; ++k) {
        p[k] = zero;
        z[k] = zero;
    }
    for (int k = 0; k < links; ++k)
        getTMatrixParam(C[k], &p[k], &z[k]);
    for (int k = 0; k < 7; ++k)
        linkPoint[k] = p[k];
    getTMatrixParam(toolFrame, &linkPoint[7], nullptr);

    float(*Jp[6])[7] = {Jp0, Jp1, Jp2, Jp3, Jp4, Jp5};
    if (chain == SDH7) {
        // Joint j turns about the z axis of the frame before it; joint 0 about
        // the installation frame's z axis through the base origin.
        const Pos zb = column(inst, 2);
        // The last point goes to J(last) and the six before it to J(p0) to J(p5). Column j is the
        // joint axis crossed with the arm from that axis to the point, then the axis itself.
        for (int k = 0; k < 7; ++k) {
            float(*J)[7] = k == 6 ? Jlast : Jp[k];
            set_column(J, 0, crossp(zb, p[k]), zb);
            for (int j = 1; j <= k; ++j)
                set_column(J, j, crossp(z[j - 1], sub(p[k], p[j - 1])), z[j - 1]);
        }
    } else {
        // On six-axis arms the last link point's Jacobian is J(last) and J(p5)
        // is left as the caller gave it.
        for (int k = 0; k < links; ++k) {
            float(*J)[7] = (k == links - 1) ? Jlast : Jp[k];
            // In this convention joint j turns about its own frame's z axis, so j runs up to k.
            // The column for j = k has no lever arm and therefore a zero linear part.
            for (int j = 0; j <= k; ++j)
                set_column(J, j, crossp(z[j], sub(p[k], p[j])), z[j]);
        }
        // Users of J(last) loop over 7 joints on all arms; a zero column makes the missing joint
        // add no speed and take no torque.
        if (links == 6)
            for (int r = 0; r < 6; ++r)
                Jlast[r][6] = 0.0f;
    }

    const signed char* axes = agent_axes(robot);
    for (int i = 0; i < VIRTUAL_WALL_LINK_AGENTS; ++i) {
        const int f = i / 2;
        // Skipped agents keep the zero centre. The test on f also keeps the frame index inside the
        // frames that were computed.
        if (axes[i] == kNone || f >= links)
            continue;
        if (axes[i] == kOrigin)
            agentCentre[i] = p[f];
        else {
            const Pos a = column(C[f], axes[i]);
            const float o = virtualWallObj.agentOffset[i];
            agentCentre[i] = Pos{p[f].x + o * a.x, p[f].y + o * a.y, p[f].z + o * a.z};
        }
    }
    // A disabled sphere stays at the zero point, which is not a real position. Callers must check
    // the enabled state or the armed flag before using it.
    for (int t = 0; t < VIRTUAL_WALL_TOOL_AGENTS; ++t)
        if (virtualWallObj.toolAgent[t].enabled == 1)
            agentCentre[VIRTUAL_WALL_TOOL_AGENT_FIRST + t] = apply(toolFrame, virtualWallObj.toolAgent[t].centre);
    agentCentre[VIRTUAL_WALL_TCP_AGENT] = linkPoint[7];
}

// Linear speed of the Jacobian's point from the first n joints. The sum is built in a local, and n
// is capped at 7, the width of the matrix.
void getAgentLineSpeed(const MAT6X7 J, const float dq[7], Pos* v, int n)
{
    if (v == nullptr)
        return;
    float s[3] = {0.0f, 0.0f, 0.0f};
    if (n > 7)
        n = 7;
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < n; ++j)
            s[r] += J[r][j] * dq[j];
    *v = Pos{s[0], s[1], s[2]};
}

// Torque as the transposed linear Jacobian times F, with joints from n on set to zero. A column
// (0, 0.5, 0) and a force (0, 10, 0) give 5 for that joint. The angular rows are not needed, since
// a pure force at the point carries no moment.
void getAgentFVirtual_tau(const MAT6X7 J, const Pos* F, float tau[7], int n)
{
    if (n > 7)
        n = 7;
    for (int j = 0; j < 7; ++j)
        tau[j] = j < n ? J[0][j] * F->x + J[1][j] * F->y + J[2][j] * F->z : 0.0f;
}

float distance_point_to_point(const Pos* a, const Pos* b)
{
    return norm(sub(*a, *b));
}

// Distance from p to the plane through q with normal n, without a sign, so it can't tell which
// side p is on. n need not be of unit length: with n = (0, 0, 2), q at the origin and p at z = 3,
// k is 6 / 4 = 1.5 and the foot lands at z = 0, giving 3. A zero normal falls back to the distance
// to q.
float distance_point_to_surface(const Pos* n, const Pos* q, const Pos* p)
{
    const float nn = dotp(*n, *n);
    if (nn <= 0.0f)
        return distance_point_to_point(p, q);
    const float k = (dotp(*n, *p) - dotp(*n, *q)) / nn;
    const Pos foot = sub(*p, scaled(*n, k));
    return distance_point_to_point(p, &foot);
}

// Keeps an agent inside a sphere. s is the room between its centre and the wall: with wall radius
// 0.5 and agent radius 0.05, a distance of 0.40 is clear, 0.48 gives depth 0.03, and 0.53, beyond
// the wall, gives 0.08. Depth thus grows smoothly as the centre crosses the surface.
void sphere_virtualwallController(const AgentSphere* agent, const SphereModel* sphere, const WallSpringDamper* sd,
                                  const Pos* centre, const Pos* speed, Pos* force, int* contact, float* depth)
{
    const float r = agent->radius;
    const Pos toward = sub(sphere->centre, *centre);
    const float d = norm(toward);
    const float s = sphere->radius - d;
    // An agent on the wall's centre has no inward direction: it gets no push.
    const Pos n = d > 1e-9f ? scaled(toward, 1.0f / d) : Pos{0.0f, 0.0f, 0.0f};
    float dep;
    if (s < -1e-6f)
        dep = fabsf(s) + r;
    else if (s - r > 1e-6f) {
        *force = Pos{0.0f, 0.0f, 0.0f};
        *contact = 0;
        *depth = 0.0f;
        return;
    } else
        dep = r - s;
    // Contact is still reported below for a depth zeroed here, so contact and depth answer
    // different questions.
    if (fabsf(dep) < virtualWallObj.deadband)
        dep = 0.0f;
    float m = 0.0f;
    if (computes_magnitude())
        m = gain_factor(virtualWallObj.dragType) * sd->stiffness * dep + sd->damping * norm(*speed);
    *force = scaled(n, m);
    *contact = 1;
    *depth = dep;
}

// Spring and damper along one inward direction. Moving outward makes the product of speed and dir
// negative, which raises the push; moving back inward lowers it. With factor 1, stiffness 1000,
// depth 0.02, damping 10 and 0.1 outward, the push is 20 + 1 = 21.
void calculateCuboidVirtualForce_axis(const WallSpringDamper* sd, const Pos* dir, const Pos* speed, Pos* force,
                                      float depth)
{
    float m = 0.0f;
    if (computes_magnitude())
        m = gain_factor(virtualWallObj.dragType) * sd->stiffness * depth - sd->damping * dotp(*speed, *dir);
    *force = scaled(*dir, m);
}

// Handles one pair of opposite faces, with a and b the unsigned distances to them. Inside, a + b
// equals the box size; outside, it is larger by twice the overshoot. The nearer face gives the
// push, and a tie goes to face B.
void getCuboidVirtualForce_axis(const AgentSphere* agent, const CuboidModel* cuboid, const WallSpringDamper* sd,
                                const Pos* dirA, const Pos* dirB, const Pos* speed, int axis, Pos* force, float a,
                                float b, int* contact, float* depth)
{
    const float r = agent->radius;
    const float s = (axis >= 0 && axis < 3) ? cuboid->size[axis] : 0.0f;
    const Pos* dir;
    float dep;
    const Pos none = {0.0f, 0.0f, 0.0f};
    // Centre outside this pair of faces. With size 0.4 and the centre 0.03 beyond face A, a = 0.03
    // and b = 0.43 add up to 0.46, so the depth is 0.03 plus the agent's radius.
    if (a + b - s > 1e-6f) {
        if (a - b < -1e-6f) {
            dep = a + r;
            dir = dirA;
        } else {
            dep = b + r;
            dir = dirB;
        }
    } else if (a - b < -1e-6f) {
        // Centre inside and nearer to face A: clear when the distance exceeds the radius,
        // otherwise the overlap is the depth. The B branch below mirrors this.
        if (a - r > 1e-6f) {
            *force = none;
            *contact = 0;
            *depth = 0.0f;
            return;
        }
        dep = r - a;
        dir = dirA;
    } else {
        if (b - r > 1e-6f) {
            *force = none;
            *contact = 0;
            *depth = 0.0f;
            return;
        }
        dep = r - b;
        dir = dirB;
    }
    if (fabsf(dep) < virtualWallObj.deadband)
        dep = 0.0f;
    calculateCuboidVirtualForce_axis(sd, dir, speed, force, dep);
    *contact = 1;
    *depth = dep;
}

// Treats the box as three independent pairs of faces and adds their pushes, so an agent in a
// corner is pushed away from two or three faces at once. Contact with one pair is enough to report
// contact.
void cuboid_virtualwallController(const AgentSphere* agent, const CuboidModel* cuboid, const WallSpringDamper* sd,
                                  const Pos* centre, const Pos* speed, Pos* force, int* contact, float* depth)
{
    const Pos* V = cuboid->vertex;
    const Pos edge[3] = {sub(V[4], V[0]), sub(V[1], V[0]), sub(V[3], V[0])};
    // A collapsed edge has no direction of its own: fall back to the
    // direction that edge has in a box of positive size.
    const Pos nominal[3] = {{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
    Pos n[3];
    for (int a = 0; a < 3; ++a) {
        const float len = norm(edge[a]);
        n[a] = len > 1e-9f ? scaled(edge[a], 1.0f / len) : nominal[a];
    }
    const Pos minus[3] = {scaled(n[0], -1.0f), scaled(n[1], -1.0f), scaled(n[2], -1.0f)};
    // A holds the distance to the face on the positive side of each axis and B that on the
    // negative side. Edge y points the other way from x and z, which is why its vectors are
    // swapped here and in dirA and dirB. All the directions in those two arrays point into the
    // box.
    const float ax = distance_point_to_surface(&n[0], &V[0], centre);
    const float bx = distance_point_to_surface(&minus[0], &V[4], centre);
    const float ay = distance_point_to_surface(&minus[1], &V[1], centre);
    const float by = distance_point_to_surface(&n[1], &V[0], centre);
    const float az = distance_point_to_surface(&n[2], &V[0], centre);
    const float bz = distance_point_to_surface(&minus[2], &V[3], centre);
    const float A[3] = {ax, ay, az}, B[3] = {bx, by, bz};
    const Pos* dirA[3] = {&n[0], &minus[1], &n[2]};
    const Pos* dirB[3] = {&minus[0], &n[1], &minus[2]};

    Pos sum = {0.0f, 0.0f, 0.0f};
    int any = 0;
    float dep[3];
    for (int a = 0; a < 3; ++a) {
        Pos f = {0.0f, 0.0f, 0.0f};
        int c = 0;
        getCuboidVirtualForce_axis(agent, cuboid, sd, dirA[a], dirB[a], speed, a, &f, A[a], B[a], &c, &dep[a]);
        sum.x += f.x;
        sum.y += f.y;
        sum.z += f.z;
        any |= c;
    }
    // The reported depth is the largest of the three, not their combined length: 0.03, 0.01 and 0
    // give 0.03.
    float m = dep[0];
    if (m - dep[1] < -1e-6f)
        m = dep[1];
    if (m - dep[2] < -1e-6f)
        m = dep[2];
    *force = sum;
    *contact = any ? 1 : 0;
    *depth = m;
}

void virtualWallControl(const AgentSphere* agent, const Pos* centre, const Pos* speed, Pos* force, int* contact,
                        float* depth)
{
    // For any other wall type force is left unwritten, so callers set it to zero before the call.
    if (virtualWallObj.wallType == VIRTUAL_WALL_CUBOID)
        cuboid_virtualwallController(agent, &virtualWallObj.cuboidModel, &virtualWallObj.springDamper, centre, speed,
                                     force, contact, depth);
    else if (virtualWallObj.wallType == VIRTUAL_WALL_SPHERE)
        sphere_virtualwallController(agent, &virtualWallObj.sphereModel, &virtualWallObj.springDamper, centre, speed,
                                     force, contact, depth);
    else {
        *contact = 0;
        *depth = 0.0f;
    }
}

// Turns joint state into one summed force and the joint torques for it. Kinematics run once, then
// the armed agents are tested in turn. F and tau are written on all paths, as zeros when no agent
// counts.
void getForceFromVirtualWall(const float q[7], const float dq[7], Pos* F, float tau[7])
{
    Kinematics k;
    compute(q, k);
    Pos v[7]; // p0 .. p5, last
    // Speeds are those of the link points, so all agents on one link share a speed, whatever their
    // offset from the frame.
    for (int i = 0; i < 6; ++i)
        getAgentLineSpeed(k.J[1 + i], dq, &v[i], i + 1);
    getAgentLineSpeed(k.J[0], dq, &v[6], 7);

    const int robot = virtualWallObj.robotType;
    Pos sum = {0.0f, 0.0f, 0.0f};
    int highest = -1;
    for (int i = 0; i < VIRTUAL_WALL_AGENTS; ++i) {
        if (virtualWallObj.agentCrashFlag[i] != 1)
            continue;
        const float(*J)[7] = nullptr;
        int n = 0;
        agent_link(k, i, robot, &J, &n);
        // n - 1 is the link index for the shorter Jacobians, so it also picks the matching speed.
        // J(last) always comes with n = 7, and v[6] belongs to it.
        const Pos& speed = (J == k.J[0]) ? v[6] : v[n - 1];
        Pos f = {0.0f, 0.0f, 0.0f};
        int contact = 0;
        float depth = 0.0f;
        virtualWallControl(&virtualWallObj.agent[i], &k.centres[i], &speed, &f, &contact, &depth);
        // Stricter than contact: an agent inside the deadband touches but adds nothing. As i
        // rises, highest ends as the largest index that counted, which is the agent furthest along
        // the arm in the numbering used here.
        if (depth > virtualWallObj.deadband) {
            sum.x += f.x;
            sum.y += f.y;
            sum.z += f.z;
            highest = i;
        }
    }
    if (highest < 0) {
        *F = Pos{0.0f, 0.0f, 0.0f};
        for (int j = 0; j < 7; ++j)
            tau[j] = 0.0f;
        return;
    }
    *F = sum;
    // Every counted push goes through the Jacobian of the highest counted agent.
    const float(*J)[7] = nullptr;
    int n = 0;
    agent_link(k, highest, robot, &J, &n);
    getAgentFVirtual_tau(J, F, tau, n);
}

void getJointPosFormRobot(float q[7])
{
    current_state(q, nullptr);
}

// Finds joint angles for a tool position with a fixed orientation, searching from the all-zero
// pose. An unsupported arm gives zeros and success. On a solver error q is not written, so the
// caller must check the result before using it.
int getJointPosFormToolPos(const Pos* toolPos, float q[7])
{
    const int robot = virtualWallObj.robotType;
    const Chain chain = chain_of(robot);
    if (chain == NO_CHAIN) {
        for (int j = 0; j < 7; ++j)
            q[j] = 0.0f;
        return 0;
    }
    Pose target;
    memset(&target, 0, sizeof(target));
    target.position = *toolPos;
    target.euler.rx = 3.142f;
    const float ref[ALGO_MAX_JOINTS] = {0.0f};
    float out[ALGO_MAX_JOINTS] = {0.0f};
    int r;
    if (robot == DI75) {
        // The range is a solver setting that outlives this call, so it is widened for this one
        // solve and set again before the result is checked, on failure as well.
        ikine_set_solution_range_di75(3.14f);
        r = inverse_kinematics(ref, &target, out, 1);
        ikine_set_solution_range_di75(0.013f);
    } else {
        r = inverse_kinematics(ref, &target, out, 1);
    }
    if (r != 0)
        return r;
    for (int j = 0; j < 7; ++j)
        q[j] = out[j];
    if (chain == MDH6)
        q[6] = 0.0f;
    return 0;
}

void getToolPosFromRobot(const float q[7], Pos* tcp)
{
    Kinematics k;
    compute(q, k);
    *tcp = k.points[7];
}

// Works from the joint feedback. The moments are zero because the wall acts as a pure force, while
// tau carries its effect on the joints.
void getVirtualWallForce(float wrench[6], float tau[7])
{
    float q[7], dq[7];
    current_state(q, dq);
    Pos F;
    getForceFromVirtualWall(q, dq, &F, tau);
    wrench[0] = F.x;
    wrench[1] = F.y;
    wrench[2] = F.z;
    wrench[3] = wrench[4] = wrench[5] = 0.0f;
}

int libalgo_get_virtual_wall_joint_torque_dyn_drag(float tau[7])
{
    float q[7], dq[7];
    current_state(q, dq);
    Pos F;
    getForceFromVirtualWall(q, dq, &F, tau);
    return 0;
}

int libalgo_get_virtual_wall_joint_current_dyn_drag(float current[7])
{
    float tau[7];
    libalgo_get_virtual_wall_joint_torque_dyn_drag(tau);
    for (int j = 0; j < 7; ++j)
        current[j] = 0.0f;
    // Sized for ALGO_MAX_JOINTS and cleared, so joints that the conversion doesn't fill give zero
    // current.
    float c[ALGO_MAX_JOINTS] = {0.0f};
    dyn_Nm_to_A(tau, c);
    for (int j = 0; j < 7; ++j)
        current[j] = c[j];
    return 0;
}

int libalgo_get_virtual_wall_force_ft_sensor_drag(float wrench[6])
{
    // The torques are computed along with the force, but this caller has no use for them and drops
    // them.
    float tau[7];
    getVirtualWallForce(wrench, tau);
    return 0;
}

// Adds to the caller's currents instead of replacing them, so call it once per cycle on a fresh
// command. Joints beyond the arm's own count are not touched.
int libalgo_set_virtual_wall_joint_current_dyn_drag(float current[7])
{
    float c[7];
    libalgo_get_virtual_wall_joint_current_dyn_drag(c);
    int n = libalgo_get_rbt_dof();
    if (n > 7)
        n = 7;
    for (int j = 0; j < n; ++j)
        current[j] += c[j];
    return 0;
}

// Adds the wall force to the force parts of the caller's sensor, tool and work readings; the
// entries after the first three stay as they are. As the values accumulate, data must hold a fresh
// measurement on each call.
int libalgo_set_virtual_wall_force_ft_sensor_drag(FORCE_DATA_PURE* data)
{
    float q[7], dq[7];
    current_state(q, dq);
    Pos F;
    float tau[7];
    getForceFromVirtualWall(q, dq, &F, tau);
    const Matrix flange = forward_kinematics_world_to_flange(q);
    Matrix tool, work;
    libalgo_get_tool_cs_matrix(&tool);
    libalgo_get_work_cs_to_base_matrix(&work);
    const Matrix Rf = matrix_T2R(flange);
    // The tool's orientation is the flange pose followed by the tool transform. Only the rotation
    // is kept, since shifting the frame doesn't change a force vector.
    const Matrix Rt = matrix_T2R(matrix_m(flange, tool));
    const Matrix W = matrix_T2R(work);
    // Rotations: the inverse is the transpose.
    const Pos fs = rotate(matrix_t(Rf), F);
    const Pos ft = rotate(matrix_t(Rt), F);
    const Pos fw = rotate(W, F);
    data->f_sensor[0] += fs.x;
    data->f_sensor[1] += fs.y;
    data->f_sensor[2] += fs.z;
    data->f_tool[0] += ft.x;
    data->f_tool[1] += ft.y;
    data->f_tool[2] += ft.z;
    data->f_work[0] += fw.x;
    data->f_work[1] += fw.y;
    data->f_work[2] += fw.z;
    return 0;
}

}  // extern "C"
