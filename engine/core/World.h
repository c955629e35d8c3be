#pragma once
// The world: every live scene object, the frame loop, lifecycle hooks, deferred destroys,
// timed sequences, scenes and the subsystems (physics, animation, tweens, rendering).
//
// One frame runs: scene loads → input → start hooks → fixed physics steps → start hooks →
// frame hooks → timed sequences → late-frame hooks → animators → tweens → deferred
// destroys → render. There is one current world; tests make their own.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Sequence.h"

namespace Engine {

class Scene;
class SceneManager;
class Template;

/// A subsystem the frame loop drives at fixed points. Register with World::AddSystem.
/// The frame hooks' own bodies tell the World that the system has none of its own, so that
/// it stops calling them.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    /// Start of the frame, before any hook: read input, pump window events.
    virtual void Input() { _plainHooks |= kPlainInput; }
    /// One fixed physics step of `dt` game seconds (after the components' OnPhysicsStep).
    virtual void PhysicsStep(float /*dt*/) { _plainHooks |= kPlainPhysicsStep; }
    /// After the late-frame hooks: animators.
    virtual void Animate(float /*dt*/) { _plainHooks |= kPlainAnimate; }
    /// After the animators: tweens.
    virtual void Tween(float /*dt*/) { _plainHooks |= kPlainTween; }
    /// Last: draw the frame.
    virtual void Render() { _plainHooks |= kPlainRender; }
    /// A scene object is about to be deleted (drop any pointer to it).
    virtual void ObjectDestroyed(SceneObject& /*object*/) { _plainHooks |= kPlainObjectDestroyed; }
    /// The app went to the background or came back (after the components' hooks).
    virtual void BackgroundChanged(bool /*inBackground*/) {}
    /// Added to `world` (World::AddSystem), or no longer in it: removed, or the world is
    /// going away (after its objects). A system that is also a service registers here.
    virtual void AddedTo(World& /*world*/) {}
    virtual void RemovedFrom(World& /*world*/) {}

private:
    friend class World;
    static constexpr unsigned char kPlainInput = 1, kPlainPhysicsStep = 2, kPlainAnimate = 4, kPlainTween = 8,
                                   kPlainRender = 16, kPlainObjectDestroyed = 32;
    unsigned char _plainHooks = 0;  // frame hooks found not overridden
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world the game runs in (the last one made that still lives).
    static World& Current();
    static World* CurrentOrNull();

    /// A new active object under `parent`, or a root of the active scene. Its hooks run
    /// as components are added.
    SceneObject& CreateObject(std::string name, Node* parent = nullptr);
    /// Copies a template under `parent` (or as a root of the active scene); hooks run.
    SceneObject* Instantiate(const Template& source, Node* parent = nullptr);
    /// A copy of `source` from its pool: an idle copy handed back earlier, or a new one. For
    /// the taker it is as new: placed under `parent` (or as a root of the active scene) with
    /// the template's own transform, its components told OnReuse, moved to the back of the
    /// hook order (where a new copy's would go), then enabled and started again (OnCreate
    /// runs once per copy; the copy keeps its object id). Short-lived copies (damage numbers, effects) made
    /// this way cost no allocation once the pool is warm.
    SceneObject* Take(const Template& source, Node* parent = nullptr);
    /// Makes copies of `source` for its pool, idle, until it has made at least `count`, so
    /// that the takes of a fight find them ready (done as a scene starts).
    void Reserve(const Template& source, size_t count);
    /// Hands a copy from Take back to its pool: it goes inactive at once and waits, kept
    /// across scene loads. Anything else (or a copy already destroyed) is destroyed as Destroy.
    void Release(SceneObject& copy);
    /// Marks the object, its descendants and their components for removal at the end of
    /// the frame (disable and destruction hooks run then).
    void Destroy(SceneObject& object);
    void Destroy(Component& component);
    /// Keeps a root object (or the root of the given one) alive across scene loads.
    void KeepAlive(SceneObject& object);

    /// Every live object in creation order.
    std::vector<SceneObject*> Objects() const;

    // Lookups by type go through an index of the components of each type asked for (built on
    // the first lookup, kept current as components come and go): no scan of the world.
    // Results come in object creation order, then component order within an object.
    template <class T>
    T* FindComponent(bool includeInactive = false) const {
        for (const IndexEntry& e : IndexOf<T>().entries)
            if (Visible(*e.component, includeInactive)) return static_cast<T*>(e.cast);
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        FindComponents(out, includeInactive);
        return out;
    }
    /// The same into `out` (cleared first), so a caller that asks every frame reuses its storage.
    template <class T>
    void FindComponents(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        for (const IndexEntry& e : IndexOf<T>().entries)
            if (Visible(*e.component, includeInactive)) out.push_back(static_cast<T*>(e.cast));
    }
    /// Calls `visit(T&)` for each, in the same order, until it returns true; allocates nothing.
    /// The visitor may not add or destroy components.
    template <class T, class Visit>
    T* VisitComponents(const Visit& visit, bool includeInactive = false) const {
        for (const IndexEntry& e : IndexOf<T>().entries)
            if (Visible(*e.component, includeInactive) && visit(*static_cast<T*>(e.cast)))
                return static_cast<T*>(e.cast);
        return nullptr;
    }

