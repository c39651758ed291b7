#include <gtest/gtest.h>

TEST(Placeholder_modbus_test, Empty) {}
