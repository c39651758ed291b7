// Forward kinematics of the RAV72 arm (offset elbow and offset wrist).
#include <string.h>

#include "kine_chain.h"
#include "libalgo_interface.h"
#include "qvix_kinematics.h"

namespace {

// The last two groups flag which d and a of the DH record are read; an entry flagged 0 counts as
// zero whatever the record holds. The record's alpha is not read, so the twists here must match
// the arm.
const kine::Family kPlx7 = {7, {1, 0, 0, 0, 0, 0, 0}, {0, -1, 1, 1, -1, 1, 1}, {1, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 1, 1, 0, 1}};

// Loads the DH record on each call, so these members need no front end to have run first. On null,
// f is left unset and the callers return zeros.
bool plx7_frame(const float* q, kine::Frame& f)
{
    if (q == nullptr)
        return false;
    DH dh;
    libalgo_get_dh_value(&dh);
    f = kine::family_frame(kPlx7, dh, q);
    return true;
}

} // namespace

extern "C" {

Matrix forward_kinematics_e_plx7(const float* q)
{
    kine::Frame f;
    if (!plx7_frame(q, f)) {
        Matrix m;
        memset(&m, 0, sizeof(m));
        return m;
    }
    return kine::frame_to_transform(f);
}

Matrix forward_kinematics_rotate_plx7(const float* q)
{
    kine::Frame f;
    if (!plx7_frame(q, f)) {
        Matrix m;
        memset(&m, 0, sizeof(m));
        return m;
    }
    return kine::frame_to_rotation(f, 3);
}

Pos forward_kinematics_pos_plx7(const float* q)
{
    kine::Frame f;
    if (!plx7_frame(q, f)) {
        Pos p = {0.0f, 0.0f, 0.0f};
        return p;
    }
    return kine::frame_to_pos(f);
}

} // extern "C"
