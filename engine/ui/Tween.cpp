/*
 * Turns requests to move, fade or otherwise animate something into entries that a per-world runner
 * advances each step. An entry stores the target's address, its owner object, a function that
 * writes the target at an eased fraction and, where needed, one that reads the start value after
 * the delay. Starting a tween writes nothing; the first step does. Handles hold only the runner
 * and an id and look the entry up each time, because the entry vector may move its elements. Ended
 * entries are first marked as done and then erased by a later sweep.
 */
#include "engine/ui/Tween.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include <tweeny/tweeny.h>

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TweenRunner.h"
#include "engine/ui/UISystem.h"

namespace Engine {

float Evaluate(Ease ease, float t) {
    using E = tweeny::easing;
    switch (ease) {
        case Ease::Linear: return E::linear.run(t, 0.0f, 1.0f);
        case Ease::InQuad: return E::quadraticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuad: return E::quadraticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuad: return E::quadraticInOut.run(t, 0.0f, 1.0f);
        case Ease::InCubic: return E::cubicIn.run(t, 0.0f, 1.0f);
        case Ease::OutCubic: return E::cubicOut.run(t, 0.0f, 1.0f);
        case Ease::InOutCubic: return E::cubicInOut.run(t, 0.0f, 1.0f);
        case Ease::InQuart: return E::quarticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuart: return E::quarticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuart: return E::quarticInOut.run(t, 0.0f, 1.0f);
        case Ease::InQuint: return E::quinticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuint: return E::quinticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuint: return E::quinticInOut.run(t, 0.0f, 1.0f);
        case Ease::InSine: return E::sinusoidalIn.run(t, 0.0f, 1.0f);
        case Ease::OutSine: return E::sinusoidalOut.run(t, 0.0f, 1.0f);
        case Ease::InOutSine: return E::sinusoidalInOut.run(t, 0.0f, 1.0f);
        case Ease::InExpo: return E::exponentialIn.run(t, 0.0f, 1.0f);
        case Ease::OutExpo: return E::exponentialOut.run(t, 0.0f, 1.0f);
        case Ease::InOutExpo: return E::exponentialInOut.run(t, 0.0f, 1.0f);
        case Ease::InCirc: return E::circularIn.run(t, 0.0f, 1.0f);
        case Ease::OutCirc: return E::circularOut.run(t, 0.0f, 1.0f);
        case Ease::InOutCirc: return E::circularInOut.run(t, 0.0f, 1.0f);
        case Ease::InElastic: return E::elasticIn.run(t, 0.0f, 1.0f);
        case Ease::OutElastic: return E::elasticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutElastic: return E::elasticInOut.run(t, 0.0f, 1.0f);
        case Ease::InBack: return E::backIn.run(t, 0.0f, 1.0f);
        case Ease::OutBack: return E::backOut.run(t, 0.0f, 1.0f);
        case Ease::InOutBack: return E::backInOut.run(t, 0.0f, 1.0f);
        case Ease::InBounce: return E::bounceIn.run(t, 0.0f, 1.0f);
        case Ease::OutBounce: return E::bounceOut.run(t, 0.0f, 1.0f);
        case Ease::InOutBounce: return E::bounceInOut.run(t, 0.0f, 1.0f);
    }
    return t;
}

// [SECTION] Runner

uint64_t TweenRunner::Add(Entry entry) {
    // Ids start at 1 and count up, so 0 in a handle means no tween.
    entry.id = _nextId++;
    _entries.push_back(std::move(entry));
    return _entries.back().id;
}

// Entries that are done count as gone although they are still in the vector. The pointer holds
// only until the vector next grows or is swept.
TweenRunner::Entry* TweenRunner::Find(uint64_t id) {
    for (auto& e : _entries)
        if (e.id == id && !e.done) return &e;
    return nullptr;
}

void TweenRunner::Finish(Entry& e) {
    // A tween completed during its delay has not read its start value yet, and apply needs it.
    if (!e.started) {
        e.started = true;
        if (e.begin) e.begin();
    }
    e.apply(Evaluate(e.ease, 1.0f));
    // Marked before the action runs, so that a Count or Stop inside it no longer sees this tween.
    e.done = true;
    if (e.onComplete) {
        // Moved out because the action may add tweens, which can reallocate the vector under the
        // function being run; e is not used after the call.
        auto action = std::move(e.onComplete);
        action();
    }
}

void TweenRunner::Step(float dt) {
    // Completion actions may start tweens: index, and look entries up again after a call.
    const size_t count = _entries.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& e = _entries[i];
        if (e.done) continue;
        e.elapsed += dt;
        if (e.elapsed < e.delay) continue;
        if (!e.started) {
            e.started = true;
            if (e.begin) e.begin();
        }
        // Elapsed includes the delay: with delay 0.1 and duration 0.25, 0.2 elapsed gives t = (0.2
        // - 0.1) / 0.25 = 0.4. A duration of 0 skips the division and ends at once.
        const float t = e.duration > 0.0f ? std::min(1.0f, (e.elapsed - e.delay) / e.duration) : 1.0f;
        if (t >= 1.0f) {
            Finish(_entries[i]);
        } else {
            e.apply(Evaluate(e.ease, t));
        }
    }
    std::erase_if(_entries, [](const Entry& e) { return e.done; });
}

