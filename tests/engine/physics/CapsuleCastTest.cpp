// The motor's closed-form casts of an upright capsule against a box and against another
// upright capsule, checked against Bullet's conservative-advancement cast (what
// btCollisionWorld::convexSweepTest uses) on the same shapes: boxes turned about y, moves at
// faces, edges and corners, capsules side to side, cap to cap and glancing, hits and misses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "engine/physics/PhysicsInternal.h"

namespace {

using Engine::CapsuleCast;

struct Reference {
    bool hit = false;
    float t = 1.0f;
    btVector3 normal{0, 0, 0};
};

Reference BulletCast(const btCapsuleShape& capsule, const btTransform& from, const btTransform& to,
                     const btConvexShape& box, const btTransform& at) {
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btContinuousConvexCollision cast(&capsule, &box, &simplex, &penetration);
    btConvexCast::CastResult result;
    result.m_fraction = 1.0f;
    Reference r;
    if (cast.calcTimeOfImpact(from, to, at, at, result) && result.m_normal.length2() > 1e-4f) {
        r.hit = true;
        r.t = result.m_fraction;
        r.normal = result.m_normal.normalized();
    }
    return r;
}

btTransform At(btVector3 origin, float yawDegrees = 0.0f) {
    return btTransform(btQuaternion(btVector3(0, 1, 0), yawDegrees * SIMD_PI / 180.0f), origin);
}

struct Case {
    const char* what;
    btVector3 from, to;  // capsule centres
    btVector3 boxHalf;
    float yaw;
};

void Expect(const Case& c) {
    const btCapsuleShape capsule(0.4f, 1.0f);
    const btBoxShape box(c.boxHalf);
    const btTransform at = At(btVector3(0, 0, 0), c.yaw);
    const btTransform from = At(c.from), to = At(c.to);
    float t = 0.0f;
    btVector3 normal, point;
    const CapsuleCast got = Engine::CastUprightCapsule(capsule, from, to, box, at, t, normal, point);
    const Reference want = BulletCast(capsule, from, to, box, at);
    ASSERT_NE(got, CapsuleCast::Unsure) << c.what;
    ASSERT_EQ(got == CapsuleCast::Hit, want.hit) << c.what << " (Bullet t " << want.t << ")";
    if (!want.hit) return;
    // Where the two stop differs by no more than a few thousandths of a unit across the
    // surface met (a glancing move may stop at rather different points along it).
    const float across = std::abs((t - want.t) * (c.to - c.from).dot(want.normal));
    EXPECT_LT(across, 0.003f) << c.what << ": t " << t << ", Bullet's " << want.t;
    EXPECT_GT(normal.dot(want.normal), 0.995f) << c.what;
    EXPECT_NEAR(normal.length(), 1.0f, 1e-5f) << c.what;
}

TEST(CapsuleCastTest, AgreesWithBulletAtFacesEdgesAndCorners) {
    const btVector3 wall(3.0f, 1.0f, 0.5f);
    const Case cases[] = {
        {"straight at a face", {0, 0.9f, -3}, {0, 0.9f, 0}, wall, 0},
        {"down onto a floor", {0, 1.5f, 0}, {0, -0.5f, 0}, {12, 0.5f, 12}, 0},
        {"along a face, clear of it", {-5, 0.9f, -1.2f}, {5, 0.9f, -1.2f}, wall, 0},
        {"into an upright edge", {4, 0.9f, -2}, {2.9f, 0.9f, -0.2f}, wall, 0},
        {"over the top, clear", {0, 3.5f, -3}, {0, 3.5f, 3}, wall, 0},
        {"into the top edge from above and aside", {0, 3.0f, -2}, {0, 1.6f, -0.3f}, wall, 0},
        {"into a corner", {5, 3, -3}, {2.5f, 1.4f, -0.5f}, wall, 0},
        {"at a turned wall", {0, 0.9f, -4}, {0.5f, 0.9f, 0}, wall, 30},
        {"at the edge of a turned wall", {4, 0.9f, -3}, {1.5f, 0.9f, 0}, wall, -45},
        {"short of a face", {0, 0.9f, -3}, {0, 0.9f, -1.2f}, wall, 0},
    };
    for (const Case& c : cases) Expect(c);
}

TEST(CapsuleCastTest, AgreesWithBulletOnRandomMoves) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-4.0f, 4.0f), height(-1.0f, 3.0f), turn(-90.0f, 90.0f);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const btVector3 from(place(random), height(random), place(random));
        const btVector3 to(place(random), height(random), place(random));
        const Case c{"random", from, to, btVector3(1.5f, 0.6f, 0.8f), turn(random)};
        const btCapsuleShape capsule(0.4f, 1.0f);
        const btBoxShape box(c.boxHalf);
        float t = 0.0f;
        btVector3 normal, point;
        // Starts touching the box are left to Bullet.
        if (Engine::CastUprightCapsule(capsule, At(from), At(to), box, At({0, 0, 0}, c.yaw), t, normal, point) ==
            CapsuleCast::Unsure)
            continue;
        const Reference want = BulletCast(capsule, At(from), At(to), box, At({0, 0, 0}, c.yaw));
        hits += want.hit;
        SCOPED_TRACE(i);
        Expect(c);
    }
    EXPECT_GT(hits, 30);
}

