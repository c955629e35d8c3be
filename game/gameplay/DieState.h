#pragma once
// Dead until the round flow activates the opponent again (which enters Idle).
#include "game/gameplay/EnemyState.h"

namespace Skirmora::GamePlay::Enemies {

class DieState : public EnemyState {
public:
    StateMachine::EnemyStateType StateType() const override { return StateMachine::EnemyStateType::Die; }
    std::string_view Name() const override { return "Skirmora::GamePlay::Enemies::DieState"; }
    /// Sets the animation bool "IsAlive" to false.
    void OnEnter() override;
};

}  // namespace Skirmora::GamePlay::Enemies