// Only marks entries and leaves the erasing to a later sweep, so a completion action may call it
// during Step. Tweens that an action starts here lie beyond count and keep running.
int TweenRunner::Stop(const void* target, bool complete) {
    int stopped = 0;
    const size_t count = _entries.size();
    for (size_t i = 0; i < count; ++i) {
        if (_entries[i].done || _entries[i].target != target) continue;
        ++stopped;
        if (complete) Finish(_entries[i]);
        else _entries[i].done = true;
    }
    return stopped;
}

void TweenRunner::Stop(uint64_t id) {
    if (Entry* e = Find(id)) e->done = true;
}

int TweenRunner::Count(const void* target) const {
    int n = 0;
    for (const auto& e : _entries)
        if (!e.done && e.target == target) ++n;
    return n;
}

// The entries' functions may hold raw pointers to parts of the owner, so they go at once, without
// completion actions. The sweep also takes entries of other owners that are done.
void TweenRunner::DropOwner(const SceneObject& owner) {
    for (auto& e : _entries)
        if (e.owner == &owner) e.done = true;
    std::erase_if(_entries, [](const Entry& e) { return e.done; });
}

// [SECTION] Starting tweens

namespace {
// The tweens of the world `object` lives in.
TweenRunner& RunnerOf(const SceneObject& object) { return UISystem::Of(object.GetWorld()).Tweens(); }

// Negative seconds become 0, so the tween ends on its first step after the delay. The curve stays
// at the entry's default until SetEase changes it, and earlier tweens on the same target go on.
TweenHandle Start(const void* target, SceneObject& owner, float seconds, std::function<void()> begin,
                  std::function<void(float)> apply) {
    TweenRunner& runner = RunnerOf(owner);
    TweenRunner::Entry e;
    e.target = target;
    e.owner = &owner;
    e.duration = std::max(0.0f, seconds);
    e.begin = std::move(begin);
    e.apply = std::move(apply);
    const uint64_t id = runner.Add(std::move(e));
    return TweenHandle(runner, id);
}

template <class T>
TweenHandle Lerp(const void* target, SceneObject& owner, float seconds, std::function<T()> get,
                 std::function<void(const T&)> set, T to) {
    // Shared by both functions: the first fills it when the tween begins, the second reads it at
    // each step. From 2 to 6, a fraction of 0.25 sets 3 and an overshooting 1.1 sets 6.4.
    auto from = std::make_shared<T>();
    return Start(
        target, owner, seconds, [from, get] { *from = get(); },
        [from, set, to](float t) { set(*from + (to - *from) * t); });
}
}  // namespace

// The delay counts from the moment the tween was added, not from this call.
TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (_runner)
        if (auto* e = _runner->Find(_id)) e->delay = std::max(0.0f, seconds);
    return *this;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (_runner)
        if (auto* e = _runner->Find(_id)) e->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> action) {
    if (_runner)
        if (auto* e = _runner->Find(_id)) e->onComplete = std::move(action);
    return *this;
}

// Also true while the tween waits out its delay.
bool TweenHandle::IsActive() const { return _runner && _id != 0 && _runner->Find(_id) != nullptr; }

// The node's address is the target key, which Move, LocalMove, Rotate and PunchScale share, so
// Stop on the node ends them all.
TweenHandle Tween::Scale(Node& node, Vec3 to, float seconds) {
    Node* n = &node;
    return Lerp<Vec3>(
        n, node.Object(), seconds, [n] { return n->LocalScale(); }, [n](const Vec3& v) { n->SetLocalScale(v); }, to);
}

TweenHandle Tween::Move(Node& node, Vec3 to, float seconds) {
    Node* n = &node;
    return Lerp<Vec3>(
        n, node.Object(), seconds, [n] { return n->Position(); }, [n](const Vec3& v) { n->SetPosition(v); }, to);
}

TweenHandle Tween::LocalMove(Node& node, Vec3 to, float seconds) {
    Node* n = &node;
    return Lerp<Vec3>(
        n, node.Object(), seconds, [n] { return n->LocalPosition(); },
        [n](const Vec3& v) { n->SetLocalPosition(v); }, to);
}

TweenHandle Tween::Rotate(Node& node, Quat to, float seconds) {
    Node* n = &node;
    auto from = std::make_shared<Quat>();
    // q and -q are the same rotation, and a negative dot marks the long way round. From 0 to 270
    // degrees about z, w of `to` is -0.707; negated, it is a turn of -90 degrees.
    return Start(
        n, node.Object(), seconds, [n, from] { *from = n->Rotation(); },
        [n, from, to](float t) { n->SetRotation(glm::slerp(*from, glm::dot(*from, to) < 0 ? -to : to, t)); });
}

