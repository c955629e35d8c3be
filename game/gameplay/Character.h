#pragma once
// The abstract base of the two fighters (the player and the opponent): its data, who its
// opponent is and where, its facing mode and speed, its weapons keyed by type, and the
// overridable operations that the character's behaviour and the two fighters fill in.
//
// The operations below are declared in their slot order; the fighters override them.
#include <map>
#include <vector>

#include "engine/core/AnimatorParameter.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "game/combat/Fighter.h"
#include "game/combat/WeaponType.h"
#include "game/core/GameConstant.h"

namespace Engine {
class Animator;
class AudioClip;
class ParticleSystem;
class SceneObject;
class Template;
class TypeRegistry;
}  // namespace Engine

namespace Lanthorn::Core {
class SoundManager;
}
namespace Skirmora::Combat {
class Weapon;
class WeaponHandler;
}  // namespace Skirmora::Combat
namespace Skirmora::Core {
class FOVIndicator;
class LevelSpawnPoint;
}  // namespace Skirmora::Core
namespace Skirmora::UI {
class CharacterWorldUI;
}

namespace Skirmora::GamePlay {

class Character : public Combat::Fighter {
public:
    static void Register(Engine::TypeRegistry& registry);

    enum class CharacterRotateType : int32_t {
        FaceVelocity = 0,  // turns towards the direction it moves
        FaceEnemy = 1,     // turns towards its opponent, plus aimOffset
        None = 2,          // its own turning leaves the rotation alone
    };

    /// Yaw added when facing the opponent, degrees (scene data).
    static constexpr float DefaultAimOffset = 10.0f;

    // Scene data.
    std::vector<Combat::Weapon*> allWeapons;
    /// Shown for the player and hidden for the opponent at start; both during round 1's intro.
    Engine::SceneObject* profileCamera = nullptr;
    Engine::ParticleSystem* rightFootParticle = nullptr;
    /// Played when the character dies.
    Engine::AudioClip* deathClip = nullptr;
    Engine::ParticleSystem* leftFootParticle = nullptr;
    /// Footstep sounds, played in turn on each footfall; optional.
    std::vector<Engine::AudioClip*> footstepClips;
    bool useDamageNumber = true;
    /// Floating number template; required while useDamageNumber is set.
    Engine::Template* damageNumber = nullptr;
    Engine::ParticleSystem* bloodEffect = nullptr;
    /// Taken from the same object when unset.
    UI::CharacterWorldUI* characterUI = nullptr;

    /// Raised by OnKillEnemy.
    Engine::Event<> OnKilledEnemy;

protected:
    // Scene data visible to the fighters.
    /// World units per second; CurrentMoveSpeed at start and on ResetSpeed.
    float moveSpeed = 5.0f;
    /// Turn rates (interpolation factor per second) facing the movement or the opponent.
    float rotateMoveSpeed = 10.0f;
    float rotateLookSpeed = 10.0f;
    /// Taken from the same object when unset.
    Engine::Animator* animator = nullptr;
    Core::FOVIndicator* fovIndicator = nullptr;
    float aimOffset = DefaultAimOffset;
    Combat::WeaponHandler* weaponHandler = nullptr;
    Engine::SceneObject* winCamera = nullptr;

    std::map<Combat::WeaponType, Combat::Weapon*> WeaponsDictionary;
    /// The speed in effect.
    float CurrentMoveSpeed = 0.0f;
    /// The animator parameters set every frame, found once per controller.
    struct AnimatorParameters {
        Engine::AnimatorParameter x{Core::GameConstant::X};
        Engine::AnimatorParameter z{Core::GameConstant::Z};
        Engine::AnimatorParameter speed{Core::GameConstant::ASpeed};
        Engine::AnimatorParameter inAttackArea{Core::GameConstant::AIsInAttackArea};
    } animatorParameters;

private:
    bool _isActive = false;
    Character* _mainEnemy = nullptr;
    CharacterRotateType _currentCharacterRotateType = CharacterRotateType::FaceVelocity;
    Lanthorn::Core::SoundManager* _soundManager = nullptr;
    float _getDistanceToMainEnemy = 0.0f;
    size_t _nextFootstep = 0;

    Engine::Subscription _canSeeSubscription;
    Engine::Subscription _fireAreaSubscription;
    Engine::Subscription _fireSubscription;
    Engine::Subscription _hasBulletsSubscription;
    Engine::Subscription _fullBulletsSubscription;

