// DI75 solver: not available yet; reports that no solver exists and leaves
// the output untouched.
#include "qvix_ikine.h"

extern "C" int inverse_kinematics_qv_75(Mat target, float* ref, float* out)
{
    (void)target;
    (void)ref;
    (void)out;
    return -4;
}
