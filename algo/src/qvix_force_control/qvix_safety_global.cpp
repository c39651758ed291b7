// The tool envelope, shared by the collision checks and the virtual walls.
#include "qvix_safety_global.h"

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
    toolModel[index] = *entry;
    return &toolModel[index];
}

void libalgo_get_tool_envelope(int index, ToolSphere* out)
{
    if (valid_index(index) && out != nullptr)
        *out = toolModel[index];
}

}  // extern "C"
