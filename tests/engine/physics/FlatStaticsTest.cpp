// The static boxes as flat arrays, and the one-pass test of the broadphase's bounds, must answer
// exactly as Bullet's broadphase tree did: the same arena is built twice, once with its static
// boxes flat and queries in one pass, once with every collider in Bullet's broadphase and
// queries walking its tree, and rays and walking characters' moves are compared to the bit.
// Rays are also checked against Bullet's own ray test on the same world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/physics/ICharacterController.h"
#include "engine/physics/PhysicsInternal.h"

using namespace Engine;

namespace {

constexpr int kObstacleLayer = 8;
constexpr uint32_t kObstacles = 1u << kObstacleLayer;

// Walks the way it is told, under gravity.
class Walker : public ICharacterController {
public:
    Vec3 walk{0.0f};
    void UpdateRotation(Quat&, float) override {}
    void UpdateVelocity(Vec3& velocity, float dt) override {
        fall = std::max(fall - 30.0f * dt, -20.0f);
        velocity = walk + Vec3(0, fall, 0);
    }
    void OnGroundHit(Collider*, Vec3, Vec3, HitStabilityReport&) override { fall = 0.0f; }
    float fall = 0.0f;
};

// A walled arena with crates, a box turned about y, a tilted one, a static ball and a
// standing capsule; `flat` puts the static boxes in the flat arrays and has queries test the
// broadphase's bounds in one pass.
struct Arena {
    explicit Arena(bool flat) {
        physics.Internal().flatStatics = flat;
        physics.Internal().flatQueries = flat;
        world.AddSystem(&physics);
        Box("Floor", {0, -0.5f, 0}, {24, 1, 24}, 0);
        for (const float s : {1.0f, -1.0f}) {
            Box("WallZ", {0, 1, 12.5f * s}, {26, 2, 1});
            Box("WallX", {12.5f * s, 1, 0}, {1, 2, 26});
            Box("Crate", {7 * s, 0.5f, -3 * s}, {1.5f, 1, 1.5f});
        }
        Box("Inner", {0, 1, 0}, {6, 2, 1});
        Box("Turned", {-5, 1, 5}, {1, 2, 5}, kObstacleLayer, glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0)));
        Box("Tilted", {5, 1, -5}, {1, 2, 5}, kObstacleLayer, glm::angleAxis(glm::radians(20.0f), Vec3(1, 0, 0)));
        Box("Touching", {5.75f, 1, -5}, {0.5f, 2, 2});  // meets the tilted one
        Box("Low", {3, 0.25f, 7}, {1.5f, 0.5f, 1.5f});
        Collider& ball = Shape("Ball", ColliderShape::Sphere, ColliderType::Static, {-8, 1, -8});
        ball.radius = 0.7f;
        ball.Rebuild();
        Collider& post = Shape("Post", ColliderShape::Capsule, ColliderType::Kinematic, {8, 0, 8});
        post.center = Vec3(0, 1, 0);
        post.Rebuild();
    }

    Collider& Shape(const std::string& name, ColliderShape shape, ColliderType kind, Vec3 at, Vec3 scale = Vec3(1.0f),
                    int layer = kObstacleLayer, Quat rotation = QuatIdentity) {
        SceneObject& o = world.CreateObject(name);
        o.SetActive(false);
        o.SetLayer(layer);
        o.GetNode().SetPosition(at);
        o.GetNode().SetRotation(rotation);
        o.GetNode().SetLocalScale(scale);
        auto& c = o.AddComponent<Collider>();
        c.shape = shape;
        c.kind = kind;
        o.SetActive(true);
        return c;
    }
    void Box(const std::string& name, Vec3 at, Vec3 size, int layer = kObstacleLayer, Quat rotation = QuatIdentity) {
        Shape(name, ColliderShape::Box, ColliderType::Static, at, size, layer, rotation);
    }

    PhysicsWorld physics;
    World world;
};

bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(Vec3 a, Vec3 b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

class FlatStaticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetStderr(false);
        Time::Reset();
        broad = std::make_unique<Arena>(false);
        flat = std::make_unique<Arena>(true);
        flat->physics.SyncTransforms();
        broad->physics.SyncTransforms();
    }
    void TearDown() override {
        flat.reset();
        broad.reset();
        Time::Reset();
        Log::SetStderr(true);
    }

    // The same answer from both arenas, to the bit, and the same collider by name.
    void ExpectSameRay(Vec3 origin, Vec3 direction, float distance, uint32_t mask, const std::string& what) {
        RaycastHit a, b;
        const bool hitA = flat->physics.Raycast(origin, direction, distance, mask, &a);
        const bool hitB = broad->physics.Raycast(origin, direction, distance, mask, &b);
        ASSERT_EQ(hitA, hitB) << what;
        if (!hitA) return;
        EXPECT_TRUE(Same(a.distance, b.distance)) << what << ": " << a.distance << " and " << b.distance;
        EXPECT_TRUE(Same(a.point, b.point)) << what;
        EXPECT_TRUE(Same(a.normal, b.normal)) << what;
        EXPECT_EQ(a.object->Name(), b.object->Name()) << what;
        ++hits;
    }

    // Bullet's own closest-hit ray test on the broadphase arena: the same collider, as near
    // as a box's margin (Bullet rounds a box's edges by it; our rays meet the sharp box
    // it bounds). Bullet reports rays that start inside a shape too; those are not asked here.
    void ExpectAsBullet(Vec3 origin, Vec3 direction, float distance, const std::string& what) {
        const Vec3 to = origin + Normalize(direction) * distance;
        btCollisionWorld::ClosestRayResultCallback bullet(ToBt(origin), ToBt(to));
        broad->physics.Internal().world.rayTest(ToBt(origin), ToBt(to), bullet);
        RaycastHit ours;
        const bool hit = flat->physics.Raycast(origin, direction, distance, AllLayers, &ours);
        ASSERT_EQ(hit, bullet.hasHit()) << what;
        if (!hit) return;
        // Across the surface met: a glancing ray may meet the rounding much farther along.
        const float across = (ours.distance - bullet.m_closestHitFraction * distance) *
                             std::abs(glm::dot(Normalize(direction), ours.normal));
        EXPECT_LT(std::abs(across), 0.045f) << what << ": " << ours.distance << " and Bullet's "
                                            << bullet.m_closestHitFraction * distance;
        EXPECT_EQ(ours.object->Name(), ColliderOf(bullet.m_collisionObject)->Object().Name()) << what;
    }

    // The one-pass test of every box (what a ray near many boxes takes) on its own: the nearest
    // box it finds is the broadphase's, at the same distance.
    void ExpectSameFromTheVectorPass(Vec3 origin, Vec3 direction, float distance, uint32_t mask, const std::string& what) {
        const Vec3 dir = Normalize(direction);
        if (dir == Vec3(0.0f) || mask == 0) return;
        btVector3 inverse;
        unsigned int signs[3];
        for (int k = 0; k < 3; ++k) {
            inverse[k] = dir[k] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[k];
            signs[k] = inverse[k] < 0.0f;
        }
        const FlatStatics& statics = flat->physics.Internal().statics;
        std::vector<int> candidates;
        statics.RayCandidates(ToBt(origin), inverse, signs, distance, btVector3(0, 0, 0), btVector3(0, 0, 0), mask,
                              candidates);
        float nearest = distance;
        const int box = statics.Raycast(ToBt(origin), ToBt(dir), candidates, nearest);
        RaycastHit want;
        const bool hit = broad->physics.Raycast(origin, direction, distance, mask, &want);
        if (hit && (want.object->Name() == "Ball" || want.object->Name() == "Post")) return;
        ASSERT_EQ(box >= 0, hit) << what;
        if (box < 0) return;
        EXPECT_EQ(statics.At(static_cast<size_t>(box))->Object().Name(), want.object->Name()) << what;
        EXPECT_TRUE(Same(nearest, want.distance)) << what << ": " << nearest << " and " << want.distance;
    }

    std::unique_ptr<Arena> broad, flat;
    int hits = 0;
};

TEST_F(FlatStaticsTest, FlatBoxesLeaveBulletsBroadphase) {
    EXPECT_EQ(flat->physics.Internal().statics.Size(), 12u);
    EXPECT_EQ(broad->physics.Internal().statics.Size(), 0u);
    EXPECT_EQ(flat->physics.ColliderCount(), broad->physics.ColliderCount());
    EXPECT_EQ(flat->physics.Internal().world.getNumCollisionObjects(), 2);  // the ball and the post
}

