// End keys on the tool flange.
#pragma once

#include <cstdint>

enum key_IDs : uint32_t {
    end_key_handle_teach_id = 0,
    end_key_handle_trajectory_id = 1
};

enum key_event {
    KEY_EVENT_PRESS = 0,
    KEY_EVENT_RELEASE = 1,
    KEY_EVENT_SHORT_PRESS = 2,
    KEY_EVENT_LONG_PRESS = 3
};

// A key held this many periods is a long press; released earlier, a short one.
constexpr uint32_t KEY_LONG_PRESS_PERIODS = 1000;

// Feeds the key's present level (1 pressed) into its event detection; one
// call per control period.
void qv_key_handle(key_IDs id, uint8_t level);
