// HelloArena: the smallest playable arena, built in code, and a whole match of one round
// played to its end by the autopilot of `--autoplay`. Read it as the tutorial to the code:
// - a scene is objects with components, made one by one here or copied from the shipped
//   templates (assets/templates); the shipped arenas are the same thing as data
//   (assets/scenes/Arena1.json, format in assets/README.md);
// - the world runs in frames of game time (Frame, 1/60 s each here), never the wall clock;
// - the rules live in the components: the fighters', the level manager's (the match), the
//   game manager's (the game's state, the wallet, the store).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/Autopilot.h"
#include "app/PlatformHookup.h"
#include "engine/core/SceneFile.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/OnScreenJoystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponHandler.h"
#include "game/core/Health.h"
#include "game/core/Map.h"
#include "game/gameplay/Enemy.h"
#include "game/gameplay/PlayerController.h"
#include "game/match/LevelManager.h"
#include "game/match/MatchHud.h"
#include "game/ui/PlayerJoyStick.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/GameManager.h"
#include "kit/core/GameState.h"
#include "tests/support/KitWorld.h"
#include "tests/support/RoundParts.h"

namespace {

using Engine::SceneObject;
using Engine::Vec3;
using Lanthorn::Core::GameState;
using Skirmora::Combat::Weapon;
using Skirmora::Combat::WeaponHandler;
using Skirmora::Core::LevelManager;
using Skirmora::GamePlay::Enemy;
using Skirmora::GamePlay::PlayerController;

class HelloArena : public KitWorld {
protected:
    /// A copy of the shipped template assets/templates/<name>.json.
    SceneObject& Copy(const std::string& name, Vec3 position = {}, SceneObject* parent = nullptr) {
        std::string error;
        const Engine::Template* source = Engine::Assets::Load<Engine::Template>("templates/" + name, error);
        EXPECT_NE(source, nullptr) << error;
        SceneObject& object = *world->Instantiate(*source, parent ? &parent->GetNode() : nullptr);
        object.GetNode().SetPosition(position);
        return object;
    }

    /// A static box on `layer` (0 is walked on, 8 blocks the way), drawn as a box.
    void Box(SceneObject& parent, int layer, Vec3 position, Vec3 size) {
        SceneObject& box = Make("Box", &parent.GetNode());
        box.SetLayer(layer);
        box.GetNode().SetPosition(position);
        box.GetNode().SetLocalScale(size);  // a collider's box is its object's scale
        box.AddComponent<Engine::Collider>();
        box.AddComponent<Engine::MeshRenderer>().mesh = "box";
    }

    void TearDown() override {
        if (autopilot) world->RemoveSystem(autopilot.get());
        autopilot.reset();
        platform.reset();  // the headless platform leaves the world before the world goes
        KitWorld::TearDown();
    }

