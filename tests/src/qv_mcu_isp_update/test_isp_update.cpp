// Firmware update of the coprocessor over its serial bootloader, on the
// simulated bridge; the image file checks and the job dispatcher.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "qv_mcu_isp_update.h"
#include "qv_mcu_update.h"
#include "update_test_util.h"

namespace {

using namespace updtest;
using bustest::LogWatch;
using Mode = qv_sim::SimBridge::Mode;

// Runs mcu_update against the simulated serial bootloader and checks the flash contents, the block
// layout, the pin edges, the published progress and the log. Tests of failures turn a knob on the
// SimIsp before the update, then look at where the progress stopped and in which mode the bridge
// was left. The tests of read_file and qv_update_dispatch need no fixture: they call these
// functions directly, the dispatcher with its request placed in the static
// QvBaseData::updateManage.
class IspUpdate : public UpdateTest {
protected:
    qv_sim::SimIsp& isp() { return qv_sim::bridge().isp(); }
};

// Progress up to the first block. The failure table shows the stages: without a sync it ends at 8,
// with a refused erase at 11, so 15 means that the erase succeeded.
const std::vector<int> kLeadIn = {1, 5, 6, 8, 9, 11, 15};

TEST_F(IspUpdate, ImageWrittenIn240ByteBlocksAndTheRemainder)
{
    const Bytes image = pattern(500, 1);
    const std::string file = write_file(dir_, "coprocessor.bin", image);
    // Done before the edges are cleared, so that this change of the pin is not among those
    // compared below.
    qv_gpio_ctrl(IO_MCU_RESET, 1); // running, as after start-up
    qv_sim::clear_gpio_edges();
    EXPECT_EQ(mcu_update(file.c_str()), 0);

    std::vector<qv_sim::SimIsp::Write> w = isp().writes();
    ASSERT_EQ(w.size(), 3u);
    // Each address is the previous one plus 240 (0xF0), and the third block holds the remaining
    // 500 - 480 = 20 bytes.
    const uint32_t addr[3] = {0x08000000, 0x080000F0, 0x080001E0};
    const size_t len[3] = {240, 240, 20};
    // The first byte sent for a block is its length less one: 239 is 0xEF and 19 is 0x13.
    const uint8_t first[3] = {0xEF, 0xEF, 0x13};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w[i].addr, addr[i]);
        EXPECT_EQ(w[i].len, len[i]);
        EXPECT_EQ(w[i].first_sent, first[i]);
    }
    EXPECT_EQ(isp().flash(0x08000000, 500), image);
    EXPECT_EQ(isp().flash(0x08000000 + 500, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF})); // erased
    EXPECT_EQ(isp().erases(), 1);

    std::vector<int> want = kLeadIn;
    // The 15 appears twice, once ending the lead-in and once after the first full block. The
    // second full block gives 55 and the 20-byte remainder 100.
    want.insert(want.end(), {15, 55, 100});
    EXPECT_EQ(rates(), want);

    // into the bootloader and back into the application
    using E = qv_sim::GpioEdge;
    // The vectors are compared in order: the 0 and 1 on {4, 5} must come after {1, 10} has
    // changed, both on the way in and on the way back.
    EXPECT_EQ(qv_sim::gpio_edges(), (std::vector<E>{{1, 10, 1}, {4, 5, 0}, {4, 5, 1}, {1, 10, 0}, {4, 5, 0}, {4, 5, 1}}));
    EXPECT_EQ(qv_sim::bridge().mode(), Mode::Application);
    EXPECT_EQ(gMcuUpdateUart, nullptr);
    // the serial line ran at 57600 8E1
    struct termios t;
    ASSERT_TRUE(qv_sim::serial_termios("/dev/ttyS0", &t));
    EXPECT_EQ(cfgetospeed(&t), (speed_t)B57600);
    // The mask picks out character size, parity and stop bits; with PARODD and CSTOPB clear, that
    // is even parity and one stop bit.
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), (tcflag_t)(CS8 | PARENB));
}

