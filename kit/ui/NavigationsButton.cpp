/*
 * Turns a press on an element into one configured action. The pointer handlers let a press through
 * only if it is the kind that click selects and the activation delay is over. PerformAction then
 * plays the click sound and works on the menus, an animation item or the game manager. It is
 * registered as a method too, and a direct call skips both of those checks.
 */
#include "kit/ui/NavigationsButton.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "kit/core/AppInfo.h"
#include "kit/core/CoinsWallet.h"
#include "kit/core/GameManager.h"
#include "kit/core/ScoreManager.h"
#include "kit/core/SoundManager.h"
#include "kit/ui/AnimationItem.h"
#include "kit/ui/MenuManager.h"
#include "kit/ui/UIManager.h"

namespace Lanthorn::UI {

void NavigationsButton::Register(Engine::TypeRegistry& registry) {
    using A = NavigationsButtonAction;
    // A new enumerator needs a pair here and a case in PerformAction.
    registry.Enum<A>("NavigationsButtonAction", {{"Custom", A::Custom},
                                                 {"StartGame", A::StartGame},
                                                 {"Pause", A::Pause},
                                                 {"ContinuePause", A::ContinuePause},
                                                 {"RestartGame", A::RestartGame},
                                                 {"Lose", A::Lose},
                                                 {"Win", A::Win},
                                                 {"AddScore", A::AddScore},
                                                 {"AddCoin", A::AddCoin},
                                                 {"TestAsk", A::TestAsk},
                                                 {"OpenPrivacyPolicy", A::OpenPrivacyPolicy},
                                                 {"TestAlert", A::TestAlert},
                                                 {"AnimationItem", A::AnimationItem},
                                                 {"OpenNextLevel", A::OpenNextLevel},
                                                 {"PlayAgain", A::PlayAgain}});
    registry.Component<NavigationsButton>("NavigationsButton")
        .Field("activateAfter", &NavigationsButton::activateAfter)
        .Field("click", &NavigationsButton::click)
        .Field("action", &NavigationsButton::action)
        .Field("openMenuName", &NavigationsButton::openMenuName)
        .Field("closeMenuName", &NavigationsButton::closeMenuName)
        .Field("revertAnimation", &NavigationsButton::revertAnimation)
        .Field("animationItem", &NavigationsButton::animationItem)
        .Method("PerformAction", &NavigationsButton::PerformAction);
}

void NavigationsButton::OnCreate() {
    // Searched for among the parents, so a Custom button has to sit below a menu manager to do
    // anything.
    _menuManager = Object().GetComponentInParent<MenuManager>(true);
    // Zero or a negative delay makes the button active at once.
    if (activateAfter > 0.0f) {
        StartSequence(ActivateLater());
    } else {
        _isActive = true;
    }
}

Engine::Sequence NavigationsButton::ActivateLater() {
    // Counts game time: with activateAfter at 2, presses in the first two game seconds are
    // ignored, and a frozen clock prolongs the wait.
    co_await Engine::WaitSeconds(activateAfter);
    _isActive = true;
}

void NavigationsButton::OnStart() { _uiManager = UIManager::In(GetWorld()); }

void NavigationsButton::OnPointerClick(const Engine::PointerEventData&) {
    if (click && _isActive) PerformAction();
}

void NavigationsButton::OnPointerDown(const Engine::PointerEventData&) {
    // The opposite test to OnPointerClick, so a press followed by a click performs the action
    // once, not twice.
    if (!click && _isActive) PerformAction();
}

Core::GameManager* NavigationsButton::UIGameManager() {
    // Input runs before start hooks: a button shown this frame can be pressed before its own
    // start hook, or the user-interface manager's, has run.
    if (!_uiManager) _uiManager = UIManager::In(GetWorld());
    Core::GameManager* gm = _uiManager ? _uiManager->GameManager() : nullptr;
    // Falls back to the world's service when the user-interface manager is absent or holds none.
    // PerformAction has already found that service non-null, which is why it uses the result
    // unchecked.
    return gm ? gm : GetWorld().Service<Core::GameManager>();
}

void NavigationsButton::PerformAction() {
    using A = NavigationsButtonAction;
    // Fetched here but tested only further down, because Custom and AnimationItem work without a
    // game manager.
    Core::GameManager* gm = GetWorld().Service<Core::GameManager>();
    // Played before the checks below, so the press is heard even when the action then finds
    // nothing to act on.
    if (Core::SoundManager* sound = GetWorld().Service<Core::SoundManager>()) sound->PlaySfx(Core::SfxType::Click);
    if (action == A::Custom) {
        if (!_menuManager) return;
        // Opening and closing each move the menu to the end of its siblings. Under a shared parent
        // the closing menu therefore ends above the opened one, and its closing clip stays in
        // view. If both settings name the same menu, it ends closed.
        if (openMenuName != MenuName::None) _menuManager->OpenMenu(openMenuName);
        if (closeMenuName != MenuName::None) _menuManager->CloseMenu(closeMenuName);
        return;
    }
    if (action == A::AnimationItem) {
        if (!animationItem) return;
        if (revertAnimation) animationItem->RevertAnimation();
        else animationItem->StartAnimation();
        return;
    }
    // Every other action needs a live game manager.
    if (!gm) return;
    switch (action) {
        // Both returned above; they are listed so that the switch names every enumerator and,
        // having no default, lets a compiler warn about a new one.
        case A::Custom:
        case A::AnimationItem: break;
        // This action and the next three use the game manager held by the user-interface manager;
        // the rest use the world's service.
        case A::StartGame: UIGameManager()->StartGame(); break;
        case A::Pause: UIGameManager()->Pause(); break;
        case A::ContinuePause: UIGameManager()->ContinuePause(); break;
        case A::RestartGame: UIGameManager()->RestartGame(); break;
        case A::Lose: gm->LoseGame(); break;
        case A::Win: gm->WinGame(); break;
        case A::AddScore: gm->ScoreManager()->AddScore(1); break;
        case A::AddCoin: gm->CoinsWallet()->Add(1); break;
        case A::TestAsk: gm->TestAsk(); break;
        case A::OpenPrivacyPolicy: gm->AppInfo()->OpenPrivacyPolicy(); break;
        case A::TestAlert: gm->TestAlert(); break;
        case A::OpenNextLevel: gm->OpenNextLevel(); break;
        case A::PlayAgain: gm->PlayAgain(); break;
    }
}

}  // namespace Lanthorn::UI
