#include "sim_bridge.h"

#include <algorithm>
#include <cstring>

namespace qv_sim {

void SimBridge::drain(Bus& bus, Clock::time_point now, std::vector<CanFdDataCmd>& sent) {
    while (!bus.fifo.empty() && bus.fifo.front().done_at <= now) {
        sent.push_back(bus.fifo.front().frame);
        bus.fifo.pop_front();
    }
}

void SimBridge::exchange(const uint8_t* tx, uint8_t* rx, uint32_t len) {
    std::vector<CanFdDataCmd> sent;
    std::vector<SimBusDevice*> devices;
    {
        std::lock_guard<std::mutex> lock(mtx_);
        exchanges_++;
        Clock::time_point now = Clock::now();
        for (Bus& bus : buses_) drain(bus, now, sent);
        // Read before the reply is written: tx and rx may be one buffer.
        FdcanTxHalf half;
        bool took = tx != nullptr && qv_fdcan_read_tx(tx, len, &half) == 0;

        if (rx != nullptr) {
            if (len >= FDCAN_EXCHANGE_SIZE) {
                FdcanRxHalf reply;
                std::memset(&reply, 0, sizeof(reply));
                while (reply.count < FDCAN_RX_MAX_RECORDS && !to_controller_.empty()) {
                    reply.records[reply.count++] = to_controller_.front();
                    to_controller_.pop_front();
                }
                reply.fifo1 = (uint8_t)std::min<std::size_t>(buses_[0].fifo.size(), 255);
                reply.fifo2 = (uint8_t)std::min<std::size_t>(buses_[1].fifo.size(), 255);
                if (gpio_.level(kRelayChip, kRelayLine) != 0) {
                    reply.vout_current = kPoweredVoutCurrent;
                    reply.temperature = kPoweredTemperature;
                    reply.arm_current = kPoweredArmCurrent;
                    reply.arm_voltage = kPoweredArmVoltage;
                }
                qv_fdcan_build_rx(rx, &reply);
                std::memset(rx + FDCAN_EXCHANGE_SIZE, 0, len - FDCAN_EXCHANGE_SIZE);
            } else {
                std::memset(rx, 0, len);
            }
        }

        if (took) {
            for (int i = 0; i < half.count; i++) {
                const CanFdDataCmd& rec = half.records[i];
                if (from_controller_.size() >= kMaxQueued) from_controller_.pop_front();
                from_controller_.push_back(rec);
                if (rec.com != ARM_DEVICE1 && rec.com != ARM_DEVICE2) continue;
                Bus& bus = buses_[rec.com - 1];
                Clock::time_point start = std::max(now, bus.free_at);
                bus.free_at = start + kFrameTime;
                bus.fifo.push_back({rec, bus.free_at});
            }
        }
        if (!sent.empty()) devices = devices_;
    }
    for (const CanFdDataCmd& frame : sent) {
        for (SimBusDevice* device : devices) device->on_frame(frame, *this);
    }
}

void SimBridge::attach(SimBusDevice* device) {
    std::lock_guard<std::mutex> lock(mtx_);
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
    if (to_controller_.size() < kMaxQueued) to_controller_.push_back(frame);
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
    }
    to_controller_.clear();
    from_controller_.clear();
    exchanges_ = 0;
}

} // namespace qv_sim
