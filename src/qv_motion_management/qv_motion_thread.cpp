#include "qv_motion_thread.h"

#include <chrono>
#include <thread>

// Idles until the control tick runs here.
void pthread_motion_management()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
