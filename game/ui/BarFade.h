#pragma once
// The fade both fighter bars run at a death (out) and a revival (in): 0.5 s of game time,
// always from the far end, whatever the opacity now.
#include "engine/core/Sequence.h"

namespace Engine {
class CanvasGroup;
}

namespace Skirmora::UI {

/// Seconds of game time a bar takes to fade in or out.
inline constexpr float BarFadeSeconds = 0.5f;

/// Fades `group` in (0 to 1) when `visible`, else out (1 to 0); nothing without a group.
Engine::Sequence FadeBar(Engine::CanvasGroup* group, bool visible);

}  // namespace Skirmora::UI
