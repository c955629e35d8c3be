// Projectile pools and attacks in steady play. Goals: handing a projectile out and taking
// it back makes no heap allocation once the pool is warm; one frame of 20 flying
// projectiles (one ray query each) stays under 50 µs; a frame in which a fighter fires a
// three-projectile volley (with the other's capsule hit a few frames later) allocates
// nothing once its pool has grown to what is in flight.
#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/GameTypes.h"
#include "game/combat/FOVIndicator.h"
#include "game/combat/Projectile.h"
#include "game/combat/ProjectilePooler.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponHandler.h"
#include "game/gameplay/Character.h"
#include "kit/KitTypes.h"


namespace {

using Skirmora::Combat::Projectile;
using Skirmora::Combat::ProjectilePooler;

// The pool hands out projectiles built from the bullet template, with one box straight ahead and
// two off to the sides. Google Benchmark may call a benchmark function several times while it
// settles the iteration count, so a Stage is built and torn down more than once per process.
struct Stage {
    Stage() {
        Engine::Log::SetStderr(false);
        Engine::Time::Reset();
        // A function-local static runs its initialiser once, so the types are registered by the
        // first Stage and not again by later ones.
        static const bool registered = [] {
            Engine::RegisterCoreAssets();
            Engine::RegisterPhysicsTypes();
            Lanthorn::RegisterKitTypes();
            Skirmora::RegisterGameTypes();
            return true;
        }();
        (void)registered;
        world = std::make_unique<Engine::World>();
        world->AddSystem(&physics);
        std::string error;
        bullet = Engine::Template::FromText(
            R"({"name": "Bullet", "components": [{"type": "Projectile", "body": {"ref": "Bullet/Body"}}],
                "children": [{"name": "Body"}]})",
            "Bullet.json", error);
        pool = &world->CreateObject("Pool").AddComponent<ProjectilePooler>();
        pool->Setup(bullet.get());
        // Shots from x = -1..1 along +z pass between the side boxes, whose inner faces are at x =
        // -2 and 2, and head for the box at z = 40, whose near face is at z = 39.
        for (Engine::Vec3 p : {Engine::Vec3(0, 1, 40), Engine::Vec3(3, 1, 20), Engine::Vec3(-3, 1, 20)}) {
            Engine::SceneObject& o = world->CreateObject("Obstacle");
            o.SetActive(false);
            o.GetNode().SetPosition(p);
            o.AddComponent<Engine::Collider>().size = {2.0f, 2.0f, 2.0f};
            o.SetActive(true);
        }
        physics.SyncTransforms();
    }
    // The world is shut down while the template and the physics system still exist, and only then
    // is the system taken out of it. The world merely holds a pointer to physics, which is a
    // member here and, being declared first, is destroyed last.
    ~Stage() {
        world->Shutdown();
        world->RemoveSystem(&physics);
    }
    Engine::PhysicsWorld physics;
    std::unique_ptr<Engine::World> world;
    std::unique_ptr<Engine::Template> bullet;
    // Not owned: the component belongs to the "Pool" object in the world.
    ProjectilePooler* pool = nullptr;
};

