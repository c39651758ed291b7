// The array commands as movctl sends them from another process, and the
// calibration report as it appears on the wire, against the DDS thread of
// this process. No bus or motion thread runs, so tool-board requests stay
// queued and a started mode stays as the command leaves it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_wait.h"
#include "fastdds_test_util.h"
#include "qv_fastdds.h"
#include "qv_six_force.h"
#include "six_cfg_test_util.h"

namespace {

using ftest::movctl;
using ftest::movctl_async;
using ftest::parse_record;
using ftest::Sample;

// Google Test runs an environment's SetUp once, before the first test, so one DDS thread serves
// the whole process and the fixtures below have to clear the shared state between tests.
class Controller : public ftest::EndlessThreads {
public:
    void SetUp() override
    {
        ftest::write_port_file(ftest::current_run(), "55F0\n");
        ftest::reset_state();
        {
            // The lock is held for this block alone and is released before the DDS thread starts.
            std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
            invoke_libalgo_set_robot_type("VO65", "6F");
        }
        QvBaseData::work_mode = CTRL_MODE_INIT;
        // Started last, so the thread finds the state already reset, the robot type chosen and the
        // work mode set.
        start(QV_THREAD_DDS, pthread_fastdds);
    }
};
// Registration happens during static initialisation, before any test runs; Google Test owns the
// object from then on and deletes it.
const auto* const kController = ::testing::AddGlobalTestEnvironment(new Controller);

using testkit::sleep_ms;
using testkit::wait_for;

// Best effort loses a sample sent before the controller's reader has matched
// the peer's writer; a command whose effect does not show is sent again.
void publish_until(const std::string& args, const std::function<bool()>& seen)
{
    // Each attempt waits up to a second for the effect. A command that works later than that is
    // sent again and may be applied twice, which the exact queue and log counts in the tests would
    // report as a failure.
    for (int attempt = 0; attempt < 3; attempt++) {
        // The word "published" shows only that movctl sent the sample; whether it arrived is
        // judged by seen.
        std::string out = movctl("publish paramsetarraytopic " + args);
        EXPECT_NE(out.find("published"), std::string::npos) << args << "\n" << out;
        if (wait_for(seen, 1000))
            return;
    }
    ADD_FAILURE() << "no effect of " << args;
}

// Entry 0 with values 6 and 5 gives " m_array[0].m_int_array[0]=6 m_array[0].m_int_array[1]=5";
// the leading space lets the result be appended straight to the command name.
std::string int_array(int entry, const std::vector<int>& v)
{
    std::string s;
    for (size_t k = 0; k < v.size(); k++)
        s += " m_array[" + std::to_string(entry) + "].m_int_array[" + std::to_string(k) + "]=" + std::to_string(v[k]);
    return s;
}

// One queued request in short form: {73, 321} is a write of 321 to register 73, {-128, 8} a read
// of length 8 at register 128.
struct Write {
    int reg;
    int value;
    bool operator==(const Write& o) const { return reg == o.reg && value == o.value; }
};

// Google Test finds this by argument lookup and prints 73=321 in a failure instead of raw bytes.
void PrintTo(const Write& w, std::ostream* os)
{
    *os << w.reg << "=" << w.value;
}

// Queued register writes; a read shows as a negative register.
std::vector<Write> queued()
{
    std::vector<Write> out;
    CanFdEndingCmd c;
    // Values travel low byte first: 321 is 0x0141, held as 0x41 and 0x01, and 0x41 | 0x01 << 8
    // gives 321 again. The loop empties the queue, so a second call returns only what came in
    // since.
    while (QvBaseData::queue_ending_cmd.try_dequeue(c))
        out.push_back(c.WR == 2 ? Write{c.addr, c.data[0] | c.data[1] << 8} : Write{-c.addr, c.len});
    return out;
}

class ArrayPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ftest::clear_modes();
        QvBaseData::queue_ending_cmd.clear();
        QvBaseData::toolDevice = 0;
        QvBaseData::gripper_reach_info_pub = MoveInfo{};
        sixtest::clear_calibration();
    }
    // Cleaning up again afterwards keeps a started mode or leftover requests from reaching tests
    // outside this fixture.
    void TearDown() override { SetUp(); }
};

TEST_F(ArrayPeer, HandAngle)
{
    // An uneven speed, so that the 321 expected in register 73 can only have come from here.
    QvBaseData::ending_status.hand_speed = 321;
    // The first six integers are the finger targets, the seventh is the move id. Waiting for all
    // eleven requests matters because queued() would otherwise drain a half-filled queue.
    publish_until("m_command=set_hand_angle" + int_array(0, {11, 22, 33, 44, 55, 66, 901}),
                  [] { return QvBaseData::queue_ending_cmd.size() >= 11; });
    // The comparison covers order as well as content: the speed goes to register 73 before the six
    // targets go to 86 to 91.
    const std::vector<Write> want = {{11, 2}, {-128, 8}, {12, 1}, {67, 0}, {73, 321}, {86, 11},
                                     {87, 22}, {88, 33},  {89, 44}, {90, 55}, {91, 66}};
    EXPECT_EQ(queued(), want);
    EXPECT_EQ(QvBaseData::toolDevice, 2);
    EXPECT_EQ(QvBaseData::gripper_reach_info_pub.source_id, 65287u);
    EXPECT_EQ(QvBaseData::gripper_reach_info_pub.move_id, 901u);
}

