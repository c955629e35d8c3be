#pragma once
// Chase: face the player and follow it (the weapon handler fires on its own); losing sight
// searches, a kill patrols again, an empty magazine with the player near flees.
#include "game/gameplay/EnemyState.h"

namespace Skirmora::GamePlay::Enemies {

class ChasePlayerState : public EnemyState {
public:
    StateMachine::EnemyStateType StateType() const override { return StateMachine::EnemyStateType::ChasePlayer; }
    std::string_view Name() const override { return "Skirmora::GamePlay::Enemies::ChasePlayerState"; }
    void OnEnter() override;
    void OnExit() override;
    void OnCanSeeEnemy(bool canSee) override;
    void OnKillEnemy() override;
    /// Reported every frame while the magazine is empty.
    void OnHasBulletsChanged(bool hasBullets) override;
};

}  // namespace Skirmora::GamePlay::Enemies
