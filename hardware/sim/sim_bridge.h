// The simulated CAN-FD bridge: answers each SPI exchange with a receive half,
// queues the controller's records in per-bus send FIFOs that drain at the
// pace of a CAN-FD bus, and reports frames queued for the controller in
// later exchanges. Bus nodes (joints, tool board) attach as SimBusDevice.
#ifndef SIM_BRIDGE_H
#define SIM_BRIDGE_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "qv_fdcan_exchange.h"
#include "sim_gpio.h"

namespace qv_sim {

class SimBridge;

class SimBusDevice {
public:
    virtual ~SimBusDevice() = default;
    // A frame the bridge has sent on bus frame.com (1 or 2). Called without
    // the bridge's lock held, so the device may queue replies at once.
    virtual void on_frame(const CanFdDataCmd& frame, SimBridge& bridge) = 0;
};

class SimBridge {
public:
    // Readings of a powered arm, raw as the bridge's converters give them:
    // about 0.3 A output current, 1.0 V on the temperature channel, 0.5 A arm
    // current and 48 V arm voltage.
    static constexpr uint16_t kPoweredVoutCurrent = 28;
    static constexpr uint16_t kPoweredTemperature = 1241;
    static constexpr uint16_t kPoweredArmCurrent = 47;
    static constexpr uint16_t kPoweredArmVoltage = 2107;
    // The relay line that powers the arm: gpiochip1, line 3.
    static constexpr int kRelayChip = 1;
    static constexpr int kRelayLine = 3;
    // Time one 64-byte CAN-FD frame occupies a bus.
    static constexpr std::chrono::microseconds kFrameTime{150};
    static constexpr std::size_t kMaxQueued = 1024;

    explicit SimBridge(const SimGpio& gpio) : gpio_(gpio) {}

    // One exchange: rx (len bytes, may be null) gets the reply built from the
    // state before this exchange; then the records of tx are taken in.
    void exchange(const uint8_t* tx, uint8_t* rx, uint32_t len);

    void attach(SimBusDevice* device);
    void detach(SimBusDevice* device);
    // A frame for the controller, reported in a later exchange (nine at most
    // per exchange, oldest first). Dropped when kMaxQueued frames wait.
    void queue_receive(const CanFdDataCmd& frame);

    // Records the controller sent, oldest first, and forgets them (the last
    // kMaxQueued are kept).
    std::vector<CanFdDataCmd> take_received_records();
    uint64_t exchanges() const;
    // Empty FIFOs and queues, counters to 0; attached devices stay.
    void reset();

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        CanFdDataCmd frame;
        Clock::time_point done_at;
    };
    struct Bus {
        std::deque<Pending> fifo;
        Clock::time_point free_at{};
    };

    void drain(Bus& bus, Clock::time_point now, std::vector<CanFdDataCmd>& sent);

    const SimGpio& gpio_;
    mutable std::mutex mtx_;
    Bus buses_[2];
    std::deque<CanFdDataCmd> to_controller_;
    std::deque<CanFdDataCmd> from_controller_;
    std::vector<SimBusDevice*> devices_;
    uint64_t exchanges_ = 0;
};

} // namespace qv_sim

#endif // SIM_BRIDGE_H
