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

// [SECTION] The closed form as first written

namespace Former {

constexpr float kCastTolerance = 0.001f;

// Entry of the ray o + d s (s in [0, 1]) into the capsule of radius r about segment ab.
bool RayCapsule(const btVector3& o, const btVector3& d, const btVector3& a, const btVector3& b, float r,
              float& s) {
    const btVector3 axis = b - a;
    const float len2 = axis.length2();
    const btVector3 m = o - a;
    const float md = m.dot(axis), nd = d.dot(axis), dd = axis.dot(axis);
    bool found = false;
    s = 2.0f;
    if (len2 > 1e-12f) {
        // The side: points whose distance from the axis line is r, between the ends.
        const float nn = d.length2(), mn = m.dot(d);
        const float qa = dd * nn - nd * nd;
        const float qb = dd * mn - nd * md;
        const float qc = dd * (m.length2() - r * r) - md * md;
        if (qa > 1e-12f) {
            const float disc = qb * qb - qa * qc;
            if (disc >= 0.0f) {
                const float x = (-qb - std::sqrt(disc)) / qa;
                const float along = md + x * nd;
                if (x >= 0.0f && x <= 1.0f && along >= 0.0f && along <= dd) {
                    s = x;
                    found = true;
                }
            }
        }
    }
    for (const btVector3& c : {a, b}) {
        const btVector3 w = o - c;
        const float qa = d.length2(), qb = w.dot(d), qc = w.length2() - r * r;
        const float disc = qb * qb - qa * qc;
        if (qa <= 1e-12f || disc < 0.0f) continue;
        const float x = (-qb - std::sqrt(disc)) / qa;
        if (x >= 0.0f && x <= 1.0f && x < s) {
            s = x;
            found = true;
        }
    }
    return found;
}


Engine::CapsuleCast CastUprightCapsule(const btCapsuleShape& capsule, const btTransform& from, const btTransform& to,
                               const btBoxShape& box, const btTransform& at, float& t, btVector3& normal,
                               btVector3& point) {
    const btMatrix3x3& basis = at.getBasis();
    if (capsule.getUpAxis() != 1 || std::abs(basis[1][1]) < 1.0f - 1e-6f) return Engine::CapsuleCast::Unsure;
    const float radius = capsule.getRadius() + box.getMargin() + kCastTolerance;
    btVector3 core = box.getHalfExtentsWithoutMargin();
    core[1] += capsule.getHalfHeight();
    const btVector3 o = basis.transpose() * (from.getOrigin() - at.getOrigin());
    const btVector3 d = basis.transpose() * (to.getOrigin() - from.getOrigin());
    const auto distance2 = [&](const btVector3& p) {
        btVector3 q;
        for (int i = 0; i < 3; ++i) q[i] = std::clamp(p[i], -core[i], core[i]);
        return (p - q).length2();
    };
    if (distance2(o) <= radius * radius * 1.0001f) return Engine::CapsuleCast::Unsure;
    // First entry into the box grown by the radius, then the rounded edge or corner there.
    float enter = 0.0f, leave = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float e = core[i] + radius;
        if (std::abs(d[i]) < 1e-12f) {
            if (std::abs(o[i]) > e) return Engine::CapsuleCast::Miss;
            continue;
        }
        float a = (-e - o[i]) / d[i], b = (e - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
        if (enter > leave) return Engine::CapsuleCast::Miss;
    }
    const btVector3 p = o + d * enter;
    int outside = 0;
    for (int i = 0; i < 3; ++i) outside += std::abs(p[i]) > core[i];
    float hit = enter;
    if (outside >= 2) {
        // Against the rounded edges: the nearest entry into a capsule about an edge.
        hit = 2.0f;
        for (int axis = 0; axis < 3; ++axis)
            for (int corner = 0; corner < 4; ++corner) {
                btVector3 a, b;
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                a[axis] = -core[axis];
                b[axis] = core[axis];
                a[u] = b[u] = (corner & 1) ? core[u] : -core[u];
                a[v] = b[v] = (corner & 2) ? core[v] : -core[v];
                float s = 0.0f;
                if (RayCapsule(o, d, a, b, radius, s)) hit = std::min(hit, s);
            }
        if (hit > 1.0f) return Engine::CapsuleCast::Miss;
    }
    const btVector3 centre = o + d * hit;
    btVector3 q;
    for (int i = 0; i < 3; ++i) q[i] = std::clamp(centre[i], -core[i], core[i]);
    btVector3 n = centre - q;
    if (n.length2() < 1e-12f) return Engine::CapsuleCast::Unsure;
    n.normalize();
    t = hit;
    normal = basis * n;
    // On the box's rounded surface, as GJK reports it.
    q[1] = std::clamp(centre[1], -(core[1] - capsule.getHalfHeight()), core[1] - capsule.getHalfHeight());
    point = at * (q + n * box.getMargin());
    return Engine::CapsuleCast::Hit;
}

}  // namespace Former

