// Largest single allocation made while a watch is alive (shows that a hostile
// count is refused before anything is sized from it), and the peak of the
// bytes held at once by what was allocated under it.
#ifndef MOVTOPIC_TEST_ALLOC_WATCH_H
#define MOVTOPIC_TEST_ALLOC_WATCH_H

#include <cstddef>

class AllocationWatch
{
public:
    AllocationWatch();
    ~AllocationWatch();
    size_t largest() const;
    size_t peak() const;
    // From now on, an allocation of more than bytes throws std::bad_alloc, as
    // under an address-space limit.
    void fail_above(size_t bytes);
};

#endif
