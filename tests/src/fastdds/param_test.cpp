#include <gtest/gtest.h>

TEST(Placeholder_param_test, Empty) {}
