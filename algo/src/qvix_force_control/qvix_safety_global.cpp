// The tool envelope, shared by the collision checks and the virtual walls.
#include "qvix_safety_global.h"

#include <math.h>

namespace {

ToolSphere toolModel[SAFETY_TOOL_SPHERES];

bool valid_index(int index)
{
    return index >= 0 && index < SAFETY_TOOL_SPHERES;
}

}  // namespace

extern "C" {

ToolSphere* libalgo_set_tool_envelope(int index, const ToolSphere* entry)
{
    if (!valid_index(index) || entry == nullptr)
        return nullptr;
    // A radius of zero takes the entry out of use; a negative one, or a value
    // that is not a number, describes no sphere.
    if (!(entry->radius >= 0.0f) || !isfinite(entry->radius) || !isfinite(entry->x) || !isfinite(entry->y) ||
        !isfinite(entry->z))
        return nullptr;
    toolModel[index] = *entry;
    return &toolModel[index];
}

void libalgo_get_tool_envelope(int index, ToolSphere* out)
{
    if (valid_index(index) && out != nullptr)
        *out = toolModel[index];
}

}  // extern "C"
