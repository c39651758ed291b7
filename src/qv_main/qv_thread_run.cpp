/*
 * Keeps one atomic stop flag per thread, clear at start-up and never lowered once raised.
 */
#include "qv_thread_run.h"

#include <atomic>

namespace {

std::atomic<bool> g_stop[QV_THREAD_COUNT];

} // namespace

bool qv_thread_running(QvThread t)
{
    return !g_stop[t].load(std::memory_order_acquire);
}

void qv_thread_stop(QvThread t)
{
    g_stop[t].store(true, std::memory_order_release);
}
