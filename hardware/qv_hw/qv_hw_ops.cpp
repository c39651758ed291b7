/*
 * Picks the table of device calls that the GPIO and SPI code goes through: thin wrappers over the
 * Linux calls, or the simulator's own table.
 */
#include "qv_hw_ops.h"

#include <fcntl.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "qv_log.h"
#include "sim_hw_ops.h"

namespace {

// open and ioctl are variadic in libc, so their addresses do not fit the table's fixed signatures;
// the wrappers do.
int linux_open(const char* path, int flags) { return ::open(path, flags); }
int linux_close(int fd) { return ::close(fd); }
int linux_ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }
ssize_t linux_read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t linux_write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
int linux_tcgetattr(int fd, struct termios* tio) { return ::tcgetattr(fd, tio); }
int linux_tcsetattr(int fd, int action, const struct termios* tio) {
    return ::tcsetattr(fd, action, tio);
}

// Initialised by position: the order must follow the fields of QvHwOps.
const QvHwOps kLinuxOps = {"linux",      linux_open,  linux_close,     linux_ioctl,
                           linux_read,   linux_write, linux_tcgetattr, linux_tcsetattr};

const QvHwOps* select_ops() {
    const char* hw = std::getenv("MOVARC_HW");
    if (hw != nullptr && strcmp(hw, "sim") == 0) {
        QV_LOG(ELOG_LVL_INFO, "MOVARC_HW=sim: devices are simulated");
        return qv_sim_hw_ops();
    }
    // An empty value counts as unset and gives no warning; "SIM" does, as the match is
    // case-sensitive.
    if (hw != nullptr && hw[0] != '\0') {
        QV_LOG(ELOG_LVL_WARN, "MOVARC_HW=%s is unknown, using the Linux devices", hw);
    }
    return &kLinuxOps;
}

} // namespace

const QvHwOps* qv_hw_ops(void) {
    // The language runs this initialiser once even with concurrent first callers, so later changes
    // to the environment have no effect.
    static const QvHwOps* const ops = select_ops();
    return ops;
}
