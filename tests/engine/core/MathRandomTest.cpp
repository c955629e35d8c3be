/*
 * Pins down the results of the random and math helpers with worked cases and large sampled sweeps.
 * The random functions share state that outlives a test, so a test that relies on a sequence seeds
 * it first. The math tests mostly judge a rotation by where it sends the world axes, since q and
 * -q are the same rotation with different components. Where a faster form must match a library,
 * the bytes are compared instead of using a tolerance.
 */
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

using namespace Engine;

namespace {

bool Finite(Quat q) { return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }

float Distance(Vec3 a, Vec3 b) { return glm::distance(a, b); }

TEST(RandomTest, FloatRangeStaysWithinBothEnds) {
    Random::Seed(3);
    struct Case {
        float min, max;
    };
    // The last case has its ends the wrong way round: Range(10, -10) must still land in -10..10,
    // so the test sorts the ends itself.
    for (const Case c : {Case{0.0f, 1.0f}, Case{-5.0f, 5.0f}, Case{2.0f, 2.5f}, Case{10.0f, -10.0f}}) {
        const float lo = std::min(c.min, c.max);
        const float hi = std::max(c.min, c.max);
        // Both start at the opposite end, so the first draw replaces them. For 0..1 the final
        // checks need one draw below 0.01 and one above 0.99; evenly spread draws miss either with
        // a chance of about 0.99^5000.
        float seenLo = hi, seenHi = lo;
        for (int i = 0; i < 5000; ++i) {
            const float v = Random::Range(c.min, c.max);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seenLo = std::min(seenLo, v);
            seenHi = std::max(seenHi, v);
        }
        // Spread over the whole range, not stuck in one part of it.
        EXPECT_LT(seenLo, lo + (hi - lo) * 0.01f) << c.min << ".." << c.max;
        EXPECT_GT(seenHi, hi - (hi - lo) * 0.01f) << c.min << ".." << c.max;
    }
}

TEST(RandomTest, FloatRangeOfOneValueGivesThatValue) {
    for (float v : {1.0f, 0.0f, -2.5f, 1000.0f}) EXPECT_EQ(Random::Range(v, v), v);
}

TEST(RandomTest, IntRangeExcludesTheUpperEnd) {
    Random::Seed(5);
    struct Case {
        int min, max;
    };
    // At most ten values share 2000 draws, so a value not seen is one that cannot come up. {-2, 2}
    // must give exactly -2, -1, 0 and 1, and {7, 8} nothing but 7.
    for (const Case c : {Case{0, 3}, Case{-2, 2}, Case{7, 8}, Case{0, 10}}) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = Random::Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.max - c.min)) << c.min << ".." << c.max;
    }
}

TEST(RandomTest, IntRangeWithNoRoomGivesTheLowerEnd) {
    EXPECT_EQ(Random::Range(4, 4), 4);
    // Unlike the float overload, reversed ends are not swapped: the first argument comes back.
    EXPECT_EQ(Random::Range(4, 1), 4);
}

TEST(RandomTest, InsideUnitCircleIsShorterThanOne) {
    Random::Seed(9);
    // For points spread evenly over the disc, 1 - 0.95² or nearly 10% lie beyond 0.95, so a lower
    // maximum means they bunch at the centre. The two flags catch a result confined to positive
    // coordinates.
    float longest = 0.0f;
    bool negativeX = false, negativeY = false;
    for (int i = 0; i < 5000; ++i) {
        const Vec2 p = Random::InsideUnitCircle();
        ASSERT_LT(glm::length(p), 1.0f);
        longest = std::max(longest, glm::length(p));
        negativeX = negativeX || p.x < 0.0f;
        negativeY = negativeY || p.y < 0.0f;
    }
    EXPECT_GT(longest, 0.95f);
    EXPECT_TRUE(negativeX && negativeY);
}

TEST(RandomTest, SeedRepeatsTheSequence) {
    // Mixes the three kinds of draw, so one that took its numbers from a source the seed does not
    // reach would break the repeat.
    auto draw = [] {
        std::vector<float> out;
        for (int i = 0; i < 8; ++i) {
            out.push_back(Random::Range(0.0f, 100.0f));
            out.push_back(static_cast<float>(Random::Range(0, 1000)));
            out.push_back(Random::InsideUnitCircle().x);
        }
        return out;
    };
    Random::Seed(42);
    const auto first = draw();
    Random::Seed(42);
    EXPECT_EQ(draw(), first);
    Random::Seed(43);
    EXPECT_NE(draw(), first);
}

