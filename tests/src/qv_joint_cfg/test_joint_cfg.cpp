// Joint register operations: the frames they queue, the records they store
// and the limit vectors they hand to the algorithm library.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../qv_fdcan_data/bus_test_util.h"
#include "qv_fdcan_data.h"
#include "qv_joint_cfg.h"
#include "qv_joint_regsiters.h"

namespace {

using bustest::drain;
using bustest::LogWatch;
using Bytes = std::vector<uint8_t>;

class JointCfg : public ::testing::Test {
protected:
    void SetUp() override { bustest::reset_bus_state(); }
    void TearDown() override { bustest::reset_bus_state(); }
    static std::vector<CanFdDataCmd> first() { return drain(QvBaseData::queue_canfd0_cmd); }
    static std::vector<CanFdDataCmd> second() { return drain(QvBaseData::queue_canfd1_cmd); }
};

Bytes slot(const CanFdDataCmd& f, int n) { return Bytes(f.data + 7 * n, f.data + 7 * n + 7); }

// The register and value a radio register frame writes into joint n's slot.
struct Write {
    uint8_t reg;
    int32_t value;
};
Write radio_write(const CanFdDataCmd& f, int n)
{
    const uint8_t* s = f.data + 7 * n;
    EXPECT_EQ(f.can_id, 0x0Fu);
    EXPECT_EQ(s[1], 0x02);
    if (s[0] == 0x06)
        return {s[2], (int32_t)((uint32_t)s[3] | (uint32_t)s[4] << 8 | (uint32_t)s[5] << 16 | (uint32_t)s[6] << 24)};
    EXPECT_EQ(s[0], 0x04);
    return {s[2], (int32_t)(s[3] | s[4] << 8)};
}

// The register and value of a general write [02 reg value...].
Write general_write(const CanFdDataCmd& f)
{
    EXPECT_EQ(f.data[0], 0x02);
    if (f.len == 6)
        return {f.data[1], (int32_t)((uint32_t)f.data[2] | (uint32_t)f.data[3] << 8 |
                                     (uint32_t)f.data[4] << 16 | (uint32_t)f.data[5] << 24)};
    EXPECT_EQ(f.len, 4);
    return {f.data[1], (int32_t)(f.data[2] | f.data[3] << 8)};
}

// ---- software limits ----

struct SoftwareSetter {
    const char* name;
    void (*set)(ARM_DEVICE, uint8_t, float);
    void (*expand)(float);
    float JointInfo::*field;
    LimitKind kind;
    const char* error;
};

class SoftwareLimit : public JointCfg, public ::testing::WithParamInterface<SoftwareSetter> {};

TEST_P(SoftwareLimit, IndexUpToDofReachesTheAlgorithm)
{
    const SoftwareSetter& s = GetParam();
    QvBaseData::dof = 6;
    // One joint at a time: each setting keeps the others the library holds.
    for (int i = 0; i < 6; ++i)
        s.set(ARM_DEVICE2, (uint8_t)i, 10.0f + (float)i);
    qv_algorithm_calls_clear();
    // A record that was never handed over does not reach the library.
    QvBaseData::joint_info[2].*s.field = 0;
    s.set(ARM_DEVICE2, 6, 99.5f); // the bus is not used
    EXPECT_FLOAT_EQ(QvBaseData::joint_info[6].*s.field, 99.5f);
    std::vector<LimitCall> calls = qv_algorithm_limit_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, s.kind);
    const float want[7] = {10, 11, 12, 13, 14, 15, 99.5f};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(calls[0].values[i], want[i], 1e-3) << i;
    EXPECT_FLOAT_EQ(calls[0].values[8], 0.0f);
    EXPECT_FLOAT_EQ(calls[0].values[9], 0.0f);
    EXPECT_TRUE(first().empty());
    EXPECT_TRUE(second().empty());

    // index 7 is above dof 6
    LogWatch log;
    s.set(ARM_DEVICE1, 7, 1.0f);
    EXPECT_EQ(log.count(std::string(s.error).replace(std::string(s.error).find("%d"), 2, "7")), 1);
    EXPECT_EQ(qv_algorithm_limit_calls().size(), 1u);
    EXPECT_FLOAT_EQ(QvBaseData::joint_info[7].*s.field, 0.0f);
}

