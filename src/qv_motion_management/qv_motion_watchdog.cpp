#include "qv_motion_watchdog.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "FastDDSPubSub.h"
#include "qvBase.h"
#include "qv_log.h"
#include "qv_motion_interlock.h"
#include "qv_motion_management.h"

namespace {

// Guarded by the state-machine mutex. The mode is compared, never used: a
// mode that has ended may leave its address to a new one, whose owner call
// then replaces the list.
const qvMontionManagement* g_owned = nullptr;
std::vector<uint64_t> g_owners;

} // namespace

void motion_watchdog_own(const qvMontionManagement* m)
{
    uint64_t writer = movtopic_sample_writer();
    if (m != g_owned) {
        g_owned = m;
        g_owners.clear();
    }
    if (writer != 0 && std::find(g_owners.begin(), g_owners.end(), writer) == g_owners.end())
        g_owners.push_back(writer);
}

void motion_watchdog_writer_left(uint64_t writer)
{
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
    if (g_owned == nullptr || sm.getCurrentClass() != g_owned)
        return;
    if (std::find(g_owners.begin(), g_owners.end(), writer) == g_owners.end())
        return;
    QV_LOG(ELOG_LVL_ERROR, "the peer that started mode %d is gone", sm.funCurrentMode());
    g_owned = nullptr;
    g_owners.clear();
    motion_stop_locked(false, "peer gone");
}

void motion_watchdog_status_lost()
{
    qvStateMachine& sm = QvBaseData::qvMotionHandle;
    std::lock_guard<std::mutex> requests(sm.state_machine_mutex);
    if (sm.funCurrentMode() == 0)
        return;
    motion_stop_locked(true, "communication is down");
}
