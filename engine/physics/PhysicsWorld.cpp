#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/physics/CharacterMotor.h"
#include "engine/physics/PhysicsInternal.h"

namespace Engine {

namespace {

// Longest query ray: keeps Bullet's arithmetic finite for "infinite" distances.
constexpr float kMaxQueryDistance = 100000.0f;
// Up to this many static boxes near a ray are tested one by one rather than all at once.
constexpr size_t kFewBoxes = 6;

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

// Rays are tested against the shapes directly (boxes, spheres, capsules have closed-form
// answers); the broadphase walk prunes by the nearest hit so far.
struct QueryRayCallback : btBroadphaseRayCallback {
    QueryRayCallback(Vec3 from, Vec3 direction, float length, uint32_t layerMask)
        : origin(from), dir(direction), mask(layerMask) {
        m_lambda_max = length;
    }

    /// The inverse direction and signs, for Bullet's tree walk and RaySearch's constructor:
    /// the flat queries' own search works them out when it needs them.
    void Invert() { RayInverse(dir, m_rayDirectionInverse, m_signs); }

    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        Collider* c = ColliderOf(object);
        if (!c || c->IsTrigger() || (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) == 0) return true;
        Consider(*object, *c);
        return true;
    }

    void Consider(const btCollisionObject& object, Collider& c) {
        const btTransform& t = object.getWorldTransform();
        const btMatrix3x3& basis = t.getBasis();
        const btVector3 o = basis.transpose() * (ToBt(origin) - t.getOrigin());
        const btVector3 d = basis.transpose() * ToBt(dir);
        float distance = 0.0f;
        btVector3 normal;
        if (Intersect(object.getCollisionShape(), o, d, distance, normal) && distance < m_lambda_max) {
            m_lambda_max = distance;
            hit.distance = distance;
            hit.point = origin + dir * distance;
            hit.normal = Normalize(FromBt(basis * normal));
            hit.collider = &c;
            hit.object = &c.Object();
        }
    }

    // Entry distance along the unit ray (o, d) in the shape's frame; a ray that starts
    // inside a shape does not hit it.
    static bool Intersect(const btCollisionShape* shape, const btVector3& o, const btVector3& d, float& t,
                          btVector3& normal) {
        switch (shape->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE: {
                const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
                float near = -BT_LARGE_FLOAT, far = BT_LARGE_FLOAT;
                int axis = -1;
                for (int i = 0; i < 3; ++i) {
                    if (std::abs(d[i]) < 1e-9f) {
                        if (std::abs(o[i]) > h[i]) return false;
                        continue;
                    }
                    float a = (-h[i] - o[i]) / d[i], b = (h[i] - o[i]) / d[i];
                    if (a > b) std::swap(a, b);
                    if (a > near) {
                        near = a;
                        axis = i;
                    }
                    far = std::min(far, b);
                    if (near > far) return false;
                }
                if (axis < 0 || near <= 0.0f) return false;
                t = near;
                normal = btVector3(0, 0, 0);
                normal[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
                return true;
            }
            case SPHERE_SHAPE_PROXYTYPE:
                return Sphere(o, d, btVector3(0, 0, 0), static_cast<const btSphereShape*>(shape)->getRadius(), t, normal);
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto* capsule = static_cast<const btCapsuleShape*>(shape);
                const float r = capsule->getRadius(), hh = capsule->getHalfHeight();
                // Inside when nearer than r to the core segment.
                const float cy = std::clamp(o.y(), -hh, hh);
                if ((o - btVector3(0, cy, 0)).length2() <= r * r) return false;
                bool found = false;
                t = BT_LARGE_FLOAT;
                // The side: an infinite cylinder about y, cut to the segment.
                const float a = d.x() * d.x() + d.z() * d.z();
                if (a > 1e-12f) {
                    const float b = o.x() * d.x() + o.z() * d.z();
                    const float c = o.x() * o.x() + o.z() * o.z() - r * r;
                    const float disc = b * b - a * c;
                    if (disc >= 0.0f) {
                        const float s = (-b - std::sqrt(disc)) / a;
                        const float y = o.y() + d.y() * s;
                        if (s > 0.0f && y >= -hh && y <= hh) {
                            t = s;
                            normal = btVector3(o.x() + d.x() * s, 0, o.z() + d.z() * s) / r;
                            found = true;
                        }
                    }
                }
                float s;
                btVector3 n;
                for (const float end : {hh, -hh})
                    if (Sphere(o, d, btVector3(0, end, 0), r, s, n) && s < t) {
                        t = s;
                        normal = n;
                        found = true;
                    }
                return found;
            }
            default:
                return false;
        }
    }