TEST_F(IspUpdate, ShortImageIsOneBlock)
{
    const Bytes image = pattern(100, 9);
    EXPECT_EQ(mcu_update(write_file(dir_, "small.bin", image).c_str()), 0);
    ASSERT_EQ(isp().writes().size(), 1u);
    EXPECT_EQ(isp().writes()[0].first_sent, 99);
    EXPECT_EQ(isp().flash(0x08000000, 100), image);
    std::vector<int> want = kLeadIn;
    // With no full block there is no step between the lead-in and 100.
    want.push_back(100);
    EXPECT_EQ(rates(), want);
}

TEST_F(IspUpdate, NoiseBeforeTheSyncIsLoggedAndRetried)
{
    isp().set_garbage_syncs(1);
    LogWatch log;
    // The update still succeeds, and the single log lines below show that only one answer was
    // noise.
    EXPECT_EQ(mcu_update(write_file(dir_, "a.bin", pattern(240)).c_str()), 0);
    EXPECT_EQ(log.count("read len is 3"), 1);
    EXPECT_EQ(log.count("recive data is 0x00 0xff 0x1e 0x00"), 1);
}

struct Failure {
    const char* name;
    void (*knob)(qv_sim::SimIsp&);
    // The last rate published before the failure; nothing may follow it, not even a reset to 0.
    int last_rate;
    const char* line;
};

class IspFailure : public IspUpdate, public ::testing::WithParamInterface<Failure> {};

TEST_P(IspFailure, EndsTheJobWithItsLastProgress)
{
    const Failure& f = GetParam();
    f.knob(isp());
    LogWatch log;
    // 500 bytes make three writes, numbered from 0, so the table can refuse a full block (1) and
    // the remainder (2).
    EXPECT_EQ(mcu_update(write_file(dir_, "b.bin", pattern(500)).c_str()), 1);
    ASSERT_FALSE(rates().empty());
    EXPECT_EQ(rates().back(), f.last_rate);
    EXPECT_EQ(log.count(f.line), 1);
    EXPECT_EQ(log.count("mcu_update ISP_STATE_ERROR"), 1);
    EXPECT_EQ(log.count("ISP_STATE_COMPLETED sucess"), 0);
    // left where it stopped: in the bootloader
    EXPECT_EQ(qv_sim::bridge().mode(), Mode::Bootloader);
    EXPECT_EQ(gMcuUpdateUart, nullptr);
}

// Refusing write 1 leaves the 15 published after write 0; refusing write 2 leaves the 55 published
// after write 1.
INSTANTIATE_TEST_SUITE_P(
    Knobs, IspFailure,
    ::testing::Values(
        Failure{"NoSync", [](qv_sim::SimIsp& i) { i.set_no_sync(true); }, 8, "ISP_STATE_HANDSHARK error"},
        Failure{"EraseRefused", [](qv_sim::SimIsp& i) { i.set_nack_erase(true); }, 11, "ISP_STATE_ERASE error"},
        Failure{"BlockRefused", [](qv_sim::SimIsp& i) { i.set_nack_write(1); }, 15, "mcu_isp_program_bin error"},
        Failure{"RemainderRefused", [](qv_sim::SimIsp& i) { i.set_nack_write(2); }, 55,
                "mcu_isp_program_bin error"}),
    [](const ::testing::TestParamInfo<Failure>& i) { return std::string(i.param.name); });

TEST_F(IspUpdate, RefusedImageNeverEntersTheBootloader)
{
    qv_sim::clear_gpio_edges();
    const std::string empty = write_file(dir_, "empty.bin", {});
    for (const std::string& path : {dir_ + "/missing.bin", dir_, empty}) {
        qv_pub_calls_clear();
        EXPECT_EQ(mcu_update(path.c_str()), 1) << path;
        EXPECT_EQ(rates(), (std::vector<int>{1, 1})) << path; // started, then refused
    }
    EXPECT_TRUE(qv_sim::gpio_edges().empty());
    EXPECT_EQ(qv_sim::bridge().mode(), Mode::Application);
    // The file is checked before the serial line is used, so not even a sync byte goes out.
    EXPECT_TRUE(qv_sim::serial_written("/dev/ttyS0").empty());
}

// ---- image files ----

