/* The operating-system calls of the device layer, gathered in one table so
 * that the simulated arm can stand in for /dev. The table is chosen once, on
 * first use, from the environment variable MOVARC_HW ("sim" selects the
 * simulation, anything else or nothing the Linux devices). */
#ifndef QV_HW_OPS_H
#define QV_HW_OPS_H

#include <stddef.h>
#include <sys/types.h>
#include <termios.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QvHwOps {
    const char* name;
    int (*open)(const char* path, int flags);
    int (*close)(int fd);
    int (*ioctl)(int fd, unsigned long request, void* arg);
    ssize_t (*read)(int fd, void* buf, size_t count);
    ssize_t (*write)(int fd, const void* buf, size_t count);
    int (*tcgetattr)(int fd, struct termios* tio);
    int (*tcsetattr)(int fd, int action, const struct termios* tio);
} QvHwOps;

/* The backend of this process. */
const QvHwOps* qv_hw_ops(void);

#ifdef __cplusplus
}
#endif

#endif /* QV_HW_OPS_H */
