// Helpers shared inside the dynamics module, outside its C interface.
#pragma once

#include <stdint.h>

#include "dyn_data.h"
#include "robot_define.h"

namespace dyn {

constexpr int kLinkValues = 10;
constexpr int kMaxLinks = 7;

// One modified-DH link with its twist fixed: Rx(alpha) Tx(a) Rz(q) Tz(d).
struct ChainLink {
    float ca;
    float sa;
    float a;
    float d;
};

ChainLink chain_link(float alpha, float a, float d);

// Payload inertial parameters moved to the flange origin: first moments and
// the inertia tensor about the origin.
struct FlangeLoad {
    float m;
    float h[3];
    float I[6]; // Ixx, Ixy, Ixz, Iyy, Iyz, Izz
};

FlangeLoad flange_load(const PayloadCfg& p);

// Newton-Euler over n links (n <= 7). ddq may be null (taken as zero); an_out
// (6 x 10) receives the payload regressor when not null. A load of null
// leaves tau_load at zero.
void rne_chain(int n, const ChainLink* links, const float* q, const float* dq, const float* ddq,
               const float gravity[3], const float* link_params, const FlangeLoad* load, float* tau_link,
               float* tau_load, float (*an_out)[10]);

// The closed forms: fixed twists, the listed lengths, ddq = 0.
// Reads the payload and gravity from the store; an empty payload (|m| <
// 0.00001) gives zero payload torques.
void closed_form(int n, const float* twist_deg, const float* a, const float* d, DynMotionState* state,
                 const float* link_params);

// Debounce of the model-based collision check.
struct Debounce {
    int32_t last_collision_flag;
    int32_t collision_num;
    int32_t without_collision_num;
};

// h: 1 when this check hit. Returns -1 for a reported collision, else 0.
int debounce_step(Debounce* d, int h);

// Torque to current without the identified model (VO65, DI75, ZUZ63OD).
void fixed_current_conversion(int type, int dof, const float* torque, const float* direction, float* current);

// Every value of the feedback that the dynamics read, joints below n, is a
// number. One that is none would stay in the sliding sums for good.
bool feedback_finite(const RobotState& fb, int n);

// The current-based check; 0 or -1.
int current_collision_detection(float dt);

} // namespace dyn
