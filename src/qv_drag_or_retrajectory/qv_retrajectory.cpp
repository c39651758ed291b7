/*
 * Loads a drag recording, checks it against the joint limits and replays it as a mode of the state
 * machine. Both retrajectory_start functions go through retraj_load and start_mode, which installs
 * the mode only when no other is running. startConfig plans a smooth approach from the measured
 * position to the first point, and step() then moves progress_ along the approach and after it
 * along the recording. Each tick adds rate_ to progress_, so pausing and slow stopping brake along
 * the path by lowering rate_, while funcStop brakes from the last set-point.
 */
#include "qv_retrajectory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "qvBase.h"
#include "qv_algorithm.h"
#include "qv_drag.h"
#include "qv_fastdds_pub.h"
#include "qv_motion_gate.h"
#include "qv_motion_management.h"
#include "qv_motion_interlock.h"
#include "qv_refilter.h"
#include "qv_trajectory_planning.h"

namespace {

constexpr float kPeriod = 0.002f;

// Every point of the recording within the joint limits in force.
bool points_ok(const std::vector<RetrajPoint>& points)
{
    std::lock_guard<std::mutex> library(QvBaseData::force_mtx_);
    for (const RetrajPoint& p : points)
        if (!joint_targets_ok(p.data(), "replay"))
            return false;
    return true;
}

int start_mode(std::vector<RetrajPoint> points, int source_id, bool full)
{
    // Before the state-machine locks: the library lock comes first.
    if (!motion_may_move("replay") || !points_ok(points)) {
        pub_move_reach(MoveInfo{(uint32_t)source_id, 0, MOVE_REACH_FAILED});
        return -1;
    }
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
    std::lock_guard<std::mutex> lock(sm.Mutex);
    // Unlike drag teaching, a replay does not queue behind a running mode; it is refused.
    if (sm.currentMontion != nullptr) {
        QV_LOG(ELOG_LVL_ERROR, "retrajectory start error arm is running");
        return -1;
    }
    if (!motion_gate_open("retrajectory"))
        return -1;
    qvMotionRetraj* m = new qvMotionRetraj(std::move(points), source_id, full);
    m->funcSetCurrenStatus(CONFIG);
    // From here the state machine holds the mode. CONFIG is set first, so it is not seen without a
    // status.
    sm.currentMontion = m;
    QV_LOG(ELOG_LVL_INFO, "currentMontion is %d", m->funCurrentMode());
    return 0;
}

} // namespace

// The name is appended to DRAG_DATA_DIR, so it must be a single path component: "a.txt" passes,
// "a/b" and ".." do not. An embedded NUL is refused because the file would be opened under the
// shorter name before it.
bool retraj_name_ok(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// All or nothing: every failure leaves out empty, so a caller cannot replay the front part of a
// bad file.
int retraj_load(const std::string& path, int dof, std::vector<RetrajPoint>& out)
{
    out.clear();
    std::ifstream in(path);
    if (!in) {
        QV_LOG(ELOG_LVL_ERROR, "retrajectory open file %s failed", path.c_str());
        return -1;
    }
    if (dof > 10)
        dof = 10;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        n++;
        // Tested before the push: a file with exactly RE_TRAJECTORY_MAX_STEPS points loads, and
        // one more line fails it.
        if ((int)out.size() >= RE_TRAJECTORY_MAX_STEPS) {
            QV_LOG(ELOG_LVL_ERROR, "retrajectory file has more than %d points", RE_TRAJECTORY_MAX_STEPS);
            out.clear();
            return -1;
        }
        // With exceptions off, bad text gives a discarded value that is not an object, so it fails
        // the next test. A blank line therefore refuses the whole file too.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        // Values beyond dof are accepted and ignored; the entries of p beyond dof stay 0.
        bool ok = j.is_object() && j.contains("point") && j["point"].is_array() &&
                  (int)j["point"].size() >= dof;
        RetrajPoint p = {};
        for (int k = 0; ok && k < dof; k++) {
            const nlohmann::json& v = j["point"][k];
            ok = v.is_number() && std::isfinite(v.get<double>());
            if (ok)
                p[k] = v.get<float>();
        }
        if (!ok) {
            QV_LOG(ELOG_LVL_ERROR, "retrajectory line %d is invalid", n);
            out.clear();
            return -1;
        }
        out.push_back(p);
    }
    if (out.empty()) {
        QV_LOG(ELOG_LVL_ERROR, "retrajectory file %s holds no point", path.c_str());
        return -1;
    }
    return 0;
}

