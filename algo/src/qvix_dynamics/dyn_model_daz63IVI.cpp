// DAZ63IVI arm: lengths a[1], a[2], a[3], d[1], d[3], d[5].
#include "dyn_internal.h"
#include "dyn_model.h"
#include "libalgo_interface.h"

extern "C" void libalgo_dyn_calc_link_dynamics_qv63III(DynMotionState* state, const float* link_params)
{
    // The twists come from this table and not from the stored geometry, so a changed dh.alpha has
    // no effect here; the stored lengths do.
    static const float twist_deg[6] = {0, -90, 0, 90, -90, 90};
    DH dh;
    libalgo_get_dh_value(&dh);
    const float a[6] = {0.0f, dh.a[1], dh.a[2], dh.a[3], 0.0f, 0.0f};
    const float d[6] = {0.0f, dh.d[1], 0.0f, dh.d[3], 0.0f, dh.d[5]};
    dyn::closed_form(6, twist_deg, a, d, state, link_params);
}
