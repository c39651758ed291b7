// The tool's Modbus-RTU tunnel: request frames written into the tool board's
// write area, checked against frames built here from the Modbus rules with a
// bitwise CRC, and the simulated tool board's answer coming back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fastdds_test_util.h"
#include "qv_ending.h"
#include "qv_fastdds_modbus.h"
#include "qv_fdcan_data.h"
#include "qv_gpio.h"
#include "qv_joint_regsiters.h"
#include "sim_arm.h"

namespace {

using Bytes = std::vector<uint8_t>;

// CRC-16/MODBUS bit by bit: reflected 0x8005, initial 0xFFFF.
uint16_t crc16_bitwise(const Bytes& b)
{
    uint16_t crc = 0xFFFF;
    for (uint8_t x : b) {
        crc ^= x;
        // 0xA001 is 0x8005 with its bits in reverse order, which goes with shifting right and
        // testing the lowest bit.
        for (int i = 0; i < 8; i++)
            crc = (crc & 1) ? (uint16_t)((crc >> 1) ^ 0xA001) : (uint16_t)(crc >> 1);
    }
    return crc;
}

// The expected frames below take their checksum from crc16_bitwise, so it is tied to the
// well-known check value first. If this fails, the frame comparisons mean nothing.
TEST(ModbusCrc, CheckValueOfTheCatalogue)
{
    const std::string s = "123456789";
    EXPECT_EQ(crc16_bitwise(Bytes(s.begin(), s.end())), 0x4B37);
}

// Appends the high byte first, and the casts keep only the low 16 bits: 0x12345 is written as
// 0x23, 0x45 and -1 as 0xFF, 0xFF.
void be16(Bytes& b, int v)
{
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)v);
}

// The request frame as the Modbus rules give it, checksum low byte first.
Bytes rtu_frame(int device, int code, int start, const std::vector<int>& values)
{
    Bytes f = {(uint8_t)device, (uint8_t)code};
    be16(f, start);
    if (code == 15) {
        int n = (int)values.size();
        be16(f, n);
        // Rounds up to whole bytes: 8 coils need 1 byte, 9 need 2. Bits past the last coil stay 0.
        Bytes bits((size_t)(n + 7) / 8, 0);
        // Coil k goes to bit k % 8 of byte k / 8, so coil 8 is the lowest bit of the second byte.
        for (int k = 0; k < n; k++)
            if (values[k] == 1)
                bits[k / 8] |= (uint8_t)(1 << (k % 8));
        f.push_back((uint8_t)bits.size());
        f.insert(f.end(), bits.begin(), bits.end());
    } else if (code == 16) {
        be16(f, (int)values.size());
        f.push_back((uint8_t)(2 * values.size()));
        for (int v : values)
            be16(f, v);
    } else {
        // The remaining codes carry exactly one 16-bit field, a quantity for the reads or the
        // value for a single write, so values must not be empty here.
        be16(f, values[0]);
    }
    // Taken before the two checksum bytes are appended, since it covers everything in front of
    // them.
    uint16_t crc = crc16_bitwise(f);
    f.push_back((uint8_t)(crc & 0xFF));
    f.push_back((uint8_t)(crc >> 8));
    return f;
}

