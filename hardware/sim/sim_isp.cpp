/*
 * Plays the bootloader as a state machine fed one byte at a time. input passes bytes to byte(),
 * which collects them in arg_ until a step is complete, then acts on flash_ and queues the answer
 * with a due time; output hands out the answers that are due. After the sync byte each command
 * runs through its argument states and comes back to Command, until start() or reset() makes it
 * wait for sync again. The public methods take the mutex, and byte, finish_write and reply rely on
 * it being held.
 */
#include "sim_isp.h"

#include <algorithm>

namespace qv_sim {

SimIsp::SimIsp() : flash_(kFlashSize, kOldFirmware) {}

void SimIsp::reply(uint8_t b, Clock::duration delay) { out_.emplace_back(b, Clock::now() + delay); }

// Only the conversation starts over; flash, logs and knobs survive.
void SimIsp::start() {
    std::lock_guard<std::mutex> lock(mtx_);
    state_ = State::WaitSync;
    arg_.clear();
    out_.clear();
}

void SimIsp::finish_write() {
    // arg_: N - 1, N data bytes, checksum
    std::size_t n = (std::size_t)arg_[0] + 1;
    uint8_t x = 0;
    // The checksum is the XOR of the length byte and the data: 01 10 20 must be followed by 31.
    for (std::size_t i = 0; i + 1 < arg_.size(); i++) x ^= arg_[i];
    // WriteAddr checked only the first address; here the whole block must end inside flash.
    bool fits = write_addr_ >= kFlashBase && write_addr_ - kFlashBase + n <= kFlashSize;
    // Refused writes are counted as well, so a retry has the next number and is not hit by the
    // same knob again.
    bool refused = nack_write_ == write_count_;
    write_count_++;
    if (x != arg_.back() || !fits || refused) {
        reply(kNack);
        return;
    }
    std::copy(arg_.begin() + 1, arg_.begin() + 1 + (long)n, flash_.begin() + (long)(write_addr_ - kFlashBase));
    writes_.push_back({write_addr_, n, arg_[0]});
    reply(kAck);
}

void SimIsp::byte(uint8_t b) {
    switch (state_) {
    case State::WaitSync:
        if (b != 0x7F || no_sync_) return;
        // The state stays WaitSync after noise, so the controller has to send its sync byte again.
        if (garbage_syncs_ > 0) {
            garbage_syncs_--;
            for (uint8_t g : {0x00, 0xFF, 0x1E}) reply(g);
            return;
        }
        reply(kAck);
        state_ = State::Command;
        return;
    case State::Command:
        arg_.push_back(b);
        if (arg_.size() < 2) return;
        // A command comes with its complement, such as 43 BC or 31 CE, whose XOR is FF.
        if ((uint8_t)(arg_[0] ^ arg_[1]) != 0xFF) {
            reply(kNack);
        } else if (arg_[0] == 0x43) {
            reply(kAck);
            state_ = State::EraseArg;
        } else if (arg_[0] == 0x31) {
            reply(kAck);
            state_ = State::WriteAddr;
        } else {
            reply(kNack);
        }
        arg_.clear();
        return;
    case State::EraseArg:
        arg_.push_back(b);
        if (arg_.size() < 2) return;
        // Only the global erase (FF 00) is offered.
        if (arg_[0] == 0xFF && arg_[1] == 0x00 && !nack_erase_) {
            // Flash is cleared at once; only the acknowledgement waits for kEraseTime.
            std::fill(flash_.begin(), flash_.end(), 0xFF);
            erases_++;
            reply(kAck, kEraseTime);
        } else {
            reply(kNack);
        }
        arg_.clear();
        state_ = State::Command;
        return;
    case State::WriteAddr:
        arg_.push_back(b);
        if (arg_.size() < 5) return;
        // The address comes high byte first with an XOR checksum: 08 00 01 00 09 selects
        // 0x08000100.
        write_addr_ = (uint32_t)arg_[0] << 24 | (uint32_t)arg_[1] << 16 | (uint32_t)arg_[2] << 8 | arg_[3];
        if ((uint8_t)(arg_[0] ^ arg_[1] ^ arg_[2] ^ arg_[3]) == arg_[4] && write_addr_ >= kFlashBase &&
            write_addr_ - kFlashBase < kFlashSize) {
            reply(kAck);
            state_ = State::WriteData;
        } else {
            reply(kNack);
            state_ = State::Command;
        }
        arg_.clear();
        return;
    case State::WriteData:
        arg_.push_back(b);
        // The length byte, N data bytes and the checksum: a first byte of 3 means 4 data bytes and
        // 6 in all.
        if (arg_.size() < (std::size_t)arg_[0] + 3) return;
        finish_write();
        arg_.clear();
        state_ = State::Command;
        return;
    }
}

void SimIsp::input(const uint8_t* data, std::size_t n) {
    std::lock_guard<std::mutex> lock(mtx_);
    for (std::size_t i = 0; i < n; i++) byte(data[i]);
}

std::size_t SimIsp::output(uint8_t* buf, std::size_t n) {
    std::lock_guard<std::mutex> lock(mtx_);
    Clock::time_point now = Clock::now();
    std::size_t k = 0;
    // Answers leave strictly in order, so one that is not due yet holds back those queued behind
    // it.
    while (k < n && !out_.empty() && out_.front().second <= now) {
        buf[k++] = out_.front().first;
        out_.pop_front();
    }
    return k;
}

std::vector<uint8_t> SimIsp::flash(uint32_t addr, std::size_t n) const {
    std::lock_guard<std::mutex> lock(mtx_);
    if (addr < kFlashBase || addr - kFlashBase >= kFlashSize) return {};
    std::size_t at = addr - kFlashBase;
    // A read past the end of flash is cut short, and one that starts outside returns nothing.
    n = std::min(n, kFlashSize - at);
    return std::vector<uint8_t>(flash_.begin() + (long)at, flash_.begin() + (long)(at + n));
}

std::vector<SimIsp::Write> SimIsp::writes() const {
    std::lock_guard<std::mutex> lock(mtx_);
    return writes_;
}

int SimIsp::erases() const {
    std::lock_guard<std::mutex> lock(mtx_);
    return erases_;
}

void SimIsp::reset() {
    std::lock_guard<std::mutex> lock(mtx_);
    std::fill(flash_.begin(), flash_.end(), kOldFirmware);
    out_.clear();
    state_ = State::WaitSync;
    arg_.clear();
    writes_.clear();
    erases_ = 0;
    write_count_ = 0;
    no_sync_ = false;
    nack_erase_ = false;
    nack_write_ = -1;
    garbage_syncs_ = 0;
}

void SimIsp::set_no_sync(bool on) {
    std::lock_guard<std::mutex> lock(mtx_);
    no_sync_ = on;
}

void SimIsp::set_nack_erase(bool on) {
    std::lock_guard<std::mutex> lock(mtx_);
    nack_erase_ = on;
}

void SimIsp::set_nack_write(int nth) {
    std::lock_guard<std::mutex> lock(mtx_);
    nack_write_ = nth;
}

void SimIsp::set_garbage_syncs(int n) {
    std::lock_guard<std::mutex> lock(mtx_);
    garbage_syncs_ = std::max(0, n);
}

} // namespace qv_sim
