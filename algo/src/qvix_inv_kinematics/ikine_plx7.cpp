// RAV72 solver: not available yet; reports that no solver exists and leaves
// the output untouched.
#include "qvix_ikine.h"

extern "C" int inverse_kinematics_plx7(Mat target, const float* ref, float* out)
{
    (void)target;
    (void)ref;
    (void)out;
    return -4;
}