struct RegWrite {
    int reg;
    int value;
    bool operator==(const RegWrite& o) const { return reg == o.reg && value == o.value; }
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of RegWrite.
// std::hex sticks to the stream, hence the return to std::dec.
void PrintTo(const RegWrite& w, std::ostream* os)
{
    *os << w.reg << "=0x" << std::hex << w.value << std::dec;
}

// What reaches the tool board for a frame: its little-endian words from
// register 96 on (one zero word more when the length is even), then 92.
std::vector<RegWrite> area_writes(const Bytes& frame)
{
    std::vector<RegWrite> w;
    size_t n = frame.size();
    // The bound is inclusive. A frame of 8 bytes gives words 0 to 4, the last one zero; one of 9
    // bytes also gives five, the last holding the final byte with a zero above it.
    for (size_t k = 0; k <= n / 2; k++) {
        int lo = 2 * k < n ? frame[2 * k] : 0;
        int hi = 2 * k + 1 < n ? frame[2 * k + 1] : 0;
        w.push_back({96 + (int)k, lo | hi << 8});
    }
    w.push_back({92, (int)n});
    return w;
}

// The register writes queued for the tool board, one register each.
std::vector<RegWrite> queued_writes()
{
    // Empties the queue while reading it, so a second call returns only what was queued since.
    // Tests also use it just to discard writes.
    std::vector<RegWrite> w;
    CanFdEndingCmd c;
    while (QvBaseData::queue_ending_cmd.try_dequeue(c)) {
        EXPECT_EQ(c.WR, 2);
        EXPECT_EQ(c.len, 1);
        w.push_back({c.addr, c.data[0] | c.data[1] << 8});
    }
    return w;
}

// Builds the parameter list by position: source 0, device 1, operation 2 as the only string, start
// address 3, and the values from 4 on. An empty tail therefore gives a list of four.
ParameterConfig::ParamSetValueData request(int source, int device, const std::string& op, int start,
                                           const std::vector<int>& tail)
{
    ParameterConfig::ParamSetValueData d;
    d.m_command = "modbus_tool_rtu_send";
    auto add_int = [&](int v) {
        ParameterConfig::SetValueData s{};
        s.m_type = ParameterConfig::TYPE_INT_ENUM;
        s.m_int_value = v;
        d.m_value.push_back(s);
    };
    add_int(source);
    add_int(device);
    ParameterConfig::SetValueData s{};
    s.m_type = ParameterConfig::TYPE_STRING_ENUM;
    s.m_string_value = op;
    d.m_value.push_back(s);
    add_int(start);
    for (int v : tail)
        add_int(v);
    return d;
}

// The queue, the pending request and the recorded publications are process-wide, so they are
// cleared both before and after each test.
class Modbus : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        QvBaseData::queue_ending_cmd.clear();
        // The last member and the numbers start at zero, so a data_num seen later comes from a
        // request made in the test.
        QvBaseData::modbus_back_info_pub = ModbusBack{0, 0, 0, 0, {}, false};
        QvBaseData::modbus_receive_info_pub = ModbusInfo{};
        qv_pub_calls_clear();
    }
};

std::vector<int> count_up(int n, int from = 0)
{
    std::vector<int> v;
    for (int i = 0; i < n; i++)
        v.push_back(from + i);
    return v;
}

