/*
 * Drives the complete logger from elog_output to the file and standard output, and compares the
 * result as exact text. The fixture makes that possible by fixing the clock, the ids, the time
 * zone and the format of each level before a test logs anything, and undoes these settings
 * afterwards. Info lines are read back without a flush, while debug and verbose lines can wait in
 * a buffer. The later tests check which events empty that buffer: a flush, a stop, a deinit, or
 * the buffer running full.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "elog.h"
#include "elog_port_test.h"
#include "elog_test_util.h"
#include "qv_log.h"

namespace {

using elogtest::TempDir;

// 99999 microseconds are 99.999 ms; the expected .099 shows that milliseconds are cut, not
// rounded, and padded to three digits.
int fixedClock(struct timeval* tv) {
    tv->tv_sec = 1700000000;  // 2023-11-14 22:13:20 UTC
    tv->tv_usec = 99999;
    return 0;
}
long fakePid() { return 42; }
long fakeTid() { return 43; }

const char kTime[] = "2023-11-14 22:13:20.099";
const size_t kLogFmt = ELOG_FMT_LVL | ELOG_FMT_TIME | ELOG_FMT_DIR | ELOG_FMT_LINE;

// The kit on a fresh log in a temp folder, with a fixed clock and ids in UTC.
class Kit : public ::testing::Test {
protected:
    // The zone must be UTC because kTime is written in UTC. The format is kept per level, hence
    // the loop.
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        elog_port_set_clock(fixedClock);
        elog_port_set_ids(fakePid, fakeTid);
        log_ = dir_.file("movarc.log");
        ASSERT_EQ(elog_init(log_.c_str(), 0x200000, 2), ELOG_NO_ERR);
        for (uint8_t level = 0; level < ELOG_LVL_TOTAL_NUM; ++level) elog_set_fmt(level, kLogFmt);
    }
    // The settings outlive the fixture, so they are reset here for tests that do not use it. The
    // log is closed first, while the fixed clock and ids are still in place.
    void TearDown() override {
        elog_deinit();
        for (uint8_t level = 0; level < ELOG_LVL_TOTAL_NUM; ++level) {
            elog_set_fmt(level, ELOG_FMT_ALL);
        }
        elog_port_set_clock(nullptr);
        elog_port_set_ids(nullptr, nullptr);
        unsetenv("TZ");
        tzset();
    }
    std::vector<std::string> lines() const { return elogtest::readLines(log_); }

    TempDir dir_;
    std::string log_;
};

// "<L>/ <time> (/f.cpp:1) t<thread> n<number> <padding>"
std::string expectedLine(char level, int thread, int n, const std::string& pad) {
    // The text before pad is 50 characters for a one-digit thread; pad is appended outside buf, so
    // its length is not bound by the buffer.
    char buf[96];
    snprintf(buf, sizeof(buf), "%c/ %s (/f.cpp:1) t%d n%07d ", level, kTime, thread, n);
    return buf + pad;
}

// The message format must stay the same as the tail of the one in expectedLine, including the
// space that remains when pad is empty.
void logNumbered(uint8_t level, int thread, int n, const std::string& pad) {
    elog_output(level, "QV", "/f.cpp", "fn", 1, "t%d n%07d %s", thread, n, pad.c_str());
}

struct FmtCase {
    const char* name;
    size_t fmt;
    const char* line;
};

class KitFormat : public Kit, public ::testing::WithParamInterface<FmtCase> {};

TEST_P(KitFormat, FlagsSelectTheFields) {
    elog_set_fmt(ELOG_LVL_INFO, GetParam().fmt);
    EXPECT_EQ(elog_get_fmt(ELOG_LVL_INFO), GetParam().fmt);
    elog_output(ELOG_LVL_INFO, "QV", "/src/a.cpp", "fn", 42, "hello %d", 7);
    EXPECT_EQ(lines(), std::vector<std::string>{GetParam().line});
}

// Fields that are switched off take their separators with them: without file and line the brackets
// hold just the function, and with no flags the message stands alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, KitFormat,
    ::testing::Values(
        FmtCase{"LevelTimeFileLine", 0xA5, "I/ 2023-11-14 22:13:20.099 (/src/a.cpp:42) hello 7"},
        FmtCase{"All", ELOG_FMT_ALL,
                "I/QV 2023-11-14 22:13:20.099 pid:0042 tid:0043 (/src/a.cpp fn:42) hello 7"},
        FmtCase{"TagFunction", ELOG_FMT_TAG | ELOG_FMT_FUNC, "QV (fn) hello 7"},
        FmtCase{"MessageOnly", 0, "hello 7"}),
    [](const ::testing::TestParamInfo<FmtCase>& info) { return info.param.name; });

TEST_F(Kit, EveryLevelHasItsLetter) {
    for (uint8_t level = 0; level < ELOG_LVL_TOTAL_NUM; ++level) {
        elog_set_fmt(level, ELOG_FMT_LVL);
        elog_output(level, "QV", "/f.cpp", "fn", 1, "m%d", level);
    }
    // ELOG_LVL_TOTAL_NUM is the first number past the valid levels; its line must be dropped.
    elog_output(ELOG_LVL_TOTAL_NUM, "QV", "/f.cpp", "fn", 1, "no such level");
    // Needed before reading, since verbose lines can still be in the buffer.
    elog_flush();
    EXPECT_EQ(lines(), (std::vector<std::string>{"A/ m0", "E/ m1", "W/ m2", "I/ m3", "D/ m4",
                                                 "V/ m5"}));
}

TEST_F(Kit, MacroPassesTagFileFunctionAndLine) {
    // The line number is left out of the format, so moving this test within the file does not
    // change the expected text.
    elog_set_fmt(ELOG_LVL_INFO, ELOG_FMT_TAG | ELOG_FMT_DIR | ELOG_FMT_FUNC);
    QV_LOG(ELOG_LVL_INFO, "start movarc");
    EXPECT_EQ(lines(), std::vector<std::string>{std::string("QV (") + __FILE__ + " " + __func__ +
                                                ") start movarc"});
}

TEST_F(Kit, LongLineIsCutToTheLineBuffer) {
    // The newline counts towards the buffer size and survives the cut: the head is 38 characters,
    // which leaves ELOG_LINE_BUF_SIZE - 39 for the x characters.
    elog_output(ELOG_LVL_INFO, "QV", "/f.cpp", "fn", 1, "%s", std::string(5000, 'x').c_str());
    std::string text = elogtest::readFile(log_);
    ASSERT_EQ(text.size(), static_cast<size_t>(ELOG_LINE_BUF_SIZE));
    std::string head = std::string("I/ ") + kTime + " (/f.cpp:1) ";
    EXPECT_EQ(text, head + std::string(ELOG_LINE_BUF_SIZE - 1 - head.size(), 'x') + "\n");
}

TEST_F(Kit, LineGoesToStandardOutputAndFileAlike) {
    std::string out = dir_.file("stdout.txt");
    {
        // The inner scope ends the redirection, which flushes stdout, before the file is read.
        elogtest::StdoutTo redirect(out);
        elog_output(ELOG_LVL_INFO, "QV", "/f.cpp", "fn", 1, "start movarc");
    }
    std::string want = std::string("I/ ") + kTime + " (/f.cpp:1) start movarc\n";
    EXPECT_EQ(elogtest::readFile(out), want);
    EXPECT_EQ(elogtest::readFile(log_), want);
}

// More than 2 MiB through the kit: the log and one rotated copy, each within
// 2 MiB, holding every line whole and in order.
TEST_F(Kit, RotationKeepsTwoFilesAndEveryLine) {
    // A line is 50 + 80 + 1 = 131 bytes, so 16008 lines (2097048 bytes) fit into 2 MiB and the
    // other 7992 go to the fresh log. That is a single rotation, so no line is dropped; many more
    // lines would cause a second one and lose the oldest.
    const std::string pad(80, 'x');
    const int kLines = 24000;  // about 3 MiB
    {
        elogtest::StdoutTo quiet("/dev/null");
        for (int n = 0; n < kLines; ++n) logNumbered(ELOG_LVL_INFO, 0, n, pad);
    }
    EXPECT_EQ(dir_.entries(), (std::set<std::string>{"movarc.log", "movarc.log.0"}));
    EXPECT_LE(elogtest::fileSize(log_ + ".0"), 0x200000);
    EXPECT_LE(elogtest::fileSize(log_), 0x200000);

    // The rotated copy holds the older lines, so it comes first.
    std::vector<std::string> all = elogtest::readLines(log_ + ".0");
    std::vector<std::string> newest = lines();
    EXPECT_FALSE(newest.empty());
    all.insert(all.end(), newest.begin(), newest.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(kLines));
    for (int n = 0; n < kLines; ++n) ASSERT_EQ(all[n], expectedLine('I', 0, n, pad));
}

// Several threads log immediate and buffered lines at once: each line whole,
// each exactly once, and each thread's lines of one kind in their order.
TEST_F(Kit, ConcurrentLinesStayWholeAndComplete) {
    const int kThreads = 8;
    const int kPerThread = 1000;
    // 8000 lines of 91 bytes stay below 2 MiB, so no rotation occurs and lines() sees them all.
    const std::string pad(40, 'y');
    elog_start();
    {
        elogtest::StdoutTo quiet("/dev/null");
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &pad] {
                for (int n = 0; n < kPerThread; ++n) {
                    logNumbered(n % 2 ? ELOG_LVL_DEBUG : ELOG_LVL_INFO, t, n, pad);
                }
            });
        }
        for (std::thread& th : threads) th.join();
        // Joining only ends the callers; buffered debug lines may still be pending and must be out
        // before stdout is restored.
        elog_flush();
    }
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), static_cast<size_t>(kThreads * kPerThread));
    std::map<std::pair<int, char>, int> next;  // (thread, level) -> next number
    for (const std::string& line : got) {
        int t = -1;
        int n = -1;
        char level = 0;
        ASSERT_EQ(sscanf(line.c_str(), "%c/ %*s %*s (/f.cpp:1) t%d n%d", &level, &t, &n), 3)
            << line;
        ASSERT_EQ(line, expectedLine(level, t, n, pad));
        ASSERT_EQ(level, n % 2 ? 'D' : 'I') << line;
        int& expected = next[{t, level}];
        if (expected == 0 && level == 'D') expected = 1;
        ASSERT_EQ(n, expected) << line;
        expected += 2;
    }
}

enum class Finish { Flush, Stop, Deinit };

std::string finishName(const ::testing::TestParamInfo<Finish>& info) {
    switch (info.param) {
        case Finish::Flush: return "Flush";
        case Finish::Stop: return "Stop";
        case Finish::Deinit: return "Deinit";
    }
    return "";
}

class KitOutputThread : public Kit, public ::testing::WithParamInterface<Finish> {};

// More debug lines than the buffer holds, then the finishing call: all of
// them are in the file, in order.
TEST_P(KitOutputThread, WritesBufferedLinesByTheFinishingCall) {
    const int kLines = 1000;
    elog_start();
    for (int n = 0; n < kLines; ++n) logNumbered(ELOG_LVL_DEBUG, 0, n, "");
    switch (GetParam()) {
        case Finish::Flush: elog_flush(); break;
        case Finish::Stop: elog_stop(); break;
        // TearDown then calls elog_deinit a second time, so a repeated deinit must do no harm.
        case Finish::Deinit: elog_deinit(); break;
    }
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), static_cast<size_t>(kLines));
    for (int n = 0; n < kLines; ++n) ASSERT_EQ(got[n], expectedLine('D', 0, n, ""));
}

INSTANTIATE_TEST_SUITE_P(Cases, KitOutputThread,
                         ::testing::Values(Finish::Flush, Finish::Stop, Finish::Deinit),
                         finishName);

// Without the output thread a full buffer is written by the logging caller
// itself: an in-order prefix reaches the file before any flush.
TEST_F(Kit, FullBufferWithoutThreadIsWrittenByTheCaller) {
    const int kLines = 1000;
    for (int n = 0; n < kLines; ++n) logNumbered(ELOG_LVL_VERBOSE, 0, n, "");
    std::vector<std::string> before = lines();
    ASSERT_FALSE(before.empty());
    // Some lines must still be waiting, so kLines has to exceed one buffer without ending exactly
    // on a write-out. The flush below must add the rest without repeating the prefix.
    ASSERT_LT(before.size(), static_cast<size_t>(kLines));
    for (size_t n = 0; n < before.size(); ++n) {
        ASSERT_EQ(before[n], expectedLine('V', 0, static_cast<int>(n), ""));
    }
    elog_flush();
    std::vector<std::string> after = lines();
    ASSERT_EQ(after.size(), static_cast<size_t>(kLines));
    for (int n = 0; n < kLines; ++n) ASSERT_EQ(after[n], expectedLine('V', 0, n, ""));
}

TEST_F(Kit, AfterStopDebugLinesAreWrittenAtOnce) {
    elog_start();
    elog_stop();
    logNumbered(ELOG_LVL_DEBUG, 0, 5, "");
    // Read without a flush: once the thread has been stopped, a debug line may not wait in the
    // buffer.
    EXPECT_EQ(lines(), std::vector<std::string>{expectedLine('D', 0, 5, "")});
}

// Uses no fixture, so elog_init has not run for this test and the clock is not fixed; format 0
// keeps the time out of the text. The flush must come inside the redirection, or a buffered line
// would miss the file.
TEST(KitUninitialised, LinesGoToStandardOutput) {
    TempDir dir;
    std::string out = dir.file("stdout.txt");
    {
        elogtest::StdoutTo redirect(out);
        elog_set_fmt(ELOG_LVL_DEBUG, 0);
        elog_output(ELOG_LVL_DEBUG, "QV", "/f.cpp", "fn", 1, "early %d", 1);
        elog_flush();
        elog_set_fmt(ELOG_LVL_DEBUG, ELOG_FMT_ALL);
    }
    EXPECT_EQ(elogtest::readFile(out), "early 1\n");
}

}  // namespace
