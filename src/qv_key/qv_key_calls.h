// Test hook: the key levels handed to the key handler and the events it found.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qv_key.h"

std::vector<std::pair<key_IDs, uint8_t>> qv_key_calls();
std::vector<std::pair<key_IDs, key_event>> qv_key_events();
// Also forgets the keys' held state.
void qv_key_calls_clear();