TEST_F(FlatStaticsTest, RaysAnswerAsTheBroadphaseOnATableOfCases) {
    struct Case {
        const char* what;
        Vec3 origin, direction;
        float distance;
        uint32_t mask;
    };
    const Case cases[] = {
        {"straight at a wall", {0, 1, -5}, {0, 0, -1}, 20, AllLayers},
        {"down onto the floor", {2, 3, 2}, {0, -1, 0}, 10, AllLayers},
        {"at the turned box", {-9, 1, 5}, {1, 0, 0}, 10, AllLayers},
        {"at the tilted box", {5, 1, -9}, {0, 0, 1}, 10, AllLayers},
        {"grazing the inner wall's corner", {-6, 1, -0.5f}, {1, 0, 0}, 10, AllLayers},
        {"along the inner wall's face plane", {-6, 1, 0.5f}, {1, 0, 0}, 12, AllLayers},
        {"from inside a crate", {7, 0.5f, -3}, {1, 0, 0}, 10, AllLayers},
        {"over the low crate", {3, 0.75f, 4}, {0, 0, 1}, 10, AllLayers},
        {"onto the low crate's top", {3, 3, 7}, {0, -1, 0}, 10, AllLayers},
        {"short of the wall", {0, 1, -5}, {0, 0, -1}, 6.9f, AllLayers},
        {"obstacles only, over the floor", {0, 0.5f, -5}, {0.3f, -1, 0.1f}, 10, kObstacles},
        {"floor only, through the walls", {0, 1, -5}, {0, -0.2f, -1}, 30, 1u},
        {"no layer", {0, 1, -5}, {0, 0, -1}, 20, 0u},
        {"at the ball", {-8, 1, -3}, {0, 0, -1}, 10, AllLayers},
        {"at the post", {8, 1, 3}, {0, 0, 1}, 10, AllLayers},
        {"an endless ray", {0, 1, -2}, {1, 0.01f, -1}, 1e9f, AllLayers},
        {"between the touching boxes", {5.5f, 1.5f, -9}, {0, 0, 1}, 10, AllLayers},
        {"diagonally down through the room", {-11, 2.5f, -11}, {1, -0.1f, 1}, 40, AllLayers},
        {"zero direction", {0, 1, 0}, {0, 0, 0}, 10, AllLayers},
    };
    for (const Case& c : cases) ExpectSameRay(c.origin, c.direction, c.distance, c.mask, c.what);
    EXPECT_GE(hits, 13);
    for (const Case& c : cases)
        if (c.mask == AllLayers && std::string(c.what) != "from inside a crate" && c.direction != Vec3(0.0f) &&
            c.distance < 1e6f)
            ExpectAsBullet(c.origin, c.direction, c.distance, c.what);
}

TEST_F(FlatStaticsTest, RandomRaysAnswerAsTheBroadphase) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(-14.0f, 14.0f), up(-0.5f, 3.0f), dir(-1.0f, 1.0f);
    std::uniform_real_distribution<float> length(0.05f, 40.0f);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int i = 0; i < 3000; ++i) {
        Vec3 origin(across(random), up(random), across(random));
        Vec3 direction(dir(random), dir(random) * 0.5f, dir(random));
        // Some rays run exactly along an axis or flat, as most shots do.
        switch (kind(random)) {
            case 0: direction = Vec3(direction.x, 0, 0); break;
            case 1: direction = Vec3(0, 0, direction.z); break;
            case 2: direction.y = 0; break;
            case 3: origin.y = 1.0f, direction.y = 0; break;
            default: break;
        }
        const float distance = length(random);
        const uint32_t mask = kind(random) == 0 ? kObstacles : AllLayers;
        ExpectSameRay(origin, direction, distance, mask, "ray " + std::to_string(i));
        ExpectSameFromTheVectorPass(origin, direction, distance, mask, "ray " + std::to_string(i));
        if (HasFailure()) return;
    }
    EXPECT_GT(hits, 1000);
}

TEST_F(FlatStaticsTest, RandomRaysFindWhatBulletsOwnRayTestFinds) {
    std::mt19937 random(9);
    std::uniform_real_distribution<float> across(-11.0f, 11.0f), up(2.2f, 4.0f), dir(-1.0f, 1.0f);
    std::uniform_real_distribution<float> length(0.5f, 30.0f);
    // From above every shape, downwards and across: never from inside one.
    for (int i = 0; i < 500; ++i) {
        const Vec3 origin(across(random), up(random), across(random));
        const Vec3 direction(dir(random), -std::abs(dir(random)) - 0.05f, dir(random));
        ExpectAsBullet(origin, direction, length(random), "ray " + std::to_string(i));
        if (HasFailure()) return;
    }
}