TEST(RandomTest, SimulatedMillisecondFollowsSeedAndFrames) {
    // This switch outlives the test. The checks before it is turned off are EXPECTs, which carry
    // on after a failure, so the real clock still comes back for later tests.
    Random::SimulateWallClock(true);
    Random::Seed(11);
    const int a = Random::CurrentMillisecond();
    Random::Seed(11);
    EXPECT_EQ(Random::CurrentMillisecond(), a);
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 1000);
    Random::SimulateWallClock(false);
    const int real = Random::CurrentMillisecond();
    EXPECT_GE(real, 0);
    EXPECT_LT(real, 1000);
}

TEST(MathTest, NormalizeGivesUnitOrZero) {
    struct Case {
        Vec3 in, out;
    };
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, -2}, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-9f, 0, 1e-9f}, {0, 0, 0}},
    };
    // {3, 4, 0} has length 5 and gives 0.6 and 0.8. The 1e-9 case is not zero but must count as
    // zero, or rounding noise would be blown up into a full-length direction.
    for (const Case& c : cases) EXPECT_LT(Distance(Normalize(c.in), c.out), 1e-6f) << c.in.x << "," << c.in.z;
    EXPECT_EQ(Normalize(Vec2{0.0f}), Vec2{0.0f});
    EXPECT_NEAR(glm::length(Normalize(Vec2{5, -5})), 1.0f, 1e-6f);
}

TEST(MathTest, LookRotationAlongZeroKeepsTheCurrentRotation) {
    // A turn other than identity, so that falling back to identity instead of the given rotation
    // would fail.
    const Quat current = AngleAxis(37, WorldUp);
    for (Vec3 zero : {Vec3{0.0f}, Vec3{1e-9f, 0, 0}}) {
        const Quat q = LookRotation(zero, WorldUp, current);
        EXPECT_EQ(q, current);
    }
}

TEST(MathTest, LookRotationFacesTheDirectionWithWorldUp) {
    for (Vec3 dir : {Vec3{1, 0, 0}, Vec3{0, 0, -3}, Vec3{-1, 0, 1}, Vec3{2, 1, 0}}) {
        const Quat q = LookRotation(dir);
        ASSERT_TRUE(Finite(q));
        EXPECT_LT(Distance(q * WorldForward, Normalize(dir)), 1e-5f);
        // Right stays level: a look rotation never rolls.
        EXPECT_NEAR((q * WorldRight).y, 0.0f, 1e-5f);
        // Without this an upside-down result would pass: rolled by 180° it still faces the
        // direction and its right is still level.
        EXPECT_GT((q * WorldUp).y, 0.0f);
    }
}

TEST(MathTest, LookRotationStraightUpOrDownGivesNoNaN) {
    // Here the direction is parallel to up, so their cross product is zero and dividing by its
    // length would give NaN. Several current rotations are tried because the roll is not fixed by
    // the direction and up alone.
    for (Vec3 dir : {WorldUp, -WorldUp, Vec3{0, 5, 0}}) {
        for (Quat current : {QuatIdentity, AngleAxis(90, WorldRight), AngleAxis(45, WorldUp)}) {
            const Quat q = LookRotation(dir, WorldUp, current);
            ASSERT_TRUE(Finite(q));
            EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
            EXPECT_LT(Distance(q * WorldForward, Normalize(dir)), 1e-5f);
        }
    }
}

TEST(MathTest, SignedAngleIsCounterClockwisePositive) {
    struct Case {
        Vec2 from, to;
        float degrees;
    };
    const Case cases[] = {
        {{1, 0}, {0, 1}, 90},   {{1, 0}, {0, -1}, -90}, {{0, 1}, {-1, 0}, 90},
        {{1, 0}, {1, 1}, 45},   {{1, 0}, {2, 0}, 0},    {{1, 0}, {-1, 0}, 180},
        {{0, 0}, {1, 0}, 0},
    };
    // Lengths do not matter ({2, 0} gives 0), exact opposites give +180 rather than -180, and a
    // zero vector gives 0.
    for (const Case& c : cases)
        EXPECT_NEAR(SignedAngle(c.from, c.to), c.degrees, 1e-4f) << c.to.x << "," << c.to.y;
}