struct FrameCase {
    const char* name;
    std::string op;
    int device, start;
    std::vector<int> tail; // positions 4 and on
    int code;              // the function code the frame must carry
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<int> coils(int n)
{
    // ones, other values and zeros: only a 1 sets a coil
    std::vector<int> v;
    for (int i = 0; i < n; i++)
        v.push_back(i % 3 == 0 ? 1 : (i % 3 == 1 ? 0 : 2 + i));
    return v;
}

// The write operations choose their function code by the number of values: one gives 5 or 6, more
// give 15 or 16. 176 coils and 11 registers both take 22 data bytes and, with 7 bytes before and 2
// of checksum, reach exactly 31. The last row expects device 0xFF, address 0x2345 and values
// 0x0002 and 0xFFFF in the frame.
const FrameCase kFrames[] = {
    {"read_coils", "read_modbus_rtu_coils", 0x11, 0x0013, {0x25}, 1},
    {"read_input_status", "read_modbus_rtu_input_status", 0x11, 0x00C4, {0x16}, 2},
    {"read_holding_registers", "read_modbus_rtu_holding_registers", 0x11, 0x006B, {3}, 3},
    {"read_input_registers", "read_modbus_rtu_input_registers", 0x11, 0x0008, {1}, 4},
    {"write_single_coil", "write_modbus_rtu_coils", 0x11, 0x00AC, {0xFF00}, 5},
    {"write_single_register", "write_modbus_rtu_registers", 0x11, 0x0001, {0x0003}, 6},
    {"write_8_coils", "write_modbus_rtu_coils", 7, 0x0013, coils(8), 15},
    {"write_9_coils", "write_modbus_rtu_coils", 7, 0x0013, coils(9), 15},
    {"write_176_coils", "write_modbus_rtu_coils", 7, 0x0100, coils(176), 15},
    {"write_2_registers_even_length", "write_modbus_rtu_registers", 9, 0x0001, {0x000A, 0x0102}, 16},
    {"write_3_registers_odd_length", "write_modbus_rtu_registers", 9, 0x0001, {0x000A, 0x0102, 0xBEEF}, 16},
    {"write_11_registers", "write_modbus_rtu_registers", 9, 0x0400, count_up(11, 0x7F00), 16},
    {"wide_values_keep_16_bits", "write_modbus_rtu_registers", 0x1FF, 0x12345, {0x10002, -1}, 16},
};

class ModbusFrame : public Modbus, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(ModbusFrame, FrameAndPendingRequest)
{
    const FrameCase& c = GetParam();
    modbus_tool_rtu_send(request(4711, c.device, c.op, c.start, c.tail));
    std::vector<int> values = c.tail;
    // The reference gets the values cut to 16 bits, as the frame carries them; the pending request
    // below is compared with the uncut numbers.
    for (int& v : values)
        v &= 0xFFFF;
    Bytes frame = rtu_frame(c.device & 0xFF, c.code, c.start & 0xFFFF, values);
    // Guards the table itself: a row over 31 bytes would be refused and belongs to kRefused.
    ASSERT_LE(frame.size(), 31u);
    EXPECT_EQ(queued_writes(), area_writes(frame));
    const ModbusInfo& req = QvBaseData::modbus_receive_info_pub;
    EXPECT_EQ(req.source_id, 4711u);
    EXPECT_EQ(req.device_num, (uint32_t)c.device);
    EXPECT_EQ(req.address_num, (uint32_t)c.start);
    EXPECT_EQ(req.cmd_num, (uint32_t)c.code);
    // The first value is kept beside the request to go out with the answer; in the last row it is
    // the full 0x10002.
    EXPECT_EQ(QvBaseData::modbus_back_info_pub.data_num, (uint32_t)c.tail[0]);
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Codes, ModbusFrame, ::testing::ValuesIn(kFrames),
                         [](const ::testing::TestParamInfo<FrameCase>& i) { return std::string(i.param.name); });

// A frame written out by hand, independent of rtu_frame: 01 03 00 00 00 0A C5 CD. Paired low byte
// first it reads 0x0301, 0x0000, 0x0A00, 0xCDC5, then the extra zero word and the length 8.
TEST_F(Modbus, TenHoldingRegistersOfDeviceOne)
{
    modbus_tool_rtu_send(request(1, 1, "read_modbus_rtu_holding_registers", 0, {10}));
    const std::vector<RegWrite> want = {{96, 0x0301}, {97, 0x0000}, {98, 0x0A00},
                                        {99, 0xCDC5}, {100, 0x0000}, {92, 8}};
    EXPECT_EQ(queued_writes(), want);
}

// Frame bytes of each write: byte count at 6, coil bytes from 7.
TEST_F(Modbus, CoilByteCountFollowsTheCoilCount)
{
    for (int n : {8, 9, 16, 17}) {
        std::vector<int> ones(n, 1);
        modbus_tool_rtu_send(request(1, 1, "write_modbus_rtu_coils", 0, ones));
        std::vector<RegWrite> w = queued_writes();
        ASSERT_GE(w.size(), 5u) << n;
        int bytes = (n + 7) / 8;
        // Seven bytes stand before the coils and two of checksum after them, so 8 coils give 10
        // bytes and 9 give 11.
        EXPECT_EQ(w.back(), (RegWrite{92, 9 + bytes})) << n;
        // The count fills frame bytes 4 and 5. Below 256 its high byte is 0, so in the
        // little-endian word the count sits in the upper half.
        EXPECT_EQ(w[2].value, n << 8) << n;          // coil count, big-endian
        EXPECT_EQ(w[3].value & 0xFF, bytes) << n;    // byte count
        EXPECT_EQ(w[3].value >> 8, 0xFF) << n;       // first eight coils set
        // With two coil bytes, the low half of the next word is the second one: 9 coils leave a
        // single bit in it, 16 fill it.
        if (bytes == 2) {
            EXPECT_EQ(w[4].value & 0xFF, n == 9 ? 0x01 : 0xFF) << n;
        }
    }
}

TEST_F(Modbus, ReadAndSingleCoilWriteLogTheirValue)
{
    struct Line {
        const char* op;
        int value;
        std::string text;
    };
    // The two reads log their value as "num" and the single coil write as "data"; 65280 is 0xFF00,
    // the Modbus value for switching a coil on.
    const Line lines[] = {{"read_modbus_rtu_coils", 37, "modbus_value num 37"},
                          {"read_modbus_rtu_input_status", 22, "modbus_value num 22"},
                          {"write_modbus_rtu_coils", 65280, "modbus_value data 65280"}};
    for (const Line& l : lines) {
        ftest::LogWatch log;
        modbus_tool_rtu_send(request(1, 1, l.op, 0, {l.value}));
        EXPECT_EQ(log.count(l.text), 1) << l.op;
    }
}

struct Refused {
    const char* name;
    std::string op;
    std::vector<int> tail;
    const char* line;
};

void PrintTo(const Refused& r, std::ostream* os)
{
    *os << r.name;
}

// 12 registers need 9 + 24 = 33 bytes. 177 coils need 23 coil bytes and so 32 in all, one coil
// more than the largest accepted write. The last row has no value after the start address.
const Refused kRefused[] = {
    {"12_registers", "write_modbus_rtu_registers", count_up(12),
     "modbus_tool_rtu_send write_modbus_rtu_registers count 12 frame 33 is over 31"},
    {"177_coils", "write_modbus_rtu_coils", coils(177),
     "modbus_tool_rtu_send write_modbus_rtu_coils count 177 frame 32 is over 31"},
    {"four_values", "read_modbus_rtu_holding_registers", {}, "modbus_tool_rtu_send param.m_value.size is error 4"},
};

class ModbusRefused : public Modbus, public ::testing::WithParamInterface<Refused> {};

// A valid request goes first so that there is something to keep. The refused one differs from it
// in source, device and first value, so a partial overwrite would show.
TEST_P(ModbusRefused, NothingWrittenPendingRequestKept)
{
    modbus_tool_rtu_send(request(3, 5, "read_modbus_rtu_coils", 9, {4}));
    // Discards the writes of the valid request, so the empty queue below speaks for the refused
    // one alone.
    queued_writes();
    // A copy, because the shared object itself is compared with it afterwards.
    const ModbusInfo before = QvBaseData::modbus_receive_info_pub;
    ftest::LogWatch log;
    modbus_tool_rtu_send(request(77, 6, GetParam().op, 1, GetParam().tail));
    EXPECT_TRUE(queued_writes().empty());
    EXPECT_EQ(log.count(GetParam().line), 1) << log.text();
    // The refusal must be the only error line, not one of several.
    EXPECT_EQ(log.count("E/QV"), 1) << log.text();
    const ModbusInfo& now = QvBaseData::modbus_receive_info_pub;
    EXPECT_EQ(now.source_id, before.source_id);
    EXPECT_EQ(now.device_num, before.device_num);
    EXPECT_EQ(now.cmd_num, before.cmd_num);
    EXPECT_EQ(QvBaseData::modbus_back_info_pub.data_num, 4u);
}

INSTANTIATE_TEST_SUITE_P(Requests, ModbusRefused, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<Refused>& i) { return std::string(i.param.name); });

