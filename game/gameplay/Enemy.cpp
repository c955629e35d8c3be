/*
 * Ties the shared fighter behaviour to the state machine and the mover. Events from the base class
 * run Character's own handling where it is wanted, then go to whichever state is current at that
 * moment. States answer by calling back into ChangeState, SetRotateType, SetNewSpeed or the mover.
 * Each frame the base updates first, then the machine, then the rotation. The mover and the
 * machine are both null until creation, so calls that use them check first.
 */
#include "game/gameplay/Enemy.h"

#include <algorithm>

#include "engine/core/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/combat/Match.h"
#include "game/core/GameConstant.h"
#include "game/core/LevelSpawnPoint.h"
#include "game/gameplay/EnemyMover.h"

namespace Skirmora::GamePlay {

using Core::GameConstant;
using StateMachine::EnemyStateType;

// The state records come before Enemy, whose fields hold them by value. The chase and die states
// have no scene data, so they are not registered.
void Enemy::Register(Engine::TypeRegistry& registry) {
    Enemies::EnemyIdleState::Register(registry);
    Enemies::LastSeenState::Register(registry);
    Enemies::EnemyFleeState::Register(registry);
    registry.Component<Enemy>("Enemy")
        .Base<Character>()
        .Field("indicator", &Enemy::indicator)
        .Field("idleState", &Enemy::idleState)
        .Field("lastSeenState", &Enemy::lastSeenState)
        .Field("fleeState", &Enemy::fleeState);
}

void Enemy::ChangeState(EnemyStateType type) {
    if (_stateMachine) _stateMachine->ChangeState(type);
}

void Enemy::OnDrawGizmos() {
    if (_stateMachine) _stateMachine->OnDrawGizmos();
}

void Enemy::OnDrawGizmosSelected() {
    if (_stateMachine) _stateMachine->OnDrawGizmosSelected();
}

// Character's creation subscribes to the weapon and sight events before the machine exists; an
// event raised in that gap finds no current state and is dropped. The machine is given pointers to
// member states, so they live exactly as long as this object.
void Enemy::OnCreate() {
    Character::OnCreate();
    _mover = GetComponent<EnemyMover>();
    if (!_mover) Engine::Log::Error("Enemy " + Object().Path() + ": no EnemyMover on the object; it cannot move");
    _stateMachine = std::make_unique<EnemyStateMachine>(this);
    _stateMachine->AddState(&idleState);
    _stateMachine->AddState(&chasePlayerState);
    _stateMachine->AddState(&dieState);
    _stateMachine->AddState(&lastSeenState);
    _stateMachine->AddState(&fleeState);
}

bool Enemy::Damage(Core::DamageData data) {
    // The state is read after the base call, so if the hit changes the state, the new one receives
    // OnDamage.
    const bool dead = Character::Damage(data);
    if (Enemies::EnemyState* state = CurrentState()) state->OnDamage(data);
    return dead;
}

void Enemy::Die() {
    Character::Die();
    if (indicator) indicator->SetActive(false);
    ChangeState(EnemyStateType::Die);
    // The chase and flee exits add only a change of facing or speed, not a halt, so the mover is
    // stopped here. SetActive(true) lets it move again.
    if (_mover) _mover->StopMove();
}

void Enemy::Revive(bool full) {
    Character::Revive(full);
    // Revival does not choose a state: the one still current is told, and Idle is entered only by
    // SetActive(true).
    if (Enemies::EnemyState* state = CurrentState()) state->OnRevive();
    if (animator) animator->SetTrigger(GameConstant::ARevive);
    if (indicator) indicator->SetActive(true);
}

Engine::Vec3 Enemy::CurrentVelocity() const { return _mover ? _mover->CurrentVelocity() : Engine::Vec3(0.0f); }

void Enemy::SetActive(bool value) {
    Character::SetActive(value);
    if (!value) return;
    ChangeState(EnemyStateType::Idle);
    if (_mover) _mover->SetMoving(true);
}

// Character's start also comes through here, which gives the mover its initial speed.
void Enemy::SetNewSpeed(float speed) {
    Character::SetNewSpeed(speed);
    if (_mover) _mover->SetSpeed(speed);
}

void Enemy::OnFullBullets() {
    if (Enemies::EnemyState* state = CurrentState()) state->OnFullBullets();
}

void Enemy::OnHasBulletsChanged(bool hasBullets) {
    if (Enemies::EnemyState* state = CurrentState()) state->OnHasBulletsChanged(hasBullets);
}

void Enemy::OnFire() {
    Character::OnFire();
    if (Enemies::EnemyState* state = CurrentState()) state->OnFire();
}

void Enemy::OnCanSeeTarget(bool canSee) {
    if (Enemies::EnemyState* state = CurrentState()) state->OnCanSeeEnemy(canSee);
}

void Enemy::OnIsInFireArea(bool inFireArea) {
    Character::OnIsInFireArea(inFireArea);
    if (Enemies::EnemyState* state = CurrentState()) state->OnIsInFireArea(inFireArea);
}

void Enemy::OnStart() {
    Character::OnStart();
    if (Combat::Match* match = GetWorld().Service<Combat::Match>())
        SetMainEnemy(dynamic_cast<Character*>(match->PlayerFighter()));
    ActivateProfileCamera(false);
}

void Enemy::OnUpdate() {
    Character::OnUpdate();
    // The machine runs before the turning, so a facing mode chosen by a state this frame already
    // applies to this frame's rotation.
    if (_stateMachine) _stateMachine->Update(Engine::Time::DeltaTime());
    UpdateRotation();
}

void Enemy::UpdateRotation() {
    if (!IsAlive() || !IsActive()) return;
    const float dt = Engine::Time::DeltaTime();
    const Engine::Vec3 v = CurrentVelocity();
    Engine::Node& node = GetNode();
    switch (CurrentCharacterRotateType()) {
        case CharacterRotateType::FaceEnemy: {
            // World-axis parts of the direction of motion, not the opponent's local frame.
            const Engine::Vec3 direction = Engine::Normalize(v);
            if (animator) {
                animator->SetFloat(animatorParameters.x, direction.x, FloatDampTime, dt);
                animator->SetFloat(animatorParameters.z, direction.z, FloatDampTime, dt);
            }
            const Engine::Quat offset = Engine::AngleAxis(aimOffset, Engine::WorldUp);
            const Engine::Quat current = node.Rotation();
            // Standing on the opponent gives no direction: the look keeps the current rotation.
            const Engine::Quat look =
                Engine::LookRotation(GetDirectionToMainEnemy(false), Engine::WorldUp, current * glm::inverse(offset));
            // The fallback look had the offset taken out because it is multiplied back in here;
            // otherwise an opponent without a direction would keep yawing by aimOffset. The factor
            // is the share of the remaining turn made this frame: at a rate of 10 and a 0.02 s
            // frame it is 0.2, and from 0.1 s on the cap at 1 prevents overshooting.
            node.SetRotation(Engine::Slerp(current, look * offset, std::min(dt * rotateLookSpeed, 1.0f)));
            break;
        }
        case CharacterRotateType::FaceVelocity: {
            const float speed = glm::length(v);
            if (animator) animator->SetFloat(animatorParameters.speed, speed, FloatDampTime, dt);
            // Near standstill the velocity gives no reliable heading, so the rotation is kept,
            // while the speed float above is still fed and can settle towards zero.
            if (speed > MinTurnSpeed) {
                const Engine::Quat current = node.Rotation();
                const Engine::Quat look = Engine::LookRotation(v, Engine::WorldUp, current);
                node.SetRotation(Engine::Slerp(current, look, std::min(dt * rotateMoveSpeed, 1.0f)));
            }
            break;
        }
        case CharacterRotateType::None: break;
    }
}

void Enemy::NockBack(Engine::Vec3 velocity) {
    if (_mover) _mover->SetNockBackVelocity(velocity);
}

void Enemy::AddNockBackVelocity(Engine::Vec3 velocity) {
    if (_mover) _mover->AddNockBackVelocity(velocity);
}

void Enemy::OnKillEnemy() {
    // Listeners of OnKilledEnemy run before the state hears of the kill, so a state change they
    // make decides which state is told.
    Character::OnKillEnemy();
    if (Enemies::EnemyState* state = CurrentState()) state->OnKillEnemy();
}

void Enemy::ReSpawn(Core::LevelSpawnPoint* spawnPoint) {
    // Without a spawn point the opponent stays where it is.
    if (!spawnPoint) return;
    GetNode().SetPosition(spawnPoint->GetNode().Position());
    GetNode().SetRotation(spawnPoint->GetNode().Rotation());
}

void Enemy::WinGame() {
    Character::WinGame();
    if (_mover) _mover->StopMove();
}

}  // namespace Skirmora::GamePlay
