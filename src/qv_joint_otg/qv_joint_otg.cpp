/*
 * Wraps the trajectory library for up to eight axes, with a mutex around each access to the state
 * and to the library's records. A start fills a fresh input record and switches to OTG_RUNNING,
 * update_target only moves the goal, and step computes one period's positions and speeds. The
 * state gates step, so a finished, failed or stopped generator yields nothing until the next
 * start.
 */
#include "qv_joint_otg.h"

#include <cmath>
#include <cstring>

#include "otg_interface.h"

struct JointOtg::Impl {
    InputParameter input;
    OutputParameter output;
    int dof = 0;
    int source_id = 0;
};

JointOtg::JointOtg() : impl_(new Impl)
{
    std::memset(&impl_->input, 0, sizeof(impl_->input));
    std::memset(&impl_->output, 0, sizeof(impl_->output));
}

JointOtg::~JointOtg() = default;

int JointOtg::start(int dt_ms, int dof, float* pos, float* speed, float* max_speed, float* max_acc)
{
    if (dt_ms <= 0 || dof <= 0 || dof > OTG_MAX_DOF || pos == nullptr || speed == nullptr ||
        max_speed == nullptr || max_acc == nullptr)
        return -1;
    std::lock_guard<std::mutex> lock(mtx);
    InputParameter& in = impl_->input;
    std::memset(&in, 0, sizeof(in));
    std::memset(&impl_->output, 0, sizeof(impl_->output));
    in.dof = dof;
    // The library gets its period in seconds: 2 ms becomes 0.002.
    in.dT = dt_ms / 1000.0;
    in.synchronization = Phase;
    in.duration_discretization = Discrete;
    for (int i = 0; i < dof; i++) {
        in.current_position[i] = pos[i];
        in.current_velocity[i] = speed[i];
        in.target_position[i] = pos[i];
        in.max_velocity[i] = std::fabs(max_speed[i]);
        in.max_acceleration[i] = std::fabs(max_acc[i]);
        // Full acceleration builds up in 1/15 s, about 67 ms; a limit of 30 gives a jerk limit of
        // 450.
        in.max_jerk[i] = 15.0 * std::fabs(max_acc[i]);
        in.min_velocity[i] = -in.max_velocity[i];
        in.min_acceleration[i] = -in.max_acceleration[i];
    }
    impl_->dof = dof;
    state = OTG_RUNNING;
    return 0;
}

int JointOtg::update_target(int source_id, float* target)
{
    if (target == nullptr)
        return -1;
    std::lock_guard<std::mutex> lock(mtx);
    // Before the first start dof is 0, so no target is copied.
    for (int i = 0; i < impl_->dof; i++)
        impl_->input.target_position[i] = target[i];
    impl_->source_id = source_id;
    return 0;
}

int JointOtg::stop()
{
    std::lock_guard<std::mutex> lock(mtx);
    state = OTG_IDLE;
    return 0;
}

int JointOtg::get_status()
{
    std::lock_guard<std::mutex> lock(mtx);
    return state;
}

void JointOtg::set_status(JointOtgState s)
{
    std::lock_guard<std::mutex> lock(mtx);
    state = s;
}

bool JointOtg::step(Step* out)
{
    std::lock_guard<std::mutex> lock(mtx);
    if (state != OTG_RUNNING)
        return false;
    int r = otg_update(&impl_->input, &impl_->output);
    out->result = r;
    out->source_id = impl_->source_id;
    // All eight entries are written; axes beyond dof, and every axis after a failure, read 0.
    for (int i = 0; i < 8; i++) {
        bool live = i < impl_->dof && r >= 0;
        out->pos[i] = live ? (float)impl_->output.new_position[i] : 0.0f;
        out->speed[i] = live ? (float)impl_->output.new_velocity[i] : 0.0f;
    }
    // The period that finishes or fails still returns true, so the caller sees its result once
    // before step turns false.
    if (r != Working)
        state = OTG_IDLE;
    return true;
}