TEST(CapsuleCastTest, TiltedBoxesAndStartsInContactAreLeftToBullet) {
    const btCapsuleShape capsule(0.4f, 1.0f);
    const btBoxShape box(btVector3(1, 1, 1));
    float t = 0.0f;
    btVector3 normal, point;
    const btTransform tilted(btQuaternion(btVector3(1, 0, 0), 0.3f), btVector3(0, 0, 0));
    EXPECT_EQ(Engine::CastUprightCapsule(capsule, At({0, 0, -4}), At({0, 0, 0}), box, tilted, t, normal, point),
              CapsuleCast::Unsure);
    EXPECT_EQ(Engine::CastUprightCapsule(capsule, At({0, 0, -1.3f}), At({0, 0, 0}), box, At({0, 0, 0}), t, normal,
                                         point),
              CapsuleCast::Unsure);
}

// [SECTION] Capsule against capsule

struct PairCase {
    const char* what;
    btVector3 from, to;  // the moving capsule's centres; the other stands at the origin
    float otherRadius, otherHalfHeight, otherYaw;
};

void ExpectPair(const PairCase& c) {
    const btCapsuleShape moving(0.4f, 1.0f);
    const btCapsuleShape other(c.otherRadius, 2.0f * c.otherHalfHeight);
    const btTransform at = At(btVector3(0, 0, 0), c.otherYaw);
    float t = 0.0f;
    btVector3 normal, point;
    const CapsuleCast got = Engine::CastUprightCapsules(moving, At(c.from), At(c.to), other, at, t, normal, point);
    const Reference want = BulletCast(moving, At(c.from), At(c.to), other, at);
    ASSERT_NE(got, CapsuleCast::Unsure) << c.what;
    ASSERT_EQ(got == CapsuleCast::Hit, want.hit) << c.what << " (Bullet t " << want.t << ")";
    if (!want.hit) return;
    const float across = std::abs((t - want.t) * (c.to - c.from).dot(want.normal));
    EXPECT_LT(across, 0.003f) << c.what << ": t " << t << ", Bullet's " << want.t;
    EXPECT_GT(normal.dot(want.normal), 0.995f) << c.what;
    EXPECT_NEAR(normal.length(), 1.0f, 1e-5f) << c.what;
    // The point lies on the other's surface.
    const float y = std::clamp(point.y(), -c.otherHalfHeight, c.otherHalfHeight);
    EXPECT_NEAR((point - btVector3(0, y, 0)).length(), c.otherRadius, 2e-3f) << c.what;
}

TEST(CapsuleCastTest, CapsulesAgreeWithBulletSideToSideCapToCapAndGlancing) {
    const PairCase cases[] = {
        {"side to side", {-3, 0, 0}, {0, 0, 0}, 0.4f, 0.5f, 0},
        {"side to side, turned", {0, 0.3f, -3}, {0, 0.3f, 0.5f}, 0.4f, 0.5f, 70},
        {"glancing", {-3, 0, 0.7f}, {3, 0, 0.7f}, 0.4f, 0.5f, 0},
        {"passing clear", {-3, 0, 0.9f}, {3, 0, 0.9f}, 0.4f, 0.5f, 0},
        {"down onto the other's top", {0.2f, 4, 0}, {0.2f, 0, 0}, 0.3f, 0.6f, 0},
        {"up into its cap from below and aside", {0.5f, -4, 0.1f}, {0.1f, -1.0f, 0}, 0.4f, 0.5f, 0},
        {"over the top, clear", {-3, 2.5f, 0}, {3, 2.5f, 0}, 0.4f, 0.5f, 0},
        {"short of it", {-3, 0, 0}, {-1.5f, 0, 0}, 0.4f, 0.5f, 0},
        {"a thin tall one", {2, 1, -2}, {-1, 1, 1}, 0.1f, 2.0f, 10},
    };
    for (const PairCase& c : cases) ExpectPair(c);
}

