#pragma once
// The computer opponent: a Character whose behaviour is five states run by a state machine.
// It passes every event it receives (sight, fire area, hits, shots, kills, bullets,
// revival) on to the current state, turns itself every frame by its facing mode and feeds
// the animation's movement floats. EnemyMover, on the same object, does the walking.
#include <memory>

#include "game/gameplay/Character.h"
#include "game/gameplay/ChasePlayerState.h"
#include "game/gameplay/DieState.h"
#include "game/gameplay/EnemyFleeState.h"
#include "game/gameplay/EnemyIdleState.h"
#include "game/gameplay/LastSeenState.h"
#include "game/statemachine/StateMachine.h"

namespace Skirmora::GamePlay {

class EnemyMover;

class Enemy : public Character {
public:
    static void Register(Engine::TypeRegistry& registry);

    using EnemyStateMachine =
        StateMachine::StateMachine<Enemy, Enemies::EnemyState, StateMachine::EnemyStateType>;

    /// Damping time of the animation's movement floats, seconds.
    static constexpr float FloatDampTime = 0.1f;
    /// Slower than this the opponent keeps its rotation while facing its velocity.
    static constexpr float MinTurnSpeed = 0.01f;

    // Scene data.
    /// A marker shown while the opponent lives: on at revival, off at death.
    Engine::SceneObject* indicator = nullptr;
    Enemies::EnemyIdleState idleState;
    Enemies::ChasePlayerState chasePlayerState;
    Enemies::DieState dieState;
    Enemies::LastSeenState lastSeenState;
    Enemies::EnemyFleeState fleeState;

private:
    EnemyMover* _mover = nullptr;
    std::unique_ptr<EnemyStateMachine> _stateMachine;

    // The overrides of Character keep its slot order within each group.
protected:
    // Creation and start.
    /// Character's creation, the mover of this object, the state machine and its five states.
    void OnCreate() override;
    /// Character's start, the level manager's player as opponent, the profile camera off.
    void OnStart() override;
    // Frame hook.
    /// Character's frame, the state machine's update, then the turning.
    void OnUpdate() override;

public:
    EnemyMover* Mover() const { return _mover; }
    /// Null before the creation hook.
    EnemyStateMachine* GetStateMachine() const { return _stateMachine.get(); }
    Enemies::EnemyState* CurrentState() const { return _stateMachine ? _stateMachine->CurrentState() : nullptr; }
    /// The normal move speed (scene data), which the flee state restores.
    float MoveSpeed() const { return moveSpeed; }

    /// The machine's switch to the state registered under `type`.
    void ChangeState(StateMachine::EnemyStateType type);

    /// Development drawings of the current state; no effect on play.
    void OnDrawGizmos();
    void OnDrawGizmosSelected();

    /// Character's damage, then the current state's OnDamage whatever the result.
    bool Damage(Core::DamageData data) override;
    /// Health's revival, the state's OnRevive, trigger "Revive", the marker on.
    void Revive(bool full) override;
    bool IsPlayer() const override { return false; }
    /// The navigation agent's velocity.
    Engine::Vec3 CurrentVelocity() const override;
    /// Character's; true also enters Idle and releases the agent.
    void SetActive(bool value) override;
    /// CurrentMoveSpeed and the agent's speed.
    void SetNewSpeed(float speed) override;
    /// Raises OnKilledEnemy, then the state's OnKillEnemy.
    void OnKillEnemy() override;
    /// Stands at the spawn point's position and rotation.
    void ReSpawn(Core::LevelSpawnPoint* spawnPoint) override;
    /// Character's, then the agent stopped.
    void WinGame() override;

protected:
    /// Character's death, the marker off, the Die state, the agent stopped.
    void Die() override;
    void OnFullBullets() override;
    void OnHasBulletsChanged(bool hasBullets) override;
    /// Character's recoil (into the mover's knock-back), then the state's OnFire.
    void OnFire() override;
    void OnCanSeeTarget(bool canSee) override;
    /// Character's "IsInAttackArea" while alive, then the state's.
    void OnIsInFireArea(bool inFireArea) override;
    void NockBack(Engine::Vec3 velocity) override;
    void AddNockBackVelocity(Engine::Vec3 velocity) override;

private:
    void UpdateRotation();
};

}  // namespace Skirmora::GamePlay
