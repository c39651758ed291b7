// The DDS thread of this process against movctl in another process: the
// handshake, the status period and content, and the configuration and motion
// commands as a peer sends them. No motion thread runs here, so the modes the
// commands install stay as the commands leave them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "test_wait.h"
#include "fastdds_test_util.h"
#include "qv_fastdds.h"

namespace {

using ftest::movctl;
using ftest::movctl_async;
using ftest::parse_record;
using ftest::Sample;

class Controller : public ftest::EndlessThreads {
public:
    void SetUp() override
    {
        ftest::write_port_file(ftest::current_run(), "55F0\n");
        ftest::reset_state();
        QvBaseData::work_mode = CTRL_MODE_INIT;
        QvBaseData::ending_status.hardware_version = 0x12;
        QvBaseData::ending_status.software_version = 0x0123;
        QvBaseData::arm_voltage = 48;
        for (int i = 0; i < 6; i++) {
            JointInfo& j = QvBaseData::joint_info[i];
            j.hard_version = (uint16_t)(0x300 + i);
            j.speed_max = 100.0f + i;
            j.acc_max = 200.0f + i;
            j.pos_min = -170.0f;
            j.pos_max = 170.0f + i;
            j.update_info = 0;
        }
        start(QV_THREAD_DDS, pthread_fastdds);
    }
};
const auto* const kController = ::testing::AddGlobalTestEnvironment(new Controller);

using testkit::sleep_ms;
using testkit::wait_for;

// Runs a publish and checks that movctl found the controller's reader.
void publish(const std::string& args)
{
    std::string out = movctl("publish " + args);
    EXPECT_NE(out.find("published"), std::string::npos) << args << "\n" << out;
}

// Best effort loses a sample sent before the controller's reader has matched
// the peer's writer; a command whose effect does not show is sent again.
void publish_until(const std::string& args, const std::function<bool()>& seen)
{
    for (int attempt = 0; attempt < 3; attempt++) {
        publish(args);
        if (wait_for(seen, 1000))
            return;
    }
    ADD_FAILURE() << "no effect of " << args;
}

double median_gap_ms(const std::vector<Sample>& s)
{
    std::vector<double> gaps;
    for (size_t i = 1; i < s.size(); i++)
        gaps.push_back((s[i].us - s[i - 1].us) / 1000.0);
    if (gaps.empty())
        return 0;
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
}

TEST(Handshake, AnswerIgnoredDuringBringUpAndUpdate)
{
    auto requests = movctl_async("record requestconfigtopic 3");
    sleep_ms(1000);
    for (CtrlWorkMode mode : {CTRL_MODE_INIT, CTRL_MODE_UPGRADE}) {
        QvBaseData::work_mode = mode;
        ftest::LogWatch log;
        std::string line = "ask config ignored in work mode " + std::to_string((int)mode);
        publish_until("askconfigtopic m_target=2 m_status=2", [&] { return log.count(line) > 0; });
        EXPECT_EQ(QvBaseData::work_mode, mode);
    }
    QvBaseData::work_mode = CTRL_MODE_INIT;
    // no request outside WAIT_CFG
    EXPECT_TRUE(parse_record(requests.get()).empty());
}

TEST(Handshake, RequestOnceASecondWithVersions)
{
    auto requests = movctl_async("record requestconfigtopic 4");
    auto versions = movctl_async("record syssoftwareversiontopic 4");
    auto reports = movctl_async("record jointconfigtopic 4");
    sleep_ms(800);
    QvBaseData::work_mode = CTRL_MODE_WAIT_CFG;
    std::vector<Sample> r = parse_record(requests.get());
    std::vector<Sample> v = parse_record(versions.get());
    std::vector<Sample> j = parse_record(reports.get());
    ASSERT_GE(r.size(), 2u);
    EXPECT_LE(r.size(), 5u);
    EXPECT_NEAR(median_gap_ms(r), 1000, 150);
    EXPECT_EQ(r[0].num("m_source"), 2);
    EXPECT_EQ(r[0].num("m_target"), 1);
    EXPECT_EQ(r[0].num("m_end_hard_version"), 0x12);
    EXPECT_EQ(r[0].num("m_arm_voltage"), 2);
    // three version records and six joint versions with every request
    ASSERT_EQ(v.size(), 3 * r.size());
    EXPECT_EQ(v[0].v["m_soft_name"], "\"CTRL_VERSION\"");
    EXPECT_EQ(v[0].v["m_version"], "\"V1.0.3.1\"");
    EXPECT_EQ(v[1].v["m_soft_name"], "\"END_VERSION\"");
    EXPECT_EQ(v[1].v["m_version"], "\"V1.2.3\"");
    EXPECT_EQ(v[2].v["m_soft_name"], "\"ALGO_VERSION\"");
    EXPECT_EQ(v[2].v["m_version"], "\"1.4.11\"");
    ASSERT_EQ(j.size(), 6 * r.size());
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(j[i].num("m_cmd"), UPDATE_JOINT_HARD_VERSION);
        EXPECT_EQ(j[i].num("m_id"), i);
        EXPECT_EQ(j[i].num("m_cmd2"), 0x300 + i);
    }
    EXPECT_EQ(QvBaseData::work_mode, CTRL_MODE_WAIT_CFG);
}

