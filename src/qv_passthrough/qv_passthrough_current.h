// Current streaming: streamed joint currents go to the drives, one set per
// control tick, with the drives in current servo mode while the mode lives.
#pragma once

#include <cstdint>
#include <vector>

#include "qv_motion_base.h"
#include "qv_queue.h"

struct CurrentData {
    float current[10]; // milliamperes, in joint order
    int32_t time;      // always 0
};

class qvPassthroughCurrent : public qvMontionManagement {
public:
    qvPassthroughCurrent();
    ~qvPassthroughCurrent() override;

    int funCurrentMode() override { return WORK_MODE_PASSTHROUGH_CURRENT; }
    int startConfig() override;
    int funcLoop() override;
    int funcPause() override { return 0; }
    int funcContinue() override { return 0; }
    int funcStop() override;
    int funcSlowStop() override { return funcStop(); }
    int funcWait() override { return 1; }

    // Queues one set; -1 for more than ten values or a value that is not
    // finite.
    int update_current(std::vector<float> currents);

    ThreadSafeQueue<CurrentData> current_data_queue;

    static constexpr int kFirstTicks = 200;
    static constexpr int kIdleTicks = 100;

private:
    bool in_current_ = false; // the joints were switched to current servo mode
    int idle_ticks_ = 0;
};
