// End keys on the tool flange.
#pragma once

#include <cstdint>

enum key_IDs {
    end_key_handle_teach_id = 0,
    end_key_handle_trajectory_id = 1
};

// Feeds the key's present level (1 pressed) into its event detection.
void qv_key_handle(key_IDs id, uint8_t level);