// The cast against a box in plain floats gives what it gave written with Bullet's vectors, to
// the bit (answer, fraction, normal, point): floors, walls and crates, axis-aligned, turned a
// quarter or half way (exact zeros in the basis) or any way about y, starts and moves with
// signed zeros, faces, edges, corners, starts in contact and tilted boxes.
TEST(CapsuleCastTest, BoxCastsAreTheFormerOnesToTheBit) {
    std::mt19937 random(23);
    std::uniform_real_distribution<float> place(-4.0f, 4.0f), height(-1.5f, 3.5f), step(-0.6f, 0.6f);
    std::uniform_real_distribution<float> size(0.05f, 3.0f), turn(-3.2f, 3.2f);
    std::uniform_int_distribution<int> kind(0, 9);
    const btCapsuleShape capsules[] = {btCapsuleShape(0.4f, 1.0f), btCapsuleShape(0.25f, 1.3f)};
    const float quarter[] = {0.0f, SIMD_HALF_PI, SIMD_PI, -SIMD_HALF_PI};
    int answers[3] = {0, 0, 0};
    const auto same = [](const btVector3& a, const btVector3& b) { return std::memcmp(&a[0], &b[0], 3 * sizeof(float)) == 0; };
    for (int i = 0; i < 30000; ++i) {
        const int k = kind(random);
        btBoxShape box(k == 0 ? btVector3(12, 0.5f, 12) : btVector3(size(random), size(random), size(random)));
        if (k == 1) box.setMargin(0.0f);
        btQuaternion spin(btVector3(0, 1, 0), k < 4 ? 0.0f : k < 7 ? quarter[i % 4] : turn(random));
        if (k == 9 && i % 3 == 0) spin = btQuaternion(btVector3(1, 0, 0.3f).normalized(), 0.2f);
        const btTransform at(spin, btVector3(k == 0 ? 0.0f : place(random), k == 0 ? -0.5f : height(random), place(random)));
        btVector3 from(place(random), height(random), place(random));
        btVector3 move(step(random), step(random), step(random));
        switch (i % 6) {
            case 0: move = btVector3(0, -0.34f, 0); break;  // a ground probe
            case 1: move.setY(-1.0f / 60.0f); break;       // a walk with gravity
            case 2: from.setX(i % 4 ? -0.0f : 0.0f), move.setZ(-0.0f); break;
            case 3: from = at.getOrigin() + btVector3(0, 1.2f + box.getHalfExtentsWithoutMargin().y(), 0); break;
            case 4: move = (at.getOrigin() - from) * (0.5f + std::abs(step(random))); break;  // at the box
            default: break;
        }
        const btCapsuleShape& capsule = capsules[i % 2];
        const btTransform start(btQuaternion::getIdentity(), from), end(btQuaternion::getIdentity(), from + move);
        float t = -1.0f, wantT = -1.0f;
        btVector3 normal(9, 9, 9), point(9, 9, 9), wantNormal(9, 9, 9), wantPoint(9, 9, 9);
        const CapsuleCast got = Engine::CastUprightCapsule(capsule, start, end, box, at, t, normal, point);
        const CapsuleCast want = Former::CastUprightCapsule(capsule, start, end, box, at, wantT, wantNormal, wantPoint);
        ASSERT_EQ(got, want) << "case " << i;
        ++answers[static_cast<int>(got)];
        if (got != CapsuleCast::Hit) continue;
        ASSERT_EQ(std::memcmp(&t, &wantT, sizeof t), 0) << "case " << i;
        ASSERT_TRUE(same(normal, wantNormal)) << "case " << i;
        ASSERT_TRUE(same(point, wantPoint)) << "case " << i;
    }
    // Every answer is well represented.
    EXPECT_GT(answers[static_cast<int>(CapsuleCast::Hit)], 4000);
    EXPECT_GT(answers[static_cast<int>(CapsuleCast::Miss)], 4000);
    EXPECT_GT(answers[static_cast<int>(CapsuleCast::Unsure)], 500);
}