TEST_F(ArrayPeer, HandFollow)
{
    const std::pair<const char*, int> kinds[] = {{"hand_follow_pos", 1}, {"hand_follow_angle", 2}};
    for (const auto& k : kinds) {
        publish_until(std::string("m_command=") + k.first + int_array(0, {6, 5, 4, 3, 2, 1}),
                      [] { return QvBaseData::queue_ending_cmd.size() >= 8; });
        // The targets land in 161 to 166 in array order, which the falling values 6 to 1 make
        // visible, and register 160 with the follow type comes last.
        const std::vector<Write> want = {{11, 2},  {161, 6}, {162, 5}, {163, 4},
                                         {164, 3}, {165, 2}, {166, 1}, {160, k.second}};
        EXPECT_EQ(queued(), want) << k.first;
    }
}

TEST_F(ArrayPeer, AutoCalibrationStarts)
{
    std::string args = "m_command=set_six_dimensional_force_auto_calibration";
    for (int p = 0; p < 4; p++)
        for (int k = 0; k < 6; k++)
            args += " m_array[" + std::to_string(p) + "].m_float_array[" + std::to_string(k) +
                    "]=" + std::to_string(sixtest::kPoseDeg[p][k]);
    publish_until(args, [] { return ftest::mode_number() == WORK_MODE_SIX_FORCE; });
    // publish_until only records a failure and returns, so this assertion has to stop the test
    // before the cast below treats another mode, or none, as a qvSixForce.
    ASSERT_EQ(ftest::mode_number(), WORK_MODE_SIX_FORCE);
    auto* m = static_cast<qvSixForce*>(QvBaseData::qvMotionHandle.currentMontion);
    for (int p = 0; p < 4; p++)
        for (int k = 0; k < 10; k++)
            EXPECT_EQ(m->targets[p][k], k < 6 ? (float)sixtest::kPoseDeg[p][k] : 0.0f) << p << " " << k;
}

TEST_F(ArrayPeer, CalibrationDocument)
{
    const FORCE_SET_POSE s = sixtest::good_set();
    // The expected load is computed in this process from the same pose set, without DDS or JSON in
    // between.
    const Algo_Center_G want = sixtest::direct_calibration(s);
    // The fixture clears the stored calibration to zero, so a zero expectation would match even if
    // nothing had been installed.
    ASSERT_FALSE(sixtest::is_zero(want));
    ftest::LogWatch log;
    publish_until("m_command=config_six_force_cfg m_array[0].m_string_array='" + sixtest::command_doc(s).dump() + "'",
                  [&] { return log.count("six force result is") > 0; });
    // The wait accepts any result line; this check then demands that it was a single one and
    // reported 1.
    EXPECT_EQ(log.count("six force result is 1"), 1);
    EXPECT_TRUE(sixtest::same(sixtest::calibration(), want));
}

// One short array per command, each refused with its line.
TEST_F(ArrayPeer, ShortArraysAreRefused)
{
    // The number is how many entries are sent: none where one is needed, and three poses where the
    // automatic calibration takes four.
    const std::pair<const char*, int> shorts[] = {
        {"config_six_force_cfg", 0},
        {"set_six_dimensional_force_auto_calibration", 3},
        {"set_hand_angle", 0},
        {"hand_follow_pos", 0},
        {"hand_follow_angle", 0},
    };
    for (const auto& s : shorts) {
        std::string args = std::string("m_command=") + s.first;
        for (int e = 0; e < s.second; e++)
            args += " m_array[" + std::to_string(e) + "].m_float_array[0]=10";
        // A new watch for each command keeps the lines of the previous one out of the counts.
        ftest::LogWatch log;
        std::string line = std::string(s.first) + " m_array.size is error";
        publish_until(args, [&] { return log.count(line) > 0; });
        EXPECT_EQ(log.count(line), 1) << s.first;
        EXPECT_TRUE(queued().empty()) << s.first;
        EXPECT_EQ(ftest::mode_number(), 0) << s.first;
        EXPECT_EQ(log.count("calibration_result"), 0) << s.first;
    }
}

// A pose set whose text shows widening, whole values and the zero 7th joint.
FORCE_SET_POSE known_set()
{
    const float target[4][7] = {{0, 90, -45.5f, 0.1f, 17.3f, -180, 0},
                                {1, 2, 3, 4, 5, 6, 0},
                                {-0.25f, 1e-3f, 123.456f, -7, 8.5f, 360, 0},
                                {10, 20, 30, 40, 50, 60, 0}};
    const float force[4][6] = {{0, 0, -9.81f, 0, 0, 0},
                               {1.5f, -2.25f, 3, 0.01f, -0.02f, 0.03f},
                               {100, 200, 300, 1, 2, 3},
                               {-1, -2, -3, -4, -5, -6}};
    FORCE_SET_POSE s;
    // The sizes come from the local arrays, so the members must hold 4 by 7 and 4 by 6 floats in
    // the same row order.
    std::memcpy(s.target, target, sizeof(target));
    std::memcpy(s.force_data, force, sizeof(force));
    return s;
}

