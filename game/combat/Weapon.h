#pragma once
// A weapon on its own scene object under a character's hand: the numbers of an attack as
// scene data, its own fire effects, and the weapon type's level and experience, which live
// in the preference store and are shared by every weapon of that type.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"
#include "game/combat/WeaponType.h"

namespace Engine {
class Animator;
class AnimatorController;
class AudioClip;
class Picture;
class Node;
class ParticleSystem;
class SceneObject;
class Template;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Combat {

class WeaponHandler;

class Weapon : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Experience that makes one level.
    static constexpr int ExperiencePerLevel = 100;
    /// Seconds an axe's body stays hidden after a throw.
    static constexpr float AxeHiddenSeconds = 0.25f;

    // Scene data, tuned per weapon.
    /// The visible model; an axe hides it briefly after each throw.
    Engine::SceneObject* body = nullptr;
    Combat::WeaponFireType weaponFireType = Combat::WeaponFireType::Shooter;
    /// Full width of the attack cone, degrees.
    float attackAngle = 45.0f;
    /// Longest attack distance, world units.
    float attackRadius = 10.0f;
    /// No attack at this distance or closer, world units.
    float minAttackRadius = 2.0f;
    /// Least seconds between two attacks.
    float attackRate = 0.3f;
    /// Where projectiles start.
    Engine::Node* firePoint = nullptr;
    /// Distance the opponent keeps from its target while following it, world units.
    float defaultAttackDistance = 4.0f;
    /// Push given to a character hit while this is its weapon, units per second.
    float nockBackVelocity = 4.0f;
    /// Recoil given to the owner on each attack, units per second.
    float nockBackWeaponVelocity = 4.0f;
    /// Magazine size.
    int maxBullets = 5;
    /// Growth of the reload timer per second.
    float reloadAmountPerSec = 0.5f;
    /// The reload timer must exceed this to return one bullet.
    float reloadBulletsDuration = 1.0f;
    Combat::WeaponType weaponType = Combat::WeaponType::AR;
    /// Projectiles per attack.
    int bulletsAmount = 1;
    /// Scale of the random deviation of an attack's direction.
    float bulletSpread = 2.0f;
    /// The picture on weapon cards (a "pictures/..." asset).
    Engine::Picture* weaponImage = nullptr;
    /// Animation set the character uses while holding this weapon.
    Engine::AnimatorController* animator = nullptr;
    /// The weapon's own animation controller; taken from its object when unset; optional.
    Engine::Animator* weaponAnimator = nullptr;
    /// What a Shooter weapon fires.
    Engine::Template* projectile = nullptr;
    /// Hit points one hit takes.
    int damageAmount = 20;
    /// Units per second.
    float projectileSpeed = 25.0f;
    /// Played on each attack; optional.
    Engine::ParticleSystem* muzzleEffect = nullptr;
    /// An effect copied at the fire point on each attack, facing along it (the flash); optional.
    Engine::Template* muzzleFlash = nullptr;
    /// Where the flash shows instead of the fire point: the muzzle of the held model (looks
    /// only; shots leave from the fire point); optional.
    Engine::Node* flashPoint = nullptr;
    Engine::AudioClip* fireClip = nullptr;
    Engine::AudioClip* projectileHitClip = nullptr;

    Engine::Picture* WeaponImage() const { return weaponImage; }
    Combat::WeaponFireType WeaponFireType() const { return weaponFireType; }
    Engine::AudioClip* FireClip() const { return fireClip; }
    Engine::AudioClip* ProjectileHitClip() const { return projectileHitClip; }
    float AttackAngle() const { return attackAngle; }
    float AttackRadius() const { return attackRadius; }
    Engine::Template* Projectile() const { return projectile; }
    float AttackRate() const { return attackRate; }
    Engine::Node* FirePoint() const { return firePoint; }
    float MINAttackRadius() const { return minAttackRadius; }
    int DamageAmount() const { return damageAmount; }
    float NockBackWeaponVelocity() const { return nockBackWeaponVelocity; }
    float NockBackVelocity() const { return nockBackVelocity; }
    float DefaultAttackDistance() const { return defaultAttackDistance; }
    float ProjectileSpeed() const { return projectileSpeed; }
    float BulletSpread() const { return bulletSpread; }
    Engine::AnimatorController* Animator() const { return animator; }
    float ReloadBulletsDuration() const { return reloadBulletsDuration; }
    float ReloadAmountPerSec() const { return reloadAmountPerSec; }
    int MAXBullets() const { return maxBullets; }
    int BulletsAmount() const { return bulletsAmount; }
    Combat::WeaponType WeaponType() const { return weaponType; }

    /// The type's stored level, 1 when never stored. Read afresh on every call.
    int WeaponLevel() const;
    /// The type's stored experience towards the next level, 0 when never stored.
    int WeaponExperience() const;
    /// Preference keys of this weapon's type: name + "Level", name + "Experience".
    std::string LevelKey() const;
    std::string ExperienceKey() const;

    /// Shows the weapon's object (the handler is not used).
    void OnEquip(WeaponHandler* weaponHandler);
    /// Hides the weapon's object.
    void OnUnEquip();
    /// The weapon's own effects of one attack: muzzle effect, the weapon animator's "Fire",
    /// and for an axe the body hidden for AxeHiddenSeconds of game time.
    void Fire();
    /// Adds experience; reaching ExperiencePerLevel raises the level by one and keeps the
    /// rest, at most one level per call (a larger rest is paid on the next call).
    void AddExperience(int amount);

protected:
    void OnCreate() override;

private:
    void UpgradeLevel();
    Engine::Sequence ShowAndHide();
};

}  // namespace Skirmora::Combat