// Moves aimed past a box's edges and corners, where the cast takes the least entry into the
// rounded edges (each corner's sphere worked out once, not once for each of its three edges):
// the same answers as the former cast, to the bit.
TEST(CapsuleCastTest, EdgeAndCornerEntriesAreTheFormerOnesToTheBit) {
    std::mt19937 random(77);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), size(0.0f, 2.5f), spread(0.0f, 0.7f);
    const btCapsuleShape capsules[] = {btCapsuleShape(0.4f, 1.0f), btCapsuleShape(0.25f, 1.3f)};
    const auto same = [](const btVector3& a, const btVector3& b) { return std::memcmp(&a[0], &b[0], 3 * sizeof(float)) == 0; };
    int rounded = 0;
    for (int i = 0; i < 20000; ++i) {
        // Some boxes flat or thin on an axis (their edges as short as none), some huge.
        btVector3 half(size(random), size(random), size(random));
        if (i % 7 == 0) half[i % 3] = 0.0f;
        if (i % 11 == 0) half = btVector3(12, 0.5f, 12);
        btBoxShape box(half);
        if (i % 5 == 0) box.setMargin(0.0f);
        const btQuaternion spin(btVector3(0, 1, 0), i % 3 == 0 ? 0.0f : 3.2f * unit(random));
        const btTransform at(spin, btVector3(unit(random), unit(random), unit(random)));
        const btCapsuleShape& capsule = capsules[i % 2];
        // A target near an edge or a corner of the cast's grown box, approached from outside.
        const btVector3 core = box.getHalfExtentsWithoutMargin() + btVector3(0, capsule.getHalfHeight(), 0);
        btVector3 target;
        for (int k = 0; k < 3; ++k) {
            const float side = unit(random) < 0.0f ? -1.0f : 1.0f;
            target[k] = (i + k) % 3 == 0 ? core[k] * unit(random) : side * (core[k] + spread(random) * 0.5f);
        }
        const btVector3 away(unit(random), unit(random), unit(random));
        const btVector3 from = at * (target + away.normalized() * (1.0f + spread(random)) + target.normalized() * 0.6f);
        const btVector3 to = at * target + (at * target - from) * spread(random);
        const btTransform start(btQuaternion::getIdentity(), from), end(btQuaternion::getIdentity(), to);
        float t = -1.0f, wantT = -1.0f;
        btVector3 normal(9, 9, 9), point(9, 9, 9), wantNormal(9, 9, 9), wantPoint(9, 9, 9);
        const CapsuleCast got = Engine::CastUprightCapsule(capsule, start, end, box, at, t, normal, point);
        const CapsuleCast want = Former::CastUprightCapsule(capsule, start, end, box, at, wantT, wantNormal, wantPoint);
        ASSERT_EQ(got, want) << "case " << i;
        if (got != CapsuleCast::Hit) continue;
        ASSERT_EQ(std::memcmp(&t, &wantT, sizeof t), 0) << "case " << i;
        ASSERT_TRUE(same(normal, wantNormal)) << "case " << i;
        ASSERT_TRUE(same(point, wantPoint)) << "case " << i;
        // A hit on a rounded edge or corner: its normal, in the box's frame, off every axis.
        const btVector3 n = at.getBasis().transpose() * normal;
        rounded += int(std::abs(n.x()) > 1e-3f) + int(std::abs(n.y()) > 1e-3f) + int(std::abs(n.z()) > 1e-3f) >= 2;
    }
    EXPECT_GT(rounded, 3000);
}

