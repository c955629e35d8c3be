#pragma once
// One screen-level menu: its root object is shown and hidden by the menu manager, directly
// or through an animation controller's bool "IsOpen".
#include "engine/core/Animator.h"
#include "engine/core/Component.h"
#include "kit/ui/MenuName.h"

namespace Engine {
class TypeRegistry;
}

namespace Lanthorn::UI {

class Menu : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    Lanthorn::UI::MenuName menuName = Lanthorn::UI::MenuName::Game;
    /// When empty, the one on the same object is taken at initialisation.
    Engine::Animator* animator = nullptr;
    /// On closing, play the closing animation and stay visible until it ends.
    bool useAnimationByDeactivate = false;

    Lanthorn::UI::MenuName MenuName() const { return menuName; }
    bool IsMenuOpen() const { return _isMenuOpen; }

    /// The creation hook's work, also run by the menu manager on menus still hidden.
    void Initialise();
    /// Opens or closes; with setOnTop the object moves to the end of its parent's children.
    virtual void SetActive(bool value, bool setOnTop);
    /// Hides the object at once (the end of a closing clip calls it).
    void Deactivate();
    /// Closes this menu through the nearest menu manager above it.
    virtual void CloseFromUI();

protected:
    void OnCreate() override;
    void SetIsMenuOpen(bool value) { _isMenuOpen = value; }

private:
    bool _isMenuOpen = false;
};

}  // namespace Lanthorn::UI

namespace Lanthorn {

/// On a menu's closing state: hides the menu's object once the state's clip has played.
class MenuCloseAnimation : public Engine::AnimatorStateBehaviour {
public:
    void OnStateUpdate(Engine::Animator& animator, float normalizedTime) override;
};

}  // namespace Lanthorn
