/*
 * Drives a slider from a weapon handler's events and a refresh each frame, and lays out the bullet
 * markers under it. Creation picks the mode and subscribes; a weapon announcement then sets the
 * slider's range and the markers, while shots, bullet changes and reload ticks only move the value
 * through UpdateUI. _reloadAmount carries the reload fraction from one event to the next, and
 * _currentWeapon supplies the duration that turns reload time into that fraction.
 */
#include "game/ui/WeaponBulletsBar.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "game/combat/Fighter.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponHandler.h"
#include "game/ui/BarFade.h"

namespace Skirmora::UI {

void WeaponBulletsBar::Register(Engine::TypeRegistry& registry) {
    registry.Component<WeaponBulletsBar>("WeaponBulletsBar")
        .Field("weaponHandler", &WeaponBulletsBar::weaponHandler)
        .Field("slider", &WeaponBulletsBar::slider)
        .Field("sliderRectTransform", &WeaponBulletsBar::sliderRectTransform)
        .Field("linesContainer", &WeaponBulletsBar::linesContainer)
        .Field("line", &WeaponBulletsBar::line)
        .Field("canvasGroup", &WeaponBulletsBar::canvasGroup);
}

void WeaponBulletsBar::OnCreate() {
    if (line) line->Object().SetActive(false);
    // Lines for the shipped weapons' magazines made now, hidden: weapon changes in a fight
    // show and hide them without allocating (a larger magazine adds its own).
    if (line && linesContainer) {
        // Both lists get their room up front, so RebuildLines can refill them for up to
        // kPreparedLines bullets without growing either.
        _lines.reserve(kPreparedLines);
        _madeLines.reserve(kPreparedLines);
        while (_madeLines.size() < kPreparedLines) {
            // The zero offset is only a placeholder: RebuildLines writes the real position in the
            // same pass that shows the marker.
            _madeLines.push_back(CopyLine(0.0f));
            _madeLines.back()->Object().SetActive(false);
        }
    }
    weaponHandler = Object().GetComponentInParent<Combat::WeaponHandler>(true);
    // Without a handler nothing is subscribed, and UpdateUI returns at its own null test every
    // frame.
    if (!weaponHandler) return;
    _useBullets = weaponHandler->UseBullets();
    // Subscribed once here and dropped on disable: a bar shown again stays unsubscribed.
    _fireSubscription = weaponHandler->OnFire.Connect(this, &WeaponBulletsBar::OnFire);
    _weaponSubscription = weaponHandler->OnWeaponChanged.Connect(this, &WeaponBulletsBar::OnWeaponChanged);
    // The handler's own character comes first; the search through its ancestors runs only when it
    // gives none.
    Core::Health* health = weaponHandler->Character();
    if (!health) health = weaponHandler->Object().GetComponentInParent<Core::Health>(true);
    if (health) _isAliveSubscription = health->ONIsAlive.Connect(this, &WeaponBulletsBar::OnIsAlive);
    if (_useBullets) {
        _bulletsSubscription = weaponHandler->OnBulletsChanged.Connect(this, &WeaponBulletsBar::OnBulletsChanged);
        _reloadSubscription = weaponHandler->OnReloadTimerChanged.Connect(this, &WeaponBulletsBar::OnReloadTimerChanged);
    }
}

void WeaponBulletsBar::OnUpdate() { UpdateUI(); }

void WeaponBulletsBar::OnDisable() {
    _fireSubscription.Reset();
    _weaponSubscription.Reset();
    _bulletsSubscription.Reset();
    _reloadSubscription.Reset();
    _isAliveSubscription.Reset();
}

void WeaponBulletsBar::UpdateUI() {
    if (!slider || !weaponHandler) return;
    // With 2 bullets left and a reload fraction of 0.25 the slider stands at 2.25.
    if (_useBullets)
        slider->SetValue(_reloadAmount + static_cast<float>(weaponHandler->RemainingBullets()));
    else
        slider->SetValue(weaponHandler->FireTimer());
}

void WeaponBulletsBar::OnFire() { UpdateUI(); }

void WeaponBulletsBar::OnWeaponChanged(Combat::Weapon* newWeapon) {
    // A null weapon is stored too: the slider's maximum and the markers then stay as they were,
    // and reload ticks count as 0 because no duration is known.
    _currentWeapon = newWeapon;
    if (newWeapon) {
        if (_useBullets) {
            if (slider) slider->SetMaxValue(static_cast<float>(newWeapon->MAXBullets()));
            RebuildLines(newWeapon->MAXBullets());
        } else if (slider) {
            slider->SetMaxValue(newWeapon->AttackRate());
        }
    }
    UpdateUI();
}

void WeaponBulletsBar::OnBulletsChanged() {
    // The bullet count has just changed, so the fraction belonging to the old count must go.
    // Otherwise 2 bullets plus 0.9 would jump to 3.9 instead of 3.
    _reloadAmount = 0.0f;
    UpdateUI();
}

void WeaponBulletsBar::OnReloadTimerChanged(float amount) {
    // Turns elapsed reload time into a fraction: 0.5 of a duration of 2 gives 0.25. No weapon or a
    // duration of zero gives 0, which also avoids the division.
    const float duration = _currentWeapon ? _currentWeapon->ReloadBulletsDuration() : 0.0f;
    _reloadAmount = duration > 0.0f ? amount / duration : 0.0f;
    UpdateUI();
}

void WeaponBulletsBar::OnIsAlive(bool alive) { StartSequence(SetHealthBar(alive)); }

Engine::Sequence WeaponBulletsBar::SetHealthBar(bool value) { return FadeBar(canvasGroup, value); }

void WeaponBulletsBar::RebuildLines(int count) {
    // Lines made for an earlier weapon are shown again or hidden: a weapon change allocates
    // nothing once the bar has held its largest magazine.
    _lines.clear();
    // A missing template, a missing container or a count of zero or less gives 0, so the loop
    // below hides every marker. Testing the sign before the cast keeps a negative count from
    // becoming a huge size_t.
    const size_t shown = line && linesContainer && count > 0 ? static_cast<size_t>(count) : 0;
    const float width = sliderRectTransform ? sliderRectTransform->Size().x : 0.0f;
    while (_madeLines.size() < shown) _madeLines.push_back(CopyLine(0.0f));
    for (size_t i = 0; i < _madeLines.size(); ++i) {
        Engine::RectTransform* rect = _madeLines[i];
        rect->Object().SetActive(i < shown);
        if (i >= shown) continue;
        // Marker i sits at i/count of the width: 300 wide with 3 bullets gives 0, 100 and 200,
        // with none at the right edge. The division is sound because i < shown implies a positive
        // count.
        rect->anchoredPosition = {width * static_cast<float>(i) / static_cast<float>(count), 0.0f};
        _lines.push_back(rect);
    }
}

// Callers must have checked line and linesContainer, which are dereferenced here untested. The
// copy is built property by property, so whatever else a marker should inherit from the template
// has to be added here.
Engine::RectTransform* WeaponBulletsBar::CopyLine(float offset) {
    Engine::SceneObject& copy = GetWorld().CreateObject(line->Object().Name(), &linesContainer->GetNode());
    copy.SetLayer(line->Object().Layer());
    auto& rect = copy.AddComponent<Engine::RectTransform>();
    rect.anchorMin = line->anchorMin;
    rect.anchorMax = line->anchorMax;
    rect.pivot = line->pivot;
    rect.sizeDelta = line->sizeDelta;
    rect.anchoredPosition = {offset, 0.0f};
    // The picture is optional: a template without an Image gives a marker with only a rectangle.
    if (const auto* look = line->Object().GetComponent<Engine::Image>()) {
        auto& image = copy.AddComponent<Engine::Image>();
        image.shape = look->shape;
        image.fillMethod = look->fillMethod;
        image.fillAmount = look->fillAmount;
        image.cornerRadius = look->cornerRadius;
        image.color = look->color;
        image.raycastTarget = look->raycastTarget;
    }
    return &rect;
}

}  // namespace Skirmora::UI
