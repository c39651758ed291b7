#include "elog.h"

#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

// Assert, error, warning and info lines are written by the caller at once.
// Debug and verbose lines go into a bounded ring that the output thread
// empties. A caller that finds the ring full writes the whole ring and then
// its own line itself: nothing is dropped, the order is kept, and nobody
// waits for the thread.
//
// Every line is taken out of the ring and written inside one hold of the
// output lock, so the thread, a flushing caller and a caller facing a full
// ring never reorder lines. Lock order: output lock, then the ring mutex.
//
// All state is plain data that is never destroyed, so the output thread and
// late loggers stay safe while the process exits.
namespace {

constexpr size_t kRingSlots = 256;

struct Slot {
    size_t len;
    char text[ELOG_LINE_BUF_SIZE];
};

Slot g_ring[kRingSlots];
size_t g_head = 0;
size_t g_count = 0;
uint64_t g_queued = 0;   // lines ever put into the ring
uint64_t g_written = 0;  // lines ever taken out and written

pthread_mutex_t g_ring_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_ring_filled = PTHREAD_COND_INITIALIZER;
pthread_cond_t g_ring_written = PTHREAD_COND_INITIALIZER;
pthread_t g_thread;
bool g_running = false;       // the output thread exists
bool g_stop_request = false;  // the output thread has been told to finish
bool g_stopped = false;       // after elog_stop every line is written at once

// Serialises lines logged before elog_init, when the port lock does not exist.
pthread_mutex_t g_early_mutex = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> g_initialised{false};
bool g_exit_hook = false;

std::atomic<size_t> g_fmt[ELOG_LVL_TOTAL_NUM] = {{ELOG_FMT_ALL}, {ELOG_FMT_ALL}, {ELOG_FMT_ALL},
                                                 {ELOG_FMT_ALL}, {ELOG_FMT_ALL}, {ELOG_FMT_ALL}};

const char* const kLevelText[ELOG_LVL_TOTAL_NUM] = {"A/", "E/", "W/", "I/", "D/", "V/"};

void lockOutput(bool port) {
    if (port) {
        elog_port_output_lock();
    } else {
        pthread_mutex_lock(&g_early_mutex);
    }
}

void unlockOutput(bool port) {
    if (port) {
        elog_port_output_unlock();
    } else {
        pthread_mutex_unlock(&g_early_mutex);
    }
}

// Caller holds the output lock. Writes the oldest ring line; false when empty.
bool writeOldest() {
    pthread_mutex_lock(&g_ring_mutex);
    if (g_count == 0) {
        pthread_mutex_unlock(&g_ring_mutex);
        return false;
    }
    // Producers only fill free slots, so the head slot stays ours until the
    // head moves on below.
    const Slot& slot = g_ring[g_head];
    pthread_mutex_unlock(&g_ring_mutex);

    elog_port_output(slot.text, slot.len);

    pthread_mutex_lock(&g_ring_mutex);
    g_head = (g_head + 1) % kRingSlots;
    --g_count;
    ++g_written;
    pthread_cond_broadcast(&g_ring_written);
    pthread_mutex_unlock(&g_ring_mutex);
    return true;
}

// Caller holds the output lock.
void writeRing() {
    while (writeOldest()) {
    }
}

void writeRingNow() {
    if (!g_initialised) return;
    elog_port_output_lock();
    writeRing();
    elog_port_output_unlock();
}

void* outputThread(void*) {
    for (;;) {
        pthread_mutex_lock(&g_ring_mutex);
        while (g_count == 0 && !g_stop_request) {
            pthread_cond_wait(&g_ring_filled, &g_ring_mutex);
        }
        bool finished = g_count == 0;
        pthread_mutex_unlock(&g_ring_mutex);
        if (finished) break;
        // One line per lock hold keeps loggers from waiting behind a long drain.
        elog_port_output_lock();
        writeOldest();
        elog_port_output_unlock();
    }
    pthread_mutex_lock(&g_ring_mutex);
    g_running = false;
    pthread_cond_broadcast(&g_ring_written);
    pthread_mutex_unlock(&g_ring_mutex);
    return nullptr;
}

// Lines still queued when the process exits are written, not lost.
void writeRingAtExit() { writeRingNow(); }

struct LineBuf {
    char text[ELOG_LINE_BUF_SIZE];
    size_t len = 0;
    // One byte stays free for the newline.
    static constexpr size_t kCap = ELOG_LINE_BUF_SIZE - 1;

