// The seam through which a test watches what the publishers are asked to
// publish. The program installs no observer: each report costs one load.
#pragma once

#include <atomic>
#include <cstdint>

#include "qvBase.h"
#include "qv_algorithm.h"

// The calls come synchronously in the publishing thread, so an implementation must cope with
// several threads at once and delays the publisher for as long as it runs. The references belong
// to the caller: copy what must outlast the call.
class PubObserver {
public:
    virtual ~PubObserver() = default;
    virtual void joint_report(int cmd, uint8_t com, int id, float value) = 0;
    virtual void move_reach(const MoveInfo& info) = 0;
    virtual void modbus_back(const ModbusBack& back) = 0;
    virtual void update_state(int en_able, int rate) = 0;
    virtual void drag_finish(int num) = 0;
    virtual void six_cfg(const FORCE_SET_POSE& pose, int state) = 0;
};

// Not owned: nothing here deletes the observer. It must outlive every call that has already loaded
// the pointer, since storing null does not wait for such a call. Install with a release store,
// which pairs with the acquire loads below.
inline std::atomic<PubObserver*> g_pub_observer{nullptr};

// Called by the publishers.
inline void qv_pub_keep_joint_report(int cmd, uint8_t com, int id, float value)
{
    // One load serves both the test and the call, so a change to null in between cannot be
    // dereferenced.
    if (PubObserver* o = g_pub_observer.load(std::memory_order_acquire))
        o->joint_report(cmd, com, id, value);
}
inline void qv_pub_keep_move_reach(const MoveInfo& info)
{
    if (PubObserver* o = g_pub_observer.load(std::memory_order_acquire))
        o->move_reach(info);
}
inline void qv_pub_keep_modbus_back(const ModbusBack& back)
{
    if (PubObserver* o = g_pub_observer.load(std::memory_order_acquire))
        o->modbus_back(back);
}
inline void qv_pub_keep_update_state(int en_able, int rate)
{
    if (PubObserver* o = g_pub_observer.load(std::memory_order_acquire))
        o->update_state(en_able, rate);
}
inline void qv_pub_keep_drag_finish(int num)
{
    if (PubObserver* o = g_pub_observer.load(std::memory_order_acquire))
        o->drag_finish(num);
}
inline void qv_pub_keep_six_cfg(const FORCE_SET_POSE& pose, int state)
{
    if (PubObserver* o = g_pub_observer.load(std::memory_order_acquire))
        o->six_cfg(pose, state);
}
