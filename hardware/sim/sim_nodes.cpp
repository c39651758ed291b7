/*
 * Simulates the nodes behind the CAN bridge: the joint drives and the tool board on bus 1, and a
 * lift or one more joint on bus 2. on_frame is the way in: under the mutex it follows the power
 * line, advances the arm on bus 1 and offers the frame to the nodes, whose handlers queue their
 * answers in the bridge. There is no thread here, so motion advances only when frames arrive, by
 * the time passed since the last step. Nodes go from Off through BootWait to Application, or
 * straight there when so configured. The private methods rely on the mutex being held by the
 * public ones.
 */
#include "sim_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv_sim {
namespace {

// A joint whose slot in a 0x2F frame equals this pattern gets no new target.
const uint8_t kEmptyPosSlot[8] = {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint8_t kBootReg = 0x49;
constexpr uint8_t kToolBootReg = 0x18;
constexpr uint32_t kToolNode = 0xFE;
// Without an arm model: a plausible motor current for a moving joint, mA per
// degree per second, and a torque constant of a shoulder drive.
constexpr double kCurrentPerSpeed = 2.0;
// Turns an external torque into current: 6.2 Nm read as 1000 mA.
constexpr double kNominalNmPerMa = 0.0062;
// Shortest step a drive takes its speed over, and its speed filter, s.
constexpr double kMinStep = 0.0005;
constexpr double kSmoothing = 0.008;
// A fixed seed makes the noise sequence the same after each reset.
constexpr uint32_t kNoiseSeed = 15;
constexpr double kNoiseMa = 10.0;
// Current servo mode, where a joint turns freely under its torques: the
// longest integration step, s; viscous damping and dry friction of the
// bearings beyond the arm model's friction, Nm s/rad and Nm; the speed at
// which static friction is probed, and below which a slowing joint comes to
// rest, deg/s. Without an arm model: the inertia a drive feels, mA per
// deg/s^2, and its damping, 1/s.
constexpr double kTorqueStep = 0.0005;
constexpr double kDampingNm = 2.0;
constexpr double kBearingNm = 0.2;
// 0.1 deg/s is about 0.00175 rad/s, just beyond the 0.001 dead band in sim_dynamics.cpp. A probe
// inside that band would find no Coulomb friction.
constexpr double kBreakaway = 0.1;
constexpr double kRestSpeed = 0.01;
constexpr double kNominalInertiaMa = 2.0;
constexpr double kNominalDamping = 4.0;
constexpr double kDeg = M_PI / 180.0;
constexpr int kModeReg = 48;
constexpr uint16_t kCurrentMode = 1, kPositionMode = 3;

void put16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)(v & 0xFF);
    p[1] = (uint8_t)(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; k++) p[k] = (uint8_t)(v >> (8 * k));
}

int32_t get32(const uint8_t* p) {
    uint32_t v = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
    return (int32_t)v;
}

// NaN becomes 0 and large values are clamped, because converting a double outside the int32 range
// is undefined.
int32_t sat32(double v) {
    if (!(v == v)) return 0;
    return (int32_t)std::max(-2147483648.0, std::min(2147483647.0, std::round(v)));
}

double sgn(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// A 32-bit value takes two registers, low word first.
int32_t wide_reg(const uint16_t* regs, int r) { return (int32_t)((uint32_t)regs[r] | ((uint32_t)regs[r + 1] << 16)); }

// Joint index 5 is an exception because the regular rule would give it 0x87 and, for registers,
// 0xF7, which are the answer ids of the tool board.
uint32_t status_id(int n) { return n == 5 ? 0x5FE : 0x82u + (uint32_t)n; }
uint32_t register_id(int n) { return n == 5 ? 0x3FE : 0xF2u + (uint32_t)n; }

} // namespace

SimNodes::SimNodes(const SimGpio& gpio) : gpio_(gpio), noise_ma_(kNoiseMa), rng_(kNoiseSeed) {}

void SimNodes::defaults(Joint& j, int n) {
    j = Joint();
    j.regs[1] = (uint16_t)n;
    j.regs[3] = 0x0102;
    j.regs[kModeReg] = kPositionMode;
    // The speed limit: move() multiplies it by 0.06, so 3000 allows 180 deg/s.
    j.regs[65] = 3000;
    j.regs[66] = 4000;
    // The position limits in 1/10000 degree, so -170 to 170 degrees. at_limit reads them back from
    // registers 68 to 71.
    uint32_t min = (uint32_t)-1700000, max = 1700000;
    j.regs[68] = (uint16_t)(min & 0xFFFF);
    j.regs[69] = (uint16_t)(min >> 16);
    j.regs[70] = (uint16_t)(max & 0xFFFF);
    j.regs[71] = (uint16_t)(max >> 16);
    j.last = std::chrono::steady_clock::now();
}