TEST_F(FlatStaticsTest, AWalkerMovesAsWithTheBroadphase) {
    Walker walkers[2];
    CharacterMotor* motors[2];
    Arena* arenas[2] = {flat.get(), broad.get()};
    for (int k = 0; k < 2; ++k) {
        SceneObject& o = arenas[k]->world.CreateObject("Walker");
        o.SetLayer(9);
        o.GetNode().SetPosition({-9, 0.5f, -9});
        motors[k] = &o.AddComponent<CharacterMotor>();
        motors[k]->SetCharacterController(&walkers[k]);
    }
    std::mt19937 random(3);
    std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
    const float dt = Time::FixedDeltaTime();
    Vec3 walk(0.0f);
    float travelled = 0.0f;
    for (int step = 0; step < 1500; ++step) {
        if (step % 40 == 0) {
            const float a = turn(random);
            walk = Vec3(std::sin(a), 0, std::cos(a)) * 6.0f;
        }
        Vec3 before = motors[0]->GetNode().Position();
        for (int k = 0; k < 2; ++k) {
            walkers[k].walk = walk;
            arenas[k]->world.Frame(dt);
        }
        const Vec3 a = motors[0]->GetNode().Position(), b = motors[1]->GetNode().Position();
        ASSERT_TRUE(Same(a, b)) << "step " << step << ": (" << a.x << ", " << a.y << ", " << a.z << ") and (" << b.x
                                << ", " << b.y << ", " << b.z << ")";
        ASSERT_EQ(motors[0]->IsGrounded(), motors[1]->IsGrounded()) << step;
        travelled += glm::length(a - before);
    }
    EXPECT_GT(travelled, 50.0f);
}

TEST_F(FlatStaticsTest, ACrowdOfWalkersMovesAsWithTheBroadphaseTree) {
    // Capsules pressing on each other and on the post: each move sweeps against the others.
    constexpr int kWalkers = 12;
    Walker walkers[2][kWalkers];
    CharacterMotor* motors[2][kWalkers];
    Arena* arenas[2] = {flat.get(), broad.get()};
    for (int k = 0; k < 2; ++k)
        for (int w = 0; w < kWalkers; ++w) {
            SceneObject& o = arenas[k]->world.CreateObject("Walker" + std::to_string(w));
            o.SetLayer(9);
            o.GetNode().SetPosition({-9.0f + 1.5f * static_cast<float>(w % 6), 0.5f, -9.0f + 2.0f * (w / 6.0f)});
            motors[k][w] = &o.AddComponent<CharacterMotor>();
            motors[k][w]->SetCharacterController(&walkers[k][w]);
        }
    std::mt19937 random(11);
    std::uniform_real_distribution<float> jitter(-1.5f, 1.5f);
    const float dt = Time::FixedDeltaTime();
    const Vec3 goals[2] = {{7, 0, 7}, {-7, 0, 7}};
    float pressed = 0.0f;
    for (int step = 0; step < 900; ++step) {
        const Vec3 goal = goals[(step / 300) % 2];
        for (int w = 0; w < kWalkers; ++w) {
            const Vec3 at = motors[0][w]->GetNode().Position();
            const Vec3 to = Normalize(Vec3(goal.x - at.x + jitter(random), 0, goal.z - at.z + jitter(random)));
            walkers[0][w].walk = walkers[1][w].walk = to * 5.0f;
        }
        for (int k = 0; k < 2; ++k) arenas[k]->world.Frame(dt);
        for (int w = 0; w < kWalkers; ++w) {
            const Vec3 a = motors[0][w]->GetNode().Position(), b = motors[1][w]->GetNode().Position();
            ASSERT_TRUE(Same(a, b)) << "step " << step << ", walker " << w << ": (" << a.x << ", " << a.y << ", "
                                    << a.z << ") and (" << b.x << ", " << b.y << ", " << b.z << ")";
            ASSERT_EQ(motors[0][w]->IsGrounded(), motors[1][w]->IsGrounded()) << step;
        }
        // How close the crowd presses: the nearest two walkers' distance.
        float nearest = 1e9f;
        for (int w = 0; w < kWalkers; ++w)
            for (int v = w + 1; v < kWalkers; ++v) {
                const Vec3 a = motors[0][w]->GetNode().Position(), b = motors[0][v]->GetNode().Position();
                nearest = std::min(nearest, std::hypot(a.x - b.x, a.z - b.z));
            }
        if (nearest < 1.1f) pressed += 1.0f;
    }
    EXPECT_GT(pressed, 300.0f);  // the capsules (radius 0.5) touched for much of the walk
    // Bullet's tree holds the walkers, the ball, the post and (in the broadphase arena) the boxes.
    EXPECT_EQ(flat->physics.Internal().world.getNumCollisionObjects(), 2 + kWalkers);
}

