/*
 * Builds the scene in two stages. SetUp makes the objects that do not depend on a level manager
 * and keeps pointers to them; a test then calls MakeLevelManager, which hands those pointers to
 * the manager and its HUD, so it has to come second. What happens afterwards lands in two ordered
 * lists, one of fighter calls and one of game actions, which Count and Has query. Nothing here
 * empties those lists, so a test that wants only later events must clear them itself.
 */
#pragma once
// A running game for the round flow: the game manager template, two test fighters that
// log the round calls they receive, the real round panels under a screen canvas, spawn
// points, and a level manager wired to all of them.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneFile.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/combat/Weapon.h"
#include "game/core/DamageData.h"
#include "game/core/LevelSpawnPoint.h"
#include "game/core/LevelSpawnPointSystem.h"
#include "game/gameplay/Character.h"
#include "game/match/LevelManager.h"
#include "game/match/MatchHud.h"
#include "game/match/NextRoundPanel.h"
#include "game/match/RoundResultPanel.h"
#include "game/ui/GameUIPanel.h"
#include "kit/core/GameManager.h"
#include "kit/core/GameState.h"
#include "tests/support/KitWorld.h"
#include "tests/support/TestFighter.h"

namespace RoundTests {

using Skirmora::Combat::WeaponType;
using Skirmora::Core::LevelManager;

using TestSupport::TestFighter;

class RoundWorld : public KitWorld {
protected:
    static constexpr double kPanel = LevelManager::PanelSeconds;

    void SetUp() override {
        KitWorld::SetUp();
        gameManager = &MakeGameManager(0);
        // Recording starts here, so an action raised while MakeGameManager runs is not in the
        // list.
        gameManager->ONGameAction.Subscribe([this](Lanthorn::Core::GameAction a) { actions.push_back(a); });
        Engine::Canvas::SetScreenSize({1080.0f, 1920.0f});

        Engine::SceneObject& canvas = Make("Canvas");
        canvas.AddComponent<Engine::RectTransform>();
        canvas.AddComponent<Engine::Canvas>();
        roundBegin = Copy<Skirmora::UI::GameUIPanel>("templates/ui/game/RoundBeginPanel", canvas);
        nextRound = Copy<Skirmora::UI::NextRoundPanel>("templates/ui/game/NextRoundPanel", canvas);
        result = Copy<Skirmora::UI::RoundResultPanel>("templates/ui/game/RoundResultPanel", canvas);

        player = &MakeFighter("Player", true, {0.0f, 0.0f, -9.0f});
        enemy = &MakeFighter("Enemy", false, {0.0f, 0.0f, 9.0f});
        // The link runs both ways and needs both addresses, so it waits until the second fighter
        // exists.
        player->SetMainEnemy(enemy);
        enemy->SetMainEnemy(player);

        Engine::SceneObject& points = Make("SpawnPoints");
        spawns = &points.AddComponent<Skirmora::Core::LevelSpawnPointSystem>();
        // The fighters start at z = -9 and z = 9, one unit from South and North. East is farther
        // from both: from the enemy it is the root of 6² + 9², about 10.8 units.
        for (auto [name, position] : {std::pair{"North", Engine::Vec3(0.0f, 0.0f, 10.0f)},
                                      std::pair{"South", Engine::Vec3(0.0f, 0.0f, -10.0f)},
                                      std::pair{"East", Engine::Vec3(6.0f, 0.0f, 0.0f)}}) {
            Engine::SceneObject& point = Make(name, &points.GetNode());
            point.GetNode().SetPosition(position);
            spawns->spawnPoints.push_back(&point.AddComponent<Skirmora::Core::LevelSpawnPoint>());
        }
    }

