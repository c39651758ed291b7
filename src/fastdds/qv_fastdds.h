// The DDS service thread.
#pragma once

void pthread_fastdds();
