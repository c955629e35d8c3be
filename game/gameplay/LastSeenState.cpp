/*
 * Sends the opponent to a point ahead of the player's movement, then turns it on the spot until
 * the time is up and patrol resumes. Entry starts the walk; the mover's arrival callback raises
 * the flag that lets OnUpdate begin turning and counting.
 */
#include "game/gameplay/LastSeenState.h"

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/navigation/NavigationSystem.h"
#include "game/gameplay/Enemy.h"
#include "game/gameplay/EnemyMover.h"

namespace Skirmora::GamePlay::Enemies {

using StateMachine::EnemyStateType;

void LastSeenState::Register(Engine::TypeRegistry& registry) {
    registry.Record<LastSeenState>("LastSeenState")
        .Field("rotateDuration", &LastSeenState::rotateDuration)
        .Field("rotateSpeed", &LastSeenState::rotateSpeed);
}

void LastSeenState::OnEnter() {
    EnemyState::OnEnter();
    _timer = 0.0f;
    _startLookingAround = false;
    Enemy* owner = Owner();
    const Character* player = owner->MainEnemy();
    // A player at (3, 0, 4) moving along +z gives (3, 0, 6); without a player the opponent
    // searches where it stands.
    const Engine::Vec3 heading =
        player ? player->GetNode().Position() + LeadDistance * Engine::Normalize(player->CurrentVelocity())
               : transform().Position();
    // A failed search leaves the heading itself, which is walked to all the same.
    Engine::Navigation::SamplePosition(owner->GetWorld(), heading, SampleDistance, &_point);
    // Without a mover nothing raises the flag, so the state lasts until a sighting or a hit.
    if (EnemyMover* mover = owner->Mover())
        mover->MoveTo(_point, PointStopDistance, [this] {
            // OnUpdate turns the node itself from here on, so the automatic facing is switched
            // off.
            Owner()->SetRotateType(Character::CharacterRotateType::None);
            _startLookingAround = true;
        });
}

void LastSeenState::OnUpdate(float dt) {
    if (!_startLookingAround) return;
    Engine::Node& node = transform();
    node.SetRotation(node.Rotation() * Engine::AngleAxis(rotateSpeed * dt, Engine::WorldUp));
    _timer += dt;
    // At 25 degrees per second for 2 seconds the sweep is about 50 degrees.
    if (_timer > rotateDuration) {
        _startLookingAround = false;
        Owner()->ChangeState(EnemyStateType::Idle);
    }
}

void LastSeenState::OnCanSeeEnemy(bool canSee) {
    if (canSee) Owner()->ChangeState(EnemyStateType::ChasePlayer);
}

void LastSeenState::OnDamage(Core::DamageData /*data*/) { Owner()->ChangeState(EnemyStateType::ChasePlayer); }

}  // namespace Skirmora::GamePlay::Enemies