// Acts only on a change of the power line, and the first frame after it brings the nodes into
// their new state. A change either way loses registers, motion and errors.
void SimNodes::power_check() {
    bool on = gpio_.level(kPowerChip, kPowerLine) != 0;
    if (on == powered_) return;
    powered_ = on;
    // A power change breaks off a running transfer, but the received image and the started
    // firmware stay readable.
    for (Update& u : joint_updates_) u.receiving = false;
    tool_update_.receiving = false;
    NodeState start = !on ? NodeState::Off : boot_to_app_ ? NodeState::Application : NodeState::BootWait;
    for (int n = 0; n < kMaxJoints; n++) {
        // The silent knob outlives a power change; external load, temperature and voltage go back
        // to their defaults.
        bool keep_silent = joints_[n].silent;
        defaults(joints_[n], n);
        joints_[n].silent = keep_silent;
        joints_[n].state = start;
    }
    defaults(second_, second_m_);
    second_.state = start;
    // Inputs, the prepared Modbus answer and the six forces (two registers each from 197) are set
    // from outside the board, so they are carried over into the fresh Tool.
    uint8_t inputs = tool_.inputs;
    std::vector<uint8_t> modbus = tool_.modbus_reply;
    uint16_t forces[12];
    std::memcpy(forces, &tool_.regs[197], sizeof(forces));
    tool_ = Tool();
    tool_.inputs = inputs;
    tool_.modbus_reply = modbus;
    std::memcpy(&tool_.regs[197], forces, sizeof(forces));
    tool_.regs[2] = 0x0201;
    tool_.regs[3] = 0x0104;
    tool_.state = start;
}

void SimNodes::reply(SimBridge& bridge, uint32_t can_id, uint8_t bus, const uint8_t* data, uint8_t len) {
    bridge.queue_receive(qv_fdcan_record(can_id, len, bus, 1, data));
}

// Brings one drive up to the present: free motion in current mode, a speed-limited approach to the
// target in position mode, and standstill otherwise.
void SimNodes::move(Joint& j) {
    auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - j.last).count();
    // Frames of one exchange come microseconds apart; a speed taken over such
    // a gap would read zero between two commands.
    if (dt < kMinStep) return;
    // On a skipped step last stays as it was, so short gaps add up instead of being lost.
    j.last = now;
    // A pause in the traffic counts as 0.1 s at most, which at 180 deg/s limits the jump to 18
    // degrees.
    dt = std::min(dt, 0.1);
    if (j.enabled && j.regs[kModeReg] == kCurrentMode) {
        // An arm joint of the model turns with the whole arm (arm_dynamics).
        if (modelled(j)) return;
        double v = j.speed;
        // A gap of 1.2 ms gives 3 steps of 0.4 ms, so no step is longer than kTorqueStep.
        int steps = (int)std::ceil(dt / kTorqueStep);
        double h = dt / steps;
        for (int s = 0; s < steps; s++) {
            double net = j.current_cmd + j.external + j.external_nm / kNominalNmPerMa;
            // Damping against drive makes the speed settle at net / 8: a net 80 mA ends at 10
            // deg/s.
            v += h * (net / kNominalInertiaMa - kNominalDamping * v);
            step_free(j, v, h);
        }
        filter_speed(j, dt);
        return;
    }
    if (!j.enabled || j.regs[kModeReg] != kPositionMode) {
        j.speed = j.smooth_speed = j.acc = 0;
        return;
    }
    // At the default limit of 180 deg/s a step of 10 ms moves at most 1.8 degrees towards the
    // target.
    double vmax = j.regs[65] * 0.06;
    double step = std::max(-vmax * dt, std::min(vmax * dt, j.target - j.pos));
    double before = j.pos;
    j.pos += step;
    // The target is pulled back to the limit, so the drive does not keep pushing against it.
    if (at_limit(j)) j.target = j.pos;
    // Taken from the way really made, so it drops when the target or a limit cuts the step short.
    j.speed = (j.pos - before) / dt;
    filter_speed(j, dt);
}

bool SimNodes::at_limit(Joint& j) {
    // The drive's own position limits: it stops dead there and raises its
    // limit error, whatever it was commanded.
    double lo = wide_reg(j.regs, 68) / 10000.0, hi = wide_reg(j.regs, 70) / 10000.0;
    // Limits that are equal or reversed switch the check off. Standing exactly on a limit is
    // allowed; only passing it raises the error, which a write to register 15 clears.
    if (!(lo < hi) || (j.pos >= lo && j.pos <= hi)) return false;
    j.pos = std::max(lo, std::min(hi, j.pos));
    j.err = kLimitErr;
    return true;
}

void SimNodes::filter_speed(Joint& j, double dt) {
    // A first-order low-pass whose weight stays below 1 for any dt. With dt 2 ms k is 0.2: a jump
    // from 0 to 10 deg/s gives a smooth speed of 2 and an acceleration of 0.2 * 2 / 0.002 = 200
    // deg/s^2.
    double k = dt / (kSmoothing + dt);
    double before = j.smooth_speed;
    j.smooth_speed += k * (j.speed - j.smooth_speed);
    j.acc += k * ((j.smooth_speed - before) / dt - j.acc);
}

bool SimNodes::modelled(const Joint& j) const {
    // second_ is ruled out first, because the subtraction below has a meaning only for elements of
    // joints_.
    if (&j == &second_ || !model_.valid) return false;
    long n = &j - joints_;
    return n >= 0 && n < std::min(dof_, model_.dof);
}

// v is the caller's running speed: it comes back clamped, or as 0 at a position limit, so that the
// next small step starts from there.
void SimNodes::step_free(Joint& j, double& v, double h) {
    double vmax = j.regs[65] * 0.06;
    v = std::max(-vmax, std::min(vmax, v));
    j.pos += v * h;
    if (at_limit(j)) v = 0;
    j.speed = v;
    // Switched back to position mode, the drive holds where it stands.
    j.target = j.pos;
}

