// The expansion-axis thread: every 2 ms it probes the second bus while no
// axis answers and steps the generator of the lift or expansion axis.
#pragma once

// Period of the thread, milliseconds.
constexpr int FDCAN2_PERIOD_MS = 2;

void pthread_motion_fdcan2();
// One period of the thread.
void fdcan2_pass();
