/*
 * Drives the menus of a running game by clicks, direct game manager calls and clock ticks, and
 * checks visibility, the manager's list of open menus and the logged order of opening and closing.
 * Tests that compare log lines start the capture after the game is built, so that lines from
 * loading are left out. A derived fixture puts a button of its own on the canvas and checks what
 * its action does to the game state, score, coins and popups. Time moves on through Frame and
 * Tick, which closing clips, delayed buttons and scene reloads need before their results can be
 * checked.
 */
#include <string>
#include <vector>

#include "engine/core/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/Time.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/ScoreManager.h"
#include "kit/core/Settings.h"
#include "kit/ui/AskPopup.h"
#include "kit/ui/NavigationsButton.h"
#include "tests/support/KitUIWorld.h"

using namespace Lanthorn::UI;
using Lanthorn::Core::GameManager;
using Lanthorn::Core::GameState;
using Lines = std::vector<std::string>;

namespace {

class MenuTest : public KitUIWorld {
protected:
    /// Log lines about menus opening and closing, in order.
    static Lines MenuLines(const Engine::LogCapture& log) {
        // Other log output is dropped here, so tests can compare the whole result exactly.
        // Warnings about missing menus are kept, and a wrong menu name shows up as an extra line.
        Lines out;
        for (const auto& line : log.Lines())
            if (line.ends_with(" opened") || line.ends_with(" closed") || line.find("does not exist") != std::string::npos)
                out.push_back(line);
        return out;
    }
};

TEST_F(MenuTest, TheMenuSceneOpensTheStartMenuAndHidesTheOthers) {
    MakeGameWithMenu();
    EXPECT_TRUE(Visible(MenuName::Start));
    EXPECT_TRUE(MenuOf(MenuName::Start).IsMenuOpen());
    // Shops is not in this list. The exact comparison of open menus below covers it, because a
    // further open menu would make the lists differ.
    for (MenuName name : {MenuName::Game, MenuName::Win, MenuName::Lose, MenuName::Pause, MenuName::Settings}) {
        EXPECT_FALSE(Visible(name)) << MenuNameText(name);
        EXPECT_FALSE(MenuOf(name).IsMenuOpen()) << MenuNameText(name);
    }
    EXPECT_EQ(Menus().AllOpenedMenus(), (std::vector<Menu*>{&MenuOf(MenuName::Start)}));
}

TEST_F(MenuTest, ClickingTheStartButtonStartsAGame) {
    auto& gm = MakeGameWithMenu();
    Engine::LogCapture log;
    ClickOn("Start/StartButton");
    EXPECT_EQ(gm.CurrentGameState(), GameState::InGame);
    EXPECT_TRUE(gm.IsGameOn());
    // The game menu opens before the start menu closes, so there is no moment between the two
    // without an open menu.
    EXPECT_EQ(MenuLines(log), (Lines{"Game opened", "Start closed"}));
    EXPECT_TRUE(Visible(MenuName::Game));
    EXPECT_FALSE(Visible(MenuName::Start));
}

TEST_F(MenuTest, MenusFollowTheGameActionsInOrder) {
    auto& gm = MakeGameWithMenu();
    Engine::LogCapture log;
    gm.StartGame();
    gm.Pause();
    // The second pause must change nothing: the open list holds the pause menu once, and the log
    // below has one "Pause opened".
    gm.Pause();
    EXPECT_EQ(Menus().AllOpenedMenus(), (std::vector<Menu*>{&MenuOf(MenuName::Game), &MenuOf(MenuName::Pause)}));
    // The pause menu is the last sibling, drawn over the game menu, which stays open.
    EXPECT_TRUE(Visible(MenuName::Game));
    EXPECT_TRUE(Visible(MenuName::Pause));
    gm.ContinuePause();
    gm.LoseGame();
    // Starting again logs "Game opened" and "Start closed" although the game menu was still open
    // and the start menu already closed. The lines therefore follow the requests, not changes of
    // state. No "Lose closed" appears either.
    gm.StartGame();
    gm.WinGame();
    EXPECT_EQ(MenuLines(log), (Lines{"Game opened", "Start closed", "Pause opened", "Pause closed", "Lose opened",
                                     "Game opened", "Start closed", "Win opened"}));
    EXPECT_TRUE(Visible(MenuName::Win));
    EXPECT_TRUE(Visible(MenuName::Game));
}

TEST_F(MenuTest, APauseMenuWithAClosingAnimationStaysVisibleUntilTheClipEnds) {
    auto& gm = MakeGameWithMenu();
    gm.StartGame();
    gm.Pause();
    Tick(0.1);
    gm.ContinuePause();
    // The menu counts as closed from the moment of the call, while its object stays active for the
    // clip. Code that asks whether a menu is open and code that asks whether it is visible get
    // different answers in this window.
    EXPECT_FALSE(MenuOf(MenuName::Pause).IsMenuOpen());
    Frame();
    EXPECT_TRUE(Visible(MenuName::Pause));
    // With the single frame before it, this is long enough for the closing clip to end and the
    // object to be hidden.
    Tick(0.3);
    EXPECT_FALSE(Visible(MenuName::Pause));
    // Opening again shows it at once.
    gm.Pause();
    EXPECT_TRUE(Visible(MenuName::Pause));
}

TEST_F(MenuTest, AClosingMenuAlreadyHiddenIsHiddenAtOnceWithoutTheAnimation) {
    MakeGameWithMenu();
    Menu& pause = MenuOf(MenuName::Pause);
    // Without an animator the last checks would prove nothing, so the test stops here if the scene
    // has none on the pause menu.
    ASSERT_NE(pause.animator, nullptr);
    Menus().OpenMenu(&pause);
    Tick(0.1);
    // The object is switched off directly, so the manager still takes the menu for open when it is
    // asked to close it.
    pause.Object().SetActive(false);
    Menus().CloseMenu(&pause);
    Tick(0.5);
    // The flag is still set from the opening, which shows that closing a hidden menu leaves the
    // animator alone. Waiting for a clip on an inactive object could otherwise leave the close
    // unfinished.
    EXPECT_TRUE(pause.animator->GetBool("IsOpen"));
    EXPECT_FALSE(pause.Object().ActiveSelf());
}

TEST_F(MenuTest, OpeningAndClosingMoveTheMenuOnTopOfItsSiblings) {
    MakeGameWithMenu();
    Menu& win = MenuOf(MenuName::Win);
    Menu& lose = MenuOf(MenuName::Lose);
    Menus().OpenMenu(&win);
    // Opening has just moved this menu to the top, so its index is the highest one in use among
    // the menus.
    const int top = win.GetNode().SiblingIndex();
    Menus().CloseMenu(&lose);
    EXPECT_EQ(lose.GetNode().SiblingIndex(), top);
    // Closing the other menu lifts it from a lower place to the top, and the one that was there
    // slides down by one.
    EXPECT_EQ(win.GetNode().SiblingIndex(), top - 1);
}

TEST_F(MenuTest, AMissingMenuIsWarnedAboutAndSkippedAndASecondOfOneNameIsNotRegistered) {
    auto& root = Make("Menus");
    // The tree is built inactive so that both menus have their names before the manager registers
    // them on activation.
    root.SetActive(false);
    auto& manager = root.AddComponent<MenuManager>();
    auto& first = Make("First", &root.GetNode()).AddComponent<Menu>();
    auto& second = Make("Second", &root.GetNode()).AddComponent<Menu>();
    first.menuName = second.menuName = MenuName::Start;
    Engine::LogCapture log;
    // Registration runs here, with the log capture already in place to catch the warning about the
    // duplicate.
    root.SetActive(true);
    // Both menus are in the manager's list, but a lookup by name gives the first one registered.
    EXPECT_EQ(manager.menus, (std::vector<Menu*>{&first, &second}));
    EXPECT_EQ(manager.GetMenuByName(MenuName::Start), &first);
    EXPECT_TRUE(log.Contains("warning: Menu Start is registered twice"));
    log.Clear();
    manager.OpenMenu(MenuName::Shops);
    manager.CloseMenu(MenuName::Shops);
    // Switches off the line for a menu that closes. The comparison below takes the whole log, not
    // just the menu lines, and would fail on "Start closed".
    manager.debugOn = false;
    manager.CloseMenu(MenuName::Start);
    EXPECT_EQ(log.Lines(), (Lines{"warning: Menu Shops does not exist", "warning: Menu Shops does not exist"}));
    EXPECT_FALSE(first.IsMenuOpen());
}

TEST_F(MenuTest, TheShopMenuOpensFromTheStartMenuAndCloses) {
    MakeGameWithMenu();
    Engine::LogCapture log;
    ClickOn("Start/ShopButton");
    EXPECT_TRUE(Visible(MenuName::Shops));
    Frame();
    ClickOn("Shops/Panel/CloseButton");
    EXPECT_FALSE(Visible(MenuName::Shops));
    // No "Start closed" is expected: the shop opens over the start menu, which stays open
    // underneath.
    EXPECT_EQ(MenuLines(log), (Lines{"Shops opened", "Shops closed"}));
    for (const auto& line : log.Lines()) EXPECT_FALSE(line.starts_with("warning") || line.starts_with("error")) << line;
}

TEST_F(MenuTest, CloseFromUIClosesThroughTheNearestMenuManager) {
    MakeGameWithMenu();
    Engine::LogCapture log;
    // The menu is given no manager here. The logged line and the empty open list show that the
    // request still went through one.
    MenuOf(MenuName::Start).CloseFromUI();
    EXPECT_EQ(MenuLines(log), (Lines{"Start closed"}));
    EXPECT_TRUE(Menus().AllOpenedMenus().empty());
}

TEST_F(MenuTest, ThePlayerPausesLosesAndRestartsByClicks) {
    auto& gm = MakeGameWithMenu();
    ClickOn("Start/StartButton");
    ClickOn("Game/PauseButton");
    EXPECT_TRUE(gm.IsPaused());
    EXPECT_TRUE(Visible(MenuName::Pause));
    ClickOn("Pause/ContinueButton");
    EXPECT_FALSE(gm.IsPaused());
    gm.LoseGame();
    EXPECT_TRUE(Visible(MenuName::Lose));
    // The lose menu's buttons answer after half a second. HOME goes back to the start menu.
    ClickOn("Lose/HomeButton");
    // The click came too early and was ignored, so the state is unchanged.
    EXPECT_EQ(gm.CurrentGameState(), GameState::Lose);
    Tick(0.5);
    ClickOn("Lose/HomeButton");
    // The state changes with the click itself. The scenes are replaced later, during the ticks
    // below.
    EXPECT_EQ(gm.CurrentGameState(), GameState::InMenu);
    // The arena reloads behind the transition, with a fresh Menu scene beside it.
    // Told apart by the object's creation number: a fresh one may reuse the old one's memory.
    const uint64_t before = UIManager().Object().Id();
    // Three seconds cover the transition and the reload behind it.
    Tick(3.0);
    ASSERT_NE(Lanthorn::UI::UIManager::Instance(), nullptr);
    EXPECT_NE(UIManager().Object().Id(), before);
    // The game manager outlives the reload while the UI manager is a new object. The reference
    // taken at the top stays good, but menus and buttons have to be looked up again.
    EXPECT_EQ(GameManager::Instance(), &gm);
    EXPECT_TRUE(Visible(MenuName::Start));
    ClickOn("Start/StartButton");
    EXPECT_EQ(gm.CurrentGameState(), GameState::InGame);

    // RESTART reloads the same way and plays again without the start menu.
    gm.LoseGame();
    Tick(0.5);
    ClickOn("Lose/RestartButton");
    // A restart first passes through InMenu, and the game begins after the reload, so the state
    // has to be checked on both sides of the wait.
    EXPECT_EQ(gm.CurrentGameState(), GameState::InMenu);
    Tick(3.0);
    EXPECT_EQ(gm.CurrentGameState(), GameState::InGame);
    EXPECT_FALSE(Visible(MenuName::Start));
    EXPECT_TRUE(Visible(MenuName::Game));
}

TEST_F(MenuTest, ThePauseMenuRestartsOrGoesHome) {
    auto& gm = MakeGameWithMenu();
    ClickOn("Start/StartButton");
    ClickOn("Game/PauseButton");
    // Unlike the buttons of the lose menu, this one is clicked without waiting first.
    ClickOn("Pause/RestartButton");
    Tick(3.0);
    EXPECT_EQ(gm.CurrentGameState(), GameState::InGame) << "RESTART plays the level again";
    ClickOn("Game/PauseButton");
    ClickOn("Pause/HomeButton");
    Tick(3.0);
    EXPECT_EQ(gm.CurrentGameState(), GameState::InMenu) << "HOME goes back to the start menu";
    EXPECT_TRUE(Visible(MenuName::Start));
}

TEST_F(MenuTest, AfterAWinTheNextArenaButtonOpensTheNextArena) {
    auto& gm = MakeGameWithMenu();
    ClickOn("Start/StartButton");
    gm.WinGame();
    EXPECT_TRUE(Visible(MenuName::Win));
    // The win menu gets the same half second before its button is clicked as the lose menu does.
    Tick(0.5);
    ClickOn("Win/NextButton");
    Tick(3.0);
    ASSERT_NE(world->Scenes().ActiveScene(), nullptr);
    EXPECT_EQ(world->Scenes().ActiveScene()->Name(), "Arena2");
    ASSERT_NE(Lanthorn::UI::UIManager::Instance(), nullptr);
    // The next arena waits at the start menu and does not go straight into play.
    EXPECT_TRUE(Visible(MenuName::Start));
    EXPECT_FALSE(Visible(MenuName::Win));
}

TEST_F(MenuTest, TheSettingsPanelSwitchesFollowAndToggleTheSettings) {
    auto& gm = MakeGameWithMenu();
    using Lanthorn::Core::SettingsValueType;
    ClickOn("Start/SettingsButton");
    ASSERT_TRUE(Visible(MenuName::Settings));
    Frame();
    struct Case {
        const char* path;
        SettingsValueType type;
    };
    for (const Case c : {Case{"Settings/Panel/Sound/Switch", SettingsValueType::SoundSfx},
                         Case{"Settings/Panel/Music/Switch", SettingsValueType::SoundAmbient},
                         Case{"Settings/Panel/Haptic/Switch", SettingsValueType::Haptic}}) {
        SCOPED_TRACE(c.path);
        auto* setting = gm.SettingsManager()->GetSettingsBoolValue(c.type);
        // The starting value is read, not assumed, so the test does not depend on the defaults of
        // the three settings.
        const bool start = setting->CurrentValue();
        ClickOn(c.path);
        EXPECT_EQ(setting->CurrentValue(), !start);
        Tick(0.3);
        ClickOn(c.path);
        // Two clicks must bring the setting back, which also leaves it as it was found.
        EXPECT_EQ(setting->CurrentValue(), start);
    }
    ClickOn("Settings/Panel/CloseButton");
    EXPECT_FALSE(Visible(MenuName::Settings));
    // The settings panel was opened over the start menu, so closing it uncovers that menu again.
    EXPECT_TRUE(Visible(MenuName::Start));
}

class NavigationsButtonTest : public MenuTest {
protected:
    NavigationsButton& AddButton(NavigationsButtonAction action) {
        // On the canvas itself, above the menus, so it stays while they open and close.
        auto& o = MakeBox("TestButton", UIManager().Object(), {100.0f, 100.0f}, {500.0f, 250.0f});
        // The component joins an active object, so the action is set after the creation hook may
        // have run. Fields which that hook reads, such as the activation delay, need the inactive
        // build used in the delayed button test.
        auto& button = o.AddComponent<NavigationsButton>();
        button.action = action;
        Frame();
        return button;
    }
};

TEST_F(NavigationsButtonTest, EachActionReachesTheGameManager) {
    using A = NavigationsButtonAction;
    struct Case {
        A action;
        // Tells whether a game is started before the click. Starting is the one action tested from
        // the menu.
        bool startFirst;
        GameState state;
        int score;
        int coins;
    };
    // A fresh world holds 20 coins and a score of 0, so AddCoin gives 21 and AddScore gives 1.
    // RestartGame is read right after the click, before the reload, hence InMenu. Custom has no
    // menu names here and changes nothing.
    const Case cases[] = {
        {A::StartGame, false, GameState::InGame, 0, 20},
        {A::Pause, true, GameState::Pause, 0, 20},
        {A::Lose, true, GameState::Lose, 0, 20},
        {A::Win, true, GameState::Win, 0, 20},
        {A::AddScore, true, GameState::InGame, 1, 20},
        {A::AddCoin, true, GameState::InGame, 0, 21},
        {A::RestartGame, true, GameState::InMenu, 0, 20},
        {A::Custom, true, GameState::InGame, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        // A new world per case keeps the score, coins and state of one row out of the next. The
        // test framework calls SetUp before the loop and TearDown after it, so the calls stay
        // paired. References from the old world end here, so the manager and button are fetched
        // again below.
        TearDown();
        SetUp();
        auto& gm = MakeGameWithMenu();
        NavigationsButton& button = AddButton(c.action);
        if (c.startFirst) gm.StartGame();
        EXPECT_TRUE(ui->Click(button.Object()));
        EXPECT_EQ(gm.CurrentGameState(), c.state);
        EXPECT_EQ(gm.ScoreManager()->CurrentScore(), c.score);
        EXPECT_EQ(gm.CoinsWallet()->CurrentValue(), c.coins);
    }
}

TEST_F(NavigationsButtonTest, ContinueResumesThePauseAndTheTestButtonsOpenTheAskPausedThenTheAlert) {
    auto& gm = MakeGameWithMenu();
    gm.StartGame();
    gm.Pause();
    // PerformAction is called directly, so this test covers the action and not the pointer
    // handling.
    AddButton(NavigationsButtonAction::ContinuePause).PerformAction();
    EXPECT_EQ(gm.CurrentGameState(), GameState::InGame);
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
    AddButton(NavigationsButtonAction::TestAsk).PerformAction();
    EXPECT_TRUE(MenuObject("AskPopup").ActiveSelf());
    EXPECT_EQ(Engine::Time::TimeScale(), 0.0f);
    // The question is answered before the alert is raised, so that the two popups are tested one
    // after the other.
    UIManager().AskPopup()->Answer(true);
    AddButton(NavigationsButtonAction::TestAlert).PerformAction();
    EXPECT_TRUE(MenuObject("AlertPopup").ActiveSelf());
}

TEST_F(NavigationsButtonTest, CustomOpensFirstThenCloses) {
    MakeGameWithMenu();
    NavigationsButton& button = AddButton(NavigationsButtonAction::Custom);
    Engine::LogCapture log;
    button.PerformAction();
    // Without menu names the action does nothing and logs nothing. Setting the names afterwards
    // still works, because they are read when the action is performed.
    EXPECT_TRUE(log.Lines().empty());
    button.openMenuName = MenuName::Settings;
    button.closeMenuName = MenuName::Start;
    button.PerformAction();
    EXPECT_EQ(MenuLines(log), (Lines{"Settings opened", "Start closed"}));
}

TEST_F(NavigationsButtonTest, APressButtonActsOnPressAndIgnoresTheClick) {
    auto& gm = MakeGameWithMenu();
    NavigationsButton& button = AddButton(NavigationsButtonAction::AddScore);
    // The flag picks the event that counts. The score goes from 0 to 1 on the press and stays
    // there on release. With the flag back on, the next press leaves it at 1 and the release makes
    // it 2.
    button.click = false;
    Engine::Vec2 centre;
    ASSERT_TRUE(ui->ScreenCenter(button.Object(), centre));
    ui->PointerDown(1, centre);
    EXPECT_EQ(gm.ScoreManager()->CurrentScore(), 1);
    ui->PointerUp(1, centre);
    EXPECT_EQ(gm.ScoreManager()->CurrentScore(), 1);
    button.click = true;
    ui->PointerDown(1, centre);
    EXPECT_EQ(gm.ScoreManager()->CurrentScore(), 1);
    ui->PointerUp(1, centre);
    EXPECT_EQ(gm.ScoreManager()->CurrentScore(), 2);
}

TEST_F(NavigationsButtonTest, ADelayedButtonIgnoresPressesUntilItsGameTimeHasPassed) {
    auto& gm = MakeGameWithMenu();
    // Built inactive so that the fields are in place before the creation hook, as from a scene.
    auto& o = MakeBox("Late", MenuObject("Start"), {100.0f, 100.0f}, {-500.0f, 250.0f});
    o.SetActive(false);
    auto& button = o.AddComponent<NavigationsButton>();
    button.action = NavigationsButtonAction::AddScore;
    button.activateAfter = 1.5f;
    o.SetActive(true);
    // Of the 1.5 seconds of game time needed, 1.0 has passed at the first click.
    Tick(1.0);
    ui->Click(o);
    EXPECT_FALSE(button.IsActive());
    // The next second is real time only, so the button still stands at 1.0 although 2.0 seconds
    // were ticked. A delay counted in real time would let the second click score.
    gm.FreezeTime();
    Tick(1.0);
    ui->Click(o);
    EXPECT_EQ(gm.ScoreManager()->CurrentScore(), 0);
    gm.ResetTimeScale();
    // Game time reaches 1.55 seconds, just past the delay, and the same click now counts.
    Tick(0.55);
    ui->Click(o);
    EXPECT_TRUE(button.IsActive());
    EXPECT_EQ(gm.ScoreManager()->CurrentScore(), 1);
}

}  // namespace
