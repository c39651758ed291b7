// Trajectory replay: moves to the first point of a drag recording, then plays
// its points back at the drag period.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "qv_motion_base.h"

using RetrajPoint = std::array<float, 10>;

// Reads a recording of drag lines; 0, or -1 (error logged, out cleared) for
// a file that cannot be read, a line that does not parse or holds fewer
// than dof values, no point at all, or more points than a drag records.
int retraj_load(const std::string& path, int dof, std::vector<RetrajPoint>& out);
// A recording name is a plain file name inside the data folder.
bool retraj_name_ok(const std::string& name);

class qvMotionRetraj : public qvMontionManagement {
public:
    // full false: only moves to the first point.
    qvMotionRetraj(std::vector<RetrajPoint> points, int source_id, bool full);
    ~qvMotionRetraj() override;

    int funCurrentMode() override { return WORK_MODE_RETRAJECTORY; }
    int startConfig() override;
    int funcLoop() override;
    // Brakes the playback to rest and holds there until continued.
    int funcPause() override;
    int funcContinue() override;
    int funcStop() override;
    // Brakes the playback to rest, then ends.
    int funcSlowStop() override;
    int funcWait() override { return 0; }

    // Peak joint speed of the move to the first point, degrees per second.
    static constexpr float kApproachSpeed = 20.0f;
    // Playback rate change per period while braking or resuming.
    static constexpr float kRateStep = 0.01f;

private:
    // One period at the present rate; 1 once the replay is over.
    int step();
    void send(const float* q);
    int finish(bool reached);

    std::vector<RetrajPoint> points_;
    int source_id_;
    bool full_;
    bool started_ = false;
    bool stopping_ = false;
    bool approaching_ = true;
    float start_[10] = {};
    float cmd_[10] = {};
    double approach_ticks_ = 1;
    double progress_ = 0; // ticks of the approach, then points of the recording
    float rate_ = 1;      // 0 at rest, 1 at the recorded speed
    int settle_ = 0;      // periods left for the filter to reach the last point
};

// Replays the default recording; full false: moves to its first point only.
int retrajectory_start(int source_id, bool full);
// Replays a named recording of the data folder.
int retrajectory_start(std::string file, int source_id, int);
