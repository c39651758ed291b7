// Firmware update of a joint through its bus bootloader, on the simulated arm.
#include <chrono>

#include "../qv_mcu_isp_update/update_test_util.h"
#include "qv_mcu_end_update.h"
#include "qv_mcu_joint_update.h"

namespace {

using namespace updtest;
using bustest::LogWatch;
using bustest::RxHalf;
using Clock = std::chrono::steady_clock;

class JointUpdate : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        joint_init(); // the drives restart into their bootloaders
        // 130 bytes are two full 64-byte blocks and 2 bytes over, so a job has to send a third,
        // padded block.
        image_ = pattern(130, 7);
        file_ = write_file(dir_, "joint.bin", image_);
        // Drops what the bridge has recorded so far, so that the tests count only the frames of
        // their own job.
        qv_sim::bridge().take_received_records();
    }
    void TearDown() override
    {
        qv_sim::nodes().set_update_faults({});
        UpdateTest::TearDown();
    }
    Bytes image_;
    std::string file_;
};

TEST_F(JointUpdate, ImageTravelsInPaddedBlocks)
{
    LogWatch log;
    EXPECT_EQ(joint_update(3, file_.c_str()), 0);
    // The values fit 5 plus 90 times the share of the image acknowledged: 64 of 130 bytes give 49,
    // 128 give 93 and all 130 give 95. The 100 comes only once the joint has started;
    // StartTimeoutIsAFailure sees the same list without it.
    EXPECT_EQ(rates(), (std::vector<int>{5, 49, 93, 95, 95, 100}));
    EXPECT_EQ(gCurrentUpdateJoint, 3);

    Bytes padded = image_;
    padded.resize(192, 0xFF);
    EXPECT_EQ(qv_sim::nodes().joint_image(2), padded); // node 3 is joint index 2
    EXPECT_EQ(qv_sim::nodes().joint_firmware(2), padded);
    EXPECT_EQ(qv_sim::nodes().joint(2).state, qv_sim::NodeState::Application);
    EXPECT_TRUE(qv_sim::nodes().joint_image(1).empty());

    std::vector<CanFdDataCmd> sent = qv_sim::bridge().take_received_records();
    // Blocks go to 0x7F0 plus the joint number, while the short requests below use the joint
    // number itself as id.
    std::vector<CanFdDataCmd> blocks = sent_with_id(sent, 0x7F3);
    ASSERT_EQ(blocks.size(), 3u);
    for (const CanFdDataCmd& b : blocks) {
        EXPECT_EQ(b.len, 64);
        EXPECT_EQ(b.com, 1);
        EXPECT_EQ(b.cycle, 1);
    }
    std::vector<CanFdDataCmd> requests = sent_with_id(sent, 3);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Bytes(requests[0].data, requests[0].data + requests[0].len), (Bytes{0x02, 0x49, 0x06}));
    EXPECT_EQ(Bytes(requests[1].data, requests[1].data + requests[1].len), (Bytes{0x02, 0x49, 0x03}));
    EXPECT_EQ(log.count("file size is 130"), 1);
    EXPECT_EQ(log.count("JOINT_STATE_COMPLETED sucess"), 1);
}

TEST_F(JointUpdate, SilentJointFailsTheHandshakeInBoundedTime)
{
    qv_sim::SimNodes::UpdateFaults f;
    f.no_handshake = true;
    qv_sim::nodes().set_update_faults(f);
    // A job that did not clear this first would take the old value for the handshake reply and go
    // on to send blocks.
    gJointAck[4] = UPDATE_ACK_READY; // left from an earlier job
    LogWatch log;
    Clock::time_point t0 = Clock::now();
    // A failed handshake returns 1, not the -1 of a refused file or a missing block
    // acknowledgement.
    EXPECT_EQ(joint_update(4, file_.c_str()), 1);
    EXPECT_LT(seconds_since(t0), 8.0);
    EXPECT_GE(seconds_since(t0), 3.0);
    EXPECT_TRUE(rates().empty());
    EXPECT_EQ(log.count("JOINT_STATE_HANDSHARK error"), 1);
    EXPECT_TRUE(sent_with_id(qv_sim::bridge().take_received_records(), 0x7F4).empty());
}

TEST_F(JointUpdate, MissingBlockAcknowledgementStopsTheJob)
{
    qv_sim::SimNodes::UpdateFaults f;
    // Counts blocks from 0: the first is acknowledged and brings 49, the second is sent without an
    // answer, and the third never leaves.
    f.missing_block_ack = 1;
    qv_sim::nodes().set_update_faults(f);
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(joint_update(1, file_.c_str()), -1);
    EXPECT_LT(seconds_since(t0), 3.0);
    EXPECT_EQ(rates(), (std::vector<int>{5, 49}));
    EXPECT_EQ(sent_with_id(qv_sim::bridge().take_received_records(), 0x7F1).size(), 2u);
}

