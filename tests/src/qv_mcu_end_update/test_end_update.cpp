// Firmware update of the tool board through its bus bootloader, on the
// simulated arm.
#include <algorithm>
#include <chrono>

#include "../qv_mcu_isp_update/update_test_util.h"
#include "qv_fdcan_data.h"
#include "qv_mcu_end_update.h"
#include "qv_mcu_update.h"

namespace {

using namespace updtest;
using bustest::LogWatch;
using Clock = std::chrono::steady_clock;

// Runs end_update against the simulated tool board and compares its return value, the published
// progress, the frames that reached the bridge and the board's own state. SetUp brings the board
// into its application, writes a 130-byte image and discards the frames sent so far, so a test
// sees only the traffic of its update. A test plants its fault through fault() before the update
// starts. The last test goes through qv_update_enter and qv_update_dispatch instead, with the job
// described in the static QvBaseData::updateManage.
class EndUpdate : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        qv_gpio_ctrl(IO_POWER_5V, 1);
        qv_gpio_ctrl(IO_POWER_RELAY, 1);
        // The board runs its application, as after bring-up.
        uint8_t release[4] = {0x02, 0x18, 0x00, 0x00};
        uint8_t rx[1000];
        send_fdcan_direct(0xFE, release, 4, rx);
        for (int i = 0; i < 5; ++i)
            send_fdcan_direct(0, nullptr, 0, rx);
        // A fatal failure here makes gtest skip the test body, so no update starts from a wrong
        // board state.
        ASSERT_EQ(qv_sim::nodes().tool_state(), qv_sim::NodeState::Application);
        image_ = pattern(130, 3);
        file_ = write_file(dir_, "tool.bin", image_);
        // The release request above also went to 0xFE; left in the record, it would be a third
        // request where the first test expects two.
        qv_sim::bridge().take_received_records();
    }
    void TearDown() override
    {
        // The simulated nodes outlive the fixture, so a fault left set would reach the next test.
        qv_sim::nodes().set_update_faults({});
        UpdateTest::TearDown();
    }
    // Starts from a default UpdateFaults, so only what the callback changes differs from a healthy
    // board.
    void fault(void (*set)(qv_sim::SimNodes::UpdateFaults&))
    {
        qv_sim::SimNodes::UpdateFaults f;
        set(f);
        qv_sim::nodes().set_update_faults(f);
    }
    Bytes image_;
    std::string file_;
};

TEST_F(EndUpdate, ImageTravelsInPaddedBlocks)
{
    gEndAck = UPDATE_ACK_READY; // a stale answer must not pass for the handshake
    LogWatch log;
    EXPECT_EQ(end_update(file_.c_str()), 0);
    // The middle values fit 5 + 90 * bytes / 130, rounded down: 64 bytes give 49, 128 give 93 and
    // all 130 give 95. The 100 needs the start reply as well.
    EXPECT_EQ(rates(), (std::vector<int>{5, 49, 93, 95, 100}));
    Bytes padded = image_;
    // Three blocks of 64 make 192, so the 130 image bytes are followed by 62 bytes of 0xFF.
    padded.resize(192, 0xFF);
    EXPECT_EQ(qv_sim::nodes().tool_image(), padded);
    EXPECT_EQ(qv_sim::nodes().tool_firmware(), padded);
    EXPECT_EQ(qv_sim::nodes().tool_state(), qv_sim::NodeState::Application);

    std::vector<CanFdDataCmd> sent = qv_sim::bridge().take_received_records();
    EXPECT_EQ(sent_with_id(sent, 0x7FE).size(), 3u);
    std::vector<CanFdDataCmd> requests = sent_with_id(sent, 0xFE);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Bytes(requests[0].data, requests[0].data + requests[0].len), (Bytes{0x02, 0x18, 0x06, 0x00}));
    EXPECT_EQ(Bytes(requests[1].data, requests[1].data + requests[1].len), (Bytes{0x02, 0x18, 0x03, 0x00}));
    EXPECT_EQ(log.count("END_STATE_UPGRADING start file_name is " + file_), 1);
    EXPECT_EQ(log.count("END_STATE_COMPLETED sucess"), 1);
}

TEST_F(EndUpdate, ReplyWithAWrongFourthByteIsIgnored)
{
    fault([](qv_sim::SimNodes::UpdateFaults& f) { f.wrong_fourth_byte = true; });
    LogWatch log;
    Clock::time_point t0 = Clock::now();
    // A failed handshake returns 1, whereas a refused file or a missing block acknowledgement
    // returns -1.
    EXPECT_EQ(end_update(file_.c_str()), 1);
    EXPECT_LT(seconds_since(t0), 8.0);
    EXPECT_TRUE(rates().empty());
    EXPECT_EQ(log.count("END_STATE_HANDSHARK error"), 1);
    EXPECT_TRUE(sent_with_id(qv_sim::bridge().take_received_records(), 0x7FE).empty());
}

