// The calibration document of "config_six_force_cfg", in-process: what is
// read from it, what is refused with which line, and that a good document
// identifies the same load as the data handed over directly.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fastdds_test_util.h"
#include "six_cfg_test_util.h"

namespace {

using nlohmann::json;

// The two trailing spaces belong to the match: the refusal test appends the sent text straight
// after them to form the whole expected log line.
const char kParseError[] = "func_parameter_config error  ";
const char kNoCommand[] = "func_parameter_config not contains commadn";

// Wraps text the way the handler receives it: as the string of a single array element, with the
// element's other fields zeroed.
ParameterConfig::ParameSetArrayData command(const std::string& text)
{
    ParameterConfig::ParameSetArrayData d;
    d.m_command = "config_six_force_cfg";
    ParameterConfig::SetArrayData e{};
    e.m_string_array = text;
    d.m_array.push_back(e);
    return d;
}

// Selects the arm before each test and clears the identified load after it. sixtest::good_set runs
// the forward kinematics, so its forces depend on that selection and must be built inside a test
// body.
class SixCfg : public ::testing::Test {
protected:
    void SetUp() override
    {
        ftest::reset_state();
        std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
        invoke_libalgo_set_robot_type("VO65", "6F");
    }
    void TearDown() override
    {
        // Takes the library mutex itself, so it must not be called with that std::mutex already
        // held.
        sixtest::clear_calibration();
        ftest::reset_state();
    }
};

TEST_F(SixCfg, GoodSetIdentifiesALoad)
{
    Algo_Center_G c = sixtest::direct_calibration(sixtest::good_set());
    EXPECT_FALSE(sixtest::is_zero(c));
    // 0.047 is the z offset of the centre of mass from which good_set computes its readings, so
    // the identification has to recover it.
    EXPECT_NEAR(c.rz, 0.047, 1e-3);
}

// Integral joints, forces as doubles: the same load, bit for bit.
TEST_F(SixCfg, DocumentCalibratesLikeTheDataItself)
{
    const FORCE_SET_POSE s = sixtest::good_set();
    // direct_calibration clears the library again after taking its result, so a match further down
    // can only come from the document.
    const Algo_Center_G want = sixtest::direct_calibration(s);
    ASSERT_FALSE(sixtest::is_zero(want));
    ftest::LogWatch log;
    func_parameter_config_sub(command(sixtest::command_doc(s).dump()));
    EXPECT_EQ(log.count("six force result is 1"), 1) << log.text();
    // A bitwise comparison holds because each float is written as a double, which the JSON text
    // carries without loss, and narrows back to the same float.
    EXPECT_TRUE(sixtest::same(sixtest::calibration(), want));
}

// Further poses, joints, forces and keys are not read; "state" neither.
TEST_F(SixCfg, ExtraEntriesAreIgnored)
{
    const FORCE_SET_POSE s = sixtest::good_set();
    const Algo_Center_G want = sixtest::direct_calibration(s);
    json doc = sixtest::command_doc(s);
    // Index 4 is one past the four poses, so the JSON array grows by an entry. Likewise joints[7]
    // follows the seven joints written and force[6] the six forces.
    doc["data"][4] = "no pose";
    for (int p = 0; p < 4; p++) {
        doc["data"][p]["joints"][7] = "x";
        doc["data"][p]["force"][6] = nullptr;
        doc["data"][p]["note"] = {1, 2};
    }
    doc["state"] = "anything";
    doc["extra"] = {{"a", 1}};
    ftest::LogWatch log;
    func_parameter_config_sub(command(doc.dump(2)));
    EXPECT_EQ(log.count("six force result is 1"), 1) << log.text();
    EXPECT_TRUE(sixtest::same(sixtest::calibration(), want));
}

// Booleans read as 1 and 0; the adapter logs the joints in radians.
TEST_F(SixCfg, BooleansAndIntegersAreNumbers)
{
    // Starts from an all-zero set, so the document is well formed but identifies no load, hence
    // the result 0 expected below.
    json doc = sixtest::command_doc(FORCE_SET_POSE{});
    doc["data"][0]["joints"][0] = 90;
    doc["data"][0]["joints"][1] = true;
    // true reads as 1 degree, logged as 0.017453 rad, next to 90 degrees as 1.570796.
    doc["data"][0]["joints"][2] = 18446744073709551615u;
    // The largest unsigned 64-bit value does not fit a signed integer. Only its acceptance as a
    // number is checked, since the expected joint line stops after the second joint.
    doc["data"][0]["force"] = {true, false, -3, 2.5, 0, 1e-3};
    ftest::LogWatch log;
    func_parameter_config_sub(command(doc.dump()));
    EXPECT_EQ(log.count("sensor_calibration joint 0 1.570796 0.017453 "), 1) << log.text();
    EXPECT_EQ(log.count("sensor_calibration force 0 1.000000 0.000000 -3.000000 2.500000 0.000000 0.001000"), 1)
        << log.text();
    EXPECT_EQ(log.count("six force result is 0"), 1);
    EXPECT_EQ(log.count(kParseError), 0);
}

// One refused document. The name becomes the suffix of the test's name, so it must be unique and
// use only letters, digits and underscores.
struct BadDoc {
    const char* name;
    std::string (*text)(); // built when the test runs, on the configured arm
    const char* line;      // the line that refuses it
};

// googletest finds this overload by argument lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const BadDoc& b, std::ostream* os)
{
    *os << b.name;
}

std::string good_text()
{
    return sixtest::command_doc(sixtest::good_set()).dump();
}

// Applies one edit to an otherwise good document, so a refusal can be put down to that edit alone.
std::string spoiled(void (*spoil)(json&))
{
    json doc = sixtest::command_doc(sixtest::good_set());
    spoil(doc);
    return doc.dump();
}

// A valid JSON value without a "command" key gets kNoCommand, whatever its type; a key that is
// present but not a string gets kParseError, as do broken text and bad data. Captureless lambdas
// convert to function pointers, so filling this table runs no kinematics.
const BadDoc kBadDocs[] = {
    {"not_json", [] { return std::string("{\"command\":"); }, kParseError},
    {"empty_text", [] { return std::string(""); }, kParseError},
    {"second_value_after_it", [] { return good_text() + " {}"; }, kParseError},
    {"text_after_it", [] { return good_text() + "x"; }, kParseError},
    {"comment_before_it", [] { return "/* calibration */" + good_text(); }, kParseError},
    {"array_document", [] { return "[" + good_text() + "]"; }, kNoCommand},
    {"number_document", [] { return std::string("42"); }, kNoCommand},
    {"no_command", [] { return spoiled([](json& d) { d.erase("command"); }); }, kNoCommand},
    {"command_not_a_string", [] { return spoiled([](json& d) { d["command"] = 7; }); }, kParseError},
    {"command_null", [] { return spoiled([](json& d) { d["command"] = nullptr; }); }, kParseError},
    {"no_data", [] { return spoiled([](json& d) { d.erase("data"); }); }, kParseError},
    {"data_an_object", [] { return spoiled([](json& d) { d["data"] = {{"0", 1}}; }); }, kParseError},
    {"three_poses", [] { return spoiled([](json& d) { d["data"].erase(3); }); }, kParseError},
    {"pose_without_force", [] { return spoiled([](json& d) { d["data"][2].erase("force"); }); }, kParseError},
    {"pose_without_joints", [] { return spoiled([](json& d) { d["data"][0].erase("joints"); }); }, kParseError},
    {"six_joints", [] { return spoiled([](json& d) { d["data"][1]["joints"].erase(6); }); }, kParseError},
    {"five_forces", [] { return spoiled([](json& d) { d["data"][3]["force"].erase(5); }); }, kParseError},
    {"joint_a_string", [] { return spoiled([](json& d) { d["data"][0]["joints"][3] = "12"; }); }, kParseError},
    {"joint_null", [] { return spoiled([](json& d) { d["data"][1]["joints"][0] = nullptr; }); }, kParseError},
    {"force_an_array", [] { return spoiled([](json& d) { d["data"][2]["force"][1] = {1}; }); }, kParseError},
    {"force_an_object", [] { return spoiled([](json& d) { d["data"][3]["force"][5] = {{"v", 1}}; }); }, kParseError},
};

class SixCfgRefused : public SixCfg, public ::testing::WithParamInterface<BadDoc> {};

TEST_P(SixCfgRefused, LoggedAndTheCalibrationStays)
{
    // a calibration in force that the bad document must leave alone
    const FORCE_SET_POSE s = sixtest::good_set();
    func_parameter_config_sub(command(sixtest::command_doc(s).dump()));
    const Algo_Center_G before = sixtest::calibration();
    // With a zero record here, the final comparison would also pass if the bad document had wiped
    // the calibration.
    ASSERT_FALSE(sixtest::is_zero(before));

    const BadDoc& b = GetParam();
    // Watching starts after the good document, whose own result lines would otherwise break the
    // zero counts below.
    ftest::LogWatch log;
    const std::string text = b.text();
    func_parameter_config_sub(command(text));
    std::string line = b.line;
    // A parse error logs the received text after its prefix, while the missing-command line stands
    // alone.
    if (line == kParseError)
        line += text;
    EXPECT_EQ(log.count(line), 1) << log.text();
    // Neither line may appear: the refusal comes before the identification, not after a failed
    // attempt.
    EXPECT_EQ(log.count("calibration_result"), 0);
    EXPECT_EQ(log.count("six force result is"), 0);
    EXPECT_TRUE(sixtest::same(sixtest::calibration(), before));
}

INSTANTIATE_TEST_SUITE_P(Documents, SixCfgRefused, ::testing::ValuesIn(kBadDocs),
                         [](const ::testing::TestParamInfo<BadDoc>& i) { return std::string(i.param.name); });

// A document naming another command is not read and calibrates nothing.
TEST_F(SixCfg, DocumentOfAnotherCommandIsIgnored)
{
    func_parameter_config_sub(command(good_text()));
    const Algo_Center_G before = sixtest::calibration();
    // A shortened and an upper-case name show that the match is on the whole name and is
    // case-sensitive.
    for (const char* other : {"six_force_cfg", "", "CONFIG_SIX_FORCE_CFG"}) {
        json doc = sixtest::command_doc(FORCE_SET_POSE{});
        doc["command"] = other;
        ftest::LogWatch log;
        func_parameter_config_sub(command(doc.dump()));
        EXPECT_EQ(log.count(std::string("func_parameter_config command ") + other + " ignored"), 1) << other;
        EXPECT_EQ(log.count("calibration_result"), 0) << other;
        EXPECT_TRUE(sixtest::same(sixtest::calibration(), before)) << other;
    }
}

// A failed identification is no error: logged with its result, and the
// calibration in force stays.
TEST_F(SixCfg, FailedIdentificationKeepsTheCalibration)
{
    func_parameter_config_sub(command(good_text()));
    const Algo_Center_G before = sixtest::calibration();
    ftest::LogWatch log;
    // Four identical zero poses with zero forces parse correctly but hold nothing to identify a
    // load from.
    func_parameter_config_sub(command(sixtest::command_doc(FORCE_SET_POSE{}).dump()));
    EXPECT_EQ(log.count("six force result is 0"), 1);
    EXPECT_EQ(log.count(kParseError), 0);
    EXPECT_TRUE(sixtest::same(sixtest::calibration(), before));
}

// The calibration mode's report is kept for the tests whether DDS runs or not.
TEST_F(SixCfg, ReportIsKeptWithoutDds)
{
    // Drops reports recorded by earlier tests, which would upset the count of two.
    qv_pub_calls_clear();
    const FORCE_SET_POSE s = sixtest::good_set();
    pub_six_cfg(s, 1);
    pub_six_cfg(FORCE_SET_POSE{}, 0);
    PubCalls c = qv_pub_calls();
    ASSERT_EQ(c.six_cfg.size(), 2u);
    EXPECT_EQ(std::memcmp(&c.six_cfg[0].first, &s, sizeof(s)), 0);
    EXPECT_EQ(c.six_cfg[0].second, 1);
    EXPECT_EQ(c.six_cfg[1].second, 0);
}

} // namespace
