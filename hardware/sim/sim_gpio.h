// The simulated GPIO chips: line levels and the log of their edges.
#ifndef SIM_GPIO_H
#define SIM_GPIO_H

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace qv_sim {

struct GpioEdge {
    int chip;
    int line;
    int value;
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

private:
    mutable std::mutex mtx_;
    int levels_[kChips][kLines] = {};
    std::deque<GpioEdge> edges_;
};

} // namespace qv_sim

#endif // SIM_GPIO_H
