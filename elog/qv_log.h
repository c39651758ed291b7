/* The one logging macro of the controller: every line carries the tag "QV",
 * the calling source file, function and line. */
#ifndef QV_LOG_H
#define QV_LOG_H

#include "elog.h"

#define QV_LOG(level, ...) elog_output((level), "QV", __FILE__, __func__, __LINE__, __VA_ARGS__)

#endif /* QV_LOG_H */
