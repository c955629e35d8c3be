/*
 * Polls two questions about a fighter's main enemy and raises an event when either answer flips.
 * The game manager's signal starts the polling sequence, which calls the range, angle and line
 * tests and stores the answers in two flags. The disc half of the code works apart from this: a
 * disc and its anchor hold pointers to each other, and whichever is destroyed first clears the
 * other's.
 */
#include "game/combat/FOVIndicator.h"

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/combat/Fighter.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponHandler.h"
#include "kit/core/GameManager.h"

namespace Skirmora::Core {

void FOVIndicator::Register(Engine::TypeRegistry& registry) {
    registry.Component<FOVIndicator>("FOVIndicator")
        .Field("seeRadius", &FOVIndicator::seeRadius)
        .Field("obstacleLayer", &FOVIndicator::obstacleLayer)
        .Field("character", &FOVIndicator::character);
}

void FOVIndicator::OnCreate() {
    // A character set in the scene wins. If none is found either, both checks simply answer false.
    if (!character) character = GetComponent<Combat::Fighter>();
}

void FOVIndicator::OnStart() {
    _gameManager = GetWorld().Service<Lanthorn::Core::GameManager>();
    // Without a manager nothing subscribes, and the checks start only through a direct call to
    // OnGameOn.
    if (_gameManager) _gameOnSubscription = _gameManager->ONGameOn.Connect(this, &FOVIndicator::OnGameOn);
}

void FOVIndicator::OnDisable() {
    _gameOnSubscription.Reset();
    _gameManager = nullptr;
}

bool FOVIndicator::CanSeeTarget() const {
    const Combat::Fighter* enemy = character ? character->MainEnemy() : nullptr;
    // Walls and facing play no part in seeing; only the fire test looks at them.
    return enemy && enemy->IsAlive() && IsInRange(enemy->GetNode(), seeRadius);
}

bool FOVIndicator::CanShootTarget() const {
    if (!character) return false;
    const Combat::Fighter* enemy = character->MainEnemy();
    const Combat::Weapon* weapon = character->WeaponHandler() ? character->WeaponHandler()->CurrentWeapon() : nullptr;
    if (!enemy || !enemy->IsAlive() || !weapon) return false;
    // The order matters for cost: the line test against colliders runs only once range and angle
    // have passed.
    return IsInRange(enemy->GetNode(), weapon->AttackRadius()) && IsInAngle(*enemy, weapon->AttackAngle()) &&
           IsInSight(*enemy);
}

bool FOVIndicator::IsInRange(const Engine::Node& target, float range) const {
    return glm::distance(target.Position(), GetNode().Position()) < range;
}

bool FOVIndicator::IsInAngle(const Combat::Fighter& enemy, float fieldOfView) const {
    const Engine::Vec3 from = (character ? character->GetNode().Position() : GetNode().Position()) + Engine::WorldUp;
    const Engine::Vec3 v = Engine::Normalize(enemy.GetNode().Position() - from);
    const Engine::Vec3 h(v.x, 0.0f, v.z);
    // Half the angle counts to each side: an attack angle of 60 accepts less than 30 degrees left
    // or right of forward.
    return Engine::Angle(h, GetNode().Forward()) < fieldOfView * 0.5f;
}

bool FOVIndicator::IsInSight(const Combat::Fighter& enemy) const {
    const Engine::Vec3 from = (character ? character->GetNode().Position() : GetNode().Position()) + Engine::WorldUp;
    // Both ends are raised by WorldUp, so the line does not run along the nodes' own positions. A
    // hit means the view is blocked.
    return !Engine::Physics::Linecast(GetWorld(), from, enemy.GetNode().Position() + Engine::WorldUp, obstacleLayer);
}

void FOVIndicator::OnGameOn(bool on) {
    if (!on) return;
    // Stops the earlier loop first; otherwise a second true would leave two loops polling side by
    // side.
    StopAllSequences();
    StartSequence(Checking());
}

void FOVIndicator::SetIsSeeingTarget(bool value) {
    // Stored before raising, so a listener that reads IsSeeingTarget already gets the new value.
    _isSeeingTarget = value;
    OnCanSeeTarget.Raise(value);
}

void FOVIndicator::SetIsInFireArea(bool value) {
    _isInFireArea = value;
    OnIsInFireArea.Raise(value);
}

Engine::Sequence FOVIndicator::Checking() {
    const Engine::WaitSeconds wait(CheckInterval);
    while (Enabled()) {
        const bool see = CanSeeTarget();
        // The flags begin false and are not reset on a restart, so a first answer of false raises
        // nothing.
        if (see != _isSeeingTarget) SetIsSeeingTarget(see);
        const bool fire = CanShootTarget();
        if (fire != _isInFireArea) SetIsInFireArea(fire);
        co_await wait;
    }
}

void AreaDisc::Register(Engine::TypeRegistry& registry) { registry.Component<AreaDisc>("AreaDisc"); }

void AreaDisc::OnCreate() {
    // The search has to come before SetParent, since afterwards the disc has no ancestors to
    // search.
    _character = Object().GetComponentInParent<Combat::Fighter>(true);
    GetNode().SetParent(nullptr, true);
    if (_character) {
        _anchor = &GetWorld().CreateObject("AreaDiscAnchor", &_character->GetNode()).AddComponent<AreaDiscAnchor>();
        _anchor->_disc = this;
    }
}

void AreaDisc::OnDestroy() {
    if (_anchor) {
        // Cleared before Destroy, so the anchor's own OnDestroy does not write back into this
        // disc.
        _anchor->_disc = nullptr;
        if (!_anchor->IsDestroyed()) GetWorld().Destroy(_anchor->Object());
    }
    _anchor = nullptr;
    _character = nullptr;
}

void AreaDiscAnchor::OnDestroy() {
    if (_disc) {
        // The disc is no longer the character's child, so this is how it learns to stop following.
        _disc->_character = nullptr;
        _disc->_anchor = nullptr;
    }
    _disc = nullptr;
}

void AreaDisc::OnLateUpdate() {
    if (!_character) return;
    const Engine::Vec3 c = _character->GetNode().Position();
    // With the character at (3, 2, 5) and the disc at height 0.1, the disc goes to (3, 0.1, 5).
    GetNode().SetPosition(Engine::Vec3(c.x, GetNode().Position().y, c.z));
}

}  // namespace Skirmora::Core
