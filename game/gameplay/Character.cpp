/*
 * Joins the hit points inherited from Health to a fighter's weapon, animation, sound, effects and
 * rounds. OnCreate looks up components and subscribes to their events, and OnStart then reserves
 * pooled objects and takes the round's weapon from the match. A hit enters through Damage, which
 * calls Health::Damage; a killing hit runs Die from inside that call, so the death is announced
 * before Damage goes on to its own effects. Between rounds, RoundEnd stops the fighter and
 * StartNextRound revives and rearms it. Most steps test their component for null, so a fighter may
 * lack some of them.
 */
#include "game/gameplay/Character.h"

#include <algorithm>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/ParticleSystem.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Haptics.h"
#include "engine/render/FloatingNumber.h"
#include "game/combat/FOVIndicator.h"
#include "game/combat/HitEffects.h"
#include "game/combat/Match.h"
#include "game/combat/ProjectilePooler.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponHandler.h"
#include "game/core/GameConstant.h"
#include "game/ui/CharacterWorldUI.h"
#include "game/world/Pickup.h"
#include "kit/core/GameManager.h"
#include "kit/core/SoundManager.h"

namespace Skirmora::GamePlay {

using Core::GameConstant;

void Character::Register(Engine::TypeRegistry& registry) {
    registry.Enum<CharacterRotateType>("CharacterRotateType", {{"FaceVelocity", CharacterRotateType::FaceVelocity},
                                                               {"FaceEnemy", CharacterRotateType::FaceEnemy},
                                                               {"None", CharacterRotateType::None}});
    registry.Component<Character>("Character")
        .Base<Core::Health>()
        .Field("moveSpeed", &Character::moveSpeed)
        .Field("rotateMoveSpeed", &Character::rotateMoveSpeed)
        .Field("rotateLookSpeed", &Character::rotateLookSpeed)
        .Field("animator", &Character::animator)
        .Field("aimOffset", &Character::aimOffset)
        .Field("allWeapons", &Character::allWeapons)
        .Field("profileCamera", &Character::profileCamera)
        .Field("rightFootParticle", &Character::rightFootParticle)
        .Field("leftFootParticle", &Character::leftFootParticle)
        .Field("footstepClips", &Character::footstepClips)
        .Field("deathClip", &Character::deathClip)
        .Field("useDamageNumber", &Character::useDamageNumber)
        .Field("damageNumber", &Character::damageNumber)
        .Field("bloodEffect", &Character::bloodEffect)
        .Field("characterUI", &Character::characterUI)
        .Field("winCamera", &Character::winCamera)
        .Method("RightFoot", &Character::RightFoot)
        .Method("LeftFoot", &Character::LeftFoot);
}

// Null without a handler, so callers have to check the result.
Combat::Weapon* Character::CurrentWeapon() const { return weaponHandler ? weaponHandler->CurrentWeapon() : nullptr; }

Engine::Vec3 Character::MainPoint() const { return GetNode().Position() + Engine::WorldUp; }

// moveSpeed is the scene's value and stays untouched; SetNewSpeed changes only CurrentMoveSpeed,
// which makes this return possible.
void Character::ResetSpeed() { SetNewSpeed(moveSpeed); }

Engine::Vec3 Character::GetDirectionToMainEnemy(bool withY) const {
    if (!_mainEnemy) return Engine::Vec3(0.0f);
    Engine::Vec3 direction = Engine::Normalize(_mainEnemy->GetNode().Position() - GetNode().Position());
    // Flattened after normalising, so the result is shorter than 1 when the heights differ: (0.6,
    // 0.8, 0) becomes (0.6, 0, 0).
    if (!withY) direction.y = 0.0f;
    return direction;
}

Engine::Vec3 Character::GetDirectionToEnemyMainPointFrom(Engine::Vec3 point, bool withY, Engine::Vec3 offset) const {
    if (!_mainEnemy) return Engine::Vec3(0.0f);
    // Aims at the height MainPoint uses, one WorldUp above the enemy's node, shifted by offset.
    // Without withY the result can be shorter than 1, as in GetDirectionToMainEnemy.
    Engine::Vec3 direction = Engine::Normalize(_mainEnemy->GetNode().Position() + Engine::WorldUp + offset - point);
    if (!withY) direction.y = 0.0f;
    return direction;
}

void Character::PlaySound(Engine::AudioClip* clip) {
    // Silent until OnStart has fetched the sound manager, and afterwards too if the world has
    // none.
    if (_soundManager) _soundManager->PlaySfx(clip);
}

void Character::RightFoot() { PlayFootfall(rightFootParticle); }

void Character::LeftFoot() { PlayFootfall(leftFootParticle); }

void Character::PlayFootfall(Engine::ParticleSystem* effect) {
    // At or below FootfallSpeed a step has no effect and no sound, and does not advance the clip
    // counter.
    if (glm::length(CurrentVelocity()) <= FootfallSpeed) return;
    if (effect) effect->Play();
    // Both feet share one counter, so the clips take turns: with three clips the steps play 0, 1,
    // 2, 0.
    if (!footstepClips.empty()) PlaySound(footstepClips[_nextFootstep++ % footstepClips.size()]);
}

void Character::OnCreate() {
    // Looked up before Health::OnCreate, which already raises ONHealthChanged for the initial hit
    // points.
    if (!characterUI) characterUI = GetComponent<UI::CharacterWorldUI>();
    Health::OnCreate();
    if (!animator) animator = GetComponent<Engine::Animator>();
    if (!fovIndicator) fovIndicator = GetComponent<Core::FOVIndicator>();
    if (!weaponHandler) weaponHandler = GetComponent<Combat::WeaponHandler>();
    if (fovIndicator) {
        // The handlers capture this, so the subscriptions are kept in members and OnDisable resets
        // them.
        _canSeeSubscription = fovIndicator->OnCanSeeTarget.Connect([this](bool v) { OnCanSeeTarget(v); });
        _fireAreaSubscription = fovIndicator->OnIsInFireArea.Connect([this](bool v) { OnIsInFireArea(v); });
    }
    if (animator) animator->SetBool(GameConstant::AIsAlive, true);
    if (weaponHandler) {
        _fireSubscription = weaponHandler->OnFire.Connect([this] { OnFire(); });
        _hasBulletsSubscription = weaponHandler->OnHasBulletsChanged.Connect([this](bool v) { OnHasBulletsChanged(v); });
        _fullBulletsSubscription = weaponHandler->OnHasFullBullets.Connect([this] { OnFullBullets(); });
    }
    for (Combat::Weapon* weapon : allWeapons) {
        if (!weapon) {
            Engine::Log::Warning("Character " + Object().Path() + ": an empty entry of allWeapons is skipped");
            continue;
        }
        // Only the first weapon of a type is stored; ChangeWeapon later searches this dictionary.
        if (!WeaponsDictionary.emplace(weapon->WeaponType(), weapon).second)
            Engine::Log::Warning("Character " + Object().Path() + ": a second weapon of type " +
                                 std::string(Combat::WeaponTypeName(weapon->WeaponType())) + " is ignored");
    }
}

bool Character::Damage(Core::DamageData data) {
    // Once the main enemy is dead, hits on this fighter are dropped entirely, so a late projectile
    // cannot take hit points from the survivor.
    if (_mainEnemy && !_mainEnemy->IsAlive()) return false;
    // On a killing hit, Die and the listeners of ONDied have already run when this returns.
    const bool dead = Health::Damage(data);
    if (!dead) {
        if (animator) animator->SetTrigger(GameConstant::ADamage);
        Engine::Haptics::LightImpact();
    }
    if (useDamageNumber) {
        if (damageNumber)
            Engine::FloatingNumber::Spawn(GetWorld(), *damageNumber, MainPoint(), data.DamageAmount);
        else
            Engine::Log::Warning("Character " + Object().Path() + " shows damage numbers but has no damageNumber");
    }
    // Without an attacker there is no direction: the hit effect gets a zero vector, and the
    // knockback and blood are left out.
    if (!data.DamagedFrom) {
        if (auto* effects = GetWorld().Service<Combat::HitEffects>())
            effects->FighterHit(data.DamagePoint, Engine::Vec3(0.0f), data.DamageAmount, dead);
        return dead;
    }
    const Engine::Vec3 from = data.DamagedFrom->Position();
    if (auto* effects = GetWorld().Service<Combat::HitEffects>()) {
        // From the attacker to the point of impact, flattened but not normalised: an attacker at
        // the origin and an impact at (3, 1, 4) give (3, 0, 4).
        Engine::Vec3 along = data.DamagePoint - from;
        along.y = 0.0f;
        effects->FighterHit(data.DamagePoint, along, data.DamageAmount, dead);
    }
    // Away from the attacker; the vertical part is dropped after normalising.
    const Engine::Vec3 away = Engine::Normalize(GetNode().Position() - from);
    const Combat::Weapon* weapon = CurrentWeapon();
    const float k = weapon ? weapon->NockBackVelocity() : 0.0f;
    NockBack(Engine::Vec3(away.x * k, 0.0f, away.z * k));
    if (bloodEffect) {
        // b points from the impact back to the attacker. The effect sits half a unit beyond the
        // impact and faces the attacker: with the attacker at x = 10 and the impact at x = 4, it
        // is placed at x = 3.5, looking along +x.
        const Engine::Vec3 b = Engine::Normalize(from - data.DamagePoint);
        Engine::Node& node = bloodEffect->GetNode();
        node.SetPositionAndRotation(data.DamagePoint - 0.5f * b, Engine::LookRotation(b, Engine::WorldUp, node.Rotation()));
        bloodEffect->Play();
    }
    return dead;
}

void Character::Die() {
    // Runs first, so IsAlive is already false and the receivers on this object have been told when
    // ONDied is raised. An opponent whose main enemy this is ignores hits from here on.
    Health::Die();
    PlaySound(deathClip);
    if (animator) {
        animator->SetTrigger(GameConstant::ADie);
        animator->SetBool(GameConstant::AIsAlive, false);
    }
    // The death notice: raised synchronously here, so the match records the round between
    // the death animation and the hit effects and vibration below.
    ONDied.Raise(*this);
    if (auto* effects = GetWorld().Service<Combat::HitEffects>()) effects->FighterKilled(MainPoint());
    Engine::Haptics::MediumImpact();
}

void Character::SetActive(bool value) {
    _isActive = value;
    if (value) {
        // Activation starts with full magazines.
        if (weaponHandler) weaponHandler->ReloadAllBullets();
        if (animator) animator->SetTrigger(GameConstant::ARevive);
    } else if (animator) {
        // Zeroes the movement parameters, so the animator is not left with the speed of the last
        // active frame.
        animator->SetFloat(GameConstant::ASpeed, 0.0f);
        animator->SetFloat(GameConstant::Z, 0.0f);
        animator->SetFloat(GameConstant::X, 0.0f);
    }
}

void Character::SetRotateType(CharacterRotateType type) {
    _currentCharacterRotateType = type;
    // FaceVelocity and None both clear the parameter; only FaceEnemy sets it.
    if (animator) animator->SetBool(GameConstant::AIsFacingEnemy, type == CharacterRotateType::FaceEnemy);
}

void Character::LoseGame() {
    // Takes back a Win trigger that WinRound may have set and the animator has not used yet.
    if (animator) animator->ResetTrigger(GameConstant::AWin);
}

void Character::SetNewSpeed(float speed) { CurrentMoveSpeed = speed; }

void Character::OnDisable() {
    _canSeeSubscription.Reset();
    _fireAreaSubscription.Reset();
    _fireSubscription.Reset();
    _hasBulletsSubscription.Reset();
    _fullBulletsSubscription.Reset();
}

void Character::ChangeWeapon(Combat::WeaponType type) {
    auto it = WeaponsDictionary.find(type);
    // An unknown type leaves the current weapon and animation controller as they are.
    if (it == WeaponsDictionary.end()) {
        Engine::Log::Warning("Character " + Object().Path() + " has no weapon of type " +
                             std::string(Combat::WeaponTypeName(type)));
        return;
    }
    if (!weaponHandler) return;
    weaponHandler->ChangeWeapon(it->second);
    // Read back from the handler, so the animation controller matches the weapon it really holds.
    Combat::Weapon* weapon = CurrentWeapon();
    if (animator && weapon && weapon->Animator()) animator->SetController(weapon->Animator());
}

void Character::OnFullBullets() {}

void Character::OnHasBulletsChanged(bool /*hasBullets*/) {}

void Character::OnFire() {
    // Recoil straight back, horizontal.
    const Combat::Weapon* weapon = CurrentWeapon();
    if (!weapon) return;
    const Engine::Vec3 f = GetNode().Forward();
    const float r = weapon->NockBackWeaponVelocity();
    // Opposite to the facing direction: forward (0, 0, 1) with a recoil of 2 adds (0, 0, -2).
    AddNockBackVelocity(Engine::Vec3(-f.x * r, 0.0f, -f.z * r));
}

void Character::OnCanSeeTarget(bool /*canSee*/) {}

void Character::OnIsInFireArea(bool inFireArea) {
    // A dead fighter ignores the event, so its attack parameter does not change after death.
    if (IsAlive() && animator) animator->SetBool(animatorParameters.inAttackArea, inFireArea);
}

void Character::ReservePools() {
    // Any fighter may hold any of its weapons while the others hold the same type: room for
    // all of them at once, so that a fight's shots, flashes and damage numbers allocate nothing.
    const size_t fighters = GetWorld().FindComponents<Character>(true).size();
    bool shooter = false;
    for (const Combat::Weapon* w : allWeapons) {
        if (!w) continue;
        // Both are required: a projectile set on a weapon of another fire type reserves nothing.
        if (Engine::Template* p = w->Projectile(); p && w->WeaponFireType() == Combat::WeaponFireType::Shooter) {
            shooter = true;
            // A magazine's worth in flight at once, each shot its BulletsAmount.
            const int flying = std::max(Combat::ProjectilePooler::InitialCount,
                                        std::max(1, w->MAXBullets()) * std::max(1, w->BulletsAmount()));
            // Two fighters, 6 bullets and 3 projectiles a shot make 18 in flight, if InitialCount
            // is not larger; with the one added, that is 2 × 19 = 38. The lower bounds of 1 keep a
            // zero in the weapon data from cancelling the product.
            GetWorld().Reserve(*p, fighters * static_cast<size_t>(flying + 1));
        }
        // Three flashes per fighter for each weapon that has one; two fighters reserve 6.
        if (w->muzzleFlash) GetWorld().Reserve(*w->muzzleFlash, fighters * 3);
    }
    if (useDamageNumber && damageNumber) GetWorld().Reserve(*damageNumber, fighters * 8);
    // Only a fighter with at least one projectile weapon needs a pooler.
    if (shooter && weaponHandler) weaponHandler->EnsurePooler();
}

void Character::OnStart() {
    SetNewSpeed(moveSpeed);
    // Done before the weapon is handed out, so the pools have room before the first shot.
    ReservePools();
    if (Combat::Match* match = GetWorld().Service<Combat::Match>()) ChangeWeapon(match->CurrentRoundWeaponType());
    _soundManager = GetWorld().Service<Lanthorn::Core::SoundManager>();
}

void Character::OnUpdate() {
    // A dead fighter neither regenerates nor refreshes its distance to the enemy, which keeps its
    // last value.
    if (!IsAlive()) return;
    RegenerateHealth(Engine::Time::DeltaTime() * regeneratingHealthPerSec);
    if (_mainEnemy) _getDistanceToMainEnemy = glm::distance(GetNode().Position(), _mainEnemy->GetNode().Position());
}

void Character::OnContactEnter(const Engine::Contact& contact) {
    // The tag is tested first, so contacts with other objects end before the component lookup.
    if (!contact.otherObject || !contact.otherObject->CompareTag("Pickup")) return;
    if (auto* pickup = contact.otherObject->GetComponent<World::Pickup>()) pickup->Pick(*this);
}

void Character::NockBack(Engine::Vec3 /*velocity*/) {}

void Character::AddNockBackVelocity(Engine::Vec3 /*velocity*/) {}

void Character::OnKillEnemy() { OnKilledEnemy.Raise(); }

void Character::ReSpawn(Core::LevelSpawnPoint* /*spawnPoint*/) {}

void Character::WinRound() {
    if (animator) animator->SetTrigger(GameConstant::AWin);
}

void Character::WinGame() {
    // Comes before the victory parameters: it stops the movement animation and, being a
    // deactivation, sets no Revive trigger.
    SetActive(false);
    if (animator) {
        animator->SetTrigger(GameConstant::AWin);
        animator->SetFloat(GameConstant::AMatchWon, 1.0f);  // the victory's match clip
        // Cleared by hand, because OnIsInFireArea changes it only when the field of view raises
        // its event.
        animator->SetBool(GameConstant::AIsInAttackArea, false);
    }
    if (characterUI) characterUI->HideUI();
}

void Character::RoundEnd() {
    // Withdraws a Dash trigger still pending, so that a roll asked for at the last moment does not
    // play after the round.
    EndRoll();
    SetActive(false);
}

void Character::StartNextRound() {
    if (animator) animator->SetTrigger(GameConstant::ARevive);
    // Fills up the survivor as well as the loser, and raises ONIsAlive(true) for both.
    Revive(true);
    // Reads the match's current type, so the match must have moved on to the new round's weapon
    // before this call.
    if (Combat::Match* match = GetWorld().Service<Combat::Match>()) ChangeWeapon(match->CurrentRoundWeaponType());
    SetRotateType(CharacterRotateType::FaceVelocity);
}

void Character::ActivateProfileCamera(bool value) {
    if (profileCamera) profileCamera->SetActive(value);
}

void Character::EndGame() {}

void Character::Roll() {
    if (animator) animator->SetTrigger(GameConstant::ADash);
}

void Character::EndRoll() {
    if (animator) animator->ResetTrigger(GameConstant::ADash);
}

}  // namespace Skirmora::GamePlay
