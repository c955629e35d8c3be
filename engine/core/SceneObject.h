#pragma once
// A scene object: name, tag, layer, active flag, one Node and a list of components.
// Objects are owned by the World; create them through World or a scene file, and remove
// them with World::Destroy (deferred to the end of the frame).
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Node.h"

namespace Engine {

class Component;
class Scene;
class Template;
class World;

class SceneObject {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }
    /// Physics and query layer, 0..31.
    int Layer() const { return _layer; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return _activeSelf; }
    /// Active itself and all its ancestors.
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    /// Runs enable/disable hooks of the components whose state changes; deactivating
    /// stops the timed sequences of the object and its descendants.
    void SetActive(bool active);

    Node& GetNode() { return _node; }
    const Node& GetNode() const { return _node; }
    World& GetWorld() const { return *_world; }
    /// The scene the object's root belongs to.
    Scene* GetScene() const;
    /// "Root/Child/..." from the scene root.
    std::string Path() const;
    /// Stable creation number; also the order of frame hooks.
    uint64_t Id() const { return _id; }
    /// True once World::Destroy was asked for this object or an ancestor.
    bool IsDestroyed() const { return _destroyPending; }

    /// Adds a component; runs its creation and enable hooks at once when the object is
    /// active in the hierarchy.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }
    /// Changes whenever a component is added or removed, so that a reader can tell that what
    /// it found among the components still stands.
    uint64_t ComponentsVersion() const { return _componentsVersion; }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components)
            if (auto* t = As<T>(c.get()); t && !IsComponentDestroyed(*c)) return t;
        return nullptr;
    }

    /// `c` as a T, or nullptr: a type compare for a final T (nothing can derive from it),
    /// which costs far less than dynamic_cast's walk of the class tree. The compare is by
    /// address: the game is one image linked from static libraries (no dlopen of
    /// components), so each class has exactly one type_info, and type_info's own operator==
    /// would strcmp the names on every mismatch.
    template <class T, class C>
    static T* As(C* c) {
        if constexpr (std::is_final_v<T>) return c && &typeid(*c) == &typeid(T) ? static_cast<T*>(c) : nullptr;
        else return dynamic_cast<T*>(c);
    }

    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsComponentDestroyed(*c)) out.push_back(t);
    }

    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }

    /// This object first, then its ancestors; inactive ones only with includeInactive.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const Node* n = &_node; n; n = n->Parent()) {
            const SceneObject& o = n->Object();
            if (!includeInactive && !o.ActiveInHierarchy()) continue;
            if (T* t = o.GetComponent<T>()) return t;
        }
        return nullptr;
    }

    /// This object first, then its descendants depth first in children order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const Node* child : _node.Children())
            if (T* t = child->Object().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        GetComponents(out);
        for (const Node* child : _node.Children())
            child->Object().GetComponentsInChildren(out, includeInactive);
    }

    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }

private:
    friend class World;
    friend class Node;
    void Attach(std::unique_ptr<Component> component);
    static bool IsComponentDestroyed(const Component& c);

    World* _world;
    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroyPending = false;
    bool _built = false;  // false while a scene file is still filling it in
    uint64_t _id = 0;
    Scene* _scene = nullptr;  // set on roots only
    const Template* _pooledFrom = nullptr;  // a copy from World::Take
    Vec3 _pooledPosition{0.0f}, _pooledScale{1.0f};  // its template's own placement
    Quat _pooledRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Node _node;
    std::vector<std::unique_ptr<Component>> _components;
    uint64_t _componentsVersion = 0;
};

}  // namespace Engine
