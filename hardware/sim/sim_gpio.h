// The simulated GPIO chips: line levels and the log of their edges.
#ifndef SIM_GPIO_H
#define SIM_GPIO_H

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace qv_sim {

struct GpioEdge {
    int chip;
    int line;
    int value;
    std::chrono::steady_clock::time_point at{}; // not compared
    bool operator==(const GpioEdge& o) const {
        return chip == o.chip && line == o.line && value == o.value;
    }
};

class SimGpio {
public:
    static constexpr int kChips = 5;
    static constexpr int kLines = 32;
    // Keeps the log bounded on a long run; edges are rare (power and reset).
    static constexpr std::size_t kMaxEdges = 4096;

    static bool valid(int chip, int line) {
        return chip >= 0 && chip < kChips && line >= 0 && line < kLines;
    }
    // Sets a line; a change of level is logged as an edge.
    void set_level(int chip, int line, int value);
    int level(int chip, int line) const;
    std::vector<GpioEdge> edges() const;
    void clear_edges();
    // Every line low, log empty.
    void reset();
    // Called after each edge, outside the lock, so that a device (the
    // bridge's reset and boot lines) can follow its pins.
    using Listener = std::function<void(int chip, int line, int value)>;
    void set_listener(Listener listener);

private:
    mutable std::mutex mtx_;
    int levels_[kChips][kLines] = {};
    std::deque<GpioEdge> edges_;
    Listener listener_;
};

} // namespace qv_sim

#endif // SIM_GPIO_H
