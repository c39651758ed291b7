// Forward kinematics front ends and the six-axis and DI75 closed forms.
#include "qvix_kinematics.h"

#include <stdint.h>
#include <string.h>

#include "kine_chain.h"
#include "libalgo_interface.h"
#include "qvix_mathfuncs.h"
#include "qvix_universal_kin.h"

namespace {

using kine::Family;

//                      n   twist cos              twist sin                 d read                 a read
const Family kVo65   = {6, {1, 0, 1, 0, 0, 0},    {0, 1, 0, 1, -1, 1},      {1, 0, 0, 1, 0, 1},    {0, 0, 1, 0, 0, 0}};
// Differs from kDud633 in two places: the sign of the last twist, and the d of joint 2, which is
// not read here.
const Family kDud632 = {6, {1, 0, 1, 0, 0, 0},    {0, -1, 0, 1, -1, -1},    {1, 0, 0, 1, 0, 1},    {0, 1, 1, 1, 0, 0}};
const Family kDud633 = {6, {1, 0, 1, 0, 0, 0},    {0, -1, 0, 1, -1, 1},     {1, 1, 0, 1, 0, 1},    {0, 1, 1, 1, 0, 0}};
// The twists of joints 3 and 4 are zero, so the axes of joints 2, 3 and 4 stay parallel.
const Family kTav6   = {6, {1, 0, 1, 1, 0, 0},    {0, -1, 0, 0, 1, -1},     {1, 0, 0, 1, 1, 1},    {0, 1, 1, 1, 0, 0}};
// No a is read and the d of joints 2, 4 and 6 counts as zero, so the axes of joints 1 to 3 meet in
// one point, and so do those of joints 5 to 7.
const Family kDi75   = {7, {1, 0, 0, 0, 0, 0, 0}, {0, -1, 1, -1, 1, -1, 1}, {1, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0}};

// The members read this copy; the front ends refresh it before each call.
DH robot_dh;
uint8_t robot_type;

Matrix zero_transform()
{
    Matrix m;
    memset(&m, 0, sizeof(m));
    return m;
}

Matrix transform_of(const Family& fam, const float* q)
{
    return q ? kine::frame_to_transform(kine::family_frame(fam, robot_dh, q)) : zero_transform();
}

Matrix rotation_of(const Family& fam, const float* q)
{
    return q ? kine::frame_to_rotation(kine::family_frame(fam, robot_dh, q), 4) : zero_transform();
}

Pos position_of(const Family& fam, const float* q)
{
    if (q == nullptr) {
        Pos p = {0.0f, 0.0f, 0.0f};
        return p;
    }
    return kine::frame_to_pos(kine::family_frame(fam, robot_dh, q));
}

// Names a solution, not an arm: several robot types can share one, as ZUZ63OD and DOD63UV do.
enum class Member { vo65, dud63_2, dud63_3, tav6, di75, plx7, universal };

// Besides choosing, it reloads robot_dh, so it has to run before member_transform or
// member_rotation; the closed forms here would otherwise compute with the record of an earlier
// call.
Member select_member()
{
    libalgo_get_dh_value(&robot_dh);
    robot_type = static_cast<uint8_t>(libalgo_get_robot_type());
    switch (robot_type) {
    case DI75:
        return Member::di75;
    case ZUZ63OD:
    case DOD63UV:
        return Member::dud63_2;
    case DAZ63IVI:
        return Member::dud63_3;
    case ZOD65:
    case RIV62:
    case ZAD63:
        return Member::tav6;
    case RAV72:
        return Member::plx7;
    case UNIVERSAL:
        // The universal arm is defined by its full DH record (twists and
        // joint count included), which no closed form honours.
        return Member::universal;
    default:
        // VO65 has no case of its own and lands here, as does a type the switch does not know.
        return Member::vo65;
    }
}

Matrix member_transform(Member m, const float* q)
{
    switch (m) {
    case Member::dud63_2:
        return forward_kinematics_e_dud63_2(q);
    case Member::dud63_3:
        return forward_kinematics_e_dud63_3(q);
    case Member::tav6:
        return forward_kinematics_e_tav6(q);
    case Member::di75:
        return forward_kinematics_e_di75(q);
    case Member::plx7:
        return forward_kinematics_e_plx7(q);
    case Member::universal:
        // A convention other than modeling adds the joint offsets, as family_frame does, so q
        // means the same user angles as in the closed forms.
        return kin_universal_kinematics_Tn(q, "machine", "T0n");
    default:
        return forward_kinematics_e_vo65(q);
    }
}

Matrix member_rotation(Member m, const float* q)
{
    switch (m) {
    case Member::dud63_2:
        return forward_kinematics_rotate_dud63_2(q);
    case Member::dud63_3:
        return forward_kinematics_rotate_dud63_3(q);
    case Member::tav6:
        return forward_kinematics_rotate_tav6(q);
    case Member::di75:
        return forward_kinematics_rotate_di75(q);
    case Member::plx7:
        return forward_kinematics_rotate_plx7(q);
    case Member::universal: {
        // The general chain gives a full transform, so the translation and the bottom row, corner
        // included, are cleared to get the same layout as rotation_of.
        Matrix R = kin_universal_kinematics_Tn(q, "machine", "T0n");
        for (int i = 0; i < 4; ++i) {
            R.data[i][3] = 0.0f;
            R.data[3][i] = 0.0f;
        }
        return R;
    }
    default:
        return forward_kinematics_rotate_vo65(q);
    }
}

// Hands the transform over as the library gives it, without inverting it here; callers put it
// leftmost to bring a base pose into the work frame.
Matrix work_inverse()
{
    Matrix W;
    libalgo_get_work_cs_to_base_matrix(&W);
    return W;
}

Matrix install()
{
    Matrix I;
    libalgo_get_robot_install_angle_matrix(&I);
    return I;
}

Matrix tool()
{
    Matrix T;
    libalgo_get_tool_cs_matrix(&T);
    return T;
}

// M applied to the point p (homogeneous coordinate 1).
void apply(const Matrix& M, float p[3])
{
    // Each row reads the whole of p, so the result is collected in r before p is overwritten.
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = M.data[i][0] * p[0] + M.data[i][1] * p[1] + M.data[i][2] * p[2] + M.data[i][3];
    memcpy(p, r, sizeof(r));
}

// Carries one point from the flange outwards instead of multiplying whole matrices. The order of
// the apply calls is fixed by that: arm, mounting, then work frame.
Pos tcp_position(const float* q, bool with_work)
{
    const Member m = select_member();
    const Matrix T = tool();
    // The translation column of the tool transform is the tool point seen from the flange; if it
    // is (0, 0, 0), the result is the flange origin.
    float p[3] = {T.data[0][3], T.data[1][3], T.data[2][3]};
    apply(member_transform(m, q), p);
    apply(install(), p);
    if (with_work)
        apply(work_inverse(), p);
    Pos out;
    out.x = p[0];
    out.y = p[1];
    out.z = p[2];
    return out;
}


} // namespace

