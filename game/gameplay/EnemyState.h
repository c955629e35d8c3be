#pragma once
// Base of the opponent's behaviour states: the machine's entry, exit and frame calls, plus
// the events the opponent passes on to its current state. Every reaction does nothing
// unless a state overrides it.
#include "game/core/DamageData.h"
#include "game/statemachine/EnemyStateType.h"
#include "game/statemachine/State.h"

namespace Skirmora::GamePlay {
class Enemy;
}

namespace Skirmora::GamePlay::Enemies {

class EnemyState : public StateMachine::State<Enemy, StateMachine::EnemyStateType> {
public:
    virtual void OnDamage(Core::DamageData /*data*/) {}
    virtual void OnCanSeeEnemy(bool /*canSee*/) {}
    virtual void OnIsInFireArea(bool /*inFireArea*/) {}
    virtual void OnRevive() {}
    virtual void OnKillEnemy() {}
    virtual void OnFire() {}
    virtual void OnHasBulletsChanged(bool /*hasBullets*/) {}
    virtual void OnFullBullets() {}

protected:
    EnemyState() = default;
};

}  // namespace Skirmora::GamePlay::Enemies
