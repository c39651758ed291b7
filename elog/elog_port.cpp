/*
 * Supplies elog.cpp with its output lock, its time and id texts, and the step that sends a
 * finished line to stdout and then to the log file. The text getters fill static buffers, so
 * elog_output calls them and copies their results while it holds the lock for that line. The clock
 * and id sources are atomic pointers that can be swapped while lines are logged.
 */
#include <pthread.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>

#include "elog.h"
#include "elog_port_test.h"

namespace {

pthread_mutex_t g_output_lock;

int realClock(struct timeval* tv) { return gettimeofday(tv, nullptr); }
long realPid() { return static_cast<long>(getpid()); }
// The kernel's thread id, not a pthread_t; in the main thread it equals the pid.
long realTid() { return syscall(SYS_gettid); }

std::atomic<ElogClockFn> g_clock{realClock};
std::atomic<ElogIdFn> g_pid{realPid};
std::atomic<ElogIdFn> g_tid{realTid};

}  // namespace

extern "C" {

void elog_port_set_clock(ElogClockFn fn) { g_clock = fn ? fn : realClock; }

void elog_port_set_ids(ElogIdFn pid_fn, ElogIdFn tid_fn) {
    g_pid = pid_fn ? pid_fn : realPid;
    g_tid = tid_fn ? tid_fn : realTid;
}

ElogErrCode elog_port_init(const char* file_name, uint32_t max_size, uint32_t max_rotate) {
    pthread_mutex_init(&g_output_lock, nullptr);
    elog_file_init(file_name, max_size, max_rotate);
    return ELOG_NO_ERR;
}

void elog_port_deinit(void) {
    elog_file_deinit();
    pthread_mutex_destroy(&g_output_lock);
}

void elog_port_output(const char* log, size_t size) {
    if (log == nullptr || size == 0) return;
    // The precision bounds the read, since lines from the ring carry no terminating NUL. It is
    // passed as an int, hence the clamp.
    int shown = size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
    printf("%.*s", shown, log);
    // A pipe or file is block buffered; the controller is usually ended by a
    // signal, which would drop whatever stdio still holds.
    fflush(stdout);
    elog_file_write(log, size);
}

void elog_port_output_lock(void) { pthread_mutex_lock(&g_output_lock); }

void elog_port_output_unlock(void) { pthread_mutex_unlock(&g_output_lock); }

const char* elog_port_get_time(void) {
    static char cur_system_time[80];
    struct timeval tv = {};
    struct tm tm_now = {};
    g_clock.load()(&tv);
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &tm_now);
    // tm counts years from 1900 and months from 0. Microseconds are cut, not rounded: 45678 prints
    // as .045.
    snprintf(cur_system_time, sizeof(cur_system_time), "%04d-%02d-%02d %02d:%02d:%02d.%03d",
             tm_now.tm_year + 1900, tm_now.tm_mon + 1, tm_now.tm_mday, tm_now.tm_hour,
             tm_now.tm_min, tm_now.tm_sec, static_cast<int>(tv.tv_usec / 1000));
    return cur_system_time;
}

const char* elog_port_get_p_info(void) {
    static char cur_process_info[10];
    snprintf(cur_process_info, sizeof(cur_process_info), "pid:%04d",
             static_cast<int>(g_pid.load()()));
    return cur_process_info;
}

// Runs in the thread that logs, so a queued line keeps its caller's id although the output thread
// may write it later.
const char* elog_port_get_t_info(void) {
    static char cur_thread_info[10];
    snprintf(cur_thread_info, sizeof(cur_thread_info), "tid:%04ld", g_tid.load()());
    return cur_thread_info;
}

}  // extern "C"