// A move's near list stands in for a full scan only where that gives the same candidates: a
// sweep inside the list's bounds gets exactly the full scan's list, in order; one reaching
// outside them, or after a box moved, scans all boxes again.
TEST_F(FlatStaticsTest, NearListsGiveTheFullScansCandidates) {
    PhysicsWorld::Impl& impl = flat->physics.Internal();
    std::mt19937 random(23);
    std::uniform_real_distribution<float> at(-12.0f, 12.0f), move(-1.0f, 1.0f), grow(0.0f, 1.5f);
    const btVector3 extentMin(-0.4f, -0.9f, -0.4f), extentMax(0.4f, 0.9f, 0.4f);
    int inside = 0, outside = 0;
    const auto sweep = [&](const btVector3& from, const btVector3& motion, const NearList* near, std::vector<int>& out,
                           bool bounds) {
        const float length = motion.length();
        const btVector3 dir = motion / length;
        btVector3 inverse;
        unsigned int signs[3];
        for (int k = 0; k < 3; ++k) {
            inverse[k] = dir[k] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[k];
            signs[k] = inverse[k] < 0.0f;
        }
        if (bounds) impl.bounds.RayCandidates(from, inverse, signs, length, extentMin, extentMax, AllLayers, out, near);
        else impl.statics.RayCandidates(from, inverse, signs, length, extentMin, extentMax, AllLayers, out, near);
    };
    NearList statics, bounds;
    std::vector<int> full, listed;
    for (int i = 0; i < 3000; ++i) {
        const btVector3 from(at(random), 0.5f + at(random) * 0.1f, at(random));
        const btVector3 motion(move(random), move(random) * 0.3f, move(random));
        if (motion.length2() < 1e-6f) continue;
        // Near bounds about the sweep's start, often too small to hold all of it.
        const float g = grow(random);
        const btVector3 lo = from + extentMin - btVector3(g, g, g), hi = from + extentMax + btVector3(g, g, g);
        impl.statics.Near(lo, hi, AllLayers, statics);
        impl.bounds.Near(lo, hi, AllLayers, bounds);
        const bool holds = g > motion.length() + 0.01f;
        (holds ? inside : outside) += 1;
        for (const bool b : {false, true}) {
            sweep(from, motion, nullptr, full, b);
            sweep(from, motion, b ? &bounds : &statics, listed, b);
            ASSERT_EQ(listed, full) << "case " << i << (b ? " (broadphase bounds)" : " (static boxes)");
        }
    }
    EXPECT_GT(inside, 500);
    EXPECT_GT(outside, 500);

    // A box moved into the way after the list was made.
    const btVector3 from(0, 0.95f, -4.5f), motion(0, 0, 0.5f);
    impl.statics.Near(from + extentMin - btVector3(1, 1, 1), from + extentMax + btVector3(1, 1, 1), AllLayers, statics);
    sweep(from, motion, &statics, listed, false);
    const std::vector<int> before = listed;
    for (SceneObject* o : flat->world.Objects())
        if (o->Name() == "Inner") o->GetNode().SetPosition({0, 1, -3.5f});
    flat->physics.SyncTransforms();
    sweep(from, motion, nullptr, full, false);
    sweep(from, motion, &statics, listed, false);
    EXPECT_EQ(listed, full);
    EXPECT_NE(listed, before);
}