    void put(const char* s) {
        if (s == nullptr) return;
        while (*s != '\0' && len < kCap) text[len++] = *s++;
    }
};

void formatHead(LineBuf& buf, uint8_t level, size_t fmt, const char* tag, const char* file,
                const char* func, long line) {
    bool any = false;
    auto field = [&]() {
        if (any) buf.put(" ");
        any = true;
    };
    if (fmt & (ELOG_FMT_LVL | ELOG_FMT_TAG)) {
        field();
        if (fmt & ELOG_FMT_LVL) buf.put(kLevelText[level]);
        if (fmt & ELOG_FMT_TAG) buf.put(tag);
    }
    if (fmt & ELOG_FMT_TIME) {
        field();
        buf.put(elog_port_get_time());
    }
    if (fmt & ELOG_FMT_P_INFO) {
        field();
        buf.put(elog_port_get_p_info());
    }
    if (fmt & ELOG_FMT_T_INFO) {
        field();
        buf.put(elog_port_get_t_info());
    }
    if (fmt & (ELOG_FMT_DIR | ELOG_FMT_FUNC | ELOG_FMT_LINE)) {
        field();
        buf.put("(");
        if (fmt & ELOG_FMT_DIR) buf.put(file);
        if (fmt & ELOG_FMT_FUNC) {
            if (fmt & ELOG_FMT_DIR) buf.put(" ");
            buf.put(func);
        }
        if (fmt & ELOG_FMT_LINE) {
            char number[24];
            snprintf(number, sizeof(number), ":%ld", line);
            buf.put(number);
        }
        buf.put(")");
    }
    if (any) buf.put(" ");
}

}  // namespace

extern "C" {

ElogErrCode elog_init(const char* file_name, uint32_t max_size, uint32_t max_rotate) {
    if (g_initialised) return ELOG_NO_ERR;
    ElogErrCode result = elog_port_init(file_name, max_size, max_rotate);
    pthread_mutex_lock(&g_ring_mutex);
    g_stopped = false;
    pthread_mutex_unlock(&g_ring_mutex);
    g_initialised = true;
    if (!g_exit_hook) {
        g_exit_hook = true;
        atexit(writeRingAtExit);
    }
    return result;
}

void elog_deinit(void) {
    if (!g_initialised) return;
    elog_stop();
    writeRingNow();
    g_initialised = false;
    elog_port_deinit();
}

void elog_start(void) {
    if (!g_initialised) return;
    pthread_mutex_lock(&g_ring_mutex);
    if (g_running) {
        pthread_mutex_unlock(&g_ring_mutex);
        return;
    }
    g_running = true;
    g_stopped = false;
    pthread_mutex_unlock(&g_ring_mutex);
    if (pthread_create(&g_thread, nullptr, outputThread, nullptr) != 0) {
        pthread_mutex_lock(&g_ring_mutex);
        g_running = false;
        g_stopped = true;  // no thread: write every line at once
        pthread_mutex_unlock(&g_ring_mutex);
        writeRingNow();
    }
}

void elog_stop(void) {
    pthread_mutex_lock(&g_ring_mutex);
    g_stopped = true;
    bool join = g_running && !g_stop_request;
    if (join) {
        g_stop_request = true;
        pthread_cond_signal(&g_ring_filled);
    }
    pthread_mutex_unlock(&g_ring_mutex);
    if (join) {
        pthread_join(g_thread, nullptr);
        pthread_mutex_lock(&g_ring_mutex);
        g_stop_request = false;
        pthread_mutex_unlock(&g_ring_mutex);
    }
    writeRingNow();
}

void elog_set_fmt(uint8_t level, size_t set) {
    if (level < ELOG_LVL_TOTAL_NUM) g_fmt[level] = set;
}

size_t elog_get_fmt(uint8_t level) { return level < ELOG_LVL_TOTAL_NUM ? g_fmt[level].load() : 0; }

void elog_output(uint8_t level, const char* tag, const char* file, const char* func,
                 const long line, const char* format, ...) {
    if (level >= ELOG_LVL_TOTAL_NUM) return;
    LineBuf buf;

    bool port = g_initialised;
    lockOutput(port);
    formatHead(buf, level, g_fmt[level].load(), tag, file, func, line);
    if (format != nullptr && buf.len < LineBuf::kCap) {
        va_list args;
        va_start(args, format);
        int n = vsnprintf(buf.text + buf.len, LineBuf::kCap - buf.len + 1, format, args);
        va_end(args);
        if (n > 0) {
            size_t room = LineBuf::kCap - buf.len;
            buf.len += static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
        }
    }
    buf.text[buf.len++] = '\n';

    if (port && level > ELOG_LVL_INFO) {
        bool queued = false;
        bool full = false;
        pthread_mutex_lock(&g_ring_mutex);
        if (!g_stopped) {
            if (g_count < kRingSlots) {
                Slot& slot = g_ring[(g_head + g_count) % kRingSlots];
                memcpy(slot.text, buf.text, buf.len);
                slot.len = buf.len;
                ++g_count;
                ++g_queued;
                pthread_cond_signal(&g_ring_filled);
                queued = true;
            } else {
                full = true;
            }
        }
        pthread_mutex_unlock(&g_ring_mutex);
        if (queued) {
            unlockOutput(port);
            return;
        }
        if (full) writeRing();
    }
    elog_port_output(buf.text, buf.len);
    unlockOutput(port);
}

void elog_flush(void) {
    if (!g_initialised) return;
    pthread_mutex_lock(&g_ring_mutex);
    uint64_t target = g_queued;
    while (g_written < target && g_running) {
        pthread_cond_wait(&g_ring_written, &g_ring_mutex);
    }
    bool left = g_written < target;
    pthread_mutex_unlock(&g_ring_mutex);
    if (left) writeRingNow();
}

}  // extern "C"