// Moves the joints of the arm model that are in current mode. They are stepped together because
// the torque each one needs depends on the pose of the whole arm.
void SimNodes::torque_motion(int n) {
    auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - torque_last_).count();
    bool driven[ArmModel::kMaxJoints] = {};
    bool any = false;
    for (int i = 0; i < n; i++) {
        const Joint& j = joints_[i];
        driven[i] = j.state == NodeState::Application && !j.silent && j.enabled && j.regs[kModeReg] == kCurrentMode;
        any = any || driven[i];
    }
    if (!any) {
        // The clock runs on while no joint turns freely, so the first step in current mode does
        // not include the time before it.
        torque_last_ = now;
        return;
    }
    if (dt < kMinStep) return;
    torque_last_ = now;
    dt = std::min(dt, 0.1);
    int steps = (int)std::ceil(dt / kTorqueStep);
    double h = dt / steps;
    const double zero[ArmModel::kMaxJoints] = {};
    for (int s = 0; s < steps; s++) {
        double pos[ArmModel::kMaxJoints] = {}, probe[ArmModel::kMaxJoints] = {};
        double hold[ArmModel::kMaxJoints], moving[ArmModel::kMaxJoints], net[ArmModel::kMaxJoints] = {};
        double inertia[ArmModel::kMaxJoints] = {};
        // The pose is read again for each small step, so the weight follows the moving arm.
        for (int i = 0; i < n; i++) pos[i] = joints_[i].pos;
        // What holds the arm still: its weight (and payload).
        drive_currents(model_, pos, zero, zero, hold);
        for (int i = 0; i < n; i++) {
            if (!driven[i]) continue;
            // The diagonal of the arm's inertia as the drive's current sees it.
            double unit[ArmModel::kMaxJoints] = {}, with[ArmModel::kMaxJoints];
            // The current for 1 deg/s^2 on this joint alone, less the holding current, is its
            // inertia in mA per deg/s^2. It is negative for a joint whose sign is -1. The coupling
            // between joints is left out.
            unit[i] = 1.0;
            drive_currents(model_, pos, zero, unit, with);
            inertia[i] = with[i] - hold[i];
            // A joint without a usable inertia, for example with no torque constant, gets the
            // nominal one, as net is divided by it below.
            if (std::fabs(inertia[i]) < 1e-6) inertia[i] = model_.sign[i] < 0 ? -kNominalInertiaMa : kNominalInertiaMa;
            const Joint& j = joints_[i];
            double ext = model_.nm_per_ma[i] != 0 ? j.external_nm / model_.nm_per_ma[i] : 0.0;
            // What is left to accelerate the joint once its weight is held.
            net[i] = j.current_cmd + j.external + ext - hold[i];
            // At rest: probe friction in the way the torque pushes.
            probe[i] = j.speed != 0 ? j.speed : sgn(net[i] / inertia[i]) * kBreakaway;
        }
        // What the friction (and the speed terms) take at the present speeds.
        drive_currents(model_, pos, probe, zero, moving);
        for (int i = 0; i < n; i++) {
            if (!driven[i]) continue;
            Joint& j = joints_[i];
            double v = j.speed;
            // Converts Nm on the drive side to mA in the controller's sense, hence the sign. At
            // 0.0062 Nm per mA the bearing friction of 0.2 Nm adds about 32 mA.
            double per_nm = model_.nm_per_ma[i] != 0 ? model_.sign[i] / model_.nm_per_ma[i] : 0.0;
            double friction = moving[i] - hold[i] + per_nm * kBearingNm * sgn(probe[i]);
            double damping = per_nm * kDampingNm * v * kDeg;
            if (v == 0) {
                // Static friction holds the joint until the torque exceeds it.
                if (std::fabs(net[i]) <= std::fabs(friction)) continue;
                v = h * (net[i] - friction) / inertia[i];
            } else {
                double nv = v + h * (net[i] - friction - damping) / inertia[i];
                // Friction brings the joint to rest; it does not turn it back.
                bool resting = nv * v <= 0 || (std::fabs(nv) < std::fabs(v) && std::fabs(nv) < kRestSpeed);
                v = resting ? 0.0 : nv;
            }
            step_free(j, v, h);
        }
    }
    for (int i = 0; i < n; i++) {
        if (!driven[i]) continue;
        // The time is used up here, so move() must not count it again.
        joints_[i].last = now;
        filter_speed(joints_[i], dt);
    }
}

// The order matters: free joints are stepped first, then the others move, and only then are the
// currents computed, from one common pose. drive_current reads the result from model_ma.
void SimNodes::arm_dynamics() {
    int n = std::min(dof_, model_.valid ? model_.dof : 0);
    if (n == 0) return;
    double pos[ArmModel::kMaxJoints] = {}, speed[ArmModel::kMaxJoints] = {}, acc[ArmModel::kMaxJoints] = {};
    double ma[ArmModel::kMaxJoints];
    torque_motion(n);
    for (int i = 0; i < n; i++) {
        Joint& j = joints_[i];
        // A joint that is off, silent or still in its bootloader is not moved, but its last pose
        // still loads the rest of the arm.
        if (j.state == NodeState::Application && !j.silent) move(j);
        pos[i] = j.pos;
        speed[i] = j.smooth_speed;
        acc[i] = j.acc;
    }
    drive_currents(model_, pos, speed, acc, ma);
    for (int i = 0; i < n; i++) joints_[i].model_ma = ma[i];
}

int32_t SimNodes::drive_current(int n, const Joint& j) {
    // In current mode the drive reports its command plus the external current, with neither model
    // current nor noise.
    if (j.regs[kModeReg] == kCurrentMode && j.enabled) return j.external + j.current_cmd;
    bool modelled = &j != &second_ && model_.valid && n < model_.dof;
    if (!modelled) {
        double ext = j.external_nm / kNominalNmPerMa;
        return sat32(j.external + ext + j.speed * kCurrentPerSpeed);
    }
    // A disabled drive is held by its brake and draws nothing of its own.
    double own = j.enabled ? j.model_ma : 0.0;
    double ext = model_.nm_per_ma[n] != 0 ? j.external_nm / model_.nm_per_ma[n] : 0.0;
    // The noise is spread evenly over both signs, up to 10 mA each way by default; at 0 no random
    // number is drawn.
    double noise = noise_ma_ > 0 ? std::uniform_real_distribution<double>(-noise_ma_, noise_ma_)(rng_) : 0.0;
    return sat32(j.external + own + ext + noise);
}