// The motor's shortcuts build what the general code builds, to the bit: a capsule's transform
// unturned at any position (signed zeros too), and the bounds of capsules in a basis of only 0
// and ±1 (others go to Bullet).
TEST_F(FlatStaticsTest, UprightTransformsAndBoundsAreTheGeneralOnes) {
    PhysicsWorld::Impl& impl = flat->physics.Internal();
    Collider* post = nullptr;
    for (SceneObject* o : flat->world.Objects())
        if (o->Name() == "Post") post = o->GetComponent<Collider>();
    ASSERT_NE(post, nullptr);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> at(-12.0f, 12.0f);
    const auto same = [](const btVector3& a, const btVector3& b) { return std::memcmp(&a[0], &b[0], 3 * sizeof(float)) == 0; };
    const btCapsuleShape capsule(0.4f, 1.0f);
    const btMatrix3x3 flips[] = {btMatrix3x3::getIdentity(), btMatrix3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1),
                                 btMatrix3x3(1, -0.0f, 0, 0, -1, 0, 0, 0, 1),
                                 btMatrix3x3(btQuaternion(btVector3(0, 1, 0), 0.3f)),
                                 btMatrix3x3(btQuaternion(btVector3(0, 1, 0), SIMD_PI))};
    for (const Vec3 centre : {Vec3(0, 1, 0), Vec3(-0.0f, 0.9f, 0.0f), Vec3(0.1f, -0.0f, -0.2f)}) {
        post->center = centre;
        const Vec3 offset = PhysicsWorld::Impl::UprightOffset(*post);
        for (int i = 0; i < 600; ++i) {
            Vec3 p(at(random), at(random) * 0.1f, at(random));
            if (i % 7 == 0) p.x = -0.0f;
            if (i % 11 == 0) p.y = 0.0f;
            if (i % 13 == 0) p.z = -0.0f;
            const btTransform want = impl.ShapeTransform(*post, p, QuatIdentity);
            const btTransform got = PhysicsWorld::Impl::UprightTransform(offset, p);
            ASSERT_TRUE(same(got.getOrigin(), want.getOrigin())) << "case " << i;
            for (int r = 0; r < 3; ++r) ASSERT_TRUE(same(got.getBasis()[r], want.getBasis()[r])) << "case " << i;
            for (const btMatrix3x3& basis : flips) {
                const btTransform t(basis, got.getOrigin());
                btVector3 lo, hi, wantLo, wantHi;
                ShapeAabb(capsule, t, lo, hi);
                capsule.getAabb(t, wantLo, wantHi);
                ASSERT_TRUE(same(lo, wantLo) && same(hi, wantHi)) << "case " << i;
            }
        }
    }
}

// The queries' reciprocals and search lengths come from one vector division: the scalar
// quotients to the bit, for ordinary, tiny, huge and signed values.
TEST(FlatStaticsQuotients, VectorQuotientsAreTheScalarOnes) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-40, 40);
    const float special[] = {1.0f, -1.0f, 1e-30f, -1e-38f, BT_LARGE_FLOAT, -BT_LARGE_FLOAT, 3.0f, 0.1f, -0.0f};
    for (int i = 0; i < 20000; ++i) {
        float a[3], b[3], q[3];
        for (int k = 0; k < 3; ++k) {
            a[k] = i < 81 ? special[(i / 9 + k) % 9] : std::ldexp(mantissa(random), exponent(random));
            b[k] = i < 81 ? special[(i + k) % 9] : std::ldexp(mantissa(random), exponent(random));
            if (b[k] == 0.0f) b[k] = 1.0f;
        }
        Divide3(a, b, q);
        for (int k = 0; k < 3; ++k) {
            const float want = a[k] / b[k];
            ASSERT_TRUE(Same(q[k], want)) << a[k] << " / " << b[k];
        }
    }
}

// A ray's unit direction and its callback's inverse and signs, worked out in vector lanes, are
// Normalize's and the scalar ones to the bit: ordinary, axis-aligned, tiny, huge, signed zero.
TEST(FlatStaticsQuotients, RayDirectionsAndInversesAreTheScalarOnes) {
    std::mt19937 random(13);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 30), kind(0, 5);
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-7f, -3e-4f, 2.5e6f, 0.3f};
    for (int i = 0; i < 30000; ++i) {
        Vec3 v;
        for (int k = 0; k < 3; ++k) {
            v[k] = i < 512 ? special[(i >> (3 * k)) & 7] : std::ldexp(mantissa(random), exponent(random) / 2);
            if (i >= 512 && kind(random) == 0) v[k] = kind(random) == 0 ? -0.0f : 0.0f;
        }
        const Vec3 unit = UnitDirection(v), want = Normalize(v);
        ASSERT_TRUE(Same(unit, want)) << v.x << ", " << v.y << ", " << v.z;
        btVector3 inverse;
        unsigned int signs[3];
        RayInverse(unit, inverse, signs);
        for (int k = 0; k < 3; ++k) {
            const float scalar = unit[k] == 0.0f ? BT_LARGE_FLOAT : 1.0f / unit[k];
            ASSERT_TRUE(Same(inverse[k], scalar)) << unit[k];
            ASSERT_EQ(signs[k], scalar < 0.0f ? 1u : 0u) << unit[k];
        }
    }
}

