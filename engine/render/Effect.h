#pragma once
// A one-off effect (sparks on a wall, a flash of light at a fallen fighter): a template
// whose root carries an Effect, copied at a point, facing a direction; its particle
// systems play at once and the copy goes back to its pool (World::Take) after `lifetime` seconds.
//
//   Engine::Effect::Spawn(GetWorld(), *sparks, hit.point, hit.normal);
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class ParticleSystem;
class Template;
class World;
class TypeRegistry;

class Effect : public Component {
public:
    static void Register(TypeRegistry& registry);

    float lifetime = 1.0f;

    /// A copy of `source` in `world` at `position`, its forward along `forward` (when not
    /// zero); nullptr when the template has no Effect (logged once).
    static Effect* Spawn(World& world, const Template& source, Vec3 position, Vec3 forward = Vec3(0.0f));

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnReuse() override;

private:
    float _elapsed = 0.0f;
    std::vector<ParticleSystem*> _systems;  // kept: a pooled copy starts again
};

}  // namespace Engine
