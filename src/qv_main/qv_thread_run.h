// The controller's long-lived threads, in the order main starts them. Each
// loops until main asks it to end, which it does in the reverse order when
// the program is told to stop.
#pragma once

enum QvThread { QV_THREAD_DDS, QV_THREAD_MOTION, QV_THREAD_FDCAN2, QV_THREAD_FDCAN, QV_THREAD_COUNT };

// True until qv_thread_stop(t); a thread checks it once per pass.
bool qv_thread_running(QvThread t);
void qv_thread_stop(QvThread t);
