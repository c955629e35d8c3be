#pragma once
// A panel that opens and closes through its animation controller (states "Open" and
// "Close"). Hiding leaves the object visible until the closing animation ends: either an
// event at the end of the closing clip calls CloseEvent, or a GameUIPanelAnimation behaviour
// on the closing state hides it.
#include "engine/core/Animator.h"
#include "game/ui/GameUIPanel.h"

namespace Skirmora::UI {

class GameUIPanelAnimator : public GameUIPanel {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Plays "Open" (showing the object first) or "Close".
    void Activate(bool value) override;
    /// Hides the panel's object at once; for the event at the end of the closing clip.
    void CloseEvent();

    Engine::Animator* GetAnimator() const { return _animator; }

protected:
    /// Takes the animation controller on the same object.
    void OnCreate() override;

private:
    Engine::Animator* _animator = nullptr;
};

/// State behaviour for a panel's closing state: once the state's normalized time reaches 1,
/// hides the animated object if it carries a GameUIPanelAnimator. Registered with the
/// animators as "GameUIPanelAnimation".
class GameUIPanelAnimation : public Engine::AnimatorStateBehaviour {
public:
    static void Register();

    void OnStateUpdate(Engine::Animator& animator, float normalizedTime) override;
};

}  // namespace Skirmora::UI
