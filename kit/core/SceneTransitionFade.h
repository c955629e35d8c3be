#pragma once
// State behaviours of the scene transition: they fade the canvas group on the animator's
// object by the state's normalized time, and block the pointer while it covers the screen.
//   "SceneTransitionCover"  - alpha 0 → 1 over the state
//   "SceneTransitionReveal" - alpha 1 → 0 over the state
#include "engine/core/Animator.h"

namespace Lanthorn::Core {

class SceneTransitionFade : public Engine::AnimatorStateBehaviour {
public:
    explicit SceneTransitionFade(bool cover) : _cover(cover) {}
    void OnStateEnter(Engine::Animator& animator, float normalizedTime) override;
    void OnStateUpdate(Engine::Animator& animator, float normalizedTime) override;
    void OnStateExit(Engine::Animator& animator, float normalizedTime) override;

    /// Registers both behaviours by name.
    static void Register();

private:
    void Apply(Engine::Animator& animator, float normalizedTime) const;
    bool _cover;
};

}  // namespace Lanthorn::Core
