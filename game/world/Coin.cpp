#include "game/world/Coin.h"

#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"
#include "game/core/LevelManager.h"
#include "game/core/PickupCounter.h"
#include "game/gameplay/Character.h"

namespace Skirmora::World {

void Coin::Register(Engine::TypeRegistry& registry) {
    registry.Record<IntPair>("IntPair").Field("x", &IntPair::x).Field("y", &IntPair::y);
    registry.Component<Coin>("Coin").Base<Pickup>().Field("amount", &Coin::amount);
}

void Coin::Pick(GamePlay::Character& character) {
    if (!IsAvailable()) return;
    Pickup::Pick(character);
    if (!character.IsPlayer()) return;
    if (Core::LevelManager::Instance) Core::LevelManager::Instance->AddGem(Engine::Random::Range(amount.x, amount.y));
    Core::PickupCounter::Count(Core::PickupKind::Coin);
}

}  // namespace Skirmora::World
