// Modified-DH chain with twists fixed by the arm family, shared by the
// closed-form members. Twists are multiples of 90 degrees, so their cosines
// and sines are exact.
#ifndef KINE_CHAIN_H
#define KINE_CHAIN_H

#include <math.h>
#include <string.h>

#include "robot_define.h"

namespace kine {

struct Family {
    int n;
    signed char twist_cos[7];
    signed char twist_sin[7];
    unsigned char d_used[7];
    unsigned char a_used[7];
};

// Running product, rotation columns r[.][j] and translation p.
struct Frame {
    float r[3][3];
    float p[3];
};

inline void frame_identity(Frame& f)
{
    memset(&f, 0, sizeof(f));
    f.r[0][0] = f.r[1][1] = f.r[2][2] = 1.0f;
}

// f = f * Rx(alpha) Tx(a) Rz(theta) Tz(d)
inline void frame_append_mdh(Frame& f, float ca, float sa, float a, float d, float ct, float st)
{
    for (int i = 0; i < 3; ++i) {
        const float c0 = f.r[i][0], c1 = f.r[i][1], c2 = f.r[i][2];
        const float u = c1 * ca + c2 * sa;
        const float z = c2 * ca - c1 * sa;
        f.p[i] += c0 * a + z * d;
        f.r[i][0] = c0 * ct + u * st;
        f.r[i][1] = u * ct - c0 * st;
        f.r[i][2] = z;
    }
}

// Flange frame of the family for user angles q (offsets added here).
inline Frame family_frame(const Family& fam, const DH& dh, const float* q)
{
    Frame f;
    frame_identity(f);
    for (int i = 0; i < fam.n; ++i) {
        float st, ct;
        sincosf(q[i] + dh.offset[i], &st, &ct);
        const float a = fam.a_used[i] ? dh.a[i] : 0.0f;
        const float d = fam.d_used[i] ? dh.d[i] : 0.0f;
        frame_append_mdh(f, fam.twist_cos[i], fam.twist_sin[i], a, d, ct, st);
    }
    return f;
}

inline Matrix frame_to_transform(const Frame& f)
{
    Matrix m;
    memset(&m, 0, sizeof(m));
    m.irow = 4;
    m.iline = 4;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m.data[i][j] = f.r[i][j];
        m.data[i][3] = f.p[i];
    }
    m.data[3][3] = 1.0f;
    return m;
}

// Rotation block under the given header; translation and bottom row zero.
inline Matrix frame_to_rotation(const Frame& f, int header)
{
    Matrix m;
    memset(&m, 0, sizeof(m));
    m.irow = static_cast<int16_t>(header);
    m.iline = static_cast<int16_t>(header);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.data[i][j] = f.r[i][j];
    return m;
}

inline Pos frame_to_pos(const Frame& f)
{
    Pos p;
    p.x = f.p[0];
    p.y = f.p[1];
    p.z = f.p[2];
    return p;
}

} // namespace kine

#endif // KINE_CHAIN_H
