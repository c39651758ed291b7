/*
 * Answers each SPI exchange in a fixed order: finish the frames whose bus time is over, build the
 * reply from the state so far, take in the controller's records, then hand the finished frames to
 * the attached devices. There is no thread or timer, so frames move on only when an exchange
 * comes. Devices answer through queue_receive, and their frames leave in a later exchange. mtx_
 * guards the state and is released before the devices are called. The reset and boot-select pins,
 * seen by on_pin, choose whether the SPI side or the serial bootloader is live.
 */
#include "sim_bridge.h"

#include <algorithm>
#include <cstring>

#include "qv_log.h"

namespace qv_sim {

// free_at only grows while frames wait, so the queue is in done_at order and testing the front is
// enough. Three frames taken at once on an idle bus end after 150, 300 and 450 us; an exchange 320
// us later sends two.
void SimBridge::drain(Bus& bus, Clock::time_point now, std::vector<CanFdDataCmd>& sent) {
    while (!bus.fifo.empty() && bus.fifo.front().done_at <= now) {
        sent.push_back(bus.fifo.front().frame);
        bus.fifo.pop_front();
    }
}

// Bridge register 1 acknowledges joint n: its lost-frame flag goes.
void SimBridge::bridge_command(const CanFdDataCmd& rec) {
    if (rec.data[0] != 0x01 || rec.data[1] != 0x01) return;
    uint8_t n = rec.data[3];
    for (int j = 0; j < FDCAN_LOST_FLAG_NUM; j++) {
        if (n == 0xFF || n == j) lost_flags_[j] = 0;
    }
}

bool SimBridge::dropped(uint32_t can_id) {
    for (Drop& d : drops_) {
        if (d.can_id != can_id || d.every_n <= 0) continue;
        // Drops the first match and then one in every n: with every_n = 3 the 1st, 4th and 7th go.
        return (d.seen++ % d.every_n) == 0;
    }
    return false;
}

void SimBridge::build_reply(uint8_t* rx, uint32_t len) {
    // A buffer too short for a whole exchange gets zeros, and the waiting frames stay queued.
    if (len < FDCAN_EXCHANGE_SIZE) {
        std::memset(rx, 0, len);
        return;
    }
    FdcanRxHalf reply;
    std::memset(&reply, 0, sizeof(reply));
    for (auto it = to_controller_.begin();
         it != to_controller_.end() && reply.count < FDCAN_RX_MAX_RECORDS;) {
        // Skips and does not stop: after a cut in latency, a frame queued later can be due sooner.
        if (it->due > exchanges_) {
            ++it;
            continue;
        }
        reply.records[reply.count++] = it->frame;
        it = to_controller_.erase(it);
    }
    for (int b = 0; b < 2; b++) {
        // Counts the frames waiting before this exchange's records join, capped because the field
        // is one byte.
        int level = buses_[b].forced_level >= 0 ? buses_[b].forced_level : (int)buses_[b].fifo.size();
        (b == 0 ? reply.fifo1 : reply.fifo2) = (uint8_t)std::min(level, 255);
    }
    if (gpio_.level(kRelayChip, kRelayLine) != 0) {
        reply.vout_current = power_override_ ? power_raw_[0] : kPoweredVoutCurrent;
        reply.temperature = power_override_ ? power_raw_[1] : kPoweredTemperature;
        reply.arm_current = power_override_ ? power_raw_[2] : kPoweredArmCurrent;
        reply.arm_voltage = power_override_ ? power_raw_[3] : kPoweredArmVoltage;
    }
    std::memcpy(reply.lost_flag, lost_flags_, sizeof(lost_flags_));
    qv_fdcan_build_rx(rx, &reply);
    std::memset(rx + FDCAN_EXCHANGE_SIZE, 0, len - FDCAN_EXCHANGE_SIZE);
    // Faults are patched into the finished bytes, so the queues behind them are not disturbed.
    if (forced_count_ >= 0) rx[FDCAN_COUNT_OFFSET] = (uint8_t)forced_count_;
    if (frame_fault_ == FrameFault::BadHead) rx[FDCAN_HEAD_OFFSET] = 0x00;
    if (frame_fault_ == FrameFault::BadTail) rx[FDCAN_TAIL_OFFSET + 1] = 0x00;
}

void SimBridge::exchange(const uint8_t* tx, uint8_t* rx, uint32_t len) {
    std::vector<CanFdDataCmd> sent;
    std::vector<SimBusDevice*> devices;
    {
        std::lock_guard<std::mutex> lock(mtx_);
        // Raised before the reply is built, so a frame with due = 11 can go out in the 11th
        // exchange.
        exchanges_++;
        Clock::time_point now = Clock::now();
        // Runs even when silent: frames taken in earlier still reach the devices.
        for (Bus& bus : buses_) drain(bus, now, sent);
        // Out of its application the bridge's SPI side is dead: zeros out,
        // nothing taken in.
        bool dead = silent_ || mode_ != Mode::Application;
        // Read before the reply is written: tx and rx may be one buffer.
        FdcanTxHalf half;
        bool took = !dead && tx != nullptr && qv_fdcan_read_tx(tx, len, &half) == 0;
        if (!dead && tx != nullptr && !took && len >= FDCAN_EXCHANGE_SIZE) {
            QV_LOG(ELOG_LVL_WARN, "sim bridge: transmit half without head or tail ignored");
        }

        if (rx != nullptr) {
            if (dead) {
                std::memset(rx, 0, len);
            } else {
                build_reply(rx, len);
            }
        }

        if (took) {
            for (int i = 0; i < half.count; i++) {
                const CanFdDataCmd& rec = half.records[i];
                // At the limit the oldest record goes, while queue_receive refuses the newest.
                // Logging comes before the checks below, so dropped records and bridge commands
                // also show in take_received_records.
                if (from_controller_.size() >= kMaxQueued) from_controller_.pop_front();
                from_controller_.push_back(rec);
                if (rec.com == ARM_MCU) {
                    bridge_command(rec);
                    continue;
                }
                if (rec.com != ARM_DEVICE1 && rec.com != ARM_DEVICE2) continue;
                if (dropped(rec.can_id)) continue;
                // The index needs ARM_DEVICE1 and ARM_DEVICE2 to be 1 and 2; the test above keeps
                // other values out.
                Bus& bus = buses_[rec.com - 1];
                Clock::time_point start = std::max(now, bus.free_at);
                bus.free_at = start + kFrameTime;
                bus.fifo.push_back({rec, bus.free_at});
            }
        }
        if (!sent.empty()) devices = devices_;
    }
    // on_frame may call queue_receive, which locks mtx_; with the lock still held this would
    // deadlock.
    for (const CanFdDataCmd& frame : sent) {
        for (SimBusDevice* device : devices) device->on_frame(frame, *this);
    }
}

// Boot-select is read only as reset rises; moving it alone changes nothing. A pin reset keeps the
// controller log, lost flags and fault settings, which reset() clears.
void SimBridge::on_pin(int chip, int line, int value) {
    if (chip != kResetChip || line != kResetLine) return;
    bool bootloader = false;
    {
        std::lock_guard<std::mutex> lock(mtx_);
        if (value == 0) {
            // A reset loses whatever the bridge held.
            mode_ = Mode::Reset;
            for (Bus& bus : buses_) {
                bus.fifo.clear();
                bus.free_at = Clock::time_point{};
            }
            to_controller_.clear();
            return;
        }
        // A rising edge means the line was low: the chip starts afresh.
        bootloader = gpio_.level(kBoot0Chip, kBoot0Line) != 0;
        mode_ = bootloader ? Mode::Bootloader : Mode::Application;
    }
    if (bootloader) isp_.start();
}

SimBridge::Mode SimBridge::mode() const {
    std::lock_guard<std::mutex> lock(mtx_);
    return mode_;
}

void SimBridge::attach(SimBusDevice* device) {
    std::lock_guard<std::mutex> lock(mtx_);
    // A second attach is ignored, or the device would get each frame twice.
    if (device != nullptr && std::find(devices_.begin(), devices_.end(), device) == devices_.end()) {
        devices_.push_back(device);
    }
}

void SimBridge::detach(SimBusDevice* device) {
    std::lock_guard<std::mutex> lock(mtx_);
    devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
}

void SimBridge::queue_receive(const CanFdDataCmd& frame) {
    std::lock_guard<std::mutex> lock(mtx_);
    if (to_controller_.size() < kMaxQueued) {
        // With 10 exchanges done, latency 0 makes a frame due in the 11th and latency 2 in the
        // 13th. A later latency change does not move queued frames.
        to_controller_.push_back({frame, exchanges_ + 1 + (uint64_t)latency_});
    }
}

std::vector<CanFdDataCmd> SimBridge::take_received_records() {
    std::lock_guard<std::mutex> lock(mtx_);
    std::vector<CanFdDataCmd> out(from_controller_.begin(), from_controller_.end());
    from_controller_.clear();
    return out;
}

uint64_t SimBridge::exchanges() const {
    std::lock_guard<std::mutex> lock(mtx_);
    return exchanges_;
}

void SimBridge::reset() {
    std::lock_guard<std::mutex> lock(mtx_);
    for (Bus& bus : buses_) {
        bus.fifo.clear();
        bus.free_at = Clock::time_point{};
        bus.forced_level = -1;
    }
    to_controller_.clear();
    from_controller_.clear();
    exchanges_ = 0;
    frame_fault_ = FrameFault::None;
    forced_count_ = -1;
    std::memset(lost_flags_, 0, sizeof(lost_flags_));
    silent_ = false;
    latency_ = 0;
    drops_.clear();
    power_override_ = false;
    mode_ = Mode::Application;
    isp_.reset();
}

void SimBridge::force_fifo_level(int bus, int level) {
    std::lock_guard<std::mutex> lock(mtx_);
    // The real FIFO keeps working behind a forced level; any negative level shows it again.
    if (bus == 1 || bus == 2) buses_[bus - 1].forced_level = level;
}

void SimBridge::set_frame_fault(FrameFault fault) {
    std::lock_guard<std::mutex> lock(mtx_);
    frame_fault_ = fault;
}

void SimBridge::force_count(int count) {
    std::lock_guard<std::mutex> lock(mtx_);
    forced_count_ = count;
}

void SimBridge::set_lost_flag(int joint, uint8_t flag) {
    std::lock_guard<std::mutex> lock(mtx_);
    if (joint >= 0 && joint < FDCAN_LOST_FLAG_NUM) lost_flags_[joint] = flag;
}

uint8_t SimBridge::lost_flag(int joint) const {
    std::lock_guard<std::mutex> lock(mtx_);
    return joint >= 0 && joint < FDCAN_LOST_FLAG_NUM ? lost_flags_[joint] : 0;
}

void SimBridge::set_silent(bool silent) {
    std::lock_guard<std::mutex> lock(mtx_);
    silent_ = silent;
}

void SimBridge::set_reply_latency(int exchanges) {
    std::lock_guard<std::mutex> lock(mtx_);
    latency_ = exchanges < 0 ? 0 : exchanges;
}

void SimBridge::drop_can_id(uint32_t can_id, int every_n) {
    std::lock_guard<std::mutex> lock(mtx_);
    // Removes the old rule first, so each id has one rule and its count starts again at 0.
    drops_.erase(std::remove_if(drops_.begin(), drops_.end(),
                                [can_id](const Drop& d) { return d.can_id == can_id; }),
                 drops_.end());
    if (every_n > 0) drops_.push_back({can_id, every_n, 0});
}

void SimBridge::set_power_raw(uint16_t vout_current, uint16_t temperature, uint16_t arm_current,
                              uint16_t arm_voltage) {
    std::lock_guard<std::mutex> lock(mtx_);
    // Stays in force until reset(); no setter turns it off.
    power_override_ = true;
    power_raw_[0] = vout_current;
    power_raw_[1] = temperature;
    power_raw_[2] = arm_current;
    power_raw_[3] = arm_voltage;
}

} // namespace qv_sim
