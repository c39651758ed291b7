/* Geometry primitives of the fence and envelope checks. Metres, single
 * precision; no allocation, no lock, no logging. */
#ifndef QVIX_SAFETY_GEOMETRY_H
#define QVIX_SAFETY_GEOMETRY_H

#include "robot_define.h"

#ifdef __cplusplus
extern "C" {
#endif

/* dst = src / |src|; returns the squared length of src. src and dst must be
 * different vectors; a zero src gives not-a-number components. */
float vector2norm(const Pos* src, Pos* dst);

#ifdef __cplusplus
}
#endif

#endif /* QVIX_SAFETY_GEOMETRY_H */
