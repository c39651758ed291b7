// Round trips of every model and search strategy through the front end, the
// target the pose of joints drawn anywhere in the limits, the reference
// either near those joints or drawn anywhere in the limits as well (a joint
// move to a pose target). An answer reported as solved must reach the target
// inside the limits; the rate of solved targets has a floor per row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ik_test_util.h"
#include "qvix_ikine.h"
#include "qvix_ikine_global.h"

namespace {

constexpr double kPositionTolerance = 1e-3; // m
constexpr double kAngleTolerance = 5e-3;    // rad
// The solvers accept joints up to 0.0087 rad (TAV: 0.5 degree) past a limit.
constexpr double kLimitTolerance = 0.0088;

enum class Ref { kNear, kFar };

struct TableRow {
    RobotType type;
    const char* name;
    int strategy; // seven-axis search strategy, -1 for six-axis models
    Ref ref;
    int poses;
    double min_solved; // fraction
};

// Rotation angle between two quaternions, in double.
double rotation_angle(const Quat& a, const Quat& b)
{
    const double aw = a.w, ax = a.x, ay = a.y, az = a.z;
    const double bw = b.w, bx = b.x, by = b.y, bz = b.z;
    const double na = std::sqrt(aw * aw + ax * ax + ay * ay + az * az);
    const double nb = std::sqrt(bw * bw + bx * bx + by * by + bz * bz);
    // conj(a) * b
    const double w = (aw * bw + ax * bx + ay * by + az * bz) / (na * nb);
    const double x = (aw * bx - ax * bw - ay * bz + az * by) / (na * nb);
    const double y = (aw * by + ax * bz - ay * bw - az * bx) / (na * nb);
    const double z = (aw * bz - ax * by + ay * bx - az * bw) / (na * nb);
    return 2.0 * std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w));
}

struct Tally {
    int solved = 0;
    int false_success = 0;
    double worst_position = 0.0;
    double worst_angle = 0.0;
};

class RoundTripTable : public ::testing::TestWithParam<TableRow> {};

TEST_P(RoundTripTable, SolvedAnswersReachTheTarget)
{
    const TableRow& row = GetParam();
    ikt::select(row.type);
    if (row.strategy >= 0)
        ikine_set_7dof_solver_search_strategy(row.strategy);
    const int n = libalgo_get_rbt_dof();
    float hi[8], lo[8];
    libalgo_get_jointlim_max(hi);
    libalgo_get_jointlim_min(lo);

    std::mt19937 rng(1000u + 10u * row.type + (row.ref == Ref::kFar ? 1u : 0u) + 3u * (row.strategy + 1));
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    auto draw = [&](std::vector<float>& q) {
        q.assign(8, 0.0f);
        for (int i = 0; i < n; ++i)
            q[i] = std::uniform_real_distribution<float>(lo[i], hi[i])(rng);
    };

    Tally t;
    std::vector<float> q, ref;
    for (int k = 0; k < row.poses; ++k) {
        draw(q);
        if (row.ref == Ref::kFar) {
            draw(ref);
        } else {
            ref = q;
            for (int i = 0; i < n; ++i)
                ref[i] = std::fmin(hi[i], std::fmax(lo[i], q[i] + noise(rng)));
        }
        const Pose target = forward_kinematics(q.data());
        float out[8] = {0};
        if (inverse_kinematics(ref.data(), &target, out, 0) != 0)
            continue;
        ++t.solved;
        const Pose back = forward_kinematics(out);
        const double dp = std::sqrt(std::pow(back.position.x - target.position.x, 2) +
                                    std::pow(back.position.y - target.position.y, 2) +
                                    std::pow(back.position.z - target.position.z, 2));
        const double da = rotation_angle(back.quaternion, target.quaternion);
        bool inside = true;
        for (int i = 0; i < n; ++i)
            inside = inside && out[i] >= lo[i] - kLimitTolerance && out[i] <= hi[i] + kLimitTolerance;
        t.worst_position = std::fmax(t.worst_position, dp);
        t.worst_angle = std::fmax(t.worst_angle, da);
        if (!(dp <= kPositionTolerance && da <= kAngleTolerance && inside)) {
            if (++t.false_success <= 5)
                ADD_FAILURE() << "pose " << k << " solved with position error " << dp << " m, angle error " << da
                          << " rad, inside the limits " << inside;
        }
    }
    const double rate = static_cast<double>(t.solved) / row.poses;
    std::printf("[ table ] %-8s strategy %2d %s ref: solved %6.2f %%, false success %d, worst %.2e m %.2e rad\n",
                row.name, row.strategy, row.ref == Ref::kFar ? "far " : "near", 100.0 * rate, t.false_success,
                t.worst_position, t.worst_angle);
    EXPECT_EQ(t.false_success, 0);
    EXPECT_GE(rate, row.min_solved);
}

// Linear moves are local: a reference 0.05 rad per joint away is already a
// long step for them, and with a far one only the false successes count.
const TableRow kRows[] = {
    {VO65, "VO65", -1, Ref::kNear, 1000, 0.995},      {VO65, "VO65", -1, Ref::kFar, 3000, 0.995},
    {ZUZ63OD, "ZUZ63OD", -1, Ref::kNear, 1000, 0.995}, {ZUZ63OD, "ZUZ63OD", -1, Ref::kFar, 3000, 0.995},
    {DOD63UV, "DOD63UV", -1, Ref::kNear, 1000, 0.995}, {DOD63UV, "DOD63UV", -1, Ref::kFar, 3000, 0.995},
    {DAZ63IVI, "DAZ63IVI", -1, Ref::kNear, 1000, 0.995}, {DAZ63IVI, "DAZ63IVI", -1, Ref::kFar, 3000, 0.995},
    {ZOD65, "ZOD65", -1, Ref::kNear, 1000, 0.995},     {ZOD65, "ZOD65", -1, Ref::kFar, 3000, 0.995},
    {RIV62, "RIV62", -1, Ref::kNear, 1000, 0.995},     {RIV62, "RIV62", -1, Ref::kFar, 3000, 0.995},
    {ZAD63, "ZAD63", -1, Ref::kNear, 1000, 0.995},     {ZAD63, "ZAD63", -1, Ref::kFar, 3000, 0.995},
    {DI75, "DI75", 0, Ref::kNear, 1000, 0.995},        {DI75, "DI75", 0, Ref::kFar, 3000, 0.995},
    {DI75, "DI75", 1, Ref::kNear, 1000, 0.98},          {DI75, "DI75", 1, Ref::kFar, 2000, 0.0},
    {RAV72, "RAV72", 0, Ref::kNear, 1000, 0.99},       {RAV72, "RAV72", 0, Ref::kFar, 3000, 0.99},
    {RAV72, "RAV72", 1, Ref::kNear, 1000, 0.85},        {RAV72, "RAV72", 1, Ref::kFar, 2000, 0.0},
};

INSTANTIATE_TEST_SUITE_P(Models, RoundTripTable, ::testing::ValuesIn(kRows), [](const auto& info) {
    const TableRow& r = info.param;
    std::string s = std::string(r.name) + (r.strategy == 0 ? "FullSearch" : r.strategy == 1 ? "LinearMove" : "");
    return s + (r.ref == Ref::kFar ? "FarReference" : "NearReference");
});

} // namespace
