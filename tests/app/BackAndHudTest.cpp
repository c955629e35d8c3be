// Back (Escape, a phone's back button) on the real menus: on the start menu it asks "Quit?"
// with the kit's question popup (no stays, back answers no, yes ends the app); from the lose
// menu it goes home. And the fight's HUD shows only while a game is on.
#include <string>

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/ui/FightOnly.h"
#include "kit/core/GameManager.h"
#include "kit/ui/AskPopup.h"
#include "kit/ui/Menu.h"
#include "kit/ui/MenuManager.h"
#include "kit/ui/UIManager.h"
#include "tests/app/GameSession.h"

namespace {

using Engine::Key;
using Lanthorn::UI::MenuName;

class BackAndHudTest : public GameSession {
protected:
    void SetUp() override {
        GameSession::SetUp();
        Engine::Application::ClearQuitRequest();
        ASSERT_TRUE(FramesUntil([&] { return MenuOpen(MenuName::Start); }, 10.0));
        for (int i = 0; i < 30; ++i) Frame();
    }
    void TearDown() override {
        Engine::Application::ClearQuitRequest();
        GameSession::TearDown();
    }
    Lanthorn::UI::AskPopup* Ask() { return Lanthorn::UI::UIManager::Instance()->AskPopup(); }
    // Every group the fight's HUD hides, and whether all show (1) or all hide (0).
    bool HudShown(bool shown) {
        auto* hud = world->FindComponent<Skirmora::UI::FightOnly>();
        if (!hud || hud->groups.size() < 2) return false;
        for (Engine::CanvasGroup* g : hud->groups)
            if (!g || g->alpha != (shown ? 1.0f : 0.0f) || g->blocksRaycasts != shown) return false;
        return true;
    }
};

TEST_F(BackAndHudTest, BackOnTheStartMenuAsksQuitNoStaysYesQuits) {
    ASSERT_NE(Ask(), nullptr);
    // No: the question goes, the start menu stays, nothing quits.
    Tap(Key::Escape);
    ASSERT_TRUE(Ask()->IsAsking());
    ASSERT_NE(Ask()->mainText, nullptr);
    EXPECT_EQ(Ask()->mainText->GetText(), "Quit?");
    Ask()->AnswerNo();
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_FALSE(Ask()->IsAsking());
    EXPECT_FALSE(Engine::Application::QuitRequested());
    EXPECT_TRUE(MenuOpen(MenuName::Start));
    // Back again while asked answers no.
    Tap(Key::Escape);
    ASSERT_TRUE(Ask()->IsAsking());
    Tap(Key::Escape);
    EXPECT_FALSE(Ask()->IsAsking());
    EXPECT_FALSE(Engine::Application::QuitRequested());
    // Yes ends the app.
    for (int i = 0; i < 30; ++i) Frame();
    Tap(Key::Escape);
    ASSERT_TRUE(Ask()->IsAsking());
    Ask()->AnswerYes();
    EXPECT_TRUE(Engine::Application::QuitRequested());
}

TEST_F(BackAndHudTest, TheHudShowsOnlyInAGameAndBackFromTheLoseMenuGoesHome) {
    EXPECT_TRUE(HudShown(false)) << "the start menu shows no fight HUD";
    auto* game = Lanthorn::Core::GameManager::Instance();
    game->StartGame();
    Frame();
    EXPECT_TRUE(HudShown(true));
    // In a fight back pauses, and again continues.
    for (int i = 0; i < 150; ++i) Frame();
    Tap(Key::Escape);
    EXPECT_TRUE(MenuOpen(MenuName::Pause));
    Tap(Key::Escape);
    EXPECT_FALSE(MenuOpen(MenuName::Pause));
    game->LoseGame();
    for (int i = 0; i < 30; ++i) Frame();
    ASSERT_TRUE(MenuOpen(MenuName::Lose));
    EXPECT_TRUE(HudShown(false)) << "the lose menu shows no fight HUD";
    Tap(Key::Escape);
    ASSERT_TRUE(FramesUntil([&] { return MenuOpen(MenuName::Start); }, 10.0)) << "back from the lose menu goes home";
    EXPECT_FALSE(Engine::Application::QuitRequested());
}

}  // namespace
