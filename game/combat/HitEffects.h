#pragma once
// What a fighter's hit and death look like beyond the fighter itself: a burst of particles
// flying on in the hit's direction, a short flash of light at a fallen body, and a small
// shake of the picture on heavy hits and kills. One per arena scene (scene data); the
// fighters find it through the world (World::Service<HitEffects>()). Looks only: nothing here changes play.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {
class Template;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Combat {

class HitEffects : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Effect at the point a fighter is hit, facing the way the hit went; optional.
    Engine::Template* fighterHit = nullptr;
    /// Effect at a fallen fighter's middle; optional.
    Engine::Template* kill = nullptr;
    /// A hit of at least this many points shakes the picture by hitShake; a kill by killShake.
    int heavyHitDamage = 30;
    float hitShake = 0.6f;
    float killShake = 1.0f;

    /// A fighter took `amount` at `point` from a hit travelling along `direction`.
    void FighterHit(Engine::Vec3 point, Engine::Vec3 direction, int amount, bool killed);
    /// A fighter fell; `centre` is its middle.
    void FighterKilled(Engine::Vec3 centre);

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

}  // namespace Skirmora::Combat
