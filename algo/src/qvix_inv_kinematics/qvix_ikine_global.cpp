// Search settings of the seven-axis solvers.
#include "qvix_ikine_global.h"

namespace {

int global_is_movl = 1;
float theta_v = 0.013f;

} // namespace

extern "C" {

void ikine_set_7dof_solver_search_strategy(int strategy)
{
    global_is_movl = strategy;
    theta_v = strategy == 1 ? 0.013f : 3.14f;
}

int ikine_get_7dof_solver_search_strategy(void)
{
    return global_is_movl;
}

void ikine_set_solution_range_di75(float range)
{
    theta_v = range;
    // Written as "not above" so that a range that is not a number selects
    // the narrow search.
    global_is_movl = !(range > 1.0f) ? 1 : 0;
}

float ikine_get_solution_range_di75(void)
{
    return theta_v;
}

} // extern "C"
