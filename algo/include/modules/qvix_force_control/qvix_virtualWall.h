/* Virtual walls: a box or a sphere in the base frame that the arm is to stay
 * inside. Spheres (agents) placed on the links and the tool are measured
 * against the wall; their penetration becomes a spring-damper push, summed
 * into one Cartesian force and mapped to joint torques. Metres, radians,
 * seconds, newtons. */
#ifndef QVIX_VIRTUALWALL_H
#define QVIX_VIRTUALWALL_H

#include <stdint.h>

#include "force_sensor.h"
#include "qvix_static_matrix.h"
#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VIRTUAL_WALL_AGENTS 20
#define VIRTUAL_WALL_LINK_AGENTS 14
#define VIRTUAL_WALL_TOOL_AGENTS 5
#define VIRTUAL_WALL_TOOL_AGENT_FIRST 14
#define VIRTUAL_WALL_TCP_AGENT 19
#define VIRTUAL_WALL_OFFSETS 16

typedef enum { VIRTUAL_WALL_CUBOID = 0, VIRTUAL_WALL_SPHERE = 1 } VirtualWallType;
typedef enum { FT_SENSOR_DRAG_TEACHING = 1, DYN_DRAG_TEACHING = 2 } VirtualWallDragType;
typedef enum { CRASH_OBJECT_WHOLE_ROBOT = 0, CRASH_OBJECT_ONLY_TCP = 1 } VirtualWallCrashObject;

typedef struct {
    int dragType;
    int crashObject;
    int dragScope;
    int wallType;
    Pos centrePoint;
    float cuboidSize[3];
    float sphereRadius;
    int robotStatus; /* out: 1 when the arm touches or violates the wall */
} VirtualWallParam;

typedef struct {
    float vertexSign[8][3];
    Pos vertex[8];
    Pos centre;
    float size[3];
} CuboidModel;

typedef struct {
    Pos centre;
    float radius;
} SphereModel;

typedef struct {
    float radius;
} AgentSphere;

typedef struct {
    int enabled;
    float radius;
    Pos centre; /* tool frame */
} ToolAgent;

typedef struct {
    float damping;
    float stiffness;
} WallSpringDamper;

/* Agents 0..13 sit on the links (2k, 2k + 1 on link frame k), 14..18 are the
 * tool spheres, 19 the tool centre point. */
typedef struct {
    CuboidModel cuboidModel;
    SphereModel sphereModel;
    AgentSphere agent[VIRTUAL_WALL_AGENTS];
    ToolAgent toolAgent[VIRTUAL_WALL_TOOL_AGENTS];
    WallSpringDamper springDamper;
    int agentCrashParam[VIRTUAL_WALL_AGENTS];
    int agentCrashFlag[VIRTUAL_WALL_AGENTS];
    float agentOffset[VIRTUAL_WALL_OFFSETS];
    Pos centrePoint;
    float deadband;
    int robotType;
    int wallType;
    int dragType;
    int crashObject;
    int dragScope;
} VirtualWallObj;

/* The module's one configuration record; all zero until the first reset. */
extern VirtualWallObj virtualWallObj;

/* Configuration. Results: 0, -7 wall type, -13 drag scope, -8 robot type
 * without agent model, -11 drag type, -12 crash object. */
void initVirtualWallGlobalVariables(void);
int libalgo_set_virtual_wall_param(VirtualWallParam* p);
int libalgo_get_virtual_wall_param(VirtualWallParam* p);
int update_virtualWallType(int type);
int update_virtualWallDragScope(int scope);
int update_robotAgentModel(int dragType);
void update_robotAgentToolModel(void);
void update_virtualWallCentrePoint(const Pos* p);
void update_cuboidModel(const Pos* centre, const float size[3]);
void update_sphereModel(const Pos* centre, float radius);
int update_agentCrashController_crashObject(int crashObject);
void getRobotStatusAboutVirtualWall(const float q[7], float depths[VIRTUAL_WALL_AGENTS], int* status);
void setVirtualWallAgentCrashController(const float q[7]);
/* 0, or the inverse-kinematics failure code (nothing armed then). */
int update_agentCrashController(const Pos* toolPos);
void update_agentCrashController_jointPos(const float q[7]);

/* Link kinematics. Jacobians are 6 x 7 row-major: rows 0..2 linear, 3..5
 * angular velocity, column j for joint j. */
Matrix MAT4X4_eye(void);
void getTMatrixParam(Matrix t, Pos* origin, Pos* zaxis);
void getJointTranslationAndJacobMatrix(const float q[7], Pos linkPoint[8], MAT6X7 Jlast, MAT6X7 Jp0, MAT6X7 Jp1,
                                       MAT6X7 Jp2, MAT6X7 Jp3, MAT6X7 Jp4, MAT6X7 Jp5,
                                       Pos agentCentre[VIRTUAL_WALL_AGENTS]);
void getAgentLineSpeed(const MAT6X7 J, const float dq[7], Pos* v, int n);
void getAgentFVirtual_tau(const MAT6X7 J, const Pos* F, float tau[7], int n);
float distance_point_to_point(const Pos* a, const Pos* b);
float distance_point_to_surface(const Pos* n, const Pos* q, const Pos* p);

/* Wall controllers: force (base frame), contact 1 when the agent touches or
 * crosses the wall, depth the penetration after the dead band (m). */
void sphere_virtualwallController(const AgentSphere* agent, const SphereModel* sphere, const WallSpringDamper* sd,
                                  const Pos* centre, const Pos* speed, Pos* force, int* contact, float* depth);
void calculateCuboidVirtualForce_axis(const WallSpringDamper* sd, const Pos* dir, const Pos* speed, Pos* force,
                                      float depth);
void getCuboidVirtualForce_axis(const AgentSphere* agent, const CuboidModel* cuboid, const WallSpringDamper* sd,
                                const Pos* dirA, const Pos* dirB, const Pos* speed, int axis, Pos* force, float a,
                                float b, int* contact, float* depth);
void cuboid_virtualwallController(const AgentSphere* agent, const CuboidModel* cuboid, const WallSpringDamper* sd,
                                  const Pos* centre, const Pos* speed, Pos* force, int* contact, float* depth);
void virtualWallControl(const AgentSphere* agent, const Pos* centre, const Pos* speed, Pos* force, int* contact,
                        float* depth);

/* Summed wall force (base frame) and its joint torques at q, dq. */
void getForceFromVirtualWall(const float q[7], const float dq[7], Pos* F, float tau[7]);
void getJointPosFormRobot(float q[7]);
int getJointPosFormToolPos(const Pos* toolPos, float q[7]);
void getToolPosFromRobot(const float q[7], Pos* tcp);
void getVirtualWallForce(float wrench[6], float tau[7]);

/* Entry points at the present feedback; all return 0. */
int libalgo_get_virtual_wall_joint_torque_dyn_drag(float tau[7]);
int libalgo_get_virtual_wall_joint_current_dyn_drag(float current[7]);
int libalgo_get_virtual_wall_force_ft_sensor_drag(float wrench[6]);
int libalgo_set_virtual_wall_joint_current_dyn_drag(float current[7]);
int libalgo_set_virtual_wall_force_ft_sensor_drag(FORCE_DATA_PURE* data);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_VIRTUALWALL_H */
