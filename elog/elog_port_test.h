/* Test hooks of the log port: replace the wall clock and the process and
 * thread ids so that the port texts can be checked exactly. Passing NULL
 * restores the real source. */
#ifndef ELOG_PORT_TEST_H
#define ELOG_PORT_TEST_H

#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*ElogClockFn)(struct timeval* tv);
typedef long (*ElogIdFn)(void);

void elog_port_set_clock(ElogClockFn fn);
void elog_port_set_ids(ElogIdFn pid_fn, ElogIdFn tid_fn);

#ifdef __cplusplus
}
#endif

#endif /* ELOG_PORT_TEST_H */
