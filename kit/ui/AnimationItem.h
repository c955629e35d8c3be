#pragma once
// Tweens its object's scale, world position, anchored position or world rotation from a
// recorded start value to an end value, forwards when enabled and on demand, or backwards.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/CallbackList.h"
#include "engine/ui/Tween.h"

namespace Engine {
class RectTransform;
class TypeRegistry;
}  // namespace Engine

namespace Lanthorn::UI {

class AnimationItem : public Engine::Component {
public:
    enum class AnimationType : int32_t { Scale = 0, Position = 1, PositionRect = 2, Rotation = 3 };

    static void Register(Engine::TypeRegistry& registry);

    /// Play forwards whenever the object is enabled.
    bool activateAtStart = true;
    AnimationType animationType = AnimationType::Scale;
    Engine::Ease ease = Engine::Ease::Linear;
    /// Game seconds before a tween starts moving.
    float delay = 0.0f;
    /// Game seconds a tween takes.
    float duration = 1.0f;
    /// The end value: a scale, a position, an anchored position (x, y) or Euler degrees.
    Engine::Vec3 endVector{1.0f, 1.0f, 1.0f};
    Engine::CallbackList onCompleteForward;
    Engine::CallbackList onCompleteBackward;
    Engine::RectTransform* rectTransform = nullptr;
    /// The start value, recorded at creation.
    Engine::Vec3 startVector{0.0f};

    /// Jumps to startVector and tweens to endVector; onCompleteForward at the end.
    void StartAnimation();
    /// Jumps to endVector and tweens back to startVector; onCompleteBackward at the end.
    void RevertAnimation();

    /// The animated property's current value.
    Engine::Vec3 CurrentValue() const;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Play(Engine::Vec3 from, Engine::Vec3 to, Engine::CallbackList& onComplete);
    void Set(Engine::Vec3 value);
};

}  // namespace Lanthorn::UI
