/*
 * Keeps the opponent running from one random point to the next while it reloads. Entry ends any
 * following, picks a point and applies the flee speed; reaching the point picks another, and exit
 * restores the normal speed.
 */
#include "game/gameplay/EnemyFleeState.h"

#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/navigation/NavigationSystem.h"
#include "game/combat/FOVIndicator.h"
#include "game/gameplay/Enemy.h"
#include "game/gameplay/EnemyMover.h"

namespace Skirmora::GamePlay::Enemies {

using StateMachine::EnemyStateType;

void EnemyFleeState::Register(Engine::TypeRegistry& registry) {
    registry.Record<EnemyFleeState>("EnemyFleeState")
        .Field("distance", &EnemyFleeState::distance)
        .Field("fleeSpeed", &EnemyFleeState::fleeSpeed)
        .Field("randomAngle", &EnemyFleeState::randomAngle);
}

void EnemyFleeState::OnEnter() {
    EnemyState::OnEnter();
    Enemy* owner = Owner();
    owner->SetRotateType(Character::CharacterRotateType::FaceEnemy);
    if (owner->Mover()) owner->Mover()->StopFollow();
    FindFleePoint();
    owner->SetNewSpeed(fleeSpeed);
}

void EnemyFleeState::OnExit() {
    EnemyState::OnExit();
    Owner()->SetNewSpeed(Owner()->MoveSpeed());
}

void EnemyFleeState::OnUpdate(float /*dt*/) {
    if (glm::distance(transform().Position(), _newPoint) <= ReachDistance) FindFleePoint();
}

void EnemyFleeState::OnFullBullets() {
    // A missing indicator counts as not seeing the player, which leads to Idle.
    const bool canSee = Owner()->FOVIndicator() && Owner()->FOVIndicator()->CanSeeTarget();
    Owner()->ChangeState(canSee ? EnemyStateType::ChasePlayer : EnemyStateType::Idle);
}

// The opponent's own position matters only through the direction to the player. With that
// direction (1, 0, 0), a turn of 0 and a distance of 12, p is (-12, 0, 0) wherever the opponent
// stands. With no player the direction is zero and p is the world origin.
void EnemyFleeState::FindFleePoint() {
    const Engine::Vec3 g = Owner()->GetDirectionToMainEnemy(false);
    const float a = Engine::Random::Range(-randomAngle, randomAngle);
    // Turned about the world z axis and measured from the world origin, not the opponent.
    const Engine::Vec3 p = (Engine::AngleAxis(a, Engine::Vec3(0.0f, 0.0f, 1.0f)) * -g) * distance;
    // A failed search leaves p itself, which is walked to all the same.
    Engine::Navigation::SamplePosition(Owner()->GetWorld(), p, SampleDistance, &_newPoint);
    if (EnemyMover* mover = Owner()->Mover()) mover->MoveTo(_newPoint, -1.0f, nullptr);
}

}  // namespace Skirmora::GamePlay::Enemies
