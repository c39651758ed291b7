/* Pause and slow stop of a planned motion. */
#ifndef PAUSE_H
#define PAUSE_H

#include "trajectory_planning.h"

#endif /* PAUSE_H */
