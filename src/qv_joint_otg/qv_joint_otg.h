// Online trajectory generator of the lift or expansion axis, stepped by the
// expansion-axis thread under its own mutex. The generator's records stay
// out of this header: their names clash with the mode statuses.
#pragma once

#include <memory>
#include <mutex>

enum JointOtgState {
    OTG_IDLE = 0,
    OTG_PASSTHROUGH = 1, // a stream drives the axis; the thread leaves it alone
    OTG_RUNNING = 2
};

class JointOtg {
public:
    JointOtg();
    ~JointOtg();
    JointOtg(const JointOtg&) = delete;
    JointOtg& operator=(const JointOtg&) = delete;

    // Starts at pos with speed for dof axes (at most eight), one step every
    // dt_ms; the target is pos until update_target. -1 for bad arguments.
    int start(int dt_ms, int dof, float* pos, float* speed, float* max_speed, float* max_acc);
    // New target for the running generator; source_id keys its reach report.
    int update_target(int source_id, float* target);
    int stop();
    int get_status();
    void set_status(JointOtgState s);

    struct Step {
        int result;      // the generator's code: 0 working, 1 finished, negative failure
        float pos[8];
        float speed[8];
        int source_id;
    };
    // One period of a running generator; false (nothing stepped) otherwise.
    // A finished or failed generator goes back to OTG_IDLE.
    bool step(Step* out);

    JointOtgState state = OTG_IDLE;
    std::mutex mtx;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
