// Test hook: what the publishers were asked to publish, kept whether or not
// DDS is running, so that tests of the bus and the modes need no peer.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qvBase.h"
#include "qv_algorithm.h"

struct PubJointReport {
    int cmd; // 15 speed, 16 acc, 17 pos_min, 18 pos_max, 19 version
    uint8_t com;
    int id;
    float value;
};

struct PubCalls {
    std::vector<PubJointReport> joint_reports;
    std::vector<MoveInfo> move_reach;
    std::vector<ModbusBack> modbus_back;
    int update_state = 0;
    std::vector<int> update_rates; // updateManage.rate at each update-state report
    std::vector<int> update_enables; // updateManage.en_able at each update-state report
    std::vector<int> drag_finish;  // recorded points at each drag-finish report
    std::vector<std::pair<FORCE_SET_POSE, int>> six_cfg; // pose set and state of each calibration report
};

PubCalls qv_pub_calls();
void qv_pub_calls_clear();

// Called by the publishers.
void qv_pub_keep_joint_report(int cmd, uint8_t com, int id, float value);
void qv_pub_keep_move_reach(const MoveInfo& info);
void qv_pub_keep_modbus_back(const ModbusBack& back);
void qv_pub_keep_update_state(int en_able, int rate);
void qv_pub_keep_drag_finish(int num);
void qv_pub_keep_six_cfg(const FORCE_SET_POSE& pose, int state);
