#pragma once
// A number that rises and fades at a world position, then goes back to its pool (World::Take).
// Spawn it from a template whose root carries a FloatingNumber:
//
//   Engine::FloatingNumber::Spawn(GetWorld(), *damageTemplate, character.MainPoint(), 25);
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class Template;
class World;
class TypeRegistry;

class FloatingNumber : public Component {
public:
    static void Register(TypeRegistry& registry);

    int value = 0;
    Color color{1.0f, 0.9f, 0.2f, 1.0f};
    /// Metres per second upwards.
    float riseSpeed = 1.5f;
    /// Seconds until it is gone; it fades over the second half.
    float lifetime = 1.0f;
    /// Text height in screen pixels.
    float fontSize = 40.0f;

    /// A copy of `source` in `world` at `position` showing `value`; nullptr when the
    /// template has no FloatingNumber (logged).
    static FloatingNumber* Spawn(World& world, const Template& source, Vec3 position, int value);

    /// 0..1 of its life gone.
    float Age() const { return lifetime > 0.0f ? Clamp01(_elapsed / lifetime) : 1.0f; }
    /// Current opacity.
    float Alpha() const;

protected:
    void OnUpdate() override;
    void OnReuse() override;

private:
    float _elapsed = 0.0f;
};

}  // namespace Engine
