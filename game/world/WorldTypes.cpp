/*
 * Gathers the registrations of the world components into one call; each class describes its own
 * fields, so a new component needs only its include and a line in the list.
 */
#include "game/world/WorldTypes.h"

#include "game/world/BushesField.h"
#include "game/world/Coin.h"
#include "game/world/HealPickup.h"
#include "game/world/Pickup.h"
#include "game/world/RotateToFaceCamera.h"
#include "game/world/SpinAndBob.h"
#include "game/world/TimerTrap.h"

namespace Skirmora::World {

void RegisterWorldTypes(Engine::TypeRegistry& registry) {
    Pickup::Register(registry);
    Coin::Register(registry);
    HealPickup::Register(registry);
    TimerTrap::Register(registry);
    BushesField::Register(registry);
    Core::RotateToFaceCamera::Register(registry);
    SpinAndBob::Register(registry);
}

}  // namespace Skirmora::World
