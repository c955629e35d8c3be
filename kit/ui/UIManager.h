#pragma once
// Opens and closes menus as the game manager announces game actions, and holds the two
// popups. The last one created is the world's Popups service.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "kit/core/GameState.h"
#include "kit/core/Popups.h"

namespace Engine {
class TypeRegistry;
class World;
}  // namespace Engine
namespace Lanthorn::Core {
class GameManager;
}

namespace Lanthorn::UI {

class AlertPopup;
class AskPopup;
class MenuManager;

class UIManager : public Engine::Component, public Core::Popups {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// The user-interface manager of the current world (its Popups service); nullptr without one.
    static UIManager* Instance();
    /// The same in `world`.
    static UIManager* In(const Engine::World& world);

    Lanthorn::UI::AskPopup* askPopup = nullptr;
    Lanthorn::UI::AlertPopup* alertPopup = nullptr;

    Lanthorn::UI::AskPopup* AskPopup() const { return askPopup; }
    Lanthorn::UI::AlertPopup* AlertPopup() const { return alertPopup; }
    Lanthorn::UI::MenuManager* MenuManager() const { return _menuManager; }
    Core::GameManager* GameManager() const { return _gameManager; }

    bool ShowAsk(const std::string& q, const std::string& yes, const std::string& no,
                 std::function<void(bool)> callback) override;
    bool ShowAlert(const std::string& text) override;

    void StartGame();
    void PauseGame();
    void ContinuePauseGame();
    void RestartGame();

protected:
    void OnCreate() override;   // Takes the menu manager on the same object
    void OnStart() override;    // Follows the game manager's ONGameAction
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnGameAction(Core::GameAction action);

    Core::GameManager* _gameManager = nullptr;
    Lanthorn::UI::MenuManager* _menuManager = nullptr;
    Engine::Subscription _gameActionSubscription;
};

}  // namespace Lanthorn::UI
