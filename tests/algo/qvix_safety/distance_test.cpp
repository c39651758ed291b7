// Distance kernel against worked cases and a sampled brute-force minimum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>

#include "qvix_safety.h"

namespace {

Pos P(float x, float y, float z)
{
    Pos p = {x, y, z};
    return p;
}

double dist(const double a[3], const double b[3])
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Both coordinates are widened to double before they are subtracted, so the difference is not
// rounded to float. The reference values built on this helper therefore carry less rounding than
// the float results they judge.
void lerp(Pos a, Pos b, double t, double out[3])
{
    out[0] = a.x + t * (static_cast<double>(b.x) - a.x);
    out[1] = a.y + t * (static_cast<double>(b.y) - a.y);
    out[2] = a.z + t * (static_cast<double>(b.z) - a.z);
}

double length(Pos a, Pos b)
{
    double pa[3], pb[3];
    lerp(a, b, 0.0, pa);
    lerp(a, b, 1.0, pb);
    return dist(pa, pb);
}

// Minimum over an n x n grid of parameters in [s0, s1] x [t0, t1].
struct GridMin {
    double value, s, t;
};

// Needs n of at least 2, since the samples include both ends of each range: n = 129 over [0, 1]
// steps by 1/128 and reaches s = 1 at i = 128. With n = 1 the step is 0/0, the NaN distance never
// beats INFINITY, and value stays infinite.
GridMin grid_min(Pos p1, Pos p2, Pos q1, Pos q2, double s0, double s1, double t0, double t1, int n)
{
    GridMin best = {INFINITY, 0.0, 0.0};
    for (int i = 0; i < n; ++i) {
        const double s = s0 + (s1 - s0) * i / (n - 1);
        double a[3];
        lerp(p1, p2, s, a);
        for (int j = 0; j < n; ++j) {
            const double t = t0 + (t1 - t0) * j / (n - 1);
            double b[3];
            lerp(q1, q2, t, b);
            const double d = dist(a, b);
            // The strict comparison keeps the first pair on a tie, which matters for parallel
            // segments, where a whole range of pairs shares the minimum. It also passes over NaN
            // distances.
            if (d < best.value)
                best = {d, s, t};
        }
    }
    return best;
}

// Minimum of a convex function of one parameter in [0, 1] by repeated
// sampling: the best sample of a convex function lies within one step of its
// minimiser, so each round zooms onto the two steps around it.
template <typename F>
double zoom_min_1d(F f, double* arg = nullptr)
{
    // best and best_x live outside the rounds, so a later round can improve the result but never
    // worsen it.
    double lo = 0.0, hi = 1.0, best = INFINITY, best_x = 0.0;
    for (int round = 0; round < 7; ++round) {
        // An odd count puts sample 8 of 0..16 in the middle of the interval, which is the previous
        // best_x again unless the interval was clipped. The step shrinks at least 8 times a round:
        // 1/16, 1/128 and so on, down to about 2.4e-7 in the seventh.
        const int n = 17;
        const double h = (hi - lo) / (n - 1);
        for (int i = 0; i < n; ++i) {
            const double x = lo + h * i;
            const double v = f(x);
            if (v < best) {
                best = v;
                best_x = x;
            }
        }
        // Clipping keeps the samples on the segment. With best_x = 0 after the first round, the
        // next interval is [0, 1/16] instead of one that starts at -1/16.
        lo = std::max(0.0, best_x - h);
        hi = std::min(1.0, best_x + h);
    }
    if (arg)
        *arg = best_x;
    return best;
}

// Sampled minimum: a coarse grid with its Lipschitz error bound, and a nested
// zoom (the distance minimised over t is convex in s) for a tight value.
struct BruteForce {
    double coarse, coarse_error, refined;
};

BruteForce brute_force_ls2ls(Pos p1, Pos p2, Pos q1, Pos q2)
{
    const int n = 129;
    const double h = 1.0 / (n - 1);
    BruteForce r;
    r.coarse = grid_min(p1, p2, q1, q2, 0.0, 1.0, 0.0, 1.0, n).value;
    // The true minimiser is at most h/2 from a grid value in s and in t, and moving a parameter by
    // h/2 moves its point by h/2 times the segment length. Two unit segments give 0.5 * (1/128) *
    // 2 = 0.0078. This bound does not rely on convexity.
    r.coarse_error = 0.5 * h * (length(p1, p2) + length(q1, q2));
    // The distance is the norm of an affine function of (s, t), hence convex in both together, and
    // that is what makes the outer zoom valid. Each of its 119 samples runs a full inner zoom,
    // 14161 distances in total.
    r.refined = zoom_min_1d([&](double s) {
        double a[3];
        lerp(p1, p2, s, a);
        return zoom_min_1d([&](double t) {
            double b[3];
            lerp(q1, q2, t, b);
            return dist(a, b);
        });
    });
    return r;
}

double brute_force_p2ls(Pos p, Pos a, Pos b)
{
    const double pp[3] = {p.x, p.y, p.z};
    double best = INFINITY;
    // The inclusive bound samples both end points, so a nearest point at an end is hit without
    // sampling error. Elsewhere the result exceeds the true distance by at most half a step, 5e-6,
    // times the segment length.
    for (int i = 0; i <= 100000; ++i) {
        double c[3];
        lerp(a, b, i / 100000.0, c);
        best = std::min(best, dist(pp, c));
    }
    return best;
}

// The differences form whole-number triples: (1, 2, 2) has length 3 and (3, -4, 0) has length 5.
// EXPECT_FLOAT_EQ allows 4 units in the last place, so the case that expects 0 leaves practically
// no slack.
TEST(DistanceP2P, EuclideanAndZeroForSamePoint)
{
    EXPECT_FLOAT_EQ(distance_p2p(P(1, 2, 3), P(1, 2, 3)), 0.0f);
    EXPECT_FLOAT_EQ(distance_p2p(P(0, 0, 0), P(1, 2, 2)), 3.0f);
    EXPECT_FLOAT_EQ(distance_p2p(P(-1, 1, 0.5f), P(2, -3, 0.5f)), 5.0f);
}

// name becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores. inside is the exact return value expected, 1 or 0.
struct PinLCase {
    const char* name;
    Pos p, a, b;
    int inside;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const PinLCase& c, std::ostream* os)
{
    *os << c.name;
}

class IsPinLTest : public ::testing::TestWithParam<PinLCase> {};

TEST_P(IsPinLTest, DecidesByTheLargestComponent)
{
    const PinLCase& c = GetParam();
    EXPECT_EQ(isPinL(c.p, c.a, c.b), c.inside);
}

// In mostly_y the point has x = 0.0015, outside the x run of 0 to 0.001, yet it counts as inside
// because y = 0.5 lies within the longer run of 0 to 1. mostly_y_beyond turns this round: x fits,
// y = 1.5 does not. beyond_b and before_a sit on the line at parameters 1.5 and -0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsPinLTest,
    ::testing::Values(PinLCase{"at_a", P(1, 2, 3), P(1, 2, 3), P(4, 6, 8), 1},
                      PinLCase{"at_b", P(4, 6, 8), P(1, 2, 3), P(4, 6, 8), 1},
                      PinLCase{"midpoint", P(2.5f, 4, 5.5f), P(1, 2, 3), P(4, 6, 8), 1},
                      PinLCase{"beyond_b", P(5.5f, 8, 10.5f), P(1, 2, 3), P(4, 6, 8), 0},
                      PinLCase{"before_a", P(-0.5f, 0, 0.5f), P(1, 2, 3), P(4, 6, 8), 0},
                      PinLCase{"along_x", P(1.5f, 0, 0), P(0, 0, 0), P(2, 0, 0), 1},
                      // off the line: only the x extent of the segment decides
                      PinLCase{"off_line_x_decides", P(1, 5, 0), P(0, 0, 0), P(2, 0, 0), 1},
                      // a tiny x run must not override the y extent
                      PinLCase{"mostly_y", P(0.0015f, 0.5f, 0), P(0, 0, 0), P(0.001f, 1, 0), 1},
                      PinLCase{"mostly_y_beyond", P(0.0005f, 1.5f, 0), P(0, 0, 0), P(0.001f, 1, 0), 0},
                      PinLCase{"reversed", P(1, 0, 0), P(2, 0, 0), P(0, 0, 0), 1},
                      PinLCase{"reversed_beyond", P(3, 0, 0), P(2, 0, 0), P(0, 0, 0), 0},
                      PinLCase{"point_segment_same", P(1, 1, 1), P(1, 1, 1), P(1, 1, 1), 1},
                      PinLCase{"point_segment_other", P(1, 1, 2), P(1, 1, 1), P(1, 1, 1), 0},
                      PinLCase{"nan", P(NAN, 0, 0), P(0, 0, 0), P(1, 0, 0), 0}),
    [](const ::testing::TestParamInfo<PinLCase>& i) { return std::string(i.param.name); });

