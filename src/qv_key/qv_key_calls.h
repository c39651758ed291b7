// Test hook: the key levels handed to the stand-in key handler.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qv_key.h"

std::vector<std::pair<key_IDs, uint8_t>> qv_key_calls();
void qv_key_calls_clear();
