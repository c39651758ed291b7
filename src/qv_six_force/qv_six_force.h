// Six-axis load calibration: the arm visits four poses, lets each settle and
// records the sensor's filtered wrench there; the load is identified from
// the four wrenches.
#pragma once

#include <cstdint>

#include "qv_algorithm.h"
#include "qv_motion_base.h"

class qvSixForce : public qvMontionManagement {
public:
    explicit qvSixForce(const float poses[4][10]);

    int funCurrentMode() override { return WORK_MODE_SIX_FORCE; }
    int startConfig() override;
    int funcLoop() override;
    // An interrupted calibration is abandoned; nothing is identified.
    int funcPause() override { return funcStop(); }
    int funcContinue() override { return funcStop(); }
    int funcSlowStop() override { return funcStop(); }
    int funcStop() override;
    int funcWait() override { return 0; }
    // Identifies the load from the four recorded wrenches and reports it.
    int funcStateTransition() override;

    static constexpr int kPoses = 4;
    static constexpr float kSettleMs = 1000.0f;
    // Peak joint speed between the poses, degrees per second.
    static constexpr float kMoveSpeed = 20.0f;

    float targets[kPoses][10] = {};
    float force_data[kPoses][6] = {};

private:
    void beginMove();
    void send(const float* q);

    // The poses and the wrenches recorded so far.
    FORCE_SET_POSE recorded() const;

    int pose_ = 0;
    bool started_ = false;  // the first move has begun
    bool stopping_ = false;
    bool settling_ = false;
    float settled_ms_ = 0;
    double ticks_ = 1, tick_ = 0;
    float from_[10] = {};
    float cmd_[10] = {};
};

// Starts the calibration over four joint poses (degrees); -1 while another
// mode runs.
int six_force_start(float poses[4][10]);
// Stops the calibration if it runs.
void six_force_stop();