TEST(DistanceP2L, FootOfThePerpendicular)
{
    LineFoot f = distance_p2l(P(1, 1, 0), P(0, 0, 0), P(2, 0, 0));
    EXPECT_FLOAT_EQ(f.foot.x, 1.0f);
    EXPECT_FLOAT_EQ(f.foot.y, 0.0f);
    EXPECT_FLOAT_EQ(f.distance, 1.0f);
    // the line is infinite: the foot may lie beyond the ends
    f = distance_p2l(P(3, 0, -2), P(0, 0, 0), P(2, 0, 0));
    // The foot lies at parameter 1.5 of the segment from x = 0 to x = 2 and is not pulled back to
    // the end, unlike in distance_p2ls.
    EXPECT_FLOAT_EQ(f.foot.x, 3.0f);
    EXPECT_FLOAT_EQ(f.distance, 2.0f);
}

TEST(DistanceP2L, DegenerateLineIsItsPoint)
{
    // The direction has zero length here, so a projection that divided by its square would give
    // NaN. The expected foot is the point itself, at distance sqrt(1 + 4 + 4) = 3.
    const LineFoot f = distance_p2l(P(1, 2, 2), P(0, 0, 0), P(0, 0, 0));
    EXPECT_FLOAT_EQ(f.foot.x, 0.0f);
    EXPECT_FLOAT_EQ(f.foot.y, 0.0f);
    EXPECT_FLOAT_EQ(f.foot.z, 0.0f);
    EXPECT_FLOAT_EQ(f.distance, 3.0f);
}

