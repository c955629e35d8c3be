/*
 * Clears the animator's "IsAlive" bool when death is entered; without an animator only the base
 * state's entry runs.
 */
#include "game/gameplay/DieState.h"

#include "engine/core/Animator.h"
#include "game/core/GameConstant.h"
#include "game/gameplay/Enemy.h"

namespace Skirmora::GamePlay::Enemies {

void DieState::OnEnter() {
    EnemyState::OnEnter();
    if (Engine::Animator* animator = Owner()->Animator()) animator->SetBool(Core::GameConstant::AIsAlive, false);
}

}  // namespace Skirmora::GamePlay::Enemies
