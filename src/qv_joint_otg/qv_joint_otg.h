// Online trajectory generator of the lift or expansion axis, stepped by the
// expansion-axis thread under its own mutex.
#pragma once

#include <mutex>

enum JointOtgState {
    OTG_IDLE = 0
};

class JointOtg {
public:
    JointOtgState state = OTG_IDLE;
    std::mutex mtx;
};
