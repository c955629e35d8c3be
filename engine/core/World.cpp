#include "engine/core/World.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {
// Live worlds, newest last; the newest is the current one.
std::vector<World*> gWorlds;
// More steps than this in one frame are dropped, so that a slow frame cannot snowball.
constexpr int kMaxPhysicsStepsPerFrame = 5;
// What is known of each component class, for the process (its classes stay), in fixed room
// so that learning it in a fight allocates nothing but a cast list's growth; classes beyond
// the room are asked each time, as if new. A class overrides a frame hook or not in all its
// components, and casts alike in all of them.
class ClassFacts {
public:
    struct Facts {
        // The frame hooks (Component's plain-hook bits) the class was found not to override:
        // its components never join those hooks' lists.
        unsigned char plainHooks = 0;
        // By an indexed type's TypeSlot: that type's place from the component, kNotOfType,
        // or kUnknown until asked.
        std::vector<std::ptrdiff_t> casts;
    };
    static constexpr std::ptrdiff_t kNotOfType = PTRDIFF_MIN, kUnknown = PTRDIFF_MIN + 1;

    /// The class's facts, or nullptr when there is no room left for a new class.
    Facts* Of(const std::type_info& type) {
        for (size_t i = Home(type);; i = (i + 1) % kSlots) {
            if (_types[i] == &type) return &_facts[i];
            if (!_types[i]) {
                if (_used >= kSlots / 2) return nullptr;  // full enough: lookups stay short
                ++_used;
                _types[i] = &type;
                return &_facts[i];
            }
        }
    }
    /// The same without adding the class.
    const Facts* Known(const std::type_info& type) const {
        for (size_t i = Home(type);; i = (i + 1) % kSlots) {
            if (_types[i] == &type) return &_facts[i];
            if (!_types[i]) return nullptr;
        }
    }

private:
    static constexpr size_t kSlots = 1024;
    static size_t Home(const std::type_info& type) {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(&type) * 0x9E3779B97F4A7C15ull) >> 54);
    }
    const std::type_info* _types[kSlots] = {};
    Facts _facts[kSlots];
    size_t _used = 0;
};
ClassFacts& Classes() {
    static ClassFacts known;
    return known;
}

// `c` as the type indexed at `slot` (whose dynamic cast is `cast`), or nullptr: the cast is
// made once for each class (`facts`, c's class's, or nullptr when not kept).
void* CastFor(Component& c, ClassFacts::Facts* facts, size_t slot, void* (*cast)(Component*)) {
    if (!facts) return cast(&c);
    std::vector<std::ptrdiff_t>& casts = facts->casts;
    if (slot >= casts.size()) casts.resize(slot + 1, ClassFacts::kUnknown);
    char* const at = reinterpret_cast<char*>(&c);
    if (casts[slot] == ClassFacts::kUnknown) {
        void* t = cast(&c);
        casts[slot] = t ? static_cast<char*>(t) - at : ClassFacts::kNotOfType;
    }
    return casts[slot] == ClassFacts::kNotOfType ? nullptr : at + casts[slot];
}
}  // namespace


World::World()
    : _scenes(std::make_unique<SceneManager>(*this)),
      _keepAliveScene(std::make_unique<Scene>("KeepAlive", -1)),
      _animation(CreateAnimationSystem()) {
    gWorlds.push_back(this);
    // Room for FindSystem's answers, so that a first question in a fight allocates nothing.
    _foundSystems.reserve(256);
    AddSystem(_animation.get());
}

World::~World() {
    Shutdown();
    // After the objects' last hooks, which may still use the services.
    for (size_t i = 0; i < _services.size(); ++i) Leave(_services[i]);
    // Systems outlive the world's objects too; they forget the world now.
    const std::vector<WorldSystem*> systems = _systems;
    _systems.clear();
    ++_systemsVersion;
    for (std::vector<WorldSystem*>& list : _systemHooks) list.clear();
    for (WorldSystem* system : systems) system->RemovedFrom(*this);
    gWorlds.erase(std::remove(gWorlds.begin(), gWorlds.end(), this), gWorlds.end());
}

void World::Leave(ServiceEntry& entry) {
    const ServiceEntry was = entry;
    entry = {};
    if (was.left) was.left(was.service, *this);
}