TweenHandle Tween::AnchoredPosition(RectTransform& rect, Vec2 to, float seconds) {
    RectTransform* r = &rect;
    return Lerp<Vec2>(
        r, rect.Object(), seconds, [r] { return r->anchoredPosition; },
        [r](const Vec2& v) { r->anchoredPosition = v; }, to);
}

// Writes x alone, so another tween can drive y at the same time.
TweenHandle Tween::AnchoredPositionX(RectTransform& rect, float to, float seconds) {
    RectTransform* r = &rect;
    return Lerp<float>(
        r, rect.Object(), seconds, [r] { return r->anchoredPosition.x; },
        [r](const float& v) { r->anchoredPosition.x = v; }, to);
}

TweenHandle Tween::Alpha(Graphic& graphic, float to, float seconds) {
    Graphic* g = &graphic;
    return Lerp<float>(
        g, graphic.Object(), seconds, [g] { return g->color.a; }, [g](const float& v) { g->color.a = v; }, to);
}

TweenHandle Tween::PunchScale(Node& node, Vec3 punch, float seconds, int vibrato, float elasticity) {
    Node* n = &node;
    auto from = std::make_shared<Vec3>();
    const float swings = static_cast<float>(std::max(1, vibrato));
    const float overshoot = std::clamp(elasticity, 0.0f, 1.0f);
    return Start(
        n, node.Object(), seconds, [n, from] { *from = n->LocalScale(); },
        [n, from, punch, swings, overshoot](float t) {
            // A decaying sine: out to the punch, back past the start by `overshoot`, and so on.
            const float phase = std::sin(t * swings * 3.14159265f);
            const float decay = 1.0f - t;
            // With 2 swings and overshoot 0.5, t = 0.25 gives 1 * 0.75 of the punch and t = 0.75
            // gives -0.5 * 0.25 = -0.125 of it.
            const float amount = phase >= 0.0f ? phase : phase * overshoot;
            // A curve that overshoots would make decay negative past 1, so from there on the start
            // scale itself is set.
            n->SetLocalScale(t >= 1.0f ? *from : *from + punch * amount * decay);
        });
}

// The start is known, so there is no begin function. The owner is also the target, which is how
// Stop and Count on an object find these tweens.
TweenHandle Tween::Value(SceneObject& owner, float from, float to, float seconds, std::function<void(float)> apply) {
    return Start(&owner, owner, seconds, nullptr, [from, to, apply](float t) { apply(from + (to - from) * t); });
}

int Tween::Stop(Node& target, bool complete) { return RunnerOf(target.Object()).Stop(&target, complete); }
int Tween::Stop(RectTransform& target, bool complete) { return RunnerOf(target.Object()).Stop(&target, complete); }
int Tween::Stop(Graphic& target, bool complete) { return RunnerOf(target.Object()).Stop(&target, complete); }
int Tween::Stop(SceneObject& owner, bool complete) { return RunnerOf(owner).Stop(&owner, complete); }

void Tween::Stop(TweenHandle handle) {
    if (handle._runner) handle._runner->Stop(handle.Id());
}

int Tween::Count(const Node& target) { return RunnerOf(target.Object()).Count(&target); }
int Tween::Count(const RectTransform& target) { return RunnerOf(target.Object()).Count(&target); }
int Tween::Count(const Graphic& target) { return RunnerOf(target.Object()).Count(&target); }
int Tween::Count(const SceneObject& owner) { return RunnerOf(owner).Count(&owner); }

// A new curve needs a name here and a case in Evaluate, which otherwise treats it as linear.
void Tween::RegisterTypes(TypeRegistry& registry) {
    registry.Enum<Ease>("Ease", {{"Linear", Ease::Linear},         {"InQuad", Ease::InQuad},
                                 {"OutQuad", Ease::OutQuad},       {"InOutQuad", Ease::InOutQuad},
                                 {"InCubic", Ease::InCubic},       {"OutCubic", Ease::OutCubic},
                                 {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart},
                                 {"OutQuart", Ease::OutQuart},     {"InOutQuart", Ease::InOutQuart},
                                 {"InQuint", Ease::InQuint},       {"OutQuint", Ease::OutQuint},
                                 {"InOutQuint", Ease::InOutQuint}, {"InSine", Ease::InSine},
                                 {"OutSine", Ease::OutSine},       {"InOutSine", Ease::InOutSine},
                                 {"InExpo", Ease::InExpo},         {"OutExpo", Ease::OutExpo},
                                 {"InOutExpo", Ease::InOutExpo},   {"InCirc", Ease::InCirc},
                                 {"OutCirc", Ease::OutCirc},       {"InOutCirc", Ease::InOutCirc},
                                 {"InElastic", Ease::InElastic},   {"OutElastic", Ease::OutElastic},
                                 {"InOutElastic", Ease::InOutElastic}, {"InBack", Ease::InBack},
                                 {"OutBack", Ease::OutBack},       {"InOutBack", Ease::InOutBack},
                                 {"InBounce", Ease::InBounce},     {"OutBounce", Ease::OutBounce},
                                 {"InOutBounce", Ease::InOutBounce}});
}

}  // namespace Engine
