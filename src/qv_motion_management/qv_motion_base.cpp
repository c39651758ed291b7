/*
 * Gives motion statuses their log names and turns a joint target into a queued position servo
 * command with speed feed-forward.
 */
#include "qv_motion_base.h"

#include <cstring>

#include "qvBase.h"

const char* fun_status_name(FunStatus s)
{
    switch (s) {
    case NONE: return "NONE";
    case WAIT: return "WAIT";
    case CONFIG: return "CONFIG";
    case LOOP: return "LOOP";
    case PAUSE: return "PAUSE";
    case CONTINUE: return "CONTINUE";
    case STOP: return "STOP";
    case SLOW_STOP: return "SLOW_STOP";
    case TRANSITION: return "TRANSITION";
    default: return "UNKNOWN";
    }
}

void send_joint_positions(const float* q, float* last, float period, uint8_t servo_cycle)
{
    JointPosServoCmd c;
    std::memset(&c, 0, sizeof(c));
    c.mode = ENUM_POS_SERVO_MODE;
    c.servo_cycle = servo_cycle;
    c.speed_feed_forward_flag = 1;
    for (int j = 0; j < qv_dof10(); j++) {
        // period must not be zero. Going from 1.0 to 1.5 within 0.25 gives a speed of 2.
        float v = (q[j] - last[j]) / period;
        c.id[j] = 1;
        c.pos[j] = q[j];
        c.speed_feed_forward[j] = v;
        // The next call measures its speed from this set-point.
        last[j] = q[j];
        QvBaseData::joints_cmd[j] = q[j];
        QvBaseData::joints_cmd_speed[j] = v;
    }
    QvBaseData::queue_joint_cmd.enqueue(c);
}
