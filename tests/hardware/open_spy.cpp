// Interposes the C library's open family for the whole test executable; each
// call is counted and passed to the kernel unchanged.
#include "open_spy.h"

#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {

// Constant-initialised, so calls made by other static constructors before main are counted too;
// atomic because threads may open files at the same time.
std::atomic<int> g_total{0};
std::atomic<int> g_dev{0};
// Starts zeroed and receives at most 127 characters, so the last byte stays a terminator even for
// a longer path.
char g_last_dev[128];

int spy(int dirfd, const char* path, int flags, mode_t mode) {
    g_total++;
    // The fifth character is checked so that "/dev" and "/dev/x" count while "/devices" does not.
    if (path != nullptr && strncmp(path, "/dev", 4) == 0 && (path[4] == '/' || path[4] == '\0')) {
        g_dev++;
        strncpy(g_last_dev, path, sizeof(g_last_dev) - 1);
    }
    // The raw system call is needed here: calling open or openat would enter this spy again
    // without end.
    return (int)syscall(SYS_openat, dirfd, path, flags, mode);
}

// With none of these flag bits set, the variable argument is left unread and the mode is 0.
mode_t mode_arg(int flags, va_list ap) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(ap, int) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return spy(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return spy(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return spy(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return spy(dirfd, path, flags, mode);
}

// The C library's fortified headers can route open calls to these names, which would otherwise
// bypass the counters; they carry no mode.
int __open_2(const char* path, int flags) { return spy(AT_FDCWD, path, flags, 0); }
int __open64_2(const char* path, int flags) { return spy(AT_FDCWD, path, flags, 0); }

} // extern "C"

int open_spy_total() { return g_total.load(); }
int open_spy_dev() { return g_dev.load(); }
const char* open_spy_last_dev_path() { return g_last_dev; }
