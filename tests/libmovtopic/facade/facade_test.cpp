// The facade in one process: life cycle, result codes, self-delivery, the
// change of port, and the delete methods.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FastDDSPubSub.h"
#include "RecordSamples.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each of the 43 topics through its publish and subscribe method, with a
// default record and a callback that counts.
struct Entry
{
    std::string topic;
    std::function<uint8_t(QVFastddsPubSub&)> publish;
    // The counter is captured by reference in the callback, so it has to stay alive for as long as
    // the reader can deliver.
    std::function<uint8_t(QVFastddsPubSub&, std::atomic<int>&)> subscribe;
};

std::vector<Entry> all_topics()
{
    std::vector<Entry> entries;
// Expanded once for each row of the topic table. The stem gives the name, as "movej" becomes
// "movejtopic", while the method names are built from a separate argument. The parameters not used
// here must still be listed, because the table passes all eight.
#define MOVTOPIC_ENTRY(stem, method, Listener, WriterListener, Module, Type, Record, part)                     \
    entries.push_back({#stem "topic", [](QVFastddsPubSub& f) { return f.method##_publish(Module::Record{}); }, \
                       [](QVFastddsPubSub& f, std::atomic<int>& calls)                                         \
                       { return f.method##_sub([&calls](Module::Record) { ++calls; }); }});
    MOVTOPIC_FOR_EACH_TOPIC(MOVTOPIC_ENTRY)
#undef MOVTOPIC_ENTRY
    return entries;
}

// UDP ports bound in this process's network namespace.
std::set<unsigned> bound_udp_ports()
{
    // The file lists IPv4 sockets only. A set is enough, as the tests ask whether a port is bound
    // and not how often.
    std::set<unsigned> ports;
    std::ifstream table("/proc/net/udp");
    std::string line;
    // Skips the column headings.
    std::getline(table, line);
    while (std::getline(table, line))
    {
        // The first colon ends the row number and the second separates the local address from its
        // port. In "12: 00000000:55F0" the four hexadecimal digits after the second give 22000.
        const size_t colon = line.find(':', line.find(':') + 1);
        ports.insert(static_cast<unsigned>(std::stoul(line.substr(colon + 1, 4), nullptr, 16)));
    }
    return ports;
}

// Polls every 10 ms until the condition holds or the time is up. The condition runs at least once
// and may have side effects: the tests pass in a publish call, which is then repeated until it
// returns 0.
template<class F>
bool eventually(F condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = Clock::now() + timeout;
    while (!condition())
    {
        if (Clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

template<class Record>
Record filled()
{
    Record r{};
    uint32_t n = 1;
    record_samples::fill(r, n);
    return r;
}

// GoogleTest builds a new fixture for each test, so every test starts with a facade that has not
// been initialised.
class Facade : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        unsetenv("FASTRTPS_DEFAULT_PROFILES_FILE");
    }
    QVFastddsPubSub facade;
};

TEST_F(Facade, BeforeInitEveryMethodFindsNoTopic)
{
    std::atomic<int> calls{0};
    for (const auto& e : all_topics())
    {
        // Nothing is created until publish_init, so the calls must answer 2 rather than follow
        // null handles.
        EXPECT_EQ(e.publish(facade), 2) << e.topic;
        EXPECT_EQ(e.subscribe(facade, calls), 2) << e.topic;
    }
    EXPECT_EQ(facade.pub_participant, nullptr);
    EXPECT_EQ(facade.domain_id, 0);
    EXPECT_EQ(facade.port, 22000);
}

TEST_F(Facade, InitCreatesEveryTopicAndWriterWithNoReaderMatched)
{
    facade.publish_init(22000);
    EXPECT_EQ(facade.pub_init_status, 0);
    EXPECT_EQ(facade.move_init_status, 0);
    for (const auto& e : all_topics())
    {
        // The 1 holds only while no other process on the same domain subscribes to these topics.
        EXPECT_EQ(e.publish(facade), 1) << e.topic;
    }
}

TEST_F(Facade, BannerAndSymbolAgree)
{
    // The text is spelled out here, so a new version number or build date has to be entered in
    // this test too.
    EXPECT_STREQ(facade.version_info(), "libmovtopic version: 1.2.13 (2025-04-02, 11:00)");
    EXPECT_STREQ(MOVTOPIC_LIB_INFO, facade.version_info());
}

TEST_F(Facade, PortKeepsItsLowSixteenBitsAndChangesWithTheParticipants)
{
    facade.publish_init(70000);
    // 70000 - 65536 = 4464.
    EXPECT_EQ(facade.port, 4464);
    EXPECT_EQ(bound_udp_ports().count(4464), 1u);

    facade.set_domain_participant_id(0, 23000);
    EXPECT_EQ(facade.port, 23000);
    EXPECT_EQ(facade.pub_init_status, 0);
    EXPECT_EQ(facade.move_init_status, 0);
    const auto ports = bound_udp_ports();
    EXPECT_EQ(ports.count(23000), 1u);
    // The sum is 0 only if both ports are free, so the old participants have really released their
    // sockets.
    EXPECT_EQ(ports.count(4464) + ports.count(4466), 0u);
    EXPECT_EQ(facade.movej_publish(MoveConfig::MoveJData{}), 1);
}

// A topic the facade both reads and writes matches its own reader.
TEST_F(Facade, OwnReaderMatchesAndReceivesWhatIsPublished)
{
    facade.publish_init(22000);
    // The callback may run on a thread of the middleware while the test reads the vector, so both
    // sides take this lock.
    std::mutex mutex;
    std::vector<ParameterConfig::ParamSetValueData> got;
    ASSERT_EQ(facade.param_set_value_sub(
                  [&](ParameterConfig::ParamSetValueData r)
                  {
                      std::lock_guard<std::mutex> lock(mutex);
                      got.push_back(r);
                  }),
              0);
    const auto sent = filled<ParameterConfig::ParamSetValueData>();
    // Matching a reader takes time. Until then publishing answers 1 and the record does not count
    // as delivered, so it is retried until the answer is 0.
    EXPECT_TRUE(eventually([&] { return facade.param_set_value_publish(sent) == 0; }));
    EXPECT_TRUE(eventually(
        [&]
        {
            // Locked only for the check, so that the callback can get in between two polls.
            std::lock_guard<std::mutex> lock(mutex);
            return !got.empty();
        }));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(record_samples::diff(got.front(), sent, "record"), "");
}

// Out-of-range enumerations leave the publish side as 0.
TEST_F(Facade, EnumerationsOutOfRangeAreSentAsZero)
{
    facade.publish_init(22000);
    std::mutex mutex;
    std::vector<uint32_t> commands, types;
    ASSERT_EQ(facade.move_config_sub(
                  [&](MoveConfig::ConfigData r)
                  {
                      std::lock_guard<std::mutex> lock(mutex);
                      commands.push_back(r.m_command);
                  }),
              0);
    ASSERT_EQ(facade.param_set_value_sub(
                  [&](ParameterConfig::ParamSetValueData r)
                  {
                      std::lock_guard<std::mutex> lock(mutex);
                      // An empty sequence is recorded as 99; otherwise a lost element could not be
                      // told from a correct 0.
                      types.push_back(r.m_value.empty() ? 99u : r.m_value[0].m_type);
                  }),
              0);
    MoveConfig::ConfigData seven{};
    seven.m_command = static_cast<MoveConfig::move_ctl_data>(7);
    ParameterConfig::ParamSetValueData three{};
    three.m_value.resize(1);
    three.m_value[0].m_type = static_cast<ParameterConfig::ParamTypeEnum>(3);
    EXPECT_TRUE(eventually([&] { return facade.move_config_publish(seven) == 0; }));
    EXPECT_TRUE(eventually([&] { return facade.param_set_value_publish(three) == 0; }));
    EXPECT_TRUE(eventually(
        [&]
        {
            std::lock_guard<std::mutex> lock(mutex);
            return !commands.empty() && !types.empty();
        }));
    std::lock_guard<std::mutex> lock(mutex);
    // Looks at everything received, not just the first sample, since a retried publish may have
    // delivered more than one.
    for (uint32_t c : commands)
    {
        EXPECT_EQ(c, 0u);
    }
    for (uint32_t t : types)
    {
        EXPECT_EQ(t, 0u);
    }
}

// The controller answers parameter commands on the topic they came on: the
// local delivery of that answer re-enters the listener on the same thread.
TEST_F(Facade, CallbackMayPublishOnItsOwnTopic)
{
    facade.publish_init(22000);
    std::atomic<int> calls{0};
    ASSERT_EQ(facade.param_set_value_sub(
                  [&](ParameterConfig::ParamSetValueData r)
                  {
                      // Only "ask" is answered and the answer carries "reply", so the recursion
                      // stops after one step. A listener that held a non-recursive lock during the
                      // callback would hang here.
                      ++calls;
                      if (r.m_command == "ask")
                      {
                          r.m_command = "reply";
                          facade.param_set_value_publish(r);
                      }
                  }),
              0);
    ParameterConfig::ParamSetValueData ask{};
    ask.m_command = "ask";
    EXPECT_TRUE(eventually([&] { return facade.param_set_value_publish(ask) == 0; }));
    // Two calls are the question and its answer.
    EXPECT_TRUE(eventually([&] { return calls >= 2; }));
}

TEST_F(Facade, SecondSubscribeReplacesTheCallbackOnTheSameReader)
{
    facade.publish_init(22000);
    std::atomic<int> first{0}, second{0};
    ASSERT_EQ(facade.movej_sub([&](MoveConfig::MoveJData) { ++first; }), 0);
    EXPECT_TRUE(eventually([&] { return facade.movej_publish(MoveConfig::MoveJData{}) == 0; }));
    EXPECT_TRUE(eventually([&] { return first > 0; }));
    ASSERT_EQ(facade.movej_sub([&](MoveConfig::MoveJData) { ++second; }), 0);
    EXPECT_EQ(facade.movej_writer != nullptr && facade.movej_reader != nullptr, true);
    // The callback has already been replaced, so this number must not move again. A late copy of
    // the earlier record counts as second, which is why the check below asks for at least five.
    const int before = first;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 5; ++i)
    {
        // No waiting is needed: the reader has stayed matched throughout, so each call must
        // succeed at once.
        EXPECT_EQ(facade.movej_publish(MoveConfig::MoveJData{}), 0);
    }
    EXPECT_TRUE(eventually([&] { return second >= 5; }));
    EXPECT_EQ(first, before);
    // Still exactly one matched reader: the same one.
    EXPECT_EQ(facade.movej_pub_listener.matched.load(), 1);
}

TEST_F(Facade, AfterChangeOfPortReadersMustBeMadeAgain)
{
    facade.publish_init(22000);
    std::atomic<int> calls{0};
    ASSERT_EQ(facade.joint_config_sub([&](Joint::ConfigData) { ++calls; }), 0);
    EXPECT_TRUE(eventually([&] { return facade.joint_config_publish(Joint::ConfigData{}) == 0; }));
    EXPECT_TRUE(eventually([&] { return calls > 0; }));

    facade.set_domain_participant_id(0, 22100);
    // The change of port drops the readers together with the old participants, and the callback is
    // not carried over.
    EXPECT_EQ(facade.jointconfig_reader, nullptr);
    const int before = calls;
    // Publishes for about 200 ms, long enough to expose a reader that was silently made again.
    for (int i = 0; i < 20; ++i)
    {
        // Written at once. The listener keeps the last match event of the old
        // writer until the new one's arrive, so 0 or 1 may come back.
        EXPECT_LE(facade.joint_config_publish(Joint::ConfigData{}), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(calls, before);

    ASSERT_EQ(facade.joint_config_sub([&](Joint::ConfigData) { ++calls; }), 0);
    // Waits once more, because the new writer and the new reader have to match first.
    EXPECT_TRUE(eventually([&] { return facade.joint_config_publish(Joint::ConfigData{}) == 0; }));
    EXPECT_TRUE(eventually([&] { return calls > before; }));
}

TEST_F(Facade, DeleteMethodRemovesTheTopicOnceAndForAll)
{
    facade.publish_init(22000);
    std::atomic<int> calls{0};
    ASSERT_EQ(facade.movej_sub([&](MoveConfig::MoveJData) { ++calls; }), 0);
    facade.delete_movej();
    EXPECT_EQ(facade.movej_topic, nullptr);
    EXPECT_EQ(facade.movej_writer, nullptr);
    EXPECT_EQ(facade.movej_reader, nullptr);
    // The handles are null by now, and a second delete must tolerate that.
    facade.delete_movej();
    EXPECT_EQ(facade.movej_publish(MoveConfig::MoveJData{}), 2);
    // Subscribing does not bring a deleted topic back; it answers 2, just as before
    // initialisation.
    EXPECT_EQ(facade.movej_sub([&](MoveConfig::MoveJData) { ++calls; }), 2);
    // Another topic of the same participant is untouched: its writer still exists and only lacks a
    // reader.
    EXPECT_EQ(facade.movel_publish(MoveConfig::MoveLData{}), 1);
}

}  // namespace
