#pragma once
// A pickup that restores hit points to whichever fighter takes it.
#include <cstdint>

#include "game/world/Pickup.h"

namespace Skirmora::World {

class HealPickup : public Pickup {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Hit points one pickup heals.
    int32_t Amount() const { return amount; }

    /// The base Pick; then the character healed by Amount from the pickup's place. A dead
    /// character that cannot revive gains nothing, but the pickup is used up all the same.
    /// The player's pickups are counted (PickupCounter).
    void Pick(Combat::Fighter& character) override;

    // Scene data.
    int32_t amount = 10;
};

}  // namespace Skirmora::World
