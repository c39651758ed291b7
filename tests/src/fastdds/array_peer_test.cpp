#include <gtest/gtest.h>

TEST(Placeholder_array_peer_test, Empty) {}
