// Power sequencing and bus bring-up.
#pragma once

// Rails off and the coprocessor in its run mode; before any thread starts.
int qv_power_init();
// Power on, boot release of every node, settle, identity and limit reads,
// position servo mode; moves the work mode from INIT to WAIT_CFG (~13 s).
int qv_sys_init();