// Compared character by character, so key order and number format count. Floats are widened to
// double before printing: 17.3f appears as 17.299999237060547, and whole values keep their ".0".
const char kKnownReport[] =
    "{\"command\":\"six_force_cfg\",\"data\":["
    "{\"force\":[0.0,0.0,-9.8100004196167,0.0,0.0,0.0],"
    "\"joints\":[0.0,90.0,-45.5,0.10000000149011612,17.299999237060547,-180.0,0.0]},"
    "{\"force\":[1.5,-2.25,3.0,0.009999999776482582,-0.019999999552965164,0.029999999329447746],"
    "\"joints\":[1.0,2.0,3.0,4.0,5.0,6.0,0.0]},"
    "{\"force\":[100.0,200.0,300.0,1.0,2.0,3.0],"
    "\"joints\":[-0.25,0.0010000000474974513,123.45600128173828,-7.0,8.5,360.0,0.0]},"
    "{\"force\":[-1.0,-2.0,-3.0,-4.0,-5.0,-6.0],"
    "\"joints\":[10.0,20.0,30.0,40.0,50.0,60.0,0.0]}],\"state\":1}";

// Reports published while movctl records; the document text of each.
std::vector<Sample> record_reports(const std::function<void()>& publish)
{
    auto rec = movctl_async("record paramsetarraytopic 3");
    // The recorder runs in another process and needs time to start and match the writer; samples
    // published earlier would be lost.
    sleep_ms(1200);
    for (int i = 0; i < 3; i++) {
        publish();
        sleep_ms(300);
    }
    // get() blocks until movctl has ended. Fewer than three samples may have been caught, so
    // callers check for an empty result before using it.
    return parse_record(rec.get());
}

// Strips one outer pair of quotes and leaves inner ones alone. The size test keeps a lone quote,
// which is front and back at once, from counting as a pair.
std::string unquoted(const std::string& s)
{
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

TEST_F(ArrayPeer, ReportOnTheWire)
{
    ftest::LogWatch log;
    const FORCE_SET_POSE s = known_set();
    std::vector<Sample> r = record_reports([&] { pub_six_cfg(s, 1); });
    ASSERT_FALSE(r.empty());
    EXPECT_LE(r.size(), 3u);
    for (Sample& x : r) {
        EXPECT_EQ(x.v["m_command"], "\"six_force_cfg\"");
        EXPECT_EQ(unquoted(x.v["m_array[0].m_string_array"]), kKnownReport);
        // The report uses only the string of its single entry; the number arrays beside it stay
        // zero.
        for (int k = 0; k < 10; k++) {
            EXPECT_EQ(x.num("m_array[0].m_int_array[" + std::to_string(k) + "]"), 0) << k;
            EXPECT_EQ(x.num("m_array[0].m_float_array[" + std::to_string(k) + "]"), 0) << k;
        }
        EXPECT_EQ(x.v.count("m_array[1].m_string_array"), 0u);
        EXPECT_EQ(x.v.count("m_u8array[0]"), 0u);
    }
    // our own report comes back on our reader and is ignored
    EXPECT_EQ(log.count("func_parameter_config"), 0);
    EXPECT_EQ(log.count("m_array.size is error"), 0);
    EXPECT_EQ(log.count("calibration_result"), 0);
}

// The report of a calibration, sent back as the command, installs the same load.
TEST_F(ArrayPeer, ReportRoundTrip)
{
    const FORCE_SET_POSE s = sixtest::good_set();
    const Algo_Center_G want = sixtest::direct_calibration(s);
    ASSERT_FALSE(sixtest::is_zero(want));
    std::vector<Sample> r = record_reports([&] { pub_six_cfg(s, 0); });
    ASSERT_FALSE(r.empty());
    std::string text = unquoted(r[0].v["m_array[0].m_string_array"]);
    const std::string from = "\"command\":\"six_force_cfg\"";
    // Position 1 is right behind the opening brace. The report names itself six_force_cfg, which
    // the controller ignores, so the name is swapped for the command's before the text is sent
    // back.
    ASSERT_EQ(text.find(from), 1u) << text;
    text.replace(1, from.size(), "\"command\":\"config_six_force_cfg\"");
    // Publishing the report must not have installed anything, otherwise the final comparison would
    // prove nothing about the command.
    ASSERT_TRUE(sixtest::is_zero(sixtest::calibration()));
    ftest::LogWatch log;
    publish_until("m_command=config_six_force_cfg m_array[0].m_string_array='" + text + "'",
                  [&] { return log.count("six force result is") > 0; });
    EXPECT_EQ(log.count("six force result is 1"), 1);
    EXPECT_TRUE(sixtest::same(sixtest::calibration(), want));
}

} // namespace
