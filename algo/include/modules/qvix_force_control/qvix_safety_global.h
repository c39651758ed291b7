/* Tool envelope of the collision-safety module: up to five spheres fixed to
 * the flange. The virtual walls read the same table for their tool model. */
#ifndef QVIX_SAFETY_GLOBAL_H
#define QVIX_SAFETY_GLOBAL_H

#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SAFETY_TOOL_SPHERES 5

/* An entry is in use when |radius| exceeds 1e-6; metres. */
typedef struct {
    float radius;
    float x;
    float y;
    float z;
} ToolSphere;

/* index 0..4; a null entry or another index stores nothing and gives null. */
ToolSphere* libalgo_set_tool_envelope(int index, const ToolSphere* entry);
/* index 0..4; *out is left as it was for another index. */
void libalgo_get_tool_envelope(int index, ToolSphere* out);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_SAFETY_GLOBAL_H */
