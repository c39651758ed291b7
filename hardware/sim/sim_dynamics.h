// The arm's own dynamics as the simulated drives feel them: a snapshot of the
// robot model the controller selected, and the motor current each drive
// draws for a motion of the simulated joints.
#ifndef SIM_DYNAMICS_H
#define SIM_DYNAMICS_H

namespace qv_sim {

struct ArmModel {
    static constexpr int kMaxJoints = 7;
    bool valid = false;
    int dof = 0;
    // Modified-DH links: Rx(alpha) Tx(a) Rz(q) Tz(d).
    struct Link {
        double ca, sa, a, d;
    } links[kMaxJoints] = {};
    double link_params[10 * kMaxJoints] = {}; // Ixx Ixy Ixz Iyy Iyz Izz mcx mcy mcz m
    double gravity[3] = {0, 0, -9.81};
    // Payload at the flange origin: mass, first moments, inertia about the origin.
    bool load = false;
    double load_m = 0, load_h[3] = {}, load_I[6] = {};
    double offset[kMaxJoints] = {}; // controller angle (rad) to model angle
    double sign[kMaxJoints] = {};   // drive angle to controller angle
    // Joint torque (Nm) to drive current (mA) as the controller reads it back:
    // ma = (link_gain tau_link + load_gain tau_load + rotor ddq + friction + tau_ext) / nm_per_ma.
    double link_gain[kMaxJoints] = {}, load_gain[kMaxJoints] = {};
    double rotor[kMaxJoints] = {};    // reflected rotor inertia, kg m^2
    double friction_gain[kMaxJoints] = {};
    double fc[kMaxJoints] = {}, fv[kMaxJoints] = {}; // Coulomb Nm, viscous Nm s/rad
    // Friction through the library's law (identified arms) instead of fc/fv.
    bool library_friction = false;
    int friction_type = 0;
    double friction_record[kMaxJoints][5] = {};
    double load_factor[kMaxJoints] = {};
    double velocity_scale = 1.0; // the model's speed per joint speed
    double nm_per_ma[kMaxJoints] = {};
};

// Reads the model the controller configured in the algorithm library. Call
// it from the thread that configures the arm, never while the motion thread
// may run the dynamics: the library's identification query refreshes its
// own tables. Invalid for a type without data. Every joint counts as turning
// the drive's way; the caller sets sign[] from the controller's directions.
ArmModel arm_model_from_store();

// Newton-Euler over the model's chain. q, dq, ddq in model rad; ddq may be null.
void rne(const ArmModel& m, const double* q, const double* dq, const double* ddq, double* tau_link,
         double* tau_load);

// Drive currents (mA, in the controller's joint sense) for drive angles (deg),
// speeds (deg/s) and accelerations (deg/s^2), without any external torque.
void drive_currents(const ArmModel& m, const double* pos, const double* speed, const double* acc,
                    double* ma);

} // namespace qv_sim

#endif // SIM_DYNAMICS_H
