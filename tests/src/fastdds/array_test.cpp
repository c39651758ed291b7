#include <gtest/gtest.h>

TEST(Placeholder_array_test, Empty) {}
