/*
 * Links the game manager to the menus in both directions. Its registered methods pass requests on
 * to the game manager that OnStart looked up, and they touch no menu themselves; menus move only
 * when ONGameAction comes back through OnGameAction. Separately, it serves as the world's Popups
 * service, so code that knows only that interface can raise a question or an alert.
 */
#include "kit/ui/UIManager.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "kit/core/GameManager.h"
#include "kit/ui/AlertPopup.h"
#include "kit/ui/AskPopup.h"
#include "kit/ui/MenuManager.h"

namespace Lanthorn::UI {

// Null passes through the cast in In unchanged, so callers get nullptr both without a current
// world and in a world without a Popups service.
UIManager* UIManager::Instance() {
    const Engine::World* world = Engine::World::CurrentOrNull();
    return world ? In(*world) : nullptr;
}

// The popups' one implementation is this manager.
UIManager* UIManager::In(const Engine::World& world) { return static_cast<UIManager*>(world.Service<Core::Popups>()); }

void UIManager::Register(Engine::TypeRegistry& registry) {
    registry.Component<UIManager>("UIManager")
        .Field("askPopup", &UIManager::askPopup)
        .Field("alertPopup", &UIManager::alertPopup)
        .Method("StartGame", &UIManager::StartGame)
        .Method("PauseGame", &UIManager::PauseGame)
        .Method("ContinuePauseGame", &UIManager::ContinuePauseGame)
        .Method("RestartGame", &UIManager::RestartGame);
}

void UIManager::OnCreate() {
    // The service is added at creation and removed at destruction, not on enable and disable, so
    // popups can still be requested while this component is disabled.
    GetWorld().AddService<Core::Popups>(*this);
    _menuManager = GetComponent<Lanthorn::UI::MenuManager>();
}

void UIManager::OnStart() {
    _gameManager = GetWorld().Service<Core::GameManager>();
    // Subscribed only at start and dropped on disable: shown again, menus no longer follow game actions.
    if (_gameManager) _gameActionSubscription = _gameManager->ONGameAction.Connect(this, &UIManager::OnGameAction);
}

void UIManager::OnDisable() {
    _gameActionSubscription.Reset();
}

void UIManager::OnDestroy() { GetWorld().RemoveService<Core::Popups>(*this); }

// True means the question was handed to the popup, not that it was answered; the answer comes
// later through callback. With no popup set the result is false and callback is not called, so the
// caller has to act on the return value.
bool UIManager::ShowAsk(const std::string& q, const std::string& yes, const std::string& no,
                        std::function<void(bool)> callback) {
    if (!askPopup) return false;
    askPopup->Ask(AskPopupQuestion(q, yes, no, std::move(callback)));
    return true;
}

bool UIManager::ShowAlert(const std::string& text) {
    if (!alertPopup) return false;
    alertPopup->Alert(text);
    return true;
}

void UIManager::StartGame() { _gameManager->StartGame(); }
void UIManager::PauseGame() { _gameManager->Pause(); }
void UIManager::ContinuePauseGame() { _gameManager->ContinuePause(); }
void UIManager::RestartGame() { _gameManager->RestartGame(); }

// Lose, Win and Pause open their menu without closing Game, so it stays as it was beneath them.
// Only Start swaps two menus, and PauseContinue undoes exactly what Pause did.
void UIManager::OnGameAction(Core::GameAction action) {
    using Core::GameAction;
    switch (action) {
        case GameAction::Start:
            _menuManager->OpenMenu(MenuName::Game);
            _menuManager->CloseMenu(MenuName::Start);
            break;
        case GameAction::Lose: _menuManager->OpenMenu(MenuName::Lose); break;
        case GameAction::Win: _menuManager->OpenMenu(MenuName::Win); break;
        case GameAction::Pause: _menuManager->OpenMenu(MenuName::Pause); break;
        case GameAction::PauseContinue: _menuManager->CloseMenu(MenuName::Pause); break;
        // Listed so that every action is visibly handled: these two leave the menus as they are.
        case GameAction::End:
        case GameAction::Restart: break;
    }
}

}  // namespace Lanthorn::UI
