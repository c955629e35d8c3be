/*
 * Keeps a scene object's own state and hands changes that reach further to its World: active
 * changes go to RefreshActive, new components to OnComponentAttached.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {

SceneObject::SceneObject(World& world, std::string name) : _world(&world), _name(std::move(name)), _node(*this) {}

// Defined here because destroying the component list needs the full Component type.
SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Warning("layer " + std::to_string(layer) + " of " + Path() + " is outside 0..31; kept " +
                     std::to_string(_layer));
        return;
    }
    _layer = layer;
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    if (!_built) return;
    const Node* parent = _node.Parent();
    // A root passes true; a child under an inactive parent passes false, whatever its own flag
    // says.
    _world->RefreshActive(*this, parent ? parent->Object().ActiveInHierarchy() : true);
}

Scene* SceneObject::GetScene() const {
    const Node* n = &_node;
    while (n->Parent()) n = n->Parent();
    return n->Object()._scene;
}

std::string SceneObject::Path() const {
    std::string path = _name;
    // Climbs and prepends: "Gun" becomes "Arm/Gun", then "Hero/Arm/Gun".
    for (const Node* n = _node.Parent(); n; n = n->Parent()) path = n->Object().Name() + "/" + path;
    return path;
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c._object = this;
    // Only the pointer moves, not the component, so `c` stays valid for the call below.
    _components.push_back(std::move(component));
    ++_componentsVersion;
    _world->OnComponentAttached(c);
}

bool SceneObject::IsComponentDestroyed(const Component& c) { return c._destroyed; }

}  // namespace Engine
