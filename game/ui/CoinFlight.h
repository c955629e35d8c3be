#pragma once
// A coin the player picks up flies from where it lay to its counter on the HUD, and the
// counter pops as it lands. Put it on a full-screen element of the arena's screen canvas
// (the HUD); the flying icons are copies of `icon` placed under it. Looks only.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace Engine {
class RectTransform;
class SceneObject;
class Template;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Core {
enum class PickupKind : int32_t;
}

namespace Skirmora::UI {

class CoinFlight : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// The flying picture: a template whose root has a RectTransform and an Image.
    Engine::Template* icon = nullptr;
    /// The counter it flies to.
    Engine::RectTransform* target = nullptr;
    /// Seconds of one flight.
    float seconds = 0.6f;

    /// Icons in the air.
    size_t Flying() const { return _flights.size(); }
    /// Times the counter was reached since the start.
    int Landed() const { return _landed; }
    /// Starts a flight from the screen point of `world` (what a pickup does).
    void Launch(Engine::Vec3 world);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    struct Flight {
        Engine::SceneObject* object;
        Engine::RectTransform* rect;
        Engine::Vec2 from;
        float t;
    };
    Engine::Vec2 TargetPoint() const;

    Engine::Subscription _subscription;
    std::vector<Flight> _flights;
    float _pop = 0.0f;
    int _landed = 0;
};

}  // namespace Skirmora::UI
