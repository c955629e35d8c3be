#include "engine/physics/CharacterMotor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {

namespace {

// Gap kept between the capsule and what it touches, so that sweeps never start in contact.
constexpr float kSkin = 0.02f;
constexpr int kMaxSlides = 4;
constexpr int kMaxDepenetrations = 4;
// How much wider than a step's the box is whose static boxes a character keeps.
constexpr float kNearStaticsMargin = 0.5f;
// From how many broadphase colliders near a move on its sweeps test them four at a time.
constexpr size_t kPackedNear = 3;

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

// node.Rotation(), without working out the world matrix of a root node moved since: its
// rotation is its own.
Quat RotationOf(const Node& node) { return node.Parent() ? node.Rotation() : node.LocalRotation(); }

// What the motor collides with: non-trigger colliders on its mask, other than itself,
// that the controller accepts.
bool Blocks(const btCollisionObject* object, const btCollisionObject* self, uint32_t mask,
            ICharacterController* controller) {
    if (object == self) return false;
    Collider* c = ColliderOf(object);
    if (!c || c->IsTrigger()) return false;
    // The flat static boxes (no broadphase handle) were picked by layer already.
    const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
    if (proxy && (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) == 0) return false;
    return !controller || controller->IsColliderValidForCollisions(c);
}

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    // `direction`: (to - from).normalized().
    SweepCallback(const btVector3& from, const btVector3& to, const btVector3& direction,
                  const btCollisionObject* selfObject, uint32_t layerMask, ICharacterController* ctrl)
        : ClosestConvexResultCallback(from, to), self(selfObject), mask(layerMask), controller(ctrl),
          motion(direction) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, mask, controller);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        const btVector3 normal = normalInWorldSpace
                                     ? result.m_hitNormalLocal
                                     : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // Surfaces we move away from (or along) do not stop us.
        if (normal.dot(motion) > -1e-4f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    const btCollisionObject* self;
    uint32_t mask;
    ICharacterController* controller;
    btVector3 motion;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject* selfObject, uint32_t layerMask, ICharacterController* ctrl)
        : self(selfObject), mask(layerMask), controller(ctrl) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, mask, controller);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        const float depth = -point.getDistance();
        if (depth <= 1e-4f || depth <= deepest) return 0.0f;
        deepest = depth;
        const bool selfIsA = a->getCollisionObject() == self;
        push = FromBt(point.m_normalWorldOnB) * (selfIsA ? depth : -depth);
        other = ColliderOf(selfIsA ? b->getCollisionObject() : a->getCollisionObject());
        return 0.0f;
    }
    const btCollisionObject* self;
    uint32_t mask;
    ICharacterController* controller;
    float deepest = 0.0f;
    Vec3 push{0.0f};
    Collider* other = nullptr;
};

struct SweepHit {
    float distance = 0.0f;  // along the sweep, from its start
    Vec3 normal{0.0f};
    Vec3 point{0.0f};
    Collider* collider = nullptr;
};

}  // namespace

void CharacterMotor::Register(TypeRegistry& registry) {
    registry.Component<CharacterMotor>("CharacterMotor")
        .Field("maxStableSlopeAngle", &CharacterMotor::maxStableSlopeAngle)
        .Field("groundSnapDistance", &CharacterMotor::groundSnapDistance);
}

void CharacterMotor::OnCreate() {
    _collider = GetComponent<Collider>();
    if (!_collider) {
        _collider = &Object().AddComponent<Collider>();
        _collider->shape = ColliderShape::Capsule;
        _collider->radius = 0.5f;
        _collider->height = 2.0f;
        _collider->center = Vec3(0.0f, 1.0f, 0.0f);
        _collider->kind = ColliderType::Kinematic;
        _collider->Rebuild();
    } else if (_collider->kind != ColliderType::Kinematic) {
        Log::Warning("CharacterMotor " + Object().Path() + ": its collider is made Kinematic");
        _collider->kind = ColliderType::Kinematic;
        _collider->Rebuild();
    }
}

void CharacterMotor::OnEnable() {
    _physics = GetWorld().FindSystem<PhysicsWorld>();
    if (!_physics) Log::Warning("CharacterMotor " + Object().Path() + ": the world has no PhysicsWorld; it will not move");
}

