// The expansion-axis thread.
#pragma once

void pthread_motion_fdcan2();
