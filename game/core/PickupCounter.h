#pragma once
// The notice a pickup gives when the player takes it. Pickups call PickupCounter::Count;
// whoever keeps figures on a match (the match report) subscribes to OnPickedUp. Counting
// changes nothing in the game.
#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace Skirmora::Core {

enum class PickupKind : int32_t { Coin = 0, Heal = 1 };

class PickupCounter {
public:
    /// Raised once for every pickup the player takes.
    static Engine::Event<PickupKind>& OnPickedUp() {
        static Engine::Event<PickupKind> event;
        return event;
    }
    /// Raised with it: where the pickup was taken (for the looks, a coin flying to its counter).
    static Engine::Event<PickupKind, Engine::Vec3>& OnPickedUpAt() {
        static Engine::Event<PickupKind, Engine::Vec3> event;
        return event;
    }
    static void Count(PickupKind kind) { OnPickedUp().Raise(kind); }
    static void Count(PickupKind kind, Engine::Vec3 where) {
        OnPickedUp().Raise(kind);
        OnPickedUpAt().Raise(kind, where);
    }
};

}  // namespace Skirmora::Core
