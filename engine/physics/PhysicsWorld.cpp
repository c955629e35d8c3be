#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/physics/PhysicsInternal.h"

namespace Engine {

namespace {

// Longest query ray: keeps Bullet's arithmetic finite for "infinite" distances.
constexpr float kMaxQueryDistance = 100000.0f;

struct Placement {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

Placement Decompose(const glm::mat4& m) {
    Placement p;
    p.position = Vec3(m[3]);
    p.scale = Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
    const auto axis = [&](int i) {
        const float s = p.scale[i];
        return s > 1e-6f ? Vec3(m[i]) / s : Vec3(0.0f);
    };
    glm::mat3 basis(axis(0), axis(1), axis(2));
    if (p.scale.x <= 1e-6f || p.scale.y <= 1e-6f || p.scale.z <= 1e-6f) basis = glm::mat3(1.0f);
    p.rotation = glm::normalize(glm::quat_cast(basis));
    return p;
}

struct QueryRayCallback : btCollisionWorld::ClosestRayResultCallback {
    QueryRayCallback(const btVector3& from, const btVector3& to, uint32_t layerMask)
        : ClosestRayResultCallback(from, to), mask(layerMask) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Collider* c = ColliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!c || c->IsTrigger()) return false;
        return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        // A ray that starts inside a shape does not hit it.
        if (result.m_hitFraction <= 0.0f) return m_closestHitFraction;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    uint32_t mask;
};

struct TouchCallback : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (point.getDistance() <= 0.0f) touching = true;
        return 0.0f;
    }
    bool touching = false;
};

}  // namespace

// [SECTION] Bullet plumbing

bool TriggerPairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const Collider* a = ColliderOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const Collider* b = ColliderOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return false;
    const bool pairKind = (a->IsTrigger() && b->kind == ColliderType::Kinematic) ||
                          (b->IsTrigger() && a->kind == ColliderType::Kinematic);
    if (!pairKind) return false;
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
}

PhysicsWorld::Impl::Impl()
    : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration) {
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostCallback);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
}

PhysicsWorld::Impl::~Impl() = default;

std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, Vec3 scale) {
    const Vec3 s = glm::abs(scale);
    constexpr float kMin = 0.001f;
    switch (c.shape) {
        case ColliderShape::Sphere:
            return std::make_unique<btSphereShape>(std::max(kMin, std::abs(c.radius) * std::max({s.x, s.y, s.z})));
        case ColliderShape::Capsule: {
            const float r = std::max(kMin, std::abs(c.radius) * std::max(s.x, s.z));
            const float h = std::abs(c.height) * s.y;
            return std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2.0f * r));
        }
        case ColliderShape::Box:
        default: {
            const Vec3 half = glm::max(glm::abs(c.size) * s * 0.5f, Vec3(kMin));
            return std::make_unique<btBoxShape>(ToBt(half));
        }
    }
}

btTransform PhysicsWorld::Impl::ShapeTransform(const Collider& c, Vec3 position, Quat rotation) const {
    const Vec3 scale = c._body ? c._body->builtScale : Vec3(1.0f);
    const Vec3 origin = position + rotation * (c.center * scale);
    return btTransform(ToBt(rotation), ToBt(origin));
}