TEST(CapsuleCastTest, CastAfterMeetEqualsTheWholeCastToTheBit) {
    // The motor asks UprightCapsulesMeet first and, on Hit, casts without asking again.
    std::mt19937 random(23);
    std::uniform_real_distribution<float> place(-2.0f, 2.0f), height(-1.5f, 1.5f), radius(0.2f, 0.6f);
    const btCapsuleShape moving(0.4f, 1.0f);
    int met = 0;
    for (int i = 0; i < 2000; ++i) {
        const btCapsuleShape other(radius(random), 2.0f * radius(random));
        const btTransform from = At(btVector3(place(random), height(random), place(random)));
        const btTransform to = At(btVector3(place(random), height(random), place(random)));
        const btTransform at = At({0, 0, 0});
        if (Engine::UprightCapsulesMeet(moving, from, to, other, at) != CapsuleCast::Hit) continue;
        ++met;
        float t0 = -1.0f, t1 = -1.0f;
        btVector3 n0(0, 0, 0), n1(0, 0, 0), p0(0, 0, 0), p1(0, 0, 0);
        const CapsuleCast whole = Engine::CastUprightCapsules(moving, from, to, other, at, t0, n0, p0);
        const CapsuleCast after = Engine::CastMeetingUprightCapsules(moving, from, to, other, at, t1, n1, p1);
        SCOPED_TRACE(i);
        ASSERT_EQ(whole, after);
        EXPECT_EQ(std::memcmp(&t0, &t1, sizeof t0), 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(std::memcmp(&n0[k], &n1[k], sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(&p0[k], &p1[k], sizeof(float)), 0);
        }
    }
    EXPECT_GT(met, 200);
}

// The capsule–capsule cast enters the grown core with RayCapsule's arithmetic inline: the same
// fraction, normal and point as worked out from RayCapsule itself, to the bit.
TEST(CapsuleCastTest, CapsuleCastsEnterAsRayCapsuleDoes) {
    std::mt19937 random(31);
    std::uniform_real_distribution<float> place(-2.0f, 2.0f), height(-1.5f, 1.5f), radius(0.2f, 0.6f);
    const btCapsuleShape moving(0.4f, 1.0f);
    int hits = 0;
    for (int i = 0; i < 20000; ++i) {
        const btCapsuleShape other(radius(random), 2.0f * radius(random));
        const btTransform from = At(btVector3(place(random), height(random), place(random)));
        btVector3 end(place(random), height(random), place(random));
        if (i % 4 == 0) end.setY(from.getOrigin().y());  // level, as a walk
        if (i % 8 == 1) end = from.getOrigin() * (0.5f * radius(random));  // at the other
        const btTransform to = At(end);
        const btTransform at = At({0, 0, 0});
        if (Engine::UprightCapsulesMeet(moving, from, to, other, at) != CapsuleCast::Hit) continue;
        float t = -1.0f;
        btVector3 n(0, 0, 0), p(0, 0, 0);
        const CapsuleCast got = Engine::CastMeetingUprightCapsules(moving, from, to, other, at, t, n, p);
        // The same cast from the out-of-line entry.
        const float reach = moving.getHalfHeight() + other.getHalfHeight();
        const float r = moving.getRadius() + other.getRadius() + 0.001f;
        const btVector3 o = from.getOrigin() - at.getOrigin(), d = to.getOrigin() - from.getOrigin();
        float s = 0.0f;
        SCOPED_TRACE(i);
        if (!Engine::RayCapsule(o, d, btVector3(0, -reach, 0), btVector3(0, reach, 0), r, s)) {
            ASSERT_EQ(got, CapsuleCast::Miss);
            continue;
        }
        const btVector3 centre = o + d * s;
        btVector3 want = centre - btVector3(0, std::clamp(centre.y(), -reach, reach), 0);
        if (want.length2() < 1e-12f) {
            ASSERT_EQ(got, CapsuleCast::Unsure);
            continue;
        }
        want.normalize();
        ASSERT_EQ(got, CapsuleCast::Hit);
        ++hits;
        const float h = other.getHalfHeight();
        const btVector3 point = at.getOrigin() + btVector3(0, std::clamp(centre.y(), -h, h), 0) + want * other.getRadius();
        EXPECT_EQ(std::memcmp(&t, &s, sizeof t), 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(std::memcmp(&n[k], &want[k], sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(&p[k], &point[k], sizeof(float)), 0);
        }
    }
    EXPECT_GT(hits, 1000);
}

// A crowded character's sweeps test their near list four at a time from its packed copy: the
// same entries in the same order as the list's one-by-one test, on bounds and rays placed on
// a coarse grid (so that they often touch exactly), rays along axes, and moving extents.
TEST(CapsuleCastTest, PackedNearListsListWhatTheOneByOneTestLists) {
    std::mt19937 random(29);
    std::uniform_int_distribution<int> grid(-16, 16), size(0, 8), kind(0, 5), count(0, 23), layer(0, 3);
    std::uniform_real_distribution<float> dir(-1.0f, 1.0f), length(0.0f, 3.0f), extent(0.0f, 1.0f);
    Engine::FlatBounds bounds;
    constexpr size_t kEntries = 40;
    bounds.Resize(kEntries);
    for (size_t i = 0; i < kEntries; ++i) {
        const btVector3 lo(grid(random) * 0.25f, grid(random) * 0.25f, grid(random) * 0.25f);
        const btVector3 hi = lo + btVector3(size(random) * 0.25f, size(random) * 0.25f, size(random) * 0.25f);
        bounds.Set(i, lo, hi, 1u << layer(random));
    }
    int listed = 0;
    for (int i = 0; i < 20000; ++i) {
        const btVector3 from(grid(random) * 0.25f, grid(random) * 0.25f, grid(random) * 0.25f);
        btVector3 d(dir(random), dir(random), dir(random));
        for (int k = 0; k < 3; ++k)
            if (kind(random) == 0) d[k] = 0.0f;
        if (d.length2() < 1e-6f) continue;
        d.normalize();
        btVector3 inverse;
        unsigned int signs[3];
        Engine::RayInverse(Engine::FromBt(d), inverse, signs);
        const float r = kind(random) == 0 ? 0.0f : extent(random);
        const btVector3 extentMin(-r, -r - extent(random), -r), extentMax(r, r + extent(random), r);
        const float lambda = kind(random) == 0 ? 0.0f : length(random);
        const Engine::RaySearch search(from, inverse, signs, lambda, extentMin, extentMax);
        Engine::NearList near;
        for (size_t k = 0; k < kEntries; ++k)
            if (near.items.size() < static_cast<size_t>(count(random)) && kind(random) < 3)
                near.items.push_back(static_cast<int>(k));
        bounds.Pack(near);
        const uint32_t mask = kind(random) == 0 ? 0b0101u : Engine::AllLayers;
        std::vector<int> one, packed;
        bounds.VisitRayCandidates(search, mask, near.items.data(), near.items.size(),
                                  [&](int k) { one.push_back(k); });
        Engine::FlatBoxes::VisitPacked(search, mask, near, [&](int k) { packed.push_back(k); });
        ASSERT_EQ(packed, one) << "search " << i;
        listed += static_cast<int>(one.size());
    }
    EXPECT_GT(listed, 5000);
}

// A crowded character's sweeps drop the packed capsules they surely pass by before asking
// about them one by one: each dropped is one UprightCapsulesMeet answers Miss for (the cast
// would miss), and nearly all its misses are dropped. Neighbours of every size, upright and
// lying, boxes among them; moves along the floor, up and down, and none.
TEST(CapsuleCastTest, PackedPassByDropsOnlyCapsulesTheMeetTestMisses) {
    std::mt19937 random(31);
    std::uniform_real_distribution<float> place(-2.5f, 2.5f), height(-1.5f, 1.5f), radius(0.2f, 0.6f);
    std::uniform_real_distribution<float> step(-0.3f, 0.3f);
    std::uniform_int_distribution<int> kind(0, 7);
    const btCapsuleShape moving(0.4f, 1.0f);
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> owned;
    btCollisionObjectArray objects;
    for (int i = 0; i < 23; ++i) {
        const int k = kind(random);
        if (k == 0) shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
        else if (k == 1) shapes.push_back(std::make_unique<btCapsuleShapeX>(radius(random), 1.0f));
        else shapes.push_back(std::make_unique<btCapsuleShape>(radius(random), 2.0f * radius(random)));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        o->setWorldTransform(k == 2 ? At(btVector3(place(random), height(random), place(random)), 90.0f)
                                    : btTransform(btMatrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 1),
                                                  btVector3(place(random), height(random), place(random))));
        if (k == 3) o->getWorldTransform().getBasis().setEulerZYX(0.0f, 0.0f, 0.5f);  // tilted
        objects.push_back(o.get());
        owned.push_back(std::move(o));
    }
    Engine::NearList near;
    for (int i = 0; i < objects.size(); ++i) near.items.push_back(i);
    Engine::PackCapsules(near, objects);
    int misses = 0, dropped = 0;
    for (int i = 0; i < 20000; ++i) {
        const btVector3 start(place(random), height(random), place(random));
        btVector3 d(step(random), step(random) * 0.2f, step(random));
        if (kind(random) == 0) d = btVector3(0, -0.4f, 0);
        if (kind(random) == 0) d = btVector3(0, 0, 0);
        const btTransform from = Engine::PhysicsWorld::Impl::UprightTransform(Engine::Vec3(0.0f), Engine::FromBt(start));
        const btTransform to = Engine::PhysicsWorld::Impl::UprightTransform(Engine::Vec3(0.0f), Engine::FromBt(start + d));
        for (size_t k = 0; k < near.items.size(); k += 4) {
            const Engine::Int4 passes = Engine::PassesBy4(near, k, from.getOrigin(), to.getOrigin() - from.getOrigin(),
                                                          moving.getHalfHeight(), moving.getRadius());
            for (size_t j = k; j < std::min(near.items.size(), k + 4); ++j) {
                const btCollisionObject& o = *objects[near.items[j]];
                const btCollisionShape* shape = o.getCollisionShape();
                const bool miss = shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE &&
                                  Engine::UprightCapsulesMeet(moving, from, to, static_cast<const btCapsuleShape&>(*shape),
                                                              o.getWorldTransform()) == CapsuleCast::Miss;
                misses += miss;
                if (!passes[j - k]) continue;
                ++dropped;
                ASSERT_TRUE(miss) << "move " << i << ", neighbour " << j;
            }
        }
    }
    EXPECT_GT(misses, 100000);
    EXPECT_GT(dropped, misses * 99 / 100);
}

// A crowded character's push-out leaves out the packed capsules surely apart from its own:
// each left out is one MayPenetrate answers false for, and most of its falses are left out.
// Neighbours turned about y at random, resting a skin apart and nearer, upright and lying.
TEST(CapsuleCastTest, PackedApartLeavesOutOnlyCapsulesThatMayNotPenetrate) {
    std::mt19937 random(37);
    std::uniform_real_distribution<float> place(-1.5f, 1.5f), height(-1.0f, 1.0f), radius(0.2f, 0.6f);
    std::uniform_real_distribution<float> yaw(0.0f, 360.0f), gap(-0.01f, 0.03f);
    std::uniform_int_distribution<int> kind(0, 7);
    const btCapsuleShape capsule(0.4f, 1.0f);
    int falses = 0, leftOut = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        std::vector<std::unique_ptr<btCollisionObject>> owned;
        btCollisionObjectArray objects;
        const btVector3 centre(place(random), height(random), place(random));
        const btTransform at = Engine::PhysicsWorld::Impl::UprightTransform(Engine::Vec3(0.0f), Engine::FromBt(centre));
        for (int i = 0; i < 11; ++i) {
            const int k = kind(random);
            const float r = radius(random);
            if (k == 0) shapes.push_back(std::make_unique<btCapsuleShapeX>(r, 1.0f));
            else shapes.push_back(std::make_unique<btCapsuleShape>(r, 2.0f * r));
            btVector3 offset(place(random), height(random), place(random));
            if (k >= 4) {  // level with it, a skin apart or touching
                const float a = yaw(random) * SIMD_PI / 180.0f;
                offset = btVector3(std::sin(a), 0.0f, std::cos(a)) * (0.4f + r + 0.005f + gap(random));
            }
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shapes.back().get());
            o->setWorldTransform(At(centre + offset, yaw(random)));
            if (k == 1) o->getWorldTransform().getBasis().setEulerZYX(0.0f, 0.0f, 1e-4f);  // all but upright
            objects.push_back(o.get());
            owned.push_back(std::move(o));
        }
        Engine::NearList near;
        for (int i = 0; i < objects.size(); ++i) near.items.push_back(i);
        Engine::PackCapsules(near, objects);
        for (size_t k = 0; k < near.items.size(); k += 4) {
            const Engine::Int4 apart =
                Engine::SurelyApart4(near, k, at.getOrigin(), capsule.getHalfHeight(), capsule.getRadius());
            for (size_t j = k; j < std::min(near.items.size(), k + 4); ++j) {
                const bool may = Engine::MayPenetrate(capsule, at, *objects[near.items[j]]);
                falses += !may;
                if (!apart[j - k]) continue;
                ++leftOut;
                ASSERT_FALSE(may) << "round " << round << ", neighbour " << j;
            }
        }
    }
    EXPECT_GT(falses, 2000);
    EXPECT_GT(leftOut, falses * 8 / 10);
}

