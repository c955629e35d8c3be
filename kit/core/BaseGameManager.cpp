/*
 * Runs the course of a game: each action updates the play flags, raises events, sets the time
 * scale where needed and then moves the state machine, whose change event keeps currentGameState
 * in step. Losing, winning and restarting share EndGame, which stops play and saves before their
 * own action is announced. Score, coins and levels are reloaded through Reset at creation and at
 * every start. Application callbacks for focus, background and quitting lead into the same Pause
 * and Save.
 */
#include "kit/core/BaseGameManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "kit/core/AppInfo.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/LevelSystem.h"
#include "kit/core/Popups.h"
#include "kit/core/SceneLoader.h"
#include "kit/core/ScoreManager.h"
#include "kit/core/Settings.h"
#include "kit/core/SoundManager.h"
#include "kit/core/Wallet.h"

namespace Lanthorn::Core {

void BaseGameManager::Register(Engine::TypeRegistry& registry) {
    registry.Enum<GameState>("GameState", {{"InMenu", GameState::InMenu},
                                           {"InGame", GameState::InGame},
                                           {"Lose", GameState::Lose},
                                           {"Win", GameState::Win},
                                           {"Pause", GameState::Pause}});
    registry.Enum<WalletType>("WalletType", {{"Coins", WalletType::Coins}, {"Energy", WalletType::Energy}});
    registry.Component<BaseGameManager>("BaseGameManager")
        .Field("pauseWhenLoseFocus", &BaseGameManager::pauseWhenLoseFocus)
        .Field("loadMenuOnAwake", &BaseGameManager::loadMenuOnAwake)
        .Field("menuSceneName", &BaseGameManager::menuSceneName)
        .RequiredField("sceneLoader", &BaseGameManager::sceneLoader)
        .RequiredField("scoreManager", &BaseGameManager::scoreManager)
        .RequiredField("coinsWallet", &BaseGameManager::coinsWallet)
        .RequiredField("settingsManager", &BaseGameManager::settingsManager)
        .RequiredField("soundManager", &BaseGameManager::soundManager)
        .Field("appInfo", &BaseGameManager::appInfo)
        .Field("wallet", &BaseGameManager::wallet)
        .Field("levelSystem", &BaseGameManager::levelSystem)
        .Field("debug", &BaseGameManager::debug)
        .Method("StartGame", &BaseGameManager::StartGame)
        .Method("LoseGame", &BaseGameManager::LoseGame)
        .Method("WinGame", &BaseGameManager::WinGame)
        .Method("RestartGame", &BaseGameManager::RestartGame)
        .Method("Pause", &BaseGameManager::Pause)
        .Method("ContinuePause", &BaseGameManager::ContinuePause)
        .Method("OpenNextLevel", &BaseGameManager::OpenNextLevel)
        .Method("TestAsk", &BaseGameManager::TestAsk)
        .Method("TestAlert", &BaseGameManager::TestAlert);
}

BaseGameManager::~BaseGameManager() = default;

void BaseGameManager::Log(const char* line) const {
    if (debug) Engine::Log::Info(line);
}

void BaseGameManager::OnCreate() {
    // The score and the wallet play their effects on this manager's sound manager.
    scoreManager->SetSoundManager(soundManager);
    coinsWallet->SetSoundManager(soundManager);
    // Runs before the state machine exists, so neither Reset nor an override of it may use
    // GameStateMachine() here.
    Reset();
    _gameStateMachine = std::make_unique<SM::SimpleStateMachine<GameState>>(GameState::InMenu);
    // Nobody hears the initial InMenu state; currentGameState starts with the same value by its
    // own default.
    _stateSubscription = _gameStateMachine->ONStateChanged.Connect(this, &BaseGameManager::OnGameStateChanged);
    _sceneLoadedSubscription = sceneLoader->ONSceneLoaded.Connect([this] { OnSceneLoaded(); });
    if (loadMenuOnAwake && sceneLoader->GetActiveSceneIndex() != 0)
        GetWorld().Scenes().LoadSceneAsync(menuSceneName, Engine::LoadSceneMode::Additive);
}

void BaseGameManager::OnStart() {
    // The haptic hook-up: follow the Haptic setting from here on.
    _hapticSettingsBoolValue = settingsManager->GetSettingsBoolValue(SettingsValueType::Haptic);
    _hapticSubscription = _hapticSettingsBoolValue->ONValue.Connect([this](bool allow) { OnHapticChanged(allow); });
    // The subscription covers later changes only, so the present value is applied by hand once.
    OnHapticChanged(_hapticSettingsBoolValue->CurrentValue());
}

// From here on currentGameState keeps its last value, since it is written only through the state
// subscription.
void BaseGameManager::OnDisable() {
    _stateSubscription.Reset();
    _sceneLoadedSubscription.Reset();
}

void BaseGameManager::OnGameStateChanged(GameState newState) { currentGameState = newState; }

// Raises the event even when the value is unchanged, and touches neither the time scale nor the
// state machine; StartGame and EndGame do the full job.
void BaseGameManager::SetIsGameOn(bool value) {
    _isGameOn = value;
    ONGameOn.Raise(value);
}

void BaseGameManager::SetIsPaused(bool value) {
    _isPaused = value;
    ONPaused.Raise(value);
}

// The coins wallet rereads its stored balance here, so a balance that was changed but not saved
// would be lost. EndGame saves for this reason before a later StartGame gets here.
void BaseGameManager::Reset() {
    _isGameOn = false;
    _isPaused = false;
    scoreManager->Reset();
    coinsWallet->Reset();
    levelSystem->Reset();
}

void BaseGameManager::Save() {
    scoreManager->Save();
    coinsWallet->Save();
}

void BaseGameManager::OnFocusChanged(bool hasFocus) {
    // Losing focus in the menu does nothing: only a running game is paused.
    if (!hasFocus && pauseWhenLoseFocus && _isGameOn) Pause();
}

void BaseGameManager::OnBackgroundChanged(bool inBackground) {
    if (!inBackground) return;
    // A phone may report lost focus and then the background; the second Pause returns at once
    // because _isPaused is already set. Saving happens even when no game is on.
    if (_isGameOn) Pause();
    Save();
}

void BaseGameManager::OnQuit() { Save(); }

void BaseGameManager::OnHapticChanged(bool allow) {
    Engine::Log::Info(allow ? "Haptic True" : "Haptic False");
}

void BaseGameManager::OnSceneLoaded() {}

BaseWallet* BaseGameManager::GetWallet(WalletType walletType) {
    return wallet ? wallet->GetWallet(walletType) : nullptr;
}

void BaseGameManager::EndGame() {
    _isGameOn = false;
    ONGameOn.Raise(false);
    // A restart can come from the pause menu, where the time scale is 0; without this the next
    // scene would begin with time stopped.
    ResetTimeScale();
    Save();
    ONGameAction.Raise(GameAction::End);
    Log("ACTION (End Game)");
}

void BaseGameManager::StartGame() {
    Reset();
    _isGameOn = true;
    ONGameOn.Raise(true);
    // Listeners of the Start action still read the previous CurrentGameState, because the state
    // machine moves only on the next line. The lose, win, restart and pause actions keep the same
    // order.
    ONGameAction.Raise(GameAction::Start);
    _gameStateMachine->SetState(GameState::InGame);
    Log("ACTION (Start Game)");
}

void BaseGameManager::LoseGame() {
    // Listeners therefore receive End first and Lose second, with the progress already saved by
    // then.
    EndGame();
    ONGameAction.Raise(GameAction::Lose);
    _gameStateMachine->SetState(GameState::Lose);
    Log("ACTION (Lose Game)");
}

void BaseGameManager::WinGame() {
    EndGame();
    ONGameAction.Raise(GameAction::Win);
    _gameStateMachine->SetState(GameState::Win);
    Log("ACTION (Win Game)");
}

void BaseGameManager::RestartGame() {
    EndGame();
    ONGameAction.Raise(GameAction::Restart);
    _gameStateMachine->SetState(GameState::InMenu);
    // The reload comes last, after the listeners have been told and the state is back to InMenu.
    sceneLoader->RestartLevel();
    Log("ACTION (Restart Game)");
}

namespace {
// Survives the reload: the game manager that asked is gone when the new menus come up.
bool g_playAgain = false;
}  // namespace

void BaseGameManager::PlayAgain() {
    // Set before the restart so that the flag is already there whenever the reloaded menus ask for
    // it.
    g_playAgain = true;
    RestartGame();
}

// Reading clears the flag, so one PlayAgain starts play once and a later plain restart waits in
// the menu as usual.
bool BaseGameManager::TakePlayAgain() {
    const bool value = g_playAgain;
    g_playAgain = false;
    return value;
}

void BaseGameManager::Pause() {
    if (_isPaused) return;
    // The flag is set before any event is raised, so a listener that calls Pause again returns
    // early. _isGameOn stays true: a paused game still counts as on.
    _isPaused = true;
    ONPaused.Raise(true);
    Engine::Time::SetTimeScale(0.0f);
    ONGameAction.Raise(GameAction::Pause);
    _gameStateMachine->SetState(GameState::Pause);
    Log("ACTION (Pause)");
}

void BaseGameManager::ContinuePause() {
    // Without a pause to end, a stray call would set the time scale to 1 and force the state to
    // InGame, even from the menu.
    if (!_isPaused) return;
    _isPaused = false;
    ONPaused.Raise(false);
    Engine::Time::SetTimeScale(1.0f);
    ONGameAction.Raise(GameAction::PauseContinue);
    _gameStateMachine->SetState(GameState::InGame);
    Log("ACTION (Continue Pause)");
}

void BaseGameManager::ResetTimeScale() { Engine::Time::SetTimeScale(1.0f); }

void BaseGameManager::FreezeTime() { Engine::Time::SetTimeScale(0.0f); }

void BaseGameManager::OpenNextLevel() { sceneLoader->OpenLevel(levelSystem->CurrentLevelName()); }

void BaseGameManager::Ask(const std::string& q, const std::string& yes, const std::string& no,
                          std::function<void(bool)> callback) {
    Popups* popups = GetWorld().Service<Popups>();
    // With no popup service the callback is never called, and the warning is the only sign;
    // callers must not count on an answer.
    if (!popups || !popups->ShowAsk(q, yes, no, std::move(callback)))
        Engine::Log::Warning("Ask \"" + q + "\": there is no ask popup");
}

void BaseGameManager::AskForExtraMoney(int amount, std::function<void(bool)> answerCallback) {
    Ask("Do you want to have extra " + std::to_string(amount) + "?", "YES", "NO.",
        [this, amount, answerCallback = std::move(answerCallback)](bool answer) {
            // Coins go in before the answer is passed on, so the callback already sees the new
            // balance. The callback itself may be empty.
            if (answer) coinsWallet->Add(amount);
            if (answerCallback) answerCallback(answer);
        });
}

void BaseGameManager::Alert(const std::string& text) {
    Popups* popups = GetWorld().Service<Popups>();
    if (!popups || !popups->ShowAlert(text)) Engine::Log::Warning("Alert \"" + text + "\": there is no alert popup");
}

void BaseGameManager::TestAsk() {
    Ask("This is a test Ask?", "YES", "NO.", [](bool answer) {
        Engine::Log::Info(std::string("Answer for test is ") + (answer ? "True" : "False"));
    });
}

void BaseGameManager::TestAlert() { Alert("NO MONEY ENOUGH! -_-"); }

}  // namespace Lanthorn::Core