void SimNodes::status(int n, Joint& j, uint8_t bus, SimBridge& bridge) {
    uint8_t p[23] = {};
    bool relay = gpio_.level(SimBridge::kRelayChip, SimBridge::kRelayLine) != 0;
    // Kept so that reported_current can return the very value sent, noise included.
    j.reported = drive_current(n, j);
    put32(p, (uint32_t)j.reported);
    // Speed goes out in 1/100 rpm: 6 deg/s is 1 rpm and gives 100, and the default limit of 180
    // deg/s gives 3000.
    put32(p + 4, (uint32_t)sat32(j.speed * 100.0 / 6.0));
    put32(p + 8, (uint32_t)sat32(j.pos * 10000.0));
    put16(p + 12, j.err);
    put16(p + 14, j.voltage);
    put16(p + 16, j.temperature);
    // Bit 0 is the enable; bit 7 also needs the relay, as the brake opens only with both.
    p[18] = (uint8_t)((j.enabled ? 0x01 : 0) | (j.enabled && relay ? 0x80 : 0));
    reply(bridge, status_id(n), bus, p, 23);
}

void SimNodes::write_joint(Joint& j, uint8_t reg, uint32_t value, bool wide) {
    // The last register is refused too, so that a wide write to reg + 1 stays inside the table.
    if (reg >= kRegs - 1) return;
    uint16_t mode_before = j.regs[kModeReg];
    j.regs[reg] = (uint16_t)(value & 0xFFFF);
    if (wide) j.regs[reg + 1] = (uint16_t)(value >> 16);
    bool relay = gpio_.level(SimBridge::kRelayChip, SimBridge::kRelayLine) != 0;
    switch (reg) {
    case 10:
        // Without the relay an enable request leaves the drive disabled. The target is set to the
        // present position, so that a drive does not run off to an old target when it is enabled.
        j.enabled = (value & 0xFFFF) == 1 && relay;
        j.target = j.pos;
        break;
    case 14:
        // Whatever the value, the present position becomes zero, and the target with it so that
        // the joint stays put.
        j.pos = j.target = 0;
        break;
    case 15:
        j.err = 0;
        break;
    case kModeReg:
        // A change of servo mode starts from the joint's present state.
        if (j.regs[kModeReg] != mode_before) {
            j.target = j.pos;
            j.current_cmd = 0;
            j.speed = j.smooth_speed = j.acc = 0;
        }
        break;
    default:
        break;
    }
}

// One register access (a radio slot or a general frame); true when answered.
bool SimNodes::joint_register(Joint& j, int n, uint8_t bus, uint32_t reply_id, const uint8_t* d,
                              int general_len, SimBridge& bridge) {
    // A length of 0 marks a radio slot, which has one more byte in front: size, command, register,
    // value. A general frame starts with the command.
    bool general = general_len > 0;
    uint8_t out[64] = {};
    uint8_t cmd = general ? d[0] : d[1];
    uint8_t reg = general ? d[1] : d[2];
    const uint8_t* value = general ? d + 2 : d + 3;
    if (cmd == 0x01) {
        // At most 30 registers, so that 2 + 60 bytes fit into out.
        int count = std::max(1, std::min<int>(general ? d[2] : d[3], 30));
        out[0] = 0x01;
        out[1] = reg;
        // Register 3 goes out high byte first, unlike the others: 0x0102 is sent as 01 02.
        if (reg == 3) {
            out[2] = (uint8_t)(j.regs[3] >> 8);
            out[3] = (uint8_t)(j.regs[3] & 0xFF);
            count = 1;
        } else {
            // Registers past the end of the table read as 0.
            for (int k = 0; k < count; k++) put16(out + 2 + 2 * k, reg + k < kRegs ? j.regs[reg + k] : 0);
        }
        reply(bridge, reply_id, bus, out, (uint8_t)(2 + 2 * count));
        return true;
    }
    if (cmd == 0x02) {
        // Four value bytes are taken from a general frame of 6 bytes or from a slot whose first
        // byte is 0x06; otherwise there are two.
        bool wide = general ? general_len == 6 : d[0] == 0x06;
        uint32_t v = (uint32_t)value[0] | ((uint32_t)value[1] << 8);
        if (wide) v |= ((uint32_t)value[2] << 16) | ((uint32_t)value[3] << 24);
        write_joint(j, reg, v, wide);
        out[0] = 0x02;
        out[1] = reg;
        reply(bridge, reply_id, bus, out, 3);
        (void)n;
        return true;
    }
    return false;
}

