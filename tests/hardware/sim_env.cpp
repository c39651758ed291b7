// Every test of this executable runs on the simulated arm: the backend is
// chosen at the first device call, so MOVARC_HW is set before main.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "open_spy.h"

namespace {

class NoDevEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        EXPECT_EQ(open_spy_dev(), 0) << "opened " << open_spy_last_dev_path();
    }
};

const bool kSimSelected = [] {
    setenv("MOVARC_HW", "sim", 1);
    ::testing::AddGlobalTestEnvironment(new NoDevEnvironment);
    return true;
}();

} // namespace