TEST(DistanceP2LS, BesideBeyondAndDegenerate)
{
    EXPECT_FLOAT_EQ(distance_p2ls(P(1, 0.5f, 0), P(0, 0, 0), P(2, 0, 0)), 0.5f);
    // The nearest point is the end (2, 0, 0), and the offset (3, 4, 0) gives 5; the infinite line
    // would give 4. The next case checks the same beyond the other end.
    EXPECT_FLOAT_EQ(distance_p2ls(P(5, 4, 0), P(0, 0, 0), P(2, 0, 0)), 5.0f);
    EXPECT_FLOAT_EQ(distance_p2ls(P(-3, 0, 4), P(0, 0, 0), P(2, 0, 0)), 5.0f);
    EXPECT_FLOAT_EQ(distance_p2ls(P(1, 2, 2), P(0, 0, 0), P(0, 0, 0)), 3.0f);
    EXPECT_FLOAT_EQ(distance_p2ls(P(2, 0, 0), P(0, 0, 0), P(2, 0, 0)), 0.0f);
}

TEST(DistanceP2LS, MatchesSampledMinimumOnRandomCases)
{
    // The fixed seed repeats the sequence, so the k printed on failure is enough to find the case
    // again with the same toolchain.
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int k = 0; k < 300; ++k) {
        const Pos p = P(u(rng), u(rng), u(rng)), a = P(u(rng), u(rng), u(rng)), b = P(u(rng), u(rng), u(rng));
        const double bf = brute_force_p2ls(p, a, b);
        const double ours = distance_p2ls(p, a, b);
        // A sample can only overestimate the minimum, so the upper side needs room for rounding
        // alone. The lower side also has to cover the sampling step: the longest possible segment
        // is 2 * sqrt(3) = 3.46, and 5e-6 times that is 1.7e-5, below the 3e-5 allowed.
        ASSERT_LE(ours, bf + 1e-6) << k;
        ASSERT_GE(ours, bf - 3e-5) << k;
    }
}

struct SegCase {
    const char* name;
    Pos p1, p2, q1, q2;
    float expected;
};

void PrintTo(const SegCase& c, std::ostream* os)
{
    *os << c.name;
}

class SegmentSegmentTest : public ::testing::TestWithParam<SegCase> {};

