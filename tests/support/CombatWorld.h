/*
 * Builds fights in code from templates parsed out of text. MakeFighter assembles one fighter and
 * leaves its weapon unequipped; MakePair places two, runs their start hooks, makes them each
 * other's enemy and equips both. GameOn then starts their field-of-view checks and needs MakePair
 * first, since it uses the stored player and enemy. The fixture owns the templates, while handlers
 * and weapons keep plain pointers to them.
 */
#pragma once
// The kit's world (real physics and audio, a game manager on request) and fighters that
// carry a capsule, a field-of-view indicator, a weapon handler with its discs, and one
// weapon made in code.
#include <memory>
#include <string>

#include "engine/core/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Disc.h"
#include "game/combat/FOVIndicator.h"
#include "game/combat/Projectile.h"
#include "game/combat/ProjectilePooler.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponHandler.h"
#include "game/core/Layers.h"
#include "game/match/LevelManager.h"
#include "tests/support/KitWorld.h"
#include "tests/support/TestFighter.h"
#include "tests/support/RoundParts.h"

namespace CombatTests {

using TestSupport::TestFighter;
using Skirmora::Combat::Projectile;
using Skirmora::Combat::ProjectilePooler;
using Skirmora::Combat::Weapon;
using Skirmora::Combat::WeaponFireType;
using Skirmora::Combat::WeaponHandler;
using Skirmora::Core::FOVIndicator;
namespace Layers = Skirmora::Core::Layers;

/// A projectile template: a Projectile with a body child.
inline const char* BulletTemplate = R"({
  "name": "Bullet", "layer": 12,
  "components": [{"type": "Projectile", "body": {"ref": "Bullet/Body"}}],
  "children": [{"name": "Body"}]
})";

// Shares the bullet's layer but has no body child. A weapon throws it only when its setup names
// it, because MakeFighter falls back to the bullet.
inline const char* AxeTemplate = R"({
  "name": "ThrownAxe", "layer": 12,
  "components": [{"type": "Axe"}]
})";

// Plain pointers to objects that live in the world; they are usable only as long as that world
// exists.
struct Fighter {
    TestFighter* character = nullptr;
    FOVIndicator* fov = nullptr;
    WeaponHandler* handler = nullptr;
    Weapon* weapon = nullptr;
};

/// Weapon settings a test may change before the fighter is built.
struct WeaponSetup {
    WeaponFireType fireType = WeaponFireType::Shooter;
    Engine::Template* projectile = nullptr;  // the bullet when unset
    float attackRadius = 10.0f;
    float minAttackRadius = 2.0f;
    float attackAngle = 45.0f;
    float attackRate = 0.3f;
    int damageAmount = 20;
    float bulletSpread = 0.0f;
    int bulletsAmount = 1;
    float projectileSpeed = 25.0f;
    bool useBullets = false;
    /// Gives the fighter an animator with this controller.
    Engine::AnimatorController* controller = nullptr;
};

class CombatWorld : public KitWorld {
protected:
    void SetUp() override {
        KitWorld::SetUp();
        bullet = LoadTemplate(BulletTemplate, "Bullet.json");
        axe = LoadTemplate(AxeTemplate, "ThrownAxe.json");
        pool = LoadTemplate(R"({"name": "ProjectilePooler", "components": [{"type": "ProjectilePooler"}]})",
                            "ProjectilePooler.json");
    }

    /// A fresh world with the same systems.
    void NewWorld() {
        // The old world is destroyed by this assignment, so player and enemy point to nothing
        // valid until the fighters are made again. The same preferences are handed over, so stored
        // values carry across.
        world = std::make_unique<Engine::World>();
        world->AddService(*prefs);
        AddSystems();
    }

    // The caller owns the result and has to keep it for as long as a weapon or handler points to
    // it.
    std::unique_ptr<Engine::Template> LoadTemplate(const char* text, const char* file) {
        std::string error;
        auto t = Engine::Template::FromText(text, file, error);
        EXPECT_NE(t, nullptr) << error;
        return t;
    }


