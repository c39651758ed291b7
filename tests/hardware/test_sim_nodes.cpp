// The nodes behind the simulated bridge, driven with hand-made frames.
#include <cstring>
#include <vector>

#include "qv_fdcan_exchange.h"
#include "qv_spi.h"
#include "sim_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A len of 0 means the size of data is used, so an empty frame goes out with length 0. A nonzero
// len announces more than is given: four bytes with len 64 leave the other 60 as the zeros of the
// memset. The data must fit f.data, since the copy is not bounded here.
CanFdDataCmd frame(uint32_t can_id, uint8_t com, const Bytes& data, uint8_t len = 0) {
    CanFdDataCmd f;
    std::memset(&f, 0, sizeof(f));
    f.head_1 = 0x55;
    f.head_2 = 0xAA;
    f.len = len != 0 ? len : (uint8_t)data.size();
    f.can_id = can_id;
    f.com = com;
    f.cycle = 2;
    if (!data.empty()) std::memcpy(f.data, data.data(), data.size());
    f.end_1 = 0x0D;
    f.end_2 = 0x0A;
    return f;
}

// Each test starts with both supplies on and an open bus handle, but with the nodes still in their
// bootloader; tests that need the joints and the tool board running call release_all first.
class SimNodesTest : public SimHw {
protected:
    void SetUp() override {
        SimHw::SetUp();
        spi_ = qv_hal_spi_init(SPI_DEV, 50000000);
        ASSERT_NE(spi_, nullptr);
        qv_gpio_ctrl(IO_POWER_5V, 1);
        qv_gpio_ctrl(IO_POWER_RELAY, 1);
    }
    void TearDown() override {
        qv_hal_spi_close(spi_);
        SimHw::TearDown();
    }
    // Sends one frame and collects what comes back until three exchanges
    // in a row bring nothing.
    std::vector<CanFdDataCmd> send(const CanFdDataCmd& f) {
        std::vector<CanFdDataCmd> got;
        std::vector<uint8_t> tx(1000), rx(1000);
        // Replies may trail the request by some exchanges, so only silent ones after the first
        // count towards the end, and a reply starts the count again. A frame nobody answers costs
        // four exchanges (i = 0 to 3); the cap of 50 ends the loop if replies never stop.
        for (int i = 0, empty = 0; empty < 3 && i < 50; i++) {
            qv_fdcan_build_tx(tx.data(), i == 0 ? &f : nullptr, nullptr);
            spi_write_read_data(spi_, tx.data(), rx.data(), 1000);
            FdcanRxHalf half;
            if (qv_fdcan_read_rx(rx.data(), 1000, &half) == 0) {
                got.insert(got.end(), half.records, half.records + half.count);
            }
            empty = (i > 0 && half.count == 0) ? empty + 1 : 0;
        }
        return got;
    }
    // The result points into v, so the caller keeps the vector in a variable for as long as it
    // uses the record. The first match wins; null means that no such reply came.
    static const CanFdDataCmd* find(const std::vector<CanFdDataCmd>& v, uint32_t id) {
        for (const CanFdDataCmd& r : v) {
            if (r.can_id == id) return &r;
        }
        return nullptr;
    }
    void release_all() {
        // Joint n listens on id n + 1. The tool board has its own id and a different release
        // command, and its replies are dropped like the others.
        for (uint32_t n = 0; n < 6; n++) send(frame(n + 1, 1, {0x02, 0x49, 0x00}));
        send(frame(0xFE, 1, {0x02, 0x18, 0x00, 0x00}));
    }
    QVHalSpiDev* spi_ = nullptr;
};

// Bytes 0 to 6 are left zero here; a test that has a command for the tool board writes it there in
// a copy and keeps the last byte.
const Bytes kPoll = [] {
    Bytes p(24, 0);
    p[23] = 2;
    return p;
}();

} // namespace

TEST_F(SimNodesTest, NodesWaitInTheirBootloaderUntilReleased) {
    EXPECT_TRUE(send(frame(0x7F, 1, kPoll)).empty());
    // Id 0x03 is joint index 2, and the acknowledgement comes on the request id plus 0x100. Its
    // status id follows the index too: 0x82 + 2 = 0x84.
    std::vector<CanFdDataCmd> ack = send(frame(0x03, 1, {0x02, 0x49, 0x00}));
    const CanFdDataCmd* r = find(ack, 0x103);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Bytes(r->data, r->data + 3), (Bytes{0x02, 0x49, 0x00}));
    EXPECT_EQ(qv_sim::nodes().joint(2).state, qv_sim::NodeState::Application);
    std::vector<CanFdDataCmd> st = send(frame(0x7F, 1, kPoll));
    ASSERT_EQ(st.size(), 1u); // only joint 2; the tool board still waits
    EXPECT_EQ(st[0].can_id, 0x84u);
    EXPECT_EQ(st[0].com, 1);
}

