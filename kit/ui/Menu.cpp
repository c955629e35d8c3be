/*
 * Shows and hides one menu's object, directly or by driving the animator's IsOpen bool. SetActive
 * picks the path; on the animated closing path the object stays active until MenuCloseAnimation
 * sees the clip finished. CloseFromUI goes through the manager so that its list of opened menus
 * stays in step.
 */
#include "kit/ui/Menu.h"

#include "engine/core/TypeRegistry.h"
#include "kit/ui/MenuManager.h"

namespace Lanthorn::UI {

void Menu::Register(Engine::TypeRegistry& registry) {
    registry.Enum("MenuName", MenuNames);
    registry.Component<Menu>("Menu")
        .Field("menuName", &Menu::menuName)
        .Field("animator", &Menu::animator)
        .Field("useAnimationByDeactivate", &Menu::useAnimationByDeactivate)
        .Method("Deactivate", &Menu::Deactivate)
        .Method("CloseFromUI", &Menu::CloseFromUI);
    Engine::AnimatorStateBehaviour::Register<Lanthorn::MenuCloseAnimation>("MenuCloseAnimation");
}

void Menu::OnCreate() { Initialise(); }

void Menu::Initialise() {
    // An animator set in the scene is kept, and a second call changes nothing.
    if (!animator) animator = GetComponent<Engine::Animator>();
}

void Menu::SetActive(bool value, bool setOnTop) {
    // Changes at once, so IsMenuOpen is already false while a closing clip still plays.
    _isMenuOpen = value;
    Engine::SceneObject& object = Object();
    if (!animator) {
        object.SetActive(value);
    } else if (value) {
        object.SetActive(true);
        animator->SetBool("IsOpen", true);
    } else if (useAnimationByDeactivate && object.ActiveInHierarchy()) {
        // The closing state hides the object when its clip ends.
        animator->SetBool("IsOpen", false);
    } else {
        // Also taken for an object inactive in the hierarchy, even with useAnimationByDeactivate
        // set.
        object.SetActive(false);
    }
    if (setOnTop) GetNode().SetAsLastSibling();
}

void Menu::Deactivate() { Object().SetActive(false); }

void Menu::CloseFromUI() {
    if (auto* manager = Object().GetComponentInParent<MenuManager>(true)) manager->CloseMenu(this);
}

}  // namespace Lanthorn::UI

namespace Lanthorn {

void MenuCloseAnimation::OnStateUpdate(Engine::Animator& animator, float normalizedTime) {
    // At 0.4 the clip is still playing; from 1.0 on it has played through.
    if (normalizedTime < 1.0f) return;
    if (auto* menu = animator.GetComponent<UI::Menu>()) menu->Object().SetActive(false);
}

}  // namespace Lanthorn
