// Power sequencing and bus bring-up.
#pragma once

void qv_power_init();
void qv_sys_init();
