// The bus thread: back-to-back bridge exchanges in MOTION.
#pragma once

void pthread_fdcan_handle();

// One pass of the built-in simulation: commands mirrored into the joint
// records, queued frames discarded, one empty exchange. No pause.
void fdcan_simulation_pass();