    /// The level manager with the default rounds and the nine weapon types in the arenas' order.
    LevelManager& MakeLevelManager(int maxRounds = 3) {
        Engine::SceneObject& object = Make("LevelManager");
        // The object stays inactive until every field and the HUD are filled in, so code that runs
        // on activation finds them complete.
        object.SetActive(false);
        auto& manager = object.AddComponent<LevelManager>();
        manager.player = player;
        manager.enemy = enemy;
        manager.maxRounds = maxRounds;
        manager.levelSpawnPointSystem = spawns;
        manager.roundBeginPanel = roundBegin;
        manager.nextRoundPanel = nextRound;
        manager.roundResultPanel = result;
        manager.allWeapons = {WeaponType::Knife,   WeaponType::AR,  WeaponType::Bazooka,
                              WeaponType::Shotgun, WeaponType::HandGun, WeaponType::Smg,
                              WeaponType::Sniper,  WeaponType::Axe, WeaponType::CrossBow};
        // Four of the nine listed types get a Weapon object. AR, Bazooka, Sniper, Axe and CrossBow
        // are in allWeapons with no entry in weapons, so a test can meet a type that has no weapon
        // behind it.
        for (WeaponType type : {WeaponType::Knife, WeaponType::Shotgun, WeaponType::HandGun, WeaponType::Smg}) {
            Engine::SceneObject& weaponObject = Make(std::string(Skirmora::Combat::WeaponTypeName(type)), &object.GetNode());
            auto& weapon = weaponObject.AddComponent<Skirmora::Combat::Weapon>();
            weapon.weaponType = type;
            manager.weapons.push_back(&weapon);
        }
        // Each label is its own child object, so the HUD's six texts can be read separately.
        auto label = [&](const char* name) { return &Make(name, &object.GetNode()).AddComponent<Engine::Text>(); };
        // The HUD shares the manager's object and is added while that is inactive, so one
        // SetActive starts both.
        auto& texts = object.AddComponent<Skirmora::Core::MatchHud>();
        texts.levelManager = &manager;
        texts.timerText = label("Timer");
        texts.roundText = label("Round");
        texts.playerScoreText = label("PlayerScore");
        texts.enemyScoreText = label("EnemyScore");
        texts.scoreTextRoundBeginPanel = label("Standing");
        texts.gemText = label("Gems");
        hud = &texts;
        object.SetActive(true);
        // A second call would point level and hud at the new objects while the earlier ones stay
        // in the world.
        level = &manager;
        return manager;
    }

    // Reads the weapons of the current level, so MakeLevelManager must have run. Gives null for a
    // type in allWeapons that has no Weapon object, such as Sniper.
    Skirmora::Combat::Weapon* WeaponOf(WeaponType type) const {
        for (Skirmora::Combat::Weapon* weapon : level->weapons)
            if (weapon->WeaponType() == type) return weapon;
        return nullptr;
    }

    // Counts whole-string matches, each true comparison adding 1: with "A", "AB", "A" in the list,
    // Count("A") is 2.
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }

    // Tells only that the action came at least once since SetUp, not when or how often; use the
    // list itself to check order.
    bool Has(Lanthorn::Core::GameAction action) const {
        for (auto a : actions)
            if (a == action) return true;
        return false;
    }

    Lanthorn::Core::GameManager* gameManager = nullptr;
    LevelManager* level = nullptr;
    Skirmora::Core::MatchHud* hud = nullptr;
    TestFighter* player = nullptr;
    TestFighter* enemy = nullptr;
    Skirmora::UI::GameUIPanel* roundBegin = nullptr;
    Skirmora::UI::NextRoundPanel* nextRound = nullptr;
    Skirmora::UI::RoundResultPanel* result = nullptr;
    Skirmora::Core::LevelSpawnPointSystem* spawns = nullptr;
    // Both fighters write here through the same pointer, so the order of calls between the two is
    // kept as well.
    std::vector<std::string> calls;
    std::vector<Lanthorn::Core::GameAction> actions;

private:
    // Copies a template under the parent and returns its component of type T. A template that does
    // not load is recorded as a test failure and gives null, and so does a copy without a T on its
    // root object, so the caller can receive null and the test still goes on.
    template <class T>
    T* Copy(const std::string& name, Engine::SceneObject& parent) {
        std::string error;
        const auto* source = Engine::Assets::Load<Engine::Template>(name, error);
        EXPECT_NE(source, nullptr) << error;
        if (!source) return nullptr;
        Engine::SceneObject* copy = world->Instantiate(*source, &parent.GetNode());
        return copy ? copy->GetComponent<T>() : nullptr;
    }

    TestFighter& MakeFighter(const std::string& name, bool isPlayer, Engine::Vec3 position) {
        Engine::SceneObject& object = Make(name);
        // As with the level manager, activation comes last so that the fighter already has its
        // side, its log and its camera.
        object.SetActive(false);
        object.GetNode().SetPosition(position);
        auto& fighter = object.AddComponent<TestFighter>();
        fighter.isPlayer = isPlayer;
        fighter.calls = &calls;
        fighter.scriptedRounds = true;
        Engine::SceneObject& camera = Make("ProfileCamera", &object.GetNode());
        // The camera is switched off on its own, so it stays off when the fighter's object is
        // activated.
        camera.SetActive(false);
        fighter.profileCamera = &camera;
        object.SetActive(true);
        return fighter;
    }
};

}  // namespace RoundTests
