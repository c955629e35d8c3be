#pragma once
// Feedback on the fighter itself: a hit flashes its body towards flashColor for a moment,
// and a death leaves it darkened, fading to deadAlpha over fadeSeconds, until it revives. Put it beside the character (any
// Health); it follows the hit points.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace Engine {
class MeshRenderer;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Core {
class Health;
}

namespace Skirmora::UI {

class HitFlash : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// The renderers that flash (the body); their colours are their own between flashes.
    std::vector<Engine::MeshRenderer*> renderers;
    Engine::Color flashColor{1.0f, 1.0f, 1.0f, 1.0f};
    /// Game seconds a flash takes to fade back.
    float seconds = 0.15f;
    /// The body's colour is multiplied by this while dead.
    float deadShade = 0.35f;
    /// Opacity a dead body fades to (1 keeps it solid), over fadeSeconds of game time.
    float deadAlpha = 1.0f;
    float fadeSeconds = 0.8f;

    bool IsFlashing() const { return _timer > 0.0f; }
    /// The colours the renderers have outside a flash (a new skin goes here too).
    void SetBaseColor(size_t index, Engine::Color color);
    /// The same for `renderer`, when it is one of the renderers; else nothing.
    void SetBaseColor(const Engine::MeshRenderer& renderer, Engine::Color color);

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void OnHealthChanged(int value);
    void Apply();

    Core::Health* _health = nullptr;
    Engine::Subscription _subscription;
    std::vector<Engine::Color> _base;
    int _lastHealth = -1;
    float _timer = 0.0f;
    float _deadTimer = 0.0f;
};

}  // namespace Skirmora::UI
