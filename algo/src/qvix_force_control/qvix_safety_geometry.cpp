// Geometry primitives of the fence and envelope checks.
#include "qvix_safety_geometry.h"

#include <math.h>

extern "C" float vector2norm(const Pos* src, Pos* dst)
{
    if (src == nullptr || dst == nullptr)
        return 0.0f;
    const float sq = src->x * src->x + src->y * src->y + src->z * src->z;
    dst->x = src->x / sqrtf(src->x * src->x + src->y * src->y + src->z * src->z);
    dst->y = src->y / sqrtf(src->x * src->x + src->y * src->y + src->z * src->z);
    dst->z = src->z / sqrtf(src->x * src->x + src->y * src->y + src->z * src->z);
    return sq;
}