World& World::Current() { return *gWorlds.back(); }
World* World::CurrentOrNull() { return gWorlds.empty() ? nullptr : gWorlds.back(); }

SceneObject& World::NewObject(std::string name, Scene* scene, Node* parent, bool built) {
    auto object = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& o = *object;
    o._id = _nextObjectId++;
    o._built = built;
    _objects.push_back(std::move(object));
    if (parent) {
        o._node._parent = parent;
        parent->_children.push_back(&o._node);
    } else {
        if (!scene) scene = _scenes->ActiveScene();
        if (!scene) scene = &_scenes->CreateScene("Untitled");
        o._scene = scene;
        scene->_roots.push_back(&o._node);
    }
    if (built) o._activeInHierarchy = o._activeSelf && (!parent || parent->Object().ActiveInHierarchy());
    return o;
}

SceneObject& World::CreateObject(std::string name, Node* parent) {
    return NewObject(std::move(name), nullptr, parent, true);
}

namespace {
template <class Visit>
void ForSubtree(SceneObject& root, const Visit& visit) {
    visit(root);
    for (Node* child : root.GetNode().Children()) ForSubtree(child->Object(), visit);
}
}  // namespace

SceneObject* World::Instantiate(const Template& source, Node* parent) { return source.Instantiate(*this, parent); }

// [SECTION] Pools of template copies

World::Pool& World::PoolOf(const Template& source) {
    for (auto& [t, pool] : _pools)
        if (t == &source) return pool;
    _pools.emplace_back(&source, Pool{});
    return _pools.back().second;
}

SceneObject* World::Take(const Template& source, Node* parent) {
    Pool& pool = PoolOf(source);
    while (!pool.idle.empty()) {
        SceneObject* o = pool.idle.back();
        pool.idle.pop_back();
        if (o->_destroyPending) continue;
        // Out of the keep-alive scene, to where a new copy would go.
        o->_node.DetachFromParent();
        o->_scene = nullptr;
        if (parent) {
            o->_node._parent = parent;
            parent->_children.push_back(&o->_node);
        } else {
            Scene* scene = _scenes->ActiveScene();
            if (!scene) scene = &_scenes->CreateScene("Untitled");
            o->_scene = scene;
            scene->_roots.push_back(&o->_node);
        }
        o->_node.SetLocalPosition(o->_pooledPosition);
        o->_node.SetLocalRotation(o->_pooledRotation);
        o->_node.SetLocalScale(o->_pooledScale);
        ForSubtree(*o, [this](SceneObject& x) {
            for (auto& c : x._components) {
                if (c->_destroyed) continue;
                c->OnReuse();
                c->_started = false;
                MoveToBack(*c);
            }
        });
        o->SetActive(true);
        return o;
    }
    return NewCopy(source, parent);
}

SceneObject* World::NewCopy(const Template& source, Node* parent) {
    SceneObject* o = Instantiate(source, parent);
    if (o) {
        ++PoolOf(source).made;  // looked up again: the copy's hooks may have made other pools
        o->_pooledFrom = &source;
        o->_pooledPosition = o->_node.LocalPosition();
        o->_pooledRotation = o->_node.LocalRotation();
        o->_pooledScale = o->_node.LocalScale();
    }
    return o;
}

void World::MoveToBack(Component& c) {
    // The old place is left empty (a hook walking a list keeps its indices) and dropped at
    // the end of the frame. A copy that was idle over a frame's end has left the hook lists:
    // it comes back at their back, where it would have been moved to, unless a hook was
    // already found plain.
    const bool wasIdle = c._idle;
    c._idle = false;
    ++_hookVersion;
    constexpr unsigned char kNone = 0;
    const std::pair<std::vector<Component*>*, unsigned char> lists[] = {
        {&_components, kNone},
        {&_updates, Component::kPlainUpdate},
        {&_lateUpdates, Component::kPlainLateUpdate},
        {&_physicsSteps, Component::kPlainPhysicsStep}};
    for (const auto& [list, plainBit] : lists) {
        auto it = list == &_components ? PlaceOf(c) : std::find(list->begin(), list->end(), &c);
        if (it == list->end()) {
            if (wasIdle && plainBit != kNone && !(c._plainHooks & plainBit)) list->push_back(&c);
            continue;
        }
        *it = nullptr;
        if (list == &_components) c._place = static_cast<uint32_t>(_components.size());
        list->push_back(&c);
        _hasHoles = true;
    }
}