TEST(CapsuleCastTest, CapsulesAgreeWithBulletOnRandomMoves) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-3.0f, 3.0f), height(-2.5f, 2.5f), turn(-180.0f, 180.0f);
    std::uniform_real_distribution<float> radius(0.2f, 0.6f), half(0.0f, 1.0f);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const PairCase c{"random", btVector3(place(random), height(random), place(random)),
                         btVector3(place(random), height(random), place(random)), radius(random), half(random),
                         turn(random)};
        const btCapsuleShape moving(0.4f, 1.0f);
        const btCapsuleShape other(c.otherRadius, 2.0f * c.otherHalfHeight);
        float t = 0.0f;
        btVector3 normal, point;
        if (Engine::CastUprightCapsules(moving, At(c.from), At(c.to), other, At({0, 0, 0}, c.otherYaw), t, normal,
                                        point) == CapsuleCast::Unsure)
            continue;
        hits += BulletCast(moving, At(c.from), At(c.to), other, At({0, 0, 0}, c.otherYaw)).hit;
        SCOPED_TRACE(i);
        ExpectPair(c);
    }
    EXPECT_GT(hits, 30);
}

TEST(CapsuleCastTest, LyingCapsulesAndStartsInContactAreLeftToBullet) {
    const btCapsuleShape capsule(0.4f, 1.0f);
    float t = 0.0f;
    btVector3 normal, point;
    const btTransform lying(btQuaternion(btVector3(1, 0, 0), SIMD_HALF_PI), btVector3(0, 0, 0));
    EXPECT_EQ(Engine::CastUprightCapsules(capsule, At({-3, 0, 0}), At({0, 0, 0}), capsule, lying, t, normal, point),
              CapsuleCast::Unsure);
    EXPECT_EQ(Engine::CastUprightCapsules(capsule, At({0.7f, 0, 0}), At({3, 0, 0}), capsule, At({0, 0, 0}), t,
                                          normal, point),
              CapsuleCast::Unsure);
}

}  // namespace

// The swept bounds a sweep asks the broadphase about are Bullet's calculateTemporalAabb without
// spin, to the bit, for capsules and boxes, turned or not, moving any way (or not at all).
TEST(CapsuleCastTest, LinearSweptBoundsAreBulletsTemporalBounds) {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> at(-12.0f, 12.0f), move(-0.5f, 0.5f), angle(0.0f, 6.2831853f);
    std::uniform_int_distribution<int> kind(0, 5);
    btCapsuleShape capsule(0.4f, 1.0f);
    btBoxShape box(btVector3(0.75f, 0.5f, 0.75f));
    const auto same = [](const btVector3& a, const btVector3& b) {
        return std::memcmp(&a[0], &b[0], 3 * sizeof(float)) == 0;
    };
    for (int i = 0; i < 2000; ++i) {
        const btCollisionShape& shape = i % 2 ? static_cast<const btCollisionShape&>(capsule) : box;
        btTransform start(btQuaternion(btVector3(0, 1, 0), kind(random) < 3 ? 0.0f : angle(random)),
                          btVector3(at(random), at(random) * 0.1f, at(random)));
        btVector3 motion(move(random), move(random), move(random));
        switch (kind(random)) {
            case 0: motion = btVector3(0, 0, 0); break;
            case 1: motion.setY(0); break;
            case 2: motion = btVector3(0, -0.1f, 0); break;
            default: break;
        }
        btVector3 lo, hi, bulletLo, bulletHi;
        Engine::LinearSweptAabb(shape, start, motion, lo, hi);
        shape.calculateTemporalAabb(start, motion, btVector3(0, 0, 0), 1.0f, bulletLo, bulletHi);
        ASSERT_TRUE(same(lo, bulletLo) && same(hi, bulletHi)) << "case " << i;
    }
}