// Every case also holds with the segments swapped and either one reversed.
TEST_P(SegmentSegmentTest, TrueDistanceInEveryOrder)
{
    const SegCase& c = GetParam();
    // An absolute tolerance, because many cases expect 0, where a relative one would leave no room
    // for the different rounding of the five argument orders.
    const float tol = 2e-6f;
    EXPECT_NEAR(distance_ls2ls(c.p1, c.p2, c.q1, c.q2), c.expected, tol);
    EXPECT_NEAR(distance_ls2ls(c.p2, c.p1, c.q1, c.q2), c.expected, tol);
    EXPECT_NEAR(distance_ls2ls(c.p1, c.p2, c.q2, c.q1), c.expected, tol);
    EXPECT_NEAR(distance_ls2ls(c.q1, c.q2, c.p1, c.p2), c.expected, tol);
    EXPECT_NEAR(distance_ls2ls(c.q2, c.q1, c.p2, c.p1), c.expected, tol);
}

// The expected values follow from the nearest pair. skew_beyond_end: (1, 0, 0) and (2, 0, 1), so
// sqrt(2). skew_one_inside: (0, 0, 0) and (0, 0.5, 1), so sqrt(1.25). coplanar_v_shape: (0, 0.5,
// 0) drops onto (0.25, 0.25, 0), so 0.5 / sqrt(2).
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentSegmentTest,
    ::testing::Values(
        SegCase{"two_points", P(0, 0, 0), P(0, 0, 0), P(1, 2, 2), P(1, 2, 2), 3.0f},
        SegCase{"point_and_segment", P(1, 1, 0), P(1, 1, 0), P(0, 0, 0), P(2, 0, 0), 1.0f},
        SegCase{"point_beyond_segment", P(3, 0, 4), P(3, 0, 4), P(-2, 0, 0), P(0, 0, 0), 5.0f},
        SegCase{"skew_interior", P(-1, 0, 0), P(1, 0, 0), P(0, -1, 0.3f), P(0, 1, 0.3f), 0.3f},
        SegCase{"skew_beyond_end", P(0, 0, 0), P(1, 0, 0), P(2, -1, 1), P(2, 1, 1), std::sqrt(2.0f)},
        SegCase{"skew_one_inside", P(-1, 0, 0), P(1, 0, 0), P(0, 0.5f, 1), P(0, 2, 1), std::sqrt(1.25f)},
        SegCase{"parallel_overlap", P(0, 0, 0), P(2, 0, 0), P(1, 0.1f, 0), P(3, 0.1f, 0), 0.1f},
        SegCase{"antiparallel_overlap", P(0, 0, 0), P(2, 0, 0), P(3, 0.1f, 0), P(1, 0.1f, 0), 0.1f},
        SegCase{"parallel_apart", P(0, 0, 0), P(1, 0, 0), P(2, 0.1f, 0), P(3, 0.1f, 0), std::sqrt(1.01f)},
        SegCase{"collinear_overlap", P(0, 0, 0), P(2, 0, 0), P(1, 0, 0), P(3, 0, 0), 0.0f},
        SegCase{"collinear_contained", P(0, 0, 0), P(4, 0, 0), P(1, 0, 0), P(2, 0, 0), 0.0f},
        SegCase{"collinear_apart", P(0, 0, 0), P(1, 0, 0), P(3, 0, 0), P(4, 0, 0), 2.0f},
        SegCase{"collinear_touching", P(0, 0, 0), P(1, 0, 0), P(1, 0, 0), P(2, 0, 0), 0.0f},
        SegCase{"collinear_oblique_overlap", P(0, 0, 0), P(1, 1, 1), P(0.5f, 0.5f, 0.5f), P(2, 2, 2), 0.0f},
        SegCase{"crossing", P(-1, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 1, 0), 0.0f},
        SegCase{"crossing_oblique", P(0, 0, 0), P(2, 2, 2), P(2, 0, 0), P(0, 2, 2), 0.0f},
        SegCase{"t_junction", P(-1, 0, 0), P(1, 0, 0), P(0, 0, 0), P(0, 1, 0), 0.0f},
        SegCase{"touching_at_ends", P(0, 0, 0), P(1, 0, 0), P(1, 0, 0), P(1, 1, 1), 0.0f},
        SegCase{"coplanar_apart", P(0, 0, 0), P(1, 0, 0), P(2, -1, 0), P(2, 1, 0), 1.0f},
        SegCase{"coplanar_v_shape", P(0, 0, 0), P(1, 1, 0), P(0, 0.5f, 0), P(-1, 1, 0),
                static_cast<float>(0.5 / std::sqrt(2.0))}),
    [](const ::testing::TestParamInfo<SegCase>& i) { return std::string(i.param.name); });

