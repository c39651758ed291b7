#include "qv_fdcan_thread.h"

#include <chrono>
#include <thread>

// Idles until the bus exchanges run here.
void pthread_fdcan_handle()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
