/*
 * Connects a fighter's health to a slider and an opacity fade. Creation finds the health and
 * subscribes, start fills the slider for the first time, and from then on each health event either
 * refreshes the slider or starts a fade. Disabling drops both subscriptions.
 */
#include "game/ui/HealthBar.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Slider.h"
#include "game/core/Health.h"
#include "game/ui/BarFade.h"

namespace Skirmora::UI {

void HealthBar::Register(Engine::TypeRegistry& registry) {
    registry.Component<HealthBar>("HealthBar")
        .Field("health", &HealthBar::health)
        .Field("slider", &HealthBar::slider)
        .Field("canvasGroup", &HealthBar::canvasGroup);
}

void HealthBar::OnCreate() {
    // A health set in the scene wins; the search runs only when the field is empty.
    if (!health) health = Object().GetComponentInParent<Core::Health>(true);
    if (!health) return;
    // Subscribed once here and dropped on disable: a bar shown again stays unsubscribed.
    _isAliveSubscription = health->ONIsAlive.Connect(this, &HealthBar::OnIsAlive);
    _healthSubscription = health->ONHealthChanged.Connect(this, &HealthBar::OnHealthChanged);
}

void HealthBar::OnStart() { ShowPercentage(); }

void HealthBar::OnDisable() {
    _isAliveSubscription.Reset();
    _healthSubscription.Reset();
}

// The event's hit points go unused because the slider needs the share of full health.
void HealthBar::OnHealthChanged(int /*currentHealth*/) { ShowPercentage(); }

void HealthBar::OnIsAlive(bool value) { StartSequence(SetHealthBar(value)); }

Engine::Sequence HealthBar::SetHealthBar(bool value) { return FadeBar(canvasGroup, value); }

void HealthBar::ShowPercentage() {
    if (slider && health) slider->SetValue(health->GetHealthPercentage());
}

}  // namespace Skirmora::UI
