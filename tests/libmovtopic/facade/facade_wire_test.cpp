// The facade against Cyclone DDS in another process: discovery of every
// writer, and samples in both directions compared member by member.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FastDDSPubSub.h"
#include "RecordSamples.h"
#include "facade/facade_peer_util.h"

namespace {

using facade_test::Peer;
using Clock = std::chrono::steady_clock;

// The counter starts at 1 on each call, so two calls for the same Record give equal contents. The
// tests rest on that: the value published and the value compared against are built separately and
// must still match what the peer process makes for the same type.
template<class Record>
Record filled()
{
    // The braces zero whatever the record has no default for, so a member that fill did not reach
    // would hold zero rather than leftover memory.
    Record r{};
    uint32_t n = 1;
    record_samples::fill(r, n);
    return r;
}

// What the callbacks of one test received, by topic.
struct Inbox
{
    // Guards both maps. The callbacks write through add while the test thread waits or reads, so a
    // test takes this lock before it looks at count or first_diff directly.
    std::mutex mutex;
    std::condition_variable changed;
    // Read with operator[], which inserts a missing topic with 0, so a topic that was never heard
    // reads as zero without a special case.
    std::map<std::string, int> count;
    // Difference found in the first sample of each topic; an empty string means the sample was
    // equal.
    std::map<std::string, std::string> first_diff;

    void add(const std::string& topic, const std::string& diff)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The post-increment yields the old count: the first sample sees 0 and stores its
        // difference, the second sees 1 and is only counted. A later sample therefore cannot hide
        // a first one that differed.
        if (count[topic]++ == 0)
        {
            first_diff[topic] = diff;
        }
        changed.notify_all();
    }
    // Returns true once each listed topic has at least one sample, false if the timeout passes
    // first. The condition is tested before sleeping, so samples that came before the call count
    // too, and an empty list returns true at once.
    bool wait_for(const std::vector<std::string>& topics, std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout,
                                [&]
                                {
                                    for (const auto& t : topics)
                                    {
                                        // The lookup may insert into the map, so it needs the
                                        // mutex, which the condition variable holds whenever it
                                        // evaluates this condition.
                                        if (count[t] == 0)
                                        {
                                            return false;
                                        }
                                    }
                                    return true;
                                });
    }
};

// One row of the subscription table. The std::function hides the record type, which lets methods
// taking callbacks for different records share one array; the two names also form the peer's
// command line.
struct SubCase
{
    const char* topic;
    const char* type;
    std::function<uint8_t(QVFastddsPubSub&, Inbox&)> subscribe;
};

// Record is deduced from the member pointer, so a row names only the method and the matching
// expected record follows from it.
template<class Record>
SubCase sub(const char* topic, const char* type,
            uint8_t (QVFastddsPubSub::*method)(const std::function<void(Record)>&))
{
    return {topic, type, [topic, method](QVFastddsPubSub& facade, Inbox& inbox)
            {
                // The callback carries its own copy of the name, which is the key its samples are
                // filed under in the inbox.
                const std::string name = topic;
                return (facade.*method)([&inbox, name](Record r)
                                        { inbox.add(name, record_samples::diff(r, filled<Record>(), "")); });
            }};
}

// Counterpart of SubCase for sending. The tests read the result of publish as 1 while the topic
// has no reader and 0 once one is matched.
struct PubCase
{
    const char* topic;
    const char* type;
    std::function<uint8_t(QVFastddsPubSub&)> publish;
};

template<class Record>
PubCase pub(const char* topic, const char* type, uint8_t (QVFastddsPubSub::*method)(Record))
{
    // Each call builds a fresh filled record, so repeated publishes send identical contents.
    return {topic, type, [method](QVFastddsPubSub& facade) { return (facade.*method)(filled<Record>()); }};
}

