// Stand-in until the end-key handling exists: it only remembers the levels.
#include "qv_key.h"

#include <mutex>

#include "qv_key_calls.h"

namespace {
std::mutex g_mtx;
std::vector<std::pair<key_IDs, uint8_t>> g_calls;
// A long run polls the keys every period; keep the record bounded.
constexpr size_t kMaxCalls = 4096;
} // namespace

void qv_key_handle(key_IDs id, uint8_t level)
{
    std::lock_guard<std::mutex> lock(g_mtx);
    if (g_calls.size() >= kMaxCalls)
        g_calls.erase(g_calls.begin(), g_calls.begin() + kMaxCalls / 2);
    g_calls.emplace_back(id, level);
}

std::vector<std::pair<key_IDs, uint8_t>> qv_key_calls()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    return g_calls;
}

void qv_key_calls_clear()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    g_calls.clear();
}