void SimNodes::joint_frame(int n, Joint& j, uint8_t bus, const CanFdDataCmd& f, SimBridge& bridge) {
    if (j.silent || j.state == NodeState::Off) return;
    const uint8_t* d = f.data;
    uint32_t general_id = (uint32_t)n + 1;
    uint32_t general_reply = 0x101u + (uint32_t)n;
    // Update frames are looked at first, in BootWait as well as in Application. The second bus's
    // joint has no update state and skips this.
    if (&j != &second_ && joint_update_frame(n, j, f, bridge)) return;
    if (j.state == NodeState::BootWait) {
        // An announcement waits for the next frame, since nodes act only when one arrives.
        if (j.announce) {
            const uint8_t hello[3] = {0x02, kBootReg, 0x05};
            reply(bridge, general_reply, bus, hello, 3);
            j.announce = false;
        }
        if (f.can_id == general_id && f.len == 3 && d[0] == 0x02 && d[1] == kBootReg && d[2] == 0x00) {
            j.state = NodeState::Application;
            // The time spent in the bootloader must not count as motion.
            j.last = std::chrono::steady_clock::now();
            const uint8_t ack[3] = {0x02, kBootReg, 0x00};
            reply(bridge, general_reply, bus, ack, 3);
        }
        // A waiting node answers nothing but its release, so its status frames are missing until
        // then.
        return;
    }
    move(j);
    bool second = bus == 2;
    switch (f.can_id) {
    case 0x7F: {
        uint8_t sel = d[23];
        // On bus 1 the joints all answer. On bus 2 a joint answers only when selected: index 3 by
        // 10, or by 15 for all.
        if (!second || sel == 7 + n || sel == 15) status(n, j, bus, bridge);
        return;
    }
    case 0x2F: {
        const uint8_t* slot = d + 8 * n;
        bool filled = n < 7 && std::memcmp(slot, kEmptyPosSlot, 8) != 0;
        // Bit 6 of the selector is ignored: 74 without 64 is 10 and addresses index 3.
        bool addressed = filled && (!second || (d[63] & ~64) == 7 + n);
        // Targets come in 1/10000 degree, so 900000 is 90 degrees. A disabled drive ignores them
        // but still answers.
        if (addressed && j.enabled && j.regs[kModeReg] == kPositionMode) j.target = get32(slot) / 10000.0;
        if (!second || addressed) status(n, j, bus, bridge);
        return;
    }
    case 0x4F:
        // Four bytes per joint, in mA.
        if (n < 7 && j.enabled && j.regs[kModeReg] == kCurrentMode) j.current_cmd = get32(d + 4 * n);
        status(n, j, bus, bridge);
        return;
    case 0x0F: {
        uint8_t sel = d[63];
        // Register slots are answered by the selected joint alone, or by each joint with a filled
        // slot when the selector is 15.
        if (n >= 7 || (sel != 7 + n && sel != 15)) return;
        const uint8_t* slot = d + 7 * n;
        static const uint8_t kFree[7] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        if (std::memcmp(slot, kFree, 7) == 0) return;
        joint_register(j, n, bus, register_id(n), slot, 0, bridge);
        return;
    }
    default:
        break;
    }
    if (f.can_id == general_id) {
        // A release sent to a joint that already runs is acknowledged again, so repeating it does
        // no harm.
        if (f.len == 3 && d[0] == 0x02 && d[1] == kBootReg) {
            const uint8_t ack[3] = {0x02, kBootReg, 0x00};
            reply(bridge, general_reply, bus, ack, 3);
            return;
        }
        joint_register(j, n, bus, general_reply, d, f.len, bridge);
    }
}

// The lift shares the motion, registers and boot release of a joint but has its own frames for
// target and state.
void SimNodes::lift_frame(const CanFdDataCmd& f, SimBridge& bridge) {
    Joint& j = second_;
    int m = second_m_;
    if (j.silent || j.state == NodeState::Off) return;
    const uint8_t* d = f.data;
    if (j.state == NodeState::BootWait) {
        joint_frame(m, j, 2, f, bridge); // same boot release as a joint
        return;
    }
    move(j);
    // Sets the target and answers with current, speed, position, enable and error. A disabled lift
    // keeps its old target and still answers.
    if (f.can_id == 0x201u + (uint32_t)m && f.len == 4) {
        if (j.enabled) j.target = get32(d) / 10000.0;
        uint8_t p[15] = {};
        put32(p, (uint32_t)drive_current(m, j));
        put32(p + 4, (uint32_t)sat32(j.speed * 100.0 / 6.0));
        put32(p + 8, (uint32_t)sat32(j.pos * 10000.0));
        p[12] = j.enabled ? 1 : 0;
        put16(p + 13, j.err);
        reply(bridge, 0x501u + (uint32_t)m, 2, p, 15);
        return;
    }
    if (f.can_id == 0x601u + (uint32_t)m) {
        uint8_t p[16] = {};
        put16(p, j.err);
        put16(p + 2, j.voltage);
        put16(p + 4, j.temperature);
        p[6] = j.enabled ? 1 : 0;
        p[7] = j.enabled ? 1 : 0;
        put32(p + 8, (uint32_t)sat32(j.pos * 10000.0));
        put32(p + 12, (uint32_t)drive_current(m, j));
        reply(bridge, 0x701u + (uint32_t)m, 2, p, 16);
        return;
    }
    // Register access works as for a joint, under the same general id.
    if (f.can_id == (uint32_t)m + 1) joint_frame(m, j, 2, f, bridge);
}

