/*
 * Turns a motion of the simulated joints into the motor currents their drives would report.
 * arm_model_from_store copies geometry, link parameters, gravity, payload and drive constants from
 * the algorithm library into an ArmModel. drive_currents then works from that snapshot: it
 * converts drive degrees to model radians, lets rne find the link and payload torques, adds rotor
 * inertia and friction, and divides by the torque constant of each joint. The drive constants come
 * either from the tables here or, for other arms and for dynamics model type 2, from the
 * identified data together with the library's friction law.
 */
#include "sim_dynamics.h"

#include <cmath>
#include <cstring>

#include "dyn_data.h"
#include "dyn_friction.h"
#include "libalgo_interface.h"

namespace qv_sim {
namespace {

constexpr double kDeg = M_PI / 180.0;

// The drive constants the controller's current-based check assumes for the
// arms it covers; the drives of the ideal arm have exactly these.
struct DriveVariant {
    int joints;
    double ratio[7];
    double nm_per_ma[7]; // motor side
    // D ends up in nm_per_ma and divides the current, while G multiplies the link torque but not
    // the payload torque. For the second joint of kArm65, nm_per_ma is 2 * 100 * 6.2e-5 = 0.0124,
    // so 6.2 Nm from the links draws 2 * 6.2 / 0.0124 = 1000 mA and 6.2 Nm from the payload draws
    // 500 mA.
    double D[7], G[7];   // the check's scales of measured and of modelled link torque
    double rotor[7];
    // fv and fc are the fallback for an identified coefficient that is not below friction_range or
    // not above -5.
    double fv[7], fc[7], friction_range[7];
    double friction_gain;
    bool flip_second; // the arm model's second joint turns the other way
};

const DriveVariant kArm65 = {6,
                             {100, 100, 100, 80, 80, 80, 0},
                             {6.2e-5, 6.2e-5, 6.67e-5, 6.67e-5, 6.67e-5, 6.67e-5, 0},
                             {1, 2, 1, 1, 1, 1, 0},
                             {1, 2, 2, 1, 2, 1, 0},
                             {0.001161919, 0.001132358, 3.83681e-4, 1.58361e-4, 1.58361e-4, 1.58361e-4, 0},
                             {3.68214, 4.83444, 3.69287, 2.88962, 2.42942, 2.0931, 0},
                             {1.67079, 11.155, 8.18641, 1.82793, 1.6443, 1.00369, 0},
                             {20, 20, 15, 15, 10, 10, 10},
                             0.5,
                             false};
const DriveVariant kArm63 = {6,
                             {100, 100, 80, 80, 80, 80, 0},
                             {6.2e-5, 6.2e-5, 6.67e-5, 6.67e-5, 6.67e-5, 6.67e-5, 0},
                             {1, 2, 1, 1, 1, 1, 0},
                             {1, 2, 2, 1, 2, 1, 0},
                             {0.001161919, 0.001132358, 3.83681e-4, 1.58361e-4, 1.58361e-4, 1.58361e-4, 0},
                             {3.68214, 4.83444, 3.69287, 2.88962, 2.42942, 2.0931, 0},
                             {1.67079, 11.155, 8.18641, 1.82793, 1.6443, 1.00369, 0},
                             {20, 20, 15, 15, 10, 10, 10},
                             0.5,
                             true};
const DriveVariant kArm75 = {7,
                             {100, 100, 80, 80, 80, 80, 80},
                             {6.2e-5, 6.2e-5, 6.67e-5, 6.67e-5, 6.67e-5, 6.67e-5, 6.67e-5},
                             {1, 2, 1, 1, 1, 1, 1},
                             {1, 2, 2, 1, 1, 1, 1},
                             {0.001161919, 0.001132358, 3.83681e-4, 1.58361e-4, 1.58361e-4, 1.58361e-4,
                              1.58361e-4},
                             {4.15244, 3.49429, 4.4434, 6.35863, 2.24985, 2.07332, 2.15575},
                             {5.18415, 12.8018, 2.81439, 7.93838, 0.981208, 1.43344, 1.12271},
                             {20, 20, 15, 15, 10, 10, 10},
                             1.0,
                             false};

const DriveVariant* current_checked(int type)
{
    // Null selects the library friction path in arm_model_from_store, so model type 2 bypasses the
    // tables even for an arm that has one.
    if (libalgo_get_dynamics_model_type() == 2)
        return nullptr;
    switch (type) {
    case VO65: return &kArm65;
    case ZUZ63OD: return &kArm63;
    case DI75: return &kArm75;
    default: return nullptr;
    }
}

// The dead band keeps a joint at or near rest free of Coulomb friction: 0.0005 rad/s gives 0,
// 0.002 gives 1. Currents computed for zero speed therefore hold no friction from the tables.
double sgn(double v) { return v > 0.001 ? 1.0 : (v < -0.001 ? -1.0 : 0.0); }

// o must not be the same array as a or b, because its first elements are written before the inputs
// have all been read.
void cross(const double a[3], const double b[3], double o[3])
{
    o[0] = a[1] * b[2] - a[2] * b[1];
    o[1] = a[2] * b[0] - a[0] * b[2];
    o[2] = a[0] * b[1] - a[1] * b[0];
}

void inertia_times(const double* I, const double v[3], double o[3])
{
    // Six values stand for the symmetric matrix, in the order xx, xy, xz, yy, yz, zz, so the
    // off-diagonal ones are used twice.
    o[0] = I[0] * v[0] + I[1] * v[1] + I[2] * v[2];
    o[1] = I[1] * v[0] + I[3] * v[1] + I[4] * v[2];
    o[2] = I[2] * v[0] + I[4] * v[1] + I[5] * v[2];
}

// Force and moment (about the frame origin) a body with first moments h
// needs for the motion w, dw, a of its frame.
void wrench(double m, const double h[3], const double* I, const double w[3], const double dw[3],
            const double a[3], double f[3], double n[3])
{
    double t1[3], t2[3], t3[3];
    cross(dw, h, t1);
    cross(w, h, t2);
    cross(w, t2, t3);
    double Idw[3], Iw[3], wIw[3], ha[3];
    inertia_times(I, dw, Idw);
    inertia_times(I, w, Iw);
    cross(w, Iw, wIw);
    // The inertia is about the frame origin, not the centre of mass. Besides the two rotational
    // terms only h x a is needed for the acceleration of that origin.
    cross(h, a, ha);
    for (int k = 0; k < 3; k++) {
        f[k] = m * a[k] + t1[k] + t3[k];
        n[k] = Idw[k] + wIw[k] + ha[k];
    }
}

struct Frame {
    double R[3][3]; // child axes in the parent frame
    double p[3];
};

// The rotation is Rx(alpha) Rz(q). The offset p does not depend on q, because d is measured along
// the joint's own axis, which the twist has already tilted; with alpha 0 it is simply (a, 0, d).
Frame frame(const ArmModel::Link& l, double q)
{
    double c = std::cos(q), s = std::sin(q);
    Frame f = {{{c, -s, 0}, {l.ca * s, l.ca * c, -l.sa}, {l.sa * s, l.sa * c, l.ca}},
               {l.a, -l.sa * l.d, l.ca * l.d}};
    return f;
}

// Takes a vector from the child frame to the parent frame.
void rot(const double R[3][3], const double v[3], double o[3])
{
    for (int i = 0; i < 3; i++) o[i] = R[i][0] * v[0] + R[i][1] * v[1] + R[i][2] * v[2];
}

// The opposite way, parent to child: the inverse of a rotation is its transpose.
void rot_t(const double R[3][3], const double v[3], double o[3])
{
    for (int i = 0; i < 3; i++) o[i] = R[0][i] * v[0] + R[1][i] * v[1] + R[2][i] * v[2];
}

// Removes the rounding left by the sine or cosine of a right angle, so that 4e-8 becomes 0 and
// parallel or perpendicular axes stay exactly so through the whole chain.
double exact(double v)
{
    if (std::fabs(v) < 1e-6) return 0;
    if (std::fabs(v - 1) < 1e-6) return 1;
    if (std::fabs(v + 1) < 1e-6) return -1;
    return v;
}

} // namespace

ArmModel arm_model_from_store()
{
    // The model starts invalid and the early returns below hand it back like that; valid is set
    // only once all the fields are filled.
    ArmModel m;
    const int type = libalgo_get_robot_type();
    float load_factor[ALGO_MAX_JOINTS] = {}, constant[ALGO_MAX_JOINTS] = {};
    Dynamics_Parameter friction[ALGO_MAX_JOINTS] = {};
    // The identification data is needed on both paths: the table drives still take fc and fv from
    // it.
    if (dyn_get_robot_identification_data(type, load_factor, constant, friction) != 0) return m;
    int n = libalgo_get_rbt_dof();
    // The arrays of ArmModel hold kMaxJoints entries, so a larger joint count must not get past
    // this line.
    if (n <= 0 || n > ArmModel::kMaxJoints) return m;
    m.dof = n;
    DH dh;
    libalgo_get_dh_value(&dh);
    DynParam p;
    libalgo_get_dynamics_params(&p);
    // The DI75 table is in standard form: each twist belongs to the next link.
    const bool standard = type == DI75;
    for (int i = 0; i < n; i++) {
        // In the standard form the first joint has no twist of its own and joint index 3, for
        // instance, takes alpha[2].
        double alpha = standard ? (i == 0 ? 0.0 : dh.alpha[i - 1]) : dh.alpha[i];
        m.links[i] = {exact(std::cos(alpha)), exact(std::sin(alpha)), dh.a[i], dh.d[i]};
        m.offset[i] = dh.offset[i];
        m.sign[i] = 1.0;
    }
    for (int k = 0; k < 10 * n; k++) m.link_params[k] = p.link_dyn_param[k];
    float g[3];
    libalgo_get_robot_gravity_acc(g);
    for (int k = 0; k < 3; k++) m.gravity[k] = g[k];
    PayloadCfg pl;
    libalgo_get_payload_params(&pl);
    // A smaller mass counts as no payload, and rne then leaves out the payload wrench.
    m.load = std::fabs(pl.mass) >= 0.00001;
    if (m.load) {
        const double ms = pl.mass, cx = pl.com[0], cy = pl.com[1], cz = pl.com[2];
        m.load_m = ms;
        m.load_h[0] = ms * cx;
        m.load_h[1] = ms * cy;
        m.load_h[2] = ms * cz;
        // Shifts the inertia from the centre of mass to the flange origin by the parallel axis
        // theorem. With mass 2 and the centre at (0, 0, 0.1), xx and yy grow by 0.02 while zz and
        // the products stay as they are.
        m.load_I[0] = pl.inertia[0] + ms * (cy * cy + cz * cz);
        m.load_I[1] = pl.inertia[1] - ms * cx * cy;
        m.load_I[2] = pl.inertia[2] - ms * cx * cz;
        m.load_I[3] = pl.inertia[3] + ms * (cx * cx + cz * cz);
        m.load_I[4] = pl.inertia[4] - ms * cy * cz;
        m.load_I[5] = pl.inertia[5] + ms * (cx * cx + cy * cy);
    }

    if (const DriveVariant* v = current_checked(type)) {
        for (int i = 0; i < n && i < v->joints; i++) {
            // The sign goes into the link and payload gains only; rotor inertia and friction
            // follow the drive's own motion.
            double flip = v->flip_second && i == 1 ? -1.0 : 1.0;
            m.link_gain[i] = flip * v->G[i];
            m.load_gain[i] = flip;
            m.rotor[i] = v->rotor[i] * v->ratio[i];
            m.friction_gain[i] = v->friction_gain;
            // Identified coefficients count only inside their plausible range.
            double fc = friction[i].fc, fv = friction[i].fv;
            // Both bounds are exclusive. An identified fc of 25 on the first joint of kArm65 is
            // not below 20, so the table's 1.67079 is used; a NaN fails the comparisons and falls
            // back too.
            m.fc[i] = fc > -5 && fc < v->friction_range[i] ? fc : v->fc[i];
            m.fv[i] = fv > -5 && fv < v->friction_range[i] ? fv : v->fv[i];
            // First joint of kArm65: 1 * 100 * 6.2e-5 = 0.0062 Nm per mA, so 1000 mA stand for 6.2
            // Nm.
            m.nm_per_ma[i] = v->D[i] * v->ratio[i] * v->nm_per_ma[i];
        }
    } else {
        // On this path rotor stays 0, so acceleration reaches the current only through the link
        // and payload torques.
        m.library_friction = true;
        m.friction_type = libalgo_get_dynamics_model_type();
        // The model-based check evaluates the arm at twice the fed-back speed.
        m.velocity_scale = 2.0;
        for (int i = 0; i < n; i++) {
            m.link_gain[i] = m.load_gain[i] = 1.0;
            m.friction_gain[i] = 1.0;
            const Dynamics_Parameter& r = friction[i];
            // drive_currents fills a Dynamics_Parameter from these five by position, so the order
            // here and there must stay the same.
            const double rec[5] = {r.fc, r.fv, r.vs, r.of, r.kf};
            std::memcpy(m.friction_record[i], rec, sizeof(rec));
            // Friction that grows with the payload exists only for model type 2; a zero factor
            // drops the term elsewhere.
            m.load_factor[i] = m.friction_type == 2 ? load_factor[i] : 0.0;
            m.nm_per_ma[i] = constant[i] * 0.001;
        }
    }
    m.valid = true;
    return m;
}

void rne(const ArmModel& m, const double* q, const double* dq, const double* ddq, double* tau_link,
         double* tau_load)
{
    const int n = m.dof;
    // With no joints the output arrays are left unwritten.
    if (n <= 0) return;
    Frame fr[ArmModel::kMaxJoints];
    double w[ArmModel::kMaxJoints][3], dw[ArmModel::kMaxJoints][3], acc[ArmModel::kMaxJoints][3];
    double wp[3] = {0, 0, 0}, dwp[3] = {0, 0, 0};
    // Gravity enters as an upward acceleration of the base.
    double ap[3] = {-m.gravity[0], -m.gravity[1], -m.gravity[2]};
    for (int i = 0; i < n; i++) {
        fr[i] = frame(m.links[i], q[i]);
        double t1[3], t2[3], t3[3], sum[3], rw[3], rdw[3];
        // wp, dwp and ap still describe the parent here. The acceleration of the child's origin is
        // ap + dw x p + w x (w x p) in parent axes, which is then turned into child axes.
        cross(dwp, fr[i].p, t1);
        cross(wp, fr[i].p, t2);
        cross(wp, t2, t3);
        for (int k = 0; k < 3; k++) sum[k] = ap[k] + t1[k] + t3[k];
        rot_t(fr[i].R, sum, acc[i]);
        rot_t(fr[i].R, wp, rw);
        rot_t(fr[i].R, dwp, rdw);
        const double qd = dq[i], qdd = ddq != nullptr ? ddq[i] : 0.0;
        // The joint adds its speed about its own z axis only. The x and y terms of dw are the
        // cross product of the carried rotation with that spin.
        w[i][0] = rw[0];
        w[i][1] = rw[1];
        w[i][2] = rw[2] + qd;
        dw[i][0] = rdw[0] + rw[1] * qd;
        dw[i][1] = rdw[1] - rw[0] * qd;
        dw[i][2] = rdw[2] + qdd;
        std::memcpy(wp, w[i], sizeof(wp));
        std::memcpy(dwp, dw[i], sizeof(dwp));
        std::memcpy(ap, acc[i], sizeof(ap));
    }
    double f_next[3] = {0, 0, 0}, n_next[3] = {0, 0, 0}, lf[3] = {0, 0, 0}, ln[3] = {0, 0, 0};
    // The payload moves with the last link. Its wrench is carried inward separately from the links
    // so that drive_currents can give it its own gain; without a payload it stays zero.
    if (m.load) wrench(m.load_m, m.load_h, m.load_I, w[n - 1], dw[n - 1], acc[n - 1], lf, ln);
    for (int i = n - 1; i >= 0; i--) {
        const double* P = m.link_params + 10 * i;
        double f[3], nn[3];
        // Each link has ten parameters: inertia from P, first moments from P + 6 and the mass at
        // P[9].
        wrench(P[9], P + 6, P, w[i], dw[i], acc[i], f, nn);
        for (int k = 0; k < 3; k++) {
            f[k] += f_next[k];
            nn[k] += n_next[k];
        }
        // Only the moment about z is felt by the drive; the bearings carry the rest.
        tau_link[i] = nn[2];
        tau_load[i] = ln[2];
        double rf[3], rn[3], pxf[3];
        // Before the parent can add this wrench, it is turned into the parent's axes and the force
        // gets its lever arm p.
        rot(fr[i].R, f, rf);
        rot(fr[i].R, nn, rn);
        cross(fr[i].p, rf, pxf);
        for (int k = 0; k < 3; k++) {
            f_next[k] = rf[k];
            n_next[k] = rn[k] + pxf[k];
        }
        rot(fr[i].R, lf, rf);
        rot(fr[i].R, ln, rn);
        cross(fr[i].p, rf, pxf);
        for (int k = 0; k < 3; k++) {
            lf[k] = rf[k];
            ln[k] = rn[k] + pxf[k];
        }
    }
}

void drive_currents(const ArmModel& m, const double* pos, const double* speed, const double* acc,
                    double* ma)
{
    const int n = m.dof;
    double q[ArmModel::kMaxJoints] = {}, dq[ArmModel::kMaxJoints] = {}, ddq[ArmModel::kMaxJoints] = {};
    for (int i = 0; i < n; i++) {
        q[i] = m.sign[i] * pos[i] * kDeg + m.offset[i];
        // velocity_scale applies to speed only. At a scale of 2, 30 deg/s enters the model as
        // 1.047 rad/s instead of 0.524, both in the link dynamics and in friction.
        dq[i] = m.sign[i] * speed[i] * kDeg * m.velocity_scale;
        ddq[i] = m.sign[i] * acc[i] * kDeg;
    }
    double link[ArmModel::kMaxJoints], load[ArmModel::kMaxJoints];
    rne(m, q, dq, ddq, link, load);
    for (int i = 0; i < n; i++) {
        double f;
        if (m.library_friction) {
            Dynamics_Parameter r = {(float)m.friction_record[i][0], (float)m.friction_record[i][1],
                                    (float)m.friction_record[i][2], (float)m.friction_record[i][3],
                                    (float)m.friction_record[i][4]};
            Dynamics_Parameter none = {0, 0, 0, 0, 0};
            f = dyn_calc_friction(&r, &none, m.friction_type, (float)dq[i], 0.0f, (float)link[i]);
            // The payload share has the size of the payload torque whatever its sign, and acts
            // along the motion.
            f += std::fabs(load[i]) * m.load_factor[i] * sgn(dq[i]);
        } else {
            f = m.fv[i] * dq[i] + sgn(dq[i]) * m.fc[i];
        }
        // sign is not applied to the result. For a joint with sign -1 a positive drive
        // acceleration therefore lowers the current, and SimNodes::torque_motion counts on that
        // when it measures inertia.
        double tau = m.link_gain[i] * link[i] + m.load_gain[i] * load[i] + m.rotor[i] * ddq[i] +
                     m.friction_gain[i] * f;
        // A joint without a torque constant reports no current, which avoids a division by zero.
        ma[i] = m.nm_per_ma[i] != 0 ? tau / m.nm_per_ma[i] : 0.0;
    }
}

} // namespace qv_sim
