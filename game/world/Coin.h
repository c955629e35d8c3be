#pragma once
// A pickup that adds gems to the match when the player takes it; the opponent may take it
// too, which only uses it up.
#include <cstdint>

#include "game/world/Pickup.h"

namespace Skirmora::World {

/// A pair of whole numbers: a range from x (inclusive) to y (exclusive).
struct IntPair {
    int32_t x = 0;
    int32_t y = 0;
};

class Coin : public Pickup {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Gems one coin gives: drawn from x inclusive to y exclusive (2 to 5 by default).
    IntPair amount{2, 6};

    /// The base Pick; then, for the player only, the drawn gems added to the match and
    /// the pickup counted (PickupCounter).
    void Pick(Combat::Fighter& character) override;
};

}  // namespace Skirmora::World
