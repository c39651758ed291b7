/* The simulated backend of the device layer's operating-system table. */
#ifndef SIM_HW_OPS_H
#define SIM_HW_OPS_H

#include "qv_hw_ops.h"

#ifdef __cplusplus
extern "C" {
#endif

const QvHwOps* qv_sim_hw_ops(void);

#ifdef __cplusplus
}
#endif

#endif /* SIM_HW_OPS_H */
