#include "qv_fastdds.h"

#include <chrono>
#include <thread>

// Idles until the command interface takes this thread over.
void pthread_fastdds()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
