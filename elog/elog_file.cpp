#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "elog.h"

// The log may be shared with another process (a second instance, a helper),
// so every append and rotation runs under an flock on the log's folder. A
// lock on the folder, not on the file, survives the renames of rotation and
// adds no extra file next to the log.
//
// All state is plain data: the output thread may still write while the
// process exits, after static destructors would have run.
namespace {

// Room for the name plus ".<rotation index>".
constexpr size_t kSuffixRoom = 12;

pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
bool g_open = false;
char g_name[PATH_MAX];
uint32_t g_max_size = 0;
uint32_t g_max_rotate = 0;
int g_fd = -1;
int g_lock_fd = -1;

int openLog(bool truncate) {
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    int fd;
    do {
        fd = open(g_name, flags, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void lockFolder(int op) {
    while (flock(g_lock_fd, op) != 0 && errno == EINTR) {
    }
}

// Another process may have rotated the file: our descriptor then points at a
// rotated copy, and appending there would overfill it.
bool followCurrentFile() {
    struct stat on_path;
    struct stat held;
    if (g_fd >= 0 && stat(g_name, &on_path) == 0 && fstat(g_fd, &held) == 0 &&
        on_path.st_dev == held.st_dev && on_path.st_ino == held.st_ino) {
        return true;
    }
    if (g_fd >= 0) close(g_fd);
    g_fd = openLog(false);
    return g_fd >= 0;
}

void rotatedName(char* out, size_t out_size, uint32_t index) {
    snprintf(out, out_size, "%s.%u", g_name, index);
}

// name -> name.0 -> name.1 ... ; the oldest copy is overwritten by the rename.
void rotate() {
    close(g_fd);
    g_fd = -1;
    if (g_max_rotate < 2) {
        g_fd = openLog(true);
        return;
    }
    char from[PATH_MAX + kSuffixRoom];
    char to[PATH_MAX + kSuffixRoom];
    for (uint32_t i = g_max_rotate - 2; i >= 1; --i) {
        rotatedName(from, sizeof(from), i - 1);
        rotatedName(to, sizeof(to), i);
        rename(from, to);
    }
    rotatedName(to, sizeof(to), 0);
    rename(g_name, to);
    g_fd = openLog(false);
}

void writeAll(const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(g_fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void closeAll() {
    if (g_fd >= 0) close(g_fd);
    if (g_lock_fd >= 0) close(g_lock_fd);
    g_fd = -1;
    g_lock_fd = -1;
    g_open = false;
}

}  // namespace

extern "C" {

ElogErrCode elog_file_init(const char* file_name, uint32_t max_size, uint32_t max_rotate) {
    pthread_mutex_lock(&g_mutex);
    closeAll();
    size_t len = file_name ? strlen(file_name) : 0;
    if (len == 0 || len + kSuffixRoom >= sizeof(g_name) || max_size == 0 || max_rotate == 0) {
        pthread_mutex_unlock(&g_mutex);
        return ELOG_FILE_ERR;
    }
    memcpy(g_name, file_name, len + 1);
    g_max_size = max_size;
    g_max_rotate = max_rotate;

    char folder[PATH_MAX];
    const char* slash = strrchr(g_name, '/');
    if (slash == nullptr) {
        snprintf(folder, sizeof(folder), ".");
    } else if (slash == g_name) {
        snprintf(folder, sizeof(folder), "/");
    } else {
        snprintf(folder, sizeof(folder), "%.*s", static_cast<int>(slash - g_name), g_name);
    }
    g_lock_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    g_fd = openLog(false);
    if (g_lock_fd < 0 || g_fd < 0) {
        closeAll();
        pthread_mutex_unlock(&g_mutex);
        return ELOG_FILE_ERR;
    }
    g_open = true;
    pthread_mutex_unlock(&g_mutex);
    return ELOG_NO_ERR;
}

void elog_file_write(const char* log, size_t size) {
    if (log == nullptr || size == 0) return;
    pthread_mutex_lock(&g_mutex);
    if (g_open) {
        lockFolder(LOCK_EX);
        if (followCurrentFile()) {
            struct stat st;
            // Rotate before the write so no file grows past max_size; a single
            // write larger than max_size still goes whole into a fresh file.
            if (fstat(g_fd, &st) == 0 && st.st_size > 0 &&
                static_cast<uint64_t>(st.st_size) + size > g_max_size) {
                rotate();
            }
            if (g_fd >= 0) writeAll(log, size);
        }
        lockFolder(LOCK_UN);
    }
    pthread_mutex_unlock(&g_mutex);
}

void elog_file_deinit(void) {
    pthread_mutex_lock(&g_mutex);
    closeAll();
    pthread_mutex_unlock(&g_mutex);
}

}  // extern "C"
