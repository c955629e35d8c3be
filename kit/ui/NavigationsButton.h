#pragma once
// A pressable element that performs one configured action: start, pause, continue,
// restart, open or close menus, and a few test and utility actions.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "kit/ui/MenuName.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::Core {
class GameManager;
}

namespace Lanthorn::UI {

class AnimationItem;
class MenuManager;
class UIManager;

enum class NavigationsButtonAction : int32_t {
    Custom = 0,
    StartGame = 1,
    Pause = 2,
    ContinuePause = 3,
    RestartGame = 4,
    Lose = 5,
    Win = 6,
    AddScore = 7,
    AddCoin = 8,
    TestAsk = 9,
    OpenPrivacyPolicy = 10,
    TestAlert = 11,
    AnimationItem = 12,
    OpenNextLevel = 13,
    /// Restart the level and play again at once.
    PlayAgain = 14,
};

class NavigationsButton : public Engine::Component,
                          public Engine::IPointerClickHandler,
                          public Engine::IPointerDownHandler {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Game seconds before the button starts answering.
    float activateAfter = 0.0f;
    /// True: act on a click (press and release on the element); false: on the press.
    bool click = true;
    NavigationsButtonAction action = NavigationsButtonAction::Custom;
    /// Used by Custom: opened first, then closeMenuName closed; None for neither.
    MenuName openMenuName = MenuName::None;
    MenuName closeMenuName = MenuName::None;
    /// Used by AnimationItem: play the item backwards instead of forwards.
    bool revertAnimation = false;
    Lanthorn::UI::AnimationItem* animationItem = nullptr;

    bool IsActive() const { return _isActive; }
    void PerformAction();

    void OnPointerClick(const Engine::PointerEventData& event) override;
    void OnPointerDown(const Engine::PointerEventData& event) override;

protected:
    void OnCreate() override;  // Takes the menu manager; starts the activation delay
    void OnStart() override;   // Takes the user-interface manager

private:
    Engine::Sequence ActivateLater();
    /// The game manager as the user-interface manager holds it.
    Core::GameManager* UIGameManager();

    MenuManager* _menuManager = nullptr;
    UIManager* _uiManager = nullptr;
    bool _isActive = false;
};

}  // namespace Lanthorn::UI