    /// Runs one frame of `unscaledSeconds` real time.
    void Frame(float unscaledSeconds);
    /// Runs the quit hooks of every live component.
    void Quit();
    /// Runs the focus-change hooks of every active component.
    void SetFocus(bool hasFocus);
    /// Runs the background hooks of every active component, then of every system (the app
    /// was sent to the background, or came back).
    void SetInBackground(bool inBackground);
    /// Destroys every object now, hooks included. Done by the destructor if not before.
    void Shutdown();

    SequenceScheduler& Sequences() { return _sequences; }
    SceneManager& Scenes() { return *_scenes; }
    /// The systems are not owned; one that dies while added removes itself first, or it
    /// must be removed before.
    void AddSystem(WorldSystem* system);
    void RemoveSystem(WorldSystem* system);
    /// The first system added that is a T, or nullptr; the answer is kept until the
    /// systems change.
    template <class T>
    T* FindSystem() const {
        const size_t slot = TypeSlot<T>();
        if (slot < _foundSystems.size() && _foundSystems[slot].version == _systemsVersion)
            return static_cast<T*>(_foundSystems[slot].system);
        T* found = nullptr;
        for (WorldSystem* s : _systems) {
            if constexpr (std::is_final_v<T>) {
                if (typeid(*s) == typeid(T)) found = static_cast<T*>(s);
            } else {
                found = dynamic_cast<T*>(s);
            }
            if (found) break;
        }
        if (slot >= _foundSystems.size()) _foundSystems.resize(slot + 1);
        _foundSystems[slot] = {found, _systemsVersion};
        return found;
    }

    // [SECTION] Services
    // One object per type that the others find through the world holding it: the game
    // manager, the match, the sound manager, the popups, the preference store. Not owned:
    // the owner adds itself when it is created and removes itself when it dies (the app adds
    // the store, which may outlive the world). The last one added is found.
    //
    // A service that is not a component of the world, and so may go first or last, declares
    // `JoinedWorld(World&)` and `LeftWorld(World&)`: it hears when it becomes the one found
    // for its type and when it stops being (removed, replaced by a newer one, or the world
    // gone, after its objects), so that it can remove itself when it goes first.
    template <class T>
    void AddService(T& service) {
        const size_t slot = TypeSlot<T>();
        if (slot >= _services.size()) _services.resize(slot + 1);
        ServiceEntry& entry = _services[slot];
        if (entry.service == &service) return;
        Leave(entry);
        entry.service = &service;
        if constexpr (requires(T& s, World& w) {
                          s.JoinedWorld(w);
                          s.LeftWorld(w);
                      }) {
            entry.left = [](void* s, World& w) { static_cast<T*>(s)->LeftWorld(w); };
            service.JoinedWorld(*this);
        }
    }
    /// Drops `service` if it is the one found for T (a newer one stays).
    template <class T>
    void RemoveService(const T& service) {
        const size_t slot = TypeSlot<T>();
        if (slot < _services.size() && _services[slot].service == &service) Leave(_services[slot]);
    }
    /// The service of type T, or nullptr.
    template <class T>
    T* Service() const {
        const size_t slot = TypeSlot<T>();
        return slot < _services.size() ? static_cast<T*>(_services[slot].service) : nullptr;
    }

    /// Calls the contact hooks of the active components of `object`.
    void SendContactEnter(SceneObject& object, const Contact& contact);
    void SendContactExit(SceneObject& object, const Contact& contact);

    Scene* KeepAliveScene() const { return _keepAliveScene.get(); }

private:
    friend class SceneObject;
    friend class Component;
    friend class Node;
    friend class SceneManager;
    // The scene loader (SceneFile.cpp) and the tests' WorldTestAccess: the only callers of
    // the three loader calls below.
    friend class Template;
    friend class SceneBuilding;
    friend class WorldTestAccess;

    /// Scene files build objects without hooks, then activate them at once.
    SceneObject& NewObject(std::string name, Scene* scene, Node* parent, bool built);
    void ActivateBuilt(SceneObject& root);
    /// Removes an object and its descendants now, running their hooks (scene unloads).
    void DestroyNow(SceneObject& object);