TEST(ReadFile, OnlyARegularFileOfOneByteTo4MiB)
{
    const std::string dir = temp_dir();
    const Bytes data = pattern(1000);
    const std::string good = write_file(dir, "good.bin", data);
    const std::string link = dir + "/link.bin";
    ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
    const std::string max = dir + "/max.bin";
    const std::string big = dir + "/big.bin";
    // truncate extends the file to the exact size without writing the data. The limit itself is
    // accepted and one byte more is refused.
    ASSERT_EQ(truncate(write_file(dir, "max.bin", {1}).c_str(), QV_UPDATE_MAX_IMAGE), 0);
    ASSERT_EQ(truncate(write_file(dir, "big.bin", {1}).c_str(), QV_UPDATE_MAX_IMAGE + 1), 0);
    // A blocking open of a FIFO for reading waits for a writer, and none comes here, so read_file
    // has to refuse it without hanging.
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        std::string path;
        int len; // -1: refused
    };
    const Case cases[] = {
        {good, 1000},      {link, 1000}, {max, (int)QV_UPDATE_MAX_IMAGE}, {big, -1},
        {dir + "/no", -1}, {dir, -1},    {write_file(dir, "empty", {}), -1}, {fifo, -1},
        {dir + "/dangling", -1},
    };
    // The table above holds only the path, so the link can be made now, before the loop reads it.
    ASSERT_EQ(symlink((dir + "/none").c_str(), (dir + "/dangling").c_str()), 0);
    for (const Case& c : cases) {
        // A length that no case expects, so an accepted file passes only if read_file sets it.
        int len = 12345;
        uint8_t* buf = read_file(c.path.c_str(), &len);
        if (c.len < 0) {
            EXPECT_EQ(buf, nullptr) << c.path;
        } else {
            ASSERT_NE(buf, nullptr) << c.path;
            EXPECT_EQ(len, c.len) << c.path;
            // Both the plain file and the link to it have this length, so the link is shown to
            // yield its target's bytes.
            if (c.len == 1000) {
                EXPECT_EQ(Bytes(buf, buf + len), data);
            }
        }
        // The caller owns the buffer; free accepts the null of a refused file.
        free(buf);
    }
    int len = 0;
    EXPECT_EQ(read_file(nullptr, &len), nullptr);
    EXPECT_EQ(read_file(good.c_str(), nullptr), nullptr);
}

// ---- the dispatcher of the UPGRADE work mode ----

TEST(UpdateDispatch, NameSelectsTheJobAndTheRequestIsCleared)
{
    struct Case {
        const char* name;
        const char* line; // a line only that job logs; null: no job
    };
    // joint1 and joint7 are the ends of the accepted range. The names without a job are a number
    // past it, a missing number and a different case.
    const Case cases[] = {
        {"joint1", "joint_id 1 filename"}, {"joint7", "joint_id 7 filename"},
        {"tool", "END_STATE_UPGRADING error"}, {"coprocessor", "mcu_update start"},
        {"joint8", nullptr}, {"joint", nullptr}, {"Tool", nullptr},
    };
    for (const Case& c : cases) {
        // A new watch for each case, since an earlier job's lines would spoil the counts.
        LogWatch log;
        QvBaseData::updateManage.name = c.name;
        // The file does not exist, so a selected job logs its start or its error and ends without
        // an update.
        QvBaseData::updateManage.file_path = "/nonexistent/image.bin";
        QvBaseData::updateManage.en_able = 1;
        qv_update_dispatch();
        // Holds for unknown names too; a request left set would be taken up again by the next
        // dispatch.
        EXPECT_EQ(QvBaseData::updateManage.en_able, 0) << c.name;
        if (c.line != nullptr) {
            EXPECT_EQ(log.count(c.line), 1) << c.name;
        }
        // The sum over the markers of all three kinds of job shows that no second job ran beside
        // the selected one.
        EXPECT_EQ(log.count("mcu_update start") + log.count("joint_id") + log.count("END_STATE"),
                  c.line != nullptr ? 1 : 0)
            << c.name;
    }
    // nothing requested: nothing runs
    LogWatch log;
    // A valid name, so that only en_able can be what holds the job back.
    QvBaseData::updateManage.name = "coprocessor";
    QvBaseData::updateManage.en_able = 0;
    qv_update_dispatch();
    EXPECT_EQ(log.count("mcu_update start"), 0);
}

} // namespace
