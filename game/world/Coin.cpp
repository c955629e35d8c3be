/*
 * Pays the player gems on top of the base pickup, which handles hiding and respawning.
 */
#include "game/world/Coin.h"

#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/combat/Fighter.h"
#include "game/combat/Match.h"
#include "game/core/PickupCounter.h"

namespace Skirmora::World {

void Coin::Register(Engine::TypeRegistry& registry) {
    registry.Record<IntPair>("IntPair").Field("x", &IntPair::x).Field("y", &IntPair::y);
    registry.Component<Coin>("Coin").Base<Pickup>().Field("amount", &Coin::amount);
}

void Coin::Pick(Combat::Fighter& character) {
    // The base Pick returns nothing and clears the availability, so the test must come before it.
    // Without it a repeated call would be ignored by the base but still pay gems.
    if (!IsAvailable()) return;
    Pickup::Pick(character);
    if (!character.IsPlayer()) return;
    if (Combat::Match* match = GetWorld().Service<Combat::Match>())
        match->AddGem(Engine::Random::Range(amount.x, amount.y));
    Core::PickupCounter::Count(Core::PickupKind::Coin, GetNode().Position());
}

}  // namespace Skirmora::World