// Pairs that stress the kernel: generic, nearly parallel, collinear,
// coplanar, degenerate and very short segments.
void random_pair(std::mt19937& rng, int kind, Pos out[4])
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    auto rp = [&]() { return P(u(rng), u(rng), u(rng)); };
    // Four random points are drawn for every kind, and the cases then overwrite some of them. Kind
    // 0 matches no case and keeps them as the generic pair.
    Pos p1 = rp(), p2 = rp(), q1 = rp(), q2 = rp();
    switch (kind) {
    case 1: { // nearly parallel, offset a little
        // The tilt e goes into x and y of q2 only, which turns the second segment by a tiny angle.
        // The offset of up to 0.05 per axis keeps the pair close without putting it on one line.
        const float e = 1e-4f * u(rng);
        const Pos off = P(0.05f * u(rng), 0.05f * u(rng), 0.05f * u(rng));
        const float s0 = u(rng), s1 = u(rng) + 1.5f;
        q1 = P(p1.x + s0 * (p2.x - p1.x) + off.x, p1.y + s0 * (p2.y - p1.y) + off.y, p1.z + s0 * (p2.z - p1.z) + off.z);
        q2 = P(p1.x + s1 * (p2.x - p1.x) + off.x + e, p1.y + s1 * (p2.y - p1.y) + off.y - e,
               p1.z + s1 * (p2.z - p1.z) + off.z);
        break;
    }
    case 2: { // collinear, overlapping or not
        // Both parameters range over -1.5 to 1.5, so q may lie before p1, inside the first segment
        // or past p2. With s0 = 1.2 and s1 = 1.4 the gap is 0.2 of the length of p.
        const float s0 = 1.5f * u(rng), s1 = 1.5f * u(rng);
        q1 = P(p1.x + s0 * (p2.x - p1.x), p1.y + s0 * (p2.y - p1.y), p1.z + s0 * (p2.z - p1.z));
        q2 = P(p1.x + s1 * (p2.x - p1.x), p1.y + s1 * (p2.y - p1.y), p1.z + s1 * (p2.z - p1.z));
        break;
    }
    case 3: // coplanar, often crossing
        p1.z = p2.z = q1.z = q2.z = 0.25f;
        break;
    case 4: // one or both degenerate
        p2 = p1;
        // About half of these pairs become point against point, the rest point against segment.
        if (u(rng) > 0.0f)
            q2 = q1;
        break;
    case 5: // short segments close together
        // Squared lengths stay at or below about 3e-4 here, so a kernel that compared them with a
        // fixed epsilon could take a real segment for a point.
        p2 = P(p1.x + 0.01f * u(rng), p1.y + 0.01f * u(rng), p1.z + 0.01f * u(rng));
        q1 = P(p1.x + 0.02f * u(rng), p1.y + 0.02f * u(rng), p1.z + 0.02f * u(rng));
        q2 = P(q1.x + 0.01f * u(rng), q1.y + 0.01f * u(rng), q1.z + 0.01f * u(rng));
        break;
    default:
        break;
    }
    out[0] = p1;
    out[1] = p2;
    out[2] = q1;
    out[3] = q2;
}

TEST(DistanceLS2LS, MatchesSampledMinimumOnRandomPairs)
{
    // One generator runs through all six kinds, so an extra draw in one kind shifts every pair of
    // the kinds after it.
    std::mt19937 rng(2024);
    const int kinds = 6, per_kind = 500;
    for (int kind = 0; kind < kinds; ++kind) {
        for (int k = 0; k < per_kind; ++k) {
            Pos s[4];
            random_pair(rng, kind, s);
            // The two references fail differently: the coarse value with its bound holds for any
            // pair, while the refined one is far tighter but leans on convexity. The kernel has to
            // agree with both.
            const BruteForce bf = brute_force_ls2ls(s[0], s[1], s[2], s[3]);
            const double ours = distance_ls2ls(s[0], s[1], s[2], s[3]);
            // never nearer than the sampling error allows
            ASSERT_GE(ours, bf.coarse - bf.coarse_error - 2e-6) << "kind " << kind << " pair " << k;
            // and as near as the tight sampled minimum
            ASSERT_NEAR(ours, bf.refined, 2e-6) << "kind " << kind << " pair " << k;
        }
    }
}

}  // namespace
