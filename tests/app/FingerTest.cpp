// Fingers through the real window path: SDL finger events (normalised coordinates) pushed
// to the event queue of a real window on SDL's offscreen driver at 1080 x 2400, read by the
// window's pump and handed to the UI. One finger presses START, steers the fighter with the
// stick and rolls; a second finger does not take the stick from the first. And every button
// of the start menu and the stick measure up to a thumb at the screen's density.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "app/PlatformHookup.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/OnScreenJoystick.h"
#include "engine/ui/UISystem.h"
#include "game/gameplay/PlayerController.h"
#include "game/match/LevelManager.h"
#include "game/ui/PlayerJoyStick.h"
#include "kit/core/GameManager.h"
#include "kit/ui/Menu.h"
#include "kit/ui/MenuManager.h"
#include "tests/app/GameSession.h"

namespace {

using Engine::Vec2;
using Engine::Vec3;

class FingerTest : public GameSession {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        AppOptions options;
        options.portrait = true;
        Start(1, options);
        ASSERT_EQ(platform->ScreenSize(), Vec2(1080.0f, 2400.0f));
    }

    // A finger event at a screen pixel (origin lower left), as the phone's touch screen
    // sends it: normalised, y from the top.
    static void Finger(Uint32 type, SDL_FingerID id, Vec2 pixel) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = pixel.x / 1080.0f;
        e.tfinger.y = 1.0f - pixel.y / 2400.0f;
        e.tfinger.pressure = 1.0f;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    Vec2 Centre(Engine::SceneObject& object) {
        Vec2 at;
        EXPECT_TRUE(platform->UI().ScreenCenter(object, at));
        return at;
    }
    // The element's on-screen width and height in millimetres at the screen's density.
    Vec2 Millimetres(Engine::SceneObject& object) {
        Vec2 lo, hi;
        EXPECT_TRUE(platform->UI().ScreenPoint(object, {0, 0}, lo));
        EXPECT_TRUE(platform->UI().ScreenPoint(object, {1, 1}, hi));
        return glm::abs(hi - lo) / Engine::Canvas::PixelsPerMillimetre();
    }
};

TEST_F(FingerTest, AFingerStartsSteersAndRollsASecondCannotTakeTheStick) {
    // The waits run unseen, as a replay's frames before the part to watch do (the window
    // still reads its events): drawing 1080 x 2400 in software was most of this test's time,
    // and the frames of the taps and the stick are drawn.
    platform->SetDrawing(false);
    ASSERT_TRUE(FramesUntil([&] { return MenuOpen(Lanthorn::UI::MenuName::Start); }, 10.0));
    for (int i = 0; i < 70; ++i) Frame();  // past the buttons' delay
    platform->SetDrawing(true);
    Engine::SceneObject* start = nullptr;
    for (Engine::SceneObject* o : world->Objects())
        if (o->Name() == "StartButton") start = o;
    ASSERT_NE(start, nullptr);
    // Every button of the start menu is a thumb's size (9 mm each way).
    for (const char* name : {"StartButton", "SettingsButton", "ShopButton"})
        for (Engine::SceneObject* o : world->Objects())
            if (o->Name() == name && o->ActiveInHierarchy()) {
                const Vec2 mm = Millimetres(*o);
                EXPECT_GE(mm.x, 9.0f) << name;
                EXPECT_GE(mm.y, 9.0f) << name;
            }

    // START, tapped.
    Finger(SDL_FINGERDOWN, 7, Centre(*start));
    Frame();
    Finger(SDL_FINGERUP, 7, Centre(*start));
    Frame();
    auto* game = Lanthorn::Core::GameManager::Instance();
    ASSERT_TRUE(game && game->IsGameOn()) << "the tap on START started the game";
    auto* match = Skirmora::Core::LevelManager::Instance();
    ASSERT_NE(match, nullptr);
    auto* player = dynamic_cast<Skirmora::GamePlay::PlayerController*>(match->Player());
    ASSERT_NE(player, nullptr);
    platform->SetDrawing(false);
    ASSERT_TRUE(FramesUntil([&] { return player->IsActive(); }, 4.0));

    auto* stick = world->FindComponent<Engine::OnScreenJoystick>();
    ASSERT_NE(stick, nullptr);
    // The stick is 22 mm across at the screen's density, its knob inside its rim.
    EXPECT_NEAR(Millimetres(stick->Object()).x, 22.0f, 0.5f);
    Vec2 lo, hi;
    ASSERT_TRUE(platform->UI().ScreenPoint(stick->Object(), {0, 0}, lo));
    ASSERT_TRUE(platform->UI().ScreenPoint(stick->Object(), {1, 1}, hi));
    const Vec2 centre = (lo + hi) * 0.5f;
    const float radius = (hi.x - lo.x) * 0.5f;

    // As a person would: touch the stick once nothing lies over it (the round's panel closes).
    ASSERT_TRUE(FramesUntil(
        [&] {
            const Engine::UIElement* hit = platform->UI().Raycast(centre);
            return hit && (&hit->rect->Object() == &stick->Object() || hit->rect->GetNode().IsChildOf(stick->GetNode()));
        },
        2.0));
    platform->SetDrawing(true);
    // Steer right: the fighter walks along the camera's right (+x).
    const Vec3 from = player->GetNode().Position();
    Finger(SDL_FINGERDOWN, 1, centre);
    Frame();
    Finger(SDL_FINGERMOTION, 1, centre + Vec2(radius * 0.7f, 0.0f));
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_NEAR(stick->Horizontal(), 0.7f, 0.02f);
    EXPECT_GT(player->GetNode().Position().x - from.x, 1.0f) << "half a second of a push to the right";

    // A second finger, down on the stick and dragged up, does not take it from the first.
    Finger(SDL_FINGERDOWN, 2, centre + Vec2(0.0f, radius * 0.3f));
    Frame();
    Finger(SDL_FINGERMOTION, 2, centre + Vec2(0.0f, radius * 0.9f));
    Frame();
    EXPECT_NEAR(stick->Horizontal(), 0.7f, 0.02f);
    EXPECT_NEAR(stick->Vertical(), 0.0f, 0.02f);
    Finger(SDL_FINGERUP, 2, centre + Vec2(0.0f, radius * 0.9f));
    Frame();
    EXPECT_NEAR(stick->Horizontal(), 0.7f, 0.02f) << "the second finger's lift leaves the stick held";

    // To the rim and let go: a roll.
    int rolls = 0;
    auto* roll = world->FindComponent<Skirmora::UI::PlayerJoyStick>();
    ASSERT_NE(roll, nullptr);
    Engine::Subscription counting = roll->OnRollButtonPressed.Connect([&] { ++rolls; });
    Finger(SDL_FINGERMOTION, 1, centre + Vec2(radius * 1.2f, 0.0f));
    Frame();
    Finger(SDL_FINGERUP, 1, centre + Vec2(radius * 1.2f, 0.0f));
    Frame();
    EXPECT_EQ(rolls, 1);
    EXPECT_TRUE(player->IsRolling());
    EXPECT_EQ(stick->Direction(), Vec2(0.0f));
}

}  // namespace
