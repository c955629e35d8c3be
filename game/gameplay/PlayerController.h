#pragma once
// The player's fighter. It steers a kinematic CharacterMotor: each physics step the motor
// asks it for rotation and velocity. The stick is read every frame and turned into a
// movement direction relative to the main camera; the fighter moves at its current speed
// under gravity with a decaying knock-back, faces its movement or its opponent, and rolls
// briefly when the touch stick reports the roll gesture.
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/physics/ICharacterController.h"
#include "game/gameplay/Character.h"

namespace Engine {
class Camera;
class CharacterMotor;
class Collider;
class AudioClip;
class MeshRenderer;
class OnScreenJoystick;
class TypeRegistry;
}  // namespace Engine
namespace Skirmora::UI {
class PlayerJoyStick;
}

namespace Skirmora::GamePlay {

class PlayerController : public Character, public Engine::ICharacterController {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Knock-back decays towards zero by this many units per second, every second.
    static constexpr float NockBackDecay = 10.0f;
    /// Shorter facing directions leave the rotation alone.
    static constexpr float MinFacingDirection = 0.01f;

    // Scene data.
    /// Colliders the motor passes through.
    std::vector<Engine::Collider*> ignoredColliders;
    /// A hit that leaves the player alive turns it to face the opponent.
    bool faceEnemyIfGotShoot = true;
    /// Added to the gravity velocity every physics step while airborne.
    float gravity = -30.0f;
    /// Seconds a roll lasts.
    float rollDuration = 0.1f;
    /// World units per second per unit of roll direction.
    float rollSpeed = 20.0f;
    /// Played at the start of each roll.
    Engine::AudioClip* rollClip = nullptr;
    /// Takes the selected skin's colour (the shop's PlayerSkin selection); optional.
    Engine::MeshRenderer* skinRenderer = nullptr;

    /// The largest gain the speed and health upgrades give at their maximum amounts.
    static constexpr float MaxUpgradeGain = 0.2f;
    /// Taken from the same object when unset.
    Engine::CharacterMotor* motor = nullptr;
    Engine::OnScreenJoystick* joystick = nullptr;
    UI::PlayerJoyStick* playerJoyStick = nullptr;

private:
    Engine::Vec3 _inputs{0.0f};
    Engine::Vec3 _moveDirection{0.0f};
    Engine::Vec3 _gravityVelocity{0.0f};
    Engine::Vec3 _nockBackVelocity{0.0f};
    Engine::Vec3 _rollDirection{0.0f};
    float _baseMoveSpeed = -1.0f;
    int _baseMaxHealth = -1;
    float _rollTimer = 0.0f;
    Engine::Camera* _camera = nullptr;
    bool _isRolling = false;

    Engine::Subscription _rollSubscription;

    // The overrides of Character keep its slot order within each group.
protected:
    // Creation and start.
    /// The main camera, the character's creation, the motor from the same object, steered.
    void OnCreate() override;
    /// The character's start, the level manager's opponent, the roll gesture followed, the
    /// profile camera shown.
    void OnStart() override;
    // Frame and lifecycle hooks.
    /// The development shortcut R, then (alive and active) the stick and the animation.
    void OnUpdate() override;
    void OnDisable() override;

public:
    // The motor's callbacks, in its order.
    void UpdateRotation(Engine::Quat& rotation, float deltaTime) override;
    void UpdateVelocity(Engine::Vec3& velocity, float deltaTime) override;
    void BeforeCharacterUpdate(float /*deltaTime*/) override {}
    void PostGroundingUpdate(float /*deltaTime*/) override {}
    void AfterCharacterUpdate(float /*deltaTime*/) override {}
    bool IsColliderValidForCollisions(Engine::Collider* collider) override;
    /// Standing ground clears the gravity velocity.
    void OnGroundHit(Engine::Collider* collider, Engine::Vec3 normal, Engine::Vec3 point,
                     Engine::HitStabilityReport& report) override;
    void OnMovementHit(Engine::Collider* /*collider*/, Engine::Vec3 /*normal*/, Engine::Vec3 /*point*/,
                       Engine::HitStabilityReport& /*report*/) override {}
    void ProcessHitStabilityReport(Engine::Collider* /*collider*/, Engine::Vec3 /*normal*/, Engine::Vec3 /*point*/,
                                   Engine::Vec3 /*atCharacterPosition*/, Engine::Quat /*atCharacterRotation*/,
                                   Engine::HitStabilityReport& /*report*/) override {}
    void OnDiscreteCollisionDetected(Engine::Collider* /*collider*/) override {}

    bool IsRolling() const { return _isRolling; }
    /// Movement direction in world space (y is 0; as long as the stick and camera make it).
    Engine::Vec3 MoveDirection() const { return _moveDirection; }
    Engine::Vec3 NockBackVelocity() const { return _nockBackVelocity; }
    Engine::Vec3 RollDirection() const { return _rollDirection; }

    /// The player's shop choices, taken at its start and at every round's start: the
    /// selected skin colours skinRenderer; the Speed and Health upgrade amounts raise the
    /// move speed and the maximum hit points linearly from +0 % at their start amount (not
    /// upgraded) to +MaxUpgradeGain at their maximum.
    void ApplyShopChoices();
    /// 1 + the gain an upgrade amount gives between its start and maximum amounts.
    static float UpgradeFactor(int amount, int startAmount, int maxAmount);

    /// The character's damage; a hit that leaves it alive turns it to the opponent when
    /// faceEnemyIfGotShoot.
    bool Damage(Core::DamageData data) override;
    /// Health's revival, "Revive", no knock-back left.
    void Revive(bool full) override;
    bool IsPlayer() const override { return true; }
    /// The motor's velocity.
    Engine::Vec3 CurrentVelocity() const override;
    void StartNextRound() override;
    /// Replaces or adds to the knock-back velocity (others may push the player too).
    void NockBack(Engine::Vec3 velocity) override;
    void AddNockBackVelocity(Engine::Vec3 velocity) override;
    /// Placed at the spawn point's position and rotation at once.
    void ReSpawn(Core::LevelSpawnPoint* spawnPoint) override;
    /// "Win" and facing the movement.
    void WinRound() override;
    void WinGame() override;
    /// Shows the win camera.
    void EndGame() override;
    /// "Dash"; rolls along the latest movement direction, starting over during a roll.
    void Roll() override;
    void EndRoll() override;

protected:
    /// The character's death, then no movement and the motor's base velocity zero.
    void Die() override;
    /// FaceEnemy while the opponent is seen, FaceVelocity otherwise.
    void OnCanSeeTarget(bool canSee) override;
    void OnIsInFireArea(bool inFireArea) override;

private:
    void OnRollButtonPressed();
    /// The camera's forward and right with their y dropped (world axes without a camera).
    void CameraAxes(Engine::Vec3& forward, Engine::Vec3& right);
};

}  // namespace Skirmora::GamePlay