std::vector<Component*>::iterator World::PlaceOf(Component& c) {
    // Places are only ever dropped before it, a few a frame: it is at most that many before
    // where it joined.
    if (!_components.empty()) {
        for (size_t i = std::min<size_t>(c._place, _components.size() - 1);; --i) {
            if (_components[i] == &c) return _components.begin() + static_cast<std::ptrdiff_t>(i);
            if (i == 0) break;
        }
    }
    return _components.end();
}

void World::DropHoles() {
    if (!_hasHoles) return;
    _hasHoles = false;
    ++_hookVersion;
    _components.erase(std::remove(_components.begin(), _components.end(), nullptr), _components.end());
    // Idle pooled copies are never called (they are inactive) and are moved to the back when
    // taken: the hook lists leave them out meanwhile, which keeps every frame's walk short.
    const auto gone = [](const Component* c) { return !c || c->_idle; };
    for (std::vector<Component*>* list : {&_updates, &_lateUpdates, &_physicsSteps})
        list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
}

void World::Reserve(const Template& source, size_t count) {
    if (PoolOf(source).idle.capacity() < count) PoolOf(source).idle.reserve(count);
    // Copies taken without a parent join the active scene's roots: room for the new ones.
    if (const size_t made = PoolOf(source).made; made < count)
        if (Scene* scene = _scenes->ActiveScene()) scene->_roots.reserve(scene->_roots.capacity() + (count - made));
    while (PoolOf(source).made < count) {
        SceneObject* copy = NewCopy(source, nullptr);
        if (!copy) return;
        Release(*copy);
    }
}

void World::Release(SceneObject& copy) {
    if (!copy._pooledFrom || copy._destroyPending) {
        Destroy(copy);
        return;
    }
    copy.SetActive(false);
    if (copy._destroyPending || copy._activeSelf) return;  // a hook destroyed or woke it
    copy._node.DetachFromParent();
    copy._scene = nullptr;
    KeepAlive(copy);
    PoolOf(*copy._pooledFrom).idle.push_back(&copy);
    ForSubtree(copy, [](SceneObject& x) {
        for (auto& c : x._components)
            if (!c->_destroyed) c->_idle = true;
    });
    _hasHoles = true;
}

// A list for one walk over objects, taken from those kept for the walk's nesting level (hooks
// may start another walk inside one), so that walks allocate nothing once warm.
class World::WalkList {
public:
    static constexpr size_t kWalkRoom = 64;

    explicit WalkList(World& world) : _world(world) {
        if (world._walkDepth == world._walkLists.size()) {
            // Room for a wide node's children, and for the next levels of a deep tree.
            world._walkLists.reserve(std::max<size_t>(16, 2 * world._walkLists.size()));
            world._walkLists.push_back(std::make_unique<std::vector<SceneObject*>>());
            world._walkLists.back()->reserve(kWalkRoom);
        }
        _list = world._walkLists[world._walkDepth++].get();
        _list->clear();
    }
    ~WalkList() { --_world._walkDepth; }
    WalkList(const WalkList&) = delete;
    WalkList& operator=(const WalkList&) = delete;
    std::vector<SceneObject*>& operator*() { return *_list; }

private:
    World& _world;
    std::vector<SceneObject*>* _list;
};


void World::ActivateBuilt(SceneObject& root) {
    ForSubtree(root, [](SceneObject& o) { o._built = true; });
    const Node* parent = root._node.Parent();
    RefreshActive(root, parent ? parent->Object().ActiveInHierarchy() : true);
}

void World::CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) {
    out.push_back(&root);
    for (Node* child : root._node.Children()) CollectSubtree(child->Object(), out);
}

void World::OnComponentAttached(Component& c) {
    c._serial = _nextComponentSerial++;
    IndexAdd(c);
    if (const ClassFacts::Facts* facts = Classes().Known(typeid(c))) c._plainHooks |= facts->plainHooks;
    c._place = static_cast<uint32_t>(_components.size());
    _components.push_back(&c);
    // Room in the hook lists for every component, as when each joined all of them: the
    // lists grow while objects are built, not when a fight takes pooled copies.
    if (const size_t room = _components.capacity(); _updates.capacity() < room)
        for (std::vector<Component*>* list : {&_updates, &_lateUpdates, &_physicsSteps}) list->reserve(room);
    if (!(c._plainHooks & Component::kPlainUpdate)) _updates.push_back(&c);
    if (!(c._plainHooks & Component::kPlainLateUpdate)) _lateUpdates.push_back(&c);
    if (!(c._plainHooks & Component::kPlainPhysicsStep)) _physicsSteps.push_back(&c);
    ++_hookVersion;
    SceneObject& o = c.Object();
    if (o._built && o._activeInHierarchy && !o._destroyPending) EnableComponent(c);
}

