/*
 * Heals the collecting fighter once the base pickup has switched itself off and started its
 * respawn wait.
 */
#include "game/world/HealPickup.h"

#include "engine/core/Node.h"
#include "engine/core/TypeRegistry.h"
#include "game/combat/Fighter.h"
#include "game/core/DamageData.h"
#include "game/core/PickupCounter.h"

namespace Skirmora::World {

void HealPickup::Register(Engine::TypeRegistry& registry) {
    registry.Component<HealPickup>("HealPickup").Base<Pickup>().Field("amount", &HealPickup::amount);
}

void HealPickup::Pick(Combat::Fighter& character) {
    // The base ignores a repeated call without reporting it; this test keeps such a call from
    // healing again.
    if (!IsAvailable()) return;
    Pickup::Pick(character);
    character.Heal(Core::HealData(amount, &GetNode(), GetNode().Position()));
    if (character.IsPlayer()) Core::PickupCounter::Count(Core::PickupKind::Heal, GetNode().Position());
}

}  // namespace Skirmora::World
