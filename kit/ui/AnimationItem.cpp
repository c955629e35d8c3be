/*
 * Animates one property of a node, its scale, position, anchored position or rotation, between the
 * value it had at creation and endVector. CurrentValue and Set read and write the property chosen
 * by animationType as a vector, and Play starts the matching tween. StartAnimation and
 * RevertAnimation are the same Play call with the ends swapped and a different completion list.
 */
#include "kit/ui/AnimationItem.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Lanthorn::UI {

namespace {
// Euler degrees of a rotation in the engine's order (z, then x, then y).
Engine::Vec3 EulerDegrees(Engine::Quat rotation) {
    // glm fills the angles in y, x, z order and in radians; the result is put back into x, y, z
    // and degrees. Angles come back in a normalized range: a turn of 270 degrees about y is
    // returned as -90, the same orientation.
    float y = 0.0f, x = 0.0f, z = 0.0f;
    glm::extractEulerAngleYXZ(glm::mat4_cast(rotation), y, x, z);
    return glm::degrees(Engine::Vec3{x, y, z});
}
}  // namespace

void AnimationItem::Register(Engine::TypeRegistry& registry) {
    registry.Enum<AnimationType>("AnimationType", {{"Scale", AnimationType::Scale},
                                                   {"Position", AnimationType::Position},
                                                   {"PositionRect", AnimationType::PositionRect},
                                                   {"Rotation", AnimationType::Rotation}});
    registry.Component<AnimationItem>("AnimationItem")
        .Field("activateAtStart", &AnimationItem::activateAtStart)
        .Field("animationType", &AnimationItem::animationType)
        .Field("ease", &AnimationItem::ease)
        .Field("delay", &AnimationItem::delay)
        .Field("duration", &AnimationItem::duration)
        .Field("endVector", &AnimationItem::endVector)
        .Field("onCompleteForward", &AnimationItem::onCompleteForward)
        .Field("onCompleteBackward", &AnimationItem::onCompleteBackward)
        .Method("StartAnimation", &AnimationItem::StartAnimation)
        .Method("RevertAnimation", &AnimationItem::RevertAnimation);
}

void AnimationItem::OnCreate() {
    // Fetched before CurrentValue, which needs it for PositionRect. The start value is taken only
    // once, so replays begin at the original value and not where an earlier run ended.
    rectTransform = GetComponent<Engine::RectTransform>();
    startVector = CurrentValue();
}

void AnimationItem::OnEnable() {
    // Runs on every enabling, so an object that is hidden and shown again replays its animation.
    if (activateAtStart) StartAnimation();
}

void AnimationItem::OnDisable() {
    Engine::Tween::Stop(GetNode());
    // PositionRect tweens target the rectangle and the other types target the node, so both are
    // stopped.
    if (rectTransform) Engine::Tween::Stop(*rectTransform);
}

Engine::Vec3 AnimationItem::CurrentValue() const {
    const Engine::Node& node = GetNode();
    switch (animationType) {
        case AnimationType::Scale: return node.LocalScale();
        case AnimationType::Position: return node.Position();
        case AnimationType::PositionRect:
            // Anchored positions have two components: z is filled with 0 here and dropped again in
            // Set.
            return rectTransform ? Engine::Vec3{rectTransform->anchoredPosition, 0.0f} : Engine::Vec3{0.0f};
        case AnimationType::Rotation: return EulerDegrees(node.Rotation());
    }
    return Engine::Vec3{0.0f};
}

void AnimationItem::Set(Engine::Vec3 value) {
    Engine::Node& node = GetNode();
    switch (animationType) {
        case AnimationType::Scale: node.SetLocalScale(value); break;
        case AnimationType::Position: node.SetPosition(value); break;
        case AnimationType::PositionRect:
            if (rectTransform) rectTransform->anchoredPosition = Engine::Vec2{value};
            break;
        case AnimationType::Rotation: node.SetRotation(Engine::Euler(value)); break;
    }
}

void AnimationItem::StartAnimation() { Play(startVector, endVector, onCompleteForward); }

// Begins at endVector even if the forward run stopped halfway: with a scale going from 1 to 2, a
// revert at 1.5 first jumps to 2.
void AnimationItem::RevertAnimation() { Play(endVector, startVector, onCompleteBackward); }

void AnimationItem::Play(Engine::Vec3 from, Engine::Vec3 to, Engine::CallbackList& onComplete) {
    // Applied at once and not when the delay ends, so the object already shows the starting value
    // while it waits.
    Set(from);
    Engine::Node& node = GetNode();
    Engine::TweenHandle tween;
    switch (animationType) {
        case AnimationType::Scale: tween = Engine::Tween::Scale(node, to, duration); break;
        case AnimationType::Position: tween = Engine::Tween::Move(node, to, duration); break;
        case AnimationType::PositionRect:
            // Without a rectangle there is nothing to animate; returning here keeps the empty
            // handle from being configured below, and the completion list is not invoked.
            if (!rectTransform) return;
            tween = Engine::Tween::AnchoredPosition(*rectTransform, Engine::Vec2{to}, duration);
            break;
        // The target is an orientation and not a count of degrees: an endVector of (0, 360, 0)
        // ends facing the same way as (0, 0, 0).
        case AnimationType::Rotation: tween = Engine::Tween::Rotate(node, Engine::Euler(to), duration); break;
    }
    // The captured reference is bound to the member list itself, so the component has to outlive
    // the tween; OnDisable stops tweens that are still running.
    tween.SetDelay(delay).SetEase(ease).OnComplete([&onComplete] { onComplete.Invoke(); });
}

}  // namespace Lanthorn::UI