void PhysicsWorld::Impl::Insert(Collider& c, bool replace) {
    if (replace && c._body && c._body->object) world.removeCollisionObject(c._body->object.get());
    auto body = std::make_unique<Collider::Body>();
    const glm::mat4 m = c.GetNode().LocalToWorld();
    const Placement p = Decompose(m);
    body->placedAt = m;
    body->builtScale = p.scale;
    body->layer = c.Object().Layer();
    body->mask = c.collisionMask;
    body->shape = MakeShape(c, p.scale);
    if (c.IsTrigger()) {
        body->object = std::make_unique<btGhostObject>();
        body->object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                        btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        body->object = std::make_unique<btCollisionObject>();
        body->object->setCollisionFlags(c.kind == ColliderType::Static ? btCollisionObject::CF_STATIC_OBJECT
                                                                       : btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    body->object->setCollisionShape(body->shape.get());
    body->object->setUserPointer(&c);
    c._body = std::move(body);
    c._body->object->setWorldTransform(ShapeTransform(c, p.position, p.rotation));
    world.addCollisionObject(c._body->object.get(), LayerBit(c._body->layer), static_cast<int>(c._body->mask));
}

void PhysicsWorld::Impl::Place(Collider& c, bool force) {
    Collider::Body& b = *c._body;
    if (b.layer != c.Object().Layer()) {
        Insert(c, true);
        return;
    }
    const glm::mat4 m = c.GetNode().LocalToWorld();
    if (!force && std::memcmp(&m, &b.placedAt, sizeof m) == 0) return;
    b.placedAt = m;
    const Placement p = Decompose(m);
    if (glm::any(glm::greaterThan(glm::abs(p.scale - b.builtScale), Vec3(1e-5f)))) {
        b.builtScale = p.scale;
        b.shape = MakeShape(c, p.scale);
        b.object->setCollisionShape(b.shape.get());
    }
    b.object->setWorldTransform(ShapeTransform(c, p.position, p.rotation));
    world.updateSingleAabb(b.object.get());
}

void PhysicsWorld::Impl::SendEnter(const Pair& pair) {
    World& w = pair.trigger->GetWorld();
    w.SendContactEnter(pair.trigger->Object(), Contact{pair.other, &pair.other->Object()});
    w.SendContactEnter(pair.other->Object(), Contact{pair.trigger, &pair.trigger->Object()});
}

void PhysicsWorld::Impl::SendExit(const Pair& pair) {
    World& w = pair.trigger->GetWorld();
    w.SendContactExit(pair.trigger->Object(), Contact{pair.other, &pair.other->Object()});
    w.SendContactExit(pair.other->Object(), Contact{pair.trigger, &pair.trigger->Object()});
}

// [SECTION] PhysicsWorld

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
    for (Collider* c : _impl->colliders) {
        _impl->world.removeCollisionObject(c->_body->object.get());
        c->_body.reset();
        c->_physics = nullptr;
    }
}

void PhysicsWorld::Add(Collider& c) {
    if (c._physics == this) return;
    c._physics = this;
    c._serial = _impl->nextSerial++;
    _impl->Insert(c, false);
    _impl->colliders.push_back(&c);
    if (c.IsTrigger()) _impl->triggers.push_back(&c);
}

void PhysicsWorld::Reinsert(Collider& c) {
    if (c._physics != this) return;
    _impl->Insert(c, true);
    auto& triggers = _impl->triggers;
    triggers.erase(std::remove(triggers.begin(), triggers.end(), &c), triggers.end());
    if (c.IsTrigger()) {
        // Keep registration order so that events come in the same order every run.
        triggers.clear();
        for (Collider* x : _impl->colliders)
            if (x->IsTrigger()) triggers.push_back(x);
    }
}

void PhysicsWorld::Remove(Collider& c, bool notify) {
    if (c._physics != this) return;
    Impl& impl = *_impl;
    impl.world.removeCollisionObject(c._body->object.get());
    c._body.reset();
    c._physics = nullptr;
    impl.colliders.erase(std::remove(impl.colliders.begin(), impl.colliders.end(), &c), impl.colliders.end());
    impl.triggers.erase(std::remove(impl.triggers.begin(), impl.triggers.end(), &c), impl.triggers.end());

    // Its overlaps end now: the exits that were announced or are waiting to be sent.
    std::vector<Impl::Pair> exits;
    for (auto it = impl.pendingExits.begin(); it != impl.pendingExits.end();) {
        if (it->trigger == &c || it->other == &c) {
            exits.push_back(*it);
            it = impl.pendingExits.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = impl.pairs.begin(); it != impl.pairs.end();) {
        if (it->second.trigger == &c || it->second.other == &c) {
            if (it->second.announced) exits.push_back(it->second);
            it = impl.pairs.erase(it);
        } else {
            ++it;
        }
    }
    if (notify)
        for (const Impl::Pair& p : exits) impl.SendExit(p);
}

size_t PhysicsWorld::ColliderCount() const { return _impl->colliders.size(); }

void PhysicsWorld::SyncTransforms() {
    for (Collider* c : _impl->colliders) _impl->Place(*c, false);
}

void PhysicsWorld::PhysicsStep(float /*dt*/) {
    Impl& impl = *_impl;
    SyncTransforms();
    impl.world.computeOverlappingPairs();

    // The broadphase list is by bounding boxes only: confirm each candidate with a
    // narrowphase test, then diff against the last step.
    std::map<Impl::PairKey, Impl::Pair> current;
    for (Collider* t : impl.triggers) {
        btGhostObject* ghost = btGhostObject::upcast(t->_body->object.get());
        for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
            btCollisionObject* other = ghost->getOverlappingObject(i);
            Collider* o = ColliderOf(other);
            if (!o || o->kind != ColliderType::Kinematic) continue;
            TouchCallback touch;
            impl.world.contactPairTest(ghost, other, touch);
            if (!touch.touching) continue;
            const Impl::PairKey key{t->_serial, o->_serial};
            auto old = impl.pairs.find(key);
            current[key] = Impl::Pair{t, o, old != impl.pairs.end() && old->second.announced};
        }
    }
    for (const auto& [key, pair] : impl.pairs)
        if (pair.announced && !current.count(key)) impl.pendingExits.push_back(pair);
    impl.pairs.swap(current);

    // Handlers may enable, disable or destroy colliders: Remove keeps both lists honest.
    while (!impl.pendingExits.empty()) {
        const Impl::Pair p = impl.pendingExits.front();
        impl.pendingExits.erase(impl.pendingExits.begin());
        impl.SendExit(p);
    }
    std::vector<Impl::PairKey> enters;
    for (const auto& [key, pair] : impl.pairs)
        if (!pair.announced) enters.push_back(key);
    for (const Impl::PairKey& key : enters) {
        auto it = impl.pairs.find(key);
        if (it == impl.pairs.end() || it->second.announced) continue;
        it->second.announced = true;
        const Impl::Pair p = it->second;
        impl.SendEnter(p);
    }
}

void PhysicsWorld::ObjectDestroyed(SceneObject& object) {
    std::vector<Collider*> leaving;
    for (Collider* c : _impl->colliders)
        if (&c->Object() == &object) leaving.push_back(c);
    for (Collider* c : leaving) Remove(*c);
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           RaycastHit* hit) const {
    const Vec3 dir = Normalize(direction);
    if (dir == Vec3(0.0f) || !(maxDistance > 0.0f) || layerMask == 0) return false;
    const float length = std::min(maxDistance, kMaxQueryDistance);
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * length);
    QueryRayCallback cb(from, to, layerMask);
    _impl->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    if (hit) {
        hit->point = FromBt(cb.m_hitPointWorld);
        hit->normal = Normalize(FromBt(cb.m_hitNormalWorld));
        hit->distance = cb.m_closestHitFraction * length;
        hit->collider = ColliderOf(cb.m_collisionObject);
        hit->object = hit->collider ? &hit->collider->Object() : nullptr;
    }
    return true;
}

bool PhysicsWorld::Linecast(Vec3 from, Vec3 to, uint32_t layerMask, RaycastHit* hit) const {
    return Raycast(from, to - from, glm::length(to - from), layerMask, hit);
}

// [SECTION] Static access and registration

namespace Physics {

PhysicsWorld* Current() {
    World* world = World::CurrentOrNull();
    PhysicsWorld* physics = world ? world->FindSystem<PhysicsWorld>() : nullptr;
    if (!physics) {
        static bool warned = false;
        if (!warned) Log::Warning("Physics query without a PhysicsWorld in the current world: nothing is hit");
        warned = true;
    }
    return physics;
}

bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit* hit) {
    PhysicsWorld* physics = Current();
    return physics && physics->Raycast(origin, direction, maxDistance, layerMask, hit);
}

bool Linecast(Vec3 from, Vec3 to, uint32_t layerMask, RaycastHit* hit) {
    PhysicsWorld* physics = Current();
    return physics && physics->Linecast(from, to, layerMask, hit);
}

}  // namespace Physics

void RegisterPhysicsTypes() {
    TypeRegistry& registry = TypeRegistry::Global();
    Collider::Register(registry);
    CharacterMotor::Register(registry);
}

}  // namespace Engine