    // Slot order of the overridable calls (the order they are described in): OnCreate,
    // Damage, Die, IsPlayer, CurrentVelocity, SetActive, SetRotateType, LoseGame,
    // SetNewSpeed, OnDisable, ChangeWeapon, OnFullBullets, OnHasBulletsChanged, OnFire,
    // OnCanSeeTarget, OnIsInFireArea, OnStart, OnUpdate, OnContactEnter, NockBack,
    // AddNockBackVelocity, OnKillEnemy, ReSpawn, WinRound, WinGame, RoundEnd,
    // StartNextRound, ActivateProfileCamera, EndGame, Roll, EndRoll.
protected:
    // Creation and start.
    /// characterUI, Health's creation, the animator, indicator and weapon handler from the same object
    /// when unset, their events followed, "IsAlive" set, and allWeapons keyed by type (the
    /// first of a type wins; a repeat is warned about).
    void OnCreate() override;
    /// SetNewSpeed(moveSpeed), the round's weapon, the game manager's sound manager.
    void OnStart() override;
    /// Fills the template pools this fighter's weapons take from in a fight (its start).
    void ReservePools();
    // Frame and lifecycle hooks.
    /// While alive: regeneration, then the distance to MainEnemy.
    void OnUpdate() override;
    /// A trigger volume on an object tagged "Pickup": that object's Pickup is picked by
    /// this character. Any other contact does nothing.
    void OnContactEnter(const Engine::Contact& contact) override;
    /// Removes the weapon handler and field-of-view subscriptions.
    void OnDisable() override;

public:
    /// Whether the character takes part in the current round.
    bool IsActive() const { return _isActive; }
    /// The opponent; set by the fighters at start.
    Character* MainEnemy() const override { return _mainEnemy; }
    void SetMainEnemy(Character* enemy) { _mainEnemy = enemy; }
    CharacterRotateType CurrentCharacterRotateType() const { return _currentCharacterRotateType; }
    /// Distance to MainEnemy as of this frame; kept while dead.
    float GetDistanceToMainEnemy() const override { return _getDistanceToMainEnemy; }

    Engine::Animator* Animator() const override { return animator; }
    Combat::WeaponHandler* WeaponHandler() const override { return weaponHandler; }
    Core::FOVIndicator* FOVIndicator() const { return fovIndicator; }
    /// The weapon handler's current weapon; nullptr until the weapon handler is there.
    Combat::Weapon* CurrentWeapon() const;
    /// Position + (0, 1, 0): where others aim and damage numbers appear.
    Engine::Vec3 MainPoint() const override;
    float CurrentSpeed() const { return CurrentMoveSpeed; }

    /// SetNewSpeed(moveSpeed).
    void ResetSpeed();
    /// Unit direction to MainEnemy; without withY its y is then dropped (not renormalised).
    /// Zero when there is no opponent or it stands on the same spot.
    Engine::Vec3 GetDirectionToMainEnemy(bool withY) const;
    /// Unit direction from point to MainEnemy's position + (0, 1, 0) + offset; without
    /// withY its y is then dropped.
    Engine::Vec3 GetDirectionToEnemyMainPointFrom(Engine::Vec3 point, bool withY, Engine::Vec3 offset) const override;
    /// Plays the clip once through the game manager's sound manager.
    void PlaySound(Engine::AudioClip* clip) override;
    /// Footfall dust and footstep sound from animation events, when moving faster than
    /// FootfallSpeed.
    void RightFoot();
    void LeftFoot();
    static constexpr float FootfallSpeed = 0.3f;

    const std::map<Combat::WeaponType, Combat::Weapon*>& Weapons() const { return WeaponsDictionary; }

    /// Refused (false, no effect) while the opponent is dead. Otherwise Health's damage;
    /// when still alive the "Damage" trigger and a light impact; then, also on a killing
    /// hit, the damage number at MainPoint, the knock-back away from the attacker (the
    /// current weapon's NockBackVelocity) and the blood effect. True when dead.
    bool Damage(Core::DamageData data) override;
    bool IsPlayer() const override = 0;
    /// The character's actual velocity.
    Engine::Vec3 CurrentVelocity() const override = 0;
    /// Stores IsActive; true also refills the weapon handler's magazine and sets "Revive";
    /// false sets "Speed", "Z" and "X" to 0 at once.
    virtual void SetActive(bool value);
    /// Stores the mode and sets "IsFacingEnemy" to (type == FaceEnemy).
    virtual void SetRotateType(CharacterRotateType type);
    /// Resets the trigger "Win".
    virtual void LoseGame();
    virtual void SetNewSpeed(float speed);
    /// Raises OnKilledEnemy.
    void OnKillEnemy() override;
    /// Nothing here (the fighters place themselves).
    virtual void ReSpawn(Core::LevelSpawnPoint* spawnPoint);
    /// Sets the trigger "Win".
    virtual void WinRound();
    /// Inactive, "Win", "IsInAttackArea" false, the world-space interface hidden.
    virtual void WinGame();
    /// EndRoll, then inactive.
    virtual void RoundEnd();
    /// "Revive", Revive(true), the round's weapon, facing the movement.
    virtual void StartNextRound();
    /// Shows or hides the profile camera's object.
    virtual void ActivateProfileCamera(bool value);
    /// Nothing here (the player shows its win camera).
    virtual void EndGame();
    /// Sets the trigger "Dash"; EndRoll resets it.
    virtual void Roll();
    virtual void EndRoll();

protected:
    /// Health's death, "Die" and "IsAlive" false, ONDied raised (the match records the round),
    /// the kill effects and a medium impact.
    void Die() override;
    /// The weapon handler's switch to the weapon of the type (warning when there is none),
    /// then the weapon's animation set on the animator.
    virtual void ChangeWeapon(Combat::WeaponType type);
    virtual void OnFullBullets();
    virtual void OnHasBulletsChanged(bool hasBullets);
    virtual void OnFire();
    virtual void OnCanSeeTarget(bool canSee);
    virtual void OnIsInFireArea(bool inFireArea);
    /// Nothing here (the fighters replace or add to their knock-back).
    virtual void NockBack(Engine::Vec3 velocity);
    virtual void AddNockBackVelocity(Engine::Vec3 velocity);
    void SetCurrentCharacterRotateType(CharacterRotateType type) { _currentCharacterRotateType = type; }

private:
    void PlayFootfall(Engine::ParticleSystem* effect);
};

}  // namespace Skirmora::GamePlay
