// Physics and navigation costs in a real arena (Arena1Layout): one ray query, one physics
// step with two character motors, one navigation update with two agents, one mesh bake.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "game/GameTypes.h"
#include "game/core/Layers.h"
#include "kit/KitTypes.h"

using namespace Engine;

namespace {

// Times ray queries, physics steps, navigation updates and mesh baking inside one arena layout. A
// fresh fixture per benchmark builds a world, attaches the physics and navigation systems,
// instantiates the layout and runs one frame before timing starts. The systems are declared before
// the world, so they outlive it, and the world holds plain pointers to them. Asset root and types
// must be set up in main before a fixture is built, since it loads a template.
struct Arena {
    Arena() {
        world = std::make_unique<World>();
        world->AddSystem(&physics);
        world->AddSystem(&navigation);
        std::string error;
        const Template* layout = Assets::Load<Template>("templates/arenas/Arena1Layout", error);
        if (!layout) Log::Error(error);
        root = layout ? world->Instantiate(*layout) : nullptr;
        // One untimed frame lets the systems take in the new layout before a benchmark queries it.
        world->Frame(Time::FixedDeltaTime());
    }
    ~Arena() { world.reset(); }

    PhysicsWorld physics;
    NavigationSystem navigation;
    std::unique_ptr<World> world;
    SceneObject* root = nullptr;
};

/// Walks back and forth along x, turning at every wall it meets.
class Pacer : public ICharacterController {
public:
    void UpdateRotation(Quat&, float) override {}
    void UpdateVelocity(Vec3& velocity, float dt) override {
        // The fall speed builds up over steps, since velocity is overwritten below, until a ground
        // hit sets it back to zero.
        _fall += -30.0f * dt;
        velocity = Vec3(_direction * 5.0f, _fall, 1.0f);
    }
    void OnGroundHit(Collider*, Vec3, Vec3, HitStabilityReport&) override { _fall = 0.0f; }
    void OnMovementHit(Collider*, Vec3 normal, Vec3, HitStabilityReport& report) override {
        // Turns when the surface faces against the motion. Moving along +x into a normal of x = -1
        // gives -1, below -0.5, so the direction flips; a second hit on the same wall then gives
        // +1 and does not flip it back. Walls facing along z give about 0 and are ignored.
        if (!report.isStable && normal.x * _direction < -0.5f) _direction = -_direction;
    }

private:
    float _direction = 1.0f;
    float _fall = 0.0f;
};

void BM_RaycastInArena(benchmark::State& state) {
    Arena arena;
    RaycastHit hit;
    int hits = 0;
    for (auto _ : state) {
        hits += arena.physics.Raycast({-9, 1, -9}, {1, 0, 0.3f}, 30.0f, AllLayers, &hit);
        benchmark::DoNotOptimize(hit);
    }
    // A ray that meets nothing would time a different and probably cheaper query, so such a run is
    // reported as an error.
    if (hits == 0) state.SkipWithError("the ray hit nothing");
}
BENCHMARK(BM_RaycastInArena);

void BM_PhysicsStepTwoMotors(benchmark::State& state) {
    Arena arena;
    // The motors are given the addresses of these controllers, so they must not move while the
    // frames run.
    Pacer pacers[2];
    const Vec3 starts[2] = {{-9, 0, -9}, {9, 0, 8}};
    for (int i = 0; i < 2; ++i) {
        SceneObject& o = arena.world->CreateObject("Fighter" + std::to_string(i));
        o.SetLayer(Skirmora::Core::Layers::Character);
        o.GetNode().SetPosition(starts[i]);
        o.AddComponent<CharacterMotor>().SetCharacterController(&pacers[i]);
    }
    // Times a whole world frame one fixed step long, so the cost includes more than the two
    // motors.
    for (auto _ : state) arena.world->Frame(Time::FixedDeltaTime());
}
BENCHMARK(BM_PhysicsStepTwoMotors);

void BM_NavigationUpdateTwoAgents(benchmark::State& state) {
    Arena arena;
    NavigationAgent* agents[2];
    // The two agents cross the arena on opposite diagonals.
    const Vec3 ends[2][2] = {{{-9, 0, -9}, {9, 0, 9}}, {{9, 0, -9}, {-9, 0, 9}}};
    int leg[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        SceneObject& o = arena.world->CreateObject("Agent" + std::to_string(i));
        o.GetNode().SetPosition(ends[i][0]);
        agents[i] = &o.AddComponent<NavigationAgent>();
        agents[i]->SetDestination(ends[i][1]);
    }
    for (auto _ : state) {
        // Calls the navigation system directly instead of running a world frame, which keeps the
        // other systems out of the time.
        arena.navigation.Animate(1.0f / 60.0f);
        for (int i = 0; i < 2; ++i)
            if (agents[i]->RemainingDistance() < 0.5f) {
                // Leg 0 heads for end 1. On arrival the leg becomes 1 and the target end 0, and
                // the next arrival reverses that, so the agents keep having a path to follow.
                leg[i] ^= 1;
                agents[i]->SetDestination(ends[i][leg[i] ^ 1]);
            }
    }
}
BENCHMARK(BM_NavigationUpdateTwoAgents);

void BM_BakeArenaMesh(benchmark::State& state) {
    Arena arena;
    std::string error;
    const NavMeshData* data = Assets::Load<NavMeshData>("navigation/Arena", error);
    for (auto _ : state) {
        const NavMeshHandle handle = arena.navigation.AddData(*data, *arena.root);
        // Removing the mesh inside the loop makes the next iteration start from the same state;
        // its cost is part of the figure.
        arena.navigation.RemoveData(handle);
    }
    // The loop left no mesh behind, so one more is added here, untimed, to count its polygons.
    state.SetLabel("polygons: " + std::to_string(arena.navigation.PolygonCount(arena.navigation.AddData(*data, *arena.root))));
}
BENCHMARK(BM_BakeArenaMesh)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    Log::SetStderr(false);
    Assets::SetRoot(SKIRMORA_ASSETS);
    RegisterCoreAssets();
    RegisterPhysicsTypes();
    RegisterNavigationTypes();
    RegisterRenderTypes();
    Lanthorn::RegisterKitTypes();
    Skirmora::RegisterGameTypes();
    // Takes argc by address because the library removes the flags it recognises from the argument
    // list.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