// [SECTION] The type index

size_t World::NextTypeSlot() {
    static size_t next = 0;
    return next++;
}

const World::TypeIndex& World::BuildIndex(size_t slot, void* (*cast)(Component*)) const {
    if (slot >= _typeIndex.size()) _typeIndex.resize(slot + 1);
    auto index = std::make_unique<TypeIndex>();
    index->cast = cast;
    index->slot = slot;
    for (const auto& o : _objects)
        for (const auto& c : o->_components) {
            Component& component = *c;
            if (void* t = CastFor(component, Classes().Of(typeid(component)), slot, cast))
                index->entries.push_back(IndexEntry{o->_id, component._serial, &component, t});
        }
    _typeIndexes.push_back(index.get());
    _typeIndex[slot] = std::move(index);
    return *_typeIndex[slot];
}

void World::IndexAdd(Component& c) {
    if (_typeIndexes.empty()) return;
    const uint64_t object = c.Object()._id;
    ClassFacts::Facts* facts = Classes().Of(typeid(c));
    for (TypeIndex* index : _typeIndexes) {
        void* t = CastFor(c, facts, index->slot, index->cast);
        if (!t) continue;
        const IndexEntry entry{object, c._serial, &c, t};
        auto& entries = index->entries;
        // Almost always the newest object: the end.
        auto at = entries.end();
        if (!entries.empty() && (entries.back().object > object ||
                                 (entries.back().object == object && entries.back().serial > c._serial)))
            at = std::upper_bound(entries.begin(), entries.end(), entry, [](const IndexEntry& a, const IndexEntry& b) {
                return a.object != b.object ? a.object < b.object : a.serial < b.serial;
            });
        entries.insert(at, entry);
    }
}

void World::RefreshActive(SceneObject& object, bool parentActive) {
    if (!object._built) return;
    const bool active = parentActive && object._activeSelf;
    if (active != object._activeInHierarchy) {
        object._activeInHierarchy = active;
        // Hooks may add components: walk by index over the ones present now.
        const size_t count = object._components.size();
        for (size_t i = 0; i < count && i < object._components.size(); ++i) {
            Component& c = *object._components[i];
            if (active) {
                EnableComponent(c);
            } else {
                DisableComponent(c);
                _sequences.StopAll(&c);
            }
            if (object._activeInHierarchy != active) return;  // a hook changed it again
        }
    }
    // Hooks may move children: walk the ones present now.
    WalkList children(*this);
    for (Node* child : object._node.Children()) (*children).push_back(&child->Object());
    for (SceneObject* child : *children) RefreshActive(*child, object._activeInHierarchy);
}

void World::EnableComponent(Component& c) {
    if (c._destroyed) return;
    if (!c._created) {
        c._created = true;
        c.OnCreate();
        if (!c.Object()._activeInHierarchy || c._destroyed) return;
    }
    if (c._idle) MoveToBack(c);  // an idle copy woken other than by Take
    if (c._enabled && !c._hooksEnabled) {
        c._hooksEnabled = true;
        ++_hookVersion;
        c.OnEnable();
        if (!c._started && !c._startQueued) {
            c._startQueued = true;
            _startQueue.push_back(&c);
        }
    }
}

void World::DisableComponent(Component& c) {
    if (!c._hooksEnabled) return;
    c._hooksEnabled = false;
    c.OnDisable();
}

void World::RunStarts() {
    if (_startQueue.empty()) return;
    // Hooks may queue more: those wait for the next call. Both lists keep their storage.
    std::vector<Component*>& queue = _startsRunning;
    queue.swap(_startQueue);
    for (Component* c : queue) {
        c->_startQueued = false;
        if (c->_destroyed || c->_started) continue;
        if (!c->_hooksEnabled) continue;  // queued again when enabled
        // An object destroyed before its first frame never starts.
        if (c->Object()._destroyPending) continue;
        c->_started = true;
        ++_hookVersion;
        c->OnStart();
    }
    queue.clear();
}

