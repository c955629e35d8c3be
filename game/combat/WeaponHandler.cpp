/*
 * Runs one character's attacks from a per-frame update that does nothing until ChangeWeapon has
 * supplied a weapon. Two flags, fed by the indicator's events, steer the disc colours and gate the
 * attack. An attack resets the timer, uses a bullet, then either damages the opponent or launches
 * projectiles from the pool, and raises its events last. The fired-bullet count is shared by the
 * attack, the reload timer and the public refill calls.
 */
#include "game/combat/WeaponHandler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Haptics.h"
#include "engine/render/Disc.h"
#include "game/combat/FOVIndicator.h"
#include "game/combat/Fighter.h"
#include "game/combat/Projectile.h"
#include "game/combat/ProjectilePooler.h"
#include "game/combat/Weapon.h"
#include "game/core/GameConstant.h"
#include "kit/core/GameManager.h"
#include "kit/core/SoundManager.h"

namespace Skirmora::Combat {

namespace {

constexpr float Pi = 3.14159265358979f;
/// Spread of the opponent's lead time, seconds either way.
constexpr float LeadJitterSeconds = 0.06f;
/// Melee damage factor of the player.
constexpr float PlayerMeleeFactor = 1.5f;
constexpr Engine::Color Clear{0.0f, 0.0f, 0.0f, 0.0f};

// Moves the fraction f of the remaining gap. The cap keeps a long frame from overshooting: at 10
// per second, a 0.15 s frame gives 1.5, which is held to 1 and lands on the target.
Engine::Color Ease(Engine::Color from, Engine::Color to, float f) { return from + (to - from) * std::min(f, 1.0f); }

}  // namespace

void WeaponHandler::Register(Engine::TypeRegistry& registry) {
    registry.Component<WeaponHandler>("WeaponHandler")
        .Field("character", &WeaponHandler::character)
        .Field("fovIndicator", &WeaponHandler::fovIndicator)
        .RequiredField("projectilePoolerPrefab", &WeaponHandler::projectilePoolerPrefab,
                       [](Engine::Template* const& pool) -> std::string {
                           // An empty text accepts the template. EnsurePooler relies on this check
                           // when it uses the pool component without testing it.
                           if (pool->RootHas<ProjectilePooler>()) return "";
                           return "pool template " + pool->Name() + " has no ProjectilePooler on its own object";
                       })
        .Field("disc", &WeaponHandler::disc)
        .Field("attackDisc", &WeaponHandler::attackDisc)
        .Field("areaDisc", &WeaponHandler::areaDisc)
        .Field("defaultDiscThickness", &WeaponHandler::defaultDiscThickness)
        .Field("fireDiscThickness", &WeaponHandler::fireDiscThickness)
        .Field("discThicknessBlendSpeed", &WeaponHandler::discThicknessBlendSpeed)
        .Field("useBullets", &WeaponHandler::useBullets)
        .Field("mainDiscColor", &WeaponHandler::mainDiscColor)
        .Field("inAttackRangeColor", &WeaponHandler::inAttackRangeColor)
        .Field("canSeeTargetColor", &WeaponHandler::canSeeTargetColor)
        .Field("inAttackRangeColorAttackDisc", &WeaponHandler::inAttackRangeColorAttackDisc);
}

int WeaponHandler::MaxBullets() const { return _currentWeapon ? _currentWeapon->MAXBullets() : 0; }

// Falls below zero when more bullets are out than the present weapon's magazine holds, since a
// weapon change keeps the fired count.
int WeaponHandler::RemainingBullets() const { return MaxBullets() - _firedBullets; }

void WeaponHandler::OnCreate() {
    // References set in the scene win over the lookup. This has to come before the subscriptions,
    // which go through the indicator.
    if (!fovIndicator) fovIndicator = GetComponent<Core::FOVIndicator>();
    if (!character) character = GetComponent<Fighter>();
    if (fovIndicator) {
        _fireAreaSubscription = fovIndicator->OnIsInFireArea.Connect([this](bool value) { _isInFireArea = value; });
        _seeSubscription = fovIndicator->OnCanSeeTarget.Connect([this](bool value) { _canSeeTarget = value; });
    }
    _hasBullets = true;
    // Kept before any fading starts, as the colour UpdateDiscs eases back to when the opponent is
    // out of sight.
    if (areaDisc) _areaDiscOuterColor = areaDisc->outerColor;
}

void WeaponHandler::OnStart() { _soundManager = GetWorld().Service<Lanthorn::Core::SoundManager>(); }

void WeaponHandler::OnDisable() {
    // Both callbacks capture this handler, so they must not outlive it.
    _fireAreaSubscription.Reset();
    _seeSubscription.Reset();
}

void WeaponHandler::OnDestroy() {
    // The pool lives as long as its handler.
    if (_currentProjectilePooler) {
        // The link is cut before the pool is destroyed, so the pool is not left pointing at a
        // handler that is going away.
        _currentProjectilePooler->SetHandler(nullptr);
        GetWorld().Destroy(_currentProjectilePooler->Object());
    }
    _currentProjectilePooler = nullptr;
}

void WeaponHandler::ForgetPooler(ProjectilePooler* pooler) {
    // The comparison lets a pool other than the current one go without losing the current one.
    // Once the pointer is cleared, the next EnsurePooler call builds a new pool.
    if (_currentProjectilePooler == pooler) _currentProjectilePooler = nullptr;
}

ProjectilePooler* WeaponHandler::EnsurePooler() {
    if (!_currentProjectilePooler) {
        // The template is required and carries the pool on its own object, both checked at
        // load; a loaded template builds without fail.
        Engine::SceneObject* poolObject = GetWorld().Instantiate(*projectilePoolerPrefab, nullptr);
        _currentProjectilePooler = poolObject->GetComponent<ProjectilePooler>();
        _currentProjectilePooler->SetHandler(this);
    }
    return _currentProjectilePooler;
}

// The old weapon is released before the new one is equipped, and a shooter's pool is ready before
// listeners hear of the change. Fired bullets and reload progress carry over. A null weapon leaves
// everything as it was.
void WeaponHandler::ChangeWeapon(Weapon* newWeapon) {
    if (!newWeapon) {
        Engine::Log::Warning("WeaponHandler " + Object().Path() + ": no weapon to change to");
        return;
    }
    if (_currentWeapon) _currentWeapon->OnUnEquip();
    _currentWeapon = newWeapon;
    _currentWeapon->OnEquip(this);

    if (_currentWeapon->WeaponFireType() == WeaponFireType::Shooter) {
        EnsurePooler()->Setup(_currentWeapon->Projectile());
    }

    OnWeaponChanged.Raise(_currentWeapon);

    // Half the cone in radians, laid out either side of zero: 90 degrees gives about -0.785 to
    // 0.785.
    const float half = _currentWeapon->AttackAngle() * Pi / 180.0f * 0.5f;
    for (Engine::Disc* d : {disc, attackDisc}) {
        if (!d) continue;
        d->SetAngles(-half, half);
        // The cone disc keeps this radius, while UpdateDiscs moves the range disc on from it.
        d->radius = _currentWeapon->AttackRadius();
    }
    // Counts as ready for any attack interval up to 100 seconds.
    _fireTimer = ReadyFireTimer;
}

void WeaponHandler::ReloadAllBullets() {
    _reloadTimer = 0.0f;
    _firedBullets = 0;
    OnBulletsChanged.Raise();
}

// Progress towards the next bullet starts over. With nothing fired the count stays at 0, and the
// full-magazine event is still raised.
void WeaponHandler::AddBullet() {
    _reloadTimer = 0.0f;
    _firedBullets = std::max(_firedBullets - 1, 0);
    OnBulletsChanged.Raise();
    if (_firedBullets <= 0) OnHasFullBullets.Raise();
}

bool WeaponHandler::IsInAttackRadius() const {
    // Both limits are exclusive: with distances 1 and 5, an opponent at exactly 5 is out of reach.
    if (!_currentWeapon || !character || !character->MainEnemy()) return false;
    const float d = glm::distance(GetNode().Position(), character->MainEnemy()->GetNode().Position());
    return _currentWeapon->MINAttackRadius() < d && d < _currentWeapon->AttackRadius();
}

bool WeaponHandler::CanFire() const {
    if (!character || !character->IsAlive()) return false;
    Fighter* enemy = character->MainEnemy();
    if (!enemy || !enemy->IsAlive()) return false;
    // Also fails without a weapon, so the weapon can be used on the next line.
    if (!IsInAttackRadius()) return false;
    return !useBullets || _firedBullets < _currentWeapon->MAXBullets();
}

void WeaponHandler::OnUpdate() {
    if (!_currentWeapon) return;
    const float dt = Engine::Time::DeltaTime();
    UpdateDiscs(dt);
    if (useBullets) UpdateBullets(dt);
    // AttackRate is an interval in seconds, not attacks per second. At 0.5 with 0.2 s frames the
    // timer reads 0.2, 0.4, 0.6 and the attack comes on the third frame; the extra 0.1 is dropped
    // by the reset in Fire.
    if (_fireTimer < _currentWeapon->AttackRate()) _fireTimer += dt;
    // The flag is only as fresh as the indicator's last event, so CanFire tests life, distance and
    // bullets again on the spot.
    if (_isInFireArea && _fireTimer >= _currentWeapon->AttackRate() && CanFire()) Fire();
}

void WeaponHandler::UpdateDiscs(float dt) {
    const float f = dt * DiscEaseRate;
    if (disc) {
        // Follows the opponent while seen and otherwise shrinks or grows to the weapon's minimum
        // distance. Gaps of 0.1 or less are left alone, so the disc rests close to the target
        // rather than exactly on it.
        const float target = _canSeeTarget && character ? character->GetDistanceToMainEnemy()
                                                        : _currentWeapon->MINAttackRadius();
        if (std::fabs(disc->radius - target) > 0.1f) disc->radius += (target - disc->radius) * std::min(f, 1.0f);

        const Engine::Color color = _canSeeTarget && _isInFireArea ? inAttackRangeColor
                                    : _canSeeTarget                ? canSeeTargetColor
                                                                   : mainDiscColor;
        disc->color = Ease(disc->color, color, f);

        // Unlike the eased values, thickness returns at a constant rate, and the clamp stops it at
        // the target. With the default 0.1, 0.25 and rate 10, frames of 0.01 s give 0.2 and then
        // 0.25.
        if (std::fabs(disc->thickness - defaultDiscThickness) > 0.01f) {
            const float step = dt * discThicknessBlendSpeed;
            const float delta = defaultDiscThickness - disc->thickness;
            disc->thickness += std::clamp(delta, -step, step);
        }
    }
    if (attackDisc) {
        // Shown only while the opponent is seen but not yet in the fire area; otherwise it fades
        // to transparent.
        const Engine::Color outer = _canSeeTarget && !_isInFireArea ? inAttackRangeColorAttackDisc : Clear;
        attackDisc->outerColor = Ease(attackDisc->outerColor, outer, f);
    }
    if (areaDisc) areaDisc->outerColor = Ease(areaDisc->outerColor, _canSeeTarget ? Clear : _areaDiscOuterColor, f);
}

void WeaponHandler::UpdateBullets(float dt) {
    // Ten bullets fired and then a magazine of 6 gives -4, which counts as empty until five
    // bullets have come back.
    const int remaining = _currentWeapon->MAXBullets() - _firedBullets;
    if (remaining > 0 && !_hasBullets) {
        _hasBullets = true;
        OnHasBulletsChanged.Raise(true);
    } else if (remaining == 0) {
        _hasBullets = false;
        OnHasBulletsChanged.Raise(false);
    } else if (remaining < 0 && _hasBullets) {
        _hasBullets = false;
        OnHasBulletsChanged.Raise(false);
    }
    if (_firedBullets > 0) {
        // The amount per second scales the clock: at 2 with a duration of 1, a bullet returns
        // after just over half a second. At most one returns per frame, and the event then reports
        // the timer AddBullet has set to 0.
        _reloadTimer += dt * _currentWeapon->ReloadAmountPerSec();
        if (_reloadTimer > _currentWeapon->ReloadBulletsDuration()) AddBullet();
        OnReloadTimerChanged.Raise(_reloadTimer);
    }
}

// Expects CanFire to have passed in the same frame: weapon, character and opponent are used
// without a full check.
void WeaponHandler::Fire() {
    _fireTimer = 0.0f;
    _firedBullets += 1;
    if (disc) disc->thickness = fireDiscThickness;
    _currentWeapon->Fire();
    if (character && character->Animator()) character->Animator()->SetTrigger(Core::GameConstant::AFire);

    Fighter* enemy = character->MainEnemy();
    if (_currentWeapon->WeaponFireType() == WeaponFireType::Melee) {
        // The indicator checks only every 0.15 s: cover that has come between since then
        // still stops the strike.
        const bool clear = !fovIndicator || fovIndicator->IsInSight(*enemy);
        // A strike that is blocked or out of reach deals no damage but still costs the interval
        // and a bullet, and still plays its animation and sound.
        if (clear && character->GetDistanceToMainEnemy() <= _currentWeapon->AttackRadius()) {
            const float factor = character->IsPlayer() ? PlayerMeleeFactor : 1.0f;
            // Formed in double and held to the int range: a huge amount must not wrap round.
            const double scaled = static_cast<double>(_currentWeapon->DamageAmount()) * factor;
            // The cast drops the fraction: 15 from the player becomes 22.5 and lands as 22.
            const int amount = static_cast<int>(std::clamp(scaled, static_cast<double>(std::numeric_limits<int>::min()),
                                                           static_cast<double>(std::numeric_limits<int>::max())));
            enemy->Damage(Core::DamageData(amount, &GetNode(), enemy->GetNode().Position() + Engine::WorldUp,
                                           Core::DamageRate::None, false));
        }
    } else {
        FireProjectiles();
    }

    if (_soundManager) _soundManager->PlaySfx(_currentWeapon->FireClip());
    OnFire.Raise();
    OnBulletsChanged.Raise();
    Engine::Haptics::LightImpact();
}

// Lead and spread are worked out once per attack, so all its projectiles are launched from one
// point with one direction.
void WeaponHandler::FireProjectiles() {
    Fighter* enemy = character->MainEnemy();
    const Engine::Vec3 p =
        _currentWeapon->FirePoint() ? _currentWeapon->FirePoint()->Position() : character->MainPoint();

    // The opponent aims where the player will be when the shot arrives, give or take.
    const float r = Engine::Random::Range(-LeadJitterSeconds, LeadJitterSeconds);
    Engine::Vec3 offset{0.0f};
    if (!character->IsPlayer()) {
        const float speed = _currentWeapon->ProjectileSpeed();
        // Flight time plus jitter: 10 units at speed 20 gives 0.5 s, so 0.44 to 0.56, and an
        // opponent moving at 4 is led by 1.76 to 2.24 units. Zero speed would divide by zero and
        // leaves the jitter alone.
        const float t = (speed > 0.0f ? character->GetDistanceToMainEnemy() / speed : 0.0f) + r;
        offset = enemy->CurrentVelocity() * t;
    }
    Engine::Vec3 dir = character->GetDirectionToEnemyMainPointFrom(p, true, offset);

    const Engine::Vec2 c = Engine::Random::InsideUnitCircle();
    const float spread = _currentWeapon->BulletSpread();
    // A spread of 0.1 shifts x and y by up to 0.1 each; z is left as it is.
    dir = Engine::Vec3(dir.x + c.x * spread, dir.y + c.y * spread, dir.z);

    // The pool may have been destroyed and forgotten since the weapon was equipped; the attack
    // then goes on without projectiles.
    if (!_currentProjectilePooler) return;
    for (int i = 0; i < _currentWeapon->BulletsAmount(); ++i) {
        Projectile* projectile = _currentProjectilePooler->SpawnProjectile(p, Engine::QuatIdentity);
        if (!projectile) return;
        Engine::Node& node = projectile->GetNode();
        node.SetRotation(Engine::LookRotation(dir, Engine::WorldUp, node.Rotation()));
        projectile->SetOwner(character, _currentWeapon);
    }
}

}  // namespace Skirmora::Combat
