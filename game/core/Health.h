#pragma once
// Hit points kept between 0 and maxHealth: hits, heals, death, revival and slow
// regeneration. Every assignment of the hit points raises ONHealthChanged with the value
// stored; reaching 0 through Damage kills. Characters derive from it.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/core/IDamageable.h"

namespace Engine {
class TypeRegistry;
}

namespace Skirmora::Core {

class Health : public Engine::Component, public IDamageable, public IHealable {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Takes a hit. True when dead after the call (also when dead before: nothing happens
    /// then); false while alive. The amount is applied as is, clamped to 0..maxHealth.
    bool Damage(DamageData data) override;
    /// Adds hit points. A dead object ignores it unless canRevive, which revives it first.
    void Heal(HealData data) final;
    /// Alive again (ONIsAlive(true) even when already alive); with full, at maxHealth.
    virtual void Revive(bool full);

    /// Once per frame while alive, with frame game time × regeneratingHealthPerSec. Adds at
    /// most one whole point per call once the pause after the last hit has run out.
    void RegenerateHealth(float amount);
    /// Assigns hit points (clamped); neither kills nor revives.
    void SetHealth(int newHealth);
    /// CurrentHealth / maxHealth, 0..1.
    float GetHealthPercentage() const;

    int CurrentHealth() const { return _currentHealth; }
    bool IsAlive() const { return _isAlive; }
    /// The last hit accepted while alive.
    const DamageData& LastDamageData() const { return _lastDamageData; }
    /// The last heal applied.
    const HealData& LastHealData() const { return _lastHealData; }

    /// Raised with the new value whenever IsAlive is set.
    Engine::Event<bool> ONIsAlive;
    /// Raised with the hit points just stored, after every assignment.
    Engine::Event<int> ONHealthChanged;

    /// Scene data: whether RegenerateHealth adds points at all.
    bool regenerateHealthOverTime = false;
    /// Scene data: seconds after a hit before regeneration resumes.
    float regeneratingHealthAfterGotShotSec = 1.0f;

protected:
    /// Alive (without ONIsAlive) at initHealth clamped into 0..maxHealth.
    void OnCreate() override;
    /// Not alive (ONIsAlive(false)), then OnObjectDie to every receiver on this object.
    virtual void Die();

    /// Stores value clamped into 0..maxHealth and raises ONHealthChanged.
    void SetCurrentHealth(int64_t value);

    /// Upper bound of hit points, at least 1.
    int maxHealth = 100;
    /// Hit points at creation.
    int initHealth = 100;
    /// Whether a heal brings a dead object back to life.
    bool canRevive = false;
    /// Hit points per second the owner feeds to RegenerateHealth.
    float regeneratingHealthPerSec = 0.1f;

private:
    void SetIsAlive(bool value);

    bool _isAlive = false;
    float _regeneratingAmount = 0.0f;
    float _regeneratingAmountAfterTimer = 0.0f;
    int _currentHealth = 0;
    DamageData _lastDamageData;
    HealData _lastHealData;
    std::vector<IObjectDieReceiver*> _dieReceivers;  // Die's list, kept (room made at create)
};

}  // namespace Skirmora::Core
