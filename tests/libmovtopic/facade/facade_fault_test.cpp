// Init statuses and result codes when a creation fails. This test build
// compiles the facade with fault injection; a fault names the kind of entity
// and the participant or topic whose creation is to fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FastDDSPubSub.h"

namespace {

// Holds the active faults as "kind:name", for instance "topic:movejtopic". It is global because
// the facade asks through a free function and has no access to the running test.
std::set<std::string> g_faults;

}  // namespace

// Stands outside the anonymous namespace because the facade code, compiled separately, links
// against it. True means that the named creation must fail.
bool movtopic_inject_fault(const char* what, const char* name)
{
    return g_faults.count(std::string(what) + ":" + name) != 0;
}

namespace {

// An init status of 0 means complete, 1 no participant, 2 no publisher and 3 no subscriber. The
// result codes repeat that picture for single topics, so one fault can show up in several columns.
struct FaultCase
{
    const char* label;
    std::vector<std::string> faults;
    uint8_t pub_status;
    uint8_t move_status;
    uint8_t coord_work_publish;  // a topic of "Participant_pub"
    uint8_t coord_work_sub;
    uint8_t movej_publish;  // a topic of "Participant_move"
    uint8_t movej_sub;
    uint8_t sys_contrl_state_publish;
    uint8_t sys_contrl_state_sub;
};

// Without a participant both calls give 255. Without a publisher both give 254, and without a
// subscriber publishing gives 254 but subscribing 253. A missing topic is 2, a missing writer or
// reader 3. The system state topic changes along with Participant_pub.
const FaultCase kCases[] = {
    {"Complete", {}, 0, 0, 1, 0, 1, 0, 1, 0},
    {"NoPubParticipant", {"participant:Participant_pub"}, 1, 0, 255, 255, 1, 0, 255, 255},
    {"NoMoveParticipant", {"participant:Participant_move"}, 0, 1, 1, 0, 255, 255, 1, 0},
    {"NoPubPublisher", {"publisher:Participant_pub"}, 2, 0, 254, 254, 1, 0, 254, 254},
    {"NoPubSubscriber", {"subscriber:Participant_pub"}, 3, 0, 254, 253, 1, 0, 254, 253},
    {"NoMovePublisher", {"publisher:Participant_move"}, 0, 2, 1, 0, 254, 254, 1, 0},
    {"NoMoveSubscriber", {"subscriber:Participant_move"}, 0, 3, 1, 0, 254, 253, 1, 0},
    {"NoTopic", {"topic:syscontrlstatetopic"}, 0, 0, 1, 0, 1, 0, 2, 2},
    {"NoWriter", {"writer:movejtopic", "writer:syscontrlstatetopic"}, 0, 0, 1, 0, 3, 0, 3, 0},
    {"NoReader", {"reader:movejtopic", "reader:coordworktopic"}, 0, 0, 1, 3, 1, 3, 1, 0},
};

class Faults : public testing::TestWithParam<FaultCase>
{
protected:
    static void SetUpTestSuite()
    {
        // Fast DDS loads XML profiles from the file this variable names; a setting from the
        // environment could change the participants under test.
        unsetenv("FASTRTPS_DEFAULT_PROFILES_FILE");
    }
    void TearDown() override
    {
        // The set outlives the test, so a fault left in it would break the creations of the next
        // one in the same process.
        g_faults.clear();
    }
};

TEST_P(Faults, StatusAndResultCodes)
{
    const FaultCase& c = GetParam();
    // Must precede publish_init, which is where the entities are created and the faults are asked
    // for.
    g_faults.insert(c.faults.begin(), c.faults.end());
    QVFastddsPubSub facade;
    facade.publish_init(22000);
    EXPECT_EQ(facade.pub_init_status, c.pub_status);
    EXPECT_EQ(facade.move_init_status, c.move_status);
    // Each topic is published before it is subscribed to. With the facade's own reader already in
    // place, the publish could match it and answer 0 instead of 1.
    EXPECT_EQ(facade.coord_work_publish(Frame::CoordWorkData{}), c.coord_work_publish);
    EXPECT_EQ(facade.coord_work_sub([](Frame::CoordWorkData) {}), c.coord_work_sub);
    EXPECT_EQ(facade.movej_publish(MoveConfig::MoveJData{}), c.movej_publish);
    EXPECT_EQ(facade.movej_sub([](MoveConfig::MoveJData) {}), c.movej_sub);
    EXPECT_EQ(facade.sys_contrl_state_publish(SystemConfig::ContrlStateData{}), c.sys_contrl_state_publish);
    EXPECT_EQ(facade.sys_contrl_state_sub([](SystemConfig::ContrlStateData) {}), c.sys_contrl_state_sub);
    if (c.movej_sub == 3)
    {
        EXPECT_EQ(facade.movej_reader, nullptr);
    }
    // The move writers stay when only the move subscriber is missing.
    if (c.move_status == 3)
    {
        EXPECT_NE(facade.movej_writer, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Creation, Faults, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.label); });

// A fault cleared, the next set-up is complete again.
TEST(FaultRecovery, ChangeOfPortRecoversFromAFailedSetUp)
{
    unsetenv("FASTRTPS_DEFAULT_PROFILES_FILE");
    // Breaks the two participants at different stages, so the recovery has to cope with one that
    // is absent and one that is half built.
    g_faults = {"participant:Participant_pub", "publisher:Participant_move"};
    QVFastddsPubSub facade;
    facade.publish_init(22000);
    EXPECT_EQ(facade.pub_init_status, 1);
    EXPECT_EQ(facade.move_init_status, 2);
    g_faults.clear();
    facade.set_domain_participant_id(0, 22200);
    EXPECT_EQ(facade.pub_init_status, 0);
    EXPECT_EQ(facade.move_init_status, 0);
    // A result of 1 means that the writer exists and merely has no reader, which proves the topic
    // was created this time.
    EXPECT_EQ(facade.arm_status_publish(Arm::ArmStatusData{}), 1);
    EXPECT_EQ(facade.movej_publish(MoveConfig::MoveJData{}), 1);
}

// The extra test of joint_hard_limit_sub: a complete participant whose
// subscriber handle is gone.
TEST(FaultRecovery, JointHardLimitSubTestsTheSubscriber)
{
    unsetenv("FASTRTPS_DEFAULT_PROFILES_FILE");
    QVFastddsPubSub facade;
    facade.publish_init(22000);
    // Kept so that it can be put back: the second subscription needs the handle, and the facade
    // should hold it again when it is torn down.
    auto* subscriber = facade.pub_subscriber;
    facade.pub_subscriber = nullptr;
    EXPECT_EQ(facade.joint_hard_limit_sub([](Joint::LimitConfigData) {}), 4);
    facade.pub_subscriber = subscriber;
    EXPECT_EQ(facade.joint_hard_limit_sub([](Joint::LimitConfigData) {}), 0);
}

}  // namespace