TEST_F(JointUpdate, StartTimeoutIsAFailure)
{
    qv_sim::SimNodes::UpdateFaults f;
    f.no_start_reply = true;
    qv_sim::nodes().set_update_faults(f);
    LogWatch log;
    EXPECT_NE(joint_update(2, file_.c_str()), 0);
    EXPECT_EQ(rates(), (std::vector<int>{5, 49, 93, 95, 95}));
    EXPECT_EQ(log.count("JOINT_STATE_COMPLETED error"), 1);
    EXPECT_EQ(log.count("JOINT_STATE_COMPLETED sucess"), 0);
    // Node 2 is joint index 1. Having received every block is not enough: its firmware stays empty
    // when the start is not confirmed.
    EXPECT_TRUE(qv_sim::nodes().joint_firmware(1).empty());
}

TEST_F(JointUpdate, RefusedImageLeavesTheJointAlone)
{
    const std::string empty = write_file(dir_, "empty.bin", {});
    for (const std::string& path : {dir_ + "/missing.bin", dir_, empty}) {
        qv_pub_calls_clear();
        // The previous path's refusal cleared en_able, so it is set again or the check below would
        // prove nothing.
        QvBaseData::updateManage.en_able = 1;
        EXPECT_EQ(joint_update(3, path.c_str()), -1) << path;
        EXPECT_EQ(qv_pub_calls().update_state, 1) << path;
        EXPECT_EQ(QvBaseData::updateManage.en_able, 0) << path;
    }
    EXPECT_TRUE(qv_sim::bridge().take_received_records().empty());
    EXPECT_EQ(joint_update(8, file_.c_str()), -1);
    EXPECT_EQ(joint_update(0, file_.c_str()), -1);
    EXPECT_TRUE(qv_sim::bridge().take_received_records().empty());
}

// The reply scans of both bus jobs, on hand-made receive halves.
TEST(UpdateReplyScan, AcknowledgementsByIdAndBytes)
{
    struct Case {
        const char* name;
        uint32_t can_id;
        uint8_t com;
        Bytes payload;
        int joint3;
        int tool;
    };
    // 0x103 is joint 3 answering, and a 0 in the last two columns means no acknowledgement. The
    // joint scan accepts three bytes and ignores a fourth (0x07 in the first row); the tool scan
    // needs four with the last 0.
    const Case cases[] = {
        {"joint block", 0x103, 1, {0x02, 0x49, 0x05, 0x07}, UPDATE_ACK_BLOCK, 0},
        {"joint ready", 0x103, 1, {0x02, 0x49, 0x02}, UPDATE_ACK_READY, 0},
        {"joint started", 0x103, 1, {0x02, 0x49, 0x03}, UPDATE_ACK_STARTED, 0},
        {"joint release echo", 0x103, 1, {0x02, 0x49, 0x00}, 0, 0},
        {"second bus", 0x103, 2, {0x02, 0x49, 0x05}, 0, 0},
        {"other register", 0x103, 1, {0x02, 0x48, 0x05}, 0, 0},
        {"tool ready", 0x1FE, 1, {0x02, 0x18, 0x02, 0x00}, 0, UPDATE_ACK_READY},
        {"tool block", 0x1FE, 1, {0x02, 0x18, 0x05, 0x00}, 0, UPDATE_ACK_BLOCK},
        {"tool fourth byte", 0x1FE, 1, {0x02, 0x18, 0x02, 0x01}, 0, 0},
        {"tool short", 0x1FE, 1, {0x02, 0x18, 0x02}, 0, 0},
    };
    for (const Case& c : cases) {
        gJointAck[3] = 0;
        gEndAck = 0;
        RxHalf rx;
        rx.record(c.can_id, c.com, c.payload);
        // Both scans read the same half, so each row also checks that one job ignores the other's
        // replies.
        EXPECT_EQ(funcPortocolFdcanJointUpdateReciveData(rx.data(), 1000), 0);
        EXPECT_EQ(funcPortocolFdcanUpdateReciveData(rx.data(), 1000), 0);
        EXPECT_EQ(gJointAck[3], c.joint3) << c.name;
        EXPECT_EQ(gEndAck, c.tool) << c.name;
    }
    // a receive half with a bad tail is not read; a short or missing buffer is refused
    RxHalf bad;
    bad.record(0x103, 1, {0x02, 0x49, 0x05});
    // The frame itself is a valid block reply; only the last byte of the 1000 is spoiled, so an
    // unchanged gJointAck[3] means the tail was checked.
    bad.bytes()[999] = 0;
    gJointAck[3] = 0;
    funcPortocolFdcanJointUpdateReciveData(bad.data(), 1000);
    EXPECT_EQ(gJointAck[3], 0);
    EXPECT_EQ(funcPortocolFdcanJointUpdateReciveData(bad.data(), 999), -1);
    EXPECT_EQ(funcPortocolFdcanUpdateReciveData(nullptr, 1000), -1);
}

} // namespace
