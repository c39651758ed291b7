#include "qv_motion_base.h"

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
