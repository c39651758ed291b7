// Replaces the global operator new of the test program (in a file of its own,
// so that no caller sees new and free inlined together).
#include "alloc_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_watch{false};
std::atomic<size_t> g_largest{0};

void* allocate(size_t size)
{
    if (g_watch.load(std::memory_order_relaxed))
    {
        size_t prev = g_largest.load(std::memory_order_relaxed);
        while (size > prev && !g_largest.compare_exchange_weak(prev, size))
        {
        }
    }
    if (void* p = std::malloc(size ? size : 1))
    {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

AllocationWatch::AllocationWatch()
{
    g_largest = 0;
    g_watch = true;
}

AllocationWatch::~AllocationWatch()
{
    g_watch = false;
}

size_t AllocationWatch::largest() const
{
    return g_largest.load();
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
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
