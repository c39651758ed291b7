// What the three firmware jobs share: the image file, the progress report
// and the dispatcher the motion thread runs in the UPGRADE work mode.
#pragma once

#include <cstdint>
#include <string>

// Largest image a job accepts.
constexpr long QV_UPDATE_MAX_IMAGE = 4L * 1024 * 1024;

// The whole file in a heap buffer (free() it) and its size in *len, or null.
// Only a regular file (links followed) of 1 byte to QV_UPDATE_MAX_IMAGE is read.
uint8_t* read_file(const char* file, int* len);

// Sets updateManage.rate and reports it.
void qv_update_progress(uint8_t rate);
// Reports a job that ended before its device was touched.
void qv_update_refused();

// True for a job qv_update_dispatch knows: "joint1" to "joint7", "tool", "coprocessor".
bool qv_update_name_known(const std::string& name);

// Runs the job that updateManage names when one is requested, then clears
// the request.
void qv_update_dispatch();
