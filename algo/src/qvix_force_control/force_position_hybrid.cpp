// Hybrid force-position control: state of the axis controllers.
#include "force_position_hybrid.h"

namespace {
IMPEDANCE_AXIS force_tracking_impedanceObj[6];
IMPEDANCE_AXIS floating_impedanceObj[6];
IMPEDANCE_AXIS spring_impedanceObj[6];
}  // namespace

extern "C" void initialize_force_position_pause(void)
{
    for (int i = 0; i < 6; ++i) {
        force_tracking_impedanceObj[i].v_prev = 0.0f;
        force_tracking_impedanceObj[i].a_prev = 0.0f;
        floating_impedanceObj[i].v_prev = 0.0f;
        floating_impedanceObj[i].a_prev = 0.0f;
        spring_impedanceObj[i].v_prev = 0.0f;
        spring_impedanceObj[i].a_prev = 0.0f;
    }
}
