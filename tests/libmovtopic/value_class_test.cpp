// The value classes: defaults, accessor set, copies and moves, equality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "ArmPubSubTypes.h"
#include "FramePubSubTypes.h"
#include "MoveConfigPubSubTypes.h"
#include "ParameterConfigPubSubTypes.h"
#include "TopicSamples.h"

namespace {

// Scalars: setter by value, const getter by value, mutable getter by reference.
static_assert(std::is_same<decltype(std::declval<const Arm::DH&>().alpha()), float>::value, "");
// The reference is what makes in-place updates such as x() += 1 possible.
static_assert(std::is_same<decltype(std::declval<Arm::DH&>().alpha()), float&>::value, "");
// Enums follow the scalar rule and keep their own type rather than decaying to an integer.
static_assert(std::is_same<decltype(std::declval<const MoveConfig::Config&>().command()), MoveConfig::move_ctl>::value,
              "");
static_assert(std::is_same<decltype(std::declval<const Arm::JointInfo&>().online()), bool>::value, "");
// The exact type matters here: a change to bool would still compile at many call sites, but would
// collapse values above 1.
static_assert(std::is_same<decltype(std::declval<const Arm::End&>().eeps_enable()), uint8_t>::value, "");
// Composites: const getter by const reference, mutable getter by reference.
static_assert(std::is_same<decltype(std::declval<const Frame::CoordWork&>().name()), const std::string&>::value, "");
static_assert(std::is_same<decltype(std::declval<Arm::SetDH&>().dh()), std::array<Arm::DH, 10>&>::value, "");
static_assert(std::is_same<decltype(std::declval<const Arm::ModBus&>().modbus_data()),
                           const std::vector<uint8_t>&>::value,
              "");
static_assert(std::is_same<decltype(std::declval<Arm::ArmStatus&>().pose_data()), Arm::Pose&>::value, "");
static_assert(std::is_same<decltype(std::declval<MoveConfig::SetStartMutiDragTeach&>().freeAxes()),
                           std::array<int, 6>&>::value,
              "");
// std::vector moves its elements on reallocation only if the move cannot throw. Otherwise it would
// copy the strings and sequences inside.
static_assert(std::is_nothrow_move_constructible<ParameterConfig::ParamSetValue>::value, "");

TEST(ValueClass, DefaultsAreZeroAndEmpty)
{
    const Arm::ArmStatus s;
    // Looks at the last joint as well as the first, so that an array initialized only in part is
    // noticed.
    EXPECT_EQ(s.joints()[9].current_angle(), 0.0f);
    EXPECT_FALSE(s.joints()[0].online());
    EXPECT_EQ(s.hand_state().status()[5], 0);
    EXPECT_EQ(s.arm_voltage(), 0.0f);
    const ParameterConfig::ParameSetArray a;
    EXPECT_TRUE(a.command().empty());
    EXPECT_TRUE(a.array().empty());
    EXPECT_TRUE(a.u8array().empty());
    EXPECT_EQ(MoveConfig::Config().command(), MoveConfig::TEACH_STOP_ENUM);
    // These numbers travel on the wire, so inserting an enumerator ahead of them would change
    // their meaning for peers.
    EXPECT_EQ(MoveConfig::MOVE_EMERGENCY_STOP_ENUM, 5u);
    EXPECT_EQ(ParameterConfig::TYPE_FLOAT_ENUM, 2u);
}

TEST(ValueClass, SettersCopyOrMove)
{
    Frame::CoordWork w;
    const std::string name = "table";
    w.name(name);
    EXPECT_EQ(w.name(), "table");
    // 100 characters are too long for the small-string buffer, so the text lives on the heap and a
    // move hands over the same pointer. A short string would be copied even when moved.
    std::string moved(100, 'm');
    const char* storage = moved.data();
    w.name(std::move(moved));
    EXPECT_EQ(w.name().data(), storage) << "the rvalue setter moves";
    w.coord_data().ry(0.75f);
    EXPECT_EQ(w.coord_data().ry(), 0.75f);

    ParameterConfig::ParamSetValue p;
    uint32_t n = 1;
    topic_samples::fill(p, n);
    // Taken before the move, because p has an unspecified value afterwards and cannot serve as the
    // reference.
    const ParameterConfig::ParamSetValue copy(p);
    EXPECT_EQ(copy, p);
    ParameterConfig::ParamSetValue target;
    target = std::move(p);
    EXPECT_EQ(target, copy);
}

TEST(ValueClass, NaNIsUnequalEvenToItself)
{
    MoveConfig::Pose pose;
    pose.Ry(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(pose == pose);
    EXPECT_TRUE(pose != pose);

    Arm::ArmStatus s;
    // One NaN, nested in an array element, must make the whole status unequal to its own copy.
    // Replacing it restores equality, which shows that nothing else differed.
    s.joints()[4].speed(std::nanf(""));
    const Arm::ArmStatus copy = s;
    EXPECT_FALSE(s == copy);
    s.joints()[4].speed(1.0f);
    EXPECT_EQ(s, Arm::ArmStatus(s));
}

// The two zeros differ in their sign bit, so this holds only for comparison by value, not by
// bytes.
TEST(ValueClass, SignedZerosAreEqual)
{
    Arm::Quat a;
    Arm::Quat b;
    a.w(0.0f);
    b.w(-0.0f);
    EXPECT_EQ(a, b);
}

TEST(ValueClass, EveryMemberTakesPartInEquality)
{
    Frame::CoordTool base;
    uint32_t n = 1;
    topic_samples::fill(base, n);
    // Applies one change to a fresh copy, so changes do not add up and a result depends on a
    // single member. The members tried include both ends of nested structs, where a forgotten
    // comparison is easy to miss.
    auto differs = [&](auto change)
    {
        Frame::CoordTool t = base;
        change(t);
        return t != base;
    };
    EXPECT_TRUE(differs([](Frame::CoordTool& t) { t.name() += "x"; }));
    EXPECT_TRUE(differs([](Frame::CoordTool& t) { t.coord_data().x() += 1; }));
    EXPECT_TRUE(differs([](Frame::CoordTool& t) { t.coord_data().rz() += 1; }));
    EXPECT_TRUE(differs([](Frame::CoordTool& t) { t.payload_data().load() += 1; }));
    EXPECT_TRUE(differs([](Frame::CoordTool& t) { t.payload_data().cz() += 1; }));

    ParameterConfig::ParameSetArray a;
    topic_samples::fill(a, n);
    ParameterConfig::ParameSetArray shorter = a;
    // pop_back needs a non-empty sequence, so this relies on fill having added elements. The
    // remaining elements still match, leaving the length as the sole difference.
    shorter.array().pop_back();
    EXPECT_NE(a, shorter) << "sequences of different length are unequal";
}

}  // namespace
