/*
 * Keeps the simulated line levels and a bounded log of their changes under one mutex, and passes
 * each change on to a single listener.
 */
#include "sim_gpio.h"

#include <cstring>

namespace qv_sim {

void SimGpio::set_level(int chip, int line, int value) {
    if (!valid(chip, line)) return;
    int v = value != 0 ? 1 : 0;
    Listener listener;
    {
        std::lock_guard<std::mutex> lock(mtx_);
        if (levels_[chip][line] == v) return;
        levels_[chip][line] = v;
        // The oldest edge makes room, so the log holds the latest kMaxEdges.
        if (edges_.size() >= kMaxEdges) edges_.pop_front();
        edges_.push_back({chip, line, v, std::chrono::steady_clock::now()});
        listener = listener_;
    }
    // A copy is called after the lock is released, so the listener may call level() without a
    // deadlock.
    if (listener) listener(chip, line, v);
}

void SimGpio::set_listener(Listener listener) {
    std::lock_guard<std::mutex> lock(mtx_);
    listener_ = std::move(listener);
}

int SimGpio::level(int chip, int line) const {
    if (!valid(chip, line)) return 0;
    std::lock_guard<std::mutex> lock(mtx_);
    return levels_[chip][line];
}

std::vector<GpioEdge> SimGpio::edges() const {
    std::lock_guard<std::mutex> lock(mtx_);
    return std::vector<GpioEdge>(edges_.begin(), edges_.end());
}

void SimGpio::clear_edges() {
    std::lock_guard<std::mutex> lock(mtx_);
    edges_.clear();
}

void SimGpio::reset() {
    std::lock_guard<std::mutex> lock(mtx_);
    // The lines drop without edges or listener calls, and the listener stays registered.
    std::memset(levels_, 0, sizeof(levels_));
    edges_.clear();
}

} // namespace qv_sim
