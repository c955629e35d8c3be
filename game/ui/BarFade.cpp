/*
 * Runs a linear opacity ramp as a sequence, one step per frame.
 */
#include "game/ui/BarFade.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"

namespace Skirmora::UI {

Engine::Sequence FadeBar(Engine::CanvasGroup* group, bool visible) {
    if (!group) co_return;
    const float from = visible ? 0.0f : 1.0f;
    const float to = visible ? 1.0f : 0.0f;
    float timer = 0.0f;
    while (timer < BarFadeSeconds) {
        timer += Engine::Time::DeltaTime();
        // Fading out, 0.25 s gives 1 + (0 - 1) * 0.5 = 0.5. The clamp keeps a long frame from
        // overshooting.
        group->alpha = from + (to - from) * std::clamp(timer / BarFadeSeconds, 0.0f, 1.0f);
        co_await Engine::NextFrame();
    }
    group->alpha = to;
}

}  // namespace Skirmora::UI
