// The nodes behind the simulated bridge: the arm joints and the tool board
// on the first bus, and one optional lift or expansion joint on the second.
// They answer as the bus protocol defines; their inner working is ours.
#ifndef SIM_NODES_H
#define SIM_NODES_H

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <vector>

#include "sim_bridge.h"
#include "sim_dynamics.h"
#include "sim_gpio.h"

namespace qv_sim {

enum class NodeState { Off, BootWait, Application };

// What a test can see of one drive.
struct JointView {
    NodeState state;
    bool enabled;
    bool brake_released;
    double pos;    // degrees, in the drive's own sign
    double target; // degrees
    double speed;  // degrees per second
    uint16_t err;
    uint16_t reg(int r) const { return regs[r]; }
    uint16_t regs[128];
};

class SimNodes : public SimBusDevice {
public:
    static constexpr int kMaxJoints = 10;
    static constexpr int kRegs = 128;
    static constexpr int kToolRegs = 215;
    // Logic power of every node: gpiochip1, line 0.
    static constexpr int kPowerChip = 1;
    static constexpr int kPowerLine = 0;
    // Status frames a gripper or hand action takes to finish.
    static constexpr int kActionFrames = 5;
    // The error code a drive raises when it stops at its position limit.
    static constexpr uint16_t kLimitErr = 0x0100;

    enum class SecondBus { None, Lift, Joint };

    explicit SimNodes(const SimGpio& gpio);
    void on_frame(const CanFdDataCmd& frame, SimBridge& bridge) override;

    // Arm joints 0..dof-1 answer; higher node ids never do.
    void set_dof(int dof);
    // One lift or expansion joint with node index m (0..6) on the second bus.
    void set_second_bus(SecondBus kind, int m);
    // Nodes power up straight into their application, skipping the bootloader.
    void set_boot_to_application(bool on);
    // Every node back to its defaults and off; knobs cleared.
    void reset();

    // ---- joint knobs ----
    JointView joint(int n) const;
    JointView second_bus_joint() const;
    void set_joint_err(int n, uint16_t err);
    void set_joint_silent(int n, bool silent);
    void set_joint_temperature(int n, uint16_t tenth_degree);
    void set_joint_voltage(int n, uint16_t centivolt);
    // Motor current added to the drive's own, as an external torque would;
    // in current servo mode it turns the joint as that torque does.
    void set_external_current(int n, int32_t milliamp);
    // An external torque on joint n, in Nm, converted as the drive's own torque;
    // in current servo mode it turns the joint.
    void set_external_torque(int n, double nm);
    // The arm whose dynamics the drives feel; an invalid model leaves the
    // current proportional to speed.
    void set_arm_model(const ArmModel& model);
    // Uniform noise of +-milliamp on every modelled current, from a fixed seed.
    void set_current_noise(double milliamp, uint32_t seed);
    // The current joint n reported last, mA.
    int32_t reported_current(int n) const;
    // A node in its bootloader announces itself with [02 49 05] once.
    void announce_boot(int n);

    // ---- bus bootloaders (joints: boot register 73, tool board: 24) ----
    struct UpdateFaults {
        bool no_handshake = false;   // the handshake request is not answered
        int missing_block_ack = -1;  // this image block (0 first) is taken but not acknowledged
        bool wrong_fourth_byte = false; // the tool board's replies end in 01 instead of 00
        bool no_start_reply = false; // the start request is not answered
    };
    void set_update_faults(const UpdateFaults& faults);
    // The image blocks received since the last handshake, padding included.
    std::vector<uint8_t> joint_image(int n) const;
    std::vector<uint8_t> tool_image() const;
    // The image the last start request installed; empty when none did.
    std::vector<uint8_t> joint_firmware(int n) const;
    std::vector<uint8_t> tool_firmware() const;