    void OnComponentAttached(Component& c);
    void RefreshActive(SceneObject& object, bool parentActive);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void RunStarts();
    void FlushDestroys();
    void CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out);
    /// Moves a component to the back of the hook lists, as if attached now.
    void MoveToBack(Component& c);
    /// Drops the places MoveToBack left empty, and idle pooled copies' frame hooks.
    void DropHoles();
    /// Where `c` is in _components (end() if it is not there).
    std::vector<Component*>::iterator PlaceOf(Component& c);
    void RemoveDestroyed();
    /// The places of a hook list whose components could be called when it was last walked
    /// (at `version` of `_hookVersion`, the list `size` long).
    struct HookWalk {
        std::vector<uint32_t> callable;
        uint64_t version = ~uint64_t{0};
        size_t size = 0;
    };
    template <class Call>
    void RunHook(std::vector<Component*>& list, HookWalk& walk, unsigned char plainBit, const Call& call);

    // [SECTION] The type index
    struct IndexEntry {
        uint64_t object;  // the object's id, then the component's attach number: the order
        uint64_t serial;
        Component* component;
        void* cast;  // the component as the indexed type
    };
    struct TypeIndex {
        void* (*cast)(Component*) = nullptr;
        size_t slot = 0;  // its TypeSlot
        std::vector<IndexEntry> entries;
    };
    // One slot per type, shared by the type index and the services.
    static size_t NextTypeSlot();
    template <class T>
    static size_t TypeSlot() {
        static const size_t slot = NextTypeSlot();
        return slot;
    }
    template <class T>
    const TypeIndex& IndexOf() const {
        const size_t slot = TypeSlot<T>();
        if (slot < _typeIndex.size() && _typeIndex[slot]) return *_typeIndex[slot];
        return BuildIndex(slot, [](Component* c) -> void* { return dynamic_cast<T*>(c); });
    }
    const TypeIndex& BuildIndex(size_t slot, void* (*cast)(Component*)) const;
    struct ServiceEntry {
        void* service = nullptr;
        void (*left)(void* service, World& world) = nullptr;  // its LeftWorld, if it has one
    };
    /// Empties the entry, telling its service.
    void Leave(ServiceEntry& entry);
    std::vector<ServiceEntry> _services;  // by TypeSlot
    static bool Visible(const Component& c, bool includeInactive);
    void IndexAdd(Component& c);

    std::vector<std::unique_ptr<SceneObject>> _objects;
    std::vector<Component*> _components;  // creation order: the order of frame hooks
    // The components whose frame hook may be overridden, in creation order; one found not
    // overridden leaves the list after its first call.
    std::vector<Component*> _updates;
    std::vector<Component*> _lateUpdates;
    std::vector<Component*> _physicsSteps;
    HookWalk _updateWalk, _lateUpdateWalk, _physicsStepWalk;
    // Counts the changes after which a component in a hook list may have become callable
    // (enabled, started, attached, moved): between two, a walk needs only the places that
    // were callable at the first.
    uint64_t _hookVersion = 0;
    std::vector<Component*> _startQueue;
    std::vector<SceneObject*> _destroyQueue;
    std::vector<Component*> _componentDestroyQueue;
    std::vector<WorldSystem*> _systems;
    // FindSystem's answers by TypeSlot, each good while _systemsVersion stands (it counts
    // the systems' changes from 1).
    struct FoundSystem {
        void* system = nullptr;
        uint64_t version = 0;
    };
    mutable std::vector<FoundSystem> _foundSystems;
    uint64_t _systemsVersion = 1;
    // For each frame hook of the systems (by its plain bit's place), the systems that may
    // have it, in the order added; one found without it leaves after its first call.
    static constexpr int kSystemHooks = 6;
    std::vector<WorldSystem*> _systemHooks[kSystemHooks];
    template <class Call>
    void RunSystems(int hook, const Call& call);
    // Kept so that a frame allocates nothing once warm: RemoveDestroyed's flags, the lists the
    // start and destroy rounds run through, and the walks' lists (WalkList).
    std::vector<char> _dropScratch;
    std::vector<Component*> _startsRunning;
    std::vector<Component*> _componentsDestroying;
    std::vector<SceneObject*> _objectsDestroying;
    class WalkList;
    // Idle copies by their template, and the template of each copy taken (by object id).
    struct Pool {
        std::vector<SceneObject*> idle;
        size_t made = 0;  // copies made for the pool (idle, out or since destroyed)
    };
    std::vector<std::pair<const Template*, Pool>> _pools;
    Pool& PoolOf(const Template& source);
    /// A new copy for the pool of `source`.
    SceneObject* NewCopy(const Template& source, Node* parent);
    std::vector<std::unique_ptr<std::vector<SceneObject*>>> _walkLists;
    size_t _walkDepth = 0;
    SequenceScheduler _sequences;
    std::unique_ptr<SceneManager> _scenes;
    std::unique_ptr<Scene> _keepAliveScene;
    std::unique_ptr<WorldSystem> _animation;
    double _physicsAccumulator = 0.0;
    uint64_t _nextObjectId = 1;
    uint64_t _nextComponentSerial = 1;
    mutable std::vector<std::unique_ptr<TypeIndex>> _typeIndex;  // by TypeSlot
    mutable std::vector<TypeIndex*> _typeIndexes;                // the built ones
    bool _hasDeleted = false;
    bool _hasHoles = false;
    bool _shutDown = false;
};

inline bool World::Visible(const Component& c, bool includeInactive) {
    const SceneObject& o = c.Object();
    return !c.IsDestroyed() && !o.IsDestroyed() && (includeInactive || o.ActiveInHierarchy());
}

}  // namespace Engine
