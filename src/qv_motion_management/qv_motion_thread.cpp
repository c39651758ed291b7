#include "qv_motion_thread.h"

#include <unistd.h>

#include "qv_motion_tick.h"
#include "qv_thread_run.h"

// Start-up exchanges in INIT and WAIT_CFG, firmware jobs in UPGRADE, the
// control tick and the collision check in MOTION, the modes alone in
// simulation.
void pthread_motion_management()
{
    int timer_fd = motion_thread_setup();
    while (qv_thread_running(QV_THREAD_MOTION))
        motion_thread_pass(timer_fd);
    close(timer_fd);
}
