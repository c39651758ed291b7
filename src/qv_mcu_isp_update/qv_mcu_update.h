// What the three firmware jobs share: the image file, the progress report
// and the dispatcher the motion thread runs in the UPGRADE work mode.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// Last acknowledgement of a bus bootloader: none, block received, ready for
// an image, new application started.
enum UpdateAck { UPDATE_ACK_NONE = 0, UPDATE_ACK_BLOCK = 1, UPDATE_ACK_READY = 2, UPDATE_ACK_STARTED = 3 };

// Image blocks of the bus bootloaders.
constexpr int UPDATE_BLOCK_SIZE = 64;
// Polls of an acknowledgement wait: handshake and image blocks, start step.
constexpr int UPDATE_ACK_POLLS = 3000;
constexpr int UPDATE_START_POLLS = 10000;

// The acknowledgement a bus bootloader's answer byte stands for, or
// UPDATE_ACK_NONE for any other byte.
int update_ack_of(uint8_t answer);

// Empty exchanges into rx, each handed to parse, until done() holds: at most
// polls of them, each after pause.
bool update_wait_ack(uint8_t* rx, int polls, std::chrono::microseconds pause,
                     int (*parse)(const uint8_t*, int), const std::function<bool()>& done);

// Copies the image block at off into block (UPDATE_BLOCK_SIZE bytes, padded
// with 0xFF) and returns how many bytes of the image it holds.
int update_block(const uint8_t* image, int len, int off, uint8_t* block);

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

// Switches the work mode to UPGRADE, keeping the mode to return to.
void qv_update_enter();

// Runs the job that updateManage names when one is requested, then clears
// the request, reports how the job ended and returns to the work mode that
// was left for UPGRADE.
void qv_update_dispatch();