namespace {
struct Touching : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (point.getDistance() <= 0.0f) touching = true;
        return 0.0f;
    }
    bool touching = false;
};
}  // namespace

// A trigger's contact with a fighter is told in closed form where it is sure: each sure
// answer is Bullet's contact test's, on pickups' spheres and bushes' boxes turned about y,
// with capsules turned about y clearly apart, about touching, overlapping and deep inside (its
// core through the box's, or the sphere's centre on it); most pairs get a sure answer.
TEST(CapsuleCastTest, TriggerTouchesAreBulletsContactTests) {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    std::mt19937 random(41);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), yaw(0.0f, 360.0f), size(0.3f, 1.5f);
    std::uniform_int_distribution<int> kind(0, 3);
    int sure = 0, total = 0, touching = 0;
    for (int i = 0; i < 6000; ++i) {
        const bool sphere = kind(random) == 0;
        std::unique_ptr<btConvexShape> zone;
        if (sphere) zone = std::make_unique<btSphereShape>(size(random) * 0.6f);
        else zone = std::make_unique<btBoxShape>(btVector3(size(random) * 1.2f, size(random) * 0.6f, size(random) * 1.2f));
        const btCapsuleShape capsule(0.4f, 1.0f);
        btGhostObject trigger;
        trigger.setCollisionShape(zone.get());
        trigger.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
        trigger.setWorldTransform(At(btVector3(unit(random), 0.6f, unit(random)), kind(random) == 0 ? 0.0f : yaw(random)));
        btCollisionObject fighter;
        fighter.setCollisionShape(const_cast<btCapsuleShape*>(&capsule));
        fighter.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        // About the trigger: anywhere near, or its centre right on the capsule's core.
        btVector3 p = trigger.getWorldTransform().getOrigin() + btVector3(unit(random), unit(random), unit(random)) * 2.2f;
        if (kind(random) == 0) p = trigger.getWorldTransform().getOrigin() + btVector3(0, unit(random) * 0.5f, 0);
        fighter.setWorldTransform(At(p, kind(random) == 0 ? 0.0f : yaw(random)));
        Touching bullet;
        world.contactPairTest(&trigger, &fighter, bullet);
        const Engine::Touch closed = Engine::TriggerTouch(trigger, fighter);
        ++total;
        touching += bullet.touching;
        if (closed == Engine::Touch::Unsure) continue;
        ++sure;
        ASSERT_EQ(closed == Engine::Touch::Yes, bullet.touching)
            << "case " << i << (sphere ? " sphere" : " box") << " at " << p.x() << " " << p.y() << " " << p.z();
    }
    EXPECT_GT(touching, total / 4);
    EXPECT_GT(sure, total * 95 / 100);
    // Other shapes, and capsules not upright, are left to Bullet.
    const btCapsuleShapeX lying(0.4f, 1.0f);
    btCollisionObject fighter;
    fighter.setCollisionShape(const_cast<btCapsuleShapeX*>(&lying));
    btGhostObject trigger;
    btBoxShape box(btVector3(1, 1, 1));
    trigger.setCollisionShape(&box);
    EXPECT_EQ(Engine::TriggerTouch(trigger, fighter), Engine::Touch::Unsure);
    const btCapsuleShape upright(0.4f, 1.0f);
    fighter.setCollisionShape(const_cast<btCapsuleShape*>(&upright));
    fighter.getWorldTransform().getBasis().setEulerZYX(0.0f, 0.0f, 1e-3f);
    EXPECT_EQ(Engine::TriggerTouch(trigger, fighter), Engine::Touch::Unsure);
    fighter.setWorldTransform(At({0, 0, 0}));
    btCylinderShape cylinder(btVector3(1, 1, 1));
    trigger.setCollisionShape(&cylinder);
    EXPECT_EQ(Engine::TriggerTouch(trigger, fighter), Engine::Touch::Unsure);
}