// The topics the controller subscribes.
const SubCase kSubscribed[] = {
    sub("movejtopic", "MoveConfig::MoveJ", &QVFastddsPubSub::movej_sub),
    sub("moveltopic", "MoveConfig::MoveL", &QVFastddsPubSub::movel_sub),
    sub("movectopic", "MoveConfig::MoveC", &QVFastddsPubSub::movec_sub),
    sub("movejptopic", "MoveConfig::MoveL", &QVFastddsPubSub::movejp_sub),
    sub("movestopic", "MoveConfig::MoveL", &QVFastddsPubSub::moves_sub),
    sub("moveteachnormaltopic", "MoveConfig::TeachNormal", &QVFastddsPubSub::move_teach_normal_sub),
    sub("moveconfigtopic", "MoveConfig::Config", &QVFastddsPubSub::move_config_sub),
    sub("movetrajecttoryconnecttopic", "MoveConfig::MoveTrajecttoryConnect",
        &QVFastddsPubSub::move_trajecttory_connect_sub),
    sub("moveteachsteptopic", "MoveConfig::TeachStep", &QVFastddsPubSub::move_teach_step_sub),
    sub("jointconfigtopic", "Joint::Config", &QVFastddsPubSub::joint_config_sub),
    sub("arminfotopic", "Arm::ArmConfigInfo", &QVFastddsPubSub::arm_config_info_sub),
    sub("setarminitposetopic", "Arm::SetArmInitPose", &QVFastddsPubSub::set_arm_init_pose_sub),
    sub("paramsetvaluetopic", "ParameterConfig::ParamSetValue", &QVFastddsPubSub::param_set_value_sub),
    sub("sysoperatearmtopic", "SystemConfig::OPerateArm", &QVFastddsPubSub::sys_operate_arm_sub),
    sub("armsetdhtopic", "Arm::SetDH", &QVFastddsPubSub::arm_set_dh_sub),
    sub("askconfigtopic", "Arm::AskConfig", &QVFastddsPubSub::ask_config_sub),
    sub("armsetzerooffsettopic", "Arm::SetZeroOffset", &QVFastddsPubSub::arm_set_zero_offset_sub),
    sub("coordworktopic", "Frame::CoordWork", &QVFastddsPubSub::coord_work_sub),
    sub("coordtooltopic", "Frame::CoordTool", &QVFastddsPubSub::coord_tool_sub),
    sub("paramsetarraytopic", "ParameterConfig::ParameSetArray", &QVFastddsPubSub::param_set_array_sub),
    sub("movesetstartmutidragteachtopic", "MoveConfig::SetStartMutiDragTeach",
        &QVFastddsPubSub::move_set_start_mutidrag_teach_sub),
    sub("forcepositioncontroltopic", "MoveConfig::ForcePositionControl",
        &QVFastddsPubSub::force_position_control_sub),
    sub("movecanfdtopic", "MoveConfig::MoveCanfd", &QVFastddsPubSub::move_canfd_sub),
};

// The topics the controller publishes.
const PubCase kPublished[] = {
    pub("armstatustopic", "Arm::ArmStatus", &QVFastddsPubSub::arm_status_publish),
    pub("movereachtopic", "MoveConfig::MoveReach", &QVFastddsPubSub::move_reach_publish),
    pub("requestconfigtopic", "Arm::RequestConfig", &QVFastddsPubSub::request_config_publish),
    pub("syssoftwareversiontopic", "SystemConfig::SoftwareVersion", &QVFastddsPubSub::sys_software_version_publish),
    pub("jointconfigtopic", "Joint::Config", &QVFastddsPubSub::joint_config_publish),
    pub("paramsetvaluetopic", "ParameterConfig::ParamSetValue", &QVFastddsPubSub::param_set_value_publish),
    pub("paramsetarraytopic", "ParameterConfig::ParameSetArray", &QVFastddsPubSub::param_set_array_publish),
    pub("modbustopic", "Arm::ModBus", &QVFastddsPubSub::modbus_publish),
};

class FacadeWire : public testing::Test
{
protected:
    // Being static, this runs once before the first fixture object is made, so the variable is
    // already gone when the first facade is constructed.
    static void SetUpTestSuite()
    {
        // Plain default discovery inside the test's namespace, like the peer's.
        unsetenv("FASTRTPS_DEFAULT_PROFILES_FILE");
    }
    // A fixture object is created per test, so writers and subscriptions of one test do not carry
    // over into the next.
    QVFastddsPubSub facade;
};

