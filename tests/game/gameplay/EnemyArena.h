/*
 * Gives opponent tests a ready scene and shorthand for reading it. SetUp only loads the arena and
 * checks its navigation mesh; a test then calls Build, which wires player, level manager and
 * opponent together and runs the first frame. The helpers follow the pointers that Build fills, so
 * they can be used only after it. From then on the test moves the player and advances time itself,
 * and reads the outcome from the opponent or from the recorded state changes.
 */
#pragma once
// The first arena (physics and navigation mesh) with the opponent made from its template
// and a stand-in player: a capsule fighter that stays where the test puts it, moving at
// the velocity the test gives it. A level manager names the player and the round's weapon.
#include <string>
#include <vector>

#include "engine/core/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/physics/Collider.h"
#include "game/combat/FOVIndicator.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponHandler.h"
#include "game/core/Layers.h"
#include "game/core/LevelPath.h"
#include "game/gameplay/Enemy.h"
#include "game/gameplay/EnemyMover.h"
#include "game/match/LevelManager.h"
#include "tests/support/KitWorld.h"
#include "tests/support/TestFighter.h"
#include "tests/support/RoundParts.h"

namespace EnemyTests {

using TestSupport::TestFighter;
using Skirmora::Combat::WeaponType;
using Skirmora::Core::DamageData;
using Skirmora::Core::DamageRate;
using Skirmora::GamePlay::Enemy;
using Skirmora::GamePlay::EnemyMover;
using Skirmora::StateMachine::EnemyStateType;
using RotateType = Skirmora::GamePlay::Character::CharacterRotateType;
using MoveType = EnemyMover::EnemyMoveType;

using TestSupport::Finite;
// Distance on the ground, height ignored: (0, 0, 0) and (3, 9, 4) are 5 apart.
inline float Flat(Engine::Vec3 a, Engine::Vec3 b) { return glm::distance(Engine::Vec3(a.x, 0, a.z), Engine::Vec3(b.x, 0, b.z)); }

class EnemyArena : public KitWorld {
protected:
    void SetUp() override {
        KitWorld::SetUp();
        std::string error;
        const Engine::Template* layout = Engine::Assets::Load<Engine::Template>("templates/arenas/Arena1Layout", error);
        ASSERT_NE(layout, nullptr) << error;
        arena = world->Instantiate(*layout);
        ASSERT_NE(arena, nullptr);
        // Stops here with a clear failure; without a mesh the opponent would have nothing to walk
        // on.
        ASSERT_TRUE(navigation->HasData());
    }

    /// The opponent at `enemyAt` (facing +z) and the player at `playerAt`; start hooks run,
    /// the indicator checks, the round's weapon of `weapon` is equipped. Not yet activated.
    void Build(Engine::Vec3 enemyAt, Engine::Vec3 playerAt, WeaponType weapon = WeaponType::Knife) {
        Engine::SceneObject& p = Make("Player");
        // Stays inactive until the opponent exists and the wiring is done, so the player wakes
        // with its layer, place, capsule and health limit set.
        p.SetActive(false);
        p.SetLayer(Skirmora::Core::Layers::Character);
        p.GetNode().SetPosition(playerAt);
        TestSupport::AddFighterCapsule(p);
        player = &p.AddComponent<TestFighter>();
        player->maxHealth = 100000;
        Engine::SceneObject& lmObject = Make("LevelManager");
        // Inactive while the round's parts, weapon and player are filled in, so that waking finds
        // them.
        lmObject.SetActive(false);
        levelManager = &TestSupport::WithRoundParts(lmObject.AddComponent<Skirmora::Core::LevelManager>());
        levelManager->firstWeapon = weapon;
        levelManager->player = player;
        lmObject.SetActive(true);

        std::string error;
        const Engine::Template* source = Engine::Assets::Load<Engine::Template>("templates/fighters/Enemy", error);
        ASSERT_NE(source, nullptr) << error;
        Engine::SceneObject* object = world->Instantiate(*source);
        ASSERT_NE(object, nullptr);
        object->GetNode().SetPosition(enemyAt);
        enemy = object->GetComponent<Enemy>();
        mover = object->GetComponent<EnemyMover>();
        agent = object->GetComponent<Engine::NavigationAgent>();
        ASSERT_NE(enemy, nullptr);
        ASSERT_NE(mover, nullptr);
        ASSERT_NE(agent, nullptr);
        // The opponent can be named only now that it exists. That is early enough for the start
        // hooks, which run in the Frame() below.
        levelManager->enemy = enemy;
        // The path belongs to the arena and the idle state to the opponent's template, so the two
        // have to be joined by hand.
        enemy->idleState.levelPath = arena->GetComponentInChildren<Skirmora::Core::LevelPath>();
        p.SetActive(true);
        player->SetHealth(100000);
        player->SetMainEnemy(enemy);
        // Subscribed before the first frame, so that state changes made by the start hooks are
        // recorded too.
        enemy->GetStateMachine()->OnStateChanged.Subscribe(
            [this](Skirmora::GamePlay::Enemies::EnemyState* s) { changes.push_back(s->StateType()); });
        Frame();  // start hooks
        enemy->FOVIndicator()->OnGameOn(true);
    }

    EnemyStateType State() const { return enemy->CurrentState()->StateType(); }
    Engine::Vec3 EnemyAt() const { return enemy->GetNode().Position(); }
    float DistanceToPlayer() const { return Flat(EnemyAt(), player->GetNode().Position()); }

    // The point lies above where the opponent stands at the time of the call, so a fresh one is
    // needed after it has moved.
    DamageData Hit(int amount) const {
        return DamageData(amount, &player->GetNode(), EnemyAt() + Engine::WorldUp, DamageRate::None, false);
    }

    // None of these pointers own anything; the objects belong to the world. The arena is set by
    // SetUp, the others by Build.
    Engine::SceneObject* arena = nullptr;
    TestFighter* player = nullptr;
    Skirmora::Core::LevelManager* levelManager = nullptr;
    Enemy* enemy = nullptr;
    EnemyMover* mover = nullptr;
    Engine::NavigationAgent* agent = nullptr;
    // States in the order they were entered. Nothing in this fixture clears the list.
    std::vector<EnemyStateType> changes;
};

}  // namespace EnemyTests
