// Adapters of the dynamics module; kept apart because the library's friction
// record shares its name with the controller's identification record.
#include "libalgo_interface.h"
#include "qvix_dynamics.h"

// Declared in qv_algorithm.h, which cannot be seen from here.
int invoke_libalgo_dyn_drag_teaching(float period, float* currents);
int invoke_libalgo_dyn_collision_detection(short level, float dt);

int invoke_libalgo_dyn_drag_teaching(float, float* currents)
{
    int n = libalgo_get_rbt_dof();
    if (n > 7)
        return -3;
    int r = libalgo_dyn_drag_teaching(currents, 0.002f);
    for (int j = 0; j < n; j++)
        currents[j] = currents[j] * 1000;
    return r;
}

int invoke_libalgo_dyn_collision_detection(short level, float dt)
{
    libalgo_set_safety_level((uint16_t)level);
    return libalgo_dyn_collision_detection(dt);
}

