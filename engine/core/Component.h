#pragma once
// Base of every component. The World calls the hooks, in this order over a component's
// life: OnCreate (first time its object is active), OnEnable, OnStart (before its first
// frame), then every frame OnUpdate and OnLateUpdate, OnPhysicsStep per fixed step,
// OnContactEnter/Exit from trigger volumes, OnDisable, OnDestroy. OnFocusChanged,
// OnBackgroundChanged (the app going to or coming back from the background) and OnQuit
// reach every live component; OnReuse a pooled template copy's components when it is taken again. Overrides call the base first where it matters.
#include <cstdint>
#include <string_view>

#include "engine/core/Sequence.h"

namespace Engine {

class Collider;
class Node;
class SceneObject;
class World;

/// What a trigger contact hook is told about the other side.
struct Contact {
    Collider* other = nullptr;
    SceneObject* otherObject = nullptr;
};

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& Object() const { return *_object; }
    Node& GetNode() const;
    World& GetWorld() const;

    /// Enabled flag of the component itself; hooks run only while enabled and active.
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return _destroyed; }

    template <class T>
    T* GetComponent() const;

    /// Starts a timed sequence owned by this component; it runs at once to its first wait.
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(SequenceHandle handle);
    void StopAllSequences();
    bool IsSequenceRunning(SequenceHandle handle) const;

protected:
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    // The frame hooks' own bodies tell the World that this type has no override, so that it
    // stops calling them.
    virtual void OnUpdate() { _plainHooks |= kPlainUpdate; }
    virtual void OnLateUpdate() { _plainHooks |= kPlainLateUpdate; }
    virtual void OnPhysicsStep(float /*dt*/) { _plainHooks |= kPlainPhysicsStep; }
    virtual void OnContactEnter(const Contact& /*contact*/) {}
    virtual void OnContactExit(const Contact& /*contact*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnFocusChanged(bool /*hasFocus*/) {}
    virtual void OnBackgroundChanged(bool /*inBackground*/) {}
    virtual void OnQuit() {}
    /// A pooled template copy is taken again (World::Take), before its OnEnable and OnStart
    /// run again: set back what a fresh copy would have that the template does not set.
    virtual void OnReuse() {}

    /// Leaves OnUpdate uncalled until WakeUpdate, for a component with nothing to do until
    /// something starts it again (an idle effect); its place in the frame's order stays, and
    /// one woken by an earlier hook is called later in the same frame, as if never asleep.
    void SleepUpdate() { _sleepingHooks |= kPlainUpdate; }
    void WakeUpdate();

private:
    friend class World;
    friend class SceneObject;
    SceneObject* _object = nullptr;
    bool _enabled = true;
    bool _created = false;   // OnCreate ran
    bool _hooksEnabled = false;  // OnEnable ran without a matching OnDisable
    bool _started = false;
    bool _startQueued = false;
    bool _destroyed = false;
    bool _idle = false;  // on an idle pooled copy: left out of the frame-hook lists
    static constexpr unsigned char kPlainUpdate = 1, kPlainLateUpdate = 2, kPlainPhysicsStep = 4;
    unsigned char _plainHooks = 0;  // frame hooks found not overridden
    unsigned char _sleepingHooks = 0;  // frame hooks asleep (the same bits)
    uint32_t _place = 0;  // where it joined its world's list of components, or after (World::PlaceOf)
    uint64_t _serial = 0;           // attach order in its world
};

}  // namespace Engine

#include "engine/core/SceneObject.h"

namespace Engine {
template <class T>
T* Component::GetComponent() const {
    return _object->GetComponent<T>();
}
}  // namespace Engine
