/* Quick stop: every joint brakes on its own. */
#ifndef STOP_JOINT_H
#define STOP_JOINT_H

#include "trajectory_planning.h"

#endif /* STOP_JOINT_H */
