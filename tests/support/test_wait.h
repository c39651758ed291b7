// Waiting in tests: a condition polled until it holds or the time is up.
#ifndef TEST_WAIT_H
#define TEST_WAIT_H

#include <chrono>
#include <functional>
#include <thread>

namespace testkit {

inline void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// True once cond holds, looking every poll_ms for at most ms.
inline bool wait_for(const std::function<bool()>& cond, int ms, int poll_ms = 5)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond() && std::chrono::steady_clock::now() < end)
        sleep_ms(poll_ms);
    return cond();
}

} // namespace testkit

#endif
