#pragma once
// A bar over a fighter that follows its hit points and fades out at its death and back in
// at its revival. It only listens: it follows the health's events from its creation until
// its first disable, and stays deaf after being shown again.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Sequence.h"

namespace Engine {
class CanvasGroup;
class Slider;
class TypeRegistry;
}  // namespace Engine
namespace Skirmora::Core {
class Health;
}

namespace Skirmora::UI {

class HealthBar : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    // Scene data.
    /// The hit points shown; the nearest Health on this object or its ancestors when unset.
    Core::Health* health = nullptr;
    /// Range 0 to 1.
    Engine::Slider* slider = nullptr;
    /// Opacity of the whole bar.
    Engine::CanvasGroup* canvasGroup = nullptr;

protected:
    /// Takes the health when unset and follows ONIsAlive and ONHealthChanged.
    void OnCreate() override;
    /// Shows the health's percentage.
    void OnStart() override;
    void OnDisable() override;

private:
    void OnHealthChanged(int currentHealth);
    void OnIsAlive(bool value);
    /// Fades the bar in (true) or out (false) over 0.5 s of game time.
    Engine::Sequence SetHealthBar(bool value);
    void ShowPercentage();

    Engine::Subscription _isAliveSubscription;
    Engine::Subscription _healthSubscription;
};

}  // namespace Skirmora::UI
