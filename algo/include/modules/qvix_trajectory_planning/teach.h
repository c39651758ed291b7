/* Jog and step motions. */
#ifndef TEACH_H
#define TEACH_H

#include "trajectory_planning.h"

#endif /* TEACH_H */