TEST_F(FacadeWire, CyclonePeerDiscoversEveryWriterWithItsTopicAndType)
{
    // No subscribe or publish follows, so this call alone has to bring up the writers that the
    // peer is to find.
    facade.publish_init(22000);
    Peer peer("list 43 20");
    const auto& run = peer.finish();
    EXPECT_EQ(run.exit_code, 0);
    // Multisets keep duplicates: a writer announced twice makes the comparison fail, where a plain
    // set would swallow it.
    std::multiset<std::string> seen, expected;
    for (const auto& line : run.lines)
    {
        // rfind with position 0 is a prefix test. The prefix has 7 characters, so "writer
        // moveltopic MoveConfig::MoveL" is stored as "moveltopic MoveConfig::MoveL", the form the
        // expected rows are built in.
        if (line.rfind("writer ", 0) == 0)
        {
            seen.insert(line.substr(7));
        }
    }
    for (const auto& row : facade_test::kTopics)
    {
        expected.insert(std::string(row.topic) + " " + row.type);
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(FacadeWire, EverySubscribedTopicDeliversTheCycloneSampleAsAnEqualRecord)
{
    facade.publish_init(22000);
    Inbox inbox;
    std::string args = "write 20";
    std::vector<std::string> topics;
    for (const auto& c : kSubscribed)
    {
        // A result of 0 means the subscription was accepted. All subscriptions are made before the
        // peer starts, so its samples find their readers in place.
        ASSERT_EQ(c.subscribe(facade, inbox), 0) << c.topic;
        // Appends a topic and type pair per row, giving "write 20 movejtopic MoveConfig::MoveJ
        // moveltopic MoveConfig::MoveL" and so on, so one peer process serves the whole table.
        args += std::string(" ") + c.topic + " " + c.type;
        topics.push_back(c.topic);
    }
    Peer peer(args);
    EXPECT_EQ(peer.finish().exit_code, 0);
    // The peer may be done while callbacks are still being delivered. The result is not checked
    // here because the loop below reports which topic stayed silent.
    inbox.wait_for(topics, std::chrono::seconds(5));
    std::lock_guard<std::mutex> lock(inbox.mutex);
    for (const auto& t : topics)
    {
        // More than one sample is accepted, but only the first one's difference is recorded.
        EXPECT_GE(inbox.count[t], 1) << t << " delivered nothing";
        EXPECT_EQ(inbox.first_diff[t], "") << t << " differs at this member";
    }
}

TEST_F(FacadeWire, TopicsSharingOneTypeDeliverOnlyToTheirOwnCallback)
{
    facade.publish_init(22000);
    Inbox inbox;
    for (const auto& c : kSubscribed)
    {
        // Selects the three rows of this type: moveltopic, movejptopic and movestopic. The peer
        // then writes to the last of them alone.
        if (std::string(c.type) == "MoveConfig::MoveL")
        {
            ASSERT_EQ(c.subscribe(facade, inbox), 0);
        }
    }
    Peer peer("write 20 movestopic MoveConfig::MoveL");
    EXPECT_EQ(peer.finish().exit_code, 0);
    EXPECT_TRUE(inbox.wait_for({"movestopic"}, std::chrono::seconds(5)));
    // The wait ends with the first movestopic sample. The pause gives a sample routed to a wrong
    // callback time to show up; without it the zero counts below could hold merely because they
    // were read too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard<std::mutex> lock(inbox.mutex);
    EXPECT_EQ(inbox.first_diff["movestopic"], "");
    EXPECT_EQ(inbox.count["moveltopic"], 0);
    EXPECT_EQ(inbox.count["movejptopic"], 0);
}

TEST_F(FacadeWire, EveryPublishedTopicReachesCycloneEqualAndReportsItsReader)
{
    facade.publish_init(22000);
    for (const auto& c : kPublished)
    {
        // Must come before the peer is started, since afterwards a reader could already be matched
        // and the result would be 0.
        EXPECT_EQ(c.publish(facade), 1) << c.topic << " with no reader yet";
    }
    std::string args = "read 20";
    for (const auto& c : kPublished)
    {
        args += std::string(" ") + c.topic + " " + c.type;
    }
    std::atomic<bool> stop{false};
    // Written only by the writer thread and read after join, so it needs no lock.
    std::vector<int> seen_zero(std::size(kPublished), 0);
    // Publishing goes on for as long as the peer runs, because the moment its readers are matched
    // is not known and a single early sample could be missed. Use no ASSERT between here and the
    // join: its early return would destroy a joinable thread, which terminates the program.
    std::thread writer(
        [&]
        {
            while (!stop)
            {
                for (size_t i = 0; i < std::size(kPublished); ++i)
                {
                    if (kPublished[i].publish(facade) == 0)
                    {
                        // Set once and never cleared, since publishes after the peer has exited
                        // may report 1 again.
                        seen_zero[i] = 1;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    Peer peer(args);
    const auto& run = peer.finish();
    stop = true;
    writer.join();
    EXPECT_EQ(run.exit_code, 0);
    for (size_t i = 0; i < std::size(kPublished); ++i)
    {
        const std::string topic = kPublished[i].topic;
        bool equal = false;
        for (const auto& line : run.lines)
        {
            equal |= line == "equal " + topic;
            // The space after the topic makes the whole name match, not just the beginning of a
            // longer one. One differing sample fails the test even if another was equal.
            EXPECT_NE(line.rfind("differs " + topic + " ", 0), 0u) << line;
        }
        EXPECT_TRUE(equal) << topic;
        EXPECT_EQ(seen_zero[i], 1) << topic << " never reported its matched reader";
    }
    // The reader has gone with its process: back to 1 (at the latest when the
    // peer's lease of 10 s has run out).
    for (const auto& c : kPublished)
    {
        // Each topic gets its own deadline, well beyond the 10 s lease. The first publish comes
        // before the loop, so a topic already back at 1 costs no waiting.
        const auto deadline = Clock::now() + std::chrono::seconds(25);
        uint8_t result = c.publish(facade);
        while (result != 1 && Clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            result = c.publish(facade);
        }
        EXPECT_EQ(result, 1) << c.topic;
    }
}

}  // namespace