qvMotionRetraj::qvMotionRetraj(std::vector<RetrajPoint> points, int source_id, bool full)
    : points_(std::move(points)), source_id_(source_id), full_(full)
{
}

qvMotionRetraj::~qvMotionRetraj()
{
    // Only a replay that ran changed the period; one still waiting must not
    // disturb the mode that runs.
    if (started_) {
        invoke_libalgo_set_control_loop_period(0.001f);
        QvBaseData::arm_status = E_ARM_IDLE;
    }
}

int qvMotionRetraj::startConfig()
{
    // The code below reads points_[0], and step() takes size() - 1 as the last index, so both need
    // at least one point.
    if (points_.empty())
        return 1;
    started_ = true;
    invoke_libalgo_set_control_loop_period(kPeriod);
    Refilter_clear();
    int dof = qv_dof10();
    float far = 0;
    for (int j = 0; j < dof; j++) {
        start_[j] = QvBaseData::joint_info[j].pos;
        cmd_[j] = start_[j];
        // The joint with the longest way sets the time for all, so that they arrive together.
        far = std::max(far, std::fabs(points_[0][j] - start_[j]));
    }
    // A cosine blend reaches its peak speed pi/2 times the mean speed.
    double seconds = std::max(0.2, (double)far * M_PI / 2 / kApproachSpeed);
    approach_ticks_ = std::ceil(seconds / kPeriod);
    approaching_ = true;
    progress_ = 0;
    // Full rate at once is fine here because the cosine blend itself starts from zero speed.
    rate_ = 1;
    settle_ = REFILTER_WINDOW;
    QV_LOG(ELOG_LVL_INFO, "retrajectory config points %d full %d", (int)points_.size(), (int)full_);
    funcSetCurrenStatus(LOOP);
    return 0;
}

// The replay streams joint set-points: the status shows it as a joint stream.
void qvMotionRetraj::send(const float* q)
{
    QvBaseData::arm_status = E_Move_Through_Joint;
    send_joint_positions(q, cmd_, kPeriod, 2);
}

int qvMotionRetraj::finish(bool reached)
{
    invoke_libalgo_set_control_loop_period(0.001f);
    // Cleared so that the destructor does not reset the period and the status a second time.
    started_ = false;
    QvBaseData::arm_status = E_ARM_IDLE;
    if (reached) {
        QV_LOG(ELOG_LVL_INFO, "retrajectory finish source id %d", source_id_);
        pub_move_reach(MoveInfo{(uint32_t)source_id_, 0, 0});
    }
    return 1;
}

