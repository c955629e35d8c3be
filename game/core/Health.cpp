/*
 * Holds a clamped hit point count and an alive flag, and turns hits, heals and frame time into
 * changes of the two. Hit points are stored only through SetCurrentHealth, which tells the
 * listeners at once, in the middle of the calling method. Damage saves the hit before it calls
 * Die, because Die reads it back for the receivers.
 */
#include "game/core/Health.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace Skirmora::Core {

void Health::Register(Engine::TypeRegistry& registry) {
    registry.Enum<DamageRate>("DamageRate",
                              {{"None", DamageRate::None}, {"Good", DamageRate::Good}, {"Bad", DamageRate::Bad}});
    registry.Component<Health>("Health")
        .Field("maxHealth", &Health::maxHealth)
        .Field("initHealth", &Health::initHealth)
        .Field("canRevive", &Health::canRevive)
        .Field("regenerateHealthOverTime", &Health::regenerateHealthOverTime)
        .Field("regeneratingHealthPerSec", &Health::regeneratingHealthPerSec)
        .Field("regeneratingHealthAfterGotShotSec", &Health::regeneratingHealthAfterGotShotSec);
}

void Health::OnCreate() {
    _dieReceivers.reserve(8);
    // Checked before initHealth is stored, since SetCurrentHealth clamps to this bound: with
    // maxHealth 0, an initHealth of 100 would become 0 on a living object.
    if (maxHealth < 1) {
        Engine::Log::Warning("Health of " + Object().Path() + ": maxHealth must be at least 1, found " +
                             std::to_string(maxHealth) + "; using 1");
        maxHealth = 1;
    }
    _isAlive = true;
    SetCurrentHealth(initHealth);
}

bool Health::Damage(DamageData data) {
    if (!_isAlive) return true;
    _lastDamageData = data;
    // Each accepted hit restarts the full pause, so steady fire holds regeneration off.
    _regeneratingAmountAfterTimer = regeneratingHealthAfterGotShotSec;
    SetCurrentHealth(static_cast<int64_t>(_currentHealth) - data.DamageAmount);
    // Read again: a listener may have changed the hit points.
    if (_currentHealth != 0) return false;
    Die();
    return true;
}

void Health::Heal(HealData data) {
    if (!_isAlive) {
        if (!canRevive) return;
        // Revives without filling up, so the heal below is added to what is left: from 0 points, a
        // heal of 25 gives 25.
        Revive(false);
    }
    _lastHealData = data;
    SetCurrentHealth(static_cast<int64_t>(data.HealAmount) + _currentHealth);
}

void Health::Revive(bool full) {
    SetIsAlive(true);
    if (full) SetCurrentHealth(maxHealth);
}

void Health::Die() {
    SetIsAlive(false);
    // Copied so that the receivers below get the same hit even if one of them causes another.
    const DamageData last = _lastDamageData;
    // A list kept between deaths (a receiver may kill again: each call takes its own).
    std::vector<IObjectDieReceiver*> receivers;
    receivers.swap(_dieReceivers);
    receivers.clear();
    Object().GetComponents(receivers);
    for (IObjectDieReceiver* receiver : receivers) receiver->OnObjectDie(last);
    receivers.clear();
    if (_dieReceivers.capacity() < receivers.capacity()) _dieReceivers.swap(receivers);
}

void Health::RegenerateHealth(float amount) {
    if (_regeneratingAmountAfterTimer > 0.0f) _regeneratingAmountAfterTimer -= Engine::Time::DeltaTime();
    if (!regenerateHealthOverTime) return;
    if (_currentHealth >= maxHealth || _regeneratingAmountAfterTimer > 0.0f) return;
    _regeneratingAmount += amount;
    // The fraction is carried over: a sum of 2.5 adds one point now and leaves 1.5 for later
    // calls.
    if (_regeneratingAmount >= 1.0f) {
        _regeneratingAmount -= 1.0f;
        SetCurrentHealth(static_cast<int64_t>(_currentHealth) + 1);
    }
}

void Health::SetHealth(int newHealth) { SetCurrentHealth(newHealth); }

float Health::GetHealthPercentage() const {
    if (maxHealth <= 0) return 0.0f;
    return static_cast<float>(_currentHealth) / static_cast<float>(maxHealth);
}

void Health::SetCurrentHealth(int64_t value) {
    // Sums are formed in 64 bits so that no int amount can wrap round before the clamp.
    _currentHealth = static_cast<int>(std::clamp<int64_t>(value, 0, std::max(maxHealth, 0)));
    ONHealthChanged.Raise(_currentHealth);
}

void Health::SetIsAlive(bool value) {
    _isAlive = value;
    ONIsAlive.Raise(value);
}

}  // namespace Skirmora::Core
