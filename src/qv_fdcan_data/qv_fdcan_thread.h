// The bus thread: back-to-back bridge exchanges in MOTION.
#pragma once

void pthread_fdcan_handle();
