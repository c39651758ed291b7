// End-key event detection, one call per control period.
#include <gtest/gtest.h>

#include "../qv_motion_management/motion_test_util.h"
#include "qv_key.h"
#include "qv_key_calls.h"

namespace {

using Events = std::vector<std::pair<key_IDs, key_event>>;

// Holds the key for `held` periods after the press period, then releases it.
Events hold(key_IDs id, uint32_t held)
{
    qv_key_calls_clear();
    qv_key_handle(id, 1);
    for (uint32_t i = 0; i < held; i++)
        qv_key_handle(id, 1);
    qv_key_handle(id, 0);
    return qv_key_events();
}

struct HoldCase {
    uint32_t held;
    bool long_press;
};

class KeyHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(KeyHold, ShortOrLongByPeriodsHeld)
{
    const HoldCase c = GetParam();
    for (key_IDs id : {end_key_handle_teach_id, end_key_handle_trajectory_id}) {
        Events e = hold(id, c.held);
        Events want = {{id, KEY_EVENT_PRESS}};
        if (c.long_press)
            want.push_back({id, KEY_EVENT_LONG_PRESS});
        want.push_back({id, KEY_EVENT_RELEASE});
        if (!c.long_press)
            want.push_back({id, KEY_EVENT_SHORT_PRESS});
        EXPECT_EQ(e, want) << "held " << c.held;
    }
}

INSTANTIATE_TEST_SUITE_P(Periods, KeyHold,
                         ::testing::Values(HoldCase{0, false}, HoldCase{1, false},
                                           HoldCase{KEY_LONG_PRESS_PERIODS - 1, false},
                                           HoldCase{KEY_LONG_PRESS_PERIODS, true},
                                           HoldCase{3 * KEY_LONG_PRESS_PERIODS, true}));

TEST(Key, LongPressFiresAtItsPeriodWhileHeld)
{
    qv_key_calls_clear();
    qv_key_handle(end_key_handle_teach_id, 1);
    for (uint32_t i = 1; i < KEY_LONG_PRESS_PERIODS; i++)
        qv_key_handle(end_key_handle_teach_id, 1);
    EXPECT_EQ(qv_key_events().size(), 1u);
    qv_key_handle(end_key_handle_teach_id, 1);
    Events want = {{end_key_handle_teach_id, KEY_EVENT_PRESS},
                   {end_key_handle_teach_id, KEY_EVENT_LONG_PRESS}};
    EXPECT_EQ(qv_key_events(), want);
}

TEST(Key, KeysAreIndependentAndIdleLevelsAreQuiet)
{
    qv_key_calls_clear();
    for (int i = 0; i < 10; i++)
        qv_key_handle(end_key_handle_trajectory_id, 0);
    qv_key_handle(end_key_handle_teach_id, 1);
    qv_key_handle(end_key_handle_trajectory_id, 1);
    EXPECT_EQ(QvBaseData::drag_teach, 1);
    qv_key_handle(end_key_handle_teach_id, 0);
    EXPECT_EQ(QvBaseData::drag_teach, 0);
    Events want = {{end_key_handle_teach_id, KEY_EVENT_PRESS},
                   {end_key_handle_trajectory_id, KEY_EVENT_PRESS},
                   {end_key_handle_teach_id, KEY_EVENT_RELEASE},
                   {end_key_handle_teach_id, KEY_EVENT_SHORT_PRESS}};
    EXPECT_EQ(qv_key_events(), want);
    EXPECT_EQ(qv_key_calls().size(), 13u);
}

TEST(Key, UnknownIdOnlyLogs)
{
    qv_key_calls_clear();
    mtest::LogWatch log;
    qv_key_handle((key_IDs)2, 1);
    qv_key_handle((key_IDs)2, 0);
    EXPECT_EQ(log.count("error key id 2"), 2);
    EXPECT_TRUE(qv_key_events().empty());
    EXPECT_TRUE(qv_key_calls().empty());
}

} // namespace
