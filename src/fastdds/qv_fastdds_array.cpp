// The array commands of "paramsetarraytopic" and the six-axis calibration report.
#include <condition_variable>
#include <deque>
#include <exception>
#include <stdexcept>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "qv_ending.h"
#include "qv_fastdds.h"
#include "qv_fastdds_pub_observer.h"
#include "qv_joint_regsiters.h"
#include "qv_log.h"
#include "qv_six_force.h"

using nlohmann::json;

namespace {

constexpr int kPoses = 4;
constexpr int kPoseJoints = 7;
constexpr int kWrench = 6;
constexpr uint32_t kHandReachSource = 65287;

bool has_entries(const ParameterConfig::ParameSetArrayData& d, size_t need)
{
    if (d.m_array.size() >= need)
        return true;
    QV_LOG(ELOG_LVL_ERROR, "%s m_array.size is error %d", d.m_command.c_str(), (int)d.m_array.size());
    return false;
}

// Any JSON number, or a boolean as 0 or 1; anything else is a type error.
float number_of(const json& v)
{
    switch (v.type()) {
    case json::value_t::number_integer: return (float)v.get<json::number_integer_t>();
    case json::value_t::number_unsigned: return (float)v.get<json::number_unsigned_t>();
    case json::value_t::number_float: return (float)v.get<json::number_float_t>();
    case json::value_t::boolean: return v.get<bool>() ? 1.0f : 0.0f;
    default: throw std::invalid_argument("calibration value is no number");
    }
}

void config_six_force_cfg(const ParameterConfig::ParameSetArrayData& d)
{
    if (!has_entries(d, 1))
        return;
    const std::string& text = d.m_array[0].m_string_array;
    try {
        const json doc = json::parse(text);
        if (!doc.is_object() || !doc.contains("command")) {
            QV_LOG(ELOG_LVL_ERROR, "func_parameter_config not contains commadn");
            return;
        }
        const std::string command = doc.at("command").get<std::string>();
        // Calibrating on zeros would only fail: another command is dropped.
        if (command != "config_six_force_cfg") {
            QV_LOG(ELOG_LVL_INFO, "func_parameter_config command %s ignored", command.c_str());
            return;
        }
        FORCE_SET_POSE pose = {};
        const json& data = doc.at("data");
        for (int i = 0; i < kPoses; i++) {
            const json& p = data.at(i);
            const json& joints = p.at("joints");
            for (int k = 0; k < kPoseJoints; k++)
                pose.target[i][k] = number_of(joints.at(k));
            const json& force = p.at("force");
            for (int k = 0; k < kWrench; k++)
                pose.force_data[i][k] = number_of(force.at(k));
        }
        uint8_t result;
        {
            // The motion thread reads the calibration every tick under this lock.
            std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
            result = invoke_libalgo_set_sensor_calibration_data(&pose);
        }
        QV_LOG(ELOG_LVL_INFO, "six force result is %d", (int)result);
    } catch (const std::exception&) {
        QV_LOG(ELOG_LVL_ERROR, "func_parameter_config error  %s", text.c_str());
    }
}

void six_dimensional_force_auto_calibration(const ParameterConfig::ParameSetArrayData& d)
{
    if (!has_entries(d, kPoses))
        return;
    float poses[kPoses][10];
    for (int i = 0; i < kPoses; i++)
        for (int k = 0; k < 10; k++)
            poses[i][k] = d.m_array[i].m_float_array[k];
    six_force_start(poses);
}

void hand_angle(const ParameterConfig::ParameSetArrayData& d)
{
    if (!has_entries(d, 1))
        return;
    const std::array<int32_t, 10>& a = d.m_array[0].m_int_array;
    ending_write_reg(ENDING_REG_OUTPUT_CHANNEL, 2);
    uint16_t speed;
    {
        // The bus parser reads the tool and the reach key under this lock.
        std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
        QvBaseData::toolDevice = 2;
        speed = QvBaseData::ending_status.hand_speed;
    }
    ending_read_data(ENDING_REG_GRIPPER_STATE, 8);
    ending_write_reg(ENDING_REG_SAVE_TO_FLASH, 1);
    ending_write_reg(ENDING_REG_HAND_STATUS, 0);
    ending_write_reg(ENDING_REG_HAND_SPEED, speed);
    for (int k = 0; k < 6; k++)
        ending_write_reg((uint8_t)(ENDING_REG_HAND_TARGET_ANGLE1 + k), (uint16_t)a[k]);
    std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
    QvBaseData::gripper_reach_info_pub = {kHandReachSource, (uint32_t)a[6], 0};
}

void hand_follow(const ParameterConfig::ParameSetArrayData& d, uint16_t type)
{
    if (!has_entries(d, 1))
        return;
    std::array<uint16_t, 6> targets;
    for (int k = 0; k < 6; k++)
        targets[k] = (uint16_t)d.m_array[0].m_int_array[k];
    set_hand_follow(type, targets);
}

// The report leaves the motion thread here and is published by a thread of
// its own: the tick holds the library lock, and the controller's own reader
// of this topic, whose callback can wait for that lock, is served within the
// publish call.
class ReportPublisher {
public:
    void post(ParameterConfig::ParameSetArrayData r)
    {
        std::lock_guard<std::mutex> lock(mtx_);
        if (!started_) {
            std::thread([this] { run(); }).detach();
            started_ = true;
        }
        // One report per calibration run; a stalled writer must not grow this.
        if (queue_.size() < kMaxQueued)
            queue_.push_back(std::move(r));
        cv_.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            ParameterConfig::ParameSetArrayData r;
            {
                std::unique_lock<std::mutex> lock(mtx_);
                cv_.wait(lock, [this] { return !queue_.empty(); });
                r = std::move(queue_.front());
                queue_.pop_front();
            }
            motionPubSub.param_set_array_publish(r);
        }
    }

