#pragma once
// On the fire state of a character's animation assets: entering it sets "FireSpeed" so
// that melee attacks play at double speed.
#include "engine/core/Animator.h"

namespace Skirmora::Combat {
class WeaponHandler;
}

namespace Skirmora::GamePlay {

class WeaponFireAnimation : public Engine::AnimatorStateBehaviour {
public:
    /// Name that animation assets give the behaviour.
    static constexpr const char* Name = "WeaponFireAnimation";
    static constexpr float MeleeFireSpeed = 2.0f;
    static constexpr float DefaultFireSpeed = 1.0f;

    static void Register();

    void OnStateEnter(Engine::Animator& animator, float normalizedTime) override;

private:
    Combat::WeaponHandler* _weaponHandler = nullptr;
};

}  // namespace Skirmora::GamePlay