bool CharacterMotor::IsStable(Vec3 normal) const {
    return normal.y >= std::cos(glm::radians(maxStableSlopeAngle)) - 1e-4f;
}

void CharacterMotor::SetPosition(Vec3 position) {
    if (!Finite(position)) return;
    GetNode().SetPosition(position);
    if (_physics && _collider && _collider->_body) _physics->Internal().Place(*_collider, true);
}

void CharacterMotor::SetRotation(Quat rotation) {
    if (!Finite(rotation)) return;
    GetNode().SetRotation(rotation);
    if (_physics && _collider && _collider->_body) _physics->Internal().Place(*_collider, true);
}

void CharacterMotor::SetPositionAndRotation(Vec3 position, Quat rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

[[gnu::always_inline]] inline btTransform CharacterMotor::UprightAt(const Collider& c, Vec3 position) {
    // The offset is worked out again only when the capsule's centre or scale changed.
    const Vec3 scale = c._body->builtScale;
    if (!_upright.known || std::memcmp(&scale, &_upright.scale, sizeof scale) != 0 ||
        std::memcmp(&c.center, &_upright.center, sizeof c.center) != 0) {
        _upright.scale = scale;
        _upright.center = c.center;
        _upright.offset = PhysicsWorld::Impl::UprightOffset(c);
        _upright.known = true;
    }
    return PhysicsWorld::Impl::UprightTransform(_upright.offset, position);
}

void CharacterMotor::PlaceCollider(Vec3 position) {
    // Only the contact tests read it here. Its broadphase bounds stay until the step's own
    // placement: the motor's queries skip the character itself, and a query of anyone else
    // comes after that placement.
    _collider->_body->object->setWorldTransform(UprightAt(*_collider, position));
}

void CharacterMotor::OnPhysicsStep(float dt) {
    if (!_physics || !_collider || !_collider->_body || _collider->_physics != _physics) return;
    Node& node = GetNode();
    Vec3 position = node.Position();

    if (_controller) {
        _controller->BeforeCharacterUpdate(dt);
        Quat rotation = RotationOf(node);
        _controller->UpdateRotation(rotation, dt);
        if (Finite(rotation) && glm::length(rotation) > 1e-6f) node.SetRotation(glm::normalize(rotation));
        Vec3 velocity = BaseVelocity;
        _controller->UpdateVelocity(velocity, dt);
        BaseVelocity = Finite(velocity) ? velocity : Vec3(0.0f);
    }

    Depenetrate(position, BaseVelocity * dt);
    Slide(position, BaseVelocity * dt);
    ProbeGround(position, dt);
    if (_controller) _controller->PostGroundingUpdate(dt);

    node.SetPosition(position);
    _physics->Internal().Place(*_collider, true);
    if (_controller) _controller->AfterCharacterUpdate(dt);
}

void CharacterMotor::Depenetrate(Vec3& position, Vec3 displacement) {
    btCollisionObject* self = _collider->_body->object.get();
    for (int i = 0; i < kMaxDepenetrations; ++i) {
        PlaceCollider(position);
        OverlapCallback overlap(self, _collider->collisionMask, _controller);
        PhysicsWorld::Impl& impl = _physics->Internal();
        // The static boxes whose bounds meet the capsule's (the broadphase's own test), then the
        // broadphase's colliders.
        btVector3 lo, hi;
        ShapeAabb(*self->getCollisionShape(), self->getWorldTransform(), lo, hi);
        // Pairs clearly apart are not tested: they could report no penetration.
        const btTransform& at = self->getWorldTransform();
        const auto* capsule = self->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE
                                  ? static_cast<const btCapsuleShape*>(self->getCollisionShape())
                                  : nullptr;
        // Found among those near the whole move, which the step's sweeps then test alone: every
        // sweep's search stays inside the near bounds (the slides' reach, and the ground probe
        // below; a sweep searches about its ray by its swept bounds, so twice its length); one
        // that does not tests all colliders, as do sweeps after a collider moved.
        const uint32_t mask = _collider->collisionMask;
        const float reach = 3.0f * (glm::length(displacement) + kSkin) + 0.01f;
        const float below =
            std::isfinite(reach) ? reach + 2.0f * (std::max(groundSnapDistance, 2.0f * kSkin) + 3.0f * kSkin) : 0.0f;
        const btVector3 nearLo = lo - btVector3(reach, below, reach), nearHi = hi + btVector3(reach, reach, reach);
        // The static boxes seldom change and the character moves a little each step: their list
        // is found for a wider box, and kept while this one lies inside (the sweeps then find
        // those near their own search boxes in it, and this test those that meet the capsule).
        NearList& nearStatics = _collider->_body->motorStatics;
        if (!std::isfinite(reach)) {
            impl.statics.Near(nearLo, nearHi, mask, nearStatics);
            nearStatics.valid = false;
        } else if (!(nearStatics.valid && nearStatics.version == impl.statics.Version() && nearStatics.mask == mask &&
                     nearLo.x() >= nearStatics.lo.x() && nearLo.y() >= nearStatics.lo.y() &&
                     nearLo.z() >= nearStatics.lo.z() && nearHi.x() <= nearStatics.hi.x() &&
                     nearHi.y() <= nearStatics.hi.y() && nearHi.z() <= nearStatics.hi.z())) {
            const btVector3 wider(kNearStaticsMargin, kNearStaticsMargin, kNearStaticsMargin);
            impl.statics.Near(nearLo - wider, nearHi + wider, mask, nearStatics);
        }
        for (const int box : nearStatics.items) {
            if (!impl.statics.Meets(box, lo, hi)) continue;
            btCollisionObject* other = impl.statics.Object(box);
            if (Blocks(other, self, mask, _controller) && (!capsule || MayPenetrate(*capsule, at, *other)))
                impl.world.contactPairTest(self, other, overlap);
        }
        // The broadphase's colliders, as btCollisionWorld::contactTest finds and tests them
        // (those off the mask it would refuse).
        const auto test = [&](btCollisionObject* other) {
            if (other != self && overlap.needsCollision(other->getBroadphaseHandle()) &&
                (!capsule || MayPenetrate(*capsule, at, *other)))
                impl.world.contactPairTest(self, other, overlap);
        };
        if (impl.flatQueries) {
            impl.bounds.Near(nearLo, nearHi, mask, impl.motorBounds);
            if (!std::isfinite(reach)) impl.motorBounds.valid = false;
            // The character itself is never a candidate of its own: left out, the list is
            // mostly empty.
            auto& items = impl.motorBounds.items;
            items.erase(std::remove(items.begin(), items.end(), self->getWorldArrayIndex()), items.end());
            const btCollisionObjectArray& objects = impl.world.getCollisionObjectArray();
            if (items.size() >= kPackedNear) {
                // A longer list (a character in a crowd): packed, its capsules too, for the
                // sweeps and this test to go through four at a time. Capsules surely apart from
                // this one could report no penetration (MayPenetrate).
                const NearList& near = impl.motorBounds;
                impl.bounds.Pack(impl.motorBounds);
                impl.bounds.PackCapsules(impl.motorBounds);
                const bool upright =
                    capsule && capsule->getUpAxis() == 1 && std::abs(at.getBasis()[1][1]) >= 1.0f - 1e-6f;
                const auto meets = [&](size_t k) {
                    Int4 m = (Load4(&near.loX[k]) <= Splat4(hi.x())) & (Load4(&near.hiX[k]) >= Splat4(lo.x())) &
                             (Load4(&near.loY[k]) <= Splat4(hi.y())) & (Load4(&near.hiY[k]) >= Splat4(lo.y())) &
                             (Load4(&near.loZ[k]) <= Splat4(hi.z())) & (Load4(&near.hiZ[k]) >= Splat4(lo.z()));
                    if (upright)
                        m &= ~SurelyApart4(near, k, at.getOrigin(), capsule->getHalfHeight(), capsule->getRadius());
                    return m;
                };
                VisitSetLanes(items.size(), meets, [&](size_t j) { test(objects[items[j]]); });
            } else {
                for (const int i : items)
                    if (impl.bounds.Meets(i, lo, hi)) test(objects[i]);
            }
        } else {
            impl.motorBounds.valid = false;
            impl.Overlapping(lo, hi, test);
        }
        if (!overlap.other) break;
        position += overlap.push * 1.01f + Normalize(overlap.push) * 0.001f;
        if (_controller) _controller->OnDiscreteCollisionDetected(overlap.other);
    }
}

namespace {

// The candidates of a sweep come from the broadphase, as in btCollisionWorld::convexSweepTest;
// boxes and upright capsules are cast against in closed form, other convex shapes with GJK's linear cast rather
// than conservative advancement.
struct CastSweep : btBroadphaseRayCallback {
    // `dir`: the move's direction, (to - from).normalized(). The transforms outlive the cast.
    CastSweep(const btConvexShape* s, const btTransform& f, const btTransform& t, const btVector3& dir,
              SweepCallback& r)
        : shape(s), from(f), to(t), result(r),
          capsule(s->getShapeType() == CAPSULE_SHAPE_PROXYTYPE ? static_cast<const btCapsuleShape*>(s) : nullptr) {
        // The three reciprocals in one vector division: the same quotients.
        RayInverse(FromBt(dir), m_rayDirectionInverse, m_signs);
        m_lambda_max = dir.dot(to.getOrigin() - from.getOrigin());
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == 0.0f) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // A capsule the move clearly passes by (most neighbours in a crowd) is not asked about:
        // its cast would miss.
        const btCollisionShape* other = object->getCollisionShape();
        CapsuleCast meet = CapsuleCast::Unsure;
        if (capsule && other->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
            meet = UprightCapsulesMeet(*capsule, from, to, static_cast<const btCapsuleShape&>(*other),
                                       object->getWorldTransform());
            if (meet == CapsuleCast::Miss) return true;
        }
        if (!result.needsCollision(object->getBroadphaseHandle())) return true;
        Consider(object, meet);
        return true;
    }
    // One candidate, which the mask and controller let through. `meet`: UprightCapsulesMeet's
    // answer for two capsules, when already asked (Hit: the cast alone is left).
    void Consider(btCollisionObject* object, CapsuleCast meet = CapsuleCast::Unsure) {
        const btCollisionShape* other = object->getCollisionShape();
        const btTransform& at = object->getWorldTransform();
        if (!other->isConvex()) {
            btCollisionWorld::objectQuerySingle(shape, from, to, object, other, at, result, 0.0f);
            return;
        }
        const int otherType = other->getShapeType();
        if ((otherType == BOX_SHAPE_PROXYTYPE || otherType == CAPSULE_SHAPE_PROXYTYPE) &&
            shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
            float t = 0.0f;
            btVector3 normal, point;
            const auto& capsule = static_cast<const btCapsuleShape&>(*shape);
            const CapsuleCast closed =
                otherType == BOX_SHAPE_PROXYTYPE
                    ? CastUprightCapsule(capsule, from, to, static_cast<const btBoxShape&>(*other), at, t, normal, point)
                : meet == CapsuleCast::Hit
                    ? CastMeetingUprightCapsules(capsule, from, to, static_cast<const btCapsuleShape&>(*other), at, t,
                                                 normal, point)
                    : CastUprightCapsules(capsule, from, to, static_cast<const btCapsuleShape&>(*other), at, t, normal,
                                          point);
            switch (closed) {
                case CapsuleCast::Miss:
                    return;
                case CapsuleCast::Hit:
                    if (t < result.m_closestHitFraction) {
                        btCollisionWorld::LocalConvexResult local(object, nullptr, normal, point, t);
                        result.addSingleResult(local, true);
                    }
                    return;
                case CapsuleCast::Unsure:
                    break;
            }
        }
        btVoronoiSimplexSolver simplex;
        btGjkConvexCast cast(shape, static_cast<const btConvexShape*>(other), &simplex);
        btConvexCast::CastResult hit;
        hit.m_fraction = result.m_closestHitFraction;
        hit.m_allowedPenetration = 0.0f;
        if (cast.calcTimeOfImpact(from, to, at, at, hit) && hit.m_normal.length2() > 0.0001f &&
            hit.m_fraction < result.m_closestHitFraction) {
            hit.m_normal.normalize();
            btCollisionWorld::LocalConvexResult local(object, nullptr, hit.m_normal, hit.m_hitPoint, hit.m_fraction);
            result.addSingleResult(local, true);
        }
    }
    const btConvexShape* shape;
    const btTransform& from;
    const btTransform& to;
    SweepCallback& result;
    const btCapsuleShape* capsule;  // `shape`, when a capsule
};

// FlatBoxes::VisitPacked, less the upright capsules the cast's capsule surely passes by (most
// neighbours in a crowd): CastSweep::process would drop each of them at its first test.
template <class Visit>
void VisitPackedNotPassedBy(const RaySearch& search, uint32_t mask, const NearList& near, const CastSweep& cast,
                            Visit&& visit) {
    const btCapsuleShape* capsule = cast.capsule;
    if (!capsule || capsule->getUpAxis() != 1 || !(std::abs(cast.from.getBasis()[1][1]) >= 1.0f - 1e-6f)) {
        FlatBoxes::VisitPacked(search, mask, near, visit);
        return;
    }
    const btVector3& from = cast.from.getOrigin();
    const btVector3 d = cast.to.getOrigin() - from;
    const float halfHeight = capsule->getHalfHeight(), radius = capsule->getRadius();
    const auto passes = [&](size_t k) {
        Int4 pass = search.Meets4(&near.loX[k], &near.loY[k], &near.loZ[k], &near.hiX[k], &near.hiY[k], &near.hiZ[k],
                                  &near.group[k], mask);
        pass &= search.Crosses4(Load4(&near.loX[k]), Load4(&near.loY[k]), Load4(&near.loZ[k]), Load4(&near.hiX[k]),
                                Load4(&near.hiY[k]), Load4(&near.hiZ[k]));
        return pass & ~PassesBy4(near, k, from, d, halfHeight, radius);
    };
    VisitSetLanes(near.items.size(), passes, [&](size_t j) { visit(near.items[j]); });
}

// From `start` to `end`, the capsule's upright transforms (UprightAt) at the sweep's ends,
// `distance` apart; `nearStatics`: the character's static boxes near its step.
bool Sweep(PhysicsWorld::Impl& impl, const Collider& collider, btCollisionObject* self, const btConvexShape* shape,
           const NearList& nearStatics, const btTransform& start, const btTransform& end, float distance,
           ICharacterController* controller, SweepHit& hit) {
    const btVector3 dir = (end.getOrigin() - start.getOrigin()).normalized();
    SweepCallback cb(start.getOrigin(), end.getOrigin(), dir, self, collider.collisionMask, controller);
    CastSweep cast(shape, start, end, dir, cb);
    btVector3 aabbMin, aabbMax;
    // The ends are upright transforms (UprightAt), of the identity basis.
    if (cast.capsule) {
        UprightCapsuleAabb(*cast.capsule, start.getOrigin(), aabbMin, aabbMax);
        AddLinearMotion(end.getOrigin() - start.getOrigin(), aabbMin, aabbMax);
    } else {
        LinearSweptAabb(*shape, start, end.getOrigin() - start.getOrigin(), aabbMin, aabbMax);
    }
    // The static boxes the broadphase would offer (its test of a leaf against the ray with the
    // swept bounds about it), then the broadphase's colliders.
    // The search is the same for both (the cast's ray does not change).
    const RaySearch search(start.getOrigin(), cast.m_rayDirectionInverse, cast.m_signs, cast.m_lambda_max,
                           aabbMin - start.getOrigin(), aabbMax - start.getOrigin());
    const auto consider = [&](int box) {
        if (cb.m_closestHitFraction == 0.0f) return;  // the rest are passed over
        btCollisionObject* other = impl.statics.Object(box);
        if (Blocks(other, self, collider.collisionMask, controller)) cast.Consider(other);
    };
    if (search.Within(nearStatics, impl.statics.Version(), collider.collisionMask)) {
        impl.statics.VisitRayCandidates(search, collider.collisionMask, nearStatics.items.data(),
                                        nearStatics.items.size(), consider);
    } else {
        impl.statics.RayCandidates(search, collider.collisionMask, impl.flatCandidates);
        for (const int box : impl.flatCandidates) consider(box);
    }
    // The broadphase's colliders near the move (often none), as RayTest walks them.
    const NearList& nearBounds = impl.motorBounds;
    if (impl.flatQueries && search.Within(nearBounds, impl.bounds.Version(), collider.collisionMask)) {
        const btCollisionObjectArray& objects = impl.world.getCollisionObjectArray();
        const auto visit = [&](int i) { cast.process(objects[i]->getBroadphaseHandle()); };
        if (nearBounds.items.size() >= kPackedNear)
            VisitPackedNotPassedBy(search, collider.collisionMask, nearBounds, cast, visit);
        else
            impl.bounds.VisitRayCandidates(search, collider.collisionMask, nearBounds.items.data(),
                                           nearBounds.items.size(), visit);
    } else {
        impl.RayTest(search, end.getOrigin(), cast, collider.collisionMask, &nearBounds);
    }
    if (!cb.hasHit()) return false;
    hit.distance = cb.m_closestHitFraction * distance;
    hit.normal = UnitDirection(FromBt(cb.m_hitNormalWorld));  // Normalize's, inline
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.collider = ColliderOf(cb.m_hitCollisionObject);
    return hit.normal != Vec3(0.0f);
}

}  // namespace


