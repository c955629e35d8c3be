/*
 * Shows a boolean game setting as a two-state switch and lets input flip it. Bind finds the
 * setting for the configured type and subscribes to it. Input only toggles the setting; the
 * display follows when the setting's signal calls OnBoolValueChanged, so switches bound to one
 * setting agree. MainSwitcher and AnimatedSwitcher supply their own version of that method, to
 * move a handle by its anchors or to slide it.
 */
#include "kit/ui/Switcher.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "kit/core/GameManager.h"

namespace Lanthorn::UI {

// [SECTION] Switcher

void Switcher::Register(Engine::TypeRegistry& registry) {
    // Scene files use "type" for the component's own type, so the setting goes by "valueType".
    registry.Component<Switcher>("Switcher")
        .Field("valueType", &Switcher::type)
        .Field("on", &Switcher::on)
        .Field("off", &Switcher::off);
}

bool Switcher::Bind() {
    _gameManager = GetWorld().Service<Core::GameManager>();
    if (!_gameManager) return false;
    _settingsBoolValue = _gameManager->SettingsManager()->GetSettingsBoolValue(type);
    // The pointer stays null for a type without a setting; ToggleSetting tests it, so presses then
    // do nothing.
    if (!_settingsBoolValue) return false;
    // The lambda holds this, so the subscription must not outlive the component; OnDestroy resets
    // it.
    _subscription = _settingsBoolValue->ONValue.Connect([this](bool value) { OnBoolValueChanged(value); });
    return true;
}

void Switcher::OnStart() {
    if (!Bind()) return;
    // Draws the present value once, since the subscription is there for later changes.
    OnBoolValueChanged(_settingsBoolValue->CurrentValue());
}

void Switcher::OnDestroy() {
    _subscription.Reset();
    _settingsBoolValue = nullptr;
}

void Switcher::OnBoolValueChanged(bool obj) {
    _value = obj;
    if (on) on->Object().SetActive(obj);
    if (off) off->Object().SetActive(!obj);
}

void Switcher::ToggleSetting() {
    if (_settingsBoolValue) _settingsBoolValue->Toggle();
}

void Switcher::OnPointerClick(const Engine::PointerEventData&) { ToggleSetting(); }

// [SECTION] MainSwitcher

void MainSwitcher::Register(Engine::TypeRegistry& registry) {
    // Naming the base lets this list hold only the field that MainSwitcher adds.
    registry.Component<MainSwitcher>("MainSwitcher").Base<Switcher>().Field("handler", &MainSwitcher::handler);
}

void MainSwitcher::OnBoolValueChanged(bool obj) {
    // Switcher's version is not called, so the value is stored here and the on and off objects are
    // left alone.
    SetValueField(obj);
    // Anchor and pivot share one point: at zero offset the handler's right edge lies on its
    // parent's right edge when on, and the left edges meet when off.
    if (handler) handler->SetAnchorsAndPivot(obj ? Engine::Vec2{1.0f, 0.5f} : Engine::Vec2{0.0f, 0.5f});
}

void MainSwitcher::OnPointerClick(const Engine::PointerEventData&) {
    ToggleSetting();
    Engine::Log::Info("Click");
}

void MainSwitcher::OnBeginDrag(const Engine::PointerEventData&) { Engine::Log::Info("ONDrag Begin"); }
void MainSwitcher::OnDrag(const Engine::PointerEventData&) { Engine::Log::Info("ONDrag "); }
void MainSwitcher::OnEndDrag(const Engine::PointerEventData&) { Engine::Log::Info("ONDrag End"); }

// [SECTION] AnimatedSwitcher

void AnimatedSwitcher::Register(Engine::TypeRegistry& registry) {
    registry.Component<AnimatedSwitcher>("AnimatedSwitcher")
        .Base<Switcher>()
        .Field("handle", &AnimatedSwitcher::handle)
        .Field("offset", &AnimatedSwitcher::offset)
        .Field("duration", &AnimatedSwitcher::duration)
        .Field("ease", &AnimatedSwitcher::ease);
}

void AnimatedSwitcher::OnCreate() {
    // Both sizes are read once, here; HandleTarget works from these copies.
    if (auto* rect = GetComponent<Engine::RectTransform>()) {
        const Engine::Vec2 size = rect->Size();
        currentSize = {size.x, size.y, 0.0f};
    }
    if (handle) {
        const Engine::Vec2 size = handle->Size();
        handleSize = {size.x, size.y, 0.0f};
    }
}

void AnimatedSwitcher::OnStart() {
    if (!Bind()) return;
    // The first value is placed without motion.
    const bool value = SettingsBoolValue()->CurrentValue();
    SetValueField(value);
    SetValue(value, false);
}

void AnimatedSwitcher::OnDisable() {
    if (handle) Engine::Tween::Stop(*handle);
}

void AnimatedSwitcher::OnBoolValueChanged(bool obj) {
    SetValueField(obj);
    // Slides only while visible; a hidden switch is put in its final place at once, so it is right
    // when next shown.
    SetValue(obj, Object().ActiveInHierarchy());
}

float AnimatedSwitcher::HandleTarget(bool value) const {
    // Offsets from the middle of the switch, keeping the handle's edge offset away from the end.
    // With width 100, handle 20 and offset 5, on gives 50 - 10 - 5 = 35 and off gives 5 + 10 - 50
    // = -35.
    return value ? currentSize.x * 0.5f - handleSize.x * 0.5f - offset
                 : offset + handleSize.x * 0.5f - currentSize.x * 0.5f;
}

void AnimatedSwitcher::SetValue(bool value, bool animate) {
    const float target = HandleTarget(value);
    if (!animate) {
        if (handle) handle->anchoredPosition.x = target;
        if (on) on->SetColor(value ? ResetColor(on->GetColor()) : ClearColor(on->GetColor()));
        if (off) off->SetColor(value ? ClearColor(off->GetColor()) : ResetColor(off->GetColor()));
        return;
    }
    // The slide and both fades share one duration, but ease is applied to the slide alone.
    if (handle) Engine::Tween::AnchoredPositionX(*handle, target, duration).SetEase(ease);
    if (on) Engine::Tween::Alpha(*on, value ? 1.0f : 0.0f, duration);
    if (off) Engine::Tween::Alpha(*off, value ? 0.0f : 1.0f, duration);
}

void AnimatedSwitcher::OnBeginDrag(const Engine::PointerEventData&) {}
void AnimatedSwitcher::OnDrag(const Engine::PointerEventData&) {}
// The handle does not follow the pointer; the end of a drag toggles the setting whatever its
// direction or length.
void AnimatedSwitcher::OnEndDrag(const Engine::PointerEventData&) { ToggleSetting(); }

}  // namespace Lanthorn::UI
