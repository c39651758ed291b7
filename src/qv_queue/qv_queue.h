// First-in first-out hand-off between threads: one mutex, a blocking take
// and two running counters that wrap at 2^32.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <queue>

#include "qv_log.h"

// Each method below takes mtx_ before it touches queue_ or the counters, so the values it reads
// agree with each other. Between two calls another thread may change them. The length has no
// bound: enqueue neither waits nor refuses, so a producer that outruns its consumer grows the
// queue.
template <typename T>
class ThreadSafeQueue {
public:
    ThreadSafeQueue() = default;
    ThreadSafeQueue(const ThreadSafeQueue&) = delete;
    ThreadSafeQueue& operator=(const ThreadSafeQueue&) = delete;

    void enqueue(T item)
    {
        {
            std::lock_guard<std::mutex> lock(mtx_);
            queue_.push(std::move(item));
            ++enqueue_count;
        }
        // The lock is already released here, so the woken thread need not wait for this one to
        // leave the block.
        cv_.notify_one();
    }

    // Blocks while the queue is empty.
    T dequeue()
    {
        std::unique_lock<std::mutex> lock(mtx_);
        // The wait gives up mtx_ while asleep and holds it again on return. The predicate sends
        // the thread back to sleep after a spurious wakeup, or when try_dequeue took the element
        // first.
        cv_.wait(lock, [this] { return !queue_.empty(); });
        T item = queue_.front();
        queue_.pop();
        ++dequeue_count;
        return item;
    }

    // Takes the oldest element when there is one; never waits.
    bool try_dequeue(T& item)
    {
        std::lock_guard<std::mutex> lock(mtx_);
        if (queue_.empty())
            return false;
        item = queue_.front();
        queue_.pop();
        ++dequeue_count;
        return true;
    }

    // The answer can be stale once the lock is gone; try_dequeue tests and takes in one step.
    bool empty()
    {
        std::lock_guard<std::mutex> lock(mtx_);
        return queue_.empty();
    }

    size_t size()
    {
        std::lock_guard<std::mutex> lock(mtx_);
        return queue_.size();
    }

    // Drops the elements; the counters keep their values.
    void clear()
    {
        std::lock_guard<std::mutex> lock(mtx_);
        std::queue<T, std::deque<T>>().swap(queue_);
    }

    uint32_t get_enqueue_count()
    {
        std::lock_guard<std::mutex> lock(mtx_);
        return enqueue_count;
    }

    uint32_t get_dequeue_count()
    {
        std::lock_guard<std::mutex> lock(mtx_);
        return dequeue_count;
    }

    void print()
    {
        size_t n;
        uint32_t in, out;
        {
            std::lock_guard<std::mutex> lock(mtx_);
            n = queue_.size();
            in = enqueue_count;
            out = dequeue_count;
        }
        QV_LOG(ELOG_LVL_DEBUG, "queue size %zu enqueue_count %u dequeue_count %u", n, in, out);
    }

protected:
    std::queue<T, std::deque<T>> queue_;
    std::mutex mtx_;
    std::condition_variable cv_;
    uint32_t enqueue_count = 0;
    uint32_t dequeue_count = 0;
};