void CharacterMotor::Slide(Vec3& position, Vec3 displacement) {
    PhysicsWorld::Impl& impl = _physics->Internal();
    Vec3 remaining = displacement;
    Vec3 firstPlane{0.0f};
    bool hadPlane = false;
    for (int i = 0; i < kMaxSlides && glm::length(remaining) > 1e-6f; ++i) {
        const float distance = glm::length(remaining);
        const Vec3 dir = remaining / distance;
        SweepHit hit;
        if (!Sweep(impl, *_collider, _collider->_body->object.get(), impl.ConvexShape(*_collider),
                   _collider->_body->motorStatics, UprightAt(*_collider, position),
                   UprightAt(*_collider, position + dir * (distance + kSkin)), distance + kSkin, _controller, hit)) {
            position += remaining;
            return;
        }
        const float travel = std::max(0.0f, hit.distance - kSkin);
        position += dir * std::min(travel, distance);
        remaining -= dir * std::min(travel, distance);

        HitStabilityReport report{IsStable(hit.normal)};
        if (_controller) {
            _controller->ProcessHitStabilityReport(hit.collider, hit.normal, hit.point, position, RotationOf(GetNode()),
                                                   report);
            _controller->OnMovementHit(hit.collider, hit.normal, hit.point, report);
        }
        Vec3 plane = hit.normal;
        // A grounded character treats walls as vertical: pushing into one never lifts it.
        if (!report.isStable && _grounded) {
            const Vec3 flat = Normalize(Vec3(plane.x, 0.0f, plane.z));
            if (flat != Vec3(0.0f)) plane = flat;
        }
        remaining -= plane * glm::dot(remaining, plane);
        if (glm::dot(BaseVelocity, plane) < 0.0f) BaseVelocity -= plane * glm::dot(BaseVelocity, plane);
        if (hadPlane && glm::dot(remaining, firstPlane) < 0.0f) {
            // In a corner: only the crease of the two planes is left.
            const Vec3 crease = Normalize(glm::cross(firstPlane, plane));
            remaining = crease * glm::dot(remaining, crease);
            BaseVelocity = crease * glm::dot(BaseVelocity, crease);
        }
        firstPlane = plane;
        hadPlane = true;
    }
}

