// Power sequencing and the bus bring-up, run once on the simulated arm with
// the motion thread making the exchanges (about 14 s).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "../qv_fdcan_data/bus_test_util.h"
#include "qv_gpio.h"
#include "qv_motion_thread.h"
#include "qv_sys_init.h"
#include "sim_arm.h"

namespace {

using bustest::LogWatch;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using qv_sim::GpioEdge;

struct Sent {
    double t; // seconds after qv_sys_init began, at most one poll late
    CanFdDataCmd rec;
};

double since(Clock::time_point t0, Clock::time_point t)
{
    return std::chrono::duration<double>(t - t0).count();
}

Bytes payload(const CanFdDataCmd& r) { return Bytes(r.data, r.data + r.len); }

TEST(BringUp, PowerSequenceBootReleaseReadsAndPositionMode)
{
    ASSERT_TRUE(qv_sim::active());
    qv_sim::reset();
    qv_gpio_init();
    bustest::reset_bus_state();
    qv_sim::nodes().set_dof(6);
    qv_sim::nodes().set_second_bus(qv_sim::SimNodes::SecondBus::Lift, 2);
    // as a previous run left the board: everything on
    qv_gpio_ctrl(IO_POWER_5V, 1);
    qv_gpio_ctrl(IO_POWER_RELAY, 1);
    qv_gpio_ctrl(IO_MCU_RESET, 1);
    qv_sim::clear_gpio_edges();

    // ---- qv_power_init: rails off, coprocessor reset into its application ----
    Clock::time_point p0 = Clock::now();
    EXPECT_EQ(qv_power_init(), 0);
    double power_time = since(p0, Clock::now());
    std::vector<GpioEdge> edges = qv_sim::gpio_edges();
    ASSERT_EQ(edges, (std::vector<GpioEdge>{{1, 0, 0}, {1, 3, 0}, {4, 5, 0}, {4, 5, 1}}));
    EXPECT_GE(since(edges[2].at, edges[3].at), 0.1);
    EXPECT_GE(power_time, 0.5); // 100 ms low, 300 ms start, 100 ms
    EXPECT_LT(power_time, 1.0);
    EXPECT_EQ(qv_gpio_read(IO_MCU_BOOT0), 0);
    EXPECT_EQ(qv_sim::bridge().mode(), qv_sim::SimBridge::Mode::Application);

    // ---- qv_sys_init, with the motion thread exchanging ----
    qv_sim::clear_gpio_edges();
    qv_sim::bridge().take_received_records();
    QvBaseData::work_mode = CTRL_MODE_IDL;
    std::thread(pthread_motion_management).detach();
    LogWatch log;
    std::atomic<bool> done{false};
    Clock::time_point t0 = Clock::now();
    Clock::time_point t_end;
    std::thread init([&] {
        qv_sys_init();
        t_end = Clock::now();
        done = true;
    });
    std::vector<Sent> sent;
    bool init_seen = false;
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        init_seen = init_seen || QvBaseData::work_mode == CTRL_MODE_INIT;
        double t = since(t0, Clock::now());
        for (const CanFdDataCmd& r : qv_sim::bridge().take_received_records())
            sent.push_back({t, r});
    }
    init.join();
    EXPECT_TRUE(init_seen);
    EXPECT_EQ(QvBaseData::work_mode, CTRL_MODE_WAIT_CFG);
    double total = since(t0, t_end);
    EXPECT_GE(total, 13.1);
    EXPECT_LT(total, 15.0);
    // the configuration wait polls with selectors 1 and 2 from now on
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QvBaseData::work_mode = CTRL_MODE_IDL;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<CanFdDataCmd> after = qv_sim::bridge().take_received_records();
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0].can_id, 0x7Fu);
    EXPECT_EQ(after[0].data[23] + after[1].data[23], 3); // 1 then 2, or 2 then 1
    EXPECT_EQ(log.count("joint init ok"), 1);

    // ---- rails: 5 V on after 100 ms, relay 2 s later ----
    edges = qv_sim::gpio_edges();
    ASSERT_EQ(edges, (std::vector<GpioEdge>{{1, 0, 1}, {1, 3, 1}}));
    EXPECT_GE(since(t0, edges[0].at), 0.1);
    EXPECT_GE(since(edges[0].at, edges[1].at), 2.0);
    EXPECT_EQ(QvBaseData::arm_config.robot_power, 1);

    // ---- frames, per bus, in order ----
    std::vector<Sent> bus1, bus2;
    int bridge_cmds = 0;
    for (const Sent& s : sent) {
        // the configuration wait's status polls begin as the bring-up ends
        if (s.rec.com == 1 && s.rec.can_id == 0x7F)
            EXPECT_GE(s.t, 13.0);
        else if (s.rec.com == 1)
            bus1.push_back(s);
        else if (s.rec.com == 2)
            bus2.push_back(s);
        else if (s.rec.com == 3 && Bytes(s.rec.data, s.rec.data + 4) == (Bytes{1, 1, 1, 0xFF}))
            bridge_cmds++;
    }
    EXPECT_EQ(bridge_cmds, 7); // one per version reply: six joints and the lift

    // boot release: the tool board, then nodes 1..10 on both buses
    ASSERT_EQ(bus1.size(), 11u + 7u + 1u);
    ASSERT_EQ(bus2.size(), 10u + 60u);
    EXPECT_EQ(bus1[0].rec.can_id, 0xFEu);
    EXPECT_EQ(payload(bus1[0].rec), (Bytes{0x02, 0x18, 0x00, 0x00}));
    EXPECT_GE(bus1[0].t, 2.1);
    EXPECT_LT(bus1[0].t, 3.0);
    for (uint32_t n = 1; n <= 10; ++n) {
        for (const Sent* s : {&bus1[n], &bus2[n - 1]}) {
            EXPECT_EQ(s->rec.can_id, n);
            EXPECT_EQ(payload(s->rec), (Bytes{0x02, 0x49, 0x00}));
            EXPECT_LT(s->t, 3.0);
        }
    }

    // after the 10 s settle: register reads to all joints, the tool-board
    // reads riding on the first four
    const struct {
        uint8_t reg, count, tool_reg;
    } reads[7] = {{1, 1, 2}, {3, 1, 3}, {65, 1, 195}, {66, 1, 196}, {67, 1, 0}, {68, 2, 0}, {70, 2, 0}};
    for (int k = 0; k < 7; ++k) {
        const CanFdDataCmd& r = bus1[11 + k].rec;
        EXPECT_GE(bus1[11 + k].t, 12.1) << k;
        EXPECT_EQ(r.can_id, 0x0Fu);
        EXPECT_EQ(r.data[63], 15);
        for (int n = 0; n < 7; ++n)
            EXPECT_EQ(Bytes(r.data + 7 * n, r.data + 7 * n + 7), (Bytes{4, 1, reads[k].reg, reads[k].count, 0, 0, 0}));
        Bytes tool(r.data + 50, r.data + 53);
        const Bytes want_tool = reads[k].tool_reg ? Bytes{1, reads[k].tool_reg, 1} : Bytes{0, 0, 0};
        EXPECT_EQ(tool, want_tool) << k;
    }
    // position servo mode, without a tool request
    const CanFdDataCmd& mode = bus1[18].rec;
    EXPECT_EQ(mode.data[63], 15);
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(Bytes(mode.data + 7 * n, mode.data + 7 * n + 7), (Bytes{4, 2, 48, 3, 0, 0, 0}));
    EXPECT_EQ(Bytes(mode.data + 50, mode.data + 63), Bytes(13, 0));
    EXPECT_GE(bus1[18].t, bus1[17].t);

    // second-bus reads, node by node
    const uint8_t general[6][2] = {{1, 1}, {3, 1}, {66, 1}, {65, 1}, {68, 2}, {70, 2}};
    for (uint32_t node = 0; node < 10; ++node) {
        for (int k = 0; k < 6; ++k) {
            const Sent& s = bus2[10 + 6 * node + (uint32_t)k];
            EXPECT_EQ(s.rec.can_id, node + 1);
            EXPECT_EQ(payload(s.rec), (Bytes{1, general[k][0], general[k][1], 0}));
            EXPECT_GE(s.t, 12.1);
        }
    }

    // ---- what the replies left in the records ----
    for (int n = 0; n < 6; ++n) {
        const JointInfo& j = QvBaseData::joint_info[n];
        EXPECT_TRUE(j.online) << n;
        EXPECT_EQ(j.id, n);
        EXPECT_EQ(j.hard_version, 0x0102);
        EXPECT_FLOAT_EQ(j.speed_max, 180.0f);
        EXPECT_FLOAT_EQ(j.acc_max, 500.0f);
        EXPECT_NEAR(j.pos_min, -170.0f, 1e-3);
        EXPECT_NEAR(j.pos_max, 170.0f, 1e-3);
        EXPECT_EQ(qv_sim::nodes().joint(n).state, qv_sim::NodeState::Application);
        EXPECT_EQ(qv_sim::nodes().joint(n).reg(48), 3);
    }
    EXPECT_FALSE(QvBaseData::joint_info[6].online);
    const JointInfo& lift = QvBaseData::fdcan2_info[2];
    EXPECT_TRUE(lift.online);
    EXPECT_FLOAT_EQ(lift.speed_max, 180.0f);
    EXPECT_NEAR(lift.pos_max, 170.0f, 1e-3);
    EXPECT_FALSE(QvBaseData::fdcan2_info[1].online);
    EXPECT_EQ((int)QvBaseData::ending_status.hardware_version, 0x0201);
    EXPECT_EQ((int)QvBaseData::ending_status.software_version, 0x0104);
    // 0xFFFF until read, then what the board reports
    EXPECT_EQ((int)QvBaseData::ending_status.six_force_manu, 0);
    EXPECT_EQ((int)QvBaseData::ending_status.six_force_version, 0);
    EXPECT_EQ(qv_sim::nodes().tool_state(), qv_sim::NodeState::Application);
}

} // namespace