    std::unique_ptr<PlatformHookup> platform;
    std::unique_ptr<Autopilot> autopilot;
};

// The sighting the autopilot reacts to, searched by halves over times that rise, is the one
// a search from the newest finds; over times out of order it is searched one by one.
TEST(AutopilotSightings, TheNewestOldEnoughIsFoundByHalvesAsOneByOne) {
    std::mt19937 random(23);
    std::uniform_real_distribution<double> gap(0.0, 0.04), age(0.0, 1.5);
    for (int round = 0; round < 3000; ++round) {
        const size_t count = 1 + random() % 128;
        std::vector<double> times(count + 1);  // times[i]: the i-th newest
        times[1] = 5.0 + gap(random) * 100.0;
        for (size_t i = 2; i <= count; ++i) times[i] = times[i - 1] - (round % 5 == 0 && i % 3 == 0 ? 0.0 : gap(random));
        const double now = times[1], reaction = round % 7 == 0 ? now - times[random() % count + 1] : age(random);
        const auto at = [&](size_t i) { return times[i]; };
        ASSERT_EQ(NewestAtLeastAged(count, now, reaction, true, at), NewestAtLeastAged(count, now, reaction, false, at))
            << round;
    }
    // Out of order, the halves would land on the oldest; the newest old enough is the second.
    const std::vector<double> mixed = {0.0, 10.0, 9.0, 9.99, 9.99, 9.99};
    const auto at = [&](size_t i) { return mixed[i]; };
    EXPECT_EQ(NewestAtLeastAged(5, 10.0, 0.5, false, at), 2u);
    EXPECT_EQ(NewestAtLeastAged(5, 10.0, 20.0, false, at), 5u);
}

TEST_F(HelloArena, TheAutopilotPlaysAOneRoundMatchToItsEnd) {
    // The game manager (kit): the game's state, the wallet, the store. Then the platform as a
    // --headless run has it: no window, a 1280 x 720 screen for the touch controls.
    Lanthorn::Core::GameManager& game = MakeGameManager();
    AppOptions options;
    options.headless = true;
    std::string error;
    platform = PlatformHookup::Create(options, *world, error);
    ASSERT_NE(platform, nullptr) << error;

    // The arena: a 16 m floor and four walls. Its Map bakes the navigation mesh (the paths
    // the opponent and the autopilot walk) from the static colliders under it once it is
    // switched on, so the boxes come first; the shipped arenas' bake settings (cell size,
    // fighter radius, floor layer 0, obstacle layer 8) serve here too.
    SceneObject& arena = Make("Arena");
    arena.SetActive(false);
    Box(arena, 0, {0.0f, -0.5f, 0.0f}, {16.0f, 1.0f, 16.0f});
    for (float side : {-1.0f, 1.0f}) {  // west and east, south and north
        Box(arena, 8, {side * 8.25f, 1.0f, 0.0f}, {0.5f, 2.0f, 16.0f});
        Box(arena, 8, {0.0f, 1.0f, side * 8.25f}, {16.0f, 2.0f, 0.5f});
    }
    auto& map = arena.AddComponent<Skirmora::Core::Map>();
    map.navMeshData = Engine::Assets::Load<Engine::NavMeshData>("navigation/Arena", error);
    arena.SetActive(true);
    ASSERT_TRUE(navigation->HasData()) << error;

    // Two fighters from the shipped templates in opposite corners, each with every weapon in
    // hand: the player, steered by the on-screen stick, and the opponent, steered by its
    // states (patrol, chase, attack...). The stick lives on a screen canvas.
    auto& player = *Copy("fighters/Player", {-5.0f, 0.0f, -5.0f}).GetComponent<PlayerController>();
    auto& enemy = *Copy("fighters/Enemy", {5.0f, 0.0f, 5.0f}).GetComponent<Enemy>();
    SceneObject& screen = Make("Screen");
    screen.AddComponent<Engine::RectTransform>();
    screen.AddComponent<Engine::Canvas>();
    SceneObject& stick = Copy("ui/game/PlayerJoyStick", {}, &screen);
    player.joystick = stick.GetComponent<Engine::OnScreenJoystick>();
    player.playerJoyStick = stick.GetComponent<Skirmora::UI::PlayerJoyStick>();

    // The match: one round fought with the handgun (the weapon object beside it holds the
    // weapon's level). The level manager also needs round panels and spawn points; bare ones
    // here (RoundParts.h).
    SceneObject& level = Make("LevelManager");
    level.SetActive(false);
    auto& match = TestSupport::WithRoundParts(level.AddComponent<LevelManager>());
    match.player = &player;
    match.enemy = &enemy;
    match.maxRounds = 1;
    match.firstWeapon = Skirmora::Combat::WeaponType::HandGun;
    match.weapons = {Copy("weapons/HandGun", {}, &level).GetComponent<Weapon>()};
    // The HUD: texts on the screen that follow the match's events.
    auto& hud = level.AddComponent<Skirmora::Core::MatchHud>();
    hud.levelManager = &match;
    auto label = [&](const char* name) { return &Make(name, &screen.GetNode()).AddComponent<Engine::Text>(); };
    hud.gemText = label("Gems");
    hud.playerScoreText = label("PlayerScore");
    level.SetActive(true);  // built switched off, so that its creation hooks see it whole

    // Events tell what happens: each fighter's weapon handler fires, its shots strike.
    Skirmora::GamePlay::Character* fighters[2] = {&player, &enemy};
    int fired[2] = {0, 0}, struck[2] = {0, 0};
    std::vector<Engine::Subscription> follow;
    for (int i : {0, 1}) {
        follow.push_back(fighters[i]->GetComponent<WeaponHandler>()->OnFire.Connect([&, i] { ++fired[i]; }));
        follow.push_back(fighters[i]->ONShotHit.Connect([&, i](Skirmora::Core::Health&, int) { ++struck[i]; }));
    }

    // The autopilot plays the player's side with a person's inputs only (a finger on the
    // stick), before each frame as in the game's own loop; its choices follow the run's seed.
    // START is pressed for it: the round opens with 2 s of introduction, is fought until one
    // fighter dies, shows its result for 2 s, and then the match pays its gems into the
    // wallet and the game is won or lost.
    const uint32_t seed = 1;
    autopilot = std::make_unique<Autopilot>(*world, platform->UI(), seed, *FindAutopilotSkill("median"));
    world->AddSystem(autopilot.get());
    Frame();  // the start hooks: the level manager begins to follow the game manager
    const int coins = game.CoinsWallet()->CurrentValue();
    game.StartGame();
    auto over = [&] { return game.CurrentGameState() == GameState::Win || game.CurrentGameState() == GameState::Lose; };
    int movingFrames = 0;  // frames the stick moved the player
    for (int frame = 0; frame < 60 * 60 && !over(); ++frame) {
        autopilot->BeforeFrame();
        Frame();
        if (glm::length(player.MoveDirection()) > 0.1f) ++movingFrames;
    }
    ASSERT_TRUE(over()) << "the match did not end in a minute of game time";

    // The stick walked the player for more than a second; one fighter died, the round is
    // counted for the other, and the game's result follows it.
    EXPECT_GT(movingFrames, 60);
    const bool playerWon = player.IsAlive();
    EXPECT_NE(player.IsAlive(), enemy.IsAlive());
    EXPECT_EQ(match.Rounds().size(), 1u);
    EXPECT_EQ(match.PlayerWinCount(), playerWon ? 1 : 0);
    EXPECT_EQ(match.EnemyWinCount(), playerWon ? 0 : 1);
    EXPECT_EQ(game.CurrentGameState(), playerWon ? GameState::Win : GameState::Lose);
    for (int i : {0, 1}) {
        EXPECT_GT(fired[i], 0) << fighters[i]->Object().Name() << " fired";
        EXPECT_GT(struck[i], 0) << fighters[i]->Object().Name() << " struck";
    }
    // The player's strikes paid gems, and the gems went into the wallet.
    EXPECT_GT(match.GemCount(), 0);
    EXPECT_EQ(game.CoinsWallet()->CurrentValue(), coins + match.GemCount());
    EXPECT_EQ(hud.gemText->GetText(), "Gems " + std::to_string(match.GemCount()));
    EXPECT_EQ(hud.playerScoreText->GetText(), playerWon ? "1" : "0");
}

TEST_F(HelloArena, ASceneFileMissingARequiredReferenceIsRefusedInOneLine) {
    // A scene file is checked where it is read (code like the above is trusted): a level
    // manager that names no player is refused in one line naming file, line, object and field.
    const char* text = R"({"objects": [{"name": "Match", "components": [{"type": "LevelManager"}]}]})";
    std::string error, refused;
    auto document = Engine::JsonDocument::ParseText(text, "Broken.json", error);
    ASSERT_NE(document, nullptr) << error;
    try {
        Engine::BuildSceneObjects(*world, world->Scenes().CreateScene("Broken"), *document);
    } catch (const Engine::SceneLoadError& e) {
        refused = e.what();
    }
    EXPECT_EQ(refused, "Broken.json:1: Match: LevelManager needs its reference 'player'");
}

}  // namespace
