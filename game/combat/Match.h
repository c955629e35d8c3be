#pragma once
// The running match as the fighters, shots and pickups reach it. The level manager of the
// loaded arena (in the match folder, above these) is its one implementation and is the
// world's Match service from its creation on (World::Service<Match>()).
#include "game/combat/WeaponType.h"

namespace Skirmora::Combat {

class Fighter;

class Match {
public:
    /// The player's and the opponent's fighters (scene data), or nullptr.
    virtual Fighter* PlayerFighter() const = 0;
    virtual Fighter* EnemyFighter() const = 0;
    /// The weapon type both fighters use in this round.
    virtual WeaponType CurrentRoundWeaponType() const = 0;
    /// Gems the player earned by a coin (shots' hits reach the match as the fighters' events).
    virtual void AddGem(int amount) = 0;

protected:
    ~Match() = default;
};

}  // namespace Skirmora::Combat
