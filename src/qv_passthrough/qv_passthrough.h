// Joint and pose streaming: a peer streams set-points at its own rate and
// the mode turns them into one joint command per control tick.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <queue>
#include <vector>

#include "qvBase.h"
#include "qv_motion_base.h"
#include "qv_motion_interlock.h"
#include "trajectory_planning.h"

enum TRANS_MODE {
    Trans_None_Mode = 0,
    Trans_Joint_Mode = 1,
    Trans_Pose_Euler_Mode = 2,
    Trans_Pose_Quat_Mode = 3,
    Trans_Force_Pose_Euler_Mode = 4,
    Trans_Force_Pose_Quat_Mode = 5
};

struct Trans_Frame {
    int32_t flag;
    uint8_t len;
    uint8_t trans_flag;
    float time_interval;
    float joint_target[10]; // joints (degrees), or x y z w qx qy qz
    float radio;
};

// First-order low-pass filter of one joint.
struct LowPassFilter {
    float alpha;
    float value;
};

constexpr int TRANS_CYCLE_SIZE = 500;

struct TRANS_CYCLE {
    int32_t trans_cycle_index;
    int32_t trans_cnt;
    float cycles[TRANS_CYCLE_SIZE]; // arrival intervals, seconds
};

class qvPassthrough : public qvMontionManagement {
public:
    qvPassthrough();
    ~qvPassthrough() override;

    int funCurrentMode() override { return WORK_MODE_PASSTHROUGH; }
    int startConfig() override;
    int funcLoop() override;
    int funcPause() override { return 0; }
    int funcContinue() override;
    int funcStop() override;
    // A stream has no slower way to rest than its stop.
    int funcSlowStop() override { return funcStop(); }
    int funcWait() override;

    // Each returns 0, or -1 with nothing queued.
    int update_joint(std::vector<float> joints, bool follow);
    int update_pos(BasePose pose, bool follow, int type);
    int update_force_pos(int frame, std::vector<float> pose, bool follow, int type,
                         std::array<uint8_t, 6> mode, std::array<float, 6> desired,
                         std::array<float, 6> limit);
    int funcOperate(int) { return 0; }

    void add_point(Trans_Frame f);
    int get_point(Trans_Frame& f);
    size_t get_point_size();
    float calc_trans_cycle();
    float moveingAvergeFilter(int joint, float value);

    std::queue<Trans_Frame> point_queue;
    std::mutex queueMutex;
    TRANS_MODE passthrough_type = Trans_None_Mode;
    bool follow_flag = false;
    TRANS_CYCLE trans_cycles = {};
    float trans_cycle_sum = 0;
    uint32_t timer = 0;
    TRAJECTORY_OUT trajectory_interpolation = {};
    Trans_Frame f1 = {};
    Trans_Frame f2 = {};
    uint8_t alog_flag = 0;
    float coe = 0;
    int32_t re_count = 0;
    float _cycles = 0;
    SIX_FORCE_CFG force_cfg = {};
    float filteredData[10][10] = {};
    uint32_t filteredIndex[10] = {};
    int32_t _joint_size = 0;
    LowPassFilter kalman_filter[10];
    uint32_t _trans_cnt = 0;

private:
    bool configured_ = false;
    bool commanded_ = false;  // a set-point has been sent
    bool stopping_ = false;
    float speed_[10] = {};    // deg/s the last set-point moved at
    // Samples beyond the limits or not finite; a burst may span mode objects,
    // since a refused first sample leaves none.
    static RefusalBurst refused_;
    RefusalBurst jump_;       // samples too far from the last command
    RefusalBurst over_speed_;
    void queue_sample(const Trans_Frame& f);
    int joint_tick();
    int pose_tick();
    // The second-bus axis the stream carries, or null.
    JointInfo* extra_axis();
};