// One projectile is out at a time, so after the warm-up each iteration should reuse one that an
// earlier Die gave back.
void BM_SpawnAndReturn(benchmark::State& state) {
    Stage stage;
    // Warm: every list has its room.
    for (int i = 0; i < 3; ++i) stage.pool->SpawnProjectile({}, Engine::QuatIdentity)->Die(false);
    // Read after the warm-up, so that the pool's first growth is not charged to the iterations.
    const long before = AllocationCount();
    for (auto _ : state) {
        Projectile* p = stage.pool->SpawnProjectile({0, 1, 0}, Engine::QuatIdentity);
        p->Die(false);
        benchmark::DoNotOptimize(p);
    }
    state.counters["allocs_per_op"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SpawnAndReturn);

void BM_FrameOfTwentyProjectiles(benchmark::State& state) {
    Stage stage;
    // Five columns, x = -1, -0.5, 0, 0.5 and 1, with four projectiles starting at the same point
    // in each: i = 7 gives 7 % 5 = 2, so x = 0.
    for (int i = 0; i < 20; ++i) {
        Projectile* p = stage.pool->SpawnProjectile({static_cast<float>(i % 5) * 0.5f - 1.0f, 1.0f, 0.0f},
                                                    Engine::QuatIdentity);
        // Far longer than any run, so the number in flight does not drop through age.
        p->maxDuration = 1e9f;
    }
    stage.world->Frame(1.0f / 60.0f);
    const long before = AllocationCount();
    long frames = 0;
    for (auto _ : state) {
        stage.world->Frame(1.0f / 60.0f);
        ++frames;
        // 120 frames are two seconds of world time. Pausing hides the reset from the timer only;
        // an allocation made in it would still be in the count, which spans the whole loop.
        if (frames % 120 == 0) {
            // Back to the start line (20 units on) so that none reaches the far wall.
            state.PauseTiming();
            for (Projectile* p : stage.pool->SpawnedProjectiles()) {
                Engine::Vec3 pos = p->GetNode().Position();
                p->GetNode().SetPosition({pos.x, pos.y, 0.0f});
            }
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    // Taken at the end: 20 here confirms that the frames measured kept the full load.
    state.counters["flying"] = static_cast<double>(stage.pool->SpawnedProjectiles().size());
}
BENCHMARK(BM_FrameOfTwentyProjectiles);

// The least a Character needs here. The velocity is a constant, reported whether or not the object
// moves.
class Fighter : public Skirmora::GamePlay::Character {
public:
    bool IsPlayer() const override { return player; }
    Engine::Vec3 CurrentVelocity() const override { return {1.0f, 0.0f, 0.0f}; }
    bool player = true;
};

// Everything is set while the object is inactive, including the player flag, so the components go
// live fully configured. The world owns the fighter; the reference is for wiring only.
Fighter& MakeFighter(Engine::World& world, Engine::Vec3 position, float yaw, bool player) {
    Engine::SceneObject& o = world.CreateObject(player ? "Player" : "Enemy");
    o.SetActive(false);
    o.GetNode().SetPosition(position);
    o.GetNode().SetRotation(Engine::Euler({0.0f, yaw, 0.0f}));
    auto& capsule = o.AddComponent<Engine::Collider>();
    capsule.shape = Engine::ColliderShape::Capsule;
    capsule.kind = Engine::ColliderType::Kinematic;
    capsule.center = {0.0f, 1.0f, 0.0f};
    Fighter& f = o.AddComponent<Fighter>();
    f.player = player;
    o.AddComponent<Skirmora::Core::FOVIndicator>();
    o.AddComponent<Skirmora::Combat::WeaponHandler>();
    o.SetActive(true);
    return f;
}

// Two fighters stand five units apart, face to face, and only the player gets a weapon. Each must
// be the other's main enemy before the first frame.
void BM_FrameWithAVolley(benchmark::State& state) {
    Stage stage;
    Fighter& player = MakeFighter(*stage.world, {0, 0, 0}, 0.0f, true);
    Fighter& enemy = MakeFighter(*stage.world, {0, 0, 5}, 180.0f, false);
    player.SetMainEnemy(&enemy);
    enemy.SetMainEnemy(&player);
    auto& weapon = stage.world->CreateObject("Rifle", &player.GetNode()).AddComponent<Skirmora::Combat::Weapon>();
    weapon.projectile = stage.bullet.get();
    weapon.attackRate = 0.0f;  // every frame
    weapon.bulletsAmount = 3;
    weapon.bulletSpread = 0.05f;
    // No damage, so volleys can go on landing for any number of iterations without wearing the
    // enemy down.
    weapon.damageAmount = 0;
    // One frame runs before the weapon is handed over, so the handler has been through a frame by
    // then.
    stage.world->Frame(1.0f / 60.0f);
    player.WeaponHandler()->ChangeWeapon(&weapon);
    player.FOVIndicator()->OnGameOn(true);
    stage.physics.SyncTransforms();
    for (int i = 0; i < 120; ++i) stage.world->Frame(1.0f / 60.0f);  // the pool grows to what flies
    const long before = AllocationCount();
    // The counter already includes the warm-up's shots; the difference taken below leaves them
    // out.
    const int firedBefore = player.WeaponHandler()->FiredBullets();
    for (auto _ : state) stage.world->Frame(1.0f / 60.0f);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["attacks_per_frame"] = benchmark::Counter(
        static_cast<double>(player.WeaponHandler()->FiredBullets() - firedBefore), benchmark::Counter::kAvgIterations);
    state.counters["pool"] = static_cast<double>(player.WeaponHandler()->CurrentProjectilePooler()->allBalls.size());
}
BENCHMARK(BM_FrameWithAVolley);

}  // namespace

BENCHMARK_MAIN();