TEST(Handshake, AnswerBringsLimitsAndMotion)
{
    ASSERT_EQ(QvBaseData::work_mode, CTRL_MODE_WAIT_CFG);
    auto reports = movctl_async("record jointconfigtopic 4");
    sleep_ms(800);
    std::string out = movctl("answer 10");
    EXPECT_NE(out.find("request source 2 target 1 end_hard_version 18 arm_voltage 2"), std::string::npos) << out;
    EXPECT_NE(out.find("answered"), std::string::npos) << out;
    EXPECT_TRUE(wait_for([] { return QvBaseData::work_mode == CTRL_MODE_MOTION; }, 2000));
    std::vector<Sample> j = parse_record(reports.get());
    std::vector<Sample> limits;
    for (const Sample& s : j)
        if (s.num("m_cmd") >= 15 && s.num("m_cmd") <= 18)
            limits.push_back(s);
    ASSERT_EQ(limits.size(), 24u);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(limits[4 * i].num("m_id"), i);
        EXPECT_EQ(limits[4 * i].num("m_cmd"), UPDATE_JOINT_HARD_MAX_SPEED);
        EXPECT_EQ(limits[4 * i].num("m_value"), 100 + i);
        EXPECT_EQ(limits[4 * i + 1].num("m_value"), 200 + i);
        EXPECT_EQ(limits[4 * i + 2].num("m_value"), -170);
        EXPECT_EQ(limits[4 * i + 3].num("m_cmd"), UPDATE_JOINT_HARD_MAX_POS);
        EXPECT_EQ(limits[4 * i + 3].num("m_value"), 170 + i);
    }
}

TEST(ArmStatus, EveryThreeMillisecondsWithJointsPoseAndForces)
{
    ASSERT_EQ(QvBaseData::work_mode, CTRL_MODE_MOTION);
    {
        std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
        for (int i = 0; i < 6; i++) {
            QvBaseData::joint_info[i].pos = 10.0f * i;
            QvBaseData::joint_info[i].en_flag = 0;
            QvBaseData::joint_info[i].online = false;
        }
        QvBaseData::arm_config.robot_power = 0;
        QvBaseData::force_work[2] = -9.5f;
        QvBaseData::ending_status.gripper_info.actpos = -12;
    }
    std::vector<Sample> s = parse_record(movctl("record armstatustopic 3"));
    ASSERT_GT(s.size(), 300u);
    double median = median_gap_ms(s);
    EXPECT_GT(median, 2.5);
    EXPECT_LT(median, 4.5);
    const Sample& last = s.back();
    float joints[10] = {0, 10, 20, 30, 40, 50};
    Pose p = invoke_forward_kinematics(joints);
    for (int i = 0; i < 6; i++) {
        std::string at = "m_joints[" + std::to_string(i) + "].";
        EXPECT_EQ(last.num(at + "m_current_angle"), 10.0 * i);
        // arm power off: shown as the joints are, disabled and off line
        EXPECT_EQ(last.num(at + "m_en_flag"), 0);
        EXPECT_EQ(last.num(at + "m_online"), 0);
        EXPECT_EQ(last.num(at + "m_brake"), 0);
    }
    EXPECT_NEAR(last.num("m_pose_data.m_position.m_x"), p.position.x, 1e-4);
    EXPECT_NEAR(last.num("m_pose_data.m_position.m_z"), p.position.z, 1e-4);
    EXPECT_NEAR(last.num("m_pose_data.m_euler_angles.m_ry"), p.euler.ry, 1e-4);
    EXPECT_EQ(last.num("m_force_work.m_fz"), -9.5);
    EXPECT_EQ(last.num("m_gripper_state.m_actpos"), -12);
    EXPECT_EQ(last.num("m_arm_voltage"), 48);
}

