/* Search settings of the seven-axis solvers. */
#ifndef QVIX_IKINE_GLOBAL_H
#define QVIX_IKINE_GLOBAL_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1: narrow search for linear moves (DI75 range 0.013), else wide (3.14). */
void ikine_set_7dof_solver_search_strategy(int strategy);
int ikine_get_7dof_solver_search_strategy(void);

/* DI75 solution range; a range above 1 also selects the wide search. */
void ikine_set_solution_range_di75(float range);
float ikine_get_solution_range_di75(void);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_IKINE_GLOBAL_H */
