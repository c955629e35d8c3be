/*
 * Sets the speed parameter each time the fire state is entered, from the weapon held at that
 * moment: 2 for melee, 1 for a shooter or when no handler or weapon is found.
 */
#include "game/combat/WeaponFireAnimation.h"

#include "engine/core/SceneObject.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponHandler.h"
#include "game/core/GameConstant.h"

namespace Skirmora::GamePlay {

void WeaponFireAnimation::Register() { Engine::AnimatorStateBehaviour::Register<WeaponFireAnimation>(Name); }

void WeaponFireAnimation::OnStateEnter(Engine::Animator& animator, float /*normalizedTime*/) {
    // Looked up once and kept; a failed lookup is tried again at the next entry.
    if (!_weaponHandler) _weaponHandler = animator.GetComponent<Combat::WeaponHandler>();
    const Combat::Weapon* weapon = _weaponHandler ? _weaponHandler->CurrentWeapon() : nullptr;
    const bool melee = weapon && weapon->WeaponFireType() == Combat::WeaponFireType::Melee;
    animator.SetFloat(Core::GameConstant::AFireSpeed, melee ? MeleeFireSpeed : DefaultFireSpeed);
}

}  // namespace Skirmora::GamePlay