extern "C" {

// Like the other e, rotate and pos members here, this uses robot_dh as the last front end call
// left it and does not reload it. A null q gives a zero matrix with a zero header.
Matrix forward_kinematics_e_vo65(const float* q)
{
    return transform_of(kVo65, q);
}

Matrix forward_kinematics_rotate_vo65(const float* q)
{
    return rotation_of(kVo65, q);
}

Pos forward_kinematics_pos_vo65(const float* q)
{
    return position_of(kVo65, q);
}

Matrix forward_kinematics_e_dud63_2(const float* q)
{
    return transform_of(kDud632, q);
}

Matrix forward_kinematics_rotate_dud63_2(const float* q)
{
    return rotation_of(kDud632, q);
}

Pos forward_kinematics_pos_dud63_2(const float* q)
{
    return position_of(kDud632, q);
}

Matrix forward_kinematics_e_dud63_3(const float* q)
{
    return transform_of(kDud633, q);
}

Matrix forward_kinematics_rotate_dud63_3(const float* q)
{
    return rotation_of(kDud633, q);
}

Pos forward_kinematics_pos_dud63_3(const float* q)
{
    return position_of(kDud633, q);
}

Matrix forward_kinematics_e_tav6(const float* q)
{
    return transform_of(kTav6, q);
}

Matrix forward_kinematics_rotate_tav6(const float* q)
{
    return rotation_of(kTav6, q);
}

Pos forward_kinematics_pos_tav6(const float* q)
{
    return position_of(kTav6, q);
}

Matrix forward_kinematics_e_di75(const float* q)
{
    return transform_of(kDi75, q);
}

Matrix forward_kinematics_rotate_di75(const float* q)
{
    return rotation_of(kDi75, q);
}

Pos forward_kinematics_pos_di75(const float* q)
{
    return position_of(kDi75, q);
}

// Flange pose in the arm's own first frame, with no mounting, tool or work frame applied. The null
// test comes first, so a null call leaves the shared DH copy alone.
Matrix forward_kinematics_e(const float* q)
{
    if (q == nullptr)
        return zero_transform();
    return member_transform(select_member(), q);
}

Matrix forward_kinematics_world_to_flange(const float* q)
{
    if (q == nullptr)
        return zero_transform();
    const Member m = select_member();
    return matrix_m(install(), member_transform(m, q));
}

// The product is mounting, arm, tool, so both the matrix and the pose are in the base frame;
// forward_kinematics then puts the work frame in front.
Pose_data forward_kinematics_for_unity(const float* q)
{
    Pose_data out;
    memset(&out, 0, sizeof(out));
    if (q == nullptr)
        return out;
    const Matrix F = forward_kinematics_e(q);
    out.T_BT = matrix_m(install(), matrix_m(F, tool()));
    out.pose = transformation_matrix_to_pose(out.T_BT);
    return out;
}

Pose forward_kinematics(const float* q)
{
    if (q == nullptr) {
        Pose p;
        memset(&p, 0, sizeof(p));
        return p;
    }
    const Pose_data base = forward_kinematics_for_unity(q);
    return transformation_matrix_to_pose(matrix_m(work_inverse(), base.T_BT));
}

Pos forward_kinematics_pos(const float* q)
{
    if (q == nullptr) {
        Pos p = {0.0f, 0.0f, 0.0f};
        return p;
    }
    return tcp_position(q, true);
}

// Same point as forward_kinematics_pos but in the base frame, so a change of work frame does not
// alter it.
Pos forward_kinematics_pos_calibration(const float* q)
{
    if (q == nullptr) {
        Pos p = {0.0f, 0.0f, 0.0f};
        return p;
    }
    return tcp_position(q, false);
}

Matrix forward_kinematics_rotate(const float* q)
{
    if (q == nullptr)
        return zero_transform();
    const Matrix R = member_rotation(select_member(), q);
    const Matrix RT = matrix_m(R, tool());
    const Matrix IRT = matrix_m(install(), RT);
    return matrix_T2R(matrix_m(work_inverse(), IRT));
}

// Leaves the tool out, so it differs from forward_kinematics_rotate as soon as the tool frame is
// turned against the flange.
Matrix forward_kinematics_rotate_flange(const float* q)
{
    if (q == nullptr)
        return zero_transform();
    const Matrix R = member_rotation(select_member(), q);
    const Matrix IR = matrix_m(install(), R);
    return matrix_T2R(matrix_m(work_inverse(), IR));
}

} // extern "C"
