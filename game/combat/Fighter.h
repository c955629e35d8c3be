#pragma once
// A fighter as the weapons, shots, pickups and bars see it. The character (in the
// gameplay folder, above these) is its one implementation; this lets the folders below
// the character use it without including it.
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "game/core/Health.h"

namespace Engine {
class Animator;
class AudioClip;
}  // namespace Engine

namespace Skirmora::Combat {

class WeaponHandler;

class Fighter : public Core::Health {
public:
    virtual bool IsPlayer() const = 0;
    /// The opponent, or nullptr.
    virtual Fighter* MainEnemy() const = 0;
    /// Distance to MainEnemy as of this frame.
    virtual float GetDistanceToMainEnemy() const = 0;
    /// The character's actual velocity.
    virtual Engine::Vec3 CurrentVelocity() const = 0;
    /// Position + (0, 1, 0): where others aim.
    virtual Engine::Vec3 MainPoint() const = 0;
    /// Unit direction from point to MainEnemy's MainPoint + offset; without withY its y is dropped.
    virtual Engine::Vec3 GetDirectionToEnemyMainPointFrom(Engine::Vec3 point, bool withY,
                                                          Engine::Vec3 offset) const = 0;
    virtual Engine::Animator* Animator() const = 0;
    virtual Combat::WeaponHandler* WeaponHandler() const = 0;
    /// Plays the clip once through the game manager's sound manager.
    virtual void PlaySound(Engine::AudioClip* clip) = 0;
    /// Told by a shot or strike of this fighter that killed.
    virtual void OnKillEnemy() = 0;

    // What combat reports; the match follows these and decides what they mean.
    /// Raised when a shot of this fighter strikes something with hit points, alive or
    /// already dead, after its damage and kill notice: the target and the shot's damage.
    Engine::Event<Core::Health&, int> ONShotHit;
    /// Raised from inside the fighter's Die, once its death shows and before the vibration.
    Engine::Event<Fighter&> ONDied;
};

}  // namespace Skirmora::Combat
