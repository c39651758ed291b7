/*
 * Computes the joint torques of a serial arm by recursive Newton-Euler: velocities and
 * accelerations travel from the base outwards, forces and moments travel back, and the torque is
 * the moment about the joint axis. Link and payload torques come out separately. Two entries feed
 * the same recursion: closed_form with fixed twists and no joint acceleration, and the universal
 * model with the stored geometry and a given acceleration. The universal run also leaves the
 * payload regressor in An, so it has to come before libalgo_dyn_get_payload_regression_matrix.
 */
#include "dyn_universal_model.h"

#include <math.h>
#include <string.h>

#include "dyn_internal.h"
#include "libalgo_interface.h"
#include "qvix_matrix.h"
#include "qvix_universal_kin.h"

namespace {

// Payload regressor of the most recent recursive run.
float An[6][10];

// Symmetric tensor (Ixx, Ixy, Ixz, Iyy, Iyz, Izz) times v.
inline void inertia_times(const float* I, const float v[3], float out[3])
{
    out[0] = I[0] * v[0] + I[1] * v[1] + I[2] * v[2];
    out[1] = I[1] * v[0] + I[3] * v[1] + I[4] * v[2];
    out[2] = I[2] * v[0] + I[4] * v[1] + I[5] * v[2];
}

// Link rotation R = Rx(alpha) Rz(q) and origin p in the previous frame.
struct LinkFrame {
    float R[3][3];
    float p[3];
};

LinkFrame link_frame(const dyn::ChainLink& l, float q)
{
    const float c = cosf(q), s = sinf(q);
    LinkFrame f;
    f.R[0][0] = c;
    f.R[0][1] = -s;
    f.R[0][2] = 0.0f;
    f.R[1][0] = l.ca * s;
    f.R[1][1] = l.ca * c;
    f.R[1][2] = -l.sa;
    f.R[2][0] = l.sa * s;
    f.R[2][1] = l.sa * c;
    f.R[2][2] = l.ca;
    // The origin is Rx(alpha) applied to (a, 0, d) and so does not depend on q. With alpha at -90
    // degrees and d 0.2 it is (a, 0.2, 0).
    f.p[0] = l.a;
    f.p[1] = -l.sa * l.d;
    f.p[2] = l.ca * l.d;
    return f;
}

inline void rot(const float R[3][3], const float v[3], float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = R[i][0] * v[0] + R[i][1] * v[1] + R[i][2] * v[2];
}

// The transpose undoes R because R is a rotation; it takes a vector from the previous frame into
// the link's own.
inline void rot_t(const float R[3][3], const float v[3], float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = R[0][i] * v[0] + R[1][i] * v[1] + R[2][i] * v[2];
}

// Wrench of a body with first moments h and origin inertia I (mass m) moved
// with w, dw, a at its reference point.
void body_wrench(float m, const float h[3], const float* I, const float w[3], const float dw[3], const float a[3],
                 float f[3], float n[3])
{
    float t1[3], t2[3], t3[3];
    array_cross(dw, h, t1);
    array_cross(w, h, t2);
    array_cross(w, t2, t3);
    for (int k = 0; k < 3; ++k)
        f[k] = m * a[k] + t1[k] + t3[k];
    float Idw[3], Iw[3], wIw[3], ha[3];
    inertia_times(I, dw, Idw);
    inertia_times(I, w, Iw);
    array_cross(w, Iw, wIw);
    // The reference point is not the centre of mass, so its acceleration contributes the moment h
    // x a.
    array_cross(h, a, ha);
    for (int k = 0; k < 3; ++k)
        n[k] = Idw[k] + wIw[k] + ha[k];
}

// Regressor columns: the wrench is linear in (m, h, I).
void load_regressor(const float w[3], const float dw[3], const float a[3], float out[6][10])
{
    // Column 0 belongs to the mass, 1 to 3 to the first moments and 4 to 9 to the inertia in
    // FlangeLoad order; rows 0 to 2 are force, 3 to 5 moment. The 60 is 6 x 10 and has to follow
    // the shape.
    memset(out, 0, sizeof(float) * 60);
    for (int k = 0; k < 3; ++k)
        out[k][0] = a[k];
    const float zero3[3] = {0.0f, 0.0f, 0.0f};
    const float zero6[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int c = 0; c < 3; ++c) {
        float h[3] = {0.0f, 0.0f, 0.0f};
        h[c] = 1.0f;
        float f[3], n[3];
        // One unit parameter with the others at zero yields exactly its own column, as the wrench
        // has no constant term.
        body_wrench(0.0f, h, zero6, w, dw, a, f, n);
        for (int k = 0; k < 3; ++k) {
            out[k][1 + c] = f[k];
            out[3 + k][1 + c] = n[k];
        }
    }
    for (int c = 0; c < 6; ++c) {
        float I[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        I[c] = 1.0f;
        float f[3], n[3];
        // Inertia alone exerts no force, so f is dropped and the force rows keep their zeros.
        body_wrench(0.0f, zero3, I, w, dw, a, f, n);
        for (int k = 0; k < 3; ++k)
            out[3 + k][4 + c] = n[k];
    }
}

float exact_trig(float v)
{
    // Twists of 0, +-90 and 180 degrees give exact zeros and ones.
    if (fabsf(v) < 1e-6f)
        return 0.0f;
    if (fabsf(v - 1.0f) < 1e-6f)
        return 1.0f;
    if (fabsf(v + 1.0f) < 1e-6f)
        return -1.0f;
    return v;
}

} // namespace

namespace dyn {

ChainLink chain_link(float alpha, float a, float d)
{
    return ChainLink{exact_trig(cosf(alpha)), exact_trig(sinf(alpha)), a, d};
}

FlangeLoad flange_load(const PayloadCfg& p)
{
    const float m = p.mass, cx = p.com[0], cy = p.com[1], cz = p.com[2];
    FlangeLoad l;
    l.m = m;
    l.h[0] = m * cx;
    l.h[1] = m * cy;
    l.h[2] = m * cz;
    // Parallel-axis shift from the centre of mass to the origin. With mass 2 and a centre at (0,
    // 0, 0.1), Ixx and Iyy each grow by 2 * 0.01 = 0.02 and Izz stays. The products are
    // subtracted, so the payload must supply the off-diagonal tensor entries with their tensor
    // sign.
    l.I[0] = p.inertia[0] + m * (cy * cy + cz * cz);
    l.I[1] = p.inertia[1] - m * cx * cy;
    l.I[2] = p.inertia[2] - m * cx * cz;
    l.I[3] = p.inertia[3] + m * (cx * cx + cz * cz);
    l.I[4] = p.inertia[4] - m * cy * cz;
    l.I[5] = p.inertia[5] + m * (cx * cx + cy * cy);
    return l;
}

void rne_chain(int n, const ChainLink* links, const float* q, const float* dq, const float* ddq,
               const float gravity[3], const float* link_params, const FlangeLoad* load, float* tau_link,
               float* tau_load, float (*an_out)[10])
{
    if (n <= 0)
        return;
    // The local arrays hold kMaxLinks entries, so a longer chain is cut here.
    if (n > kMaxLinks)
        n = kMaxLinks;
    LinkFrame fr[kMaxLinks];
    float w[kMaxLinks][3], dw[kMaxLinks][3], acc[kMaxLinks][3];
    float wp[3] = {0.0f, 0.0f, 0.0f}, dwp[3] = {0.0f, 0.0f, 0.0f};
    // Accelerating the base against gravity puts the weight into every link's acceleration, so no
    // separate gravity term appears later.
    float ap[3] = {-gravity[0], -gravity[1], -gravity[2]};
    for (int i = 0; i < n; ++i) {
        fr[i] = link_frame(links[i], q[i]);
        const float* p = fr[i].p;
        float t1[3], t2[3], t3[3], sum[3];
        // wp, dwp and ap still describe the previous frame here; they may be overwritten only at
        // the end of the pass.
        array_cross(dwp, p, t1);
        array_cross(wp, p, t2);
        array_cross(wp, t2, t3);
        for (int k = 0; k < 3; ++k)
            sum[k] = ap[k] + t1[k] + t3[k];
        rot_t(fr[i].R, sum, acc[i]);
        float rw[3], rdw[3];
        rot_t(fr[i].R, wp, rw);
        rot_t(fr[i].R, dwp, rdw);
        const float qd = dq[i];
        const float qdd = ddq != nullptr ? ddq[i] : 0.0f;
        // (R^T w) x (qd z) = qd (rw_y, -rw_x, 0)
        w[i][0] = rw[0];
        w[i][1] = rw[1];
        w[i][2] = rw[2] + qd;
        dw[i][0] = rdw[0] + rw[1] * qd;
        dw[i][1] = rdw[1] - rw[0] * qd;
        dw[i][2] = rdw[2] + qdd;
        for (int k = 0; k < 3; ++k) {
            wp[k] = w[i][k];
            dwp[k] = dw[i][k];
            ap[k] = acc[i][k];
        }
    }

    // Backward pass; (f, n) the wrench the link exerts on its successor side.
    float f_next[3] = {0.0f, 0.0f, 0.0f}, n_next[3] = {0.0f, 0.0f, 0.0f};
    float lf[3] = {0.0f, 0.0f, 0.0f}, ln[3] = {0.0f, 0.0f, 0.0f};
    // The payload is fixed to the last link's frame, so its wrench is formed once from that link's
    // motion and then only carried inwards. Keeping it apart from the link wrench is what
    // separates tau_load from tau_link.
    const bool with_load = load != nullptr;
    if (with_load)
        body_wrench(load->m, load->h, load->I, w[n - 1], dw[n - 1], acc[n - 1], lf, ln);
    if (an_out != nullptr)
        load_regressor(w[n - 1], dw[n - 1], acc[n - 1], an_out);
    for (int i = n - 1; i >= 0; --i) {
        // Ten values per link: six of inertia, three first moments, then the mass at index 9.
        const float* P = link_params + kLinkValues * i;
        float f[3], nn[3];
        body_wrench(P[9], P + 6, P, w[i], dw[i], acc[i], f, nn);
        for (int k = 0; k < 3; ++k) {
            f[k] += f_next[k];
            nn[k] += n_next[k];
        }
        // Taken while nn is still in frame i, whose z axis is the joint axis.
        tau_link[i] = nn[2];
        if (tau_load != nullptr)
            tau_load[i] = with_load ? ln[2] : 0.0f;
        // Carry both wrenches into frame i-1.
        float rf[3], rn[3], pxf[3];
        rot(fr[i].R, f, rf);
        rot(fr[i].R, nn, rn);
        array_cross(fr[i].p, rf, pxf);
        // Moving the reference point to the previous origin adds p x f to the moment: a force of
        // 10 at right angles to a lever of 0.3 adds 3.
        for (int k = 0; k < 3; ++k) {
            f_next[k] = rf[k];
            n_next[k] = rn[k] + pxf[k];
        }
        if (with_load) {
            rot(fr[i].R, lf, rf);
            rot(fr[i].R, ln, rn);
            array_cross(fr[i].p, rf, pxf);
            for (int k = 0; k < 3; ++k) {
                lf[k] = rf[k];
                ln[k] = rn[k] + pxf[k];
            }
        }
    }
}

void closed_form(int n, const float* twist_deg, const float* a, const float* d, DynMotionState* state,
                 const float* link_params)
{
    if (state == nullptr || link_params == nullptr)
        return;
    constexpr float kDeg = 0.017453292519943295f;
    ChainLink links[kMaxLinks];
    // n must not exceed kMaxLinks, because links is filled before rne_chain applies its own limit.
    for (int i = 0; i < n; ++i)
        links[i] = chain_link(twist_deg[i] * kDeg, a[i], d[i]);
    PayloadCfg p;
    libalgo_get_payload_params(&p);
    float g[3];
    libalgo_get_robot_gravity_acc(g);
    const FlangeLoad load = flange_load(p);
    const bool has_load = fabsf(p.mass) >= 0.00001f;
    // The null ddq leaves out the torque of joint acceleration, and the null an_out leaves An as
    // the last universal run set it.
    rne_chain(n, links, state->fb_q, state->fb_dq, nullptr, g, link_params, has_load ? &load : nullptr,
              state->tau_link, state->tau_load, nullptr);
}

} // namespace dyn

extern "C" {

void libalgo_dyn_calculate_dynamics_universal_model(const float* q, const float* dq, const float* ddq,
                                                    float* tau_link, float* tau_load, const float gravity[3],
                                                    const float* link_params)
{
    if (q == nullptr || dq == nullptr || ddq == nullptr || tau_link == nullptr || tau_load == nullptr ||
        gravity == nullptr || link_params == nullptr)
        return;
    int n = libalgo_get_rbt_dof();
    if (n > dyn::kMaxLinks)
        n = dyn::kMaxLinks;
    if (n <= 0)
        return;
    DH dh;
    libalgo_get_dh_value(&dh);
    const bool standard_form = libalgo_get_robot_type() == DI75;
    dyn::ChainLink links[dyn::kMaxLinks];
    for (int i = 0; i < n; ++i) {
        float alpha = dh.alpha[i];
        // In the standard form a twist follows its joint, while the modified chain wants it ahead
        // of the joint. Link 2 therefore uses dh.alpha[1], and link 0 has no twist; a and d keep
        // their index.
        if (standard_form)
            alpha = i == 0 ? 0.0f : dh.alpha[i - 1];
        links[i] = dyn::chain_link(alpha, dh.a[i], dh.d[i]);
    }
    PayloadCfg p;
    libalgo_get_payload_params(&p);
    const dyn::FlangeLoad load = dyn::flange_load(p);
    dyn::rne_chain(n, links, q, dq, ddq, gravity, link_params, &load, tau_link, tau_load, An);
}

Mat libalgo_dyn_get_payload_regression_matrix(const float* q, int mode)
{
    Mat A = mat_zeros(6, 10);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 10; ++j)
            A.data[i][j] = An[i][j];
    // Other modes return the 6 x 10 wrench regressor itself; mode 1 maps it to joint torques, one
    // row per joint.
    if (mode != 1)
        return A;
    if (q == nullptr)
        return mat_init(0, 0);
    // The Jacobian comes from the q given here but An from the last run, so q has to be the
    // posture of that run for the product to be consistent.
    const Mat J = matrix_more_to_mat(kin_calc_jacobe_Jn(q, "modeling"));
    return mat_mult(mat_T(J), A);
}

} // extern "C"
