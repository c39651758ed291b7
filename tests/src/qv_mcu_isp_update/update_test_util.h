// Shared by the firmware-update tests: the simulated arm, image files and
// what the jobs reported.
#ifndef UPDATE_TEST_UTIL_H
#define UPDATE_TEST_UTIL_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "../qv_fdcan_data/bus_test_util.h"
#include "qv_gpio.h"
#include "scratch_dir.h"
#include "sim_arm.h"

namespace updtest {

using Bytes = std::vector<uint8_t>;

inline std::string temp_dir()
{
    return testkit::scratch_dir("movarc_update");
}

// Bytes 0, 1, 2 ... (mod 251, so that blocks differ from one another).
inline Bytes pattern(size_t n, uint8_t seed = 0)
{
    // pattern(130, 7) starts 7, 8, 9; its second 64-byte block starts at 71 and its third at 135,
    // so a swapped or repeated block shows up in a comparison.
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (uint8_t)((i + seed) % 251);
    return b;
}

inline std::string write_file(const std::string& dir, const std::string& name, const Bytes& data)
{
    std::string path = dir + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before its path is returned. Empty data still creates a file, of zero length.
    std::ofstream(path, std::ios::binary).write((const char*)data.data(), (std::streamsize)data.size());
    return path;
}

inline std::vector<CanFdDataCmd> sent_with_id(const std::vector<CanFdDataCmd>& all, uint32_t id)
{
    // Keeps the order of the input, so index 0 is the earliest frame with that id.
    std::vector<CanFdDataCmd> out;
    for (const CanFdDataCmd& r : all)
        if (r.can_id == id)
            out.push_back(r);
    return out;
}

inline std::vector<int> rates() { return qv_pub_calls().update_rates; }

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qv_sim::active());
        qv_sim::reset();
        qv_gpio_init();
        bustest::reset_bus_state();
        // A refused job clears en_able, and it is shared state that outlives the test, so each
        // test sets it again.
        QvBaseData::updateManage.en_able = 1;
        QvBaseData::updateManage.rate = 0;
        QvBaseData::work_mode = CTRL_MODE_UPGRADE;
        dir_ = temp_dir();
    }
    void TearDown() override { QvBaseData::work_mode = CTRL_MODE_INIT; }
    double seconds_since(std::chrono::steady_clock::time_point t0) const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    std::string dir_;
};

} // namespace updtest

#endif