    static constexpr size_t kMaxQueued = 16;
    std::mutex mtx_;
    std::condition_variable cv_;
    std::deque<ParameterConfig::ParameSetArrayData> queue_;
    bool started_ = false;
};

// Never destroyed: its thread lives as long as the process.
ReportPublisher& report_publisher()
{
    static ReportPublisher* p = new ReportPublisher;
    return *p;
}

// Compact, keys in byte order, each float widened to double.
std::string six_cfg_text(const FORCE_SET_POSE& pose, int state)
{
    json doc = json::object();
    doc["command"] = "six_force_cfg";
    for (int i = 0; i < kPoses; i++) {
        for (int k = 0; k < kPoseJoints; k++)
            doc["data"][i]["joints"][k] = (double)pose.target[i][k];
        for (int k = 0; k < kWrench; k++)
            doc["data"][i]["force"][k] = (double)pose.force_data[i][k];
    }
    doc["state"] = state;
    return doc.dump();
}

} // namespace

const std::function<void(ParameterConfig::ParameSetArrayData)> func_parameter_config_sub =
    [](ParameterConfig::ParameSetArrayData in) {
        const ParameterConfig::ParameSetArrayData d = std::move(in);
        if (d.m_command == "config_six_force_cfg")
            config_six_force_cfg(d);
        else if (d.m_command == "set_six_dimensional_force_auto_calibration")
            six_dimensional_force_auto_calibration(d);
        else if (d.m_command == "set_hand_angle")
            hand_angle(d);
        else if (d.m_command == "hand_follow_pos")
            hand_follow(d, 1);
        else if (d.m_command == "hand_follow_angle")
            hand_follow(d, 2);
        // "six_force_cfg" is our own report coming back; it and other texts are ignored.
    };

void pub_six_cfg(const FORCE_SET_POSE& pose, int state)
{
    qv_pub_keep_six_cfg(pose, state);
    if (!qv_fastdds_ready())
        return;
    ParameterConfig::ParameSetArrayData r;
    r.m_command = "six_force_cfg";
    ParameterConfig::SetArrayData e{};
    e.m_string_array = six_cfg_text(pose, state);
    r.m_array.push_back(e);
    report_publisher().post(std::move(r));
}
