/*
 * Runs a real game manager through starting, pausing, winning, losing, restarting, focus loss and
 * quitting, and compares what it announces, stores and logs. Announcements gathers four event
 * streams into one list, so the order between different events can be checked as well as their
 * content. Follow is called after any set-up steps whose events the test does not want in the
 * list. Preferences, the global time scale and the loaded scenes carry the results that are read
 * back afterwards.
 */
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/PreferenceStore.h"
#include "engine/core/Time.h"
#include "kit/core/BaseWallet.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/LevelSystem.h"
#include "kit/core/SceneLoader.h"
#include "kit/core/ScoreManager.h"
#include "kit/core/SimpleStateMachine.h"
#include "tests/support/KitWorld.h"

using namespace Lanthorn::Core;

namespace {

// Records the game manager's announcements and state changes in one ordered list.
struct Announcements {
    std::vector<std::string> lines;
    // The handlers capture this, so the object must stay at the same address for as long as the
    // manager can raise events; do not copy or move it after this call.
    void Follow(GameManager& gm) {
        gm.ONGameOn.Subscribe([this](bool on) { lines.push_back(on ? "GameOn(true)" : "GameOn(false)"); });
        gm.ONPaused.Subscribe([this](bool p) { lines.push_back(p ? "Paused(true)" : "Paused(false)"); });
        // Actions and states are recorded as their enum numbers, so reordering either enum changes
        // the lines the tests expect.
        gm.ONGameAction.Subscribe([this](GameAction a) { lines.push_back("Action(" + std::to_string(int(a)) + ")"); });
        gm.GameStateMachine().ONStateChanged.Subscribe(
            [this](GameState s) { lines.push_back("State(" + std::to_string(int(s)) + ")"); });
    }
};

using Lines = std::vector<std::string>;

class GameManagerTest : public KitWorld {};

TEST_F(GameManagerTest, StartAnnouncesGameOnThenStartThenState) {
    auto& gm = MakeGameManager();
    // A score of 4 before the start makes the later zero prove that StartGame resets it. Coins and
    // level are stored after the manager was made, so reading 33 and 3 shows that the stored
    // values are picked up later than construction.
    gm.ScoreManager()->AddScore(4);
    prefs->SetInt("WalletCoins", 33);
    prefs->SetInt(LevelSystem::CurrentLevelKey, 3);
    Announcements a;
    a.Follow(gm);
    Engine::LogCapture log;
    gm.StartGame();
    EXPECT_EQ(a.lines, (Lines{"GameOn(true)", "Action(0)", "State(1)"}));
    EXPECT_EQ(gm.ScoreManager()->CurrentScore(), 0);
    EXPECT_EQ(gm.CoinsWallet()->CurrentValue(), 33);
    EXPECT_EQ(gm.LevelSystem()->CurrentLevelIndex(), 3);
    EXPECT_TRUE(gm.IsGameOn());
    EXPECT_EQ(gm.CurrentGameState(), GameState::InGame);
    EXPECT_TRUE(log.Contains("ACTION (Start Game)"));
}

TEST_F(GameManagerTest, WinEndsFirstAndResetsTheTimeScale) {
    auto& gm = MakeGameManager();
    gm.StartGame();
    // Pausing first puts the time scale at 0; without that, the 1 expected after the win would
    // prove nothing.
    gm.Pause();
    ASSERT_EQ(Engine::Time::TimeScale(), 0.0f);
    Announcements a;
    a.Follow(gm);
    Engine::LogCapture log;
    gm.WinGame();
    // A win runs the end step first: GameOn(false) and Action(1) belong to ending, Action(3) and
    // State(3) to winning. Ending raises no state change of its own.
    EXPECT_EQ(a.lines, (Lines{"GameOn(false)", "Action(1)", "Action(3)", "State(3)"}));
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
    EXPECT_EQ(log.Lines(), (Lines{"ACTION (End Game)", "ACTION (Win Game)"}));
    // From empty preferences one win moves the level and its continues counter from 1 to 2 and the
    // arena from 0 to 1. The starting 20 coins are stored too, although the test never changed the
    // balance.
    EXPECT_EQ(prefs->GetInt(LevelSystem::CurrentLevelKey), 2);
    EXPECT_EQ(prefs->GetInt(LevelSystem::CurrentLevelContinuesKey), 2);
    EXPECT_EQ(prefs->GetInt(GameManager::CurrentMapNameKey), 1);
    EXPECT_EQ(prefs->GetInt("WalletCoins"), 20);
}

TEST_F(GameManagerTest, WinSubscribersRunBeforeTheArenaAndLevelMoveOn) {
    auto& gm = MakeGameManager();
    // Both start at -1, a value the manager does not report here, so a handler that never ran
    // fails the checks below.
    int mapSeen = -1, levelSeen = -1;
    gm.ONGameAction.Subscribe([&](GameAction action) {
        if (action != GameAction::Win) return;
        mapSeen = gm.CurrentMapIndex();
        levelSeen = gm.LevelSystem()->CurrentLevelIndex();
    });
    gm.StartGame();
    gm.WinGame();
    EXPECT_EQ(mapSeen, 0);
    EXPECT_EQ(levelSeen, 1);
    EXPECT_EQ(gm.CurrentMapIndex(), 1);
}

TEST_F(GameManagerTest, LoseAndRestartAnnounceInOrder) {
    auto& gm = MakeGameManager();
    gm.StartGame();
    Announcements a;
    a.Follow(gm);
    gm.LoseGame();
    EXPECT_EQ(a.lines, (Lines{"GameOn(false)", "Action(1)", "Action(2)", "State(2)"}));
    // The subscriptions stay in place; clearing only drops the lines of the loss so that the
    // restart is compared alone.
    a.lines.clear();
    Engine::LogCapture log;
    gm.RestartGame();
    // RestartGame runs the end step again although LoseGame has already ended the game, so
    // GameOn(false) and Action(1) come a second time.
    EXPECT_EQ(a.lines, (Lines{"GameOn(false)", "Action(1)", "Action(4)", "State(0)"}));
    EXPECT_EQ(log.Lines(), (Lines{"ACTION (End Game)", "ACTION (Restart Game)"}));
    EXPECT_EQ(gm.SceneLoader()->LevelIndexToLoad(), 0);
}

TEST_F(GameManagerTest, SecondPauseAndContinueWithoutPauseRaiseNothing) {
    auto& gm = MakeGameManager();
    gm.StartGame();
    // This first pause happens before Follow, so the list holds only what later calls raise.
    gm.Pause();
    Announcements a;
    a.Follow(gm);
    Engine::LogCapture log;
    gm.Pause();
    EXPECT_TRUE(a.lines.empty());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(gm.CurrentGameState(), GameState::Pause);
    gm.ContinuePause();
    EXPECT_EQ(a.lines, (Lines{"Paused(false)", "Action(6)", "State(1)"}));
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
    a.lines.clear();
    // The state is InGame again by now, so there is no pause left to end and the call does
    // nothing.
    gm.ContinuePause();
    EXPECT_TRUE(a.lines.empty());
}

TEST_F(GameManagerTest, FocusLossPausesOnlyDuringPlay) {
    struct Case {
        bool gameOn;
        bool pauseWhenLoseFocus;
        bool hasFocus;
        bool paused;
    };
    // The flag is scene data: make the manager from its template with the flag set.
    std::ifstream in(std::string(SKIRMORA_TEST_ASSETS) + "/templates/GameManager.json");
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first row meets all three conditions for a pause: game on, flag set, focus lost. Each
    // later row breaks exactly one of them.
    for (const Case& c : {Case{true, true, false, true}, Case{false, true, false, false},
                          Case{true, false, false, false}, Case{true, true, true, false}}) {
        std::string variant = text;
        const std::string marker = "\"type\": \"GameManager\",";
        // The flag goes in right behind the type entry and so becomes a field of that component.
        // This relies on the template containing the marker with exactly this spacing.
        variant.insert(variant.find(marker) + marker.size(),
                       std::string("\"pauseWhenLoseFocus\": ") + (c.pauseWhenLoseFocus ? "true," : "false,"));
        std::string error;
        auto t = Engine::Template::FromText(variant, "GameManager variant", error);
        ASSERT_NE(t, nullptr) << error;
        Engine::SceneObject* o = world->Instantiate(*t);
        auto& gm = *o->GetComponent<GameManager>();
        if (c.gameOn) gm.StartGame();
        world->SetFocus(c.hasFocus);
        EXPECT_EQ(gm.IsPaused(), c.paused) << c.gameOn << c.pauseWhenLoseFocus << c.hasFocus;
        // The manager has to go before the next row makes its own, because a later manager
        // destroys itself while the first one lives.
        Engine::WorldTestAccess::DestroyNow(*world, *o);
        // The time scale is global, so a row that paused would otherwise leave 0 behind for the
        // next one.
        Engine::Time::SetTimeScale(1.0f);
    }
}

TEST_F(GameManagerTest, WinRotatesTheArenaIndex) {
    struct Case {
        int stored;
        int expected;
    };
    auto& gm = MakeGameManager();
    gm.mapsName = {"Arena1", "Arena2", "Arena3"};
    // With three arenas, 2 wraps round to 0. A stored 7 is out of range and counts as 0 before the
    // step, so it gives 1, not (7 + 1) % 3 = 2.
    for (const Case& c : {Case{2, 0}, Case{0, 1}, Case{1, 2}, Case{7, 1}}) {
        prefs->SetInt(GameManager::CurrentMapNameKey, c.stored);
        gm.WinGame();
        EXPECT_EQ(prefs->GetInt(GameManager::CurrentMapNameKey), c.expected) << "stored " << c.stored;
    }
}

TEST_F(GameManagerTest, StoredArenaIndexBeyondTheListReadsAsFirstArena) {
    auto& gm = MakeGameManager();
    // The list size is the first index past the end; 99 and -3 lie further out on either side. All
    // read as 0 instead of being clamped to the nearest valid index.
    for (int stored : {static_cast<int>(gm.mapsName.size()), 99, -3}) {
        prefs->SetInt(GameManager::CurrentMapNameKey, stored);
        EXPECT_EQ(gm.CurrentMapIndex(), 0);
        EXPECT_EQ(gm.CurrentMap(), "Arena1");
    }
}

TEST_F(GameManagerTest, StateMachineRaisesAgainForTheSameState) {
    Lanthorn::SM::SimpleStateMachine<GameState> machine(GameState::Win);
    // The state given to the constructor becomes the current one only; LastState reads InMenu
    // until SetState is called.
    EXPECT_EQ(machine.LastState(), GameState::InMenu);
    int raised = 0;
    machine.ONStateChanged.Subscribe([&](GameState) { ++raised; });
    machine.SetState(GameState::Win);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(machine.LastState(), GameState::Win);
    EXPECT_EQ(machine.CurrentState(), GameState::Win);
}

TEST_F(GameManagerTest, FirstManagerLivesOnAndLaterOnesDestroyThemselves) {
    auto& first = MakeGameManager(0);
    Frame();
    EXPECT_EQ(GameManager::Instance(), &first);
    EXPECT_EQ(world->Scenes().LoadedScenes().size(), 1u);  // no menu in scene 0

    ASSERT_TRUE(LoadScene("Arena1"));  // an arena brings its own game manager
    // The extra frames give the arena's own manager time to remove itself and the menu time to
    // load beside the arena.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(GameManager::Instance(), &first);
    EXPECT_EQ(world->FindComponents<GameManager>(true).size(), 1u);
    EXPECT_NE(world->Scenes().FindScene("Menu"), nullptr);  // loaded additively by the arena's manager
    EXPECT_EQ(world->Scenes().ActiveScene()->Name(), "Arena1");
}

TEST_F(GameManagerTest, QuitSavesScoreAndCoins) {
    auto& gm = MakeGameManager();
    gm.StartGame();
    gm.ScoreManager()->AddScore(7);
    world->Quit();
    EXPECT_EQ(prefs->GetInt("BestScore"), 7);
    EXPECT_EQ(prefs->GetInt("WalletCoins"), 20);
    // Asking for a wallet the manager does not have gives null, so callers must check the result.
    EXPECT_EQ(gm.GetWallet(WalletType::Energy), nullptr);
    EXPECT_EQ(gm.GetWallet(WalletType::Coins), gm.CoinsWallet());
}

}  // namespace