void CharacterMotor::ProbeGround(Vec3& position, float /*dt*/) {
    if (BaseVelocity.y > 0.01f) {
        _grounded = false;
        return;
    }
    const float probe = _grounded ? std::max(groundSnapDistance, 2.0f * kSkin) : 2.0f * kSkin;
    // Start a little higher so that a capsule resting in contact still finds its ground.
    const Vec3 start = position + WorldUp * kSkin;
    SweepHit hit;
    PhysicsWorld::Impl& impl = _physics->Internal();
    const bool found =
        Sweep(impl, *_collider, _collider->_body->object.get(), impl.ConvexShape(*_collider),
              _collider->_body->motorStatics, UprightAt(*_collider, start),
              UprightAt(*_collider, start + -WorldUp * (probe + 2.0f * kSkin)), probe + 2.0f * kSkin, _controller, hit);
    HitStabilityReport report{found && IsStable(hit.normal)};
    if (found && _controller)
        _controller->ProcessHitStabilityReport(hit.collider, hit.normal, hit.point, position, RotationOf(GetNode()), report);
    if (!found || !report.isStable) {
        _grounded = false;
        return;
    }
    position = start - WorldUp * (hit.distance - kSkin);
    _grounded = true;
    _groundNormal = hit.normal;
    if (glm::dot(BaseVelocity, hit.normal) < 0.0f) BaseVelocity -= hit.normal * glm::dot(BaseVelocity, hit.normal);
    if (_controller) _controller->OnGroundHit(hit.collider, hit.normal, hit.point, report);
}

}  // namespace Engine
