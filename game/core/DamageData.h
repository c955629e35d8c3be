#pragma once
// The records that describe one hit and one heal; both are passed and stored by value.
#include <cstdint>

#include "engine/core/Math.h"

namespace Engine {
class Node;
}

namespace Skirmora::Core {

/// Rating of a hit. Every producer passes None and nothing reads it; it is carried as is.
enum class DamageRate : int32_t { None = 0, Good = 1, Bad = 2 };

struct DamageData {
    DamageData() = default;
    DamageData(int32_t damageAmount, Engine::Node* damagedFrom, Engine::Vec3 damagePoint,
               Core::DamageRate damageRate, bool isLast)
        : DamageAmount(damageAmount),
          DamagedFrom(damagedFrom),
          DamagePoint(damagePoint),
          DamageRate(damageRate),
          IsLast(isLast) {}

    /// Hit points to take away (negative amounts add them).
    int32_t DamageAmount = 0;
    /// Where the hit came from: the shooting character's or the striking handler's node.
    Engine::Node* DamagedFrom = nullptr;
    /// Where the hit landed, world space.
    Engine::Vec3 DamagePoint{0.0f};
    Core::DamageRate DamageRate = Core::DamageRate::None;
    /// Always false; nothing reads it.
    bool IsLast = false;
};

struct HealData {
    HealData() = default;
    HealData(int32_t healAmount, Engine::Node* healFrom, Engine::Vec3 healPoint)
        : HealAmount(healAmount), HealFrom(healFrom), HealPoint(healPoint) {}

    /// Hit points to add.
    int32_t HealAmount = 0;
    /// The source of the heal (a healing pickup's node).
    Engine::Node* HealFrom = nullptr;
    /// Where the heal came from.
    Engine::Vec3 HealPoint{0.0f};
};

}  // namespace Skirmora::Core
