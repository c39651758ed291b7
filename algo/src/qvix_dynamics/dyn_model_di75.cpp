// DI75 arm: its standard-form table as a modified chain (twists shifted by one joint); lengths d[2], d[4], d[6].
#include "dyn_internal.h"
#include "dyn_model.h"
#include "libalgo_interface.h"

extern "C" void libalgo_dyn_calc_link_dynamics_di75(DynMotionState* state, const float* link_params)
{
    static const float twist_deg[7] = {0, -90, 90, -90, 90, -90, 90};
    DH dh;
    libalgo_get_dh_value(&dh);
    const float a[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const float d[7] = {0.0f, 0.0f, dh.d[2], 0.0f, dh.d[4], 0.0f, dh.d[6]};
    dyn::closed_form(7, twist_deg, a, d, state, link_params);
}