TEST_F(SimNodesTest, StatusPollAnswersEveryJointAndTheToolBoard) {
    release_all();
    std::vector<CanFdDataCmd> st = send(frame(0x7F, 1, kPoll));
    ASSERT_EQ(st.size(), 7u);
    // The sixth joint reports on 0x5FE, outside the row that starts at 0x82, because 0x87 belongs
    // to the tool board.
    for (uint32_t id : {0x82u, 0x83u, 0x84u, 0x85u, 0x86u, 0x5FEu, 0x87u}) {
        EXPECT_NE(find(st, id), nullptr) << std::hex << id;
    }
    const CanFdDataCmd* j0 = find(st, 0x82);
    // Low byte first, in hundredths of a volt.
    EXPECT_EQ(j0->data[14] | (j0->data[15] << 8), 4800); // 48 V
}

TEST_F(SimNodesTest, RegisterReadsAndWritesInRadioSlots) {
    release_all();
    // Seven slots of seven bytes fill bytes 0 to 48, and the tool area starts at 49. The 0xFF fill
    // marks slots without a request; here each slot gets one, while the write below leaves all but
    // one at 0xFF.
    Bytes read(64, 0xFF);
    const Bytes slot = {0x04, 0x01, 68, 2, 0, 0, 0};
    for (int i = 0; i < 7; i++) std::memcpy(&read[7 * i], slot.data(), 7);
    std::memset(&read[49], 0, 15);
    read[50] = 1; // tool area: read register 3
    read[51] = 3;
    read[52] = 1;
    read[63] = 15;
    std::vector<CanFdDataCmd> got = send(frame(0x0F, 1, read));
    ASSERT_EQ(got.size(), 7u);
    const CanFdDataCmd* j5 = find(got, 0x3FE);
    ASSERT_NE(j5, nullptr);
    int32_t min;
    // The value follows the register number as a four-byte integer in units of 0.0001 degree, so
    // -1700000 is a lower limit of -170 degrees.
    std::memcpy(&min, j5->data + 2, 4);
    EXPECT_EQ(j5->data[1], 68);
    EXPECT_EQ(min, -1700000);
    const CanFdDataCmd* tool = find(got, 0xF7);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->data[5], 1);
    EXPECT_EQ(tool->data[6], 3);
    EXPECT_EQ((tool->data[8] << 8) | tool->data[9], 0x0104); // big endian

    Bytes write(64, 0xFF);
    const Bytes w = {0x04, 0x02, 10, 1, 0, 0, 0};
    // Slot 3 covers bytes 21 to 27 and enables joint 3 alone; the check on joint 2 shows that an
    // unused slot changes nothing.
    std::memcpy(&write[7 * 3], w.data(), 7);
    std::memset(&write[49], 0, 15);
    write[63] = 10;
    got = send(frame(0x0F, 1, write));
    EXPECT_NE(find(got, 0xF5), nullptr);
    EXPECT_TRUE(qv_sim::nodes().joint(3).enabled);
    EXPECT_FALSE(qv_sim::nodes().joint(2).enabled);
}

TEST_F(SimNodesTest, ToolBoardFinishesGripperAndAnswersModbus) {
    release_all();
    Bytes poll = kPoll;
    const Bytes catch_cmd = {2, 38, 1, 1, 0, 0, 0};
    std::memcpy(poll.data(), catch_cmd.data(), 7);
    send(frame(0x7F, 1, poll));
    uint8_t bits = 0;
    // The gripper needs some polls to finish, so the finish bit is awaited for up to ten of them.
    // If it stays clear the loop still ends, and the check after it fails.
    for (int i = 0; i < 10 && !(bits & 0x04); i++) {
        std::vector<CanFdDataCmd> got = send(frame(0x7F, 1, kPoll));
        const CanFdDataCmd* st = find(got, 0x87);
        ASSERT_NE(st, nullptr);
        bits = st->data[1];
    }
    EXPECT_TRUE(bits & 0x04);

    // The reply is set before the request is written, for the status that answers the write
    // already reports its length, 7, in byte 3. The read then asks for those seven bytes, which
    // arrive from byte 8 on.
    qv_sim::nodes().set_modbus_reply({0x01, 0x03, 0x02, 0x00, 0x2A, 0x38, 0x4B});
    Bytes len_write = kPoll;
    const Bytes w = {2, 92, 1, 8, 0, 0, 0};
    std::memcpy(len_write.data(), w.data(), 7);
    std::vector<CanFdDataCmd> got = send(frame(0x7F, 1, len_write));
    const CanFdDataCmd* st = find(got, 0x87);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->data[3], 7);
    Bytes read = kPoll;
    const Bytes r = {1, 112, 7, 0, 0, 0, 0};
    std::memcpy(read.data(), r.data(), 7);
    got = send(frame(0x7F, 1, read));
    st = find(got, 0x87);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(Bytes(st->data + 8, st->data + 15), (Bytes{0x01, 0x03, 0x02, 0x00, 0x2A, 0x38, 0x4B}));
}

