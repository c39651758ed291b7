// What the publishers were asked to publish, kept whether or not DDS is
// running, so that tests of the bus and the modes need no peer. A test program
// that reads it has its observer installed from the start.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qvBase.h"
#include "qv_algorithm.h"
#include "qv_fastdds_pub_observer.h"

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

