#pragma once
// The hub of the kit: owns the game state, starts, ends, wins, loses, restarts, pauses and
// continues the game, announces every change of play, and hands out the kit's services.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "kit/core/GameState.h"
#include "kit/core/SimpleStateMachine.h"
#include "kit/core/WalletType.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::Shop {
class ShopsManager;
}
namespace Lanthorn::UpgradeSystem {
class UpgradeSystem;
}

namespace Lanthorn::Core {

class AppInfo;
class BaseWallet;
class CoinsWallet;
class LevelSystem;
class SceneLoader;
class ScoreManager;
class SettingsBoolValue;
class SettingsManager;
class SoundManager;
class Wallet;

class BaseGameManager : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);
    ~BaseGameManager() override;

    /// Load the menu scene additively when created outside scene 0.
    bool loadMenuOnAwake = true;
    std::string menuSceneName = "Menu";
    Lanthorn::Core::SceneLoader* sceneLoader = nullptr;
    Lanthorn::Core::ScoreManager* scoreManager = nullptr;
    Lanthorn::Core::CoinsWallet* coinsWallet = nullptr;
    Lanthorn::Core::SettingsManager* settingsManager = nullptr;
    Lanthorn::Core::SoundManager* soundManager = nullptr;
    Lanthorn::Core::AppInfo* appInfo = nullptr;
    Lanthorn::Core::Wallet* wallet = nullptr;
    Lanthorn::Core::LevelSystem* levelSystem = nullptr;
    Lanthorn::Shop::ShopsManager* shopsManager = nullptr;
    Lanthorn::UpgradeSystem::UpgradeSystem* upgradeSystem = nullptr;
    /// Write the action lines to the log.
    bool debug = true;

    Engine::Event<GameAction> ONGameAction;
    Engine::Event<bool> ONGameOn;
    Engine::Event<bool> ONPaused;

protected:
    /// Pause the game when the application loses focus during play.
    bool pauseWhenLoseFocus = true;
    GameState currentGameState = GameState::InMenu;
    bool _isGameOn = false;
    bool _isPaused = false;
    SettingsBoolValue* _hapticSettingsBoolValue = nullptr;

    // Creation and start.
    void OnCreate() override;
    void OnStart() override;
    // Lifecycle hooks.
    void OnDisable() override;
    void OnFocusChanged(bool hasFocus) override;
    /// Going to the background pauses a game in play and saves, whatever the focus flag:
    /// a phone may end the app there without warning. Coming back leaves the pause on.
    void OnBackgroundChanged(bool inBackground) override;
    void OnQuit() override;
    /// After every scene load the scene loader reports; does nothing here.
    virtual void OnSceneLoaded();

public:
    SM::SimpleStateMachine<GameState>& GameStateMachine() const { return *_gameStateMachine; }
    bool IsGameOn() const { return _isGameOn; }
    /// Stores the value and raises ONGameOn with it.
    void SetIsGameOn(bool value);
    bool IsPaused() const { return _isPaused; }
    /// Stores the value and raises ONPaused with it.
    void SetIsPaused(bool value);
    GameState CurrentGameState() const { return currentGameState; }

    virtual void Save();
    virtual void OnHapticChanged(bool allow);
    virtual BaseWallet* GetWallet(WalletType walletType);
    virtual void StartGame();
    virtual void LoseGame();
    virtual void WinGame();
    virtual void RestartGame();
    /// Restarts as RestartGame does, then starts play at once in the reloaded level instead
    /// of waiting in the start menu ("RESTART" in the pause and lose menus).
    void PlayAgain();
    /// True once after PlayAgain: the reloaded menus start play (the menu manager asks).
    static bool TakePlayAgain();
    virtual void Pause();
    virtual void ContinuePause();
    virtual void ResetTimeScale();
    virtual void FreezeTime();
    /// Loads the level scene that is to be played next.
    virtual void OpenNextLevel();

    /// Asks a question on the user-interface manager's popup; the answer goes to `callback`.
    void Ask(const std::string& q, const std::string& yes, const std::string& no, std::function<void(bool)> callback);
    /// Offers `amount` coins; a yes adds them, then either answer goes to `answerCallback`.
    void AskForExtraMoney(int amount, std::function<void(bool)> answerCallback);
    /// Shows a short text on the user-interface manager's alert popup.
    void Alert(const std::string& text);
    /// Asks a test question and logs the answer.
    void TestAsk();
    void TestAlert();

    Lanthorn::Core::SceneLoader* SceneLoader() const { return sceneLoader; }
    Lanthorn::Core::ScoreManager* ScoreManager() const { return scoreManager; }
    Lanthorn::Shop::ShopsManager* ShopsManager() const { return shopsManager; }
    Lanthorn::Core::AppInfo* AppInfo() const { return appInfo; }
    Lanthorn::Core::SoundManager* SoundManager() const { return soundManager; }
    Lanthorn::Core::SettingsManager* SettingsManager() const { return settingsManager; }
    Lanthorn::UpgradeSystem::UpgradeSystem* UpgradeSystem() const { return upgradeSystem; }
    Lanthorn::Core::CoinsWallet* CoinsWallet() const { return coinsWallet; }
    Lanthorn::Core::Wallet* Wallet() const { return wallet; }
    Lanthorn::Core::LevelSystem* LevelSystem() const { return levelSystem; }

protected:
    /// Clears the game flags (no events) and reloads score, coins and level counters.
    virtual void Reset();
    /// The common first step of losing, winning and restarting.
    virtual void EndGame();
    void Log(const char* line) const;

private:
    void OnGameStateChanged(GameState newState);

    std::unique_ptr<SM::SimpleStateMachine<GameState>> _gameStateMachine;
    Engine::Subscription _stateSubscription;
    Engine::Subscription _sceneLoadedSubscription;
    Engine::Subscription _hapticSubscription;
};

}  // namespace Lanthorn::Core
