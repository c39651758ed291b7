// Replaces the global operator new of the test program (in a file of its own,
// so that no caller sees new and free inlined together).
#include "alloc_watch.h"

#include <atomic>
#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_watch{false};
std::atomic<size_t> g_largest{0};
// Signed, because blocks allocated before the watch may be freed under it: freeing 100 old bytes
// gives -100.
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};
// Zero means no limit.
std::atomic<size_t> g_fail_above{0};

void raise_to(std::atomic<long long>& at, long long v)
{
    long long prev = at.load(std::memory_order_relaxed);
    // A failed exchange reloads prev, so the loop ends once v is stored or another thread has
    // stored at least as much.
    while (v > prev && !at.compare_exchange_weak(prev, v))
    {
    }
}

void* allocate(size_t size)
{
    const size_t limit = g_fail_above.load(std::memory_order_relaxed);
    if (limit != 0 && size > limit && g_watch.load(std::memory_order_relaxed))
    {
        throw std::bad_alloc();
    }
    // A request for zero bytes must still yield a non-null pointer, which malloc(0) does not
    // promise.
    void* p = std::malloc(size ? size : 1);
    if (p == nullptr)
    {
        throw std::bad_alloc();
    }
    if (g_watch.load(std::memory_order_relaxed))
    {
        size_t prev = g_largest.load(std::memory_order_relaxed);
        while (size > prev && !g_largest.compare_exchange_weak(prev, size))
        {
        }
        // fetch_add returns the old total, so the block is added again to get the new one. Usable
        // sizes are counted because release can query the same figure from the pointer alone.
        raise_to(g_peak, g_live.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                             static_cast<long long>(malloc_usable_size(p)));
    }
    return p;
}

void release(void* p)
{
    if (p != nullptr && g_watch.load(std::memory_order_relaxed))
    {
        // The size must be read before the block is freed.
        g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    }
    std::free(p);
}

}  // namespace

AllocationWatch::AllocationWatch()
{
    // The counters are global, so watches must not overlap; they are cleared before counting
    // starts.
    g_largest = 0;
    g_live = 0;
    g_peak = 0;
    g_watch = true;
}

AllocationWatch::~AllocationWatch()
{
    g_watch = false;
    g_fail_above = 0;
}

void AllocationWatch::fail_above(size_t bytes)
{
    g_fail_above = bytes;
}

size_t AllocationWatch::largest() const
{
    return g_largest.load();
}

size_t AllocationWatch::peak() const
{
    // The peak starts at 0 and only rises, so the cast never sees a negative value.
    return static_cast<size_t>(g_peak.load());
}

void* operator new(size_t size)
{
    return allocate(size);
}

void* operator new[](size_t size)
{
    return allocate(size);
}

void operator delete(void* p) noexcept
{
    release(p);
}

void operator delete[](void* p) noexcept
{
    release(p);
}

void operator delete(void* p, size_t) noexcept
{
    release(p);
}

void operator delete[](void* p, size_t) noexcept
{
    release(p);
}