TEST_P(SoftwareLimit, ExpandSetterUsesTheSlotAfterTheArm)
{
    const SoftwareSetter& s = GetParam();
    QvBaseData::dof = 7;
    s.set(ARM_DEVICE2, 0, 1.0f);
    qv_algorithm_calls_clear();
    QvBaseData::joint_info[0].*s.field = 5.0f; // not what the library holds
    s.expand(-42.0f);
    EXPECT_FLOAT_EQ(QvBaseData::joint_info[7].*s.field, -42.0f);
    std::vector<LimitCall> calls = qv_algorithm_limit_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, s.kind);
    EXPECT_NEAR(calls[0].values[0], 1.0f, 1e-4);
    EXPECT_FLOAT_EQ(calls[0].values[7], -42.0f);
}

TEST_P(SoftwareLimit, DofBeyondTheRecordsNeverWritesPastThem)
{
    const SoftwareSetter& s = GetParam();
    QvBaseData::dof = 10;
    LogWatch log;
    s.set(ARM_DEVICE1, 10, 5.0f);
    s.expand(5.0f);
    EXPECT_EQ(log.count(std::string(s.error).replace(std::string(s.error).find("%d"), 2, "10")), 2);
    EXPECT_TRUE(qv_algorithm_limit_calls().empty());
    s.set(ARM_DEVICE1, 9, 5.0f); // the last record is still fine
    ASSERT_EQ(qv_algorithm_limit_calls().size(), 1u);
    EXPECT_FLOAT_EQ(qv_algorithm_limit_calls()[0].values[9], 5.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Setters, SoftwareLimit,
    ::testing::Values(
        SoftwareSetter{"pos_max", funcConfigJointSoftwareMaxLimit, funcConfigExpandMaxLimit,
                       &JointInfo::software_pos_max, LIMIT_POS_MAX, "set max limit error %d"},
        SoftwareSetter{"pos_min", funcConfigJoinSoftwaretMinLimit, funcConfigExpandMinLimit,
                       &JointInfo::software_pos_min, LIMIT_POS_MIN, "set min limit error %d"},
        SoftwareSetter{"speed", funcConfigJointSoftwareMaxSpeed, funcConfigExpandMaxSpeed,
                       &JointInfo::software_speed_max, LIMIT_VEL_MAX, "set speed error %d"},
        SoftwareSetter{"acc", funcConfigJointSoftwareMaxACC, funcConfigExpandMaxACC,
                       &JointInfo::software_acc_max, LIMIT_ACC_MAX, "set acc error %d"}),
    [](const ::testing::TestParamInfo<SoftwareSetter>& i) { return std::string(i.param.name); });

// ---- hardware limits and their scalings ----

TEST_F(JointCfg, SpeedAndAccelerationLimitsInRegisterUnits)
{
    struct Case {
        void (*set)(ARM_DEVICE, uint8_t, float);
        float value;
        uint8_t reg;
        int32_t raw;
        float JointInfo::*field;
    };
    const Case cases[] = {
        {funcConfigJointMaxSpeed, 180.0f, JOINT_CMD_MAX_SPEED, 3000, &JointInfo::speed_max},
        {funcConfigJointMaxSpeed, 0.05f, JOINT_CMD_MAX_SPEED, 0, &JointInfo::speed_max},
        {funcConfigJointMaxSpeed, -10.0f, JOINT_CMD_MAX_SPEED, 0, &JointInfo::speed_max},
        {funcConfigJointMaxSpeed, 1e6f, JOINT_CMD_MAX_SPEED, 65535, &JointInfo::speed_max},
        {funcConfigJointMaxACC, 500.0f, JOINT_CMD_MAX_ACC, 4000, &JointInfo::acc_max},
        {funcConfigJointMaxACC, 10.0f, JOINT_CMD_MAX_ACC, 80, &JointInfo::acc_max},
        {funcConfigJointMaxACC, 0.124f, JOINT_CMD_MAX_ACC, 0, &JointInfo::acc_max},
    };
    for (const Case& c : cases) {
        c.set(ARM_DEVICE1, 3, c.value);
        std::vector<CanFdDataCmd> q = first();
        ASSERT_EQ(q.size(), 1u);
        Write w = radio_write(q[0], 3);
        EXPECT_EQ(w.reg, c.reg);
        EXPECT_EQ(w.value, c.raw) << c.value;
        EXPECT_EQ(q[0].data[63], 10); // joint 3 only
        EXPECT_FLOAT_EQ(QvBaseData::joint_info[3].*c.field, c.value);
    }
}

TEST_F(JointCfg, SpeedAndAccelerationRefuseJointsAboveSeven)
{
    LogWatch log;
    funcConfigJointMaxSpeed(ARM_DEVICE1, 8, 100.0f);
    funcConfigJointMaxACC(ARM_DEVICE1, JOINT_INDEX_ALL, 100.0f);
    EXPECT_EQ(log.count("set speed error 8"), 1);
    EXPECT_EQ(log.count("set acc error 255"), 1);
    EXPECT_TRUE(first().empty());
    EXPECT_FLOAT_EQ(QvBaseData::joint_info[8].speed_max, 0.0f);
    // joint 7 is still accepted
    funcConfigJointMaxSpeed(ARM_DEVICE1, 7, 100.0f);
    EXPECT_EQ(first().size(), 1u);
}

struct PositionSetter {
    void (*set)(ARM_DEVICE, uint8_t, float);
    bool general;
    uint8_t reg;
    float JointInfo::*field;
};

class PositionLimit : public JointCfg, public ::testing::WithParamInterface<PositionSetter> {
protected:
    // The three writes: disable, the 32-bit limit, save.
    void expect_frames(const std::vector<CanFdDataCmd>& q, uint8_t id, int32_t raw)
    {
        const PositionSetter& p = GetParam();
        ASSERT_EQ(q.size(), 3u);
        const Write want[3] = {{JOINT_CMD_ENABLE, 0}, {p.reg, raw}, {JOINT_CMD_SAVE, 1}};
        for (int k = 0; k < 3; ++k) {
            Write w = p.general ? general_write(q[k]) : radio_write(q[k], id == 255 ? 6 : id);
            EXPECT_EQ(w.reg, want[k].reg) << k;
            EXPECT_EQ(w.value, want[k].value) << k;
            if (p.general) {
                EXPECT_EQ(q[k].can_id, id + 1u);
            }
        }
        if (!p.general) {
            EXPECT_EQ(q[1].data[7 * (id == 255 ? 6 : id)], 0x06); // 32-bit slot
        }
    }
};

TEST_P(PositionLimit, WritesDisableLimitAndSave)
{
    const PositionSetter& p = GetParam();
    p.set(ARM_DEVICE1, 2, -170.5f);
    expect_frames(first(), 2, -1705000);
    EXPECT_FLOAT_EQ(QvBaseData::joint_info[2].*p.field, -170.5f);
    EXPECT_FLOAT_EQ(QvBaseData::joint_info[1].*p.field, 0.0f);
}

TEST_P(PositionLimit, SecondBusLeavesTheRecordsAlone)
{
    const PositionSetter& p = GetParam();
    p.set(ARM_DEVICE2, 1, 123.4567f);
    EXPECT_TRUE(first().empty());
    expect_frames(second(), 1, 1234567);
    for (const JointInfo& j : QvBaseData::joint_info)
        EXPECT_FLOAT_EQ(j.*p.field, 0.0f);
    for (const JointInfo& j : QvBaseData::fdcan2_info)
        EXPECT_FLOAT_EQ(j.*p.field, 0.0f);
}

TEST_P(PositionLimit, IndexOutsideTheRecordsStoresNothing)
{
    const PositionSetter& p = GetParam();
    JointInfo before[10];
    std::memcpy(before, QvBaseData::joint_info, sizeof(before));
    p.set(ARM_DEVICE1, 10, 50.0f);
    first();
    p.set(ARM_DEVICE1, 200, 50.0f);
    first();
    EXPECT_EQ(std::memcmp(before, QvBaseData::joint_info, sizeof(before)), 0);
    // 255 is every joint: frames as usual, every record updated
    if (!p.general) {
        p.set(ARM_DEVICE1, 255, 90.0f);
        std::vector<CanFdDataCmd> q = first();
        expect_frames(q, 255, 900000);
        EXPECT_EQ(q[1].data[63], 15);
        for (const JointInfo& j : QvBaseData::joint_info)
            EXPECT_FLOAT_EQ(j.*p.field, 90.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Setters, PositionLimit,
    ::testing::Values(
        PositionSetter{funcConfigJointMaxLimit, false, JOINT_CMD_MAX_POSITION, &JointInfo::pos_max},
        PositionSetter{funcConfigJointMinLimit, false, JOINT_CMD_MIN_POSITION, &JointInfo::pos_min},
        PositionSetter{funcGeneralConfigJointMaxLimit, true, JOINT_CMD_MAX_POSITION, &JointInfo::pos_max},
        PositionSetter{funcGeneralConfigJointMinLimit, true, JOINT_CMD_MIN_POSITION, &JointInfo::pos_min}));

// ---- mode, enable, zero, clear ----

TEST_F(JointCfg, ServoModeWritesRegister48ToEveryJoint)
{
    struct Case {
        JOINT_SERVO_MODE mode;
        int frames;
        int value;
        const char* line;
    };
    const Case cases[] = {
        {ENUM_POS_SERVO_MODE, 1, 3, "change ENUM_POS_SERVO_MODE"},
        {ENUM_CURRENT_SERVO_MODE, 1, 1, "change ENUM_CURRENT_SERVO_MODE"},
        {ENUM_SPEED_SERVO_MODE, 0, 0, " speed mode not support"},
        {(JOINT_SERVO_MODE)3, 0, 0, " mode 3 not support"},
    };
    for (const Case& c : cases) {
        LogWatch log;
        funcConfigJointServoMode(c.mode);
        std::vector<CanFdDataCmd> q = first();
        EXPECT_EQ(log.count(c.line), 1) << c.line;
        ASSERT_EQ((int)q.size(), c.frames) << c.line;
        EXPECT_TRUE(second().empty());
        if (c.frames == 0)
            continue;
        EXPECT_EQ(q[0].data[63], 15);
        for (int n = 0; n < 7; ++n)
            EXPECT_EQ(slot(q[0], n), (Bytes{0x04, 0x02, 48, (uint8_t)c.value, 0, 0, 0})) << n;
    }
}

TEST_F(JointCfg, EnableZeroAndClearFrames)
{
    struct Case {
        const char* name;
        void (*run)();
        bool general;
        std::vector<Write> writes;
    };
    const Case cases[] = {
        {"enable", [] { funcConfigJointEnable(ARM_DEVICE1, 4, true); }, false, {{10, 1}}},
        {"disable", [] { funcConfigJointEnable(ARM_DEVICE1, 4, false); }, false, {{10, 0}}},
        {"clear", [] { funcConfigJointClearError(ARM_DEVICE1, 4); }, false, {{15, 1}}},
        {"zero", [] { funcConfigJointZeroPos(ARM_DEVICE1, 4); }, false, {{10, 0}, {14, 1}, {12, 1}}},
        {"g-enable", [] { funcGeneralConfigJointEnable(ARM_DEVICE1, 4, true); }, true, {{10, 1}}},
        {"g-clear", [] { funcGeneralConfigJointClearError(ARM_DEVICE1, 4); }, true, {{15, 1}}},
        {"g-zero", [] { funcGeneralConfigJointZeroPos(ARM_DEVICE1, 4); }, true, {{10, 0}, {14, 1}, {12, 1}}},
    };
    for (const Case& c : cases) {
        c.run();
        std::vector<CanFdDataCmd> q = first();
        ASSERT_EQ(q.size(), c.writes.size()) << c.name;
        for (size_t k = 0; k < q.size(); ++k) {
            Write w = c.general ? general_write(q[k]) : radio_write(q[k], 4);
            EXPECT_EQ(w.reg, c.writes[k].reg) << c.name << k;
            EXPECT_EQ(w.value, c.writes[k].value) << c.name << k;
            if (c.general) {
                EXPECT_EQ(q[k].can_id, 5u) << c.name;
            }
        }
    }
    // the general enable is a 32-bit write (registers 10 and 11)
    funcGeneralConfigJointEnable(ARM_DEVICE2, 0, true);
    std::vector<CanFdDataCmd> q = second();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].len, 6);
    EXPECT_EQ(Bytes(q[0].data, q[0].data + 6), (Bytes{0x02, 10, 1, 0, 0, 0}));
}

} // namespace