void SimNodes::write_tool(uint8_t reg, uint16_t value) {
    if (reg >= kToolRegs) return;
    Tool& t = tool_;
    t.regs[reg] = value;
    // The action is only timed: tool_status counts the frames down and then sets register 42, or
    // 67 for the hand.
    if (reg >= 38 && reg <= 41) t.gripper_countdown = kActionFrames;
    if (reg == 66 || (reg >= 160 && reg <= 166)) t.hand_countdown = kActionFrames;
    if (reg == 93 && value == 0) t.modbus_waiting = 0;
    // A value in register 92 sends a Modbus request of that many bytes. The answer is ready at
    // once, in the 32 bytes from register 112.
    if (reg == 92 && value > 0) {
        std::vector<uint8_t> answer = t.modbus_reply;
        if (answer.empty()) {
            // With no prepared answer the request is echoed from register 96 on, low byte first: 3
            // bytes are the two of 96 and the low one of 97.
            for (int k = 0; k < value && k < 32; k++) {
                uint16_t w = t.regs[96 + k / 2];
                answer.push_back((uint8_t)(k % 2 ? w >> 8 : w & 0xFF));
            }
        }
        if (answer.size() > 32) answer.resize(32);
        // Clears what a longer earlier answer left behind.
        std::memset(&t.regs[112], 0, 32);
        if (!answer.empty()) std::memcpy(&t.regs[112], answer.data(), answer.size());
        t.modbus_waiting = (uint8_t)answer.size();
    }
}

// Carries out the request, if there is one, before it builds the status, so the answer already
// shows the effect of a write.
void SimNodes::tool_status(uint32_t can_id, const uint8_t* request, SimBridge& bridge) {
    Tool& t = tool_;
    uint8_t p[64] = {};
    if (request != nullptr && request[0] == 2) {
        // At most two registers are written per request.
        int count = std::min<int>(request[2], 2);
        for (int k = 0; k < count; k++) {
            write_tool((uint8_t)(request[1] + k), (uint16_t)(request[3 + 2 * k] | (request[4 + 2 * k] << 8)));
        }
    } else if (request != nullptr && request[0] == 1) {
        int reg = request[1];
        // 28 registers fill the 64 bytes after the 8 of the header; the count is also cut at the
        // end of the table.
        int count = std::min<int>({request[2], 28, kToolRegs - reg});
        p[5] = 1;
        p[6] = (uint8_t)reg;
        if (reg == 3) {
            p[8] = (uint8_t)(t.regs[3] >> 8);
            p[9] = (uint8_t)(t.regs[3] & 0xFF);
        } else if (reg == 112) {
            // Here the count is in bytes, as the registers hold a Modbus answer.
            std::memcpy(p + 8, &t.regs[112], (size_t)std::min<int>(request[2], 32));
        } else {
            for (int k = 0; k < count; k++) put16(p + 8 + 2 * k, t.regs[reg + k]);
        }
    }
    // One count per answered status frame, the one that started the action included.
    if (t.gripper_countdown > 0 && --t.gripper_countdown == 0) t.regs[42] = 1;
    if (t.hand_countdown > 0 && --t.hand_countdown == 0) t.regs[67] = 1;
    // The done flags and the lowest bits of registers 30 and 29 share the byte with the inputs;
    // set_tool_inputs uses the other four bits.
    p[1] = (uint8_t)(t.inputs | (t.regs[67] ? 0x02 : 0) | (t.regs[42] ? 0x04 : 0) |
                     (t.regs[30] & 1 ? 0x40 : 0) | (t.regs[29] & 1 ? 0x80 : 0));
    p[3] = t.modbus_waiting;
    reply(bridge, can_id, 1, p, 64);
}

void SimNodes::tool_frame(const CanFdDataCmd& f, SimBridge& bridge) {
    Tool& t = tool_;
    if (t.state == NodeState::Off) return;
    const uint8_t* d = f.data;
    // Comes before the state check, because an update may begin in any state but Off.
    if (tool_update_frame(f, bridge)) return;
    if (f.can_id == kToolNode) {
        if (f.len == 4 && d[0] == 0x02 && d[1] == kToolBootReg) {
            // The release gets no answer of its own; the tool shows up with its next status.
            if (d[2] == 0x00) t.state = NodeState::Application;
        } else if (t.state == NodeState::Application && d[0] == 0x02 && f.len >= 4) {
            write_tool(d[1], (uint16_t)(d[2] | (d[3] << 8)));
        }
        return;
    }
    if (t.state != NodeState::Application) return;
    // Where the tool's request and its selector lie depends on the frame, since the joints' slots
    // take up the space before them.
    int area, sel_at;
    uint32_t reply_id = 0x87;
    switch (f.can_id) {
    case 0x7F: area = 0, sel_at = 23; break;
    case 0x2F: area = 56, sel_at = 63; break;
    case 0x4F: area = 28, sel_at = 47; break;
    case 0x0F: area = 50, sel_at = 63, reply_id = 0xF7; break;
    default: return;
    }
    uint8_t s = d[sel_at] & 0x0F;
    // Selectors 2 and 15 address the tool. Without a request it still sends its status.
    const uint8_t* request = (s == 2 || s == 15) ? d + area : nullptr;
    tool_status(reply_id, request, bridge);
}

bool SimNodes::block_acknowledged(Update& u, const uint8_t* data) {
    u.image.insert(u.image.end(), data, data + 64);
    // Blocks are numbered from 0. The one named by the fault is stored like the others and only
    // its acknowledgement is withheld.
    return u.blocks++ != update_faults_.missing_block_ack;
}

