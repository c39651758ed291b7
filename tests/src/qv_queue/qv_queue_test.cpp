/*
 * Checks ThreadSafeQueue for first-in first-out order, a dequeue that blocks while the queue is
 * empty, and running totals of items put in and taken out. The totals are separate from the size:
 * a clear empties the queue but leaves them alone, and they wrap at 32 bits. Each test builds its
 * own queue, so no state passes between tests.
 */
#include "qv_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Lets a test start the counters near their wrap point.
template <typename T>
class PresetQueue : public ThreadSafeQueue<T> {
public:
    void preset(uint32_t in, uint32_t out)
    {
        // The base class depends on T, so its members are found only through this->. No item is
        // added: the queue stays empty whatever the totals say.
        this->enqueue_count = in;
        this->dequeue_count = out;
    }
};

TEST(ThreadSafeQueue, KeepsOrderAndCounts)
{
    ThreadSafeQueue<int> q;
    EXPECT_TRUE(q.empty());
    for (int i = 0; i < 5; ++i)
        q.enqueue(i);
    EXPECT_EQ(q.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(q.dequeue(), i);
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.get_enqueue_count(), 5u);
    EXPECT_EQ(q.get_dequeue_count(), 5u);
}

TEST(ThreadSafeQueue, DequeueWaitsForAnotherThreadsEnqueue)
{
    ThreadSafeQueue<int> q;
    // Atomic because this thread reads it while the consumer may be writing; got can be plain,
    // being read only after the join.
    std::atomic<bool> returned{false};
    int got = 0;
    std::thread consumer([&] {
        got = q.dequeue();
        returned = true;
    });
    // The consumer must still be blocked: nothing was queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load());
    q.enqueue(42);
    consumer.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(got, 42);
    EXPECT_EQ(q.get_dequeue_count(), 1u);
}

TEST(ThreadSafeQueue, ClearKeepsCounters)
{
    ThreadSafeQueue<int> q;
    for (int i = 0; i < 3; ++i)
        q.enqueue(i);
    q.dequeue();
    q.clear();
    EXPECT_EQ(q.size(), 0u);
    EXPECT_EQ(q.get_enqueue_count(), 3u);
    EXPECT_EQ(q.get_dequeue_count(), 1u);
    q.enqueue(7); // still usable after a clear
    EXPECT_EQ(q.dequeue(), 7);
}

TEST(ThreadSafeQueue, CountersWrapWithoutDisturbingTheQueue)
{
    PresetQueue<int> q;
    // From 0xFFFFFFFF two enqueues give 0, then 1, and one dequeue gives 0.
    q.preset(0xFFFFFFFFu, 0xFFFFFFFFu);
    q.enqueue(1);
    q.enqueue(2);
    EXPECT_EQ(q.get_enqueue_count(), 1u);
    EXPECT_EQ(q.dequeue(), 1);
    EXPECT_EQ(q.get_dequeue_count(), 0u);
    EXPECT_EQ(q.size(), 1u);
    EXPECT_EQ(q.dequeue(), 2);
}

TEST(ThreadSafeQueue, ManyProducersOneConsumerLoseNothing)
{
    ThreadSafeQueue<int> q;
    constexpr int kProducers = 4, kEach = 5000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&q, p] {
            for (int i = 0; i < kEach; ++i)
                q.enqueue(p * kEach + i);
        });
    std::vector<int> seen(kProducers * kEach, 0);
    // Takes exactly 20000 items. A lost item would leave this loop blocked in dequeue, while a
    // duplicated one shows up as a count other than 1 below.
    for (int n = 0; n < kProducers * kEach; ++n)
        ++seen[q.dequeue()];
    for (auto& t : producers)
        t.join();
    for (int v : seen)
        ASSERT_EQ(v, 1);
    EXPECT_TRUE(q.empty());
}

} // namespace
