/*
 * Replaces the plain panel's instant switch with animation states. Activate records the new state
 * and starts the matching animation, and the object is switched off later by CloseEvent or by the
 * state behaviour.
 */
#include "game/ui/GameUIPanelAnimator.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace Skirmora::UI {

void GameUIPanelAnimator::Register(Engine::TypeRegistry& registry) {
    registry.Component<GameUIPanelAnimator>("GameUIPanelAnimator")
        .Base<GameUIPanel>()
        .Method("CloseEvent", &GameUIPanelAnimator::CloseEvent);
}

void GameUIPanelAnimator::OnCreate() {
    GameUIPanel::OnCreate();
    _animator = GetComponent<Engine::Animator>();
}

void GameUIPanelAnimator::Activate(bool value) {
    if (value == _isActive) return;
    // Changes at once, so IsActive is already false while the closing animation still plays.
    _isActive = value;
    if (value) Object().SetActive(true);
    if (_animator) _animator->Play(value ? "Open" : "Close");
}

void GameUIPanelAnimator::CloseEvent() { Object().SetActive(false); }

void GameUIPanelAnimation::Register() {
    Engine::AnimatorStateBehaviour::Register<GameUIPanelAnimation>("GameUIPanelAnimation");
}

void GameUIPanelAnimation::OnStateUpdate(Engine::Animator& animator, float normalizedTime) {
    if (normalizedTime < 1.0f) return;
    // The component check leaves other animated objects visible when they use this behaviour.
    if (animator.GetComponent<GameUIPanelAnimator>()) animator.Object().SetActive(false);
}

}  // namespace Skirmora::UI
