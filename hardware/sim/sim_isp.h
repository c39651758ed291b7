// The coprocessor's serial bootloader (ST's USART protocol) with its flash:
// sync, global erase and write memory, the commands the controller uses.
#ifndef SIM_ISP_H
#define SIM_ISP_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace qv_sim {

class SimIsp {
public:
    static constexpr uint32_t kFlashBase = 0x08000000;
    static constexpr std::size_t kFlashSize = 512 * 1024;
    static constexpr uint8_t kAck = 0x79;
    static constexpr uint8_t kNack = 0x1F;
    // A global erase takes this long before its acknowledgement.
    static constexpr std::chrono::milliseconds kEraseTime{30};
    // What flash holds before any update: an old application, not erased.
    static constexpr uint8_t kOldFirmware = 0x5A;

    struct Write {
        uint32_t addr;
        std::size_t len;
        uint8_t first_sent; // the N - 1 byte as it came on the line
    };

    SimIsp();
    // The bootloader starts (reset with BOOT0 high): waits for its sync byte.
    void start();
    // Bytes from the controller's serial port.
    void input(const uint8_t* data, std::size_t n);
    // Bytes ready for the controller, at most n; 0 when none is ready.
    std::size_t output(uint8_t* buf, std::size_t n);

    std::vector<uint8_t> flash(uint32_t addr, std::size_t n) const;
    std::vector<Write> writes() const;
    int erases() const;
    // Flash back to the old application, logs and knobs cleared.
    void reset();

    // ---- knobs ----
    // The sync byte is never answered.
    void set_no_sync(bool on);
    // The erase is refused.
    void set_nack_erase(bool on);
    // The data step of write number nth (0 first) is refused; -1 none.
    void set_nack_write(int nth);
    // The next n sync bytes are answered with line noise instead.
    void set_garbage_syncs(int n);

private:
    using Clock = std::chrono::steady_clock;
    enum class State { WaitSync, Command, EraseArg, WriteAddr, WriteData };
    void reply(uint8_t b, Clock::duration delay = Clock::duration::zero());
    void byte(uint8_t b);
    void finish_write();

    mutable std::mutex mtx_;
    std::vector<uint8_t> flash_;
    std::deque<std::pair<uint8_t, Clock::time_point>> out_;
    State state_ = State::WaitSync;
    std::vector<uint8_t> arg_;
    uint32_t write_addr_ = 0;
    std::vector<Write> writes_;
    int erases_ = 0;
    int write_count_ = 0;
    bool no_sync_ = false;
    bool nack_erase_ = false;
    int nack_write_ = -1;
    int garbage_syncs_ = 0;
};

} // namespace qv_sim

#endif // SIM_ISP_H