TEST(ConfigCommands, FramesDhLimitsPoseAndJoints)
{
    QvBaseData::queue_canfd0_cmd.clear();
    QvBaseData::sys_err = ENUM_COLLOSION_ERROR;
    QvBaseData::arm_config.robot_power = 1;
    // One after the other: best effort loses what a peer sends before the
    // controller's reader has matched it, and a crowd of peers slows that.
    auto work_x = [] {
        Coord c;
        std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
        libalgo_get_work_cs_params(&c);
        return c.x;
    };
    publish_until("coordworktopic m_coord_data.m_x=0.5 m_coord_data.m_rz=0.25", [&] { return work_x() == 0.5f; });
    ftest::LogWatch log;
    publish_until("coordtooltopic m_coord_data.m_z=0.12 m_payload_data.m_load=2.5 m_payload_data.m_cz=0.04",
                  [&] { return log.count("set tool frame") > 0; });
    auto dh_d0 = [] {
        DH d;
        std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
        libalgo_get_dh_value(&d);
        return d.d[0];
    };
    publish_until("armsetdhtopic m_dh[0].m_d=0.3 m_dh[0].m_alpha=90 m_dh[5].m_a=0.07 m_dh[6].m_a=9",
                  [&] { return dh_d0() == 0.3f; });
    publish_until("arminfotopic m_tail_max_line_speed=0.8 m_tail_max_angular_acc=90 m_collision_stage=4",
                  [] { return QvBaseData::arm_config.collision_stage == 4; });
    publish_until("setarminitposetopic m_joint[1]=-30 m_joint[5]=45 m_joint[6]=99",
                  [] { return QvBaseData::arm_config.initialPosture[5] == 45.0f; });
    publish_until("sysoperatearmtopic m_command=power m_status=0",
                  [] { return QvBaseData::arm_config.robot_power == 0; });
    publish_until("jointconfigtopic m_cmd=9 m_id=12 m_cmd2=1",
                  [&] { return log.count("JOINT_CFG_SET_ENABLE m_id is over 12") > 0; });
    sleep_ms(300);
    Coord work, tool;
    PayloadCfg load;
    DH dh;
    TcpCfg tcp;
    {
        std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
        libalgo_get_work_cs_params(&work);
        libalgo_get_tool_cs_params(&tool);
        libalgo_get_payload_params(&load);
        libalgo_get_dh_value(&dh);
        libalgo_get_tcp_config(&tcp);
    }
    EXPECT_FLOAT_EQ(work.x, 0.5f);
    EXPECT_FLOAT_EQ(work.rz, 0.25f);
    EXPECT_FLOAT_EQ(tool.z, 0.12f);
    EXPECT_FLOAT_EQ(load.mass, 2.5f);
    EXPECT_FLOAT_EQ(load.com[2], 0.04f);
    EXPECT_FLOAT_EQ(dh.d[0], 0.3f);
    EXPECT_NEAR(dh.alpha[0], M_PI / 2, 1e-6);
    EXPECT_FLOAT_EQ(dh.a[5], 0.07f);
    EXPECT_FLOAT_EQ(dh.a[6], 0.0f); // beyond the six-axis arm
    EXPECT_FLOAT_EQ(tcp.linear_vel_limit, 0.8f);
    EXPECT_FLOAT_EQ(tcp.angular_acc_limit, 90.0f);
    EXPECT_EQ(QvBaseData::arm_config.collision_stage, 4);
    EXPECT_FLOAT_EQ(QvBaseData::arm_config.initialPosture[1], -30.0f);
    EXPECT_FLOAT_EQ(QvBaseData::arm_config.initialPosture[5], 45.0f);
    EXPECT_FLOAT_EQ(QvBaseData::arm_config.initialPosture[6], 0.0f);
    EXPECT_EQ(QvBaseData::arm_config.robot_power, 0);
    for (const JointInfo& j : QvBaseData::joint_info)
        EXPECT_FALSE(j.online);
    EXPECT_TRUE(gQueueJointEnable.empty()); // joint 12 refused

    QvBaseData::queue_canfd0_cmd.clear();
    publish_until("sysoperatearmtopic m_command=power m_status=1", [&] { return log.count("power = 1") > 0; });
    publish_until("sysoperatearmtopic m_command=clear_system_err", [] { return QvBaseData::sys_err == 0; });
    publish_until("jointconfigtopic m_cmd=5 m_id=3 m_value=120",
                  [] { return QvBaseData::joint_info[3].speed_max == 120.0f; });
    EXPECT_TRUE(wait_for([] { return QvBaseData::arm_config.robot_power == 1; }, 4000));
    EXPECT_EQ(QvBaseData::sys_err, 0);
    EXPECT_FLOAT_EQ(QvBaseData::joint_info[3].speed_max, 120.0f);
    EXPECT_GT(QvBaseData::queue_canfd0_cmd.size(), 2u);
}

