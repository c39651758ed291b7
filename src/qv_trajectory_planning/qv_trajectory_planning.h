// Planned motion: queued joint, linear, circular and spline moves are
// pre-planned together and stepped once per control tick.
#pragma once

#include <deque>

#include "qvBase.h"
#include "qv_motion_base.h"
#include "qv_queue.h"
#include "trajectory_planning.h"

// Reach code of a motion ended by a failure.
constexpr uint32_t MOVE_REACH_FAILED = 0xFF000001;

class qvMotionTrajectoryPlanning : public qvMontionManagement {
public:
    qvMotionTrajectoryPlanning();
    ~qvMotionTrajectoryPlanning() override;

    int funCurrentMode() override { return WORK_MODE_TRAJECTORY; }
    int startConfig() override;
    int funcLoop() override;
    int funcPause() override;
    int funcContinue() override;
    int funcStop() override;
    int funcSlowStop() override;
    int funcWait() override { return 0; }

    // Each queues one move and its reach key and sets WAIT; -1 (nothing
    // queued) for a ratio that is zero, negative or not finite, a full
    // planner queue, or a pose without a joint solution. While a plan is
    // being stepped the move waits, the status is left alone, and the move
    // is planned from the end of that plan once the arm gets there.
    int funAddMoveJ(float* joints, float bend_r, float v, MoveInfo info);
    int funAddMoveL(BasePose pose, float bend_r, float v, MoveInfo info);
    int funAddMoveL(BasePose pose, float bend_r, float v, MoveInfo info, float* joints);
    int funAddMoveJ_P(BasePose pose, float bend_r, float v, MoveInfo info);
    int funAddMoveN(BasePose pose, float bend_r, float v, MoveInfo info);
    int funAddMoveC(BasePose via, BasePose to, float bend_r, float v, MoveInfo info, int loop);
    // CONFIG; while a plan is being stepped, releases the moves that wait.
    int funStartConfig();

    ThreadSafeQueue<MoveInfo> point_queue;

private:
    int add(PLAN_INPUT_POINT pt, float bend_r, float v, const MoveInfo& info);
    // Queues the moves that came during the plan that just ended; 0 to go on.
    int start_pending();
    // Where the next move starts: the mode's own command once it has moved.
    void start_joints(float* out);
    // Sends the set-point of one planner step; -1 when it has none or the
    // pose has no joint solution.
    // braking: a stop's set-point, not held to the path's limit check.
    int command(const TRAJECTORY_OUT& out, bool braking = false);
    // A failure in the middle of a motion: brakes to rest, then reports failed.
    int fail();
    void report_reached(uint32_t income);
    void report(uint32_t connect);
    void report_failure();
    // Quick stop to rest, then the queue is emptied: 1 once at rest.
    int quick_stop();
    // Brakes along the path; 1 once at rest.
    int brake(bool slow);

    float joints_cmd[10] = {};
    float joints_speed[10] = {};
    bool started_ = false;  // a set-point has been sent
    bool braking_ = false;  // a pause brakes and has not come to rest
    bool at_rest_ = false;  // a pause has brought the arm to rest
    uint32_t reached_ = 0;  // reach reports of the running plan
    MoveInfo last_info_ = {};
    bool has_info_ = false;

    // Moves that came while a plan was stepped: re-planning at once would
    // restart from rest, in the middle of a motion.
    struct PendingMove {
        PLAN_INPUT_POINT point;
        MoveInfo info;
    };
    // The ring keeps one slot free and the next plan's start point takes
    // another: more waiting moves than that could not be planned.
    static constexpr size_t kPendingMax = TRAJECTORY_QUEUE_CAPACITY - 2;
    std::deque<PendingMove> pending_;
    bool planned_ = false;  // a pre-planned plan is being stepped
    size_t released_ = 0;   // pending moves that a start has released
    FunStatus stepped_ = LOOP;  // the status of the last step of the plan
};
