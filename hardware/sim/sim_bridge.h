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
#include "sim_isp.h"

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
    // The bridge's reset line (gpiochip4, line 5) and boot-select line
    // (gpiochip1, line 10), sampled at the rising edge of reset.
    static constexpr int kResetChip = 4;
    static constexpr int kResetLine = 5;
    static constexpr int kBoot0Chip = 1;
    static constexpr int kBoot0Line = 10;

    // Application: the SPI protocol. Reset: held in reset. Bootloader: the
    // serial bootloader runs and the SPI answers zeros.
    enum class Mode { Application, Reset, Bootloader };

    explicit SimBridge(const SimGpio& gpio) : gpio_(gpio) {}

    // Follows the reset and boot-select pins (called on every GPIO edge).
    // The lines start low, but the bridge starts in its application, as if
    // it had booted before the controller first drives its reset line.
    void on_pin(int chip, int line, int value);
    Mode mode() const;
    // The serial bootloader and the flash behind it.
    SimIsp& isp() { return isp_; }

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
    // Empty FIFOs and queues, counters to 0, fault knobs off, the
    // application running with its old flash; attached devices stay.
    void reset();

    // ---- fault knobs ----
    // Reports this level for the bus's send FIFO (1 or 2); -1 the real one.
    void force_fifo_level(int bus, int level);
    enum class FrameFault { None, BadHead, BadTail };
    void set_frame_fault(FrameFault fault);
    // Writes this record count into the receive half (records beyond the
    // nine carried are zeros); -1 the real count.
    void force_count(int count);
    // Lost-frame flag of first-bus joint j; a bridge command [01 01 01 j]
    // (j = FF: all) clears it, as the real bridge acknowledges a joint.
    void set_lost_flag(int joint, uint8_t flag);
    uint8_t lost_flag(int joint) const;
    // A bridge that stops answering: the receive half is all zeros and the
    // transmit half is ignored, as while held in reset.
    void set_silent(bool silent);
    // Frames for the controller wait this many exchanges more.
    void set_reply_latency(int exchanges);
    // Drops frames with this CAN id sent by the controller, one in every n
    // (n = 1: all; 0: none).
    void drop_can_id(uint32_t can_id, int every_n);
    // Raw power readings reported while the relay is on; the defaults above
    // otherwise.
    void set_power_raw(uint16_t vout_current, uint16_t temperature, uint16_t arm_current,
                       uint16_t arm_voltage);

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        CanFdDataCmd frame;
        Clock::time_point done_at;
    };
    struct Bus {
        std::deque<Pending> fifo;
        Clock::time_point free_at{};
        int forced_level = -1;
    };
    struct ToController {
        CanFdDataCmd frame;
        uint64_t due; // exchange number from which it may be reported
    };
    struct Drop {
        uint32_t can_id;
        int every_n;
        int seen;
    };

    void drain(Bus& bus, Clock::time_point now, std::vector<CanFdDataCmd>& sent);
    void bridge_command(const CanFdDataCmd& rec);
    bool dropped(uint32_t can_id);
    void build_reply(uint8_t* rx, uint32_t len);

    const SimGpio& gpio_;
    SimIsp isp_;
    mutable std::mutex mtx_;
    Mode mode_ = Mode::Application;
    Bus buses_[2];
    std::deque<ToController> to_controller_;
    std::deque<CanFdDataCmd> from_controller_;
    std::vector<SimBusDevice*> devices_;
    uint64_t exchanges_ = 0;
    FrameFault frame_fault_ = FrameFault::None;
    int forced_count_ = -1;
    uint8_t lost_flags_[FDCAN_LOST_FLAG_NUM] = {};
    bool silent_ = false;
    int latency_ = 0;
    std::vector<Drop> drops_;
    bool power_override_ = false;
    uint16_t power_raw_[4] = {};
};

} // namespace qv_sim

#endif // SIM_BRIDGE_H
