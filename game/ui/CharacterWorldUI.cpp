/*
 * Hides a character's interface by deactivating the whole scene object that carries the component.
 */
#include "game/ui/CharacterWorldUI.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace Skirmora::UI {

void CharacterWorldUI::Register(Engine::TypeRegistry& registry) {
    registry.Component<CharacterWorldUI>("CharacterWorldUI");
}

void CharacterWorldUI::HideUI() { Object().SetActive(false); }

}  // namespace Skirmora::UI
