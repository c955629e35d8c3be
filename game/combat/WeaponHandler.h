#pragma once
// Decides and performs every attack of one character: each frame it eases its three discs,
// returns bullets by the reload timer, counts down the attack interval and attacks while
// the field-of-view indicator reports the opponent in the fire area. Melee weapons damage
// the opponent directly; shooter weapons launch pooled projectiles with lead and spread.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace Engine {
class Disc;
class Template;
class TypeRegistry;
}  // namespace Engine

namespace Lanthorn::Core {
class SoundManager;
}
namespace Skirmora::Core {
class FOVIndicator;
}

namespace Skirmora::Combat {

class Fighter;
class ProjectilePooler;
class Weapon;

class WeaponHandler : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Attack timer after a weapon change: ready at once.
    static constexpr float ReadyFireTimer = 100.0f;
    /// Easing factor of the discs' radius and colours per second of game time.
    static constexpr float DiscEaseRate = 10.0f;

    // Scene data.
    /// Taken from the same object when unset.
    Fighter* character = nullptr;
    /// Taken from the same object when unset.
    Core::FOVIndicator* fovIndicator = nullptr;
    /// Template of the pool made on the first shooter weapon.
    Engine::Template* projectilePoolerPrefab = nullptr;
    /// Range disc: a sector as wide as the cone whose radius follows the opponent's distance.
    Engine::Disc* disc = nullptr;
    /// Cone disc: a sector as wide as the cone at the attack radius.
    Engine::Disc* attackDisc = nullptr;
    /// Optional; its outer colour fades out while the opponent is seen.
    Engine::Disc* areaDisc = nullptr;
    float defaultDiscThickness = 0.25f;
    /// Thickness the range disc jumps to on each attack.
    float fireDiscThickness = 0.1f;
    /// Thickness units per second back to rest.
    float discThicknessBlendSpeed = 10.0f;
    /// Whether attacks use up bullets from a magazine.
    bool useBullets = false;
    Engine::Color mainDiscColor{1.0f, 1.0f, 1.0f, 1.0f};
    Engine::Color inAttackRangeColor{1.0f, 0.0f, 0.0f, 1.0f};
    Engine::Color canSeeTargetColor{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
    Engine::Color inAttackRangeColorAttackDisc{1.0f, 0.0f, 0.0f, 1.0f};

    /// An attack happened (after its damage or projectiles and sound).
    Engine::Event<> OnFire;
    /// FiredBullets changed by an attack, a returned bullet or a full reload.
    Engine::Event<> OnBulletsChanged;
    /// The reload timer after this frame's growth.
    Engine::Event<float> OnReloadTimerChanged;
    Engine::Event<Weapon*> OnWeaponChanged;
    Engine::Event<bool> OnHasBulletsChanged;
    /// A returned bullet filled the magazine.
    Engine::Event<> OnHasFullBullets;

    bool HasBullets() const { return _hasBullets; }
    /// Bullets used and not yet returned; one more with every attack.
    int FiredBullets() const { return _firedBullets; }
    Weapon* CurrentWeapon() const { return _currentWeapon; }
    bool UseBullets() const { return useBullets; }
    /// Seconds since the last attack, up to the attack interval.
    float FireTimer() const { return _fireTimer; }
    float ReloadTimer() const { return _reloadTimer; }
    Fighter* Character() const { return character; }
    /// 0 without a weapon.
    int MaxBullets() const;
    int RemainingBullets() const;
    bool HasLessBulletsThanMax() const { return RemainingBullets() < MaxBullets(); }
    /// This handler's pool; created on the first shooter weapon.
    /// The handler's projectile pool, made now if there is none (it lives as long as the handler).
    ProjectilePooler* EnsurePooler();
    ProjectilePooler* CurrentProjectilePooler() const { return _currentProjectilePooler; }
    bool IsInFireArea() const { return _isInFireArea; }
    bool CanSeeTarget() const { return _canSeeTarget; }

    /// Equips a weapon: the pool set up for a shooter, the discs shaped, ready to attack.
    void ChangeWeapon(Weapon* newWeapon);
    /// Fills the magazine at once.
    void ReloadAllBullets();
    /// Returns one bullet at once.
    void AddBullet();
    /// Both alive, the opponent within the weapon's distances, and a bullet left if counted.
    bool CanFire() const;
    /// MINAttackRadius < distance to the opponent < AttackRadius.
    bool IsInAttackRadius() const;

    /// The pool tells its handler that it is being destroyed.
    void ForgetPooler(ProjectilePooler* pooler);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Fire();
    void FireProjectiles();
    void UpdateDiscs(float dt);
    void UpdateBullets(float dt);

    Engine::Color _areaDiscOuterColor{0.0f};
    ProjectilePooler* _currentProjectilePooler = nullptr;
    float _fireTimer = 0.0f;
    float _reloadTimer = 0.0f;
    bool _isInFireArea = false;
    bool _canSeeTarget = false;
    Lanthorn::Core::SoundManager* _soundManager = nullptr;
    bool _hasBullets = false;
    int _firedBullets = 0;
    Weapon* _currentWeapon = nullptr;

    Engine::Subscription _fireAreaSubscription;
    Engine::Subscription _seeSubscription;
};

}  // namespace Skirmora::Combat
