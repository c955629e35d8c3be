#pragma once
// The place of a scene object: parent, children order, and its position, rotation and
// scale, locally and in the world. Every scene object has exactly one node.
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"

namespace Engine {

class SceneObject;

class Node {
public:
    explicit Node(SceneObject& owner) : _object(&owner) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    SceneObject& Object() const { return *_object; }
    Node* Parent() const { return _parent; }
    const std::vector<Node*>& Children() const { return _children; }
    size_t ChildCount() const { return _children.size(); }
    Node* Child(size_t index) const { return index < _children.size() ? _children[index] : nullptr; }
    /// Room for `count` children, so that parenting that many allocates nothing.
    void ReserveChildren(size_t count) { _children.reserve(count); }
    /// Position among the parent's children (or among its scene's roots), 0-based.
    int SiblingIndex() const;
    /// Descendant by a path of child names separated by '/', or nullptr.
    Node* Find(std::string_view path) const;
    bool IsChildOf(const Node& ancestor) const;

    /// Re-parents; with keepWorld the world position, rotation and scale stay the same.
    /// A null parent makes the object a root of its scene.
    void SetParent(Node* parent, bool keepWorld = true);
    /// Moves this node to the end of its parent's children.
    void SetAsLastSibling();

    Vec3 LocalPosition() const { return _localPosition; }
    Quat LocalRotation() const { return _localRotation; }
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalPosition(Vec3 p) {
        _localPosition = p;
        _localStale = true;
        MarkDirty();
    }
    void SetLocalRotation(Quat r) {
        _localRotation = glm::normalize(r);
        _localStale = true;
        MarkDirty();
    }
    void SetLocalScale(Vec3 s) {
        _localScale = s;
        _localStale = true;
        MarkDirty();
    }

    Vec3 Position() const;
    Quat Rotation() const;
    /// World scale, ignoring any shear from rotated, non-uniformly scaled parents.
    Vec3 LossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat r);
    void SetPositionAndRotation(Vec3 p, Quat r);

    /// World-space unit directions: +z, +x and +y of this node.
    Vec3 Forward() const { return Rotation() * WorldForward; }
    Vec3 Right() const { return Rotation() * WorldRight; }
    Vec3 Up() const { return Rotation() * WorldUp; }

    const glm::mat4& LocalToWorld() const {
        if (_dirty) Refresh();
        return _world;
    }
    /// Changes whenever the world transform may have changed (this node's or an
    /// ancestor's position, rotation, scale or parent), so that a reader can tell its copy
    /// is still current.
    uint64_t TransformVersion() const { return _version; }
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(Rotation()) * world; }

private:
    friend class World;
    glm::mat4 LocalMatrix() const;
    /// LocalMatrix as last worked out, again only after the local place changed: a node
    /// that only moves with its parent (a fighter's bars, hands, model) keeps it.
    const glm::mat4& KeptLocalMatrix() const {
        if (_localStale) {
            _local = LocalMatrix();
            _localStale = false;
        }
        return _local;
    }
    void DetachFromParent();
    // World matrix and rotation are cached; a change marks the node and its descendants.
    // A clean node's ancestors are all clean, so marking stops at a node already marked.
    void MarkDirty() {
        if (_dirty) return;
        _dirty = true;
        ++_version;
        for (Node* child : _children) child->MarkDirty();
    }
    void Refresh() const;

    SceneObject* _object;
    Node* _parent = nullptr;
    std::vector<Node*> _children;
    Vec3 _localPosition{0.0f};
    Quat _localRotation = QuatIdentity;
    Vec3 _localScale{1.0f};
    mutable glm::mat4 _world{1.0f};
    mutable glm::mat4 _local{1.0f};
    mutable bool _localStale = true;  // the local place changed since _local was made
    mutable Quat _worldRotation = QuatIdentity;
    mutable bool _dirty = true;
    uint64_t _version = 0;
};

}  // namespace Engine
