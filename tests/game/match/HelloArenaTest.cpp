// HelloArena: the smallest playable arena, built in code, and one round fought to a kill.
// Read it as the tutorial to the code: a scene is objects with components, built here one
// by one or copied from the shipped templates (assets/templates); the world runs in frames
// of game time (Frame, Tick, RunUntil), never the wall clock; the game's rules live in the
// components (the fighters', the level manager's, the game manager's).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Assets.h"
#include "engine/core/SceneFile.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Map.h"
#include "game/gameplay/Enemy.h"
#include "game/gameplay/PlayerController.h"
#include "game/match/LevelManager.h"
#include "kit/core/GameManager.h"
#include "tests/support/KitWorld.h"
#include "tests/support/RoundParts.h"

namespace {

using Engine::SceneObject;
using Engine::Vec3;

class HelloArena : public KitWorld {
protected:
    /// A copy of a shipped template (assets/templates/<name>.json) at `position`.
    SceneObject& Copy(const std::string& name, Vec3 position) {
        std::string error;
        const Engine::Template* source = Engine::Assets::Load<Engine::Template>("templates/" + name, error);
        EXPECT_NE(source, nullptr) << error;
        SceneObject* object = world->Instantiate(*source);
        object->GetNode().SetPosition(position);
        return *object;
    }
};

TEST_F(HelloArena, TwoFightersOnAFloorFightARoundToAKill) {
    // The game manager (kit): whether the game is on, the wallet, the store.
    Lanthorn::Core::GameManager& game = MakeGameManager();

    // The floor: a static box the fighters stand on, drawn as a box. The Map bakes the
    // navigation mesh the opponent walks from the static colliders of its object tree.
    SceneObject& arena = Make("Arena");
    arena.SetActive(false);
    SceneObject& floor = Make("Floor", &arena.GetNode());
    floor.GetNode().SetPosition({0.0f, -0.5f, 0.0f});
    floor.GetNode().SetLocalScale({16.0f, 1.0f, 16.0f});  // what is drawn
    floor.AddComponent<Engine::Collider>().size = {16.0f, 1.0f, 16.0f};  // a static box
    floor.AddComponent<Engine::MeshRenderer>().mesh = "box";
    std::string error;
    arena.AddComponent<Skirmora::Core::Map>().navMeshData = Engine::Assets::Load<Engine::NavMeshData>("navigation/Arena", error);
    arena.SetActive(true);
    ASSERT_TRUE(navigation->HasData()) << error;

    // Two fighters from the shipped templates, six metres apart: the player, whom input
    // steers, and the opponent, whose states (patrol, chase, attack, ...) steer it.
    auto& player = *Copy("fighters/Player", {-3.0f, 0.0f, 0.0f}).GetComponent<Skirmora::GamePlay::PlayerController>();
    auto& enemy = *Copy("fighters/Enemy", {3.0f, 0.0f, 0.0f}).GetComponent<Skirmora::GamePlay::Enemy>();

    // The level manager names the two and the round's weapon: both fight with the knife.
    SceneObject& level = Make("LevelManager");
    level.SetActive(false);
    auto& manager = TestSupport::WithRoundParts(level.AddComponent<Skirmora::Core::LevelManager>());
    manager.player = &player;
    manager.enemy = &enemy;
    manager.firstWeapon = Skirmora::Combat::WeaponType::Knife;
    level.SetActive(true);
    player.SetMainEnemy(&enemy);
    enemy.SetMainEnemy(&player);
    Frame();  // start hooks: each fighter takes the round's weapon

    // The round: the game on and both fighters switched on. The opponent walks up and
    // strikes; the player, given no input, strikes back whenever the opponent is in reach.
    // Frames run until one of them is dead.
    const int playerHealth = player.CurrentHealth(), enemyHealth = enemy.CurrentHealth();
    game.SetIsGameOn(true);
    player.SetActive(true);
    enemy.SetActive(true);
    const bool ended = RunUntil([&] { return !player.IsAlive() || !enemy.IsAlive(); }, 60.0);
    ASSERT_TRUE(ended) << "nobody died in a minute of game time";
    EXPECT_NE(player.IsAlive(), enemy.IsAlive()) << "one winner";
    EXPECT_LT(player.CurrentHealth(), playerHealth) << "the opponent struck";
    EXPECT_LT(enemy.CurrentHealth(), enemyHealth) << "the player struck back";
}

}  // namespace
