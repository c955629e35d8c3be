/*
 * Runs one callback list on the press and another on the click, each behind its own isActive
 * switch.
 */
#include "kit/ui/SimpleButton.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "kit/core/SoundManager.h"

namespace Lanthorn::UI {

void SimpleButton::Register(Engine::TypeRegistry& registry) {
    // The record is registered before the component whose two fields are of that type.
    registry.Record<ButtonEvent>("ButtonEvent").Field("isActive", &ButtonEvent::isActive).Field("action", &ButtonEvent::action);
    registry.Component<SimpleButton>("SimpleButton")
        .Field("onClick", &SimpleButton::onClick)
        .Field("onMouseDown", &SimpleButton::onMouseDown);
}

void SimpleButton::OnPointerClick(const Engine::PointerEventData&) {
    // Does not depend on onClick.isActive, so a click sounds even with its event switched off; the
    // press handler plays nothing.
    if (Core::SoundManager* sound = GetWorld().Service<Core::SoundManager>()) sound->PlaySfx(Core::SfxType::Click);
    if (onClick.isActive) onClick.action.Invoke();
}

void SimpleButton::OnPointerDown(const Engine::PointerEventData&) {
    if (onMouseDown.isActive) onMouseDown.action.Invoke();
}

}  // namespace Lanthorn::UI
