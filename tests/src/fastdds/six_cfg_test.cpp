#include <gtest/gtest.h>

TEST(Placeholder_six_cfg_test, Empty) {}
