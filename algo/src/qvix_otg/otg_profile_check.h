// The profile check with the two-sided limits of an axis, shared by the
// profile solvers and the phase synchronisation.
#ifndef OTG_PROFILE_CHECK_H
#define OTG_PROFILE_CHECK_H

#include "otg_define.h"

// Completes the profile's phase states for jerk j and accepts it when it ends at
// its target and every phase stays within [vLo, vHi] and [aLo, aHi].
bool otg_check_profile_within(Profile* p, double j, double vLo, double vHi, double aLo, double aHi);

#endif
