/*
 * Recolours a fighter's renderers from remembered base colours, a hit timer and a death timer.
 * Health events set the timers, OnUpdate advances them on game time, and both end in Apply, which
 * works out the final colours. Since Apply starts from the base colours each time, tints never
 * build up, and a lasting colour change has to go through SetBaseColor.
 */
#include "game/ui/HitFlash.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Health.h"

namespace Skirmora::UI {

void HitFlash::Register(Engine::TypeRegistry& registry) {
    registry.Component<HitFlash>("HitFlash")
        .Field("renderers", &HitFlash::renderers)
        .Field("flashColor", &HitFlash::flashColor)
        .Field("seconds", &HitFlash::seconds)
        .Field("deadShade", &HitFlash::deadShade)
        .Field("deadAlpha", &HitFlash::deadAlpha)
        .Field("fadeSeconds", &HitFlash::fadeSeconds);
}

void HitFlash::OnStart() {
    _health = GetComponent<Core::Health>();
    _base.clear();
    // An unset renderer still gets an entry, so that an index means the same in both lists.
    for (Engine::MeshRenderer* r : renderers) _base.push_back(r ? r->color : Engine::Color(1.0f));
    if (!_health) return;
    // Read before subscribing, so the first change is compared with real hit points.
    _lastHealth = _health->CurrentHealth();
    _subscription = _health->ONHealthChanged.Connect([this](int value) { OnHealthChanged(value); });
}

void HitFlash::OnDestroy() {
    _subscription.Reset();
    _health = nullptr;
}

void HitFlash::SetBaseColor(size_t index, Engine::Color color) {
    if (index >= _base.size()) return;
    _base[index] = color;
    Apply();
}

void HitFlash::SetBaseColor(const Engine::MeshRenderer& renderer, Engine::Color color) {
    const auto it = std::find(renderers.begin(), renderers.end(), &renderer);
    if (it != renderers.end()) SetBaseColor(static_cast<size_t>(it - renderers.begin()), color);
}

void HitFlash::OnHealthChanged(int value) {
    // Only a drop starts the flash, or restarts it in full; healing leaves the timer alone.
    if (value < _lastHealth) _timer = seconds;
    if (_health && _health->IsAlive()) _deadTimer = 0.0f;
    _lastHealth = value;
    Apply();
}

void HitFlash::OnUpdate() {
    // With deadAlpha at 1 there is nothing to fade, so a dead body costs no further updates once
    // its flash ends.
    const bool fading = _health && !_health->IsAlive() && deadAlpha < 1.0f && _deadTimer < fadeSeconds;
    if (_timer <= 0.0f && !fading) return;
    const float dt = Engine::Time::DeltaTime();
    _timer = std::max(0.0f, _timer - dt);
    if (fading) _deadTimer += dt;
    Apply();
}

void HitFlash::Apply() {
    const bool dead = _health && !_health->IsAlive();
    const float flash = seconds > 0.0f ? _timer / seconds : 0.0f;
    if (!dead) _deadTimer = 0.0f;
    const float fade = fadeSeconds > 0.0f ? Engine::Clamp01(_deadTimer / fadeSeconds) : 1.0f;
    // With deadAlpha 0.2 and fadeSeconds 0.8, 0.4 s after death fade is 0.5 and alpha is 1 - 0.8 *
    // 0.5 = 0.6.
    const float alpha = dead ? 1.0f + (deadAlpha - 1.0f) * fade : 1.0f;
    for (size_t i = 0; i < renderers.size() && i < _base.size(); ++i) {
        if (!renderers[i]) continue;
        Engine::Color c = _base[i];
        if (dead) c = Engine::Color(c.r * deadShade, c.g * deadShade, c.b * deadShade, c.a * alpha);
        // Even at its peak the flash covers 80 percent, so a fifth of the body's own colour stays
        // visible.
        renderers[i]->color = glm::mix(c, flashColor, flash * 0.8f);
    }
}

}  // namespace Skirmora::UI
