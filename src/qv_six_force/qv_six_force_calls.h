// Test hook: the calibration results the mode handed on for publication.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qv_algorithm.h"

std::vector<std::pair<FORCE_SET_POSE, uint8_t>> qv_six_force_reports();
void qv_six_force_reports_clear();
