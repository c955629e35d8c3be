/*
 * Links nodes into a tree and works out world placement from local placement. A node sits in one
 * ordered list at most, its parent's children or its scene's roots, and re-parenting takes it out
 * of one before adding it to the other. World setters convert through the parent into local values
 * and mark the node dirty; the next read of the matrix or rotation rebuilds it, pulling the
 * ancestors up to date first.
 */
#include "engine/core/Node.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace Engine {


int Node::SiblingIndex() const {
    const std::vector<Node*>* list = nullptr;
    if (_parent) {
        list = &_parent->_children;
    } else if (Scene* scene = _object->GetScene()) {
        list = &scene->_roots;
    }
    // With neither parent nor scene there is no list, and the index is 0, the same as for a first
    // child.
    if (!list) return 0;
    auto it = std::find(list->begin(), list->end(), this);
    return it == list->end() ? 0 : static_cast<int>(it - list->begin());
}

Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty() && current) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty and "." parts are skipped, so "/Body//Hand" finds the same node as "Body/Hand",
        // and an empty path gives this node itself.
        if (name.empty() || name == ".") continue;
        const Node* next = nullptr;
        // The first child of that name is taken for good: a later sibling of the same name is not
        // tried if the rest of the path fails.
        for (const Node* child : current->_children)
            if (child->_object->Name() == name) {
                next = child;
                break;
            }
        current = next;
    }
    return const_cast<Node*>(current);
}

bool Node::IsChildOf(const Node& ancestor) const {
    for (const Node* n = _parent; n; n = n->_parent)
        if (n == &ancestor) return true;
    return false;
}

void Node::DetachFromParent() {
    std::vector<Node*>* list = nullptr;
    if (_parent) {
        list = &_parent->_children;
    } else if (_object->_scene) {
        list = &_object->_scene->_roots;
    }
    if (list) list->erase(std::remove(list->begin(), list->end(), this), list->end());
    _parent = nullptr;
    MarkDirty();
}

void Node::SetParent(Node* parent, bool keepWorld) {
    if (parent == _parent) return;
    // A cycle would leave the walks up the parents and the marking of descendants without an end.
    if (parent && (parent == this || parent->IsChildOf(*this))) {
        Log::Warning("cannot make " + _object->Path() + " a child of its own descendant");
        return;
    }
    // Read before detaching, while the old parent still counts; the scene too, since a child's own
    // _scene is null.
    const Vec3 position = Position();
    const Quat rotation = Rotation();
    const Vec3 scale = LossyScale();
    Scene* scene = _object->GetScene();
    DetachFromParent();
    if (parent) {
        _parent = parent;
        parent->_children.push_back(this);
        _object->_scene = nullptr;
        MarkDirty();
    } else {
        _object->_scene = scene;
        if (scene) scene->_roots.push_back(this);
    }
    if (keepWorld) {
        SetPosition(position);
        SetRotation(rotation);
        const Vec3 parentScale = _parent ? _parent->LossyScale() : Vec3{1.0f};
        MarkDirty();
        _localStale = true;
        // Divides out the new parent's scale per axis: world scale 2 under a parent of 4 gives
        // local 0.5. An axis where the parent has 0 takes the world scale as it is.
        _localScale = Vec3{parentScale.x != 0.0f ? scale.x / parentScale.x : scale.x,
                           parentScale.y != 0.0f ? scale.y / parentScale.y : scale.y,
                           parentScale.z != 0.0f ? scale.z / parentScale.z : scale.z};
    }
    _object->GetWorld().RefreshActive(*_object, _parent ? _parent->_object->ActiveInHierarchy() : true);
}

void Node::SetAsLastSibling() {
    std::vector<Node*>* list = nullptr;
    if (_parent) {
        list = &_parent->_children;
    } else if (Scene* scene = _object->GetScene()) {
        list = &scene->_roots;
    }
    if (!list) return;
    auto it = std::find(list->begin(), list->end(), this);
    if (it == list->end()) return;
    list->erase(it);
    list->push_back(this);
}

glm::mat4 Node::LocalMatrix() const {
    // A point is scaled first, then rotated, then moved: x = 1 with scale 2, no rotation and
    // position 5 lands at 7.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), _localPosition);
    m *= glm::mat4_cast(_localRotation);
    m = glm::scale(m, _localScale);
    return m;
}

void Node::Refresh() const {
    if (_parent) {
        // Reading the parent refreshes it first, so no node turns clean below a dirty ancestor,
        // which MarkDirty relies on to stop early.
        _world = _parent->LocalToWorld() * KeptLocalMatrix();
        _worldRotation = glm::normalize(_parent->Rotation() * _localRotation);
    } else {
        _world = KeptLocalMatrix();
        _worldRotation = _localRotation;
    }
    _dirty = false;
}

Vec3 Node::Position() const {
    if (!_parent) return _localPosition;
    // Needs just the parent's matrix, so this node's own may stay dirty.
    return Vec3(_parent->LocalToWorld() * glm::vec4(_localPosition, 1.0f));
}

Quat Node::Rotation() const {
    if (_dirty) Refresh();
    return _worldRotation;
}

Vec3 Node::LossyScale() const { return _parent ? _parent->LossyScale() * _localScale : _localScale; }

void Node::SetPosition(Vec3 p) {
    _localPosition = _parent ? Vec3(glm::inverse(_parent->LocalToWorld()) * glm::vec4(p, 1.0f)) : p;
    _localStale = true;
    MarkDirty();
}

void Node::SetRotation(Quat r) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    _localRotation = _parent ? glm::normalize(glm::inverse(_parent->Rotation()) * r) : glm::normalize(r);
    _localStale = true;
    MarkDirty();
}

void Node::SetPositionAndRotation(Vec3 p, Quat r) {
    SetPosition(p);
    SetRotation(r);
}

Vec3 Node::TransformPoint(Vec3 local) const { return Vec3(LocalToWorld() * glm::vec4(local, 1.0f)); }

Vec3 Node::InverseTransformPoint(Vec3 world) const {
    return Vec3(glm::inverse(LocalToWorld()) * glm::vec4(world, 1.0f));
}

}  // namespace Engine
