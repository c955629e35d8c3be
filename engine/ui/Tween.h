#pragma once
// Tweens: animate a node's scale, position or rotation, a layout rectangle's anchored
// position or an image's alpha towards a target over game seconds, with a delay, a Penner
// easing curve and a completion action. Started tweens run in the UI system of their
// target's world (its Tween stage); they are dropped when their target's object is destroyed.
//
//   Engine::Tween::Scale(node, {1.2f, 1.2f, 1.0f}, 0.25f).SetEase(Engine::Ease::OutBack)
//       .SetDelay(0.1f).OnComplete([] { ... });
#include <cstdint>
#include <functional>

#include "engine/core/Math.h"

namespace Engine {

class Graphic;
class Node;
class RectTransform;
class SceneObject;
class TweenRunner;
class TypeRegistry;

/// The Penner curves (names as scene files write them).
enum class Ease {
    Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint, InSine, OutSine, InOutSine, InExpo, OutExpo, InOutExpo, InCirc, OutCirc,
    InOutCirc, InElastic, OutElastic, InOutElastic, InBack, OutBack, InOutBack, InBounce, OutBounce, InOutBounce
};

/// The eased fraction of `t` (0..1) along `ease`.
float Evaluate(Ease ease, float t);

/// A started tween; setters apply to it while it has not ended. Inert once done. Used only
/// while the world it runs in lives.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(TweenRunner& runner, uint64_t id) : _runner(&runner), _id(id) {}
    TweenHandle& SetDelay(float seconds);
    TweenHandle& SetEase(Ease ease);
    TweenHandle& OnComplete(std::function<void()> action);
    bool IsActive() const;
    uint64_t Id() const { return _id; }

private:
    friend class Tween;
    TweenRunner* _runner = nullptr;
    uint64_t _id = 0;
};

class Tween {
public:
    /// The default curve of a new tween (the library default: out-quad).
    static constexpr Ease kDefaultEase = Ease::OutQuad;

    static TweenHandle Scale(Node& node, Vec3 to, float seconds);
    /// World position.
    static TweenHandle Move(Node& node, Vec3 to, float seconds);
    static TweenHandle LocalMove(Node& node, Vec3 to, float seconds);
    /// Shortest rotation to `to` (world rotation).
    static TweenHandle Rotate(Node& node, Quat to, float seconds);
    static TweenHandle AnchoredPosition(RectTransform& rect, Vec2 to, float seconds);
    static TweenHandle AnchoredPositionX(RectTransform& rect, float to, float seconds);
    static TweenHandle Alpha(Graphic& graphic, float to, float seconds);
    /// Shakes the scale by `punch` and back to where it started: `vibrato` swings over the
    /// duration, `elasticity` 0..1 how far each swing goes past the start.
    static TweenHandle PunchScale(Node& node, Vec3 punch, float seconds, int vibrato = 10, float elasticity = 1.0f);
    /// A value from `from` to `to`, handed to `apply` each step; `owner` ties its life to an object.
    static TweenHandle Value(SceneObject& owner, float from, float to, float seconds, std::function<void(float)> apply);

    /// Stops the tweens of a target where they stand (an object: its Value tweens); with
    /// complete they jump to their end and run their completion actions. Returns how many.
    static int Stop(Node& target, bool complete = false);
    static int Stop(RectTransform& target, bool complete = false);
    static int Stop(Graphic& target, bool complete = false);
    static int Stop(SceneObject& owner, bool complete = false);
    static void Stop(TweenHandle handle);
    /// Tweens running on `target`.
    static int Count(const Node& target);
    static int Count(const RectTransform& target);
    static int Count(const Graphic& target);
    static int Count(const SceneObject& owner);

    static void RegisterTypes(TypeRegistry& registry);
};

}  // namespace Engine