// With an empty list, the size has to be checked before any position is read.
TEST_F(Modbus, NoValuesAtAllIsRefused)
{
    ParameterConfig::ParamSetValueData d;
    d.m_command = "modbus_tool_rtu_send";
    modbus_tool_rtu_send(d);
    EXPECT_TRUE(queued_writes().empty());
}

// An unknown name is not refused like a wrong size: a frame of length 0 is written, one zero word
// at 96 and 0 at 92, and the request replaces the pending one.
TEST_F(Modbus, UnknownOperationSendsAnEmptyFrameAndBecomesPending)
{
    modbus_tool_rtu_send(request(12, 3, "read_modbus_rtu_something", 40, {6}));
    EXPECT_EQ(queued_writes(), (std::vector<RegWrite>{{96, 0}, {92, 0}}));
    EXPECT_EQ(QvBaseData::modbus_receive_info_pub.source_id, 12u);
    EXPECT_EQ(QvBaseData::modbus_receive_info_pub.address_num, 40u);
    EXPECT_EQ(QvBaseData::modbus_back_info_pub.data_num, 6u);
}

// The request travels to the simulated tool board on the radio frames; its
// scripted device answers, and the answer is published.
class ModbusBoard : public Modbus {
protected:
    void SetUp() override
    {
        Modbus::SetUp();
        // A fatal failure here leaves SetUp before any device call is made without the simulation.
        ASSERT_TRUE(qv_sim::active());
        qv_sim::reset();
        qv_gpio_init();
        QvBaseData::queue_canfd0_cmd.clear();
        QvBaseData::queue_canfd1_cmd.clear();
        QvBaseData::toolDevice = 0;
        QvBaseData::sener_type = "B";
        std::memset((void*)&QvBaseData::ending_status, 0, sizeof(QvBaseData::ending_status));
        // Both supplies are switched on before the first exchange with the tool board.
        qv_gpio_ctrl(IO_POWER_5V, 1);
        qv_gpio_ctrl(IO_POWER_RELAY, 1);
        uint8_t release[4] = {0x02, ENDING_REG_BOOT, 0x00, 0x00};
        uint8_t rx[1000];
        send_fdcan_direct(0xFE, release, 4, rx);
        // Empty exchanges let the simulated board move on after the release; the assertion below
        // makes sure it reached its application before a test relies on it.
        for (int i = 0; i < 5; ++i)
            send_fdcan_direct(0, nullptr, 0, rx);
        ASSERT_EQ(qv_sim::nodes().tool_state(), qv_sim::NodeState::Application);
    }
    void TearDown() override
    {
        qv_sim::nodes().set_modbus_reply({});
        qv_sim::reset();
        // The base class clears only the tool board queue, so frames left for the first bus are
        // dropped here.
        QvBaseData::queue_canfd0_cmd.clear();
        Modbus::TearDown();
    }
    // Exchanges until an answer is published or the budget is spent.
    static void exchange_until_answer(int budget)
    {
        int f0 = 0, f1 = 0;
        // The budget bounds the loop, so a lost answer ends in a failed assertion in the test and
        // not in a hang.
        for (int i = 0; i < budget && qv_pub_calls().modbus_back.empty(); i++) {
            funcRadioStatusRead();
            send_fdcan_data(&f0, &f1);
        }
    }
};