TEST(MathTest, EulerAndAngleAxisAgreeWithTheAxes) {
    // +y by 90°: forward turns to the right (+x).
    EXPECT_LT(Distance(Euler({0, 90, 0}) * WorldForward, WorldRight), 1e-5f);
    // +x by 90°: forward pitches down.
    EXPECT_LT(Distance(Euler({90, 0, 0}) * WorldForward, -WorldUp), 1e-5f);
    // A zero axis or vector has no direction to normalize; the answer must be exactly identity or
    // 0, not NaN.
    EXPECT_EQ(AngleAxis(30, Vec3{0.0f}), QuatIdentity);
    EXPECT_NEAR(Angle(Euler({0, 30, 0}) * WorldForward, WorldForward), 30.0f, 1e-3f);
    EXPECT_EQ(Angle(Vec3{0.0f}, WorldForward), 0.0f);
}

TEST(MathTest, SlerpClampsAndMoveTowardsStopsAtTheTarget) {
    const Quat a = QuatIdentity;
    const Quat b = AngleAxis(90, WorldUp);
    // Unclamped, 2.0 would carry on to 180°; it must stop at b's 90°.
    EXPECT_LT(Distance(Slerp(a, b, 2.0f) * WorldForward, b * WorldForward), 1e-5f);
    EXPECT_LT(Distance(Slerp(a, b, -1.0f) * WorldForward, WorldForward), 1e-5f);
    EXPECT_NEAR(Angle(Slerp(a, b, 0.5f) * WorldForward, WorldForward), 45.0f, 1e-3f);
    // A step of 5 over a distance of 1 must land on the target exactly, hence no tolerance. The
    // last case has no distance at all, where dividing by it would be 0/0.
    EXPECT_EQ(MoveTowards({0, 0, 0}, {0, 0, 1}, 5.0f), Vec3(0, 0, 1));
    EXPECT_LT(Distance(MoveTowards({0, 0, 0}, {0, 0, 10}, 2.0f), {0, 0, 2}), 1e-6f);
    EXPECT_EQ(MoveTowards({1, 1, 1}, {1, 1, 1}, 0.0f), Vec3(1, 1, 1));
}

// The cheaper remainder gives std::fmod's bits: on whole periods and a step either side of
// them, on random times of a long match and beyond, and where it hands over to std::fmod.
TEST(MathTest, FmodByFloatGivesTheLibrarysBits) {
    // Compares bytes because == treats 0.0 and -0.0 as equal.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::mt19937_64 rng(22);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int checked = 0;
    for (const float period : {1.6f, 360.0f, 1.0f, 0.1f, 7.3f, 1e-3f, 0.3333333f, 1e-40f}) {
        const double p = period;
        for (int i = 0; i < 20000; ++i) {
            double x;
            // Every fourth x is k periods, with k below 100 or up to just past 2^29 (536870912).
            // Up to there k * p is exact: 29 bits times a float's 24 fit a double's 53. i % 3 then
            // leaves x alone or moves it one step down or up; i = 4 takes a large k and a step
            // towards zero.
            if (i % 4 == 0) {
                const double k = std::floor(unit(rng) * (i % 8 == 0 ? 100.0 : 5.4e8));
                x = k * p;
                if (i % 3 == 1) x = std::nextafter(x, 0.0);
                if (i % 3 == 2) x = std::nextafter(x, 1e300);
            } else {
                // Spans from zero up to about 10^9 periods, evenly over the powers of ten.
                x = unit(rng) * std::pow(10.0, unit(rng) * 12.0 - 3.0) * p;
            }
            // The remainder takes the sign of x, so some inputs are negative.
            if (i % 97 == 0) x = -x;
            ASSERT_TRUE(same(FmodByFloat(x, period), std::fmod(x, p))) << period << " " << x;
            ++checked;
        }
        for (const double x : {0.0, -0.0, p, p * 536870912.0, std::nextafter(p * 536870912.0, 0.0), 1e300})
            ASSERT_TRUE(same(FmodByFloat(x, period), std::fmod(x, p))) << period << " " << x;
    }
    // 8 periods times 20000 draws.
    EXPECT_EQ(checked, 160000);
    // A unit axis is used as it is.
    for (int i = 0; i < 2000; ++i) {
        const float degrees = static_cast<float>(unit(rng) * 720.0 - 360.0);
        const Quat a = AngleAxis(degrees, WorldUp), b = glm::angleAxis(glm::radians(degrees), WorldUp);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << degrees;
    }
}

}  // namespace
