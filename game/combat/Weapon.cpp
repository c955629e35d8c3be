/*
 * Holds one weapon's attack numbers for others to read, plays its own fire effects and keeps its
 * type's progress in the preference store. Fire makes the effects alone: it launches no projectile
 * and checks neither rate nor ammunition, which is left to the caller. Level and experience are
 * not cached here; each read or write goes to the store under a key built from the weapon type, so
 * weapons of one type see each other's gains at once.
 */
#include "game/combat/Weapon.h"

#include <algorithm>
#include <string_view>

#if __has_include("engine/audio/AudioClip.h")
#include "engine/audio/AudioClip.h"
// Set when the audio header is present. Without it the two clip fields are not registered and keep
// their null default.
#define SKIRMORA_HAS_AUDIO 1
#endif
#include "engine/core/Animator.h"
#include "engine/core/Node.h"
#include "engine/core/ParticleSystem.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Effect.h"
#include "engine/ui/Picture.h"
#include "game/core/GameConstant.h"

namespace Skirmora::Combat {

void Weapon::Register(Engine::TypeRegistry& registry) {
    registry.Enum("WeaponType", WeaponTypeNames);
    registry.Enum<Combat::WeaponFireType>("WeaponFireType",
                                          {{"Shooter", WeaponFireType::Shooter}, {"Melee", WeaponFireType::Melee}});
    registry.Component<Weapon>("Weapon")
        .Field("body", &Weapon::body)
        .Field("weaponFireType", &Weapon::weaponFireType)
        .Field("attackAngle", &Weapon::attackAngle)
        .Field("attackRadius", &Weapon::attackRadius)
        .Field("minAttackRadius", &Weapon::minAttackRadius)
        .Field("attackRate", &Weapon::attackRate)
        .Field("firePoint", &Weapon::firePoint)
        .Field("defaultAttackDistance", &Weapon::defaultAttackDistance)
        .Field("nockBackVelocity", &Weapon::nockBackVelocity)
        .Field("nockBackWeaponVelocity", &Weapon::nockBackWeaponVelocity)
        .Field("maxBullets", &Weapon::maxBullets)
        .Field("reloadAmountPerSec", &Weapon::reloadAmountPerSec)
        .Field("reloadBulletsDuration", &Weapon::reloadBulletsDuration)
        .Field("weaponType", &Weapon::weaponType)
        .Field("bulletsAmount", &Weapon::bulletsAmount)
        .Field("bulletSpread", &Weapon::bulletSpread)
        .Field("weaponImage", &Weapon::weaponImage)
        .Field("animator", &Weapon::animator)
        .Field("weaponAnimator", &Weapon::weaponAnimator)
        .Field("projectile", &Weapon::projectile)
        .Field("damageAmount", &Weapon::damageAmount)
        .Field("projectileSpeed", &Weapon::projectileSpeed)
        .Field("muzzleEffect", &Weapon::muzzleEffect)
        .Field("muzzleFlash", &Weapon::muzzleFlash)
        .Field("flashPoint", &Weapon::flashPoint)
#ifdef SKIRMORA_HAS_AUDIO
        .Field("fireClip", &Weapon::fireClip)
        .Field("projectileHitClip", &Weapon::projectileHitClip)
#endif
        ;
}

void Weapon::OnCreate() {
    // A controller set in the scene wins; if the object has none either, the pointer stays null
    // and Fire skips the trigger.
    if (!weaponAnimator) weaponAnimator = GetComponent<Engine::Animator>();
}

// Has to spell the key exactly as StoreKey does below, or a caller using this string would look up
// a different entry.
std::string Weapon::LevelKey() const { return std::string(WeaponTypeName(weaponType)) + "Level"; }

std::string Weapon::ExperienceKey() const { return std::string(WeaponTypeName(weaponType)) + "Experience"; }

namespace {
// A weapon's store key ("<type>Level", "<type>Experience") on the stack: read and written
// during a fight, and longer than a short string's inline storage.
class StoreKey {
public:
    StoreKey(WeaponType type, std::string_view suffix) {
        const std::string_view name = WeaponTypeName(type);
        // A long name is cut so that the suffix fits whole: "Experience" takes 10 of the 64
        // characters and leaves 54 for the name. The suffix itself must not exceed 64, or the
        // subtraction would wrap around.
        _size = std::min(name.size(), sizeof _text - suffix.size());
        std::copy_n(name.data(), _size, _text);
        std::copy_n(suffix.data(), suffix.size(), _text + _size);
        _size += suffix.size();
    }
    // The view points into this object and has no terminating zero. A temporary StoreKey passed as
    // an argument lives until the full call ends, which is long enough for the store functions
    // here.
    operator std::string_view() const { return {_text, _size}; }

private:
    char _text[64];
    size_t _size = 0;
};
}  // namespace

// Levels count from 1, so a type that was never stored reads as level 1 and its first upgrade
// stores 2.
int Weapon::WeaponLevel() const { return Engine::Prefs::GetInt(GetWorld(), StoreKey(weaponType, "Level"), 1); }

int Weapon::WeaponExperience() const {
    return Engine::Prefs::GetInt(GetWorld(), StoreKey(weaponType, "Experience"), 0);
}

void Weapon::OnEquip(WeaponHandler* /*weaponHandler*/) { Object().SetActive(true); }

void Weapon::OnUnEquip() { Object().SetActive(false); }

void Weapon::Fire() {
    if (muzzleEffect) muzzleEffect->Play();
    // The flash needs a template and a place; with neither flashPoint nor firePoint set it is
    // skipped, and the other effects still play.
    if (Engine::Node* at = flashPoint ? flashPoint : firePoint; muzzleFlash && at)
        Engine::Effect::Spawn(GetWorld(), *muzzleFlash, at->Position(), at->Forward());
    if (weaponAnimator) weaponAnimator->SetTrigger(Core::GameConstant::AFire);
    // Hides the axe in the hand for a moment, as if it had left with the throw; other types keep
    // their body visible.
    if (weaponType == WeaponType::Axe) StartSequence(ShowAndHide());
}

void Weapon::AddExperience(int amount) {
    int total = WeaponExperience() + amount;
    // With 80 stored, adding 50 gives 130: one level up and 30 kept. With 20 stored, adding 250
    // gives 270: still one level, and 170 is stored for the next call to draw on.
    if (total >= ExperiencePerLevel) {
        UpgradeLevel();
        total -= ExperiencePerLevel;
    }
    Engine::Prefs::SetInt(GetWorld(), StoreKey(weaponType, "Experience"), total);
}

// Leaves experience alone; AddExperience subtracts the level's cost and stores the rest.
void Weapon::UpgradeLevel() { Engine::Prefs::SetInt(GetWorld(), StoreKey(weaponType, "Level"), WeaponLevel() + 1); }

// Each throw runs its own copy; every copy shows the body when it ends.
Engine::Sequence Weapon::ShowAndHide() {
    if (body) body->SetActive(false);
    // The wait is spread over frames, so Fire's caller is not held up for the 0.25 seconds.
    co_await Engine::WaitSeconds(AxeHiddenSeconds);
    if (body) body->SetActive(true);
}

}  // namespace Skirmora::Combat
