// The motion thread: control tick, collision check, start-up exchanges.
#pragma once

void pthread_motion_management();