// Computes and sends one set-point. progress_ counts control ticks during the approach and point
// indices during the recording, and has a fraction whenever rate_ is below 1. Returns 0 while the
// replay goes on and 1 at its end.
int qvMotionRetraj::step()
{
    int dof = qv_dof10();
    float q[10] = {};
    progress_ += rate_;
    if (approaching_) {
        if (progress_ >= approach_ticks_)
            progress_ = approach_ticks_;
        // s runs from 0 to 1 with zero speed at both ends: about 0.146 after a quarter of the
        // ticks and 0.5 after half.
        double s = (1 - std::cos(M_PI * progress_ / approach_ticks_)) / 2;
        for (int j = 0; j < dof; j++)
            q[j] = (float)(start_[j] + s * (points_[0][j] - start_[j]));
        send(q);
        if (progress_ < approach_ticks_)
            return 0;
        // Without full_ the move to the first point is the whole job, and reaching it is reported
        // as success.
        if (!full_)
            return finish(true);
        approaching_ = false;
        progress_ = 0;
        Refilter(q, dof); // seeds the filter at the first point
        return 0;
    }
    double last = (double)points_.size() - 1;
    if (progress_ >= last) {
        progress_ = last;
        // The filtered output lags behind the recording, so the last point is fed in for five more
        // ticks (settle_ 5 down to 1). By then the window holds nothing else and the arm is
        // commanded to the exact end; the sixth tick finishes without sending.
        if (settle_-- <= 0)
            return finish(true);
    }
    // With progress_ at 2.25, i is 2, k is 3 and f is 0.25: a quarter of the way from point 2 to
    // point 3. At the last point k stays equal to i, which avoids reading past the end.
    size_t i = (size_t)progress_;
    size_t k = i + 1 < points_.size() ? i + 1 : i;
    double f = progress_ - (double)i;
    for (int j = 0; j < dof; j++)
        q[j] = (float)(points_[i][j] + f * (points_[k][j] - points_[i][j]));
    Refilter(q, dof);
    send(q);
    return 0;
}

int qvMotionRetraj::funcLoop()
{
    // Climbs back to full rate in steps after a pause, so the replay regains speed gradually.
    rate_ = std::min(1.0f, rate_ + kRateStep);
    return step();
}

int qvMotionRetraj::funcPause()
{
    // At rate 0 step() still runs and sends, but progress_ stands still, so the set-points settle
    // at one place on the path.
    rate_ = std::max(0.0f, rate_ - kRateStep);
    return step();
}

int qvMotionRetraj::funcContinue()
{
    funcSetCurrenStatus(LOOP);
    // rate_ is not reset, so the replay speeds up from whatever rate the pause had reached.
    return funcLoop();
}

int qvMotionRetraj::funcStop()
{
    // funcStop is called again on each tick of the braking; the flag keeps the log to one line.
    if (!stopping_) {
        QV_LOG(ELOG_LVL_INFO, "retrajectory stop");
        stopping_ = true;
    }
    // The replay brakes from its last set-point, then reports that it ended
    // short of its end.
    if (started_ && motion_quick_stop_step(QvBaseData::joints_cmd_speed, cmd_, 2) == 0)
        return 0;
    // Read before finish(), which clears started_. A replay that did not start thus sends no
    // failure report from here.
    bool ran = started_;
    finish(false);
    if (ran)
        pub_move_reach(MoveInfo{(uint32_t)source_id_, 0, MOVE_REACH_FAILED});
    return 1;
}

int qvMotionRetraj::funcSlowStop()
{
    rate_ = std::max(0.0f, rate_ - kRateStep);
    // Until the rate reaches 0 the arm keeps to the recorded path. If the end of the recording
    // comes first, step() finishes the replay as reached.
    if (rate_ <= 0)
        return funcStop();
    return step();
}

int retrajectory_start(int source_id, bool full)
{
    QV_LOG(ELOG_LVL_INFO, "retrajectory_start source id %d full %d", source_id, (int)full);
    std::vector<RetrajPoint> points;
    if (retraj_load(DRAG_DEFAULT_FILE, qv_dof10(), points) != 0)
        return -1;
    return start_mode(std::move(points), source_id, full);
}

int retrajectory_start(std::string file, int source_id, int)
{
    QV_LOG(ELOG_LVL_INFO, "retrajectory_start file %s source id %d", file.c_str(), source_id);
    if (!retraj_name_ok(file)) {
        QV_LOG(ELOG_LVL_ERROR, "retrajectory file name %s refused", file.c_str());
        return -1;
    }
    std::vector<RetrajPoint> points;
    if (retraj_load(DRAG_DATA_DIR + file, qv_dof10(), points) != 0)
        return -1;
    // A named recording is replayed in full; stopping at the first point is offered just by the
    // overload for the default file.
    return start_mode(std::move(points), source_id, true);
}
