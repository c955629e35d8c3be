#pragma once
// Small interfaces of the damage model: things that take hits, things that take heals, and
// components told when the object they sit on dies.
#include "game/core/DamageData.h"

namespace Skirmora::Core {

class IDamageable {
public:
    virtual ~IDamageable() = default;
    /// Takes a hit; true when the object is dead after the call.
    virtual bool Damage(DamageData data) = 0;
};

class IHealable {
public:
    virtual ~IHealable() = default;
    virtual void Heal(HealData data) = 0;
};

/// Implemented by any component that wants to hear of the death of the Health on its own
/// scene object; every such component there receives a copy of the killing hit.
class IObjectDieReceiver {
public:
    virtual ~IObjectDieReceiver() = default;
    virtual void OnObjectDie(DamageData data) = 0;
};

}  // namespace Skirmora::Core
