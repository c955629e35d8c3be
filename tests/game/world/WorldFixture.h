#pragma once
// A small arena for the world objects: a 24 × 24 floor with one wall in the middle, baked
// into a real Detour mesh, real Bullet physics, a level manager that counts gems, and two
// stand-in fighters with kinematic capsules (the player tagged "Player").
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/physics/Collider.h"
#include "game/core/Layers.h"
#include "game/match/LevelManager.h"
#include "game/world/Pickup.h"
#include "tests/support/KitWorld.h"
#include "tests/support/TestFighter.h"
#include "tests/support/RoundParts.h"

namespace WorldTests {

using TestSupport::TestFighter;

using TestSupport::Finite;

/// Whether `p` lies on a mesh of `navigation` (its nearest mesh point is itself).
inline bool OnMesh(const Engine::NavigationSystem& navigation, Engine::Vec3 p) {
    Engine::Vec3 nearest;
    return Finite(p) && navigation.SamplePosition(p, 0.2f, &nearest) && glm::distance(nearest, p) < 0.05f;
}

/// The middle wall: x −1 … 1, z −4 … 4, 2 high.
inline constexpr float kWallHalfX = 1.0f, kWallHalfZ = 4.0f;

class WorldFixture : public KitWorld {
protected:
    void SetUp() override {
        KitWorld::SetUp();
        Engine::SceneObject& ground = Make("Ground");
        AddBox(ground, "Floor", Skirmora::Core::Layers::Default, {0, -0.5f, 0}, {24, 1, 24});
        AddBox(ground, "Wall", Skirmora::Core::Layers::Obstacle, {0, 1, 0}, {2 * kWallHalfX, 2, 2 * kWallHalfZ});
        mesh = navigation->AddData(navData, ground);
        ASSERT_NE(mesh, 0);
        groundObject = &ground;

        Engine::SceneObject& lm = Make("LevelManager");
        levelManager = &TestSupport::WithRoundParts(lm.AddComponent<Skirmora::Core::LevelManager>());
        player = &MakeFighter("Player", true, {-8, 0, -8});
        enemy = &MakeFighter("Enemy", false, {8, 0, 8});
        player->SetMainEnemy(enemy);
        enemy->SetMainEnemy(player);
        levelManager->player = player;
        levelManager->enemy = enemy;
        Frame();  // start hooks
    }

    static void AddBox(Engine::SceneObject& parent, const std::string& name, int layer, Engine::Vec3 at, Engine::Vec3 size) {
        Engine::SceneObject& box = parent.GetWorld().CreateObject(name, &parent.GetNode());
        box.SetLayer(layer);
        box.GetNode().SetPosition(at);
        box.GetNode().SetLocalScale(size);
        box.AddComponent<Engine::Collider>();
    }

    TestFighter& MakeFighter(const std::string& name, bool isPlayer, Engine::Vec3 at) {
        Engine::SceneObject& o = Make(name);
        o.SetActive(false);
        if (isPlayer) o.SetTag("Player");
        o.SetLayer(Skirmora::Core::Layers::Character);
        o.GetNode().SetPosition(at);
        TestSupport::AddFighterCapsule(o);
        auto& fighter = o.AddComponent<TestFighter>();
        fighter.isPlayer = isPlayer;
        fighter.regeneratingHealthPerSec = 0.0f;
        o.SetActive(true);
        return fighter;
    }

    /// A pickup copied from its real template, standing at `at` (no random place at start).
    template <class T>
    T& MakePickup(const std::string& templateName, Engine::Vec3 at) {
        std::string error;
        const Engine::Template* source = Engine::Assets::Load<Engine::Template>(templateName, error);
        EXPECT_NE(source, nullptr) << error;
        Engine::SceneObject* object = world->Instantiate(*source);
        object->GetNode().SetPosition(at);
        T* pickup = object->GetComponent<T>();
        EXPECT_NE(pickup, nullptr);
        pickup->startWithRandomPos = false;
        return *pickup;
    }

    /// Puts the fighter on the spot and runs frames until a physics step has seen it.
    void Touch(TestFighter& fighter, Engine::Vec3 at) {
        fighter.GetNode().SetPosition(at);
        Tick(0.05);
    }

    bool OnMesh(Engine::Vec3 p) const { return WorldTests::OnMesh(*navigation, p); }

    static bool InsideWall(Engine::Vec3 p) { return std::fabs(p.x) < kWallHalfX && std::fabs(p.z) < kWallHalfZ; }

    Engine::NavMeshData navData;
    Engine::NavMeshHandle mesh = 0;
    Engine::SceneObject* groundObject = nullptr;
    Skirmora::Core::LevelManager* levelManager = nullptr;
    TestFighter* player = nullptr;
    TestFighter* enemy = nullptr;
};

}  // namespace WorldTests