TEST_F(EndUpdate, MissingBlockAcknowledgementStopsTheJob)
{
    fault([](qv_sim::SimNodes::UpdateFaults& f) { f.missing_block_ack = 0; });
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(end_update(file_.c_str()), -1);
    EXPECT_LT(seconds_since(t0), 8.0);
    EXPECT_EQ(rates(), (std::vector<int>{5}));
    // One data frame shows that the unacknowledged block was neither repeated nor followed by the
    // next.
    EXPECT_EQ(sent_with_id(qv_sim::bridge().take_received_records(), 0x7FE).size(), 1u);
}

TEST_F(EndUpdate, StartTimeoutIsAFailure)
{
    fault([](qv_sim::SimNodes::UpdateFaults& f) { f.no_start_reply = true; });
    LogWatch log;
    EXPECT_NE(end_update(file_.c_str()), 0);
    // The blocks were all acknowledged, hence 95; only the step to 100 is withheld.
    EXPECT_EQ(rates(), (std::vector<int>{5, 49, 93, 95}));
    EXPECT_EQ(log.count("END_STATE_COMPLETED sucess"), 0);
    EXPECT_TRUE(qv_sim::nodes().tool_firmware().empty());
}

TEST_F(EndUpdate, RefusedImageLeavesTheBoardInItsApplication)
{
    const std::string empty = write_file(dir_, "empty.bin", {});
    for (const std::string& path : {dir_ + "/missing.bin", dir_, empty}) {
        // Cleared for each path, so that the value checked below cannot stem from the path before.
        qv_pub_calls_clear();
        EXPECT_EQ(end_update(path.c_str()), -1) << path;
        EXPECT_EQ(qv_pub_calls().update_state, 1) << path;
    }
    EXPECT_TRUE(qv_sim::bridge().take_received_records().empty());
    EXPECT_EQ(qv_sim::nodes().tool_state(), qv_sim::NodeState::Application);
}

// Through the dispatcher of the UPGRADE work mode, as a peer's request runs:
// every ending is reported once with en_able 0, and the controller goes back
// to the work mode it left.
TEST_F(EndUpdate, EveryEndingIsReportedOnceAndTheWorkModeReturns)
{
    struct Case {
        const char* what;
        void (*set)(qv_sim::SimNodes::UpdateFaults&);
        bool missing_file;
        // The last rate published: a job that fails before its first progress must give 0, not the
        // 42 planted below, and one that fails later keeps what it reached.
        int final_rate;
    };
    const Case cases[] = {
        {"Success", [](qv_sim::SimNodes::UpdateFaults&) {}, false, 100},
        {"HandshakeUnanswered", [](qv_sim::SimNodes::UpdateFaults& f) { f.wrong_fourth_byte = true; }, false, 0},
        {"BlockUnacknowledged", [](qv_sim::SimNodes::UpdateFaults& f) { f.missing_block_ack = 0; }, false, 5},
        {"ImageRefused", [](qv_sim::SimNodes::UpdateFaults&) {}, true, 0},
    };
    for (const Case& c : cases) {
        fault(c.set);
        qv_pub_calls_clear();
        QvBaseData::work_mode = CTRL_MODE_MOTION;
        QvBaseData::updateManage.rate = 42; // left from an earlier job
        QvBaseData::updateManage.name = "tool";
        QvBaseData::updateManage.file_path = c.missing_file ? dir_ + "/missing.bin" : file_;
        QvBaseData::updateManage.en_able = 1;
        // Has to follow the assignment of CTRL_MODE_MOTION, the mode that the dispatcher must
        // bring back.
        qv_update_enter();
        ASSERT_EQ(QvBaseData::work_mode, CTRL_MODE_UPGRADE);
        qv_update_dispatch();
        const PubCalls calls = qv_pub_calls();
        // Guards the back() calls below, which are undefined on an empty vector.
        ASSERT_FALSE(calls.update_enables.empty()) << c.what;
        EXPECT_EQ(calls.update_enables.back(), 0) << c.what;
        EXPECT_EQ(calls.update_rates.back(), c.final_rate) << c.what;
        // Together with the check of the last entry, this rules out an early 0 followed by
        // another.
        EXPECT_EQ(std::count(calls.update_enables.begin(), calls.update_enables.end(), 0), 1) << c.what;
        EXPECT_EQ(QvBaseData::work_mode, CTRL_MODE_MOTION) << c.what;
        EXPECT_EQ(QvBaseData::updateManage.en_able, 0) << c.what;
        qv_sim::nodes().set_update_faults({});
    }
    // work_mode is static and would otherwise carry CTRL_MODE_MOTION into later tests.
    QvBaseData::work_mode = CTRL_MODE_IDL;
}

} // namespace
