// Adapters of hybrid force-position control.
#include "force_position_hybrid.h"
#include "qv_algorithm.h"
#include "qv_algorithm_units.h"

using namespace qv_units;

Pose invoke_force_position_hybrid_control(float* joints, COORDINATE_SYSTERM_MODE mode,
                                          const uint8_t* axis_modes, const float* desired,
                                          const float* limits, Pose planned)
{
    float q[7];
    joints_to_rad(joints, q, 7);
    int32_t modes[6];
    for (int i = 0; i < 6; i++)
        modes[i] = axis_modes[i];
    return force_position_hybrid_control(q, mode, modes, desired, limits, planned);
}

int invoke_force_init()
{
    initialize_force_position();
    initialize_force_data();
    return 0;
}

int invoke_initialize_force_control() { return invoke_force_init(); }

int invoke_libalgo_set_force_position_hybrid_control_param(
    const FORCE_POSITION_HYBRID_CONTROL_PARAM* p)
{
    return libalgo_set_force_position_hybrid_control_param(*p);
}