TEST_F(SimNodesTest, LiftOnTheSecondBus) {
    qv_sim::nodes().set_second_bus(qv_sim::SimNodes::SecondBus::Lift, 2);
    qv_sim::nodes().set_boot_to_application(true);
    // SetUp has already powered the nodes, so the supply is cycled after the boot setting has
    // changed, with one exchange while it is off. No release frame is sent in this test.
    qv_gpio_ctrl(IO_POWER_5V, 0);
    send(frame(0x7F, 1, kPoll));
    qv_gpio_ctrl(IO_POWER_5V, 1);
    std::vector<CanFdDataCmd> got = send(frame(0x03, 2, {0x01, 65, 1, 0}));
    const CanFdDataCmd* r = find(got, 0x103);
    ASSERT_NE(r, nullptr);
    // Joint 2 on the first bus also answers on 0x103, so only com tells that the lift replied.
    EXPECT_EQ(r->com, 2);
    EXPECT_EQ(r->data[2] | (r->data[3] << 8), 3000);
    got = send(frame(0x603, 2, {}, 0));
    r = find(got, 0x703);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->len, 16);
    EXPECT_TRUE(send(frame(0x604, 2, {}, 0)).empty()); // another node
}

TEST_F(SimNodesTest, BridgeFaultKnobs) {
    // These checks read the raw receive buffer, because send would hide the header bytes and the
    // damaged frames.
    qv_sim::SimBridge& b = qv_sim::bridge();
    std::vector<uint8_t> tx(1000), rx(1000);
    qv_fdcan_build_tx(tx.data(), nullptr, nullptr);
    b.force_count(12);
    b.force_fifo_level(2, 30);
    b.set_lost_flag(3, 1);
    spi_write_read_data(spi_, tx.data(), rx.data(), 1000);
    EXPECT_EQ(rx[2], 12);
    EXPECT_EQ(rx[4], 30);
    EXPECT_EQ(rx[921], 1);
    // The bridge command [01 01 01 03] acknowledges joint 3.
    CanFdDataCmd cmd = frame(0, 3, {0x01, 0x01, 0x01, 0x03}, 64);
    qv_fdcan_build_tx(tx.data(), &cmd, nullptr);
    spi_write_read_data(spi_, tx.data(), rx.data(), 1000);
    EXPECT_EQ(b.lost_flag(3), 0);
    b.set_frame_fault(qv_sim::SimBridge::FrameFault::BadTail);
    // The transmit buffer still holds the acknowledgement; only the tail of the answer matters
    // now, and an intact one ends in 0xAA.
    spi_write_read_data(spi_, tx.data(), rx.data(), 1000);
    EXPECT_NE(rx[999], 0xAA);
    // The tail fault is still set, so an all-zero buffer also shows that silence overrides it.
    b.set_silent(true);
    spi_write_read_data(spi_, tx.data(), rx.data(), 1000);
    EXPECT_EQ(std::vector<uint8_t>(rx.begin(), rx.end()), std::vector<uint8_t>(1000, 0));
}

TEST_F(SimNodesTest, RepliesWaitForTheConfiguredLatency) {
    release_all();
    qv_sim::bridge().set_reply_latency(3);
    std::vector<uint8_t> tx(1000), rx(1000);
    CanFdDataCmd poll = frame(0x7F, 1, kPoll);
    int first_reply = -1;
    for (int i = 0; i < 12 && first_reply < 0; i++) {
        qv_fdcan_build_tx(tx.data(), i == 0 ? &poll : nullptr, nullptr);
        spi_write_read_data(spi_, tx.data(), rx.data(), 1000);
        if (rx[2] > 0) first_reply = i;
    }
    // Exchange 0 carries the poll, so a latency of 3 allows the first record at index 4 at the
    // earliest. If none arrives, first_reply stays -1 and the check fails as well.
    EXPECT_GE(first_reply, 4);
}
