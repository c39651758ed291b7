// Brings to rest what a peer started when that peer is gone: a jog, a joint
// or pose stream, current streaming. The peer is known by the keys of its
// command writers (movtopic_sample_writer); DDS reports each writer that
// leaves, at once for a peer that closes, at the end of its lease for one
// that dies.
#pragma once

#include <cstdint>

class qvMontionManagement;

// The writer of the command being handled now owns the mode m (added to its
// owners when m already has some). Called by the command handlers with the
// state-machine mutex held.
void motion_watchdog_own(const qvMontionManagement* m);
// A command writer left: stops the running mode when it was one of its owners.
void motion_watchdog_writer_left(uint64_t writer);
// The last reader of the status left: any running motion slows to rest.
void motion_watchdog_status_lost();