TEST(MotionCommands, StatusChangesAsThePeerCommands)
{
    using ftest::mode_number;
    using ftest::mode_status;
    ftest::clear_modes();
    {
        // The arm ready to move again after the power tests.
        std::lock_guard<std::mutex> lock(qv_algo_library_mutex());
        QvBaseData::arm_config.robot_power = 1;
        for (int i = 0; i < 6; i++) {
            QvBaseData::joint_info[i].en_flag = 1;
            QvBaseData::joint_info[i].online = true;
        }
    }
    publish_until("movejtopic m_source_id=4 m_id=1 m_joint[0]=10 m_v=0.5", [] { return mode_number() != 0; });
    EXPECT_EQ(mode_number(), WORK_MODE_TRAJECTORY);
    EXPECT_EQ(mode_status(), CONFIG);
    struct Step {
        int command;
        FunStatus after;
    };
    for (Step s : {Step{3, PAUSE}, Step{4, LOOP}, Step{1, STOP}, Step{4, STOP}}) {
        std::string line = "ConfigData config.m_command " + std::to_string(s.command);
        ftest::LogWatch log;
        publish_until("moveconfigtopic m_command=" + std::to_string(s.command),
                      [&] { return log.count(line) > 0; });
        EXPECT_EQ(mode_status(), s.after) << s.command;
    }

    ftest::clear_modes();
    publish_until("moveteachnormaltopic m_type=1 m_joint=2 m_direction=1 m_speed=10",
                  [] { return mode_number() != 0; });
    EXPECT_EQ(mode_number(), WORK_MODE_TEACH);
    ftest::LogWatch log;
    publish_until("moveconfigtopic m_command=1", [&] { return log.count("ConfigData config.m_command 1") > 0; });
    EXPECT_EQ(mode_status(), STOP); // a plain stop ends a jog as well

    ftest::clear_modes();
    qv_pub_calls_clear();
    auto reaches = movctl_async("record movereachtopic 8");
    sleep_ms(800);
    publish_until("movejtopic m_source_id=4 m_id=7 m_joint[0]=10 m_v=0",
                  [] { return qv_pub_calls().move_reach.size() == 1; });
    publish_until("movejtopic m_source_id=4 m_id=8 m_joint[0]=10 m_v=nan",
                  [] { return qv_pub_calls().move_reach.size() == 2; });
    std::vector<Sample> r = parse_record(reaches.get());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].num("m_move_id"), 7);
    EXPECT_EQ(r[1].num("m_move_id"), 8);
    for (const Sample& s : r)
        EXPECT_EQ((uint32_t)(int32_t)s.num("m_connect"), 0xFF000001u);
    EXPECT_EQ(mode_number(), 0);

    publish_until("moveteachsteptopic m_type=1 m_joint=2 m_step=3 m_speed=0.3", [] { return mode_number() != 0; });
    EXPECT_EQ(mode_number(), WORK_MODE_TRAJECTORY);
    EXPECT_EQ(mode_status(), CONFIG);

    ftest::clear_modes();
    publish_until("movecanfdtopic m_mode=0 m_joint_target[1]=5", [] { return mode_number() != 0; });
    EXPECT_EQ(mode_number(), WORK_MODE_PASSTHROUGH);
    ftest::clear_modes();
}

} // namespace
