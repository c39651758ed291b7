// Largest single allocation made while a watch is alive: shows that a hostile
// count is refused before anything is sized from it.
#ifndef MOVTOPIC_TEST_ALLOC_WATCH_H
#define MOVTOPIC_TEST_ALLOC_WATCH_H

#include <cstddef>

class AllocationWatch
{
public:
    AllocationWatch();
    ~AllocationWatch();
    size_t largest() const;
};

#endif