void World::Destroy(SceneObject& object) {
    if (object._destroyPending) return;
    ForSubtree(object, [](SceneObject& o) { o._destroyPending = true; });
    _destroyQueue.push_back(&object);
}

void World::Destroy(Component& component) {
    if (component._destroyed) return;
    if (std::find(_componentDestroyQueue.begin(), _componentDestroyQueue.end(), &component) ==
        _componentDestroyQueue.end())
        _componentDestroyQueue.push_back(&component);
}

void World::KeepAlive(SceneObject& object) {
    Node* root = &object._node;
    while (root->Parent()) root = root->Parent();
    SceneObject& r = root->Object();
    if (r._scene == _keepAliveScene.get()) return;
    root->DetachFromParent();
    r._scene = _keepAliveScene.get();
    _keepAliveScene->_roots.push_back(root);
}

void World::DestroyNow(SceneObject& object) {
    WalkList list(*this);
    std::vector<SceneObject*>& subtree = *list;
    CollectSubtree(object, subtree);
    for (SceneObject* o : subtree) o->_destroyPending = true;
    // Disable hooks first (parent before children), then destruction hooks.
    for (SceneObject* o : subtree) {
        for (auto& c : o->_components) {
            DisableComponent(*c);
            _sequences.StopAll(c.get());
        }
        o->_activeInHierarchy = false;
    }
    for (SceneObject* o : subtree) {
        for (auto& c : o->_components) {
            if (c->_destroyed) continue;
            if (c->_created) c->OnDestroy();
            c->_destroyed = true;
            _sequences.StopAll(c.get());
        }
    }
    object._node.DetachFromParent();
    object._scene = nullptr;
    for (SceneObject* o : subtree)
        RunSystems(5, [o](WorldSystem* s) { s->ObjectDestroyed(*o); });
    _hasDeleted = true;
}

void World::FlushDestroys() {
    // Destruction hooks may ask for more destroys: loop until the queues are empty.
    while (!_componentDestroyQueue.empty() || !_destroyQueue.empty()) {
        // Each round takes the queues as they are; both lists keep their storage.
        std::vector<Component*>& components = _componentsDestroying;
        components.swap(_componentDestroyQueue);
        for (Component* c : components) {
            if (c->_destroyed) continue;
            DisableComponent(*c);
            _sequences.StopAll(c);
            if (c->_created) c->OnDestroy();
            c->_destroyed = true;
            _hasDeleted = true;
        }
        components.clear();
        std::vector<SceneObject*>& objects = _objectsDestroying;
        objects.swap(_destroyQueue);
        for (SceneObject* o : objects) DestroyNow(*o);
        objects.clear();
    }
    RemoveDestroyed();
}

void World::RemoveDestroyed() {
    if (!_hasDeleted) return;
    _hasDeleted = false;
    DropHoles();
    const auto destroyed = [](Component* c) { return c->_destroyed; };
    // The index forgets destroyed components and everything on an object dropped below
    // (before either is freed).
    const auto gone = [](const IndexEntry& e) {
        const SceneObject& o = *e.component->_object;
        return e.component->_destroyed || (o._destroyPending && o.GetScene() == nullptr);
    };
    for (TypeIndex* index : _typeIndexes)
        index->entries.erase(std::remove_if(index->entries.begin(), index->entries.end(), gone), index->entries.end());
    for (std::vector<Component*>* list : {&_components, &_updates, &_lateUpdates, &_physicsSteps})
        list->erase(std::remove_if(list->begin(), list->end(), destroyed), list->end());
    ++_hookVersion;

    _startQueue.erase(std::remove_if(_startQueue.begin(), _startQueue.end(),
                                     [](Component* c) { return c->_destroyed; }),
                      _startQueue.end());
    for (auto& o : _objects) {
        if (o->_destroyPending) continue;
        auto& list = o->_components;
        const auto kept = std::remove_if(list.begin(), list.end(), [](const auto& c) { return c->_destroyed; });
        if (kept == list.end()) continue;
        list.erase(kept, list.end());
        ++o->_componentsVersion;
    }
    // A destroyed root was detached from its scene: drop it with every object below it.
    // Decide for every object before freeing any: GetScene walks up through the parents.
    std::vector<char>& drop = _dropScratch;
    drop.assign(_objects.size(), 0);
    bool any = false;
    for (size_t i = 0; i < _objects.size(); ++i) {
        drop[i] = _objects[i]->_destroyPending && _objects[i]->GetScene() == nullptr;
        any = any || drop[i];
    }
    if (!any) return;
    // Idle pooled copies destroyed by someone else leave their pool before they are freed.
    for (auto& [t, pool] : _pools)
        pool.idle.erase(std::remove_if(pool.idle.begin(), pool.idle.end(),
                                       [](SceneObject* o) { return o->_destroyPending && o->GetScene() == nullptr; }),
                        pool.idle.end());
    size_t kept = 0;
    for (size_t i = 0; i < _objects.size(); ++i) {
        if (drop[i]) continue;
        if (kept != i) _objects[kept] = std::move(_objects[i]);
        ++kept;
    }
    _objects.resize(kept);
}

