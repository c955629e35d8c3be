#pragma once
// An object lying in the arena that a character collects by running into its trigger
// volume (the character's contact hook calls Pick on objects tagged "Pickup"). A collected
// pickup hides its body and switches its volume off, waits resetAfter seconds of game time
// and comes back at a random walkable place of the navigation mesh. Coin and HealPickup
// add their effect.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {
class AudioClip;
class Collider;
class ParticleSystem;
class SceneObject;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Combat {
class Fighter;
}

namespace Skirmora::World {

class Pickup : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Largest distance from a drawn point to the navigation mesh, world units.
    static constexpr float NavMeshSearchDistance = 10.0f;

    // Scene data.
    /// Seconds of game time from collection to reappearance.
    float resetAfter = 2.0f;
    /// The trigger volume; switched off while collected.
    Engine::Collider* col = nullptr;
    /// The visible model; hidden while collected.
    Engine::SceneObject* body = nullptr;
    /// Played on collection; optional. Keep it outside `body`, which is hidden then.
    Engine::ParticleSystem* activateEffect = nullptr;
    /// Move to a random walkable place at start.
    bool startWithRandomPos = true;
    /// Half the side of the square, centred on the world origin, in which places are drawn.
    float spawnRadius = 10.0f;
    /// Played through the collector's sound manager on collection; optional.
    Engine::AudioClip* pickSound = nullptr;

    /// True while the pickup can be collected (shown, volume on).
    bool IsAvailable() const { return _available; }

    // Overridable operations in slot order.
protected:
    /// With startWithRandomPos, SetRandomPos().
    void OnStart() override;

public:
    /// Collects the pickup: body hidden, volume off, the respawn wait started, effect and
    /// sound played. Ignored while already collected.
    virtual void Pick(Combat::Fighter& character);
    /// Back again: body shown, volume on, a new random place.
    virtual void OnRespawn();

protected:
    /// Waits resetAfter seconds of game time, then OnRespawn().
    Engine::Sequence ReSpawn();
    /// Moves to the navigation mesh's nearest point to a point drawn in the spawn square.
    /// When the mesh has no point within NavMeshSearchDistance the pickup stays where it is
    /// (a warning is logged) and false is returned; the next respawn tries again.
    bool SetRandomPos();

private:
    bool _available = true;
};

}  // namespace Skirmora::World