    /// A fighter at `position` facing +z with one weapon, not yet equipped.
    Fighter MakeFighter(const std::string& name, Engine::Vec3 position, bool isPlayer,
                        const WeaponSetup& setup = WeaponSetup()) {
        Fighter f;
        Engine::SceneObject& object = Make(name);
        // Kept inactive until everything below is wired, so that activation finds the pooler,
        // discs and weapon in place instead of empty fields.
        object.SetActive(false);
        object.SetLayer(Layers::Character);
        object.GetNode().SetPosition(position);
        TestSupport::AddFighterCapsule(object);
        if (setup.controller) object.AddComponent<Engine::Animator>().controller = setup.controller;
        f.character = &object.AddComponent<TestFighter>();
        f.character->isPlayer = isPlayer;
        f.fov = &object.AddComponent<FOVIndicator>();
        f.handler = &object.AddComponent<WeaponHandler>();
        f.handler->useBullets = setup.useBullets;
        f.handler->projectilePoolerPrefab = pool.get();
        // Both discs and the weapon are children of the fighter's node, so they move and turn with
        // it.
        f.handler->disc = &Make("RangeDisc", &object.GetNode()).AddComponent<Engine::Disc>();
        f.handler->attackDisc = &Make("ConeDisc", &object.GetNode()).AddComponent<Engine::Disc>();

        Engine::SceneObject& hand = Make("Weapon", &object.GetNode());
        // This node is also the fire point. A player at the origin fires from (0, 1, 0.5); an
        // enemy at z = 5, turned by 180 degrees, fires from (0, 1, 4.5).
        hand.GetNode().SetLocalPosition({0.0f, 1.0f, 0.5f});
        f.weapon = &hand.AddComponent<Weapon>();
        f.weapon->weaponFireType = setup.fireType;
        // A setup has no weapon type of its own: Melee gives a knife, and every other fire type
        // gives AR.
        f.weapon->weaponType = setup.fireType == WeaponFireType::Melee ? Skirmora::Combat::WeaponType::Knife
                                                                       : Skirmora::Combat::WeaponType::AR;
        // A template passed in the setup stays the caller's and must outlive the fighter.
        f.weapon->projectile = setup.projectile ? setup.projectile : bullet.get();
        f.weapon->attackRadius = setup.attackRadius;
        f.weapon->minAttackRadius = setup.minAttackRadius;
        f.weapon->attackAngle = setup.attackAngle;
        f.weapon->attackRate = setup.attackRate;
        f.weapon->damageAmount = setup.damageAmount;
        f.weapon->bulletSpread = setup.bulletSpread;
        f.weapon->bulletsAmount = setup.bulletsAmount;
        f.weapon->projectileSpeed = setup.projectileSpeed;
        f.weapon->firePoint = &hand.GetNode();
        // The list holds just this weapon, but listing it does not equip it; MakePair does that
        // through ChangeWeapon.
        f.character->allWeapons = {f.weapon};
        object.SetActive(true);
        return f;
    }

    /// Two fighters facing each other along z, `distance` apart; both equipped.
    void MakePair(float distance, const WeaponSetup& playerSetup = WeaponSetup(),
                  const WeaponSetup& enemySetup = WeaponSetup()) {
        player = MakeFighter("Player", {0.0f, 0.0f, 0.0f}, true, playerSetup);
        enemy = MakeFighter("Enemy", {0.0f, 0.0f, distance}, false, enemySetup);
        // Fighters are built facing +z, so the enemy needs a half turn to look back at the player.
        enemy.character->GetNode().SetRotation(Engine::Euler({0.0f, 180.0f, 0.0f}));
        Frame();  // start hooks first: they would equip the round's weapon
        player.character->SetMainEnemy(enemy.character);
        enemy.character->SetMainEnemy(player.character);
        // Equipped after the frame above, so this weapon is the one that stays in hand.
        player.handler->ChangeWeapon(player.weapon);
        enemy.handler->ChangeWeapon(enemy.weapon);
        // Positions and rotation were set on the nodes; passing them to physics here lets a test
        // query it without running another frame.
        physics->SyncTransforms();
    }

    /// Both fighters' indicators start checking, the player's first.
    void GameOn() {
        player.fov->OnGameOn(true);
        enemy.fov->OnGameOn(true);
    }

    /// A static box on the obstacle layer.
    Engine::SceneObject& MakeWall(Engine::Vec3 center, Engine::Vec3 size) {
        Engine::SceneObject& wall = Make("Wall");
        wall.SetLayer(Layers::Obstacle);
        wall.GetNode().SetPosition(center);
        // Switched off while the collider is added, so that it becomes active with its final size.
        wall.SetActive(false);
        // The size is the full extent: a wall centred at z = 5 and 1 deep covers z = 4.5 to 5.5,
        // between two fighters 10 apart.
        wall.AddComponent<Engine::Collider>().size = size;
        wall.SetActive(true);
        physics->SyncTransforms();
        return wall;
    }

    Skirmora::Core::LevelManager& MakeLevelManager() {
        Engine::SceneObject& object = Make("LevelManager");
        // The panels and spawn points are attached before the caller can run a frame, so the
        // manager has them by its first one.
        return TestSupport::WithRoundParts(object.AddComponent<Skirmora::Core::LevelManager>());
    }

    // These outlive the fighters that point to them, because TearDown drops the world before the
    // fixture's members are destroyed.
    std::unique_ptr<Engine::Template> bullet;
    std::unique_ptr<Engine::Template> axe;
    std::unique_ptr<Engine::Template> pool;  // a handler's required pool template
    // Filled by MakePair only; a fighter from MakeFighter is just returned to the caller.
    Fighter player;
    Fighter enemy;
};

}  // namespace CombatTests