TEST_F(ModbusBoard, AnswerOfTheDeviceIsPublished)
{
    const Bytes answer = {0x01, 0x03, 0x02, 0x12, 0x34};
    qv_sim::nodes().set_modbus_reply(answer);
    modbus_tool_rtu_send(request(321, 1, "read_modbus_rtu_holding_registers", 0, {1}));
    // Sent before any exchange, so it replaces the first request as the pending one and its frame
    // is the one expected in the board's registers at the end.
    modbus_tool_rtu_send(request(654, 1, "read_modbus_rtu_holding_registers", 0, {3}));
    exchange_until_answer(200);
    std::vector<ModbusBack> backs = qv_pub_calls().modbus_back;
    ASSERT_FALSE(backs.empty());
    const ModbusBack& b = backs[0];
    // the latest request names the answer
    EXPECT_EQ(b.source_id, 654u);
    EXPECT_EQ(b.cmd_num, 0x03u);
    EXPECT_EQ(b.data_num, 3u);
    // Fatal on purpose of the loop below, which indexes the data by the length of the scripted
    // answer.
    ASSERT_EQ(b.data_count, answer.size());
    for (size_t i = 0; i < answer.size(); i++)
        EXPECT_EQ(b.data[i], answer[i]) << i;
    // the number is given once
    EXPECT_EQ(QvBaseData::modbus_back_info_pub.data_num, 0u);
    // the frame the board took is the request's
    Bytes frame = rtu_frame(1, 3, 0, {3});
    // The frame has 8 bytes, so registers 96 to 100 are compared, the last being the extra zero
    // word.
    for (size_t k = 0; k <= frame.size() / 2; k++) {
        int lo = 2 * k < frame.size() ? frame[2 * k] : 0;
        int hi = 2 * k + 1 < frame.size() ? frame[2 * k + 1] : 0;
        EXPECT_EQ(qv_sim::nodes().tool_register(96 + (int)k), lo | hi << 8) << k;
    }
    EXPECT_EQ(qv_sim::nodes().tool_register(92), frame.size());
}

} // namespace