// The ray's entry into a capsule works out its three candidates together: the same answers, to
// the bit, as the one-by-one form, on vertical cores (the capsule casts') and edges along every
// axis (the box casts'), rays from inside, along the core, grazing, of zero length, and cores of
// zero length.
TEST(CapsuleCastTest, RayCapsuleIsTheFormerOneToTheBit) {
    std::mt19937 random(43);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), radius(0.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 7), grid(-8, 8);
    int found = 0;
    for (int i = 0; i < 200000; ++i) {
        const int k = kind(random);
        // Coarse values often, so that rays graze and touch exactly.
        const auto value = [&](float scale) { return k < 3 ? grid(random) * 0.25f * scale : unit(random) * scale; };
        btVector3 a(value(2), value(2), value(2)), b(value(2), value(2), value(2));
        if (k == 0 || k == 4) {  // a vertical core, as the capsule casts make
            const float reach = std::abs(value(1.5f));
            a = btVector3(0, -reach, 0), b = btVector3(0, reach, 0);
        }
        if (k == 5) b = a;  // no core
        btVector3 o(value(3), value(3), value(3)), d(value(3), value(3), value(3));
        if (kind(random) < 5) {  // towards the core, often far enough to reach it
            const btVector3 on = a + (b - a) * (0.5f + 0.6f * unit(random)) + btVector3(unit(random), unit(random), unit(random)) * 0.5f;
            d = (on - o) * (1.2f + unit(random));
        }
        if (k == 6) d = btVector3(0, 0, 0);
        if (k == 7) d = (b - a) * 0.5f;  // along the core
        const float r = k < 3 ? grid(random) * 0.125f : radius(random);
        float s0 = -1.0f, s1 = -1.0f;
        const bool was = Former::RayCapsule(o, d, a, b, r, s0);
        const bool is = Engine::RayCapsule(o, d, a, b, r, s1);
        ASSERT_EQ(was, is) << "case " << i;
        ASSERT_EQ(std::memcmp(&s0, &s1, sizeof s0), 0) << "case " << i << ": " << s0 << " against " << s1;
        found += is;
    }
    EXPECT_GT(found, 40000);
}