    // ---- tool-board knobs ----
    NodeState tool_state() const;
    uint16_t tool_register(int reg) const;
    void set_tool_register(int reg, uint16_t value);
    void set_tool_inputs(bool di0, bool di1, bool key_teach, bool key_trajectory);
    // Six forces in newtons (newton metres), reported ×1000.
    void set_tool_forces(const double forces[6]);
    // The reply the Modbus device gives; empty: an echo of the request.
    void set_modbus_reply(const std::vector<uint8_t>& reply);

private:
    struct Joint {
        NodeState state = NodeState::Off;
        uint16_t regs[kRegs] = {};
        bool enabled = false;
        double pos = 0, target = 0, speed = 0;
        int32_t current_cmd = 0, external = 0;
        double external_nm = 0;
        double smooth_speed = 0, acc = 0; // deg/s, deg/s^2, low-passed as a drive's estimate
        double model_ma = 0;
        int32_t reported = 0;
        uint16_t err = 0, voltage = 4800, temperature = 350;
        bool silent = false;
        bool announce = false;
        std::chrono::steady_clock::time_point last{};
    };
    struct Tool {
        NodeState state = NodeState::Off;
        uint16_t regs[kToolRegs] = {};
        int gripper_countdown = 0, hand_countdown = 0;
        uint8_t inputs = 0; // status-frame bits 0, 3, 4, 5
        std::vector<uint8_t> modbus_reply;
        uint8_t modbus_waiting = 0;
    };

    void power_check();
    void defaults(Joint& j, int n);
    void move(Joint& j);
    void filter_speed(Joint& j, double dt);
    // An arm joint whose motion the arm model drives.
    bool modelled(const Joint& j) const;
    // One step at speed v of a joint free of position control; v is zeroed at a limit.
    void step_free(Joint& j, double& v, double h);
    // Holds a joint past its position-limit registers at the limit, with the
    // limit error; true when it was past.
    bool at_limit(Joint& j);
    // Arm joints in current servo mode accelerate from their commanded and
    // external torques against the arm's weight and friction.
    void torque_motion(int n);
    // Moves the arm joints together and gives each the current its dynamics need.
    void arm_dynamics();
    int32_t drive_current(int n, const Joint& j);
    void joint_frame(int n, Joint& j, uint8_t bus, const CanFdDataCmd& f, SimBridge& bridge);
    void lift_frame(const CanFdDataCmd& f, SimBridge& bridge);
    void tool_frame(const CanFdDataCmd& f, SimBridge& bridge);
    // general_len: length of a general frame; 0 for a radio slot.
    bool joint_register(Joint& j, int n, uint8_t bus, uint32_t reply_id, const uint8_t* slot,
                        int general_len, SimBridge& bridge);
    void write_joint(Joint& j, uint8_t reg, uint32_t value, bool wide);
    void write_tool(uint8_t reg, uint16_t value);
    void status(int n, Joint& j, uint8_t bus, SimBridge& bridge);
    void tool_status(uint32_t can_id, const uint8_t* request, SimBridge& bridge);
    static void reply(SimBridge& bridge, uint32_t can_id, uint8_t bus, const uint8_t* data,
                      uint8_t len);

    // One bus bootloader's transfer; kept across power cycles.
    struct Update {
        bool receiving = false;
        int blocks = 0;
        std::vector<uint8_t> image;
        std::vector<uint8_t> firmware;
    };
    // Handles a bootloader frame of joint n (node n + 1); true when it was one.
    bool joint_update_frame(int n, Joint& j, const CanFdDataCmd& f, SimBridge& bridge);
    bool tool_update_frame(const CanFdDataCmd& f, SimBridge& bridge);
    bool block_acknowledged(Update& u, const uint8_t* data);

    const SimGpio& gpio_;
    mutable std::mutex mtx_;
    UpdateFaults update_faults_;
    Update joint_updates_[kMaxJoints];
    Update tool_update_;
    bool powered_ = false;
    bool boot_to_app_ = false;
    int dof_ = 6;
    Joint joints_[kMaxJoints];
    ArmModel model_;
    std::chrono::steady_clock::time_point torque_last_{};
    double noise_ma_ = 0;
    std::mt19937 rng_;
    Tool tool_;
    SecondBus second_kind_ = SecondBus::None;
    int second_m_ = 0;
    Joint second_;
};

} // namespace qv_sim

#endif // SIM_NODES_H