bool SimNodes::joint_update_frame(int n, Joint& j, const CanFdDataCmd& f, SimBridge& bridge) {
    Update& u = joint_updates_[n];
    uint32_t node = (uint32_t)n + 1;
    uint32_t reply_id = 0x100u + node;
    const uint8_t* d = f.data;
    // Data blocks have their own id: 0x7F1 for index 0, answered on 0x101. Outside a transfer they
    // are swallowed without an answer.
    if (f.can_id == 0x7F0u + node) {
        if (!u.receiving) return true;
        if (block_acknowledged(u, d)) {
            const uint8_t ack[3] = {0x02, kBootReg, 0x05};
            reply(bridge, reply_id, 1, ack, 3);
        }
        return true;
    }
    if (f.can_id != node || f.len != 3 || d[0] != 0x02 || d[1] != kBootReg) return false;
    // A drive enters an update only from its bootloader, right after power-up.
    if (d[2] == 0x06 && j.state == NodeState::BootWait) {
        if (update_faults_.no_handshake) return true;
        u.receiving = true;
        u.blocks = 0;
        u.image.clear();
        const uint8_t ready[3] = {0x02, kBootReg, 0x02};
        reply(bridge, reply_id, 1, ready, 3);
        return true;
    }
    if (d[2] == 0x03 && u.receiving) {
        // With this fault the drive stays in the transfer and keeps its old firmware record.
        if (update_faults_.no_start_reply) return true;
        u.receiving = false;
        // The image becomes the firmware only at the start command, so an aborted transfer leaves
        // the firmware record alone.
        u.firmware = u.image;
        j.state = NodeState::Application;
        j.last = std::chrono::steady_clock::now();
        const uint8_t started[3] = {0x02, kBootReg, 0x03};
        reply(bridge, reply_id, 1, started, 3);
        return true;
    }
    return false;
}

// The tool board restarts into its bootloader on request, from any state.
bool SimNodes::tool_update_frame(const CanFdDataCmd& f, SimBridge& bridge) {
    Tool& t = tool_;
    Update& u = tool_update_;
    const uint8_t* d = f.data;
    // The tool's answers have a fourth byte, and the fault makes it nonzero in all of them.
    const uint8_t last = update_faults_.wrong_fourth_byte ? 0x01 : 0x00;
    if (f.can_id == 0x7FE) {
        if (!u.receiving) return true;
        if (block_acknowledged(u, d)) {
            const uint8_t ack[4] = {0x02, kToolBootReg, 0x05, last};
            reply(bridge, 0x1FE, 1, ack, 4);
        }
        return true;
    }
    if (f.can_id != kToolNode || f.len != 4 || d[0] != 0x02 || d[1] != kToolBootReg) return false;
    if (d[2] == 0x06) {
        if (update_faults_.no_handshake) return true;
        // From here on the tool sends no status until the start command or a release brings the
        // application back.
        t.state = NodeState::BootWait;
        u.receiving = true;
        u.blocks = 0;
        u.image.clear();
        const uint8_t ready[4] = {0x02, kToolBootReg, 0x02, last};
        reply(bridge, 0x1FE, 1, ready, 4);
        return true;
    }
    if (d[2] == 0x03 && u.receiving) {
        if (update_faults_.no_start_reply) return true;
        u.receiving = false;
        u.firmware = u.image;
        t.state = NodeState::Application;
        const uint8_t started[4] = {0x02, kToolBootReg, 0x03, last};
        reply(bridge, 0x1FE, 1, started, 4);
        return true;
    }
    return false;
}

void SimNodes::set_update_faults(const UpdateFaults& faults) {
    std::lock_guard<std::mutex> lock(mtx_);
    update_faults_ = faults;
}

std::vector<uint8_t> SimNodes::joint_image(int n) const {
    std::lock_guard<std::mutex> lock(mtx_);
    return n >= 0 && n < kMaxJoints ? joint_updates_[n].image : std::vector<uint8_t>();
}

std::vector<uint8_t> SimNodes::tool_image() const {
    std::lock_guard<std::mutex> lock(mtx_);
    return tool_update_.image;
}

std::vector<uint8_t> SimNodes::joint_firmware(int n) const {
    std::lock_guard<std::mutex> lock(mtx_);
    return n >= 0 && n < kMaxJoints ? joint_updates_[n].firmware : std::vector<uint8_t>();
}

std::vector<uint8_t> SimNodes::tool_firmware() const {
    std::lock_guard<std::mutex> lock(mtx_);
    return tool_update_.firmware;
}

void SimNodes::on_frame(const CanFdDataCmd& frame, SimBridge& bridge) {
    std::lock_guard<std::mutex> lock(mtx_);
    // The power line is looked at only here, so joint() and tool_state() show a change of power
    // after the next frame.
    power_check();
    if (!powered_) return;
    if (frame.com == 1) {
        // Runs before the frame is handed out, so that the joints report currents of the same
        // pose.
        arm_dynamics();
        tool_frame(frame, bridge);
        for (int n = 0; n < dof_; n++) joint_frame(n, joints_[n], 1, frame, bridge);
    } else if (frame.com == 2) {
        if (second_kind_ == SecondBus::Lift) lift_frame(frame, bridge);
        if (second_kind_ == SecondBus::Joint) joint_frame(second_m_, second_, 2, frame, bridge);
    }
}

void SimNodes::set_arm_model(const ArmModel& model) {
    std::lock_guard<std::mutex> lock(mtx_);
    model_ = model;
}

void SimNodes::set_current_noise(double milliamp, uint32_t seed) {
    std::lock_guard<std::mutex> lock(mtx_);
    // Seeding again makes the noise repeat from this call on.
    noise_ma_ = std::max(0.0, milliamp);
    rng_.seed(seed);
}

void SimNodes::set_dof(int dof) {
    std::lock_guard<std::mutex> lock(mtx_);
    dof_ = std::max(0, std::min(dof, kMaxJoints));
}

void SimNodes::set_second_bus(SecondBus kind, int m) {
    std::lock_guard<std::mutex> lock(mtx_);
    second_kind_ = kind;
    // Index 6 is the highest that still has a slot in the shared frames.
    second_m_ = std::max(0, std::min(m, 6));
    // The node is set up afresh but keeps its boot state, so it can be configured while powered.
    NodeState state = second_.state;
    defaults(second_, second_m_);
    second_.state = state;
}

