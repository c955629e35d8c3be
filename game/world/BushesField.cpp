/*
 * Keeps one flag up to date from contact events, counting only objects tagged "Player".
 */
#include "game/world/BushesField.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace Skirmora::World {

void BushesField::Register(Engine::TypeRegistry& registry) { registry.Component<BushesField>("BushesField"); }

void BushesField::OnContactEnter(const Engine::Contact& contact) {
    // A contact may come without an object, so the pointer is tested before its tag is read.
    if (!contact.otherObject || !contact.otherObject->CompareTag("Player")) return;
    _playerInside = true;
    Engine::Log::Info("hjg");
}

void BushesField::OnContactExit(const Engine::Contact& contact) {
    if (contact.otherObject && contact.otherObject->CompareTag("Player")) _playerInside = false;
}

}  // namespace Skirmora::World
