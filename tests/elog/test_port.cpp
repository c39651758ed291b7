/*
 * Checks the elog port's timestamp and id strings by replacing its clock and id sources with
 * functions that return file-level fake values. Each parameterised case stores its input in a
 * global, installs the fake through a setter, then compares the text the port returns. The
 * fixtures pass null to the same setters on teardown, so no fake outlives its test. The last test
 * relies on null selecting the real process and thread ids.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "elog.h"
#include "elog_port_test.h"

namespace {

struct timeval g_fake_now;
long g_fake_id;

int fakeClock(struct timeval* tv) {
    *tv = g_fake_now;
    return 0;
}
long fakeId() { return g_fake_id; }

struct TimeCase {
    const char* tz;
    time_t sec;
    long usec;
    const char* text;
};

class PortTime : public ::testing::TestWithParam<TimeCase> {
protected:
    void SetUp() override {
        const char* tz = getenv("TZ");
        had_tz_ = tz != nullptr;
        // Copied into a string because the setenv call in the test may change or release the text
        // getenv pointed to.
        if (had_tz_) old_tz_ = tz;
    }
    void TearDown() override {
        if (had_tz_) {
            setenv("TZ", old_tz_.c_str(), 1);
        } else {
            // A variable that was unset has to be removed again: an empty TZ would not mean the
            // system's default zone.
            unsetenv("TZ");
        }
        // The C library caches the zone, so tzset follows each change of TZ.
        tzset();
        elog_port_set_clock(nullptr);
    }
    bool had_tz_ = false;
    std::string old_tz_;
};

TEST_P(PortTime, LocalTimeWithTruncatedMilliseconds) {
    const TimeCase& c = GetParam();
    setenv("TZ", c.tz, 1);
    tzset();
    g_fake_now.tv_sec = c.sec;
    g_fake_now.tv_usec = c.usec;
    elog_port_set_clock(fakeClock);
    EXPECT_STREQ(elog_port_get_time(), c.text);
}

// Microseconds are cut, not rounded: 99999 gives .099 and 999 gives .000. POSIX zone offsets count
// westward, hence the minus sign for a zone east of UTC.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortTime,
    ::testing::Values(TimeCase{"UTC0", 1700000000, 99999, "2023-11-14 22:13:20.099"},
                      TimeCase{"UTC0", 1700000000, 999999, "2023-11-14 22:13:20.999"},
                      TimeCase{"UTC0", 1700000000, 999, "2023-11-14 22:13:20.000"},
                      TimeCase{"UTC0", 0, 0, "1970-01-01 00:00:00.000"},
                      TimeCase{"UTC0", 951868799, 1000, "2000-02-29 23:59:59.001"},
                      // local time, not UTC: two hours east rolls into the next day
                      TimeCase{"<+02>-2", 1700000000, 0, "2023-11-15 00:13:20.000"}));

struct IdCase {
    long id;
    const char* digits;
};

class PortIds : public ::testing::TestWithParam<IdCase> {
protected:
    void TearDown() override { elog_port_set_ids(nullptr, nullptr); }
};

// The limit of nine covers the prefix: "pid:" takes four characters and leaves five digits, so
// 123456 ends as 12345.
TEST_P(PortIds, PaddedToFourAndCutAtNineCharacters) {
    g_fake_id = GetParam().id;
    elog_port_set_ids(fakeId, fakeId);
    EXPECT_EQ(std::string(elog_port_get_p_info()), std::string("pid:") + GetParam().digits);
    EXPECT_EQ(std::string(elog_port_get_t_info()), std::string("tid:") + GetParam().digits);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortIds,
                         ::testing::Values(IdCase{7, "0007"}, IdCase{1234, "1234"},
                                           IdCase{12345, "12345"}, IdCase{123456, "12345"},
                                           IdCase{4194304, "41943"}));

// A plain TEST does not run the fixture's TearDown, so it selects the real sources itself.
TEST(PortIds, RealSourcesAreTheProcessAndKernelThread) {
    elog_port_set_ids(nullptr, nullptr);
    char pid[16];
    snprintf(pid, sizeof(pid), "pid:%04d", static_cast<int>(getpid()));
    // Applies the port's nine-character cut to the expected text, which matters once an id has
    // more than five digits.
    pid[9] = '\0';
    EXPECT_STREQ(elog_port_get_p_info(), pid);
    char tid[16];
    snprintf(tid, sizeof(tid), "tid:%04d", static_cast<int>(gettid()));
    tid[9] = '\0';
    EXPECT_STREQ(elog_port_get_t_info(), tid);
}

}  // namespace
