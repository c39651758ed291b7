/*
 * Turns the sampled levels of two flange keys into press, release, short-press and long-press
 * events. Each call advances one key's state machine and appends to two bounded records, the raw
 * levels and the events found, which the getters return as copies. One mutex covers the key states
 * and both records. Time is counted in calls, so the handler has to be called at a steady rate.
 */
#include "qv_key.h"

#include <mutex>

#include "qvBase.h"
#include "qv_key_calls.h"
#include "qv_log.h"

namespace {

struct KeyState {
    bool down = false;
    uint32_t held = 0; // periods since the press
    bool long_sent = false;
};

std::mutex g_mtx;
KeyState g_keys[2];
std::vector<std::pair<key_IDs, uint8_t>> g_calls;
std::vector<std::pair<key_IDs, key_event>> g_events;
// A long run polls the keys every period; keep the records bounded.
constexpr size_t kMaxCalls = 4096;

// At 4096 entries the oldest 2048 are dropped, so the newest history survives. The caller holds
// g_mtx.
template <typename V>
void keep(V& v)
{
    if (v.size() >= kMaxCalls)
        v.erase(v.begin(), v.begin() + kMaxCalls / 2);
}

const char* key_name(key_IDs id)
{
    return id == end_key_handle_teach_id ? "teach" : "trajectory";
}

// No key event starts a motion of its own; each is only reported.
void on_event(key_IDs id, key_event e)
{
    static const char* const names[] = {"press", "release", "short press", "long press"};
    keep(g_events);
    g_events.emplace_back(id, e);
    QV_LOG(ELOG_LVL_INFO, "end key %s %s", key_name(id), names[e]);
}

} // namespace

void qv_key_handle(key_IDs id, uint8_t level)
{
    if ((unsigned)id > end_key_handle_trajectory_id) {
        QV_LOG(ELOG_LVL_ERROR, "error key id %u", (unsigned)id);
        return;
    }
    std::lock_guard<std::mutex> lock(g_mtx);
    keep(g_calls);
    g_calls.emplace_back(id, level);
    KeyState& k = g_keys[id];
    bool pressed = level == 1;
    // Teaching follows the level on every call, without waiting for a short or long press.
    if (id == end_key_handle_teach_id)
        QvBaseData::drag_teach = pressed ? 1 : 0;
    if (pressed && !k.down) {
        k.down = true;
        k.held = 0;
        k.long_sent = false;
        on_event(id, KEY_EVENT_PRESS);
    } else if (pressed) {
        // The press itself counts 0, so the long press is reported on the 1000th pressed call
        // after it. The count then stays at the limit and cannot wrap.
        if (k.held < KEY_LONG_PRESS_PERIODS)
            k.held++;
        if (k.held >= KEY_LONG_PRESS_PERIODS && !k.long_sent) {
            k.long_sent = true;
            on_event(id, KEY_EVENT_LONG_PRESS);
        }
    } else if (k.down) {
        k.down = false;
        on_event(id, KEY_EVENT_RELEASE);
        // A release after a long press gives no short press; otherwise the short press follows the
        // release event.
        if (!k.long_sent)
            on_event(id, KEY_EVENT_SHORT_PRESS);
    }
}

std::vector<std::pair<key_IDs, uint8_t>> qv_key_calls()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    return g_calls;
}

std::vector<std::pair<key_IDs, key_event>> qv_key_events()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    return g_events;
}

void qv_key_calls_clear()
{
    std::lock_guard<std::mutex> lock(g_mtx);
    g_calls.clear();
    g_events.clear();
    // A key still held down at this point is reported as a new press on its next call.
    for (KeyState& k : g_keys)
        k = KeyState();
}
