// A whole match played from the keyboard alone: the start button reached with Tab and
// pressed with Enter, a pause and its continuation with Escape, the player steered with
// WASD towards the opponent until the match is won. No game call is made directly.
#include <cmath>
#include <set>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/DeviceControls.h"
#include "engine/render/Camera.h"
#include "engine/ui/UISystem.h"
#include "game/core/LevelManager.h"
#include "game/gameplay/Character.h"
#include "kit/core/GameManager.h"
#include "kit/ui/Menu.h"
#include "kit/ui/MenuManager.h"
#include "tests/app/GameSession.h"

namespace {

using Engine::Key;
using Engine::Vec2;
using Engine::Vec3;
using Lanthorn::Core::GameManager;
using Lanthorn::Core::GameState;

class KeyboardMatchTest : public GameSession {
protected:
    /// Runs frames until `done` or `seconds` of game time; false on the time-out.
    template <class F>
    bool FramesUntil(F done, double seconds) {
        for (long i = 0; i < std::lround(seconds * 60.0); ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    bool MenuOpen(Lanthorn::UI::MenuName name) {
        auto* menus = world->FindComponent<Lanthorn::UI::MenuManager>();
        if (!menus) return false;
        Lanthorn::UI::Menu* menu = menus->GetMenuByName(name);
        return menu && menu->IsMenuOpen();
    }

    GameState State() { return GameManager::Instance->GameStateMachine().CurrentState(); }

    /// Holds exactly the keys in `keys` from the next frame on.
    void Hold(const std::set<Key>& keys) {
        for (Key k : {Key::W, Key::A, Key::S, Key::D}) {
            const bool want = keys.count(k) > 0;
            if (want != (held.count(k) > 0)) Engine::Input::QueueKey(k, want);
        }
        held = keys;
    }

    /// The movement keys that walk the player towards the opponent, as seen by the camera.
    std::set<Key> Towards(const Vec3& from, const Vec3& to) {
        Engine::Camera* camera = Engine::Camera::Main();
        Vec3 forward = camera ? camera->GetNode().Forward() : Vec3(0, 0, 1);
        Vec3 right = camera ? camera->GetNode().Right() : Vec3(1, 0, 0);
        forward.y = 0.0f;
        right.y = 0.0f;
        Vec3 d = to - from;
        d.y = 0.0f;
        if (glm::length(d) < 1e-3f) return {};
        d = Engine::Normalize(d);
        const Vec2 stick{glm::dot(d, Engine::Normalize(right)), glm::dot(d, Engine::Normalize(forward))};
        std::set<Key> keys;
        if (stick.x > 0.38f) keys.insert(Key::D);
        if (stick.x < -0.38f) keys.insert(Key::A);
        if (stick.y > 0.38f) keys.insert(Key::W);
        if (stick.y < -0.38f) keys.insert(Key::S);
        return keys;
    }

    void PlayOneMatch();

    std::set<Key> held;
    std::vector<Vec3> corners;
};

TEST_F(KeyboardMatchTest, AMatchIsWonWithTheKeyboardAlone) {
    // Two seeds: a clean sweep and a match where the opponent takes a round.
    for (uint32_t seed : {0u, 2u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        if (seed != 0u) {
            TearDown();
            Start(seed);
        }
        PlayOneMatch();
        if (HasFatalFailure()) return;
    }
}

void KeyboardMatchTest::PlayOneMatch() {
    using Lanthorn::UI::MenuName;
    ASSERT_TRUE(FramesUntil([&] { return GameManager::Instance && MenuOpen(MenuName::Start); }, 15.0))
        << "the start menu opens";
    Engine::UISystem& ui = platform->UI();
    ASSERT_TRUE(FramesUntil([&] { return ui.Focused() != nullptr; }, 5.0)) << "the loading cover fades out";
    // The start menu lies over the arena's joystick: the arrows move the focus, not the player.
    EXPECT_EQ(world->FindSystem<Engine::DeviceControls>()->DrivenJoystick(), nullptr);

    // Tab walks the focus round the start menu's buttons; Enter presses START.
    Engine::SceneObject* start = nullptr;
    std::set<std::string> visited;
    for (int i = 0; i < 8 && !start; ++i) {
        Tap(Key::Tab);
        Engine::SceneObject* focused = ui.Focused();
        ASSERT_NE(focused, nullptr);
        // Round the menu once, then stop at START.
        if (visited.count(focused->Name()) && focused->Name() == "StartButton") start = focused;
        visited.insert(focused->Name());
    }
    ASSERT_NE(start, nullptr) << "Tab reaches the start button";
    EXPECT_EQ(visited, (std::set<std::string>{"StartButton", "SettingsButton", "ShopButton"}));
    EXPECT_TRUE(ui.FocusVisible());
    Tap(Key::Enter);
    ASSERT_TRUE(FramesUntil([&] { return State() == GameState::InGame; }, 5.0)) << "Enter pressed START";

    ASSERT_TRUE(FramesUntil([&] { return Skirmora::Core::LevelManager::Instance != nullptr; }, 10.0));
    // Escape pauses, and again continues.
    for (int i = 0; i < 120; ++i) Frame();
    Tap(Key::Escape);
    EXPECT_EQ(State(), GameState::Pause);
    EXPECT_TRUE(MenuOpen(MenuName::Pause));
    Tap(Key::Escape);
    EXPECT_EQ(State(), GameState::InGame);
    EXPECT_FALSE(MenuOpen(MenuName::Pause));

    // Walk at the opponent until close, then stand and let the weapon fire.
    const bool ended = FramesUntil(
        [&] {
            const GameState s = State();
            if (s == GameState::Win || s == GameState::Lose) return true;
            auto* level = Skirmora::Core::LevelManager::Instance;
            auto* player = level ? level->Player() : nullptr;
            auto* enemy = level ? level->Enemy() : nullptr;
            if (!player || !enemy) {
                Hold({});
                return false;
            }
            const Vec3 a = player->GetNode().Position(), b = enemy->GetNode().Position();
            // Along the navigation mesh round the walls, to the next corner of the path.
            Vec3 next = b;
            if (navigation->FindPath(a, b, corners) != Engine::NavMeshPathStatus::Invalid && corners.size() >= 2)
                next = glm::length(corners[1] - a) > 0.3f || corners.size() < 3 ? corners[1] : corners[2];
            Hold(glm::length(b - a) > 2.5f ? Towards(a, next) : std::set<Key>{});
            return false;
        },
        600.0);
    Hold({});
    ASSERT_TRUE(ended) << "the match ended within ten minutes";
    EXPECT_EQ(State(), GameState::Win);
    EXPECT_TRUE(FramesUntil([&] { return MenuOpen(MenuName::Win); }, 5.0));
}

}  // namespace
