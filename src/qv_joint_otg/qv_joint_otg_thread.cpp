#include "qv_joint_otg_thread.h"

#include <chrono>
#include <thread>

// Idles until the expansion axis is driven from here.
void pthread_motion_fdcan2()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
