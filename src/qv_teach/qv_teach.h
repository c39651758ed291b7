// Jog teaching: one joint, the tool position along one axis or the tool
// orientation about one axis, for as long as the operator holds the jog.
#pragma once

#include <cstdint>

#include "qv_motion_base.h"
#include "teach.h"

enum TeachMode { TeachNone = 0, TeachJoint = 1, TeachPose = 2, TeachOrt = 3 };

class qvMotionTeach : public qvMontionManagement {
public:
    qvMotionTeach() = default;
    ~qvMotionTeach() override;

    int funCurrentMode() override { return WORK_MODE_TEACH; }
    int startConfig() override;
    int funcLoop() override;
    // A pause, continue or slow stop of a jog brakes like a release.
    int funcPause() override { return funcOperate(TEACH_OVER); }
    int funcContinue() override { return funcOperate(TEACH_OVER); }
    int funcStop() override { return funcOperate(TEACH_OVER); }
    int funcSlowStop() override { return funcOperate(TEACH_OVER); }
    int funcWait() override { return 0; }

    // joint_id counts from 1; -1 (nothing changed) outside 1..dof.
    int startJointTeach(int joint_id, bool dir, float speed);
    // axis 0..2; -1 outside.
    int startPosTeach(int axis, bool dir, float speed, int coord_type);
    int startOrtTeach(int axis, bool dir, float speed, int coord_type);
    // One tick: 0 go on, 1 finished, negative a failure.
    int funcOperate(TEACH_STATE state);

    TeachMode mdoe = TeachNone;
    int coord_type = 0;
    uint8_t pos = 0;
    bool dir = false;
    int rotation_axis_signal[3] = {0, 0, 0};
    float joints_cmd[10] = {};
    float speed = 0;

    float joints_speed[10] = {}; // deg/s of the last command

private:
    int startCartesian(TeachMode m, int axis, bool d, float s, int coord);
    // False (logged) when the next command would pass a joint limit or come
    // too close to stop before it.
    bool may_go_on(const float* q, const float* v);
    // Brakes with the quick stop; 1 once at rest.
    int fail();
    bool failing_ = false;
};