std::vector<SceneObject*> World::Objects() const {
    std::vector<SceneObject*> out;
    out.reserve(_objects.size());
    for (const auto& o : _objects)
        if (!o->_destroyPending) out.push_back(o.get());
    return out;
}

template <class Call>
void World::RunHook(std::vector<Component*>& list, HookWalk& walk, unsigned char plainBit, const Call& call) {
    // Hooks may add components (appended, first called next frame) but never remove any
    // from the list before the end of the frame.
    const size_t count = list.size();
    bool plain = false;
    const auto callable = [plainBit](const Component* c) {
        return c && c->_started && c->_hooksEnabled && !c->_destroyed && !(c->_sleepingHooks & plainBit);
    };
    const auto visit = [&](size_t i) {
        Component* c = list[i];
        if (callable(c)) {
            call(c);
            plain = plain || (c->_plainHooks & plainBit);
        }
    };
    // Nothing becomes callable without a change counted in _hookVersion: while it stands,
    // the places callable at the walk's start are the only ones to visit. After a change
    // (a hook enabled something) the walk goes on over every place, as a plain walk would.
    if (walk.version != _hookVersion || walk.size != count) {
        walk.callable.clear();
        // Room for the whole list, which grows as objects are built: never in a fight.
        if (walk.callable.capacity() < list.capacity()) walk.callable.reserve(list.capacity());
        for (size_t i = 0; i < count; ++i)
            if (callable(list[i])) walk.callable.push_back(static_cast<uint32_t>(i));
        walk.version = _hookVersion;
        walk.size = count;
    }
    size_t rest = count;
    for (const uint32_t i : walk.callable) {
        visit(i);
        if (_hookVersion != walk.version) {
            rest = i + 1;
            break;
        }
    }
    for (size_t i = rest; i < count; ++i) visit(i);
    if (plain) {
        // The classes found plain now: their components not called yet leave the list too.
        ClassFacts& classes = Classes();
        for (const Component* c : list)
            if (c && (c->_plainHooks & plainBit))
                if (ClassFacts::Facts* facts = classes.Of(typeid(*c))) facts->plainHooks |= plainBit;
        for (Component* c : list)
            if (c && !(c->_plainHooks & plainBit))
                if (const ClassFacts::Facts* facts = classes.Known(typeid(*c)))
                    c->_plainHooks |= static_cast<unsigned char>(facts->plainHooks & plainBit);
        list.erase(std::remove_if(list.begin(), list.end(), [plainBit](Component* c) { return c && (c->_plainHooks & plainBit); }),
                   list.end());
        ++_hookVersion;
    }
}

template <class Call>
void World::RunSystems(int hook, const Call& call) {
    std::vector<WorldSystem*>& list = _systemHooks[hook];
    const unsigned char bit = static_cast<unsigned char>(1u << hook);
    bool plain = false;
    // By place: a hook may add a system (called in this same round).
    for (size_t i = 0; i < list.size(); ++i) {
        WorldSystem* s = list[i];
        call(s);
        plain = plain || (s->_plainHooks & bit);
    }
    if (plain) list.erase(std::remove_if(list.begin(), list.end(), [bit](WorldSystem* s) { return s->_plainHooks & bit; }), list.end());
}