TEST_F(FlatStaticsTest, MovedAndRemovedBoxesAreFollowed) {
    for (Arena* arena : {flat.get(), broad.get()}) {
        for (SceneObject* o : arena->world.Objects()) {
            if (o->Name() == "Inner") o->GetNode().SetPosition({0, 1, 3});
            if (o->Name() == "Low") arena->world.Destroy(*o);
            if (o->Name() == "Turned") o->GetNode().SetLocalScale({2, 2, 5});
        }
        arena->world.Frame(Time::FixedDeltaTime());
    }
    EXPECT_EQ(flat->physics.Internal().statics.Size(), 11u);
    ExpectSameRay({0, 1, -5}, {0, 0, 1}, 20, AllLayers, "to the moved wall");
    ExpectSameRay({3, 3, 7}, {0, -1, 0}, 10, AllLayers, "where the low crate was");
    ExpectSameRay({-9, 1, 5}, {1, 0, 0}, 10, AllLayers, "at the scaled box");
    RaycastHit hit;
    ASSERT_TRUE(flat->physics.Raycast({0, 1, -5}, {0, 0, 1}, 20, AllLayers, &hit));
    EXPECT_EQ(hit.object->Name(), "Inner");
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
}

}  // namespace

namespace {

// The candidates of a search, as a list: of all boxes, of a list of some, or of a grid cell's.
std::vector<int> Listed(const FlatBoxes& boxes, const RaySearch& search, uint32_t mask, const int* items = nullptr,
                        size_t n = 0) {
    std::vector<int> out;
    const auto add = [&out](int i) { out.push_back(i); };
    if (items) boxes.VisitRayCandidates(search, mask, items, n, add);
    else boxes.VisitRayCandidates(search, mask, add);
    return out;
}
std::vector<int> Listed(const FlatStatics& statics, const RaySearch& search, uint32_t mask,
                        const FlatStatics::CellSlots& cell) {
    std::vector<int> out;
    statics.VisitRayCandidates(search, mask, cell, [&out](int i) { out.push_back(i); });
    return out;
}

// A plain ray's search, made from its end point, lists what the general search lists; a short
// ray's grid cell lists all of them, in order, also after a box moved, and long rays get none.
TEST_F(FlatStaticsTest, GridCellsAndPlainRaySearchesListTheFullScansCandidates) {
    PhysicsWorld::Impl& impl = flat->physics.Internal();
    std::mt19937 random(31);
    std::uniform_real_distribution<float> at(-13.0f, 13.0f), up(-0.5f, 3.0f), dir(-1.0f, 1.0f);
    std::uniform_real_distribution<float> shortLength(0.01f, 1.0f), longLength(3.0f, 30.0f);
    std::uniform_int_distribution<int> kind(0, 5);
    int inCell = 0, listed = 0;
    const auto check = [&](int i) {
        const Vec3 origin(at(random), up(random), at(random));
        Vec3 d(dir(random), dir(random) * 0.3f, dir(random));
        if (kind(random) == 0) d.y = 0.0f;
        if (kind(random) == 0) d = Vec3(d.x, 0, 0);
        d = Normalize(d);
        if (d == Vec3(0.0f)) return;
        const bool isShort = i % 4 != 0;
        const float length = isShort ? shortLength(random) : longLength(random);
        const uint32_t mask = kind(random) == 0 ? kObstacles : AllLayers;
        btVector3 inverse;
        unsigned int signs[3];
        for (int k = 0; k < 3; ++k) {
            inverse[k] = d[k] == 0.0f ? BT_LARGE_FLOAT : 1.0f / d[k];
            signs[k] = inverse[k] < 0.0f;
        }
        const btVector3 zero(0, 0, 0);
        const RaySearch general(ToBt(origin), inverse, signs, length, zero, zero);
        const RaySearch plain = RaySearch::Ray(ToBt(origin), ToBt(d), length);
        // The full scan one by one, as a list of every box.
        std::vector<int> every(impl.statics.Size());
        for (size_t k = 0; k < every.size(); ++k) every[k] = static_cast<int>(k);
        const std::vector<int> full = Listed(impl.statics, general, mask, every.data(), every.size());
        ASSERT_EQ(Listed(impl.statics, general, mask), full) << "ray " << i;
        ASSERT_EQ(Listed(impl.statics, plain, mask), full) << "ray " << i;
        ASSERT_EQ(Listed(impl.bounds, plain, mask), Listed(impl.bounds, general, mask)) << "ray " << i;
        FlatStatics::CellSlots cell;
        if (!impl.statics.Cell(plain, cell)) {
            EXPECT_FALSE(isShort && std::abs(origin.x) < 11.0f && std::abs(origin.z) < 11.0f) << "ray " << i;
            return;
        }
        EXPECT_LT(cell.boxes, impl.statics.Size()) << "ray " << i;
        EXPECT_EQ(cell.slots % 4, 0u) << "ray " << i;
        EXPECT_GE(cell.slots, cell.boxes) << "ray " << i;
        ++inCell;
        listed += static_cast<int>(full.size());
        ASSERT_EQ(Listed(impl.statics, plain, mask, cell), full) << "ray " << i;
    };
    for (int i = 0; i < 4000; ++i) {
        check(i);
        if (HasFailure()) return;
    }
    // Moved, scaled and removed boxes: the cells follow.
    for (SceneObject* o : flat->world.Objects()) {
        if (o->Name() == "Inner") o->GetNode().SetPosition({-2, 1, 3});
        if (o->Name() == "Low") flat->world.Destroy(*o);
        if (o->Name() == "Turned") o->GetNode().SetLocalScale({2, 2, 5});
    }
    flat->world.Frame(Time::FixedDeltaTime());
    for (int i = 4000; i < 8000; ++i) {
        check(i);
        if (HasFailure()) return;
    }
    EXPECT_GT(inCell, 4000);
    EXPECT_GT(listed, 300);
}

// Short rays, as projectiles fly them (most tested through their grid cell), hit what they hit
// with the broadphase tree, to the bit.
TEST_F(FlatStaticsTest, ShortRaysAnswerAsTheBroadphase) {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> across(-12.5f, 12.5f), up(-0.2f, 2.5f), dir(-1.0f, 1.0f);
    std::uniform_real_distribution<float> length(0.05f, 1.2f);
    std::uniform_int_distribution<int> kind(0, 4);
    for (int i = 0; i < 20000; ++i) {
        Vec3 origin(across(random), up(random), across(random));
        Vec3 direction(dir(random), dir(random) * 0.5f, dir(random));
        if (kind(random) == 0) origin.y = 1.0f, direction.y = 0.0f;
        if (kind(random) == 0) direction = Vec3(0, 0, direction.z);
        ExpectSameRay(origin, direction, length(random), kind(random) == 0 ? kObstacles : AllLayers,
                      "ray " + std::to_string(i));
        if (HasFailure()) return;
    }
    EXPECT_GT(hits, 1000);
}

// A box too large for the grid (a world-sized floor) leaves every ray to the full scan, which
// still answers as the broadphase does.
TEST_F(FlatStaticsTest, AHugeBoxLeavesShortRaysToTheFullScan) {
    for (Arena* arena : {flat.get(), broad.get()}) {
        arena->Box("Huge", {0, -5, 0}, {3e6f, 1, 3e6f}, 0);
        arena->physics.SyncTransforms();
    }
    FlatStatics::CellSlots cell;
    EXPECT_FALSE(flat->physics.Internal().statics.Cell(
        RaySearch::Ray(btVector3(0, 1, 0), btVector3(1, 0, 0), 0.5f), cell));
    std::mt19937 random(29);
    std::uniform_real_distribution<float> across(-12.0f, 12.0f), dir(-1.0f, 1.0f), length(0.05f, 1.0f);
    for (int i = 0; i < 2000; ++i) {
        ExpectSameRay({across(random), 1.0f, across(random)}, {dir(random), dir(random) * 0.2f, dir(random)},
                      length(random), AllLayers, "ray " + std::to_string(i));
        if (HasFailure()) return;
    }
    ExpectSameRay({0, 3, 0}, {0, -1, 0}, 20, AllLayers, "down to the floors");
}

}  // namespace
