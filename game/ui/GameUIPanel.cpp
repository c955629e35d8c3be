/*
 * Forwards only real changes of visibility to the scene object.
 */
#include "game/ui/GameUIPanel.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace Skirmora::UI {

void GameUIPanel::Register(Engine::TypeRegistry& registry) { registry.Component<GameUIPanel>("GameUIPanel"); }

void GameUIPanel::Activate(bool value) {
    // The flag starts false, so a first Activate(false) leaves even a visible object untouched.
    if (value == _isActive) return;
    _isActive = value;
    Object().SetActive(value);
}

}  // namespace Skirmora::UI