void World::Frame(float unscaledSeconds) {
    Time::BeginFrame(unscaledSeconds);
    _scenes->Advance();
    RunSystems(0, [](WorldSystem* s) { s->Input(); });
    RunStarts();

    _physicsAccumulator += Time::DeltaTime();
    const float step = Time::FixedDeltaTime();
    int steps = 0;
    while (_physicsAccumulator + 1e-9 >= step) {
        _physicsAccumulator -= step;
        if (++steps > kMaxPhysicsStepsPerFrame) continue;
        RunHook(_physicsSteps, _physicsStepWalk, Component::kPlainPhysicsStep, [step](Component* c) { c->OnPhysicsStep(step); });
        RunSystems(1, [step](WorldSystem* s) { s->PhysicsStep(step); });
    }
    RunStarts();

    RunHook(_updates, _updateWalk, Component::kPlainUpdate, [](Component* c) { c->OnUpdate(); });
    _sequences.Tick();
    RunHook(_lateUpdates, _lateUpdateWalk, Component::kPlainLateUpdate, [](Component* c) { c->OnLateUpdate(); });
    const float dt = Time::DeltaTime();
    RunSystems(2, [dt](WorldSystem* s) { s->Animate(dt); });
    RunSystems(3, [dt](WorldSystem* s) { s->Tween(dt); });
    FlushDestroys();
    DropHoles();
    RunSystems(4, [](WorldSystem* s) { s->Render(); });
}

void World::Quit() {
    const size_t count = _components.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = _components[i];
        if (c && c->_created && !c->_destroyed) c->OnQuit();
    }
}

void World::SetFocus(bool hasFocus) {
    const size_t count = _components.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = _components[i];
        if (c && c->_hooksEnabled && !c->_destroyed) c->OnFocusChanged(hasFocus);
    }
}

void World::SetInBackground(bool inBackground) {
    const size_t count = _components.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = _components[i];
        if (c && c->_hooksEnabled && !c->_destroyed) c->OnBackgroundChanged(inBackground);
    }
    const std::vector<WorldSystem*> systems = _systems;
    for (WorldSystem* s : systems) s->BackgroundChanged(inBackground);
}

void World::Shutdown() {
    if (_shutDown) return;
    _shutDown = true;
    _scenes->UnloadAll();
    const std::vector<Node*> keepAlive = _keepAliveScene->_roots;
    for (Node* root : keepAlive) DestroyNow(root->Object());
    _destroyQueue.clear();
    _componentDestroyQueue.clear();
    for (auto& o : _objects) o->_destroyPending = true;
    _hasDeleted = true;
    _components.clear();
    _updates.clear();
    _lateUpdates.clear();
    _physicsSteps.clear();
    ++_hookVersion;
    _startQueue.clear();
    _pools.clear();
    for (TypeIndex* index : _typeIndexes) index->entries.clear();
    _objects.clear();
}

void World::AddSystem(WorldSystem* system) {
    if (std::find(_systems.begin(), _systems.end(), system) != _systems.end()) return;
    _systems.push_back(system);
    ++_systemsVersion;
    for (int hook = 0; hook < kSystemHooks; ++hook)
        if (!(system->_plainHooks & (1u << hook))) _systemHooks[hook].push_back(system);
    system->AddedTo(*this);
}

void World::RemoveSystem(WorldSystem* system) {
    auto it = std::find(_systems.begin(), _systems.end(), system);
    if (it == _systems.end()) return;
    _systems.erase(it);
    ++_systemsVersion;
    for (std::vector<WorldSystem*>& list : _systemHooks) list.erase(std::remove(list.begin(), list.end(), system), list.end());
    system->RemovedFrom(*this);
}

void World::SendContactEnter(SceneObject& object, const Contact& contact) {
    const size_t count = object._components.size();
    for (size_t i = 0; i < count && i < object._components.size(); ++i) {
        Component& c = *object._components[i];
        if (c._hooksEnabled && !c._destroyed) c.OnContactEnter(contact);
    }
}

void World::SendContactExit(SceneObject& object, const Contact& contact) {
    const size_t count = object._components.size();
    for (size_t i = 0; i < count && i < object._components.size(); ++i) {
        Component& c = *object._components[i];
        if (c._hooksEnabled && !c._destroyed) c.OnContactExit(contact);
    }
}

}  // namespace Engine
