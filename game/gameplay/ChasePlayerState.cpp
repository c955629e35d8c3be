/*
 * Runs the pursuit: entry turns the opponent towards the player and gives the player's node to the
 * mover to follow, and events then end it. Losing sight leads to LastSeen, a kill to Idle and an
 * empty magazine to Flee.
 */
#include "game/gameplay/ChasePlayerState.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/combat/FOVIndicator.h"
#include "game/gameplay/Enemy.h"
#include "game/gameplay/EnemyMover.h"

namespace Skirmora::GamePlay::Enemies {

using StateMachine::EnemyStateType;

void ChasePlayerState::OnEnter() {
    EnemyState::OnEnter();
    Enemy* owner = Owner();
    owner->SetRotateType(Character::CharacterRotateType::FaceEnemy);
    if (owner->Mover() && owner->MainEnemy()) owner->Mover()->Follow(&owner->MainEnemy()->GetNode(), -1.0f);
}

void ChasePlayerState::OnExit() {
    EnemyState::OnExit();
    Owner()->SetRotateType(Character::CharacterRotateType::FaceVelocity);
}

void ChasePlayerState::OnCanSeeEnemy(bool canSee) {
    if (!canSee) Owner()->ChangeState(EnemyStateType::LastSeen);
}

void ChasePlayerState::OnKillEnemy() { Owner()->ChangeState(EnemyStateType::Idle); }

// An empty magazine alone does not end the chase: with the player out of sight, or no
// field-of-view indicator, the state stays.
void ChasePlayerState::OnHasBulletsChanged(bool hasBullets) {
    if (hasBullets) return;
    Engine::Log::Info("Has No Bullets");
    if (Owner()->FOVIndicator() && Owner()->FOVIndicator()->CanSeeTarget()) Owner()->ChangeState(EnemyStateType::Flee);
}

}  // namespace Skirmora::GamePlay::Enemies
