/*
 * Turns an animator state's progress into the alpha of a canvas group. Entering, updating and
 * leaving all go through Apply(), which does nothing when the animator's object has no such group.
 */
#include "kit/core/SceneTransitionFade.h"

#include <algorithm>

#include "engine/ui/CanvasGroup.h"

namespace Lanthorn::Core {

namespace {
// Fixes the direction in the type, because registration takes a type and a name but no constructor
// argument.
struct Cover : SceneTransitionFade {
    Cover() : SceneTransitionFade(true) {}
};
struct Reveal : SceneTransitionFade {
    Reveal() : SceneTransitionFade(false) {}
};
}  // namespace

void SceneTransitionFade::Register() {
    Engine::AnimatorStateBehaviour::Register<Cover>("SceneTransitionCover");
    Engine::AnimatorStateBehaviour::Register<Reveal>("SceneTransitionReveal");
}

void SceneTransitionFade::Apply(Engine::Animator& animator, float normalizedTime) const {
    auto* group = animator.Object().GetComponent<Engine::CanvasGroup>();
    if (!group) return;
    const float t = std::clamp(normalizedTime, 0.0f, 1.0f);
    group->alpha = _cover ? t : 1.0f - t;
    // Clicks are blocked at any alpha above 0, so a reveal at 0.75, with alpha 0.25, still blocks
    // them.
    group->blocksRaycasts = group->alpha > 0.0f;
}

void SceneTransitionFade::OnStateEnter(Engine::Animator& animator, float normalizedTime) {
    Apply(animator, normalizedTime);
}

void SceneTransitionFade::OnStateUpdate(Engine::Animator& animator, float normalizedTime) {
    Apply(animator, normalizedTime);
}

// Leaving early still ends fully covered or fully clear.
void SceneTransitionFade::OnStateExit(Engine::Animator& animator, float /*normalizedTime*/) { Apply(animator, 1.0f); }

}  // namespace Lanthorn::Core