    static bool Sphere(const btVector3& o, const btVector3& d, const btVector3& center, float r, float& t,
                       btVector3& normal) {
        const btVector3 m = o - center;
        const float b = m.dot(d);
        const float c = m.length2() - r * r;
        if (c <= 0.0f) return false;
        const float disc = b * b - c;
        if (b > 0.0f || disc < 0.0f) return false;
        t = -b - std::sqrt(disc);
        normal = (m + d * t) / r;
        return t > 0.0f;
    }

    Vec3 origin;
    Vec3 dir;
    uint32_t mask;
    RaycastHit hit;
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

namespace {
// Bullet's default pools hold 4,096 manifolds and algorithms (4 MB, all touched at start);
// a world of a few dozen colliders needs a fraction, and a full pool falls back to the heap.
btDefaultCollisionConstructionInfo SmallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}
}  // namespace

PhysicsWorld::Impl::Impl()
    : configuration(SmallPools()),
      dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration) {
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

// A body kept from a collider's last removal serves again if its object is of the kind
// needed and holds no state of its time in the world (a ghost's overlaps are dropped as it
// leaves); its shape, if made from the same fields at the same scale.
bool Collider::Body::Reusable(bool trigger) const {
    if (!object || ghost != trigger || object->getBroadphaseHandle() || object->getWorldArrayIndex() >= 0)
        return false;
    return !trigger || btGhostObject::upcast(object.get())->getNumOverlappingObjects() == 0;
}

bool Collider::Body::SameShape(const Collider& c, Vec3 scale) const {
    return shape && builtShape == c.shape && builtSize == c.size && builtRadius == c.radius &&
           builtHeight == c.height && builtScale == scale;
}

void PhysicsWorld::Impl::Insert(Collider& c, bool replace) {
    if (replace && c._body && c._body->object) Leave(c);
    const glm::mat4 m = c.GetNode().LocalToWorld();
    const Placement p = Decompose(m);
    // A collider enabled again (a pickup back in play) gets the body it had, reset to what
    // a new one would be: the same Bullet calls follow, so the world is as with a new body.
    std::unique_ptr<Collider::Body> body;
    if (!replace && c._spare && c._spare->Reusable(c.IsTrigger())) body = std::move(c._spare);
    c._spare.reset();
    const bool reused = body != nullptr;
    const bool sameShape = reused && body->SameShape(c, p.scale);
    if (!reused) body = std::make_unique<Collider::Body>();
    body->placedAt = m;
    body->turn.known = false;
    body->motorStatics.valid = false;  // found in this world's boxes, if any
    body->placedVersion = c.GetNode().TransformVersion();
    body->placed = true;
    body->builtScale = p.scale;
    body->layer = c.Object().Layer();
    body->mask = c.collisionMask;
    body->flat = -1;
    body->builtShape = c.shape;
    body->builtSize = c.size;
    body->builtRadius = c.radius;
    body->builtHeight = c.height;
    body->ghost = c.IsTrigger();
    if (!sameShape) body->shape = MakeShape(c, p.scale);
    if (reused) {
        btCollisionObject& o = *body->object;
        o.setWorldTransform(btTransform::getIdentity());
        o.setInterpolationWorldTransform(btTransform::getIdentity());
        o.forceActivationState(ACTIVE_TAG);
        o.setDeactivationTime(0.0f);
        o.setHitFraction(1.0f);
    } else if (c.IsTrigger()) {
        body->object = std::make_unique<btGhostObject>();
    } else {
        body->object = std::make_unique<btCollisionObject>();
    }
    if (c.IsTrigger()) {
        body->object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                        btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        body->object->setCollisionFlags(c.kind == ColliderType::Static ? btCollisionObject::CF_STATIC_OBJECT
                                                                       : btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    body->object->setCollisionShape(body->shape.get());
    body->object->setUserPointer(&c);
    c._body = std::move(body);
    c._body->object->setWorldTransform(ShapeTransform(c, p.position, p.rotation));
    Enter(c);
}

void PhysicsWorld::Impl::ReservePairs() {
    // Room for every trigger touching every collider at once, with their events, made as
    // colliders first join (set-up): a step, or a pickup back in play, allocates nothing.
    const size_t most = triggers.size() * colliders.size();
    if (pairs.capacity() < most) pairs.reserve(most);
    if (currentPairs.capacity() < most) currentPairs.reserve(most);
    if (events.capacity() < 2 * most) events.reserve(2 * most);
    if (endedScratch.capacity() < most) endedScratch.reserve(most);
}

void PhysicsWorld::Impl::Enter(Collider& c) {
    if (flatStatics && FlatStatics::Takes(c)) {
        statics.Add(c);
        // Room for every box, made now: most rays list theirs from the grid, and the first ray
        // that lists into it may come late in a fight.
        if (rayCandidates.capacity() < statics.Size()) rayCandidates.reserve(2 * statics.Size());
        // So for the motor's, which its sweeps fill only when they leave the step's near list.
        if (flatCandidates.capacity() < statics.Size()) flatCandidates.reserve(2 * statics.Size());
        return;
    }
    world.addCollisionObject(c._body->object.get(), LayerBit(c._body->layer), static_cast<int>(c._body->mask));
    RefreshBounds();
}

void PhysicsWorld::Impl::Leave(Collider& c) {
    if (c._body->flat >= 0) statics.Remove(c);
    else {
        world.removeCollisionObject(c._body->object.get());
        RefreshBounds();
    }
}

void PhysicsWorld::Impl::Place(Collider& c, bool force) {
    Collider::Body& b = *c._body;
    if (b.layer != c.Object().Layer()) {
        Insert(c, true);
        return;
    }
    const Node& node = c.GetNode();
    // Unmoved since last placed (most colliders, the static ones always): nothing to do.
    if (!force && b.placed && node.TransformVersion() == b.placedVersion) return;
    const glm::mat4 m = node.LocalToWorld();
    b.placedVersion = node.TransformVersion();
    b.placed = true;
    if (!force && std::memcmp(&m, &b.placedAt, sizeof m) == 0) return;
    // Moved only (the turn and scale as last placed, the same centre and built scale): the
    // turn's basis and offset are what Decompose and ShapeTransform made of them then, and the
    // position is the matrix's last column, as Decompose reads it.
    Collider::Body::Turn& turn = b.turn;
    if (turn.known && std::memcmp(&m[0], &b.placedAt[0], 3 * sizeof m[0]) == 0 &&
        std::memcmp(&turn.center, &c.center, sizeof turn.center) == 0 &&
        std::memcmp(&turn.scale, &b.builtScale, sizeof turn.scale) == 0) {
        b.placedAt = m;
        b.object->setWorldTransform(btTransform(turn.basis, ToBt(Vec3(m[3]) + turn.offset)));
    } else {
        b.placedAt = m;
        const Placement p = Decompose(m);
        if (glm::any(glm::greaterThan(glm::abs(p.scale - b.builtScale), Vec3(1e-5f)))) {
            b.builtScale = p.scale;
            b.shape = MakeShape(c, p.scale);
            b.object->setCollisionShape(b.shape.get());
        }
        const btTransform at = ShapeTransform(c, p.position, p.rotation);
        b.object->setWorldTransform(at);
        turn.basis = at.getBasis();
        turn.offset = p.rotation * (c.center * b.builtScale);
        turn.center = c.center;
        turn.scale = b.builtScale;
        turn.known = true;
    }
    if (b.flat >= 0) statics.Update(c);
    else UpdateAabb(*b.object);
}

void PhysicsWorld::Impl::Send(const ContactEvent& e) {
    World& w = e.trigger->GetWorld();
    const Contact toTrigger{e.other, &e.other->Object()};
    const Contact toOther{e.trigger, &e.trigger->Object()};
    if (e.begins) {
        w.SendContactEnter(e.trigger->Object(), toTrigger);
        w.SendContactEnter(e.other->Object(), toOther);
    } else {
        w.SendContactExit(e.trigger->Object(), toTrigger);
        w.SendContactExit(e.other->Object(), toOther);
    }
}

void PhysicsWorld::Impl::RayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& cb,
                                 const btVector3& extentMin, const btVector3& extentMax, uint32_t mask,
                                 const NearList* near) {
    if (!flatQueries) {
        broadphase.rayTest(from, to, cb, extentMin, extentMax);
        return;
    }
    RayTest(RaySearch(from, cb.m_rayDirectionInverse, cb.m_signs, cb.m_lambda_max, extentMin, extentMax), to, cb, mask,
            near);
}

void PhysicsWorld::Impl::RayTest(const RaySearch& search, const btVector3& to, btBroadphaseRayCallback& cb,
                                 uint32_t mask, const NearList* near) {
    if (!flatQueries) {
        broadphase.rayTest(search.from, to, cb, search.extentMin, search.extentMax);
        return;
    }
    // btDbvt::rayTestInternal's test of a leaf, on the collider's bounds inside the leaf's.
    bounds.RayCandidates(search, mask, boundsCandidates, near);
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (const int i : boundsCandidates) cb.process(objects[i]->getBroadphaseHandle());
}

void PhysicsWorld::Impl::WriteBounds(const btCollisionObject& object) {
    const int i = object.getWorldArrayIndex();
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (i < 0 || !proxy) return;
    // The broadphase's own bounds of it: the shape's as placed when added, grown by the contact
    // threshold once moved (btCollisionWorld::updateSingleAabb). The tree's leaf holds them.
    bounds.Set(static_cast<size_t>(i), proxy->m_aabbMin, proxy->m_aabbMax,
               static_cast<uint32_t>(proxy->m_collisionFilterGroup));
    // Its capsule as placed: objects in the broadphase are placed only with their bounds
    // (the motor's own unbounded placements within its step are of itself, left out of its lists).
    bounds.SetCapsule(static_cast<size_t>(i), object);
}

void PhysicsWorld::Impl::RefreshBounds() {
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    bounds.Resize(static_cast<size_t>(objects.size()));
    for (int i = 0; i < objects.size(); ++i) WriteBounds(*objects[i]);
    // Room for every collider, made as they come: the motor's sweeps list into it only when
    // they leave the step's near list, which may be late in a fight.
    if (boundsCandidates.capacity() < bounds.Count()) boundsCandidates.reserve(2 * bounds.Count());
    // So for the motor's packed lanes, which grow with its near lists.
    const size_t lanes = (bounds.Count() + 3) / 4 * 4;
    NearList& near = motorBounds;
    if (near.capsule.capacity() < lanes) {
        for (std::vector<float>* a : {&near.loX, &near.loY, &near.loZ, &near.hiX, &near.hiY, &near.hiZ, &near.atX,
                                      &near.atY, &near.atZ, &near.halfHeight, &near.radius})
            a->reserve(2 * lanes);
        near.group.reserve(2 * lanes);
        near.capsule.reserve(2 * lanes);
    }
}

// [SECTION] PhysicsWorld

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
    for (Collider* c : _impl->colliders) {
        _impl->Leave(*c);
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
    _impl->ReservePairs();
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
    impl.Leave(c);
    c._spare = std::move(c._body);
    c._physics = nullptr;
    impl.colliders.erase(std::remove(impl.colliders.begin(), impl.colliders.end(), &c), impl.colliders.end());
    impl.triggers.erase(std::remove(impl.triggers.begin(), impl.triggers.end(), &c), impl.triggers.end());

    // Events not yet sent (a dispatch is under way, or a step's events wait for one): a
    // contact of c that was yet to begin never does; ends already listed stay in their place,
    // unless c is being freed.
    auto& events = impl.events;
    const auto pending = events.begin() + static_cast<std::ptrdiff_t>(impl.nextEvent);
    const auto involves = [&c](const auto& e) { return e.trigger == &c || e.other == &c; };
    const auto unsent = [&](const ContactEvent& e) { return involves(e) && (e.begins || !notify); };
    const bool dispatching = pending != events.end();

    // Its contacts end now. Kept out of `pairs` before any handler runs.
    std::vector<Impl::Pair> ended;
    ended.swap(impl.endedScratch);  // a handler below may Remove again: it gets its own list
    for (auto it = impl.pairs.begin(); it != impl.pairs.end();) {
        if (!involves(it->second)) {
            ++it;
            continue;
        }
        const Impl::Pair p = it->second;
        const bool begun = std::none_of(pending, events.end(), [&](const ContactEvent& e) {
            return e.begins && e.trigger == p.trigger && e.other == p.other;
        });
        if (begun) ended.push_back(p);
        it = impl.pairs.erase(it);
    }
    events.erase(std::remove_if(pending, events.end(), unsent), events.end());
    if (notify) {
        for (const Impl::Pair& p : ended) {
            const ContactEvent exit{false, p.trigger, p.other};
            // During a dispatch the exit waits its turn, after the listed events.
            if (dispatching) events.push_back(exit);
            else impl.Send(exit);
        }
    }
    ended.clear();
    if (impl.endedScratch.capacity() < ended.capacity()) impl.endedScratch.swap(ended);
}

size_t PhysicsWorld::ColliderCount() const { return _impl->colliders.size(); }

void PhysicsWorld::SyncTransforms() {
    // Place's own first test, here: most colliders have not moved since placed.
    for (Collider* c : _impl->colliders) {
        const Collider::Body& b = *c->_body;
        if (b.placed && b.layer == c->Object().Layer() && c->Object().GetNode().TransformVersion() == b.placedVersion)
            continue;
        _impl->Place(*c, false);
    }
}

void PhysicsWorld::PhysicsStep(float /*dt*/) {
    Step();
    DispatchEvents();
}

void PhysicsWorld::Step() {
    Impl& impl = *_impl;
    SyncTransforms();
    impl.statics.PrepareGrid();  // at the step, so that no ray in a frame makes it
    // The pairs' walk moves no collider's bounds: the flat copy Place and Enter keep stands.
    impl.world.computeOverlappingPairs();

    // The broadphase list is by bounding boxes only: confirm each candidate with a
    // narrowphase test, then diff against the last step.
    auto& current = impl.currentPairs;
    current.clear();
    for (Collider* t : impl.triggers) {
        btGhostObject* ghost = btGhostObject::upcast(t->_body->object.get());
        for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
            btCollisionObject* other = ghost->getOverlappingObject(i);
            Collider* o = ColliderOf(other);
            if (!o || o->kind != ColliderType::Kinematic) continue;
            // In closed form where that is sure (most pairs: a fighter in a bush or by a
            // pickup), else Bullet's contact test.
            const Touch sure = TriggerTouch(*ghost, *other);
            TouchCallback touch;
            if (sure == Touch::Unsure) impl.world.contactPairTest(ghost, other, touch);
            else touch.touching = sure == Touch::Yes;
            if (!touch.touching) continue;
            current.emplace_back(Impl::PairKey{t->_serial, o->_serial}, Impl::Pair{t, o});
        }
    }
    // Sorted by key. Keys are unique: each trigger is listed once and a ghost lists each
    // object it overlaps once.
    std::sort(current.begin(), current.end(),
              [](const Impl::PairEntry& a, const Impl::PairEntry& b) { return a.first < b.first; });
    auto& events = impl.events;
    for (const auto& [key, pair] : impl.pairs)
        if (impl.FindPair(current, key) == current.end()) events.push_back({false, pair.trigger, pair.other});
    for (const auto& [key, pair] : current)
        if (impl.FindPair(impl.pairs, key) == impl.pairs.end()) events.push_back({true, pair.trigger, pair.other});
    impl.pairs.swap(current);
}

std::span<const ContactEvent> PhysicsWorld::PendingEvents() const {
    return std::span<const ContactEvent>(_impl->events).subspan(_impl->nextEvent);
}

void PhysicsWorld::DispatchEvents() {
    Impl& impl = *_impl;
    auto& events = impl.events;
    // Handlers may enable, disable or destroy colliders: Remove changes only the events after
    // the one being sent, so walk by index, on a copy of each.
    while (impl.nextEvent < events.size()) {
        const ContactEvent e = events[impl.nextEvent++];
        impl.Send(e);
    }
    events.clear();
    impl.nextEvent = 0;
}

void PhysicsWorld::ObjectDestroyed(SceneObject& object) {
    std::vector<Collider*> leaving;
    for (Collider* c : _impl->colliders)
        if (&c->Object() == &object) leaving.push_back(c);
    for (Collider* c : leaving) Remove(*c);
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           RaycastHit* hit) const {
    if (!(maxDistance > 0.0f) || layerMask == 0) return false;
    const Vec3 dir = UnitDirection(direction);
    if (dir == Vec3(0.0f)) return false;
    const float length = std::min(maxDistance, kMaxQueryDistance);
    QueryRayCallback cb(origin, dir, length, layerMask);
    // The static boxes first, the broadphase then only nearer than the nearest of them. The
    // boxes whose bounds the ray meets are few for a short ray (those of its grid cell): each
    // is tested as the broadphase would; for many, all are tested in one vector pass.
    Impl& impl = *_impl;
    const FlatStatics& statics = impl.statics;
    const btVector3 from = ToBt(origin);
    const RaySearch search = RaySearch::Ray(from, ToBt(dir), cb.m_lambda_max);
    const auto consider = [&](int box) { cb.Consider(*statics.Object(box), *statics.At(static_cast<size_t>(box))); };
    FlatStatics::CellSlots cell;
    if (statics.Size() == 0) {
    } else if (statics.Cell(search, cell) && cell.boxes <= kFewBoxes) {
        // At most kFewBoxes candidates: each tested in order, as below.
        statics.VisitRayCandidates(search, layerMask, cell, consider);
    } else {
        statics.RayCandidates(search, layerMask, impl.rayCandidates);
        if (impl.rayCandidates.size() <= kFewBoxes) {
            for (const int box : impl.rayCandidates) consider(box);
        } else {
            float nearest = cb.m_lambda_max;
            if (const int box = statics.Raycast(from, ToBt(dir), impl.rayCandidates, nearest); box >= 0) consider(box);
        }
    }
    // The nearest static box's hit may have shortened the ray.
    const auto to = [&] { return ToBt(origin + dir * length); };
    if (cb.m_lambda_max == search.lambdaMax) {
        if (!impl.flatQueries) {
            cb.Invert();
            impl.broadphase.rayTest(from, to(), cb, search.extentMin, search.extentMax);
        } else {
            const btCollisionObjectArray& objects = impl.world.getCollisionObjectArray();
            impl.bounds.VisitRayCandidates(search, layerMask,
                                           [&](int i) { cb.process(objects[i]->getBroadphaseHandle()); });
        }
    } else {
        cb.Invert();
        impl.RayTest(from, to(), cb, btVector3(0, 0, 0), btVector3(0, 0, 0), layerMask);
    }
    if (!cb.hit.collider) return false;
    if (hit) *hit = cb.hit;
    return true;
}

bool PhysicsWorld::Linecast(Vec3 from, Vec3 to, uint32_t layerMask, RaycastHit* hit) const {
    return Raycast(from, to - from, glm::length(to - from), layerMask, hit);
}

// [SECTION] Static access and registration

namespace Physics {

PhysicsWorld* Of(const World& world) {
    PhysicsWorld* physics = world.FindSystem<PhysicsWorld>();
    if (!physics)
        Log::WarningOnce("physics.query.no-world", "Physics query in a world without a PhysicsWorld: nothing is hit");
    return physics;
}

bool Raycast(const World& world, Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit* hit) {
    PhysicsWorld* physics = Of(world);
    return physics && physics->Raycast(origin, direction, maxDistance, layerMask, hit);
}

bool Linecast(const World& world, Vec3 from, Vec3 to, uint32_t layerMask, RaycastHit* hit) {
    PhysicsWorld* physics = Of(world);
    return physics && physics->Linecast(from, to, layerMask, hit);
}

}  // namespace Physics

void RegisterPhysicsTypes() {
    TypeRegistry& registry = TypeRegistry::Global();
    Collider::Register(registry);
    CharacterMotor::Register(registry);
}

}  // namespace Engine
