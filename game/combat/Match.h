#pragma once
// The running match as the fighters, shots and pickups reach it. The level manager of the
// loaded arena (in the match folder, above these) is its one implementation and makes
// itself the current match when it is created.
#include "game/combat/WeaponType.h"

namespace Skirmora::Combat {

class Fighter;

class Match {
public:
    /// The match of the loaded arena; nullptr outside one.
    static Match* Current() { return _current; }

    /// The player's and the opponent's fighters (scene data), or nullptr.
    virtual Fighter* PlayerFighter() const = 0;
    virtual Fighter* EnemyFighter() const = 0;
    /// The weapon type both fighters use in this round.
    virtual WeaponType CurrentRoundWeaponType() const = 0;
    /// Gems the player earned by a coin (shots' hits reach the match as the fighters' events).
    virtual void AddGem(int amount) = 0;

protected:
    ~Match() = default;
    static void SetCurrent(Match* match) { _current = match; }

private:
    static inline Match* _current = nullptr;
};

}  // namespace Skirmora::Combat