void SimNodes::set_boot_to_application(bool on) {
    std::lock_guard<std::mutex> lock(mtx_);
    boot_to_app_ = on;
}

void SimNodes::reset() {
    std::lock_guard<std::mutex> lock(mtx_);
    // With the power line still on, the next frame is then handled as a power-up.
    powered_ = false;
    boot_to_app_ = false;
    dof_ = 6;
    for (int n = 0; n < kMaxJoints; n++) defaults(joints_[n], n);
    second_kind_ = SecondBus::None;
    second_m_ = 0;
    defaults(second_, 0);
    tool_ = Tool();
    update_faults_ = UpdateFaults();
    model_ = ArmModel();
    noise_ma_ = kNoiseMa;
    rng_.seed(kNoiseSeed);
    for (Update& u : joint_updates_) u = Update();
    tool_update_ = Update();
}

JointView SimNodes::joint(int n) const {
    std::lock_guard<std::mutex> lock(mtx_);
    // An index out of range shows the nearest joint, whereas the setters below ignore it.
    const Joint& j = joints_[std::max(0, std::min(n, kMaxJoints - 1))];
    JointView v;
    v.state = j.state;
    v.enabled = j.enabled;
    v.brake_released = j.enabled && gpio_.level(SimBridge::kRelayChip, SimBridge::kRelayLine) != 0;
    v.pos = j.pos;
    v.target = j.target;
    v.speed = j.speed;
    v.err = j.err;
    std::memcpy(v.regs, j.regs, sizeof(v.regs));
    return v;
}

JointView SimNodes::second_bus_joint() const {
    std::lock_guard<std::mutex> lock(mtx_);
    JointView v;
    v.state = second_.state;
    v.enabled = second_.enabled;
    // On this bus the view takes the brake from the enable alone, without the relay.
    v.brake_released = second_.enabled;
    v.pos = second_.pos;
    v.target = second_.target;
    v.speed = second_.speed;
    v.err = second_.err;
    std::memcpy(v.regs, second_.regs, sizeof(v.regs));
    return v;
}

// Locks, drops an index out of range and runs the body on j. Its bare return fits void methods
// only, so reported_current spells the steps out.
#define SIM_JOINT_KNOB(body)                                     \
    std::lock_guard<std::mutex> lock(mtx_);                      \
    if (n < 0 || n >= kMaxJoints) return;                        \
    Joint& j = joints_[n];                                       \
    body

void SimNodes::set_joint_err(int n, uint16_t err) { SIM_JOINT_KNOB(j.err = err;) }
void SimNodes::set_joint_silent(int n, bool silent) { SIM_JOINT_KNOB(j.silent = silent;) }
void SimNodes::set_joint_temperature(int n, uint16_t t) { SIM_JOINT_KNOB(j.temperature = t;) }
void SimNodes::set_joint_voltage(int n, uint16_t v) { SIM_JOINT_KNOB(j.voltage = v;) }
void SimNodes::set_external_current(int n, int32_t ma) { SIM_JOINT_KNOB(j.external = ma;) }
void SimNodes::set_external_torque(int n, double nm) { SIM_JOINT_KNOB(j.external_nm = nm;) }
int32_t SimNodes::reported_current(int n) const {
    std::lock_guard<std::mutex> lock(mtx_);
    return n >= 0 && n < kMaxJoints ? joints_[n].reported : 0;
}
// joint_frame sends the announcement with the next frame it sees in BootWait.
void SimNodes::announce_boot(int n) { SIM_JOINT_KNOB(j.announce = true;) }

#undef SIM_JOINT_KNOB

NodeState SimNodes::tool_state() const {
    std::lock_guard<std::mutex> lock(mtx_);
    return tool_.state;
}

uint16_t SimNodes::tool_register(int reg) const {
    std::lock_guard<std::mutex> lock(mtx_);
    return reg >= 0 && reg < kToolRegs ? tool_.regs[reg] : 0;
}

void SimNodes::set_tool_register(int reg, uint16_t value) {
    std::lock_guard<std::mutex> lock(mtx_);
    if (reg >= 0 && reg < kToolRegs) tool_.regs[reg] = value;
}

void SimNodes::set_tool_inputs(bool di0, bool di1, bool key_teach, bool key_trajectory) {
    std::lock_guard<std::mutex> lock(mtx_);
    tool_.inputs = (uint8_t)((di1 ? 0x01 : 0) | (di0 ? 0x08 : 0) | (key_trajectory ? 0x10 : 0) |
                             (key_teach ? 0x20 : 0));
}

void SimNodes::set_tool_forces(const double forces[6]) {
    std::lock_guard<std::mutex> lock(mtx_);
    for (int i = 0; i < 6; i++) {
        // Thousandths in two registers, low word first: 1.5 is stored as 1500 in 197 and 0 in 198.
        uint32_t v = (uint32_t)sat32(forces[i] * 1000.0);
        tool_.regs[197 + 2 * i] = (uint16_t)(v & 0xFFFF);
        tool_.regs[198 + 2 * i] = (uint16_t)(v >> 16);
    }
}

void SimNodes::set_modbus_reply(const std::vector<uint8_t>& reply_bytes) {
    std::lock_guard<std::mutex> lock(mtx_);
    // An empty reply brings back the echo in write_tool.
    tool_.modbus_reply = reply_bytes;
}

} // namespace qv_sim
